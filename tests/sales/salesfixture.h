#pragma once
// A central warehouse with goods to sell: leva, USD (rate 2.0) and EUR (rate 1.9558)
// active, three models with their stock in shop 1 and a serial model.
//   model 1  "A1": 3 units, Price3 20 in USD (2), average 4.00 USD
//   model 2  "B2": 2 units, Price3 10 in leva, Price1 6 / Price2 8, average 5.00 leva
//   model 3  "C3": 2 units with serials "SN-1", "SN-2", Price3 50 in leva, average 30.00 leva
#include "sales/basket.h"
#include "store/database.h"

#include <QDate>

namespace vt {

inline void seedSales(store::Database& db, const QDate& rateDate) {
    db.update("Currency", {{"Active", true}}, store::Where{"{IDcur} in (2, 4)", {}});
    db.insert("ValCourse", {{"Date", rateDate}, {"1", 1.0}, {"2", 2.0}, {"4", 1.9558}});
    db.insert("Art", {{"Artikul", "Телефони"}});
    db.insert("Marka", {{"Marka", "ВЕГА"}});
    const struct {
        const char* name;
        double mid;
        int val;
        const char* code;
    } models[] = {{"A1", 4.0, 2, "111"}, {"B2", 5.0, 1, "222"}, {"C3", 30.0, 1, "333"}};
    for (const auto& m : models)
        db.insert("Model", {{"IDart", 1},
                            {"IDmarka", 1},
                            {"Model", m.name},
                            {"Active", true},
                            {"MidPrice", m.mid},
                            {"ValID", m.val},
                            {"Barkod", m.code}});
    db.insert("Stocks", {{"IDmodel", 1},
                         {"IDshop", 1},
                         {"Count", 3},
                         {"Price1", 18.0},
                         {"Price2", 19.0},
                         {"Price3", 20.0},
                         {"CurrencyID", 2}});
    db.insert("Stocks", {{"IDmodel", 2},
                         {"IDshop", 1},
                         {"Count", 2},
                         {"Price1", 6.0},
                         {"Price2", 8.0},
                         {"Price3", 10.0},
                         {"CurrencyID", 1}});
    db.insert("Stocks", {{"IDmodel", 3}, {"IDshop", 1}, {"Count", 2}, {"Price3", 50.0}, {"CurrencyID", 1}});
    for (const char* s : {"SN-1", "SN-2"})
        db.insert("Serials", {{"IDshop", 1}, {"IDArt", 3}, {"SerNo", s}, {"Note", "гар."}});
    db.update("Shops", {{"1", 120.0}, {"2", 60.0}}, store::Where::eq({{"ID", 1}}));
}

inline sales::BasketLine saleLine(int model, int count, double price, int val, const QString& serial = {}) {
    sales::BasketLine l;
    l.modelId = model;
    l.count = count;
    l.price = price;
    l.valId = val;
    l.sum = sales::lineSum(price, count);
    l.serNo = serial;
    l.art = QStringLiteral("Телефони");
    l.marka = QStringLiteral("ВЕГА");
    l.model = QStringLiteral("M%1").arg(model);
    return l;
}

} // namespace vt
