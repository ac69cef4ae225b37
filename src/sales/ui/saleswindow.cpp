/*
 * Runs the sales window of the selling shop: a stock list to pick from, a basket of lines, a
 * floating panel where one line is entered, and buttons that post the sale or print its documents.
 * btnSalesClick checks that there are models and stock, asks for a date and takes the shop lock
 * before building the window, and the window holds that lock for its whole life. A line starts in
 * btnSaleClick, which fills line_ and opens the panel; while entering_ is set the main area is
 * disabled and most actions return at once, until btnSaveClick or btnCancelClick closes the panel.
 * Saving appends line_ to basket_ and takes its serial out of serials_, deleting hands the line
 * back to serials_, and btnEndClick posts the whole basket through closeSale.
 */
#include "sales/ui/saleswindow.h"

#include "core/formats.h"
#include "core/money.h"
#include "invoices/ui/outfactwindows.h"
#include "kit/dberror.h"
#include "kit/dialogs.h"
#include "kit/docclose.h"
#include "kit/grid/grid.h"
#include "kit/grid/gridfind.h"
#include "kit/help.h"
#include "kit/izbdatewindow.h"
#include "kit/listwindow.h"
#include "kit/messages.h"
#include "kit/progress.h"
#include "kit/scanner/scandispatch.h"
#include "kit/scanner/typedcodes.h"
#include "masterdata/ui/partnerswindows.h"
#include "sales/closing.h"
#include "sales/documents.h"
#include "sales/ui/docwindows.h"
#include "store/currencies.h"
#include "store/database.h"
#include "warranty/ui/warrcardwindow.h"
#include "warranty/warranties.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

