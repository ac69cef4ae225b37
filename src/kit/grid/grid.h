#pragma once
// kit::Grid: the grouping grid behind every list of the application.
//
// Usage (a window, e.g. the stock list):
//
//   auto* grid = new kit::Grid(this);
//   grid->setObjectName("grStocks");
//   grid->setColumns({
//       {.field = "Artikul", .caption = "Артикул"},
//       {.field = "Marka", .caption = "Марка"},
//       {.field = "Model", .caption = "Модел"},
//       {.field = "Count", .caption = "Брой", .type = kit::ColumnType::Int},
//       {.field = "Price3", .caption = "Прод. цена", .type = kit::ColumnType::Money}, // "# ##0.00"
//       {.field = "LastSale", .caption = "Посл. продажба", .type = kit::ColumnType::Date},
//       {.field = "IDmodel", .caption = "ID", .type = kit::ColumnType::Int, .visible = false},
//   });
//   grid->setKeyFields({"IDmodel"});                  // identifies a row across reloads
//   grid->groupBy("Artikul");                          // the group column leaves the header
//   grid->setSort({{"Marka"}, {"Model"}});             // within the groups
//   grid->setGroupSummaries({{.field = "Price3", .format = "Сума: # ##0.00"}});
//   grid->setFooterSummaries({{.field = "Count"}, {.field = "Price3"}});
//   grid->setFooterVisible(true);
//   grid->setGroupPanelVisible(true);                  // drag headers in to group
//   grid->setLayoutName("Stocks");                     // settings group "Grids/Stocks"
//   grid->restoreLayoutOrDefaults();                   // a broken layout: all "Grids" deleted
//   const auto read = db.valueRows("select ...");     // rows of values with their field names
//   grid->setRows(read.fields, read.rows);            // or setRecords(db.rows(...)), setRows({{...}})
//   // A long result (a report) goes in without a list of rows in between:
//   kit::GridTable table = grid->newTable();
//   QList<int> from;                                   // grid column -> the query's field
//   db.eachRow(sql, params, [&](const QStringList& f) { from = grid->fieldColumns(f); },
//              [&](const QSqlQuery& q) { table.appendRowWith([&](int c) { return q.value(from[c]); }); });
//   grid->setTable(std::move(table));
//   grid->expandAll();
//   connect(grid, &kit::Grid::currentRowChanged, this, [](int row, const QVariantList& key) {...});
//   connect(grid, &kit::Grid::rowActivated, ...);       // double click or Enter on a data row
//
// The rows are kept by column (GridTable): numbers, days and codes of repeating texts in
// arrays, so a million rows sort, group and fit their widths without a value object per cell.
// Rows are addressed by their source row number (the position in the loaded list) or by
// their key values; a group row is current when currentRow() is -1 and isGroupCurrent().
// Reloading keeps the grouping, the expanded groups and the current row (by key).
//
// Print and export (the window asks for the file through kit::Messages::saveFile):
//   kit::GridPrintOptions p;
//   p.headerLines = {"Продажби", description};
//   p.footerRight = "Стр. [Page #] от [Total Pages]"; // also "[Date Printed]",
//   grid->printPreview(p);                           // "[Time Printed]", "[Date & Time Printed]"
//   grid->exportXlsx(path);                          // group rows and footer included
//   grid->exportHtml(path, {.encoding = "windows-1251"});
// The context menus (expand/collapse, column chooser, fit, sorting, grouping, filter) are
// built in; contextMenu() and action() let a window rename or extend them.
#include "kit/grid/gridtable.h"
#include "kit/grid/gridtypes.h"

#include <QPageLayout>
#include <QSqlRecord>
#include <QWidget>
#include <optional>

class QFontMetricsF;
class QAction;
class QMenu;
class QPrinter;
class QShortcut;
class QTreeView;

namespace kit {

class GridModel;
class GridTreeView;
class GroupPanel;
class FooterBar;
class BandBar;
class ColumnChooser;

struct GridPrintOptions {
    QString title{};           // once, above the table on the first page
    QStringList headerLines{}; // centred at the top of every page
    QString headerLeft{};
    QString headerRight{};
    QString footerLeft{};
    QString footerCenter{};
    QString footerRight{};
    QString fontFamily{}; // empty: the run's print font (core::PrintSetup)
    int fontSize = 0;     // 0: the run's print size
    GridRows rows = GridRows::Expanded;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    // A portrait list whose columns do not fit the page's width prints landscape.
    bool landscapeWhenWide = true;
    double topMargin = 10; // mm
};

struct GridExportOptions {
    GridRows rows = GridRows::All;
    QStringList titleLines{}; // bold lines above the table
    QString title{};          // HTML: the page title
    QString sheetName{};      // .xlsx: the worksheet's name (empty: "Sheet1")
    QString encoding{};       // HTML: empty or "UTF-8", or "windows-1251"
};

// A text in the encoding of an HTML export ("windows-1251"; empty or "UTF-8"): characters
// the encoding lacks become numeric character references. nullopt for an unknown encoding.
std::optional<QByteArray> encodeHtmlText(const QString& text, const QString& encoding);

enum class GridAction { ExpandSelection, CollapseSelection, ExpandAll, CollapseAll };

class Grid : public QWidget {
    Q_OBJECT
public:
    explicit Grid(QWidget* parent = nullptr);
    ~Grid() override;

