// The profit report: the period's rows of one shop or of all, grouped by currency and date
// with the sum of each group against sums worked out by hand, a run on every change of the
// shop or a date, the exports of the expanded rows (an empty list too); from the main menu.
#include "core/clock.h"
#include "kit/grid/grid.h"
#include "kit/grid/gridmodel.h"
#include "kit/messages.h"
#include "kit/periodbar.h"
#include "reports/profit.h"
#include "reports/ui/profitwindow.h"
#include "shell/maincommands.h"
#include "shell/mainviews.h"
#include "shell/shellfixture.h"
#include "support/testenv.h"
#include "support/xlsxread.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

using namespace reports;
using store::Database;

namespace {

const QDate kToday(2026, 12, 10);

//   shop                  date        currency  profit
//   Централен склад (1)   02.12.2026  BGN       10.10
//   Централен склад (1)   03.12.2026  BGN        5.00
//   Централен склад (1)   02.12.2026  USD        2.25
//   Магазин 2 (2)         02.12.2026  BGN        1.40
//   Магазин 2 (2)         30.11.2026  BGN      100.00   (before the month)
//   Магазин 3 (3, inactive: not offered)  02.12.2026  BGN  7.00
void seed(Database& db) {
    db.insert("Shops", {{"ID", 2}, {"Name", "Магазин 2"}, {"Active", true}});
    db.insert("Shops", {{"ID", 3}, {"Name", "Магазин 3"}, {"Active", false}});
    const struct {
        int shop;
        QDate date;
        int currency;
        double pech;
    } rows[] = {{1, {2026, 12, 2}, 1, 10.10}, {1, {2026, 12, 3}, 1, 5.0},  {1, {2026, 12, 2}, 2, 2.25},
                {2, {2026, 12, 2}, 1, 1.40},  {2, {2026, 11, 30}, 1, 100}, {3, {2026, 12, 2}, 1, 7.0}};
    for (const auto& r : rows)
        db.insert("Pech", {{"ShopID", r.shop}, {"Date", r.date}, {"ValID", r.currency}, {"Pech", r.pech}});
}

// The group lines with their sums, all groups expanded.
QStringList groups(kit::Grid& g) {
    g.expandAll();
    QStringList out;
    for (const kit::GridLine& l : g.lines(kit::GridRows::All)) {
        if (l.kind == kit::GridLine::Group)
            out << QStringLiteral("%1 ").arg(l.level) + g.model()->groupText(l.node);
    }
    return out;
}

} // namespace

