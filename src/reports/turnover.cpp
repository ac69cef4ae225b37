/*
 * Builds the statements for the daily turnover and the exchange-rate list, and reads which
 * currencies are active. Both statements take their currency columns from currencyFields, so the
 * set of columns follows core::kCurrencyCount.
 */
#include "reports/turnover.h"

#include "core/money.h"
#include "store/database.h"

namespace reports {

namespace {

// Joins "table.{c}" for each currency number from `first` to kCurrencyCount. For example, table
// "r" with first 2 and a count of 3 gives "r.{2}, r.{3}".
QString currencyFields(const char* table, int first) {
    QStringList out;
    for (int c = first; c <= core::kCurrencyCount; ++c)
        out << QStringLiteral("%1.{%2}").arg(QLatin1String(table)).arg(c);
    return out.join(QStringLiteral(", "));
}

} // namespace

ReportQuery turnoverQuery(const QDate& from, const QDate& to) {
    return {QStringLiteral("select o.{Id}, o.{IDshop}, s.{Name} as {Shop}, o.{Date}, ") +
                currencyFields("o", 1) +
                QStringLiteral(" from {Oborot} o left join {Shops} s on s.{ID} = o.{IDshop}"
                               " where o.{Date} >= ? and o.{Date} <= ?"),
            {from, to}};
}

ReportQuery ratesQuery() {
    // Starts at currency 2, so the leva column 1 is not selected from the rates table.
    return {QStringLiteral("select r.{Date}, ") + currencyFields("r", 2) +
                QStringLiteral(" from {ValCourse} r order by r.{Date} desc"),
            {}};
}

QList<bool> activeCurrencyFlags(store::Database& db) {
    QList<bool> flags(core::kCurrencyCount, false);
    for (const QVariantList& r :
         db.valueRows(QStringLiteral("select {IDcur}, {Active} from {Currency}")).rows) {
        const int id = r.value(0).toInt();
        // Ids outside the currency range are skipped. A duplicate id keeps the value of its last
        // row.
        if (core::isCurrencyId(id)) flags[id - 1] = r.value(1).toBool();
    }
    return flags;
}

} // namespace reports
