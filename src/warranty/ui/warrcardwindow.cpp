/*
 * Edits, stores and prints one warranty card: the client's data, the goods lines with a count and
 * a warranty period each, the issuing firm and the card number. openNew and openReprint each build
 * the dialog on the stack, fill it and run it modally. lines_ is the model of the goods: grid
 * edits and period choices are copied into it, and setLines rebuilds the grid from it. "Печат и
 * запис" checks the boxes and the number, stores the card through saveCard and prints it; in
 * reprint mode the client, goods, number and extra information are locked and the button only
 * prints. Printing reads an RTF template into a QTextDocument, fills its placeholders through
 * fillCard and shows a print preview.
 */
#include "warranty/ui/warrcardwindow.h"

#include "core/clock.h"
#include "core/formats.h"
#include "kit/dberror.h"
#include "kit/dialogs.h"
#include "kit/grid/grid.h"
#include "kit/listwindow.h"
#include "kit/messages.h"
#include "kit/rtf/rtfreader.h"
#include "kit/rtf/templatefill.h"
#include "masterdata/ui/partnerswindows.h"
#include "store/database.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QTextDocument>
#include <QVBoxLayout>

namespace warranty::ui {

using kit::Icon;
using kit::Messages;

namespace {
const QString kError = QStringLiteral("Грешка");
// Field names of the goods grid's columns; valueEdited compares against them without regard to
// case. kMonths holds the number of months, kPeriod the text shown for it, and kLine the hidden
// index of the line in lines_.
const QString kArt = QStringLiteral("Art");
const QString kSerial = QStringLiteral("Serial");
const QString kAmnt = QStringLiteral("Amnt");
const QString kMonths = QStringLiteral("wMonths");
const QString kPeriod = QStringLiteral("warPeriod");
const QString kLine = QStringLiteral("Line");
} // namespace

// Writes one template row per card line under the $ured$ placeholder (article, serial, count,
// period text), then replaces the single placeholders with the card's and the issuing firm's
// values.
void fillCard(QTextDocument& document, const CardPrint& card) {
    QList<QStringList> rows;
    for (const CardLine& l : card.lines)
        rows << QStringList{l.art, l.serial, QString::number(l.count), periodText(l.months)};
    kit::rtf::fillLines(document, QStringLiteral("$ured$"), rows);
    kit::rtf::fill(document, {{QStringLiteral("$warr_num$"), card.number},
                              {QStringLiteral("$warr_date$"), card.date},
                              {QStringLiteral("$shop_name$"), card.shopName},
                              {QStringLiteral("$firm_name$"), card.firmName},
                              {QStringLiteral("$firm_address$"), card.firmAddress},
                              {QStringLiteral("$dan_nomer$"), card.firmDnum},
                              {QStringLiteral("$bulstat$"), card.firmBulstat},
                              {QStringLiteral("$mol$"), card.firmMol},
                              {QStringLiteral("$client_name$"), card.clientNames},
                              {QStringLiteral("$client_address$"), card.clientAddress},
                              {QStringLiteral("$client_info$"), card.clientInfo},
                              {QStringLiteral("$moreinfo$"), card.moreInfo}});
}

TfrmWarrCard::TfrmWarrCard(kit::AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("TfrmWarrCard"));
    setWindowTitle(QStringLiteral("Печат на гаранционна карта"));
    resize(760, 600);