namespace sales {

namespace {

// Makes a right-aligned edit whose validator accepts only text that matches pattern; an empty box
// always matches these patterns.
QLineEdit* numberBox(const char* name, const QString& pattern, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setAlignment(Qt::AlignRight);
    // No minus sign: prices, counts and discounts are typed as positive numbers.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), e));
    return e;
}

const QString kMoneyPattern = QStringLiteral("[0-9]{0,10}([.,][0-9]{0,2})?");

// When parseNumber gives no value, 0 is used, so the callers never see an empty result.
double valueOf(const QLineEdit* e) {
    return core::fmt::parseNumber(e->text()).value_or(0.0);
}

QString currencyName(int id) {
    return core::currencyCode(id);
}

// Sums the basket per currency id and formats the sums side by side, so lines in two currencies
// give two amounts and are never converted into one total.
QString basketTotal(const Basket& basket) {
    core::PerCurrency sums;
    for (const BasketLine& l : basket.lines())
        sums.add(l.valId, l.sum);
    return core::fmt::moneyPerCurrency(sums);
}

} // namespace

// ------------------------------------------------------------------ opening

bool TfrmSales::btnSalesClick(kit::AppContext& ctx, QWidget* parent, int screenWidth) {
    // Each early return means the window was not opened; the function returns true only after the
    // window has run.
    if (!ctx.checkPath()) return false;
    try {
        if (!hasModels(*ctx.db)) {
            kit::Messages::show(parent, QStringLiteral("Внимание"), saletext::kNoModels, kit::Icon::Warning);
            return false;
        }
    } catch (const store::DbError& e) {
        kit::showDbError(parent, e, kit::DbAction::Read);
        return false;
    }
    const std::optional<QDate> date = kit::TIzbDate::choose(ctx, parent);
    if (!date) return false;
    std::unique_ptr<store::ShopLockGuard> lock;
    try {
        // With no stock rows for the selling shop there is nothing to sell, so the window is not
        // opened and no lock is taken.
        if (ctx.db->scalar(QStringLiteral("select count(*) from {Stocks} where {IDshop} = ?"), {kSellingShop})
                .toInt() == 0) {
            kit::Messages::show(parent, QStringLiteral("Съобщение"), saletext::kNoStock, kit::Icon::Warning);
            return false;
        }
        // The guard is made inside the try, so a database error while locking is shown like an
        // error in the count; whether the lock was actually taken is checked afterwards.
        lock = std::make_unique<store::ShopLockGuard>(*ctx.db, kSellingShop);
    } catch (const store::DbError& e) {
        kit::showDbError(parent, e);
        return false;
    }
    // When the lock is held elsewhere, the sale is refused and the guard is destroyed on return.
    if (!lock->acquired()) {
        kit::Messages::show(parent, QStringLiteral("Внимание"), saletext::kShopLocked, kit::Icon::Warning);
        return false;
    }
    // The wait message stays up while the constructor loads the stock, the serials and the rates,
    // and is hidden once the window is built.
    kit::TfmMess& wait = kit::TfmMess::instance();
    wait.setText(QString::fromUtf8(kit::TfmMess::kDefaultText));
    wait.showOver(parent);
    // The lock moves into the window and lasts until the window is destroyed, when this function
    // returns.
    TfrmSales w(ctx, *date, std::move(lock), parent);
    wait.hide();
    const QWidget* main = parent ? parent->window() : nullptr;
    // On screens at least 1024 wide the window sits at the main window's left edge, 980 wide and
    // as tall as the main window; on smaller screens, or with no parent, it is maximized.
    if (main && screenWidth >= 1024)
        w.setGeometry(main->geometry().left(), main->geometry().top(), 980, main->geometry().height());
    else
        w.setWindowState(Qt::WindowMaximized);
    kit::Dialogs::run(w);
    return true;
}

TfrmSales::TfrmSales(kit::AppContext& ctx, const QDate& date, std::unique_ptr<store::ShopLockGuard> lock,
                     QWidget* parent)
    : QDialog(parent), ctx_(ctx), date_(date), lock_(std::move(lock)) {
    setObjectName(QStringLiteral("TfrmSales"));
    setWindowTitle(QStringLiteral("Продажби"));

    auto* shop = new QLabel(saletext::kCentralShop, this);
    shop->setObjectName(QStringLiteral("lbShop"));
    lbDate_ = new QLabel(QStringLiteral("Продажба от дата: ") + core::fmt::date(date_), this);
    lbDate_->setObjectName(QStringLiteral("lbDate"));
    QFont bold = shop->font();
    bold.setBold(true);
    shop->setFont(bold);
    lbDate_->setFont(bold);
    auto* head = new QHBoxLayout;
    head->addWidget(shop);
    head->addStretch();
    head->addWidget(lbDate_);

    using kit::ColumnType;
    // The barcode option decides whether the code column shows in both grids.
    const bool codes = ctx_.options.barcode;
    // The stock to choose from.
    auto* stockBox = new QGroupBox(QStringLiteral("Избор на стока за продажба"), this);
    stockBox->setObjectName(QStringLiteral("gbStock"));
    grStock_ = new kit::Grid(stockBox);
    grStock_->setObjectName(QStringLiteral("grStock"));
    grStock_->setColumns({
        {.field = QStringLiteral("Barkod"), .caption = QStringLiteral("Код на стока"), .visible = codes},
        {.field = QStringLiteral("Art"), .caption = QStringLiteral("Артикул")},
        {.field = QStringLiteral("Marka"), .caption = QStringLiteral("Марка")},
        {.field = QStringLiteral("Model"), .caption = QStringLiteral("Модел")},
        {.field = QStringLiteral("Count"), .caption = QStringLiteral("Брой"), .type = ColumnType::Int},
        {.field = QStringLiteral("IDmodel"),
         .caption = QStringLiteral("ID"),
         .type = ColumnType::Int,
         .visible = false},
    });
    // IDmodel is the key that currentStock reads and selectStock selects by.
    grStock_->setKeyFields({QStringLiteral("IDmodel")});
    grStock_->groupBy(QStringLiteral("Art"));
    grStock_->setSort({{QStringLiteral("Marka")}, {QStringLiteral("Model")}});
    grStock_->setLayoutName(QStringLiteral("Sales"));
    grStock_->markDefaultLayout();
    grStock_->restoreLayoutOrDefaults();
    grStock_->setSaveLayoutOnClose(true);
    grStock_->action(kit::GridAction::ExpandSelection)
        ->setText(QStringLiteral("Разгъване сeлекция")); // Latin e
    grStock_->action(kit::GridAction::CollapseSelection)->setText(QStringLiteral("Свиване селекция"));
    lbPrice3_ = new QLabel(stockBox);
    lbPrice3_->setObjectName(QStringLiteral("lbPrice3"));
    lbPrice1_ = new QLabel(stockBox);
    lbPrice1_->setObjectName(QStringLiteral("lbPrice1"));
    lbPrice2_ = new QLabel(stockBox);
    lbPrice2_->setObjectName(QStringLiteral("lbPrice2"));
    lbVal_ = new QLabel(stockBox);
    lbVal_->setObjectName(QStringLiteral("lbVal"));
    auto* prices = new QGridLayout;
    prices->addWidget(new QLabel(QStringLiteral("Крайна цена"), stockBox), 0, 0);
    prices->addWidget(lbPrice3_, 0, 1);
    prices->addWidget(new QLabel(QStringLiteral("Цена 1"), stockBox), 1, 0);
    prices->addWidget(lbPrice1_, 1, 1);
    prices->addWidget(new QLabel(QStringLiteral("Цена 2"), stockBox), 2, 0);
    prices->addWidget(lbPrice2_, 2, 1);
    prices->addWidget(new QLabel(QStringLiteral("Валута"), stockBox), 3, 0);
    prices->addWidget(lbVal_, 3, 1);
    btnSale_ = kit::makeButton(QStringLiteral("Продажба"), "btnSale", stockBox);
    // The find box searches the code, article, brand and model columns of the stock grid.
    edFind_ = new kit::GridFind(
        grStock_,
        {QStringLiteral("Barkod"), QStringLiteral("Art"), QStringLiteral("Marka"), QStringLiteral("Model")},
        this, stockBox);
    // Codes typed by a scanner on USB go where port codes go; made after the find box, so that
    // the reader sees the list's keys before the box takes them.
    auto* typed = new kit::scan::TypedCodeReader(this);
    // The stock view is watched with the find box as its target, and the find box is watched on
    // its own as well.
    typed->watch(grStock_->view(), edFind_);
    typed->watch(edFind_);
    auto* stockLayout = new QVBoxLayout(stockBox);
    stockLayout->addWidget(edFind_);
    stockLayout->addWidget(grStock_, 1);
    stockLayout->addLayout(prices);
    stockLayout->addWidget(btnSale_);
    stockBox->setMinimumWidth(320);
    stockBox->setMaximumWidth(500);

    // The basket.
    auto* basketBox = new QGroupBox(QStringLiteral("Опис на текущата продажба"), this);
    basketBox->setObjectName(QStringLiteral("gbSales"));
    grSales_ = new kit::Grid(basketBox);
    grSales_->setObjectName(QStringLiteral("grSales"));
    grSales_->setColumns({
        {.field = QStringLiteral("Barkod"), .caption = QStringLiteral("Код на стока"), .visible = codes},
        {.field = QStringLiteral("Art"), .caption = QStringLiteral("Артикул")},
        {.field = QStringLiteral("Marka"), .caption = QStringLiteral("Марка")},
        {.field = QStringLiteral("Model"), .caption = QStringLiteral("Модел")},
        {.field = QStringLiteral("SerNo"), .caption = QStringLiteral("Сериен No")},
        {.field = QStringLiteral("Count"), .caption = QStringLiteral("Брой"), .type = ColumnType::Int},
        {.field = QStringLiteral("Price"), .caption = QStringLiteral("Цена"), .type = ColumnType::Money},
        {.field = QStringLiteral("Sum"), .caption = QStringLiteral("Сума"), .type = ColumnType::Money},
        {.field = QStringLiteral("Val"), .caption = QStringLiteral("Валута")},
        {.field = QStringLiteral("Line"),
         .caption = QStringLiteral("No"),
         .type = ColumnType::Int,
         .visible = false},
    });
    // Line holds each row's index into basket_.lines(), set by refillBasket. currentBasketIndex
    // reads it back, so sorting or grouping the grid never changes which basket line a row means.
    grSales_->setKeyFields({QStringLiteral("Line")});
    // The basket is grouped by currency name, and each group shows its own sum, because amounts in
    // different currencies are never added together.
    grSales_->groupBy(QStringLiteral("Val"));
    grSales_->setSort({{QStringLiteral("Art")}, {QStringLiteral("Marka")}, {QStringLiteral("Model")}});
    grSales_->setGroupSummaries(
        {{.field = QStringLiteral("Sum"), .format = QStringLiteral("Сума: # ##0.00")}});
    lbTotal_ = new QLabel(basketBox);
    lbTotal_->setObjectName(QStringLiteral("lbTotal"));
    QFont big = lbTotal_->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.5);
    lbTotal_->setFont(big);
    lbTotal_->setAlignment(Qt::AlignRight);
    btnDelete_ = kit::makeButton(QStringLiteral("Изтриване"), "btnDelete", basketBox);
    btnDelete_->setEnabled(false);
    btnEnd_ = kit::makeButton(QStringLiteral("Приключване"), "btnEnd", basketBox);
    btnInvoice_ = kit::makeButton(QStringLiteral("Фактура"), "btnInvoice", basketBox);
    btnDocument_ = kit::makeButton(QStringLiteral("Документ за превоз"), "btnDocument", basketBox);
    btnWarranty_ = kit::makeButton(QStringLiteral("Гаранционна карта"), "btnWarranty", basketBox);
    btnDocs_ = kit::makeButton(QStringLiteral("  Печат документи "), "btnDocs", basketBox);
    mnDocs_ = new QMenu(btnDocs_);
    mnDocs_->setObjectName(QStringLiteral("mnDocs"));
    QAction* opis = mnDocs_->addAction(QStringLiteral("Опис на продажбите"));
    opis->setObjectName(QStringLiteral("mnOpis"));
    QAction* doc = mnDocs_->addAction(QStringLiteral("Документ за превоз"));
    doc->setObjectName(QStringLiteral("mnDocument"));
    QAction* warranty = mnDocs_->addAction(QStringLiteral("Гаранционна карта"));
    warranty->setObjectName(QStringLiteral("mnWarranty"));
    btnDocs_->setMenu(mnDocs_);
    btnExit_ = kit::makeButton(QStringLiteral("Изход"), "btnExit", this);
    auto* basketButtons = new QHBoxLayout;
    for (QPushButton* b : {btnDelete_, btnEnd_, btnInvoice_})
        basketButtons->addWidget(b);
    basketButtons->addStretch();
    auto* documentButtons = new QHBoxLayout;
    for (QPushButton* b : {btnDocument_, btnWarranty_, btnDocs_})
        documentButtons->addWidget(b);
    documentButtons->addStretch();
    auto* basketLayout = new QVBoxLayout(basketBox);
    basketLayout->addWidget(grSales_, 1);
    basketLayout->addWidget(lbTotal_);
    basketLayout->addLayout(basketButtons);
    basketLayout->addLayout(documentButtons);

    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName(QStringLiteral("Splitter1"));
    splitter_->addWidget(stockBox);
    splitter_->addWidget(basketBox);
    splitter_->setChildrenCollapsible(false);
    splitter_->setStretchFactor(1, 1);
    // mainArea_ is the part that gets disabled while the line panel is open.
    mainArea_ = splitter_;

