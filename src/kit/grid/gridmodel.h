#pragma once
#include "kit/grid/gridtable.h"
#include "kit/grid/gridtypes.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QSet>
#include <vector>

namespace kit {

// The tree behind the grid: a flat list of source rows (kept by column, GridTable) arranged
// into group nodes, data rows and group footers. The tree is rebuilt as a
// whole (sort + one pass, O(n log n)) whenever the rows, the grouping, the sorting or the
// filter change; summaries are computed when a view first asks for them and cached.
class GridModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum class NodeKind : quint8 { Group, Row, GroupFooter };
    enum Roles { RawValueRole = Qt::UserRole + 1, NodeKindRole, SourceRowRole };

    explicit GridModel(QObject* parent = nullptr);

    // --- columns and rows ---
    void setColumns(const QList<GridColumn>& columns); // clears the rows
    const QList<GridColumn>& columns() const { return columns_; }
    const GridColumn& column(int c) const { return columns_.at(c); }
    int columnIndex(const QString& field) const; // -1 when unknown
    // Rows in column order; values are normalised to the column types. Changes of the rows,
    // the grouping, the sorting and the filters take effect at the next rebuild().
    void setRows(QList<QVariantList> rows);
    // Rows already in a table of the column types (newTable()).
    void setTable(GridTable table);
    // An empty table of the column types, to be filled and given to setTable().
    GridTable newTable() const;
    const GridTable& table() const { return table_; }
    // A column shown as a line under each row rather than as a cell (-1: none); rows with
    // its text are `previewLineHeight` taller.
    void setPreviewColumn(int c) { previewColumn_ = c; }
    int previewColumn() const { return previewColumn_; }
    void setPreviewLineHeight(int h) { previewLineHeight_ = h; }
    int previewLineHeight() const { return previewLineHeight_; }
    int sourceRowCount() const { return table_.rowCount(); }
    QVariantList sourceRow(int r) const { return table_.row(r); }
    QVariant value(int r, int c) const;
    // The value of a row and column in range.
    QVariant cell(int r, int c) const { return table_.value(r, c); }
    // Whether a source row passes the filters (whether or not its group is expanded).
    bool isShown(int r) const { return r >= 0 && r < int(rowNode_.size()) && rowNode_[size_t(r)] >= 0; }
    // Changes one value; regroups when the column is a group or sort key.
    void setValue(int r, int c, const QVariant& v);
    void removeSourceRows(QList<int> rows);
    // True when a change of the column's values moves rows (a group, sort or filter key).
    bool needsRebuildFor(int c) const;
    void appendSourceRow(const QVariantList& row);

    // --- shape ---
    void setGrouping(const QList<GridSort>& groups);
    const QList<GridSort>& grouping() const { return groups_; }
    void setSortKeys(const QList<GridSort>& keys);
    const QList<GridSort>& sortKeys() const { return sort_; }
    void setColumnFilter(int c, const QStringList& texts); // empty list: no filter
    const QHash<int, QStringList>& columnFilters() const { return filters_; }
    void setRowFilter(std::function<bool(int)> accept);
    bool hasRowFilter() const { return bool(rowFilter_); }

    // Summaries of the group rows (in their text), of footers under each group, and of the
    // footer of the whole list. An empty group field means every group level without a
    // list of its own.
    void setGroupSummaries(const QString& groupField, const QList<GridSummary>& s);
    void setGroupFooterSummaries(const QString& groupField, const QList<GridSummary>& s);
    void setFooterSummaries(const QList<GridSummary>& s);
    const QList<GridSummary>& footerSummaries() const { return footer_; }

    // Rebuilds the tree (between beginResetModel and endResetModel).
    void rebuild();

    // --- tree ---
    NodeKind kind(int node) const { return nodes_[node].kind; }
    int level(int node) const { return nodes_[node].level; }
    int parentNode(int node) const { return nodes_[node].parent; }
    const std::vector<int>& children(int node) const;
    const std::vector<int>& roots() const { return roots_; }
    int nodeCount() const { return int(nodes_.size()); }
    int nodeSourceRow(int node) const;
    int nodeOf(const QModelIndex& index) const { return index.isValid() ? int(index.internalId()) : -1; }
    QModelIndex indexOfNode(int node, int column = 0) const;
    int nodeOfSourceRow(int r) const; // -1 when filtered out
    // Source rows in display order (rows of collapsed groups included, filtered rows not).
    const std::vector<int>& order() const { return order_; }
    // Position of a node's first row in order().
    int orderPosition(int node) const { return nodes_[node].first; }
    // The rows of a group node (or of the whole list for -1) in display order.
    std::span<const int> rowsOf(int node) const;
    // The grouping column of a group or group footer node.
    int groupColumn(int node) const;
    QVariant groupValue(int node) const;
    // "Caption: value (summaries)"
    QString groupText(int node) const;
    // A footer cell: of a group footer node, or of the whole list for node -1.
    QString footerText(int node, int column) const;
    bool hasFooterCell(int node, int column) const;
    // The summaries shown in a footer cell, with their values (for exports).
    QList<GridSummary> footerSummariesAt(int node, int column) const;
    // The value of one summary over a group (-1: the whole list): a double for
    // sums/counts/averages, the column's value type for min/max, a string for texts.
    QVariant summaryValue(int node, const GridSummary& s) const;
    QString summaryText(int node, const GridSummary& s) const;
    // The number pattern of a numeric summary (its own or its column's); empty otherwise.
    QString summaryPattern(const GridSummary& s) const;
    QString cellText(int r, int c) const;

    // --- QAbstractItemModel ---
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

Q_SIGNALS:
    // An in-place edit changed a value.
    void valueEdited(int sourceRow, int column, const QVariant& value);
    // Summaries changed without a rebuild (an edited value); footers repaint.
    void summariesChanged();

private:
    struct Node {
        NodeKind kind = NodeKind::Row;
        quint8 level = 0;
        int parent = -1;
        int row = 0;   // row within the parent
        int first = 0; // range of order_ covered: [first, last)
        int last = 0;
        int groupLevel = -1; // index into groups_ for groups and group footers
        std::vector<int> children;
    };
    int compareValues(const QVariant& a, const QVariant& b, ColumnType t) const;
    const QList<GridSummary>* groupList(const QHash<QString, QList<GridSummary>>& lists,
                                        int groupLevel) const;
    bool passesFilter(int r) const;
    void clearCaches();

    QList<GridColumn> columns_;
    QHash<QString, int> fieldIndex_; // lower-case field -> column
    QHash<QString, int> exactIndex_; // field as the column spells it -> column
    GridTable table_;
    int previewColumn_ = -1;
    int previewLineHeight_ = 18;
    QList<GridSort> groups_;
    QList<GridSort> sort_;
    QHash<int, QStringList> filters_;
    std::function<bool(int)> rowFilter_;
    QHash<QString, QList<GridSummary>> groupSummaries_;       // lower-case group field or ""
    QHash<QString, QList<GridSummary>> groupFooterSummaries_; // lower-case group field or ""
    QList<GridSummary> footer_;

    std::vector<Node> nodes_;
    std::vector<int> roots_;
    std::vector<int> order_;
    std::vector<int> rowNode_; // source row -> node, -1 when filtered out
    mutable QHash<qint64, QString> textCache_;
};

} // namespace kit
