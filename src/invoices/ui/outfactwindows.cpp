/*
 * Windows for issuing an invoice, or a credit or debit notice. TOutFact holds the data panel and
 * the document's lines in memory as lines_. Three line dialogs each return an optional FactLine
 * that TOutFact appends or puts in place, after which refill() redraws the grid: TOpisOutF for
 * goods, TOutFotst for the discount and TIzvestieForm for the single notice line. PricePair links
 * a box for the price without VAT to one for the price with VAT, so that leaving one box
 * recomputes the other for a VAT issuer. The order of use is fixed. First the panel is filled and
 * checked, then lines are entered, then btnSavePrintClick posts the document through
 * kit::closeDocument and saveInvoice, offers to print it, and leaves.
 */
#include "invoices/ui/outfactwindows.h"

#include "core/clock.h"
#include "core/formats.h"
#include "core/money.h"
#include "core/settings.h"
#include "invoices/amountwords.h"
#include "kit/dberror.h"
#include "kit/dialogs.h"
#include "kit/docclose.h"
#include "kit/grid/grid.h"
#include "kit/help.h"
#include "kit/listwindow.h"
#include "kit/messages.h"
#include "store/database.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSqlRecord>
#include <QVBoxLayout>

namespace invoices {

namespace {

// A width of 0 or less leaves QLineEdit's default maximum length in place.
QLineEdit* lineBox(const char* name, int width, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    if (width > 0) e->setMaxLength(width);
    return e;
}

// Digits only, typed or pasted.
QLineEdit* digitsBox(const char* name, int width, QWidget* parent) {
    auto* e = lineBox(name, width, parent);
    // The pattern allows 0 up to width digits, so an empty box is still valid while the clerk
    // types. For example, width 10 accepts "42" but refuses "4a".
    e->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(width)), e));
    return e;
}

// Read-only boxes get no validator, since only code writes them.
QLineEdit* moneyBox(const char* name, QWidget* parent, bool readOnly = false) {
    auto* e = lineBox(name, 0, parent);
    e->setAlignment(Qt::AlignRight);
    e->setReadOnly(readOnly);
    if (!readOnly)
        e->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9]{0,9}([.,][0-9]{0,2})?")), e));
    return e;
}

// Empty or unparsable text counts as 0, so an empty price box reads as a zero price and is refused
// later.
double valueOf(const QLineEdit* e) {
    return core::fmt::parseNumber(e->text()).value_or(0.0);
}
QString moneyText(double v) {
    return core::fmt::number(v, 2);
}

void warn(QWidget* parent, const QString& title, const QString& text) {
    kit::Messages::show(parent, title, text, kit::Icon::Warning);
}

// A refusal that puts the focus on the box at fault with its text selected.
void refuse(QWidget* parent, const QString& title, const QString& text, QLineEdit* box) {
    warn(parent, title, text);
    box->setFocus();
    box->selectAll();
}

// Save runs the callback, and the callback decides whether to accept. Cancel rejects directly.
// Making save the default button lets Enter trigger it.
QHBoxLayout* saveCancel(QDialog* dialog, const std::function<void()>& save) {
    auto* ok = kit::makeButton(QStringLiteral("Запис"), "btnSave", dialog);
    auto* cancel = kit::makeButton(QStringLiteral("Отказ"), "btnCancel", dialog);
    QObject::connect(ok, &QPushButton::clicked, dialog, save);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    ok->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

} // namespace

// ------------------------------------------------------------------ linked prices

PricePair::PricePair(QLineEdit* net, QLineEdit* gross, bool vatIssuer, QObject* parent)
    : QObject(parent), net_(net), gross_(gross), vat_(vatIssuer) {
    // For an issuer without VAT the net box is disabled, so only the price with VAT can be typed.
    // textChanged is forwarded as changed, so totals that depend on the prices follow every
    // keystroke, while the other side of VAT is recomputed only on focus-out.
    net_->setEnabled(vat_);
    for (QLineEdit* e : {net_, gross_}) {
        e->installEventFilter(this);
        connect(e, &QLineEdit::textChanged, this, &PricePair::changed);
    }
}

void PricePair::setGross(double g) {
    gross_->setText(moneyText(g));
    // Without VAT the net box is left as it is.
    if (vat_) net_->setText(moneyText(withoutVat(g)));
}

void PricePair::setNet(double n) {
    net_->setText(moneyText(n));
    // The gross box is written from the net one whatever the VAT flag. For example, net 10.00
    // gives 12.00.
    gross_->setText(moneyText(withVat(n)));
}

double PricePair::net() const {
    // For an issuer without VAT this is 0, which makes "Сума без ДДС" show 0.00.
    return vat_ ? valueOf(net_) : 0.0;
}
double PricePair::gross() const {
    return valueOf(gross_);
}

// Saving with Enter may not take focus out of the box just typed, so its other side would stay
// stale. This applies the pending edit first. If both boxes are marked modified, the net box wins.
void PricePair::commitTyped() {
    if (net_->isModified()) {
        net_->setModified(false);
        netLeft();
    } else if (gross_->isModified()) {
        gross_->setModified(false);
        grossLeft();
    }
}

void PricePair::netLeft() {
    // Example: a net of 10.00 gives a gross of 12.00.
    if (vat_) gross_->setText(moneyText(withVat(valueOf(net_))));
}

void PricePair::grossLeft() {
    // Example: a gross of 10.00 gives a net of 10 / 1.2 = 8.333…, that is 8.33 to the cent.
    if (vat_) net_->setText(moneyText(withoutVat(valueOf(gross_))));
}

// Only a box the user modified recomputes its partner on focus-out, so merely tabbing through does
// not overwrite a price with a re-rounded one. The event is passed on, not consumed.
bool PricePair::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::FocusOut) {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (edit && edit->isModified()) {
            edit->setModified(false);
            if (edit == net_)
                netLeft();
            else if (edit == gross_)
                grossLeft();
        }
    }
    return QObject::eventFilter(watched, e);
}

