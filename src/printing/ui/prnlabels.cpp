/*
 * Runs the label print list dialog and builds its report. Rows passed to append are cut to their
 * field widths and shown in an editable grid sorted by article, brand and model. The description,
 * and the code when it has no column, are kept in aside_, in step with the grid's source rows.
 * rows() reads the labels back in display order, joining grid cells with aside_. Print takes the
 * current layout, and buildLabelReport turns the layout and rows into a multi-column report whose
 * detail band is one label.
 */
#include "printing/ui/prnlabels.h"

#include "kit/dialogs.h"
#include "kit/grid/grid.h"
#include "kit/grid/gridmodel.h"
#include "kit/help.h"
#include "printing/ui/nastrlabels.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace printing::ui {

namespace {
// The grid's columns, in this order (the code only with goods codes).
const QString kBarkod = QStringLiteral("barkod");
// These field names must match the keys of toMap and the field names buildLabelReport gives its
// report elements.
const QString kArtikul = QStringLiteral("Artikul");
const QString kMarka = QStringLiteral("Marka");
const QString kModel = QStringLiteral("Model");
const QString kInfo = QStringLiteral("Info");

// Edits in place keep to the widths of the list's fields.
class WidthDelegate : public QStyledItemDelegate {
public:
    // The grid is the delegate's parent and is kept for looking up the code column.
    WidthDelegate(kit::Grid* grid) : QStyledItemDelegate(grid), grid_(grid) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        // Only line edits get a limit: 13 characters in the code column and 20 elsewhere, the same
        // widths LabelRow::make cuts to.
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->setMaxLength(index.column() == grid_->columnIndex(kBarkod) ? LabelRow::kCodeWidth
                                                                             : LabelRow::kTextWidth);
        return w;
    }

private:
    kit::Grid* grid_;
};

// One report data row. Its keys are the field names read by the report elements, including "Opis"
// for the description.
QVariantMap toMap(const LabelRow& r) {
    return {{QStringLiteral("barkod"), r.barkod}, {QStringLiteral("Artikul"), r.artikul},
            {QStringLiteral("Marka"), r.marka},   {QStringLiteral("Model"), r.model},
            {QStringLiteral("Info"), r.info},     {QStringLiteral("Opis"), r.opis}};
}

// A field rectangle in label mm, unchanged, as the report element's geometry inside the cell.
QRectF mm(const FieldRect& r) {
    return QRectF(r.left, r.top, r.width, r.height);
}
} // namespace

kit::report::Report buildLabelReport(const LabelLayout& layout, const QList<LabelRow>& rows) {
    using namespace kit::report;
    Report report;
    report.documentName = QStringLiteral("Етикети");
    report.pageSize = QSizeF(layout.sheetWidth, layout.sheetHeight);
    // The right margin is whatever the sheet leaves after the left margin and the labels with the
    // gaps between them. For a 210 mm sheet, left 8, label 64, gap 2 and 3 columns, that is 210 −
    // 8 − (3×66 − 2) = 6. A negative result becomes 0.
    const int columns = columnsOnSheet(layout);
    const double right = layout.sheetWidth - layout.leftMargin -
                         (columns * (layout.labelWidth + layout.horizontalGap) - layout.horizontalGap);
    report.margins =
        QMarginsF(layout.leftMargin, layout.topMargin, std::max(0.0, right), layout.bottomMargin);
    QFont font(layout.typeface);
    // A point size below 1 is raised to 1.
    font.setPointSize(std::max(1, layout.typeSize));
    report.font = font;
    report.columns = columns;
    report.columnGap = layout.horizontalGap;
    report.columnWidth = layout.labelWidth;

    Band& cell = report.detail;
    // Each cell is a label plus the vertical gap, so consecutive rows advance by the label pitch.
    cell.height = layout.labelHeight + layout.verticalGap;
    cell.clip = true; // a field larger than the label never prints on its neighbour
    // Adds a plain text element bound to a data field, in the shared label font.
    auto text = [&](const FieldRect& r, const char* field) {
        auto t = Text::field(mm(r), QLatin1String(field));
        t->font = font;
        cell.add(std::move(t));
    };
    // Article, brand and model are always placed. Info, description and code are placed only when
    // their show flags are set.
    text(layout.article, "Artikul");
    text(layout.brand, "Marka");
    text(layout.model, "Model");
    if (layout.showInfo) text(layout.info, "Info");
    if (layout.showDescription) {
        // The description goes in as rich text, bound to the "Opis" field.
        auto& d = cell.add<RichText>(mm(layout.description));
        d.fieldName = QStringLiteral("Opis");
        d.font = font;
    }
    if (layout.showCode) {
        // The code prints as a barcode or as plain text, depending on the layout.
        if (layout.codeAsBarcode) {
            auto& b = cell.add<Barcode>(mm(layout.code));
            b.fieldName = QStringLiteral("barkod");
            b.font = font;
        } else {
            text(layout.code, "barkod");
        }
    }

    // One data row per label, in the order of the given list.
    auto data = std::make_shared<MapRows>();
    for (const LabelRow& r : rows)
        data->append(toMap(r));
    report.data = data;
    return report;
}

