/*
 * Two modal dialogs of supplier and item payments. TfmNonPayed loads a supplier's unpaid delivery
 * rows into a grid with a check column, and recomputes the per-currency totals from the checked
 * rows after every change of a mark. Its "Запис" asks for confirmation, then shows a floating shop
 * panel. While that panel is up, the rest of the window is disabled, and choosing a shop sends the
 * marked row numbers, the shop and the session user to payUnpaid. TfrmPay checks a typed pay-out
 * amount against zero and an optional limit. It then books the amount through the caller's Booking
 * or through appendPayoutExpense, and keeps it only after the booking succeeded.
 */
#include "finance/ui/nonpayedwindow.h"

#include "core/formats.h"
#include "core/money.h"
#include "kit/dberror.h"
#include "kit/dialogs.h"
#include "kit/grid/grid.h"
#include "kit/help.h"
#include "kit/messages.h"
#include "kit/panels.h"
#include "kit/progress.h"
#include "receipt/ui/dostwindows.h"
#include "store/currencies.h"
#include "store/database.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace finance {

namespace {

// Field name of the check column. It is the key for reading and writing marks in totals, toggling,
// selecting, printing and paying, and valueEdited compares it without regard to case.
const QString kPayed = QStringLiteral("Payed");

} // namespace

// The check runs inside kit::guarded. When that fails, the method returns false without the
// "nothing owed" message. Otherwise the dialog is run modally and the method returns true whether
// the user pays or cancels.
bool TfmNonPayed::open(kit::AppContext& ctx, int supplierId, const QString& supplierName, QWidget* parent) {
    bool any = false;
    if (!kit::guarded(parent, [&] { any = hasUnpaid(*ctx.db, supplierId); })) return false;
    if (!any) {
        kit::Messages::show(parent, QStringLiteral("Съобщение"), unpaidtext::kNothingOwed,
                            kit::Icon::Warning);
        return false;
    }
    TfmNonPayed w(ctx, supplierId, supplierName, parent);
    kit::Dialogs::run(w);
    return true;
}

void TfmNonPayed::openFromMenu(kit::AppContext& ctx, QWidget* parent) {
    // A cancelled chooser (no value) and a choice with initSklad set both return without opening
    // anything.
    const auto choice = receipt::TDostForm::choose(ctx, parent, false);
    if (!choice || choice->initSklad) return;
    open(ctx, choice->supplierId, choice->supplierName, parent);
}

TfmNonPayed::TfmNonPayed(kit::AppContext& ctx, int supplierId, const QString& supplierName, QWidget* parent)
    : QDialog(parent), ctx_(ctx), supplierId_(supplierId), supplierName_(supplierName) {
    setObjectName(QStringLiteral("TfmNonPayed"));
    setWindowTitle(QStringLiteral("Неплатени стоки към доставчик ") + supplierName);
    buildUi();
    resize(900, 560);
    // Every total box is hidden first and only active currencies are shown again. If reading the
    // currencies throws, loadRows inside the same lambda is skipped and the grid stays empty.
    kit::guarded(this, [&] {
        // The total boxes of the active currencies only.
        for (int c : core::currencyIds())
            totals_[c]->setVisible(false);
        for (const store::CurrencyInfo& cur : store::activeCurrencies(*ctx_.db))
            if (core::isCurrencyId(cur.id)) totals_[cur.id]->setVisible(true);
        loadRows();
    });
    // Runs outside the guard, so the boxes get text (zeros when nothing loaded or marked). Save
    // starts disabled because loadRows leaves every row unmarked.
    showTotals();
    btnSave_->setEnabled(false);
}

