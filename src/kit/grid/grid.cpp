/*
 * Grid is a widget over a GridModel shown in a GridTreeView, with a group panel, a band bar and a
 * footer stacked around it. The model holds rows, grouping, sorting, filters and summaries. Grid
 * keeps per-column visibility, own widths and key columns in lists indexed by logical column.
 * Every change that rebuilds the node tree goes through reshape(), which captures the current item
 * and the expanded groups, applies the change, rebuilds, and restores them. It emits
 * currentRowChanged only when the current item's identity changed or a signal is forced. Layouts
 * are saved to and read from settings under the layout name.
 */
#include "kit/grid/grid.h"

#include "core/settings.h"
#include "kit/grid/grid_p.h"
#include "kit/grid/gridformat.h"
#include "kit/grid/gridmodel.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QSettings>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <queue>

namespace kit {

namespace {
// Written with every saved layout; restoreLayout rejects a stored layout whose Version differs.
constexpr int kLayoutVersion = 1;
// Joins the steps of a group path in identity strings and in the expanded-group set of a captured
// state.
const QChar kPathSep(0x1e);
// Joins the parts of a key string, and the row number to the key in a row's identity.
const QChar kKeySep(0x1f);

QString orderToken(Qt::SortOrder o) {
    return o == Qt::DescendingOrder ? QStringLiteral("desc") : QStringLiteral("asc");
}

// Each sort becomes "field:asc" or "field:desc"; restoreLayout splits these back at the last
// colon.
QStringList sortTokens(const QList<GridSort>& list) {
    QStringList out;
    for (const GridSort& s : list)
        out << s.field + QLatin1Char(':') + orderToken(s.order);
    return out;
}
} // namespace

// Top to bottom: group panel, band bar, the view taking the spare height, footer; all but the view
// start hidden.
Grid::Grid(QWidget* parent) : QWidget(parent), model_(new GridModel(this)) {
    panel_ = new GroupPanel(this);
    panel_->hide();
    bandBar_ = new BandBar(this);
    bandBar_->hide();
    view_ = new GridTreeView(this);
    view_->setModel(model_);
    footer_ = new FooterBar(this);
    footer_->hide();
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(panel_);
    lay->addWidget(bandBar_);
    lay->addWidget(view_, 1);
    lay->addWidget(footer_);
    setFocusProxy(view_);

    menu_ = new QMenu(this);
    const char* names[] = {"Разгъване на селекцията", "Свиване на селекцията", "Пълно разгъване",
                           "Пълно свиване"};
    // action() indexes this array by int(GridAction), so this order is what those values select;
    // the separator goes between the selection pair and the full expand/collapse pair.
    for (int i = 0; i < 4; ++i) {
        actions_[i] = new QAction(QString::fromUtf8(names[i]), this);
        if (i == 2) menu_->addSeparator();
        menu_->addAction(actions_[i]);
    }
    connect(actions_[0], &QAction::triggered, this, &Grid::expandCurrent);
    connect(actions_[1], &QAction::triggered, this, &Grid::collapseCurrent);
    connect(actions_[2], &QAction::triggered, this, &Grid::expandAll);
    connect(actions_[3], &QAction::triggered, this, &Grid::collapseAll);

    QHeaderView* h = view_->header();
    h->setSectionsMovable(true);
    h->setSectionsClickable(true);
    h->setStretchLastSection(false);
    h->setSortIndicatorShown(false);
    h->setContextMenuPolicy(Qt::CustomContextMenu);
    h->viewport()->installEventFilter(view_);
    connect(h, &QHeaderView::sectionClicked, this, &Grid::onHeaderClicked);
    connect(h, &QHeaderView::customContextMenuRequested, this, &Grid::showHeaderMenu);
    auto repaintFooter = [this] {
        footer_->update();
        bandBar_->update();
    };
    // A resize made by Grid itself runs with filling_ set and is not taken as a user width; a zero
    // size is not stored either.
    connect(h, &QHeaderView::sectionResized, this, [this, repaintFooter](int logical, int, int size) {
        repaintFooter();
        if (filling_) return;
        if (size > 0 && logical < visible_.size()) widths_[logical] = size;
        // The header may be inside hiding or moving a section: the widths follow after it.
        yieldLater();
    });
    // A moved section can change which column is shown first, and so the tree position, and which
    // is shown last, and so the filler column.
    connect(h, &QHeaderView::sectionMoved, this, [this, repaintFooter] {
        applySectionVisibility();
        yieldLater();
        repaintFooter();
    });
    connect(h, &QHeaderView::geometriesChanged, this, repaintFooter);
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaintFooter);
    connect(model_, &GridModel::summariesChanged, this, [this] {
        footer_->update();
        view_->viewport()->update();
    });
    connect(model_, &GridModel::valueEdited, this, &Grid::onValueEdited);

    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_, &QWidget::customContextMenuRequested, this, &Grid::showBodyMenu);
    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this, &Grid::onCurrentChanged);
    // Only nodes with a source row (zero or more) give rowActivated; group and footer nodes do
    // not.
    connect(view_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        const int r = model_->nodeSourceRow(model_->nodeOf(index));
        if (r >= 0) Q_EMIT rowActivated(r, keyOf(r));
    });
    // Emitted for every click, with whatever row nodeSourceRow gives, negative for a node without
    // one.
    connect(view_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        Q_EMIT lineClicked(model_->nodeSourceRow(model_->nodeOf(index)));
    });
}

Grid::~Grid() {
    // Saves only when saving on close was asked for and a layout name is set.
    if (saveOnClose_ && !layoutName_.isEmpty()) saveLayout();
}

QTreeView* Grid::view() const {
    return view_;
}

// --- columns ---

int Grid::defaultWidth(const GridColumn& c) const {
    // An explicit width wins; otherwise the type's default, widened to the caption plus 24 pixels,
    // e.g. a Money column gets max(90, caption width + 24).
    if (c.width > 0) return c.width;
    int w = 100;
    switch (c.type) {
    case ColumnType::Int:
        w = 60;
        break;
    case ColumnType::Bool:
        w = 60;
        break;
    case ColumnType::Float:
        w = 80;
        break;
    case ColumnType::Money:
        w = 90;
        break;
    case ColumnType::Date:
        w = 80;
        break;
    case ColumnType::Time:
        w = 60;
        break;
    case ColumnType::DateTime:
        w = 120;
        break;
    case ColumnType::Text:
        break;
    }
    return qMax(w, view_->header()->fontMetrics().horizontalAdvance(c.caption) + 24);
}

void Grid::setColumns(const QList<GridColumn>& columns) {
    // The model's reset can move the current index; suppressing keeps that from emitting
    // currentRowChanged mid-change.
    suppressCurrent_ = true;
    model_->setColumns(columns);
    suppressCurrent_ = false;
    visible_.clear();
    widths_.clear();
    keyColumns_.clear();
    invalidateKeyIndex();
    QHeaderView* h = view_->header();
    for (int c = 0; c < columns.size(); ++c) {
        visible_ << columns.at(c).visible;
        widths_ << defaultWidth(columns.at(c));
        // Puts every logical column back at its own visual position, undoing earlier moves.
        h->moveSection(h->visualIndex(c), c);
        h->resizeSection(c, widths_.at(c));
    }
    // Key and preview fields are held by name, so they are looked up again among the new columns.
    setKeyFields(keyFields_);
    model_->setPreviewColumn(previewField_.isEmpty() ? -1 : columnIndex(previewField_));
    applySectionVisibility();
    updateSortIndicator();
    panel_->update();
    // With the last identity cleared, the next emitCurrent reports the current row even when it
    // looks unchanged.
    lastIdentity_.clear();
}

