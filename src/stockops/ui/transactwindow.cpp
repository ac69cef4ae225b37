#include "stockops/ui/transactwindow.h"

#include "core/clock.h"
#include "core/formats.h"
#include "core/money.h"
#include "kit/panels.h"
#include "finance/ui/nonpayedwindow.h"
#include "kit/dberror.h"
#include "kit/grid/grid.h"
#include "kit/help.h"
#include "kit/inputs.h"
#include "kit/messages.h"
#include "kit/periodbar.h"
#include "store/currencies.h"
#include "stockops/supplieraccount.h"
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
#include <QStatusBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace stockops {

using kit::makeButton;

TTransactForm::TTransactForm(kit::AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("TTransactForm"));
    setWindowTitle(QStringLiteral("Плащания към доставчици"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    buildUi();
    setMinimumSize(693, 495);
    resize(900, 600);
    period_->setPeriod(QDate(core::Clock::today().year(), core::Clock::today().month(), 1), core::Clock::today());
    kit::guarded(this, [&] { loadLists(); });
    supplierChosen();
}

TTransactForm::~TTransactForm() = default;

void TTransactForm::buildUi() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 0);

    top_ = new QWidget(this);
    auto* topRow = new QHBoxLayout(top_);
    topRow->setContentsMargins(0, 0, 0, 0);
    auto* supplierCol = new QVBoxLayout;
    lblDost_ = new QLabel(QStringLiteral("Избор на доставчик"), top_);
    cmbDost_ = new QComboBox(top_);
    cmbDost_->setObjectName(QStringLiteral("cmbDost"));
    cmbDost_->setMaxVisibleItems(20);
    cmbDost_->setMinimumWidth(200);
    supplierCol->addWidget(lblDost_);
    supplierCol->addWidget(cmbDost_);
    topRow->addLayout(supplierCol);
    chkPeriod_ = new QCheckBox(QStringLiteral("За период"), top_);
    chkPeriod_->setObjectName(QStringLiteral("chkPeriod"));
    chkPeriod_->setChecked(true);
    topRow->addWidget(chkPeriod_);
    period_ = new kit::PeriodBar(QStringLiteral("От"), QStringLiteral("до"), top_);
    period_->setMinimumWidth(period_->sizeHint().width());
    topRow->addWidget(period_);
    auto* btnPogas = kit::makeButton(QStringLiteral("  Погасяване  "), "btnPogas", top_);
    auto* menu = new QMenu(btnPogas);
    actNonPayed_ = menu->addAction(QStringLiteral("На неизплатени стоки"));
    actNonPayed_->setObjectName(QStringLiteral("mnNonPayed"));
    actTransact_ = menu->addAction(QStringLiteral("На финасови задължения"));
    actTransact_->setObjectName(QStringLiteral("mnTransact"));
    btnPogas->setMenu(menu);
    topRow->addWidget(btnPogas);
    topRow->addStretch(1);
    auto* btnPrint = kit::makeButton(QStringLiteral("Печат"), "btnPrint", top_);
    auto* btnExit = kit::makeButton(QStringLiteral("Изход"), "btnExit", top_);
    topRow->addWidget(btnPrint);
    topRow->addWidget(btnExit);
    root->addWidget(top_);
    connect(cmbDost_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) supplierChosen();
    });
    connect(chkPeriod_, &QCheckBox::toggled, this, [this](bool on) {
        period_->setEnabled(on);
        kit::guarded(this, [&] { refreshList(); });
    });
    connect(period_, &kit::PeriodBar::changed, this, [this] { kit::guarded(this, [&] { refreshList(); }); });
    connect(actNonPayed_, &QAction::triggered, this, &TTransactForm::btnNonPayedClick);
    connect(actTransact_, &QAction::triggered, this, &TTransactForm::btnTransactClick);
    connect(btnPrint, &QPushButton::clicked, this, &TTransactForm::btnPrintClick);
    connect(btnExit, &QPushButton::clicked, this, &TTransactForm::close);

    balances_ = new QGroupBox(QStringLiteral("Задължения към избрания доставчик"), this);
    balances_->setObjectName(QStringLiteral("gbBalances"));
    balances_->setMinimumHeight(46);
    root->addWidget(balances_);

    grid_ = new kit::Grid(this);
    grid_->setObjectName(QStringLiteral("grPayments"));
    grid_->setColumns({
        {.field = QStringLiteral("Val"), .caption = QStringLiteral("Валута")},
        {.field = QStringLiteral("Date"), .caption = QStringLiteral("Дата"), .type = kit::ColumnType::Date,
         .width = 120, .groupable = false},
        {.field = QStringLiteral("Time"), .caption = QStringLiteral("Час"), .type = kit::ColumnType::Time,
         .width = 80, .format = QStringLiteral("HH:mm:ss"), .groupable = false},
        {.field = QStringLiteral("Vzel"), .caption = QStringLiteral("Взети"), .type = kit::ColumnType::Money,
         .width = 100, .groupable = false, .color = QColor(0x80, 0, 0)},
        {.field = QStringLiteral("Dal"), .caption = QStringLiteral("Изплатени"), .type = kit::ColumnType::Money,
         .width = 100, .groupable = false, .color = QColor(0, 0x64, 0)},
        {.field = QStringLiteral("Note"), .caption = QStringLiteral("Забележка"), .width = 260, .groupable = false},
        {.field = QStringLiteral("Natr"), .caption = QStringLiteral("Задължения"), .type = kit::ColumnType::Money,
         .width = 110, .groupable = false, .color = QColor(0, 0, 0xff), .bold = true},
        {.field = QStringLiteral("ID"), .caption = QStringLiteral("ID"), .type = kit::ColumnType::Int, .visible = false,
         .groupable = false},
    });
    grid_->setKeyFields({QStringLiteral("ID")});
    grid_->groupBy(QStringLiteral("Val"));
    grid_->setGroupSummaries({{.field = QStringLiteral("Vzel"), .format = QStringLiteral("Взети # ##0.00")},
                              {.field = QStringLiteral("Dal"), .format = QStringLiteral("Изплатени # ##0.00")}});
    grid_->setGroupPanelVisible(true);
    grid_->action(kit::GridAction::ExpandSelection)->setText(QStringLiteral("Разгъване не селекция"));
    grid_->action(kit::GridAction::CollapseSelection)->setText(QStringLiteral("Свиване на селекция"));
    grid_->view()->installEventFilter(this);
    connect(grid_, &kit::Grid::rowActivated, this, [this] { btnTransactClick(); });
    root->addWidget(grid_, 1);

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    auto* statusText =
        new QLabel(QStringLiteral("При двукратно щракване с мишката в таблицата можете да направите плащане"), status);
    statusText->setObjectName(QStringLiteral("lblStatus"));
    status->addWidget(statusText, 1);
    status->addPermanentWidget(new QLabel(QStringLiteral("  F1 - помощ  "), status));
    root->addWidget(status);
    kit::Help::bindF1(this, QStringLiteral("pay_delivers"));

    // The movement panel floats over the window, hidden until a movement is started.
    const kit::FloatingPanel panel = kit::floatingPanel(this, "pTransact", QStringLiteral("Транзакция"));
    pTransact_ = panel.frame;
    panelTitle_ = panel.title;
    panelTitle_->installEventFilter(this);
    QFormLayout* form = kit::panelForm(panel);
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
    EditNote_->setMaxLength(store::Schema::table(QStringLiteral("Payments"))->field(QStringLiteral("Note"))->width);
    form->addRow(QStringLiteral("Забележка"), EditNote_);
    auto* shopText = new QLabel(QStringLiteral("Изберете магазина, от чиято каса ще бъде направена транзакцията"), pTransact_);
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
    pTransact_->setFixedSize(420, 270);
}

