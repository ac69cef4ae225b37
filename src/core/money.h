#pragma once
#include <QString>

namespace core {

// x * 100 rounded to the nearest integer, halves to the even one, then divided by 100.
double roundMoney(double x);
// Rounds half to even at the given number of decimals (rates carry four).
double roundHalfEven(double x, int decimals);

// Currency IDs 1..8 and their fixed display codes.
inline constexpr int kCurrencyCount = 8;
inline constexpr int kHomeCurrency = 1;
QString currencyCode(int currencyId); // empty for an ID outside 1..8
bool isCurrencyId(int currencyId);

} // namespace core