const QList<GridColumn>& Grid::columns() const {
    return model_->columns();
}

int Grid::columnIndex(const QString& field) const {
    return model_->columnIndex(field);
}

void Grid::setColumnVisible(const QString& field, bool visible) {
    const int c = columnIndex(field);
    if (c < 0) return;
    // visible_ is the wanted visibility; applySectionVisibility still hides a column that is a
    // grouping field.
    visible_[c] = visible;
    applySectionVisibility();
    if (chooser_) chooser_->refresh();
}

bool Grid::isColumnVisible(const QString& field) const {
    const int c = columnIndex(field);
    return c >= 0 && visible_.at(c);
}

// Unlike isColumnVisible this asks the header, so it is false for a grouped column the user left
// visible.
bool Grid::isColumnShown(const QString& field) const {
    const int c = columnIndex(field);
    return c >= 0 && !view_->header()->isSectionHidden(c);
}

// Stores the width as the column's own width, then lets the filler column take the remaining room.
void Grid::setColumnWidth(const QString& field, int width) {
    const int c = columnIndex(field);
    if (c < 0 || width <= 0) return;
    widths_[c] = width;
    view_->header()->resizeSection(c, width);
    yieldToView();
}

int Grid::columnWidth(const QString& field) const {
    const int c = columnIndex(field);
    return c < 0 ? 0 : widths_.at(c);
}

// Fields in visual order, hidden columns included.
QStringList Grid::columnOrder() const {
    QStringList out;
    const QHeaderView* h = view_->header();
    for (int v = 0; v < h->count(); ++v)
        out << columns().at(h->logicalIndex(v)).field;
    return out;
}

void Grid::moveColumn(const QString& field, int visualPosition) {
    const int c = columnIndex(field);
    if (c < 0) return;
    QHeaderView* h = view_->header();
    h->moveSection(h->visualIndex(c), qBound(0, visualPosition, h->count() - 1));
}

QList<int> Grid::shownColumns() const {
    QList<int> out;
    const QHeaderView* h = view_->header();
    for (int v = 0; v < h->count(); ++v) {
        const int l = h->logicalIndex(v);
        if (!h->isSectionHidden(l)) out << l;
    }
    return out;
}

void Grid::applySectionVisibility() {
    QHeaderView* h = view_->header();
    QSet<int> grouped;
    for (const GridSort& g : model_->grouping())
        grouped.insert(columnIndex(g.field));
    for (int c = 0; c < visible_.size(); ++c) {
        // A section is hidden when the user hid it or when its column is one of the grouping
        // fields.
        const bool hide = !visible_.at(c) || grouped.contains(c);
        if (h->isSectionHidden(c) != hide) {
            h->setSectionHidden(c, hide);
            // A hidden section reports zero size, so a section shown again gets its stored width
            // back.
            if (!hide) h->resizeSection(c, widths_.at(c));
        }
    }
    // Expand decorations appear only while some grouping is set.
    view_->setRootIsDecorated(!model_->grouping().isEmpty());
    // The tree's indentation follows the first shown column wherever it stands.
    const QList<int> shown = shownColumns();
    const int tree = shown.isEmpty() ? 0 : shown.first();
    if (view_->treePosition() != tree) view_->setTreePosition(tree);
    bandBar_->update();
    footer_->update();
}

QList<QList<int>> Grid::fitCandidates() const {
    // Per column the rows whose text may be the widest, from one pass over the column's
    // values of the shown rows. A number's text grows with its magnitude, a text's with its
    // length; dates, times and truth values have one length.
    const GridTable& table = model_->table();
    const int columnCount = int(columns().size());
    std::vector<int> shown;
    shown.reserve(size_t(table.rowCount()));
    for (int r = 0; r < table.rowCount(); ++r)
        if (model_->isShown(r)) shown.push_back(r);
    struct Best {
        // At most 64 candidates per column; numeric columns lower this to 8.
        size_t keep = 64;
        // (measure, row) with the smallest measure on top: the `keep` largest survive.
        std::priority_queue<std::pair<double, int>, std::vector<std::pair<double, int>>, std::greater<>> top;
        void offer(double measure, int r) {
            if (top.size() < keep)
                top.emplace(measure, r);
            else if (measure > top.top().first) {
                top.pop();
                top.emplace(measure, r);
            }
        }
    };
    QList<QList<int>> out(columnCount);
    for (int c = 0; c < columnCount && c < table.columnCount(); ++c) {
        const GridColumn& col = columns().at(c);
        const GridTable::Storage storage = table.storage(c);
        Best b;
        int mostNegative = -1, firstFalse = -1;
        double low = 0;
        // Numbers compete by absolute value; the most negative one is added apart, since its minus
        // sign can make it wider than larger positive values.
        const auto number = [&](double d, int r) {
            b.offer(std::abs(d), r);
            if (d < low) {
                low = d;
                mostNegative = r;
            }
        };
        // A column with its own display text is measured by the length of the text the model gives
        // for the cell.
        if (col.display) {
            for (int r : shown)
                b.offer(double(model_->cellText(r, c).size()), r);
        } else if (storage == GridTable::Storage::Number) {
            b.keep = 8;
            const std::vector<double>& numbers = table.numbers(c);
            for (int r : shown)
                if (const double d = numbers[size_t(r)]; !std::isnan(d)) number(d, r);
        } else if (storage == GridTable::Storage::Integer && col.type == ColumnType::Int) {
            b.keep = 8;
            const std::vector<qint64>& integers = table.integers(c);
            for (int r : shown)
                if (const qint64 i = integers[size_t(r)]; i != GridTable::kNullInteger) number(double(i), r);
        } else if (storage == GridTable::Storage::Code) {
            // The first row of each distinct text shown stands for its text.
            const std::vector<qint32>& codes = table.codes(c);
            std::vector<int> first(size_t(table.distinct(c).size()), -1);
            for (int r : shown)
                if (const qint32 code = codes[size_t(r)]; code >= 0 && first[size_t(code)] < 0)
                    first[size_t(code)] = r;
            // Each distinct text is offered once, with its first shown row.
            for (size_t code = 0; code < first.size(); ++code)
                if (first[code] >= 0)
                    b.offer(double(table.distinct(c).at(qsizetype(code)).size()), first[code]);
        } else if (storage == GridTable::Storage::Text) {
            const std::vector<QString>& texts = table.texts(c);
            for (int r : shown)
                b.offer(double(texts[size_t(r)].size()), r);
        } else {
            // One length: a few rows do, and the first "no" of a truth column.
            for (size_t i = 0; i < shown.size() && i < b.keep; ++i)
                b.offer(0, shown[i]);
            if (col.type == ColumnType::Bool) {
                const std::vector<qint64>& integers = table.integers(c);
                for (int r : shown)
                    if (integers[size_t(r)] == 0) {
                        firstFalse = r;
                        break;
                    }
            }
        }
        // The heap yields candidates smallest first; fitColumns only takes the widest, so the
        // order does not matter.
        for (; !b.top.empty(); b.top.pop())
            out[c] << b.top.top().second;
        if (mostNegative >= 0) out[c] << mostNegative;
        if (firstFalse >= 0) out[c] << firstFalse;
    }
    return out;
}

