// The stock-value balances at selling and at delivery prices and the partners' debts: the
// figures per shop, partner and currency against sums worked out by hand, the newest rates
// row, a deactivated currency hidden but counted, the progress texts, the rights of the two
// balance views and their pairing; each window from the main menu.
#include "kit/grid/grid.h"
#include "kit/grid/gridmodel.h"
#include "kit/messages.h"
#include "kit/progress.h"
#include "reports/balances.h"
#include "reports/ui/balanceswindows.h"
#include "shell/maincommands.h"
#include "shell/mainviews.h"
#include "shell/shellfixture.h"
#include "support/testenv.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

using namespace reports;
using store::Database;

namespace {

// Leva and USD active, EUR deactivated with stock priced in it.
//   rates      01.12.2026  USD 1.5  EUR 1.9   (older: ignored)
//              05.12.2026  USD 2.0  EUR 2.5
//   models     1  MidPrice 7  BGN    2  MidPrice 3  USD    3  MidPrice 60  EUR
//   stock      Централен склад  model 1  3 × 10 BGN    model 2  2 × 5 USD    model 3  1 × 100 EUR
//              Магазин 2        model 1  0 × 10 BGN    model 2  0 × 5 USD    (count-0 rows only)
//              Магазин 3        model 2  4 × 0.125 USD (0.50)
//   Магазин 4 has no stock row.
void seedStock(Database& db) {
    db.update("Currency", {{"Active", true}}, {"{IDcur} in (?, ?)", {1, 2}});
    db.update("Currency", {{"Active", false}}, {"{IDcur} not in (?, ?)", {1, 2}});
    db.insert("ValCourse", {{"Date", QDate(2026, 12, 1)}, {"1", 1.0}, {"2", 1.5}, {"4", 1.9}});
    db.insert("ValCourse", {{"Date", QDate(2026, 12, 5)}, {"1", 1.0}, {"2", 2.0}, {"4", 2.5}});
    for (const auto& [id, name] :
         {std::pair{2, "Магазин 2"}, std::pair{3, "Магазин 3"}, std::pair{4, "Магазин 4"}})
        db.insert("Shops", {{"ID", id}, {"Name", QString::fromUtf8(name)}, {"Active", id != 3}});
    const struct {
        int id;
        double mid;
        int val;
    } models[] = {{1, 7, 1}, {2, 3, 2}, {3, 60, 4}};
    for (const auto& m : models)
        db.insert("Model", {{"IDmodel", m.id},
                            {"IDmarka", 1},
                            {"IDart", 1},
                            {"Model", QStringLiteral("M%1").arg(m.id)},
                            {"Active", true},
                            {"MidPrice", m.mid},
                            {"ValID", m.val}});
    const struct {
        int shop, model, count;
        double price;
        int currency;
    } stock[] = {{1, 1, 3, 10, 1}, {1, 2, 2, 5, 2}, {1, 3, 1, 100, 4},
                 {2, 1, 0, 10, 1}, {2, 2, 0, 5, 2}, {3, 2, 4, 0.125, 2}};
    for (const auto& s : stock)
        db.insert("Stocks", {{"IDmodel", s.model},
                             {"IDshop", s.shop},
                             {"Count", s.count},
                             {"Price1", s.price},
                             {"Price2", s.price},
                             {"Price3", s.price},
                             {"CurrencyID", s.currency}});
}

// Dealers and suppliers with their accounts (rates of 05.12.2026: USD 2.0):
//   Дилър Б      PayDeal   BGN taken 50, paid 20                 -> 30.00       listed
//   Дилър А      PayDeal   nothing                               -> absent
//   Доставчик Б  Payments  BGN taken 100.10 + 200.20, paid 300.30 -> 0.00       absent
//   Доставчик В  Payments  USD taken 10.006 (10.01 to the cent), EUR paid 4 -> 20.02 - 10.00 = 10.02
void seedAccounts(Database& db) {
    db.update("Currency", {{"Active", true}}, {"{IDcur} in (?, ?)", {1, 2}});
    db.update("Currency", {{"Active", false}}, {"{IDcur} not in (?, ?)", {1, 2}});
    for (const auto& [id, name] : {std::pair{1, "Дилър А"}, std::pair{2, "Дилър Б"}})
        db.insert("Dealers", {{"ID", id}, {"Name", QString::fromUtf8(name)}, {"MOL", "M"}, {"Adres", "A"}});
    for (const auto& [id, name] : {std::pair{1, "Доставчик Б"}, std::pair{2, "Доставчик В"}})
        db.insert("Delivers", {{"ID", id}, {"Name", QString::fromUtf8(name)}});
    const struct {
        const char* table;
        int partner;
        double taken, paid;
        int currency;
    } rows[] = {{"PayDeal", 2, 50, 0, 1},      {"PayDeal", 2, 0, 20, 1},      {"Payments", 1, 100.10, 0, 1},
                {"Payments", 1, 200.20, 0, 1}, {"Payments", 1, 0, 300.30, 1}, {"Payments", 2, 10.006, 0, 2},
                {"Payments", 2, 0, 4, 4}};
    for (const auto& r : rows)
        db.insert(QString::fromLatin1(r.table), {{"Date", QDate(2026, 12, 3)},
                                                 {"DostID", r.partner},
                                                 {"Vzel", r.taken},
                                                 {"Dal", r.paid},
                                                 {"ValID", r.currency},
                                                 {"Natr", 0.0}});
}

void seedRates(Database& db) {
    db.insert("ValCourse", {{"Date", QDate(2026, 12, 1)}, {"1", 1.0}, {"2", 1.5}, {"4", 1.9}});
    db.insert("ValCourse", {{"Date", QDate(2026, 12, 5)}, {"1", 1.0}, {"2", 2.0}, {"4", 2.5}});
}

// The lines as shown: group lines, rows by their first text column, footers; each with the
// texts of the shown amount columns.
QStringList describe(const kit::Grid& g, const QString& nameField) {
    QStringList shown;
    for (int c = 1; c <= 8; ++c)
        if (g.isColumnShown(QString::number(c))) shown << QString::number(c);
    shown << "Suma";
    const auto amounts = [&](const kit::GridLine& l) {
        QStringList out;
        for (const QString& c : shown)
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
            out << g.value(l.sourceRow, nameField).toString() + " " + amounts(l);
            break;
        case kit::GridLine::GroupFooter:
            out << "F " + amounts(l);
            break;
        case kit::GridLine::Footer:
            out << "T " + amounts(l);
            break;
        }
    }
    return out;
}

