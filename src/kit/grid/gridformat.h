#pragma once
#include "kit/grid/gridtypes.h"

#include <QString>
#include <QVariant>

// Display formats of the grid: number patterns with text around them ("Сума: # ##0.00"),
// the default formats of the column types, and the matching spreadsheet formats.
namespace kit::gridfmt {

struct NumberPattern {
    QString prefix;         // text before the number ("Сума: ")
    QString suffix;         // text after it (" лв,")
    int minDecimals = 0;    // places after the point up to the last '0'
    int maxDecimals = 0;    // '0' and '#' after the point
    int minIntDigits = 1;   // '0' before the point
    bool grouping = false;  // thousands separated by a space
    bool hasNumber = false; // false: the pattern is plain text
};

NumberPattern parsePattern(const QString& pattern);
QString formatNumber(double value, const NumberPattern& p);
QString formatNumber(double value, const QString& pattern);
// The value rounded half to even at the pattern's decimals (what the text shows).
double roundToPattern(double value, const NumberPattern& p);

// The column's format, or its type's default ("# ##0.00" for money, "dd.MM.yyyy" ...).
QString effectiveFormat(const GridColumn& c);
bool isNumeric(ColumnType t);
bool isTemporal(ColumnType t);
Qt::Alignment effectiveAlignment(const GridColumn& c);

// The value converted to the column type's canonical form (null stays an invalid variant).
// Whether a value already has the type normalise() gives a column of that type.
bool hasType(const QVariant& v, ColumnType t);
QVariant normalise(const QVariant& v, ColumnType t);
// "yyyy-MM-dd", as SQLite hands dates over; an invalid date for anything else.
QDate isoDate(const QString& s);
// The text a cell shows.
QString cellText(const GridColumn& c, const QVariant& v);

// Spreadsheet number formats: "Сума: # ##0.00" -> "\"Сума: \"#,##0.00";
// "dd.MM.yyyy" -> "dd.mm.yyyy".
QString excelNumberFormat(const QString& pattern);
QString excelFormat(const GridColumn& c);

} // namespace kit::gridfmt