void Grid::fitColumns() {
    // A column gets the widest of its caption + 24, its candidate cell texts + 12, and the grand
    // and group footer texts in bold + 12, capped at 1000.
    const QFontMetrics fm(view_->font());
    QFont bold = view_->font();
    bold.setBold(true);
    const QFontMetrics bfm(bold);
    const QFontMetrics hfm(view_->header()->font());
    const QList<int> shown = shownColumns();
    // Measuring every text of a long list costs; the longest texts decide the width.
    const QList<QList<int>> candidates = fitCandidates();
    std::vector<int> groupFooters;
    for (int n = 0; n < model_->nodeCount(); ++n)
        if (model_->kind(n) == GridModel::NodeKind::GroupFooter) groupFooters.push_back(n);
    for (int c = 0; c < columns().size(); ++c) {
        int w = hfm.horizontalAdvance(columns().at(c).caption) + 24;
        // A bold column's texts are measured as they are drawn.
        const QFontMetrics& cells = columns().at(c).bold ? bfm : fm;
        for (int r : candidates.at(c))
            w = qMax(w, cells.horizontalAdvance(model_->cellText(r, c)) + 12);
        w = qMax(w, bfm.horizontalAdvance(model_->footerText(-1, c)) + 12);
        for (int n : groupFooters)
            w = qMax(w, bfm.horizontalAdvance(model_->footerText(n, c)) + 12);
        // The first shown column also carries the tree indentation: one step per grouping level
        // plus one, e.g. two groups at indentation 20 add 60.
        if (!shown.isEmpty() && shown.first() == c && view_->rootIsDecorated())
            w += view_->indentation() * int(model_->grouping().size() + 1);
        setColumnWidth(columns().at(c).field, qMin(w, 1000));
    }
    yieldToView();
}

// An empty or unknown field leaves the filler as the last shown column.
void Grid::setYieldingColumn(const QString& field) {
    yielding_ = field;
    yieldToView();
}

// Many resize or move signals in one event-loop turn give one deferred yieldToView.
void Grid::yieldLater() {
    if (yieldPending_) return;
    yieldPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            yieldPending_ = false;
            yieldToView();
        },
        Qt::QueuedConnection);
}

void Grid::yieldToView() {
    const QList<int> shown = shownColumns();
    // Runs only once every column has a width; filling_ keeps the header's own resize signals from
    // re-entering.
    if (filling_ || shown.isEmpty() || widths_.size() != columns().size()) return;
    QHeaderView* h = view_->header();
    filling_ = true;
    const int yielding = columnIndex(yielding_);
    // The yielding column fills the room while it is shown; otherwise the last shown column does.
    const int filler = yielding >= 0 && !h->isSectionHidden(yielding) ? yielding : shown.last();
    int others = 0;
    for (int s : shown) {
        if (s == filler) continue;
        // A column widened before, as the last shown one, goes back to its own width.
        if (h->sectionSize(s) != widths_.at(s)) h->resizeSection(s, widths_.at(s));
        others += widths_.at(s);
    }
    // room is negative when the other columns overflow the viewport; the filler then keeps its own
    // width.
    const int room = view_->viewport()->width() - others;
    if (filler == yielding) {
        // A yielding column's own width becomes the room itself, never less than its caption plus
        // 24, so it shrinks again when the view narrows.
        const int least = h->fontMetrics().horizontalAdvance(columns().at(filler).caption) + 24;
        widths_[filler] = qMax(least, room);
    }
    // The last column's own width stays what the user or fitColumns() gave it; only the
    // view widens it.
    const int width = qMax(widths_.at(filler), room);
    if (h->sectionSize(filler) != width) h->resizeSection(filler, width);
    filling_ = false;
}

// --- rows ---

void Grid::setRows(QList<QVariantList> rows) {
    // A forced signal: after a refill currentRowChanged is emitted even when the same row stays
    // current.
    reshape(true, [&] {
        model_->setRows(std::move(rows));
        invalidateKeyIndex();
    });
}

// Maps each grid column to its position in fields, by exact name first, then ignoring case; -1
// when absent, e.g. columns (id, Name) against fields (NAME, qty) give (-1, 0).
QList<int> Grid::fieldColumns(const QStringList& fields) const {
    QList<int> map;
    for (const GridColumn& column : columns()) {
        int at = int(fields.indexOf(column.field));
        for (int i = 0; at < 0 && i < fields.size(); ++i)
            if (fields.at(i).compare(column.field, Qt::CaseInsensitive) == 0) at = i;
        map << at;
    }
    return map;
}

void Grid::setRows(const QStringList& fields, QList<QVariantList> rows) {
    const QList<int> from = fieldColumns(fields);
    GridTable table = newTable();
    table.reserve(int(rows.size()));
    for (const QVariantList& r : rows)
        table.appendRowWith(
            [&](int c) { return from.at(c) >= 0 && from.at(c) < r.size() ? r.at(from.at(c)) : QVariant(); });
    setTable(std::move(table));
}

GridTable Grid::newTable() const {
    return model_->newTable();
}

void Grid::setTable(GridTable table) {
    reshape(true, [&] {
        model_->setTable(std::move(table));
        invalidateKeyIndex();
    });
}

void Grid::setPreviewField(const QString& field) {
    previewField_ = field;
    model_->setPreviewColumn(columnIndex(field));
    model_->setPreviewLineHeight(view_->fontMetrics().height() + 4);
    // A preview line makes row heights vary, so uniform row heights are on only while no preview
    // field is set.
    view_->setUniformRowHeights(field.isEmpty());
    view_->doItemsLayout();
}

void Grid::setRecords(const QList<QSqlRecord>& records) {
    GridTable table = newTable();
    if (!records.isEmpty()) {
        // Every record is read by the positions found from the first record's field names.
        QStringList fields;
        for (int i = 0; i < records.first().count(); ++i)
            fields << records.first().fieldName(i);
        const QList<int> from = fieldColumns(fields);
        table.reserve(int(records.size()));
        for (const QSqlRecord& rec : records)
            table.appendRowWith([&](int c) { return from.at(c) >= 0 ? rec.value(from.at(c)) : QVariant(); });
    }
    setTable(std::move(table));
}

void Grid::clearRows() {
    // The same as setRows with no rows, forced current-row signal included.
    setRows({});
}

int Grid::rowCount() const {
    return model_->sourceRowCount();
}

QVariant Grid::value(int sourceRow, const QString& field) const {
    return model_->value(sourceRow, columnIndex(field));
}

