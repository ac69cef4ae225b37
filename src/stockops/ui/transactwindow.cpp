/*
 * A report window for one supplier's payment account: the supplier's movements newest first,
 * grouped by currency, with a strip of per-currency balances above the list and a floating panel
 * for entering a payment or a receipt. Choosing a supplier reads both the list and the balances
 * again; changing the period reads only the list. Starting a movement takes a write lock on the
 * payments table, disables the button row and the grid, and shows the panel. closePanel drops the
 * lock and restores browsing after a successful posting, after a refused supplier, or on cancel
 * and Esc. While the panel shows, closing the window is refused.
 */
#include "stockops/ui/transactwindow.h"

#include "core/clock.h"
#include "core/formats.h"
#include "core/money.h"
#include "finance/ui/nonpayedwindow.h"
#include "kit/dberror.h"
#include "kit/grid/grid.h"
#include "kit/help.h"
#include "kit/inputs.h"
#include "kit/messages.h"
#include "kit/panels.h"
#include "kit/periodbar.h"
#include "stockops/supplieraccount.h"
#include "store/currencies.h"
#include "store/database.h"
#include "store/locks.h"
#include "store/schema.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace stockops {

TTransactForm::TTransactForm(kit::AppContext& ctx, QWidget* parent) : ReportWindow(ctx, parent) {
    using kit::ColumnType;
    // Every supplier, active or not, by name; the box keeps each one's ID.
    kit::Criterion suppliers =
        kit::Criterion::lookup(QStringLiteral("cmbDost"), {},
                               QStringLiteral("select {ID}, {Name} from {Delivers} order by {Name}, {ID}"));
    // Left unplaced here: buildUi puts the box under its own label at the head of the button row.
    suppliers.minWidth = 200;
    suppliers.visibleItems = 20;
    suppliers.placed = false;
    kit::Criterion period =
        kit::Criterion::period(QStringLiteral("period"), QStringLiteral("От"), QStringLiteral("до"));
    period.switchCaption = QStringLiteral("За период");
    setUp(
        {.name = QStringLiteral("TTransactForm"),
         .title = QStringLiteral("Плащания към доставчици"),
         .helpTopic = QStringLiteral("pay_delivers"),
         .columns = {{.field = QStringLiteral("Val"), .caption = QStringLiteral("Валута")},
                     {.field = QStringLiteral("Date"),
                      .caption = QStringLiteral("Дата"),
                      .type = ColumnType::Date,
                      .width = 120,
                      .groupable = false},
                     {.field = QStringLiteral("Time"),
                      .caption = QStringLiteral("Час"),
                      .type = ColumnType::Time,
                      .width = 80,
                      .format = QStringLiteral("HH:mm:ss"),
                      .groupable = false},
                     {.field = QStringLiteral("Vzel"),
                      .caption = QStringLiteral("Взети"),
                      .type = ColumnType::Money,
                      .width = 100,
                      .groupable = false,
                      .color = QColor(0x80, 0, 0)},
                     {.field = QStringLiteral("Dal"),
                      .caption = QStringLiteral("Изплатени"),
                      .type = ColumnType::Money,
                      .width = 100,
                      .groupable = false,
                      .color = QColor(0, 0x64, 0)},
                     {.field = QStringLiteral("Note"),
                      .caption = QStringLiteral("Забележка"),
                      .width = 260,
                      .groupable = false},
                     {.field = QStringLiteral("Natr"),
                      .caption = QStringLiteral("Задължения"),
                      .type = ColumnType::Money,
                      .width = 110,
                      .groupable = false,
                      .color = QColor(0, 0, 0xff),
                      .bold = true},
                     {.field = QStringLiteral("ID"),
                      .caption = QStringLiteral("ID"),
                      .type = ColumnType::Int,
                      .visible = false,
                      .groupable = false}},
         .keyFields = {QStringLiteral("ID")},
         .statusText =
             QStringLiteral("При двукратно щракване с мишката в таблицата можете да направите плащане"),
         .statusHint = QStringLiteral("  F1 - помощ  "),
         .criteria = {suppliers, period},
         .criteriaPlace = kit::CriteriaPlace::ButtonRow,
         // The newest row first; without the period every row of the account.
         .statement =
             [](store::Database&, const kit::CriteriaValues& v) {
                 // The supplier's id is the only fixed parameter; search() never reaches this with
                 // no supplier chosen.
                 kit::Statement st{
                     QStringLiteral(
                         "select p.{ID}, p.{Date}, p.{Time}, p.{Vzel}, p.{Dal}, p.{Note}, p.{Natr}, "
                         "c.{Currency} as {Val} from {Payments} p left join {Currency} c on c.{IDcur} = "
                         "p.{ValID} where p.{DostID} = ?"),
                     {v.id(QStringLiteral("cmbDost"))}};
                 const QString period = QStringLiteral("period");
                 // The date filter is added only when the period's start is a valid date, and both
                 // bounds are inclusive.
                 if (v.from(period).isValid()) {
                     st.sql += QStringLiteral(" and p.{Date} >= ? and p.{Date} <= ?");
                     st.params << v.from(period) << v.to(period);
                 }
                 // Ordering is by ID, not by date and time, so the last posted movement comes
                 // first even if its date is earlier.
                 st.sql += QStringLiteral(" order by p.{ID} desc");
                 return st;
             },
         // Every change of the supplier or the period reads the list again: the focus stays.
         .focusAfterSearch = false,
         .fitColumns = false,
         .groupSummaries = {{.field = QStringLiteral("Vzel"), .format = QStringLiteral("Взети # ##0.00")},
                            {.field = QStringLiteral("Dal"), .format = QStringLiteral("Изплатени # ##0.00")}},
         .gridName = QStringLiteral("grPayments"),
         .columnsButton = false,
         .exportButton = false,
         .gridCommands = false,
         .size = {900, 600},
         .minimumSize = {693, 495},
         .maximizeBelow1024 = false});
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    buildUi();
    // A failed load leaves no shops, no balance boxes and no currencies to choose from.
    kit::guarded(this, [&] { loadLists(); });
    // The first reading of the list and the balances, for whatever supplier the box opened on.
    supplierChosen();
    supplierBox()->setFocus(); // the window opens on the supplier box
    // A new supplier changes both the list and the balances; any other criterion, here the period,
    // changes only the list.
    connect(this, &kit::ReportWindow::criterionChanged, this, [this](const QString& key) {
        if (key == QLatin1String("cmbDost"))
            supplierChosen();
        else
            search();
    });
}

