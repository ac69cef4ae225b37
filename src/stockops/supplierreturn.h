#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace store {
class Database;
}

// Sending one unit of a stock row back to a supplier who delivered the model: the unit (and
// its serial) leave the stock, and the supplier's account is credited with the price of his
// last delivery of the model. The shop's stock value, the model's average price and the
// delivery history stay as they are.
namespace stockops {

namespace returntext {
inline const QString kNoSuppliers = QStringLiteral("Няма въведени доставчици!");
inline const QString kRemoteShop = QStringLiteral("Не може да върнете стока от отдалечен магазин!");
inline const QString kNoDeliverers = QStringLiteral("Няма данни за доставчици на тази стока!");
inline const QString kNoDelivery = QStringLiteral("Няма доставка на този артикул от избрания доставчик!");
inline const QString kOnlyOne = QStringLiteral("Ще бъде върнат само един брой от избрания артикул!");
inline const QString kPaymentsLocked = QStringLiteral(
    "В момента друг потребител работи с базите данни с плащанията към доставчиците\rМоля, изчакайте и "
    "опитайте отново след няколко минути");
inline const QString kStockGone = QStringLiteral("Няма наличност от избрания артикул в магазина!");
inline const QString kSerialGone = QStringLiteral("Не е намерен такъв сериен номер");
// The fields the refusals of a return name (store::Refusal::field()): the supplier accounts
// held elsewhere, the supplier's deliveries, the stock row's count, the serial number.
inline const QString kPaymentsField = QStringLiteral("Payments");
inline const QString kSupplierField = QStringLiteral("DostID");
inline const QString kCountField = QStringLiteral("Count");
inline const QString kSerialField = QStringLiteral("SerNo");
// The confirmation naming the shop and the supplier.
QString confirmation(const QString& shopName, const QString& supplierName);
} // namespace returntext

struct SupplierChoice {
    int id = 0;
    QString name;
};
bool anySupplier(store::Database& db);
// The suppliers with at least one delivery of the model, in any shop, by ID.
QList<SupplierChoice> suppliersOfModel(store::Database& db, int modelId);

struct DeliveryPrice {
    QDate date{};
    double price = 0;
    int currencyId = 1;
};
// The price of the supplier's latest delivery of the model (by date, then by entry).
std::optional<DeliveryPrice> lastDeliveryPrice(store::Database& db, int modelId, int supplierId);

struct ReturnRequest {
    int shopId = 0;
    int modelId = 0;
    int supplierId = 0;
    QString serNo{}; // empty when the stock row has no serials
};

struct ReturnResult {
    DeliveryPrice price{}; // what the supplier was credited
    double balance = 0;    // the supplier's balance in that currency afterwards
};

// The return as one posting: the serial deleted, the stock row's count lowered by 1 (the row
// deleted at 0), and a Payments row appended with Dal = the last delivery price and the new
// running balance, noted "Върната стока " with the model's article, brand and model.
// Refused (store::Refusal) with nothing written: the supplier accounts held by another
// workstation (kPaymentsLocked, naming kPaymentsField), the shop's lock row held by another
// (store::kShopLockedText), a supplier who never delivered the model (kNoDelivery, naming
// kSupplierField), a stock row without a unit (kStockGone, naming kCountField) and a serial
// number no longer in the stock row (kSerialGone, naming kSerialField).
ReturnResult returnToSupplier(store::Database& db, const ReturnRequest& request);

} // namespace stockops