// Runs `work` on the modal window of `name` once it is shown (the computation on opening may
// let a timer through before); a window never shown fails the test after two seconds.
template <class W>
void whenShown(QObject* context, const QString& name, std::function<void(W*)> work, int tries = 200) {
    QTimer::singleShot(10, context, [=] {
        auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
        if (w && w->objectName() == name && w->isVisible()) return work(w);
        if (tries > 0) return whenShown<W>(context, name, work, tries - 1);
        if (QWidget* other = QApplication::activeModalWidget()) other->close();
    });
}

QString rightsWith(std::initializer_list<int> positions) {
    QString r(66, QLatin1Char('2'));
    for (int p : positions)
        r[p - 1] = QLatin1Char('1');
    return r;
}

} // namespace

class TestBalances : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { vt::addBackendRows(); }

    // One row per shop with a stock row (the idle shop at zero, the shop without stock
    // absent), USD at the newest rate, EUR hidden but in the converted column; a footer with
    // each column's total. The progress window counts the stock rows under its text.
    void balances_data() {
        QTest::addColumn<bool>("selling");
        QTest::addColumn<QString>("convertedCaption");
        QTest::addColumn<QStringList>("lines");
        // Selling: Централен склад 30 BGN + 10 USD × 2 + 100 EUR × 2.5 = 300; Магазин 3 0.50 USD = 1.00.
        QTest::newRow("selling prices")
            << true << "Преизчислено към лв."
            << QStringList{"Магазин 2 0.00|0.00|0.00", "Магазин 3 0.00|0.50|1.00",
                           "Централен склад 30.00|10.00|300.00", "T 30.00|10.50|301.00"};
        // Delivery: Централен склад 3 × 7 BGN + 2 × 3 USD × 2 + 1 × 60 EUR × 2.5 = 21 + 12 + 150 = 183;
        // Магазин 3 4 × 3 USD = 12 USD = 24.00.
        QTest::newRow("delivery prices")
            << false << "Преизчислено в лв."
            << QStringList{"Магазин 2 0.00|0.00|0.00", "Магазин 3 0.00|12.00|24.00",
                           "Централен склад 21.00|6.00|183.00", "T 21.00|18.00|207.00"};
    }
    void balances() {
        QFETCH(bool, selling);
        QFETCH(QString, convertedCaption);
        QFETCH(QStringList, lines);
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seedStock(*db);
        kit::ScriptedResponder answers;
        kit::AppContext ctx;
        ctx.db = db.get();
        ctx.session.rights = rightsWith({65, 66});
        std::unique_ptr<BalancesWindow> w(selling ? static_cast<BalancesWindow*>(new TsprSalda(ctx))
                                                  : new TsprSaldaDost(ctx));
        kit::Grid* g = w->grid();
        QCOMPARE(w->windowTitle(), selling ? balancetext::kSaleTitle : balancetext::kDostTitle);
        QCOMPARE(kit::TfrmBar::instance().label(),
                 selling ? balancetext::kSaleProgress : balancetext::kDostProgress);
        QCOMPARE(kit::TfrmBar::instance().bar()->maximum(), 6);
        QVERIFY(!kit::TfrmBar::instance().isVisible());
        QVERIFY(g->isColumnShown("1") && g->isColumnShown("2") && !g->isColumnShown("4"));
        QCOMPARE(g->columns().at(g->columnIndex("Suma")).caption, convertedCaption);
        QCOMPARE(describe(*g, "ShopName"), lines);
        QCOMPARE(g->footerText("4"), QString::fromLatin1(selling ? "100.00" : "60.00"));
        // 280 high; the converted column, 85 per active currency (2) and 190 wide.
        QCOMPARE(w->size(), QSize(130 + 2 * 85 + 190, 280));
        QVERIFY(answers.seen().isEmpty());
    }

    // Without any rates row every converted value is 0.00; the balances still list the shops.
    void balancesWithoutRates() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seedStock(*db);
        db->remove("ValCourse", store::Where::all());
        const QList<ShopBalance> rows = shopBalances(*db, StockPrices::Selling);
        QCOMPARE(int(rows.size()), 3);
        for (const ShopBalance& b : rows)
            QCOMPARE(b.suma, 0.0);
        QCOMPARE(rows.last().amounts[4], 100.0);
    }

    // The dealers first, then the suppliers, each with its footer; a settled supplier (100.10 +
    // 200.20 against 300.30) and partners without rows are absent; amounts go to the cent
    // before the zero test. Without rates nobody is listed.
    void debts_data() {
        QTest::addColumn<bool>("rates");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("newest rates")
            << true << QStringList{"G Тип: Дилъри",     "Дилър Б 30.00|0.00|30.00",     "F 30.00|0.00|30.00",
                                   "G Тип: Достaвчици", "Доставчик В 0.00|10.01|10.02", "F 0.00|10.01|10.02"};
        QTest::newRow("no rates") << false << QStringList{};
    }
    void debts() {
        QFETCH(bool, rates);
        QFETCH(QStringList, lines);
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seedAccounts(*db);
        if (rates) seedRates(*db);
        kit::ScriptedResponder answers;
        kit::AppContext ctx;
        ctx.db = db.get();
        TsprDylg w(ctx);
        kit::Grid* g = w.grid();
        QCOMPARE(w.windowTitle(), balancetext::kDebtsTitle);
        QCOMPARE(kit::TfrmBar::instance().label(), balancetext::kSuppliersProgress);
        QCOMPARE(kit::TfrmBar::instance().bar()->maximum(), 2);
        QVERIFY(!g->isColumnShown("4"));
        QCOMPARE(describe(*g, "Name"), lines);
        QCOMPARE(w.findChild<QLabel*>("StatusBar")->text(), QStringLiteral("  F1 - помощ"));
        QCOMPARE(w.size(), QSize(130 + 2 * 85 + 250, 320));
        // The supplier's deactivated EUR paid shows nowhere but counts in the sum.
        const QList<PartnerDebt> debts = partnerDebts(*db);
        QCOMPARE(int(debts.size()), lines.isEmpty() ? 0 : 2);
        if (!debts.isEmpty()) QCOMPARE(debts.last().amounts[4], -4.0);
        QVERIFY(answers.seen().isEmpty());
    }

    // The amounts go to the cent before they are converted and summed, and never show as -0.00.
    void convertedSumRounding() {
        core::PerCurrency amounts;
        amounts.add(1, 100.10);
        amounts.add(1, 200.20);
        amounts.add(1, -300.30);
        core::PerCurrency rates;
        rates.set(1, 1.0);
        QVERIFY(amounts[1] != 0.0);
        QCOMPARE(convertedSum(amounts, rates), 0.0);
        QVERIFY(!std::signbit(convertedSum(amounts, rates)));
        QVERIFY(!std::signbit(centsOf(amounts)[1]));
        QCOMPARE(convertedSum(amounts, std::nullopt), 0.0);
    }

    // The delivery prices only with the purchase-price right (66); the selling prices with 65
    // or 66.
    void rights_data() {
        QTest::addColumn<QString>("rights");
        QTest::addColumn<bool>("toDelivery");
        QTest::addColumn<bool>("toSelling");
        QTest::newRow("65 and 66") << rightsWith({65, 66}) << true << true;
        QTest::newRow("65 only") << rightsWith({65}) << false << true;
        QTest::newRow("66 only") << rightsWith({66}) << true << true;
        QTest::newRow("neither") << rightsWith({}) << false << false;
    }
    void rights() {
        QFETCH(QString, rights);
        QFETCH(bool, toDelivery);
        QFETCH(bool, toSelling);
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        kit::ScriptedResponder answers;
        kit::AppContext ctx;
        ctx.db = db.get();
        ctx.session.rights = rights;
        TsprSalda sale(ctx);
        QCOMPARE(sale.otherButton()->text(), QStringLiteral("По доставни цени"));
        QCOMPARE(sale.otherButton()->isEnabled(), toDelivery);
        sale.openOther();
        QCOMPARE(sale.otherView() != nullptr, toDelivery);
        if (sale.otherView()) sale.otherView()->close();
        TsprSaldaDost dost(ctx);
        QCOMPARE(dost.otherButton()->text(), QStringLiteral("По продажни цени"));
        QCOMPARE(dost.otherButton()->isEnabled(), toSelling);
    }

    // From the main menu: the selling-price view; its button opens the delivery-price view 60
    // pixels right of and below it, a second click brings the same one up; closing the second
    // closes both. The toolbar button opens the same view; the debts view from its command.
    void fromMenu() {
        vt::TestBases bases(vt::currentBackend());
        {
            auto db = bases.open();
            seedStock(*db);
            seedAccounts(*db);
        }
        auto main = st::openMain(bases);
        QVERIFY(main);
        kit::ScriptedResponder answers;
        bool ran = false;
        whenShown<TsprSalda>(this, "TsprSalda", [&](TsprSalda* w) {
            ran = true;
            const auto closeWindow = qScopeGuard([w] {
                if (w->isVisible()) w->close();
            });
            QCOMPARE(w->grid()->footerText("Suma"), QStringLiteral("301.00"));
            w->otherButton()->click();
            BalancesWindow* other = w->otherView();
            QVERIFY(other && other->isVisible());
            QCOMPARE(other->objectName(), QStringLiteral("TsprSaldaDost"));
            QCOMPARE(other->pos(), w->pos() + QPoint(60, 60));
            QCOMPARE(other->grid()->footerText("Suma"), QStringLiteral("207.00"));
            QCOMPARE(other->otherView(), static_cast<BalancesWindow*>(w));
            other->otherButton()->click();
            QCOMPARE(w->otherView(), other);
            w->otherButton()->click();
            QCOMPARE(w->otherView(), other);
            other->close();
            QVERIFY(!w->isVisible());
        });
        QVERIFY(main->views().commands().run("mnSaldoP3"));
        QVERIFY(ran);

        ran = false;
        whenShown<TsprSalda>(this, "TsprSalda", [&](TsprSalda* w) {
            ran = true;
            w->exitButton()->click();
        });
        main->findChild<QAbstractButton*>("tbFinNal")->click();
        QVERIFY(ran);

        for (const char* command : {"mnSaldoDost", "mnSprDylg"}) {
            ran = false;
            QString total;
            const QString name =
                QString::fromLatin1(qstrcmp(command, "mnSaldoDost") == 0 ? "TsprSaldaDost" : "TsprDylg");
            whenShown<kit::ReportWindow>(this, name, [&](kit::ReportWindow* w) {
                ran = true;
                const auto closeWindow = qScopeGuard([w] {
                    if (w->isVisible()) w->close();
                });
                total = w->grid()->footerText("Suma");
                if (w->objectName() == "TsprDylg") {
                    w->grid()->groupBy("Type");
                    total = QString::number(w->grid()->rowCount());
                }
                w->exitButton()->click();
            });
            QVERIFY(main->views().commands().run(QString::fromLatin1(command)));
            QVERIFY(ran);
            QCOMPARE(total, QString::fromLatin1(qstrcmp(command, "mnSaldoDost") == 0 ? "207.00" : "2"));
        }
        QVERIFY(answers.seen().isEmpty());
    }
};

VELORA_TEST_MAIN(TestBalances)
#include "tst_balances.moc"