TTransactForm::~TTransactForm() = default;

// The keys match the criteria given to setUp.
QComboBox* TTransactForm::supplierBox() const {
    return lookupBox(QStringLiteral("cmbDost"));
}
QCheckBox* TTransactForm::periodCheck() const {
    return periodSwitch(QStringLiteral("period"));
}
kit::PeriodBar* TTransactForm::period() const {
    return periodBar(QStringLiteral("period"));
}

void TTransactForm::buildUi() {
    // The supplier under its label, the period and "Погасяване" lead the buttons' row; every
    // change of them reads the list again, so the search button stays out of sight.
    auto* supplier = new QWidget(buttonRow());
    auto* supplierCol = new QVBoxLayout(supplier);
    supplierCol->setContentsMargins(0, 0, 0, 0);
    supplierCol->addWidget(new QLabel(QStringLiteral("Избор на доставчик"), supplier));
    supplierCol->addWidget(supplierBox());
    addToCriteriaBar(supplier);
    searchButton()->hide();
    searchButton()->setDefault(false); // no default button until a movement is entered
    periodCheck()->setObjectName(QStringLiteral("chkPeriod"));
    // The period bar never shrinks below its natural width, so both dates stay readable.
    period()->setMinimumWidth(period()->sizeHint().width());
    auto* btnPogas = kit::makeButton(QStringLiteral("  Погасяване  "), "btnPogas", buttonRow());
    auto* menu = new QMenu(btnPogas);
    actNonPayed_ = menu->addAction(QStringLiteral("На неизплатени стоки"));
    actNonPayed_->setObjectName(QStringLiteral("mnNonPayed"));
    actTransact_ = menu->addAction(QStringLiteral("На финасови задължения"));
    actTransact_->setObjectName(QStringLiteral("mnTransact"));
    btnPogas->setMenu(menu);
    addToButtonRow(btnPogas, Side::Left);
    connect(actNonPayed_, &QAction::triggered, this, &TTransactForm::btnNonPayedClick);
    connect(actTransact_, &QAction::triggered, this, &TTransactForm::btnTransactClick);

    balances_ = new QGroupBox(QStringLiteral("Задължения към избрания доставчик"), this);
    balances_->setObjectName(QStringLiteral("gbBalances"));
    balances_->setMinimumHeight(46);
    body()->insertWidget(0, balances_);

    kit::Grid* g = grid();
    // Rows are grouped by currency, and the group summaries total the taken and paid amounts per
    // currency.
    g->groupBy(QStringLiteral("Val"));
    g->action(kit::GridAction::ExpandSelection)->setText(QStringLiteral("Разгъване не селекция"));
    g->action(kit::GridAction::CollapseSelection)->setText(QStringLiteral("Свиване на селекция"));
    // The event filter watches the grid's view for focus-out.
    g->view()->installEventFilter(this);
    // Activating a row opens the movement panel, the same as the menu's "На финасови задължения".
    connect(g, &kit::Grid::rowActivated, this, [this] { btnTransactClick(); });

    // The movement panel floats over the window, hidden until a movement is started.
    const kit::FloatingPanel panel = kit::floatingPanel(this, "pTransact", QStringLiteral("Транзакция"));
    pTransact_ = panel.frame;
    panelTitle_ = panel.title;
    panelTitle_->installEventFilter(this);
    QFormLayout* form = kit::panelForm(panel);
    // The index order matters: save turns the index into AccountKind, so 0 is a payment and 1 a
    // receipt.
    PayType_ = new QComboBox(pTransact_);
    PayType_->setObjectName(QStringLiteral("PayType"));
    PayType_->addItems({QStringLiteral("Плащане"), QStringLiteral("Вземане")});
    form->addRow(QStringLiteral("Вид транзакция"), PayType_);
    EditSum_ = kit::moneyEdit(pTransact_, "EditSum");
    form->addRow(QStringLiteral("Сума"), EditSum_);
    ValCombo_ = new QComboBox(pTransact_);
    ValCombo_->setObjectName(QStringLiteral("ValCombo"));
    form->addRow(QStringLiteral("Валута"), ValCombo_);
    EditNote_ = new QLineEdit(pTransact_);
    EditNote_->setObjectName(QStringLiteral("EditNote"));
    // As wide as the account's note: a longer note is refused by the posting, never cut.
    EditNote_->setMaxLength(
        store::Schema::table(QStringLiteral("Payments"))->field(QStringLiteral("Note"))->width);
    form->addRow(QStringLiteral("Забележка"), EditNote_);
    auto* shopText = new QLabel(
        QStringLiteral("Изберете магазина, от чиято каса ще бъде направена транзакцията"), pTransact_);
    shopText->setWordWrap(true);
    form->addRow(shopText);
    cmShops_ = new QComboBox(pTransact_);
    cmShops_->setObjectName(QStringLiteral("cmShops"));
    cmShops_->setMaxVisibleItems(20);
    form->addRow(cmShops_);
    QPushButton* btnCancel = nullptr;
    std::tie(btnSave_, btnCancel) =
        kit::panelButtons(panel, QStringLiteral("Запис"), QStringLiteral("Отказ (Esc)"));
    connect(btnSave_, &QPushButton::clicked, this, &TTransactForm::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &TTransactForm::btnCancelClick);
    // A fixed size, so the panel is centred by its own width and height when it opens.
    pTransact_->setFixedSize(420, 270);
}

