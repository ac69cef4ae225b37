#include "core/clock.h"
#include "finance/ledgercheck.h"
#include "finance/ledgers.h"
#include "finance/ui/kasawindow.h"
#include "kit/grid/grid.h"
#include "kit/grid/gridmodel.h"
#include "kit/help.h"
#include "kit/messages.h"
#include "kit/periodbar.h"
#include "support/pdftext.h"
#include "support/testenv.h"
#include "windowtexts.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QTreeView>

using namespace finance;
using ft::groupTexts;
using ft::items;
using ft::notesShown;

namespace {

const QDateTime kNow(QDate(2026, 3, 10), QTime(10, 15, 30));
const QDate kToday = kNow.date();

// Shops 2 "Варна", 3 "Пловдив" (active), 4 "Бургас" (closed) beside the warehouse; leva
// and dollars active; cash rows of Варна on several days.
struct Fixture {
    explicit Fixture(const QString& backend, int shopFilter = 0) : bases(backend), db(bases.open()) {
        db->update("Currency", {{"Active", true}}, store::Where::eq({{"IDcur", 2}}));
        db->update("Shops", {{"Name", "_Централен склад"}}, store::Where::eq({{"ID", 1}}));
        db->insert("Shops", {{"ID", 2}, {"Name", "Варна"}, {"Active", true}});
        db->insert("Shops", {{"ID", 3}, {"Name", "Пловдив"}, {"Active", true}});
        db->insert("Shops", {{"ID", 4}, {"Name", "Бургас"}, {"Active", false}});
        db->insert("clerks", {{"ID", 7}, {"Name", "Иван Петров"}, {"Active", true}});
        row(2, 1, kToday.addDays(-10), QTime(9, 0), 500, 0, "стар приход"); // outside the period
        row(2, 1, kToday.addDays(-1), QTime(12, 0), 100, 0, "вчера");
        row(2, 1, kToday, QTime(8, 0), 0, 30.5, "сутрин");
        row(2, 1, kToday, QTime(9, 30), 0, 600, "обед");
        row(2, 2, kToday, QTime(9, 0), 40, 0, "долари");
        ctx.db = db.get();
        ctx.session.userId = 7;
        ctx.session.shopFilter = shopFilter;
    }
    void row(int shop, int currency, const QDate& date, const QTime& time, double in, double out,
             const char* note) {
        db->insert("Kasa", {{"Date", date},
                            {"Time", time},
                            {"InSum", in > 0 ? QVariant(in) : QVariant()},
                            {"OutSum", out > 0 ? QVariant(out) : QVariant()},
                            {"ValID", currency},
                            {"Note", QString::fromUtf8(note)},
                            {"UserID", 7},
                            {"ShopID", shop}});
    }
    int count() { return db->aggregate("count", "Kasa", "Id").toInt(); }
    vt::TestBases bases;
    std::unique_ptr<store::Database> db;
    kit::AppContext ctx;
};

void openTransaction(TfrmKasa& w, int kind, const QString& amount, int currency, const QString& note) {
    w.btnTransactClick();
    w.kindBox()->setCurrentIndex(kind);
    w.sumEdit()->setText(amount);
    w.currencyBox()->setCurrentIndex(w.currencyBox()->findData(currency));
    w.noteEdit()->setText(note);
}

} // namespace

class TestKasaWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { vt::addBackendRows(); }
    void init() { core::Clock::setFixed(kNow); }
    void cleanup() { core::Clock::reset(); }

    // Opening: the shops by name (active only), the first chosen; one balance box per active
    // currency over all dates, negative with a minus; the movements of yesterday and today
    // grouped by shop, currency and date (newest first), newest row on top.
    void opening() {
        Fixture f(vt::currentBackend());
        TfrmKasa w(f.ctx);
        QCOMPARE(w.windowTitle(), QStringLiteral("Наличности в каса"));
        QCOMPARE(items(w.shopBox()), (QStringList{"_Централен склад", "Варна", "Пловдив"}));
        QCOMPARE(items(w.toShopBox()), items(w.shopBox()));
        QCOMPARE(w.currentShopId(), 1);
        QCOMPARE(w.balanceBox(1)->text(), QStringLiteral("0.00 BGN"));
        QCOMPARE(w.balanceBox(2)->text(), QStringLiteral("0.00 USD"));
        QVERIFY(!w.balanceBox(4));
        // Left to right from x = 2, each at least 100 pixels, 4 apart.
        QCOMPARE(w.balanceBox(1)->geometry().topLeft(), QPoint(2, 0));
        QVERIFY(w.balanceBox(1)->width() >= 100);
        QCOMPARE(w.balanceBox(2)->x(), 2 + w.balanceBox(1)->width() + 4);
        QCOMPARE(w.period()->from(), kToday.addDays(-1));
        QCOMPARE(w.period()->to(), kToday);
        QCOMPARE(w.grid()->rowCount(), 0);
        QVERIFY(w.transactPanel()->isHidden());

        w.shopBox()->setCurrentIndex(w.shopBox()->findText("Варна"));
        QCOMPARE(w.currentShopId(), 2);
        QCOMPARE(w.balanceBox(1)->text(), QStringLiteral("-30.50 BGN")); // 500 + 100 - 30.50 - 600
        QCOMPARE(w.balanceBox(2)->text(), QStringLiteral("40.00 USD"));
        QCOMPARE(notesShown(w.grid()), (QStringList{"обед", "сутрин", "вчера", "долари"}));
        QCOMPARE(w.grid()->currentValue("Note").toString(), QStringLiteral("обед"));
        QCOMPARE(groupTexts(w.grid()), (QStringList{"Магазин: Варна (Внесени : 140.00, Изтеглени 630.50)",
                                                    "Валута: BGN (Внесени : 100.00, Изтеглени 630.50)",
                                                    "Дата: 10.03.2026 (Внесени : 0.00, Изтеглени 630.50)",
                                                    "Дата: 09.03.2026 (Внесени : 100.00, Изтеглени 0.00)",
                                                    "Валута: USD (Внесени : 40.00, Изтеглени 0.00)",
                                                    "Дата: 10.03.2026 (Внесени : 40.00, Изтеглени 0.00)"}));
        QVERIFY(!w.grid()->isColumnShown("Shop") && !w.grid()->isColumnShown("Val") &&
                !w.grid()->isColumnShown("Date"));
        for (const char* shown : {"Time", "User", "InSum", "OutSum", "Note"})
            QVERIFY2(w.grid()->isColumnShown(shown), shown);
        const auto& cols = w.grid()->columns();
        QVERIFY(cols[w.grid()->columnIndex("User")].groupable);
        QVERIFY(!cols[w.grid()->columnIndex("Note")].groupable);
        QCOMPARE(w.grid()->value(w.grid()->currentRow(), "User").toString(), QStringLiteral("Иван Петров"));
        QCOMPARE(w.grid()->value(w.grid()->currentRow(), "Time").toTime(), QTime(9, 30));
        const kit::GridLine top = w.grid()->lines().at(3);
        QCOMPARE(w.grid()->lineText(top, w.grid()->columnIndex("Time")), QStringLiteral("09:30:00"));
        QCOMPARE(w.grid()->action(kit::GridAction::ExpandSelection)->text(),
                 QStringLiteral("Разгъване не селекция"));
        QCOMPARE(w.grid()->action(kit::GridAction::CollapseSelection)->text(),
                 QStringLiteral("Свиване на селекция"));
        QVERIFY(w.findChild<QLabel*>("lblWarning")->text().contains("само за  текущата дата"));
        QTest::keyClick(&w, Qt::Key_F1);
        QCOMPARE(kit::Help::lastTopic(), QStringLiteral("kasa"));
    }

    // A clerk bound to one shop sees it alone in both boxes: no transfer is possible.
    void shopFilter() {
        Fixture f(vt::currentBackend(), 3);
        TfrmKasa w(f.ctx);
        QCOMPARE(items(w.shopBox()), QStringList{"Пловдив"});
        QCOMPARE(items(w.toShopBox()), QStringList{"Пловдив"});
        w.btnTransactClick();
        w.kindBox()->setCurrentIndex(2);
        QVERIFY(!w.saveButton()->isEnabled());
    }

    // The window opens on the clerk's own shop, or on the central warehouse for a clerk of
    // the whole chain, wherever its name sorts; a closed warehouse leaves the first by name.
    void openingShop_data() {
        QTest::addColumn<int>("shopFilter");
        QTest::addColumn<bool>("warehouseOpen");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("name");
        QTest::newRow("whole chain") << 0 << true << 1 << "Централен склад";
        QTest::newRow("clerk of a shop") << 3 << true << 3 << "Пловдив";
        QTest::newRow("warehouse closed") << 0 << false << 2 << "Варна";
    }
    void openingShop() {
        QFETCH(int, shopFilter);
        QFETCH(bool, warehouseOpen);
        QFETCH(int, shown);
        Fixture f(vt::currentBackend(), shopFilter);
        f.db->update("Shops", {{"Name", "Централен склад"}, {"Active", warehouseOpen}},
                     store::Where::eq({{"ID", 1}}));
        TfrmKasa w(f.ctx);
        QCOMPARE(w.currentShopId(), shown);
        QTEST(w.shopBox()->currentText(), "name");
        if (shopFilter == 0 && warehouseOpen) QCOMPARE(w.shopBox()->currentIndex(), w.shopBox()->count() - 1);
        // The balances are those of that shop.
        QCOMPARE(w.balanceBox(1)->text(),
                 shown == 2 ? QStringLiteral("-30.50 BGN") : QStringLiteral("0.00 BGN"));
    }

    // The period: "Справка" is off after a refresh and on after a change; dates past today
    // come back to today; one date passing the other drags it along.
    void period() {
        Fixture f(vt::currentBackend());
        TfrmKasa w(f.ctx);
        w.shopBox()->setCurrentIndex(w.shopBox()->findText("Варна"));
        QVERIFY(!w.searchButton()->isEnabled());
        w.period()->fromEdit()->setDate(kToday.addDays(3));
        QCOMPARE(w.period()->from(), kToday);
        QVERIFY(w.searchButton()->isEnabled());
        w.period()->toEdit()->setDate(kToday.addDays(-20));
        QCOMPARE(w.period()->from(), kToday.addDays(-20));
        QCOMPARE(w.period()->to(), kToday.addDays(-20));
        w.period()->toEdit()->setDate(kToday.addDays(9));
        QCOMPARE(w.period()->to(), kToday);
        w.period()->fromEdit()->setDate(kToday.addDays(-10));
        w.period()->fromTodayButton()->click();
        QCOMPARE(w.period()->from(), kToday);
        w.period()->fromEdit()->setDate(kToday.addDays(-10));
        w.btnSprClick();
        QVERIFY(!w.searchButton()->isEnabled());
        QCOMPARE(notesShown(w.grid()).size(), 5);
        QCOMPARE(w.balanceBox(1)->text(), QStringLiteral("-30.50 BGN"));
    }

    // The checks in their order with their messages, the confirmation, then the row; the
    // panel closes and the list shows the last refresh's period with the new row.
    void withdrawalAndDeposit() {
        Fixture f(vt::currentBackend());
        kit::ScriptedResponder answers;
        TfrmKasa w(f.ctx);
        w.shopBox()->setCurrentIndex(w.shopBox()->findText("Варна"));
        w.btnTransactClick();
        QVERIFY(w.transactPanel()->isVisible() || !w.transactPanel()->isHidden());
        QCOMPARE(w.sumLabel()->text(), QStringLiteral("Каса - Варна"));
        QCOMPARE(w.sumEdit()->text(), QStringLiteral("0.00"));
        QCOMPARE(w.kindBox()->currentText(), QStringLiteral("Теглене от касата"));
        QCOMPARE(w.currencyBox()->currentText(), QStringLiteral("BGN"));
        QCOMPARE(w.noteLabel()->text(), QStringLiteral("Забележка"));
        QVERIFY(!w.findChild<QGroupBox*>("gbBalance")->isEnabled());
        QVERIFY(!w.grid()->isEnabled());
        QCOMPARE(w.period()->from(), kToday); // both dates today, the list unchanged
        QCOMPARE(notesShown(w.grid()).size(), 4);
        QCOMPARE(w.noteEdit()->maxLength(), 50);

        w.btnSaveClick();
        QCOMPARE(answers.last().text, QStringLiteral("Моля въведете положително число"));
        QCOMPARE(answers.last().title, QStringLiteral("Съобщение"));
        QCOMPARE(answers.last().icon, kit::Icon::Warning);
        w.sumEdit()->setText("-3");
        w.btnSaveClick();
        QCOMPARE(answers.last().text, QStringLiteral("Моля въведете положително число"));
        w.sumEdit()->setText("1 250.5");
        w.btnSaveClick();
        QCOMPARE(answers.last().text, QStringLiteral("Моля въведете основание за транзакцията! "));
        w.noteEdit()->setText("наем");
        answers.pushButton(kit::Button::No);
        w.btnSaveClick();
        QCOMPARE(answers.last().kind, QStringLiteral("question"));
        QCOMPARE(answers.last().title, QStringLiteral("Транзакция"));
        QCOMPARE(answers.last().text,
                 QStringLiteral("ВНИМАНИЕ! След запис няма да можете да изтриете направената транзакция!\r\r"
                                "Желате ли да запишете въведените данни?"));
        QCOMPARE(f.count(), 5);
        QVERIFY(!w.transactPanel()->isHidden());
        w.btnSaveClick(); // Yes
        QCOMPARE(f.count(), 6);
        QVERIFY(w.transactPanel()->isHidden());
        QVERIFY(w.grid()->isEnabled());
        QVERIFY(w.noteEdit()->text().isEmpty());
        QCOMPARE(w.balanceBox(1)->text(), QStringLiteral("-1 281.00 BGN"));
        QCOMPARE(notesShown(w.grid()).first(), QStringLiteral("наем"));
        QCOMPARE(notesShown(w.grid()).size(), 5); // yesterday still listed

        openTransaction(w, 1, "81", 2, "вноска");
        w.btnSaveClick();
        QCOMPARE(w.balanceBox(2)->text(), QStringLiteral("121.00 USD"));
        const auto last = f.db->select("Kasa", {}, {"Id"}).last();
        QCOMPARE(last.value("InSum").toDouble(), 81.0);
        QCOMPARE(last.value("ValID").toInt(), 2);
        QCOMPARE(last.value("UserID").toInt(), 7);
        QVERIFY(checkLedgers(*f.db).ok());
    }

    // An amount that is no plain money amount (an exponent, more than two decimals, beyond
    // the largest amount) is refused like any other amount that is not positive: no row.
    void amountNotPlainMoney_data() {
        QTest::addColumn<QString>("amount");
        QTest::newRow("exponent") << "1e15";
        QTest::newRow("small exponent") << "5e-3";
        QTest::newRow("three decimals") << "12.345";
        QTest::newRow("a billion") << "1 000 000 000";
    }
    void amountNotPlainMoney() {
        QFETCH(QString, amount);
        Fixture f(vt::currentBackend());
        kit::ScriptedResponder answers;
        TfrmKasa w(f.ctx);
        const int rows = f.count();
        openTransaction(w, 1, amount, 1, "вноска");
        w.btnSaveClick();
        QCOMPARE(answers.seen().size(), 1);
        QCOMPARE(answers.last().text, QStringLiteral("Моля въведете положително число"));
        QCOMPARE(f.count(), rows);
        QVERIFY(!w.transactPanel()->isHidden());
    }

    // A transfer: the target box in place of the note, not to the same shop, two rows.
    void transfer() {
        Fixture f(vt::currentBackend());
        kit::ScriptedResponder answers;
        TfrmKasa w(f.ctx);
        w.shopBox()->setCurrentIndex(w.shopBox()->findText("Варна"));
        openTransaction(w, 2, "75", 1, QString());
        QCOMPARE(w.noteLabel()->text(), QStringLiteral("Към магазин"));
        QVERIFY(w.noteEdit()->isHidden());
        QVERIFY(!w.toShopBox()->isHidden());
        w.toShopBox()->setCurrentIndex(w.toShopBox()->findText("Варна"));
        QVERIFY(!w.saveButton()->isEnabled());
        w.btnSaveClick();
        QCOMPARE(f.count(), 5);
        w.toShopBox()->setCurrentIndex(w.toShopBox()->findText("Пловдив"));
        QVERIFY(w.saveButton()->isEnabled());
        w.btnSaveClick();
        QCOMPARE(f.count(), 7);
        QCOMPARE(cashBalance(*f.db, 3, 1), 75.0);
        QCOMPARE(w.balanceBox(1)->text(), QStringLiteral("-105.50 BGN"));
        QCOMPARE(notesShown(w.grid()).first(), QStringLiteral("Tрансфер към Пловдив"));
        // Back to a withdrawal: the note box returns and saving is allowed again.
        w.btnTransactClick();
        w.kindBox()->setCurrentIndex(2);
        w.kindBox()->setCurrentIndex(0);
        QVERIFY(w.saveButton()->isEnabled());
        QCOMPARE(w.noteLabel()->text(), QStringLiteral("Забележка"));
    }

    // The newest row of the shop and currency dated tomorrow: the error, the panel closed,
    // nothing recorded; another currency passes.
    void dateGuard() {
        Fixture f(vt::currentBackend());
        f.row(2, 1, kToday.addDays(1), QTime(8, 0), 5, 0, "утре");
        kit::ScriptedResponder answers;
        TfrmKasa w(f.ctx);
        w.shopBox()->setCurrentIndex(w.shopBox()->findText("Варна"));
        openTransaction(w, 1, "10", 1, "вноска");
        w.btnSaveClick();
        QCOMPARE(answers.last().title, QStringLiteral("Грешка"));
        QCOMPARE(answers.last().icon, kit::Icon::Error);
        QCOMPARE(answers.last().text,
                 QStringLiteral("Днешната дата е предишна спрямо датата на последния запис в базата данни!!\r"
                                "Моля не си играйте да променяте датите, това ще доведе до грешки!"));
        QCOMPARE(f.count(), 6);
        QVERIFY(w.transactPanel()->isHidden());
        openTransaction(w, 1, "10", 2, "вноска");
        w.btnSaveClick();
        QCOMPARE(f.count(), 7);
    }

    // While the panel is open the window does not close; Esc cancels the panel.
    void panelStates() {
        Fixture f(vt::currentBackend());
        TfrmKasa w(f.ctx);
        w.show();
        w.btnTransactClick();
        w.sumEdit()->setText("12");
        w.noteEdit()->setText("x");
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(w.transactPanel()->isHidden());
        QCOMPARE(w.sumEdit()->text(), QStringLiteral("0.00"));
        QVERIFY(w.noteEdit()->text().isEmpty());
        QVERIFY(w.grid()->isEnabled());
        QCOMPARE(f.count(), 5);
        QVERIFY(w.close());
    }

    // Printing: nothing for an empty list; else the grid with its header lines.
    void printing() {
        Fixture f(vt::currentBackend());
        kit::ScriptedResponder answers;
        TfrmKasa w(f.ctx);
        w.findChild<QPushButton*>("btnPrint")->click();
        QVERIFY(answers.seen().isEmpty());
        w.shopBox()->setCurrentIndex(w.shopBox()->findText("Варна"));
        QTemporaryDir dir;
        const QString pdf = dir.filePath("kasa.pdf");
        answers.pushText(pdf);
        w.findChild<QPushButton*>("btnPrint")->click();
        QCOMPARE(answers.last().kind, QStringLiteral("preview"));
        const QString text = vt::pdfText(pdf);
        for (const char* s :
             {"Движение в касата", "От 09.03.2026 до 10.03.2026", "Стр. 1 от 1", "обед", "Иван Петров"})
            QVERIFY2(text.contains(QString::fromUtf8(s)), s);
    }
};

VELORA_TEST_MAIN(TestKasaWindow)
#include "tst_kasawindow.moc"