void TfmNonPayed::buildUi() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);

    top_ = new QWidget(this);
    auto* topRow = new QHBoxLayout(top_);
    topRow->setContentsMargins(0, 0, 0, 0);
    auto* btnToggle = kit::makeButton(QStringLiteral("Добавяне / изваждане на сума"), "btnToggle", top_);
    auto* btnAll = kit::makeButton(QStringLiteral("Селекция всички"), "btnSelectAll", top_);
    auto* btnNone = kit::makeButton(QStringLiteral("Деселекция всички"), "btnDeselectAll", top_);
    auto* btnPrint = kit::makeButton(QStringLiteral("Печат"), "btnPrint", top_);
    for (QPushButton* b : {btnToggle, btnAll, btnNone, btnPrint})
        topRow->addWidget(b);
    topRow->addStretch(1);
    topRow->addWidget(new QLabel(QStringLiteral("  F1 - помощ  "), top_));
    connect(btnToggle, &QPushButton::clicked, this, &TfmNonPayed::btnToggleClick);
    connect(btnAll, &QPushButton::clicked, this, &TfmNonPayed::btnSelectAllClick);
    connect(btnNone, &QPushButton::clicked, this, &TfmNonPayed::btnDeselectAllClick);
    connect(btnPrint, &QPushButton::clicked, this, &TfmNonPayed::btnPrintClick);
    root->addWidget(top_);

    grid_ = new kit::Grid(this);
    grid_->setObjectName(QStringLiteral("grNonPayed"));
    // The order of these columns must match the value order built in loadRows. The hidden id and
    // idVal carry the row number sent to payUnpaid and the currency ID that totals groups by.
    grid_->setColumns({
        {.field = kPayed,
         .caption = QStringLiteral("За плащане"),
         .type = kit::ColumnType::Bool,
         .groupable = false,
         .editable = true},
        {.field = QStringLiteral("Date"), .caption = QStringLiteral("Дата"), .type = kit::ColumnType::Date},
        {.field = QStringLiteral("Barkod"), .caption = QStringLiteral("Код на стока")},
        {.field = QStringLiteral("Art"), .caption = QStringLiteral("Артикул")},
        {.field = QStringLiteral("Marka"), .caption = QStringLiteral("Марка")},
        {.field = QStringLiteral("Model"), .caption = QStringLiteral("Модел")},
        {.field = QStringLiteral("Info"), .caption = QStringLiteral("Информация")},
        {.field = QStringLiteral("Price"), .caption = QStringLiteral("Цена"), .type = kit::ColumnType::Money},
        {.field = QStringLiteral("count"), .caption = QStringLiteral("Брой"), .type = kit::ColumnType::Int},
        {.field = QStringLiteral("Suma"), .caption = QStringLiteral("Сума"), .type = kit::ColumnType::Money},
        {.field = QStringLiteral("Val"), .caption = QStringLiteral("Валута")},
        {.field = QStringLiteral("id"),
         .caption = QStringLiteral("id"),
         .type = kit::ColumnType::Int,
         .visible = false},
        {.field = QStringLiteral("idVal"),
         .caption = QStringLiteral("idVal"),
         .type = kit::ColumnType::Int,
         .visible = false},
    });
    grid_->setKeyFields({QStringLiteral("id")});
    grid_->setGroupPanelVisible(true);
    grid_->action(kit::GridAction::ExpandSelection)->setText(QStringLiteral("Разгъване селекция"));
    grid_->action(kit::GridAction::CollapseSelection)->setText(QStringLiteral("Свиване селекция"));
    // An activated row flips its mark exactly as the toggle button does on the current row.
    connect(grid_, &kit::Grid::rowActivated, this, [this](int row) { toggleRow(row); });
    connect(grid_, &kit::Grid::valueEdited, this, [this](int, const QString& field) {
        // The check box of a row was clicked.
        if (field.compare(kPayed, Qt::CaseInsensitive) != 0) return;
        showTotals();
        btnSave_->setEnabled(true);
    });
    root->addWidget(grid_, 1);

    bottom_ = new QWidget(this);
    auto* bottomRow = new QHBoxLayout(bottom_);
    bottomRow->setContentsMargins(0, 0, 0, 0);
    // One read-only box per currency ID, stored in totals_ at the index equal to that ID. totalBox
    // and showTotals rely on that indexing.
    for (int c : core::currencyIds()) {
        auto* box = new QLineEdit(bottom_);
        box->setObjectName(QStringLiteral("edTotal%1").arg(c));
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
        box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The width is the width of a wide sample amount with its code plus 12 px, but never under
        // 100 px.
        box->setFixedWidth(
            std::max(100, fontMetrics().horizontalAdvance(QStringLiteral("-9 999 999.99 WWW")) + 12));
        totals_[c] = box;
        bottomRow->addWidget(box);
    }
    bottomRow->addStretch(1);
    btnSave_ = kit::makeButton(QStringLiteral("Запис"), "btnSave", bottom_);
    auto* btnCancel = kit::makeButton(QStringLiteral("Отказ"), "btnCancel", bottom_);
    bottomRow->addWidget(btnSave_);
    bottomRow->addWidget(btnCancel);
    connect(btnSave_, &QPushButton::clicked, this, &TfmNonPayed::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    root->addWidget(bottom_);
    kit::Help::bindF1(this, QStringLiteral("non_payed"));

    // The shop panel floats over the grid, hidden until "Запис" is confirmed.
    const kit::FloatingPanel panel = kit::floatingPanel(this, "pShops", QStringLiteral("Избор на магазин"));
    pShops_ = panel.frame;
    panelTitle_ = panel.title;
    // Both the title and the frame are filtered, so eventFilter can drag the panel by either.
    panelTitle_->installEventFilter(this);
    pShops_->installEventFilter(this);
    auto* text = new QLabel(
        QStringLiteral("Изберете магазин, от чиято каса ще бъдат изтеглени сумите, изплатени на доставчика:"),
        pShops_);
    text->setWordWrap(true);
    text->setContentsMargins(10, 6, 10, 0);
    panel.body->addWidget(text);
    cmbShops_ = new QComboBox(pShops_);
    cmbShops_->setObjectName(QStringLiteral("cmbShops"));
    cmbShops_->setMaxVisibleItems(20);
    auto* shopRow = new QHBoxLayout;
    shopRow->setContentsMargins(10, 0, 10, 0);
    shopRow->addWidget(cmbShops_);
    panel.body->addLayout(shopRow);
    auto [choose, cancel] = kit::panelButtons(panel, QStringLiteral("Избор"), QStringLiteral("Отказ"));
    choose->setObjectName(QStringLiteral("btnChoose"));
    cancel->setObjectName(QStringLiteral("btnShopCancel"));
    connect(choose, &QPushButton::clicked, this, &TfmNonPayed::btnChooseClick);
    connect(cancel, &QPushButton::clicked, this, &TfmNonPayed::btnShopCancelClick);
    // The fixed size is what setPanelShown uses to centre the panel over the grid.
    pShops_->setFixedSize(420, 150);
}