void TTransactForm::loadLists() {
    cmShops_->clear();
    for (const kit::ShopChoice& s : kit::activeShops(*ctx_.db, 0, true))
        cmShops_->addItem(s.name, s.id);

    // One balance box per active currency (at most eight) inside the balance group.
    const QList<store::CurrencyInfo> currencies = store::activeCurrencies(*ctx_.db);
    for (const store::CurrencyInfo& c : currencies) {
        // Currencies after the eighth get no balance box and no entry in ValCombo_, so no movement
        // can be posted in them.
        if (slots_.size() == 8) break;
        auto* box = new QLineEdit(balances_);
        box->setObjectName(QStringLiteral("edBalance%1").arg(c.id));
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
        box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // A first placement at 5 + 104 × slot; the third box starts at 213. computeBalances lays
        // the boxes out again to fit their text.
        box->setGeometry(5 + 104 * int(slots_.size()), 16, 100, box->sizeHint().height());
        // The colours come from the palette, so the boxes follow the style in use.
        box->setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; border: 1px solid %2; }")
                               .arg(palette().color(QPalette::ToolTipBase).name(),
                                    palette().color(QPalette::Active, QPalette::Highlight).name()));
        box->show();
        slots_ << Slot{c.id, c.code, box};
        ValCombo_->addItem(c.code, c.id);
    }
}

