/*
 * Runs the label layout dialog and its drawn preview. currentLayout loads the remembered layout
 * and warns when its file is missing or invalid. The dialog edits a working copy, layout_:
 * applyLayout copies a layout in, then fills the sheet and label boxes, the field list with its
 * check marks, and the position boxes of the selected field, and redraws the preview. Edits flow
 * back into layout_. Sheet and label boxes copy their values on every change and recompute columns
 * when a box is left, the position boxes move the selected field, and list check marks switch the
 * code, info and description flags. Save writes layout_ to an .lbs file and remembers its path in
 * the settings, and load reads such a file back.
 */
#include "printing/ui/nastrlabels.h"

#include "core/paths.h"
#include "core/settings.h"
#include "kit/fontchooser.h"
#include "kit/help.h"
#include "kit/messages.h"

#include <QButtonGroup>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace printing::ui {

namespace {
using Field = LabelLayout::Field;

// File dialog filter shared by loading and saving.
const QString kFilter = QStringLiteral("Етикети на Velora (*.lbs)");
// The empty QString between the lines makes an empty line once the parts are joined with '\r',
// which separates the two paragraphs of the warning.
const QString kMissingFile =
    QStringList{QStringLiteral("Последният файл със записаните настройки на етикета не е намерен!"),
                QString(),
                QStringLiteral("Ще бъдат заредени стандартните настройки за етикети. Ако желаете,"),
                QStringLiteral("можете да потърсите ръчно файла с настройките за етикета, като"),
                QStringLiteral("натиснете бутона \"Зареждане на настройки\"")}
        .join(QLatin1Char('\r'));
// Shown through showBadFile, both by currentLayout and when a chosen file fails to load.
const QString kBadFile = QStringLiteral("Проблем при отваряне на файла с настройките!\r\rЩе бъдат заредени "
                                        "стандартните настройки на етикета!");

// Maps a list row (0 to 5) to its field. The constructor adds the list items in this same order,
// and selectedField, selectField, showFieldList and itemChanged all index this array by row. The
// preview also draws in this order, so a later field paints over an earlier one where they
// overlap.
constexpr Field kListOrder[] = {Field::Article, Field::Brand, Field::Model,
                                Field::Code,    Field::Info,  Field::Description};

// Error message for a settings file that could not be used.
void showBadFile(QWidget* parent) {
    kit::Messages::show(parent, QStringLiteral("Грешка"), kBadFile, kit::Icon::Error);
}

// Shows a value the layout holds even when it lies outside the limits the user may type.
void setBox(QDoubleSpinBox* box, double value, double min, double max) {
    // Blocks valueChanged so filling a box never reaches boxChanged or fieldBoxChanged.
    const QSignalBlocker block(box);
    // The range is widened before the value is set, because setValue clamps to the range. For
    // example, a label width of 150 with limits 20 to 130 gives the range 20 to 150, and the box
    // shows 150 instead of 130.
    box->setRange(std::min(min, value), std::max(max, value));
    box->setValue(value);
}
} // namespace

// Builds a settings object and lets loadCurrentLayout pick the layout and report where it came
// from.
LabelLayout currentLayout(QWidget* parent, bool viewArtcodes) {
    core::Settings settings;
    const CurrentLayout c = loadCurrentLayout(settings, viewArtcodes);
    // A missing file gives a warning and an invalid file gives an error. Any other source shows
    // nothing.
    if (c.source == LayoutSource::FileMissing)
        kit::Messages::show(parent, QStringLiteral("Съобщение"), kMissingFile, kit::Icon::Warning);
    else if (c.source == LayoutSource::FileInvalid)
        showBadFile(parent);
    // The layout is returned in every case, including after either message.
    return c.layout;
}

// ---- preview

LabelPreview::LabelPreview(QWidget* parent) : QWidget(parent) {
    // Object name and minimum size of the preview widget.
    setObjectName(QStringLiteral("pnPreview"));
    setMinimumSize(200, 140);
}

// Returns the text drawn inside each field's box in the preview. An unknown value gets an empty
// string.
QString LabelPreview::caption(Field f) {
    switch (f) {
    case Field::Article:
        return QStringLiteral("Артикул");
    case Field::Brand:
        return QStringLiteral("Марка");
    case Field::Model:
        return QStringLiteral("Модел");
    case Field::Code:
        return QStringLiteral("Баркод");
    case Field::Info:
        return QStringLiteral("Информация");
    case Field::Description:
        return QStringLiteral("Доп. описание");
    }
    return {};
}