// IDs rejected by isCurrencyId give nullptr rather than indexing past the array.
QLineEdit* TfmNonPayed::totalBox(int currencyId) const {
    return core::isCurrencyId(currencyId) ? totals_[currencyId] : nullptr;
}

void TfmNonPayed::loadRows() {
    // The progress bar advances one step per row read. Every row enters unmarked (false first), so
    // a reload clears all marks. r.no goes to the hidden id column and r.currencyId to idVal.
    const QList<UnpaidRow> rows = unpaidRows(*ctx_.db, supplierId_);
    kit::TfrmBar& bar = kit::TfrmBar::instance();
    bar.start(int(rows.size()), this, QStringLiteral("Зареждане на неплатените стоки ... "));
    QList<QVariantList> values;
    values.reserve(rows.size());
    for (const UnpaidRow& r : rows) {
        values << QVariantList{false,
                               r.date,
                               r.barcode,
                               r.art,
                               r.marka,
                               r.model,
                               r.info,
                               r.price,
                               r.count,
                               r.sum(),
                               core::currencyCode(r.currencyId),
                               r.no,
                               r.currencyId};
        bar.step();
    }
    bar.finish();
    grid_->setRows(values);
    grid_->setColumnVisible(QStringLiteral("Barkod"), ctx_.options.barcode);
    // The first row is selected and the columns fitted only when there are rows.
    if (!values.isEmpty()) {
        grid_->selectFirstRow();
        grid_->fitColumns();
    }
}

core::PerCurrency TfmNonPayed::totals() const {
    // From the marked rows each time: running sums would keep residues (5e-15).
    core::PerCurrency sums;
    // Unmarked rows are skipped and marked ones add their Suma under their idVal. For example,
    // marked sums 0.1 and 0.2 in currency 1 add to 0.30000000000000004, and the rounding below
    // turns that into 0.3.
    for (int r = 0; r < grid_->rowCount(); ++r) {
        if (!grid_->value(r, kPayed).toBool()) continue;
        sums.add(grid_->value(r, QStringLiteral("idVal")).toInt(),
                 grid_->value(r, QStringLiteral("Suma")).toDouble());
    }
    for (int c : core::currencyIds())
        sums.set(c, core::roundMoney(sums[c]));
    return sums;
}

void TfmNonPayed::showTotals() {
    const core::PerCurrency sums = totals();
    // Currency 1 is written with " лв." and every other currency with its code. Hidden boxes get
    // their text too.
    for (int c : core::currencyIds())
        totals_[c]->setText(c == 1 ? core::fmt::money(sums[c]) + QStringLiteral(" лв.")
                                   : core::fmt::money(sums[c]) + QLatin1Char(' ') + core::currencyCode(c));
}

