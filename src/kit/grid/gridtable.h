#pragma once
#include "kit/grid/gridtypes.h"

#include <QStringList>
#include <QVariant>
#include <limits>
#include <vector>

namespace kit {

// The rows of a grid, kept by column. Each column holds its values in its own type: numbers
// as doubles; whole numbers, days, times of day and truth values as integers; texts that
// repeat (brands, currencies, names) as codes into the column's distinct texts, other texts
// as strings. A long list takes a fraction of the memory of one value object per cell, and
// a pass over a column (a sort key, a width, a sum) reads one array. Values are normalised
// to the column types as they come in (gridfmt::normalise); nulls stay null.
class GridTable {
public:
    enum class Storage : quint8 { Number, Integer, Code, Text, Variant };
    static constexpr qint64 kNullInteger = std::numeric_limits<qint64>::min();

    GridTable() = default;
    explicit GridTable(const QList<ColumnType>& types);

    int rowCount() const { return rows_; }
    int columnCount() const { return int(columns_.size()); }
    ColumnType type(int c) const { return columns_[size_t(c)].type; }
    Storage storage(int c) const { return columns_[size_t(c)].storage; }

    // The value of a cell in range, in the column's canonical type (an invalid variant when null).
    QVariant value(int r, int c) const;
    bool isNull(int r, int c) const;
    // The text of a text cell without a copy; nullptr when null.
    const QString* text(int r, int c) const;
    QVariantList row(int r) const;

    void reserve(int rows);
    // Appends one row; columns beyond `values` are null.
    void appendRow(const QVariantList& values);
    // Appends one row taking the value of column c from `valueOf(c)`.
    template <class ValueOf> void appendRowWith(ValueOf&& valueOf) {
        for (int c = 0; c < int(columns_.size()); ++c)
            push(columns_[size_t(c)], valueOf(c));
        ++rows_;
        if (rows_ == nextCodeCheck_) checkCodes();
    }
    void setValue(int r, int c, const QVariant& v);
    // The first row whose values in `columns` equal `values` (taken in like appended values);
    // -1 when there is none.
    int findRow(const QList<int>& columns, const QVariantList& values) const;
    // Removes rows (any order; duplicates and rows out of range are ignored).
    void removeRows(QList<int> rows);

    // --- one column at a time (the storage says which applies) ---
    // Number: NaN for null.
    const std::vector<double>& numbers(int c) const { return columns_[size_t(c)].numbers; }
    // Integer: Int; Date as the Julian day; Time as ms of the day; Bool as 0/1; kNullInteger for null.
    const std::vector<qint64>& integers(int c) const { return columns_[size_t(c)].integers; }
    // Code: per row the index of its text in distinct(c), -1 for null.
    const std::vector<qint32>& codes(int c) const { return columns_[size_t(c)].codes; }
    const QStringList& distinct(int c) const { return columns_[size_t(c)].distinct; }
    // Text: per row its string, a null string for null.
    const std::vector<QString>& texts(int c) const { return columns_[size_t(c)].texts; }

private:
    struct Bucket {
        quint64 hash = 0;
        qint32 code = -1; // -1: empty
    };
    struct Column {
        ColumnType type = ColumnType::Text;
        Storage storage = Storage::Variant;
        std::vector<double> numbers;
        std::vector<qint64> integers;
        std::vector<qint32> codes;
        QStringList distinct;
        std::vector<Bucket> buckets; // open addressing over `distinct`
        std::vector<QString> texts;
        std::vector<QVariant> variants;
    };
    static Storage storageOf(ColumnType t);
    static void push(Column& col, const QVariant& v);
    static qint32 codeFor(Column& col, const QString& s);
    // Text columns whose texts hardly repeat (serial numbers) are kept as strings.
    void checkCodes();

    std::vector<Column> columns_;
    int rows_ = 0;
    int nextCodeCheck_ = 4096;
};

} // namespace kit
