/*
 * Builds the second-hand desk's dialogs: the intake, sale and price-change forms lay out named
 * fields, read them back by objectName in their OK or save slot, and post through a store
 * function. Each of these forms accepts only when that call returns without a store::Refusal or
 * store::DbError. A refusal is shown and the field it names is focused, so the "ed" objectNames
 * are what tie refusals to inputs. For the contract, contractDocument turns a paragraph list into
 * a styled QTextDocument and TfrmDogKons shows it read-only. printCopies then paints that document
 * page by page, copy after copy, into one printer job.
 */
#include "secondhand/ui/snddialogs.h"

#include "core/formats.h"
#include "core/money.h"
#include "kit/dberror.h"
#include "kit/dialogs.h"
#include "kit/inputs.h"
#include "kit/listwindow.h"
#include "kit/messages.h"
#include "store/database.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace secondhand {

namespace {

// Titles of the message boxes shown by the dialogs below.
const QString kError = QStringLiteral("Грешка");
const QString kMessage = QStringLiteral("Съобщение");

// Adds a captioned line edit under an objectName that field() and showFieldRefusal look up. With
// digits set, only up to maxLength decimal digits are accepted: for maxLength 9 the pattern is
// [0-9]{0,9}, so an empty box also passes.
QLineEdit* addLine(QWidget* parent, QFormLayout* form, const QString& caption, const char* name,
                   int maxLength, bool digits = false) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    if (digits)
        e->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(maxLength)), e));
    form->addRow(caption, e);
    return e;
}

// A value the user can read but neither type into nor tab to; its objectName still lets field()
// find it.
QLineEdit* readOnlyLine(QWidget* parent, QFormLayout* form, const QString& caption, const char* name,
                        const QString& value) {
    auto* e = new QLineEdit(value, parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    form->addRow(caption, e);
    return e;
}

// "OK" and "Отказ" (or the captions given) at the dialog's bottom right.
QPushButton* addButtons(QDialog* dialog, QVBoxLayout* root, const QString& ok, const char* okName,
                        const QString& cancel) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* btnOk = kit::makeButton(ok, okName, dialog);
    // Being the default button, OK is pressed by Enter in any field of the form.
    btnOk->setDefault(true);
    auto* btnCancel = kit::makeButton(cancel, "btnCancel", dialog);
    row->addWidget(btnOk);
    row->addWidget(btnCancel);
    root->addLayout(row);
    // Only Cancel is wired here. OK is returned so each dialog connects it to its own slot, which
    // calls accept() itself after a successful posting.
    QObject::connect(btnCancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return btnOk;
}

// Shows a posting's refusal as the dialog's error and focuses the field it names.
void showFieldRefusal(QDialog* dialog, const store::Refusal& r) {
    kit::Messages::show(dialog, kError, r.text(), kit::Icon::Error);
    // A refusal that names no field only shows its text.
    if (r.field().isEmpty()) return;
    // The widget is looked up as "ed" plus the field name, so a field "DogNo" would find edDogNo;
    // when no child has that name, nothing is focused.
    if (auto* w = dialog->findChild<QWidget*>(QStringLiteral("ed") + r.field())) {
        w->setFocus();
        // Only line edits get their text selected; any other widget just takes focus.
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
    }
}

// An empty price counts as 0.0, so the checks and postings below see zero rather than no value.
double priceOf(const kit::PriceBox* box) {
    return box->price().value_or(0.0);
}

} // namespace

// ------------------------------------------------------------------ intake

