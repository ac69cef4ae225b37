#pragma once
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <span>

namespace kit {

// What a column holds; decides the default format, alignment, sorting and the cell type
// of exports. Values are normalised on load (Int -> qlonglong, Money/Float -> double,
// Date -> QDate, DateTime -> QDateTime, Time -> QTime, Bool -> bool, Text -> QString).
enum class ColumnType { Text, Int, Float, Money, Date, DateTime, Time, Bool };

struct GridColumn {
    QString field{};   // the row's field name (matched without regard to case)
    QString caption{}; // header text
    ColumnType type = ColumnType::Text;
    bool visible = true;
    int width = 0;                // pixels; 0 = sized to the caption
    Qt::Alignment alignment = {}; // default: numbers right, the rest left
    // Numbers: "# ##0.00", "0.00", "0", "0.##" (a space or ',' groups thousands);
    // dates and times: a QDate/QTime format ("dd.MM.yyyy", "HH:mm"). Empty: by type.
    QString format{};
    bool groupable = true;   // may be dragged into the group panel
    bool sortable = true;    // a header click sorts by it
    bool filterable = false; // the header menu offers a value filter
    bool editable = false;   // cells edited in place (Bool: a check box)
    QColor color{};          // text colour (invalid = default)
    bool bold = false;
    QStringList boolTexts = {QStringLiteral("Да"), QStringLiteral("Не")};
    std::function<QString(const QVariant&)> display{}; // overrides the text of a cell
};

// A caption over several columns, in a row of its own above the column captions.
struct GridBand {
    QString caption{};
    QStringList fields{}; // the columns under it
};

enum class SummaryKind { Sum, Count, Min, Max, Avg, Text };

// One summary under a column (footers) or in a group row's text.
struct GridSummary {
    QString field{}; // the column summed; for Count the column it is shown under
    SummaryKind kind = SummaryKind::Sum;
    // A number pattern with optional text around it: "Сума: # ##0.00", "Count is 0",
    // "# ##0.00 лв,". Empty: the column's own format. Min/Max of a date column use the
    // column's date format.
    QString format{};
    // SummaryKind::Text: the text from the rows of the group (source row numbers).
    std::function<QString(std::span<const int> sourceRows)> text{};
};

struct GridSort {
    QString field{};
    Qt::SortOrder order = Qt::AscendingOrder;
    bool operator==(const GridSort&) const = default;
};

// Which rows an export or a print takes.
enum class GridRows {
    All,      // every row, collapsed groups included
    Expanded, // as shown: the rows of expanded groups only
    Selected  // the selected rows (with the group rows above them)
};

// One line of the grid in display order, as exports and print walk it.
struct GridLine {
    enum Kind { Group, Row, GroupFooter, Footer };
    Kind kind = Row;
    int level = 0;      // nesting depth (0 = top level)
    int node = -1;      // the model node (-1 for the footer)
    int sourceRow = -1; // Row lines only
};

} // namespace kit
