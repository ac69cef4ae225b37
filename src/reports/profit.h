#pragma once
#include "reports/reportquery.h"

#include <QDate>
#include <QString>

// The profit of the sales per shop, day and currency as the sales recorded it (Pech).
namespace reports {

namespace profittext {
inline const QString kTitle = QStringLiteral("Справка печалби");
inline const QString kAllShops = QStringLiteral("Всички магзини");
inline const QString kSumFormat = QStringLiteral("Сума=# ##0.00");
inline const QString kHtmlName = QStringLiteral("Pechalba.htm");
inline const QString kExcelName = QStringLiteral("Pechalba.xlsx");
} // namespace profittext

// The profit rows dated from `from` to `to` (both inclusive) of one shop, or of every shop
// when `shopId` is 0: ShopID, Shop (its name), Date, Pech, ValID and Val (the currency code).
ReportQuery profitQuery(const QDate& from, const QDate& to, int shopId);

} // namespace reports