// Stores its own copy of the layout and the field to highlight, then schedules a repaint.
void LabelPreview::showLayout(const LabelLayout& layout, Field selected) {
    layout_ = layout;
    selected_ = selected;
    update();
}

// Draws the label scaled to fit the widget, then each shown field as a filled box with its
// caption.
void LabelPreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    // A zero or negative label size draws only the background, which also avoids dividing by zero
    // below.
    if (layout_.labelWidth <= 0 || layout_.labelHeight <= 0) return;
    // Pixels per mm that fit the whole label with 5 px spare on each side. For a 360×240 widget
    // and a 70×35 mm label, this is min(350/70, 230/35) = min(5, 6.57) = 5.
    const double scale = std::min((width() - 10) / layout_.labelWidth, (height() - 10) / layout_.labelHeight);
    // Centres the label. In the example above the label is 350×175 px with its origin at (5,
    // 32.5).
    const QPointF origin((width() - layout_.labelWidth * scale) / 2,
                         (height() - layout_.labelHeight * scale) / 2);
    const QRectF label(origin, QSizeF(layout_.labelWidth * scale, layout_.labelHeight * scale));
    p.fillRect(label, Qt::white);
    p.setPen(Qt::black);
    p.drawRect(label);
    QFont font(layout_.typeface);
    // The type size as it would print, in the preview's scale (points to mm to pixels).
    font.setPixelSize(std::max(6, int(layout_.typeSize * (25.4 / 72.0) * scale)));
    p.setFont(font);
    // The clip is one pixel larger than the label, so the outline stays visible while any field
    // reaching past the label is cut at its edge.
    p.setClipRect(label.adjusted(-1, -1, 1, 1));
    for (Field f : kListOrder) {
        // Fields the layout does not show are left out of the preview.
        if (!layout_.isShown(f)) continue;
        const FieldRect& r = layout_.field(f);
        const QRectF box(origin.x() + r.left * scale, origin.y() + r.top * scale, r.width * scale,
                         r.height * scale);
        // The selected field is filled red and the rest silver (192, 192, 192).
        p.fillRect(box, f == selected_ ? QColor(Qt::red) : QColor(192, 192, 192));
        p.drawText(box, Qt::AlignLeft | Qt::AlignTop, caption(f));
    }
}

// ---- dialog

