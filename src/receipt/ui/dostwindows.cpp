/*
 * Gathers the dialogs around a delivery: choosing its supplier (or the initial loading of the
 * shop), entering one line, previewing the list for print and looking up received serial numbers.
 * TDostForm::choose returns the clerk's Choice only when the dialog is accepted. TDostavka loads a
 * LineStart into its fields, rebuilds a DeliveryLine from them through line() whenever it needs
 * one, and ends by emitting saved (with the captured serials) or cancelled, never both.
 * deliveryColumns and deliveryRow must list their fields in the same order, since the print grid
 * pairs them by position. TfmListSN::open runs the serial search and opens the dialog only when
 * something was found.
 */
#include "receipt/ui/dostwindows.h"

#include "core/formats.h"
#include "core/money.h"
#include "kit/dberror.h"
#include "kit/dialogs.h"
#include "kit/grid/grid.h"
#include "kit/help.h"
#include "kit/inputs.h"
#include "kit/listwindow.h"
#include "kit/messages.h"
#include "masterdata/ui/partnerswindows.h"
#include "receipt/ui/serialswindow.h"
#include "store/currencies.h"
#include "store/database.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace receipt {

namespace {

// A right-aligned amount box taking up to 12 integer digits and up to 2 decimals, with '.' or ','
// as separator: "1234,5" is accepted, "1.234" is not. Empty text also matches. The validator is
// parented to the edit, so it is deleted with it.
QLineEdit* moneyBox(const char* name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setAlignment(Qt::AlignRight);
    e->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,12}([.,][0-9]{0,2})?")), e));
    return e;
}

// Two decimals through core::fmt::number; used for the sum box and for the price labels in the
// line dialog and the serial look-up.
QString moneyText(double v) {
    return core::fmt::number(v, 2);
}

