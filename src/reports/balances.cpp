/*
 * Builds two balance reports: for each shop the value of its stock, priced either by the stock
 * row's Price3 or by the model's MidPrice, and for each dealer and then each supplier the sum
 * taken minus the sum paid from its account table. Amounts are kept per currency, rounded to
 * cents, and turned into one sum with the newest row of rates, which gives 0 when there is no
 * rates row. The progress callbacks are optional; Counter throttles them to about kProgressSteps
 * reports per run.
 */
#include "reports/balances.h"

#include "store/database.h"

#include <QHash>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>

namespace reports {

namespace {

// The progress is told (and repainted) about this many times over a run.
constexpr int kProgressSteps = 50;

double finiteOrZero(const QVariant& v) {
    const double d = v.toDouble();
    // NaN and infinity count as 0 so one bad value cannot spoil a whole sum.
    return std::isfinite(d) ? d : 0.0;
}

// A cent amount without the sign of a negative zero.
double cents(double x) {
    // Adding 0.0 turns a rounded -0.0 into +0.0.
    return core::roundMoney(x) + 0.0;
}

struct Counter {
    const ComputeProgress& progress;
    int done = 0;
    int count = 0;
    int every = 1;
    void start(const QString& caption, int n) {
        done = 0;
        count = n;
        // For example, n = 1000 gives every = 20, so 20, 40, …, 1000 are reported; for n below 100
        // every step is reported.
        every = std::max(1, n / kProgressSteps);
        if (progress.start) progress.start(caption, n);
    }
    void step() {
        ++done;
        // done == count also reports the last step when n is not a multiple of every.
        if (progress.at && (done % every == 0 || done == count)) progress.at(done);
    }
};

// The sums taken and paid of each partner and currency of an account table.
QHash<int, core::PerCurrency> accountBalances(store::Database& db, const QString& table) {
    QHash<int, core::PerCurrency> out;
    const QString sql =
        QStringLiteral(
            "select {DostID}, {ValID}, sum({Vzel}), sum({Dal}) from {%1} group by {DostID}, {ValID}")
            .arg(table);
    db.eachRow(sql, {}, {}, [&out](const QSqlQuery& q) {
        // One amount per partner and currency: Vzel minus Dal.
        out[q.value(0).toInt()].add(q.value(1).toInt(), finiteOrZero(q.value(2)) - finiteOrZero(q.value(3)));
    });
    return out;
}

} // namespace

std::optional<core::PerCurrency> newestRates(store::Database& db) {
    const QList<QSqlRecord> last =
        db.rows(QStringLiteral("select * from {ValCourse} order by {Date} desc limit 1"));
    // No rates row gives nullopt, and convertedSum then returns 0.
    if (last.isEmpty()) return std::nullopt;
    core::PerCurrency rates;
    for (int c : core::currencyIds())
        rates.set(c, finiteOrZero(last.first().value(QString::number(c))));
    return rates;
}

core::PerCurrency centsOf(const core::PerCurrency& amounts) {
    core::PerCurrency out;
    for (int c : core::currencyIds())
        out.set(c, cents(amounts[c]));
    return out;
}

double convertedSum(const core::PerCurrency& amounts, const std::optional<core::PerCurrency>& rates) {
    if (!rates) return 0.0;
    double sum = 0.0;
    for (int c : core::currencyIds())
        sum += cents(amounts[c]) * (*rates)[c];
    return cents(sum);
}

ReportQuery stockValueQuery(StockPrices prices) {
    if (prices == StockPrices::Selling)
        return {QStringLiteral("select {IDshop}, {CurrencyID}, {Price3}, {Count} from {Stocks}"), {}};
    // A stock row without a model gets nulls from the left join, so it adds 0 to currency 0.
    return {QStringLiteral("select s.{IDshop}, m.{ValID}, m.{MidPrice}, s.{Count} from {Stocks} s"
                           " left join {Model} m on m.{IDmodel} = s.{IDmodel}"),
            {}};
}

QList<ShopBalance> shopBalances(store::Database& db, StockPrices prices, const ComputeProgress& progress) {
    Counter counter{progress};
    // The count query runs only when a callback is set.
    if (progress.start || progress.at)
        counter.start(prices == StockPrices::Selling ? balancetext::kSaleProgress
                                                     : balancetext::kDostProgress,
                      db.scalar(QStringLiteral("select count(*) from {Stocks}")).toInt());
    // The shops in the order their first stock row comes.
    QHash<int, int> index;
    QList<ShopBalance> out;
    const ReportQuery q = stockValueQuery(prices);
    db.eachRow(q.sql, q.params, {}, [&](const QSqlQuery& r) {
        const int shop = r.value(0).toInt();
        auto it = index.constFind(shop);
        if (it == index.constEnd()) {
            it = index.insert(shop, int(out.size()));
            out.append(ShopBalance{.shopId = shop});
        }
        // Adds price times count to the shop's amount in that currency.
        out[*it].amounts.add(r.value(1).toInt(), finiteOrZero(r.value(2)) * r.value(3).toInt());
        counter.step();
    });
    QHash<int, QString> names;
    for (const QVariantList& s : db.valueRows(QStringLiteral("select {ID}, {Name} from {Shops}")).rows)
        names.insert(s.value(0).toInt(), s.value(1).toString());
    const std::optional<core::PerCurrency> rates = newestRates(db);
    for (ShopBalance& b : out) {
        // A shop missing from Shops gets an empty name and sorts first.
        b.shop = names.value(b.shopId);
        b.amounts = centsOf(b.amounts);
        b.suma = convertedSum(b.amounts, rates);
    }
    // Shops with equal names keep the order of their first stock row.
    std::stable_sort(out.begin(), out.end(),
                     [](const ShopBalance& a, const ShopBalance& b) { return a.shop < b.shop; });
    return out;
}

QList<PartnerDebt> partnerDebts(store::Database& db, const ComputeProgress& progress) {
    const std::optional<core::PerCurrency> rates = newestRates(db);
    const struct {
        const char* partners;
        const char* account;
        const QString& type;
        const QString& caption;
    } kinds[] = {{"Dealers", "PayDeal", balancetext::kDealers, balancetext::kDealersProgress},
                 {"Delivers", "Payments", balancetext::kSuppliers, balancetext::kSuppliersProgress}};
    QList<PartnerDebt> out;
    for (const auto& kind : kinds) {
        const QList<QVariantList> partners =
            db.valueRows(QStringLiteral("select {ID}, {Name} from {%1} order by {Name}")
                             .arg(QLatin1String(kind.partners)))
                .rows;
        // Summed once per table; a partner with no account rows gets an empty PerCurrency.
        const QHash<int, core::PerCurrency> accounts = accountBalances(db, QLatin1String(kind.account));
        Counter counter{progress};
        counter.start(kind.caption, int(partners.size()));
        for (const QVariantList& p : partners) {
            PartnerDebt d{.type = kind.type,
                          .name = p.value(1).toString(),
                          .amounts = centsOf(accounts.value(p.value(0).toInt()))};
            d.suma = convertedSum(d.amounts, rates);
            // Partners whose converted sum is 0 are left out; with no rates row, that is every
            // partner.
            if (d.suma != 0.0) out.append(d);
            counter.step();
        }
    }
    return out;
}

} // namespace reports