TfrmNastrLabels::TfrmNastrLabels(bool viewArtcodes, QWidget* parent)
    : QDialog(parent), viewArtcodes_(viewArtcodes) {
    // Object names identify the dialog and its widgets. F1 opens the labels help page.
    setObjectName(QStringLiteral("frmNastrLabels"));
    setWindowTitle(QStringLiteral("Печат на етикети"));
    kit::Help::bindF1(this, QStringLiteral("prn_labels"));

    // Factory for the millimetre boxes: one decimal and a 0.1 step by default, with the sheet
    // boxes stepping by 1. The starting range 0 to 1000 is replaced each time setBox fills the
    // box.
    auto box = [this](const char* name, double step = 0.1) {
        auto* b = new QDoubleSpinBox(this);
        b->setObjectName(QLatin1String(name));
        b->setDecimals(1);
        b->setSingleStep(step);
        b->setRange(0, 1000);
        return b;
    };
    // Boxes for the label size, sheet size, margins and gaps, then the four position boxes of the
    // selected field.
    edLabelWidth_ = box("edLabelWidth");
    edLabelHeight_ = box("edLabelHeight");
    edSheetWidth_ = box("edSheetWidth", 1);
    edSheetHeight_ = box("edSheetHeight", 1);
    edLeft_ = box("edLeft");
    edRight_ = box("edRight");
    edTop_ = box("edTop");
    edBottom_ = box("edBottom");
    edHGap_ = box("edHGap");
    edVGap_ = box("edVGap");
    edFieldWidth_ = box("edFieldWidth");
    edFieldHeight_ = box("edFieldHeight");
    edFieldTop_ = box("edFieldTop");
    edFieldLeft_ = box("edFieldLeft");
    lblColumns_ = new QLabel(this);
    lblColumns_->setObjectName(QStringLiteral("lblColumns"));
    lblRows_ = new QLabel(this);
    lblRows_->setObjectName(QStringLiteral("lblRows"));

    auto* sheet = new QGroupBox(QStringLiteral("Лист"), this);
    auto* sheetForm = new QFormLayout(sheet);
    sheetForm->addRow(QStringLiteral("Широчина"), edSheetWidth_);
    sheetForm->addRow(QStringLiteral("Височина"), edSheetHeight_);
    sheetForm->addRow(QStringLiteral("Отляво"), edLeft_);
    sheetForm->addRow(QStringLiteral("Отдясно"), edRight_);
    sheetForm->addRow(QStringLiteral("Отгоре"), edTop_);
    sheetForm->addRow(QStringLiteral("Отдолу"), edBottom_);

    auto* label = new QGroupBox(QStringLiteral("Етикет"), this);
    auto* labelForm = new QFormLayout(label);
    labelForm->addRow(QStringLiteral("Ширина"), edLabelWidth_);
    labelForm->addRow(QStringLiteral("Височина"), edLabelHeight_);
    labelForm->addRow(QStringLiteral("По хорозонтала"), edHGap_);
    labelForm->addRow(QStringLiteral("По вертикала"), edVGap_);
    labelForm->addRow(QStringLiteral("Брой колони:"), lblColumns_);
    labelForm->addRow(QStringLiteral("Брой редове:"), lblRows_);

    rbText_ = new QRadioButton(QStringLiteral("Печат на кода на стоката като текст"), this);
    rbText_->setObjectName(QStringLiteral("rbText"));
    rbBarcode_ = new QRadioButton(QStringLiteral("Печат на кода на стоката като баркод"), this);
    rbBarcode_->setObjectName(QStringLiteral("rbBarcode"));
    auto* codeGroup = new QButtonGroup(this);
    codeGroup->addButton(rbText_);
    codeGroup->addButton(rbBarcode_);

    auto* fields = new QGroupBox(QStringLiteral("Видими полета"), this);
    lbFields_ = new QListWidget(fields);
    lbFields_->setObjectName(QStringLiteral("lbFields"));
    // The item texts follow the order of kListOrder: article, brand, model, code, info,
    // description.
    for (const char* text :
         {"Артикул", "Марка", "Модел", "Код на стоката", "Информация", "Допълнително описание"})
        lbFields_->addItem(QString::fromUtf8(text));
    auto* fieldsLayout = new QVBoxLayout(fields);
    fieldsLayout->addWidget(lbFields_);

    auto* position = new QGroupBox(QStringLiteral("Позиция и рамери"), this);
    auto* positionForm = new QFormLayout(position);
    positionForm->addRow(QStringLiteral("Ширина"), edFieldWidth_);
    positionForm->addRow(QStringLiteral("Височина"), edFieldHeight_);
    positionForm->addRow(QStringLiteral("Отгоре"), edFieldTop_);
    positionForm->addRow(QStringLiteral("Отляво"), edFieldLeft_);

    auto* previewBox = new QGroupBox(QStringLiteral("Преглед на етикета"), this);
    preview_ = new LabelPreview(previewBox);
    auto* previewLayout = new QVBoxLayout(previewBox);
    previewLayout->addWidget(preview_);

    btnFont_ = new QPushButton(QStringLiteral("Шрифт"), this);
    btnFont_->setObjectName(QStringLiteral("btnFont"));
    edFont_ = new QLineEdit(this);
    edFont_->setObjectName(QStringLiteral("edFont"));
    edFont_->setReadOnly(true);
    btnLoad_ = new QPushButton(QStringLiteral("Зареждане на настройки"), this);
    btnLoad_->setObjectName(QStringLiteral("btnLoad"));
    btnSave_ = new QPushButton(QStringLiteral("Запис на настройките"), this);
    btnSave_->setObjectName(QStringLiteral("btnSave"));
    btnStandard_ = new QPushButton(QStringLiteral("Стандартни настройки"), this);
    btnStandard_->setObjectName(QStringLiteral("btnStandard"));
    btnExit_ = new QPushButton(QStringLiteral("Изход (Esc)"), this);
    btnExit_->setObjectName(QStringLiteral("btnExit"));

    auto* grid = new QGridLayout;
    grid->addWidget(sheet, 0, 0);
    grid->addWidget(label, 0, 1);
    grid->addWidget(fields, 1, 0);
    grid->addWidget(position, 1, 1);
    grid->addWidget(previewBox, 0, 2, 2, 1);
    auto* codeRow = new QHBoxLayout;
    codeRow->addWidget(rbText_);
    codeRow->addWidget(rbBarcode_);
    codeRow->addStretch();
    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(btnFont_);
    fontRow->addWidget(edFont_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnLoad_);
    buttons->addWidget(btnSave_);
    buttons->addWidget(btnStandard_);
    buttons->addStretch();
    buttons->addWidget(btnExit_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(codeRow);
    layout->addLayout(fontRow);
    layout->addLayout(buttons);

    // For these ten boxes, each change copies all ten values into layout_ through boxChanged.
    // Columns, rows and the preview are brought up to date only when editing of a box finishes.
    for (QDoubleSpinBox* b : {edLabelWidth_, edLabelHeight_, edSheetWidth_, edSheetHeight_, edLeft_, edRight_,
                              edTop_, edBottom_, edHGap_, edVGap_}) {
        connect(b, &QDoubleSpinBox::valueChanged, this, &TfrmNastrLabels::boxChanged);
        connect(b, &QDoubleSpinBox::editingFinished, this, &TfrmNastrLabels::recomputeColumns);
    }
    // Each position box passes itself along, so fieldBoxChanged knows which side of the rectangle
    // to move.
    for (QDoubleSpinBox* b : {edFieldWidth_, edFieldHeight_, edFieldTop_, edFieldLeft_})
        connect(b, &QDoubleSpinBox::valueChanged, this, [this, b] { fieldBoxChanged(b); });
    // Only the barcode button is connected. Its toggled signal also fires when the text button is
    // chosen, which sets codeAsBarcode to false. While showValues sets both buttons, loading_
    // keeps this handler from writing.
    connect(rbBarcode_, &QRadioButton::toggled, this, [this](bool on) {
        if (!loading_) layout_.codeAsBarcode = on;
    });
    // Choosing another field fills the position boxes with its rectangle and moves the red
    // highlight.
    connect(lbFields_, &QListWidget::currentRowChanged, this, [this] {
        showFieldBoxes();
        preview_->showLayout(layout_, selectedField());
    });
    connect(lbFields_, &QListWidget::itemChanged, this, &TfrmNastrLabels::itemChanged);
    connect(btnFont_, &QPushButton::clicked, this, &TfrmNastrLabels::btnFontClick);
    connect(btnLoad_, &QPushButton::clicked, this, &TfrmNastrLabels::btnLoadClick);
    connect(btnSave_, &QPushButton::clicked, this, &TfrmNastrLabels::btnSaveClick);
    connect(btnStandard_, &QPushButton::clicked, this, &TfrmNastrLabels::btnStandardClick);
    connect(btnExit_, &QPushButton::clicked, this, &QDialog::reject);

    // The dialog opens on currentLayout, so the missing-file or bad-file message appears as it
    // opens.
    applyLayout(currentLayout(this, viewArtcodes_));
}

// Returns the field of the current list row, falling back to Article when no row is current (row
// -1).
Field TfrmNastrLabels::selectedField() const {
    const int row = lbFields_->currentRow();
    return row >= 0 && row < 6 ? kListOrder[row] : Field::Article;
}

// Making a row current fires currentRowChanged, which refreshes the position boxes and the
// preview. A field not found in the list changes nothing.
void TfrmNastrLabels::selectField(Field f) {
    for (int i = 0; i < 6; ++i)
        if (kListOrder[i] == f) lbFields_->setCurrentRow(i);
}

// Replaces the working layout and refreshes every part of the dialog from it.
void TfrmNastrLabels::applyLayout(const LabelLayout& l) {
    layout_ = l;
    showValues();
    // Must run before showFieldBoxes, which enables the position boxes from the check state of the
    // current item.
    showFieldList();
    // When the row actually changes, this already refreshes the boxes and the preview through
    // currentRowChanged. The explicit calls below cover the case where row 0 was already current
    // and no signal fires.
    lbFields_->setCurrentRow(0);
    showFieldBoxes();
    preview_->showLayout(layout_, selectedField());
}

void TfrmNastrLabels::showValues() {
    // Guards the radio button handler and boxChanged while the widgets are filled.
    loading_ = true;
    // Each pair is the range the user may type in, widened by setBox whenever the layout holds a
    // value outside it.
    setBox(edLabelWidth_, layout_.labelWidth, 20, 130);
    setBox(edLabelHeight_, layout_.labelHeight, 15, 85);
    setBox(edSheetWidth_, layout_.sheetWidth, 1, 1000);
    setBox(edSheetHeight_, layout_.sheetHeight, 1, 1000);
    setBox(edLeft_, layout_.leftMargin, 8, 30);
    setBox(edRight_, layout_.rightMargin, 8, 50);
    setBox(edTop_, layout_.topMargin, 5, 50);
    setBox(edBottom_, layout_.bottomMargin, 5, 50);
    setBox(edHGap_, layout_.horizontalGap, 0, 100);
    setBox(edVGap_, layout_.verticalGap, 0, 100);
    // The column count is shown as the layout holds it. The row count comes from rows().
    lblColumns_->setText(QString::number(layout_.columns));
    lblRows_->setText(QString::number(layout_.rows()));
    rbBarcode_->setChecked(layout_.codeAsBarcode);
    rbText_->setChecked(!layout_.codeAsBarcode);
    // Shows the typeface and size as "family, size".
    edFont_->setText(layout_.typeface + QStringLiteral(", ") + QString::number(layout_.typeSize));
    loading_ = false;
}

void TfrmNastrLabels::showFieldList() {
    // Keeps setCheckState below from firing itemChanged and writing the show flags back.
    const QSignalBlocker block(lbFields_);
    for (int i = 0; i < 6; ++i) {
        QListWidgetItem* item = lbFields_->item(i);
        const Field f = kListOrder[i];
        // Article, brand and model are selectable but never user-checkable. Their check marks only
        // mirror isShown.
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        bool checked = layout_.isShown(f);
        if (f == Field::Code) {
            // Without goods codes the item cannot be checked and shows no check mark; whether
            // the layout prints the code stays as it is.
            if (viewArtcodes_)
                flags |= Qt::ItemIsUserCheckable;
            else
                checked = false;
        } else if (f == Field::Info || f == Field::Description) {
            flags |= Qt::ItemIsUserCheckable;
        }
        // Flags are set before the check state on each of the six items, so every item's check
        // state matches the layout afresh.
        item->setFlags(flags);
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
}

void TfrmNastrLabels::showFieldBoxes() {
    const int row = lbFields_->currentRow();
    // The position boxes can be edited only while the current field is checked. An unchecked field
    // still shows its rectangle, read-only.
    const bool checked = row >= 0 && lbFields_->item(row)->checkState() == Qt::Checked;
    const FieldRect& r = layout_.field(selectedField());
    // Position values may lie anywhere from 0 to 1000 mm, or beyond when the layout already holds
    // a larger value.
    setBox(edFieldWidth_, r.width, 0, 1000);
    setBox(edFieldHeight_, r.height, 0, 1000);
    setBox(edFieldTop_, r.top, 0, 1000);
    setBox(edFieldLeft_, r.left, 0, 1000);
    for (QDoubleSpinBox* b : {edFieldWidth_, edFieldHeight_, edFieldTop_, edFieldLeft_})
        b->setEnabled(checked);
}

// Turns a user's check mark on the code, info or description item into the matching show flag.
void TfrmNastrLabels::itemChanged(QListWidgetItem* item) {
    const int row = lbFields_->row(item);
    // Only rows 3 to 5 (code, info, description) map to a show flag. Rows 0 to 2 are never
    // user-checkable.
    if (row < 3 || row > 5) return;
    const bool on = item->checkState() == Qt::Checked;
    switch (kListOrder[row]) {
    case Field::Code:
        layout_.showCode = on;
        break;
    case Field::Info:
        layout_.showInfo = on;
        break;
    case Field::Description:
        layout_.showDescription = on;
        break;
    default:
        break;
    }
    // The position boxes are enabled or disabled to match the new check state.
    showFieldBoxes();
    preview_->showLayout(layout_, selectedField());
}

// Copies all ten sheet and label boxes into the layout, not just the one that changed.
void TfrmNastrLabels::boxChanged() {
    // Ignores the signals fired while showValues or recomputeColumns fill the boxes.
    if (loading_) return;
    layout_.labelWidth = edLabelWidth_->value();
    layout_.labelHeight = edLabelHeight_->value();
    layout_.sheetWidth = edSheetWidth_->value();
    layout_.sheetHeight = edSheetHeight_->value();
    layout_.leftMargin = edLeft_->value();
    layout_.rightMargin = edRight_->value();
    layout_.topMargin = edTop_->value();
    layout_.bottomMargin = edBottom_->value();
    layout_.horizontalGap = edHGap_->value();
    layout_.verticalGap = edVGap_->value();
}

// Recomputes how many labels fit across the sheet, then shows the result.
void TfrmNastrLabels::recomputeColumns() {
    // With a zero label width or height nothing is computed. A zero can reach here because setBox
    // lowers a box's minimum to a zero value held in the layout.
    if (layout_.labelWidth == 0 || layout_.labelHeight == 0) return;
    // computeColumns may change rightMargin, so the right margin box is refilled afterwards with
    // loading_ set.
    layout_.computeColumns();
    loading_ = true;
    setBox(edRight_, layout_.rightMargin, 8, 50);
    loading_ = false;
    lblColumns_->setText(QString::number(layout_.columns));
    lblRows_->setText(QString::number(layout_.rows()));
    preview_->showLayout(layout_, selectedField());
}

void TfrmNastrLabels::fieldBoxChanged(QDoubleSpinBox* box) {
    // Only the user's own changes move the field, not the boxes being filled.
    if (!box->hasFocus()) return;
    // Writes through a reference into the selected field's rectangle, changing only the side that
    // belongs to the box.
    FieldRect& r = layout_.field(selectedField());
    if (box == edFieldWidth_) r.width = box->value();
    if (box == edFieldHeight_) r.height = box->value();
    if (box == edFieldTop_) r.top = box->value();
    if (box == edFieldLeft_) r.left = box->value();
    preview_->showLayout(layout_, selectedField());
}

void TfrmNastrLabels::btnFontClick() {
    // Starts the chooser on the current typeface and size. If the chooser is cancelled, nothing
    // changes.
    if (auto f = kit::FontChooser::choose(this, QFont(layout_.typeface, layout_.typeSize))) {
        layout_.typeface = f->family();
        // A non-positive point size, as with a pixel-sized font, keeps the previous size.
        if (f->pointSize() > 0) layout_.typeSize = f->pointSize();
        // Refreshes every value box, including the font line.
        showValues();
        preview_->showLayout(layout_, selectedField());
    }
}

// The standard layout depends on whether goods codes are in use. The remembered file in the
// settings is left as it is.
void TfrmNastrLabels::btnStandardClick() {
    applyLayout(LabelLayout::standard(viewArtcodes_));
}

void TfrmNastrLabels::btnSaveClick() {
    // A layout that no sheet holds would not load again: it is not written.
    if (!lbs::withinSheet(layout_)) {
        kit::Messages::show(this, QStringLiteral("Грешка"), QStringLiteral("Етикетът не се побира в листа!"),
                            kit::Icon::Error);
        return;
    }
    // Suggests "Etiket.lbs" in the user folder. A cancelled dialog or an empty path saves nothing.
    auto path = kit::Messages::saveFile(this, QStringLiteral("Запис на настройки за етикет"),
                                        core::paths::userFolder() + QStringLiteral("Etiket.lbs"), kFilter,
                                        QStringLiteral("lbs"));
    if (!path || path->isEmpty()) return;
    // Only a name without an extension gets ".lbs": "shop" becomes "shop.lbs", while "shop.txt" is
    // kept as typed.
    if (QFileInfo(*path).suffix().isEmpty()) *path += QStringLiteral(".lbs");
    // If writing fails, the error is shown and the remembered path is left unchanged.
    if (!lbs::save(*path, layout_)) {
        kit::Messages::show(this, QStringLiteral("Грешка"),
                            QStringLiteral("Настройките не могат да бъдат записани във файла!"),
                            kit::Icon::Error);
        return;
    }
    // The saved file becomes the remembered one that currentLayout loads next. sync writes the
    // setting at once.
    core::Settings settings;
    settings.set(core::keys::LabelFile, *path);
    settings.sync();
}

void TfrmNastrLabels::btnLoadClick() {
    // Opens the file dialog in the user folder. Cancelling or an empty path changes nothing.
    const auto path = kit::Messages::openFile(this, QStringLiteral("Отваряне на настройки за етикет"),
                                              core::paths::userFolder(), kFilter);
    if (!path || path->isEmpty()) return;
    // A file that loads is remembered and applied. On failure the error is shown and the standard
    // layout is applied, while the remembered path stays as it was.
    if (auto l = lbs::load(*path)) {
        core::Settings settings;
        settings.set(core::keys::LabelFile, *path);
        settings.sync();
        applyLayout(*l);
    } else {
        showBadFile(this);
        applyLayout(LabelLayout::standard(viewArtcodes_));
    }
}

} // namespace printing::ui
