// The general financial summary: four rows per active shop (an idle one at zero, an inactive
// one absent), a sale outside the period left out, the books in leva only, costs negative but
// never "-0.00", the shop's net result as its footer; computed on "Обновяване" only.
#include "core/clock.h"
#include "kit/grid/grid.h"
#include "kit/grid/gridmodel.h"
#include "kit/messages.h"
#include "kit/periodbar.h"
#include "reports/summary.h"
#include "reports/ui/summarywindow.h"
#include "shell/maincommands.h"
#include "shell/mainviews.h"
#include "shell/shellfixture.h"
#include "support/testenv.h"

#include <QDateEdit>
#include <QPushButton>
#include <QTimer>

using namespace reports;
using store::Database;

namespace {

// Fixed date that init() pins the clock to, at 11:00, so the report's default period and every
// expected figure below stay the same on every run.
const QDate kToday(2026, 12, 10);

// Leva and USD active, EUR not.
//   Централен склад  sales      100 BGN 02.12, 20 USD 03.12, 7 EUR 02.12, 50 BGN 30.11 (before the month)
//                    deliveries 2 × 30 BGN 02.12, 1 × 5 USD 03.12
//                    income 12.50 on 04.12, expenses 2.25 on 05.12
//   Магазин 2        nothing (active)
//   Магазин 3        sales 9 BGN 02.12 (inactive: absent)
void seed(Database& db) {
    // Currencies 1 and 2 are switched on and all others off, so the EUR sale (currency 4) stays in
    // the table but must show up nowhere.
    db.update("Currency", {{"Active", true}}, {"{IDcur} in (?, ?)", {1, 2}});
    db.update("Currency", {{"Active", false}}, {"{IDcur} not in (?, ?)", {1, 2}});
    // Shop 2 is active with no data, which gives the all-zero block; shop 3 is inactive, so its 9
    // BGN sale must leave no group at all.
    db.insert("Shops", {{"ID", 2}, {"Name", "Магазин 2"}, {"Active", true}});
    db.insert("Shops", {{"ID", 3}, {"Name", "Магазин 3"}, {"Active", false}});
    const struct {
        int shop;
        double sum;
        int currency;
        QDate date;
    } sales[] = {{1, 100, 1, {2026, 12, 2}},
                 {1, 20, 2, {2026, 12, 3}},
                 {1, 7, 4, {2026, 12, 2}},
                 {1, 50, 1, {2026, 11, 30}},
                 {3, 9, 1, {2026, 12, 2}}};
    // Every sale has count 1, so Sum equals Price and each value in the table is the amount the
    // report should add.
    for (const auto& s : sales)
        db.insert("Sales", {{"IDModel", 1},
                            {"Price", s.sum},
                            {"ValuteID", s.currency},
                            {"count", 1},
                            {"Sum", s.sum},
                            {"Data", s.date},
                            {"ShopID", s.shop}});
    // Two units at 30 leva give the -60.00 delivery cost of Централен склад; the 5 USD delivery
    // below gives its -5.00.
    db.insert("Dostavka", {{"IDmodel", 1},
                           {"Price", 30.0},
                           {"ValuteID", 1},
                           {"count", 2},
                           {"Data", QDate(2026, 12, 2)},
                           {"ShopID", 1}});
    db.insert("Dostavka", {{"IDmodel", 1},
                           {"Price", 5.0},
                           {"ValuteID", 2},
                           {"count", 1},
                           {"Data", QDate(2026, 12, 3)},
                           {"ShopID", 1}});
    // Other income and expenses carry no currency here and fill only the leva column, which is why
    // their rows read "12.50|" with an empty USD part.
    db.insert("Prihod", {{"Date", QDate(2026, 12, 4)}, {"ShopID", 1}, {"TypeID", 1}, {"Sum", 12.5}});
    db.insert("Expenses", {{"Date", QDate(2026, 12, 5)}, {"ShopID", 1}, {"TypeID", 1}, {"Sum", 2.25}});
}

// Turns the grid into one string per visible line: group text, each row's Type with its leva|USD
// texts, and each group footer's amounts. The grand footer is left out.
QStringList describe(const kit::Grid& g) {
    const auto amounts = [&](const kit::GridLine& l) {
        QStringList out;
        for (const char* c : {"1", "2"})
            out << g.lineText(l, g.columnIndex(c));
        return out.join(QLatin1Char('|'));
    };
    QStringList out;
    for (const kit::GridLine& l : g.lines(kit::GridRows::All)) {
        switch (l.kind) {
        case kit::GridLine::Group:
            out << "G " + g.model()->groupText(l.node);
            break;
        case kit::GridLine::Row:
            out << g.value(l.sourceRow, "Type").toString() + " " + amounts(l);
            break;
        case kit::GridLine::GroupFooter:
            out << "F " + amounts(l);
            break;
        case kit::GridLine::Footer:
            break;
        }
    }
    return out;
}

} // namespace

