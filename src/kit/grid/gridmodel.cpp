/*
 * A tree model over a typed GridTable that filters, sorts and groups its rows. Setters store
 * columns, rows, filters, grouping, sort keys and summaries; rebuild() then filters the source
 * rows into order_, sorts them by precomputed KeyColumn keys, and builds nodes_ of group, row and
 * group-footer lines over runs of order_. Each QModelIndex carries its node id as its internal id,
 * and rowNode_ maps a source row back to its row node. Group and footer texts are cached in
 * textCache_, which setValue, rebuild and the summary setters that clear it empty.
 */
#include "kit/grid/gridmodel.h"

#include "kit/grid/gridformat.h"

#include <QBrush>
#include <QDate>
#include <QDateTime>
#include <QFont>
#include <QThreadPool>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace kit {

namespace {
// Returned by reference for nodes without children, so children() never hands out a temporary.
const std::vector<int> kNoChildren;

// A sort or group key precomputed per source row: numbers (NaN for null) or texts.
struct KeyColumn {
    int column = -1;
    bool descending = false;
    bool text = false;
    std::vector<double> num;
    std::vector<const QString*> str; // into the table or `shown`; never null
    std::vector<QString> shown;      // texts of a column with its own text function
};

double numericKey(const QVariant& v, ColumnType t) {
    // Nulls become NaN, which compareNumbers puts before every value.
    if (!v.isValid()) return std::numeric_limits<double>::quiet_NaN();
    switch (t) {
    case ColumnType::Date:
        return double(v.toDate().toJulianDay());
    case ColumnType::DateTime:
        return double(v.toDateTime().toMSecsSinceEpoch());
    case ColumnType::Time:
        return double(v.toTime().msecsSinceStartOfDay());
    case ColumnType::Bool:
        return v.toBool() ? 1.0 : 0.0;
    default:
        return v.toDouble();
    }
}

int compareNumbers(double a, double b) {
    const bool na = std::isnan(a), nb = std::isnan(b);
    // In ascending order an empty value comes first: compareNumbers(NaN, 5) is -1.
    if (na || nb) return na == nb ? 0 : (na ? -1 : 1); // empty values first
    return a < b ? -1 : (a > b ? 1 : 0);
}

int compareTexts(const QString& a, const QString& b) {
    // "abc" and "ABC" compare equal here; the case-sensitive tie-break below keeps them apart, so
    // they end up next to each other but as separate groups.
    const int c = a.compare(b, Qt::CaseInsensitive);
    if (c != 0) return c;
    return a.compare(b, Qt::CaseSensitive); // equal keys are exactly equal values
}

// The rank (from 1) of each text among `distinct` in sort order; texts that compare equal
// share a rank. `emptyRank` gets the rank an empty text has among them (null sorts as empty).
std::vector<double> textRanks(const QStringList& distinct, double& emptyRank) {
    // Sorts indices, not texts, so each rank can be written back at its text's own position.
    std::vector<int> byText(size_t(distinct.size()));
    for (int i = 0; i < distinct.size(); ++i)
        byText[size_t(i)] = i;
    std::sort(byText.begin(), byText.end(),
              [&](int a, int b) { return compareTexts(distinct.at(a), distinct.at(b)) < 0; });
    std::vector<double> rank(byText.size());
    double current = 0;
    emptyRank = 0;
    for (size_t i = 0; i < byText.size(); ++i) {
        const QString& t = distinct.at(byText[i]);
        // Ranks rise only when the text changes: ["b", "a", "c"] gets [2, 1, 3]. With no empty
        // text, emptyRank stays 0, below every rank, so nulls sort first.
        if (i == 0 || compareTexts(distinct.at(byText[i - 1]), t) != 0) ++current;
        rank[size_t(byText[i])] = current;
        if (t.isEmpty()) emptyRank = current;
    }
    return rank;
}

// Sorts rows by keys that are all whole numbers in small ranges (days, ranks, counts) as one
// packed 64-bit key per row; false when the keys do not fit. Stable: equal keys keep their
// order.
bool sortPacked(std::vector<int>& order, const std::vector<KeyColumn>& keys) {
    struct Field {
        double low = 0;
        // A value v maps to v - low + 1. That leaves 0 free for null, which then sorts before
        // every value.
        quint64 span = 0; // values map to 1..span, null to 0
        int shift = 0;
    };
    std::vector<Field> fields(keys.size());
    int bits = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        const KeyColumn& k = keys[i];
        if (k.text) return false;
        double low = std::numeric_limits<double>::infinity(), high = -low;
        for (int r : order) {
            const double v = k.num[size_t(r)];
            if (std::isnan(v)) continue;
            // Only whole numbers within the range where doubles hold every integer exactly can be
            // packed.
            if (v != std::floor(v) || std::abs(v) > 9.0e15) return false;
            low = std::min(low, v);
            high = std::max(high, v);
        }
        Field& f = fields[i];
        // A column whose rows are all null gets span 0, and every row gets field 0.
        f.low = low > high ? 0 : low;
        f.span = low > high ? 0 : quint64(high - low) + 1;
        // The smallest width that holds 0..span: span 31 gives 5 bits, since 32 > 31; span 0 still
        // takes 1 bit.
        int width = 1;
        while (width < 63 && (quint64(1) << width) <= f.span)
            ++width;
        bits += width;
        if (bits > 64) return false;
        // Fields fill from the top bit down, so the first key is the most significant.
        f.shift = 64 - bits;
    }
    std::vector<std::pair<quint64, int>> packed;
    packed.reserve(order.size());
    for (int r : order) {
        quint64 key = 0;
        for (size_t i = 0; i < keys.size(); ++i) {
            const double v = keys[i].num[size_t(r)];
            quint64 field = std::isnan(v) ? 0 : quint64(v - fields[i].low) + 1;
            // With span 3, the values 1, 2 and 3 become 2, 1 and 0, and null becomes 3, the
            // largest.
            if (keys[i].descending) field = fields[i].span - field; // null last
            key |= field << fields[i].shift;
        }
        // Pairs compare by key and then by row; the rows come in ascending order, so the stable
        // passes below match the sort they would give.
        packed.emplace_back(key, r);
    }
    // Already ordered input keeps order unchanged and skips the passes.
    if (std::is_sorted(packed.begin(), packed.end())) return true;
    // A radix sort over the bits in use, 11 a pass from the lowest: each pass is stable, so
    // equal keys keep their rows' order.
    constexpr int kDigit = 11;
    constexpr size_t kBuckets = size_t(1) << kDigit;
    std::vector<std::pair<quint64, int>> sorted(packed.size());
    // Only the bits in use are sorted: with 20 bits, the passes start at shifts 44 and 55.
    for (int shift = 64 - bits; shift < 64; shift += kDigit) {
        std::vector<size_t> start(kBuckets + 1, 0);
        for (const auto& p : packed)
            ++start[((p.first >> shift) & (kBuckets - 1)) + 1];
        for (size_t b = 1; b <= kBuckets; ++b)
            start[b] += start[b - 1];
        for (const auto& p : packed)
            sorted[start[(p.first >> shift) & (kBuckets - 1)]++] = p;
        // After the swap, packed holds this pass's output as the next pass's input.
        packed.swap(sorted);
    }
    for (size_t i = 0; i < packed.size(); ++i)
        order[i] = packed[i].second;
    return true;
}
} // namespace

