/*
 * Serves the return of one unit to a supplier. anySupplier and suppliersOfModel fill the supplier
 * choice, and lastDeliveryPrice gives the amount to credit. returnToSupplier takes the Payments
 * table lock before its posting. Inside the shop-keyed posting it checks again the shop lock, the
 * delivery, the stock and the serial. Only then does it delete the serial, lower the stock by one
 * and append the credit row, whose balance it returns.
 */
#include "stockops/supplierreturn.h"

#include "finance/ledgers.h"
#include "stockops/browse.h"
#include "stockops/stockrows.h"
#include "store/database.h"
#include "store/locks.h"

namespace stockops {

namespace returntext {
QString confirmation(const QString& shopName, const QString& supplierName) {
    return QStringLiteral("ВНИМАНИЕ: При връщане на избрания артикул от магазин ") + shopName +
           QStringLiteral(
               "\rще се извършат следните операции: \r  1. Ще се намали наличността в магазина\r  2. Ще "
               "бъде изтрит избрания сериен номер, ако има такъв\r  3. Ще се намали задължението на фирмата "
               "към доставчик ") +
           supplierName + QStringLiteral("\r\rЖелаете ли да продължите?");
}
} // namespace returntext

bool anySupplier(store::Database& db) {
    // True as soon as Delivers holds any row, whatever the model.
    return db.scalar(QStringLiteral("select count(*) from {Delivers}")).toInt() > 0;
}

QList<SupplierChoice> suppliersOfModel(store::Database& db, int modelId) {
    QList<SupplierChoice> out;
    // Deliveries of any shop count; a supplier listed in Delivers with no Dostavka row of the
    // model is left out.
    for (const QSqlRecord& r :
         db.rows(QStringLiteral("select {ID}, {Name} from {Delivers} where {ID} in "
                                "(select {DostID} from {Dostavka} where {IDmodel} = ?) order by {ID}"),
                 {modelId}))
        out << SupplierChoice{r.value(0).toInt(), r.value(1).toString()};
    return out;
}

std::optional<DeliveryPrice> lastDeliveryPrice(store::Database& db, int modelId, int supplierId) {
    // Two deliveries on the same date are told apart by No: the higher one wins.
    const auto rows = db.rows(
        QStringLiteral("select {Data}, {Price}, {ValuteID} from {Dostavka} "
                       "where {IDmodel} = ? and {DostID} = ? order by {Data} desc, {No} desc limit 1"),
        {modelId, supplierId});
    // No delivery of the model by this supplier gives an empty result rather than a zero price.
    if (rows.isEmpty()) return std::nullopt;
    return DeliveryPrice{rows.first().value(0).toDate(), rows.first().value(1).toDouble(),
                         rows.first().value(2).toInt()};
}

ReturnResult returnToSupplier(store::Database& db, const ReturnRequest& q) {
    // The account's running balance is read and extended under the supplier accounts' lock,
    // as every writer of supplier accounts does.
    const auto paymentsLock = store::TableWriteLock::tryAcquire(db, QStringLiteral("Payments"));
    if (!paymentsLock) throw store::Refusal(returntext::kPaymentsLocked, returntext::kPaymentsField);
    return db.post(store::PostKeys{{store::HotShopBooks, q.shopId}}, [&]() -> ReturnResult {
        // A sale or scrapping open on the shop counts on its stock: the return waits for it.
        if (store::isShopLocked(db, q.shopId)) throw store::Refusal(store::kShopLockedText);
        const auto price = lastDeliveryPrice(db, q.modelId, q.supplierId);
        if (!price) throw store::Refusal(returntext::kNoDelivery, returntext::kSupplierField);
        const QVariant count =
            db.scalar(QStringLiteral("select {Count} from {Stocks} where {IDmodel} = ? and {IDshop} = ?"),
                      {q.modelId, q.shopId});
        // A null count means the stock row no longer exists; a count below 1 is refused in the
        // same way.
        if (count.isNull() || count.toInt() < 1)
            throw store::Refusal(returntext::kStockGone, returntext::kCountField);
        // The serial goes first, so a serial that is gone refuses the return before the stock row
        // is touched.
        if (!q.serNo.isEmpty() && !removeSerial(db, q.shopId, q.modelId, q.serNo))
            throw store::Refusal(returntext::kSerialGone, returntext::kSerialField);
        // Its result is not checked: the count was read as at least 1 in this same posting, so
        // lowering it by 1 cannot fall short.
        takeFromStock(db, q.shopId, q.modelId, 1, std::nullopt);
        const QSqlRecord nom = nomenclatureRow(db, q.modelId);
        const QString note = QStringLiteral("Върната стока ") + nom.value(QStringLiteral("Art")).toString() +
                             QLatin1Char(' ') + nom.value(QStringLiteral("Marka")).toString() +
                             QLatin1Char(' ') + nom.value(QStringLiteral("Model")).toString();
        ReturnResult r{*price};
        // Only the paid side is set, from the last delivery's price and currency. The stock value
        // and the average price are not touched.
        r.balance = finance::appendAccount(db, {.supplierId = q.supplierId,
                                                .currencyId = price->currencyId,
                                                .paid = price->price,
                                                .note = note});
        return r;
    });
}

} // namespace stockops