TfrmPrnLabels::TfrmPrnLabels(bool viewArtcodes, QWidget* parent)
    : QDialog(parent), viewArtcodes_(viewArtcodes) {
    setObjectName(QStringLiteral("frmPrnLabels"));
    setWindowTitle(QStringLiteral("Печат на етикет"));
    kit::Help::bindF1(this, QStringLiteral("prn_labels"));
    // Closing the dialog does not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);

    grid_ = new kit::Grid(this);
    grid_->setObjectName(QStringLiteral("grdLabels"));
    // Without goods codes the code is no column at all (not even one to show through the
    // column chooser); it stays beside the grid with the description.
    QList<kit::GridColumn> columns;
    if (viewArtcodes_)
        columns << kit::GridColumn{
            .field = kBarkod, .caption = QStringLiteral("Код на стока"), .width = 110, .editable = true};
    columns << kit::GridColumn{.field = kArtikul,
                               .caption = QStringLiteral("Артикул"),
                               .width = 140,
                               .editable = true}
            << kit::GridColumn{.field = kMarka,
                               .caption = QStringLiteral("Марка"),
                               .width = 140,
                               .editable = true}
            << kit::GridColumn{.field = kModel,
                               .caption = QStringLiteral("Модел"),
                               .width = 140,
                               .editable = true}
            << kit::GridColumn{
                   .field = kInfo, .caption = QStringLiteral("Инфо"), .width = 140, .editable = true};
    grid_->setColumns(columns);
    // Sorting means the display order can differ from the order rows were appended, and rows()
    // follows the display order.
    grid_->setSort({{kArtikul}, {kMarka}, {kModel}});
    // Limits typed text to each field's width while a cell is edited.
    grid_->view()->setItemDelegate(new WidthDelegate(grid_));
    // Adds double-click to the grid's existing edit triggers.
    grid_->view()->setEditTriggers(grid_->view()->editTriggers() | QAbstractItemView::DoubleClicked);

    btnDelete_ = new QPushButton(QStringLiteral("Изтриване (Del)"), this);
    btnDelete_->setObjectName(QStringLiteral("btnDelete"));
    auto* note = new QLabel(QStringLiteral("Артикула ще бъде изтрит само от описа за печат!"), this);
    note->setObjectName(QStringLiteral("lblNote"));
    btnSetup_ = new QPushButton(QStringLiteral("Настройка на етикетите"), this);
    btnSetup_->setObjectName(QStringLiteral("btnSetup"));
    btnPrint_ = new QPushButton(QStringLiteral("Печат"), this);
    btnPrint_->setObjectName(QStringLiteral("btnPrint"));
    btnExit_ = new QPushButton(QStringLiteral("Изход (Esc)"), this);
    btnExit_->setObjectName(QStringLiteral("btnExit"));

    auto* top = new QHBoxLayout;
    top->addWidget(btnDelete_);
    top->addWidget(note, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btnSetup_);
    bottom->addStretch();
    bottom->addWidget(btnPrint_);
    bottom->addWidget(btnExit_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grid_, 1);
    layout->addLayout(bottom);
    resize(720, 440);

    connect(btnDelete_, &QPushButton::clicked, this, &TfrmPrnLabels::btnDeleteClick);
    connect(btnSetup_, &QPushButton::clicked, this, &TfrmPrnLabels::btnSetupClick);
    connect(btnPrint_, &QPushButton::clicked, this, &TfrmPrnLabels::btnPrintClick);
    connect(btnExit_, &QPushButton::clicked, this, &QDialog::reject);
    // Del deletes the current row; an open cell editor takes the key for itself.
    auto* del =
        new QShortcut(QKeySequence(Qt::Key_Delete), grid_, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    // The shortcut and the delete button share one handler.
    connect(del, &QShortcut::activated, this, &TfrmPrnLabels::btnDeleteClick);
}

// Adds one row through the list overload.
void TfrmPrnLabels::append(const LabelRow& row) {
    append(QList<LabelRow>{row});
}

void TfrmPrnLabels::append(const QList<LabelRow>& rows) {
    // An empty list leaves the grid and aside_ as they are.
    if (rows.isEmpty()) return;
    QList<QVariantList> all;
    all.reserve(grid_->rowCount() + rows.size());
    // setRows replaces everything, so the existing source rows are collected first and the new
    // ones are added after them.
    for (int r = 0; r < grid_->rowCount(); ++r)
        all << grid_->model()->sourceRow(r);
    for (const LabelRow& row : rows) {
        // Each text is cut to its field width: a 25-character model keeps its first 20 characters.
        const LabelRow r = LabelRow::make(row.barkod, row.artikul, row.marka, row.model, row.info, row.opis);
        QVariantList values{r.artikul, r.marka, r.model, r.info};
        // The value order must match the columns, with the code first only when it has a column.
        if (viewArtcodes_) values.prepend(r.barkod);
        all << values;
        // aside_ grows in the same order as the source rows, so index i in aside_ belongs to
        // source row i.
        aside_ << Aside{r.barkod, r.opis};
    }
    grid_->setRows(std::move(all));
    // If no row is current yet, the first one is selected.
    if (grid_->currentRow() < 0) grid_->selectFirstRow();
}

QList<LabelRow> TfrmPrnLabels::rows() const {
    QList<LabelRow> out;
    // Rows are read in display order, while aside_ is indexed by the same row number the grid
    // values use.
    for (int r : grid_->rowsInDisplayOrder()) {
        auto v = [&](const QString& field) { return grid_->value(r, field).toString(); };
        const Aside& a = aside_.at(r);
        out << LabelRow{
            viewArtcodes_ ? v(kBarkod) : a.barkod, v(kArtikul), v(kMarka), v(kModel), v(kInfo), a.opis};
    }
    return out;
}

void TfrmPrnLabels::btnDeleteClick() {
    const int row = grid_->currentRow();
    if (row < 0) return;
    // The row's position in display order is taken before it is removed.
    const qsizetype at = grid_->rowsInDisplayOrder().indexOf(row);
    grid_->removeRows({row});
    // Removing the same index from aside_ keeps it in step with the grid's rows.
    aside_.removeAt(row);
    // The row that took the deleted one's place in the list becomes current.
    const QList<int> order = grid_->rowsInDisplayOrder();
    // Deleting the last of five shown rows (position 4) selects the new last row (position 3). An
    // empty list leaves nothing selected.
    if (!order.isEmpty()) grid_->selectRow(order.at(std::min(at, order.size() - 1)));
}

void TfrmPrnLabels::btnSetupClick() {
    // The dialog's working layout is not read back here. btnPrintClick takes its layout from
    // currentLayout each time.
    TfrmNastrLabels dlg(viewArtcodes_, this);
    kit::Dialogs::run(dlg);
}

void TfrmPrnLabels::btnPrintClick() {
    // The layout is loaded first, so its missing-file or bad-file message appears even when the
    // list is empty.
    const LabelLayout layout = currentLayout(this, viewArtcodes_);
    const QList<LabelRow> list = rows();
    if (list.isEmpty()) return;
    const kit::report::Report report = buildLabelReport(layout, list);
    // The list dialog is disabled while the report preview runs and enabled again afterwards.
    setEnabled(false);
    kit::report::preview(report, this, windowTitle());
    setEnabled(true);
}

} // namespace printing::ui