GridModel::GridModel(QObject* parent) : QAbstractItemModel(parent) {}

void GridModel::setColumns(const QList<GridColumn>& columns) {
    beginResetModel();
    // Everything derived from the columns is reset, including an empty table of the new types. The
    // row filter and the summary lists are kept.
    columns_ = columns;
    fieldIndex_.clear();
    exactIndex_.clear();
    for (int i = 0; i < columns_.size(); ++i) {
        // fieldIndex_ is keyed lower-case for case-insensitive lookup; exactIndex_ keeps the
        // spelling as given.
        fieldIndex_.insert(columns_.at(i).field.toLower(), i);
        exactIndex_.insert(columns_.at(i).field, i);
    }
    table_ = newTable();
    groups_.clear();
    sort_.clear();
    filters_.clear();
    nodes_.clear();
    roots_.clear();
    order_.clear();
    rowNode_.clear();
    clearCaches();
    endResetModel();
}

int GridModel::columnIndex(const QString& field) const {
    // Callers mostly spell the field as the column does; only the others pay for lowering.
    const auto exact = exactIndex_.constFind(field);
    // "Barkod" is found in exactIndex_; "barkod" or "BARKOD" falls back to the lower-cased map.
    return exact != exactIndex_.cend() ? *exact : fieldIndex_.value(field.toLower(), -1);
}