void TfmNonPayed::toggleRow(int row) {
    // A row outside 0..rowCount-1, such as a negative current row, does nothing. Any toggle that
    // does happen enables Save, even one that leaves no row marked.
    if (row < 0 || row >= grid_->rowCount()) return;
    grid_->setValue(row, kPayed, !grid_->value(row, kPayed).toBool());
    showTotals();
    btnSave_->setEnabled(true);
}

void TfmNonPayed::btnToggleClick() {
    toggleRow(grid_->currentRow());
}

void TfmNonPayed::btnSelectAllClick() {
    // An empty grid returns at once and leaves Save as it was. Only rows whose mark differs are
    // written.
    if (grid_->rowCount() == 0) return;
    for (int r = 0; r < grid_->rowCount(); ++r)
        if (!grid_->value(r, kPayed).toBool()) grid_->setValue(r, kPayed, true);
    showTotals();
    btnSave_->setEnabled(true);
}

void TfmNonPayed::btnDeselectAllClick() {
    // Unmarking every row disables Save, since nothing remains to pay.
    if (grid_->rowCount() == 0) return;
    for (int r = 0; r < grid_->rowCount(); ++r)
        if (grid_->value(r, kPayed).toBool()) grid_->setValue(r, kPayed, false);
    showTotals();
    btnSave_->setEnabled(false);
}

void TfmNonPayed::btnPrintClick() {
    // The check column is hidden only for the preview, so the printout shows the goods alone under
    // the window title with the supplier's name. It is shown again afterwards.
    grid_->setColumnVisible(kPayed, false);
    kit::GridPrintOptions p;
    p.headerLines = {windowTitle()};
    grid_->printPreview(p);
    grid_->setColumnVisible(kPayed, true);
}

void TfmNonPayed::setPanelShown(bool shown) {
    // While the panel is shown, the buttons, totals and grid are disabled, so the marks cannot
    // change under a pending payment.
    top_->setEnabled(!shown);
    bottom_->setEnabled(!shown);
    grid_->setEnabled(!shown);
    if (shown) {
        // Centred on the grid. For example, a grid at x=4 and 892 px wide with the 420 px panel
        // gives x = 4 + (892 - 420) / 2 = 240.
        pShops_->move(grid_->x() + (grid_->width() - pShops_->width()) / 2,
                      grid_->y() + (grid_->height() - pShops_->height()) / 2);
        pShops_->raise();
        pShops_->show();
        cmbShops_->setFocus();
    } else {
        pShops_->hide();
    }
}

void TfmNonPayed::btnSaveClick() {
    // Guards direct calls of the slot while nothing has changed.
    if (!btnSave_->isEnabled()) return;
    if (!kit::Messages::ask(this, QStringLiteral("Приключване"),
                            QStringLiteral("Желаете ли да приключите и сумите да бъдат записани?"),
                            kit::Button::Yes))
        return;
    QList<kit::ShopChoice> shops;
    // A failed read of the shops leaves the panel hidden. An empty list leaves the combo at index
    // -1, which btnChooseClick refuses with kNoShop.
    if (!kit::guarded(this, [&] { shops = kit::activeShops(*ctx_.db, 0, true); })) return;
    cmbShops_->clear();
    // The shops travel by their ID: two shops of one name are never confused.
    for (const kit::ShopChoice& s : shops)
        cmbShops_->addItem(s.name, s.id);
    if (!shops.isEmpty()) cmbShops_->setCurrentIndex(0);
    setPanelShown(true);
}

void TfmNonPayed::btnShopCancelClick() {
    setPanelShown(false);
}

void TfmNonPayed::btnChooseClick() {
    if (cmbShops_->currentIndex() < 0) {
        kit::Messages::show(this, QStringLiteral("Внимание"), unpaidtext::kNoShop, kit::Icon::Warning);
        return;
    }
    // The shop comes from the item data (its ID), not the shown name. The user is the session's.
    // Every marked row adds its hidden id to rowNos.
    UnpaidPayment payment{
        .supplierId = supplierId_, .shopId = cmbShops_->currentData().toInt(), .userId = ctx_.session.userId};
    for (int r = 0; r < grid_->rowCount(); ++r)
        if (grid_->value(r, kPayed).toBool()) payment.rowNos << grid_->value(r, QStringLiteral("id")).toInt();
    // On success the panel closes and the dialog is accepted. A DbError returns with the marks and
    // the panel left as they were.
    try {
        payUnpaid(*ctx_.db, payment);
    } catch (const store::DbError& e) {
        // Nothing was written; the marks and the panel stay for another try.
        kit::showDbError(this, e);
        return;
    } catch (const store::Refusal& r) {
        kit::showRefusal(this, r);
        // Other refusals keep the panel open for another shop or try. A refusal on the rows field
        // closes the panel, reloads the list (which clears all marks), refreshes the totals and
        // disables Save.
        if (r.field() != unpaidtext::kRowsField) return;
        // Rows paid or deleted on another workstation: the list is read again.
        setPanelShown(false);
        kit::guarded(this, [&] { loadRows(); });
        showTotals();
        btnSave_->setEnabled(false);
        return;
    }
    setPanelShown(false);
    accept();
}