    // --- columns ---
    // Sets the columns (clears the rows, the grouping and the sorting).
    void setColumns(const QList<GridColumn>& columns);
    const QList<GridColumn>& columns() const;
    int columnIndex(const QString& field) const; // -1 when unknown
    void setColumnVisible(const QString& field, bool visible);
    // Shown in the header: visible and not grouped.
    bool isColumnShown(const QString& field) const;
    bool isColumnVisible(const QString& field) const; // the user's choice, grouped or not
    void setColumnWidth(const QString& field, int width);
    int columnWidth(const QString& field) const;
    // Field names in the header's order (hidden ones included).
    QStringList columnOrder() const;
    void moveColumn(const QString& field, int visualPosition);
    // Logical column numbers of the shown columns, in header order.
    QList<int> shownColumns() const;
    // Widths fitted to the captions and the texts of every row.
    void fitColumns();
    // A text column that gives way: whenever the shown columns are wider than the view (after
    // fitColumns() or a resize) it narrows by the difference, down to its caption's width, so
    // that the numbers and amounts beside it show whole; in a wider view it takes the room
    // left. Empty: none, and the last shown column widens to the view's right edge instead
    // (a maximised window's list uses its width).
    void setYieldingColumn(const QString& field);
    // Band captions in a row above the column captions (an empty list removes the row). A
    // band is drawn over each run of its shown columns in header order, so it follows moved,
    // resized, hidden and scrolled columns.
    void setBands(const QList<GridBand>& bands);
    const QList<GridBand>& bands() const { return bands_; }
    // The band captions as drawn: each with its rectangle in the band row's coordinates.
    QList<std::pair<QString, QRect>> bandRuns() const;

    // --- rows ---
    void setRows(QList<QVariantList> rows); // values in column order
    // Rows of values named by `fields` (a query's columns in its order): each grid column
    // takes its field's value (matched without regard to case); missing fields stay empty.
    void setRows(const QStringList& fields, QList<QVariantList> rows);
    // Values taken by field name (matched without regard to case); missing fields stay empty.
    void setRecords(const QList<QSqlRecord>& records);
    // A long result goes in without a list of rows in between: fill an empty store of the
    // grid's columns row by row (GridTable::appendRowWith), then show it with setTable().
    GridTable newTable() const;
    void setTable(GridTable table);
    // For each grid column the position of its field among `fields` (matched without regard
    // to case), -1 when it is missing.
    QList<int> fieldColumns(const QStringList& fields) const;
    void clearRows();
    int rowCount() const;
    QVariant value(int sourceRow, const QString& field) const;
    void setValue(int sourceRow, const QString& field, const QVariant& value);
    void appendRow(const QVariantList& row);
    // In-place editing of an editable column: opens the cell's editor; commitEdit() hands
    // the text of an open editor over (valueEdited follows) and closes it.
    bool editCell(int sourceRow, const QString& field);
    void commitEdit();
    void removeRows(const QList<int>& sourceRows);
    // Source rows in display order, after the filters (collapsed groups included).
    QList<int> rowsInDisplayOrder() const;

    // A field shown as a line of its own under each row (spanning the columns, dark blue),
    // as a preview of a long text; empty: none.
    void setPreviewField(const QString& field);
    QString previewField() const { return previewField_; }

    // --- keys, current row, selection ---
    void setKeyFields(const QStringList& fields);
    QVariantList keyOf(int sourceRow) const;
    int findRow(const QVariantList& key) const; // -1 when absent
    int currentRow() const;                     // -1 when none or a group row
    // The current row, or on a group line the group's first row in display order (-1: none).
    int rowAtCurrent() const;
    bool isGroupCurrent() const;
    QVariantList currentKey() const;
    QVariant currentValue(const QString& field) const;
    // Makes the row current: expands its groups and scrolls to it.
    bool selectRow(int sourceRow);
    bool selectByKey(const QVariantList& key);
    bool selectFirstRow(); // the first data row (its groups expanded)
    void selectFirst();    // the first line: the first group when grouped
    void setMultiSelection(bool on);
    QList<int> selectedRows() const;

