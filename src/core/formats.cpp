/*
 * Turns dates, numbers and money into the shared display texts and reads user input back into
 * optional values, where an empty optional means the text holds no valid value. Display goes
 * through roundHalfEven so that shown and stored amounts agree, and money then groups the whole
 * part by threes. Number input passes through plainDecimal, which normalises and checks the text,
 * and then readPlain, which converts it and bounds it by kMaxAmount.
 */
#include "core/formats.h"

#include "core/money.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>

namespace core::fmt {

QString date(const QDate& d) {
    return d.isValid() ? d.toString(QLatin1String(kDateFormat)) : QString();
}

std::optional<QDate> parseDate(const QString& text) {
    const QString t = text.trimmed();
    // The strict two-digit form is tried first; the loose form also reads a day or month written
    // with one digit.
    for (const char* f : {"dd.MM.yyyy", "d.M.yyyy"}) {
        const QDate d = QDate::fromString(t, QLatin1String(f));
        if (d.isValid()) return d;
    }
    return std::nullopt;
}

QString number(double value, int decimals) {
    // Round half to even first so that display and stored amounts agree; no "-0.00".
    return QString::number(roundHalfEven(value, decimals), 'f', decimals);
}

QString money(double value) {
    QString plain = number(value, 2);
    const bool negative = plain.startsWith(QLatin1Char('-'));
    if (negative) plain.remove(0, 1);
    const qsizetype dot = plain.indexOf(QLatin1Char('.'));
    QString whole = plain.left(dot);
    // Spaces go in from the right every three digits, and i > 0 stops before a leading space:
    // "1234567" becomes "1 234 567", while "123" stays as it is.
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char(' '));
    return (negative ? QStringLiteral("-") : QString()) + whole + plain.mid(dot);
}

QString moneyPerCurrency(const PerCurrency& sums) {
    // A zero total still names the home currency rather than giving an empty text.
    if (sums.isZero()) return money(0) + QLatin1Char(' ') + currencyCode(kHomeCurrency);
    QStringList parts;
    for (int c : currencyIds())
        if (roundMoney(sums[c]) != 0.0) parts << money(sums[c]) + QLatin1Char(' ') + currencyCode(c);
    return parts.join(QStringLiteral(", "));
}

QString rate(double value) {
    return number(value, 4);
}

namespace {

// The digits of a plain decimal number: the text without its spaces and with '.' as the
// separator; empty when it is no such number.
QString plainDecimal(const QString& text) {
    static const QRegularExpression kPlain(QStringLiteral("^-?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)$"));
    QString t = text.trimmed();
    t.remove(QLatin1Char(' '));
    // The comma becomes '.' before matching, so both separators reach the same pattern; a text
    // with both, such as "1,234.5", turns into "1.234.5" and fails.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return kPlain.match(t).hasMatch() ? t : QString();
}

std::optional<double> readPlain(const QString& plain) {
    if (plain.isEmpty()) return std::nullopt;
    bool ok = false;
    const double v = plain.toDouble(&ok);
    // A value beyond kMaxAmount in either direction is refused rather than clipped.
    if (!ok || !std::isfinite(v) || std::abs(v) > kMaxAmount) return std::nullopt;
    return v;
}

} // namespace

std::optional<double> parseNumber(const QString& text) {
    return readPlain(plainDecimal(text));
}

std::optional<double> parseNumber(const QString& text, int decimals) {
    const QString plain = plainDecimal(text);
    const qsizetype dot = plain.indexOf(QLatin1Char('.'));
    // Counts the digits after the separator: "1.23456" with decimals 4 has five and is refused,
    // while "1." has none and passes.
    if (dot >= 0 && plain.size() - dot - 1 > decimals) return std::nullopt;
    return readPlain(plain);
}

std::optional<double> parseMoney(const QString& text) {
    const std::optional<double> v = parseNumber(text, 2);
    // "-0" reads as -0.0, which compares equal to 0.0, so a plain 0.0 is returned in its place.
    if (v && *v == 0.0) return 0.0; // no "-0" in the books
    return v;
}

std::optional<qlonglong> parseInteger(const QString& text) {
    QString t = text.trimmed();
    // There is no comma or dot handling here, so toLongLong rejects "1.5" and "1,5" as integers.
    t.remove(QLatin1Char(' '));
    if (t.isEmpty()) return std::nullopt;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return v;
}

} // namespace core::fmt
