/*
 * Holds the SQL text of the main window's reads and runs each through store::Database, returning
 * rows, plain value rows, a scalar or a single record. The brace-wrapped names are passed to
 * Database as written, and each "?" is bound from the value list passed beside the query. The
 * nomenclature select is shared: activeNomenclature appends a filter on Active and an ordering,
 * while nomenclatureRow filters on one model with no Active condition. deactivateModel is the only
 * write; it checks stock and updates the model inside one db.post call.
 */
#include "stockops/browse.h"

namespace stockops {

namespace {
// Left joins keep a model whose article, brand or currency row is missing; its Art, Marka or
// Valute is then null.
const QString kNomenclatureSelect = QStringLiteral(
    "select m.{IDmodel}, m.{Barkod}, a.{Artikul} as {Art}, b.{Marka} as {Marka}, m.{Model}, m.{Note}, "
    "m.{MidPrice}, m.{ValID}, c.{Currency} as {Valute}, m.{IDart}, m.{IDmarka}, m.{Active} "
    "from {Model} m left join {Art} a on a.{IDart} = m.{IDart} "
    "left join {Marka} b on b.{IDmarka} = m.{IDmarka} "
    "left join {Currency} c on c.{IDcur} = m.{ValID}");
} // namespace

namespace sql {
// The single "?" is the Active flag; both callers below bind true.
QString activeNomenclature() {
    return kNomenclatureSelect +
           QStringLiteral(" where m.{Active} = ? order by a.{Artikul}, b.{Marka}, m.{Model}");
}
// Sorting by IDshop after the shop name keeps shops with equal or null names in a fixed order.
QString stockOfModel() {
    return QStringLiteral(
        "select s.{Id}, s.{IDmodel}, s.{IDshop}, h.{Name} as {Shop}, s.{Count}, s.{Price3}, "
        "s.{Price1}, s.{Price2}, s.{CurrencyID}, c.{Currency} as {Val}, s.{LastSale} "
        "from {Stocks} s left join {Shops} h on h.{ID} = s.{IDshop} "
        "left join {Currency} c on c.{IDcur} = s.{CurrencyID} "
        "where s.{IDmodel} = ? order by h.{Name}, s.{IDshop}");
}
QString serialsOf() {
    return QStringLiteral("select {SerNo}, {Sis}, {Num}, {Note} from {Serials} "
                          "where {IDshop} = ? and {IDArt} = ? order by {SerNo}");
}
QString modelOpis() {
    return QStringLiteral("select {Opis} from {Model} where {IDmodel} = ?");
}
} // namespace sql

QList<QSqlRecord> activeNomenclature(store::Database& db) {
    return db.rows(sql::activeNomenclature(), {true});
}

store::Database::ValueRows activeNomenclatureValues(store::Database& db) {
    return db.valueRows(sql::activeNomenclature(), {true});
}

QSqlRecord nomenclatureRow(store::Database& db, int modelId) {
    // The same select as the active list, so the record has the same columns; with no matching
    // model the empty QSqlRecord is returned.
    const auto rows = db.rows(kNomenclatureSelect + QStringLiteral(" where m.{IDmodel} = ?"), {modelId});
    return rows.isEmpty() ? QSqlRecord() : rows.first();
}

QString modelOpis(store::Database& db, int modelId) {
    // A null description converts to an empty string through QVariant::toString.
    return db.scalar(sql::modelOpis(), {modelId}).toString();
}

QList<QSqlRecord> stockOfModel(store::Database& db, int modelId) {
    return db.rows(sql::stockOfModel(), {modelId});
}

QList<QSqlRecord> stockOfShop(store::Database& db, int shopId) {
    // The inner join on Model drops stock rows whose model no longer exists; IDmodel closes the
    // ordering so models with equal names keep a stable order.
    return db.rows(
        QStringLiteral("select s.{IDmodel}, s.{Count}, s.{Price1}, s.{Price2}, s.{Price3}, s.{CurrencyID}, "
                       "m.{Barkod}, a.{Artikul} as {Art}, b.{Marka} as {Marka}, m.{Model}, m.{Note} "
                       "from {Stocks} s join {Model} m on m.{IDmodel} = s.{IDmodel} "
                       "left join {Art} a on a.{IDart} = m.{IDart} "
                       "left join {Marka} b on b.{IDmarka} = m.{IDmarka} "
                       "where s.{IDshop} = ? order by a.{Artikul}, b.{Marka}, m.{Model}, s.{IDmodel}"),
        {shopId});
}

bool hasStock(store::Database& db, int modelId) {
    // Counts stock rows in any shop regardless of their Count, so a row holding 0 pieces still
    // makes this true and blocks deactivation.
    return db.scalar(QStringLiteral("select count(*) from {Stocks} where {IDmodel} = ?"), {modelId}).toInt() >
           0;
}

QList<QSqlRecord> serialsOf(store::Database& db, int shopId, int modelId) {
    return db.rows(sql::serialsOf(), {shopId, modelId});
}

QList<QSqlRecord> salesHistory(store::Database& db, int modelId) {
    // Rows sharing a date are ordered by IDSales descending.
    return db.rows(QStringLiteral("select s.{Data}, s.{Price}, c.{Currency} as {Val}, s.{count} as {Count}, "
                                  "h.{Name} as {Shop} from {Sales} s "
                                  "left join {Shops} h on h.{ID} = s.{ShopID} "
                                  "left join {Currency} c on c.{IDcur} = s.{ValuteID} "
                                  "where s.{IDModel} = ? order by s.{Data} desc, s.{IDSales} desc"),
                   {modelId});
}

QList<QSqlRecord> deliveryHistory(store::Database& db, int modelId) {
    // Same shape as the sales history, with ties on a date ordered by No descending.
    return db.rows(QStringLiteral("select d.{Data}, d.{Price}, c.{Currency} as {Val}, d.{count} as {Count}, "
                                  "h.{Name} as {Shop} from {Dostavka} d "
                                  "left join {Shops} h on h.{ID} = d.{ShopID} "
                                  "left join {Currency} c on c.{IDcur} = d.{ValuteID} "
                                  "where d.{IDmodel} = ? order by d.{Data} desc, d.{No} desc"),
                   {modelId});
}

DeactivateResult deactivateModel(store::Database& db, int modelId) {
    // The stock check and the update run in the same post call. When no Model row has this id,
    // update reports 0 changed rows and NotFound is returned, e.g. an id already deleted.
    return db.post([&] {
        if (hasStock(db, modelId)) return DeactivateResult::HasStock;
        const int changed = db.update(QStringLiteral("Model"), {{QStringLiteral("Active"), false}},
                                      store::Where::eq({{QStringLiteral("IDmodel"), modelId}}));
        return changed > 0 ? DeactivateResult::Deactivated : DeactivateResult::NotFound;
    });
}

} // namespace stockops