void TTransactForm::loadSuppliers() {
    filling_ = true;
    cmbDost_->clear();
    // Every supplier, active or not, by name; the box keeps each one's ID.
    for (const QVariantList& r :
         ctx_.db->valueRows(QStringLiteral("select {ID}, {Name} from {Delivers} order by {Name}, {ID}")).rows)
        cmbDost_->addItem(r.at(1).toString(), r.at(0).toInt());
    cmbDost_->setCurrentIndex(cmbDost_->count() > 0 ? 0 : -1);
    filling_ = false;
}

void TTransactForm::loadLists() {
    loadSuppliers();

    cmShops_->clear();
    for (const kit::ShopChoice& s : kit::activeShops(*ctx_.db, 0, true)) cmShops_->addItem(s.name, s.id);

    // One balance box per active currency (at most eight) inside the balance group.
    const QList<store::CurrencyInfo> currencies = store::activeCurrencies(*ctx_.db);
    for (const store::CurrencyInfo& c : currencies) {
        if (slots_.size() == 8) break;
        auto* box = new QLineEdit(balances_);
        box->setObjectName(QStringLiteral("edBalance%1").arg(c.id));
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
        box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        box->setGeometry(5 + 104 * int(slots_.size()), 16, 100, box->sizeHint().height());
        box->setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; border: 1px solid %2; }")
                               .arg(palette().color(QPalette::ToolTipBase).name(),
                                    palette().color(QPalette::Active, QPalette::Highlight).name()));
        box->show();
        slots_ << Slot{c.id, c.code, box};
        ValCombo_->addItem(c.code, c.id);
    }
}