    // Client and extra-information boxes accept at most 50 characters.
    auto line = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setMaxLength(50);
        return e;
    };
    gbClient_ = new QGroupBox(QStringLiteral("Данни на клиента"), this);
    gbClient_->setObjectName(QStringLiteral("gbClient"));
    edNames_ = line("edNames");
    edAddress_ = line("edAddress");
    edInfo_ = line("edInfo");
    auto* clientForm = new QFormLayout(gbClient_);
    clientForm->addRow(QStringLiteral("Имена на клиента"), edNames_);
    clientForm->addRow(QStringLiteral("Адрес на клиента"), edAddress_);
    clientForm->addRow(QStringLiteral("Доп. информация"), edInfo_);

    gbGoods_ = new QGroupBox(QStringLiteral("Опис на стоките"), this);
    gbGoods_->setObjectName(QStringLiteral("gbGoods"));
    auto* hint = new QLabel(QStringLiteral("Изтриване от описа: Ctrl+Del"), gbGoods_);
    hint->setObjectName(QStringLiteral("lbHint"));
    grWar_ = new kit::Grid(gbGoods_);
    grWar_->setObjectName(QStringLiteral("grWar"));
    // Only the article, serial and count cells are editable; months and period change only through
    // cbPeriod. The hidden Line column, the grid's key, holds each line's index in lines_.
    grWar_->setColumns({
        {.field = kArt, .caption = QStringLiteral("Артикул"), .width = 300, .editable = true},
        {.field = kSerial, .caption = QStringLiteral("Сериен №"), .width = 140, .editable = true},
        {.field = kAmnt, .caption = QStringLiteral("Брой"), .type = kit::ColumnType::Int, .editable = true},
        {.field = kMonths, .caption = QStringLiteral("Месеци"), .type = kit::ColumnType::Int},
        {.field = kPeriod, .caption = QStringLiteral("Гаранция"), .width = 110},
        {.field = kLine, .caption = QStringLiteral("No"), .type = kit::ColumnType::Int, .visible = false},
    });
    grWar_->setKeyFields({kLine});
    cbPeriod_ = new QComboBox(gbGoods_);
    cbPeriod_->setObjectName(QStringLiteral("cbPeriod"));
    // Each item shows the period text and carries its months as data; currentLineChanged finds the
    // item by that data.
    for (int months : periodMonths())
        cbPeriod_->addItem(periodText(months), months);
    QAction* singles = grWar_->contextMenu()->addAction(QStringLiteral("Конвериране в единични бройки"));
    singles->setObjectName(QStringLiteral("mnSingles"));
    // The shortcut works while the grid or any child of it, such as a cell editor, has focus.
    auto* del = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete), grWar_);
    del->setContext(Qt::WidgetWithChildrenShortcut);
    auto* periodRow = new QHBoxLayout;
    periodRow->addWidget(new QLabel(QStringLiteral("Гаранция"), gbGoods_));
    periodRow->addWidget(cbPeriod_);
    periodRow->addStretch();
    auto* goodsLayout = new QVBoxLayout(gbGoods_);
    goodsLayout->addWidget(hint);
    goodsLayout->addWidget(grWar_, 1);
    goodsLayout->addLayout(periodRow);

    gbTerms_ = new QGroupBox(QStringLiteral("Условия на гаранция"), this);
    gbTerms_->setObjectName(QStringLiteral("gbTerms"));
    cbFirm_ = new QComboBox(gbTerms_);
    cbFirm_->setObjectName(QStringLiteral("cbFirm"));
    btnFirm_ = kit::makeButton(QStringLiteral("..."), "btnFirm", gbTerms_);
    edNumber_ = new QLineEdit(gbTerms_);
    edNumber_->setObjectName(QStringLiteral("edWarNum"));
    // Up to five digits and nothing else; an empty box passes the validator, so btnPrintClick
    // still checks the number with parseNumber.
    edNumber_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), edNumber_));
    edDate_ = new QLineEdit(gbTerms_);
    edDate_->setObjectName(QStringLiteral("edDate"));
    // The issue date is set by code (today, the date handed to openNew, or the stored card's date)
    // and cannot be typed.
    edDate_->setReadOnly(true);
    auto* firmRow = new QHBoxLayout;
    firmRow->addWidget(cbFirm_, 1);
    firmRow->addWidget(btnFirm_);
    auto* termsForm = new QFormLayout(gbTerms_);
    termsForm->addRow(QStringLiteral("Фирма издател"), firmRow);
    termsForm->addRow(QStringLiteral("Номер на гар. карта"), edNumber_);
    termsForm->addRow(QStringLiteral("Дата на издаване"), edDate_);

    edMoreInfo_ = line("edMoreInfo");
    lbShop_ = new QLabel(this);
    lbShop_->setObjectName(QStringLiteral("lbShop"));
    lbFile_ = new QLabel(this);
    lbFile_->setObjectName(QStringLiteral("lbFile"));
    btnPrint_ = kit::makeButton(QStringLiteral("Печат и запис"), "btnPrint", this);
    btnCancel_ = kit::makeButton(QStringLiteral("Отказ"), "btnCancel", this);

    auto* more = new QFormLayout;
    more->addRow(QStringLiteral("Доп. информация"), edMoreInfo_);
    more->addRow(QStringLiteral("Магазин"), lbShop_);
    more->addRow(QStringLiteral("Файл"), lbFile_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnPrint_);
    buttons->addWidget(btnCancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gbClient_);
    layout->addWidget(gbGoods_, 1);
    layout->addWidget(gbTerms_);
    layout->addLayout(more);
    layout->addLayout(buttons);

    connect(btnPrint_, &QPushButton::clicked, this, &TfrmWarrCard::btnPrintClick);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnFirm_, &QPushButton::clicked, this, &TfrmWarrCard::btnFirmClick);
    connect(singles, &QAction::triggered, this, &TfrmWarrCard::convertToSingles);
    connect(del, &QShortcut::activated, this, &TfrmWarrCard::deleteLine);
    connect(grWar_, &kit::Grid::currentRowChanged, this, [this] { currentLineChanged(); });
    // QComboBox emits activated only for a choice the user makes, not for the setCurrentIndex in
    // currentLineChanged, so only a real choice changes the current line's months and its two
    // cells.
    connect(cbPeriod_, &QComboBox::activated, this, [this] {
        const int row = grWar_->currentRow();
        if (reprint_ || row < 0 || row >= lines_.size()) return;
        lines_[row].months = cbPeriod_->currentData().toInt();
        grWar_->setValue(row, kMonths, lines_[row].months);
        grWar_->setValue(row, kPeriod, periodText(lines_[row].months));
    });
    connect(grWar_, &kit::Grid::valueEdited, this,
            [this](int row, const QString& field, const QVariant& value) {
                // Edits are copied into lines_ within limits: article up to 50 characters, serial
                // up to 25, count only a whole number from 1 to 99999. Example: typing "0" or
                // "abc" as count keeps the old count, which the cells then show again.
                if (row < 0 || row >= lines_.size()) return;
                CardLine& l = lines_[row];
                if (field.compare(kArt, Qt::CaseInsensitive) == 0) {
                    l.art = value.toString().left(50);
                } else if (field.compare(kSerial, Qt::CaseInsensitive) == 0) {
                    l.serial = value.toString().left(25);
                } else if (field.compare(kAmnt, Qt::CaseInsensitive) == 0) {
                    bool ok = false;
                    const int n = value.toString().trimmed().toInt(&ok);
                    if (ok && n >= 1 && n <= 99999) l.count = n;
                }
                // The cells show what the line keeps (a count that is no number goes back).
                grWar_->setValue(row, kArt, l.art);
                grWar_->setValue(row, kSerial, l.serial);
                grWar_->setValue(row, kAmnt, l.count);
            });

    // Today is shown until openNew or openReprint puts another date; lbFile_ shows the template
    // name that print looks for.
    date_ = core::Clock::today();
    edDate_->setText(core::fmt::date(date_));
    lbFile_->setText(kTemplateFile);
    refillFirms();
}

