#include "finance/ui/kasawindow.h"

#include "core/clock.h"
#include "core/formats.h"
#include "finance/ledgers.h"
#include "finance/ui/financeui.h"
#include "kit/grid/grid.h"
#include "kit/help.h"
#include "kit/messages.h"
#include "kit/periodbar.h"
#include "masterdata/rates.h"
#include "kit/dberror.h"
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
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace finance {

namespace {

const char* const kKinds[] = {"Теглене от касата", "Внасяне в касата", "Трансфер към друг магазин"};

// The shop whose register a clerk without a shop of his own works with.
constexpr int kCentralWarehouse = 1;

} // namespace

TfrmKasa::TfrmKasa(kit::AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(&ctx) {
    setObjectName(QStringLiteral("TfrmKasa"));
    setWindowTitle(QStringLiteral("Наличности в каса"));
    buildUi();
    setMinimumSize(700, 550);
    const QScreen* screen = parent ? parent->screen() : this->screen();
    if (screen && screen->availableGeometry().width() < 1024) setWindowState(Qt::WindowMaximized);
    else resize(900, 690);

    period_->setPeriod(core::Clock::today().addDays(-1), core::Clock::today());
    EditNote_->clear();
    guardedRead(this, [&] {
        loadCurrencies();
        PayType_->setCurrentIndex(0);
        kindChanged();
        loadShops();
    });
}

void TfrmKasa::buildUi() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 0);

    top_ = new QGroupBox(QStringLiteral("Наличност в касата"), this);
    top_->setObjectName(QStringLiteral("gbBalance"));
    auto* topRow = new QHBoxLayout(top_);
    cmbShops_ = new QComboBox(top_);
    cmbShops_->setObjectName(QStringLiteral("cmbShops"));
    cmbShops_->setMaxVisibleItems(12);
    cmbShops_->setMinimumWidth(200);
    connect(cmbShops_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) shopChosen();
    });
    topRow->addWidget(cmbShops_);
    balances_ = new QWidget(top_);
    balances_->setObjectName(QStringLiteral("pBalances"));
    balances_->setMinimumHeight(24);
    topRow->addWidget(balances_, 1);
    root->addWidget(top_);

    // The period bar; the warning runs under it, the window is too narrow for one line.
    bar_ = new QWidget(this);
    auto* barRows = new QVBoxLayout(bar_);
    barRows->setContentsMargins(0, 0, 0, 0);
    barRows->setSpacing(2);
    auto* barRow = new QHBoxLayout;
    period_ = new kit::PeriodBar(QStringLiteral("От дата"), QStringLiteral("До дата"), bar_);
    barRow->addWidget(period_);
    btnSpr_ = makeButton(QStringLiteral("Справка"), "btnSpr", bar_);
    btnSpr_->setDefault(true);
    btnTransact_ = makeButton(QStringLiteral("Транзакция"), "btnTransact", bar_);
    barRow->addWidget(btnSpr_);
    barRow->addWidget(btnTransact_);
    barRow->addStretch(1);
    auto* btnPrint = makeButton(QStringLiteral("Печат"), "btnPrint", bar_);
    auto* btnExit = makeButton(QStringLiteral("Изход"), "btnExit", bar_);
    barRow->addWidget(btnPrint);
    barRow->addWidget(btnExit);
    barRows->addLayout(barRow);
    auto* warning = new QLabel(
        QStringLiteral("ВНИМАНИЕ! Теглене или внасяне на пари в касата можете да направите само за  текущата дата"), bar_);
    warning->setObjectName(QStringLiteral("lblWarning"));
    warning->setStyleSheet(QStringLiteral("color: darkred;"));
    barRows->addWidget(warning);
    root->addWidget(bar_);
    connect(period_, &kit::PeriodBar::changed, this, [this] { btnSpr_->setEnabled(true); });
    connect(btnSpr_, &QPushButton::clicked, this, &TfrmKasa::btnSprClick);
    connect(btnTransact_, &QPushButton::clicked, this, &TfrmKasa::btnTransactClick);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmKasa::btnPrintClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);

    grid_ = new kit::Grid(this);
    grid_->setObjectName(QStringLiteral("grKasa"));
    grid_->setColumns({
        {.field = QStringLiteral("Shop"), .caption = QStringLiteral("Магазин")},
        {.field = QStringLiteral("Val"), .caption = QStringLiteral("Валута")},
        {.field = QStringLiteral("Date"), .caption = QStringLiteral("Дата"), .type = kit::ColumnType::Date},
        {.field = QStringLiteral("Time"), .caption = QStringLiteral("Час"), .type = kit::ColumnType::Time,
         .width = 160, .format = QStringLiteral("HH:mm:ss"), .groupable = false},
        {.field = QStringLiteral("User"), .caption = QStringLiteral("Потребител"), .width = 180},
        {.field = QStringLiteral("InSum"), .caption = QStringLiteral("Внесени"), .type = kit::ColumnType::Money,
         .width = 100, .groupable = false},
        {.field = QStringLiteral("OutSum"), .caption = QStringLiteral("Изтеглени"), .type = kit::ColumnType::Money,
         .width = 100, .groupable = false},
        {.field = QStringLiteral("Note"), .caption = QStringLiteral("Забележка"), .width = 300, .groupable = false},
        {.field = QStringLiteral("Id"), .caption = QStringLiteral("Id"), .type = kit::ColumnType::Int, .visible = false},
        {.field = QStringLiteral("ShopID"), .caption = QStringLiteral("ShopID"), .type = kit::ColumnType::Int,
         .visible = false},
    });
    grid_->setKeyFields({QStringLiteral("Id")});
    grid_->setGrouping({{QStringLiteral("Shop")},
                        {QStringLiteral("Val")},
                        {QStringLiteral("Date"), Qt::DescendingOrder}});
    grid_->setGroupSummaries({{.field = QStringLiteral("InSum"), .format = QStringLiteral("Внесени : # ##0.00")},
                              {.field = QStringLiteral("OutSum"), .format = QStringLiteral("Изтеглени # ##0.00")}});
    grid_->setGroupPanelVisible(true);
    grid_->action(kit::GridAction::ExpandSelection)->setText(QStringLiteral("Разгъване не селекция"));
    grid_->action(kit::GridAction::CollapseSelection)->setText(QStringLiteral("Свиване на селекция"));
    connect(grid_, &kit::Grid::currentRowChanged, this, [this](int row) {
        // A row of another shop (the list shows one) makes that shop the current one.
        if (row < 0 || filling_) return;
        const int shop = grid_->value(row, QStringLiteral("ShopID")).toInt();
        if (shop != shopId_) selectById(cmbShops_, shop);
    });
    root->addWidget(grid_, 1);

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    auto* statusText = new QLabel(
        QStringLiteral("На най-горния ред в таблицата се вижда последната направена транзакция и текущата наличност в касата"),
        status);
    statusText->setObjectName(QStringLiteral("lblStatus"));
    status->addWidget(statusText, 1);
    status->addPermanentWidget(new QLabel(QStringLiteral("  F1 - помощ  "), status));
    root->addWidget(status);
    kit::Help::bindF1(this, QStringLiteral("kasa"));

    // The transaction panel floats over the window, hidden until "Транзакция".
    const FloatingPanel panel = floatingPanel(this, "pTransact", QStringLiteral("Транзакция"));
    pTransact_ = panel.frame;
    panelTitle_ = panel.title;
    panelTitle_->installEventFilter(this);
    QFormLayout* form = panelForm(panel);
    PayType_ = new QComboBox(pTransact_);
    PayType_->setObjectName(QStringLiteral("PayType"));
    for (const char* k : kKinds) PayType_->addItem(QString::fromUtf8(k));
    connect(PayType_, &QComboBox::currentIndexChanged, this, &TfrmKasa::kindChanged);
    form->addRow(QStringLiteral("Вид на транзакцията"), PayType_);
    lblSum_ = new QLabel(QStringLiteral("Каса - "), pTransact_);
    lblSum_->setObjectName(QStringLiteral("lblSum"));
    EditSum_ = moneyEdit(pTransact_, "EditSum");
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
    EditNote_->setMaxLength(kCashNoteWidth);
    cmbToShops_ = new QComboBox(noteCell);
    cmbToShops_->setObjectName(QStringLiteral("cmbToShops"));
    cmbToShops_->setMaxVisibleItems(12);
    connect(cmbToShops_, &QComboBox::currentIndexChanged, this, &TfrmKasa::updateSaveEnabled);
    noteRow->addWidget(EditNote_);
    noteRow->addWidget(cmbToShops_);
    form->addRow(lblNote_, noteCell);
    QPushButton* btnCancel = nullptr;
    std::tie(btnSave_, btnCancel) = panelButtons(panel, QStringLiteral("Запис"), QStringLiteral("Отказ (Esc)"));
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
    const QList<masterdata::CurrencyInfo> currencies = masterdata::activeCurrencies(*ctx_->db);
    const int width = std::max(100, fontMetrics().horizontalAdvance(QStringLiteral("-99 999 999.99 WWW")) + 12);
    for (const masterdata::CurrencyInfo& c : currencies) {
        if (slots_.size() == 8) break;
        auto* box = new QLineEdit(balances_);
        box->setObjectName(QStringLiteral("edBalance%1").arg(c.id));
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
        box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        box->setFixedWidth(width);
        box->move(2 + (width + 4) * int(slots_.size()), 0);
        box->setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; border: 1px solid gray; }")
                               .arg(palette().color(QPalette::ToolTipBase).name()));
        slots_ << Slot{c.id, c.code, box};
        ValCombo_->addItem(c.code, c.id);
    }
}