void Grid::setValue(int sourceRow, const QString& field, const QVariant& value) {
    const int c = columnIndex(field);
    if (c < 0 || sourceRow < 0 || sourceRow >= rowCount()) return;
    // A change that needs no rebuild is written in place; only a key column's change drops the key
    // index.
    if (!model_->needsRebuildFor(c)) {
        model_->setValue(sourceRow, c, value);
        if (keyColumns_.contains(c)) invalidateKeyIndex();
        return;
    }
    // Otherwise the node tree is rebuilt, keeping the current item through reshape.
    reshape(false, [&] {
        model_->setValue(sourceRow, c, value);
        invalidateKeyIndex();
    });
}

void Grid::onValueEdited(int sourceRow, int column, const QVariant& value) {
    if (keyColumns_.contains(column)) invalidateKeyIndex();
    // The editor is still closing: regroup once it is gone.
    if (model_->needsRebuildFor(column)) QTimer::singleShot(0, this, [this] { reshape(); });
    Q_EMIT valueEdited(sourceRow, columns().at(column).field, value);
}

void Grid::appendRow(const QVariantList& row) {
    reshape(false, [&] {
        model_->appendSourceRow(row);
        invalidateKeyIndex();
    });
}

void Grid::removeRows(const QList<int>& sourceRows) {
    reshape(true, [&] {
        // Forces the signal, as removed rows can leave the same source row number pointing at
        // another row.
        model_->removeSourceRows(sourceRows);
        invalidateKeyIndex();
    });
}

QList<int> Grid::rowsInDisplayOrder() const {
    const std::vector<int>& o = model_->order();
    return QList<int>(o.begin(), o.end());
}

// --- keys and current row ---

void Grid::setKeyFields(const QStringList& fields) {
    // Fields not among the columns stay in keyFields_ but not in keyColumns_, so setColumns can
    // find them again later.
    keyFields_ = fields;
    keyColumns_.clear();
    for (const QString& f : fields) {
        const int c = columnIndex(f);
        if (c >= 0) keyColumns_ << c;
    }
    invalidateKeyIndex();
}

QVariantList Grid::keyOf(int sourceRow) const {
    QVariantList key;
    // Empty for a row out of range, which covers the negative row of a group or footer node.
    if (sourceRow < 0 || sourceRow >= rowCount()) return key;
    for (int c : keyColumns_)
        key << model_->value(sourceRow, c);
    return key;
}

QString Grid::keyString(const QVariantList& key) const {
    QStringList parts;
    for (int i = 0; i < key.size(); ++i) {
        QVariant v = key.at(i);
        // Each value is normalised by its key column's type before toString, so values that
        // normalise alike give the same key string.
        if (i < keyColumns_.size()) v = gridfmt::normalise(v, columns().at(keyColumns_.at(i)).type);
        parts << v.toString();
    }
    return parts.join(kKeySep);
}

int Grid::findRow(const QVariantList& key) const {
    if (keyColumns_.isEmpty() || key.size() != keyColumns_.size()) return -1;
    // A small grid (a model's stock, its serials) is searched directly: building the index
    // after every refill would cost more than the one look-up it serves.
    // So is the first look-up after a refill (a reload keeping its current row): comparing
    // values costs less than the index that a second look-up builds.
    constexpr int kScanLimit = 64;
    if (!keyIndexValid_ && (rowCount() <= kScanLimit || !keyScanned_)) {
        keyScanned_ = true;
        return model_->table().findRow(keyColumns_, key);
    }
    if (!keyIndexValid_) {
        keyIndex_.clear();
        keyIndex_.reserve(rowCount());
        // Built from the last row down, so for a repeated key the lowest row is inserted last and
        // is the one found.
        for (int r = rowCount() - 1; r >= 0; --r)
            keyIndex_.insert(keyString(keyOf(r)), r);
        keyIndexValid_ = true;
    }
    // A key not in the index gives -1.
    return keyIndex_.value(keyString(key), -1);
}

int Grid::currentRow() const {
    return model_->nodeSourceRow(model_->nodeOf(view_->currentIndex()));
}

bool Grid::isGroupCurrent() const {
    const int node = model_->nodeOf(view_->currentIndex());
    return node >= 0 && model_->kind(node) == GridModel::NodeKind::Group;
}

QVariantList Grid::currentKey() const {
    return keyOf(currentRow());
}

QVariant Grid::currentValue(const QString& field) const {
    return value(currentRow(), field);
}

bool Grid::setCurrentNode(int node) {
    if (node < 0 || node >= model_->nodeCount()) return false;
    // Every ancestor group is expanded first, so the node is laid out before it becomes current.
    for (int p = model_->parentNode(node); p >= 0; p = model_->parentNode(p))
        view_->expand(model_->indexOfNode(p));
    const QList<int> shown = shownColumns();
    // Keeps the column last worked in (the search column) while it is shown, else the first shown
    // column.
    int col = searchColumn_;
    if (col < 0 || !shown.contains(col)) col = shown.isEmpty() ? 0 : shown.first();
    const QModelIndex idx = model_->indexOfNode(node, col);
    QItemSelectionModel* sel = view_->selectionModel();
    const QModelIndex was = sel->currentIndex();
    if (was.isValid() && was.internalId() != idx.internalId()) {
        // The tree view finds a row by searching its laid-out rows outward from the one it
        // looked at last; going from the old row to a far one directly makes it search the
        // distance back and forth several times. Letting go of the old row first (without
        // telling anyone) leaves one search.
        const bool quiet = suppressCurrent_;
        suppressCurrent_ = true;
        sel->clear();
        suppressCurrent_ = quiet;
    }
    sel->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view_->scrollTo(idx);
    return true;
}

int Grid::rowAtCurrent() const {
    const int row = currentRow();
    // For a group or footer node, the first source row rowsOf gives for that node; -1 when it
    // gives none.
    if (row >= 0) return row;
    const int node = model_->nodeOf(view_->currentIndex());
    if (node < 0) return -1;
    const auto rows = model_->rowsOf(node);
    return rows.empty() ? -1 : rows.front();
}

bool Grid::editCell(int sourceRow, const QString& field) {
    const int node = model_->nodeOfSourceRow(sourceRow);
    const int c = columnIndex(field);
    // False for a row without a node, an unknown field or a column that is not editable.
    if (node < 0 || c < 0 || !columns().at(c).editable) return false;
    const QModelIndex index = model_->indexOfNode(node, c);
    view_->setCurrentIndex(index);
    view_->setFocus();
    view_->edit(index);
    return true;
}

void Grid::commitEdit() {
    view_->commitOpenEditor();
}

bool Grid::selectRow(int sourceRow) {
    return setCurrentNode(model_->nodeOfSourceRow(sourceRow));
}

bool Grid::selectByKey(const QVariantList& key) {
    return selectRow(findRow(key));
}

bool Grid::selectFirstRow() {
    if (model_->order().empty()) return false;
    return selectRow(model_->order().front());
}

void Grid::selectFirst() {
    if (!model_->roots().empty()) setCurrentNode(model_->roots().front());
}