bool TTransactForm::entering() const {
    // False while the panel is missing or hidden. Every panel action and the close handlers depend
    // on this.
    return pTransact_ && !pTransact_->isHidden();
}

int TTransactForm::supplierId() const {
    // 0 stands for "no supplier" when the box is empty.
    return supplierBox()->currentIndex() < 0 ? 0 : supplierBox()->currentData().toInt();
}

QLineEdit* TTransactForm::balanceBox(int currencyId) const {
    for (const Slot& s : slots_)
        if (s.currencyId == currencyId) return s.box;
    // nullptr for a currency with no balance box, including any after the eighth.
    return nullptr;
}

void TTransactForm::supplierChosen() {
    search();
    // Only the balance read goes through guarded here; search reports its own failures.
    kit::guarded(this, [&] { computeBalances(); });
}

// Returns -1 when the path check fails, 0 with no supplier, otherwise the base search's row count.
int TTransactForm::search() {
    if (!ctx_.checkPath()) return -1;
    kit::Grid* g = grid();
    if (supplierBox()->currentIndex() < 0) {
        g->clearRows(); // no supplier left: no account to show
        return 0;
    }
    // The widths are saved before the base search, because fitColumns changes them.
    QList<int> widths;
    for (const kit::GridColumn& c : g->columns())
        widths << g->columnWidth(c.field);
    const int rows = ReportWindow::search();
    if (rows >= 0) {
        // The columns keep their widths and grow where a text needs more: no amount is cut.
        g->fitColumns();
        for (int i = 0; i < widths.size(); ++i) {
            const QString& field = g->columns().at(i).field;
            // A column saved at 100 that fits at 80 keeps 100; one that needs 130 grows to 130.
            g->setColumnWidth(field, qMax(widths.at(i), g->columnWidth(field)));
        }
        // Clearing the sort returns rows to the query's newest-first order inside each currency
        // group.
        g->clearSort();
        g->expandAll();
        if (rows > 0) {
            g->selectFirstRow();
            g->view()->scrollToTop();
        }
    }
    return rows;
}

void TTransactForm::computeBalances() {
    // The money text of each balance box is followed by its currency code.
    const core::PerCurrency owed = supplierBalances(*ctx_.db, supplierId());
    // Each box at least 100 pixels and as wide as its amount, the next one 4 pixels on.
    int x = 5;
    for (const Slot& s : slots_) {
        s.box->setText(core::fmt::money(owed[s.currencyId]) + QLatin1Char(' ') + s.code);
        const int width = qMax(100, kit::wholeTextWidth(s.box));
        s.box->setGeometry(x, 16, width, s.box->height());
        x += width + 4;
    }
    balances_->setMinimumWidth(x + 1);
}

