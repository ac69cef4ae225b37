/*
 * Tests the receipt delivery logic without its windows: line defaults read from a seeded base, the
 * checks on a line, the in-memory DeliveryList with its serials, print rows and per-currency
 * totals, label rows, the remembered last price, the serial generator and the serial look-ups.
 * Tests that need data open a fresh base for the current backend and fill it with seed before
 * calling the receipt functions directly. The pure tests build lines and serials with the local
 * helpers and need no base.
 */
#include "receipt/delivery.h"
#include "receipt/serials.h"
#include "support/postingsweep.h"
#include "support/testenv.h"

#include <QSqlRecord>

using namespace receipt;
using store::Database;

namespace {

// Two shops, an article and a brand, and three models: one delivered before (model 1), one
// in stock in shop 1 (model 2) and one bare (model 3) with an average and a last price.
void seed(Database& db) {
    // Only this shop is inserted. The serial look-up relies on it getting ID 2, the shop of the
    // newer delivery.
    db.insert("Shops", {{"Name", "Магазин 2"}});
    db.insert("Art", {{"Artikul", "Телефони"}});
    db.insert("Marka", {{"Marka", "ВЕГА"}});
    // The models get IDs 1 to 3 in this order, which every test here relies on. All of them share
    // the article, brand, note and barcode.
    for (const char* name : {"A1", "B2", "C3"})
        db.insert("Model", {{"IDart", 1},
                            {"IDmarka", 1},
                            {"Model", name},
                            {"Active", true},
                            {"Note", "инфо"},
                            {"Barkod", "CODE-1"}});
    // Only model 3 gets an average price (12.5 in currency 1) and a last price (0.375 in currency
    // 4).
    db.update("Model", {{"MidPrice", 12.5}, {"ValID", 1}, {"LastPrice", 0.375}, {"LpID", 4}},
              store::Where::eq({{"IDmodel", 3}}));
    // The two deliveries of model 1 share DostID 1. The newer one, on 1 March at 0.125 in currency
    // 2 for shop 2, is the one startLine takes as the default.
    db.insert("Dostavka", {{"DostID", 1},
                           {"IDmodel", 1},
                           {"Price", 9.0},
                           {"ValuteID", 1},
                           {"count", 2},
                           {"Data", QDate(2026, 1, 5)},
                           {"ShopID", 1}});
    db.insert("Dostavka", {{"DostID", 1},
                           {"IDmodel", 1},
                           {"Price", 0.125},
                           {"ValuteID", 2},
                           {"count", 3},
                           {"Data", QDate(2026, 3, 1)},
                           {"ShopID", 2}});
    // Model 2 is in stock in shop 1 only. Its prices show the rounding: 1.005 is stored just below
    // the half and becomes 1.0, while 0.625 is an exact half and becomes 0.62.
    db.insert("Stocks", {{"IDmodel", 2},
                         {"IDshop", 1},
                         {"Count", 4},
                         {"Price1", 1.005},
                         {"Price2", 2.0},
                         {"Price3", 0.625},
                         {"CurrencyID", 4}});
}

// Sets only the fields the pure tests look at. Price 1 stays 0 unless given.
DeliveryLine line(int model, int count, double price, int val, double p3, int valDr, double p1 = 0) {
    DeliveryLine l;
    l.modelId = model;
    l.count = count;
    l.price = price;
    l.valId = val;
    l.price1 = p1;
    l.price3 = p3;
    l.valIdDr = valDr;
    return l;
}

// Only the serial text is set; the list fills in the model when the serial is added.
SerialRow sn(const char* serial) {
    SerialRow r;
    r.serNo = QString::fromLatin1(serial);
    return r;
}

} // namespace