TfrmWarrCard::~TfrmWarrCard() = default;

// Rebuilds the grid from scratch; each row's Line field is its position, so after a deletion the
// indices run from 0 again. Calling currentLineChanged directly syncs the period box even for an
// empty list, where it ends disabled.
void TfrmWarrCard::setLines(const QList<CardLine>& lines) {
    lines_ = lines;
    QList<QVariantList> rows;
    for (int i = 0; i < lines_.size(); ++i) {
        const CardLine& l = lines_[i];
        rows << QVariantList{l.art, l.serial, l.count, l.months, periodText(l.months), i};
    }
    grWar_->setRows(rows);
    grWar_->selectFirstRow();
    currentLineChanged();
}

void TfrmWarrCard::currentLineChanged() {
    const int row = grWar_->currentRow();
    cbPeriod_->setEnabled(!reprint_ && row >= 0);
    if (row < 0 || row >= lines_.size()) return;
    // The period box follows the current line's months; a months value with no matching data falls
    // back to matching the item by its text.
    const int at = cbPeriod_->findData(lines_[row].months);
    if (at >= 0)
        cbPeriod_->setCurrentIndex(at);
    else
        cbPeriod_->setCurrentText(periodText(lines_[row].months));
}

void TfrmWarrCard::refillFirms() {
    // The firm chosen before is kept by its ID across the reload; otherwise the first firm is
    // chosen, and with no firms the box has no current item and is disabled. If the guarded read
    // fails, the box stays empty and disabled.
    const QVariant chosen = cbFirm_->currentData();
    cbFirm_->clear();
    kit::guarded(this, [&] {
        for (const QSqlRecord& f : ctx_.db->select(QStringLiteral("MyInfo"), {}, {QStringLiteral("ID")}))
            cbFirm_->addItem(f.value(QStringLiteral("Name")).toString(), f.value(QStringLiteral("ID")));
    });
    const int at = cbFirm_->findData(chosen);
    cbFirm_->setCurrentIndex(at >= 0 ? at : (cbFirm_->count() > 0 ? 0 : -1));
    cbFirm_->setEnabled(cbFirm_->count() > 0);
}

