/*
 * Tests the stockops browsing queries and the serial-edit session on each backend, over a small
 * fixture of articles, brands, models, stock, serials, sales and deliveries. Each test opens fresh
 * bases, fills them with fixture(), then checks the rows the stockops functions return, their
 * order and the names they join in, and the shop lock a serial-edit session takes and gives back.
 * Several rows are inserted out of order so that the expected order proves the queries sort.
 */
#include "stockops/browse.h"
#include "stockops/serialedit.h"
#include "support/testenv.h"

using namespace stockops;

class TestBrowse : public QObject {
    Q_OBJECT

    // Two articles, two brands, three models; stock of model 1 in two shops.
    static void fixture(store::Database& db) {
        db.insert("Art", {{"Artikul", "Телевизори"}});
        db.insert("Art", {{"Artikul", "Перални"}});
        db.insert("Marka", {{"Marka", "Орион"}});
        db.insert("Marka", {{"Marka", "Вега"}});
        // Inserted without an ID; the tests address Варна as shop 2.
        db.insert("Shops", {{"Name", "Варна"}, {"Active", true}});
        // Currency 2 is the one the checks below read as "USD".
        db.update("Currency", {{"Active", true}}, store::Where::eq({{"IDcur", 2}}));
        db.insert("Model", {{"IDmarka", 1},
                            {"IDart", 1},
                            {"Model", "T-100"},
                            {"Active", true},
                            {"ValID", 2},
                            {"Opis", "Описание"},
                            {"Barkod", "3800000000017"}});
        db.insert("Model", {{"IDmarka", 2}, {"IDart", 1}, {"Model", "A-1"}, {"Active", true}});
        // The only inactive model, which activeNomenclature must leave out.
        db.insert("Model", {{"IDmarka", 1}, {"IDart", 2}, {"Model", "P-7"}, {"Active", false}});
        db.insert("Stocks",
                  {{"IDmodel", 1}, {"IDshop", 2}, {"Count", 2}, {"Price3", 100.0}, {"CurrencyID", 2}});
        db.insert("Stocks",
                  {{"IDmodel", 1}, {"IDshop", 1}, {"Count", 5}, {"Price3", 90.0}, {"CurrencyID", 1}});
        // B2 goes in before A1, so the A1, B2 order read back proves the serials are sorted.
        db.insert("Serials", {{"IDshop", 2}, {"IDArt", 1}, {"SerNo", "B2"}});
        db.insert("Serials", {{"IDshop", 2}, {"IDArt", 1}, {"SerNo", "A1"}});
        db.insert("Serials", {{"IDshop", 1}, {"IDArt", 1}, {"SerNo", "C3"}});
        db.insert("Sales", {{"IDModel", 1},
                            {"Price", 95.0},
                            {"ValuteID", 1},
                            {"count", 1},
                            {"Data", QDate(2026, 1, 5)},
                            {"ShopID", 1}});
        db.insert("Sales", {{"IDModel", 1},
                            {"Price", 99.0},
                            {"ValuteID", 1},
                            {"count", 2},
                            {"Data", QDate(2026, 3, 5)},
                            {"ShopID", 2}});
        db.insert("Dostavka", {{"IDmodel", 1},
                               {"Price", 60.0},
                               {"ValuteID", 2},
                               {"count", 7},
                               {"Data", QDate(2025, 12, 1)},
                               {"ShopID", 1}});
    }

private Q_SLOTS:
    void initTestCase_data() { vt::addBackendRows(); }