// Only names the box; reading and showing the price are left to kit::PriceBox.
kit::PriceBox* newPriceBox(const char* name, QWidget* parent) {
    auto* e = new kit::PriceBox(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// The active currencies by their codes, the ID kept with each entry.
void fillCurrencies(QComboBox* box, kit::AppContext& ctx) {
    // Cleared first, so after a read error the box stays empty once the message has been shown.
    box->clear();
    try {
        for (const store::CurrencyInfo& c : store::activeCurrencies(*ctx.db))
            box->addItem(c.code, c.id);
    } catch (const store::DbError& e) {
        kit::showDbError(box, e, kit::DbAction::Read);
    }
}

// Entries are matched by the currency ID kept as item data, not by the code shown.
void selectCurrency(QComboBox* box, int id) {
    const int i = box->findData(id);
    if (i >= 0)
        box->setCurrentIndex(i);
    else {
        // A currency no longer active still shows on the line it came with.
        box->addItem(core::currencyCode(id), id);
        // A later call with the same inactive ID finds this appended entry through findData, so it
        // is not added twice.
        box->setCurrentIndex(box->count() - 1);
    }
}

} // namespace

// ------------------------------------------------------------------ supplier choice

TDostForm::TDostForm(kit::AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    // Builds the choice between a supplier from the combo and the initial loading, then preselects
    // one by whether any supplier exists.
    setObjectName(QStringLiteral("TDostForm"));
    setWindowTitle(QStringLiteral("Избор на доставчик"));
    rbDost_ = new QRadioButton(QStringLiteral("Избор на доставчик"), this);
    rbDost_->setObjectName(QStringLiteral("rbDost"));
    rbInit_ = new QRadioButton(QStringLiteral("Начално зареждане на магазина"), this);
    rbInit_->setObjectName(QStringLiteral("rbInit"));
    // The group makes the two radio buttons exclusive, so checking one unchecks the other.
    auto* group = new QButtonGroup(this);
    group->addButton(rbDost_);
    group->addButton(rbInit_);
    cbDost_ = new QComboBox(this);
    cbDost_->setObjectName(QStringLiteral("cbDost"));
    // Lets eventFilter catch Ctrl+Ins on the combo.
    cbDost_->installEventFilter(this);
    btnAdd_ = kit::makeButton(QStringLiteral("Добавяне"), "btnAdd", this);
    auto* hint = new QLabel(QStringLiteral("Ctrl+Ins - нов доставчик"), this);
    auto* yes = kit::makeButton(QStringLiteral("Да"), "btnYes", this);
    yes->setDefault(true);
    auto* cancel = kit::makeButton(QStringLiteral("Отказ"), "btnCancel", this);
    connect(yes, &QPushButton::clicked, this, &TDostForm::btnYesClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnAdd_, &QPushButton::clicked, this, &TDostForm::btnAddClick);
    // Only rbDost_ is watched: inside the exclusive group, checking rbInit_ unchecks rbDost_ and
    // so also fires this.
    connect(rbDost_, &QRadioButton::toggled, this, &TDostForm::updateEnabled);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rbDost_);
    auto* row = new QHBoxLayout;
    row->addWidget(cbDost_, 1);
    row->addWidget(btnAdd_);
    layout->addLayout(row);
    layout->addWidget(hint);
    layout->addWidget(rbInit_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(yes);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    kit::Help::bindF1(this, QStringLiteral("begin_dost"));

    // Fills the list and selects the entry whose ID is 0, or else the first.
    fillSuppliers(0);
    // With no supplier to choose from, the initial loading is preselected.
    if (cbDost_->count() > 0)
        rbDost_->setChecked(true);
    else
        rbInit_->setChecked(true);
    // Called directly because checking rbInit_ from the initial state leaves rbDost_ unchanged, so
    // toggled never fires.
    updateEnabled();
}

// Reloads the active suppliers and selects the one with ID `select`; otherwise the first entry, or
// none (-1) when the list is empty.
void TDostForm::fillSuppliers(int select) {
    cbDost_->clear();
    try {
        for (const SupplierChoice& s : activeSuppliers(*ctx_.db))
            cbDost_->addItem(s.name, s.id);
    } catch (const store::DbError& e) {
        kit::showDbError(this, e, kit::DbAction::Read);
    }
    const int i = cbDost_->findData(select);
    cbDost_->setCurrentIndex(i >= 0 ? i : (cbDost_->count() > 0 ? 0 : -1));
}

void TDostForm::updateEnabled() {
    cbDost_->setEnabled(rbDost_->isChecked());
    btnAdd_->setEnabled(rbDost_->isChecked());
}

// Does nothing unless a supplier is being chosen.
void TDostForm::btnAddClick() {
    if (!rbDost_->isChecked()) return;
    // After the supplier list closes, the combo is reloaded and the partner current in that list
    // is selected; if that partner is not among the active suppliers, the first entry is selected
    // instead.
    masterdata::PartnerListWindow w(ctx_, masterdata::FirmKind::Suppliers, this);
    kit::Dialogs::run(w);
    fillSuppliers(w.currentId());
}

void TDostForm::btnYesClick() {
    if (rbDost_->isChecked()) {
        // Choosing a supplier with none listed warns and moves focus to Add, where a supplier can
        // be created.
        if (cbDost_->count() == 0 || cbDost_->currentIndex() < 0) {
            kit::Messages::show(this, QStringLiteral("Внимание"), dosttext::kNoSuppliers, kit::Icon::Warning);
            btnAdd_->setFocus();
            return;
        }
        // The supplier travels by its ID: two suppliers of one name are never confused.
        choice_ = Choice{cbDost_->currentData().toInt(), cbDost_->currentText(), false};
    } else {
        // The initial loading carries supplier ID 0, the fixed text, and the flag set to true.
        choice_ = Choice{0, dosttext::kInitialLoading, true};
    }
    accept();
}

// Only Ctrl+Ins with no other modifier opens the supplier list; returning true consumes the key so
// the combo never sees it.
bool TDostForm::eventFilter(QObject* watched, QEvent* e) {
    if (watched == cbDost_ && e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Insert && k->modifiers() == Qt::ControlModifier) {
            btnAddClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

// Runs the dialog modally; the choice is returned only when the clerk accepted it, otherwise
// nullopt.
std::optional<TDostForm::Choice> TDostForm::choose(kit::AppContext& ctx, QWidget* parent,
                                                   bool offerInitialLoading) {
    TDostForm w(ctx, parent);
    if (!offerInitialLoading) {
        // A supplier only: the initial loading is not offered.
        w.rbInit_->hide();
        // Selects a supplier even when none are listed; Yes then shows the no-suppliers warning.
        w.rbDost_->setChecked(true);
        // Called directly because setChecked emits no toggled when rbDost_ was already checked.
        w.updateEnabled();
    }
    return kit::Dialogs::accepted(w) ? w.choice() : std::nullopt;
}

// ------------------------------------------------------------------ the line dialog

TDostavka::TDostavka(kit::AppContext& ctx, const LineStart& start, int shopId, QWidget* parent)
    : QDialog(parent), ctx_(ctx), line_(start.line), stockRowExists_(start.stockRowExists), shopId_(shopId) {
    // Builds the line dialog from `start`: the history and price information at the top, the
    // editable line below, and Save/Cancel, which end it.
    setObjectName(QStringLiteral("TDostavka"));
    setWindowTitle(QStringLiteral("Доставка - въвеждайте цени с включен ДДС"));
    // The dialog deletes itself once closed; the delivery window reaches it through a QPointer,
    // which then reads null.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* heading = new QLabel(start.heading, this);
    heading->setObjectName(QStringLiteral("lbArt"));
    QFont big = heading->font();
    big.setBold(true);
    heading->setFont(big);
    auto* subheading = new QLabel(start.subheading, this);
    subheading->setObjectName(QStringLiteral("lbModel"));

    auto* prevBox = new QGroupBox(QStringLiteral("Предишни доставки"), this);
    grPrev_ = new kit::Grid(prevBox);
    grPrev_->setObjectName(QStringLiteral("grPrev"));
    grPrev_->setColumns(
        {{.field = QStringLiteral("Data"), .caption = QStringLiteral("Дата"), .type = kit::ColumnType::Date},
         {.field = QStringLiteral("Price"),
          .caption = QStringLiteral("Цена"),
          .type = kit::ColumnType::Money},
         {.field = QStringLiteral("Val"), .caption = QStringLiteral("Вал.")},
         {.field = QStringLiteral("Count"),
          .caption = QStringLiteral("Брой"),
          .type = kit::ColumnType::Int}});
    // Each row's values follow the four columns above: date, price, currency, count.
    QList<QVariantList> prev;
    for (const PreviousDelivery& p : start.previous)
        prev << QVariantList{p.date, p.price, p.currency, p.count};
    grPrev_->setRows(prev);
    grPrev_->fitColumns();
    (new QVBoxLayout(prevBox))->addWidget(grPrev_);

    auto* infoBox = new QGroupBox(QStringLiteral("Информация"), this);
    auto* info = new QFormLayout(infoBox);
    // The weighted average price and its currency are always shown, even when the average is 0.
    auto* lbMid = new QLabel(moneyText(start.midPrice) + QLatin1Char(' ') + start.midCurrency, infoBox);
    lbMid->setObjectName(QStringLiteral("lbMidPrice"));
    // With no last selling price, the label stays empty instead of showing 0.
    auto* lbLast = new QLabel(start.lastPrice.isNull() ? QString()
                                                       : moneyText(start.lastPrice.toDouble()) +
                                                             QLatin1Char(' ') + start.lastCurrency,
                              infoBox);
    lbLast->setObjectName(QStringLiteral("lbLastPrice"));
    info->addRow(QStringLiteral("Средно претегл. цена"), lbMid);
    info->addRow(QStringLiteral("Последна прод. цена "), lbLast);

    edCount_ = new QLineEdit(this);
    edCount_->setObjectName(QStringLiteral("edCount"));
    // Up to 9 digits, so any count typed fits in an int (at most 999,999,999); empty text is
    // allowed and is read as 1.
    edCount_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), edCount_));
    edCount_->setAlignment(Qt::AlignRight);
    edPrice_ = newPriceBox("edPrice", this);
    edSum_ = moneyBox("edSum", this);
    // Read-only: the sum is recomputed from count and price when either box loses focus.
    edSum_->setReadOnly(true);
    edP1_ = newPriceBox("edPrice1", this);
    edP2_ = newPriceBox("edPrice2", this);
    edP3_ = newPriceBox("edPrice3", this);
    cbVal_ = new QComboBox(this);
    cbVal_->setObjectName(QStringLiteral("cbVal"));
    cbValDr_ = new QComboBox(this);
    cbValDr_->setObjectName(QStringLiteral("cbValDr"));
    // Both combos list the same active currencies; a read error is reported once per combo.
    fillCurrencies(cbVal_, ctx_);
    fillCurrencies(cbValDr_, ctx_);
    chkLabel_ = new QCheckBox(QStringLiteral("Печат на етикет при приключване на доставката"), this);
    chkLabel_->setObjectName(QStringLiteral("chkLabel"));

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Брой"), this), 0, 0);
    fields->addWidget(edCount_, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Дост.цена"), this), 1, 0);
    fields->addWidget(edPrice_, 1, 1);
    fields->addWidget(cbVal_, 1, 2);
    fields->addWidget(new QLabel(QStringLiteral("Сума"), this), 2, 0);
    fields->addWidget(edSum_, 2, 1);
    fields->addWidget(new QLabel(QStringLiteral("Цена 1"), this), 3, 0);
    fields->addWidget(edP1_, 3, 1);
    fields->addWidget(new QLabel(QStringLiteral("Цена 2"), this), 4, 0);
    fields->addWidget(edP2_, 4, 1);
    fields->addWidget(new QLabel(QStringLiteral("Прод. цена"), this), 5, 0);
    fields->addWidget(edP3_, 5, 1);
    fields->addWidget(cbValDr_, 5, 2);

    btnSN_ = kit::makeButton(QStringLiteral("Серийни номера"), "btnSN", this);
    // The serials button appears only when the serials option is on.
    btnSN_->setVisible(ctx_.options.serials);
    btnSave_ = kit::makeButton(QStringLiteral("Запис"), "btnSave", this);
    btnSave_->setDefault(true);
    btnCancel_ = kit::makeButton(QStringLiteral("Отказ"), "btnCancel", this);
    connect(btnSN_, &QPushButton::clicked, this, &TDostavka::btnSNClick);
    connect(btnSave_, &QPushButton::clicked, this, &TDostavka::btnSaveClick);
    connect(btnCancel_, &QPushButton::clicked, this, &TDostavka::btnCancelClick);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnSN_);
    buttons->addStretch();
    buttons->addWidget(btnSave_);
    buttons->addWidget(btnCancel_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(subheading);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(prevBox, 1);
    boxes->addWidget(infoBox);
    layout->addLayout(boxes);
    layout->addLayout(fields);
    layout->addWidget(chkLabel_);
    layout->addLayout(buttons);

    // The values of the new line.
    edCount_->setText(QString::number(line_.count));
    // The prices as they came: a price left as it shows keeps all its decimals.
    edPrice_->setPrice(line_.price);
    // The sum is shown through moneyText; the prices above keep their full values.
    edSum_->setText(moneyText(line_.sum));
    edP1_->setPrice(line_.price1);
    edP2_->setPrice(line_.price2);
    edP3_->setPrice(line_.price3);
    selectCurrency(cbVal_, line_.valId);
    selectCurrency(cbValDr_, line_.valIdDr);
    chkLabel_->setChecked(line_.prnLabel);
    // Goods already in the shop keep their retail price and its currency: only a price
    // change alters them.
    edP3_->setReadOnly(stockRowExists_);
    // With the retail price read-only, currencyChanged leaves cbValDr_ alone as well.
    cbValDr_->setEnabled(!stockRowExists_);

    // Focus leaving any of these boxes is handled in eventFilter.
    for (QLineEdit* e : std::initializer_list<QLineEdit*>{edCount_, edPrice_, edP1_, edP2_, edP3_})
        e->installEventFilter(this);
    // Connected after the fields are filled, so the initial selections do not trigger
    // currencyChanged.
    connect(cbVal_, &QComboBox::currentIndexChanged, this, &TDostavka::currencyChanged);
    kit::Help::bindF1(this, QStringLiteral("data_dost"));
    // The count box starts focused with its text selected, so typing replaces the count.
    edCount_->setFocus();
    edCount_->selectAll();
}

// A box with no price reads as 0.
double TDostavka::number(const kit::PriceBox* box) {
    return box->price().value_or(0.0);
}

// Starts from line_, so anything the form does not show (the model ID and the other stored fields)
// carries over unchanged. An empty count reads as 1, while "0" stays 0.
DeliveryLine TDostavka::line() const {
    DeliveryLine l = line_;
    l.count = edCount_->text().isEmpty() ? 1 : edCount_->text().toInt();
    l.price = number(edPrice_);
    l.valId = cbVal_->currentData().toInt();
    l.price1 = number(edP1_);
    l.price2 = number(edP2_);
    l.price3 = number(edP3_);
    l.valIdDr = cbValDr_->currentData().toInt();
    l.prnLabel = chkLabel_->isChecked();
    // The line keeps the plain product (3 × 1.335 gives 4.005); only the sum box shows it through
    // core::roundMoney.
    l.sum = l.price * l.count;
    return l;
}

// Leaving the count box empty puts back 1, matching what line() reads, then refreshes the sum.
void TDostavka::countLeft() {
    if (edCount_->text().isEmpty()) edCount_->setText(QStringLiteral("1"));
    priceLeft();
}

// Shows the sum of the line as line() currently reads it.
void TDostavka::priceLeft() {
    const DeliveryLine l = line();
    edSum_->setText(moneyText(core::roundMoney(l.price * l.count)));
}

// The retail currency follows the delivery currency only while the retail price is editable and
// still 0. For example, choosing USD for a line with no selling price sets both combos to USD;
// once a retail price such as 12.00 is entered, a change no longer carries over.
void TDostavka::currencyChanged() {
    if (!edP3_->isReadOnly() && number(edP3_) == 0) selectCurrency(cbValDr_, cbVal_->currentData().toInt());
}

// On focus-out: the count box and the delivery price box refresh the sum. The other price boxes
// that were left empty are set to 0. edCount_ is a plain QLineEdit, so the cast skips it. The
// event is never consumed.
bool TDostavka::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::FocusOut) {
        if (watched == edCount_)
            countLeft();
        else if (watched == edPrice_)
            priceLeft();
        else if (auto* box = qobject_cast<kit::PriceBox*>(watched); box && box->text().isEmpty())
            box->setPrice(0); // an empty selling price is 0
    }
    return QDialog::eventFilter(watched, e);
}

