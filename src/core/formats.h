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
// thousands are allowed. Anything else is no number (never a silent 0).
std::optional<double> parseNumber(const QString& text);
// A number with at most `decimals` decimals (a rate: 4); more decimals are no number.
std::optional<double> parseNumber(const QString& text, int decimals);
// An integer (spaces between thousands allowed); anything else is no number.
std::optional<qlonglong> parseInteger(const QString& text);

// What a window says about a number it cannot read.
inline const QString kBadNumber = QStringLiteral("Невалидно число!");

} // namespace core::fmt