GridTable GridModel::newTable() const {
    QList<ColumnType> types;
    types.reserve(columns_.size());
    for (const GridColumn& c : columns_)
        types << c.type;
    return GridTable(types);
}

void GridModel::setRows(QList<QVariantList> rows) {
    GridTable table = newTable();
    table.reserve(int(rows.size()));
    for (const QVariantList& row : rows)
        table.appendRow(row);
    // setTable emits no model signals: order_ and nodes_ still index the old rows until rebuild()
    // runs.
    setTable(std::move(table));
}

void GridModel::setTable(GridTable table) {
    // A table of other columns (the columns changed meanwhile) is not taken.
    auto old = std::make_shared<GridTable>(
        std::exchange(table_, table.columnCount() == columns_.size() ? std::move(table) : newTable()));
    // A long list is let go on a worker thread while the new one is shown.
    constexpr int kReleaseAside = 50000;
    // The last owner frees the table: the pool task for long tables, or this function's scope for
    // short ones.
    if (old->rowCount() >= kReleaseAside)
        QThreadPool::globalInstance()->start([keep = std::move(old)]() mutable { keep.reset(); });
}

QVariant GridModel::value(int r, int c) const {
    // Out-of-range cells give an invalid variant.
    if (r < 0 || r >= table_.rowCount() || c < 0 || c >= columns_.size()) return {};
    return table_.value(r, c);
}

void GridModel::setValue(int r, int c, const QVariant& v) {
    if (r < 0 || r >= table_.rowCount() || c < 0 || c >= columns_.size()) return;
    // The row is not re-sorted or re-filtered here; needsRebuildFor() tells the caller when the
    // order could change.
    table_.setValue(r, c, v);
    clearCaches();
    // A filtered-out row has no node and gets no dataChanged, but the summaries still change.
    const int node = nodeOfSourceRow(r);
    if (node >= 0) {
        const QModelIndex i = indexOfNode(node, c);
        Q_EMIT dataChanged(i, i);
    }
    Q_EMIT summariesChanged();
}

void GridModel::removeSourceRows(QList<int> rows) {
    // Source row numbers shift, so order_, rowNode_ and nodes_ are stale until rebuild().
    table_.removeRows(std::move(rows));
}

void GridModel::appendSourceRow(const QVariantList& row) {
    table_.appendRow(row);
}

void GridModel::setGrouping(const QList<GridSort>& groups) {
    // Grouping, sort keys and filters are only stored; rebuild() applies them.
    groups_ = groups;
}
void GridModel::setSortKeys(const QList<GridSort>& keys) {
    sort_ = keys;
}

void GridModel::setColumnFilter(int c, const QStringList& texts) {
    if (texts.isEmpty())
        filters_.remove(c);
    else
        filters_.insert(c, texts);
}

void GridModel::setRowFilter(std::function<bool(int)> accept) {
    rowFilter_ = std::move(accept);
}

void GridModel::setGroupSummaries(const QString& groupField, const QList<GridSummary>& s) {
    // Keyed by the lower-cased group field. The empty key is the fallback that groupList() uses
    // for any level.
    groupSummaries_.insert(groupField.toLower(), s);
    clearCaches();
}

void GridModel::setGroupFooterSummaries(const QString& groupField, const QList<GridSummary>& s) {
    groupFooterSummaries_.insert(groupField.toLower(), s);
}

void GridModel::setFooterSummaries(const QList<GridSummary>& s) {
    footer_ = s;
    clearCaches();
    Q_EMIT summariesChanged();
}

bool GridModel::passesFilter(int r) const {
    // The row filter runs first. Then each column filter requires the cell's displayed text to be
    // in its list: a filter of {"A", "B"} keeps rows whose cell shows exactly A or B.
    if (rowFilter_ && !rowFilter_(r)) return false;
    for (auto it = filters_.cbegin(); it != filters_.cend(); ++it)
        if (!it.value().contains(cellText(r, it.key()))) return false;
    return true;
}

bool GridModel::needsRebuildFor(int c) const {
    // True when column c is a group key, a sort key or filtered, so that a change to it can move
    // or hide rows.
    const QString f = columns_.at(c).field.toLower();
    for (const GridSort& g : groups_)
        if (g.field.toLower() == f) return true;
    for (const GridSort& s : sort_)
        if (s.field.toLower() == f) return true;
    return filters_.contains(c);
}

void GridModel::clearCaches() {
    textCache_.clear();
}

