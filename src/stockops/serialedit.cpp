/*
 * Starts and ends the editing of one stock row's serial numbers: beginSerialEdit takes the shop
 * lock row first and reads the stock count and the serials only once it holds it, and finish gives
 * the lock row back.
 */
#include "stockops/serialedit.h"

#include "stockops/browse.h"

namespace stockops {

bool shopIsRemote(store::Database& db, int shopId) {
    const auto row = db.locate(QStringLiteral("Shops"), {{QStringLiteral("ID"), shopId}});
    // A shop with no Shops row counts as not remote.
    return row && row->value(QStringLiteral("Away")).toBool();
}

void SerialEditSession::finish() {
    if (lock) lock->release();
    // Dropping the guard after the release makes locked() true from here on, so a finished session
    // cannot pass for a held one.
    lock.reset();
}

SerialEditSession beginSerialEdit(store::Database& db, int shopId, int modelId) {
    SerialEditSession s;
    s.shopId = shopId;
    s.modelId = modelId;
    s.lock = std::make_unique<store::ShopLockGuard>(db, shopId);
    // Returned with count 0 and no serials; the guard stays in the session unacquired, so locked()
    // reports true.
    if (!s.lock->acquired()) return s;
    const auto stock = db.locate(QStringLiteral("Stocks"),
                                 {{QStringLiteral("IDmodel"), modelId}, {QStringLiteral("IDshop"), shopId}});
    // A stock row that is gone reads as a count of 0.
    s.stockCount = stock ? stock->value(QStringLiteral("Count")).toInt() : 0;
    for (const QSqlRecord& r : serialsOf(db, shopId, modelId))
        s.existing << r.value(QStringLiteral("SerNo")).toString();
    return s;
}

} // namespace stockops
