#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace store {

class Database;

// The daily exchange rates (ValCourse): which currencies need a rate, the rates a new day
// starts with, and the storing of a day's row.
struct CurrencyInfo {
    int id = 0;
    QString code;
};

// The active currencies in ID order.
QList<CurrencyInfo> activeCurrencies(store::Database& db);
// The currencies a rates row is entered for: the active ones other than the home currency.
QList<CurrencyInfo> rateCurrencies(store::Database& db);
// A rates row is needed only when more than one currency is active.
bool ratesNeeded(store::Database& db);
bool hasRatesRow(store::Database& db, const QDate& date);

// One rate per currency of `currencies` (same order); nullopt where there is none.
using RateValues = QList<std::optional<double>>;

// The rates a new day starts with: those of the newest stored row, each rounded half to even
// to four decimals; all empty when no row is stored yet.
RateValues carriedOverRates(store::Database& db, const QList<CurrencyInfo>& currencies);

// True when every rate is present and not zero.
bool ratesComplete(const RateValues& rates);

enum class StoreRatesStatus {
    Stored,
    Incomplete,    // a rate is zero or empty: nothing was written
    AlreadyStored, // another workstation stored the date's row first; it stands
};
// Inserts the row of `date` (the home currency's column holds 1) in one posting. A rate that
// is not a finite positive number within store::check's bound, or a date outside its years,
// is refused (store::Refusal) with nothing written.
StoreRatesStatus storeRates(store::Database& db, const QDate& date, const QList<CurrencyInfo>& currencies,
                            const RateValues& rates);

} // namespace store
