/*
 * Builds, without running it, the profit select over Pech with shop and currency names; the shop
 * ID is bound twice, so 0 turns the shop filter off.
 */
#include "reports/profit.h"

namespace reports {

ReportQuery profitQuery(const QDate& from, const QDate& to, int shopId) {
    return {QStringLiteral(
                "select p.{ShopID}, s.{Name} as {Shop}, p.{Date}, p.{Pech}, p.{ValID}, c.{Currency} as {Val}"
                " from {Pech} p left join {Shops} s on s.{ID} = p.{ShopID}"
                " left join {Currency} c on c.{IDcur} = p.{ValID}"
                " where p.{Date} >= ? and p.{Date} <= ? and (p.{ShopID} = ? or ? = 0)"),
            {from, to, shopId, shopId}};
}

} // namespace reports