// The serial window is opened for the line's model and its count at the time of the press.
// serials_ is replaced by whatever that window returns.
void TDostavka::btnSNClick() {
    const DeliveryLine l = line();
    // Each press starts the line's capture afresh.
    TInpSN w(ctx_, TInpSN::Mode::DeliveryLine, l.modelId, l.count, 0, this);
    // Save and Cancel stay disabled for the span of w.run() and are enabled again afterwards.
    btnSave_->setEnabled(false);
    btnCancel_->setEnabled(false);
    w.run();
    serials_ = w.serials();
    btnSave_->setEnabled(true);
    btnCancel_->setEnabled(true);
}

// Order matters here. The path check comes first. Next, empty selling prices and an empty count
// get their defaults, so the line is checked with the values that will be stored. A refusal sends
// focus back to the delivery price. Only after the retail price has been stored is the line
// emitted.
void TDostavka::btnSaveClick() {
    if (!ctx_.checkPath()) return;
    for (kit::PriceBox* e : {edP1_, edP2_, edP3_})
        if (e->text().isEmpty()) e->setPrice(0);
    if (edCount_->text().isEmpty()) edCount_->setText(QStringLiteral("1"));
    const DeliveryLine l = line();
    if (const auto refusal = lineRefusal(l)) {
        kit::Messages::show(this, QStringLiteral("Съобщение"), *refusal, kit::Icon::Warning);
        edPrice_->setFocus();
        edPrice_->selectAll();
        return;
    }
    try {
        // A database error here keeps the dialog open, with nothing emitted.
        rememberLastPrice(*ctx_.db, l.modelId, l.price3, l.valIdDr);
    } catch (const store::DbError& e) {
        kit::showDbError(this, e);
        return;
    }
    // Set before close() so that closeEvent does not also emit cancelled.
    done_ = true;
    Q_EMIT saved(l, serials_);
    close();
}

