#pragma once
#include "store/database.h"

#include <QDate>
#include <array>
#include <optional>

namespace store {

// The rates row of one date: rate(c) is the leva for one unit of currency c; rate(1) is 1.
struct Rates {
    QDate date;
    std::array<double, 9> byCurrency{}; // index 1..8

    // Throws DbError when the currency is unknown or its rate is missing or zero.
    double rate(int currencyId) const;
    // amount × rate(from) / rate(to).
    double convert(double amount, int fromCurrency, int toCurrency) const;
};

// The ValCourse row of a date, or nothing when the date has none.
std::optional<Rates> ratesOn(Database& db, const QDate& date);
// Like ratesOn, but a missing row is an error.
Rates requireRatesOn(Database& db, const QDate& date);

} // namespace store