void Grid::setMultiSelection(bool on) {
    view_->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

QList<int> Grid::selectedRows() const {
    QSet<int> seen;
    QList<std::pair<int, int>> rows; // (display position, source row)
    // Selected indexes come per cell; seen keeps one entry per row, and the result is sorted by
    // display position, not by the order of selection.
    for (const QModelIndex& i : view_->selectionModel()->selectedIndexes()) {
        const int node = model_->nodeOf(i);
        const int r = model_->nodeSourceRow(node);
        if (r < 0 || seen.contains(r)) continue;
        seen.insert(r);
        rows << std::make_pair(model_->orderPosition(node), r);
    }
    std::sort(rows.begin(), rows.end());
    QList<int> out;
    for (const auto& p : rows)
        out << p.second;
    return out;
}

// Names the current item across rebuilds: "r" with row and key for a row, "g" with the group path
// for a group, "f" with the parent's path for a group footer; empty when nothing is current.
QString Grid::identity() const {
    const int node = model_->nodeOf(view_->currentIndex());
    if (node < 0) return {};
    switch (model_->kind(node)) {
    case GridModel::NodeKind::Row: {
        const int r = model_->nodeSourceRow(node);
        return QStringLiteral("r") + QString::number(r) + kKeySep + keyString(keyOf(r));
    }
    case GridModel::NodeKind::Group:
        return QStringLiteral("g") + groupPath(node).join(kPathSep);
    case GridModel::NodeKind::GroupFooter:
        return QStringLiteral("f") + groupPath(model_->parentNode(node)).join(kPathSep);
    }
    return {};
}

void Grid::emitCurrent(bool force) {
    const QString id = identity();
    // Skips the signal while the identity equals the last emitted one, unless forced; a group
    // gives currentRow's negative value with an empty key.
    if (!force && id == lastIdentity_) return;
    lastIdentity_ = id;
    const int r = currentRow();
    Q_EMIT currentRowChanged(r, keyOf(r));
}

void Grid::onCurrentChanged(const QModelIndex& current, const QModelIndex&) {
    const int node = model_->nodeOf(current);
    // searchColumn_ follows the column of the data cell moved to, even while current changes are
    // suppressed.
    if (node >= 0 && model_->kind(node) == GridModel::NodeKind::Row) searchColumn_ = current.column();
    if (suppressCurrent_) return;
    emitCurrent(false);
}

// --- view state across rebuilds ---

QStringList Grid::groupPath(int node) const {
    // Path from the outermost group down, each step "field=value" with the field lowercased, e.g.
    // grouping by Store then Kind gives ["store=Main", "kind=A"].
    QStringList path;
    for (int n = node; n >= 0; n = model_->parentNode(n)) {
        const int c = model_->groupColumn(n);
        if (model_->kind(n) == GridModel::NodeKind::Group && c >= 0)
            path.prepend(columns().at(c).field.toLower() + QLatin1Char('=') +
                         model_->groupValue(n).toString());
    }
    return path;
}

// Walks down from the roots, one step per level; -1 as soon as a step has no matching group, and
// for an empty path.
int Grid::findGroup(const QStringList& path) const {
    int found = -1;
    int parent = -1;
    for (const QString& step : path) {
        found = -1;
        for (int child : model_->children(parent)) {
            const int c = model_->groupColumn(child);
            if (model_->kind(child) != GridModel::NodeKind::Group || c < 0) continue;
            const QString mine =
                columns().at(c).field.toLower() + QLatin1Char('=') + model_->groupValue(child).toString();
            if (mine == step) {
                found = child;
                break;
            }
        }
        if (found < 0) return -1;
        parent = found;
    }
    return found;
}

Grid::ViewState Grid::captureState() const {
    ViewState s;
    const int node = model_->nodeOf(view_->currentIndex());
    if (node >= 0) {
        switch (model_->kind(node)) {
        case GridModel::NodeKind::Row:
            s.sourceRow = model_->nodeSourceRow(node);
            s.key = keyOf(s.sourceRow);
            break;
        case GridModel::NodeKind::Group:
            s.group = true;
            s.groupPath = groupPath(node);
            break;
        case GridModel::NodeKind::GroupFooter:
            s.group = true;
            s.groupPath = groupPath(model_->parentNode(node));
            break;
        }
    }
    int groups = 0, expanded = 0;
    for (int n = 0; n < model_->nodeCount(); ++n) {
        if (model_->kind(n) != GridModel::NodeKind::Group) continue;
        ++groups;
        if (view_->isExpanded(model_->indexOfNode(n))) {
            ++expanded;
            s.expanded.insert(groupPath(n).join(kPathSep));
        }
    }
    // 0 when no group is expanded, or there are none; 1 when all are; 2 when some are, and then
    // the set lists their paths.
    s.expandMode = expanded == 0 ? 0 : (expanded == groups ? 1 : 2);
    return s;
}

void Grid::restoreState(const ViewState& s, bool forceSignal) {
    suppressCurrent_ = true;
    if (s.expandMode == 1) {
        view_->expandAll();
    } else if (s.expandMode == 2) {
        for (int n = 0; n < model_->nodeCount(); ++n)
            if (model_->kind(n) == GridModel::NodeKind::Group &&
                s.expanded.contains(groupPath(n).join(kPathSep)))
                view_->expand(model_->indexOfNode(n));
    }
    int target = -1;
    // A key finds the row wherever it moved; without key columns a group is found by its path and
    // a plain row by its old row number.
    if (!keyColumns_.isEmpty() && !s.key.isEmpty()) {
        target = model_->nodeOfSourceRow(findRow(s.key));
    } else if (s.group) {
        target = findGroup(s.groupPath);
    } else if (s.sourceRow >= 0 && s.sourceRow < rowCount()) {
        target = model_->nodeOfSourceRow(s.sourceRow);
    }
    // When nothing matches, the current index stays as the rebuild left it.
    if (target >= 0) setCurrentNode(target);
    suppressCurrent_ = false;
    emitCurrent(forceSignal);
}

void Grid::reshape(bool forceSignal, const std::function<void()>& change) {
    // Captured before the change, so it reflects the tree the user saw; suppressCurrent_ stays on
    // until restoreState has set the current item.
    const ViewState s = captureState();
    if (change) change();
    suppressCurrent_ = true;
    model_->rebuild();
    applySectionVisibility();
    restoreState(s, forceSignal);
    updateSortIndicator();
    panel_->update();
    footer_->update();
    if (chooser_) chooser_->refresh();
}

// --- grouping and summaries ---

void Grid::groupBy(const QString& field, Qt::SortOrder order, int position) {
    const int c = columnIndex(field);
    if (c < 0) return;
    QList<GridSort> g = model_->grouping();
    const QString name = columns().at(c).field;
    int at = -1;
    for (int i = 0; i < g.size(); ++i)
        if (g.at(i).field.compare(name, Qt::CaseInsensitive) == 0) at = i;
    // Grouping by a field already grouped moves it; a position after it shifts down by one, e.g.
    // [A,B,C] grouped by A at 2 gives [B,A,C].
    if (at >= 0) {
        g.removeAt(at);
        if (position > at) --position;
    }
    // A negative or too large position appends.
    if (position < 0 || position > g.size()) position = int(g.size());
    g.insert(position, GridSort{name, order});
    setGrouping(g);
}

void Grid::ungroup(const QString& field) {
    QList<GridSort> g = model_->grouping();
    g.removeIf([&](const GridSort& s) { return s.field.compare(field, Qt::CaseInsensitive) == 0; });
    setGrouping(g);
}

void Grid::setGrouping(const QList<GridSort>& groups) {
    QList<GridSort> valid;
    for (const GridSort& s : groups) {
        const int c = columnIndex(s.field);
        // Unknown fields are dropped, and each name takes its column's spelling.
        if (c >= 0) valid << GridSort{columns().at(c).field, s.order};
    }
    // Compared before the rebuild, so groupingChanged is emitted only for an actual change.
    const bool changed = valid != model_->grouping();
    reshape(false, [&] { model_->setGrouping(valid); });
    panel_->updateGeometry();
    if (changed) Q_EMIT groupingChanged();
}

QList<GridSort> Grid::grouping() const {
    return model_->grouping();
}

void Grid::setGroupPanelVisible(bool on) {
    panel_->setVisible(on);
}

bool Grid::isGroupPanelVisible() const {
    return !panel_->isHidden();
}

void Grid::setGroupSummaries(const QList<GridSummary>& summaries, const QString& groupField) {
    model_->setGroupSummaries(groupField, summaries);
    view_->viewport()->update();
}

void Grid::setGroupFooterSummaries(const QList<GridSummary>& summaries, const QString& groupField) {
    // Rebuilt through reshape, unlike the group summaries above, which only repaint.
    reshape(false, [&] { model_->setGroupFooterSummaries(groupField, summaries); });
}

void Grid::setFooterSummaries(const QList<GridSummary>& summaries) {
    model_->setFooterSummaries(summaries);
}

void Grid::setFooterVisible(bool on) {
    footerVisible_ = on;
    footer_->setVisible(on);
}

bool Grid::isFooterVisible() const {
    return footerVisible_;
}

void Grid::setRowCountFooter(const QString& field, const QString& format) {
    QList<GridSummary> list = model_->footerSummaries();
    // Replaces any earlier count summary on that field; the first call also adds a window-wide
    // Ctrl+F12 that toggles the footer.
    list.removeIf([&](const GridSummary& s) {
        return s.kind == SummaryKind::Count && s.field.compare(field, Qt::CaseInsensitive) == 0;
    });
    list << GridSummary{.field = field, .kind = SummaryKind::Count, .format = format};
    model_->setFooterSummaries(list);
    if (footerToggle_) return;
    footerToggle_ = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F12), this);
    footerToggle_->setContext(Qt::WindowShortcut);
    connect(footerToggle_, &QShortcut::activated, this, [this] { setFooterVisible(!footerVisible_); });
}