TfrmSndIntake::TfrmSndIntake(kit::AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("TfrmSndIntake"));
    setWindowTitle(QStringLiteral("Приемане на уред"));
    auto* root = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    root->addLayout(form);
    // The contract number box is kept in a variable because it is filled and focused at the end of
    // the constructor; it takes up to 9 digits.
    auto* dogNo = addLine(this, form, QStringLiteral("Номер на договор"), "edDogNo", 9, true);
    addLine(this, form, QStringLiteral("Уред - описание (напр. артикул, марка, модел)"), "edArt", 50);
    addLine(this, form, QStringLiteral("Сериен номер"), "edSerial", 25);
    addLine(this, form, QStringLiteral("Допълнително описание (напр. аксесоари, дефекти и др.)"), "edArtNote",
            50);
    form->addRow(new QLabel(QStringLiteral("Данни за продавача"), this));
    addLine(this, form, QStringLiteral("Имена"), "edDlvNames", 35);
    addLine(this, form, QStringLiteral("Адрес"), "edDlvAdres", 50);
    addLine(this, form, QStringLiteral("ЕГН"), "edDlvEGN", 10, true);
    addLine(this, form, QStringLiteral("Лична карта"), "edDlvLK", 9, true);
    // Both prices start at 0 and are typed by the user.
    auto* buy = new kit::PriceBox(this);
    buy->setObjectName(QStringLiteral("edDlvPrice"));
    buy->setPrice(0);
    form->addRow(QStringLiteral("Цена на изкупуване"), buy);
    auto* sale = new kit::PriceBox(this);
    sale->setObjectName(QStringLiteral("edSalePrice"));
    sale->setPrice(0);
    form->addRow(QStringLiteral("Цена на продажба"), sale);
    // Read in btnOkClick and passed to takeIn as payNow.
    cbPayNow_ = new QCheckBox(QStringLiteral("Незабавно изплащане"), this);
    cbPayNow_->setObjectName(QStringLiteral("cbPayed"));
    form->addRow(cbPayNow_);
    // Read by the caller through printContract() after the dialog is accepted.
    cbPrint_ = new QCheckBox(QStringLiteral("Печат на договор"), this);
    cbPrint_->setObjectName(QStringLiteral("cbPrint"));
    form->addRow(cbPrint_);
    connect(addButtons(this, root, QStringLiteral("OK"), "btnOk", QStringLiteral("Отказ")),
            &QPushButton::clicked, this, &TfrmSndIntake::btnOkClick);
    // The next contract number for kIntakeShop is proposed. If that read throws, setText is not
    // reached and the box stays empty, which btnOkClick turns into 0.
    kit::guarded(this, [&] { dogNo->setText(QString::number(nextContractNo(*ctx_.db, kIntakeShop))); });
    // Focused with its text selected, so typing replaces the proposed number.
    dogNo->setFocus();
    dogNo->selectAll();
}

// Returns null when no line edit has that objectName, so callers depend on the names given in the
// constructor.
QLineEdit* TfrmSndIntake::field(const char* name) const {
    return findChild<QLineEdit*>(QString::fromLatin1(name));
}

bool TfrmSndIntake::printContract() const {
    return cbPrint_->isChecked();
}

// Copies every field into a Device with no check here; problems come back from takeIn as a
// store::Refusal naming a field.
void TfrmSndIntake::btnOkClick() {
    Device d;
    d.dogNo = field("edDogNo")->text().trimmed().toInt(); // empty: 0
    d.art = field("edArt")->text();
    d.serial = field("edSerial")->text();
    d.artNote = field("edArtNote")->text();
    d.dlvNames = field("edDlvNames")->text();
    d.dlvAdres = field("edDlvAdres")->text();
    d.dlvEGN = field("edDlvEGN")->text();
    d.dlvLK = field("edDlvLK")->text();
    d.dlvPrice = priceOf(static_cast<kit::PriceBox*>(field("edDlvPrice")));
    d.salePrice = priceOf(static_cast<kit::PriceBox*>(field("edSalePrice")));
    try {
        // deviceId_ is set only when takeIn returns. On either exception the dialog stays open and
        // deviceId_ keeps its previous value (0 before the first success).
        deviceId_ =
            takeIn(*ctx_.db, {.device = d, .payNow = cbPayNow_->isChecked(), .clerkId = ctx_.session.userId});
    } catch (const store::Refusal& r) {
        showFieldRefusal(this, r);
        return;
    } catch (const store::DbError& e) {
        kit::showDbError(this, e);
        return;
    }
    // This is the only call to accept(), so an Accepted result means the device was taken in.
    accept();
}

// ------------------------------------------------------------------ sale

