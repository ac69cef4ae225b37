#pragma once
#include <QDate>
#include <QString>
#include <optional>

namespace store {
class Database;
}

// Steps shared by the postings that take goods out of a shop (scrapping, returns); they run
// inside the caller's posting.
namespace stockops {

// Lowers the count of the stock row of (shop, model) by `count`, sets its LastSale when given,
// and deletes the row when nothing is left. False (and nothing written) when the row is
// missing or holds fewer units.
bool takeFromStock(store::Database& db, int shopId, int modelId, int count,
                   const std::optional<QDate>& lastSale);
// Deletes one serial of (shop, model); false when it is not there.
bool removeSerial(store::Database& db, int shopId, int modelId, const QString& serNo);

} // namespace stockops
