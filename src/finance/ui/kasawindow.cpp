/*
 * A cash register window that lists one shop's Kasa rows over a date range, grouped by shop,
 * currency and date. Above the list it shows the shop's current balance in each currency. A clerk
 * records a withdrawal, deposit or transfer through a floating panel. Choosing a shop, from the
 * lookup or from a grid row, goes through shopChosen, which stores shopId_, recomputes the
 * balances and searches again. btnTransactClick opens the panel and takes the window out of
 * browsing. btnSaveClick validates the entry with checkMovement, asks for confirmation and posts
 * it with postCashMovement; the panel then closes and both the list and the balances reload. While
 * the panel is visible, closing is blocked and Esc cancels it.
 */
#include "finance/ui/kasawindow.h"

#include "core/clock.h"
#include "core/formats.h"
#include "finance/ledgers.h"
#include "kit/dberror.h"
#include "kit/grid/grid.h"
#include "kit/messages.h"
#include "kit/panels.h"
#include "kit/periodbar.h"
#include "store/currencies.h"
#include "store/database.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace finance {

namespace {

// The panel's kinds in CashKind order: the combo index is cast to CashKind and compared with
// CashKind::Transfer, so this list and the enum must stay aligned.
const char* const kKinds[] = {"Теглене от касата", "Внасяне в касата", "Трансфер към друг магазин"};

// The shop whose register a clerk without a shop of his own works with.
constexpr int kCentralWarehouse = 1;

} // namespace