void TfrmWarrCard::btnFirmClick() {
    if (!ctx_.checkPath()) return;
    // The list is reloaded only when the own-firms window returns true.
    if (masterdata::PartnerListWindow::openOwnFirms(ctx_, this)) refillFirms();
}

void TfrmWarrCard::convertToSingles() {
    if (reprint_) return;
    // Counts the card's units, each line as at least one, in a 64-bit sum so large counts cannot
    // overflow; above kMaxCardLines nothing changes and an error is shown. Example: counts 3 and 2
    // give 5 units, which are checked against kMaxCardLines before toSingleUnits runs.
    qint64 units = 0;
    for (const CardLine& l : lines_)
        units += std::max(l.count, 1);
    if (units > kMaxCardLines) {
        Messages::show(this, kError, wartext::kTooManyUnits, Icon::Error);
        return;
    }
    setLines(toSingleUnits(lines_));
}

void TfrmWarrCard::deleteLine() {
    const int row = grWar_->currentRow();
    if (reprint_ || row < 0 || row >= lines_.size()) return;
    // setLines renumbers the rows and selects the first one, so the cursor is then put back at the
    // same position, or on the last line when the deleted one was last: deleting index 2 of 3
    // lines selects index 1.
    QList<CardLine> rest = lines_;
    rest.removeAt(row);
    setLines(rest);
    if (!lines_.isEmpty()) grWar_->selectRow(std::min<int>(row, int(lines_.size()) - 1));
}

// Reprint mode locks the client group, the goods group, the number and the extra information; the
// firm box stays usable. The period box is disabled here too, and currentLineChanged enables it
// only outside reprint mode.
void TfrmWarrCard::setReprint(bool on) {
    reprint_ = on;
    gbClient_->setEnabled(!on);
    gbGoods_->setEnabled(!on);
    edNumber_->setReadOnly(on);
    edMoreInfo_->setReadOnly(on);
    btnPrint_->setText(on ? QStringLiteral("Повторен печат") : QStringLiteral("Печат и запис"));
    cbPeriod_->setEnabled(!on);
}