// Emits cancelled and closes; done_ keeps closeEvent from sending it a second time.
void TDostavka::btnCancelClick() {
    done_ = true;
    Q_EMIT cancelled();
    close();
}

// Closing the dialog any other way counts as a cancel. done_ guarantees that saved and cancelled
// are never both emitted and cancelled never twice.
void TDostavka::closeEvent(QCloseEvent* e) {
    if (!done_) {
        done_ = true;
        Q_EMIT cancelled();
    }
    QDialog::closeEvent(e);
}

// ------------------------------------------------------------------ printing the list

QList<kit::GridColumn> deliveryColumns(const core::Options& options, bool forPrint) {
    using kit::ColumnType;
    // Columns shared by the list grid and the print grid. The print version adds Info (hidden) and
    // SerNo after Model, giving 15 columns instead of 13. The order must match deliveryRow value
    // for value.
    const bool more = options.morePrices;
    QList<kit::GridColumn> c{{.field = QStringLiteral("Barkod"),
                              .caption = QStringLiteral("Код на стока"),
                              .visible = options.barcode},
                             {.field = QStringLiteral("Artikul"), .caption = QStringLiteral("Артикул")},
                             {.field = QStringLiteral("Marka"), .caption = QStringLiteral("Марка")},
                             {.field = QStringLiteral("Model"), .caption = QStringLiteral("Модел")}};
    // Serial numbers are shown only when the serials option is on; Info starts hidden and can be
    // shown through the column chooser.
    if (forPrint)
        c << kit::GridColumn{.field = QStringLiteral("Info"),
                             .caption = QStringLiteral("Информация"),
                             .visible = false}
          << kit::GridColumn{.field = QStringLiteral("SerNo"),
                             .caption = QStringLiteral("Сериен номер"),
                             .visible = options.serials};
    // morePrices controls whether Price1, Price2 and the retail currency are shown; IDModel is
    // always hidden but keeps the model ID in each row.
    c << kit::GridColumn{.field = QStringLiteral("Count"),
                         .caption = QStringLiteral("Брой"),
                         .type = ColumnType::Int}
      << kit::GridColumn{.field = QStringLiteral("Price"),
                         .caption = QStringLiteral("Дост.цена"),
                         .type = ColumnType::Money}
      << kit::GridColumn{.field = QStringLiteral("Val"),
                         .caption = forPrint ? QStringLiteral("Валута (дост.)") : QStringLiteral("Валута")}
      << kit::GridColumn{.field = QStringLiteral("Sum"),
                         .caption = QStringLiteral("Сума"),
                         .type = ColumnType::Money}
      << kit::GridColumn{.field = QStringLiteral("Price1"),
                         .caption = QStringLiteral("Дребно 1"),
                         .type = ColumnType::Money,
                         .visible = more}
      << kit::GridColumn{.field = QStringLiteral("Price2"),
                         .caption = QStringLiteral("Дребно 2"),
                         .type = ColumnType::Money,
                         .visible = more}
      << kit::GridColumn{.field = QStringLiteral("drCur"),
                         .caption = QStringLiteral("Валута (др.)"),
                         .visible = more}
      << kit::GridColumn{.field = QStringLiteral("Price3"),
                         .caption = forPrint ? QStringLiteral("Прод.цена") : QStringLiteral("Прод. цена"),
                         .type = ColumnType::Money}
      << kit::GridColumn{.field = QStringLiteral("IDModel"),
                         .caption = QStringLiteral("ID"),
                         .type = ColumnType::Int,
                         .visible = false};
    return c;
}

