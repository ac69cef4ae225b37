#pragma once
#include <QString>
#include <array>
#include <ranges>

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
// The currency IDs in order: for (int c : core::currencyIds()) ...
inline constexpr auto currencyIds() {
    return std::views::iota(1, kCurrencyCount + 1);
}

// An amount per currency ID, 0 until added. An ID outside 1..8 reads as 0 and adding to it
// is ignored: a posting that must refuse such an ID checks it before (isCurrencyId).
class PerCurrency {
public:
    double operator[](int currencyId) const {
        return isCurrencyId(currencyId) ? sums_[size_t(currencyId - 1)] : 0.0;
    }
    void add(int currencyId, double amount);
    void set(int currencyId, double amount);
    PerCurrency& operator+=(const PerCurrency& other);
    // Every amount is 0 to the cent.
    bool isZero() const;
    bool operator==(const PerCurrency&) const = default;

private:
    std::array<double, kCurrencyCount> sums_{};
};

} // namespace core
