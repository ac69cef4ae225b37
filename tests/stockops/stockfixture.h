/*
 * Shared helpers for the stock-operation suites: a fixed moment, readers for a shop's value in one
 * currency, for a stock row and for a model row, and openChain, which opens test bases and fills
 * them with the chain described above it. A test calls openChain first, runs an operation, then
 * reads the results back through these helpers; vt::verifyLedgers is brought into the same
 * namespace for those suites.
 */
#pragma once
// The small chain the stock-operation suites share.
#include "finance/ledgercheck.h"
#include "support/postingsweep.h"
#include "support/testenv.h"

#include <QDateTime>
#include <QTest>

namespace sf {

// The fixed moment openChain dates its exchange rates with, so those rates apply on that day.
inline const QDateTime kNow(QDate(2026, 3, 10), QTime(11, 20, 0));

inline double shopValue(store::Database& db, int shop, int currency) {
    // The currency id becomes the column name, since Shops keeps one value column per currency
    // ("1", "2" as openChain writes them); the shop id is bound as a parameter.
    return db.scalar(QStringLiteral("select {%1} from {Shops} where {ID} = ?").arg(currency), {shop})
        .toDouble();
}

inline QSqlRecord stock(store::Database& db, int shop, int model) {
    // With no matching row an empty QSqlRecord comes back, so its values read as invalid rather
    // than the call failing.
    return db.first("Stocks", store::Where::eq({{"IDshop", shop}, {"IDmodel", model}}))
        .value_or(QSqlRecord());
}

inline QSqlRecord model(store::Database& db, int id) {
    // The model must exist: the located record is dereferenced without a check.
    return *db.locate("Model", {{"IDmodel", id}});
}

using vt::verifyLedgers;

// The warehouse (shop 1) and Варна (shop 2); leva, dollars (rate 2) and euro active; three
// models; stock values that match the stock rows.
//   model 1 "Телевизори Орион T-100": warehouse 4 × 10 лв, Варна 2 × 11 лв; MidPrice 6 лв
//   model 2 "Телевизори Вега A-1":    warehouse 3 × 7.50 USD (P1 5.375, P2 6.125); MidPrice 3 USD
//   model 3 "Перални Орион P-7":      warehouse 2 × 300 лв with serials S1, S2; MidPrice 50 лв
// Suppliers А (delivered model 1 at 10 лв in January, 12 лв in March), Б (model 3 at 150 USD)
// and one who delivered nothing.
inline std::unique_ptr<store::Database> openChain(const vt::TestBases& bases) {
    auto db = bases.open();
    db->insert("Art", {{"Artikul", "Телевизори"}});
    db->insert("Art", {{"Artikul", "Перални"}});
    db->insert("Marka", {{"Marka", "Орион"}});
    db->insert("Marka", {{"Marka", "Вега"}});
    db->update("Currency", {{"Active", true}}, store::Where{"{IDcur} in (2, 4)", {}});
    // Rate columns are named by currency id: leva 1.0 and dollars 2.0, the rate of 2 the comment
    // above gives.
    db->insert("ValCourse", {{"Date", kNow.date()}, {"1", 1.0}, {"2", 2.0}, {"4", 1.95583}});
    db->insert("Shops", {{"ID", 2}, {"Name", "Варна"}, {"Active", true}, {"1", 22.0}});
    // These values match the stock rows: leva 4 × 10 + 2 × 300 = 640, dollars 3 × 7.50 = 22.5;
    // Варна's 22 is 2 × 11.
    db->update("Shops", {{"1", 640.0}, {"2", 22.5}}, store::Where::eq({{"ID", 1}}));
    db->insert("Model", {{"IDmarka", 1},
                         {"IDart", 1},
                         {"Model", "T-100"},
                         {"Active", true},
                         {"MidPrice", 6.0},
                         {"ValID", 1},
                         {"Barkod", "3800000000017"}});
    db->insert(
        "Model",
        {{"IDmarka", 2}, {"IDart", 1}, {"Model", "A-1"}, {"Active", true}, {"MidPrice", 3.0}, {"ValID", 2}});
    db->insert(
        "Model",
        {{"IDmarka", 1}, {"IDart", 2}, {"Model", "P-7"}, {"Active", true}, {"MidPrice", 50.0}, {"ValID", 1}});
    db->insert("Stocks", {{"IDmodel", 1},
                          {"IDshop", 1},
                          {"Count", 4},
                          {"Price1", 8.0},
                          {"Price2", 9.0},
                          {"Price3", 10.0},
                          {"CurrencyID", 1}});
    db->insert("Stocks", {{"IDmodel", 1}, {"IDshop", 2}, {"Count", 2}, {"Price3", 11.0}, {"CurrencyID", 1}});
    db->insert("Stocks", {{"IDmodel", 2},
                          {"IDshop", 1},
                          {"Count", 3},
                          {"Price1", 5.375},
                          {"Price2", 6.125},
                          {"Price3", 7.5},
                          {"CurrencyID", 2}});
    db->insert("Stocks", {{"IDmodel", 3}, {"IDshop", 1}, {"Count", 2}, {"Price3", 300.0}, {"CurrencyID", 1}});
    // IDArt holds the model id here: two serials for model 3, matching its stock count of 2.
    db->insert("Serials", {{"IDshop", 1}, {"IDArt", 3}, {"SerNo", "S1"}, {"Sis", "сис"}, {"Num", 4}});
    db->insert("Serials", {{"IDshop", 1}, {"IDArt", 3}, {"SerNo", "S2"}});
    db->insert("clerks", {{"ID", 7}, {"Name", "Иван Петров"}, {"Active", true}});
    db->insert("Delivers", {{"ID", 1}, {"Name", "Доставчик А"}, {"Active", true}});
    db->insert("Delivers", {{"ID", 2}, {"Name", "Доставчик Б"}, {"Active", true}});
    db->insert("Delivers", {{"ID", 3}, {"Name", "Без доставки"}, {"Active", true}});
    db->insert("Dostavka", {{"DostID", 1},
                            {"IDmodel", 1},
                            {"Price", 12.0},
                            {"ValuteID", 1},
                            {"count", 2},
                            {"Data", QDate(2026, 3, 2)},
                            {"ShopID", 1}});
    // Supplier А's January delivery is inserted after the March one, so the insertion order is not
    // the date order.
    db->insert("Dostavka", {{"DostID", 1},
                            {"IDmodel", 1},
                            {"Price", 10.0},
                            {"ValuteID", 1},
                            {"count", 4},
                            {"Data", QDate(2026, 1, 15)},
                            {"ShopID", 1}});
    db->insert("Dostavka", {{"DostID", 2},
                            {"IDmodel", 3},
                            {"Price", 150.0},
                            {"ValuteID", 2},
                            {"count", 2},
                            {"Data", QDate(2026, 2, 1)},
                            {"ShopID", 2}});
    return db;
}

} // namespace sf