    // --- grouping and summaries ---
    void groupBy(const QString& field, Qt::SortOrder order = Qt::AscendingOrder, int position = -1);
    void ungroup(const QString& field);
    void setGrouping(const QList<GridSort>& groups);
    QList<GridSort> grouping() const;
    void setGroupPanelVisible(bool on);
    bool isGroupPanelVisible() const;
    // The summaries in the text of group rows (groupField empty: every level without a list
    // of its own), in footer rows under each group, and in the footer of the whole list.
    void setGroupSummaries(const QList<GridSummary>& summaries, const QString& groupField = {});
    void setGroupFooterSummaries(const QList<GridSummary>& summaries, const QString& groupField = {});
    void setFooterSummaries(const QList<GridSummary>& summaries);
    void setFooterVisible(bool on);
    bool isFooterVisible() const;
    // A count of the rows shown under `field` in the footer ("Count is 0"), beside its other
    // summaries; Ctrl+F12 anywhere in the grid's window shows and hides the footer. The
    // footer's visibility is left as it is (hidden until asked for).
    void setRowCountFooter(const QString& field, const QString& format);
    QString footerText(const QString& field) const;

    // --- sorting and filtering ---
    void setSort(const QList<GridSort>& keys);
    QList<GridSort> sort() const;
    void clearSort();
    // Only rows whose text in the column is one of the texts (empty list: no filter).
    void setColumnFilter(const QString& field, const QStringList& texts);
    void clearColumnFilters();
    // "Артикул = Телевизори и Марка = Sony" (empty without a column filter).
    QString filterText() const;
    void setRowFilter(std::function<bool(int sourceRow)> accept); // nullptr: none
    // The distinct texts of a column (for a filter), sorted.
    QStringList distinctTexts(const QString& field) const;

    // --- expanding ---
    void expandAll();
    void collapseAll();
    bool isAllExpanded() const; // every group line open
    void expandCurrent();       // the current group (or the group of the current row), deeply
    void collapseCurrent();

    // --- incremental search ---
    // Makes current the next row (from the current one, itself included unless fromNext)
    // whose text in the search column starts with `text`, ignoring case.
    bool search(const QString& text, bool forward = true, bool fromNext = false);
    QString searchText() const;
    // The column searched: the current cell's column (a field name).
    QString searchField() const;

    // --- layouts under "Grids/<name>" ---
    void setLayoutName(const QString& name);
    QString layoutName() const;
    void setSaveLayoutOnClose(bool on); // stores the layout when the grid is destroyed
    void saveLayout();
    // True when there is nothing stored or the stored layout was applied; false when it is
    // broken (nothing of it is applied).
    bool restoreLayout();
    // restoreLayout(); on a broken layout deletes every stored layout (the group "Grids")
    // and applies the defaults. Returns what restoreLayout() returned.
    bool restoreLayoutOrDefaults();
    // The defaults are the layout the window built before the first restore; this takes the
    // current layout as the defaults instead.
    void markDefaultLayout();
    void applyDefaultLayout();
    static void deleteStoredLayouts();

    // --- menus and column chooser ---
    QMenu* contextMenu() const;
    QAction* action(GridAction which) const;
    void setColumnChooserVisible(bool on);
    bool isColumnChooserVisible() const;

    // --- lines, printing, exports ---
    QList<GridLine> lines(GridRows which = GridRows::Expanded) const;
    // The text of a line in a column: cells of rows, summaries of footers, and for group
    // lines the group text in the first shown column.
    QString lineText(const GridLine& line, int column) const;
    static QString expandPlaceholders(const QString& text, int page, int totalPages);
    // The page orientation a print takes: landscape when the options allow it and the
    // columns need more than a portrait page's width.
    QPageLayout::Orientation printOrientation(const GridPrintOptions& options) const;
    // Renders to the printer as it is set up; returns the number of pages (0 on failure).
    int print(QPrinter* printer, const GridPrintOptions& options) const;
    // A4 through the print dialog of kit::Messages; false when cancelled.
    bool printWithDialog(const GridPrintOptions& options);
    // A4 in the print preview of kit::Messages.
    void printPreview(const GridPrintOptions& options);
    bool exportXlsx(const QString& path, const GridExportOptions& options = {}) const;
    // Asks for the file through kit::Messages ("Експорт в Excel", `proposed` as the name, the
    // Excel filter) and writes it; a failure is told in Bulgarian with the reason as its
    // detail. False when cancelled or failed.
    bool exportXlsxWithDialog(const QString& proposed, const GridExportOptions& options = {});
    bool exportHtml(const QString& path, const GridExportOptions& options = {}) const;
    // Asks for the file through kit::Messages ("Експорт в HTML", `proposed` as the name, the
    // HTML filter) and writes it; a failure is told as for the Excel export. Returns the
    // path written, nullopt when cancelled or failed.
    std::optional<QString> exportHtmlWithDialog(const QString& proposed,
                                                const GridExportOptions& options = {});
    QString lastError() const { return lastError_; }

