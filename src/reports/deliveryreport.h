#pragma once
#include "reports/stockreport.h"

#include <QDate>
#include <QStringList>

// The delivery report: the delivery rows of a period with the names they show and the first
// serial number received with each, and the serial numbers of one delivery row.
namespace reports {

namespace dosttext {
inline const QString kTitle = QStringLiteral("Справка на доставки");
inline const QString kStatus =
    QStringLiteral("  F1 - помощ; Търсене: Ctrl+Enter - следващ запис; Shift+Enter - предишен запис");
inline const QString kPreparing = QStringLiteral("Зареждане на данни, моля изчакайте ...");
} // namespace dosttext

// The rows of Dostavka dated from `from` to `to` (both included): No, DostID, IDmodel, Price,
// ValuteID, count, Data, ShopID, UserID, Payed, Sum (Price x count), Dost (the supplier),
// Shop, User, Val (the currency's code), Artikul, Marka, Model, Barcode, and SerNo and Note
// of the row's first received serial number (the smallest of those recorded with the row's
// number and model).
ReportQuery deliveryQuery(store::Database& db, const QDate& from, const QDate& to);

// The serial numbers received with a delivery row, in order.
QStringList deliverySerials(store::Database& db, int deliveryNo, int modelId);

} // namespace reports
