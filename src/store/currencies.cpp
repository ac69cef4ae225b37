/*
 * Reads the Currency and ValCourse tables to decide which currencies a day's rates row needs, and
 * writes that row. ValCourse keeps one column per currency, named by the currency's ID as a
 * number, next to the Date column.
 */
#include "store/currencies.h"

#include "core/money.h"
#include "store/checks.h"
#include "store/database.h"

namespace store {

namespace {
const QString kValCourse = QStringLiteral("ValCourse");
const QString kDate = QStringLiteral("Date");
} // namespace

// Only rows whose Active flag is true, ordered by IDcur; each code is the row's Currency text.
QList<CurrencyInfo> activeCurrencies(store::Database& db) {
    QList<CurrencyInfo> list;
    for (const QSqlRecord& r : db.select(QStringLiteral("Currency"), {QStringLiteral("{Active} = ?"), {true}},
                                         {QStringLiteral("IDcur")}))
        list << CurrencyInfo{r.value(QStringLiteral("IDcur")).toInt(),
                             r.value(QStringLiteral("Currency")).toString()};
    return list;
}

QList<CurrencyInfo> rateCurrencies(store::Database& db) {
    QList<CurrencyInfo> list = activeCurrencies(db);
    // IDs outside what core::isCurrencyId accepts are dropped too, so they never become ValCourse
    // columns.
    list.removeIf(
        [](const CurrencyInfo& c) { return c.id == core::kHomeCurrency || !core::isCurrencyId(c.id); });
    return list;
}

bool ratesNeeded(store::Database& db) {
    // With only the home currency active there is nothing to convert.
    return activeCurrencies(db).size() > 1;
}

bool hasRatesRow(store::Database& db, const QDate& date) {
    return db.locate(kValCourse, {{kDate, date}}).has_value();
}

RateValues carriedOverRates(store::Database& db, const QList<CurrencyInfo>& currencies) {
    RateValues values;
    const QList<QSqlRecord> last =
        db.rows(QStringLiteral("select * from {ValCourse} order by {Date} desc limit 1"));
    // Only the newest row by Date counts; with none stored, every value below comes out empty.
    const std::optional<QSqlRecord> newest = last.isEmpty() ? std::nullopt : std::optional(last.first());
    for (const CurrencyInfo& c : currencies) {
        // A currency added after the newest row has a null column there and so starts empty.
        const QVariant v = newest ? newest->value(QString::number(c.id)) : QVariant();
        values << (v.isNull() ? std::nullopt : std::optional<double>(core::roundHalfEven(v.toDouble(), 4)));
    }
    return values;
}

bool ratesComplete(const RateValues& rates) {
    for (const auto& r : rates)
        if (!r || *r == 0.0) return false;
    return true;
}

StoreRatesStatus storeRates(store::Database& db, const QDate& date, const QList<CurrencyInfo>& currencies,
                            const RateValues& rates) {
    // A missing or zero rate returns Incomplete before the date is checked, so a bad date with an
    // empty rate is not refused.
    if (rates.size() != currencies.size() || !ratesComplete(rates)) return StoreRatesStatus::Incomplete;
    store::check::date(date);
    for (qsizetype i = 0; i < currencies.size(); ++i)
        store::check::rate(*rates[i], currencies[i].id);
    store::Values values{{kDate, date}, {QString::number(core::kHomeCurrency), 1.0}};
    for (qsizetype i = 0; i < currencies.size(); ++i)
        values << std::pair{QString::number(currencies[i].id), QVariant(*rates[i])};
    // The lookup and the insert run in one posting, so a row stored meanwhile by another
    // workstation is found and left as it is instead of a second one being inserted.
    return db.post([&] {
        if (hasRatesRow(db, date)) return StoreRatesStatus::AlreadyStored;
        db.insert(kValCourse, values);
        return StoreRatesStatus::Stored;
    });
}

} // namespace store