void TfmNonPayed::reject() {
    // The Cancel button is disabled while the panel is shown, so Esc is the reject that reaches
    // here then. It closes only the panel and keeps the dialog open.
    if (!pShops_->isHidden()) {
        btnShopCancelClick(); // Esc on the panel
        return;
    }
    QDialog::reject();
}

bool TfmNonPayed::eventFilter(QObject* watched, QEvent* event) {
    // kit::dragPanel gets the events of the title and the frame, with dragFrom_ keeping the drag
    // origin between events. An event it consumes stops here.
    if ((watched == panelTitle_ || watched == pShops_) && kit::dragPanel(pShops_, event, dragFrom_))
        return true;
    return QDialog::eventFilter(watched, event);
}

// ------------------------------------------------------------------ pay-out

TfrmPay::TfrmPay(kit::AppContext& ctx, const Item& item, QWidget* parent, Booking booking)
    : QDialog(parent), ctx_(ctx), item_(item), booking_(std::move(booking)) {
    setObjectName(QStringLiteral("TfrmPay"));
    setWindowTitle(QStringLiteral("Изплащане на уред"));
    auto* root = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Изкупна цена"), this));
    // Prefilled with the proposed purchase price at two decimals. The focus and select-all below
    // let typing replace it.
    edPrice_ = kit::moneyEdit(this, "edPrice");
    edPrice_->setText(core::fmt::number(item.purchasePrice, 2));
    row->addWidget(edPrice_);
    root->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* save = kit::makeButton(QStringLiteral("Запис"), "btnSave", this);
    save->setDefault(true);
    auto* cancel = kit::makeButton(QStringLiteral("Отказ"), "btnCancel", this);
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    root->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, &TfrmPay::btnSaveClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    edPrice_->setFocus();
    edPrice_->selectAll();
}

void TfrmPay::btnSaveClick() {
    // Text that does not parse counts as 0. The value is rounded to the cent before checks, so
    // 0.004 becomes 0 and is refused. The !(amount > 0) form also refuses NaN. After a refusal the
    // proposed price is put back.
    const std::optional<double> typed = core::fmt::parseMoney(edPrice_->text());
    const double amount = typed ? core::roundMoney(*typed) : 0.0;
    if (!(amount > 0.0)) {
        kit::Messages::show(this, QStringLiteral("Грешка"), unpaidtext::kPositivePrice, kit::Icon::Error);
        edPrice_->setText(core::fmt::number(item_.purchasePrice, 2));
        edPrice_->setFocus();
        return;
    }
    // The limit applies only when it is above 0. With a limit of 150, an amount of 150.01 is
    // refused and 150 is accepted.
    if (item_.limit > 0 && amount > item_.limit) {
        kit::Messages::show(this, QStringLiteral("Грешка"),
                            QStringLiteral("Сумата не може да бъде по-голяма от продажната цена ") +
                                core::fmt::money(item_.limit) + QLatin1Char('!'),
                            kit::Icon::Error);
        edPrice_->setFocus();
        edPrice_->selectAll();
        return;
    }
    try {
        // A caller's booking replaces the default posting entirely. Without one, only the expense
        // row is appended, with the session user as clerk. Either failure shows its message and
        // keeps the dialog open.
        if (booking_)
            booking_(amount);
        else
            appendPayoutExpense(*ctx_.db, {.shopId = item_.shopId,
                                           .clerkId = ctx_.session.userId,
                                           .amount = amount,
                                           .contractNo = item_.contractNo,
                                           .article = item_.article});
    } catch (const store::DbError& e) {
        kit::showDbError(this, e);
        return;
    } catch (const store::Refusal& r) {
        kit::showRefusal(this, r);
        return;
    }
    // amount_ changes only after a successful booking, so amount() stays 0 for a cancelled or
    // refused dialog.
    amount_ = amount;
    accept();
}

} // namespace finance
