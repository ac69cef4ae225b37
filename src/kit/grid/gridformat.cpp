/*
 * Turns column types and display patterns into cell text and spreadsheet formats. parsePattern
 * splits a pattern into the text before and after its number plus the number's digit rules, and
 * formatNumber renders a value by those rules after rounding it half to even. normalise converts
 * incoming values to each column type's canonical QVariant, which hasType recognises and cellText
 * then formats through effectiveFormat or the column's own display function. excelNumberFormat
 * restates a parsed pattern in spreadsheet syntax, with the surrounding text quoted.
 */
#include "kit/grid/gridformat.h"

#include "core/formats.h"
#include "core/money.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cmath>

namespace kit::gridfmt {

namespace {
// The characters that may appear inside the number part of a pattern.
bool numberChar(QChar c) {
    return c == QLatin1Char('#') || c == QLatin1Char('0') || c == QLatin1Char(' ') || c == QLatin1Char(',') ||
           c == QLatin1Char('.');
}
} // namespace

NumberPattern parsePattern(const QString& pattern) {
    NumberPattern p;
    qsizetype start = -1;
    // The number starts at the first '#' or '0', or at a comma directly before one.
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('#') || c == QLatin1Char('0')) {
            start = i;
            break;
        }
        // ",0.00": a leading comma belongs to the number
        if (c == QLatin1Char(',') && i + 1 < pattern.size() &&
            (pattern.at(i + 1) == QLatin1Char('#') || pattern.at(i + 1) == QLatin1Char('0'))) {
            start = i;
            break;
        }
    }
    // Without a digit placeholder the whole pattern is text: hasNumber stays false and
    // formatNumber returns just this text.
    if (start < 0) {
        p.prefix = pattern;
        return p;
    }
    qsizetype end = start;
    // For "Total # ##0.00 pcs" the run starts at the '#' and covers "# ##0.00 "; the trim below
    // drops the final blank, giving prefix "Total ", number "# ##0.00" and suffix " pcs".
    while (end < pattern.size() && numberChar(pattern.at(end)))
        ++end;
    // Trailing blanks and commas go back to the text after the number.
    while (end > start &&
           (pattern.at(end - 1) == QLatin1Char(' ') || pattern.at(end - 1) == QLatin1Char(',')))
        --end;
    p.hasNumber = true;
    p.prefix = pattern.left(start);
    p.suffix = pattern.mid(end);
    const QString num = pattern.mid(start, end - start);
    const qsizetype dot = num.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? num : num.left(dot);
    const QString frac = dot < 0 ? QString() : num.mid(dot + 1);
    // Any space or comma before the point turns on grouping; where it sits does not matter.
    p.grouping = whole.contains(QLatin1Char(' ')) || whole.contains(QLatin1Char(','));
    // The count of '0's replaces the default of 1, so "#.##" gets 0 and "000" gets 3.
    p.minIntDigits = int(whole.count(QLatin1Char('0')));
    // Every place up to the last '0' shows: "0.#0" keeps two decimals, "0.0#" one or two.
    for (QChar c : frac) {
        // Each '0' raises minDecimals to the position reached so far, so a '#' before it still
        // counts as required.
        if (c == QLatin1Char('0')) {
            ++p.maxDecimals;
            p.minDecimals = p.maxDecimals;
        } else if (c == QLatin1Char('#')) {
            ++p.maxDecimals;
        }
    }
    return p;
}

double roundToPattern(double value, const NumberPattern& p) {
    // Rounds at maxDecimals, the most places the text can show.
    return core::roundHalfEven(value, p.maxDecimals);
}