void TfrmKasa::loadShops() {
    // The clerk's shop filter narrows the list to his shop.
    const QList<ShopChoice> shops = activeShops(*ctx_->db, ctx_->session.shopFilter, false);
    filling_ = true;
    cmbShops_->clear();
    cmbToShops_->clear();
    for (const ShopChoice& s : shops) {
        cmbShops_->addItem(s.name, s.id);
        cmbToShops_->addItem(s.name, s.id);
    }
    filling_ = false;
    if (!shops.isEmpty()) {
        // The clerk's own shop, or the central warehouse; the first by name when it is not
        // in the list (closed).
        const int own = ctx_->session.shopFilter > 0 ? ctx_->session.shopFilter : kCentralWarehouse;
        cmbShops_->setCurrentIndex(std::max(0, cmbShops_->findData(own)));
        shopChosen();
    }
}

void TfrmKasa::shopChosen() {
    shopId_ = cmbShops_->currentData().toInt();
    guardedRead(this, [&] {
        computeBalances();
        showList(period_->from(), period_->to());
    });
    btnSpr_->setEnabled(false);
}

void TfrmKasa::computeBalances() {
    const std::array<double, 9> balance = cashBalances(*ctx_->db, shopId_);
    for (const Slot& s : slots_) s.box->setText(core::fmt::money(balance[s.currencyId]) + QLatin1Char(' ') + s.code);
}

