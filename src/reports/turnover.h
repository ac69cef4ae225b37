#pragma once
#include "reports/reportquery.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>

namespace store {
class Database;
}

// The daily turnover per shop and currency and the list of the daily exchange rates: their
// statements and the currency columns they show.
namespace reports {

namespace turnovertext {
inline const QString kTitle = QStringLiteral("Справка обороти");
inline const QString kRatesTitle = QStringLiteral("Справка за валутните курсове");
inline const QString kExportTitle = QStringLiteral("Експорт на справка обороти");
inline const QString kExportName = QStringLiteral("spravka_oboroti.xlsx");
} // namespace turnovertext

// Amounts of the turnover and the rates with their four decimals.
inline const QString kTurnoverFormat = QStringLiteral("# ##0.00");
inline const QString kRateFormat = QStringLiteral("# ##0.###0");

// The turnover rows with `Date` from `from` to `to`, both days inclusive: Id, IDshop, Shop
// (the shop's name), Date and the currency columns "1".."8".
ReportQuery turnoverQuery(const QDate& from, const QDate& to);
// Every rates row: Date and the columns "2".."8" (leva's column is always 1), newest first.
ReportQuery ratesQuery();

// For the currencies 1..8 (index 0 is currency 1) whether each is active; a currency
// without its row counts as inactive.
QList<bool> activeCurrencyFlags(store::Database& db);

} // namespace reports