int GridModel::compareValues(const QVariant& a, const QVariant& b, ColumnType t) const {
    if (t == ColumnType::Text) {
        // A null text sorts before any text, as NaN does for numbers.
        if (!a.isValid() || !b.isValid()) return a.isValid() == b.isValid() ? 0 : (a.isValid() ? 1 : -1);
        return compareTexts(a.toString(), b.toString());
    }
    return compareNumbers(numericKey(a, t), numericKey(b, t));
}

void GridModel::rebuild() {
    beginResetModel();
    nodes_.clear();
    roots_.clear();
    order_.clear();
    clearCaches();
    const int n = table_.rowCount();
    // Source rows that are filtered out keep -1.
    rowNode_.assign(size_t(n), -1);
    order_.reserve(size_t(n));
    // order_ starts as the passing source rows in ascending order, which sortPacked relies on for
    // stability.
    for (int r = 0; r < n; ++r)
        if (passesFilter(r)) order_.push_back(r);

    // Group keys first, then the sort keys that are not group keys.
    std::vector<KeyColumn> keys;
    // Unknown fields are skipped, and so is a column already keyed: a sort on a grouped column
    // keeps the group's direction.
    auto addKey = [&](const GridSort& s) {
        const int c = columnIndex(s.field);
        if (c < 0) return;
        for (const KeyColumn& k : keys)
            if (k.column == c) return;
        KeyColumn k;
        k.column = c;
        k.descending = s.order == Qt::DescendingOrder;
        const GridColumn& col = columns_.at(c);
        // A column shown through its own text function groups and sorts by that text.
        k.text = col.type == ColumnType::Text || bool(col.display);
        // A shared empty text is the target for cells without text, so str entries never point to
        // null.
        static const QString empty;
        const GridTable::Storage storage = table_.storage(c);
        if (!col.display && storage == GridTable::Storage::Code) {
            // Stored as codes of distinct texts: the sort compares the texts' ranks.
            double nullRank = 0;
            // Ranks cover the column's distinct texts. nullRank is the empty text's rank, or 0
            // when there is none, so nulls sort with empty texts or first.
            const std::vector<double> rank = textRanks(table_.distinct(c), nullRank);
            const std::vector<qint32>& codes = table_.codes(c);
            k.num.resize(size_t(n));
            for (int r : order_) {
                const qint32 code = codes[size_t(r)];
                // A negative code is a null cell.
                k.num[size_t(r)] = code < 0 ? nullRank : rank[size_t(code)];
            }
            k.text = false;
        } else if (k.text) {
            k.str.assign(size_t(n), &empty);
            if (col.display) {
                k.shown.resize(size_t(n));
                for (int r : order_) {
                    k.shown[size_t(r)] = col.display(table_.value(r, c));
                    k.str[size_t(r)] = &k.shown[size_t(r)];
                }
            } else {
                for (int r : order_)
                    if (const QString* t = table_.text(r, c)) k.str[size_t(r)] = t;
            }
            // Texts with few distinct values sort as their rank among the distinct values:
            // the sort then compares numbers.
            QHash<QString, int> seen;
            // With 100000 rows, up to 25000 distinct texts still convert to ranks; more than that
            // keeps the text comparisons.
            const qsizetype limit = std::max<qsizetype>(1024, n / 4);
            for (int r : order_) {
                seen.insert(*k.str[size_t(r)], 0);
                if (seen.size() > limit) break;
            }
            if (seen.size() <= limit) {
                const QStringList distinct = seen.keys();
                // Positions in `distinct` replace the placeholder values, so each text looks up
                // its own rank.
                for (int i = 0; i < distinct.size(); ++i)
                    seen[distinct.at(i)] = i;
                double emptyRank = 0;
                const std::vector<double> rank = textRanks(distinct, emptyRank);
                k.num.resize(size_t(n));
                for (int r : order_)
                    k.num[size_t(r)] = rank[size_t(seen.value(*k.str[size_t(r)]))];
                k.text = false;
                // Once ranks exist, the text pointers and display texts are no longer needed.
                k.str = {};
                k.shown = {};
            }
        } else if (storage == GridTable::Storage::Number) {
            k.num.resize(size_t(n));
            const std::vector<double>& numbers = table_.numbers(c);
            for (int r : order_)
                k.num[size_t(r)] = numbers[size_t(r)];
        } else if (storage == GridTable::Storage::Integer) {
            k.num.resize(size_t(n));
            const std::vector<qint64>& integers = table_.integers(c);
            for (int r : order_) {
                const qint64 v = integers[size_t(r)];
                // The table's null marker becomes NaN, as for other empty values.
                k.num[size_t(r)] =
                    v == GridTable::kNullInteger ? std::numeric_limits<double>::quiet_NaN() : double(v);
            }
        } else {
            k.num.resize(size_t(n));
            // Any other storage goes through numericKey() one value at a time.
            for (int r : order_)
                k.num[size_t(r)] = numericKey(table_.value(r, c), col.type);
        }
        keys.push_back(std::move(k));
    };
    // Unknown group fields are dropped first, and the group keys are added before the sort keys,
    // so keys[g] is group level g's key in build below.
    QList<GridSort> validGroups;
    for (const GridSort& g : groups_)
        if (columnIndex(g.field) >= 0) validGroups << g;
    groups_ = validGroups;
    for (const GridSort& g : groups_)
        addKey(g);
    for (const GridSort& s : sort_)
        addKey(s);

    auto cmpKey = [](const KeyColumn& k, int a, int b) {
        int c = k.text ? compareTexts(*k.str[size_t(a)], *k.str[size_t(b)])
                       : compareNumbers(k.num[size_t(a)], k.num[size_t(b)]);
        // Descending negates the comparison, which also moves nulls last.
        return k.descending ? -c : c;
    };
    if (!keys.empty()) {
        const auto less = [&](int a, int b) {
            for (const KeyColumn& k : keys) {
                const int c = cmpKey(k, a, b);
                if (c != 0) return c < 0;
            }
            return false;
        };
        // Rows that come in order (a query's own order) need no sort.
        if (!sortPacked(order_, keys) && !std::is_sorted(order_.begin(), order_.end(), less))
            std::stable_sort(order_.begin(), order_.end(), less);
    }

    // Room for the rows plus an estimate of group and footer lines.
    nodes_.reserve(order_.size() + order_.size() / 4 + 16);
    // One pass per level over runs of equal group keys.
    std::function<void(int, int, int, int, std::vector<int>&)> build =
        [&](int g, int begin, int end, int parent, std::vector<int>& out) {
            // Past the last group level, each position in [begin, end) of order_ becomes a Row
            // node whose level is the number of group levels.
            if (g >= groups_.size()) {
                out.reserve(out.size() + size_t(end - begin));
                for (int i = begin; i < end; ++i) {
                    const int id = int(nodes_.size());
                    Node& node = nodes_.emplace_back();
                    node.kind = NodeKind::Row;
                    node.level = quint8(g);
                    node.parent = parent;
                    // row is the node's position among its siblings, and it becomes the index row.
                    node.row = int(out.size());
                    node.first = i;
                    node.last = i + 1;
                    rowNode_[size_t(order_[size_t(i)])] = id;
                    out.push_back(id);
                }
                return;
            }
            const KeyColumn& k = keys[size_t(g)];
            int i = begin;
            while (i < end) {
                int j = i + 1;
                // order_ is sorted by the group keys, so a run ends at the first row that differs
                // from the run's first row.
                while (j < end && cmpKey(k, order_[size_t(i)], order_[size_t(j)]) == 0)
                    ++j;
                Node node;
                node.kind = NodeKind::Group;
                node.level = quint8(g);
                node.parent = parent;
                node.row = int(out.size());
                node.first = i;
                node.last = j;
                node.groupLevel = g;
                const int id = int(nodes_.size());
                // The group is pushed before its children are built, so its id is known; build may
                // reallocate nodes_, which is why it is reached later by index, not through a
                // reference.
                nodes_.push_back(std::move(node));
                out.push_back(id);
                std::vector<int> kids;
                build(g + 1, i, j, id, kids);
                // The footer comes after the group's children, one level deeper, with its row
                // equal to the count of rows and subgroups before it.
                const QList<GridSummary>* f = groupList(groupFooterSummaries_, g);
                if (f && !f->isEmpty()) {
                    Node foot;
                    foot.kind = NodeKind::GroupFooter;
                    foot.level = quint8(g + 1);
                    foot.parent = id;
                    foot.row = int(kids.size());
                    foot.first = i;
                    foot.last = j;
                    foot.groupLevel = g;
                    kids.push_back(int(nodes_.size()));
                    nodes_.push_back(std::move(foot));
                }
                nodes_[size_t(id)].children = std::move(kids);
                i = j;
            }
        };
    // Top-level groups, or all rows when there are no groups, go into roots_.
    build(0, 0, int(order_.size()), -1, roots_);
    endResetModel();
}