QString formatNumber(double value, const NumberPattern& p) {
    // A pattern with no number shows only its text, whatever the value.
    if (!p.hasNumber) return p.prefix;
    // NaN and infinities show only the text around the number.
    if (!std::isfinite(value)) return p.prefix + p.suffix;
    // Fixed notation at maxDecimals. The loop below then trims the places that are not required.
    QString plain = QString::number(roundToPattern(value, p), 'f', p.maxDecimals);
    bool negative = plain.startsWith(QLatin1Char('-'));
    if (negative) plain.remove(0, 1);
    qsizetype dot = plain.indexOf(QLatin1Char('.'));
    QString whole = dot < 0 ? plain : plain.left(dot);
    QString frac = dot < 0 ? QString() : plain.mid(dot + 1);
    // Trailing zeros go down to minDecimals: 2.5 with "0.0#" is "2.50" here and "2.5" after the
    // loop.
    while (frac.size() > p.minDecimals && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    // "#.##" shows nothing before the point for zero; "0.##" keeps one digit.
    if (whole == QLatin1String("0") && p.minIntDigits == 0) whole.clear();
    while (whole.size() < p.minIntDigits)
        whole.prepend(QLatin1Char('0'));
    // A value that rounds to all zeros, such as -0.001 at two places, loses its sign.
    if (negative && whole.count(QLatin1Char('0')) == whole.size() &&
        frac.count(QLatin1Char('0')) == frac.size())
        negative = false; // no "-0.00"
    // Inserts from the right every three digits: "1234567" gets blanks at 4 and then 1, giving "1
    // 234 567".
    if (p.grouping)
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, QLatin1Char(' '));
    QString out = whole;
    if (!frac.isEmpty()) out += QLatin1Char('.') + frac;
    // Zero with "#.##" clears both parts, so the text falls back to "0".
    if (out.isEmpty()) out = QStringLiteral("0");
    return p.prefix + (negative ? QStringLiteral("-") : QString()) + out + p.suffix;
}

QString formatNumber(double value, const QString& pattern) {
    return formatNumber(value, parsePattern(pattern));
}

bool isNumeric(ColumnType t) {
    return t == ColumnType::Int || t == ColumnType::Float || t == ColumnType::Money;
}

bool isTemporal(ColumnType t) {
    return t == ColumnType::Date || t == ColumnType::DateTime || t == ColumnType::Time;
}

// A column's own format wins. Text and Bool columns have no default and get an empty string.
QString effectiveFormat(const GridColumn& c) {
    if (!c.format.isEmpty()) return c.format;
    switch (c.type) {
    case ColumnType::Int:
        return QStringLiteral("0");
    case ColumnType::Float:
        return QStringLiteral("0.00");
    case ColumnType::Money:
        return QStringLiteral("# ##0.00");
    case ColumnType::Date:
        return QString::fromLatin1(core::fmt::kDateFormat);
    case ColumnType::DateTime:
        return QString::fromLatin1(core::fmt::kDateFormat) + QStringLiteral(" HH:mm");
    case ColumnType::Time:
        return QStringLiteral("HH:mm");
    case ColumnType::Text:
    case ColumnType::Bool:
        break;
    }
    return {};
}