// The shop lookup is built with placed false; buildUi puts its box into the balance group instead
// of the criteria row. The period criterion starts from yesterday.
TfrmKasa::TfrmKasa(kit::AppContext& ctx, QWidget* parent) : ReportWindow(ctx, parent) {
    using kit::ColumnType;
    // The clerk's shop filter narrows the shops to his shop; the window opens on his own shop,
    // or the central warehouse; on the first by name when it is not in the list (closed).
    kit::Criterion shops{
        .kind = kit::Criterion::Kind::Lookup,
        .key = QStringLiteral("cmbShops"),
        .items =
            [&ctx](store::Database& db) {
                // Only active shops that pass the session's shop filter are offered.
                kit::Criterion::Items items;
                for (const kit::ShopChoice& s : kit::activeShops(db, ctx.session.shopFilter, false))
                    items.append({s.id, s.name});
                return items;
            },
        .preferred =
            [&ctx] { return ctx.session.shopFilter > 0 ? ctx.session.shopFilter : kCentralWarehouse; },
        .minWidth = 200,
        .visibleItems = 12,
        .placed = false};
    // The list query takes three values in order: period start, period end and the chosen shop, so
    // it shows only that shop's rows. Within the groups, rows sort by Time and then Id, newest
    // first, which puts the latest transaction at the top.
    setUp(
        {.name = QStringLiteral("TfrmKasa"),
         .title = QStringLiteral("Наличности в каса"),
         .helpTopic = QStringLiteral("kasa"),
         .columns = {{.field = QStringLiteral("Shop"), .caption = QStringLiteral("Магазин")},
                     {.field = QStringLiteral("Val"), .caption = QStringLiteral("Валута")},
                     {.field = QStringLiteral("Date"),
                      .caption = QStringLiteral("Дата"),
                      .type = ColumnType::Date},
                     {.field = QStringLiteral("Time"),
                      .caption = QStringLiteral("Час"),
                      .type = ColumnType::Time,
                      .width = 160,
                      .format = QStringLiteral("HH:mm:ss"),
                      .groupable = false},
                     {.field = QStringLiteral("User"), .caption = QStringLiteral("Потребител"), .width = 180},
                     {.field = QStringLiteral("InSum"),
                      .caption = QStringLiteral("Внесени"),
                      .type = ColumnType::Money,
                      .width = 100,
                      .groupable = false},
                     {.field = QStringLiteral("OutSum"),
                      .caption = QStringLiteral("Изтеглени"),
                      .type = ColumnType::Money,
                      .width = 100,
                      .groupable = false},
                     {.field = QStringLiteral("Note"),
                      .caption = QStringLiteral("Забележка"),
                      .width = 300,
                      .groupable = false},
                     {.field = QStringLiteral("Id"),
                      .caption = QStringLiteral("Id"),
                      .type = ColumnType::Int,
                      .visible = false},
                     {.field = QStringLiteral("ShopID"),
                      .caption = QStringLiteral("ShopID"),
                      .type = ColumnType::Int,
                      .visible = false}},
         .keyFields = {QStringLiteral("Id")},
         .statusText =
             QStringLiteral("На най-горния ред в таблицата се вижда последната направена транзакция и "
                            "текущата наличност в касата"),
         .statusHint = QStringLiteral("  F1 - помощ  "),
         .criteria = {shops, kit::Criterion::period(QStringLiteral("period"), QStringLiteral("От дата"),
                                                    QStringLiteral("До дата"), kit::PeriodStart::Yesterday)},
         .criteriaPlace = kit::CriteriaPlace::ButtonRow,
         .searchCaption = QStringLiteral("Справка"),
         .searchName = QStringLiteral("btnSpr"),
         .statement =
             [](store::Database&, const kit::CriteriaValues& v) {
                 // Left joins keep a Kasa row even when its clerk, shop or currency row is
                 // missing; that name is then left empty.
                 return kit::Statement{
                     QStringLiteral(
                         "select k.{Id}, k.{Date}, k.{Time}, k.{InSum}, k.{OutSum}, k.{Note}, k.{ShopID}, "
                         "c.{Name} as {User}, s.{Name} as {Shop}, v.{Currency} as {Val} from {Kasa} k "
                         "left join {clerks} c on c.{ID} = k.{UserID} left join {Shops} s on s.{ID} = "
                         "k.{ShopID} "
                         "left join {Currency} v on v.{IDcur} = k.{ValID} "
                         "where k.{Date} >= ? and k.{Date} <= ? and k.{ShopID} = ?"),
                     {v.from(QStringLiteral("period")), v.to(QStringLiteral("period")),
                      v.id(QStringLiteral("cmbShops"))}};
             },
         .fitColumns = false,
         .groups = kit::GroupsAfterSearch::Expanded,
         .sortOnSearch = {{QStringLiteral("Time"), Qt::DescendingOrder},
                          {QStringLiteral("Id"), Qt::DescendingOrder}},
         .groupSummaries = {{.field = QStringLiteral("InSum"),
                             .format = QStringLiteral("Внесени : # ##0.00")},
                            {.field = QStringLiteral("OutSum"),
                             .format = QStringLiteral("Изтеглени # ##0.00")}},
         .gridName = QStringLiteral("grKasa"),
         .columnsButton = false,
         .exportButton = false,
         .gridCommands = false,
         .size = {900, 690},
         .minimumSize = {700, 550}});
    // buildUi must run first, because it creates EditNote_, PayType_ and the other panel widgets
    // used below.
    buildUi();

    EditNote_->clear();
    // A database error while loading currencies is shown by guarded instead of ending
    // construction. The kind is set to the first entry, and kindChanged shows the note or the
    // target shop to match.
    kit::guarded(this, [&] {
        loadCurrencies();
        PayType_->setCurrentIndex(0);
        kindChanged();
    });
    QComboBox* shopsBox = shopBox();
    // The transfer target list copies the shop lookup's entries, text and id, so both lists offer
    // the same shops.
    for (int i = 0; i < shopsBox->count(); ++i)
        cmbToShops_->addItem(shopsBox->itemText(i), shopsBox->itemData(i));
    // With no shop in the list nothing is loaded, and btnTransactClick later does nothing.
    if (shopsBox->count() > 0) shopChosen();
    // Connected after the first shopChosen, so only later changes of the lookup reload the
    // balances and the list.
    connect(this, &kit::ReportWindow::criterionChanged, this, [this](const QString& key) {
        if (key == QLatin1String("cmbShops")) shopChosen();
    });
}

// The shop lookup that setUp created for the cmbShops key.
QComboBox* TfrmKasa::shopBox() const {
    return lookupBox(QStringLiteral("cmbShops"));
}
// The period bar that setUp created for the period criterion.
kit::PeriodBar* TfrmKasa::period() const {
    return periodBar(QStringLiteral("period"));
}

