/*
 * Shows the shop stock balances and the partner debts as grids with one money column per currency
 * plus a converted "Suma" column. Inactive currencies are hidden, and both grids sum the same
 * fields. Each window's rows function calls shopBalances or partnerDebts with a progress bar, and
 * a scope guard closes the bar when the call ends. Two BalancesWindow instances, one at selling
 * prices and one at delivery prices, point at each other through other_. Opening goes through
 * openOther, and done tears down the pair.
 */
#include "reports/ui/balanceswindows.h"

#include "core/rights.h"
#include "kit/dberror.h"
#include "kit/dialogs.h"
#include "kit/grid/grid.h"
#include "kit/progress.h"
#include "reports/turnover.h"
#include "store/database.h"

#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <algorithm>

namespace reports {

namespace {

constexpr int kConvertedWidth = 130;
constexpr int kCurrencyWidth = 85;
const QString kSuma = QStringLiteral("Suma");

// Which currencies are active; after a store failure (told) every column shows.
QList<bool> activeFlags(kit::AppContext& ctx, QWidget* parent) {
    // Starts with every flag true; activeCurrencyFlags replaces the whole list only when its read
    // succeeds.
    QList<bool> flags(core::kCurrencyCount, true);
    kit::guarded(parent, [&] { flags = activeCurrencyFlags(*ctx.db); });
    return flags;
}

// The field of each currency column is its number, and its visibility comes from active[c - 1].
// The Suma column is always visible. Field names and order must match amountFields and
// appendAmounts.
QList<kit::GridColumn> amountColumns(const QList<bool>& active, const QString& convertedCaption) {
    QList<kit::GridColumn> out;
    for (int c : core::currencyIds())
        out << kit::GridColumn{.field = QString::number(c),
                               .caption = core::currencyCode(c),
                               .type = kit::ColumnType::Money,
                               .visible = active.at(c - 1),
                               .width = kCurrencyWidth,
                               .format = kBalanceFormat,
                               .groupable = false};
    out << kit::GridColumn{.field = kSuma,
                           .caption = convertedCaption,
                           .type = kit::ColumnType::Money,
                           .width = kConvertedWidth,
                           .format = kBalanceFormat,
                           .groupable = false};
    return out;
}

QList<kit::GridSummary> amountSums() {
    QList<kit::GridSummary> out;
    for (int c : core::currencyIds())
        out << kit::GridSummary{.field = QString::number(c), .format = kBalanceFormat};
    out << kit::GridSummary{.field = kSuma, .format = kBalanceFormat};
    return out;
}

// Appends in the order of amountFields: each currency id, then the converted sum.
void appendAmounts(QVariantList& row, const core::PerCurrency& amounts, double suma) {
    for (int c : core::currencyIds())
        row << amounts[c];
    row << suma;
}

QStringList amountFields() {
    QStringList out;
    for (int c : core::currencyIds())
        out << QString::number(c);
    out << kSuma;
    return out;
}

// The converted column, 85 pixels per active currency and `extra`, at most the desktop's width.
int viewWidth(const QList<bool>& active, int extra, const QWidget* w) {
    // With three active currencies and extra 190, the width is 130 + 3 × 85 + 190 = 575, then
    // capped by the screen's available width.
    const int width = kConvertedWidth + kCurrencyWidth * int(active.count(true)) + extra;
    // Uses the parent's screen when there is a parent, otherwise the widget's own screen. With no
    // screen, the width is returned uncapped.
    const QScreen* screen = w->parentWidget() ? w->parentWidget()->screen() : w->screen();
    return screen ? std::min(width, screen->availableGeometry().width()) : width;
}

// The progress window of a computation over `owner`, closed when the computation ends.
ComputeProgress progressOver(QWidget* owner) {
    // start shows the shared bar over `owner` with `count` steps, and at moves it to `done`.
    // Finishing is left to the scope guards in the rows functions.
    return {.start = [owner](const QString& caption,
                             int count) { kit::TfrmBar::instance().start(count, owner, caption); },
            .at = [](int done) { kit::TfrmBar::instance().setPosition(done); }};
}

} // namespace

BalancesWindow::BalancesWindow(kit::AppContext& ctx, StockPrices prices, QWidget* parent)
    : ReportWindow(ctx, parent), prices_(prices) {
    // Every later choice of caption, name, title, help topic and button right keys off this flag.
    const bool selling = prices == StockPrices::Selling;
    const QList<bool> active = activeFlags(ctx, this);
    QList<kit::GridColumn> columns = {
        {.field = QStringLiteral("ShopName"), .caption = QStringLiteral("Магазин")}};
    columns << amountColumns(active, selling ? QStringLiteral("Преизчислено към лв.")
                                             : QStringLiteral("Преизчислено в лв."));
    columns << kit::GridColumn{.field = QStringLiteral("ShopID"),
                               .caption = QStringLiteral("ShopID"),
                               .type = kit::ColumnType::Int,
                               .visible = false};
    // setUp must run before grid() and printButton() are used below.
    setUp(
        {.name = selling ? QStringLiteral("TsprSalda") : QStringLiteral("TsprSaldaDost"),
         .title = selling ? balancetext::kSaleTitle : balancetext::kDostTitle,
         .helpTopic = selling ? QStringLiteral("saldo_sale") : QStringLiteral("saldo_dost"),
         .columns = columns,
         .keyFields = {QStringLiteral("ShopID")},
         .statusText = {},
         .rows =
             [this, prices](store::Database& db, const kit::CriteriaValues&) {
                 // The guard closes the bar even when shopBalances throws.
                 const auto closeBar = qScopeGuard([] { kit::TfrmBar::instance().finish(); });
                 store::Database::ValueRows out{.fields = QStringList{"ShopID", "ShopName"} + amountFields()};
                 for (const ShopBalance& b : shopBalances(db, prices, progressOver(this))) {
                     QVariantList row{b.shopId, b.shop};
                     appendAmounts(row, b.amounts, b.suma);
                     out.rows << row;
                 }
                 return out;
             },
         .fitColumns = false,
         .sortOnSearch = {{QStringLiteral("ShopName")}},
         .footers = amountSums(),
         .gridName = QStringLiteral("grSalda"),
         .criteriaButton = false,
         .columnsButton = false,
         .exportButton = false,
         .groupPanel = false,
         .size = {viewWidth(active, 190, this), 280},
         .maximizeBelow1024 = false});
    grid()->setYieldingColumn(QStringLiteral("ShopName"));
    printButton()->hide();
    // The purchase values only with their right: selling prices with either right.
    const QString& rights = ctx.session.rights;
    // The caption names the view the button opens, which uses the opposite prices.
    btnOther_ = addButton(selling ? QStringLiteral("По доставни цени") : QStringLiteral("По продажни цени"),
                          selling ? "btnDost" : "btnSale", [this] { openOther(); });
    // In the selling view, the button needs right 66. In the delivery view, right 65 or 66 is
    // enough.
    btnOther_->setEnabled(selling ? core::rights::allowed(rights, 66)
                                  : core::rights::allowed(rights, 65) || core::rights::allowed(rights, 66));
    // Computes the rows once, on opening.
    search();
}

void BalancesWindow::openOther() {
    // The slot can be called directly, so the right is checked again here and not only through the
    // button.
    if (!btnOther_->isEnabled()) return;
    if (other_) {
        other_->raise();
        other_->activateWindow();
        return;
    }
    // Creates the view at the opposite prices, parented to this one.
    BalancesWindow* w = prices_ == StockPrices::Selling
                            ? static_cast<BalancesWindow*>(new TsprSaldaDost(ctx_, this))
                            : new TsprSalda(ctx_, this);
    // The view frees itself on close. Because other_ is a QPointer, this side's link then reads
    // null.
    w->setAttribute(Qt::WA_DeleteOnClose);
    // Links both ways, so either view can reach and close its partner.
    w->other_ = this;
    other_ = w;
    w->move(pos() + QPoint(60, 60));
    kit::Dialogs::show(*w);
}

void BalancesWindow::done(int result) {
    // A local QPointer copy guards against the partner being deleted. Both links are cleared
    // before closing it, so the partner's own done finds no link back and does not try to close
    // this view again.
    if (QPointer<BalancesWindow> other = other_) {
        other_ = nullptr;
        other->other_ = nullptr;
        other->close();
    }
    ReportWindow::done(result);
}

TsprSalda::TsprSalda(kit::AppContext& ctx, QWidget* parent)
    : BalancesWindow(ctx, StockPrices::Selling, parent) {}

TsprSaldaDost::TsprSaldaDost(kit::AppContext& ctx, QWidget* parent)
    : BalancesWindow(ctx, StockPrices::Delivery, parent) {}

// Debts are grouped by Type and keyed by Type plus Name. The group footers sum each kind
// separately.
TsprDylg::TsprDylg(kit::AppContext& ctx, QWidget* parent) : ReportWindow(ctx, parent) {
    const QList<bool> active = activeFlags(ctx, this);
    QList<kit::GridColumn> columns = {
        {.field = QStringLiteral("Type"), .caption = QStringLiteral("Тип")},
        {.field = QStringLiteral("Name"), .caption = QStringLiteral("Контрагент")}};
    columns << amountColumns(active, QStringLiteral("Преизчислено към лв."));
    setUp({.name = QStringLiteral("TsprDylg"),
           .title = balancetext::kDebtsTitle,
           .helpTopic = QStringLiteral("spr_dylg"),
           .columns = columns,
           .keyFields = {QStringLiteral("Type"), QStringLiteral("Name")},
           .statusText = QStringLiteral("  F1 - помощ"),
           .rows =
               [this](store::Database& db, const kit::CriteriaValues&) {
                   // Closes the progress bar however partnerDebts ends.
                   const auto closeBar = qScopeGuard([] { kit::TfrmBar::instance().finish(); });
                   store::Database::ValueRows out{.fields = QStringList{"Type", "Name"} + amountFields()};
                   for (const PartnerDebt& d : partnerDebts(db, progressOver(this))) {
                       QVariantList row{d.type, d.name};
                       appendAmounts(row, d.amounts, d.suma);
                       out.rows << row;
                   }
                   return out;
               },
           .fitColumns = false,
           .groups = kit::GroupsAfterSearch::Expanded,
           .sortOnSearch = {{QStringLiteral("Name")}},
           .groupFooters = amountSums(),
           .gridName = QStringLiteral("grDylg"),
           .criteriaButton = false,
           .columnsButton = false,
           .exportButton = false,
           .groupPanel = false,
           .size = {viewWidth(active, 250, this), 320},
           .maximizeBelow1024 = false});
    // Grouping by Type is what makes the groupFooters sums appear per kind.
    grid()->groupBy(QStringLiteral("Type"));
    grid()->setYieldingColumn(QStringLiteral("Name"));
    printButton()->hide();
    search();
}

} // namespace reports
