// The stale goods: the search's rule at its bounds on both backends, the indexes it reads
// through (an older database gains them), and the window from the main menu with its
// periods, the row count under Ctrl+F12, the print headers and the goods history following
// the selected row.
#include "core/clock.h"
#include "kit/grid/grid.h"
#include "kit/grid/gridformat.h"
#include "kit/messages.h"
#include "kit/progress.h"
#include "reports/stalegoods.h"
#include "reports/ui/stalegoodswindow.h"
#include "shell/historywindow.h"
#include "shell/maincommands.h"
#include "shell/mainviews.h"
#include "shell/shellfixture.h"
#include "support/pdftext.h"
#include "support/testenv.h"

#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

using namespace reports;
using store::Database;

namespace {

const QDate kToday(2026, 12, 10);

// One model's history, in days before today: its sales (shop, days), its deliveries, and
// its stock rows (shop, days since the row's last sale; -1: never).
struct Goods {
    QList<QPair<int, int>> sales;
    QList<int> deliveries;
    QList<QPair<int, int>> stock;
};

QDate ago(int days) {
    return kToday.addDays(-days);
}

void seedShops(Database& db) {
    db.insert("Art", {{"Artikul", "Телевизори"}});
    db.insert("Marka", {{"Marka", "ВЕГА"}});
    for (int shop : {2, 3})
        db.insert("Shops",
                  {{"ID", shop}, {"Name", QStringLiteral("Магазин %1").arg(shop)}, {"Active", true}});
}

int addGoods(Database& db, const QString& model, const Goods& g) {
    const int id = db.insert("Model", {{"IDart", 1},
                                       {"IDmarka", 1},
                                       {"Model", model},
                                       {"Active", true},
                                       {"ValID", 1},
                                       {"Note", "инфо"},
                                       {"Barkod", "380" + model}})
                       .toInt();
    for (const auto& [shop, days] : g.sales)
        db.insert("Sales", {{"IDModel", id},
                            {"Price", 10.0},
                            {"ValuteID", 1},
                            {"count", 1},
                            {"Sum", 10.0},
                            {"Data", ago(days)},
                            {"ShopID", shop},
                            {"UserID", 1},
                            {"Payed", true}});
    for (int days : g.deliveries)
        db.insert("Dostavka", {{"DostID", 1},
                               {"IDmodel", id},
                               {"Price", 5.0},
                               {"ValuteID", 1},
                               {"count", 1},
                               {"Data", ago(days)},
                               {"ShopID", 1},
                               {"UserID", 1},
                               {"Payed", true}});
    for (const auto& [shop, days] : g.stock)
        db.insert("Stocks", {{"IDmodel", id},
                             {"IDshop", shop},
                             {"Count", 1},
                             {"Price3", 10.0},
                             {"CurrencyID", 1},
                             {"LastSale", days < 0 ? QVariant() : QVariant(ago(days))}});
    return id;
}

Database::ValueRows staleRows(Database& db, int period) {
    const ReportQuery q = staleGoodsQuery(staleLimit(kToday, stalePeriods().at(period).days));
    return db.valueRows(q.sql, q.params);
}

template <class W> W* findTop(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<W*>(w); t && t->isVisible() && t->objectName() == name) return t;
    return nullptr;
}

} // namespace

Q_DECLARE_METATYPE(Goods)