    GridModel* model() const { return model_; }
    QTreeView* view() const;
    GroupPanel* groupPanel() const { return panel_; }

Q_SIGNALS:
    // The current line changed (sourceRow -1 on a group row).
    void currentRowChanged(int sourceRow, const QVariantList& key);
    // Double click or Enter on a data row.
    void rowActivated(int sourceRow, const QVariantList& key);
    // A click on a line (sourceRow -1 on a group line).
    void lineClicked(int sourceRow);
    void groupingChanged();
    void columnChooserClosed();
    // An in-place edit changed a value.
    void valueEdited(int sourceRow, const QString& field, const QVariant& value);

private:
    friend class GridTreeView;
    friend class GroupPanel;
    friend class ColumnChooser;
    friend class BandBar;

    struct ViewState {
        int sourceRow = -1;
        QVariantList key;
        QStringList groupPath;
        bool group = false;
        int expandMode = 0; // 0 none, 1 all, 2 some
        QSet<QString> expanded;
    };
    struct Layout {
        QStringList order;
        QList<int> widths;
        QStringList hidden;
        QList<GridSort> groups;
        QList<GridSort> sort;
    };

    ViewState captureState() const;
    void restoreState(const ViewState& s, bool forceSignal);
    // Rebuilds the tree keeping the view state; `change` alters the rows after the state
    // (the current row's key, the open groups) is taken.
    void reshape(bool forceSignal = false, const std::function<void()>& change = {});
    void applySectionVisibility();
    QStringList groupPath(int node) const;
    int findGroup(const QStringList& path) const;
    void emitCurrent(bool force);
    QString identity() const; // of the current line, stable across rebuilds
    void onCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    void onHeaderClicked(int logical);
    void showHeaderMenu(const QPoint& pos);
    void showBodyMenu(const QPoint& pos);
    void updateSortIndicator();
    bool setCurrentNode(int node);
    void onValueEdited(int sourceRow, int column, const QVariant& value);
    Layout captureLayout() const;
    void applyLayout(const Layout& l);
    int defaultWidth(const GridColumn& c) const;
    // Gives the view's width to the columns: the yielding column takes what the others leave
    // it, down to its caption's width (see setYieldingColumn); without one, the last shown
    // column widens to the view's right edge, its own width kept for layouts and printing.
    void yieldToView();
    void yieldLater(); // once, after the events being handled
    // Per column, the rows whose texts may be the widest (fitColumns measures only them).
    QList<QList<int>> fitCandidates() const;
    QString keyString(const QVariantList& key) const;
    // Print widths of the shown columns that together take `room` (see gridprint.cpp).
    QList<double> fitToWidth(const QList<GridLine>& lines, const QList<int>& cols, const QFontMetricsF& fm,
                             const QFontMetricsF& bfm, double room) const;
    // The widths the shown columns' texts need whole, in the print font.
    QList<double> wantedWidths(const QList<GridLine>& lines, const QList<int>& cols, const QFontMetricsF& fm,
                               const QFontMetricsF& bfm) const;

    GridModel* model_;
    GridTreeView* view_;
    GroupPanel* panel_;
    BandBar* bandBar_;
    FooterBar* footer_;
    ColumnChooser* chooser_ = nullptr;
    QMenu* menu_;
    QAction* actions_[4] = {};
    QList<bool> visible_;  // the user's choice per column
    QList<int> widths_;    // per column, kept while a column is hidden
    QString yielding_;     // the column that gives way to the others
    bool filling_ = false; // yieldToView() is resizing sections
    bool yieldPending_ = false;
    QList<GridBand> bands_;
    QStringList keyFields_;
    QString previewField_;
    QList<int> keyColumns_;
    mutable QHash<QString, int> keyIndex_;
    mutable bool keyIndexValid_ = false;
    // One look-up after a change scans the rows; a second one builds the index.
    mutable bool keyScanned_ = false;
    void invalidateKeyIndex() {
        keyIndexValid_ = false;
        keyScanned_ = false;
    }
    bool footerVisible_ = false;
    QShortcut* footerToggle_ = nullptr;
    QString layoutName_;
    bool saveOnClose_ = false;
    bool hasDefaults_ = false;
    Layout defaults_;
    bool suppressCurrent_ = false;
    QString lastIdentity_;
    QString search_;
    int searchColumn_ = -1;
    mutable QString lastError_;
};

} // namespace kit