    // Builds the line panel. It must exist before the connections below and before the first
    // resizeEvent, which reads pnlData_.
    buildPanel();
    auto* body = new QHBoxLayout;
    body->addWidget(splitter_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnExit_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addLayout(body, 1);
    layout->addLayout(bottom);

    connect(btnSale_, &QPushButton::clicked, this, &TfrmSales::btnSaleClick);
    connect(grStock_, &kit::Grid::rowActivated, this, [this] { btnSaleClick(); });
    connect(grStock_, &kit::Grid::currentRowChanged, this, [this] { stockChanged(); });
    // Delete is enabled only while no line is being entered and the current row maps to a basket
    // line.
    connect(grSales_, &kit::Grid::currentRowChanged, this,
            [this] { btnDelete_->setEnabled(!entering_ && currentBasketIndex().has_value()); });
    connect(btnDelete_, &QPushButton::clicked, this, &TfrmSales::btnDeleteClick);
    connect(btnEnd_, &QPushButton::clicked, this, &TfrmSales::btnEndClick);
    connect(btnExit_, &QPushButton::clicked, this, &TfrmSales::btnExitClick);
    connect(btnDocument_, &QPushButton::clicked, this, &TfrmSales::btnDocumentClick);
    connect(btnInvoice_, &QPushButton::clicked, this, &TfrmSales::btnInvoiceClick);
    connect(doc, &QAction::triggered, this, &TfrmSales::btnDocumentClick);
    connect(btnWarranty_, &QPushButton::clicked, this, &TfrmSales::btnWarrantyClick);
    connect(warranty, &QAction::triggered, this, &TfrmSales::btnWarrantyClick);
    connect(opis, &QAction::triggered, this, &TfrmSales::mnOpisClick);
    // The help topic is chosen when F1 is pressed: one for the line panel, another for the stock
    // and basket.
    kit::Help::bindF1(
        this, [this] { return entering_ ? QStringLiteral("data_sale") : QStringLiteral("begin_sale"); });

    // Scanned codes: goods codes start a line, serials choose one while a line is entered.
    kit::scan::Dispatch::instance().add(
        kit::scan::Context::SalesBasket, this, [this] { return isVisible(); },
        kit::scan::stockWindow({.linePanelShown = [this] { return entering_; },
                                .serialListShown = [this] { return entering_ && serialsShown_; },
                                .findStockRow = [this](const QString& code) { return findByCode(code); },
                                .take = [this] { btnSaleClick(); },
                                .findSerial = [this](const QString& s) { return findSerial(s); },
                                .focusStock = [this] { grStock_->setFocus(); }}));

    // Stock, serials (only with the serials option) and the rates of the day load in that order.
    // An error stops the later steps, and the grids are filled with whatever loaded; missing rates
    // are fetched again later by rates().
    try {
        stock_ = loadStock(*ctx_.db, kSellingShop);
        if (ctx_.options.serials) serials_.setAll(loadSerials(*ctx_.db, kSellingShop));
        rates_ = store::ratesOn(*ctx_.db, date_);
    } catch (const store::DbError& e) {
        kit::showDbError(this, e, kit::DbAction::Read);
    }
    refillStock();
    refillBasket();
    // Selecting the first row and calling stockChanged fills the price labels for it before any
    // row change happens.
    grStock_->selectFirstRow();
    stockChanged();
    grStock_->setFocus();
}

TfrmSales::~TfrmSales() = default;

void TfrmSales::buildPanel() {
    pnlData_ = new QGroupBox(QStringLiteral("Данни за продажбата"), this);
    pnlData_->setObjectName(QStringLiteral("pnlData"));
    cbColona_ = new QComboBox(pnlData_);
    cbColona_->setObjectName(QStringLiteral("Colona"));
    // The combo's index is cast straight to PriceColumn in applyColona, so the item order must
    // follow that enum.
    cbColona_->addItems(priceColumnTexts());
    cbVal_ = new QComboBox(pnlData_);
    cbVal_->setObjectName(QStringLiteral("cbVal"));
    try {
        for (const store::CurrencyInfo& c : store::activeCurrencies(*ctx_.db))
            cbVal_->addItem(c.code, c.id);
    } catch (const store::DbError& e) {
        kit::showDbError(this, e, kit::DbAction::Read);
    }
    edPrice_ = numberBox("edPrice", kMoneyPattern, pnlData_);
    // The count takes up to six digits and no decimals.
    edCount_ = numberBox("edCount", QStringLiteral("[0-9]{0,6}"), pnlData_);
    edSum_ = new QLineEdit(pnlData_);
    edSum_->setObjectName(QStringLiteral("edSum"));
    edSum_->setReadOnly(true);
    edSum_->setAlignment(Qt::AlignRight);
    chkOtst_ = new QCheckBox(QStringLiteral("Отстъпка"), pnlData_);
    chkOtst_->setObjectName(QStringLiteral("chkOtst"));
    // The discount percent takes up to three whole digits and two decimals, so at most 999.99.
    edOtst_ = numberBox("edOtst", QStringLiteral("[0-9]{0,3}([.,][0-9]{0,2})?"), pnlData_);
    edOtst_->setEnabled(false);
    auto* percent = new QLabel(QStringLiteral("%"), pnlData_);
    edMemo_ = new QLineEdit(pnlData_);
    edMemo_->setObjectName(QStringLiteral("edMemo"));
    edMemo_->setMaxLength(35);
    btnClient_ = kit::makeButton(QStringLiteral("Избор на клиент"), "btnClient", pnlData_);
    lbSN_ = new QLabel(QStringLiteral("Сериен No"), pnlData_);
    lstSN_ = new QListWidget(pnlData_);
    lstSN_->setObjectName(QStringLiteral("lstSN"));
    auto* save = kit::makeButton(QStringLiteral("Запис"), "btnSave", pnlData_);
    auto* cancel = kit::makeButton(QStringLiteral("Отказ"), "btnCancel", pnlData_);

    auto* form = new QGridLayout;
    int row = 0;
    const auto addRow = [&](const QString& caption, QWidget* w, QWidget* extra = nullptr) {
        form->addWidget(new QLabel(caption, pnlData_), row, 0);
        form->addWidget(w, row, 1);
        if (extra) form->addWidget(extra, row, 2);
        ++row;
    };
    addRow(QStringLiteral("Цена от"), cbColona_);
    addRow(QStringLiteral("Валута"), cbVal_);
    addRow(QStringLiteral("Ед. цена"), edPrice_);
    addRow(QStringLiteral("Брой"), edCount_);
    form->addWidget(chkOtst_, row, 0);
    form->addWidget(edOtst_, row, 1);
    form->addWidget(percent, row++, 2);
    addRow(QStringLiteral("Сума"), edSum_);
    addRow(QStringLiteral("Забележка"), edMemo_);
    form->addWidget(btnClient_, row++, 1);
    auto* fields = new QVBoxLayout;
    fields->addLayout(form);
    fields->addStretch();
    auto* serialBox = new QVBoxLayout;
    serialBox->addWidget(lbSN_);
    serialBox->addWidget(lstSN_, 1);
    auto* top = new QHBoxLayout;
    top->addLayout(fields);
    top->addLayout(serialBox, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(pnlData_);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    // Auto-fill makes the panel cover the basket beneath it. The panel stays hidden until
    // openPanel.
    pnlData_->setAutoFillBackground(true);
    pnlData_->hide();
    // The panel is dragged by its frame and its labels.
    pnlData_->installEventFilter(this);
    // Only the labels that exist now get the filter; eventFilter treats any filtered QLabel as a
    // drag handle.
    for (QLabel* l : pnlData_->findChildren<QLabel*>())
        l->installEventFilter(this);

    // activated fires only on a user's choice, so the setCurrentIndex calls inside applyColona and
    // currencyChanged do not re-enter these slots.
    connect(cbColona_, &QComboBox::activated, this, &TfrmSales::applyColona);
    connect(cbVal_, &QComboBox::activated, this, &TfrmSales::currencyChanged);
    for (QLineEdit* e : {edPrice_, edCount_}) {
        // textEdited recomputes on each keystroke but skips while a box is empty; editingFinished
        // also puts 0 into an empty box.
        connect(e, &QLineEdit::textEdited, this, [this] { recomputeSum(false); });
        connect(e, &QLineEdit::editingFinished, this, [this] { recomputeSum(true); });
    }
    connect(chkOtst_, &QCheckBox::toggled, this, &TfrmSales::discountToggled);
    // The discount box is filtered so that Enter and focus loss apply the discount; see
    // eventFilter.
    edOtst_->installEventFilter(this);
    connect(btnClient_, &QPushButton::clicked, this, &TfrmSales::btnClientClick);
    connect(save, &QPushButton::clicked, this, &TfrmSales::btnSaveClick);
    connect(cancel, &QPushButton::clicked, this, &TfrmSales::btnCancelClick);
}

// Reuses the rates loaded in the constructor. If that load failed, they are loaded on first need
// with requireRatesOn, whose errors go to the callers, each of which catches them.
const store::Rates& TfrmSales::rates() {
    if (!rates_) rates_ = store::requireRatesOn(*ctx_.db, date_);
    return *rates_;
}

// ------------------------------------------------------------------ the grids

void TfrmSales::refillStock() {
    // The values go in the same order as the stock grid's columns, ending with the hidden IDmodel.
    QList<QVariantList> rows;
    for (const StockRow& s : stock_)
        rows << QVariantList{s.barkod, s.art, s.marka, s.model, s.count, s.modelId};
    grStock_->setRows(rows);
}

void TfrmSales::refillBasket() {
    QList<QVariantList> rows;
    // i becomes each row's hidden Line value, the line's index in basket_.
    int i = 0;
    for (const BasketLine& l : basket_.lines())
        rows << QVariantList{
            l.barkod, l.art, l.marka, l.model, l.serNo, l.count, l.price, l.sum, currencyName(l.valId), i++};
    grSales_->setRows(rows);
    grSales_->expandAll();
    grSales_->fitColumns();
    lbTotal_->setText(QStringLiteral("За плащане: ") + basketTotal(basket_));
}

// Finds the stock row by the model id in the current grid row. The pointer points into stock_ and
// is valid only while stock_ is unchanged.
const StockRow* TfrmSales::currentStock() const {
    const int model = grStock_->currentValue(QStringLiteral("IDmodel")).toInt();
    for (const StockRow& s : stock_)
        if (s.modelId == model) return &s;
    return nullptr;
}

// No current row, or a Line value that is missing or not below the number of basket lines, gives
// nullopt.
std::optional<int> TfrmSales::currentBasketIndex() const {
    if (grSales_->currentRow() < 0) return std::nullopt;
    const QVariant v = grSales_->currentValue(QStringLiteral("Line"));
    if (!v.isValid() || v.toInt() >= basket_.lines().size()) return std::nullopt;
    return v.toInt();
}

// Reveals the row in the find box first, then selects it by key; returns whether the selection
// found it.
bool TfrmSales::selectStock(int modelId) {
    edFind_->reveal({modelId});
    return grStock_->selectByKey({modelId});
}

// Shows the prices and currency of the current stock row, or blanks them when there is none; only
// the final price gets the "лв" suffix.
void TfrmSales::stockChanged() {
    const StockRow* s = currentStock();
    lbPrice3_->setText(s ? core::fmt::money(s->price3) + QStringLiteral(" лв") : QString());
    lbPrice1_->setText(s ? core::fmt::money(s->price1) : QString());
    lbPrice2_->setText(s ? core::fmt::money(s->price2) : QString());
    lbVal_->setText(s ? currencyName(s->currencyId) : QString());
}

// ------------------------------------------------------------------ a line

void TfrmSales::btnSaleClick() {
    // Only one line can be entered at a time.
    if (entering_) return;
    const StockRow* s = currentStock();
    if (!s) return;
    // eMax_ caps the count that btnSaveClick accepts; 0 or less means none of this model is left
    // to take.
    eMax_ = basket_.remaining(*s);
    if (eMax_ <= 0) {
        kit::Messages::show(this, QStringLiteral("Наличност"), saletext::kAllTaken, kit::Icon::Warning);
        grStock_->setFocus();
        return;
    }
    // The line starts fresh with count 1 and the stock row's descriptive fields; the price and
    // currency come from applyColona below.
    line_ = BasketLine{};
    line_.modelId = s->modelId;
    line_.count = 1;
    line_.art = s->art;
    line_.marka = s->marka;
    line_.model = s->model;
    line_.barkod = s->barkod;
    line_.info = s->info;
    edCount_->setText(QStringLiteral("1"));
    edMemo_->clear();
    btnClient_->setText(QStringLiteral("Избор на клиент"));
    // Each new line starts from the first price column.
    cbColona_->setCurrentIndex(0);
    applyColona();

    lstSN_->clear();
    // Serials are offered only when the serials option is on. Each item carries its note as user
    // data.
    const QList<SerialEntry> serials = ctx_.options.serials ? serials_.of(s->modelId) : QList<SerialEntry>();
    for (const SerialEntry& e : serials) {
        auto* item = new QListWidgetItem(e.serNo, lstSN_);
        item->setData(Qt::UserRole, e.note);
    }
    // The first serial is preselected, so the panel opens with a serial already chosen.
    if (!serials.isEmpty()) lstSN_->setCurrentRow(0);
    openPanel(!serials.isEmpty());
}

void TfrmSales::openPanel(bool withSerials) {
    entering_ = true;
    serialsShown_ = withSerials;
    lbSN_->setVisible(withSerials);
    lstSN_->setVisible(withSerials);
    // The panel is 540 wide with the serial list and 336 without it.
    pnlData_->setFixedWidth(withSerials ? 540 : 336);
    // With serials the count box is locked, because btnSaveClick forces the count to 1.
    edCount_->setEnabled(!withSerials);
    placePanel();
    pnlData_->show();
    pnlData_->raise();
    mainArea_->setEnabled(false);
    mnDocs_->setEnabled(false);
    btnExit_->setEnabled(false);
    // Focus goes to the serial list when serials are shown, to the count when the option is on but
    // this model has no serials, and otherwise to the price.
    if (withSerials) {
        // This is a first value only; btnSaveClick reads the list's current item again when
        // saving.
        line_.serNo = lstSN_->currentItem() ? lstSN_->currentItem()->text() : QString();
        lstSN_->setFocus();
    } else if (ctx_.options.serials) {
        edCount_->setFocus();
        edCount_->selectAll();
    } else {
        edPrice_->setFocus();
        edPrice_->selectAll();
    }
}

// The panel floats over the right part of the main area, where the basket is.
void TfrmSales::placePanel() {
    const QRect area = splitter_->geometry();
    const int w = pnlData_->width();
    // Aligns the panel's right edge with the splitter's, but never left of its left edge. For
    // example, a 900-wide splitter at x 10 has right() 909, so a 336-wide panel goes to x 573.
    pnlData_->setGeometry(std::max(area.left(), area.right() - w), area.top(), w, area.height());
}

void TfrmSales::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // The stock keeps 320 to 500 pixels and at most half of the main area.
    if (QWidget* stock = splitter_->widget(0))
        stock->setMaximumWidth(std::max(320, std::min(500, splitter_->width() / 2)));
    // A visible panel follows the new splitter geometry.
    if (pnlData_->isVisible()) placePanel();
}

void TfrmSales::closePanel() {
    entering_ = false;
    serialsShown_ = false;
    pnlData_->hide();
    mainArea_->setEnabled(true);
    mnDocs_->setEnabled(true);
    btnExit_->setEnabled(true);
    // Delete stays disabled until the basket's current row changes again.
    btnDelete_->setEnabled(false);
    grStock_->setFocus();
}

void TfrmSales::applyColona() {
    // Finds the stock row of the line's model; if several match, the last one is kept.
    const StockRow* s = nullptr;
    for (const StockRow& r : stock_)
        if (r.modelId == line_.modelId) s = &r;
    if (!s) return;
    // Takes the price and the currency of the chosen price column for this stock row.
    const UnitPrice p = priceFor(*s, PriceColumn(cbColona_->currentIndex()));
    line_.price = p.price;
    line_.valId = p.valId;
    // remembered_ is the currency of the price now in the edit, and currencyChanged converts from
    // it.
    remembered_ = p.valId;
    int i = cbVal_->findData(p.valId);
    if (i < 0) {
        // A currency no longer active still shows on the line it came with.
        cbVal_->addItem(currencyName(p.valId), p.valId);
        i = cbVal_->count() - 1;
    }
    cbVal_->setCurrentIndex(i);
    edPrice_->setText(core::fmt::number(line_.price, 2));
    // Changing the price column clears any discount, since the new price is the list price.
    chkOtst_->setChecked(false);
    edOtst_->setText(QStringLiteral("0"));
    recomputeSum(true);
}

void TfrmSales::currencyChanged() {
    const int to = cbVal_->currentData().toInt();
    // Choosing the same currency again converts nothing.
    if (to == remembered_) return;
    try {
        // Converts the price now in the edit, including the user's own edits, from remembered_ to
        // the new currency.
        line_.price = convertPrice(valueOf(edPrice_), rates(), remembered_, to);
    } catch (const store::DbError& e) {
        kit::showDbError(this, e, kit::DbAction::Read);
        // On failure the combo goes back to remembered_ and the price stays as it was.
        cbVal_->setCurrentIndex(cbVal_->findData(remembered_));
        return;
    } catch (const store::Refusal& r) {
        kit::showRefusal(this, r);
        cbVal_->setCurrentIndex(cbVal_->findData(remembered_));
        return;
    }
    remembered_ = to;
    line_.valId = to;
    edPrice_->setText(core::fmt::number(line_.price, 2));
    recomputeSum(true);
}

// With fillEmpty false (the keystroke path) nothing happens while either box is empty; with true,
// empty boxes first get 0. The count is parsed as a number and truncated to int, so count 3 at
// 12.50 gives lineSum(12.5, 3).
void TfrmSales::recomputeSum(bool fillEmpty) {
    if (fillEmpty) {
        if (edCount_->text().isEmpty()) edCount_->setText(QStringLiteral("0"));
        if (edPrice_->text().isEmpty()) edPrice_->setText(QStringLiteral("0"));
    } else if (edCount_->text().isEmpty() || edPrice_->text().isEmpty()) {
        return;
    }
    line_.price = valueOf(edPrice_);
    line_.count = int(valueOf(edCount_));
    line_.sum = lineSum(line_.price, line_.count);
    edSum_->setText(core::fmt::money(line_.sum));
}

void TfrmSales::discountToggled(bool on) {
    edOtst_->setEnabled(on);
    if (on) {
        edOtst_->setFocus();
        edOtst_->selectAll();
    } else {
        // Unchecking resets the percent to 0, but a price already discounted stays in the edit.
        edOtst_->setText(QStringLiteral("0"));
    }
}

void TfrmSales::applyDiscount() {
    if (!chkOtst_->isChecked()) return;
    // The percent applies to the price in the edit, and the result replaces that price.
    line_.price = discounted(valueOf(edPrice_), valueOf(edOtst_));
    edPrice_->setText(core::fmt::number(line_.price, 2));
    recomputeSum(true);
}

void TfrmSales::btnSaveClick() {
    if (!entering_) return;
    // Refreshes line_ from the boxes, filling empty ones with 0, before anything is checked.
    recomputeSum(true);
    // lineRefusal checks the count and price against eMax_; its result gives the message, which
    // box gets focus and whether the count goes back to 1.
    if (const auto refusal = lineRefusal(line_.count, line_.price, eMax_)) {
        kit::Messages::show(this, QStringLiteral("Внимание"), refusal->text, kit::Icon::Warning);
        if (refusal->resetCount) {
            edCount_->setText(QStringLiteral("1"));
            recomputeSum(true);
        }
        QLineEdit* box = refusal->field == LineRefusal::Count ? edCount_ : edPrice_;
        box->setFocus();
        box->selectAll();
        return;
    }
    try {
        // A price below the average asks for confirmation; answering no returns focus to the price
        // and keeps the panel open.
        if (belowAveragePrice(*ctx_.db, line_.modelId, line_.price, line_.valId, rates()) &&
            !kit::Messages::ask(this, QStringLiteral("Внимание"), saletext::kBelowAverage,
                                kit::Button::Yes)) {
            edPrice_->setFocus();
            return;
        }
    } catch (const store::DbError& e) {
        kit::showDbError(this, e, kit::DbAction::Read);
        return;
    } catch (const store::Refusal& r) {
        kit::showRefusal(this, r);
        return;
    }
    // With serials, the selected serial's data goes onto the line; with no selection nothing is
    // saved and the panel stays open. The count is forced to 1 and the sum is recomputed for it.
    if (serialsShown_) {
        const QListWidgetItem* item = lstSN_->currentItem();
        if (!item) return;
        for (const SerialEntry& s : serials_.of(line_.modelId))
            if (s.serNo == item->text()) {
                line_.serNo = s.serNo;
                line_.note = s.note;
                line_.sis = s.sis;
                line_.num = s.num;
            }
        line_.count = 1;
        line_.sum = lineSum(line_.price, 1);
    }
    line_.memo = edMemo_->text();
    basket_.append(line_);
    // The serial is taken out of serials_ so it is not offered again for this basket.
    if (!line_.serNo.isEmpty()) serials_.take(line_.modelId, line_.serNo);
    // The model is kept before closePanel so its stock row can be selected again after the basket
    // refills.
    const int model = line_.modelId;
    closePanel();
    refillBasket();
    selectStock(model);
}

void TfrmSales::btnCancelClick() {
    if (!entering_) return;
    closePanel();
}

void TfrmSales::btnDeleteClick() {
    const auto index = currentBasketIndex();
    if (entering_ || !index) return;
    // When removeAt returns a line, it is handed back to serials_.
    if (const auto back = basket_.removeAt(*index)) serials_.putBack(*back);
    refillBasket();
    btnDelete_->setEnabled(false);
}

void TfrmSales::btnClientClick() {
    // An idLClient of 0 means no client is chosen; the button switches between choosing one and
    // clearing it.
    if (line_.idLClient == 0) {
        const int id = ctx_.chooseEndClient(this);
        if (id > 0) {
            line_.idLClient = id;
            btnClient_->setText(QStringLiteral("Нулиране клиент"));
        }
    } else {
        line_.idLClient = 0;
        btnClient_->setText(QStringLiteral("Избор на клиент"));
    }
    edMemo_->setFocus();
}

// ------------------------------------------------------------------ scanned codes

bool TfrmSales::findByCode(const QString& code) {
    // Rows with an empty code never match, so an empty scanned code selects nothing.
    for (const StockRow& s : stock_)
        if (!s.barkod.isEmpty() && s.barkod == code) return selectStock(s.modelId);
    return false;
}

bool TfrmSales::findSerial(const QString& serial) {
    // Only an exact match in the open serial list is chosen.
    const auto found = lstSN_->findItems(serial, Qt::MatchExactly);
    if (found.isEmpty()) return false;
    lstSN_->setCurrentItem(found.first());
    return true;
}

// ------------------------------------------------------------------ closing, leaving, documents

void TfrmSales::btnEndClick() {
    // Posting needs no open line, a passing path check and at least one basket line.
    if (entering_ || !ctx_.checkPath() || basket_.isEmpty()) return;
    Sale sale;
    sale.shopId = kSellingShop;
    sale.date = date_;
    sale.userId = ctx_.session.userId;
    sale.lines = basket_.lines();
    // The sale is captured by reference. The posted step formats basketTotal before clearing
    // basket_, so the note reports the amounts just written.
    kit::closeDocument({
        .window = this,
        .db = ctx_.db,
        .locks = {{QStringLiteral("Stocks"), saletext::kStocksLocked}},
        .question = {{QStringLiteral("Приключване на продажба"), saletext::kAskClose, kit::Button::Yes}},
        .progress = {{saletext::kClosingProgress, int(sale.lines.size())}},
        .posting = [&](const kit::Progress&) { closeSale(*ctx_.db, sale); },
        .posted =
            [&] {
                ctx_.notePosted(QStringLiteral("Записана продажба: %1 реда, %2")
                                    .arg(sale.lines.size())
                                    .arg(basketTotal(basket_)));
                // The basket is cleared and the window accepted only after posting succeeded.
                basket_.clear();
                accept();
            },
    });
}

void TfrmSales::btnExitClick() {
    if (entering_) return;
    // The question is asked only when the basket has lines; leaving an empty basket asks nothing.
    if (!basket_.isEmpty() &&
        !kit::Messages::ask(this, QStringLiteral("Изход без запис"), saletext::kAskLeave, kit::Button::Yes))
        return;
    if (!ctx_.checkPath()) return;
    basket_.clear();
    reject();
}

void TfrmSales::btnDocumentClick() {
    if (entering_ || basket_.isEmpty()) return;
    try {
        // With no own firms there is no issuer, so the user is offered the own-firms list and the
        // document is not opened either way.
        if (ctx_.db->scalar(QStringLiteral("select count(*) from {MyInfo}")).toInt() == 0) {
            if (kit::Messages::ask(this, QStringLiteral("Внимание"), saletext::kNoOwnFirms, kit::Button::Yes))
                masterdata::PartnerListWindow::openOwnFirms(ctx_, this);
            return;
        }
    } catch (const store::DbError& e) {
        kit::showDbError(this, e, kit::DbAction::Read);
        return;
    }
    // The memo of the current basket line goes to TfrmDocData, which uses it to prefill the
    // recipient.
    const auto index = currentBasketIndex();
    const QString memo = index ? basket_.lines().at(*index).memo : QString();
    TfrmDocData w(ctx_, date_, basket_.lines(), memo, this);
    kit::Dialogs::run(w);
}

void TfrmSales::btnWarrantyClick() {
    if (entering_) return;
    // The own firms are asked for first, with the basket empty too.
    bool noFirms = false;
    // kit::guarded returns false when the query failed, and the window then does nothing more.
    if (!kit::guarded(this, [&] {
            noFirms = ctx_.db->scalar(QStringLiteral("select count(*) from {MyInfo}")).toInt() == 0;
        }))
        return;
    if (noFirms) {
        if (kit::Messages::ask(this, QStringLiteral("Внимание"), saletext::kNoOwnFirms, kit::Button::Yes))
            masterdata::PartnerListWindow::openOwnFirms(ctx_, this);
        return;
    }
    if (basket_.isEmpty()) return;
    QList<warranty::SoldItem> items;
    for (const BasketLine& l : basket_.lines())
        items << warranty::SoldItem{.modelId = l.modelId, .serial = l.serNo, .count = l.count};
    warranty::ui::TfrmWarrCard::NewCard card{.shopId = kSellingShop, .date = date_};
    if (!kit::guarded(this, [&] {
            card.shopName = warranty::shopName(*ctx_.db, kSellingShop);
            card.lines = warranty::linesOfSale(*ctx_.db, items);
        }))
        return;
    warranty::ui::TfrmWarrCard::openNew(ctx_, card, this);
}

void TfrmSales::btnInvoiceClick() {
    if (entering_) return;
    bool noFirms = false, noInvoiceStock = false;
    if (!kit::guarded(this, [&] {
            noFirms = ctx_.db->scalar(QStringLiteral("select count(*) from {MyInfo}")).toInt() == 0;
            noInvoiceStock =
                ctx_.db->scalar(QStringLiteral("select count(*) from {StocksFact}")).toInt() == 0;
        }))
        return;
    if (noFirms) {
        if (kit::Messages::ask(this, QStringLiteral("Внимание"), saletext::kNoOwnFirms, kit::Button::Yes))
            masterdata::PartnerListWindow::openOwnFirms(ctx_, this);
        return;
    }
    // A missing invoice stock is reported before an empty basket.
    if (noInvoiceStock || basket_.isEmpty()) {
        kit::Messages::show(this, QStringLiteral("Съобщение"),
                            noInvoiceStock ? saletext::kNoInvoiceStock : saletext::kEmptyBasket,
                            kit::Icon::Warning);
        return;
    }
    bool cut = false;
    QList<invoices::FactLine> lines;
    // cut is set when not all lines fit into one invoice; the warning is shown and the invoice
    // still opens with the lines that fit.
    if (!kit::guarded(this, [&] { lines = invoices::basketLines(basket_.lines(), rates(), &cut); })) return;
    if (cut)
        kit::Messages::show(this, QStringLiteral("Внимание"), invoices::outtext::kTooManyLines,
                            kit::Icon::Warning);
    invoices::TOutFact::openFromSale(ctx_, lines, this);
}

void TfrmSales::mnOpisClick() {
    if (entering_ || basket_.isEmpty()) return;
    // Every group is expanded so the printout lists all rows.
    grSales_->expandAll();
    kit::GridPrintOptions p;
    p.headerLines = {doctext::kListingHeader + core::fmt::date(date_)};
    // The header line reserves 18 at the top of the page.
    p.topMargin = 18;
    grSales_->printPreview(p);
}

// ------------------------------------------------------------------ keys and closing the window

void TfrmSales::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    // Escape cancels the open line, or leaves the window when no line is open.
    case Qt::Key_Escape:
        if (entering_)
            btnCancelClick();
        else
            btnExitClick();
        return;
    // Enter saves the open line, or starts a line when focus is inside the stock grid. In every
    // case the key is consumed, so it never reaches the dialog's default handling.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (entering_)
            btnSaveClick();
        else if (grStock_->isAncestorOf(focusWidget()))
            btnSaleClick();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

bool TfrmSales::eventFilter(QObject* watched, QEvent* e) {
    // Dragging the panel by its frame or labels: the press stores the cursor's offset from the
    // panel's top-left in dialog coordinates and returns false, so the label still gets the press.
    // A move with the left button held places the panel at that offset and consumes the event. For
    // example, a press at (600, 120) on a panel at (573, 10) stores (27, 110).
    if ((watched == pnlData_ || qobject_cast<QLabel*>(watched)) &&
        (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseMove)) {
        const auto* m = static_cast<QMouseEvent*>(e);
        const QPoint at = mapFromGlobal(m->globalPosition().toPoint());
        if (e->type() == QEvent::MouseButtonPress && m->button() == Qt::LeftButton) {
            dragFrom_ = at - pnlData_->pos();
            return false;
        }
        if (m->buttons() & Qt::LeftButton) {
            pnlData_->move(at - dragFrom_);
            return true;
        }
    }
    // Leaving the discount box applies the discount. Enter there applies it and is consumed, so it
    // does not reach keyPressEvent and save the line.
    if (watched == edOtst_) {
        if (e->type() == QEvent::FocusOut) applyDiscount();
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                applyDiscount();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TfrmSales::closeEvent(QCloseEvent* e) {
    // The window cannot be closed while a line is being entered; cancel or save it first.
    if (entering_) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

} // namespace sales
