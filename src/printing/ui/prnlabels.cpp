#include "printing/ui/prnlabels.h"

#include "kit/help.h"
#include "printing/ui/nastrlabels.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace printing::ui {

namespace {
enum Column { ColBarkod, ColArtikul, ColMarka, ColModel, ColInfo, ColOpis, ColumnCount };

// The article, brand and model order of the list.
class LabelOrder : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool lessThan(const QModelIndex& a, const QModelIndex& b) const override {
        for (int c : {ColArtikul, ColMarka, ColModel}) {
            const QString x = sourceModel()->index(a.row(), c).data().toString();
            const QString y = sourceModel()->index(b.row(), c).data().toString();
            const int cmp = x.compare(y, Qt::CaseInsensitive);
            if (cmp != 0) return cmp < 0;
        }
        return a.row() < b.row();
    }
};

// Edits in place keep to the widths of the list's fields.
class WidthDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->setMaxLength(index.column() == ColBarkod ? LabelRow::kCodeWidth : LabelRow::kTextWidth);
        return w;
    }
};

QVariantMap toMap(const LabelRow& r) {
    return {{QStringLiteral("barkod"), r.barkod}, {QStringLiteral("Artikul"), r.artikul},
            {QStringLiteral("Marka"), r.marka},   {QStringLiteral("Model"), r.model},
            {QStringLiteral("Info"), r.info},     {QStringLiteral("Opis"), r.opis}};
}

QRectF mm(const FieldRect& r) { return QRectF(r.left, r.top, r.width, r.height); }
} // namespace

kit::report::Report buildLabelReport(const LabelLayout& layout, const QList<LabelRow>& rows) {
    using namespace kit::report;
    Report report;
    report.documentName = QStringLiteral("Етикети");
    report.pageSize = QSizeF(layout.sheetWidth, layout.sheetHeight);
    const int columns = columnsOnSheet(layout);
    const double right =
        layout.sheetWidth - layout.leftMargin - (columns * (layout.labelWidth + layout.horizontalGap) - layout.horizontalGap);
    report.margins = QMarginsF(layout.leftMargin, layout.topMargin, std::max(0.0, right), layout.bottomMargin);
    QFont font(layout.typeface);
    font.setPointSize(std::max(1, layout.typeSize));
    report.font = font;
    report.columns = columns;
    report.columnGap = layout.horizontalGap;
    report.columnWidth = layout.labelWidth;

    Band& cell = report.detail;
    cell.height = layout.labelHeight + layout.verticalGap;
    cell.clip = true; // a field larger than the label never prints on its neighbour
    auto text = [&](const FieldRect& r, const char* field) {
        auto t = Text::field(mm(r), QLatin1String(field));
        t->font = font;
        cell.add(std::move(t));
    };
    text(layout.article, "Artikul");
    text(layout.brand, "Marka");
    text(layout.model, "Model");
    if (layout.showInfo) text(layout.info, "Info");
    if (layout.showDescription) {
        auto& d = cell.add<RichText>(mm(layout.description));
        d.fieldName = QStringLiteral("Opis");
        d.font = font;
    }
    if (layout.showCode) {
        if (layout.codeAsBarcode) {
            auto& b = cell.add<Barcode>(mm(layout.code));
            b.fieldName = QStringLiteral("barkod");
            b.font = font;
        } else {
            text(layout.code, "barkod");
        }
    }

    auto data = std::make_shared<MapRows>();
    for (const LabelRow& r : rows) data->append(toMap(r));
    report.data = data;
    return report;
}

TfrmPrnLabels::TfrmPrnLabels(bool viewArtcodes, QWidget* parent) : QDialog(parent), viewArtcodes_(viewArtcodes) {
    setObjectName(QStringLiteral("frmPrnLabels"));
    setWindowTitle(QStringLiteral("Печат на етикет"));
    setAttribute(Qt::WA_DeleteOnClose, false);

    memPrn_ = new QStandardItemModel(0, ColumnCount, this);
    memPrn_->setObjectName(QStringLiteral("memPrn"));
    memPrn_->setHorizontalHeaderLabels({QStringLiteral("Код на стока"), QStringLiteral("Артикул"),
                                        QStringLiteral("Марка"), QStringLiteral("Модел"), QStringLiteral("Инфо"),
                                        QStringLiteral("Opis")});
    sorted_ = new LabelOrder(this);
    sorted_->setSourceModel(memPrn_);
    sorted_->setDynamicSortFilter(true);
    sorted_->sort(ColArtikul);

    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("grdLabels"));
    grid_->setModel(sorted_);
    grid_->setItemDelegate(new WidthDelegate(grid_));
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->horizontalHeader()->setSectionResizeMode(ColBarkod, QHeaderView::ResizeToContents);
    grid_->setColumnHidden(ColBarkod, !viewArtcodes_);
    grid_->setColumnHidden(ColOpis, true);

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
    resize(640, 420);

    connect(btnDelete_, &QPushButton::clicked, this, &TfrmPrnLabels::btnDeleteClick);
    connect(btnSetup_, &QPushButton::clicked, this, &TfrmPrnLabels::btnSetupClick);
    connect(btnPrint_, &QPushButton::clicked, this, &TfrmPrnLabels::btnPrintClick);
    connect(btnExit_, &QPushButton::clicked, this, &QDialog::reject);
    // Del deletes the current row; an open cell editor takes the key for itself.
    auto* del = new QShortcut(QKeySequence(Qt::Key_Delete), grid_, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(del, &QShortcut::activated, this, &TfrmPrnLabels::btnDeleteClick);
}

void TfrmPrnLabels::append(const LabelRow& row) {
    const LabelRow r = LabelRow::make(row.barkod, row.artikul, row.marka, row.model, row.info, row.opis);
    QList<QStandardItem*> items;
    for (const QString& v : {r.barkod, r.artikul, r.marka, r.model, r.info, r.opis}) items << new QStandardItem(v);
    memPrn_->appendRow(items);
    if (!grid_->currentIndex().isValid()) grid_->setCurrentIndex(sorted_->index(0, ColArtikul));
}

QList<LabelRow> TfrmPrnLabels::rows() const {
    QList<LabelRow> out;
    for (int i = 0; i < sorted_->rowCount(); ++i) {
        auto v = [&](int c) { return sorted_->index(i, c).data().toString(); };
        out << LabelRow{v(ColBarkod), v(ColArtikul), v(ColMarka), v(ColModel), v(ColInfo), v(ColOpis)};
    }
    return out;
}

void TfrmPrnLabels::btnDeleteClick() {
    const QModelIndex current = grid_->currentIndex();
    if (!current.isValid()) return;
    const int row = current.row();
    memPrn_->removeRow(sorted_->mapToSource(current).row());
    if (sorted_->rowCount() > 0)
        grid_->setCurrentIndex(sorted_->index(std::min(row, sorted_->rowCount() - 1), ColArtikul));
}

void TfrmPrnLabels::btnSetupClick() {
    TfrmNastrLabels dlg(viewArtcodes_, this);
    dlg.exec();
}

void TfrmPrnLabels::btnPrintClick() {
    const LabelLayout layout = currentLayout(this, viewArtcodes_);
    const QList<LabelRow> list = rows();
    if (list.isEmpty()) return;
    const kit::report::Report report = buildLabelReport(layout, list);
    setEnabled(false);
    kit::report::preview(report, this, windowTitle());
    setEnabled(true);
}

void TfrmPrnLabels::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        kit::Help::open(QStringLiteral("prn_labels"), this);
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace printing::ui
