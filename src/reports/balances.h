#pragma once
#include "core/money.h"
#include "reports/reportquery.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace store {
class Database;
}

// The value of each shop's stock per currency (at selling or at delivery prices) and the open
// accounts of the dealers and the suppliers, each converted to leva at the newest rates row.
namespace reports {

namespace balancetext {
inline const QString kSaleTitle = QStringLiteral("Салда в магазините по продажни цени");
inline const QString kDostTitle = QStringLiteral("Салда в магазините по доставни цени");
inline const QString kDebtsTitle = QStringLiteral("Oбщи задължения към доставчици и на клиенти"); // Latin O
inline const QString kSaleProgress = QStringLiteral("Изчисляване на салдата по продажни цени");
inline const QString kDostProgress = QStringLiteral("Изчисляване на салдата по доставни цени");
inline const QString kDealersProgress = QStringLiteral("Изчисляване на задълженията на дилъри");
inline const QString kSuppliersProgress = QStringLiteral("Изчисляване на задълженията към доставчици");
inline const QString kDealers = QStringLiteral("Дилъри");
inline const QString kSuppliers = QStringLiteral("Достaвчици"); // Latin a
} // namespace balancetext

inline const QString kBalanceFormat = QStringLiteral("# ##0.00");

enum class StockPrices { Selling, Delivery };

// How a long computation reports: `start` with its caption and number of items, then `at`
// with the number done so far (either may be empty).
struct ComputeProgress {
    std::function<void(const QString& caption, int count)> start{};
    std::function<void(int done)> at{};
};

// The rates of the newest ValCourse row by currency ID (a missing or broken rate reads 0);
// nothing when the table has no row.
std::optional<core::PerCurrency> newestRates(store::Database& db);

// The amounts rounded to cents, and their sum converted to leva at `rates` rounded to cents
// (0 without rates).
core::PerCurrency centsOf(const core::PerCurrency& amounts);
double convertedSum(const core::PerCurrency& amounts, const std::optional<core::PerCurrency>& rates);

// One shop's stock value: one row per shop with at least one stock row.
struct ShopBalance {
    int shopId = 0;
    QString shop;
    core::PerCurrency amounts; // rounded to cents
    double suma = 0.0;
};

// The statement the balances read, one row per stock row: IDshop, the currency ID, the price
// and the count (Price3 and the stock row's currency; or the model's MidPrice and ValID).
ReportQuery stockValueQuery(StockPrices prices);
// The balances of every shop, ordered by shop name; the progress counts the stock rows.
QList<ShopBalance> shopBalances(store::Database& db, StockPrices prices,
                                const ComputeProgress& progress = {});

// One partner's open account: taken on credit less paid, per currency.
struct PartnerDebt {
    QString type; // balancetext::kDealers or kSuppliers
    QString name;
    core::PerCurrency amounts; // rounded to cents
    double suma = 0.0;
};

// The dealers' accounts (PayDeal), then the suppliers' (Payments), each by name; a partner
// whose converted sum is 0.00 is left out. The progress counts the partners of each kind.
QList<PartnerDebt> partnerDebts(store::Database& db, const ComputeProgress& progress = {});

} // namespace reports
