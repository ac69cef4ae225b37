/*
 * Builds the financial summary. Four grouped sums over a period (sales, deliveries, other income
 * and expenses) are each read into totals per shop. Each active shop, taken in ID order, then gets
 * four rows in that order. Deliveries and expenses get a minus sign and sales and income a plus,
 * each rounded to cents per currency.
 */
#include "reports/summary.h"

#include "store/database.h"

#include <QHash>
#include <QSqlQuery>
#include <cmath>

namespace reports {

namespace {

double finiteOrZero(const QVariant& v) {
    const double d = v.toDouble();
    return std::isfinite(d) ? d : 0.0;
}

// The sums of a statement's rows by shop (and currency, when the statement gives one).
QHash<int, core::PerCurrency> sumsByShop(store::Database& db, const ReportQuery& q, bool byCurrency) {
    QHash<int, core::PerCurrency> out;
    // Column positions follow summaryQueries(): with currency a row is shop, currency, sum;
    // without it, shop and sum, and the sum is booked to the home currency.
    db.eachRow(q.sql, q.params, {}, [&](const QSqlQuery& r) {
        if (byCurrency)
            out[r.value(0).toInt()].add(r.value(1).toInt(), finiteOrZero(r.value(2)));
        else
            out[r.value(0).toInt()].add(core::kHomeCurrency, finiteOrZero(r.value(1)));
    });
    return out;
}

core::PerCurrency signedCents(const core::PerCurrency& amounts, double sign) {
    core::PerCurrency out;
    for (int c : core::currencyIds())
        out.set(c, core::roundMoney(sign * amounts[c]) + 0.0);
    return out;
}

} // namespace

QList<ReportQuery> summaryQueries(const QDate& from, const QDate& to) {
    return {
        {QStringLiteral("select {ShopID}, {ValuteID}, sum({Sum}) from {Sales}"
                        " where {Data} >= ? and {Data} <= ? group by {ShopID}, {ValuteID}"),
         {from, to}},
        {QStringLiteral("select {ShopID}, {ValuteID}, sum({Price} * {count}) from {Dostavka}"
                        " where {Data} >= ? and {Data} <= ? group by {ShopID}, {ValuteID}"),
         {from, to}},
        {QStringLiteral(
             "select {ShopID}, sum({Sum}) from {Prihod} where {Date} >= ? and {Date} <= ? group by {ShopID}"),
         {from, to}},
        {QStringLiteral("select {ShopID}, sum({Sum}) from {Expenses} where {Date} >= ? and {Date} <= ? group "
                        "by {ShopID}"),
         {from, to}}};
}

QList<SummaryRow> financialSummary(store::Database& db, const QDate& from, const QDate& to) {
    const QList<ReportQuery> q = summaryQueries(from, to);
    // The statements are taken by position, so summaryQueries() must keep the order sales,
    // deliveries, income, expenses.
    const auto sales = sumsByShop(db, q.at(0), true);
    const auto deliveries = sumsByShop(db, q.at(1), true);
    const auto income = sumsByShop(db, q.at(2), false);
    const auto expenses = sumsByShop(db, q.at(3), false);
    QList<SummaryRow> out;
    const QList<QVariantList> shops =
        db.valueRows(QStringLiteral("select {ID}, {Name} from {Shops} where {Active} = ? order by {ID}"),
                     {true})
            .rows;
    for (const QVariantList& s : shops) {
        const int id = s.value(0).toInt();
        const QString name = s.value(1).toString();
        // A shop missing from a sum gets an empty PerCurrency from value(), so every active shop
        // gets all four rows. The last field is true only for the income and expenses rows.
        out << SummaryRow{id, name, summarytext::kSales, signedCents(sales.value(id), 1), false}
            << SummaryRow{id, name, summarytext::kDeliveries, signedCents(deliveries.value(id), -1), false}
            << SummaryRow{id, name, summarytext::kOtherIncome, signedCents(income.value(id), 1), true}
            << SummaryRow{id, name, summarytext::kOtherExpenses, signedCents(expenses.value(id), -1), true};
    }
    return out;
}

} // namespace reports