void TTransactForm::setBrowsing(bool browsing) {
    // While a movement is entered, neither the supplier, the period, the menu nor the grid can be
    // used.
    buttonRow()->setEnabled(browsing);
    grid()->setEnabled(browsing);
}

void TTransactForm::btnTransactClick() {
    // Guarding on entering() stops a second panel and a second lock attempt.
    if (entering() || !ctx_.checkPath()) return;
    if (supplierBox()->currentIndex() < 0) return;
    // The supplier accounts stay locked while the movement is entered; the lock goes with
    // this process if it dies.
    std::unique_ptr<store::TableWriteLock> lock;
    // A null lock means another workstation holds the payments table; a thrown error returns
    // through guarded.
    if (!kit::guarded(
            this, [&] { lock = store::TableWriteLock::tryAcquire(*ctx_.db, QStringLiteral("Payments")); }))
        return;
    if (!lock) {
        kit::Messages::show(this, QStringLiteral("Внимание"), accounttext::kPaymentsLocked,
                            kit::Icon::Warning);
        return;
    }
    // The window keeps the lock until closePanel.
    lock_ = std::move(lock);
    // Each movement starts from a zero amount, an empty note, the first shop and currency, and the
    // first transaction kind.
    EditSum_->setText(core::fmt::number(0, 2));
    EditNote_->clear();
    // Centred in the window's current size.
    pTransact_->move((width() - pTransact_->width()) / 2, (height() - pTransact_->height()) / 2);
    if (cmShops_->count() > 0) cmShops_->setCurrentIndex(0);
    if (ValCombo_->count() > 0) ValCombo_->setCurrentIndex(0);
    PayType_->setCurrentIndex(0);
    setBrowsing(false);
    // Save becomes the default button, so Enter posts the movement from any field.
    btnSave_->setDefault(true);
    pTransact_->raise();
    pTransact_->show();
    PayType_->setFocus();
}

void TTransactForm::backToAmount() {
    EditSum_->setFocus();
    EditSum_->selectAll();
}

void TTransactForm::btnSaveClick() {
    if (!entering()) return;
    btnSave_->setFocus(); // the amount being typed is taken as it stands
    // With no shop to choose, nothing is posted and the panel stays open.
    if (cmShops_->currentIndex() < 0) {
        kit::Messages::show(this, QStringLiteral("Внимание"), accounttext::kNoShop, kit::Icon::Warning);
        cmShops_->setFocus();
        return;
    }
    const std::optional<double> typed = core::fmt::parseMoney(EditSum_->text());
    if (!typed) {
        kit::Messages::show(this, QStringLiteral("Грешка"), core::fmt::kBadNumber, kit::Icon::Error);
        backToAmount();
        return;
    }
    // The zero test uses the rounded amount, so a typed value that rounds to zero is refused.
    const double amount = core::roundMoney(*typed);
    if (amount == 0.0) {
        kit::Messages::show(this, QStringLiteral("Грешка"), accounttext::kZero, kit::Icon::Error);
        backToAmount();
        return;
    }
    // A negative amount needs its own confirmation before the general one; declining either one
    // goes back to the amount.
    if (amount < 0.0 &&
        !kit::Messages::ask(this, QStringLiteral("Внимание"), accounttext::kNegative, kit::Button::Yes)) {
        backToAmount();
        return;
    }
    if (!kit::Messages::ask(this, QStringLiteral("Внимание"), accounttext::kConfirm, kit::Button::Yes)) {
        backToAmount();
        return;
    }
    // The path is checked again, since the questions may have taken time.
    if (!ctx_.checkPath()) return;
    const AccountMovement m{.kind = AccountKind(PayType_->currentIndex()),
                            .supplierId = supplierId(),
                            .currencyId = ValCombo_->currentData().toInt(),
                            .amount = amount,
                            .note = EditNote_->text(),
                            .shopId = cmShops_->currentData().toInt(),
                            .userId = ctx_.session.userId};
    // The movement is written by postAccountMovement under the lock the panel holds.
    try {
        postAccountMovement(*ctx_.db, m);
    } catch (const store::DbError& e) {
        // Nothing was written; the panel keeps what the clerk typed.
        kit::showDbError(this, e);
        return;
    } catch (const store::Refusal& refused) {
        // The refusal is always shown first; only the supplier and shop cases change anything
        // further.
        kit::showRefusal(this, refused);
        if (refused.field() == accounttext::kSupplierField) {
            // Deleted on another workstation: the list of suppliers is read again.
            closePanel();
            kit::guarded(this, [&] { reloadLookup(QStringLiteral("cmbDost")); });
            supplierChosen();
        } else if (refused.field() == accounttext::kShopField) {
            // A refused shop keeps the panel open: the shop list is read again, keeping the chosen
            // shop if it is still listed, otherwise the first one.
            kit::guarded(this, [&] {
                const int shop = cmShops_->currentData().toInt();
                cmShops_->clear();
                for (const kit::ShopChoice& s : kit::activeShops(*ctx_.db, 0, true))
                    cmShops_->addItem(s.name, s.id);
                if (!kit::selectById(cmShops_, shop) && cmShops_->count() > 0) cmShops_->setCurrentIndex(0);
            });
        }
        return;
    }
    // After a successful posting, the panel closes and the list and balances are read again.
    closePanel();
    supplierChosen();
}

