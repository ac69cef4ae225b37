/*
 * Checks the closing of a sales basket and the basket arithmetic behind it. TestClosing seeds a
 * store database on each backend, calls closeSale and reads back Sales, Stocks, Serials, Pech,
 * Oborot, Kasa and Shops. vt::sweepFailures makes each statement fail in turn, verifyLedgers ends
 * each writing test, and helper processes race for the last unit. TestBasket covers price columns,
 * conversion, discounts, line refusals, the Basket and SerialList pair and receipt numbering
 * without a database, and TestAveragePrice runs belowAveragePrice over a table of cases on sqlite.
 * main runs the three objects in turn and ORs their exit codes.
 */
#include "core/clock.h"
#include "core/settings.h"
#include "finance/ledgercheck.h"
#include "sales/closing.h"
#include "sales/documents.h"
#include "salesfixture.h"
#include "support/postingsweep.h"
#include "support/testenv.h"
#include "support/workstation.h"

#include <QDateTime>
#include <QSqlRecord>

using namespace sales;
using store::Database;

namespace {

// The clock's date inside every test, set by init(), so rows the close stamps with today (Kasa)
// can be told apart from rows that carry the sale's own date.
const QDate kToday(2026, 5, 12);
const QDate kSaleDay(2026, 5, 8); // a backdated sale

// Reads the scalar as a double; a null result reads as 0.0, so a check against 0.0 cannot tell an
// empty result from a stored zero.
double value(Database& db, const QString& sql, const QVariantList& params = {}) {
    return db.scalar(sql, params).toDouble();
}

// The basket of the main case: the whole stock of model 1 in leva, one unit of model 2 in
// USD, one serial of model 3 in leva.
Sale mainSale(const QDate& date) {
    Sale s;
    s.date = date;
    s.userId = 7;
    // saleLine takes model, count, price, currency id and an optional serial. Model 1 takes 3
    // units at 10 leva (30) and model 3 one unit at 60, 90 leva in all; model 2 takes one unit at
    // 7 USD.
    s.lines << vt::saleLine(1, 3, 10.0, 1) << vt::saleLine(2, 1, 7.0, 2)
            << vt::saleLine(3, 1, 60.0, 1, "SN-1");
    // Only the serial line gets a note, and only the USD line gets a memo and client id, so the
    // Sales rows below show that each field lands on its own line.
    s.lines.last().note = "гар.";
    s.lines[1].memo = "бележка";
    s.lines[1].idLClient = 4;
    return s;
}

using vt::verifyLedgers;

} // namespace

