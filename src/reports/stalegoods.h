#pragma once
#include "reports/reportquery.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>

namespace store {
class Database;
}

// The goods lying idle: stock rows whose model was last sold anywhere on or before a limit
// date and last delivered anywhere before it.
namespace reports {

namespace staletext {
inline const QString kTitle = QStringLiteral("Справка залежали стоки");
inline const QString kFrame = QStringLiteral("Cправка за непродаваните стоки  през последните"); // Latin C
inline const QString kChecking = QStringLiteral("Проверка на продажбите ...");
inline const QString kPrintTitle = QStringLiteral("Непродавани стоки");
inline const QString kPrintPeriod = QStringLiteral("през последните ");
inline const QString kCountFormat = QStringLiteral("Count is 0");
} // namespace staletext

// The three periods of the search: their captions and their days before today.
struct StalePeriod {
    QString caption;
    int days = 0;
};
const QList<StalePeriod>& stalePeriods(); // "1 месец" (30), "2 месеца" (60), "6 месеца" (180)
inline constexpr int kDefaultStalePeriod = 2; // "6 месеца"

// The limit date of a period: `today` less its days.
QDate staleLimit(const QDate& today, int days);

// One statement: the stock rows with LastSale on or before `limit`, joined to the latest
// sale (over all shops) and the latest delivery of their model; a row stays when that sale
// is on or before the limit and that delivery before it. Fields: Id (the stock row),
// idModel, IDshop, LastSale, LastDost, BarCode, Art, Marka, Model, Info.
ReportQuery staleGoodsQuery(const QDate& limit);
// How many stock rows the search looks at (LastSale on or before the limit).
ReportQuery staleCandidatesQuery(const QDate& limit);

} // namespace reports
