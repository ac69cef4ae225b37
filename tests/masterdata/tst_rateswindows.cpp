/*
 * Drives the date-choice window and the exchange-rates window on each backend with a fixed clock.
 * Tests either build a window directly or script both windows through the shared ScriptedDialogs
 * and call TIzbDate::choose, which gives back a date only if the rates window, when it comes up,
 * is saved. Fixture sets up the bases, the active currencies, the context's database and the
 * clock. Its destructor resets the clock and removes both windows' handlers so the next test
 * starts clean.
 */
#include "core/clock.h"
#include "kit/coursewindow.h"
#include "kit/help.h"
#include "kit/izbdatewindow.h"
#include "kit/messages.h"
#include "kit/scripteddialogs.h"
#include "support/testenv.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>

using namespace kit;

namespace {

// Works the windows the tests open; cleanup() clears each test's steps.
kit::ScriptedDialogs& dialogs() {
    // A function-local static, so one script serves every test in the run; a handler left
    // registered would answer windows in later tests, which is why ~Fixture removes them.
    static kit::ScriptedDialogs script;
    return script;
}

// The fixed today that the date window treats as the latest date it allows.
const QDate kToday(2026, 3, 10);

struct Fixture {
    // The member order matters here: bases is declared before db, so it is built first and db can
    // be opened from it, and db is destroyed before bases.
    explicit Fixture(const QString& backend, std::initializer_list<int> active = {})
        : bases(backend), db(bases.open()) {
        for (int id : active)
            db->update("Currency", {{"Active", true}}, store::Where::eq({{"IDcur", id}}));
        // ctx holds a raw pointer; db owns the database and lives as long as the fixture, so
        // windows built on ctx in the test body can use it.
        ctx.db = db.get();
        core::Clock::setFixed(QDateTime(kToday, QTime(9, 0)));
    }
    ~Fixture() {
        core::Clock::reset();
        dialogs().off<TIzbDate>();
        dialogs().off<TInpCourse>();
    }
    // Number of stored rate rows, counted over their Date column.
    int rows() { return db->aggregate("count", "ValCourse", "Date").toInt(); }
    vt::TestBases bases;
    std::unique_ptr<store::Database> db;
    kit::AppContext ctx;
};

// The date window answered with `day` and "Да"; counts how often the rates window came up.
std::optional<QDate> chooseDay(Fixture& f, const QDate& day, int* ratesWindows,
                               const std::function<void(TInpCourse&)>& rates) {
    // Every date window is answered with the given day and Да.
    dialogs().on<TIzbDate>([day](TIzbDate& w) {
        w.setDate(day);
        w.btnYesClick();
    });
    // Counts every rates window that comes up; with an empty callback the test does nothing
    // further in that window, so it is passed only where no rates window is expected.
    dialogs().on<TInpCourse>([ratesWindows, rates](TInpCourse& w) {
        ++*ratesWindows;
        if (rates) rates(w);
    });
    // The handler writes through ratesWindows, so the counter must stay valid until choose
    // returns.
    return TIzbDate::choose(f.ctx);
}

} // namespace

class TestRatesWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { vt::addBackendRows(); }

    void dateWindowAllowsNoFutureDates() {
        Fixture f(vt::currentBackend());
        TIzbDate w(f.ctx);
        QCOMPARE(w.windowTitle(), QStringLiteral("Избор на дата"));
        QCOMPARE(w.date(), kToday);
        auto* box = w.findChild<QDateEdit*>("dtpDate");
        // A date after today is not taken and the window keeps today; 40 days back passes
        // unchanged, and setDate a year ahead falls back to today as well.
        box->setDate(kToday.addDays(1));
        QCOMPARE(w.date(), kToday);
        box->setDate(kToday.addDays(-40));
        QCOMPARE(w.date(), kToday.addDays(-40));
        w.setDate(kToday.addYears(1));
        QCOMPARE(w.date(), kToday);
        // "Отказ" gives no date.
        dialogs().on<TIzbDate>([](TIzbDate& d) { d.btnCancelClick(); });
        QCOMPARE(TIzbDate::choose(f.ctx), std::nullopt);
    }

    void noRatesWindowWhenNotNeeded() {
        // Only leva active: no rates row at all.
        {
            Fixture f(vt::currentBackend());
            int windows = 0;
            // Three days back comes back as chosen, with no rates window and no row stored.
            QCOMPARE(chooseDay(f, kToday.addDays(-3), &windows, {}), std::optional(kToday.addDays(-3)));
            QCOMPARE(windows, 0);
            QCOMPARE(f.rows(), 0);
        }
        // A date that has its rates closes at once.
        {
            Fixture f(vt::currentBackend(), {2});
            f.db->insert("ValCourse", {{"Date", kToday}, {"2", 1.8}});
            int windows = 0;
            QCOMPARE(chooseDay(f, kToday, &windows, {}), std::optional(kToday));
            QCOMPARE(windows, 0);
        }
    }

    void missingRowOpensTheRatesWindowWithCarriedOverRates() {
        Fixture f(vt::currentBackend(), {2, 4});
        // Only 2 March has rates, so 9 March lacks a row and the window opens with that row's
        // values carried over.
        f.db->insert("ValCourse", {{"Date", QDate(2026, 3, 2)}, {"2", 0.09375}, {"4", 0.03125}});
        int windows = 0;
        const auto chosen = chooseDay(f, QDate(2026, 3, 9), &windows, [](TInpCourse& w) {
            QCOMPARE(w.windowTitle(), QStringLiteral("Валутни курсове за 09.03.2026"));
            QCOMPARE(w.findChild<QLabel*>("lblDate")->text(), QStringLiteral("09.03.2026"));
            QCOMPARE(w.findChild<QLabel*>("lblRate2")->text(), QStringLiteral("лева за 1 USD"));
            QCOMPARE(w.findChild<QLabel*>("lblRate4")->text(), QStringLiteral("лева за 1 EUR"));
            // The home currency gets no edit box, so rateEdit gives null for it.
            QVERIFY(!w.rateEdit(1));
            // 0.09375 is shown rounded half to even to four decimals, 0.0938.
            QCOMPARE(w.rateEdit(2)->text(), QStringLiteral("0.0938"));
            QCOMPARE(w.rateEdit(4)->text(), QStringLiteral("0.0312"));
            QCOMPARE(w.focusWidget(), w.rateEdit(2));
            w.btnSaveClick();
        });
        QCOMPARE(windows, 1);
        QCOMPARE(chosen, std::optional(QDate(2026, 3, 9)));
        const auto row = f.db->locate("ValCourse", {{"Date", QDate(2026, 3, 9)}});
        QVERIFY(row);
        // The saved row holds 1.0 for the home currency and the rounded rates as shown, not the
        // older row's full values.
        QCOMPARE(row->value("1").toDouble(), 1.0);
        QCOMPARE(row->value("2").toDouble(), 0.0938);
        QCOMPARE(row->value("4").toDouble(), 0.0312);

        // Cancelling the rates window cancels the date.
        windows = 0;
        QCOMPARE(chooseDay(f, kToday, &windows, [](TInpCourse& w) { w.btnCancelClick(); }), std::nullopt);
        QCOMPARE(windows, 1);
        QVERIFY(!f.db->locate("ValCourse", {{"Date", kToday}}));
    }

    void zeroOrEmptyRatesAreRefused_data() {
        QTest::addColumn<QString>("usd");
        QTest::addColumn<QString>("eur");
        // Each row has exactly one bad value; "0.0000" checks that zero is judged by value, not by
        // text.
        QTest::newRow("empty") << ""
                               << "1.95583";
        QTest::newRow("zero") << "1.8"
                              << "0";
        QTest::newRow("zero with decimals") << "0.0000"
                                            << "1.95583";
    }
    void zeroOrEmptyRatesAreRefused() {
        QFETCH(QString, usd);
        QFETCH(QString, eur);
        Fixture f(vt::currentBackend(), {2, 4});
        kit::ScriptedResponder answers;
        TInpCourse w(f.ctx, kToday);
        w.show();
        // The first rates ever: the boxes start empty.
        QVERIFY(w.rateEdit(2)->text().isEmpty());
        QVERIFY(w.rateEdit(4)->text().isEmpty());
        w.rateEdit(2)->setText(usd);
        w.rateEdit(4)->setText(eur);
        // Focus is put on the second box so the check below shows that a refusal moves it back to
        // the first box, whichever value was bad.
        w.rateEdit(4)->setFocus();
        w.btnSaveClick();
        // Exactly one message comes up, the warning.
        QCOMPARE(answers.seen().size(), 1);
        QCOMPARE(answers.last().title, QStringLiteral("Внимание"));
        QCOMPARE(answers.last().text,
                 QStringLiteral("Не можете да въвеждате нулеви стойности за валутен курс"));
        QCOMPARE(answers.last().icon, kit::Icon::Warning);
        QVERIFY(w.isVisible());
        QCOMPARE(w.focusWidget(), w.rateEdit(2));
        QCOMPARE(f.rows(), 0);
        // Corrected, the row is stored (a comma is read as the decimal point). A rate takes
        // four decimals at most, as it is shown: a fifth cannot be typed.
        w.rateEdit(2)->setText("1,8");
        // Typed key by key so the box's input limit applies to each character.
        w.rateEdit(4)->clear();
        QTest::keyClicks(w.rateEdit(4), "1.95583");
        QCOMPARE(w.rateEdit(4)->text(), QStringLiteral("1.9558"));
        w.btnSaveClick();
        // Accepted means the window closed by saving; the stored 1.8 shows that "1,8" was read
        // with the comma as the decimal point.
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(f.db->locate("ValCourse", {{"Date", kToday}})->value("2").toDouble(), 1.8);
    }

    void ratesWindowClosesOnlyByItsButtons() {
        Fixture f(vt::currentBackend(), {2});
        TInpCourse w(f.ctx, kToday);
        w.show();
        // close() returns false because the close is refused, so the window stays up.
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(w.isVisible());
        // Letters and signs do not get into a rate.
        QTest::keyClicks(w.rateEdit(2), "-1a.5");
        // The minus sign and the letter are dropped and the digits and point kept: "-1a.5" becomes
        // "1.5".
        QCOMPARE(w.rateEdit(2)->text(), QStringLiteral("1.5"));
        // F1 records the window's help topic.
        QTest::keyClick(&w, Qt::Key_F1);
        QCOMPARE(kit::Help::lastTopic(), QStringLiteral("inp_course"));
        // A failed path check stores nothing.
        f.ctx.checkPath = [] { return false; };
        // With checkPath failing, Save rejects and hides the window instead of storing.
        w.btnSaveClick();
        QCOMPARE(f.rows(), 0);
        QCOMPARE(w.result(), int(QDialog::Rejected));
        QVERIFY(!w.isVisible());
    }
};

VELORA_TEST_MAIN(TestRatesWindows)
#include "tst_rateswindows.moc"
