/*
 * Runs the print settings dialog, which works directly on the process-wide
 * core::PrintSetup::current(). The four margin boxes write into it on every change and pass the
 * margins to PageMarginsPreview, which draws the page with its printable area hatched. The font
 * button picks a font for this run. "Save font" writes the font to the settings after the user
 * confirms. The exit button accepts the dialog, so every edit is already in effect by then.
 */
#include "printing/ui/nastrprint.h"

#include "core/printsetup.h"
#include "core/settings.h"
#include "kit/fontchooser.h"
#include "kit/messages.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace printing::ui {

using core::PrintSetup;

PageMarginsPreview::PageMarginsPreview(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pbPage"));
    setMinimumSize(120, 170);
}

// Stores the margins in mm and schedules a repaint.
void PageMarginsPreview::setMargins(int top, int bottom, int left, int right) {
    top_ = top;
    bottom_ = bottom;
    left_ = left;
    right_ = right;
    update();
}

// The printable area in page mm, with the margins taken off each side. For example, left 15 and
// right 10 give a width of kPageWidth − 25.
QRectF PageMarginsPreview::printableArea() const {
    return QRectF(left_, top_, PrintSetup::kPageWidth - left_ - right_,
                  PrintSetup::kPageHeight - top_ - bottom_);
}

void PageMarginsPreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Pixels per mm that fit the whole page with a 1 px border. The page is drawn from the
    // top-left corner, not centred.
    const double scale =
        std::min((width() - 2) / PrintSetup::kPageWidth, (height() - 2) / PrintSetup::kPageHeight);
    const QRectF sheet(1, 1, PrintSetup::kPageWidth * scale, PrintSetup::kPageHeight * scale);
    p.fillRect(sheet, Qt::white);
    p.setPen(Qt::black);
    p.drawRect(sheet);
    const QRectF a = printableArea();
    const QRectF inner(sheet.left() + a.left() * scale, sheet.top() + a.top() * scale, a.width() * scale,
                       a.height() * scale);
    // The printable area gets the black pen and a gray diagonal hatch over the white sheet.
    p.setBrush(QBrush(Qt::gray, Qt::BDiagPattern));
    p.drawRect(inner);
}

