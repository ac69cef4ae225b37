/*
 * Keeps a grid's rows column by column and converts every incoming cell through push, the one path
 * shared by appendRowWith, setValue and findRow's probe table. A text column starts as codes:
 * codeFor interns each text in a per-column open-addressed table. checkCodes runs as the row count
 * reaches 4096 and each doubling after it, and moves columns with mostly unique texts to plain
 * strings. Readers such as value, isNull and text decode a cell by the column's current storage,
 * each with its own null marker. removeRows compacts every column's vector in place so all columns
 * keep the same row positions.
 */
#include "kit/grid/gridtable.h"

#include "kit/grid/gridformat.h"

#include <QDate>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace kit {

// Each column's storage is fixed here from its type; only checkCodes changes it later, and only
// from Code to Text.
GridTable::GridTable(const QList<ColumnType>& types) {
    columns_.resize(size_t(types.size()));
    for (int c = 0; c < types.size(); ++c) {
        columns_[size_t(c)].type = types.at(c);
        columns_[size_t(c)].storage = storageOf(types.at(c));
    }
}

// DateTime cells are kept as variants. The trailing return is reached only by a value outside the
// enum.
GridTable::Storage GridTable::storageOf(ColumnType t) {
    switch (t) {
    case ColumnType::Float:
    case ColumnType::Money:
        return Storage::Number;
    case ColumnType::Int:
    case ColumnType::Date:
    case ColumnType::Time:
    case ColumnType::Bool:
        return Storage::Integer;
    case ColumnType::Text:
        return Storage::Code;
    case ColumnType::DateTime:
        return Storage::Variant;
    }
    return Storage::Variant;
}

namespace {
// A quick hash of a text's UTF-16 units (the codes are looked up once per cell of a long
// result, so the hash is a few multiplications, not a keyed one).
quint64 textHash(const QString& s) {
    const char16_t* p = reinterpret_cast<const char16_t*>(s.constData());
    const qsizetype n = s.size();
    // The length is mixed in before any units, so texts of different lengths start from different
    // states.
    quint64 h = 0x9E3779B97F4A7C15ull ^ quint64(n);
    qsizetype i = 0;
    // Each round takes four UTF-16 units (eight bytes) as one 64-bit word.
    for (; i + 4 <= n; i += 4) {
        quint64 w;
        std::memcpy(&w, p + i, sizeof w);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    // The zero to three units left over go into the low bytes of a zeroed word. A 6-unit text
    // takes one full round for units 0–3, then units 4–5 here.
    quint64 w = 0;
    std::memcpy(&w, p + i, size_t(n - i) * sizeof(char16_t));
    h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 29);
}

// Compares the UTF-16 units byte for byte, with no case or normalisation rules.
bool sameText(const QString& a, const QString& b) {
    return a.size() == b.size() &&
           std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(QChar)) == 0;
}
} // namespace

qint32 GridTable::codeFor(Column& col, const QString& s) {
    // A null text gets the null code -1 and no entry. An empty but non-null text gets a code of
    // its own.
    if (s.isNull()) return -1;
    // Open addressing over the codes, each bucket holding a code and its text's hash; the
    // table is kept at most half full.
    if (col.buckets.empty() || size_t(col.distinct.size() + 1) * 2 > col.buckets.size()) {
        // Grows when one more text would leave the table more than half full: with 64 buckets,
        // adding the 33rd text (32 distinct, 33*2 > 64) doubles it to 128. Sizes stay powers of
        // two, so `& mask` is a modulo. Empty buckets are skipped on reinsertion.
        std::vector<Bucket> buckets(std::max<size_t>(64, col.buckets.size() * 2));
        const size_t mask = buckets.size() - 1;
        for (const Bucket& b : col.buckets) {
            if (b.code < 0) continue;
            size_t at = b.hash & mask;
            // Linear probing. It always finds a free bucket because the new table is larger than
            // twice the entry count.
            while (buckets[at].code >= 0)
                at = (at + 1) & mask;
            buckets[at] = b;
        }
        col.buckets = std::move(buckets);
    }
    const quint64 hash = textHash(s);
    const size_t mask = col.buckets.size() - 1;
    // Probes from the hash's slot until an empty bucket, which the half-full rule guarantees
    // exists. The stored hash must match before the texts are compared.
    size_t at = hash & mask;
    for (; col.buckets[at].code >= 0; at = (at + 1) & mask)
        if (col.buckets[at].hash == hash && sameText(col.distinct.at(col.buckets[at].code), s))
            return col.buckets[at].code;
    // A text not found takes the next index in distinct as its code, stored in the empty bucket
    // where probing stopped.
    const auto code = qint32(col.distinct.size());
    col.distinct.append(s);
    col.buckets[at] = {hash, code};
    return code;
}