QString Grid::footerText(const QString& field) const {
    const int c = columnIndex(field);
    return c < 0 ? QString() : model_->footerText(-1, c);
}

// --- sorting and filtering ---

void Grid::setSort(const QList<GridSort>& keys) {
    QList<GridSort> valid;
    for (const GridSort& s : keys) {
        const int c = columnIndex(s.field);
        if (c >= 0) valid << GridSort{columns().at(c).field, s.order};
    }
    reshape(false, [&] { model_->setSortKeys(valid); });
}

QList<GridSort> Grid::sort() const {
    return model_->sortKeys();
}

void Grid::clearSort() {
    setSort({});
}

void Grid::updateSortIndicator() {
    QHeaderView* h = view_->header();
    const QList<GridSort>& s = model_->sortKeys();
    if (s.isEmpty()) {
        h->setSortIndicatorShown(false);
        return;
    }
    h->setSortIndicator(columnIndex(s.first().field), s.first().order);
    h->setSortIndicatorShown(true);
}

void Grid::onHeaderClicked(int logical) {
    // A click while dragging out, out of range or on a non-sortable column only puts the indicator
    // back to the model's first sort key.
    if (view_->draggingOut() || logical < 0 || logical >= columns().size() ||
        !columns().at(logical).sortable) {
        updateSortIndicator();
        return;
    }
    const QString field = columns().at(logical).field;
    QList<GridSort> s = model_->sortKeys();
    // Shift+click adds the column as a further key or flips its order; a plain click makes it the
    // only key, descending only when it already was first and ascending.
    const bool append = QApplication::keyboardModifiers() & Qt::ShiftModifier;
    int at = -1;
    for (int i = 0; i < s.size(); ++i)
        if (s.at(i).field == field) at = i;
    if (append) {
        if (at >= 0)
            s[at].order = s.at(at).order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        else
            s << GridSort{field, Qt::AscendingOrder};
    } else {
        const Qt::SortOrder o =
            (at == 0 && s.first().order == Qt::AscendingOrder) ? Qt::DescendingOrder : Qt::AscendingOrder;
        s = {GridSort{field, o}};
    }
    setSort(s);
}

void Grid::setColumnFilter(const QString& field, const QStringList& texts) {
    const int c = columnIndex(field);
    if (c < 0) return;
    reshape(false, [&] { model_->setColumnFilter(c, texts); });
}

void Grid::clearColumnFilters() {
    reshape(false, [&] {
        for (int c : model_->columnFilters().keys())
            model_->setColumnFilter(c, {});
    });
}

// Filters in column order, e.g. "Склад = A, B и Вид = C".
QString Grid::filterText() const {
    QList<int> cols = model_->columnFilters().keys();
    std::sort(cols.begin(), cols.end());
    QStringList parts;
    for (int c : cols)
        parts << columns().at(c).caption + QStringLiteral(" = ") +
                     model_->columnFilters().value(c).join(QStringLiteral(", "));
    return parts.join(QStringLiteral(" и "));
}

void Grid::setRowFilter(std::function<bool(int)> accept) {
    reshape(false, [&] { model_->setRowFilter(std::move(accept)); });
}

QStringList Grid::distinctTexts(const QString& field) const {
    const int c = columnIndex(field);
    if (c < 0) return {};
    QSet<QString> seen;
    // Takes the texts of every row, filtered out or not.
    for (int r = 0; r < rowCount(); ++r)
        seen.insert(model_->cellText(r, c));
    QStringList out(seen.begin(), seen.end());
    // Sorted ignoring case, with ties broken by exact comparison, so "a" and "A" keep a fixed
    // order.
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return out;
}

// --- expanding ---

void Grid::expandAll() {
    view_->expandAll();
}

bool Grid::isAllExpanded() const {
    // Also true when there are no groups.
    for (int node = 0; node < model_->nodeCount(); ++node)
        if (model_->kind(node) == GridModel::NodeKind::Group && !view_->isExpanded(model_->indexOfNode(node)))
            return false;
    return true;
}

void Grid::collapseAll() {
    view_->collapseAll();
}

namespace {
int groupOfCurrent(const GridModel* m, const QModelIndex& current) {
    int node = m->nodeOf(current);
    // The current item itself for a group; its parent for a row or footer, which is -1 for an
    // ungrouped row.
    if (node >= 0 && m->kind(node) != GridModel::NodeKind::Group) node = m->parentNode(node);
    return node;
}
} // namespace

