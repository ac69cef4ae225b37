// The turnover and the exchange-rate reports: the turnover's footers per shop, per date and
// in total with a deactivated currency left out, its run on every change of a date and its
// export; the rates list with its four decimals. Both windows from the main menu.
#include "core/clock.h"
#include "kit/grid/grid.h"
#include "kit/grid/gridmodel.h"
#include "kit/messages.h"
#include "kit/periodbar.h"
#include "reports/turnover.h"
#include "reports/ui/turnoverwindows.h"
#include "shell/maincommands.h"
#include "shell/mainviews.h"
#include "shell/shellfixture.h"
#include "support/testenv.h"
#include "support/xlsxread.h"

#include <QAction>
#include <QDateEdit>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

using namespace reports;
using store::Database;

namespace {

// Fixed date pinned by init(); the turnover defaults to the month up to this day.
const QDate kToday(2026, 12, 10);

// Leva and EUR active, USD deactivated with its values kept.
//   shop              date        BGN    USD   EUR
//   Централен склад   01.12.2026  10     1     100
//   Централен склад   05.12.2026  20     -     200
//   Магазин 2         01.12.2026  5      2     -
//   Магазин 2         09.11.2026  1000   -     -      (before the month)
void seed(Database& db) {
    db.insert("Shops", {{"ID", 2}, {"Name", "Магазин 2"}, {"Active", true}});
    // EUR (4) is switched on and USD (2) off; the USD values stay in the table to show they are
    // kept but hidden.
    db.update("Currency", {{"Active", true}}, {"{IDcur} = ?", {4}});
    db.update("Currency", {{"Active", false}}, {"{IDcur} = ?", {2}});
    const struct {
        int shop;
        QDate date;
        double bgn, usd, eur;
    } rows[] = {{1, {2026, 12, 1}, 10, 1, 100},
                {1, {2026, 12, 5}, 20, 0, 200},
                {2, {2026, 12, 1}, 5, 2, 0},
                {2, {2026, 11, 9}, 1000, 0, 0}};
    for (const auto& r : rows) {
        // Currency amounts live in columns named by the currency ID.
        store::Values v{{"Date", r.date}, {"IDshop", r.shop}, {"1", r.bgn}, {"2", r.usd}, {"4", r.eur}};
        // The remaining currency columns are zeroed, so the table has eight currency columns and
        // describe() checks each of them.
        for (int c : {3, 5, 6, 7, 8})
            v.append({QString::number(c), 0.0});
        db.insert("Oborot", v);
    }
}

// The lines as shown: group lines with their text, rows by date, footers with the texts
// of the shown currency columns.
QStringList describe(const kit::Grid& g) {
    // Only the currency columns the grid shows are read, so a hidden currency adds nothing to the
    // lines compared.
    QStringList currencies;
    for (int c = 1; c <= 8; ++c)
        if (g.isColumnShown(QString::number(c))) currencies << QString::number(c);
    const auto sums = [&](const kit::GridLine& l) {
        QStringList out;
        for (const QString& c : currencies)
            out << g.lineText(l, g.columnIndex(c));
        return out.join(QLatin1Char('|'));
    };
    QStringList out;
    for (const kit::GridLine& l : g.lines(kit::GridRows::All)) {
        switch (l.kind) {
        case kit::GridLine::Group:
            // The group level is prefixed (G0 shop, G1 date) so nesting shows in the expected
            // lists.
            out << QStringLiteral("G%1 ").arg(l.level) + g.model()->groupText(l.node);
            break;
        case kit::GridLine::Row:
            out << "R " + g.value(l.sourceRow, "Date").toDate().toString("dd.MM");
            break;
        case kit::GridLine::GroupFooter:
            out << "F " + sums(l);
            break;
        case kit::GridLine::Footer:
            out << "T " + sums(l);
            break;
        }
    }
    return out;
}

// Finds a visible top-level window of type W by object name. The turnover and rates windows are
// looked up this way, not through the active modal widget.
template <class W> W* findTop(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<W*>(w); t && t->isVisible() && t->objectName() == name) return t;
    return nullptr;
}

} // namespace

