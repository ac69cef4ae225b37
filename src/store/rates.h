#pragma once
#include "store/database.h"

#include <QDate>
#include <array>
#include <optional>

namespace store {

inline const QString kNoRateText = QStringLiteral("Няма въведен курс на %1 за %2!");
inline const QString kNoRatesText = QStringLiteral("Няма въведени курсове на валутите за %1!");

// The rates row of one date: rate(c) is the leva for one unit of currency c; rate(1) is 1.
struct Rates {
    QDate date;
    std::array<double, 9> byCurrency{}; // index 1..8

    // Refuses (store::Refusal) an unknown currency, a rate that is missing or zero, and a
    // stored rate that is not a finite positive number within store::check's bound.
    double rate(int currencyId) const;
    // amount × rate(from) / rate(to).
    double convert(double amount, int fromCurrency, int toCurrency) const;
};

// The ValCourse row of a date, or nothing when the date has none.
std::optional<Rates> ratesOn(Database& db, const QDate& date);
// Like ratesOn, but a missing row is refused (store::Refusal).
Rates requireRatesOn(Database& db, const QDate& date);

} // namespace store