void GridTable::push(Column& col, const QVariant& v) {
    // The types a store hands over go in directly; the rest through gridfmt::normalise().
    // The type is read in place (a long result has millions of values).
    const QVariant::Private& d = v.data_ptr();
    // A null variant counts as UnknownType even when it carries a type, so every storage turns it
    // into its own null.
    const int id = d.is_null ? int(QMetaType::UnknownType) : d.typeId();
    const void* data = d.storage();
    switch (col.storage) {
    case Storage::Number: {
        // NaN is the null marker. It stays when the value is null or normalise gives an invalid
        // result.
        double d = qQNaN();
        if (id == QMetaType::Double)
            d = *static_cast<const double*>(data);
        else if (id == QMetaType::LongLong)
            d = double(*static_cast<const qlonglong*>(data));
        else if (id == QMetaType::Int)
            d = *static_cast<const int*>(data);
        else if (id != QMetaType::UnknownType)
            if (const QVariant n = gridfmt::normalise(v, col.type); n.isValid()) d = n.toDouble();
        col.numbers.push_back(d);
        return;
    }
    case Storage::Integer: {
        // kNullInteger stays when the value is null or cannot be converted.
        qint64 i = kNullInteger;
        if (id == QMetaType::UnknownType) {
        } else if (col.type == ColumnType::Int && id == QMetaType::LongLong) {
            i = *static_cast<const qlonglong*>(data);
        } else if (col.type == ColumnType::Int && id == QMetaType::Int) {
            i = *static_cast<const int*>(data);
        } else if (col.type == ColumnType::Bool &&
                   (id == QMetaType::LongLong || id == QMetaType::Int || id == QMetaType::Bool)) {
            // Any nonzero number counts as true and is stored as 1.
            i = id == QMetaType::LongLong ? *static_cast<const qlonglong*>(data) != 0
                : id == QMetaType::Int    ? *static_cast<const int*>(data) != 0
                                          : *static_cast<const bool*>(data);
        } else if (col.type == ColumnType::Date && id == QMetaType::QString) {
            // ISO text is read by isoDate first. Only text it cannot read goes through normalise,
            // and an invalid date ends as kNullInteger.
            const QDate d = gridfmt::isoDate(*static_cast<const QString*>(data));
            i = d.isValid() ? d.toJulianDay() : kNullInteger;
            if (!d.isValid())
                if (const QVariant n = gridfmt::normalise(v, col.type); n.isValid())
                    i = n.toDate().toJulianDay();
        } else if (col.type == ColumnType::Date && id == QMetaType::QDate) {
            i = static_cast<const QDate*>(data)->toJulianDay(); // an invalid day is null
        } else if (const QVariant n = gridfmt::normalise(v, col.type); n.isValid()) {
            switch (col.type) {
            case ColumnType::Date:
                i = n.toDate().toJulianDay();
                break;
            case ColumnType::Time:
                // Stored as milliseconds since midnight; an invalid time is null.
                i = n.toTime().isValid() ? n.toTime().msecsSinceStartOfDay() : kNullInteger;
                break;
            case ColumnType::Bool:
                i = n.toBool() ? 1 : 0;
                break;
            default:
                i = n.toLongLong();
                break;
            }
        }
        col.integers.push_back(i);
        return;
    }
    case Storage::Code:
    case Storage::Text: {
        // Strings are stored as given, without normalise.
        if (id == QMetaType::QString) {
            const QString& s = *static_cast<const QString*>(data);
            if (col.storage == Storage::Code)
                col.codes.push_back(codeFor(col, s));
            else
                col.texts.push_back(s);
            return;
        }
        // Other types go through normalise and then toString. A null or unconvertible value leaves
        // s null, which codeFor maps to -1 and Text keeps as a null string.
        QString s;
        if (id != QMetaType::UnknownType)
            if (const QVariant n = gridfmt::normalise(v, col.type); n.isValid()) s = n.toString();
        if (col.storage == Storage::Code)
            col.codes.push_back(codeFor(col, s));
        else
            col.texts.push_back(std::move(s));
        return;
    }
    case Storage::Variant:
        // Whatever normalise returns is kept; an invalid variant stands for null.
        col.variants.push_back(gridfmt::normalise(v, col.type));
        return;
    }
}