TfrmSndSale::TfrmSndSale(kit::AppContext& ctx, const Device& device, QWidget* parent)
    : QDialog(parent), ctx_(ctx), device_(device) {
    setObjectName(QStringLiteral("TfrmSndSale"));
    setWindowTitle(QStringLiteral("Продажба"));
    auto* root = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    root->addLayout(form);
    // The device's own data is shown but cannot be changed in a sale.
    readOnlyLine(this, form, QStringLiteral("Уред"), "edArt", device.art);
    readOnlyLine(this, form, QStringLiteral("Описание"), "edArtNote", device.artNote);
    readOnlyLine(this, form, QStringLiteral("Сериен номер"), "edSerial", device.serial);
    // Sign::Any lets a negative price reach btnOkClick, which refuses it with its own message.
    edPrice_ = new kit::PriceBox(this, kit::PriceBox::Sign::Any);
    edPrice_->setObjectName(QStringLiteral("edSalePrice"));
    // Prefilled with the device's current sale price.
    edPrice_->setPrice(device.salePrice);
    form->addRow(QStringLiteral("Цена"), edPrice_);
    form->addRow(new QLabel(QStringLiteral("Данни за купувача"), this));
    addLine(this, form, QStringLiteral("Имена"), "edClientNames", 50);
    addLine(this, form, QStringLiteral("Адрес"), "edClientAdres", 50);
    addLine(this, form, QStringLiteral("Доп.информация - телефони, ЕГН и др."), "edClientInfo", 50);
    addLine(this, form, QStringLiteral("Допълнително описание за продажбата"), "edSaleInfo", 50);
    cbPrint_ = new QCheckBox(QStringLiteral("Печат на договор"), this);
    cbPrint_->setObjectName(QStringLiteral("cbPrint"));
    form->addRow(cbPrint_);
    connect(addButtons(this, root, QStringLiteral("OK"), "btnOk", QStringLiteral("Отказ")),
            &QPushButton::clicked, this, &TfrmSndSale::btnOkClick);
    edPrice_->setFocus();
    edPrice_->selectAll();
}

QLineEdit* TfrmSndSale::field(const char* name) const {
    return findChild<QLineEdit*>(QString::fromLatin1(name));
}

bool TfrmSndSale::printContract() const {
    return cbPrint_->isChecked();
}

void TfrmSndSale::btnOkClick() {
    const std::optional<double> typed = edPrice_->price();
    // An empty price box gives 0.
    const double price = typed.value_or(0.0);
    // A negative price is refused before anything is asked or posted.
    if (price < 0) {
        kit::Messages::show(this, kError, text::kNegativePrice, kit::Icon::Error);
        edPrice_->setFocus();
        edPrice_->selectAll();
        return;
    }
    // The buy-price comparison uses the rounded price. When ask returns false, nothing is posted
    // and the price is selected for correction.
    if (core::roundMoney(price) < device_.dlvPrice &&
        !kit::Messages::ask(this, kMessage, text::kBelowBuyPrice, kit::Button::No)) {
        edPrice_->setFocus();
        edPrice_->selectAll();
        return;
    }
    // The Sale carries the price as typed; only the comparison above and the texts below use
    // roundMoney.
    const Sale sale{.deviceId = device_.id,
                    .price = price,
                    .clientNames = field("edClientNames")->text(),
                    .clientAdres = field("edClientAdres")->text(),
                    .clientInfo = field("edClientInfo")->text(),
                    .saleInfo = field("edSaleInfo")->text(),
                    .clerkId = ctx_.session.userId};
    try {
        sell(*ctx_.db, sale);
    } catch (const store::Refusal& r) {
        showFieldRefusal(this, r);
        return;
    } catch (const store::DbError& e) {
        kit::showDbError(this, e);
        return;
    }
    // texts_ is filled only after sell returns, so saleTexts() read after Accepted describes the
    // recorded sale. Names and address are trimmed, the info fields are kept as typed, and the
    // price text has 2 decimals of the rounded amount.
    texts_ = {.clientNames = sale.clientNames.trimmed(),
              .clientAdres = sale.clientAdres.trimmed(),
              .clientInfo = sale.clientInfo,
              .saleInfo = sale.saleInfo,
              .price = core::fmt::number(core::roundMoney(price), 2),
              .amount = core::roundMoney(price)};
    accept();
}

// ------------------------------------------------------------------ prices