void TfrmKasa::showList(const QDate& from, const QDate& to) {
    shownFrom_ = from;
    shownTo_ = to;
    filling_ = true;
    grid_->setRecords(ctx_->db->rows(
        QStringLiteral("select k.{Id}, k.{Date}, k.{Time}, k.{InSum}, k.{OutSum}, k.{Note}, k.{ShopID}, "
                       "c.{Name} as {User}, s.{Name} as {Shop}, v.{Currency} as {Val} from {Kasa} k "
                       "left join {clerks} c on c.{ID} = k.{UserID} left join {Shops} s on s.{ID} = k.{ShopID} "
                       "left join {Currency} v on v.{IDcur} = k.{ValID} "
                       "where k.{Date} >= ? and k.{Date} <= ? and k.{ShopID} = ?"),
        {from, to, shopId_}));
    grid_->setSort({{QStringLiteral("Time"), Qt::DescendingOrder}, {QStringLiteral("Id"), Qt::DescendingOrder}});
    if (grid_->rowCount() > 0) {
        grid_->expandAll();
        grid_->selectFirstRow();
        grid_->view()->scrollToTop(); // the groups above the first row stay in sight
    }
    filling_ = false;
}

void TfrmKasa::btnSprClick() {
    guardedRead(this, [&] { showList(period_->from(), period_->to()); });
    btnSpr_->setEnabled(false);
}

void TfrmKasa::setBrowsing(bool browsing) {
    top_->setEnabled(browsing);
    bar_->setEnabled(browsing);
    grid_->setEnabled(browsing);
    btnSpr_->setDefault(browsing);
    btnSave_->setDefault(!browsing);
}

void TfrmKasa::btnTransactClick() {
    if (cmbShops_->count() == 0) return;
    lblSum_->setText(QStringLiteral("Каса - ") + cmbShops_->currentText());
    setBrowsing(false);
    pTransact_->move((width() - pTransact_->width()) / 2, (height() - pTransact_->height()) / 2);
    pTransact_->raise();
    pTransact_->show();
    EditSum_->setText(core::fmt::number(0, 2));
    PayType_->setCurrentIndex(0);
    kindChanged();
    cmbToShops_->setCurrentIndex(0);
    ValCombo_->setCurrentIndex(0);
    // Both dates go to today; the list keeps its rows until the next "Справка".
    period_->setPeriod(core::Clock::today(), core::Clock::today());
    btnSpr_->setEnabled(period_->from() != shownFrom_ || period_->to() != shownTo_);
    EditSum_->setFocus();
    EditSum_->selectAll();
}