class TestSummary : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each test runs once per database backend row.
    void initTestCase_data() { vt::addBackendRows(); }
    void init() { core::Clock::setFixed(QDateTime(kToday, QTime(11, 0))); }
    void cleanup() { core::Clock::reset(); }

    // The footer is sales − deliveries + other income − other expenses in each currency.
    void summary_data() {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QStringList>("lines");
        // Expected block of the idle active shop: four zero rows and a zero footer, listed before
        // Централен склад's block.
        const QStringList idle{"G Магазин: Магазин 2",         "Приход от продажби 0.00|0.00",
                               "Разход за доставки 0.00|0.00", "Други приходи 0.00|",
                               "Други разходи 0.00|",          "F 0.00|0.00"};
        // Worked footer for the month: leva 100 - 60 + 12.50 - 2.25 = 50.25, USD 20 - 5 = 15.00;
        // the 30.11 sale is outside the period.
        QTest::newRow("the month") << QDate(2026, 12, 1)
                                   << idle + QStringList{"G Магазин: Централен склад",
                                                         "Приход от продажби 100.00|20.00",
                                                         "Разход за доставки -60.00|-5.00",
                                                         "Други приходи 12.50|",
                                                         "Други разходи -2.25|",
                                                         "F 50.25|15.00"};
        // From 01.11 the 50 leva sale of 30.11 counts too: sales 150.00, footer 150 - 60 + 12.50 -
        // 2.25 = 100.25; USD is unchanged.
        QTest::newRow("from November") << QDate(2026, 11, 1)
                                       << idle + QStringList{"G Магазин: Централен склад",
                                                             "Приход от продажби 150.00|20.00",
                                                             "Разход за доставки -60.00|-5.00",
                                                             "Други приходи 12.50|",
                                                             "Други разходи -2.25|",
                                                             "F 100.25|15.00"};
    }
    void summary() {
        QFETCH(QDate, from);
        QFETCH(QStringList, lines);
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        // Records any message or dialog the window raises; the test ends by requiring that none
        // were raised.
        kit::ScriptedResponder answers;
        kit::AppContext ctx;
        ctx.db = db.get();
        TfrmSummary w(ctx);
        kit::Grid* g = w.grid();
        QCOMPARE(w.windowTitle(), QStringLiteral("Обща финасова справка"));
        // Opening the window computes nothing; the grid stays empty until the search button is
        // clicked.
        QCOMPARE(g->rowCount(), 0); // nothing until "Обновяване"
        // Column "4" belongs to the deactivated EUR and stays hidden.
        QVERIFY(!g->isColumnShown("4"));
        QCOMPARE(g->columns().at(g->columnIndex("1")).caption, QStringLiteral("Лв."));
        // Only the start is set; the end keeps the window's own default.
        w.periodBar("period")->fromEdit()->setDate(from);
        QVERIFY(w.searchButton()->isEnabled());
        w.searchButton()->click();
        // After a run the button stays disabled until a period date changes, which the end of this
        // test checks.
        QVERIFY(!w.searchButton()->isEnabled());
        QCOMPARE(describe(*g), lines);
        // The deactivated currency's sale holds nothing.
        for (int r = 0; r < g->rowCount(); ++r)
            QVERIFY(g->value(r, "4").isNull());
        // Changing a date enables the button again without recomputing, so the shown rows stay as
        // they were.
        w.periodBar("period")->toEdit()->setDate(QDate(2026, 12, 9));
        QVERIFY(w.searchButton()->isEnabled());
        QVERIFY(answers.seen().isEmpty());
    }

    // Opens the report through the main menu command. The window is modal, so all checks run from
    // timer callbacks inside its event loop.
    void fromMenu() {
        vt::TestBases bases(vt::currentBackend());
        seed(*bases.open());
        auto main = st::openMain(bases);
        QVERIFY(main);
        kit::ScriptedResponder answers;
        bool ran = false;
        int rows = -1;
        // Polls every 10 ms, up to 200 times, for the summary to become the active modal widget.
        // If another modal shows up instead, it is closed so run() can return and the test fails
        // on `ran`.
        std::function<void(int)> poll = [&](int tries) {
            // `tries` is captured by value so each retry counts down from its own copy.
            QTimer::singleShot(10, this, [&, tries] {
                auto* w = qobject_cast<TfrmSummary*>(QApplication::activeModalWidget());
                if (!w) {
                    if (tries > 0)
                        poll(tries - 1);
                    else if (QWidget* other = QApplication::activeModalWidget())
                        other->close();
                    return;
                }
                ran = true;
                w->searchButton()->click();
                rows = w->grid()->rowCount();
                w->exitButton()->click();
            });
        };
        poll(200);
        QVERIFY(main->views().commands().run("mnFSpravka"));
        QVERIFY(ran);
        // Eight rows are four per active shop, for Магазин 2 and Централен склад.
        QCOMPARE(rows, 8);
        QVERIFY(answers.seen().isEmpty());
    }
};

VELORA_TEST_MAIN(TestSummary)
#include "tst_summary.moc"