void Grid::expandCurrent() {
    const int node = groupOfCurrent(model_, view_->currentIndex());
    if (node >= 0) view_->expandRecursively(model_->indexOfNode(node));
}

void Grid::collapseCurrent() {
    const int node = groupOfCurrent(model_, view_->currentIndex());
    if (node < 0) return;
    // Inner groups are collapsed before the group itself; making the group current then keeps the
    // current item out of a collapsed group.
    std::function<void(int)> collapse = [&](int n) {
        for (int child : model_->children(n))
            if (model_->kind(child) == GridModel::NodeKind::Group) collapse(child);
        view_->collapse(model_->indexOfNode(n));
    };
    collapse(node);
    setCurrentNode(node);
}

// --- incremental search ---

QString Grid::searchText() const {
    return search_;
}

QString Grid::searchField() const {
    const QList<int> shown = shownColumns();
    int col = searchColumn_;
    // Same fallback as setCurrentNode; empty when no column is shown.
    if (col < 0 || !shown.contains(col)) col = shown.isEmpty() ? -1 : shown.first();
    return col < 0 ? QString() : columns().at(col).field;
}

bool Grid::search(const QString& text, bool forward, bool fromNext) {
    const std::vector<int>& order = model_->order();
    const int col = columnIndex(searchField());
    if (text.isEmpty() || order.empty() || col < 0) return false;
    const int n = int(order.size());
    const int node = model_->nodeOf(view_->currentIndex());
    int start;
    // Starting point: an end of the list with no current item; the current row, or its neighbour
    // when fromNext; for a group or footer node its order position, one earlier going back.
    if (node < 0) {
        start = forward ? 0 : n - 1;
    } else if (model_->kind(node) == GridModel::NodeKind::Row) {
        start = model_->orderPosition(node);
        if (fromNext) start += forward ? 1 : -1;
    } else {
        start = model_->orderPosition(node);
        if (!forward) --start;
    }
    for (int i = start; i >= 0 && i < n; i += forward ? 1 : -1) {
        const int r = order[size_t(i)];
        // Prefix match on the displayed text, ignoring case; a match makes the searched column the
        // current cell's column.
        if (model_->cellText(r, col).startsWith(text, Qt::CaseInsensitive)) {
            searchColumn_ = col;
            return selectRow(r);
        }
    }
    return false;
}

// --- bands ---

void Grid::setBands(const QList<GridBand>& bands) {
    bands_ = bands;
    // The band bar is shown only while there are bands.
    bandBar_->setVisible(!bands_.isEmpty());
    bandBar_->update();
}

QList<std::pair<QString, QRect>> Grid::bandRuns() const {
    return bandBar_->runs();
}

// --- layouts ---

void Grid::setLayoutName(const QString& name) {
    layoutName_ = name;
}

QString Grid::layoutName() const {
    return layoutName_;
}

void Grid::setSaveLayoutOnClose(bool on) {
    saveOnClose_ = on;
}

Grid::Layout Grid::captureLayout() const {
    Layout l;
    // widths and hidden follow the visual order; hidden holds user-hidden columns, not grouped
    // ones.
    l.order = columnOrder();
    for (const QString& f : l.order) {
        l.widths << columnWidth(f);
        if (!isColumnVisible(f)) l.hidden << f;
    }
    l.groups = model_->grouping();
    l.sort = model_->sortKeys();
    return l;
}

void Grid::applyLayout(const Layout& l) {
    // The named columns take positions 0, 1, …; others keep their order after them and their
    // visibility, which reaches the header through the reshape's applySectionVisibility.
    for (int i = 0; i < l.order.size(); ++i) {
        moveColumn(l.order.at(i), i);
        if (i < l.widths.size()) setColumnWidth(l.order.at(i), l.widths.at(i));
        const int c = columnIndex(l.order.at(i));
        if (c >= 0) visible_[c] = !l.hidden.contains(l.order.at(i), Qt::CaseInsensitive);
    }
    const bool groupsChanged = l.groups != model_->grouping();
    reshape(false, [&] {
        model_->setSortKeys(l.sort);
        model_->setGrouping(l.groups);
    });
    if (chooser_) chooser_->refresh();
    if (groupsChanged) Q_EMIT groupingChanged();
}

void Grid::markDefaultLayout() {
    // Captures the columns as they stand; restoreLayout calls this before any stored layout is
    // applied.
    defaults_ = captureLayout();
    hasDefaults_ = true;
}

void Grid::applyDefaultLayout() {
    if (hasDefaults_) applyLayout(defaults_);
}

void Grid::deleteStoredLayouts() {
    core::Settings s;
    s.raw().remove(QLatin1String(core::keys::Grids));
    s.sync();
}

void Grid::saveLayout() {
    if (layoutName_.isEmpty()) return;
    const Layout l = captureLayout();
    core::Settings settings;
    QSettings& s = settings.raw();
    s.beginGroup(QLatin1String(core::keys::Grids) + QLatin1Char('/') + layoutName_);
    // Empties the layout's group before writing, so no key of an earlier save is left over.
    s.remove(QString());
    s.setValue(QStringLiteral("Version"), kLayoutVersion);
    s.setValue(QStringLiteral("Columns"), l.order);
    QStringList widths;
    for (int w : l.widths)
        widths << QString::number(w);
    s.setValue(QStringLiteral("Widths"), widths);
    s.setValue(QStringLiteral("Hidden"), l.hidden);
    s.setValue(QStringLiteral("Groups"), sortTokens(l.groups));
    s.setValue(QStringLiteral("Sort"), sortTokens(l.sort));
    s.endGroup();
    s.sync();
}

bool Grid::restoreLayout() {
    if (!hasDefaults_) markDefaultLayout();
    if (layoutName_.isEmpty()) return true;
    core::Settings settings;
    QSettings& s = settings.raw();
    s.beginGroup(QLatin1String(core::keys::Grids) + QLatin1Char('/') + layoutName_);
    // No stored keys counts as success with the defaults kept; any malformed part rejects the
    // whole layout before anything is applied.
    const bool stored = !s.childKeys().isEmpty();
    const QVariant version = s.value(QStringLiteral("Version"));
    const QStringList cols = s.value(QStringLiteral("Columns")).toStringList();
    const QStringList widths = s.value(QStringLiteral("Widths")).toStringList();
    const QStringList hidden = s.value(QStringLiteral("Hidden")).toStringList();
    const QStringList groups = s.value(QStringLiteral("Groups")).toStringList();
    const QStringList sort = s.value(QStringLiteral("Sort")).toStringList();
    s.endGroup();
    if (!stored) return true;

    bool ok = false;
    if (version.toInt(&ok) != kLayoutVersion || !ok) return false;
    if (cols.isEmpty() || widths.size() != cols.size()) return false;
    Layout l;
    QSet<int> seen;
    for (int i = 0; i < cols.size(); ++i) {
        const int c = columnIndex(cols.at(i));
        if (c < 0 || seen.contains(c)) return false;
        seen.insert(c);
        const int w = widths.at(i).toInt(&ok);
        if (!ok || w < 0 || w > 10000) return false;
        l.order << columns().at(c).field;
        l.widths << w;
    }
    for (const QString& f : hidden) {
        const int c = columnIndex(f);
        if (c < 0) return false;
        l.hidden << columns().at(c).field;
    }
    auto parseSorts = [&](const QStringList& tokens, QList<GridSort>& out) {
        QSet<int> used;
        for (const QString& t : tokens) {
            // Split at the last colon, e.g. "price:desc" gives field price, descending; nothing
            // before the colon is rejected.
            const qsizetype colon = t.lastIndexOf(QLatin1Char(':'));
            if (colon <= 0) return false;
            const int c = columnIndex(t.left(colon));
            const QString o = t.mid(colon + 1);
            if (c < 0 || used.contains(c) || (o != QLatin1String("asc") && o != QLatin1String("desc")))
                return false;
            used.insert(c);
            out << GridSort{columns().at(c).field,
                            o == QLatin1String("desc") ? Qt::DescendingOrder : Qt::AscendingOrder};
        }
        return true;
    };
    if (!parseSorts(groups, l.groups) || !parseSorts(sort, l.sort)) return false;
    // Columns added since the layout was stored keep their defaults, after the others.
    applyLayout(l);
    return true;
}