bool TTransactForm::entering() const { return pTransact_ && !pTransact_->isHidden(); }

int TTransactForm::supplierId() const { return cmbDost_->currentIndex() < 0 ? 0 : cmbDost_->currentData().toInt(); }

QLineEdit* TTransactForm::balanceBox(int currencyId) const {
    for (const Slot& s : slots_)
        if (s.currencyId == currencyId) return s.box;
    return nullptr;
}

void TTransactForm::supplierChosen() {
    period_->setEnabled(chkPeriod_->isChecked());
    kit::guarded(this, [&] {
        refreshList();
        computeBalances();
    });
}

void TTransactForm::refreshList() {
    if (!ctx_.checkPath()) return;
    QString sql = QStringLiteral("select p.{ID}, p.{Date}, p.{Time}, p.{Vzel}, p.{Dal}, p.{Note}, p.{Natr}, "
                                 "c.{Currency} as {Val} from {Payments} p left join {Currency} c on c.{IDcur} = p.{ValID} "
                                 "where p.{DostID} = ?");
    QVariantList params{supplierId()};
    if (chkPeriod_->isChecked()) {
        sql += QStringLiteral(" and p.{Date} >= ? and p.{Date} <= ?");
        params << period_->from() << period_->to();
    }
    const auto read = ctx_.db->valueRows(sql + QStringLiteral(" order by p.{ID} desc"), params);
    grid_->setRows(read.fields, read.rows);
    // The columns keep their widths and grow where a text needs more: no amount is cut.
    QList<int> widths;
    for (const kit::GridColumn& c : grid_->columns()) widths << grid_->columnWidth(c.field);
    grid_->fitColumns();
    for (int i = 0; i < widths.size(); ++i) {
        const QString& field = grid_->columns().at(i).field;
        grid_->setColumnWidth(field, qMax(widths.at(i), grid_->columnWidth(field)));
    }
    grid_->clearSort();
    grid_->expandAll();
    if (grid_->rowCount() > 0) {
        grid_->selectFirstRow();
        grid_->view()->scrollToTop();
    }
}

void TTransactForm::computeBalances() {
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
    top_->setEnabled(browsing);
    grid_->setEnabled(browsing);
}