Qt::Alignment effectiveAlignment(const GridColumn& c) {
    // A column alignment that is set overrides the type default; a zero alignment counts as unset.
    if (c.alignment) return c.alignment;
    return (isNumeric(c.type) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

// Matches the exact metatype: an Int column's canonical type is LongLong, so a plain int variant
// does not count.
bool hasType(const QVariant& v, ColumnType t) {
    const int id = v.metaType().id();
    switch (t) {
    case ColumnType::Text:
        return id == QMetaType::QString;
    case ColumnType::Int:
        return id == QMetaType::LongLong;
    case ColumnType::Float:
    case ColumnType::Money:
        return id == QMetaType::Double;
    case ColumnType::Date:
        return id == QMetaType::QDate;
    case ColumnType::DateTime:
        return id == QMetaType::QDateTime;
    case ColumnType::Time:
        return id == QMetaType::QTime;
    case ColumnType::Bool:
        return id == QMetaType::Bool;
    }
    return false;
}

QDate isoDate(const QString& s) {
    // Only the exact "dddd-dd-dd" shape gets past this check. An out-of-range part such as month
    // 13 makes QDate return an invalid date.
    if (s.size() != 10 || s.at(4) != QLatin1Char('-') || s.at(7) != QLatin1Char('-')) return {};
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p)
        for (int i = starts[p]; i < starts[p] + lengths[p]; ++i) {
            const char16_t ch = s.at(i).unicode();
            if (ch < u'0' || ch > u'9') return {};
            parts[p] = parts[p] * 10 + (ch - u'0');
        }
    return QDate(parts[0], parts[1], parts[2]);
}

QVariant normalise(const QVariant& v, ColumnType t) {
    // Null and invalid inputs both become an invalid variant, which the rest of the grid treats as
    // empty.
    if (!v.isValid() || v.isNull()) return {};
    // Values that already have the column's type stay as they are.
    if (hasType(v, t)) return v;
    // ISO strings take this fast path before the general conversions below.
    if (t == ColumnType::Date && v.metaType().id() == QMetaType::QString)
        if (const QDate d = isoDate(*static_cast<const QString*>(v.constData())); d.isValid()) return d;
    switch (t) {
    case ColumnType::Text:
        return v.toString();
    case ColumnType::Int: {
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        if (ok) return n;
        // A string such as "2.6" fails the integer conversion and is rounded from its double
        // instead: 3, and "-2.5" gives -3.
        const double d = v.toDouble(&ok);
        return ok ? QVariant(qlonglong(std::llround(d))) : QVariant();
    }
    case ColumnType::Float:
    case ColumnType::Money: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok ? QVariant(d) : QVariant();
    }
    case ColumnType::Date: {
        if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime().date();
        QDate d = v.toDate();
        if (!d.isValid() && v.metaType().id() == QMetaType::QString) {
            // When QVariant cannot read the string, the application's own date parser gets a try.
            if (auto p = core::fmt::parseDate(v.toString())) d = *p;
        }
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case ColumnType::DateTime: {
        const QDateTime d = v.toDateTime();
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case ColumnType::Time: {
        QTime tm = v.metaType().id() == QMetaType::QDateTime ? v.toDateTime().time() : v.toTime();
        if (!tm.isValid() && v.metaType().id() == QMetaType::QString)
            tm = QTime::fromString(v.toString(), QStringLiteral("H:mm:ss"));
        return tm.isValid() ? QVariant(tm) : QVariant();
    }
    case ColumnType::Bool: {
        if (v.metaType().id() == QMetaType::QString) {
            const QString s = v.toString().trimmed().toLower();
            // After trimming and lower-casing, only "true", "1" and "t" are true; every other
            // string is false.
            return s == QLatin1String("true") || s == QLatin1String("1") || s == QLatin1String("t");
        }
        return v.toBool();
    }
    }
    return v;
}

QString cellText(const GridColumn& c, const QVariant& v) {
    // A display function overrides the type's formatting, even for invalid values.
    if (c.display) return c.display(v);
    if (!v.isValid()) return {};
    switch (c.type) {
    case ColumnType::Text:
        return v.toString();
    case ColumnType::Int:
    case ColumnType::Float:
    case ColumnType::Money:
        return formatNumber(v.toDouble(), effectiveFormat(c));
    case ColumnType::Date:
        return v.toDate().toString(effectiveFormat(c));
    case ColumnType::DateTime:
        return v.toDateTime().toString(effectiveFormat(c));
    case ColumnType::Time:
        return v.toTime().toString(effectiveFormat(c));
    case ColumnType::Bool: {
        // boolTexts holds the true text at 0 and the false text at 1; a missing entry gives empty
        // text.
        const int i = v.toBool() ? 0 : 1;
        return i < c.boolTexts.size() ? c.boolTexts.at(i) : QString();
    }
    }
    return v.toString();
}

namespace {
QString excelQuoted(const QString& text) {
    // Empty text stays empty, so no "" pair appears in the format.
    if (text.isEmpty()) return {};
    QString t = text;
    // Quotes inside the text are doubled, as the spreadsheet syntax escapes them.
    t.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}
} // namespace

QString excelNumberFormat(const QString& pattern) {
    const NumberPattern p = parsePattern(pattern);
    if (!p.hasNumber) return excelQuoted(p.prefix);
    QString num;
    // The spreadsheet syntax groups with a comma; when no integer digit is required, "#,###"
    // replaces "#,##0".
    if (p.grouping)
        num = p.minIntDigits == 0 ? QStringLiteral("#,###") : QStringLiteral("#,##0");
    else
        num = p.minIntDigits == 0 ? QStringLiteral("#") : QString(p.minIntDigits, QLatin1Char('0'));
    // Required places become '0' and optional ones '#': "0.0#" gives ".0#".
    if (p.maxDecimals > 0)
        num += QLatin1Char('.') + QString(p.minDecimals, QLatin1Char('0')) +
               QString(p.maxDecimals - p.minDecimals, QLatin1Char('#'));
    return excelQuoted(p.prefix) + num + excelQuoted(p.suffix);
}

QString excelFormat(const GridColumn& c) {
    // Date and time patterns only change case: "dd.MM.yyyy" becomes "dd.mm.yyyy" and "HH:mm"
    // becomes "hh:mm".
    if (isTemporal(c.type)) return effectiveFormat(c).toLower();
    if (isNumeric(c.type)) return excelNumberFormat(effectiveFormat(c));
    return {};
}

} // namespace kit::gridfmt