void GridTable::checkCodes() {
    for (Column& col : columns_) {
        // Switches when more than three quarters of the rows have distinct texts. At 4096 rows,
        // 3073 texts (12292 > 12288) switch and 3072 do not. A column never goes back to Code.
        if (col.storage != Storage::Code || col.distinct.size() * 4 <= qsizetype(rows_) * 3) continue;
        // Reserving at least the code vector's capacity keeps rows already reserved through
        // reserve from reallocating.
        col.texts.reserve(std::max(col.codes.capacity(), size_t(rows_)));
        for (qint32 code : col.codes)
            col.texts.push_back(code < 0 ? QString() : col.distinct.at(code));
        // Assigning empty values releases the codes, texts and hash table of the switched column.
        col.codes = {};
        col.distinct = {};
        col.buckets = {};
        col.storage = Storage::Text;
    }
    // The next check comes when the row count doubles (4096, 8192, 16384, …). -1 is used when
    // doubling would overflow int; rows_ never equals it, so checks stop.
    nextCodeCheck_ = rows_ > std::numeric_limits<int>::max() / 2 ? -1 : rows_ * 2;
}

// Reserves only the vector of each column's current storage.
void GridTable::reserve(int rows) {
    for (Column& col : columns_) {
        switch (col.storage) {
        case Storage::Number:
            col.numbers.reserve(size_t(rows));
            break;
        case Storage::Integer:
            col.integers.reserve(size_t(rows));
            break;
        case Storage::Code:
            col.codes.reserve(size_t(rows));
            break;
        case Storage::Text:
            col.texts.reserve(size_t(rows));
            break;
        case Storage::Variant:
            col.variants.reserve(size_t(rows));
            break;
        }
    }
}

void GridTable::appendRow(const QVariantList& values) {
    // Columns beyond the list get an invalid variant, which push stores as that column's null.
    appendRowWith([&](int c) { return c < values.size() ? values.at(c) : QVariant(); });
}

// A cell out of range leaves the table unchanged.
void GridTable::setValue(int r, int c, const QVariant& v) {
    if (r < 0 || r >= rows_ || c < 0 || c >= columnCount()) return;
    // The new value goes to the end of its column and then into its row.
    Column& col = columns_[size_t(c)];
    // push does the conversion exactly as an append would. The value lands at the end, is moved
    // into row r and the extra element is popped, so the column length is back to rows_. A
    // replaced code's text stays in distinct.
    push(col, v);
    const auto at = size_t(r);
    switch (col.storage) {
    case Storage::Number:
        col.numbers[at] = col.numbers.back();
        col.numbers.pop_back();
        break;
    case Storage::Integer:
        col.integers[at] = col.integers.back();
        col.integers.pop_back();
        break;
    case Storage::Code:
        col.codes[at] = col.codes.back();
        col.codes.pop_back();
        break;
    case Storage::Text:
        col.texts[at] = std::move(col.texts.back());
        col.texts.pop_back();
        break;
    case Storage::Variant:
        col.variants[at] = std::move(col.variants.back());
        col.variants.pop_back();
        break;
    }
}

int GridTable::findRow(const QList<int>& columns, const QVariantList& values) const {
    // An empty or mismatched pair of lists gives -1 without scanning.
    if (columns.isEmpty() || columns.size() != values.size()) return -1;
    // The wanted values stored the way the columns store theirs, then compared as stored.
    QList<ColumnType> types;
    for (int c : columns) {
        if (c < 0 || c >= columnCount()) return -1;
        types << type(c);
    }
    // A one-row table with the wanted columns' types converts the values exactly as push would, so
    // a value matches a cell appended from the same input. With one row it never reaches
    // checkCodes, so its text columns stay Code.
    GridTable probe(types);
    probe.appendRow(values);
    std::vector<std::function<bool(size_t)>> same;
    for (int i = 0; i < columns.size(); ++i) {
        const Column& col = columns_[size_t(columns.at(i))];
        const Column& want = probe.columns_[size_t(i)];
        switch (col.storage) {
        case Storage::Number: {
            const double w = want.numbers[0];
            // NaN never equals itself, so a null wanted value matches null cells through isnan.
            if (std::isnan(w))
                same.emplace_back([&col](size_t r) { return std::isnan(col.numbers[r]); });
            else
                same.emplace_back([&col, w](size_t r) { return col.numbers[r] == w; });
            break;
        }
        case Storage::Integer:
            same.emplace_back([&col, w = want.integers[0]](size_t r) { return col.integers[r] == w; });
            break;
        case Storage::Code: {
            // Codes belong to one table, so the wanted text is looked up by content in this
            // column's distinct.
            const qint32 w = want.codes[0];
            qint32 code = -1;
            if (w >= 0) {
                code = -2; // a text the column does not hold matches no row
                for (qint32 k = 0; k < col.distinct.size(); ++k)
                    if (col.distinct.at(k) == want.distinct.at(w)) code = k;
            }
            same.emplace_back([&col, code](size_t r) { return col.codes[r] == code; });
            break;
        }
        case Storage::Text:
            // The probe's text column is Code storage, so the wanted text comes from its codes.
            // The isNull test keeps null and empty texts apart.
            same.emplace_back(
                [&col, w = want.codes.empty() ? QString() : want.distinct.value(want.codes[0])](size_t r) {
                    return col.texts[r] == w && col.texts[r].isNull() == w.isNull();
                });
            break;
        case Storage::Variant:
            same.emplace_back([&col, w = want.variants[0]](size_t r) { return col.variants[r] == w; });
            break;
        }
    }
    // Scans rows in order and returns the first one where every predicate holds; the loop stops at
    // the first failing column.
    for (size_t r = 0; r < size_t(rows_); ++r) {
        bool all = true;
        for (size_t i = 0; all && i < same.size(); ++i)
            all = same[i](r);
        if (all) return int(r);
    }
    return -1;
}

