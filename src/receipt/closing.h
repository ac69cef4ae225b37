#pragma once
#include "finance/ledgers.h"
#include "receipt/delivery.h"
#include "receipt/inpfact.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace store {
class Database;
class TableWriteLock;
} // namespace store

// Closing a delivery: the whole list becomes stock, average prices, the stock value, the
// delivery register, the serial history and the serials, and (for a purchase) the supplier's
// account rows and an optional cash payout, all in one posting.
namespace receipt {

namespace closetext {
inline const QString kStocksLocked = QStringLiteral(
    "В момента друг потребител работи с базите данни с наличности\rМоля, изчакайте и опитайте отново "
    "след няколко минути");
inline const QString kPaymentsLocked = QStringLiteral(
    "В момента друг потребител работи с базите данни с плащанията към доставчиците\rМоля, изчакайте и "
    "опитайте отново след няколко минути");
inline const QString kFromDelivery = QStringLiteral("От доставка");
inline const QString kPayment = QStringLiteral("Плащане на доставка");
inline const QString kCashNote = QStringLiteral("Плащане доставка към ");
// Refusals of the posting (nothing is written, the delivery stays open).
inline const QString kNoRate = QStringLiteral("Няма въведен курс на %1 за %2.\rДоставката не е записана.");
inline const QString kNoModel =
    QStringLiteral("Артикулът %1 вече не е в номенклатурата.\rИзтрийте го от доставката и опитайте отново.");
inline const QString kSerialTaken = QStringLiteral(
    "Серийният номер %1 на %2 вече е в наличност.\rПоправете серийните номера и опитайте отново.");
} // namespace closetext

// The write locks held while a delivery is closed: the stock table's, then the supplier
// payments'. `refusal` holds the message when either is held by another workstation (then
// neither is held here).
struct ClosingLocks {
    std::unique_ptr<store::TableWriteLock> stocks;
    std::unique_ptr<store::TableWriteLock> payments;
    std::optional<QString> refusal;
    ~ClosingLocks();
};
std::unique_ptr<ClosingLocks> takeClosingLocks(store::Database& db);

struct ClosingInput {
    DeliveryHeader header;
    DeliveryList list;
    bool payNow = false; // "Плащане на доставката"; always false for an initial loading
    bool withSerials = true; // the serial-numbers option
    bool invoice = false;    // the lines are handed over to an input invoice
    int userId = 0;          // the logged-in clerk
};

struct ClosingResult {
    QList<int> deliveryRows;         // Dostavka No of each line, in list order
    finance::CurrencyTotals totals;  // the delivery's amount per currency (a purchase only)
    QList<InvoiceLine> invoiceLines; // with `invoice`: the lines in leva
};

// Posts the delivery. A rate that is needed and missing (kNoRate), a model gone from the
// nomenclature (kNoModel), a serial that reached the stock meanwhile (kSerialTaken) and a
// list that checkDelivery() refuses are refused (store::Refusal) with nothing written. `progress` is
// told the number of lines done (from 0 again when the store runs the posting anew).
ClosingResult closeDelivery(store::Database& db, const ClosingInput& in,
                            const std::function<void(int done)>& progress = {});

// The new average delivery price of a model holding `average` in `averageCurrency` with
// `stockTotal` units in all shops, after `count` units arrive at `price` in `currency`.
// Converting an average held in another currency needs `rateOf`; it is asked only when the
// conversion matters (stock to weigh); nullopt means the rate is missing.
struct AveragePrice {
    double midPrice = 0;
    int currency = 0;
    std::optional<int> missingRate; // the currency whose rate was needed and missing
};
AveragePrice averagePrice(const QVariant& average, const QVariant& averageCurrency, double stockTotal,
                          double price, int currency, int count,
                          const std::function<std::optional<double>(int)>& rateOf);

} // namespace receipt
