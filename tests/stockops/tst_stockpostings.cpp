/*
 * Tests the stock postings (price changes, price revision, return to supplier and scrapping)
 * against a freshly opened fixture chain, once for each backend row. Each test runs the posting
 * under vt::sweepFailures, requiring a minimum count it returns, then reads back single rows
 * through the fixture helpers stock, model and shopValue. vt::snapshot taken before a refusal and
 * compared after it shows that the refused call wrote nothing. verifyLedgers closes most postings
 * so the finance ledgers stay consistent with what was written.
 */
#include "core/clock.h"
#include "finance/ledgercheck.h"
#include "finance/ledgers.h"
#include "stockfixture.h"
#include "stockops/prices.h"
#include "stockops/scrapping.h"
#include "stockops/supplierreturn.h"
#include "store/locks.h"
#include "support/postingsweep.h"
#include "support/testenv.h"

#include <QDateTime>

using namespace stockops;

using namespace sf;

// Every slot runs once per backend row and opens its own bases, so no test sees another's writes.
class TestStockPostings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each backend added here becomes a global data row, so the whole class repeats per backend.
    void initTestCase_data() { vt::addBackendRows(); }
    // Postings stamp dates from core::Clock; fixing it at kNow lets the tests compare against
    // kNow.date().
    void init() { core::Clock::setFixed(kNow); }
    // Resetting here keeps the fixed time from leaking past this test.
    void cleanup() { core::Clock::reset(); }

    // ------------------------------------------------------------------ prices

    // One stock row: its prices, the model's last price, and the shop's stock value moved
    // within a currency and then between two; every statement's failure leaves all as it was.
    void singlePriceChange() {
        vt::TestBases bases(vt::currentBackend());
        auto db = openChain(bases);
        // The minimum of 4 means the price change must run through at least that many statements;
        // a lower count fails the test.
        QVERIFY(vt::sweepFailures(*db, [&] { changeStockPrices(*db, 1, 1, {8.5, 9.5, 12.0, 1}); }) >= 4);
        // The fixture's leva value of 640 (see the scrapping test) rises by the 8 the new retail
        // price adds.
        QCOMPARE(shopValue(*db, 1, 1), 648.0); // 4 × (12 − 10)
        QCOMPARE(shopValue(*db, 2, 1), 22.0);  // the other shop's row of the model stays
        QCOMPARE(stock(*db, 1, 1).value("Price1").toDouble(), 8.5);
        QCOMPARE(stock(*db, 1, 1).value("Price3").toDouble(), 12.0);
        // The model's last price and its currency (LpID) follow the stock row's retail price.
        QCOMPARE(model(*db, 1).value("LastPrice").toDouble(), 12.0);
        QCOMPARE(model(*db, 1).value("LpID").toInt(), 1);

        // Switching the row to currency 2 moves its value between currencies: 648 − 4 × 12 = 600
        // in leva, and 22.5 + 4 × 6.25 = 47.5 in dollars.
        QVERIFY_THROWS_NO_EXCEPTION(changeStockPrices(*db, 1, 1, {4, 5, 6.25, 2}));
        QCOMPARE(shopValue(*db, 1, 1), 600.0); // 4 × 12 out of leva
        QCOMPARE(shopValue(*db, 1, 2), 47.5);  // 4 × 6.25 into dollars
        QCOMPARE(stock(*db, 1, 1).value("CurrencyID").toInt(), 2);
        QCOMPARE(model(*db, 1).value("LpID").toInt(), 2);
        // A price change never alters the count.
        QCOMPARE(stock(*db, 1, 1).value("Count").toInt(), 4);
        verifyLedgers(*db);

        // Taken after the valid changes, so the final comparison covers only the three refusals
        // below.
        const QStringList before = vt::snapshot(*db);
        // Zero and negative retail prices, and a shop holding no stock row of the model; each case
        // names the text and the field the refusal must carry.
        const struct {
            int shopId, modelId;
            Prices prices;
            QString text, field;
        } refused[] = {
            {1,
             1,
             {4, 5, 0, 2},
             QStringLiteral("Не можете да въвеждате нулева или отрицателна цена!"),
             pricetext::kPriceField},
            {1, 1, {4, 5, -1, 1}, pricetext::kZeroPrice, pricetext::kPriceField},
            {2,
             3,
             {4, 5, 6, 1},
             QStringLiteral("Error: idModel=3 and idShop=2not found!"),
             pricetext::kStockRowField},
        };
        // vt::refusalFrom gives an empty result when the call does not refuse, which QVERIFY then
        // catches.
        for (const auto& c : refused) {
            const auto refusal =
                vt::refusalFrom([&] { changeStockPrices(*db, c.shopId, c.modelId, c.prices); });
            QVERIFY(refusal);
            QCOMPARE(refusal->text(), c.text);
            QCOMPARE(refusal->field(), c.field);
        }
        // Equal snapshots show that none of the refusals left a partial write.
        QCOMPARE(vt::snapshot(*db), before);
    }

    // The row dialog's arithmetic: rounded start, conversion through the rates and back,
    // no conversion without a rate, the retail price's fall-back and refusal.
    void revisionComputations() {
        RevisionRow row;
        row.modelId = 2;
        row.current = {5.375, 6.125, 7.5, 2};
        // startChange rounds each price to cents: 5.375 gives 5.38 and 6.125 gives 6.12, while 7.5
        // stays.
        const Prices start = startChange(row);
        QCOMPARE(start, (Prices{5.38, 6.12, 7.5, 2})); // halves to the even cent

        store::Rates rates;
        rates.date = kNow.date();
        // Rates are indexed by currency id; a zero entry counts as no rate, as the refusals for
        // currency 3 below show.
        rates.byCurrency = {0, 1.0, 2.0, 0, 1.95583, 0, 0, 0, 0};
        const auto leva = convertPrices(start, 1, rates);
        QVERIFY(leva);
        // Each price goes from rate 2 to rate 1: 5.38 × 2 = 10.76, 6.12 × 2 = 12.24, 7.5 × 2 =
        // 15.0.
        QCOMPARE(*leva, (Prices{10.76, 12.24, 15.0, 1})); // rate 2 to rate 1 doubles
        const auto back = convertPrices(*leva, 2, rates);
        // Converting back halves every price, so the round trip returns exactly the start.
        QCOMPARE(*back, (Prices{5.38, 6.12, 7.5, 2}));
        QCOMPARE(convertPrices(Prices{10, 0, 19.56, 1}, 4, rates)->price3, 10.0); // 19.56 / 1.95583 = 10.0009
        QCOMPARE(*convertPrices(start, 2, std::nullopt), start);                  // no change, no rate needed
        QVERIFY(!convertPrices(start, 1, std::nullopt));                          // no rates row today
        QVERIFY(!convertPrices(start, 3, rates));                                 // DEM has no rate
        // A source currency without a rate is refused just like a target without one.
        QVERIFY(!convertPrices(Prices{1, 1, 1, 3}, 1, rates));

        Prices next{1, 2, 0, 2};
        // A retail price of 0 is not an error here: finishChange replaces it with the current 7.5
        // and reports Ok.
        QCOMPARE(finishChange(row, next), ChangeCheck::Ok);
        QCOMPARE(next.price3, 7.5);
        next.price3 = -0.01;
        // A negative retail price is refused, and the typed value is left in place rather than
        // replaced.
        QCOMPARE(finishChange(row, next), ChangeCheck::NegativePrice);
        QCOMPARE(next.price3, -0.01);
    }

    // Saving: changed rows only, an untouched opened row written rounded, a converted row,
    // a vanished stock row reported and its model's last price still set; the shops' stock
    // value, MidPrice and profit untouched.
    void revisionSave() {
        vt::TestBases bases(vt::currentBackend());
        auto db = openChain(bases);
        QList<RevisionRow> rows = loadRevision(*db, 1);
        // The three rows are shop 1's models; the assignments below show indices 0, 1 and 2 hold
        // models 3, 2 and 1.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).art, QStringLiteral("Перални"));
        QCOMPARE(rows.at(1).marka, QStringLiteral("Вега"));
        QCOMPARE(rows.at(2).barkod, QStringLiteral("3800000000017"));
        QCOMPARE(rows.at(1).current, (Prices{5.375, 6.125, 7.5, 2}));

        // Model 1's start prices converted into dollars halve them: retail 10 becomes 5.0 and
        // price 2 of 9 becomes 4.5, as checked below.
        store::Rates rates = *store::ratesOn(*db, kNow.date());
        rows[1].next = startChange(rows.at(1));                           // model 2, opened and saved
        rows[2].next = *convertPrices(startChange(rows.at(2)), 2, rates); // model 1 into dollars
        rows[0].next = Prices{310, 320, 330, 1};                          // model 3, its stock row goes
        // Model 3's serials are removed before its stock row, so the save finds no stock row for
        // that model.
        db->remove("Serials", store::Where::eq({{"IDArt", 3}}));
        db->remove("Stocks", store::Where::eq({{"IDmodel", 3}, {"IDshop", 1}}));
        // Only Shops and Pech lines are kept, to show the revision leaves the stock value and
        // profit untouched.
        const QStringList shopsBefore = vt::snapshot(*db).filter(QRegularExpression("^(Shops|Pech)\\|"));

        RevisionSaved saved;
        // At least 6 statements must be swept for the save to pass.
        QVERIFY(vt::sweepFailures(*db, [&] { saved = saveRevision(*db, 1, rows); }) >= 6);
        // Only model 2 and model 1 are written; model 3 lost its stock row and comes back in
        // missingModels.
        QCOMPARE(saved.written, 2);
        QCOMPARE(saved.missingModels, QList<int>{3});
        QCOMPARE(pricetext::missingStockRowText(3, 1),
                 QStringLiteral("Error: idModel=3 and idShop=1not found!"));
        QCOMPARE(stock(*db, 1, 2).value("Price1").toDouble(), 5.38);
        QCOMPARE(stock(*db, 1, 2).value("Price2").toDouble(), 6.12);
        QCOMPARE(stock(*db, 1, 1).value("Price3").toDouble(), 5.0);
        QCOMPARE(stock(*db, 1, 1).value("Price2").toDouble(), 4.5);
        QCOMPARE(stock(*db, 1, 1).value("CurrencyID").toInt(), 2);
        // The warehouse revision does not touch the other shop's row of the same model.
        QCOMPARE(stock(*db, 2, 1).value("Price3").toDouble(), 11.0); // only the warehouse
        QCOMPARE(model(*db, 1).value("LastPrice").toDouble(), 5.0);
        QCOMPARE(model(*db, 2).value("LpID").toInt(), 2);
        // The model's last price is set even though its stock row was gone.
        QCOMPARE(model(*db, 3).value("LastPrice").toDouble(), 330.0);
        QCOMPARE(model(*db, 1).value("MidPrice").toDouble(), 6.0);
        QCOMPARE(vt::snapshot(*db).filter(QRegularExpression("^(Shops|Pech)\\|")), shopsBefore);
        verifyLedgers(*db);

        // A changed row with a negative retail price stops the whole save.
        const QStringList before = vt::snapshot(*db);
        // Row 1 alone would be valid; the negative retail price on row 2 must still stop the whole
        // save.
        rows[1].next = Prices{1, 1, 2, 2};
        rows[2].next = Prices{1, 1, -2, 2};
        try {
            saveRevision(*db, 1, rows);
            QFAIL("a negative retail price was saved");
        } catch (const store::Refusal& r) {
            // The refusal text names the offending row by art, marka and model after a carriage
            // return.
            QCOMPARE(r.text(), pricetext::kZeroPrice + QLatin1Char('\r') + rows[2].art + QLatin1Char(' ') +
                                   rows[2].marka + QLatin1Char(' ') + rows[2].model);
        }
        // Nothing from row 1 was written either, so the save runs as one unit.
        QCOMPARE(vt::snapshot(*db), before);
    }

    // ------------------------------------------------------------------ return to supplier

    // The suppliers who delivered the model and the price of the latest delivery.
    void returnChoices() {
        vt::TestBases bases(vt::currentBackend());
        auto db = openChain(bases);
        // anySupplier reads Delivers; emptying that table below turns it false.
        QVERIFY(anySupplier(*db));
        const auto suppliers = suppliersOfModel(*db, 1);
        QCOMPARE(suppliers.size(), 1);
        QCOMPARE(suppliers.first().name, QStringLiteral("Доставчик А"));
        // Suppliers are found by delivery of the model, whatever shop the delivery went into.
        QCOMPARE(suppliersOfModel(*db, 3).first().id, 2); // delivered into another shop
        QVERIFY(suppliersOfModel(*db, 2).isEmpty());
        const auto price = lastDeliveryPrice(*db, 1, 1);
        QCOMPARE(price->price, 12.0);
        QCOMPARE(price->date, QDate(2026, 3, 2));
        // A missing delivery gives an empty optional, not a zero price.
        QVERIFY(!lastDeliveryPrice(*db, 1, 3));
        db->remove("Delivers", store::Where::all());
        QVERIFY(!anySupplier(*db));
    }

    // A return without earlier account rows leaves the supplier owing the price; one with
    // rows continues the balance; the chosen serial goes, the last unit deletes the stock row;
    // stock value, MidPrice and the delivery history stay.
    void returnPosting() {
        vt::TestBases bases(vt::currentBackend());
        auto db = openChain(bases);
        // These tables are read back after the returns to show that stock value, MidPrice and the
        // delivery history stay.
        const auto untouched = [&] {
            return vt::snapshot(*db).filter(QRegularExpression("^(Shops|Model|Dostavka|HistSerials)\\|"));
        };
        const QStringList kept = untouched();
        ReturnResult r;
        // The request fields are shop, model, supplier and serial, as the refusals test shows;
        // with no earlier Payments rows the balance starts at −12, the last delivery's price.
        QVERIFY(vt::sweepFailures(*db, [&] { r = returnToSupplier(*db, {1, 1, 1, {}}); }) >= 4);
        QCOMPARE(r.balance, -12.0);
        QCOMPARE(stock(*db, 1, 1).value("Count").toInt(), 3);
        auto pay = db->select("Payments", {}, {"ID"});
        QCOMPARE(pay.size(), 1);
        QCOMPARE(pay.last().value("Dal").toDouble(), 12.0);
        // A return fills only Dal and leaves Vzel null; Natr carries the running balance.
        QVERIFY(pay.last().isNull("Vzel"));
        QCOMPARE(pay.last().value("Natr").toDouble(), -12.0);
        QCOMPARE(pay.last().value("ValID").toInt(), 1);
        QCOMPARE(pay.last().value("DostID").toInt(), 1);
        QCOMPARE(pay.last().value("Date").toDate(), kNow.date());
        QCOMPARE(pay.last().value("Note").toString(), QStringLiteral("Върната стока Телевизори Орион T-100"));

        // An account row for supplier 2 of 500 taken, so the next returns continue from it: 500 −
        // 150 = 350, then 350 − 150 = 200.
        finance::appendAccount(*db, {.supplierId = 2, .currencyId = 2, .taken = 500, .note = "доставка"});
        QCOMPARE(returnToSupplier(*db, {1, 3, 2, "S2"}).balance, 350.0);
        // Only the chosen serial S2 is removed; S1 stays for the model.
        QCOMPARE(db->select("Serials", store::Where::eq({{"IDArt", 3}})).size(), 1);
        QCOMPARE(db->select("Serials").first().value("SerNo").toString(), QStringLiteral("S1"));
        QCOMPARE(returnToSupplier(*db, {1, 3, 2, "S1"}).balance, 200.0);
        // The second return takes the last unit, so the stock row itself is deleted.
        QVERIFY(stock(*db, 1, 3).isEmpty());
        QCOMPARE(untouched(), kept);
        verifyLedgers(*db);
    }

    // Every refusal leaves the database as it was.
    void returnRefusals() {
        vt::TestBases bases(vt::currentBackend());
        auto db = openChain(bases);
        // A second connection that holds locks the tested connection must run into.
        auto other = bases.open();
        const QStringList before = vt::snapshot(*db);
        const auto refusalOf = [&](const ReturnRequest& request) {
            const auto refusal = vt::refusalFrom([&] { returnToSupplier(*db, request); });
            // An empty pair stands for no refusal, so a call that went through fails the
            // comparison.
            return refusal ? std::pair{refusal->text(), refusal->field()} : std::pair<QString, QString>{};
        };
        using Refused = std::pair<QString, QString>;
        QCOMPARE(refusalOf({1, 1, 3, {}}),
                 Refused(QStringLiteral("Няма доставка на този артикул от избрания доставчик!"),
                         returntext::kSupplierField));
        QCOMPARE(refusalOf({1, 3, 2, "S9"}),
                 Refused(QStringLiteral("Не е намерен такъв сериен номер"), returntext::kSerialField));
        QCOMPARE(refusalOf({2, 3, 2, {}}),
                 Refused(QStringLiteral("Няма наличност от избрания артикул в магазина!"),
                         returntext::kCountField));
        {
            // Held on the other connection, the warehouse's lock row makes returns from shop 1
            // refuse with no field named.
            store::ShopLockGuard sale(*other, 1); // a sale open in the warehouse elsewhere
            QVERIFY(sale.acquired());
            QCOMPARE(refusalOf({1, 1, 1, {}}), Refused(store::kShopLockedText, QString()));
            // Shop 2 is not locked, so this return goes through; the next two statements undo its
            // payment and count so the final snapshot still matches.
            QVERIFY_THROWS_NO_EXCEPTION(returnToSupplier(*db, {2, 1, 1, {}})); // another shop
            db->remove("Payments", store::Where::all());
            db->update("Stocks", {{"Count", 2}}, store::Where::eq({{"IDmodel", 1}, {"IDshop", 2}}));
        }
        {
            // The Payments write lock held elsewhere refuses the return before anything is
            // written.
            auto payments = store::TableWriteLock::tryAcquire(*other, "Payments");
            QVERIFY(payments);
            QCOMPARE(refusalOf({1, 1, 1, {}}),
                     Refused(returntext::kPaymentsLocked, returntext::kPaymentsField));
        }
        QCOMPARE(vt::snapshot(*db), before);
        // The confirmation joins its lines with carriage returns and puts the shop's and the
        // supplier's names into the text.
        QCOMPARE(returntext::confirmation("Централен склад", "Доставчик А"),
                 QStringLiteral("ВНИМАНИЕ: При връщане на избрания артикул от магазин Централен склад\r"
                                "ще се извършат следните операции: \r"
                                "  1. Ще се намали наличността в магазина\r"
                                "  2. Ще бъде изтрит избрания сериен номер, ако има такъв\r"
                                "  3. Ще се намали задължението на фирмата към доставчик Доставчик А\r\r"
                                "Желаете ли да продължите?"));
    }

    // ------------------------------------------------------------------ scrapping

    // The remaining count over lines of one model, and the checks of a line's count.
    void scrapLineChecks() {
        const QList<ScrapLine> lines{{.modelId = 1, .count = 3},
                                     {.modelId = 3, .count = 1, .serNo = "S1"},
                                     {.modelId = 1, .count = 1}};
        // Model 1 has 4 in stock and lines of 3 and 1, leaving 0; model 3 has 2 less 1, leaving 1;
        // model 2 has no lines and keeps its 3.
        QCOMPARE(remainingCount(4, lines, 1), 0);
        QCOMPARE(remainingCount(2, lines, 3), 1);
        QCOMPARE(remainingCount(3, lines, 2), 3);
        // The first argument is the typed count and the second the maximum; the count is first
        // checked to be positive, then against the maximum.
        QCOMPARE(checkScrapCount(2, 1), LineCheck::TooMany);
        QCOMPARE(checkScrapCount(0, 1), LineCheck::NotPositive);
        QCOMPARE(checkScrapCount(-1, 1), LineCheck::NotPositive);
        QCOMPARE(checkScrapCount(1, 1), LineCheck::Ok);

        store::Rates rates;
        rates.byCurrency = {0, 1.0, 2.0, 0, 0, 0, 0, 0, 0};
        // The loss per unit is the price, in the model's currency, less the mid price: 0 − 50 =
        // −50.
        QCOMPARE(*lossPerUnit(0, 1, 50, 1, std::nullopt), -50.0);
        QCOMPARE(*lossPerUnit(0, 2, 50, 1, std::nullopt), -50.0); // price 0 needs no rate
        QCOMPARE(*lossPerUnit(30, 2, 50, 1, rates), 10.0);        // 30 USD = 60 лв
        // 30 leva at rate 1 into currency 2 is 15, and 15 − 50 = −35; the division is why the
        // compare is fuzzy.
        QVERIFY(qFuzzyCompare(*lossPerUnit(30, 1, 50, 2, rates), -35.0));
        QVERIFY(!lossPerUnit(30, 2, 50, 1, std::nullopt));
        // A nonzero price needs a rate for both currencies, and currency 4 has 0 in this table.
        QVERIFY(!lossPerUnit(30, 4, 50, 1, rates)); // euro has no rate here
    }

    // A counted model partly, its whole remaining stock in a second line (row deleted), a
    // serial model one serial per line: sales rows at price 0, stock value, serials, and the
    // loss in the model's currency also where the stock row's currency differs.
    void scrapPosting() {
        vt::TestBases bases(vt::currentBackend());
        auto db = openChain(bases);
        // An existing Pech row for the same shop, currency and day, so the leva loss must be added
        // to its 5.0.
        db->insert("Pech", {{"ShopID", 1}, {"Pech", 5.0}, {"ValID", 1}, {"Date", QDate(2026, 3, 9)}});
        const QDate day(2026, 3, 9);
        const ScrapRequest request{
            day,
            7,
            {{.modelId = 1, .count = 3, .currencyId = 1},
             {.modelId = 3, .count = 1, .currencyId = 1, .serNo = "S1", .sis = "сис", .num = 4},
             {.modelId = 1, .count = 1, .currencyId = 1},
             {.modelId = 2, .count = 2, .currencyId = 2}}};
        // Four lines of scrapping must go through at least 12 statements.
        QVERIFY(vt::sweepFailures(*db, [&] { postScrapping(*db, request); }) >= 12);
        // Model 1's 3 + 1 units take all 4 in stock, so its row is deleted.
        QVERIFY(stock(*db, 1, 1).isEmpty());
        QCOMPARE(stock(*db, 2, 1).value("Count").toInt(), 2);
        QCOMPARE(stock(*db, 1, 3).value("Count").toInt(), 1);
        // Scrapping stamps the stock row's LastSale with the posting day.
        QCOMPARE(stock(*db, 1, 3).value("LastSale").toDate(), day);
        QCOMPARE(stock(*db, 1, 2).value("Count").toInt(), 1);
        QCOMPARE(shopValue(*db, 1, 1), 300.0); // 640 − 4 × 10 − 300
        QCOMPARE(shopValue(*db, 1, 2), 7.5);   // 22.5 − 2 × 7.5
        QCOMPARE(db->select("Serials").size(), 1);
        QCOMPARE(db->select("Serials").first().value("SerNo").toString(), QStringLiteral("S2"));

        const auto sales = db->select("Sales", {}, {"IDSales"});
        // One Sales row is written per line, and ordering by IDSales keeps the request's line
        // order.
        QCOMPARE(sales.size(), 4);
        for (const QSqlRecord& s : sales) {
            QCOMPARE(s.value("Price").toDouble(), 0.0);
            QCOMPARE(s.value("memo").toString(), QStringLiteral("Бракуване"));
            QVERIFY(!s.value("Payed").toBool());
            QVERIFY(s.isNull("Sum"));
            QCOMPARE(s.value("ShopID").toInt(), 1);
            QCOMPARE(s.value("UserID").toInt(), 7);
            QCOMPARE(s.value("Data").toDate(), day);
        }
        // Row 1 is the serial line and carries its serial and Num.
        QCOMPARE(sales.at(1).value("SerNo").toString(), QStringLiteral("S1"));
        QCOMPARE(sales.at(1).value("Num").toInt(), 4);
        QCOMPARE(sales.at(3).value("ValuteID").toInt(), 2);
        QCOMPARE(sales.at(3).value("count").toInt(), 2);

        // Leva: 5 − 4 × 6 − 50 on the existing row; dollars: −2 × 3 on a new row.
        const auto pech = [&](int cur) {
            return db->first("Pech", store::Where::eq({{"ShopID", 1}, {"ValID", cur}, {"Date", day}}));
        };
        // Model 1's mid price of 6 over 4 units gives −24, and model 3's serial unit −50: 5 − 24 −
        // 50 = −69.
        QCOMPARE(pech(1)->value("Pech").toDouble(), -69.0);
        // Model 2's 2 units at a mid price of 3 give −6 on a new dollar row, which makes two Pech
        // rows in total.
        QCOMPARE(pech(2)->value("Pech").toDouble(), -6.0);
        QCOMPARE(db->select("Pech").size(), 2);
        // Scrapping books no cash, turnover or payment rows.
        QVERIFY(db->select("Kasa").isEmpty() && db->select("Oborot").isEmpty() &&
                db->select("Payments").isEmpty());
        verifyLedgers(*db);
    }

    // A stock row in another currency than the model's: the loss is booked in the model's.
    // A list the stock no longer covers writes nothing.
    void scrapOtherCurrencyAndShortStock() {
        vt::TestBases bases(vt::currentBackend());
        auto db = openChain(bases);
        // The model now keeps its mid price in currency 2, while its stock row stays in currency
        // 1.
        db->update("Model", {{"ValID", 2}, {"MidPrice", 2.5}}, store::Where::eq({{"IDmodel", 1}}));
        QVERIFY_THROWS_NO_EXCEPTION(
            postScrapping(*db, {kNow.date(), 7, {{.modelId = 1, .count = 2, .currencyId = 1}}}));
        const auto row = db->first("Pech", store::Where::eq({{"ValID", 2}}));
        QVERIFY(row);
        // Two units at price 0 against a mid price of 2.5 give −5, booked under currency 2.
        QVERIFY(qAbs(row->value("Pech").toDouble() + 5.0) < 1e-4);
        // 640 − 2 × 10 leaves 620 in the stock row's own currency.
        QCOMPARE(shopValue(*db, 1, 1), 620.0);

        const QStringList before = vt::snapshot(*db);
        QCOMPARE(vt::refusalOf([&] {
                     // Only 2 units remain, so a line of 3 is refused as stock changed.
                     postScrapping(*db, {kNow.date(), 7, {{.modelId = 1, .count = 3, .currencyId = 1}}});
                 }),
                 scraptext::kStockChanged);
        QCOMPARE(vt::refusalOf([&] {
                     // The valid first line is not written alone, because the unknown serial S9
                     // refuses the whole list.
                     postScrapping(*db, {kNow.date(),
                                         7,
                                         {{.modelId = 1, .count = 1, .currencyId = 1},
                                          {.modelId = 3, .count = 1, .currencyId = 1, .serNo = "S9"}}});
                 }),
                 scraptext::kStockChanged);
        QCOMPARE(vt::snapshot(*db), before);
        verifyLedgers(*db);
    }
};

VELORA_TEST_MAIN(TestStockPostings)
#include "tst_stockpostings.moc"
