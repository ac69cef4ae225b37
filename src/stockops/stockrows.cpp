/*
 * Holds the two write steps that take goods out of a shop. Both find their row by the shop and
 * model key. On a miss they return false instead of throwing, which leaves it to the calling
 * posting to decide whether the miss refuses the whole posting.
 */
#include "stockops/stockrows.h"

#include "store/database.h"

namespace stockops {

bool takeFromStock(store::Database& db, int shopId, int modelId, int count,
                   const std::optional<QDate>& lastSale) {
    const store::Where key =
        store::Where::eq({{QStringLiteral("IDmodel"), modelId}, {QStringLiteral("IDshop"), shopId}});
    const auto row = db.first(QStringLiteral("Stocks"), key);
    if (!row) return false;
    // For example, Count 3 and count 3 leave 0, so the row is deleted and LastSale is not written.
    // Count 2 and count 3 leave −1, so the call returns false and nothing is written.
    const int left = row->value(QStringLiteral("Count")).toInt() - count;
    if (left < 0) return false;
    if (left == 0) {
        db.remove(QStringLiteral("Stocks"), key);
        return true;
    }
    store::Values values{{QStringLiteral("Count"), left}};
    // Without a date the row's LastSale keeps its old value.
    if (lastSale) values << std::pair{QStringLiteral("LastSale"), QVariant(*lastSale)};
    db.update(QStringLiteral("Stocks"), values, key);
    return true;
}

bool removeSerial(store::Database& db, int shopId, int modelId, const QString& serNo) {
    // The Serials table keys the model as IDArt, not IDmodel as Stocks does.
    return db.removeOne(QStringLiteral("Serials"), store::Where::eq({{QStringLiteral("IDshop"), shopId},
                                                                     {QStringLiteral("IDArt"), modelId},
                                                                     {QStringLiteral("SerNo"), serNo}}));
}

} // namespace stockops
