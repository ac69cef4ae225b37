/*
 * Two dialogs of the counter sale. TfrmSaleData asks for one stock row's serial, price and count,
 * and accepts only a readable price, a confirmed change from the listed price, and a serial not
 * yet listed. TfrmDirectSale keeps lines_ matched row for row to the grid, and recomputes the
 * total and the payment fields after each add or delete. On save it builds a DirectSale, repeats
 * the refusals that need no database, makes sure the day's rates exist when a line came in a
 * foreign currency, and writes through writeDirectSale with both windows disabled. A written sale
 * may open a new warranty card before the window closes.
 */
#include "sales/ui/directsalewindow.h"

#include "core/clock.h"
#include "core/formats.h"
#include "core/money.h"
#include "kit/coursewindow.h"
#include "kit/grid/grid.h"
#include "kit/help.h"
#include "kit/inputs.h"
#include "kit/listwindow.h"
#include "kit/messages.h"
#include "masterdata/partners.h"
#include "store/rates.h"
#include "warranty/ui/warrcardwindow.h"
#include "warranty/warranties.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QSpinBox>
#include <QTreeView>
#include <QVBoxLayout>

namespace sales {

namespace {

const QString kMessage = QStringLiteral("Съобщение");

// The contract number: backspace and "-" to "9" only ("-", ".", "/" and the digits).
class ContractValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Any refused character makes the whole text Invalid, so a typed or pasted string containing
    // one is rejected as a whole.
    State validate(QString& text, int&) const override {
        for (const QChar c : text)
            if (!contractCharAllowed(c)) return Invalid;
        return Acceptable;
    }
};

// The cash paid: digits and one decimal point; the minus key does nothing.
QRegularExpressionValidator* cashValidator(QObject* parent) {
    // Digits and spaces, then at most one "." or "," followed by up to two digits; with no minus
    // sign in the pattern, a negative cannot be typed.
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]*([.,][0-9]{0,2})?")),
                                           parent);
}

} // namespace

// ---------------------------------------------------------------- TfrmSaleData