void TfrmKasa::kindChanged() {
    const bool transfer = PayType_->currentIndex() == int(CashKind::Transfer);
    EditNote_->setVisible(!transfer);
    cmbToShops_->setVisible(transfer);
    lblNote_->setText(transfer ? QStringLiteral("Към магазин") : QStringLiteral("Забележка"));
    updateSaveEnabled();
}

void TfrmKasa::updateSaveEnabled() {
    const bool transfer = PayType_->currentIndex() == int(CashKind::Transfer);
    btnSave_->setEnabled(!transfer || cmbToShops_->currentData().toInt() != shopId_);
}

void TfrmKasa::btnSaveClick() {
    if (!btnSave_->isEnabled()) return;
    const CashMovement m{.kind = CashKind(PayType_->currentIndex()),
                         .shopId = shopId_,
                         .toShopId = cmbToShops_->currentData().toInt(),
                         .currencyId = ValCombo_->currentData().toInt(),
                         .amount = core::fmt::parseMoney(EditSum_->text()).value_or(0.0),
                         .note = EditNote_->text(),
                         .userId = ctx_->session.userId};
    switch (checkMovement(m)) {
    case CashRefusal::Amount:
        kit::Messages::show(this, QStringLiteral("Съобщение"), QStringLiteral("Моля въведете положително число"));
        EditSum_->setFocus();
        return;
    case CashRefusal::Note:
        kit::Messages::show(this, QStringLiteral("Съобщение"), QStringLiteral("Моля въведете основание за транзакцията! "));
        EditNote_->setFocus();
        return;
    case CashRefusal::SameShop:
        return;
    case CashRefusal::None:
        break;
    }
    if (!kit::Messages::ask(this, QStringLiteral("Транзакция"),
                            QStringLiteral("ВНИМАНИЕ! След запис няма да можете да изтриете направената транзакция!\r\r"
                                           "Желате ли да запишете въведените данни?"), kit::Button::Yes)) {
        EditSum_->setFocus();
        return;
    }
    CashPostStatus status;
    try {
        status = postCashMovement(*ctx_->db, m);
    } catch (const store::DbError& e) {
        // The panel stays open with what the clerk typed.
        kit::showDbError(this, e);
        return;
    } catch (const store::Refusal& r) {
        kit::showRefusal(this, r);
        return;
    }
    if (status == CashPostStatus::DateGuard)
        kit::Messages::show(this, QStringLiteral("Грешка"),
                            QStringLiteral("Днешната дата е предишна спрямо датата на последния запис в базата данни!!\r"
                                           "Моля не си играйте да променяте датите, това ще доведе до грешки!"),
                            kit::Icon::Error);
    closePanel();
    guardedRead(this, [&] {
        showList(shownFrom_, shownTo_);
        computeBalances();
    });
}

void TfrmKasa::closePanel() {
    pTransact_->hide();
    setBrowsing(true);
    EditNote_->clear();
    EditSum_->setText(core::fmt::number(0, 2));
}

void TfrmKasa::btnCancelClick() { closePanel(); }

void TfrmKasa::btnPrintClick() {
    if (grid_->rowCount() == 0) return;
    kit::GridPrintOptions p;
    // The period of the rows shown (the date boxes may have moved since).
    p.headerLines = {QStringLiteral("Движение в касата"),
                     QStringLiteral("От ") + core::fmt::date(shownFrom_) + QStringLiteral(" до ") + core::fmt::date(shownTo_)};
    p.footerRight = QStringLiteral("Стр. [Page #] от [Total Pages]");
    grid_->printPreview(p);
}

void TfrmKasa::closeEvent(QCloseEvent* e) {
    // No closing while a transaction is being entered.
    if (pTransact_->isVisible()) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void TfrmKasa::reject() {
    if (pTransact_->isVisible()) {
        btnCancelClick(); // Esc
        return;
    }
    QDialog::reject();
}

bool TfrmKasa::eventFilter(QObject* watched, QEvent* event) {
    if (watched == panelTitle_ && dragPanel(pTransact_, event, dragFrom_)) return true;
    return QDialog::eventFilter(watched, event);
}

} // namespace finance