const QList<GridSummary>* GridModel::groupList(const QHash<QString, QList<GridSummary>>& lists,
                                               int groupLevel) const {
    if (groupLevel < 0 || groupLevel >= groups_.size()) return nullptr;
    // The group's own list wins; the list stored under an empty field serves every other level.
    auto it = lists.constFind(groups_.at(groupLevel).field.toLower());
    if (it != lists.cend()) return &it.value();
    it = lists.constFind(QString());
    return it != lists.cend() ? &it.value() : nullptr;
}

const std::vector<int>& GridModel::children(int node) const {
    if (node < 0) return roots_;
    // Nodes without children share kNoChildren.
    return nodes_[size_t(node)].children.empty() ? kNoChildren : nodes_[size_t(node)].children;
}

int GridModel::nodeSourceRow(int node) const {
    if (node < 0 || node >= int(nodes_.size()) || nodes_[size_t(node)].kind != NodeKind::Row) return -1;
    // first is a position in order_, not a source row.
    return order_[size_t(nodes_[size_t(node)].first)];
}

QModelIndex GridModel::indexOfNode(int node, int column) const {
    if (node < 0 || node >= int(nodes_.size())) return {};
    return createIndex(nodes_[size_t(node)].row, column, quintptr(node));
}

int GridModel::nodeOfSourceRow(int r) const {
    if (r < 0 || r >= int(rowNode_.size())) return -1;
    return rowNode_[size_t(r)];
}

