#pragma once
#include "core/money.h"
#include "reports/reportquery.h"

#include <QDate>
#include <QList>
#include <QString>

namespace store {
class Database;
}

// The general financial summary: per active shop, the period's sales income, delivery costs,
// other income and other expenses per currency, none converted.
namespace reports {

namespace summarytext {
inline const QString kTitle = QStringLiteral("Обща финасова справка");
inline const QString kComputing = QStringLiteral("Изчисляване на данни, моля изчакайте...");
inline const QString kSales = QStringLiteral("Приход от продажби");
inline const QString kDeliveries = QStringLiteral("Разход за доставки");
inline const QString kOtherIncome = QStringLiteral("Други приходи");
inline const QString kOtherExpenses = QStringLiteral("Други разходи");
} // namespace summarytext

struct SummaryRow {
    int shopId = 0;
    QString shop;
    QString type;
    core::PerCurrency amounts; // to the cent, costs negative
    bool homeOnly = false;     // the other income and expenses: leva only
};

// The statements of the summary, by shop (ShopID, then ValuteID where there is a currency, then
// the sum): the sales, the deliveries, the other income and the other expenses of the period.
QList<ReportQuery> summaryQueries(const QDate& from, const QDate& to);

// Four rows per active shop in ID order (sales, deliveries, other income, other expenses),
// dated from `from` to `to`, both inclusive; an idle shop's rows are zero.
QList<SummaryRow> financialSummary(store::Database& db, const QDate& from, const QDate& to);

} // namespace reports
