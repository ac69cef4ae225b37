/*
 * Tests closing deliveries with closeDelivery and saving input invoices, on every backend listed
 * by initTestCase_data. seed builds a small known base, purchase() a two-line delivery in two
 * currencies, and field() reads one value back. The tests cover the weighted average, stock rows,
 * the register, serials, account and cash rows, and invoice lines. Refusals and every single
 * failing statement must leave the database snapshot unchanged. Helper processes act as other
 * workstations to hold table locks or to close deliveries concurrently. The clock is fixed per
 * test, so cash rows dated "today" differ from the delivery's date.
 */
#include "core/clock.h"
#include "finance/ledgercheck.h"
#include "receipt/closing.h"
#include "receipt/inpfact.h"
#include "support/postingsweep.h"
#include "support/testenv.h"
#include "support/workstation.h"

#include <QDateTime>
#include <QSqlRecord>

using namespace receipt;
using store::Database;
using store::Values;
using store::Where;

namespace {

const QDateTime kNow(QDate(2026, 6, 1), QTime(10, 30));
const QDate kDeliveryDate(2026, 5, 10);

// Two shops, leva and dollars (1.80 leva on the delivery date), a supplier owing 100 leva
// already, and three models: model 1 holds 5 units in shop 2 at an average of 10 USD,
// model 2 was never delivered, model 3 has 2 units in shop 1.
void seed(Database& db) {
    db.insert("Shops", {{"Name", "Магазин 2"}});
    // Currency 2 is the dollar; activating it makes two currencies present.
    db.update("Currency", {{"Active", true}}, Where::eq({{"IDcur", 2}}));
    // The rate row's columns are named by currency id: leva at 1.0 and dollars at 1.8.
    db.insert("ValCourse", {{"Date", kDeliveryDate}, {"1", 1.0}, {"2", 1.8}});
    // The 9-digit BULSTAT and 10-digit tax number are the lengths headerChecks accepts.
    // fillSupplier copies them later.
    db.insert("Delivers", {{"ID", 1},
                           {"Name", "Доставчик ООД"},
                           {"BULSTAT", "123456789"},
                           {"DNUM", "1234567890"},
                           {"MOL", "Иван Петров"},
                           {"Adres", "София"},
                           {"Active", true}});
    db.insert("Art", {{"Artikul", "Телефони"}});
    db.insert("Art", {{"Artikul", "Зарядни"}});
    db.insert("Marka", {{"Marka", "ВЕГА"}});
    // Model 1's average of 10 is in dollars. This forces a conversion when its stock is weighed.
    db.insert(
        "Model",
        {{"IDart", 1}, {"IDmarka", 1}, {"Model", "A1"}, {"Active", true}, {"MidPrice", 10.0}, {"ValID", 2}});
    // No average and no currency, as for a model never delivered.
    db.insert("Model", {{"IDart", 2}, {"IDmarka", 1}, {"Model", "B2"}, {"Active", true}});
    db.insert(
        "Model",
        {{"IDart", 1}, {"IDmarka", 1}, {"Model", "C3"}, {"Active", true}, {"MidPrice", 4.0}, {"ValID", 1}});
    // Model 1's stock lies in shop 2, while deliveries go to shop 1. The average still weighs
    // these units.
    db.insert("Stocks", {{"IDmodel", 1}, {"IDshop", 2}, {"Count", 5}, {"Price3", 40.0}, {"CurrencyID", 1}});
    // The last-sale date must survive a later delivery into the same row; existingStockRow checks
    // this.
    db.insert("Stocks", {{"IDmodel", 3},
                         {"IDshop", 1},
                         {"Count", 2},
                         {"Price1", 1.0},
                         {"Price3", 9.0},
                         {"CurrencyID", 1},
                         {"LastSale", QDate(2026, 4, 1)}});
    // Owing 100 leva appears as the first account row, "стар", with a balance of 100.
    db.post([&] {
        finance::appendAccount(
            db, {.supplierId = 1, .currencyId = 1, .taken = 100, .date = QDate(2026, 1, 1), .note = "стар"});
    });
}

// The line's sum is price × count. The optional valDr is the selling currency and defaults to
// leva.
DeliveryLine line(int model, const char* name, int count, double price, int val, double p3, int valDr = 1) {
    DeliveryLine l;
    l.modelId = model;
    l.count = count;
    l.price = price;
    l.valId = val;
    l.sum = price * count;
    l.price3 = p3;
    l.valIdDr = valDr;
    l.artikul = "Телефони";
    l.marka = "ВЕГА";
    l.model = QString::fromUtf8(name);
    return l;
}

SerialRow sn(const char* s) {
    SerialRow r;
    r.serNo = QString::fromLatin1(s);
    return r;
}

// Model 1: 4 at 20 leva (two serials), model 2: 2 at 5 dollars, both sold in leva.
ClosingInput purchase(bool payNow) {
    ClosingInput in;
    in.header.shopId = 1;
    in.header.date = kDeliveryDate;
    in.header.supplierId = 1;
    in.header.supplierName = "Доставчик ООД";
    in.list.add(line(1, "A1", 4, 20, 1, 30), {sn("SN-1"), sn("SN-2")});
    in.list.add(line(2, "B2", 2, 5, 2, 12), {});
    in.payNow = payNow;
    in.userId = 7;
    return in;
}

// Returns -1 when the row is missing, so a missing row fails the numeric comparison instead of
// throwing.
double field(Database& db, const char* table, const Values& keys, const char* name) {
    const auto r = db.locate(table, keys);
    return r ? r->value(name).toDouble() : -1;
}

} // namespace