void TTransactForm::btnTransactClick() {
    if (entering() || !ctx_.checkPath()) return;
    if (cmbDost_->currentIndex() < 0) return;
    // The supplier accounts stay locked while the movement is entered; the lock goes with
    // this process if it dies.
    std::unique_ptr<store::TableWriteLock> lock;
    if (!kit::guarded(this, [&] { lock = store::TableWriteLock::tryAcquire(*ctx_.db, QStringLiteral("Payments")); }))
        return;
    if (!lock) {
        kit::Messages::show(this, QStringLiteral("Внимание"), accounttext::kPaymentsLocked, kit::Icon::Warning);
        return;
    }
    lock_ = std::move(lock);
    EditSum_->setText(core::fmt::number(0, 2));
    EditNote_->clear();
    pTransact_->move((width() - pTransact_->width()) / 2, (height() - pTransact_->height()) / 2);
    if (cmShops_->count() > 0) cmShops_->setCurrentIndex(0);
    if (ValCombo_->count() > 0) ValCombo_->setCurrentIndex(0);
    PayType_->setCurrentIndex(0);
    setBrowsing(false);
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
    const double amount = core::roundMoney(*typed);
    if (amount == 0.0) {
        kit::Messages::show(this, QStringLiteral("Грешка"), accounttext::kZero, kit::Icon::Error);
        backToAmount();
        return;
    }
    if (amount < 0.0 &&
        !kit::Messages::ask(this, QStringLiteral("Внимание"), accounttext::kNegative, kit::Button::Yes)) {
        backToAmount();
        return;
    }
    if (!kit::Messages::ask(this, QStringLiteral("Внимание"), accounttext::kConfirm, kit::Button::Yes)) {
        backToAmount();
        return;
    }
    if (!ctx_.checkPath()) return;
    const AccountMovement m{.kind = AccountKind(PayType_->currentIndex()),
                            .supplierId = supplierId(),
                            .currencyId = ValCombo_->currentData().toInt(),
                            .amount = amount,
                            .note = EditNote_->text(),
                            .shopId = cmShops_->currentData().toInt(),
                            .userId = ctx_.session.userId};
    try {
        postAccountMovement(*ctx_.db, m);
    } catch (const store::DbError& e) {
        // Nothing was written; the panel keeps what the clerk typed.
        kit::showDbError(this, e);
        return;
    } catch (const store::Refusal& refused) {
        kit::showRefusal(this, refused);
        if (refused.field() == accounttext::kSupplierField) {
            // Deleted on another workstation: the list of suppliers is read again.
            closePanel();
            kit::guarded(this, [&] { loadSuppliers(); });
            supplierChosen();
        } else if (refused.field() == accounttext::kShopField) {
            kit::guarded(this, [&] {
                const int shop = cmShops_->currentData().toInt();
                cmShops_->clear();
                for (const kit::ShopChoice& s : kit::activeShops(*ctx_.db, 0, true)) cmShops_->addItem(s.name, s.id);
                if (!kit::selectById(cmShops_, shop) && cmShops_->count() > 0) cmShops_->setCurrentIndex(0);
            });
        }
        return;
    }
    closePanel();
    kit::guarded(this, [&] {
        refreshList();
        computeBalances();
    });
}

void TTransactForm::closePanel() {
    pTransact_->hide();
    lock_.reset();
    setBrowsing(true);
    EditNote_->clear();
    EditSum_->setText(core::fmt::number(0, 2));
}

void TTransactForm::btnCancelClick() {
    if (!entering()) return;
    ctx_.checkPath();
    closePanel();
}

void TTransactForm::btnNonPayedClick() {
    if (entering() || cmbDost_->currentIndex() < 0) return;
    finance::TfmNonPayed::open(ctx_, supplierId(), cmbDost_->currentText(), this);
    kit::guarded(this, [&] {
        refreshList();
        computeBalances();
    });
}

QStringList TTransactForm::headerLines() const {
    return {QStringLiteral("Тарнзакции - ") + cmbDost_->currentText(),
            chkPeriod_->isChecked() ? QStringLiteral("От ") + core::fmt::date(period_->from()) + QStringLiteral(" до ") +
                                          core::fmt::date(period_->to())
                                    : QString()};
}

void TTransactForm::btnPrintClick() {
    if (grid_->rowCount() == 0) return;
    kit::GridPrintOptions p;
    p.headerLines = headerLines();
    p.footerRight = QStringLiteral("Стр. [Page #] от [Total Pages]");
    grid_->printPreview(p);
}

void TTransactForm::closeEvent(QCloseEvent* e) {
    // No closing while a movement is being entered.
    if (entering()) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void TTransactForm::reject() {
    if (entering()) {
        btnCancelClick(); // Esc
        return;
    }
    QDialog::reject();
}

bool TTransactForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == panelTitle_ && kit::dragPanel(pTransact_, event, dragFrom_)) return true;
    if (watched == grid_->view() && event->type() == QEvent::FocusOut) {
        // Leaving the grid: the currency groups keep their order, the rest their stored one.
        grid_->clearSort();
        grid_->expandAll();
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace stockops