std::span<const int> GridModel::rowsOf(int node) const {
    // Node -1 stands for every shown row. A node's rows are one contiguous slice of order_,
    // because groups cover the runs [first, last).
    if (node < 0) return {order_.data(), order_.size()};
    const Node& n = nodes_[size_t(node)];
    return {order_.data() + n.first, size_t(n.last - n.first)};
}

int GridModel::groupColumn(int node) const {
    if (node < 0) return -1;
    const int g = nodes_[size_t(node)].groupLevel;
    return g < 0 || g >= groups_.size() ? -1 : columnIndex(groups_.at(g).field);
}

QVariant GridModel::groupValue(int node) const {
    const int c = groupColumn(node);
    if (c < 0) return {};
    // The first row of the run stands for the group's value.
    return table_.value(order_[size_t(nodes_[size_t(node)].first)], c);
}

QString GridModel::cellText(int r, int c) const {
    return gridfmt::cellText(columns_.at(c), table_.value(r, c));
}

QVariant GridModel::summaryValue(int node, const GridSummary& s) const {
    const std::span<const int> rows = rowsOf(node);
    // A Text summary gets the rows' span from its callback; Count counts rows, null cells
    // included.
    if (s.kind == SummaryKind::Text) return s.text ? s.text(rows) : QString();
    if (s.kind == SummaryKind::Count) return double(rows.size());
    const int c = columnIndex(s.field);
    if (c < 0) return {};
    const ColumnType t = columns_.at(c).type;
    if (s.kind == SummaryKind::Sum || s.kind == SummaryKind::Avg) {
        double sum = 0;
        int count = 0;
        const auto add = [&](double v) {
            sum += v;
            ++count;
        };
        // Number storage is read directly and NaN cells are skipped; other storage skips invalid
        // values. Sum over no values is 0, while Avg gives an invalid variant.
        if (table_.storage(c) == GridTable::Storage::Number) {
            const std::vector<double>& numbers = table_.numbers(c);
            for (int r : rows)
                if (const double v = numbers[size_t(r)]; !std::isnan(v)) add(v);
        } else {
            for (int r : rows)
                if (const QVariant v = table_.value(r, c); v.isValid()) add(v.toDouble());
        }
        if (s.kind == SummaryKind::Sum) return sum;
        return count ? QVariant(sum / count) : QVariant();
    }
    // Min and Max skip nulls and compare by column type; on a tie the earlier row is kept.
    QVariant best;
    for (int r : rows) {
        const QVariant v = table_.value(r, c);
        if (!v.isValid()) continue;
        if (!best.isValid()) {
            best = v;
            continue;
        }
        const int cmp = compareValues(v, best, t);
        if ((s.kind == SummaryKind::Min && cmp < 0) || (s.kind == SummaryKind::Max && cmp > 0)) best = v;
    }
    return best;
}