class TestClosing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt runs every test function of this class once per row added here, so each case is checked
    // on every backend listed.
    void initTestCase_data() { vt::addBackendRows(); }
    // Fixed before each test function and reset after it, so inside a test today is kToday at
    // 10:30.
    void init() { core::Clock::setFixed(QDateTime(kToday, QTime(10, 30))); }
    void cleanup() { core::Clock::reset(); }

    // Two currencies and a serial line, backdated; every statement made to fail in turn
    // leaves the database as it was, the completed run writes everything once.
    void closesTwoCurrenciesWithSerial() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        vt::seedSales(*db, kSaleDay);
        const Sale sale = mainSale(kSaleDay);
        ClosingResult result;
        // The lambda is run again with each statement made to fail in turn; the returned count,
        // checked against 10 below, counts those statements, and result holds what the final,
        // uninterrupted call assigned.
        const int statements = vt::sweepFailures(*db, [&] { result = closeSale(*db, sale); });
        QVERIFY(statements > 10);
        // taken is keyed by currency id: 3 × 10 + 60 = 90 leva from models 1 and 3, and 7 USD from
        // model 2.
        QCOMPARE(result.taken[1], 90.0);
        QCOMPARE(result.taken[2], 7.0);

        // Ordered by IDSales, so rows follow the basket's line order: index 1 is model 2's USD
        // line and index 2 the serial line.
        const auto salesRows = db->select("Sales", {}, {"IDSales"});
        QCOMPARE(salesRows.size(), 3);
        const QSqlRecord second = salesRows.at(1);
        QCOMPARE(second.value("IDModel").toInt(), 2);
        QCOMPARE(second.value("ValuteID").toInt(), 2);
        QCOMPARE(second.value("Sum").toDouble(), 7.0);
        QCOMPARE(second.value("memo").toString(), QStringLiteral("бележка"));
        QCOMPARE(second.value("IdLclient").toInt(), 4);
        QCOMPARE(second.value("Data").toDate(), kSaleDay);
        QCOMPARE(second.value("UserID").toInt(), 7);
        QCOMPARE(second.value("ShopID").toInt(), 1);
        QVERIFY(second.value("Payed").toBool());
        QCOMPARE(salesRows.at(2).value("SerNo").toString(), QStringLiteral("SN-1"));
        QCOMPARE(salesRows.at(2).value("Note").toString(), QStringLiteral("гар."));

        // Stock: model 1 sold out (row gone), the others one less with the sale date.
        QVERIFY(!db->locate("Stocks", {{"IDmodel", 1}, {"IDshop", 1}}));
        // Models 2 and 3 are seeded with two units each, so one sold leaves Count 1, and LastSale
        // takes the sale date, not today.
        for (int model : {2, 3}) {
            const auto row = db->locate("Stocks", {{"IDmodel", model}, {"IDshop", 1}});
            QVERIFY(row);
            QCOMPARE(row->value("Count").toInt(), 1);
            QCOMPARE(row->value("LastSale").toDate(), kSaleDay);
        }
        // Selling SN-1 deletes its Serials row, leaving only SN-2 of the seed.
        QCOMPARE(db->select("Serials").size(), 1);
        QCOMPARE(db->select("Serials").first().value("SerNo").toString(), QStringLiteral("SN-2"));
        // Stock value at Price3: 3 × 20 USD, 10 + 50 leva.
        QCOMPARE(value(*db, "select {2} from {Shops} where {ID} = 1"), 0.0);
        QCOMPARE(value(*db, "select {1} from {Shops} where {ID} = 1"), 60.0);

        // Profit in the model's currency: model 1 (USD, average 4) sold at 10 leva:
        // (10 × 1 − 4 × 2) / 2 = 1 per unit; model 2 (leva, 5) at 7 USD: 14 − 5 = 9;
        // model 3: 60 − 30.
        QCOMPARE(value(*db, "select {Pech} from {Pech} where {ValID} = 2 and {Date} = ?", {kSaleDay}), 3.0);
        // Models 2 and 3 share the leva row: 9 + 30 = 39. Model 1's 3 units × 1 go to the USD row
        // above as 3.
        QCOMPARE(value(*db, "select {Pech} from {Pech} where {ValID} = 1 and {Date} = ?", {kSaleDay}), 39.0);
        // Turnover of the sale date: one row, every active currency's column written.
        const auto oborot = db->select("Oborot");
        QCOMPARE(oborot.size(), 1);
        QCOMPARE(oborot.first().value("Date").toDate(), kSaleDay);
        QCOMPARE(oborot.first().value("1").toDouble(), 90.0);
        QCOMPARE(oborot.first().value("2").toDouble(), 7.0);
        // Currency 4 had no sale, yet its column holds 0 rather than NULL.
        QVERIFY(!oborot.first().value("4").isNull());
        QCOMPARE(oborot.first().value("4").toDouble(), 0.0);
        // Cash: one row per currency, dated today, naming the sale date (Latin "o").
        const auto kasa = db->select("Kasa", {}, {"Id"});
        // Ordered by Id: the leva row is written before the USD row.
        QCOMPARE(kasa.size(), 2);
        QCOMPARE(kasa.at(0).value("ValID").toInt(), 1);
        QCOMPARE(kasa.at(0).value("InSum").toDouble(), 90.0);
        QCOMPARE(kasa.at(1).value("ValID").toInt(), 2);
        QCOMPARE(kasa.at(1).value("InSum").toDouble(), 7.0);
        for (const QSqlRecord& r : kasa) {
            QCOMPARE(r.value("Date").toDate(), kToday);
            QCOMPARE(r.value("Note").toString(),
                     QStringLiteral("Приход от продажби o") + QStringLiteral("т 08.05.2026"));
            QCOMPARE(r.value("UserID").toInt(), 7);
            QCOMPARE(r.value("ShopID").toInt(), 1);
        }
        // After the close, no Currency row keeps an amount in Temp.
        QCOMPARE(value(*db, "select sum({Temp}) from {Currency}"), 0.0);
        verifyLedgers(*db);
    }

    // A second closing of the same day adds to the day's profit and turnover rows.
    void secondClosingAddsToTheDay() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        // Seeded and closed on kToday, so both closings land on the same day's rows.
        vt::seedSales(*db, kToday);
        Sale first;
        first.date = kToday;
        // First closing: one unit of model 2 at 12 leva, profit 12 − 5 = 7.
        first.lines << vt::saleLine(2, 1, 12.0, 1);
        QVERIFY_THROWS_NO_EXCEPTION(closeSale(*db, first));
        Sale second = first;
        // The copy keeps the date and replaces the lines: the last unit of model 2 at 8 (profit 3)
        // and serial SN-2 at 40 (profit 10).
        second.lines = {vt::saleLine(2, 1, 8.0, 1), vt::saleLine(3, 1, 40.0, 1, "SN-2")};
        QVERIFY_THROWS_NO_EXCEPTION(closeSale(*db, second));
        // Both closings share one Pech and one Oborot row: profit 7 + 3 + 10 = 20, turnover 12 + 8
        // + 40 = 60. Kasa gets a new row for each closing instead.
        QCOMPARE(db->select("Pech").size(), 1);
        QCOMPARE(value(*db, "select {Pech} from {Pech}"), 7.0 + 3.0 + 10.0);
        QCOMPARE(db->select("Oborot").size(), 1);
        QCOMPARE(value(*db, "select {1} from {Oborot}"), 60.0);
        QCOMPARE(db->select("Kasa").size(), 2);
        // Model 2's two seeded units are gone after one unit per closing, so its row is deleted.
        QVERIFY(!db->locate("Stocks", {{"IDmodel", 2}, {"IDshop", 1}}));
        verifyLedgers(*db);
    }

    // Goods sold by another workstation since the basket was made: refused, nothing written.
    void refusesWhatIsNoLongerThere_data() {
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("message");
        // Three units of model 2 are asked while two are held; the message names the count left
        // and separates its lines with \r.
        QTest::newRow("count")
            << 2 << 3 << QString()
            << "Наличността на Телефони ВЕГА M2 е само 2 бр.\rДруг потребител е продал от нея "
               "междувременно.\rПродажбата не е записана.";
        // SN-9 was never seeded for model 3.
        QTest::newRow("serial")
            << 3 << 1 << "SN-9"
            << "Сериен номер SN-9 (Телефони ВЕГА M3) вече не е в наличност.\rПродажбата не е "
               "записана.";
    }
    void refusesWhatIsNoLongerThere() {
        QFETCH(int, model);
        QFETCH(int, count);
        QFETCH(QString, serial);
        QFETCH(QString, message);
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        vt::seedSales(*db, kToday);
        // Equality with this snapshot afterwards proves that the valid first line, model 1, was
        // not written either.
        const QStringList before = vt::snapshot(*db);
        Sale sale;
        sale.date = kToday;
        sale.lines << vt::saleLine(1, 1, 5.0, 1) << vt::saleLine(model, count, 5.0, 1, serial);
        // refusalOf gives the refusal text of the call, compared with the row's message.
        QCOMPARE(vt::refusalOf([&] { closeSale(*db, sale); }), message);
        QCOMPARE(vt::snapshot(*db), before);
    }

    // The same serial twice in one basket is refused too.
    void refusesOneSerialTwice() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        vt::seedSales(*db, kToday);
        Sale sale;
        sale.date = kToday;
        // SN-1 is in stock, but the same basket asks for it twice.
        sale.lines << vt::saleLine(3, 1, 5.0, 1, "SN-1") << vt::saleLine(3, 1, 5.0, 1, "SN-1");
        // The refusal reuses the serial-gone text, filled with serial, art, marka and model.
        QCOMPARE(vt::refusalOf([&] { closeSale(*db, sale); }),
                 saletext::kSerialGone.arg("SN-1", "Телефони", "ВЕГА", "M3"));
        // Only Sales is checked empty here, not a full snapshot.
        QCOMPARE(db->select("Sales").size(), 0);
    }

    // A currency no longer active still reaches the turnover and the cash.
    void inactiveCurrencyReachesTurnover() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        vt::seedSales(*db, kToday);
        // Currency 2 is deactivated after seeding and before a sale in it is closed.
        db->update("Currency", {{"Active", false}}, store::Where::eq({{"IDcur", 2}}));
        Sale sale;
        sale.date = kToday;
        sale.lines << vt::saleLine(2, 1, 3.0, 2);
        QVERIFY_THROWS_NO_EXCEPTION(closeSale(*db, sale));
        // The 3 USD still reach column 2 of Oborot and a Kasa row with ValID 2.
        QCOMPARE(value(*db, "select {2} from {Oborot}"), 3.0);
        QCOMPARE(value(*db, "select {InSum} from {Kasa} where {ValID} = 2"), 3.0);
        verifyLedgers(*db);
    }

    // Workstations (processes) selling the last unit, and the same serial, at once: one
    // sale closes, the others are refused; never a negative count, never a serial twice.
    void concurrentClosingsNeverOversell_data() {
        QTest::addColumn<int>("model");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<int>("left");
        // "-" means no serial, and the Serials check below is skipped for it; left is the count
        // expected after one sale.
        QTest::newRow("last unit") << 2 << "-" << 0;
        QTest::newRow("same serial") << 3 << "SN-1" << 1;
    }
    void concurrentClosingsNeverOversell() {
        QFETCH(int, model);
        QFETCH(QString, serial);
        QFETCH(int, left);
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        vt::seedSales(*db, QDate::currentDate());
        // Only the last-unit case cuts model 2 to one unit; model 3 keeps its two, so 1 is left.
        if (model == 2) db->update("Stocks", {{"Count", 1}}, store::Where::eq({{"IDmodel", 2}}));
        // All three helpers get the same start time, 1500 ms ahead, so their closings begin
        // together.
        const QString startAt = QString::number(QDateTime::currentMSecsSinceEpoch() + 1500);
        const QStringList cmd{"sell", QString::number(model), serial, "2", startAt};
        vt::Workstation a("helper_sales", bases, cmd), b("helper_sales", bases, cmd),
            c("helper_sales", bases, cmd);
        int closed = 0;
        for (vt::Workstation* w : {&a, &b, &c}) {
            // Each helper answers "closed N"; the second word is its count of closed sales, and
            // the sum over the three must be 1.
            const QString answer = w->answer(60000);
            QVERIFY2(answer.startsWith("closed"), qPrintable(answer));
            closed += answer.section(' ', 1, 1).toInt();
        }
        QCOMPARE(closed, 1);
        QCOMPARE(db->select("Sales").size(), 1);
        const auto stock = db->locate("Stocks", {{"IDmodel", model}, {"IDshop", 1}});
        // A stock row deleted at zero reads as count 0, so both cases compare one number.
        QCOMPARE(stock ? stock->value("Count").toInt() : 0, left);
        if (!serial.startsWith('-')) QVERIFY(!db->locate("Serials", {{"IDArt", model}, {"SerNo", serial}}));
        // Only the one sale that closed reaches the cash.
        QCOMPARE(value(*db, "select sum({InSum}) from {Kasa}"), 10.0);
        verifyLedgers(*db);
    }
};