// Builds one row in deliveryColumns' order. The count comes separately from l.count, so a print
// row can carry the count printRows gives it, together with its serial number.
QVariantList deliveryRow(const DeliveryLine& l, int count, const QString& serNo, bool forPrint) {
    QVariantList row{l.barkod, l.artikul, l.marka, l.model};
    if (forPrint) row << l.info << serNo;
    // Currencies go out as codes through core::currencyCode, not as IDs.
    row << count << l.price << core::currencyCode(l.valId) << l.sum << l.price1 << l.price2
        << core::currencyCode(l.valIdDr) << l.price3 << l.modelId;
    return row;
}

// The totals are computed once from the list when the dialog is built; the checkboxes only choose
// which of them the footer prints.
TfrmDostPrint::TfrmDostPrint(kit::AppContext& ctx, const DeliveryHeader& header, const DeliveryList& list,
                             QWidget* parent)
    : QDialog(parent), ctx_(ctx), header_(header), totals_(printTotals(list)) {
    setObjectName(QStringLiteral("TfrmDostPrint"));
    setWindowTitle(QStringLiteral("Печат на доставка"));
    resize(900, 560);
    grid_ = new kit::Grid(this);
    grid_->setObjectName(QStringLiteral("grPrint"));
    // The print version of the columns, with Info and SerNo.
    grid_->setColumns(deliveryColumns(ctx_.options, true));
    grid_->action(kit::GridAction::ExpandSelection)->setText(QStringLiteral("Разгъване селекция"));
    grid_->action(kit::GridAction::CollapseSelection)->setText(QStringLiteral("Свиване селекция"));
    QList<QVariantList> rows;
    // printRows also receives the serials option, so it can decide how lines are split into rows.
    for (const PrintRow& r : printRows(list, ctx_.options.serials))
        rows << deliveryRow(r.line, r.count, r.serNo, true);
    grid_->setRows(rows);

    chkDost_ = new QCheckBox(QStringLiteral("Доставни цени и сума на стоките по доставни цени"), this);
    chkDost_->setObjectName(QStringLiteral("chkDost"));
    chkRetail_ = new QCheckBox(QStringLiteral("Сума на  стоките по цени III колона"), this);
    chkRetail_->setObjectName(QStringLiteral("chkRetail"));
    // The retail sum starts checked and the delivery prices unchecked, so updateColumns at the end
    // of the constructor hides Price, Val and Sum.
    chkRetail_->setChecked(true);
    // Only chkDost_ affects the columns; chkRetail_ is read only by footerLeft when printing.
    connect(chkDost_, &QCheckBox::toggled, this, &TfrmDostPrint::updateColumns);
    auto* columns = kit::makeButton(QStringLiteral("  Видими колони  "), "btnColumns", this);
    connect(columns, &QPushButton::clicked, this, [this] { grid_->setColumnChooserVisible(true); });
    auto* print = kit::makeButton(QStringLiteral("Печат"), "btnPrint", this);
    connect(print, &QPushButton::clicked, this, &TfrmDostPrint::btnPrintClick);
    auto* exit = kit::makeButton(QStringLiteral("Изход"), "btnExit", this);
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);

    auto* options = new QHBoxLayout;
    options->addWidget(chkDost_);
    options->addWidget(chkRetail_);
    options->addStretch();
    options->addWidget(columns);
    options->addWidget(print);
    options->addWidget(exit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_, 1);
    layout->addLayout(options);
    kit::Help::bindF1(this, QStringLiteral("prn_dost"));
    updateColumns();
}