void TTransactForm::closePanel() {
    // Hidden first, so entering() is false for everything that follows.
    pTransact_->hide();
    // Releasing the unique_ptr frees the payments table for other workstations.
    lock_.reset();
    setBrowsing(true);
    EditNote_->clear();
    EditSum_->setText(core::fmt::number(0, 2));
}

void TTransactForm::btnCancelClick() {
    if (!entering()) return;
    // The path check's result is not used; the panel closes in any case.
    ctx_.checkPath();
    closePanel();
}

void TTransactForm::btnNonPayedClick() {
    // Unavailable while entering and with no supplier chosen.
    if (entering() || supplierBox()->currentIndex() < 0) return;
    finance::TfmNonPayed::open(ctx_, supplierId(), supplierBox()->currentText(), this);
    // The list and balances are read again after the non-paid goods window closes.
    supplierChosen();
}

QStringList TTransactForm::headerLines() const {
    // The second line is empty when the period switch is off.
    return {QStringLiteral("Тарнзакции - ") + supplierBox()->currentText(),
            periodCheck()->isChecked() ? QStringLiteral("От ") + core::fmt::date(period()->from()) +
                                             QStringLiteral(" до ") + core::fmt::date(period()->to())
                                       : QString()};
}

void TTransactForm::btnPrintClick() {
    printReport();
}

void TTransactForm::closeEvent(QCloseEvent* e) {
    // No closing while a movement is being entered.
    if (entering()) {
        // Closing is ignored while the panel is visible; the panel has to be saved or cancelled
        // first.
        e->ignore();
        return;
    }
    ReportWindow::closeEvent(e);
}

void TTransactForm::reject() {
    if (entering()) {
        // Esc while entering cancels the movement instead of closing the window.
        btnCancelClick(); // Esc
        return;
    }
    ReportWindow::reject();
}

bool TTransactForm::eventFilter(QObject* watched, QEvent* event) {
    // Drags on the panel title move the panel and are consumed.
    if (watched == panelTitle_ && kit::dragPanel(pTransact_, event, dragFrom_)) return true;
    // After the grid loses focus, any column sort set there is cleared and every group is expanded
    // again.
    if (watched == grid()->view() && event->type() == QEvent::FocusOut) {
        // Leaving the grid: the currency groups keep their order, the rest their stored one.
        grid()->clearSort();
        grid()->expandAll();
    }
    return ReportWindow::eventFilter(watched, event);
}

} // namespace stockops
