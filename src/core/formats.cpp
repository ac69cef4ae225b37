#include "core/formats.h"

#include "core/money.h"

#include <cmath>

namespace core::fmt {

QString date(const QDate& d) { return d.isValid() ? d.toString(QLatin1String(kDateFormat)) : QString(); }

std::optional<QDate> parseDate(const QString& text) {
    const QString t = text.trimmed();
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
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3) whole.insert(i, QLatin1Char(' '));
    return (negative ? QStringLiteral("-") : QString()) + whole + plain.mid(dot);
}

QString rate(double value) { return number(value, 4); }

std::optional<double> parseNumber(const QString& text) {
    QString t = text.trimmed();
    t.remove(QLatin1Char(' '));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.isEmpty()) return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<double> parseNumber(const QString& text, int decimals) {
    const std::optional<double> v = parseNumber(text);
    if (!v) return v;
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        const QString tail = t.mid(dot + 1);
        qsizetype digits = 0;
        for (QChar c : tail)
            if (c.isDigit()) ++digits;
            else break;
        if (digits > decimals) return std::nullopt;
    }
    return v;
}

std::optional<qlonglong> parseInteger(const QString& text) {
    QString t = text.trimmed();
    t.remove(QLatin1Char(' '));
    if (t.isEmpty()) return std::nullopt;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return v;
}

} // namespace core::fmt
