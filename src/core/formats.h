#pragma once
#include <QDate>
#include <QString>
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
// A rate with four decimals ("###0.0000").
QString rate(double value);
// A plain number with '.' and the given decimals, no grouping.
QString number(double value, int decimals);
// Reads a number typed with '.' or ',' as the decimal separator; spaces between
// thousands are allowed.
std::optional<double> parseNumber(const QString& text);

} // namespace core::fmt