void GridTable::removeRows(QList<int> rows) {
    // Each in-range row is marked once, so count is the number of distinct rows really removed.
    std::vector<char> gone(size_t(rows_), 0);
    int count = 0;
    for (int r : rows)
        if (r >= 0 && r < rows_ && !gone[size_t(r)]) {
            gone[size_t(r)] = 1;
            ++count;
        }
    if (count == 0) return;
    // Stable compaction in place. With 5 rows and {1, 3} removed, rows 0, 2 and 4 move to 0, 1 and
    // 2, then the vector is resized to 3.
    const auto compact = [&](auto& values) {
        size_t out = 0;
        for (size_t r = 0; r < values.size(); ++r)
            if (!gone[r]) {
                if (out != r) values[out] = std::move(values[r]);
                ++out;
            }
        values.resize(out);
    };
    // distinct and buckets are left as they are, so the remaining codes stay valid.
    for (Column& col : columns_) {
        switch (col.storage) {
        case Storage::Number:
            compact(col.numbers);
            break;
        case Storage::Integer:
            compact(col.integers);
            break;
        case Storage::Code:
            compact(col.codes);
            break;
        case Storage::Text:
            compact(col.texts);
            break;
        case Storage::Variant:
            compact(col.variants);
            break;
        }
    }
    rows_ -= count;
}

// There is no range check; r and c must be in range.
bool GridTable::isNull(int r, int c) const {
    const Column& col = columns_[size_t(c)];
    const auto at = size_t(r);
    switch (col.storage) {
    case Storage::Number:
        return std::isnan(col.numbers[at]);
    case Storage::Integer:
        return col.integers[at] == kNullInteger;
    case Storage::Code:
        return col.codes[at] < 0;
    case Storage::Text:
        return col.texts[at].isNull();
    case Storage::Variant:
        return !col.variants[at].isValid();
    }
    return true;
}

const QString* GridTable::text(int r, int c) const {
    const Column& col = columns_[size_t(c)];
    const auto at = size_t(r);
    // The pointer points into distinct or texts and stays valid only until that column is changed.
    if (col.storage == Storage::Code) return col.codes[at] < 0 ? nullptr : &col.distinct.at(col.codes[at]);
    if (col.storage == Storage::Text) return col.texts[at].isNull() ? nullptr : &col.texts[at];
    return nullptr;
}

QVariant GridTable::value(int r, int c) const {
    const Column& col = columns_[size_t(c)];
    const auto at = size_t(r);
    switch (col.storage) {
    case Storage::Number: {
        const double d = col.numbers[at];
        return std::isnan(d) ? QVariant() : QVariant(d);
    }
    case Storage::Integer: {
        const qint64 i = col.integers[at];
        if (i == kNullInteger) return {};
        switch (col.type) {
        case ColumnType::Date:
            return QDate::fromJulianDay(i);
        case ColumnType::Time:
            // The int cast holds because the value was stored from msecsSinceStartOfDay.
            return QTime::fromMSecsSinceStartOfDay(int(i));
        case ColumnType::Bool:
            return i != 0;
        default:
            return qlonglong(i);
        }
    }
    case Storage::Code:
    case Storage::Text: {
        const QString* s = text(r, c);
        // Code and Text cells both return a copy of the string, or an invalid variant when null.
        return s ? QVariant(*s) : QVariant();
    }
    case Storage::Variant:
        return col.variants[at];
    }
    return {};
}

QVariantList GridTable::row(int r) const {
    QVariantList out;
    out.reserve(columnCount());
    for (int c = 0; c < columnCount(); ++c)
        out << value(r, c);
    return out;
}

} // namespace kit
