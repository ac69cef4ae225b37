// The emptying of tables: the rules of the list, what each item empties and resets, the
// refusal while another workstation is connected, a failure half way, and the imports of
// one shop.
#include "store/locks.h"
#include "support/postingsweep.h"
#include "support/testenv.h"
#include "support/workstation.h"
#include "system/tableclearing.h"

#include <QDate>
#include <QTime>

using namespace sys;
using store::Database;

namespace {

// The tables the list empties, each with one row in the fixture.
const QStringList kClearable = {
    "Art",     "Marka",   "Model",       "Stocks",  "StocksFact",  "Dostavka", "HistSerials", "Sales",
    "Moving",  "InFact",  "OpisInpFact", "OutFact", "OpisOutFact", "Pech",     "Expenses",    "Payments",
    "PayDeal", "Serials", "ValCourse",   "Oborot",  "Kasa",        "Prihod",
};
// Tables no item touches.
const QStringList kKept = {"Shops",   "Currency", "clerks",  "Delivers",
                           "Clients", "Dealers",  "Imports", "MyInfo"};

// Builds a check list of kClearItemCount entries, all off, with each given item index switched on;
// items({}) is the all-off list the "nothing" row uses, and a repeated index simply sets the same
// entry twice.
QList<bool> items(std::initializer_list<int> on) {
    QList<bool> list(kClearItemCount, false);
    for (int i : on)
        list[i] = true;
    return list;
}

// One row in a table: every field a plain value of its type, then the given ones.
void fillRow(Database& db, const QString& table, const store::Values& given = {}) {
    // Walks the table's field definitions in order and gathers one value per field, so the single
    // insert at the end carries every column the fixture chooses to write.
    const store::TableDef& def = db.tableDef(table);
    store::Values values;
    for (const store::FieldDef& f : def.fields) {
        // A value named in given takes precedence over the plain default for that field.
        auto it =
            std::find_if(given.cbegin(), given.cend(), [&](const auto& p) { return p.first == f.name; });
        if (it != given.cend()) {
            // A given null leaves the field out of the insert altogether; seed uses this for
            // Kasa's Nal, so that column is not written.
            if (!it->second.isNull()) values.append(*it);
            continue;
        }
        switch (f.type) {
        // Auto-increment fields are never written, so the store numbers the row itself.
        case store::FieldType::AutoInc:
            break;
        // Every integer field, ID-like columns included, reads 1 unless given.
        case store::FieldType::Integer:
            values.append({f.name, 1});
            break;
        case store::FieldType::Float:
            values.append({f.name, 0.0});
            break;
        case store::FieldType::Text:
        case store::FieldType::Memo:
            values.append({f.name, QStringLiteral("x")});
            break;
        case store::FieldType::Logical:
            values.append({f.name, false});
            break;
        case store::FieldType::Date:
            values.append({f.name, QDate(2026, 3, 2)});
            break;
        case store::FieldType::Time:
            values.append({f.name, QTime(10, 0)});
            break;
        }
    }
    // One insert per call, so every table filled this way gains exactly one row.
    db.insert(table, values);
}

// A shop with a stock value, a model with its averages, and one row in every table the list
// empties, in step with the ledgers; plus rows of the tables that must stay.
void seed(Database& db) {
    // The rows whose values the tests read back come first: MidPrice 12.5 and LastPrice 13.0 on
    // the model, a stock count of 2, one serial number and matching cash and payment sums.
    fillRow(db, "Art");
    fillRow(db, "Marka");
    fillRow(db, "Model", {{"MidPrice", 12.5}, {"LastPrice", 13.0}, {"Active", true}});
    fillRow(db, "Stocks", {{"Count", 2}, {"Price3", 20.0}, {"CurrencyID", 1}});
    fillRow(db, "Serials", {{"SerNo", "SN-1"}});
    fillRow(db, "Kasa", {{"InSum", 10.0}, {"Nal", QVariant()}});
    fillRow(db, "Payments", {{"Vzel", 10.0}, {"Natr", 10.0}});
    fillRow(db, "PayDeal", {{"Vzel", 10.0}, {"Natr", 10.0}});
    // Every clearable table still without a row then gets one plain row, and a table already
    // filled above gets nothing more, so each clearable table holds exactly one row; cascade
    // relies on this when it expects cleared to report 1.
    for (const QString& t : kClearable)
        if (!db.first(t, {})) fillRow(db, t);
    // Shop 1's value columns "1" and "2" are set to 40 and 5, and a second shop gets 7 in column
    // "1", so the Shops table holds two rows and three nonzero values that shopValue can read.
    db.update("Shops", {{"1", 40.0}, {"2", 5.0}}, store::Where::eq({{"ID", 1}}));
    db.insert("Shops", {{"ID", 2}, {"Name", "Магазин"}, {"Active", true}, {"1", 7.0}});
    // The kept tables get a row only when empty; clerks is given ID 1 explicitly.
    for (const QString& t : kKept)
        if (!db.first(t, {})) fillRow(db, t, t == "clerks" ? store::Values{{"ID", 1}} : store::Values{});
}

int count(Database& db, const QString& table) {
    return db.scalar(QStringLiteral("select count(*) from {%1}").arg(table)).toInt();
}

// Reads the Shops column named by the currency number for one shop; for example, shopValue(db, 1,
// 1) reads column "1" of shop 1, which seed sets to 40.0.
double shopValue(Database& db, int shop, int currency) {
    return db.scalar(QStringLiteral("select {%1} from {Shops} where {ID} = ?").arg(currency), {shop})
        .toDouble();
}

} // namespace