TfrmSndPrices::TfrmSndPrices(kit::AppContext& ctx, const Device& device, QWidget* parent)
    : QDialog(parent), ctx_(ctx), device_(device) {
    setObjectName(QStringLiteral("TfrmSndPrices"));
    setWindowTitle(QStringLiteral("Промяна на цени"));
    auto* root = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    root->addLayout(form);
    // Sign::Any lets negative values reach btnSaveClick's own checks.
    edBuy_ = new kit::PriceBox(this, kit::PriceBox::Sign::Any);
    edBuy_->setObjectName(QStringLiteral("edDlvPrice"));
    edBuy_->setPrice(device.dlvPrice);
    edBuy_->setEnabled(!device.payed); // a paid seller's price is what was paid
    form->addRow(QStringLiteral("Изкупна цена"), edBuy_);
    edSale_ = new kit::PriceBox(this, kit::PriceBox::Sign::Any);
    edSale_->setObjectName(QStringLiteral("edSalePrice"));
    edSale_->setPrice(device.salePrice);
    form->addRow(QStringLiteral("Продажна цена"), edSale_);
    connect(addButtons(this, root, QStringLiteral("Запис"), "btnSave", QStringLiteral("Отказ")),
            &QPushButton::clicked, this, &TfrmSndPrices::btnSaveClick);
    (device.payed ? edSale_ : edBuy_)->setFocus();
}

void TfrmSndPrices::btnSaveClick() {
    // For a paid device the buy price comes from device_, not from the disabled box, so it stays
    // unchanged. Otherwise the box value is rounded, with an empty box counting as 0.
    const double buy = device_.payed ? device_.dlvPrice : core::roundMoney(priceOf(edBuy_));
    const double sale = core::roundMoney(priceOf(edSale_));
    // Written as !(buy > 0) so that zero, negative and NaN values all stop here.
    if (!(buy > 0)) {
        kit::Messages::show(this, kError, text::kPositivePrice, kit::Icon::Error);
        edBuy_->setFocus();
        return;
    }
    // While the seller is unpaid, the sale price must be strictly above the buy price: buy 50 with
    // sale 50 is refused.
    if (!device_.payed && !(sale > buy)) {
        kit::Messages::show(this, kError, text::kSaleNotAboveBuyChange, kit::Icon::Error);
        edSale_->setFocus();
        return;
    }
    // Once paid, a lower sale price is only asked about: buy 50 with sale 40 needs a Yes, while
    // sale 50 passes without a question.
    if (device_.payed && sale < buy &&
        !kit::Messages::ask(this, kMessage, text::kSaleBelowBuyAsk, kit::Button::No)) {
        edSale_->setFocus();
        return;
    }
    try {
        // Both prices are written in one call, the buy price unchanged for a paid device.
        changePrices(*ctx_.db, device_.id, buy, sale);
    } catch (const store::Refusal& r) {
        showFieldRefusal(this, r);
        return;
    } catch (const store::DbError& e) {
        kit::showDbError(this, e);
        return;
    }
    accept();
}

// ------------------------------------------------------------------ the consignment contract

std::unique_ptr<QTextDocument> contractDocument(const QList<Paragraph>& paragraphs) {
    // Each paragraph becomes one block: its alignment and optional full-width rule go on the block
    // format, and each run is inserted with the character format of its style.
    auto doc = std::make_unique<QTextDocument>();
    QFont normal(QStringLiteral("Courier New"), 9);
    doc->setDefaultFont(normal);
    // Title gives 12 pt bold, underlined and navy; Normal gives plain 9 pt black; any other style
    // gives bold 9 pt black.
    auto formatOf = [&](Style style) {
        QTextCharFormat f;
        f.setFontFamilies({QStringLiteral("Courier New")});
        f.setFontPointSize(style == Style::Title ? 12 : 9);
        f.setFontWeight(style == Style::Normal ? QFont::Normal : QFont::Bold);
        f.setFontUnderline(style == Style::Title);
        f.setForeground(style == Style::Title ? QColor(0, 0, 128) : QColor(Qt::black));
        return f;
    };
    QTextCursor cursor(doc.get());
    bool first = true;
    for (const Paragraph& p : paragraphs) {
        QTextBlockFormat block;
        block.setAlignment(p.centred ? Qt::AlignHCenter : Qt::AlignLeft);
        if (p.rule)
            block.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                              QTextLength(QTextLength::PercentageLength, 100));
        // A new QTextDocument already holds one empty block. The first paragraph takes over that
        // block's format, because inserting a new block would leave an empty line at the top.
        if (first)
            cursor.setBlockFormat(block);
        else
            cursor.insertBlock(block, formatOf(Style::Normal));
        first = false;
        for (const Run& r : p.runs)
            cursor.insertText(r.text, formatOf(r.style));
    }
    return doc;
}