class TestProfit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { vt::addBackendRows(); }
    void init() { core::Clock::setFixed(QDateTime(kToday, QTime(11, 0))); }
    void cleanup() { core::Clock::reset(); }

    // The month so far: all shops sum each currency and day over the shops; one shop only
    // its own rows; an inactive shop is not offered but its rows count under all shops.
    void profit_data() {
        QTest::addColumn<int>("shopIndex");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("all shops") << 0
                                   << QStringList{
                                          "0 Валута: BGN (Сума=23.50)", "1 Дата: 02.12.2026 (Сума=18.50)",
                                          "1 Дата: 03.12.2026 (Сума=5.00)", "0 Валута: USD (Сума=2.25)",
                                          "1 Дата: 02.12.2026 (Сума=2.25)"};
        QTest::newRow("Магазин 2") << 1
                                   << QStringList{"0 Валута: BGN (Сума=1.40)",
                                                  "1 Дата: 02.12.2026 (Сума=1.40)"};
        QTest::newRow("Централен склад")
            << 2
            << QStringList{"0 Валута: BGN (Сума=15.10)", "1 Дата: 02.12.2026 (Сума=10.10)",
                           "1 Дата: 03.12.2026 (Сума=5.00)", "0 Валута: USD (Сума=2.25)",
                           "1 Дата: 02.12.2026 (Сума=2.25)"};
    }
    void profit() {
        QFETCH(int, shopIndex);
        QFETCH(QStringList, lines);
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        kit::ScriptedResponder answers;
        kit::AppContext ctx;
        ctx.db = db.get();
        int pathChecks = 0;
        ctx.checkPath = [&pathChecks] {
            ++pathChecks;
            return true;
        };
        TsprPech w(ctx);
        auto* shop = w.lookupBox("cmbShop");
        QStringList offered;
        for (int i = 0; i < shop->count(); ++i)
            offered << shop->itemText(i);
        QCOMPARE(offered, QStringList({"Всички магзини", "Магазин 2", "Централен склад"}));
        QCOMPARE(shop->currentIndex(), 1);
        QCOMPARE(w.periodBar("period")->from(), QDate(2026, 12, 1));
        QVERIFY(!w.grid()->isAllExpanded());
        shop->setCurrentIndex(shopIndex);
        QCOMPARE(pathChecks, shopIndex == 1 ? 0 : 1);
        QCOMPARE(groups(*w.grid()), lines);
        // The period back to November takes the row before the month in.
        w.periodBar("period")->fromEdit()->setDate(QDate(2026, 11, 1));
        QCOMPARE(pathChecks, shopIndex == 1 ? 1 : 2);
        const int rowsBefore[] = {5, 1, 3}; // the month's rows of all shops, Магазин 2, Централен склад
        QCOMPARE(w.grid()->rowCount(), rowsBefore[shopIndex] + (shopIndex == 2 ? 0 : 1));
        QVERIFY(answers.seen().isEmpty());
    }

    // Both exports write the rows of the expanded groups and are offered on an empty list.
    void exports() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        kit::ScriptedResponder answers;
        kit::AppContext ctx;
        ctx.db = db.get();
        TsprPech w(ctx);
        QTemporaryDir out;
        w.lookupBox("cmbShop")->setCurrentIndex(0);
        kit::Grid* g = w.grid();
        g->collapseAll();
        g->selectFirst();
        g->expandCurrent(); // BGN and its dates
        answers.pushText(out.filePath("p.xlsx"));
        w.findChild<QPushButton*>("btnExcel")->click();
        QCOMPARE(answers.last().text, QStringLiteral("Pechalba.xlsx"));
        const vt::XlsxSheet sheet = vt::readXlsx(out.filePath("p.xlsx"));
        QVERIFY(sheet.ok);
        QList<double> numbers;
        for (const vt::XlsxCell& c : sheet.cells)
            if (c.number) numbers << c.value.toDouble();
        QVERIFY(numbers.contains(10.10) && numbers.contains(7.0) && numbers.contains(5.0));
        QVERIFY(!numbers.contains(2.25));
        answers.pushText(out.filePath("p.htm"));
        w.findChild<QPushButton*>("btnHtml")->click();
        QCOMPARE(answers.last().text, QStringLiteral("Pechalba.htm"));
        QFile html(out.filePath("p.htm"));
        QVERIFY(html.open(QIODevice::ReadOnly));
        const QByteArray text = html.readAll();
        QVERIFY(text.contains("10.10") && text.contains("7.00"));
        // An empty list: the exports still ask and write.
        w.periodBar("period")->fromEdit()->setDate(kToday);
        QCOMPARE(g->rowCount(), 0);
        answers.pushText(out.filePath("empty.htm"));
        w.findChild<QPushButton*>("btnHtml")->click();
        QVERIFY(QFile::exists(out.filePath("empty.htm")));
    }

    void fromMenu() {
        vt::TestBases bases(vt::currentBackend());
        seed(*bases.open());
        auto main = st::openMain(bases);
        QVERIFY(main);
        kit::ScriptedResponder answers;
        bool ran = false;
        QString title;
        int rows = -1;
        std::function<void(int)> poll = [&](int tries) {
            QTimer::singleShot(10, this, [&, tries] {
                auto* w = qobject_cast<TsprPech*>(QApplication::activeModalWidget());
                if (!w) {
                    if (tries > 0)
                        poll(tries - 1);
                    else if (QWidget* other = QApplication::activeModalWidget())
                        other->close();
                    return;
                }
                ran = true;
                title = w->windowTitle();
                rows = w->grid()->rowCount();
                w->exitButton()->click();
            });
        };
        poll(200);
        QVERIFY(main->views().commands().run("mnPechalba"));
        QVERIFY(ran);
        QCOMPARE(title, QStringLiteral("Справка печалби"));
        QCOMPARE(rows, 1); // Магазин 2, the first shop by name, this month
        QVERIFY(answers.seen().isEmpty());
    }
};

VELORA_TEST_MAIN(TestProfit)
#include "tst_profit.moc"