class TestTurnover : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { vt::addBackendRows(); }
    void init() { core::Clock::setFixed(QDateTime(kToday, QTime(11, 0))); }
    void cleanup() { core::Clock::reset(); }

    // A footer under each shop, under each date once grouped by it too, and the total; USD
    // (deactivated) shows in none of them.
    void footers_data() {
        QTest::addColumn<bool>("byDate");
        QTest::addColumn<QStringList>("lines");
        // Worked month figures: Магазин 2 has only 01.12 (5 BGN, the 09.11 row is outside the
        // period); Централен склад has 10 + 20 = 30 BGN and 100 + 200 = 300 EUR, newest date
        // first. The total is 35|300.
        QTest::newRow("by shop") << false << QStringList{"G0 Магазин: Магазин 2",
                                                         "R 01.12",
                                                         "F 5.00|0.00",
                                                         "G0 Магазин: Централен склад",
                                                         "R 05.12",
                                                         "R 01.12",
                                                         "F 30.00|300.00",
                                                         "T 35.00|300.00"};
        // Grouping by date adds a footer per date under each shop, so Магазин 2's single date
        // repeats its 5.00|0.00 footer.
        QTest::newRow("by shop and date") << true
                                          << QStringList{"G0 Магазин: Магазин 2",
                                                         "G1 Дата: 01.12.2026",
                                                         "R 01.12",
                                                         "F 5.00|0.00",
                                                         "F 5.00|0.00",
                                                         "G0 Магазин: Централен склад",
                                                         "G1 Дата: 01.12.2026",
                                                         "R 01.12",
                                                         "F 10.00|100.00",
                                                         "G1 Дата: 05.12.2026",
                                                         "R 05.12",
                                                         "F 20.00|200.00",
                                                         "F 30.00|300.00",
                                                         "T 35.00|300.00"};
    }
    void footers() {
        QFETCH(bool, byDate);
        QFETCH(QStringList, lines);
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        kit::ScriptedResponder answers;
        kit::AppContext ctx;
        ctx.db = db.get();
        // No search is run: this window fills its grid on construction, unlike the summary.
        TsprOborot w(ctx);
        kit::Grid* g = w.grid();
        QVERIFY(!g->isColumnShown("2"));
        QVERIFY(g->isColumnShown("1") && g->isColumnShown("4"));
        // Column 3 is expected hidden as well.
        QVERIFY(!g->isColumnShown("3"));
        // Adds date as a second grouping level under the shop.
        if (byDate) g->groupBy("Date");
        QCOMPARE(describe(*g), lines);
        QVERIFY(g->isFooterVisible());
        // The deactivated currency keeps its values: the total is there, only not shown.
        QCOMPARE(g->footerText("2"), QStringLiteral("3.00"));
        QVERIFY(answers.seen().isEmpty());
    }

    // "Дневни обороти" from the main menu: the month so far, collapsed by shop; every change
    // of a date runs the path check and the report; the export of the pop-up menu.
    void turnoverFromMenu() {
        vt::TestBases bases(vt::currentBackend());
        seed(*bases.open());
        auto main = st::openMain(bases);
        QVERIFY(main);
        int pathChecks = 0;
        // Counts the path checks made before each run of the report; returning true lets each run
        // go on.
        main->context().checkPath = [&pathChecks] {
            ++pathChecks;
            return true;
        };
        kit::ScriptedResponder answers;
        QTemporaryDir out;
        bool ran = false;
        // Fires once the menu command has shown the window. `ran` is checked right after run(), so
        // the command must process events before it returns.
        QTimer::singleShot(0, this, [&] {
            auto* w = findTop<TsprOborot>("TsprOborot");
            QVERIFY(w);
            ran = true;
            // Closes the window even when a QVERIFY returns early, so the menu command can finish.
            const auto closeWindow = qScopeGuard([w] {
                if (w->isVisible()) w->close();
            });
            kit::Grid* g = w->grid();
            QCOMPARE(w->windowTitle(), QStringLiteral("Справка обороти"));
            QCOMPARE(w->period()->from(), QDate(2026, 12, 1));
            QCOMPARE(w->period()->to(), kToday);
            QVERIFY(!w->printButton()->isVisible());
            QVERIFY(!w->searchButton()->isVisible());
            QVERIFY(g->isGroupPanelVisible());
            // Three rows in the month: Централен склад on 01.12 and 05.12, and Магазин 2 on 01.12.
            QCOMPARE(g->rowCount(), 3);
            QVERIFY(g->isGroupCurrent());
            QVERIFY(!g->isAllExpanded());

            // The end before the start drags the start along: one day, a row per shop.
            w->period()->toEdit()->setDate(QDate(2026, 12, 1));
            QCOMPARE(w->period()->from(), QDate(2026, 12, 1));
            QCOMPARE(g->rowCount(), 2);
            QCOMPARE(pathChecks, 1);
            // The start past the end drags the end along.
            w->period()->fromEdit()->setDate(QDate(2026, 12, 5));
            QCOMPARE(w->period()->to(), QDate(2026, 12, 5));
            QCOMPARE(g->rowCount(), 1);
            QCOMPARE(pathChecks, 2);
            w->period()->fromEdit()->setDate(QDate(2026, 12, 2));
            QCOMPARE(g->rowCount(), 1);
            // 04.12 alone has no rows in the seed.
            w->period()->fromEdit()->setDate(QDate(2026, 12, 4));
            w->period()->toEdit()->setDate(QDate(2026, 12, 4));
            QCOMPARE(g->rowCount(), 0);

            // An empty list exports nothing; then the whole of November and December.
            auto* excel = g->contextMenu()->findChild<QAction*>("miExportExcel");
            if (!excel)
                for (QAction* a : g->contextMenu()->actions())
                    if (a->objectName() == "miExportExcel") excel = a;
            QVERIFY(excel);
            QCOMPARE(excel->text(), QStringLiteral("Eкспорт в Excel"));
            // With no rows, triggering the export shows no save dialog and no message.
            excel->trigger();
            QVERIFY(answers.seen().isEmpty());
            w->period()->fromEdit()->setDate(QDate(2026, 11, 1));
            w->period()->toEdit()->setDate(kToday);
            // From 01.11 to today all four seeded rows are listed, including Магазин 2's 1000 of
            // 09.11.
            QCOMPARE(g->rowCount(), 4);
            // Queues the path that answers the coming save-file dialog.
            answers.pushText(out.filePath("oborot.xlsx"));
            excel->trigger();
            QCOMPARE(answers.last().kind, QStringLiteral("saveFile"));
            QCOMPARE(answers.last().title, QStringLiteral("Експорт на справка обороти"));
            // Suggested file name offered by the save dialog.
            QCOMPARE(answers.last().text, QStringLiteral("spravka_oboroti.xlsx"));
            const vt::XlsxSheet sheet = vt::readXlsx(out.filePath("oborot.xlsx"));
            QVERIFY(sheet.ok);
            bool total = false;
            for (const vt::XlsxCell& c : sheet.cells)
                total = total || (c.number && c.value.toDouble() == 1035.0);
            QVERIFY(total);
            w->exitButton()->click();
        });
        QVERIFY(main->views().commands().run("mnOborot"));
        QVERIFY(ran);
    }

    // "Справка валутни курсове" from the main menu: the active currencies' rates with four
    // decimals, the newest day first and current.
    void ratesFromMenu() {
        vt::TestBases bases(vt::currentBackend());
        // Each USD rate with the text expected at four decimals: 1.95583 rounds to 1.9558, and
        // 1234.5 gets a space as thousands separator, "1 234.5000".
        const struct {
            QDate date;
            double usd;
            const char* text;
        } rates[] = {{{2026, 12, 1}, 1.95583, "1.9558"},
                     {{2026, 12, 2}, 2.0, "2.0000"},
                     {{2026, 12, 3}, 1234.5, "1 234.5000"},
                     {{2026, 12, 4}, 0.5, "0.5000"},
                     {{2026, 12, 5}, 1.7, "1.7000"}};
        {
            auto db = bases.open();
            // USD and EUR are switched on here. Column 5 is filled but is expected to show no
            // column, as is leva.
            db->update("Currency", {{"Active", true}}, {"{IDcur} in (?, ?)", {2, 4}});
            for (const auto& r : rates)
                db->insert("ValCourse", {{"Date", r.date}, {"1", 1.0}, {"2", r.usd}, {"4", 1.5}, {"5", 9.0}});
        }
        auto main = st::openMain(bases);
        QVERIFY(main);
        bool ran = false;
        QTimer::singleShot(0, this, [&] {
            auto* w = findTop<TsprCourse>("TsprCourse");
            QVERIFY(w);
            ran = true;
            const auto closeWindow = qScopeGuard([w] {
                if (w->isVisible()) w->close();
            });
            kit::Grid* g = w->grid();
            QCOMPARE(w->windowTitle(), QStringLiteral("Справка за валутните курсове"));
            QStringList captions;
            for (int c : g->shownColumns())
                captions << g->columns().at(c).caption;
            QCOMPARE(captions, QStringList({"Дата", "USD", "EUR"}));
            QVERIFY(!w->printButton()->isVisible());
            QCOMPARE(w->findChild<QLabel*>("StatusBar")->text(), QStringLiteral("  F1 - помощ "));
            // The newest day, 05.12, is the current row.
            QCOMPARE(g->currentValue("Date").toDate(), QDate(2026, 12, 5));
            const QList<kit::GridLine> lines = g->lines();
            QCOMPARE(lines.size(), 5);
            for (int i = 0; i < 5; ++i) {
                // Lines run newest first, so line i matches rates[4 - i].
                const auto& r = rates[4 - i];
                QCOMPARE(g->value(lines.at(i).sourceRow, "Date").toDate(), r.date);
                QCOMPARE(g->lineText(lines.at(i), g->columnIndex("2")), QString::fromUtf8(r.text));
                // EUR was seeded at 1.5 every day and reads 1.5000 on each line.
                QCOMPARE(g->lineText(lines.at(i), g->columnIndex("4")), QStringLiteral("1.5000"));
            }
            w->exitButton()->click();
        });
        QVERIFY(main->views().commands().run("mnVCourse"));
        QVERIFY(ran);
    }
};

VELORA_TEST_MAIN(TestTurnover)
#include "tst_turnover.moc"