// ------------------------------------------------------------------ the line dialog

std::optional<FactLine> TOpisOutF::edit(kit::AppContext& ctx, const FactLine& line, bool vatIssuer,
                                        QWidget* parent) {
    TOpisOutF w(ctx, line, vatIssuer, parent);
    kit::Dialogs::run(w);
    // A cancelled dialog yields nullopt, and the caller keeps its line unchanged.
    if (w.result() != QDialog::Accepted) return std::nullopt;
    return w.line();
}

TOpisOutF::TOpisOutF(kit::AppContext& ctx, const FactLine& line, bool vatIssuer, QWidget* parent)
    : QDialog(parent), ctx_(ctx), line_(line) {
    setObjectName(QStringLiteral("TOpisOutF"));
    setWindowTitle(QStringLiteral("Въвждане на стоки в описа на фактурата"));
    edStoka_ = lineBox("edStoka", 60, this);
    edStoka_->setMinimumWidth(380);
    edCount_ = digitsBox("edCount", 6, this);
    edCount_->setAlignment(Qt::AlignRight);
    edNet_ = moneyBox("edNet", this);
    edGross_ = moneyBox("edGross", this);
    edSumNet_ = moneyBox("edSumNet", this, true);
    edValue_ = moneyBox("edValue", this, true);
    prices_ = new PricePair(edNet_, edGross_, vatIssuer, this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Описание на стоката / услугата"), edStoka_);
    form->addRow(QStringLiteral("Брой"), edCount_);
    form->addRow(QStringLiteral("Ед. цена без ДДС"), edNet_);
    form->addRow(QStringLiteral("Ед. цена "), edGross_);
    form->addRow(QStringLiteral("Сума без ДДС"), edSumNet_);
    form->addRow(QStringLiteral("Стойност"), edValue_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(saveCancel(this, [this] { btnSaveClick(); }));
    edStoka_->setText(line_.stoka);
    // Any count is shown as given, and btnSaveClick refuses a count below 1.
    edCount_->setText(QString::number(line_.count));
    // A sale's line shows the price it was sold at, not one made again from the price
    // without VAT.
    if (line_.saleGross)
        prices_->setGross(*line_.saleGross);
    else if (vatIssuer)
        prices_->setNet(line_.price);
    else
        prices_->setGross(line_.price);
    // The signals are connected only after the boxes are filled, so that filling them causes no
    // recalculation. The explicit follow() call that comes next then fills both sums once.
    connect(prices_, &PricePair::changed, this, &TOpisOutF::follow);
    connect(edCount_, &QLineEdit::textChanged, this, &TOpisOutF::follow);
    follow();
    kit::Help::bindF1(this, QStringLiteral("outfact_stocks"));
    edStoka_->setFocus();
}

void TOpisOutF::follow() {
    const int count = edCount_->text().toInt();
    edSumNet_->setText(moneyText(count * prices_->net()));
    edValue_->setText(moneyText(count * prices_->gross()));
}

void TOpisOutF::btnSaveClick() {
    // commitTyped() runs before any price is read, so a price typed and saved straight away with
    // Enter is still counted. The checks run in this order: description, a count above 0, and a
    // price with VAT above 0. The first one that fails focuses its box.
    if (!ctx_.checkPath()) return;
    prices_->commitTyped();
    if (edStoka_->text().trimmed().isEmpty()) {
        refuse(this, QStringLiteral("Внимание"), outtext::kNoDescription, edStoka_);
        return;
    }
    if (edCount_->text().toInt() <= 0) {
        refuse(this, QStringLiteral("Внимание"), outtext::kZeroCount, edCount_);
        return;
    }
    if (prices_->gross() <= 0) {
        refuse(this, QStringLiteral("Внимание"), outtext::kZeroPrice, edGross_);
        return;
    }
    line_.stoka = edStoka_->text().trimmed();
    line_.count = edCount_->text().toInt();
    line_.price = prices_->linePrice();
    // A sale's line keeps its price with VAT while that price stays; a new price makes it a
    // typed line.
    if (line_.saleGross && core::roundMoney(prices_->gross()) == *line_.saleGross) {
        line_.price = prices_->vatIssuer() ? withoutVat(*line_.saleGross) : *line_.saleGross;
    } else {
        line_.saleGross.reset();
    }
    accept();
}

// ------------------------------------------------------------------ the discount dialog

std::optional<FactLine> TOutFotst::ask(bool vatIssuer, QWidget* parent) {
    TOutFotst w(vatIssuer, parent);
    kit::Dialogs::run(w);
    if (w.result() != QDialog::Accepted) return std::nullopt;
    return w.line();
}

TOutFotst::TOutFotst(bool vatIssuer, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TOutFotst"));
    setWindowTitle(QStringLiteral("Въвеждане на отстъпка"));
    edNet_ = moneyBox("edNet", this);
    edGross_ = moneyBox("edGross", this);
    prices_ = new PricePair(edNet_, edGross_, vatIssuer, this);
    // The dialog starts with 0.00 in the price boxes.
    prices_->setGross(0);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Стойност без ДДС"), edNet_);
    form->addRow(QStringLiteral("Стойност "), edGross_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(saveCancel(this, [this] { btnSaveClick(); }));
    kit::Help::bindF1(this, QStringLiteral("outfact_stocks"));
    (vatIssuer ? edNet_ : edGross_)->setFocus();
}

FactLine TOutFotst::line() const {
    FactLine l;
    l.stoka = outtext::kDiscount;
    l.count = 1;
    // The discount is one line with a negated price. Because btnSaveClick accepts only a positive
    // amount, the stored price is always below 0 and lowers the document's total.
    l.price = -prices_->linePrice();
    return l;
}

void TOutFotst::btnSaveClick() {
    prices_->commitTyped();
    // A discount of nothing is no discount.
    if (prices_->linePrice() <= 0) {
        warn(this, QStringLiteral("ВНИМАНИЕ"), outtext::kNoticeNotPositive);
        return;
    }
    accept();
}

// ------------------------------------------------------------------ the notice dialog

std::optional<FactLine> TIzvestieForm::ask(DocKind kind, bool vatIssuer, const FactLine& line,
                                           QWidget* parent) {
    TIzvestieForm w(kind, vatIssuer, line, parent);
    kit::Dialogs::run(w);
    if (w.result() != QDialog::Accepted) return std::nullopt;
    return w.line();
}

TIzvestieForm::TIzvestieForm(DocKind kind, bool vatIssuer, const FactLine& line, QWidget* parent)
    : QDialog(parent), kind_(kind), line_(line) {
    setObjectName(QStringLiteral("TIzvestieForm"));
    setWindowTitle(QStringLiteral("Известие"));
    edNomer_ = digitsBox("edNomer", kNumberWidth, this);
    edNet_ = moneyBox("edNet", this);
    edGross_ = moneyBox("edGross", this);
    prices_ = new PricePair(edNet_, edGross_, vatIssuer, this);
    prices_->setGross(0);
    // Leaving the number box pads the number and builds the line's description, as the clerk goes.
    connect(edNomer_, &QLineEdit::editingFinished, this, &TIzvestieForm::numberLeft);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Към фактура №"), edNomer_);
    form->addRow(QStringLiteral("Стойност без ДДС"), edNet_);
    form->addRow(QStringLiteral("Стойност "), edGross_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(saveCancel(this, [this] { btnSaveClick(); }));
    kit::Help::bindF1(this, QStringLiteral("outfact_stocks"));
    edNomer_->setFocus();
}

void TIzvestieForm::numberLeft() {
    // An empty box is left alone. Otherwise, for example, "42" becomes "0000000042", and the
    // description becomes the kind's line text followed by " по фактура " and that number.
    if (edNomer_->text().isEmpty()) return;
    edNomer_->setText(padNumber(edNomer_->text()));
    line_.stoka = (kind_ == DocKind::Credit ? outtext::kCreditLine : outtext::kDebitLine) +
                  outtext::kToInvoice + edNomer_->text();
}

void TIzvestieForm::btnSaveClick() {
    // numberLeft() runs again here, so the description always carries the padded number even if
    // editingFinished did not fire before save. An empty number fails the length check, and so
    // does a number of all zeros.
    numberLeft();
    prices_->commitTyped();
    const QString number = edNomer_->text();
    if (number.size() != kNumberWidth || number == outtext::kZeroNumber) {
        refuse(this, QStringLiteral("Внимание"), outtext::kBadNoticeNumber, edNomer_);
        return;
    }
    if (prices_->linePrice() <= 0) {
        warn(this, QStringLiteral("ВНИМАНИЕ"), outtext::kNoticeNotPositive);
        return;
    }
    // A notice has exactly one line, with count 1 and a positive price. The kind of the document,
    // not the sign of the price, tells a credit from a debit.
    line_.count = 1;
    line_.price = prices_->linePrice();
    accept();
}

// ------------------------------------------------------------------ the invoice window

void TOutFact::open(kit::AppContext& ctx, QWidget* parent) {
    // The window is modal and lives on the stack, so it is gone when run() returns.
    TOutFact w(ctx, {}, parent);
    kit::Dialogs::run(w);
}

TOutFact* TOutFact::openFromSale(kit::AppContext& ctx, const QList<FactLine>& lines, QWidget* parent) {
    // The window is on the heap and modeless, and it deletes itself on close. The returned pointer
    // is valid only until the window closes.
    auto* w = new TOutFact(ctx, lines, parent);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setModal(false);
    // The invoice is a document of its own, with its lines taken when it opened: when the
    // window it came from closes first (the sale closed or left), it stays open with what
    // the clerk typed, over the window beneath, until it is saved or left.
    if (auto* opener = qobject_cast<QDialog*>(parent)) {
        connect(opener, &QDialog::finished, w, [w, opener] {
            // Reparenting hides a widget in Qt, which is why show() follows. windowFlags() is
            // passed so that the window stays a dialog under its new parent.
            w->setParent(opener->parentWidget(), w->windowFlags());
            w->show();
        });
    }
    kit::Dialogs::show(*w);
    return w;
}

TOutFact::TOutFact(kit::AppContext& ctx, const QList<FactLine>& lines, QWidget* parent)
    : QDialog(parent), ctx_(ctx), lines_(lines.mid(0, kMaxLines)) {
    setObjectName(QStringLiteral("TOutFact"));
    setWindowTitle(outtext::kCaption);
    resize(900, 680);
    buildPanel();

    // The lines.
    lbHeader_ = new QLabel(this);
    lbHeader_->setObjectName(QStringLiteral("lbHeader"));
    lbHeader_->setWordWrap(true);
    linesArea_ = new QGroupBox(QStringLiteral("Опис на стоките / услугите"), this);
    linesArea_->setObjectName(QStringLiteral("pLines"));
    grid_ = new kit::Grid(linesArea_);
    grid_->setObjectName(QStringLiteral("grOpis"));
    grid_->setColumns(
        {{.field = QStringLiteral("Stoka"), .caption = QStringLiteral("Описание на стоката / услугата")},
         {.field = QStringLiteral("Count"), .caption = QStringLiteral("Брой"), .type = kit::ColumnType::Int},
         {.field = QStringLiteral("Merka"), .caption = QStringLiteral("Мярка")},
         {.field = QStringLiteral("Price"),
          .caption = QStringLiteral("Ед. цена"),
          .type = kit::ColumnType::Money},
         {.field = QStringLiteral("Suma"), .caption = QStringLiteral("Сума"), .type = kit::ColumnType::Money},
         {.field = QStringLiteral("Line"),
          .caption = QStringLiteral("№"),
          .type = kit::ColumnType::Int,
          .visible = false}});
    grid_->setKeyFields({QStringLiteral("Line")});
    grid_->setColumnWidth(QStringLiteral("Stoka"), 460);
    const auto command = [this](const QString& caption, const char* name, QWidget* parent,
                                void (TOutFact::*slot)()) {
        QPushButton* b = kit::makeButton(caption, name, parent);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    btnNew_ = command(QStringLiteral("Въвеждане"), "btnNew", linesArea_, &TOutFact::btnNewClick);
    btnOtst_ = command(QStringLiteral("Отстъпки"), "btnOtst", linesArea_, &TOutFact::btnOtstClick);
    btnEdit_ = command(QStringLiteral("Редакция"), "btnEdit", linesArea_, &TOutFact::btnEditClick);
    btnDelete_ = command(QStringLiteral("Изтриване"), "btnDelete", linesArea_, &TOutFact::btnDeleteClick);
    connect(grid_, &kit::Grid::rowActivated, this, &TOutFact::btnEditClick);
    lbTotal_ = new QLabel(linesArea_);
    lbTotal_->setObjectName(QStringLiteral("lbTotal"));
    QFont bold = lbTotal_->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    lbTotal_->setFont(bold);
    auto* linesLayout = new QVBoxLayout(linesArea_);
    linesLayout->addWidget(grid_, 1);
    auto* lineButtons = new QHBoxLayout;
    for (QPushButton* b : {btnNew_, btnOtst_, btnEdit_, btnDelete_})
        lineButtons->addWidget(b);
    lineButtons->addStretch();
    lineButtons->addWidget(lbTotal_);
    linesLayout->addLayout(lineButtons);

    btnSavePrint_ =
        command(QStringLiteral("Запис и печат"), "btnSavePrint", this, &TOutFact::btnSavePrintClick);
    btnExit_ = command(QStringLiteral("Изход без запис"), "btnExit", this, &TOutFact::btnExitClick);
    btnPreview_ =
        command(QStringLiteral("Преглед на фактурата"), "btnPreview", this, &TOutFact::btnPreviewClick);
    btnData_ = command(QStringLiteral("Данни на фактурата"), "btnData", this, &TOutFact::btnDataClick);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btnData_);
    bottom->addWidget(btnPreview_);
    bottom->addStretch();
    bottom->addWidget(btnSavePrint_);
    bottom->addWidget(btnExit_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pnlData_);
    layout->addWidget(lbHeader_);
    layout->addWidget(linesArea_, 1);
    layout->addLayout(bottom);
    kit::Help::bindF1(this, [this] {
        return panelOpen_ ? QStringLiteral("outfact_data") : QStringLiteral("outfact_stocks");
    });

    // Opening: today, the remembered place and author, the own firms with the first chosen,
    // cash, an empty client with zeros in the BULSTAT. The tax number starts empty: nine zeros
    // are no tax number, and the clerk is to type the client's own.
    deDate_->setDate(core::Clock::today());
    // The place and author are the values the panel saved the last time they were edited.
    core::Settings settings;
    edPlace_->setText(settings.text(core::keys::FactPlace));
    edSystavil_->setText(settings.text(core::keys::FactSystavil));
    edDanNo_->clear();
    edBulstat_->setText(outtext::kZeroId);
    cbPaym_->setCurrentIndex(0);
    paymentChanged();
    // When reading the firms fails, issuers_ stays empty. No firm is then chosen and no number is
    // proposed.
    kit::guarded(this, [&] { issuers_ = issuers(*ctx_.db); });
    {
        // The signals are blocked so that adding the first firm does not run issuerChanged()
        // before vat_ is set. issuerChanged() then runs once, on purpose, below.
        const QSignalBlocker block(cbFirm_);
        for (const Issuer& i : issuers_)
            cbFirm_->addItem(i.name, i.id);
    }
    // The lines handed over carry prices with VAT: as if from an issuer without VAT.
    vat_ = false;
    if (!issuers_.isEmpty()) {
        cbFirm_->setCurrentIndex(0);
        issuerChanged();
    }
    // The grid is filled and the first line, if any, is selected. The panel then opens over it, so
    // the clerk confirms the header data before touching the lines.
    refill(-1);
    setPanelOpen(true);
    edFactNo_->setFocus();
}

void TOutFact::buildPanel() {
    pnlData_ = new QGroupBox(QStringLiteral("Данни на фактурата"), this);
    pnlData_->setObjectName(QStringLiteral("pnlData"));
    cbFirm_ = new QComboBox(pnlData_);
    cbFirm_->setObjectName(QStringLiteral("cbFirm"));
    lbFirm_ = new QLabel(pnlData_);
    lbFirm_->setObjectName(QStringLiteral("lbFirm"));
    lbFirm_->setWordWrap(true);
    cbVid_ = new QComboBox(pnlData_);
    cbVid_->setObjectName(QStringLiteral("cbVid"));
    edFactNo_ = digitsBox("edFactNo", kNumberWidth, pnlData_);
    deDate_ = new QDateEdit(pnlData_);
    deDate_->setObjectName(QStringLiteral("deDate"));
    deDate_->setDisplayFormat(QString::fromLatin1(core::fmt::kDateFormat));
    deDate_->setCalendarPopup(true);
    edContragent_ = lineBox("edContragent", 60, pnlData_);
    edAdres_ = lineBox("edAdres", 60, pnlData_);
    edMol_ = lineBox("edMOL", 50, pnlData_);
    edDanNo_ = digitsBox("edDanNo", 10, pnlData_);
    edBulstat_ = digitsBox("edBulstat", 13, pnlData_);
    cbPaym_ = new QComboBox(pnlData_);
    cbPaym_->setObjectName(QStringLiteral("cbPaym"));
    cbPaym_->addItems({outtext::kCash, outtext::kBank});
    bankBox_ = new QWidget(pnlData_);
    bankBox_->setObjectName(QStringLiteral("pBank"));
    edSmetka_ = lineBox("edSmetka", 34, bankBox_);
    edKod_ = lineBox("edKod", 11, bankBox_);
    edBanka_ = lineBox("edBanka", 60, bankBox_);
    edPlace_ = lineBox("edPlace", 60, pnlData_);
    edSystavil_ = lineBox("edSystavil", 50, pnlData_);
    edPoluchil_ = lineBox("edPoluchil", 50, pnlData_);
    edOtgClient_ = lineBox("edOtgClient", 50, pnlData_);
    edOtgFirm_ = lineBox("edOtgFirm", 50, pnlData_);
    auto* clients = kit::makeButton(QStringLiteral("Списък клиенти"), "btnClients", pnlData_);
    auto* save = kit::makeButton(QStringLiteral("Запис"), "btnSaveData", pnlData_);
    auto* cancel = kit::makeButton(QStringLiteral("Отказ"), "btnCancelData", pnlData_);
    connect(cbFirm_, &QComboBox::currentIndexChanged, this, &TOutFact::issuerChanged);
    connect(cbPaym_, &QComboBox::currentIndexChanged, this, &TOutFact::paymentChanged);
    connect(clients, &QPushButton::clicked, this, &TOutFact::btnClientsClick);
    connect(save, &QPushButton::clicked, this, &TOutFact::btnSaveDataClick);
    connect(cancel, &QPushButton::clicked, this, &TOutFact::btnCancelDataClick);
    connect(edFactNo_, &QLineEdit::editingFinished, this, &TOutFact::numberLeft);
    connect(edMol_, &QLineEdit::editingFinished, this, &TOutFact::molLeft);
    // The place and author are saved every time they are edited, so the next invoice window starts
    // with them.
    connect(edPlace_, &QLineEdit::editingFinished, this,
            [this] { core::Settings().set(core::keys::FactPlace, edPlace_->text().trimmed()); });
    connect(edSystavil_, &QLineEdit::editingFinished, this,
            [this] { core::Settings().set(core::keys::FactSystavil, edSystavil_->text().trimmed()); });

    auto* bank = new QHBoxLayout(bankBox_);
    bank->setContentsMargins(0, 0, 0, 0);
    bank->addWidget(new QLabel(QStringLiteral("Банкова сметка"), bankBox_));
    bank->addWidget(edSmetka_, 3);
    bank->addWidget(new QLabel(QStringLiteral("Банков код"), bankBox_));
    bank->addWidget(edKod_, 1);
    bank->addWidget(new QLabel(QStringLiteral("Банка"), bankBox_));
    bank->addWidget(edBanka_, 3);

    // Issuer and document on the left, the client on the right: caption and box on each side.
    auto* g = new QGridLayout(pnlData_);
    int row = 0;
    // Columns 0–1 hold the issuer's caption and box, and columns 2–3 the client's. The client's
    // box spans both 3 and 4 unless a button takes column 4. Each call moves down one row.
    const auto pair = [&](const char* leftCaption, QWidget* left, const char* rightCaption, QWidget* right,
                          QWidget* rightButton = nullptr) {
        if (leftCaption) g->addWidget(new QLabel(QString::fromUtf8(leftCaption), pnlData_), row, 0);
        if (left) g->addWidget(left, row, 1);
        if (rightCaption) g->addWidget(new QLabel(QString::fromUtf8(rightCaption), pnlData_), row, 2);
        if (right) g->addWidget(right, row, 3, 1, rightButton ? 1 : 2);
        if (rightButton) g->addWidget(rightButton, row, 4);
        ++row;
    };
    pair("Фирма издател", cbFirm_, "Получател", edContragent_, clients);
    // The issuer's details sit in rows 1–2 under the firm box, beside the Адрес and МОЛ rows,
    // whose left side is left empty for them.
    g->addWidget(lbFirm_, row, 0, 2, 2);
    pair(nullptr, nullptr, "Адрес", edAdres_);
    pair(nullptr, nullptr, "МОЛ", edMol_);
    pair("Вид на документа", cbVid_, "Данъчен №", edDanNo_);
    pair("Фактура №", edFactNo_, "БУЛСТАТ", edBulstat_);
    pair("Дата", deDate_, "Плащане", cbPaym_);
    // The bank row spans all five columns and is visible only for payment by bank.
    g->addWidget(bankBox_, row++, 0, 1, 5);
    pair("Място на сделката", edPlace_, "Получил стоката", edPoluchil_);
    pair("Съставил", edSystavil_, "Отговорник по сделката", edOtgClient_);
    pair("Отговорник по сделката", edOtgFirm_, nullptr, nullptr);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    g->addLayout(buttons, row, 0, 1, 5);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
}

QLineEdit* TOutFact::box(const char* name) const {
    // A name that no child has gives nullptr.
    return findChild<QLineEdit*>(QString::fromLatin1(name));
}
QPushButton* TOutFact::button(const char* name) const {
    return findChild<QPushButton*>(QString::fromLatin1(name));
}

DocKind TOutFact::kind() const {
    // An emptied list has index −1, which counts as an invoice.
    return DocKind(std::max(0, cbVid_->currentIndex()));
}

double TOutFact::total() const {
    return documentTotal(lines_, vat_);
}

QString TOutFact::totalText() const {
    return QStringLiteral("Oбща стойност:   ") + core::fmt::money(total()) + QStringLiteral(" лв");
}

void TOutFact::issuerChanged() {
    const int at = cbFirm_->currentIndex();
    // An index out of range, as with an empty list of firms, changes nothing.
    if (at < 0 || at >= issuers_.size()) return;
    const Issuer& firm = issuers_.at(at);
    lbFirm_->setText(QStringLiteral("%1\nДанъчен № %2   БУЛСТАТ %3\nМОЛ: %4%5")
                         .arg(firm.adres, firm.dnum, firm.bulstat, firm.mol,
                              firm.vat ? QStringLiteral("\nРегистрирана по ДДС") : QString()));
    edOtgFirm_->setText(firm.mol);
    // Changing the firm resets the kind to an invoice, since the kind texts depend on the firm's
    // VAT registration. It also proposes that firm's next number.
    cbVid_->clear();
    cbVid_->addItems(kindTexts(firm.vat));
    cbVid_->setCurrentIndex(0);
    kit::guarded(this, [&] { edFactNo_->setText(nextNumber(*ctx_.db, firm.id)); });
    // Prices are converted only when the VAT flag actually changes, so lines_ always holds prices
    // on the side of VAT that vat_ names.
    if (!lines_.isEmpty() && firm.vat != vat_) convertPrices(lines_, firm.vat);
    vat_ = firm.vat;
    refill(-1);
}

void TOutFact::numberLeft() {
    if (!edFactNo_->text().isEmpty()) edFactNo_->setText(padNumber(edFactNo_->text()));
}

void TOutFact::molLeft() {
    // Whatever was typed as the goods' recipient and as the client's person responsible is
    // overwritten with МОЛ.
    edPoluchil_->setText(edMol_->text());
    edOtgClient_->setText(edMol_->text());
}

void TOutFact::paymentChanged() {
    // Bank payment fills in the remembered bank details. Cash clears them, so no account is
    // printed on a cash invoice.
    const bool bank = cbPaym_->currentText() == outtext::kBank;
    bankBox_->setVisible(bank);
    if (bank) {
        core::Settings s;
        edSmetka_->setText(s.text(core::keys::Smetka));
        edKod_->setText(s.text(core::keys::Kod));
        edBanka_->setText(s.text(core::keys::Banka));
    } else {
        for (QLineEdit* e : {edSmetka_, edKod_, edBanka_})
            e->clear();
    }
}

void TOutFact::btnClientsClick() {
    if (!ctx_.checkPath()) return;
    const int id = ctx_.chooseEndClient(this);
    // An id of 0 or less means nothing was chosen. MOL takes the client's name, and the tax number
    // and BULSTAT are cut to the widths of their boxes, 10 and 13.
    if (id <= 0) return;
    std::optional<QSqlRecord> c;
    if (!kit::guarded(this,
                      [&] {
                          c = ctx_.db->locate(QStringLiteral("LClients"), {{QStringLiteral("ID"), id}});
                      }) ||
        !c)
        return;
    edContragent_->setText(c->value(QStringLiteral("Name")).toString());
    edAdres_->setText(c->value(QStringLiteral("Adres")).toString());
    edMol_->setText(c->value(QStringLiteral("Name")).toString());
    edDanNo_->setText(c->value(QStringLiteral("EGN")).toString().left(10));
    edBulstat_->setText(c->value(QStringLiteral("LK")).toString().left(13));
    molLeft();
}

OutInvoice TOutFact::document() const {
    OutInvoice d;
    // The number is padded here as well, so a number typed but never left is still stored with 10
    // digits.
    d.factNo = padNumber(edFactNo_->text());
    d.firmId = cbFirm_->currentData().toInt();
    d.vatIssuer = vat_;
    d.kind = kind();
    d.date = deDate_->date();
    d.client = {edContragent_->text(), edAdres_->text(), edMol_->text(), edBulstat_->text(),
                edDanNo_->text()};
    d.paym = cbPaym_->currentText();
    return d;
}

void TOutFact::focusField(QLineEdit* e) {
    e->setFocus();
    e->selectAll();
}

// This returns true when a field was refused; in that case the warning is shown and focus is on
// the box at fault.
bool TOutFact::refuseBadData(const OutInvoice& doc) {
    const BadField field = badField(doc);
    QLineEdit* box = nullptr;
    switch (field) {
    case BadField::None:
        return false;
    case BadField::Name:
        box = edContragent_;
        break;
    case BadField::Bulstat:
        box = edBulstat_;
        break;
    case BadField::DanNo:
        box = edDanNo_;
        break;
    case BadField::Adres:
        box = edAdres_;
        break;
    case BadField::Mol:
        box = edMol_;
        break;
    case BadField::Number:
        box = edFactNo_;
        break;
    }
    warn(this, QStringLiteral("Проблем"), badDataText(field));
    focusField(box);
    return true;
}

void TOutFact::setPanelOpen(bool open) {
    panelOpen_ = open;
    pnlData_->setVisible(open);
    lbHeader_->setVisible(!open);
    // The panel and the lines exclude each other: while the panel is open, no line or document
    // command can be used. Once a notice is locked, "Данни на фактурата" stays disabled.
    linesArea_->setEnabled(!open);
    btnSavePrint_->setEnabled(!open);
    btnExit_->setEnabled(!open);
    btnPreview_->setEnabled(!open);
    btnData_->setEnabled(!open && !dataLocked_);
    // The kind can be changed only while there are no lines, so lines entered for one kind are
    // never kept under another.
    cbVid_->setEnabled(lines_.isEmpty());
    if (!open) {
        // The header line is built only when the panel closes. The clerk's text is HTML-escaped
        // because the label shows rich text.
        lbHeader_->setText(QStringLiteral("<b>%1 № %2 / %3</b> &nbsp; от <b>%4</b> за <b>%5</b>")
                               .arg(cbVid_->currentText().toHtmlEscaped(), edFactNo_->text(),
                                    core::fmt::date(deDate_->date()), cbFirm_->currentText().toHtmlEscaped(),
                                    edContragent_->text().toHtmlEscaped()));
    }
}

void TOutFact::btnSaveDataClick() {
    if (!panelOpen_) return;
    numberLeft();
    const OutInvoice doc = document();
    bool taken = false;
    // The number is checked against the store before the client data. A duplicate number is
    // replaced by the firm's next number, and the panel stays open.
    if (!kit::guarded(this, [&] { taken = numberTaken(*ctx_.db, doc.firmId, doc.factNo); })) return;
    if (taken) {
        warn(this, QStringLiteral("Проблем"), outtext::kDuplicate);
        kit::guarded(this, [&] { edFactNo_->setText(nextNumber(*ctx_.db, doc.firmId)); });
        focusField(edFactNo_);
        return;
    }
    if (refuseBadData(doc)) return;
    // The bank details are remembered only when an account number was entered.
    if (!edSmetka_->text().trimmed().isEmpty()) {
        core::Settings s;
        s.set(core::keys::Smetka, edSmetka_->text().trimmed());
        s.set(core::keys::Kod, edKod_->text().trimmed());
        s.set(core::keys::Banka, edBanka_->text().trimmed());
    }
    const bool notice = doc.kind != DocKind::Invoice;
    // On a notice the line commands are hidden, because its one line is entered through the notice
    // dialog only.
    for (QPushButton* b : {btnNew_, btnOtst_, btnEdit_, btnDelete_})
        b->setVisible(!notice);
    if (notice && lines_.isEmpty()) {
        // A placeholder line at price 0 is shown behind the notice dialog. Cancelling that dialog
        // empties the lines and leaves the window altogether. Confirming it locks the data, so the
        // kind and firm can no longer change under the notice line.
        FactLine l;
        l.stoka = doc.kind == DocKind::Credit ? outtext::kCreditLine : outtext::kDebitLine;
        l.count = 1;
        l.price = 0;
        lines_ << l;
        refill(0);
        const std::optional<FactLine> confirmed = TIzvestieForm::ask(doc.kind, vat_, l, this);
        if (!confirmed) {
            lines_.clear();
            leave();
            return;
        }
        lines_[0] = *confirmed;
        dataLocked_ = true;
        refill(0);
    }
    setPanelOpen(false);
    (notice ? btnSavePrint_ : btnNew_)->setFocus();
}

void TOutFact::btnCancelDataClick() {
    if (!panelOpen_) return;
    if (!ctx_.checkPath()) {
        leave();
        return;
    }
    // With no lines, cancelling the panel leaves the window. Otherwise the panel closes and keeps
    // its edits, which are not reverted.
    if (lines_.isEmpty()) {
        leave();
        return;
    }
    setPanelOpen(false);
}

void TOutFact::btnDataClick() {
    if (panelOpen_ || dataLocked_) return;
    setPanelOpen(true);
    edFactNo_->setFocus();
}

int TOutFact::currentLine() const {
    const QVariant v = grid_->currentValue(QStringLiteral("Line"));
    const int row = v.isNull() ? -1 : v.toInt();
    // The hidden Line key is the index into lines_. An index out of range, or no selection, gives
    // −1.
    return row >= 0 && row < lines_.size() ? row : -1;
}

bool TOutFact::selectLine(int index) {
    return grid_->selectByKey({index});
}

void TOutFact::refill(int select) {
    QList<QVariantList> rows;
    for (int i = 0; i < lines_.size(); ++i) {
        const FactLine& l = lines_.at(i);
        // Each grid row carries its index i as the hidden Line key, so a selected row maps back to
        // its FactLine. Price is shown on whichever side of VAT vat_ names.
        rows << QVariantList{l.stoka, l.count, l.merka, l.price, l.suma(), i};
    }
    grid_->setRows(rows);
    // A selection out of range falls back to the first line when there are any lines.
    if (select >= 0 && select < lines_.size())
        grid_->selectByKey({select});
    else if (!lines_.isEmpty())
        grid_->selectByKey({0});
    for (QPushButton* b : {btnOtst_, btnEdit_, btnDelete_})
        b->setEnabled(!lines_.isEmpty());
    cbVid_->setEnabled(lines_.isEmpty());
    lbTotal_->setText(totalText());
}

void TOutFact::btnNewClick() {
    if (panelOpen_) return;
    if (lines_.size() >= kMaxLines) {
        warn(this, QStringLiteral("Внимание"), outtext::kTooManyLines);
        return;
    }
    FactLine fresh;
    fresh.count = 1;
    fresh.price = 0;
    if (const auto l = TOpisOutF::edit(ctx_, fresh, vat_, this)) {
        lines_ << *l;
        refill(int(lines_.size()) - 1);
    }
}

void TOutFact::btnOtstClick() {
    // A discount needs at least one line, only one discount is allowed per document, and the
    // discount counts toward kMaxLines.
    if (panelOpen_ || lines_.isEmpty()) return;
    if (lines_.size() >= kMaxLines) {
        warn(this, QStringLiteral("Внимание"), outtext::kTooManyLines);
        return;
    }
    if (hasDiscount(lines_)) {
        warn(this, QStringLiteral("Съобщение"), outtext::kDiscountExists);
        return;
    }
    if (const auto l = TOutFotst::ask(vat_, this)) {
        lines_ << *l;
        refill(int(lines_.size()) - 1);
    }
}

void TOutFact::btnEditClick() {
    const int row = currentLine();
    // No line can be edited once a discount line exists, nor on a notice.
    if (panelOpen_ || row < 0 || hasDiscount(lines_) || kind() != DocKind::Invoice) return;
    if (const auto l = TOpisOutF::edit(ctx_, lines_.at(row), vat_, this)) {
        lines_[row] = *l;
        refill(row);
    }
}

void TOutFact::btnDeleteClick() {
    const int row = currentLine();
    if (panelOpen_ || row < 0 || kind() != DocKind::Invoice) return;
    if (!kit::Messages::ask(this, QStringLiteral("Потвърдете"), outtext::kAskDeleteLine, kit::Button::Yes))
        return;
    lines_.removeAt(row);
    // Deleting the last row selects the new last row. Deleting the only row gives −1, which leaves
    // nothing selected.
    refill(std::min(row, int(lines_.size()) - 1));
}

FactPrint TOutFact::printData() const {
    FactPrint d;
    d.kind = cbVid_->currentText();
    d.factNo = padNumber(edFactNo_->text());
    d.date = deDate_->date();
    d.place = edPlace_->text();
    d.recipient = {edContragent_->text(), edAdres_->text(), edMol_->text(), edDanNo_->text(),
                   edBulstat_->text()};
    const int at = cbFirm_->currentIndex();
    if (at >= 0 && at < issuers_.size()) {
        const Issuer& f = issuers_.at(at);
        d.issuer = {f.name, f.adres, f.mol, f.dnum, f.bulstat};
    }
    d.vat = vat_;
    d.total = total();
    d.paym = cbPaym_->currentText();
    d.smetka = edSmetka_->text();
    d.kod = edKod_->text();
    d.banka = edBanka_->text();
    d.poluchil = edPoluchil_->text();
    d.otgClient = edOtgClient_->text();
    d.systavil = edSystavil_->text();
    d.otgFirm = edOtgFirm_->text();
    for (const FactLine& l : lines_)
        d.lines << PrintLine{l.stoka, l.count, l.merka, l.price, core::roundMoney(l.suma())};
    return d;
}

void TOutFact::btnPreviewClick() {
    if (panelOpen_) return;
    // The window is disabled during the preview, and a print error thrown from it becomes a
    // message instead of ending the window.
    setEnabled(false);
    try {
        TqrFact::preview(printData(), this);
    } catch (const std::exception&) {
        kit::Messages::show(this, QStringLiteral("Грешка"), outtext::kPrintFailed, kit::Icon::Error);
    }
    setEnabled(true);
}

void TOutFact::btnSavePrintClick() {
    if (panelOpen_) return;
    // The checks come before any question: the path, no lines (which offers to leave), a negative
    // total, and a total too large for words. An empty text from amountInWords means the total is
    // too large.
    if (!ctx_.checkPath()) {
        leave();
        return;
    }
    if (lines_.isEmpty()) {
        if (kit::Messages::ask(this, QStringLiteral("Изход"), outtext::kAskLeaveEmpty, kit::Button::Yes))
            leave();
        return;
    }
    const double sum = total();
    if (sum < 0) {
        kit::Messages::show(this, QStringLiteral("Грешка"), outtext::kNegativeTotal, kit::Icon::Error);
        return;
    }
    if (amountInWords(core::roundMoney(sum)).isEmpty()) {
        kit::Messages::show(this, QStringLiteral("Грешка"), outtext::kTooLarge, kit::Icon::Error);
        return;
    }
    // The document is taken before posting, so the posting and the refusal handler both work on
    // the same data.
    const OutInvoice doc = document();
    SaveResult saved;
    kit::closeDocument({
        .window = this,
        .db = ctx_.db,
        .question = {{QStringLiteral("Коректност на данните"), outtext::kAskCorrect, kit::Button::Yes}},
        .posting =
            [&](const kit::Progress&) {
                try {
                    saved = saveInvoice(*ctx_.db, doc, lines_);
                } catch (const store::DbError& e) {
                    // Another workstation stored the number between the check and the write.
                    if (e.kind() == store::ErrorKind::KeyClash)
                        throw store::Refusal(outtext::kDuplicate, outtext::kFactNoField);
                    throw;
                }
            },
        .posted =
            [&] {
                // recNo_ makes leave() accept instead of reject.
                recNo_ = saved.recNo;
                if (kit::Messages::ask(this, QStringLiteral("ВНИМАНИЕ!"), outtext::kAskPrint,
                                       kit::Button::Yes)) {
                    try {
                        TqrFact::printCopies(printData(), this);
                    } catch (const std::exception&) {
                        kit::Messages::show(this, QStringLiteral("Грешка"), outtext::kPrintFailedSaved,
                                            kit::Icon::Error);
                    }
                }
                leave();
            },
        .refused =
            [&](const store::Refusal& r) {
                // A duplicate gets the firm's next number and reopens the panel on it. Any other
                // refusal reopens the panel and points to the field at fault; only when no field
                // is at fault is the refusal's own text shown.
                if (r.field() == outtext::kFactNoField) {
                    warn(this, QStringLiteral("Проблем"), r.text());
                    kit::guarded(this, [&] { edFactNo_->setText(nextNumber(*ctx_.db, doc.firmId)); });
                    setPanelOpen(true);
                    focusField(edFactNo_);
                    return;
                }
                setPanelOpen(true);
                if (!refuseBadData(document())) warn(this, QStringLiteral("Проблем"), r.text());
            },
        // Nothing of the document was stored: the window stays as it was.
        .errorText = outtext::kNotSaved,
    });
}

void TOutFact::btnExitClick() {
    // The question is asked only when there are lines. The result of checkPath() does not stop the
    // window from leaving.
    if (panelOpen_) return;
    if (!lines_.isEmpty() &&
        !kit::Messages::ask(this, QStringLiteral("Изход"), outtext::kAskLeave, kit::Button::Yes))
        return;
    ctx_.checkPath();
    leave();
}

void TOutFact::leave() {
    // leaving_ lets closeEvent() pass instead of asking again. The window is accepted only when
    // the document was stored.
    leaving_ = true;
    if (recNo_ > 0)
        accept();
    else
        QDialog::reject();
}

// Escape leaves the way "Изход без запис" does; not while the panel is open.
void TOutFact::reject() {
    // While the panel is open, btnExitClick() returns at once, so Escape does nothing there.
    btnExitClick();
}

void TOutFact::closeEvent(QCloseEvent* e) {
    // The title bar's close button goes through the same exit question. While the panel is open
    // the close is simply ignored.
    if (leaving_) {
        QDialog::closeEvent(e);
        return;
    }
    if (panelOpen_) {
        e->ignore();
        return;
    }
    e->ignore();
    btnExitClick();
}

} // namespace invoices
