/*
 * Serves the stock and invoiced-stock lists. It chooses the shops a clerk may see, builds the two
 * list statements for the caller to run, reads serials and label descriptions directly, and writes
 * corrections to StocksFact. shopFilter is the clerk's bound shop (0: none) and limits both
 * visibleShops() and stockQuery(). The two writes check their input before posting and throw
 * store::Refusal; inside the posting, a row that no longer exists raises one too.
 */
#include "reports/stockreport.h"

#include <QHash>
#include <QSet>
#include <cmath>

namespace reports {

using store::Database;

// Active is bound as the value true; the ID tie-break keeps shops with the same name in a fixed
// order.
QList<ShopItem> visibleShops(Database& db, int shopFilter) {
    QString sql = QStringLiteral("select {ID}, {Name} from {Shops} where {Active} = ?");
    QVariantList params{true};
    if (shopFilter > 0) {
        sql += QStringLiteral(" and {ID} = ?");
        params << shopFilter;
    }
    sql += QStringLiteral(" order by {Name}, {ID}");
    QList<ShopItem> out;
    for (const QVariantList& r : db.valueRows(sql, params).rows)
        out << ShopItem{r.value(0).toInt(), r.value(1).toString()};
    return out;
}

ReportQuery stockQuery(Database& db, int shopId, int shopFilter, bool deliveryPrices) {
    Q_UNUSED(db);
    // Without delivery prices the two columns are still selected as null, so the column set and
    // order are the same in both modes.
    const QString prices = deliveryPrices
                               ? QStringLiteral("m.{MidPrice} as {DostPrice}, dv.{Currency} as {DostVal}")
                               : QStringLiteral("null as {DostPrice}, null as {DostVal}");
    QString sql =
        QStringLiteral(
            "select m.{Barkod} as {Barcode}, a.{Artikul}, b.{Marka}, m.{Model}, m.{Note} as {Info}, "
            "s.{Price3}, s.{Count}, s.{Price1}, s.{Price2}, v.{Currency} as {Valute}, ") +
        prices +
        QStringLiteral(", s.{IDmodel}, s.{IDshop}, s.{CurrencyID}, s.{Id} "
                       "from {Stocks} s "
                       "left join {Model} m on m.{IDmodel} = s.{IDmodel} "
                       "left join {Art} a on a.{IDart} = m.{IDart} "
                       "left join {Marka} b on b.{IDmarka} = m.{IDmarka} "
                       "left join {Currency} v on v.{IDcur} = s.{CurrencyID}");
    // The dv join is added only with delivery prices, because only then does the select refer to
    // dv.
    if (deliveryPrices) sql += QStringLiteral(" left join {Currency} dv on dv.{IDcur} = m.{ValID}");
    QVariantList params;
    // A chosen shop, else the clerk's own shop when he is bound to one: never a shop he may not see.
    const int shop = shopId > 0 ? shopId : shopFilter;
    if (shop > 0) {
        sql += QStringLiteral(" where s.{IDshop} = ?");
        params << shop;
        // Example: shopId 5 with shopFilter 3 binds 5 and 3, which no row can meet both, so the
        // list is empty. shopId 0 with shopFilter 3 binds only 3.
        if (shopFilter > 0 && shopId > 0 && shopId != shopFilter) {
            sql += QStringLiteral(" and s.{IDshop} = ?");
            params << shopFilter;
        }
    }
    return {sql, params};
}

QStringList stockSerials(Database& db, int shopId, int modelId) {
    QStringList out;
    // Serials keeps the model in its IDArt column, and modelId is bound to that column.
    for (const QVariantList& r :
         db.valueRows(
               QStringLiteral(
                   "select {SerNo} from {Serials} where {IDshop} = ? and {IDArt} = ? order by {SerNo}"),
               {shopId, modelId})
             .rows)
        out << r.value(0).toString();
    return out;
}

QList<printing::LabelRow> stockLabels(Database& db, const QList<StockLabelSource>& rows) {
    // The descriptions of the models, read in a few statements (never one per row).
    QList<int> models;
    QSet<int> seen;
    // Only rows with a positive count add models; `seen` keeps each model once, in order of first
    // appearance.
    for (const StockLabelSource& r : rows)
        if (r.count > 0 && !seen.contains(r.modelId)) {
            seen.insert(r.modelId);
            models << r.modelId;
        }
    QHash<int, QString> opis;
    // Models are read 400 placeholders at a time. The statement count is the number of models
    // divided by 400 and rounded up, so 950 models take 3 statements (400, 400, 150).
    constexpr int kChunk = 400;
    for (qsizetype at = 0; at < models.size(); at += kChunk) {
        const QList<int> part = models.mid(at, kChunk);
        QStringList marks;
        QVariantList params;
        for (int id : part) {
            marks << QStringLiteral("?");
            params << id;
        }
        const QString sql = QStringLiteral("select {IDmodel}, {Opis} from {Model} where {IDmodel} in (") +
                            marks.join(QLatin1Char(',')) + QLatin1Char(')');
        // A model with no Model row gets no entry, so opis.value() later yields an empty
        // description.
        for (const QVariantList& r : db.valueRows(sql, params).rows)
            opis.insert(r.value(0).toInt(), r.value(1).toString());
    }
    QList<printing::LabelRow> out;
    // Example: rows with counts 2, 0 and 1 give three labels: two copies for the first row and one
    // for the third.
    for (const StockLabelSource& r : rows) {
        if (r.count <= 0) continue;
        const printing::LabelRow label =
            printing::LabelRow::make(r.barkod, r.artikul, r.marka, r.model, r.info, opis.value(r.modelId));
        for (int i = 0; i < r.count; ++i)
            out << label;
    }
    return out;
}

ReportQuery invoicedStockQuery(Database& db, int shopId) {
    Q_UNUSED(db);
    // NoDDS is worked out in the select as Price / 1.2; the shop ID is always bound, so 0 matches
    // only rows whose IDShop is 0.
    return {
        QStringLiteral("select f.{ID}, f.{IDShop}, f.{IDArt}, a.{Artikul}, s.{Name} as {Shop}, f.{Stoka}, "
                       "f.{Count}, f.{Price}, f.{Price} / 1.2 as {NoDDS} "
                       "from {StocksFact} f "
                       "left join {Art} a on a.{IDart} = f.{IDArt} "
                       "left join {Shops} s on s.{ID} = f.{IDShop} "
                       "where f.{IDShop} = ?"),
        {shopId}};
}

void updateInvoicedStock(Database& db, int id, const QString& stoka, int count, double price) {
    // The checks run on the trimmed name, and the trimmed name is what gets stored; its length is
    // counted in QString characters against kStokaWidth (60).
    const QString name = stoka.trimmed();
    if (name.isEmpty()) throw store::Refusal(stocktext::kEmptyName, QStringLiteral("Stoka"));
    if (name.size() > kStokaWidth) throw store::Refusal(stocktext::kNameTooLong, QStringLiteral("Stoka"));
    if (count < 0) throw store::Refusal(stocktext::kNegativeCount, QStringLiteral("Count"));
    // isfinite() rejects NaN and infinities first; NaN < 0 is false, so the sign test alone would
    // let NaN through.
    if (!std::isfinite(price) || price < 0)
        throw store::Refusal(stocktext::kBadPrice, QStringLiteral("Price"));
    // The update runs inside post(). Zero changed rows means the row was deleted in the meantime,
    // and the Refusal thrown inside the posting reports that.
    db.post([&] {
        const int changed = db.update(QStringLiteral("StocksFact"),
                                      {{QStringLiteral("Stoka"), name},
                                       {QStringLiteral("Count"), count},
                                       {QStringLiteral("Price"), price}},
                                      store::Where::eq({{QStringLiteral("ID"), id}}));
        if (changed == 0) throw store::Refusal(stocktext::kRowGone);
    });
}

void deleteInvoicedStock(Database& db, const QList<int>& ids) {
    // An empty list returns without starting a posting.
    if (ids.isEmpty()) return;
    db.post([&] {
        // All deletions run in one posting; the first ID that removes nothing throws a Refusal and
        // ends the loop.
        for (int id : ids)
            if (db.remove(QStringLiteral("StocksFact"), store::Where::eq({{QStringLiteral("ID"), id}})) == 0)
                throw store::Refusal(stocktext::kRowGone);
    });
}

} // namespace reports