class TestClosing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { vt::addBackendRows(); }
    // Every test sees the same "now", which cash rows take as their date.
    void init() { core::Clock::setFixed(kNow); }
    void cleanup() { core::Clock::reset(); }

    // The weighted average: the first delivery, the same currency, another currency
    // converted first, and the cases that take the delivery price.
    void averagePrices_data() {
        QTest::addColumn<QVariant>("mid");
        QTest::addColumn<QVariant>("midCur");
        QTest::addColumn<double>("stock");
        QTest::addColumn<double>("price");
        QTest::addColumn<int>("cur");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("expected");
        QTest::addColumn<int>("missing");
        const QVariant none;
        // Nothing in stock and no average: the delivery price is taken.
        QTest::newRow("first delivery") << none << none << 0.0 << 7.5 << 2 << 3 << 7.5 << 0;
        QTest::newRow("10 at 100 and 10 at 200")
            << QVariant(100.0) << QVariant(1) << 10.0 << 200.0 << 1 << 10 << 150.0 << 0;
        // 100 USD = 180 leva, then (180 x 10 + 120 x 10) / 20.
        QTest::newRow("average in dollars")
            << QVariant(100.0) << QVariant(2) << 10.0 << 120.0 << 1 << 10 << 150.0 << 0;
        // 180 leva = 100 USD, then (100 x 2 + 40 x 2) / 4; the delivery's own rate matters too.
        QTest::newRow("delivery in dollars")
            << QVariant(180.0) << QVariant(1) << 2.0 << 40.0 << 2 << 2 << 70.0 << 0;
        // Currency 3 has no rate, but with no stock there is nothing to weigh, so no rate is asked
        // for.
        QTest::newRow("no stock, no conversion")
            << QVariant(100.0) << QVariant(3) << 0.0 << 8.0 << 1 << 1 << 8.0 << 0;
        // Stock exists in currency 3 without a rate. The result names currency 3 as missing
        // instead of giving an average.
        QTest::newRow("rate missing with stock")
            << QVariant(100.0) << QVariant(3) << 4.0 << 8.0 << 1 << 1 << 0.0 << 3;
        // No stored currency means no average to convert, so the delivery price is taken.
        QTest::newRow("no currency yet") << QVariant(100.0) << QVariant() << 4.0 << 8.0 << 3 << 1 << 8.0 << 0;
        QTest::newRow("zero average") << QVariant(0.0) << QVariant(1) << 4.0 << 8.0 << 1 << 1 << 8.0 << 0;
        // −3 in stock plus 3 delivered leaves 0 units to divide by, so the delivery price is
        // taken.
        QTest::newRow("negative stock evened")
            << QVariant(50.0) << QVariant(1) << -3.0 << 8.0 << 1 << 3 << 8.0 << 0;
        // Weighted with the negative count: (50 × −1 + 8 × 3) / (−1 + 3) = −13.
        QTest::newRow("negative stock")
            << QVariant(50.0) << QVariant(1) << -1.0 << 8.0 << 1 << 3 << (-50.0 + 24.0) / 2 << 0;
    }
    void averagePrices() {
        QFETCH(QVariant, mid);
        QFETCH(QVariant, midCur);
        QFETCH(double, stock);
        QFETCH(double, price);
        QFETCH(int, cur);
        QFETCH(int, count);
        QFETCH(double, expected);
        QFETCH(int, missing);
        // Only leva and dollars have rates. Any other currency has none.
        const auto rate = [](int c) -> std::optional<double> {
            if (c == 1) return 1.0;
            if (c == 2) return 1.8;
            return std::nullopt;
        };
        const AveragePrice a = averagePrice(mid, midCur, stock, price, cur, count, rate);
        // missingRate holds the currency whose rate was needed and absent; 0 stands for none.
        QCOMPARE(a.missingRate.value_or(0), missing);
        // The average is not checked when a rate was missing.
        if (missing) return;
        QVERIFY(qAbs(a.midPrice - expected) < 1e-9);
        // The average is always kept in the delivery's currency.
        QCOMPARE(a.currency, cur);
    }

    // A purchase on credit and one paid at once in two currencies: stock, averages, stock
    // value, the register, serials, the account rows with their balances in order, the cash
    // payouts dated today while the delivery keeps its date.
    void purchase_data() {
        QTest::addColumn<bool>("payNow");
        QTest::newRow("on credit") << false;
        QTest::newRow("paid at once") << true;
    }
    void purchase() {
        QFETCH(bool, payNow);
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        // The global qualifier reaches the helper, whose name this slot shadows.
        ClosingInput in = ::purchase(payNow);
        in.invoice = true;
        const ClosingResult r = closeDelivery(*db, in);
        // One register row per delivery line.
        QCOMPARE(r.deliveryRows.size(), 2);

        // Model 1: 10 USD = 18 leva over 5 units in shop 2, then 4 at 20: 170 / 9.
        QVERIFY(qAbs(field(*db, "Model", {{"IDmodel", 1}}, "MidPrice") - 170.0 / 9) < 1e-9);
        QCOMPARE(field(*db, "Model", {{"IDmodel", 1}}, "ValID"), 1.0);
        // Model 2's first delivery takes its price and its dollar currency as they are.
        QCOMPARE(field(*db, "Model", {{"IDmodel", 2}}, "MidPrice"), 5.0);
        QCOMPARE(field(*db, "Model", {{"IDmodel", 2}}, "ValID"), 2.0);
        QCOMPARE(field(*db, "Stocks", {{"IDmodel", 1}, {"IDshop", 1}}, "Count"), 4.0);
        QCOMPARE(field(*db, "Stocks", {{"IDmodel", 1}, {"IDshop", 2}}, "Count"), 5.0);
        QCOMPARE(field(*db, "Stocks", {{"IDmodel", 2}, {"IDshop", 1}}, "Price3"), 12.0);
        // Shop 1's stock value in leva at selling prices: 4 × 30 + 2 × 12 = 144.
        QCOMPARE(field(*db, "Shops", {{"ID", 1}}, "1"), 4 * 30.0 + 2 * 12.0);

        const auto dost = db->select("Dostavka", {}, {"No"});
        QCOMPARE(dost.size(), 2);
        for (const QSqlRecord& d : dost) {
            QCOMPARE(d.value("DostID").toInt(), 1);
            QCOMPARE(d.value("UserID").toInt(), 7);
            QCOMPARE(d.value("Data").toDate(), kDeliveryDate);
            QCOMPARE(d.value("Payed").toBool(), payNow);
        }
        const auto hist = db->select("HistSerials", {}, {"SerNo"});
        QCOMPARE(hist.size(), 2);
        // The serial history points at the register row of the line that brought the serials.
        QCOMPARE(hist.first().value("NoDost").toInt(), r.deliveryRows.first());
        QCOMPARE(db->select("Serials", Where::eq({{"IDshop", 1}, {"IDArt", 1}})).size(), 2);

        // Account rows in the order taken (leva, then dollars), each paid at once after it.
        QStringList rows;
        for (const QSqlRecord& p : db->select("Payments", {}, {"ID"}))
            rows << QStringLiteral("%1 %2 %3 %4 %5 %6")
                        .arg(p.value("ValID").toInt())
                        .arg(p.value("Vzel").toDouble())
                        .arg(p.value("Dal").toDouble())
                        .arg(p.value("Natr").toDouble())
                        .arg(p.value("Note").toString(), p.value("Date").toDate().toString(Qt::ISODate));
        // The balance column runs per currency. 100 owed plus 80 gives 180, and paying 80 at once
        // brings it back to 100. The dollars start their own balance at 10.
        QStringList expected{"1 100 0 100 стар 2026-01-01", "1 80 0 180 От доставка 2026-05-10"};
        if (payNow) expected << "1 0 80 100 Плащане на доставка 2026-05-10";
        expected << "2 10 0 10 От доставка 2026-05-10";
        if (payNow) expected << "2 0 10 0 Плащане на доставка 2026-05-10";
        QCOMPARE(rows, expected);

        const auto cash = db->select("Kasa", {}, {"Id"});
        QCOMPARE(cash.size(), payNow ? 2 : 0);
        if (payNow) {
            QCOMPARE(cash.first().value("OutSum").toDouble(), 80.0);
            QCOMPARE(cash.last().value("OutSum").toDouble(), 10.0);
            QCOMPARE(cash.last().value("ValID").toInt(), 2);
            // Cash is dated by the fixed clock, while account rows keep the delivery date.
            QCOMPARE(cash.first().value("Date").toDate(), kNow.date());
            QCOMPARE(cash.first().value("Note").toString(),
                     QStringLiteral("Плащане доставка към Доставчик ООД"));
            QCOMPARE(cash.first().value("UserID").toInt(), 7);
        }
        // The currencies' scratch totals are never written.
        QCOMPARE(db->scalar("select count(*) from {Currency} where {Temp} <> 0").toInt(), 0);

        // The invoice lines in leva: 5 USD at 1.80 is 9.00 with tax.
        QCOMPARE(r.invoiceLines.size(), 2);
        const InvoiceLine& usd = r.invoiceLines.last();
        QCOMPARE(usd.artId, 2);
        QCOMPARE(usd.stoka, QStringLiteral("ВЕГА B2"));
        QVERIFY(qAbs(usd.cena - 9.0) < 1e-9);
        // 9.00 with tax at 20% is 7.50 without, so 2 units give a tax of 3.00 and a sum of 18.00.
        QVERIFY(qAbs(usd.noDds - 7.5) < 1e-9);
        QVERIFY(qAbs(usd.dds - 3.0) < 1e-9);
        QVERIFY(qAbs(usd.sumPrice - 18.0) < 1e-9);
        QVERIFY(finance::checkLedgers(*db).ok());
    }

    // A model already in the shop keeps one stock row: its count grows, its prices and
    // currency become the line's, its last sale stays.
    void existingStockRow() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        ClosingInput in = ::purchase(false);
        in.list.clear();
        // Three units of model 3 at 4 leva, selling at 11 dollars. This line replaces the row's
        // prices and currency.
        DeliveryLine l = line(3, "C3", 3, 4, 1, 11, 2);
        l.price1 = 2;
        in.list.add(l, {});
        QVERIFY_THROWS_NO_EXCEPTION(closeDelivery(*db, in));
        const auto rows = db->select("Stocks", Where::eq({{"IDmodel", 3}}));
        QCOMPARE(rows.size(), 1);
        // 2 units already in stock plus 3 delivered.
        QCOMPARE(rows.first().value("Count").toInt(), 5);
        QCOMPARE(rows.first().value("Price1").toDouble(), 2.0);
        QCOMPARE(rows.first().value("Price3").toDouble(), 11.0);
        QCOMPARE(rows.first().value("CurrencyID").toInt(), 2);
        QCOMPARE(rows.first().value("LastSale").toDate(), QDate(2026, 4, 1));
        // (4 × 2 + 4 × 3) / 5 keeps the average at 4.
        QCOMPARE(field(*db, "Model", {{"IDmodel", 3}}, "MidPrice"), 4.0);
        // The shop's dollar value grows by the delivered units only: 3 × 11 = 33.
        QCOMPARE(field(*db, "Shops", {{"ID", 1}}, "2"), 33.0);
    }

    // An initial loading: stock, averages, register (no supplier, not paid), stock value and
    // serials; no account, cash or invoice rows. With the serials option off none are written.
    void initialLoading_data() {
        QTest::addColumn<bool>("withSerials");
        QTest::newRow("serials on") << true;
        QTest::newRow("serials off") << false;
    }
    void initialLoading() {
        QFETCH(bool, withSerials);
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        ClosingInput in = ::purchase(true);
        // An initial loading has no supplier, so no account, cash or invoice rows may appear even
        // with payNow and invoice set.
        in.header.initSklad = true;
        in.header.supplierId = 0;
        in.invoice = true;
        in.withSerials = withSerials;
        const ClosingResult r = closeDelivery(*db, in);
        QVERIFY(r.invoiceLines.isEmpty());
        QCOMPARE(db->select("Payments").size(), 1); // the one seeded
        QVERIFY(db->select("Kasa").isEmpty());
        for (const QSqlRecord& d : db->select("Dostavka")) {
            QVERIFY(d.value("DostID").isNull());
            QVERIFY(!d.value("Payed").toBool());
        }
        QCOMPARE(field(*db, "Stocks", {{"IDmodel", 2}, {"IDshop", 1}}, "Count"), 2.0);
        // The same 144 as a purchase: the stock value counts regardless of supplier.
        QCOMPARE(field(*db, "Shops", {{"ID", 1}}, "1"), 144.0);
        QCOMPARE(db->select("HistSerials").size(), withSerials ? 2 : 0);
        QCOMPARE(db->select("Serials").size(), withSerials ? 2 : 0);
        QVERIFY(finance::checkLedgers(*db).ok());
    }

    // Refusals write nothing: a rate the average needs and the date lacks, a dollar line
    // handed to an invoice without a rate, a serial that reached the stock meanwhile, a model
    // gone. With one currency and no rates row, a delivery in leva closes.
    void refusals() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        // With no rates at all, only closings needing a conversion can fail.
        db->remove("ValCourse", Where::all());
        const QStringList before = vt::snapshot(*db);

        ClosingInput in = ::purchase(false); // model 1's average is in dollars, with stock
        const QString noRate =
            QStringLiteral("Няма въведен курс на USD за 10.05.2026.\rДоставката не е записана.");
        // refusalOf returns the refusal text that the closing raised.
        QCOMPARE(vt::refusalOf([&] { closeDelivery(*db, in); }), noRate);
        QCOMPARE(vt::snapshot(*db), before);

        in.list.clear();
        // Model 2 has never been delivered, so its average needs no rate. The invoice, though,
        // must turn dollars into leva.
        in.list.add(line(2, "B2", 2, 5, 2, 12), {});
        in.invoice = true;
        QCOMPARE(vt::refusalOf([&] { closeDelivery(*db, in); }), noRate);
        in.invoice = false;
        QVERIFY_THROWS_NO_EXCEPTION(closeDelivery(*db, in)); // no stock to weigh, no invoice: no rate needed
        const QStringList afterDollars = vt::snapshot(*db);

        in.list.clear();
        // The leva line is valid. The second line's serial is already in stock in the other shop,
        // and that refuses the whole delivery, the valid line included.
        in.list.add(line(3, "C3", 1, 4, 1, 9), {});
        in.list.add(line(2, "B2", 1, 5, 2, 12), {sn("X-1")});
        db->insert("Serials", {{"IDshop", 2}, {"IDArt", 2}, {"SerNo", "X-1"}});
        const QStringList withSerial = vt::snapshot(*db);
        QCOMPARE(
            vt::refusalOf([&] { closeDelivery(*db, in); }),
            QStringLiteral("Серийният номер X-1 на ВЕГА B2 вече е в наличност.\rПоправете серийните номера и "
                           "опитайте отново."));
        QCOMPARE(vt::snapshot(*db), withSerial);

        in.list.clear();
        in.list.add(line(3, "C3", 1, 4, 1, 9), {});
        // Model 99 does not exist; the message names it by the line's own article, brand and model
        // texts.
        in.list.add(line(99, "Z9", 1, 4, 1, 9), {});
        QCOMPARE(vt::refusalOf([&] { closeDelivery(*db, in); }),
                 QStringLiteral("Артикулът Телефони ВЕГА Z9 вече не е в номенклатурата.\rИзтрийте го от "
                                "доставката и опитайте отново."));
        QCOMPARE(vt::snapshot(*db), withSerial);
        Q_UNUSED(afterDollars);

        // One currency, no rates at all: leva to leva needs none.
        in.list.clear();
        in.list.add(line(3, "C3", 1, 4, 1, 9), {});
        in.invoice = true;
        // A leva line needs no rate even for the invoice, whose price is the purchase price
        // unchanged.
        const ClosingResult r = closeDelivery(*db, in);
        QCOMPARE(r.invoiceLines.first().cena, 4.0);
        QVERIFY(finance::checkLedgers(*db).ok());
    }

    // Every statement of the posting failing in turn leaves everything as it was; the run
    // that completes leaves sound ledgers.
    void closingFailureSweep() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        ClosingInput in = ::purchase(true);
        in.invoice = true;
        // Makes each statement of the closing fail in turn, then lets one run complete, and
        // returns the statement count. The checks below see that completed run.
        const int statements = vt::sweepFailures(*db, [&] { closeDelivery(*db, in); });
        // More than 20 statements shows the sweep went through the whole posting, not just its
        // start.
        QVERIFY(statements > 20);
        QCOMPARE(db->select("Dostavka").size(), 2);
        QCOMPARE(db->select("Kasa").size(), 2);
        QVERIFY(finance::checkLedgers(*db).ok());
    }

    // The write locks: the stock table's held elsewhere, then the payments'.
    void locksHeldElsewhere_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("message");
        QTest::newRow("stock") << "Stocks" << closetext::kStocksLocked;
        QTest::newRow("payments") << "Payments" << closetext::kPaymentsLocked;
    }
    void locksHeldElsewhere() {
        QFETCH(QString, table);
        QFETCH(QString, message);
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        {
            // A helper process that takes the named table's lock and reports whether it got it.
            vt::Workstation other("helper_store", bases, {"tablelock", table});
            QCOMPARE(other.answer(), QStringLiteral("acquired"));
            // Refused with the message for that table, and holding neither lock afterwards, so
            // nothing is half taken.
            const auto locks = takeClosingLocks(*db);
            QCOMPARE(locks->refusal.value_or(QString()), message);
            QVERIFY(!locks->stocks && !locks->payments);
        }
        // The server lets go of a killed workstation's lock when it notices the session end.
        QTRY_VERIFY_WITH_TIMEOUT(!takeClosingLocks(*db)->refusal, 10000);
        const auto locks = takeClosingLocks(*db);
        QVERIFY(!locks->refusal);
        // Both locks are now held and stay so while this result lives.
        QVERIFY(locks->stocks && locks->payments);
        // Held here, so another workstation is refused.
        vt::Workstation other("helper_store", bases, {"tablelock", table});
        QCOMPARE(other.answer(), QStringLiteral("refused"));
    }

    // Two workstations closing deliveries of one model into one shop from one supplier at
    // once: every unit counted, every account row on the one before it.
    void twoWorkstations() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        const int each = 8;
        // Both processes wait until the same moment 1.5 s ahead, so their closings overlap.
        const QString startAt = QString::number(QDateTime::currentMSecsSinceEpoch() + 1500);
        {
            vt::Workstation a("helper_receipt", bases, {"close", "3", QString::number(each), startAt});
            vt::Workstation b("helper_receipt", bases, {"close", "3", QString::number(each), startAt});
            QCOMPARE(a.answer(60000), QStringLiteral("done %1").arg(each));
            QCOMPARE(b.answer(60000), QStringLiteral("done %1").arg(each));
        }
        // Each closing brings 2 units at 4.00 and pays every other one at once.
        QCOMPARE(field(*db, "Stocks", {{"IDmodel", 3}, {"IDshop", 1}}, "Count"), 2.0 + 2 * each * 2);
        // Every delivery is at the same 4.00, so the average cannot move.
        QCOMPARE(field(*db, "Model", {{"IDmodel", 3}}, "MidPrice"), 4.0);
        QCOMPARE(db->select("Dostavka").size(), 2 * each);
        // Every other closing pays at once, so 8 of the 16 leave a cash row.
        QCOMPARE(db->select("Kasa").size(), each);
        // 100 owed, plus 16 × 8 taken, minus 8 × 8 paid: 164.
        QCOMPARE(finance::supplierBalance(*db, 1, 1), 100.0 + 2 * each * 8.0 - each * 8.0);
        // Only the delivered units count: 2 × 8 × 2 × 9.00 = 288.
        QCOMPARE(field(*db, "Shops", {{"ID", 1}}, "1"), 2 * each * 2 * 9.0);
        QVERIFY(finance::checkLedgers(*db).ok());
    }

    // ------------------------------------------------------------------ input invoices

    void taxArithmetic_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("cena");
        QTest::addColumn<double>("noDds");
        QTest::addColumn<double>("sum");
        QTest::addColumn<double>("dds");
        // The tax is 20%. 12.00 with tax is 10.00 without, so 3 units give a sum of 36 and a tax
        // of 6.
        QTest::newRow("12.00 with tax, 3 units") << "with" << 12.0 << 3 << 12.0 << 10.0 << 36.0 << 6.0;
        QTest::newRow("10.00 without tax, 3 units") << "without" << 10.0 << 3 << 12.0 << 10.0 << 36.0 << 6.0;
        QTest::newRow("1.00 with tax") << "with" << 1.0 << 1 << 1.0 << 1.0 / 1.2 << 1.0 << 1.0 - 1.0 / 1.2;
        // A negative count gives a negative sum and tax while the prices stay positive.
        QTest::newRow("a credit line") << "with" << 6.0 << -2 << 6.0 << 5.0 << -12.0 << -2.0;
    }
    void taxArithmetic() {
        QFETCH(QString, from);
        QFETCH(double, value);
        QFETCH(int, count);
        InvoiceLine l;
        l.count = count;
        if (from == "with") {
            l.cena = value;
            taxFromPriceWithTax(l);
        } else {
            l.noDds = value;
            taxFromPriceWithoutTax(l);
        }
        QFETCH(double, cena);
        QFETCH(double, noDds);
        QFETCH(double, sum);
        QFETCH(double, dds);
        QVERIFY(qAbs(l.cena - cena) < 1e-9);
        QVERIFY(qAbs(l.noDds - noDds) < 1e-9);
        QVERIFY(qAbs(l.sumPrice - sum) < 1e-9);
        QVERIFY(qAbs(l.dds - dds) < 1e-9);
        // The count changed afterwards: sum and tax follow, the prices stay.
        l.count = 1;
        // Only the sum and tax follow the new count of 1: the sum equals the price with tax.
        recountLine(l);
        QVERIFY(qAbs(l.sumPrice - l.cena) < 1e-9);
        QVERIFY(qAbs(l.dds - (l.cena - l.noDds)) < 1e-9);
    }

    void lineChecks_data() {
        QTest::addColumn<int>("art");
        QTest::addColumn<QString>("stoka");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("cena");
        QTest::addColumn<double>("noDds");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<double>("cenaAfter");
        // The description is trimmed, and a price with tax alone is enough.
        QTest::newRow("price with tax only") << 1 << " Зарядно " << 2 << 12.0 << 0.0 << true << 12.0;
        // The price with tax is filled in from the price without: 10.00 becomes 12.00.
        QTest::newRow("price without tax only") << 1 << "Зарядно" << 2 << 0.0 << 10.0 << true << 12.0;
        QTest::newRow("no article") << 0 << "Зарядно" << 2 << 12.0 << 0.0 << false << 12.0;
        QTest::newRow("blank description") << 1 << "   " << 2 << 12.0 << 0.0 << false << 12.0;
        QTest::newRow("zero count") << 1 << "Зарядно" << 0 << 12.0 << 0.0 << false << 12.0;
        // With neither price, the line is incomplete and the price stays 0.
        QTest::newRow("no price") << 1 << "Зарядно" << 2 << 0.0 << 0.0 << false << 0.0;
    }
    void lineChecks() {
        QFETCH(int, art);
        QFETCH(QString, stoka);
        QFETCH(int, count);
        QFETCH(double, cena);
        QFETCH(double, noDds);
        QFETCH(bool, complete);
        QFETCH(double, cenaAfter);
        InvoiceLine l;
        l.artId = art;
        l.stoka = stoka;
        l.count = count;
        l.cena = cena;
        l.noDds = noDds;
        // completeLine reports completeness, trims the description and fills a missing price.
        QCOMPARE(completeLine(l), complete);
        QCOMPARE(l.stoka, stoka.trimmed());
        QVERIFY(qAbs(l.cena - cenaAfter) < 1e-9);
    }

    void headerChecks_data() {
        QTest::addColumn<QString>("factNo");
        QTest::addColumn<QString>("bulstat");
        QTest::addColumn<QString>("danNo");
        QTest::addColumn<QString>("mol");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("adres");
        QTest::addColumn<QString>("message");
        // An empty message stands for a header that passes.
        const QString ok;
        QTest::newRow("complete") << "123"
                                  << "123456789"
                                  << "1234567890"
                                  << "МОЛ"
                                  << "Фирма"
                                  << "София" << ok;
        // A number that is all zeros is refused with its own message, apart from the data checks.
        QTest::newRow("number left at zeros") << "000"
                                              << "123456789"
                                              << "1234567890"
                                              << "МОЛ"
                                              << "Фирма"
                                              << "София" << facttext::kBadNumber;
        QTest::newRow("short BULSTAT") << "1"
                                       << "12345678"
                                       << "1234567890"
                                       << "МОЛ"
                                       << "Фирма"
                                       << "София" << facttext::kBadData;
        QTest::newRow("short tax number") << "1"
                                          << "123456789"
                                          << "123456789"
                                          << "МОЛ"
                                          << "Фирма"
                                          << "София" << facttext::kBadData;
        // A blank person counts as missing, so the text is trimmed before the check.
        QTest::newRow("no person") << "1"
                                   << "123456789"
                                   << "1234567890"
                                   << " "
                                   << "Фирма"
                                   << "София" << facttext::kBadData;
        QTest::newRow("no name") << "1"
                                 << "123456789"
                                 << "1234567890"
                                 << "МОЛ"
                                 << ""
                                 << "София" << facttext::kBadData;
        QTest::newRow("no address") << "1"
                                    << "123456789"
                                    << "1234567890"
                                    << "МОЛ"
                                    << "Фирма"
                                    << "" << facttext::kBadData;
    }
    void headerChecks() {
        QFETCH(QString, factNo);
        QFETCH(QString, message);
        InvoiceHeader h;
        h.factNo = factNo;
        QFETCH(QString, bulstat);
        QFETCH(QString, danNo);
        QFETCH(QString, mol);
        QFETCH(QString, name);
        QFETCH(QString, adres);
        h.bulstat = bulstat;
        h.danNo = danNo;
        h.mol = mol;
        h.contragent = name;
        h.adres = adres;
        const auto r = headerRefusal(h);
        QCOMPARE(r ? r->text : QString(), message);
        if (r) QCOMPARE(r->title, QStringLiteral("Информация"));
        // Numbers are padded to 10 digits with zeros. Longer ones are kept as they are.
        QCOMPARE(padFactNo("123"), QStringLiteral("0000000123"));
        QCOMPARE(padFactNo("12345678901"), QStringLiteral("12345678901"));
    }

    // Two invoices for one shop with the same article and description count into one row
    // that keeps the first price; another description gets its own row. A number stored for
    // the supplier is refused the second time and writes nothing.
    void invoicesAndInvoicedStock() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        // The own firm's row, which an invoice header draws on.
        db->insert(
            "MyInfo",
            {{"ID", 1}, {"Name", "Моята фирма"}, {"BULSTAT", "987654321"}, {"MOL", "М"}, {"Adres", "А"}});
        InvoiceHeader h;
        h.factNo = "123";
        h.date = QDate(2026, 5, 11);
        h.shopId = 1;
        h.firmId = 1;
        // Copies supplier 1's data into the header.
        QVERIFY(fillSupplier(*db, h, 1));
        QCOMPARE(h.danNo, QStringLiteral("1234567890"));
        const auto make = [](int art, const char* stoka, double cena, int count) {
            InvoiceLine l;
            l.artId = art;
            l.stoka = QString::fromUtf8(stoka);
            l.cena = cena;
            l.count = count;
            taxFromPriceWithTax(l);
            return l;
        };
        QList<InvoiceLine> first{make(1, "ВЕГА A1", 12.0, 3), make(2, "Зарядно", 6.0, 1),
                                 make(1, "ВЕГА A1", 13.0, 1)};
        const int recNo = saveInvoice(*db, h, first);
        const auto head = db->locate("InFact", {{"RecNo", recNo}});
        QCOMPARE(head->value("FactNo").toString(), QStringLiteral("0000000123"));
        QCOMPARE(head->value("Contragent").toString(), QStringLiteral("Доставчик ООД"));
        // 3 × 12 + 6 + 13 = 55 with tax. The two lines of the same description at different prices
        // both count.
        QVERIFY(qAbs(head->value("Stojost").toDouble() - 55.0) < 1e-9);
        QVERIFY(qAbs(head->value("NoDDS").toDouble() - 55.0 / 1.2) < 1e-9);
        QVERIFY(qAbs(head->value("DDS").toDouble() - (55.0 - 55.0 / 1.2)) < 1e-9);
        QCOMPARE(head->value("Paym").toString(), QStringLiteral("в брой"));
        QCOMPARE(db->select("OpisInpFact", Where::eq({{"IDfact", recNo}})).size(), 3);

        // The same number from the same supplier: refused, nothing written.
        const QStringList before = vt::snapshot(*db);
        // The unpadded "0123" is matched against the stored padded number.
        QVERIFY(invoiceExists(*db, "0123", h.bulstat));
        QCOMPARE(vt::refusalOf([&] { saveInvoice(*db, h, first); }), facttext::kDuplicate);
        QCOMPARE(vt::snapshot(*db), before);

        h.factNo = "124";
        // A later invoice gets a higher record number.
        QVERIFY(saveInvoice(*db, h, {make(1, "ВЕГА A1", 15.0, 2), make(1, "ВЕГА A1 черен", 15.0, 1)}) >
                recNo);
        const auto rows = db->select("StocksFact", Where::eq({{"IDShop", 1}, {"IDArt", 1}}), {"ID"});
        QCOMPARE(rows.size(), 2);
        // 3 + 1 from the first invoice and 2 from this one share one row, which keeps the first
        // price of 12.
        QCOMPARE(rows.first().value("Count").toInt(), 6);
        QCOMPARE(rows.first().value("Price").toDouble(), 12.0);
        QCOMPARE(rows.last().value("Stoka").toString(), QStringLiteral("ВЕГА A1 черен"));
        QCOMPARE(db->select("StocksFact", Where::eq({{"IDArt", 2}})).size(), 1);

        // An incomplete header never reaches the tables.
        h.factNo = "0";
        const QStringList beforeBad = vt::snapshot(*db);
        QCOMPARE(vt::refusalOf([&] { saveInvoice(*db, h, first); }), facttext::kBadNumber);
        QCOMPARE(vt::snapshot(*db), beforeBad);

        // Every statement of "Запис и изход" failing in turn leaves nothing behind.
        h.factNo = "125";
        // The sweep ends with a completed save, so the number is stored afterwards.
        const int statements = vt::sweepFailures(*db, [&] { saveInvoice(*db, h, first); });
        // At least 7 statements means the sweep covered the header, lines and invoiced stock.
        QVERIFY(statements >= 7);
        QVERIFY(invoiceExists(*db, "125", h.bulstat));
        QVERIFY(finance::checkLedgers(*db).ok());
    }
};

VELORA_TEST_MAIN(TestClosing)
#include "tst_closing.moc"