class TestStaleGoods : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { vt::addBackendRows(); }
    void init() { core::Clock::setFixed(QDateTime(kToday, QTime(11, 0))); }
    void cleanup() { core::Clock::reset(); }

    // A model is listed once per stock row whose last sale is on or before the limit, when
    // its last sale anywhere is on or before the limit and its last delivery anywhere
    // before it. The limit of "6 месеца" is 180 days before today, of "2 месеца" 60, of
    // "1 месец" 30.
    void rule_data() {
        QTest::addColumn<int>("period");
        QTest::addColumn<Goods>("goods");
        QTest::addColumn<int>("rows");
        const Goods idle{{{1, 200}}, {190}, {{1, 200}}};
        QTest::newRow("idle, 6 months") << 2 << idle << 1;
        QTest::newRow("idle, 2 months") << 1 << idle << 1;
        QTest::newRow("idle, 1 month") << 0 << idle << 1;
        QTest::newRow("delivered again lately") << 2 << Goods{{{1, 200}}, {190, 10}, {{1, 200}}} << 0;
        QTest::newRow("never sold") << 2 << Goods{{}, {190}, {{1, 200}}} << 0;
        QTest::newRow("never delivered") << 2 << Goods{{{1, 200}}, {}, {{1, 200}}} << 0;
        QTest::newRow("sale on the bound") << 2 << Goods{{{1, 180}}, {181}, {{1, 180}}} << 1;
        QTest::newRow("sale a day after the bound") << 2 << Goods{{{1, 179}}, {190}, {{1, 200}}} << 0;
        QTest::newRow("delivery on the bound") << 2 << Goods{{{1, 200}}, {180}, {{1, 200}}} << 0;
        QTest::newRow("delivery a day before the bound") << 2 << Goods{{{1, 200}}, {181}, {{1, 200}}} << 1;
        QTest::newRow("sold later in another shop")
            << 2 << Goods{{{1, 200}, {3, 20}}, {190}, {{1, 200}}} << 0;
        QTest::newRow("stock row sold lately") << 2 << Goods{{{1, 200}}, {190}, {{1, 20}}} << 0;
        QTest::newRow("stock row never sold") << 2 << Goods{{{1, 200}}, {190}, {{1, -1}}} << 0;
        QTest::newRow("two shops") << 2 << Goods{{{1, 200}, {2, 210}}, {190}, {{1, 200}, {2, 210}}} << 2;
        QTest::newRow("one of two shops") << 2 << Goods{{{1, 200}}, {190}, {{1, 200}, {2, -1}}} << 1;
    }
    void rule() {
        QFETCH(int, period);
        QFETCH(Goods, goods);
        QFETCH(int, rows);
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seedShops(*db);
        // A neighbour sold and delivered today must not lend its dates.
        addGoods(*db, "СВЕЖ", {{{1, 0}}, {0}, {{1, 0}}});
        const int model = addGoods(*db, "СТАР", goods);
        const Database::ValueRows read = staleRows(*db, period);
        QCOMPARE(int(read.rows.size()), rows);
        QDate lastSale, lastDost;
        for (const auto& s : goods.sales)
            lastSale = std::max(lastSale, ago(s.second));
        for (int d : goods.deliveries)
            lastDost = std::max(lastDost, ago(d));
        QSet<int> shops;
        for (const QVariantList& r : read.rows) {
            QCOMPARE(r.at(read.column("idModel")).toInt(), model);
            QCOMPARE(r.at(read.column("Model")).toString(), QStringLiteral("СТАР"));
            QCOMPARE(kit::gridfmt::normalise(r.at(read.column("LastSale")), kit::ColumnType::Date).toDate(),
                     lastSale);
            QCOMPARE(kit::gridfmt::normalise(r.at(read.column("LastDost")), kit::ColumnType::Date).toDate(),
                     lastDost);
            shops << r.at(read.column("IDshop")).toInt();
        }
        QCOMPARE(int(shops.size()), rows); // one row per stock row
    }

    // The latest sale and delivery of a model are read through an index on model and date;
    // a database of an older version gains both on opening.
    void indexesOnUpgrade() {
        vt::TestBases bases(vt::currentBackend());
        const auto count = [](Database& db) {
            const QString sql =
                db.backend() == store::Backend::SQLite
                    ? QStringLiteral(
                          "select count(*) from sqlite_master where type = 'index' and name in (?, ?)")
                    : QStringLiteral("select count(*) from pg_indexes where schemaname = current_schema() "
                                     "and indexname in (?, ?)");
            return db
                .scalar(sql, {QStringLiteral("sales_idxmodeldata"), QStringLiteral("dostavka_idxmodeldata")})
                .toInt();
        };
        {
            // As the version before the indexes left it.
            auto old = bases.open(11);
            for (const char* index : {"sales_idxmodeldata", "dostavka_idxmodeldata"})
                old->exec(QStringLiteral("drop index if exists \"%1\"").arg(QLatin1String(index)));
            QCOMPARE(count(*old), 0);
        }
        QCOMPARE(count(*bases.open()), 2);
    }

    // "Справка залежали стоки" from the main menu.
    void windowFromMenu() {
        vt::TestBases bases(vt::currentBackend());
        int idle = 0, recent = 0;
        {
            auto db = bases.open();
            seedShops(*db);
            idle = addGoods(*db, "СТАР", {{{1, 200}, {2, 205}}, {190}, {{1, 200}, {2, 205}}});
            recent = addGoods(*db, "ПОЛУСТАР", {{{1, 70}}, {80}, {{3, 70}}});
            addGoods(*db, "СВЕЖ", {{{1, 0}}, {0}, {{1, 0}}});
        }
        auto main = st::openMain(bases);
        QVERIFY(main);
        kit::ScriptedResponder answers;
        QTemporaryDir out;
        bool ran = false;
        QTimer::singleShot(0, this, [&] {
            auto* w = findTop<TfrmZal>("TfrmZal");
            QVERIFY(w);
            ran = true;
            const auto closeWindow = qScopeGuard([w] {
                if (w->isVisible()) w->close();
            });
            kit::Grid* g = w->grid();
            QCOMPARE(w->windowTitle(), staletext::kTitle);
            QVERIFY(w->periodButton(2)->isChecked());
            QCOMPARE(w->periodButton(2)->text(), QStringLiteral("6 месеца"));
            QVERIFY(g->isGroupPanelVisible());
            QVERIFY(!g->isFooterVisible());
            QCOMPARE(g->rowCount(), 0);

            // An empty list prints nothing.
            w->printButton()->click();
            QVERIFY(answers.seen().isEmpty());

            // "6 месеца": the idle model in its two shops, by article, brand and model.
            auto* find = w->findChild<QPushButton*>("btnSearch");
            find->click();
            QVERIFY(!kit::TfrmBar::instance().isVisible());
            QCOMPARE(g->rowCount(), 2);
            QCOMPARE(g->value(g->currentRow(), "idModel").toInt(), idle);

            // Ctrl+F12 shows the count under "Модел", and hides it again.
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w));
            QTest::keyClick(g->view(), Qt::Key_F12, Qt::ControlModifier);
            QVERIFY(g->isFooterVisible());
            QCOMPARE(g->footerText("Model"), QStringLiteral("Count is 2"));
            QTest::keyClick(g->view(), Qt::Key_F12, Qt::ControlModifier);
            QVERIFY(!g->isFooterVisible());

            // "1 месец" adds the model idle for 70 days.
            w->periodButton(0)->setChecked(true);
            find->click();
            QCOMPARE(g->rowCount(), 3);
            QCOMPARE(g->footerText("Model"), QStringLiteral("Count is 3"));
            int recentRow = -1;
            for (int r = 0; r < g->rowCount(); ++r)
                if (g->value(r, "idModel").toInt() == recent) recentRow = r;
            QVERIFY(recentRow >= 0);
            QCOMPARE(g->value(recentRow, "idModel").toInt(), recent);
            QCOMPARE(g->value(recentRow, "LastSale").toDate(), ago(70));
            QCOMPARE(g->value(recentRow, "LastDost").toDate(), ago(80));

            // Without the goods history the main window stays where it is; with it, the
            // selection takes the main window along.
            const int before = main->views().currentModelId();
            g->selectRow(recentRow);
            QCOMPARE(main->views().currentModelId(), before);
            main->views().N1Click();
            QVERIFY(main->views().historyWindow() && main->views().historyWindow()->isVisible());
            g->selectRow(recentRow);
            QCOMPARE(main->views().currentModelId(), recent);
            for (int r = 0; r < g->rowCount(); ++r)
                if (g->value(r, "idModel").toInt() == idle) g->selectRow(r);
            QCOMPARE(main->views().currentModelId(), idle);

            // The print: its two header lines with the period of the rows shown.
            w->periodButton(1)->setChecked(true); // not searched: the shown rows are of "1 месец"
            w->columnsToggle()->setChecked(true);
            QVERIFY(g->isColumnChooserVisible());
            answers.pushText(out.filePath("stale.pdf"));
            w->printButton()->click();
            QVERIFY(!g->isColumnChooserVisible());
            QVERIFY(!w->columnsToggle()->isChecked());
            const QString pdf = vt::pdfText(out.filePath("stale.pdf"));
            QVERIFY2(pdf.contains(staletext::kPrintTitle), qPrintable(pdf));
            QVERIFY2(pdf.contains(QStringLiteral("през последните 1 месец")), qPrintable(pdf));
            QVERIFY(pdf.contains(QStringLiteral("ПОЛУСТАР")));
            w->exitButton()->click();
        });
        QVERIFY(main->views().commands().run("N34"));
        QVERIFY(ran);
    }
};

VELORA_TEST_MAIN(TestStaleGoods)
#include "tst_stalegoods.moc"
