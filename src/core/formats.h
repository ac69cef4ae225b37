#pragma once
#include "core/money.h"

#include <QDate>
#include <QString>
#include <array>
#include <optional>

// Display and input formats shared by every window and document: dates as "dd.MM.yyyy",
// numbers with '.' as the decimal separator whatever the locale, money as "# ##0.00".
namespace core::fmt {

inline constexpr const char* kDateFormat = "dd.MM.yyyy";

QString date(const QDate& d);
// Accepts "d.M.yyyy" and "dd.MM.yyyy"; anything else is no date.
std::optional<QDate> parseDate(const QString& text);

// "# ##0.00": a space between thousands, two decimals, a leading '-' for negatives.
QString money(double value);
// Amounts per currency: "1 234.50 BGN, 12.00 USD" for the currencies whose amount is not 0,
// in ID order; "0.00 BGN" when all are 0.
QString moneyPerCurrency(const PerCurrency& sums);
// A rate with four decimals ("###0.0000").
QString rate(double value);
// A plain number with '.' and the given decimals, no grouping.
QString number(double value, int decimals);
// The largest amount any box takes: 999 999 999.99, the largest amount a posting books. Up
// to it a double holds every cent apart (its step there is about 0.0000001), so an amount
// read, stored and shown again keeps its cents, and so do sums of millions of such amounts.
inline constexpr double kMaxAmount = 999'999'999.99;

// Reads a plain decimal number: an optional '-', digits, and '.' or ',' as the decimal
// separator; spaces between thousands are allowed. Exponents ("1e15"), "nan", "inf", hex
// and numbers beyond kMaxAmount are no number, nor is anything else (never a silent 0).
std::optional<double> parseNumber(const QString& text);
// A number with at most `decimals` decimals (a rate: 4); more decimals are no number.
std::optional<double> parseNumber(const QString& text, int decimals);
// What every money box reads: a plain decimal number with at most two decimals, within
// kMaxAmount either way; "-0" reads as 0.
std::optional<double> parseMoney(const QString& text);
// An integer (spaces between thousands allowed); anything else is no number.
std::optional<qlonglong> parseInteger(const QString& text);

// What a window says about a number it cannot read.
inline const QString kBadNumber = QStringLiteral("Невалидно число!");

} // namespace core::fmt