// Shows or hides the delivery price, its currency and the sum together, following chkDost_.
void TfrmDostPrint::updateColumns() {
    for (const char* f : {"Price", "Val", "Sum"})
        grid_->setColumnVisible(QString::fromLatin1(f), chkDost_->isChecked());
}

// Two header lines: the shop, then the date with the supplier.
QStringList TfrmDostPrint::headerLines() const {
    return {QStringLiteral("Доставка за магазин ") + header_.shopName,
            header_.dateText + QStringLiteral(", доставчик ") + header_.supplierName};
}

// One footer line for each checked box; with both unchecked the footer is empty.
QString TfrmDostPrint::footerLeft() const {
    QStringList lines;
    if (chkDost_->isChecked()) lines << QStringLiteral("Суми по доставни цени: ") + totals_.delivery;
    if (chkRetail_->isChecked()) lines << QStringLiteral("Суми по цени III колона: ") + totals_.retail;
    return lines.join(QLatin1Char('\n'));
}

// Header and footer are built at the moment of printing, so they follow the current checkboxes.
// The page text is passed to printPreview exactly as written.
void TfrmDostPrint::btnPrintClick() {
    kit::GridPrintOptions p;
    p.headerLines = headerLines();
    p.footerLeft = footerLeft();
    p.footerRight = QStringLiteral("Стр. [Page #] от [Total Pages]");
    grid_->printPreview(p);
}

