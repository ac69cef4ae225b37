/*
 * Tests cancelling a sold line, once for each backend row added by initTestCase_data. Each test
 * seeds the goods from salesfixture.h, closes a sale or writes a direct sale, and then calls
 * cancelSale. A cancellation that succeeds is checked against a text picture of the books taken
 * before the sale. A refused one must give cancelRefusal's message and leave a full snapshot
 * unchanged. init fixes the clock at kToday 10:30 and cleanup releases it, so the date-dependent
 * rules and messages see a known day; the concurrency test releases it early because its helper
 * processes use the real date.
 */
#include "core/clock.h"
#include "finance/ledgercheck.h"
#include "finance/ledgers.h"
#include "sales/cancellation.h"
#include "sales/closing.h"
#include "sales/directsale.h"
#include "salesfixture.h"
#include "support/postingsweep.h"
#include "support/testenv.h"
#include "support/workstation.h"

#include <QDateTime>
#include <QSqlRecord>

using namespace sales;
using store::Database;

namespace {

// kSaleDay is four days before the fixed today, so it is well inside the 45-day window that
// enableRule checks for lines without a serial.
const QDate kToday(2026, 5, 12);
const QDate kSaleDay(2026, 5, 8);

using vt::verifyLedgers;

// What a sale and its cancellation move, as text: the stock rows and serials, the shop's
// stock value, the turnover and profit per currency and the warehouse's cash.
QStringList books(Database& db) {
    // Collects one text line per stock row and serial, then per currency id its shop-1 value,
    // turnover, profit and cash. Two states compare equal only if every one of these amounts
    // matches.
    QStringList out;
    for (const QVariantList& r : db.valueRows("select {IDmodel}, {IDshop}, {Count}, {Price1}, {Price2}, "
                                              "{Price3}, {CurrencyID} from {Stocks} "
                                              "order by {IDmodel}, {IDshop}")
                                     .rows) {
        QStringList cells;
        for (const QVariant& v : r)
            cells << QString::number(v.toDouble(), 'f', 2);
        out << "stock " + cells.join(' ');
    }
    for (const QVariantList& r :
         db.valueRows("select {IDshop}, {IDArt}, {SerNo}, {Note} from {Serials} order by {IDArt}, {SerNo}")
             .rows)
        out << "serial " + r.value(0).toString() + ' ' + r.value(1).toString() + ' ' + r.value(2).toString() +
                   ' ' + r.value(3).toString();
    // Shops has one column per currency id, as the fixture's update of columns "1" and "2" shows;
    // 1 to 8 covers the ids 1, 2 and 4 that the fixture and tests use.
    for (int c = 1; c <= 8; ++c) {
        const QString col = QString::number(c);
        out << QString("value %1 %2")
                   .arg(c)
                   .arg(db.scalar("select {" + col + "} from {Shops} where {ID} = 1").toDouble(), 0, 'f', 2);
        out << QString("turnover %1 %2")
                   .arg(c)
                   .arg(db.scalar("select sum({" + col + "}) from {Oborot}").toDouble(), 0, 'f', 2);
        // Profit is printed with four decimals, so a leftover smaller than a cent after the
        // cancellation still makes the lists differ.
        out << QString("profit %1 %2")
                   .arg(c)
                   .arg(db.scalar("select sum({Pech}) from {Pech} where {ValID} = ?", {c}).toDouble(), 0, 'f',
                        4);
        // The cash balance nets the closing's income against the cancellation's outflow, so it
        // matches the pre-sale value without the Kasa rows being removed.
        out << QString("cash %1 %2").arg(c).arg(finance::cashBalance(db, 1, c), 0, 'f', 2);
    }
    return out;
}

// Each test makes a single sale, so the highest IDSales is that sale; with no Sales rows the null
// max becomes 0.
int onlySale(Database& db) {
    return db.scalar("select max({IDSales}) from {Sales}").toInt();
}

// A direct sale of the serial model (and, with two lines, of model 2) through the leasing
// company "Лиз" (1, with contracts) or "Карта" (2, without): 600.00 leva, 100.00 paid now.
DirectSale leasingSale(int creditor, int lines) {
    // Only creditor 1 is marked as using a contract, matching seedLeasing, where "Лиз" has LeasDog
    // true and "Карта" false.
    DirectSale s{.shopId = 1,
                 .userId = 7,
                 .date = kToday,
                 .cashPaid = 100.0,
                 .creditorId = creditor,
                 .contractUsed = creditor == 1,
                 .contract = creditor == 1 ? "D-1/26" : ""};
    s.lines << DirectSaleLine{
        .modelId = 3, .art = "Телефони", .marka = "ВЕГА", .model = "C3", .price = 600.0, .serial = "SN-1"};
    if (lines == 2)
        s.lines << DirectSaleLine{
            .modelId = 2, .art = "Телефони", .marka = "ВЕГА", .model = "B2", .price = 50.0};
    return s;
}

void seedLeasing(Database& db) {
    db.insert("creditors", {{"Creditor", "Лиз"}, {"LeasDog", true}, {"Percent", 2.0}});
    db.insert("creditors", {{"Creditor", "Карта"}, {"LeasDog", false}, {"Percent", 1.0}});
    // The leasing sale is dated kToday, while seedSales only wrote a rate row for kSaleDay.
    db.insert("ValCourse", {{"Date", kToday}, {"1", 1.0}, {"2", 2.0}, {"4", 1.9558}});
}

} // namespace