TfrmNastrPrint::TfrmNastrPrint(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmNastrPrint"));
    setWindowTitle(QStringLiteral("Настройки на печата"));

    // Factory for the margin boxes. Their ranges come from the PrintSetup limits.
    auto spin = [this](const char* name, int min, int max) {
        auto* s = new QSpinBox(this);
        s->setObjectName(QLatin1String(name));
        s->setRange(min, max);
        return s;
    };
    seTop_ = spin("seTop", PrintSetup::kTopMin, PrintSetup::kTopMax);
    seBottom_ = spin("seBottom", PrintSetup::kBottomMin, PrintSetup::kBottomMax);
    seLeft_ = spin("seLeft", PrintSetup::kLeftMin, PrintSetup::kLeftMax);
    seRight_ = spin("seRight", PrintSetup::kRightMin, PrintSetup::kRightMax);

    auto* box = new QGroupBox(QStringLiteral("Разстояния на печатемото поле от края на листа, mm"), this);
    auto* grid = new QGridLayout;
    // Each row holds a caption, its box and an "mm" label. The stretch row below keeps the rows
    // together at the top.
    const QList<std::pair<QString, QSpinBox*>> rows{{QStringLiteral("Горе"), seTop_},
                                                    {QStringLiteral("Долу"), seBottom_},
                                                    {QStringLiteral("Ляво"), seLeft_},
                                                    {QStringLiteral("Дясно"), seRight_}};
    for (int i = 0; i < rows.size(); ++i) {
        grid->addWidget(new QLabel(rows[i].first, box), i, 0);
        grid->addWidget(rows[i].second, i, 1);
        grid->addWidget(new QLabel(QStringLiteral("mm"), box), i, 2);
    }
    grid->setRowStretch(rows.size(), 1);
    page_ = new PageMarginsPreview(box);
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->addLayout(grid);
    boxLayout->addWidget(page_, 1);

    btnFont_ = new QPushButton(this);
    btnFont_->setObjectName(QStringLiteral("btnFont"));
    btnSaveFont_ = new QPushButton(QStringLiteral("Запиши шрифта"), this);
    btnSaveFont_->setObjectName(QStringLiteral("btnSaveFont"));
    btnExit_ = new QPushButton(QStringLiteral("Изход"), this);
    btnExit_->setObjectName(QStringLiteral("btnExit"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnFont_, 1);
    buttons->addWidget(btnSaveFont_);
    buttons->addWidget(btnExit_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box, 1);
    layout->addLayout(buttons);

    // Values are set before the signals are connected, so filling the boxes does not call
    // marginsChanged.
    const PrintSetup& s = PrintSetup::current();
    seTop_->setValue(s.top);
    seBottom_->setValue(s.bottom);
    seLeft_->setValue(s.left);
    seRight_->setValue(s.right);
    for (QSpinBox* b : {seTop_, seBottom_, seLeft_, seRight_})
        connect(b, &QSpinBox::valueChanged, this, &TfrmNastrPrint::marginsChanged);
    connect(btnFont_, &QPushButton::clicked, this, &TfrmNastrPrint::btnFontClick);
    connect(btnSaveFont_, &QPushButton::clicked, this, &TfrmNastrPrint::btnSaveFontClick);
    // There is no cancel: leaving accepts the dialog, and the margins and font have already been
    // written.
    connect(btnExit_, &QPushButton::clicked, this, &QDialog::accept);
    // Pushes the box values into PrintSetup. A stored margin that lay outside a box's range is
    // written back as clamped by the box.
    marginsChanged();
    showFont();
}

// Each time the dialog is shown, the box values are written back into PrintSetup and the font
// button is relabelled from it.
void TfrmNastrPrint::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    marginsChanged();
    showFont();
}

void TfrmNastrPrint::marginsChanged() {
    PrintSetup& s = PrintSetup::current();
    s.top = seTop_->value();
    s.bottom = seBottom_->value();
    s.left = seLeft_->value();
    s.right = seRight_->value();
    page_->setMargins(s.top, s.bottom, s.left, s.right);
}

// Returns the font button's current label, "family - size n".
QString TfrmNastrPrint::fontButtonText() const {
    return btnFont_->text();
}

void TfrmNastrPrint::showFont() {
    const PrintSetup& s = PrintSetup::current();
    btnFont_->setText(s.fontName + QStringLiteral(" - размер ") + QString::number(s.fontSize));
}

// Stores the chosen family. A non-positive point size, as with a pixel-sized font, keeps the
// previous size.
void TfrmNastrPrint::setPrintFont(const QString& family, int pointSize) {
    PrintSetup& s = PrintSetup::current();
    s.fontName = family;
    if (pointSize > 0) s.fontSize = pointSize;
    showFont();
}

void TfrmNastrPrint::btnFontClick() {
    const PrintSetup& s = PrintSetup::current();
    // Starts from the current print font. If the chooser is cancelled, nothing changes.
    if (auto f = kit::FontChooser::choose(this, QFont(s.fontName, s.fontSize)))
        setPrintFont(f->family(), f->pointSize());
}

void TfrmNastrPrint::btnSaveFontClick() {
    // When the question returns false, nothing is written.
    if (!kit::Messages::ask(
            this, QStringLiteral("Съобщение"),
            QStringLiteral("Желаете ли избрания шрифт и размер да бъдат записани\rза следващите "
                           "стартирания на програмата?"),
            kit::Button::Yes))
        return;
    // Writes the font from PrintSetup::current() into the settings for later runs.
    core::Settings settings;
    PrintSetup::current().saveFont(settings);
}

} // namespace printing::ui