TfrmSaleData::TfrmSaleData(const Setup& setup, QWidget* parent) : QDialog(parent), setup_(setup) {
    setObjectName(QStringLiteral("TfrmSaleData"));
    setWindowTitle(QStringLiteral("Пряка продажба"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    cmbSerial_ = new QComboBox(this);
    cmbSerial_->setObjectName(QStringLiteral("cmbSerial"));
    form->addRow(QStringLiteral("Сериен No"), cmbSerial_);
    edPrice_ = new QLineEdit(this);
    edPrice_->setObjectName(QStringLiteral("edPrice"));
    edPrice_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edPrice_->setText(core::fmt::number(setup.price3, 2));
    form->addRow(QStringLiteral("Цена"), edPrice_);
    spCount_ = new QSpinBox(this);
    spCount_->setObjectName(QStringLiteral("spCount"));
    // The upper bound is at least 1, so the spin box stays usable when the stock count passed in
    // is 0 or below.
    spCount_->setRange(1, std::max(1, setup.maxCount));
    spCount_->setValue(1);
    form->addRow(QStringLiteral("Брой"), spCount_);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* save = kit::makeButton(QStringLiteral("Запис"), "btnSave", this);
    save->setDefault(true); // Enter takes the line
    connect(save, &QPushButton::clicked, this, &TfrmSaleData::btnSaveClick);
    buttons->addWidget(save);
    auto* cancel = kit::makeButton(QStringLiteral("Отказ"), "btnCancel", this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // A serial-tracked model sells one unit per line: the count is fixed at 1, and the selected
    // serial is preselected, or else the first one.
    if (!setup.serials.isEmpty()) {
        cmbSerial_->addItems(setup.serials);
        const int at = setup.serials.indexOf(setup.selectedSerial);
        cmbSerial_->setCurrentIndex(at < 0 ? 0 : at);
        spCount_->setEnabled(false);
        cmbSerial_->setFocus();
    } else {
        cmbSerial_->clear();
        cmbSerial_->setEnabled(false);
        // The count can be changed only when more than one unit is in stock; the focus goes to the
        // first field that can be edited.
        spCount_->setEnabled(setup.maxCount > 1);
        if (spCount_->isEnabled())
            spCount_->setFocus();
        else
            edPrice_->setFocus();
    }
}

int TfrmSaleData::count() const {
    // The serial combo is enabled only in serial mode, so its state decides whether the count is
    // fixed at 1.
    return cmbSerial_->isEnabled() ? 1 : spCount_->value();
}

QString TfrmSaleData::serial() const {
    return cmbSerial_->isEnabled() ? cmbSerial_->currentText() : QString();
}

void TfrmSaleData::btnSaveClick() {
    const auto typed = core::fmt::parseNumber(edPrice_->text());
    if (!typed) {
        kit::Messages::show(this, kMessage, core::fmt::kBadNumber, kit::Icon::Warning);
        edPrice_->setFocus();
        edPrice_->selectAll();
        return;
    }
    double price = core::roundMoney(*typed);
    // A negative typed price becomes 0.
    if (price < 0) price = 0;
    // The comparison is made after rounding both prices, so a difference below a cent does not
    // ask. Answering No restores the listed price and keeps the dialog open.
    if (price != core::roundMoney(setup_.price3) &&
        kit::Messages::choose(this, kMessage, directtext::kOtherPrice, kit::Icon::Question,
                              {kit::Button::Yes, kit::Button::No}, kit::Button::No) != kit::Button::Yes) {
        edPrice_->setText(core::fmt::number(setup_.price3, 2));
        edPrice_->setFocus();
        edPrice_->selectAll();
        return;
    }
    // A serial already in the sale's list is refused, and the dialog stays open for another
    // choice.
    if (cmbSerial_->isEnabled() && setup_.listedSerials.contains(cmbSerial_->currentText())) {
        kit::Messages::show(this, kMessage, directtext::kSerialListed, kit::Icon::Warning);
        return;
    }
    // The price is stored only on the accepting path, so a rejected dialog leaves it untouched.
    price_ = price;
    accept();
}

// ---------------------------------------------------------------- TfrmDirectSale

TfrmDirectSale::TfrmDirectSale(kit::AppContext& ctx, int shopId, const QString& shopName, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint), ctx_(&ctx), shopId_(shopId) {
    setObjectName(QStringLiteral("TfrmDirectSale"));
    setWindowTitle(shopName);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(520, 380);
    kit::Help::bindF1(this, QStringLiteral("direct_sale"));
    auto* layout = new QVBoxLayout(this);
    grid_ = new kit::Grid(this);
    grid_->setObjectName(QStringLiteral("grSale"));
    grid_->setColumns(
        {{.field = QStringLiteral("Art"), .caption = QStringLiteral("Стока")},
         {.field = QStringLiteral("amnt"),
          .caption = QStringLiteral("Брой"),
          .type = kit::ColumnType::Int,
          .format = QStringLiteral("0 бр")},
         {.field = QStringLiteral("Price"),
          .caption = QStringLiteral("Цена"),
          .type = kit::ColumnType::Money},
         {.field = QStringLiteral("Suma"), .caption = QStringLiteral("Сума"), .type = kit::ColumnType::Money},
         {.field = QStringLiteral("Serial"), .caption = QStringLiteral("Сериен No"), .visible = false}});
    grid_->setPreviewField(QStringLiteral("Serial"));
    // A long name gives way: the count, the price and the sum always show whole.
    grid_->setYieldingColumn(QStringLiteral("Art"));
    grid_->view()->header()->hide();
    layout->addWidget(grid_, 1);
    auto* hint = new QHBoxLayout;
    hint->addWidget(new QLabel(QStringLiteral("Ctrl+Del"), this));
    hint->addWidget(new QLabel(QStringLiteral("изтриване от описа"), this));
    hint->addStretch(1);
    layout->addLayout(hint);

    auto* form = new QFormLayout;
    edTotal_ = new QLineEdit(this);
    edTotal_->setObjectName(QStringLiteral("edTotal"));
    edTotal_->setReadOnly(true);
    edTotal_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(QStringLiteral("Сума общо:"), edTotal_);
    cmbPay_ = new QComboBox(this);
    cmbPay_->setObjectName(QStringLiteral("cmbPay"));
    cmbPay_->addItem(directtext::kPayCash, 0);
    // If listing the creditors fails, the window still opens with the cash option alone;
    // creditors_ records, for each company, whether it uses contract numbers.
    kit::guarded(this, [&] {
        for (const masterdata::Creditor& c : masterdata::listCreditors(*ctx_->db)) {
            cmbPay_->addItem(c.name, c.id);
            creditors_ << std::pair{c.id, c.leasDog};
        }
    });
    form->addRow(QStringLiteral("Начин на плащане"), cmbPay_);
    edCash_ = new QLineEdit(this);
    edCash_->setObjectName(QStringLiteral("edCash"));
    edCash_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edCash_->setValidator(cashValidator(edCash_));
    form->addRow(QStringLiteral("Платено в брой:"), edCash_);
    edDog_ = new QLineEdit(this);
    edDog_->setObjectName(QStringLiteral("edDog"));
    edDog_->setMaxLength(kContractMaxLength);
    edDog_->setValidator(new ContractValidator(edDog_));
    form->addRow(QStringLiteral("No лиз.договор"), edDog_);
    lblDogHint_ = new QLabel(this);
    lblDogHint_->setObjectName(QStringLiteral("lblDogHint"));
    lblDogHint_->setWordWrap(true);
    lblDogHint_->setStyleSheet(QStringLiteral("QLabel { color: #800000; }"));
    form->addRow(lblDogHint_);
    kit::signalRefusedKeys(edDog_, lblDogHint_, directtext::kContractKeys);
    layout->addLayout(form);
    chkWarranty_ = new QCheckBox(QStringLiteral("Печат гаранция"), this);
    chkWarranty_->setObjectName(QStringLiteral("chkWarranty"));
    layout->addWidget(chkWarranty_);
    lblStep_ = new QLabel(this);
    lblStep_->setObjectName(QStringLiteral("lblStep"));
    layout->addWidget(lblStep_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnSave_ = kit::makeButton(QStringLiteral("Запис"), "btnSave", this);
    connect(btnSave_, &QPushButton::clicked, this, &TfrmDirectSale::btnSaveClick);
    buttons->addWidget(btnSave_);
    auto* cancel = kit::makeButton(QStringLiteral("Отказ"), "btnCancel", this);
    connect(cancel, &QPushButton::clicked, this, &TfrmDirectSale::btnCancelClick);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    auto* del = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete), this);
    connect(del, &QShortcut::activated, this, [this] {
        // Ctrl+Del does nothing when no grid row is current.
        const int row = grid_->currentRow();
        if (row < 0) return;
        if (kit::Messages::ask(this, QStringLiteral("Потвърждение"), QStringLiteral("Изтриване на записа?"),
                               kit::Button::Yes))
            deleteLine(row);
    });
    // applyPayment resets the cash and contract fields, so switching the payment method discards
    // what was typed there.
    connect(cmbPay_, &QComboBox::currentIndexChanged, this, &TfrmDirectSale::applyPayment);
    // Connected to textEdited, so only the clerk's typing is capped; the window's own setText
    // calls do not trigger it.
    connect(edCash_, &QLineEdit::textEdited, this, &TfrmDirectSale::cashEdited);
    showTotal();
    // Run once so the fields start in the state of the first option, the cash sale.
    applyPayment();
}

// Sums the units of one model across all listed lines, for checking against the stock count.
int TfrmDirectSale::listedCount(int modelId) const {
    int n = 0;
    for (const DirectSaleLine& l : lines_)
        if (l.modelId == modelId) n += l.amnt;
    return n;
}

QStringList TfrmDirectSale::listedSerials() const {
    QStringList out;
    for (const DirectSaleLine& l : lines_)
        if (!l.serial.isEmpty()) out << l.serial;
    return out;
}

// The line goes to lines_ and to the grid together, keeping their indexes equal for deleteLine.
void TfrmDirectSale::addLine(const DirectSaleLine& line, bool foreignCurrency) {
    lines_ << line;
    grid_->appendRow({line.text(), line.amnt, line.price, line.suma(), line.serial});
    showTotal();
    grid_->fitColumns();
    applyPayment();
    // foreign_ is set only here and never cleared, so it stays true for the rest of the window's
    // life.
    if (foreignCurrency) foreign_ = true;
    // A line with a serial ticks the warranty printout.
    if (!line.serial.isEmpty()) chkWarranty_->setChecked(true);
}

void TfrmDirectSale::deleteLine(int index) {
    // An index outside lines_ is ignored, since the grid mirrors lines_.
    if (index < 0 || index >= lines_.size()) return;
    lines_.removeAt(index);
    grid_->removeRows({index});
    showTotal();
    grid_->fitColumns();
    applyPayment();
}

void TfrmDirectSale::showTotal() {
    edTotal_->setText(core::fmt::money(directSaleTotal(lines_)));
}

void TfrmDirectSale::applyPayment() {
    const int creditor = cmbPay_->currentData().toInt();
    // A cash sale pays the whole rounded total: the cash field shows it read-only, and the
    // contract field is cleared and disabled.
    if (creditor <= 0) {
        edCash_->setText(core::fmt::number(core::roundMoney(directSaleTotal(lines_)), 2));
        edCash_->setReadOnly(true);
        edDog_->clear();
        edDog_->setEnabled(false);
        return;
    }
    bool contracts = false;
    for (const auto& [id, used] : creditors_)
        if (id == creditor) contracts = used;
    // A company without contract numbers shows the fixed no-contract text in a disabled field.
    // Because addLine and deleteLine call this method, any line change resets the cash to 0 and
    // clears a typed contract.
    if (contracts) {
        edDog_->setEnabled(true);
        edDog_->clear();
    } else {
        edDog_->setEnabled(false);
        edDog_->setText(directtext::kNoContractText);
    }
    edCash_->setText(core::fmt::number(0, 2));
    edCash_->setReadOnly(false);
}

// Never more than the total.
void TfrmDirectSale::cashEdited() {
    // Example: with a total of 120.00, typing 150 turns the field back into 120.00; unreadable
    // text counts as 0 and is left as typed.
    const double total = core::roundMoney(directSaleTotal(lines_));
    if (core::fmt::parseMoney(edCash_->text()).value_or(0.0) > total)
        edCash_->setText(core::fmt::number(total, 2));
}

void TfrmDirectSale::btnSaveClick() {
    DirectSale sale;
    sale.shopId = shopId_;
    sale.userId = ctx_->session.userId;
    sale.date = core::Clock::today();
    sale.lines = lines_;
    const double total = core::roundMoney(directSaleTotal(lines_));
    // Clamped to 0 through the total, so writeDirectSale's own cash range check is not reached
    // from here.
    sale.cashPaid = std::clamp(core::fmt::parseMoney(edCash_->text()).value_or(0.0), 0.0, total);
    sale.creditorId = cmbPay_->currentData().toInt();
    // A disabled contract field means the company uses no contract numbers, or that this is a cash
    // sale.
    sale.contractUsed = sale.creditorId > 0 && edDog_->isEnabled();
    sale.contract = edDog_->text();
    if (const auto refused = directSaleRefusal(sale)) {
        // An empty refusal means a total of 0: the window closes and its lines are dropped.
        if (refused->refusal.isEmpty()) {
            btnCancelClick(); // a total of 0: nothing to write
            return;
        }
        kit::Messages::show(this, kMessage, refused->refusal, kit::Icon::Warning);
        if (refused->field == DirectSaleResult::CashPaid) edCash_->setFocus();
        if (refused->field == DirectSaleResult::Contract) edDog_->setFocus();
        return;
    }
    // Models kept in another currency need today's rates for their profit.
    if (foreign_) {
        bool have = false;
        // A failed rates read stops the save; missing rates open the rates entry, and cancelling
        // it stops the save too.
        if (!kit::guarded(this, [&] { have = store::ratesOn(*ctx_->db, sale.date).has_value(); })) return;
        if (!have && !kit::TInpCourse::enterRates(*ctx_, sale.date, this)) return;
    }
    // Both this window and its parent are disabled while the write runs, and enabled again
    // whatever its outcome.
    setEnabled(false);
    if (parentWidget()) parentWidget()->setEnabled(false);
    lblStep_->setText(QStringLiteral("запис в продажби"));
    DirectSaleResult r;
    std::optional<store::Refusal> refused;
    // guarded returns false for errors it handles itself; a store::Refusal is caught inside it, so
    // its text can be shown here instead.
    const bool done = kit::guarded(this, [&] {
        try {
            r = writeDirectSale(*ctx_->db, sale);
        } catch (const store::Refusal& e) {
            refused = e;
        }
    });
    lblStep_->clear();
    if (parentWidget()) parentWidget()->setEnabled(true);
    setEnabled(true);
    if (!done) return;
    if (refused) {
        kit::Messages::show(this, kMessage, refused->text(), kit::Icon::Warning);
        return;
    }
    // The same outcomes as the check before the write, handled the same way.
    if (!r.written) {
        if (r.refusal.isEmpty()) {
            btnCancelClick();
            return;
        }
        kit::Messages::show(this, kMessage, r.refusal, kit::Icon::Warning);
        if (r.field == DirectSaleResult::CashPaid) edCash_->setFocus();
        if (r.field == DirectSaleResult::Contract) edDog_->setFocus();
        return;
    }
    core::PerCurrency sums;
    // The whole sale is in the home currency, so the posted note shows the single rounded total.
    sums.set(core::kHomeCurrency, total);
    ctx_->notePosted(QStringLiteral("Записана пряка продажба: %1 реда, %2")
                         .arg(sale.lines.size())
                         .arg(core::fmt::moneyPerCurrency(sums)));
    Q_EMIT saleWritten();
    // The warranty card is prefilled with this shop, the sale date, and each line's text, serial
    // and count.
    if (chkWarranty_->isChecked()) {
        warranty::ui::TfrmWarrCard::NewCard card{
            .shopId = shopId_, .shopName = windowTitle(), .date = sale.date};
        for (const DirectSaleLine& l : sale.lines)
            card.lines << warranty::saleLine(l.text(), l.serial, l.amnt);
        warranty::ui::TfrmWarrCard::openNew(*ctx_, card, this);
    }
    close();
}

void TfrmDirectSale::btnCancelClick() {
    // The lines are cleared before closing; with WA_DeleteOnClose set, the window is then deleted.
    lines_.clear();
    close();
}

} // namespace sales