class TestCancellation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { vt::addBackendRows(); }
    void init() { core::Clock::setFixed(QDateTime(kToday, QTime(10, 30))); }
    void cleanup() { core::Clock::reset(); }

    // A line closed and then cancelled leaves the books as they were before the sale; each
    // statement of the cancellation made to fail in turn leaves the database untouched.
    void cancelUndoesTheSale_data() {
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("price");
        QTest::addColumn<int>("currency");
        QTest::addColumn<QString>("serial");
        QTest::newRow("leva, serial") << 3 << 1 << 60.0 << 1 << "SN-1";
        QTest::newRow("USD line of a leva model") << 2 << 1 << 7.0 << 2 << "";
        QTest::newRow("leva line of a USD model") << 1 << 2 << 10.5 << 1 << "";
    }
    void cancelUndoesTheSale() {
        QFETCH(int, model);
        QFETCH(int, count);
        QFETCH(double, price);
        QFETCH(int, currency);
        QFETCH(QString, serial);
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        vt::seedSales(*db, kSaleDay);
        // The picture is taken after seeding but before the sale, so the cancellation must undo
        // everything the closing moved.
        const QStringList before = books(*db);
        Sale sale{.shopId = 1,
                  .date = kSaleDay,
                  .userId = 7,
                  .lines = {vt::saleLine(model, count, price, currency, serial)}};
        // This gives the sold serial the same note the fixture's Serials row has, so the serial
        // row that the cancellation adds back prints the same in books.
        if (!serial.isEmpty()) sale.lines.first().note = "гар.";
        QVERIFY_THROWS_NO_EXCEPTION(closeSale(*db, sale));
        const int id = onlySale(*db);
        QVERIFY(!cancelRefusal(*db, id));

        QString out;
        // Runs the cancellation with its statements made to fail in turn and requires a count
        // above five. out is the text of the run that completed.
        QVERIFY(vt::sweepFailures(*db, [&] { out = cancelSale(*db, id, 7); }) > 5);
        // An empty Sales table together with an unchanged picture shows that the stock, serials,
        // shop value, turnover, profit and cash were all restored.
        QCOMPARE(books(*db), before);
        QVERIFY(db->select("Sales").isEmpty());
        // For example, the "leva line of a USD model" row gives 2 × 10.5 = 21.00, reported as
        // "21.00 BGN" in both the turnover and the cash lines.
        const double amount = price * count;
        const QString code = currency == 1 ? "BGN" : "USD";
        QString expected = "Наличността в магазина е увеличена с бройките от анулираната продажба\r"
                           "От оборота за 08.05.2026 е сумата " +
                           QString::number(amount, 'f', 2) + ' ' + code + '\r';
        // The serial sentence appears only for a line that carried a serial; it sits between the
        // turnover and cash lines.
        if (!serial.isEmpty())
            expected += "Добавен е серийният номер на върнатия артикул в базата данни с наличностите\r";
        expected += "От касата на \"Централен склад\" е извадена сумата " + QString::number(amount, 'f', 2) +
                    ' ' + code + '\r';
        QCOMPARE(out, expected);
        // Rows are ordered by Id, so the last one is the cancellation's own outflow: the full line
        // amount, with the cancelling user 7.
        const auto cash = db->select("Kasa", {}, {"Id"});
        QCOMPARE(cash.last().value("OutSum").toDouble(), amount);
        QCOMPARE(cash.last().value("Note").toString(), QStringLiteral("От анулирана продажба"));
        QCOMPARE(cash.last().value("UserID").toInt(), 7);
        verifyLedgers(*db);
    }

    // A sold-out model gets its stock row again at the sale price, in the sale's currency;
    // a sale in another shop takes the money out of the central warehouse's register.
    void soldOutAndOtherShop() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        vt::seedSales(*db, kSaleDay);
        db->insert("Shops", {{"Name", "Магазин 2"}, {"Active", true}});
        // Shop 2 holds a single unit of model 2, so the closing sells it out and deletes the row,
        // as the check after closing confirms.
        db->insert("Stocks",
                   {{"IDmodel", 2}, {"IDshop", 2}, {"Count", 1}, {"Price3", 12.0}, {"CurrencyID", 1}});
        // This gives shop 2 a leva stock value of 12 for that unit. After the EUR sale and its
        // cancellation, column 1 reads 0 and column 4 reads 11, the returned unit at the sale
        // price.
        db->update("Shops", {{"1", 12.0}}, store::Where::eq({{"ID", 2}}));
        Sale sale{.shopId = 2, .date = kSaleDay, .userId = 7, .lines = {vt::saleLine(2, 1, 11.0, 4)}};
        QVERIFY_THROWS_NO_EXCEPTION(closeSale(*db, sale));
        QVERIFY(!db->locate("Stocks", {{"IDmodel", 2}, {"IDshop", 2}}));
        QVERIFY(!cancelSale(*db, onlySale(*db), 7).isEmpty());
        const auto row = db->locate("Stocks", {{"IDmodel", 2}, {"IDshop", 2}});
        QVERIFY(row);
        QCOMPARE(row->value("Count").toInt(), 1);
        QCOMPARE(row->value("Price3").toDouble(), 11.0);
        QCOMPARE(row->value("Price1").toDouble(), 0.0);
        QCOMPARE(row->value("CurrencyID").toInt(), 4);
        QCOMPARE(db->scalar("select {4} from {Shops} where {ID} = 2").toDouble(), 11.0);
        QCOMPARE(db->scalar("select {1} from {Shops} where {ID} = 2").toDouble(), 0.0);
        // The sale's 11 EUR went into shop 2's register, and the cancellation took it from shop
        // 1's, leaving −11 and +11.
        QCOMPARE(finance::cashBalance(*db, 1, 4), -11.0);
        QCOMPARE(finance::cashBalance(*db, 2, 4), 11.0);
        verifyLedgers(*db);
    }

    // Lines that cannot be cancelled say why, and nothing is written.
    void refusals_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        QTest::newRow("scrapping") << "memo Бракуване" << canceltext::kScrapping;
        QTest::newRow("leasing memo") << "memo Лизинг" << canceltext::kLeasingMemo;
        QTest::newRow("gone") << "gone" << canceltext::kGone;
        QTest::newRow("no turnover row")
            << "turnover" << canceltext::kMissing.arg("липсва оборотът на магазина за 08.05.2026");
        QTest::newRow("no profit row")
            << "profit" << canceltext::kMissing.arg("липсва печалбата на магазина за 08.05.2026");
        QTest::newRow("no rate") << "rate" << canceltext::kMissing.arg("липсва валутен курс за 08.05.2026");
        // The sold piece was received again after the sale: it is in stock in another shop.
        QTest::newRow("serial in stock again")
            << "serial" << canceltext::kSerialInStock.arg("SN-1", "Магазин 2");
        QTest::newRow("model deactivated") << "model" << canceltext::kModelInactive.arg("ВЕГА B2");
    }
    void refusals() {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        vt::seedSales(*db, kSaleDay);
        // Only the serial case sells the serial model 3. Every other case sells one unit of model
        // 2 in USD.
        const BasketLine line =
            damage == "serial" ? vt::saleLine(3, 1, 60.0, 1, "SN-1") : vt::saleLine(2, 1, 7.0, 2);
        Sale sale{.shopId = 1, .date = kSaleDay, .userId = 7, .lines = {line}};
        QVERIFY_THROWS_NO_EXCEPTION(closeSale(*db, sale));
        int id = onlySale(*db);
        if (damage.startsWith("memo ")) db->update("Sales", {{"memo", damage.mid(5)}}, store::Where::all());
        // Shifting the id 100 past the only sale leaves it matching no Sales row.
        if (damage == "gone") id += 100;
        if (damage == "turnover") db->remove("Oborot", store::Where::all());
        if (damage == "profit") db->remove("Pech", store::Where::all());
        if (damage == "rate") db->remove("ValCourse", store::Where::all());
        if (damage == "serial") {
            db->insert("Shops", {{"Name", "Магазин 2"}, {"Active", true}});
            db->insert("Stocks",
                       {{"IDmodel", 3}, {"IDshop", 2}, {"Count", 1}, {"Price3", 50.0}, {"CurrencyID", 1}});
            db->insert("Serials", {{"IDshop", 2}, {"IDArt", 3}, {"SerNo", "SN-1"}});
        }
        if (damage == "model") db->update("Model", {{"Active", false}}, store::Where::eq({{"IDmodel", 2}}));
        // cancelRefusal is compared only for these damages. The turnover, profit and rate cases
        // are checked only through cancelSale's refusal below.
        if (damage.startsWith("memo") || damage == "gone" || damage == "serial" || damage == "model")
            QCOMPARE(cancelRefusal(*db, id).value_or(QString()), message);
        // The snapshot is taken after the damage, so it checks that the refused cancellation
        // writes nothing on top of it.
        const QStringList before = vt::snapshot(*db);
        QCOMPARE(vt::refusalOf([&] { cancelSale(*db, id, 7); }), message);
        QCOMPARE(vt::snapshot(*db), before);
    }

    // A leasing sale with a contract the company has not paid: only the client's down
    // payment leaves the register and the contract's rows go; without a contract the whole
    // amount leaves it and the company's rows stay.
    void leasingSales_data() {
        QTest::addColumn<int>("creditor");
        QTest::addColumn<double>("cashOut");
        QTest::addColumn<QString>("lastLine");
        QTest::addColumn<int>("leasingRowsLeft");
        QTest::newRow("contract") << 1 << 100.0 << "Лизингов договор D-1/26 / Лиз e анулиран и изтрит" << 0;
        QTest::newRow("no contract") << 2 << 600.0 << canceltext::kNoContractLine.arg("Карта") << 2;
    }
    void leasingSales() {
        QFETCH(int, creditor);
        QFETCH(double, cashOut);
        QFETCH(QString, lastLine);
        QFETCH(int, leasingRowsLeft);
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        vt::seedSales(*db, kSaleDay);
        seedLeasing(*db);
        // Writes a 600.00 leva line for SN-1 with 100.00 paid now, through creditor 1 or 2.
        QVERIFY(writeDirectSale(*db, leasingSale(creditor, 1)).written);
        // The balance is read after the direct sale, so cashOut is measured from what that sale
        // put in.
        const double cashBefore = finance::cashBalance(*db, 1, 1);
        const int id = onlySale(*db);
        QVERIFY(!cancelRefusal(*db, id));
        QString out;
        QVERIFY(vt::sweepFailures(*db, [&] { out = cancelSale(*db, id, 7); }) > 5);
        QVERIFY2(out.endsWith(lastLine + '\r'), qPrintable(out));
        // With a contract only the 100.00 down payment leaves leva cash; without one the full
        // 600.00 does.
        QCOMPARE(finance::cashBalance(*db, 1, 1), cashBefore - cashOut);
        const auto cash = db->select("Kasa", {}, {"Id"});
        QCOMPARE(cash.last().value("Note").toString(),
                 creditor == 1 ? QStringLiteral("Анулиран дог. D-1/26/Лиз") : canceltext::kCashNote);
        // With a contract all of its PayCreditors rows are removed (0 left); without one both rows
        // written for the company stay.
        QCOMPARE(db->select("PayCreditors").size(), leasingRowsLeft);
        QVERIFY(db->locate("Serials", {{"SerNo", "SN-1"}}));
        verifyLedgers(*db);
    }

    // A contract the company has paid, and one that other sold lines still carry, stay.
    void leasingRefusals() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        vt::seedSales(*db, kSaleDay);
        seedLeasing(*db);
        QVERIFY(writeDirectSale(*db, leasingSale(1, 2)).written);
        // The direct sale wrote one Sales row per line; this picks the SN-1 line of model 3, whose
        // contract the model 2 line also carries.
        const int id = db->scalar("select {IDSales} from {Sales} where {IDModel} = 3").toInt();
        const QStringList before = vt::snapshot(*db);
        const QString shared = canceltext::kContractShared.arg("D-1/26", "Лиз");
        QCOMPARE(cancelRefusal(*db, id).value_or(QString()), shared);
        QCOMPARE(vt::refusalOf([&] { cancelSale(*db, id, 7); }), shared);
        QCOMPARE(vt::snapshot(*db), before);

        // Removing the other line leaves the contract unshared. Marking its rows Closed turns the
        // refusal into the "already paid" message.
        db->remove("Sales", store::Where::eq({{"IDModel", 2}}));
        db->update("PayCreditors", {{"Closed", true}}, store::Where::all());
        const QString paid = canceltext::kLeasingPaid + "Лиз";
        QCOMPARE(cancelRefusal(*db, id).value_or(QString()), paid);
        QVERIFY(paid.contains(QStringLiteral("бъдe aнулирана"))); // Latin e and a
        // With the contract's rows gone, cancelRefusal is not consulted. cancelSale refuses with
        // the missing-rows text and writes nothing.
        db->remove("PayCreditors", store::Where::all());
        const QStringList beforeMissing = vt::snapshot(*db);
        QCOMPARE(vt::refusalOf([&] { cancelSale(*db, id, 7); }), canceltext::kLeasingRowsMissing);
        QCOMPARE(vt::snapshot(*db), beforeMissing);
    }

    void enableRule_data() {
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<bool>("serial");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("today") << 0 << false << true;
        QTest::newRow("45 days") << 45 << false << true;
        QTest::newRow("46 days") << 46 << false << false;
        QTest::newRow("46 days with serial") << 46 << true << true;
        QTest::newRow("a year with serial") << 365 << true << true;
    }
    void enableRule() {
        QFETCH(int, daysAgo);
        QFETCH(bool, serial);
        QFETCH(bool, enabled);
        // The limit is 45 days: a line sold 46 days ago is cancellable only if it has a serial,
        // and a serial line still is after a year.
        QCOMPARE(cancellable(kToday.addDays(-daysAgo), serial, kToday), enabled);
    }

    // Two workstations cancelling the same line at once: one cancels, the other is told the
    // sale is gone, and the stock grows once.
    void twoWorkstationsCancelOnce() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        // The rates and the sale use the real date because the helper processes run on the real
        // clock, not the fixed one released just below.
        vt::seedSales(*db, QDate::currentDate());
        core::Clock::reset();
        Sale sale{.shopId = 1,
                  .date = QDate::currentDate(),
                  .userId = 7,
                  .lines = {vt::saleLine(3, 1, 60.0, 1, "SN-2")}};
        QVERIFY_THROWS_NO_EXCEPTION(closeSale(*db, sale));
        // The start moment is 1.5 s ahead, so both helpers can open their bases and wait before
        // either calls cancelSale.
        const QStringList cmd{"cancel", QString::number(onlySale(*db)),
                              QString::number(QDateTime::currentMSecsSinceEpoch() + 1500)};
        vt::Workstation a("helper_sales", bases, cmd), b("helper_sales", bases, cmd);
        // Each helper gets up to 60000 ms to answer.
        QStringList answers{a.answer(60000), b.answer(60000)};
        // Which helper wins is not fixed, so the answers are sorted. "cancelled" sorts before
        // "refused …".
        answers.sort();
        QCOMPARE(answers, (QStringList{"cancelled", "refused " + canceltext::kGone}));
        // The fixture's 2 units went to 1 at the sale and back to 2 at one cancellation; a second
        // cancellation would show 3 and a second SN-2 row.
        QCOMPARE(db->locate("Stocks", {{"IDmodel", 3}, {"IDshop", 1}})->value("Count").toInt(), 2);
        QCOMPARE(db->select("Serials", store::Where::eq({{"SerNo", "SN-2"}})).size(), 1);
        // Zero cash means the 60.00 taken in at the sale was paid out exactly once.
        QCOMPARE(finance::cashBalance(*db, 1, 1), 0.0);
        verifyLedgers(*db);
    }
};

VELORA_TEST_MAIN(TestCancellation)
#include "tst_cancellation.moc"