void TfrmKasa::buildUi() {
    kit::Grid* g = grid();
    // Groups by shop, then currency, then date with the newest date first.
    g->setGrouping(
        {{QStringLiteral("Shop")}, {QStringLiteral("Val")}, {QStringLiteral("Date"), Qt::DescendingOrder}});
    g->action(kit::GridAction::ExpandSelection)->setText(QStringLiteral("Разгъване не селекция"));
    g->action(kit::GridAction::CollapseSelection)->setText(QStringLiteral("Свиване на селекция"));
    connect(g, &kit::Grid::currentRowChanged, this, [this](int row) {
        // A row of another shop (the list shows one) makes that shop the current one.
        if (row < 0 || isSearching()) return;
        const int shop = grid()->value(row, QStringLiteral("ShopID")).toInt();
        if (shop != shopId_) kit::selectById(shopBox(), shop);
    });

    // The group holds the shop lookup and the balance strip; setBrowsing enables or disables it as
    // a whole.
    top_ = new QGroupBox(QStringLiteral("Наличност в касата"), this);
    top_->setObjectName(QStringLiteral("gbBalance"));
    auto* topRow = new QHBoxLayout(top_);
    topRow->addWidget(shopBox());
    // balances_ has no layout; loadCurrencies places its boxes by hand.
    balances_ = new QWidget(top_);
    balances_->setObjectName(QStringLiteral("pBalances"));
    balances_->setMinimumHeight(24);
    topRow->addWidget(balances_, 1);
    top()->addWidget(top_);

    // "Транзакция" beside "Справка"; the warning runs under the bar, the window is too narrow
    // for one line.
    btnTransact_ = addButton(
        QStringLiteral("Транзакция"), "btnTransact", [this] { btnTransactClick(); },
        kit::ReportWindow::Side::Left);
    // The warning stays in place while the panel is open; setBrowsing only greys it out.
    warning_ = new QLabel(
        QStringLiteral(
            "ВНИМАНИЕ! Теглене или внасяне на пари в касата можете да направите само за  текущата дата"),
        this);
    warning_->setObjectName(QStringLiteral("lblWarning"));
    warning_->setStyleSheet(QStringLiteral("color: darkred;"));
    body()->insertWidget(0, warning_);

    // The transaction panel floats over the window, hidden until "Транзакция".
    const kit::FloatingPanel panel = kit::floatingPanel(this, "pTransact", QStringLiteral("Транзакция"));
    pTransact_ = panel.frame;
    panelTitle_ = panel.title;
    // The title's events go to eventFilter, which lets the clerk drag the panel by its title.
    panelTitle_->installEventFilter(this);
    QFormLayout* form = kit::panelForm(panel);
    PayType_ = new QComboBox(pTransact_);
    PayType_->setObjectName(QStringLiteral("PayType"));
    for (const char* k : kKinds)
        PayType_->addItem(QString::fromUtf8(k));
    connect(PayType_, &QComboBox::currentIndexChanged, this, &TfrmKasa::kindChanged);
    form->addRow(QStringLiteral("Вид на транзакцията"), PayType_);
    lblSum_ = new QLabel(QStringLiteral("Каса - "), pTransact_);
    lblSum_->setObjectName(QStringLiteral("lblSum"));
    EditSum_ = kit::moneyEdit(pTransact_, "EditSum");
    form->addRow(lblSum_, EditSum_);
    ValCombo_ = new QComboBox(pTransact_);
    ValCombo_->setObjectName(QStringLiteral("ValCombo"));
    form->addRow(QStringLiteral("Валута"), ValCombo_);
    lblNote_ = new QLabel(QStringLiteral("Забележка"), pTransact_);
    lblNote_->setObjectName(QStringLiteral("lblNote"));
    auto* noteCell = new QWidget(pTransact_);
    auto* noteRow = new QHBoxLayout(noteCell);
    noteRow->setContentsMargins(0, 0, 0, 0);
    EditNote_ = new QLineEdit(noteCell);
    EditNote_->setObjectName(QStringLiteral("EditNote"));
    // The note box accepts no more than the Kasa note width, so appendCash's cut never shortens a
    // typed note.
    EditNote_->setMaxLength(kCashNoteWidth);
    // Shares the note's row; kindChanged shows one of the two.
    cmbToShops_ = new QComboBox(noteCell);
    cmbToShops_->setObjectName(QStringLiteral("cmbToShops"));
    cmbToShops_->setMaxVisibleItems(12);
    // Choosing another target shop rechecks whether saving is allowed.
    connect(cmbToShops_, &QComboBox::currentIndexChanged, this, &TfrmKasa::updateSaveEnabled);
    noteRow->addWidget(EditNote_);
    noteRow->addWidget(cmbToShops_);
    form->addRow(lblNote_, noteCell);
    QPushButton* btnCancel = nullptr;
    std::tie(btnSave_, btnCancel) =
        kit::panelButtons(panel, QStringLiteral("Запис"), QStringLiteral("Отказ (Esc)"));
    connect(btnSave_, &QPushButton::clicked, this, &TfrmKasa::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmKasa::btnCancelClick);
    pTransact_->setFixedSize(420, 210);
}