// Print data from the boxes as they stand: names and address are trimmed, the other texts are not,
// and the firm fields are left for print to fill.
CardPrint TfrmWarrCard::gather() const {
    CardPrint p;
    p.number = edNumber_->text();
    p.date = edDate_->text();
    p.shopName = shopName_;
    p.clientNames = edNames_->text().trimmed();
    p.clientAddress = edAddress_->text().trimmed();
    p.clientInfo = edInfo_->text();
    p.moreInfo = edMoreInfo_->text();
    p.lines = lines_;
    return p;
}

void TfrmWarrCard::btnPrintClick() {
    if (!ctx_.checkPath()) return;
    // The trimmed names and address are written back into the boxes, so the emptiness checks below
    // and the stored card use the same text.
    edNames_->setText(edNames_->text().trimmed());
    edAddress_->setText(edAddress_->text().trimmed());
    // A stored card is printed again as it was stored, even when its client boxes are empty:
    // they cannot be edited here, so a refusal would leave the card unprintable for good.
    if (reprint_) {
        print();
        accept();
        return;
    }
    // The checks run in this order and stop at the first refusal, with focus on the box to fix
    // where there is one: names, address, at least one line, a number that parses, and a number
    // not yet used for this shop.
    if (edNames_->text().isEmpty()) {
        Messages::show(this, kError, wartext::kNoNames, Icon::Error);
        edNames_->setFocus();
        return;
    }
    if (edAddress_->text().isEmpty()) {
        Messages::show(this, kError, wartext::kNoAddress, Icon::Error);
        edAddress_->setFocus();
        return;
    }
    if (lines_.isEmpty()) {
        Messages::show(this, kError, wartext::kNoLines, Icon::Error);
        return;
    }
    const std::optional<int> number = parseNumber(edNumber_->text());
    if (!number) {
        Messages::show(this, kError, wartext::kBadNumber, Icon::Error);
        edNumber_->setFocus();
        return;
    }
    bool used = false;
    // If the guarded check does not succeed, nothing is stored and the dialog stays open.
    if (!kit::guarded(this, [&] { used = numberUsed(*ctx_.db, shopId_, *number); })) return;
    if (used) {
        Messages::show(this, kError, wartext::kNumberUsed, Icon::Error);
        edNumber_->setFocus();
        return;
    }
    Card card{.clientNames = edNames_->text(),
              .clientAddress = edAddress_->text(),
              .clientInfo = edInfo_->text(),
              .moreInfo = edMoreInfo_->text(),
              .shopId = shopId_,
              .lines = lines_};
    // saveCard returns the number the card was stored under. A Refusal shows its own text and a
    // DbError the write error; both leave the dialog open and stored_ unchanged.
    int stored = 0;
    try {
        stored = saveCard(*ctx_.db, card, *number);
    } catch (const store::Refusal& r) {
        Messages::show(this, kError, r.text(), Icon::Error);
        return;
    } catch (const store::DbError& e) {
        kit::showDbError(this, e, kit::DbAction::Write);
        return;
    }
    // stored_ is what openNew returns and is set only here, after the card is stored. The print
    // that follows may still stop at the template, and the dialog then closes accepted anyway.
    stored_ = stored;
    // The card prints the number it was stored under.
    edNumber_->setText(QString::number(stored));
    print();
    accept();
}