// Pure computations of the basket: no database.
class TestBasket : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void priceColumns() {
        StockRow s;
        s.price1 = 1.005;
        s.price2 = 2.5;
        s.price3 = 3.125;
        s.currencyId = 4;
        // Retail reads price3 rounded to cents: 3.125 gives 3.12.
        const UnitPrice retail = priceFor(s, PriceColumn::Retail);
        QCOMPARE(retail.price, 3.12);
        QCOMPARE(retail.valId, 1); // leva whatever the stock's currency
        QCOMPARE(priceFor(s, PriceColumn::Price2).valId, 4);
        QCOMPARE(priceFor(s, PriceColumn::Price2).price, 2.5);
        // 1.005 gives 1.0, because the double nearest 1.005 lies just below it.
        QCOMPARE(priceFor(s, PriceColumn::Price1).price, 1.0);
        // Index 0 of the column texts is the retail column, shown in leva.
        QCOMPARE(priceColumnTexts().value(0), QStringLiteral("Крайна цена, лв."));
    }

    void conversionAndDiscount_data() {
        QTest::addColumn<double>("price");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<double>("percent");
        QTest::addColumn<double>("expected");
        QTest::newRow("rate 1 to rate 2 halves") << 10.01 << 1 << 2 << 0.0 << 5.0; // 5.005 → 5.00
        QTest::newRow("rate 2 to rate 1 doubles") << 7.0 << 2 << 1 << 0.0 << 14.0;
        QTest::newRow("leva to EUR") << 100.0 << 1 << 4 << 0.0 << 51.13;
        QTest::newRow("same currency") << 3.333 << 2 << 2 << 0.0 << 3.33;
        QTest::newRow("discount 10") << 100.0 << 1 << 1 << 10.0 << 90.0;
        QTest::newRow("discount 12.5") << 19.99 << 1 << 1 << 12.5 << 17.49;
    }
    void conversionAndDiscount() {
        QFETCH(double, price);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(double, percent);
        QFETCH(double, expected);
        store::Rates r;
        // Rates are indexed by currency id: 1 → 1.0, 2 → 2.0, 4 → 1.9558, the rest 0.
        r.byCurrency = {0, 1.0, 2.0, 0, 1.9558, 0, 0, 0, 0};
        // The rows fit price × rate[from] / rate[to] rounded to cents: 100 × 1.0 / 1.9558 =
        // 51.129… gives 51.13, and the same currency only rounds, 3.333 to 3.33.
        const double converted = convertPrice(price, r, from, to);
        // The discount applies to the converted price: 19.99 less 12.5% is 17.49125, compared as
        // 17.49.
        QCOMPARE(percent > 0 ? discounted(converted, percent) : converted, expected);
    }

    // Leaving the percentage twice applies it twice.
    void discountTwice() { QCOMPARE(discounted(discounted(100.0, 10), 10), 81.0); }

    void lineRefusals_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("message");
        QTest::newRow("ok") << 2 << 1.0 << QString();
        QTest::newRow("more than left") << 4 << 1.0 << saletext::kCountTooBig;
        QTest::newRow("zero count") << 0 << 1.0 << saletext::kCountNotPositive;
        QTest::newRow("zero price") << 1 << 0.0 << saletext::kPriceNotPositive;
    }
    void lineRefusals() {
        QFETCH(int, count);
        QFETCH(double, price);
        QFETCH(QString, message);
        // Called with 3 units left: 4 is too many, a 0 count or a 0 price is refused, and no
        // refusal compares as an empty string.
        const auto r = lineRefusal(count, price, 3);
        QCOMPARE(r ? r->text : QString(), message);
        // Pins the exact text of kCountTooBig.
        QCOMPARE(QStringLiteral("Въвели сте по-голям брой за продажба от текущата наличност"),
                 saletext::kCountTooBig);
    }

    // The basket's remaining counts and the serials it takes and gives back.
    void remainingAndSerials() {
        Basket b;
        StockRow s;
        s.modelId = 3;
        s.count = 2;
        b.append(vt::saleLine(3, 1, 5.0, 1, "SN-1"));
        // remaining subtracts the basket's lines of the row's model from its count: 2 − 1 = 1,
        // then 0.
        QCOMPARE(b.remaining(s), 1);
        b.append(vt::saleLine(3, 1, 5.0, 1, "SN-2"));
        QCOMPARE(b.remaining(s), 0);
        SerialList list;
        list.setAll({{3, "SN-1", {}, 0, {}}, {3, "SN-2", {}, 0, {}}, {4, "X", {}, 0, {}}});
        // take removes SN-1 from model 3's list; model 4's serial is never counted under model 3.
        list.take(3, "SN-1");
        QCOMPARE(list.of(3).size(), 1);
        // removeAt hands back the removed line, and putBack returns its serial, so model 3 lists
        // two again and remaining rises to 1.
        const auto back = b.removeAt(0);
        QVERIFY(back);
        list.putBack(*back);
        QCOMPARE(list.of(3).size(), 2);
        QCOMPARE(b.remaining(s), 1);
        // Model 1's closing case: sold at 10 in currency 1, average 4 in currency 2 at rate 2.0,
        // giving (10 × 1.0 − 4 × 2.0) / 2.0 = 1.
        QCOMPARE(unitProfit(10, 1, 4, 2,
                            [] {
                                store::Rates r;
                                r.byCurrency = {0, 1.0, 2.0, 0, 0, 0, 0, 0, 0};
                                return r;
                            }()),
                 1.0);
    }

    // The receipt's counter: first 1; a confirmed print moves it on by one whatever number
    // was typed; an unconfirmed one proposes the same number again.
    void receiptNumbering() {
        core::Settings settings;
        // The key is removed so the counter starts empty; the first proposal stores it.
        settings.remove(core::keys::NumberOfDocument);
        QCOMPARE(proposedReceiptNumber(settings), 1);
        QVERIFY(settings.contains(core::keys::NumberOfDocument));
        QCOMPARE(proposedReceiptNumber(settings), 1); // not confirmed
        confirmReceiptPrinted(settings, 1);
        QCOMPARE(proposedReceiptNumber(settings), 2);
    }
};