class TestDelivery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every test runs once per backend row.
    void initTestCase_data() { vt::addBackendRows(); }

    // The line dialog's defaults: the newest earlier delivery's price (rounded half to even),
    // the stock row's prices (the retail price then fixed), or the bare model's prices.
    void lineDefaults() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        // The arguments are the model and then the shop.
        const LineStart delivered = startLine(*db, 1, 1);
        QCOMPARE(delivered.line.price, 0.12); // 0.125 of the newer delivery, half to even
        QCOMPARE(delivered.line.valId, 2);
        QCOMPARE(delivered.line.count, 1);
        QVERIFY(delivered.line.prnLabel);
        // Both earlier deliveries are listed, newest first.
        QCOMPARE(delivered.previous.size(), 2);
        QCOMPARE(delivered.previous.first().date, QDate(2026, 3, 1));
        QCOMPARE(delivered.previous.first().currency, QStringLiteral("USD"));
        QCOMPARE(delivered.heading, QStringLiteral("Телефони"));
        QCOMPARE(delivered.subheading, QStringLiteral("ВЕГА A1"));
        QVERIFY(!delivered.stockRowExists);
        QCOMPARE(delivered.line.price3, 0.0); // no last price, no stock
        // With no stock row and no last price, the selling currency falls back to 1.
        QCOMPARE(delivered.line.valIdDr, 1);

        const LineStart inStock = startLine(*db, 2, 1);
        QVERIFY(inStock.stockRowExists);
        QCOMPARE(inStock.line.price1, 1.0); // 1.005 is below the half in binary
        QCOMPARE(inStock.line.price2, 2.0);
        QCOMPARE(inStock.line.price3, 0.62); // 0.625, half to even
        QCOMPARE(inStock.line.valIdDr, 4);
        QCOMPARE(inStock.line.price, 0.0);             // no delivery, no average price
        QVERIFY(!startLine(*db, 2, 2).stockRowExists); // another shop's stock is not this shop's

        const LineStart bare = startLine(*db, 3, 1);
        QCOMPARE(bare.line.price, 12.5);
        QCOMPARE(bare.line.valId, 1);
        QCOMPARE(bare.line.price3, 0.38); // the last price 0.375, half to even
        // The bare model's selling currency comes from its LpID of 4.
        QCOMPARE(bare.line.valIdDr, 4);
        QCOMPARE(bare.midCurrency, QStringLiteral("BGN"));
        QCOMPARE(bare.lastCurrency, QStringLiteral("EUR"));
        QCOMPARE(bare.line.barkod, QStringLiteral("CODE-1"));
        QCOMPARE(bare.line.info, QStringLiteral("инфо"));
    }

    void lineChecks_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("p1");
        QTest::addColumn<double>("p3");
        QTest::addColumn<bool>("refused");
        // Count and delivery price must both be non-zero, and at least one of price 1 and price 3
        // must be set.
        QTest::newRow("complete") << 2 << 5.0 << 0.0 << 7.0 << false;
        QTest::newRow("only price 1") << 2 << 5.0 << 6.0 << 0.0 << false;
        QTest::newRow("zero count") << 0 << 5.0 << 0.0 << 7.0 << true;
        QTest::newRow("zero price") << 2 << 0.0 << 0.0 << 7.0 << true;
        QTest::newRow("no selling price") << 2 << 5.0 << 0.0 << 0.0 << true;
    }
    void lineChecks() {
        QFETCH(int, count);
        QFETCH(double, price);
        QFETCH(double, p1);
        QFETCH(double, p3);
        QFETCH(bool, refused);
        // Model and both currencies are fixed at 1; only the four checked values vary.
        const auto r = lineRefusal(line(1, count, price, 1, p3, 1, p1));
        QCOMPARE(r.has_value(), refused);
        if (refused)
            QCOMPARE(*r, QStringLiteral("Не можете да въвеждате нулеви цени или бройки при доставка"));
    }

    // The list keeps one line per model in entry order; a deleted line takes its serials.
    void listLinesAndSerials() {
        DeliveryList list;
        QVERIFY(list.add(line(2, 2, 5, 1, 7, 1), {sn("S1"), sn("S2")}));
        QVERIFY(list.add(line(1, 1, 5, 1, 7, 1), {sn("S9")}));
        // A second line for model 2 is refused, and its count of 9 is not merged into the first.
        QVERIFY(!list.add(line(2, 9, 5, 1, 7, 1), {}));
        QCOMPARE(list.lines().size(), 2);
        QCOMPARE(list.lines().first().modelId, 2);
        QCOMPARE(list.serialsOf(2).size(), 2);
        // A serial takes the model of the line it was added with.
        QCOMPARE(list.serialsOf(2).first().modelId, 2);
        // Lines are removed by model ID.
        list.remove(2);
        QCOMPARE(list.lines().size(), 1);
        QCOMPARE(list.serials().size(), 1);
        QCOMPARE(list.serials().first().serNo, QStringLiteral("S9"));
    }

    // Print rows: one per serial when serials are shown; the footer totals per currency.
    void printRowsAndTotals() {
        DeliveryList list;
        list.add(line(1, 3, 10.5, 1, 20, 4), {sn("A"), sn("B"), sn("C")});
        list.add(line(2, 2, 1234.25, 2, 0, 4, 9), {});
        list.add(line(3, 1, 4.75, 1, 8, 1), {});
        const QList<PrintRow> withSerials = printRows(list, true);
        QCOMPARE(withSerials.size(), 5);
        QCOMPARE(withSerials.at(0).count, 1);
        QCOMPARE(withSerials.at(2).serNo, QStringLiteral("C"));
        QCOMPARE(withSerials.at(3).count, 2);
        QCOMPARE(printRows(list, false).size(), 3);
        QCOMPARE(printRows(list, false).first().count, 3);
        const PrintTotals t = printTotals(list);
        // Delivery: 3 × 10.5 = 31.5 plus 1 × 4.75 = 4.75 in currency 1 gives 36.25 BGN, and 2 ×
        // 1234.25 in currency 2 gives 2468.50 USD.
        QCOMPARE(t.delivery, QStringLiteral("36.25 BGN; 2468.50 USD; "));
        QCOMPARE(t.retail, QStringLiteral("8.00 BGN; 60.00 EUR; "));
    }

    void labelRowsFollowCountAndMark() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        db->update("Model", {{"Opis", "описание"}}, store::Where::eq({{"IDmodel", 1}}));
        DeliveryList list;
        // A line from startLine is marked for labels, so a count of 3 gives three equal label
        // rows; the second line, unmarked, gives none.
        DeliveryLine three = startLine(*db, 1, 1).line;
        three.count = 3;
        DeliveryLine none = startLine(*db, 2, 1).line;
        none.prnLabel = false;
        list.add(three, {});
        list.add(none, {});
        const auto rows = labelRows(*db, list);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.first(), rows.last());
        QCOMPARE(rows.first().model, QStringLiteral("A1"));
        QCOMPARE(rows.first().opis, QStringLiteral("описание"));
        QCOMPARE(rows.first().barkod, QStringLiteral("CODE-1"));
    }

    void lastPriceIsRemembered() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        // The arguments are the model, the price and the currency. The last two land in LastPrice
        // and LpID.
        rememberLastPrice(*db, 1, 19.9, 4);
        const auto m = db->locate("Model", {{"IDmodel", 1}});
        QCOMPARE(m->value("LastPrice").toDouble(), 19.9);
        QCOMPARE(m->value("LpID").toInt(), 4);
    }

    // Consecutive serials in exact decimal text, without those in stock or in the list.
    void generator() {
        // The five candidates are 100 to 104. 102 and 104 are dropped and counted as discarded,
        // not replaced by 105 and 106.
        Generated g = generateSerials("100", 5, {"102"}, {"104"});
        QCOMPARE(g.serials, QStringList({"100", "101", "103"}));
        QCOMPARE(g.discarded, 2);
        // Leading zeros are dropped, and 99 carries into a third digit.
        g = generateSerials("0099", 2, {}, {});
        QCOMPARE(g.serials, QStringList({"99", "100"}));
        // The start has 25 digits. The third value would be 10^25, so it is cut off and counted as
        // discarded.
        g = generateSerials("9999999999999999999999998", 3, {}, {});
        QCOMPARE(g.serials.size(), 2); // the third would need 26 digits
        QCOMPARE(g.serials.last(), QStringLiteral("9999999999999999999999999"));
        QCOMPARE(g.discarded, 1);
        // The text arithmetic goes past the range of a 64-bit integer.
        QCOMPARE(generateSerials("1234567890123456789012345", 1, {}, {}).serials.first(),
                 QStringLiteral("1234567890123456789012345"));
        QCOMPARE(nextNumber("1234567890123456789012345"), QStringLiteral("1234567890123456789012346"));
        // A start with a non-digit yields no serials.
        QVERIFY(generateSerials("12a", 3, {}, {}).serials.isEmpty());
        // All zeros normalize to a single 0.
        QCOMPARE(normalizedNumber("000"), QStringLiteral("0"));
    }

    // The set a new serial is checked against: this model in any shop, exact text.
    void serialsInStockOfTheModel() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        // Here IDArt holds the model ID: SN-1 belongs to model 1 in shop 2.
        db->insert("Serials", {{"IDshop", 2}, {"IDArt", 1}, {"SerNo", "SN-1"}});
        db->insert("Serials", {{"IDshop", 1}, {"IDArt", 2}, {"SerNo", "SN-2"}});
        const auto set = serialsInStock(*db, 1);
        QVERIFY(set.contains("SN-1"));  // another shop: refused
        QVERIFY(!set.contains("SN-2")); // another model: accepted
        // The match is case-sensitive.
        QVERIFY(!set.contains("sn-1"));
        db->insert("HistSerials", {{"NoDost", 1}, {"IDmodel", 1}, {"SerNo", "OLD-1"}});
        QVERIFY(!serialsInStock(*db, 1).contains("OLD-1")); // sold long ago: accepted again
    }

    // A stock row's serials are replaced in one posting, without their extra fields.
    void stockSerialsReplaced() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        db->insert("Serials",
                   {{"IDshop", 1}, {"IDArt", 2}, {"SerNo", "OLD"}, {"Note", "бележка"}, {"Num", 7}});
        db->insert("Serials", {{"IDshop", 2}, {"IDArt", 2}, {"SerNo", "OTHER-SHOP"}});
        // OLD, N1 and N2 are written for model 2 in shop 1. OLD is written anew, so it comes back
        // without its Note and Num.
        QVERIFY(vt::sweepFailures(*db, [&] { replaceStockSerials(*db, 1, 2, {"OLD", "N1", "N2"}); }) >= 4);
        const auto rows =
            db->rows("select {SerNo}, {Note}, {Num} from {Serials} where {IDshop} = 1 order by {SerNo}");
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(2).value(0).toString(), QStringLiteral("OLD"));
        QVERIFY(rows.at(2).isNull(1) && rows.at(2).isNull(2));
        // Shop 2's serial of the same model is left alone.
        QCOMPARE(db->aggregate("count", "Serials", "IDshop", store::Where::eq({{"IDshop", 2}})).toInt(), 1);
    }

    // The look-up by the beginning of a serial: a true prefix, '%' and '_' are plain text.
    void serialLookup() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        db->insert("Delivers",
                   {{"ID", 1}, {"Name", "Доставчик"}, {"BULSTAT", "123456789"}, {"DNUM", "1234567890"}});
        // The history rows attach to the delivery with the highest No. The checks below show this
        // is the March delivery of 0.125 USD for shop 2.
        const int no = db->scalar("select max({No}) from {Dostavka}").toInt();
        // XAB1 contains the prefix but does not start with it. ab102 differs only in case.
        for (const char* s : {"AB100", "AB101", "A%B", "A_C", "XAB1", "ab102"})
            db->insert("HistSerials", {{"NoDost", no}, {"IDmodel", 1}, {"SerNo", s}});
        const auto serials = [&](const QString& prefix) {
            QStringList out;
            for (const FoundSerial& f : findReceivedSerials(*db, prefix))
                out << f.serNo;
            out.sort();
            return out;
        };
        // Spaces around the prefix are trimmed.
        QCOMPARE(serials(" AB1 "), QStringList({"AB100", "AB101"}));
        // '%' and '_' match only themselves, not any text or any single character.
        QCOMPARE(serials("A%"), QStringList({"A%B"}));
        QCOMPARE(serials("A_"), QStringList({"A_C"}));
        QCOMPARE(serials("Z"), QStringList());
        QCOMPARE(findReceivedSerials(*db, "AB100").first().model, QStringLiteral("A1"));
        const auto d = deliveryOfSerial(*db, "AB100");
        QVERIFY(d);
        QCOMPARE(d->supplier, QStringLiteral("Доставчик"));
        QCOMPARE(d->price, 0.125);
        QCOMPARE(d->currency, QStringLiteral("USD"));
        QCOMPARE(d->shop, QStringLiteral("Магазин 2"));
        QCOMPARE(d->date, QDate(2026, 3, 1));
        // An unknown serial gives an empty result.
        QVERIFY(!deliveryOfSerial(*db, "NONE"));
    }
};

VELORA_TEST_MAIN(TestDelivery)
#include "tst_delivery.moc"