QLineEdit* TfrmKasa::balanceBox(int currencyId) const {
    for (const Slot& s : slots_)
        if (s.currencyId == currencyId) return s.box;
    return nullptr;
}

void TfrmKasa::loadCurrencies() {
    // One slot per active currency (at most eight: the ledgers know eight currencies). A box
    // is 100 pixels wide, or as wide as a balance of tens of millions needs.
    const QList<store::CurrencyInfo> currencies = store::activeCurrencies(*ctx_.db);
    // Example: if the sample text measures 130 pixels the boxes are 142 wide; under 88 pixels the
    // 100-pixel floor holds.
    const int width =
        std::max(100, fontMetrics().horizontalAdvance(QStringLiteral("-99 999 999.99 WWW")) + 12);
    for (const store::CurrencyInfo& c : currencies) {
        if (slots_.size() == 8) break;
        auto* box = new QLineEdit(balances_);
        box->setObjectName(QStringLiteral("edBalance%1").arg(c.id));
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
        box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        box->setFixedWidth(width);
        // Box n sits at x = 2 + (width + 4) × n: with 142-pixel boxes the second starts at 148 and
        // the third at 294.
        box->move(2 + (width + 4) * int(slots_.size()), 0);
        box->setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; border: 1px solid gray; }")
                               .arg(palette().color(QPalette::ToolTipBase).name()));
        // Each slot pairs a currency with its box; the currency combo gets the same currencies in
        // the same order, keyed by id.
        slots_ << Slot{c.id, c.code, box};
        ValCombo_->addItem(c.code, c.id);
    }
}

void TfrmKasa::shopChosen() {
    // shopId_ feeds computeBalances, the transfer check and the saved movement, so it is set
    // before any of them runs.
    shopId_ = shopBox()->currentData().toInt();
    // A database error is shown by guarded, and the search still runs.
    kit::guarded(this, [&] { computeBalances(); });
    search();
}

void TfrmKasa::computeBalances() {
    // One query serves all currencies; each slot shows its currency's balance followed by its
    // code.
    const core::PerCurrency balance = cashBalances(*ctx_.db, shopId_);
    for (const Slot& s : slots_)
        s.box->setText(core::fmt::money(balance[s.currencyId]) + QLatin1Char(' ') + s.code);
}

void TfrmKasa::btnSprClick() {
    // The search button runs the same search a shop change does.
    search();
}

void TfrmKasa::setBrowsing(bool browsing) {
    // Browsing true enables the balances, buttons, warning and list and makes the search button
    // the default. False disables them while the panel is open, so Enter saves instead.
    top_->setEnabled(browsing);
    buttonRow()->setEnabled(browsing);
    warning_->setEnabled(browsing);
    grid()->setEnabled(browsing);
    searchButton()->setDefault(browsing);
    btnSave_->setDefault(!browsing);
}

void TfrmKasa::btnTransactClick() {
    // Without any shop there is no shopId_ to post for.
    if (shopBox()->count() == 0) return;
    lblSum_->setText(QStringLiteral("Каса - ") + shopBox()->currentText());
    setBrowsing(false);
    // Centred on the window; raise keeps it above the grid.
    pTransact_->move((width() - pTransact_->width()) / 2, (height() - pTransact_->height()) / 2);
    pTransact_->raise();
    pTransact_->show();
    // Every opening starts from a zero amount, the first kind, the first target shop and the first
    // currency, whatever the last entry left.
    EditSum_->setText(core::fmt::number(0, 2));
    PayType_->setCurrentIndex(0);
    kindChanged();
    cmbToShops_->setCurrentIndex(0);
    ValCombo_->setCurrentIndex(0);
    // Both dates go to today; the list keeps its rows until the next "Справка".
    period()->setPeriod(core::Clock::today(), core::Clock::today());
    // The search button is enabled only when the criteria now differ from those of the rows shown,
    // as they usually do once the period is set to today.
    searchButton()->setEnabled(criteriaValues() != shownCriteria());
    EditSum_->setFocus();
    EditSum_->selectAll();
}

void TfrmKasa::kindChanged() {
    // A transfer shows the target shop combo in place of the note.
    const bool transfer = PayType_->currentIndex() == int(CashKind::Transfer);
    EditNote_->setVisible(!transfer);
    cmbToShops_->setVisible(transfer);
    lblNote_->setText(transfer ? QStringLiteral("Към магазин") : QStringLiteral("Забележка"));
    updateSaveEnabled();
}

