/*
 * Rounds amounts half to even and keeps a fixed array of sums, one per currency ID 1..8, with ID n
 * held in slot n-1. Every member that takes an ID checks it with isCurrencyId, so an ID outside
 * the range is ignored on write and reads as 0.
 */
#include "core/money.h"

#include <algorithm>
#include <array>
#include <cfenv>
#include <cmath>

namespace core {

double roundHalfEven(double x, int decimals) {
    const double scale = std::pow(10.0, decimals);
    // nearbyint rounds in the current mode, which is round-to-nearest-even unless changed.
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    // Example: 0.125 at two decimals scales exactly to 12.5, and nearbyint gives the even 12, so
    // the result is 0.12.
    const double r = std::nearbyint(x * scale) / scale;
    // The caller's rounding mode is restored, so the call leaves no lasting change behind.
    std::fesetround(previous);
    return r == 0.0 ? 0.0 : r; // no negative zero
}

double roundMoney(double x) {
    return roundHalfEven(x, 2);
}

bool isCurrencyId(int currencyId) {
    return currencyId >= 1 && currencyId <= kCurrencyCount;
}

void PerCurrency::add(int currencyId, double amount) {
    if (isCurrencyId(currencyId)) sums_[size_t(currencyId - 1)] += amount;
}

void PerCurrency::set(int currencyId, double amount) {
    if (isCurrencyId(currencyId)) sums_[size_t(currencyId - 1)] = amount;
}

PerCurrency& PerCurrency::operator+=(const PerCurrency& other) {
    for (size_t i = 0; i < sums_.size(); ++i)
        sums_[i] += other.sums_[i];
    return *this;
}

bool PerCurrency::isZero() const {
    return std::all_of(sums_.begin(), sums_.end(), [](double s) { return roundMoney(s) == 0.0; });
}

QString currencyCode(int currencyId) {
    static const std::array<const char*, kCurrencyCount> codes = {"BGN", "USD", "DEM", "EUR",
                                                                  "CHF", "GBR", "GRD", "TRL"};
    return isCurrencyId(currencyId) ? QString::fromLatin1(codes[currencyId - 1]) : QString();
}

} // namespace core