// Each slot runs once for every backend row that initTestCase_data adds.
class TestTableClearing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { vt::addBackendRows(); }

    // Each row gives the marks the user sets, the marks applyClearRules must return and the items
    // it must lock; for example, checking "Наличности" alone also checks Serials and locks it.
    void rules_data() {
        QTest::addColumn<QList<bool>>("checked");
        QTest::addColumn<QList<bool>>("expected");
        QTest::addColumn<QList<bool>>("locked");
        QTest::newRow("nothing") << items({}) << items({}) << items({});
        QTest::newRow("Артикули") << items({ItemArt})
                                  << items({ItemArt, ItemModel, ItemStocks, ItemStocksFact, ItemDostavka,
                                            ItemSales, ItemMoving, ItemSerials})
                                  << items({ItemModel, ItemStocks, ItemStocksFact, ItemDostavka, ItemSales,
                                            ItemMoving, ItemSerials});
        QTest::newRow("Марки")
            << items({ItemMarka})
            << items({ItemMarka, ItemModel, ItemStocks, ItemDostavka, ItemSales, ItemMoving, ItemSerials})
            << items({ItemModel, ItemStocks, ItemDostavka, ItemSales, ItemMoving, ItemSerials});
        QTest::newRow("Модели") << items({ItemModel})
                                << items({ItemModel, ItemStocks, ItemDostavka, ItemSales, ItemMoving,
                                          ItemSerials})
                                << items({ItemStocks, ItemDostavka, ItemSales, ItemMoving, ItemSerials});
        QTest::newRow("Наличности") << items({ItemStocks}) << items({ItemStocks, ItemSerials})
                                    << items({ItemSerials});
        // "Модели" unchecked again: what it held is released and keeps its mark.
        QTest::newRow("released") << items({ItemStocks, ItemDostavka, ItemSales, ItemMoving, ItemSerials})
                                  << items({ItemStocks, ItemDostavka, ItemSales, ItemMoving, ItemSerials})
                                  << items({ItemSerials});
        QTest::newRow("Доставки") << items({ItemDostavka}) << items({ItemDostavka}) << items({});
        QTest::newRow("Каса and Приходи")
            << items({ItemKasa, ItemPrihod}) << items({ItemKasa, ItemPrihod}) << items({});
    }
    void rules() {
        QFETCH(QList<bool>, checked);
        QFETCH(QList<bool>, expected);
        QFETCH(QList<bool>, locked);
        // Applies the rules to the marks as the user set them.
        const ClearList list = applyClearRules(checked);
        QCOMPARE(list.checked, expected);
        QCOMPARE(list.locked, locked);
        // The rules hold what they force: applying them again changes nothing.
        QCOMPARE(applyClearRules(list.checked), list);
    }

    // shopValuesZero says whether every seeded shop value ends at zero, and averagesZero whether
    // the surviving model's MidPrice and LastPrice are reset; for example, Доставки alone keeps
    // both while Stocks rows remain, whereas Доставки together with Наличности zeroes both.
    void cascade_data() {
        QTest::addColumn<QList<bool>>("checked");
        QTest::addColumn<QStringList>("emptied");
        QTest::addColumn<bool>("shopValuesZero");
        QTest::addColumn<bool>("averagesZero");
        QTest::newRow("Модели alone")
            << items({ItemModel})
            << QStringList{"Model", "Stocks", "Dostavka", "HistSerials", "Sales", "Moving", "Serials"} << true
            << false;
        QTest::newRow("Доставки while stock remains")
            << items({ItemDostavka}) << QStringList{"Dostavka", "HistSerials"} << false << false;
        QTest::newRow("Доставки with the stock")
            << items({ItemStocks, ItemDostavka})
            << QStringList{"Stocks", "Serials", "Dostavka", "HistSerials"} << true << true;
        QTest::newRow("Артикули") << items({ItemArt})
                                  << QStringList{"Art",         "Model", "Stocks", "StocksFact", "Dostavka",
                                                 "HistSerials", "Sales", "Moving", "Serials"}
                                  << true << false;
        QTest::newRow("Марки") << items({ItemMarka})
                               << QStringList{"Marka",       "Model", "Stocks", "Dostavka",
                                              "HistSerials", "Sales", "Moving", "Serials"}
                               << true << false;
        QTest::newRow("Наличности по фактури")
            << items({ItemStocksFact}) << QStringList{"StocksFact"} << false << false;
        QTest::newRow("Входящи фактури")
            << items({ItemInFact}) << QStringList{"InFact", "OpisInpFact"} << false << false;
        QTest::newRow("Изходящи фактури")
            << items({ItemOutFact}) << QStringList{"OutFact", "OpisOutFact"} << false << false;
        QTest::newRow("Транзакции и задължения")
            << items({ItemPayments}) << QStringList{"Payments", "PayDeal"} << false << false;
        QTest::newRow("the books") << items({ItemPech, ItemExpenses, ItemOborot, ItemKasa, ItemPrihod})
                                   << QStringList{"Pech", "Expenses", "Oborot", "Kasa", "Prihod"} << false
                                   << false;
        QTest::newRow("Продажби, курсове, серийни")
            << items({ItemSales, ItemValCourse, ItemSerials}) << QStringList{"Sales", "ValCourse", "Serials"}
            << false << false;
        QTest::newRow("Всички бази") << allItems().checked << kClearable << true << false;
    }
    void cascade() {
        QFETCH(QList<bool>, checked);
        QFETCH(QStringList, emptied);
        QFETCH(bool, shopValuesZero);
        QFETCH(bool, averagesZero);
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        QStringList captions;
        // The started callback records each caption as its step begins; the integer argument is
        // ignored.
        const ClearedRows cleared =
            clearTables(*db, checked, {.started = [&](const QString& c, int) { captions << c; }});
        // A clearable table must be empty exactly when the row lists it, so an item that empties
        // too much or too little fails here, naming the table.
        for (const QString& t : kClearable)
            QVERIFY2((count(*db, t) == 0) == emptied.contains(t), qPrintable(t));
        for (const QString& t : kKept)
            QVERIFY2(count(*db, t) > 0, qPrintable(t));
        QCOMPARE(count(*db, "Shops"), 2);
        // Each emptied table held the one seeded row, so its cleared count must be 1.
        for (const QString& t : emptied)
            QCOMPARE(cleared.value(t), 1);
        // True only when all three seeded values (40, 5 and 7) have reached zero; false means at
        // least one of them remains.
        QCOMPARE(shopValue(*db, 1, 1) == 0.0 && shopValue(*db, 1, 2) == 0.0 && shopValue(*db, 2, 1) == 0.0,
                 shopValuesZero);
        // The averages can only be read when the Model row survived the run.
        if (!emptied.contains("Model")) {
            const auto model = db->first("Model", {});
            QCOMPARE(model->value("MidPrice").toDouble(), averagesZero ? 0.0 : 12.5);
            QCOMPARE(model->value("LastPrice").toDouble(), averagesZero ? 0.0 : 13.0);
        }
        // The captions follow the list's order, one per table that held rows.
        if (emptied.contains("Stocks"))
            QVERIFY(captions.indexOf("Изтриване на НАЛИЧНОСТИТЕ В МАГАЗИНИТЕ") <
                    captions.indexOf("Изтриване на САЛДАТА В МАГАЗИНИТЕ"));
        QCOMPARE(captions.contains("Изтриване на СРЕДНО ПРЕТЕГЛЕНИ ЦЕНИ"), averagesZero);
        vt::verifyLedgers(*db);
    }

    // A run over empty tables empties nothing and says nothing of tables without rows.
    void emptyTables() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        QStringList captions;
        // Runs on a freshly opened base with nothing seeded, so Sales and Kasa hold no rows and no
        // caption may be reported.
        clearTables(*db, items({ItemSales, ItemKasa}),
                    {.started = [&](const QString& c, int) { captions << c; }});
        QVERIFY(captions.isEmpty());
    }

    void refusedWithSecondWorkstation() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        db->insert("Imports", {{"IdShop", 2}, {"ImpNo", 4}});
        // This workstation's own presence is registered for the rest of the test and must not
        // count as another.
        store::WorkstationPresence own(*db);
        // Alone: this workstation does not count itself.
        QCOMPARE(otherWorkstations(*db), 0);
        const QStringList before = vt::snapshot(*db);
        {
            vt::Workstation other(QStringLiteral("helper_store"), bases, {QStringLiteral("presence")});
            // The second workstation is only expected to be counted once it has answered "ready".
            QCOMPARE(other.answer(), QStringLiteral("ready"));
            QCOMPARE(otherWorkstations(*db), 1);
            // Both the full clearing and the imports clearing must refuse with kOthersConnected,
            // and the snapshot proves that nothing was changed.
            QCOMPARE(vt::refusalOf([&] { clearTables(*db, allItems().checked); }), kOthersConnected);
            QCOMPARE(vt::refusalOf([&] { clearImports(*db, 2); }), kOthersConnected);
            QCOMPARE(vt::snapshot(*db), before);
        }
        // Gone (killed, as a crash would end it): emptying works again.
        QTRY_COMPARE_WITH_TIMEOUT(otherWorkstations(*db), 0, 10000);
        clearTables(*db, items({ItemSales}));
        QCOMPARE(count(*db, "Sales"), 0);
    }

    void failureHalfWayLeavesEverything() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        // sweepFailures returns the number of statements the run issued; the full run must take
        // more statements than there are clearable tables.
        const int statements = vt::sweepFailures(*db, [&] { clearTables(*db, allItems().checked); });
        QVERIFY(statements > kClearable.size());
        // After the sweep the run has gone through, leaving every clearable table empty, shop 1's
        // value at zero and the ledgers consistent.
        for (const QString& t : kClearable)
            QCOMPARE(count(*db, t), 0);
        QCOMPARE(shopValue(*db, 1, 1), 0.0);
        vt::verifyLedgers(*db);
    }

    // Two shops of one name: only the chosen shop's imports go.
    void importsByShopId() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        db->insert("Shops", {{"ID", 2}, {"Name", "Варна"}, {"Active", true}});
        db->insert("Shops", {{"ID", 3}, {"Name", "Варна"}, {"Active", true}});
        // Shop 3, which shares its name with shop 2, gets two imports and shop 2 gets one, so
        // deleting by name instead of ID would show up in the counts.
        for (int shop : {2, 3, 3})
            db->insert("Imports", {{"IdShop", shop}, {"ImpNo", 1}});
        // clearImports returns the number of rows deleted: both rows of shop 3, leaving only shop
        // 2's row.
        QCOMPARE(clearImports(*db, 3), 2);
        QCOMPARE(count(*db, "Imports"), 1);
        QCOMPARE(db->first("Imports", {})->value("IdShop").toInt(), 2);
    }
};

VELORA_TEST_MAIN(TestTableClearing)
#include "tst_tableclearing.moc"