void TfrmKasa::updateSaveEnabled() {
    const bool transfer = PayType_->currentIndex() == int(CashKind::Transfer);
    // Saving is disabled only for a transfer whose target is the current shop; amount and note are
    // left to checkMovement.
    btnSave_->setEnabled(!transfer || cmbToShops_->currentData().toInt() != shopId_);
}

void TfrmKasa::btnSaveClick() {
    // Returns at once while saving is disabled, whatever called it.
    if (!btnSave_->isEnabled()) return;
    // An unparsable sum becomes 0 and is judged by checkMovement like any other amount; toShopId
    // is filled for every kind.
    const CashMovement m{.kind = CashKind(PayType_->currentIndex()),
                         .shopId = shopId_,
                         .toShopId = cmbToShops_->currentData().toInt(),
                         .currencyId = ValCombo_->currentData().toInt(),
                         .amount = core::fmt::parseMoney(EditSum_->text()).value_or(0.0),
                         .note = EditNote_->text(),
                         .userId = ctx_.session.userId};
    switch (checkMovement(m)) {
    case CashRefusal::Amount:
        kit::Messages::show(this, QStringLiteral("Съобщение"),
                            QStringLiteral("Моля въведете положително число"));
        EditSum_->setFocus();
        return;
    case CashRefusal::Note:
        kit::Messages::show(this, QStringLiteral("Съобщение"),
                            QStringLiteral("Моля въведете основание за транзакцията! "));
        EditNote_->setFocus();
        return;
    case CashRefusal::SameShop:
        // No message: the disabled Save button already shows the reason.
        return;
    case CashRefusal::None:
        break;
    }
    // Nothing is posted unless the clerk confirms; on No, focus goes back to the sum and the panel
    // keeps what was typed.
    if (!kit::Messages::ask(
            this, QStringLiteral("Транзакция"),
            QStringLiteral("ВНИМАНИЕ! След запис няма да можете да изтриете направената транзакция!\r\r"
                           "Желате ли да запишете въведените данни?"),
            kit::Button::Yes)) {
        EditSum_->setFocus();
        return;
    }
    try {
        postCashMovement(*ctx_.db, m);
    } catch (const store::DbError& e) {
        // The panel stays open with what the clerk typed.
        kit::showDbError(this, e);
        return;
    } catch (const store::Refusal& r) {
        if (r.field() != cashtext::kDateField) {
            // Any other refusal leaves the panel open so the entry can be corrected.
            kit::showRefusal(this, r);
            return;
        }
        // Nothing was recorded; the date cannot be mended from the panel, so it closes.
        kit::Messages::show(this, QStringLiteral("Грешка"), r.text(), kit::Icon::Error);
    }
    // Reached after a successful post and after a date refusal; the list and the balances reload
    // so the new row and totals show.
    closePanel();
    refresh();
    kit::guarded(this, [&] { computeBalances(); });
}

void TfrmKasa::closePanel() {
    pTransact_->hide();
    setBrowsing(true);
    // Only the note and the sum are cleared here; kind, currency and target are reset the next
    // time the panel opens.
    EditNote_->clear();
    EditSum_->setText(core::fmt::number(0, 2));
}

void TfrmKasa::btnCancelClick() {
    closePanel();
}

void TfrmKasa::btnPrintClick() {
    printReport();
}

QStringList TfrmKasa::printHeaderLines() const {
    // The period of the rows shown (the date boxes may have moved since).
    const QString period = QStringLiteral("period");
    return {QStringLiteral("Движение в касата"),
            QStringLiteral("От ") + core::fmt::date(shownCriteria().from(period)) + QStringLiteral(" до ") +
                core::fmt::date(shownCriteria().to(period))};
}

void TfrmKasa::closeEvent(QCloseEvent* e) {
    // No closing while a transaction is being entered.
    if (pTransact_->isVisible()) {
        // Ignoring the event keeps the window and the half-entered transaction open.
        e->ignore();
        return;
    }
    ReportWindow::closeEvent(e);
}

void TfrmKasa::reject() {
    if (pTransact_->isVisible()) {
        btnCancelClick(); // Esc
        return;
    }
    ReportWindow::reject();
}

bool TfrmKasa::eventFilter(QObject* watched, QEvent* event) {
    // dragPanel tracks the drag start in dragFrom_ and returns true for the events it consumed;
    // all others go to the base filter.
    if (watched == panelTitle_ && kit::dragPanel(pTransact_, event, dragFrom_)) return true;
    return ReportWindow::eventFilter(watched, event);
}

} // namespace finance