bool Grid::restoreLayoutOrDefaults() {
    const bool ok = restoreLayout();
    // A rejected layout clears the whole Grids group in settings, every grid's layouts included,
    // and the marked defaults are applied.
    if (!ok) {
        deleteStoredLayouts();
        applyDefaultLayout();
    }
    return ok;
}

// --- menus ---

QMenu* Grid::contextMenu() const {
    return menu_;
}

QAction* Grid::action(GridAction which) const {
    return actions_[int(which)];
}

void Grid::showBodyMenu(const QPoint& pos) {
    if (menu_->isEmpty()) return;
    menu_->popup(view_->viewport()->mapToGlobal(pos));
}

void Grid::showHeaderMenu(const QPoint& pos) {
    QHeaderView* h = view_->header();
    const int logical = h->logicalIndexAt(pos);
    QMenu menu(this);
    // Sort, grouping, filter and hide items refer to the clicked column; fitting, the group panel
    // and the chooser are offered on any click.
    if (logical >= 0) {
        const GridColumn& c = columns().at(logical);
        if (c.sortable) {
            menu.addAction(QStringLiteral("Сортиране във възходящ ред"), this, [this, f = c.field] {
                setSort({{f, Qt::AscendingOrder}});
            });
            menu.addAction(QStringLiteral("Сортиране в низходящ ред"), this, [this, f = c.field] {
                setSort({{f, Qt::DescendingOrder}});
            });
        }
        if (!model_->sortKeys().isEmpty())
            menu.addAction(QStringLiteral("Без сортиране"), this, &Grid::clearSort);
        if (c.groupable)
            menu.addAction(QStringLiteral("Групиране по тази колона"), this,
                           [this, f = c.field] { groupBy(f); });
        if (c.filterable) {
            QMenu* filter = menu.addMenu(QStringLiteral("Филтър"));
            const QStringList current = model_->columnFilters().value(logical);
            QAction* all = filter->addAction(QStringLiteral("(Всички)"), this,
                                             [this, f = c.field] { setColumnFilter(f, {}); });
            all->setCheckable(true);
            all->setChecked(current.isEmpty());
            const QStringList values = distinctTexts(c.field);
            // At most 300 values are listed, each setting a filter of that one text; an entry is
            // checked when the current filter contains it.
            for (int i = 0; i < values.size() && i < 300; ++i) {
                QAction* a = filter->addAction(
                    values.at(i), this, [this, f = c.field, v = values.at(i)] { setColumnFilter(f, {v}); });
                a->setCheckable(true);
                a->setChecked(current.contains(values.at(i)));
            }
        }
        menu.addSeparator();
        menu.addAction(QStringLiteral("Скриване на колоната"), this,
                       [this, f = c.field] { setColumnVisible(f, false); });
    }
    menu.addAction(QStringLiteral("Подравняване на колоните по съдържанието"), this, &Grid::fitColumns);
    menu.addSeparator();
    QAction* panel = menu.addAction(QStringLiteral("Панел за групиране"), this,
                                    [this](bool on) { setGroupPanelVisible(on); });
    panel->setCheckable(true);
    panel->setChecked(isGroupPanelVisible());
    menu.addAction(QStringLiteral("Избор на колони..."), this, [this] { setColumnChooserVisible(true); });
    menu.exec(h->viewport()->mapToGlobal(pos));
}

void Grid::setColumnChooserVisible(bool on) {
    if (on) {
        // Created on first use and kept for the grid's life.
        if (!chooser_) chooser_ = new ColumnChooser(this);
        chooser_->refresh();
        chooser_->show();
        chooser_->raise();
    } else if (chooser_ && chooser_->isVisible()) {
        chooser_->close();
    }
}

bool Grid::isColumnChooserVisible() const {
    return chooser_ && chooser_->isVisible();
}

// --- lines ---

QList<GridLine> Grid::lines(GridRows which) const {
    QList<GridLine> out;
    QSet<int> selected;
    if (which == GridRows::Selected)
        for (int r : selectedRows())
            selected.insert(r);
    // Returns whether anything was added under parent; for Selected, a group with nothing selected
    // inside is cut back out, and a footer comes only after something kept at its level.
    std::function<bool(int)> walk = [&](int parent) {
        bool any = false;
        for (int node : model_->children(parent)) {
            const int level = model_->level(node);
            switch (model_->kind(node)) {
            case GridModel::NodeKind::Group: {
                const qsizetype at = out.size();
                out << GridLine{GridLine::Group, level, node, -1};
                // For Expanded, a collapsed group is listed without its children.
                const bool open = which != GridRows::Expanded || view_->isExpanded(model_->indexOfNode(node));
                const bool inner = open && walk(node);
                if (which == GridRows::Selected && !inner) {
                    out.resize(at);
                } else {
                    any = true;
                }
                break;
            }
            case GridModel::NodeKind::Row: {
                const int r = model_->nodeSourceRow(node);
                if (which == GridRows::Selected && !selected.contains(r)) break;
                out << GridLine{GridLine::Row, level, node, r};
                any = true;
                break;
            }
            case GridModel::NodeKind::GroupFooter:
                if (any || which != GridRows::Selected)
                    out << GridLine{GridLine::GroupFooter, level, node, -1};
                break;
            }
        }
        return any;
    };
    walk(-1);
    // The grand footer comes last, only while the footer is visible and has summaries.
    if (footerVisible_ && !model_->footerSummaries().isEmpty()) out << GridLine{GridLine::Footer, 0, -1, -1};
    return out;
}

QString Grid::lineText(const GridLine& line, int column) const {
    switch (line.kind) {
    case GridLine::Group: {
        const QList<int> shown = shownColumns();
        // A group line's text goes only in the first shown column; every other column is empty.
        return !shown.isEmpty() && shown.first() == column ? model_->groupText(line.node) : QString();
    }
    case GridLine::Row:
        return model_->cellText(line.sourceRow, column);
    case GridLine::GroupFooter:
        return model_->footerText(line.node, column);
    case GridLine::Footer:
        return model_->footerText(-1, column);
    }
    return {};
}

} // namespace kit