// ------------------------------------------------------------------ serial look-up

TfmListSN::TfmListSN(kit::AppContext& ctx, const QList<FoundSerial>& found, const QString& searched,
                     QWidget* parent)
    : QDialog(parent), ctx_(ctx) {
    // Lists the found serials grouped by article and shows the delivery of the current one
    // underneath.
    setObjectName(QStringLiteral("TfmListSN"));
    setWindowTitle(QStringLiteral("Справка доставки по сериен номер"));
    resize(640, 480);
    grid_ = new kit::Grid(this);
    grid_->setObjectName(QStringLiteral("grSN"));
    grid_->setColumns({{.field = QStringLiteral("SerNo"), .caption = QStringLiteral("Сериен номер")},
                       {.field = QStringLiteral("Artikul"), .caption = QStringLiteral("Артикул")},
                       {.field = QStringLiteral("Marka"), .caption = QStringLiteral("Марка")},
                       {.field = QStringLiteral("Model"), .caption = QStringLiteral("Модел")}});
    // The serial column is the key, so selectByKey below can find the searched serial.
    grid_->setKeyFields({QStringLiteral("SerNo")});
    QList<QVariantList> rows;
    for (const FoundSerial& f : found)
        rows << QVariantList{f.serNo, f.artikul, f.marka, f.model};
    grid_->setRows(rows);
    grid_->groupBy(QStringLiteral("Artikul"));
    // Every group is expanded so all serials are visible right away.
    grid_->expandAll();
    // If the searched text, trimmed, matches a serial exactly, that row is selected; otherwise the
    // first row is.
    if (!grid_->selectByKey({searched})) grid_->selectFirstRow();

    auto* details = new QFormLayout;
    // Each detail label is named, so detail() can find it by that name.
    const auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    lbDost_ = label("lbDost");
    lbPrice_ = label("lbPrice");
    lbShop_ = label("lbShop");
    lbDate_ = label("lbDate");
    details->addRow(QStringLiteral("Доставчик"), lbDost_);
    details->addRow(QStringLiteral("Доставна цена"), lbPrice_);
    details->addRow(QStringLiteral("За магазин"), lbShop_);
    details->addRow(QStringLiteral("Дата на доставка"), lbDate_);
    auto* exit = kit::makeButton(QStringLiteral("Изход"), "btnExit", this);
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);
    // Activating a row simply closes the dialog; nothing is returned to the caller.
    connect(grid_, &kit::Grid::rowActivated, this, &QDialog::accept);
    // Each change of the current row reloads its delivery from the database.
    connect(grid_, &kit::Grid::currentRowChanged, this, &TfmListSN::showDelivery);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_, 1);
    layout->addLayout(details);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(exit);
    layout->addLayout(buttons);
    // Fills the details for the row selected above, because the row was selected before this
    // connection was made.
    showDelivery();
}