void TfrmWarrCard::print() {
    // The template is looked up in the bases directory; a missing or unreadable one shows a
    // message and nothing prints, with why carrying the reader's explanation into the second
    // message.
    const QString path = kit::rtf::findFile(ctx_.basesDir, kTemplateFile);
    if (path.isEmpty()) {
        Messages::show(this, kError, wartext::kNoTemplate, Icon::Error);
        return;
    }
    QString why;
    std::unique_ptr<QTextDocument> doc = kit::rtf::readFile(path, &why);
    if (!doc) {
        Messages::show(this, kError, wartext::kBadTemplate, Icon::Error, why);
        return;
    }
    CardPrint p = gather();
    // The issuing firm is read from MyInfo by the ID of the chosen firm; when none is found, or
    // the read fails, the firm placeholders are filled with empty text.
    kit::guarded(this, [&] {
        if (const auto f =
                ctx_.db->locate(QStringLiteral("MyInfo"), {{QStringLiteral("ID"), cbFirm_->currentData()}})) {
            p.firmName = f->value(QStringLiteral("Name")).toString();
            p.firmAddress = f->value(QStringLiteral("Adres")).toString();
            p.firmDnum = f->value(QStringLiteral("DNUM")).toString();
            p.firmBulstat = f->value(QStringLiteral("BULSTAT")).toString();
            p.firmMol = f->value(QStringLiteral("MOL")).toString();
        }
    });
    fillCard(*doc, p);
    // A4 at high resolution; the preview's callback prints the filled document, which doc owns
    // until this method returns.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    // The document keeps its own margins of 2 cm (those of our templates) on the whole sheet.
    printer.setFullPage(true);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    printer.setDocName(QStringLiteral("Гаранционна карта"));
    Messages::preview(
        this, &printer, [&doc](QPrinter* pr) { doc->print(pr); }, windowTitle());
}

// Prepares a new card for the given shop, date and lines and runs it modally; an invalid date
// means today. With no own firm on record, the own-firms window opens first and the list is
// reloaded. The number comes from proposedNumber; when it gives none, the clerk is asked for a
// start number, offered as 1, until one parses. Cancelling that question returns 0, as does a
// failed guarded read; otherwise stored_ is returned once the dialog closes.
int TfrmWarrCard::openNew(kit::AppContext& ctx, const NewCard& card, QWidget* parent) {
    TfrmWarrCard w(ctx, parent);
    w.shopId_ = card.shopId;
    w.shopName_ = card.shopName;
    w.lbShop_->setText(card.shopName);
    w.date_ = card.date.isValid() ? card.date : core::Clock::today();
    w.edDate_->setText(core::fmt::date(w.date_));
    w.setLines(card.lines);
    if (w.cbFirm_->count() == 0) {
        masterdata::PartnerListWindow::openOwnFirms(ctx, parent);
        w.refillFirms();
    }
    std::optional<int> next;
    if (!kit::guarded(parent, [&] { next = proposedNumber(*ctx.db, card.shopId); })) return 0;
    while (!next) {
        const std::optional<QString> typed =
            Messages::input(parent, wartext::kStartTitle, wartext::kStartLabel, QStringLiteral("1"));
        if (!typed) return 0;
        next = parseNumber(*typed);
    }
    w.edNumber_->setText(QString::number(*next));
    w.edNames_->setFocus();
    kit::Dialogs::run(w);
    return w.stored_;
}

// Fills every box from the stored card before setReprint locks them; the dialog only prints again,
// so nothing is returned.
void TfrmWarrCard::openReprint(kit::AppContext& ctx, const StoredCard& card, QWidget* parent) {
    TfrmWarrCard w(ctx, parent);
    w.shopId_ = card.card.shopId;
    w.shopName_ = card.shopName;
    w.lbShop_->setText(card.shopName);
    w.date_ = card.date;
    w.edDate_->setText(core::fmt::date(card.date));
    w.edNames_->setText(card.card.clientNames);
    w.edAddress_->setText(card.card.clientAddress);
    w.edInfo_->setText(card.card.clientInfo);
    w.edMoreInfo_->setText(card.card.moreInfo);
    w.edNumber_->setText(QString::number(card.number));
    w.setLines(card.card.lines);
    w.setReprint(true);
    kit::Dialogs::run(w);
}

} // namespace warranty::ui