QString GridModel::summaryPattern(const GridSummary& s) const {
    if (s.kind == SummaryKind::Text) return {};
    const int c = columnIndex(s.field);
    // Count, Sum and Avg always count as numbers; Min and Max do only on numeric columns.
    const bool numeric = s.kind == SummaryKind::Count || s.kind == SummaryKind::Sum ||
                         s.kind == SummaryKind::Avg || (c >= 0 && gridfmt::isNumeric(columns_.at(c).type));
    if (!numeric) return {};
    if (!s.format.isEmpty()) return s.format;
    // Count defaults to "0". Sum of a Money column gets "# ##0.00", and Max of a date gets an
    // empty pattern and is handled below.
    return (s.kind == SummaryKind::Count || c < 0) ? QStringLiteral("0")
                                                   : gridfmt::effectiveFormat(columns_.at(c));
}

QString GridModel::summaryText(int node, const GridSummary& s) const {
    const QVariant v = summaryValue(node, s);
    if (s.kind == SummaryKind::Text) return v.toString();
    const QString pattern = summaryPattern(s);
    if (!pattern.isEmpty()) {
        const gridfmt::NumberPattern p = gridfmt::parsePattern(pattern);
        // A null value shows only the pattern's text.
        if (!v.isValid()) return p.prefix;
        return p.hasNumber ? gridfmt::formatNumber(v.toDouble(), p)
                           : p.prefix + QString::number(v.toDouble());
    }
    // Min/Max of dates or texts: the column's own text inside the pattern's words.
    const int c = columnIndex(s.field);
    const gridfmt::NumberPattern p = gridfmt::parsePattern(s.format);
    return p.prefix + (c >= 0 ? gridfmt::cellText(columns_.at(c), v) : v.toString()) + p.suffix;
}

QString GridModel::groupText(int node) const {
    // The node goes above the low 16 bits (+1, so the overall footer's -1 gives 0), and 0xFFFF
    // marks the group line. Footer cells use their column there instead: node 4, column 2 gives (5
    // << 16) | 2.
    const qint64 key = (qint64(node + 1) << 16) | 0xFFFF;
    auto it = textCache_.constFind(key);
    if (it != textCache_.cend()) return it.value();
    const int c = groupColumn(node);
    QString text;
    if (c >= 0) {
        // Shows as "Caption: value (summary, summary)".
        text = columns_.at(c).caption + QStringLiteral(": ") +
               cellText(order_[size_t(nodes_[size_t(node)].first)], c);
        if (const QList<GridSummary>* list = groupList(groupSummaries_, nodes_[size_t(node)].groupLevel)) {
            QStringList parts;
            for (const GridSummary& s : *list)
                parts << summaryText(node, s);
            if (!parts.isEmpty())
                text += QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
    }
    textCache_.insert(key, text);
    return text;
}

QList<GridSummary> GridModel::footerSummariesAt(int node, int column) const {
    QList<GridSummary> out;
    const QList<GridSummary>* list = &footer_;
    if (node >= 0) {
        // A node must be a group footer; -1 selects the overall footer_.
        if (nodes_[size_t(node)].kind != NodeKind::GroupFooter) return out;
        list = groupList(groupFooterSummaries_, nodes_[size_t(node)].groupLevel);
        if (!list) return out;
    }
    const QString field = columns_.at(column).field.toLower();
    for (const GridSummary& s : *list)
        if (s.field.toLower() == field) out << s;
    return out;
}

bool GridModel::hasFooterCell(int node, int column) const {
    return !footerSummariesAt(node, column).isEmpty();
}

QString GridModel::footerText(int node, int column) const {
    const qint64 key = (qint64(node + 1) << 16) | qint64(column);
    auto it = textCache_.constFind(key);
    if (it != textCache_.cend()) return it.value();
    QStringList parts;
    for (const GridSummary& s : footerSummariesAt(node, column))
        parts << summaryText(node, s);
    const QString text = parts.join(QStringLiteral(", "));
    textCache_.insert(key, text);
    return text;
}

// --- QAbstractItemModel ---

QModelIndex GridModel::index(int row, int column, const QModelIndex& parent) const {
    // Only the first column of a line holds its children, as rowCount() says.
    if (column < 0 || column >= columns_.size() || row < 0 || parent.column() > 0) return {};
    const std::vector<int>& list = parent.isValid() ? children(int(parent.internalId())) : roots_;
    if (row >= int(list.size())) return {};
    return createIndex(row, column, quintptr(list[size_t(row)]));
}

QModelIndex GridModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    // The internal id is the node id that createIndex() stored.
    const int p = nodes_[size_t(child.internalId())].parent;
    if (p < 0) return {};
    // Parents are always indexed in column 0.
    return createIndex(nodes_[size_t(p)].row, 0, quintptr(p));
}

int GridModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return int(roots_.size());
    if (parent.column() > 0) return 0;
    return int(nodes_[size_t(parent.internalId())].children.size());
}

int GridModel::columnCount(const QModelIndex&) const {
    return int(columns_.size());
}

bool GridModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid()) return !roots_.empty();
    if (parent.column() > 0) return false;
    return !nodes_[size_t(parent.internalId())].children.empty();
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int node = int(index.internalId());
    const Node& n = nodes_[size_t(node)];
    const int c = index.column();
    const GridColumn& col = columns_.at(c);
    switch (role) {
    case NodeKindRole:
        return int(n.kind);
    case SourceRowRole:
        return nodeSourceRow(node);
    default:
        break;
    }
    switch (n.kind) {
    case NodeKind::Group:
        // The group text spans from the first column; the other columns stay empty.
        if (role == Qt::DisplayRole) return c == 0 ? groupText(node) : QString();
        if (role == Qt::FontRole) {
            QFont f;
            f.setBold(true);
            return f;
        }
        if (role == RawValueRole) return groupValue(node);
        return {};
    case NodeKind::GroupFooter:
        if (role == Qt::DisplayRole) return footerText(node, c);
        if (role == Qt::TextAlignmentRole) return int(gridfmt::effectiveAlignment(col));
        if (role == Qt::BackgroundRole) return QBrush(QColor(0xEE, 0xEE, 0xE8));
        if (role == Qt::FontRole) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    case NodeKind::Row:
        break;
    }
    const int r = order_[size_t(n.first)];
    switch (role) {
    case Qt::DisplayRole:
        // An editable Bool shows only its check box, with no text.
        if (col.type == ColumnType::Bool && col.editable) return {};
        return cellText(r, c);
    case Qt::EditRole:
    case RawValueRole:
        return table_.value(r, c);
    case Qt::CheckStateRole:
        if (col.type == ColumnType::Bool && col.editable)
            return table_.value(r, c).toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        return int(gridfmt::effectiveAlignment(col));
    case Qt::ForegroundRole:
        if (col.color.isValid()) return QBrush(col.color);
        return {};
    case Qt::FontRole:
        if (col.bold) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    case Qt::SizeHintRole:
        // Rows with text in the preview column ask for two lines of height.
        if (previewColumn_ >= 0 && previewColumn_ < columns_.size() && !cellText(r, previewColumn_).isEmpty())
            return QSize(0, 2 * previewLineHeight_);
        return {};
    default:
        return {};
    }
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid()) return false;
    const int node = int(index.internalId());
    // Only Row nodes can be edited: group and footer lines give -1.
    const int r = nodeSourceRow(node);
    const int c = index.column();
    if (r < 0 || !columns_.at(c).editable) return false;
    QVariant v = value;
    if (role == Qt::CheckStateRole)
        v = value.toInt() == Qt::Checked;
    else if (role != Qt::EditRole)
        return false;
    setValue(r, c, v);
    // The value is read back from the table after setValue(), so listeners get what the table now
    // holds.
    Q_EMIT valueEdited(r, c, table_.value(r, c));
    return true;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size()) return {};
    if (role == Qt::DisplayRole) return columns_.at(section).caption;
    if (role == Qt::TextAlignmentRole)
        return int((gridfmt::effectiveAlignment(columns_.at(section)) & Qt::AlignHorizontal_Mask) |
                   Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    const Node& n = nodes_[size_t(index.internalId())];
    // Only groups have children: the view then keeps no expanded state for the other lines.
    if (n.kind == NodeKind::GroupFooter) return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (n.kind == NodeKind::Row) {
        f |= Qt::ItemNeverHasChildren;
        const GridColumn& col = columns_.at(index.column());
        // An editable Bool becomes checkable instead of getting an editor.
        if (col.editable) f |= col.type == ColumnType::Bool ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    }
    return f;
}

} // namespace kit