// When there is no current serial, a read error, or no delivery found, all four labels are emptied
// together.
void TfmListSN::showDelivery() {
    const QString serial = grid_->currentValue(QStringLiteral("SerNo")).toString();
    std::optional<SerialDelivery> d;
    if (!serial.isEmpty()) {
        try {
            d = deliveryOfSerial(*ctx_.db, serial);
        } catch (const store::DbError& e) {
            kit::showDbError(this, e, kit::DbAction::Read);
        }
    }
    lbDost_->setText(d ? d->supplier : QString());
    lbPrice_->setText(d ? moneyText(d->price) + QLatin1Char(' ') + d->currency : QString());
    lbShop_->setText(d ? d->shop : QString());
    lbDate_->setText(d ? core::fmt::date(d->date) : QString());
}

// Reads a detail label by its object name; an unknown name gives an empty string.
QString TfmListSN::detail(const char* name) const {
    const auto* l = findChild<QLabel*>(QString::fromLatin1(name));
    return l ? l->text() : QString();
}

// Searches with the text exactly as given and trims it only for preselection. Returns true only
// when the dialog was shown; a read error or an empty result shows a message and returns false.
bool TfmListSN::open(kit::AppContext& ctx, const QString& text, QWidget* parent) {
    QList<FoundSerial> found;
    try {
        found = findReceivedSerials(*ctx.db, text);
    } catch (const store::DbError& e) {
        kit::showDbError(parent, e, kit::DbAction::Read);
        return false;
    }
    if (found.isEmpty()) {
        kit::Messages::show(parent, QStringLiteral("Съобщение"), sntext::kNoneFound, kit::Icon::Warning);
        return false;
    }
    TfmListSN w(ctx, found, text.trimmed(), parent);
    kit::Dialogs::run(w);
    return true;
}

} // namespace receipt
