#pragma once
#include "sales/basket.h"

#include <QDate>
#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace store {
class Database;
}

// Closing a sale: the basket becomes Sales rows, the stock and its serials go down, the
// shop's stock value, the day's profit and turnover and the cash of the shop follow. One
// posting: it lands whole or not at all.
namespace sales {

namespace saletext {
inline const QString kStocksLocked = QStringLiteral(
    "В момента друг потребител работи с базата данни за наличностите\rМоля, изчакайте и опитайте "
    "отново след няколко минути");
inline const QString kAskClose = QStringLiteral("Желаете ли да приключите текущата продажба?");
inline const QString kClosingProgress = QStringLiteral("Запис на справки за продажбата");
inline const QString kCashNotePrefix = QStringLiteral("Приход от продажби oт ");
// Refusals of the closing when another workstation sold the goods meanwhile.
inline const QString kStockGone =
    QStringLiteral("Наличността на %1 %2 %3 е само %4 бр.\rДруг потребител е продал от нея междувременно.\r"
                   "Продажбата не е записана.");
inline const QString kSerialGone = QStringLiteral("Сериен номер %1 (%2 %3 %4) вече не е в наличност.\r"
                                                  "Продажбата не е записана.");
} // namespace saletext

struct Sale {
    int shopId = kSellingShop;
    QDate date;     // the sale date: Sales, LastSale, profit and turnover
    int userId = 0; // the logged-in clerk
    QList<BasketLine> lines;
    // A sale financed by a leasing company: its ID and the contract number go on every
    // Sales row (0: none).
    int creditorId = 0;
    QString leasDog{};
};

struct ClosingResult {
    core::PerCurrency taken; // cash taken per currency
};

// Runs the closing as one posting. The stock rows and serials are read again inside it: a
// count that another workstation has sold meanwhile, or a serial no longer there, refuses
// the closing (store::Refusal, kStockGone or kSerialGone) with nothing written. A line whose
// count, price or sum is not positive (or not a finite amount within store::check's bound),
// an unknown currency or a date outside store::check's years is refused the same way, as by
// postSaleGoods. An empty sale writes nothing.
ClosingResult closeSale(store::Database& db, const Sale& sale);

// The goods part of a closing, inside the caller's posting: the stock and serials checked
// again, the Sales rows, the stock, the serials, the shop's stock value, the day's profit
// and turnover. Refuses (store::Refusal) as closeSale() does, else returns the amounts of
// the lines per currency. A posting that takes the money its own way (the direct sale)
// builds on it.
struct SaleGoodsResult {
    core::PerCurrency totals; // the lines' sums per currency
};
SaleGoodsResult postSaleGoods(store::Database& db, const Sale& sale);

// Profit of one unit, in the model's currency: price − average when both are in one
// currency, else (price × rate(line) − average × rate(model)) / rate(model).
double unitProfit(double price, int lineCurrency, double midPrice, int modelCurrency,
                  const store::Rates& rates);

} // namespace sales