// The average-price question reads the model: a table of cases on one database.
class TestAveragePrice : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void asksBelowAverage_data() {
        QTest::addColumn<double>("mid");
        QTest::addColumn<int>("modelVal");
        QTest::addColumn<double>("price");
        QTest::addColumn<int>("lineVal");
        QTest::addColumn<bool>("asks");
        QTest::newRow("below") << 10.0 << 1 << 9.99 << 1 << true;
        QTest::newRow("above") << 10.0 << 1 << 10.01 << 1 << false;
        QTest::newRow("equal, exact in a float") << 10.5 << 1 << 10.5 << 1 << false;
        // Equal in text, yet this asks: MidPrice stored as a float reads back slightly above the
        // double 10.10, while 10.5 is exact in both.
        QTest::newRow("equal 10.10, a float holds more") << 10.10 << 1 << 10.10 << 1 << true;
        QTest::newRow("USD average in leva, below") << 4.0 << 2 << 7.99 << 1 << true;
        QTest::newRow("USD average in leva, above") << 4.0 << 2 << 8.01 << 1 << false;
    }
    void asksBelowAverage() {
        QFETCH(double, mid);
        QFETCH(int, modelVal);
        QFETCH(double, price);
        QFETCH(int, lineVal);
        QFETCH(bool, asks);
        // Runs on sqlite alone, since this class adds no backend rows.
        vt::TestBases bases("sqlite");
        auto db = bases.open();
        vt::seedSales(*db, kToday);
        // Model 1's average and its currency change per row. At rate 2.0, an average of 4 USD is 8
        // leva, so 7.99 asks and 8.01 does not.
        db->update("Model", {{"MidPrice", mid}, {"ValID", modelVal}}, store::Where::eq({{"IDmodel", 1}}));
        QCOMPARE(belowAveragePrice(*db, 1, price, lineVal, store::requireRatesOn(*db, kToday)), asks);
        // A missing model, 99, never asks, even at 0.01.
        QVERIFY(!belowAveragePrice(*db, 99, 0.01, 1, store::requireRatesOn(*db, kToday))); // no model
    }
};

// Each test object lives in its own block and is destroyed before the next one runs; ORing the
// results makes the exit code nonzero when any class fails.
int main(int argc, char** argv) {
    vt::prepareEnvironment();
    QApplication app(argc, argv);
    int status = 0;
    {
        TestBasket t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestAveragePrice t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestClosing t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "tst_closing.moc"