void printCopies(const QTextDocument& document, QPrinter* printer, int copies) {
    // Laid out on a clone, so the document shown on screen keeps its own paint device and page
    // size.
    std::unique_ptr<QTextDocument> doc(document.clone());
    // Laying out against the printer's metrics makes page breaks follow the printed resolution.
    doc->documentLayout()->setPaintDevice(printer);
    const QRectF page = printer->pageRect(QPrinter::DevicePixel);
    doc->setPageSize(page.size());
    // Counted after the page size is set, since the page count depends on it.
    const int pages = doc->pageCount();
    QPainter painter(printer);
    bool first = true;
    for (int copy = 0; copy < copies; ++copy)
        for (int n = 0; n < pages; ++n) {
            // newPage comes before every page except the very first. Two copies of a 3-page
            // document thus give 6 sheets in one job, each copy starting on a fresh page.
            if (!first) printer->newPage();
            first = false;
            painter.save();
            // Page n is drawn by shifting the painter up n page heights and clipping drawContents
            // to that page's band. For n = 1 the band from y = page.height() to 2 × page.height()
            // lands at the top of the sheet.
            painter.translate(0, -n * page.height());
            doc->drawContents(&painter, QRectF(0, n * page.height(), page.width(), page.height()));
            painter.restore();
        }
}

TfrmDogKons::TfrmDogKons(kit::AppContext& ctx, const Device& device, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfrmDogKons"));
    setWindowTitle(QStringLiteral("Преглед и печат на договор за консигнация"));
    auto* root = new QVBoxLayout(this);
    reDog_ = new QTextEdit(this);
    reDog_->setObjectName(QStringLiteral("reDog"));
    reDog_->setReadOnly(true);
    root->addWidget(reDog_, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Брой копия"), this));
    edCopies_ = new QSpinBox(this);
    edCopies_->setObjectName(QStringLiteral("edCopies"));
    // From 1 to 99 copies, starting at 2.
    edCopies_->setRange(1, 99);
    edCopies_->setValue(2); // the contract is made in two copies
    row->addWidget(edCopies_);
    row->addStretch();
    auto* btnPrint = kit::makeButton(QStringLiteral("Печат"), "btnPrint", this);
    auto* btnExit = kit::makeButton(QStringLiteral("Изход"), "btnExit", this);
    row->addWidget(btnPrint);
    row->addWidget(btnExit);
    root->addLayout(row);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmDogKons::btnPrintClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::accept);
    // Composed anew on every opening; a value that cannot be read stays empty.
    QList<Paragraph> paragraphs;
    // If reading the contract's data fails, the contract is composed from the device alone with
    // empty other arguments, so the window still opens.
    if (!kit::guarded(this, [&] { paragraphs = consignmentContract(*ctx.db, device); }))
        paragraphs = consignmentContract(device, {}, {});
    std::unique_ptr<QTextDocument> doc = contractDocument(paragraphs);
    // QTextEdit owns a document set on it only when it is that document's parent, hence setParent
    // before the unique_ptr gives the document up.
    doc->setParent(reDog_);
    reDog_->setDocument(doc.release());
    resize(760, 640);
}

TfrmDogKons::~TfrmDogKons() = default;

void TfrmDogKons::btnPrintClick() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Contract"));
    printer.setPageMargins(QMarginsF(20, 20, 10, 20), QPageLayout::Millimeter);
    // The spin box value is preset as the copy count, so the print dialog offers it.
    printer.setCopyCount(edCopies_->value());
    // Returning false ends here without printing.
    if (!kit::Messages::print(this, &printer)) return;
    // The count chosen in the dialog, at least 1, is written back to the spin box.
    const int copies = std::max(1, printer.copyCount());
    edCopies_->setValue(copies);
    // The copies are printed into the job here; the printer makes one of each page.
    printer.setCopyCount(1);
    printCopies(*reDog_->document(), &printer, copies);
}

} // namespace secondhand