    // Editing the serials of a stock row: the shop's lock row is taken and the row's count
    // and serials read; a shop another workstation holds is refused before anything is read.
    void serialEditSession() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        fixture(*db);
        // shopIsRemote follows the Away flag: false until the update sets it on shop 2.
        QVERIFY(!shopIsRemote(*db, 1));
        db->update("Shops", {{"Away", true}}, store::Where::eq({{"ID", 2}}));
        QVERIFY(shopIsRemote(*db, 2));
        {
            // The session reads shop 2's stock count for model 1 and its serials in sorted order,
            // and takes the shop's lock row.
            SerialEditSession s = beginSerialEdit(*db, 2, 1);
            QVERIFY(!s.locked());
            QCOMPARE(s.stockCount, 2);
            QCOMPARE(s.existing, (QStringList{"A1", "B2"}));
            QVERIFY(store::isShopLocked(*db, 2));
            // A second connection stands for another workstation: its session reports locked and
            // reads no serials.
            auto other = bases.open();
            SerialEditSession second = beginSerialEdit(*other, 2, 1);
            QVERIFY(second.locked());
            QVERIFY(second.existing.isEmpty());
            s.finish();
            QVERIFY(!store::isShopLocked(*db, 2));
        }
        // The lock goes with the session also without finish().
        {
            // This session is never finished; leaving the scope alone must free shop 1's lock.
            SerialEditSession s = beginSerialEdit(*db, 1, 1);
            QVERIFY(!s.locked());
        }
        QVERIFY(!store::isShopLocked(*db, 1));
    }

    void nomenclatureWithNames() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        fixture(*db);
        // Rows are sorted by brand name: Вега comes before Орион.
        const auto rows = activeNomenclature(*db);
        QCOMPARE(rows.size(), 2);                                           // the inactive model is left out
        QCOMPARE(rows[0].value("Model").toString(), QStringLiteral("A-1")); // Вега before Орион
        QCOMPARE(rows[0].value("Marka").toString(), QStringLiteral("Вега"));
        QCOMPARE(rows[1].value("Art").toString(), QStringLiteral("Телевизори"));
        QCOMPARE(rows[1].value("Valute").toString(), QStringLiteral("USD"));
        QCOMPARE(rows[1].value("Barkod").toString(), QStringLiteral("3800000000017"));
        QCOMPARE(modelOpis(*db, 1), QStringLiteral("Описание"));
        QCOMPARE(nomenclatureRow(*db, 3).value("Art").toString(), QStringLiteral("Перални"));
    }

    void stockSerialsAndHistory() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        fixture(*db);
        // Варна's row comes first and the warehouse's row, with count 5, second; the currency name
        // is joined in from CurrencyID.
        const auto stock = stockOfModel(*db, 1);
        QCOMPARE(stock.size(), 2);
        QCOMPARE(stock[0].value("Shop").toString(), QStringLiteral("Варна"));
        QCOMPARE(stock[0].value("Val").toString(), QStringLiteral("USD"));
        QCOMPARE(stock[1].value("Count").toInt(), 5);
        QVERIFY(stockOfModel(*db, 2).isEmpty());
        // Shop 2's serials for model 1 only; C3 belongs to shop 1.
        const auto serials = serialsOf(*db, 2, 1);
        QCOMPARE(serials.size(), 2);
        QCOMPARE(serials[0].value("SerNo").toString(), QStringLiteral("A1"));
        const auto sales = salesHistory(*db, 1);
        QCOMPARE(sales.size(), 2);
        // Newest first, so the later sale, made in Варна, leads.
        QCOMPARE(sales[0].value("Data").toDate(), QDate(2026, 3, 5)); // newest first
        QCOMPARE(sales[0].value("Shop").toString(), QStringLiteral("Варна"));
        const auto dost = deliveryHistory(*db, 1);
        QCOMPARE(dost.size(), 1);
        QCOMPARE(dost[0].value("Val").toString(), QStringLiteral("USD"));
        QCOMPARE(dost[0].value("Count").toInt(), 7);
    }

    void deactivation() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        fixture(*db);
        // Model 1 has stock and stays active, so the active count is still two; model 2 has none
        // and goes; an unknown id gives NotFound.
        QCOMPARE(deactivateModel(*db, 1), DeactivateResult::HasStock);
        QCOMPARE(activeNomenclature(*db).size(), 2);
        QCOMPARE(deactivateModel(*db, 2), DeactivateResult::Deactivated);
        QCOMPARE(activeNomenclature(*db).size(), 1);
        QCOMPARE(deactivateModel(*db, 99), DeactivateResult::NotFound);
    }
};

VELORA_TEST_MAIN(TestBrowse)
#include "tst_browse.moc"
