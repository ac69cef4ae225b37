/*
 * Builds the overall financial summary window: rows from financialSummary for the chosen period,
 * one money column per currency, grouped by shop with per-currency group footers. Rows are built
 * in memory and numbered in a Line field, which is both the key and the sort, so the order
 * financialSummary returns is kept. After a successful refresh the button stays disabled until a
 * criterion changes.
 */
#include "reports/ui/summarywindow.h"

#include "kit/dberror.h"
#include "kit/grid/grid.h"
#include "reports/summary.h"
#include "reports/turnover.h"
#include "store/database.h"

#include <QPushButton>

namespace reports {

namespace {

const QString kPeriod = QStringLiteral("period");
const QString kAmountFormat = QStringLiteral("# ##0.00");

// The home currency's caption is the fixed text Лв.; other currencies use their code.
QString caption(int currency) {
    return currency == core::kHomeCurrency ? QStringLiteral("Лв.") : core::currencyCode(currency);
}

} // namespace

TfrmSummary::TfrmSummary(kit::AppContext& ctx, QWidget* parent) : ReportWindow(ctx, parent) {
    // Every currency starts active, so all columns show if the flags cannot be read. Currency ids
    // start at 1, so a currency's flag is at index c - 1.
    QList<bool> active(core::kCurrencyCount, true);
    kit::guarded(this, [&] { active = activeCurrencyFlags(*ctx.db); });
    active[core::kHomeCurrency - 1] = true; // leva always shows
    QList<kit::GridColumn> columns = {
        {.field = QStringLiteral("Shop"), .caption = QStringLiteral("Магазин")},
        {.field = QStringLiteral("Type"), .caption = QStringLiteral("Вид"), .width = 180}};
    QList<kit::GridSummary> sums;
    // Each row built below must keep this field order: ShopID, Shop, Type, one field per currency
    // id, then Line.
    QStringList fields{QStringLiteral("ShopID"), QStringLiteral("Shop"), QStringLiteral("Type")};
    for (int c : core::currencyIds()) {
        columns << kit::GridColumn{.field = QString::number(c),
                                   .caption = caption(c),
                                   .type = kit::ColumnType::Money,
                                   .visible = active.at(c - 1),
                                   .format = kAmountFormat,
                                   .groupable = false};
        // Each currency column gets a group footer sum in the same format.
        sums << kit::GridSummary{.field = QString::number(c), .format = kAmountFormat};
        fields << QString::number(c);
    }
    columns << kit::GridColumn{.field = QStringLiteral("ShopID"),
                               .caption = QStringLiteral("ShopID"),
                               .type = kit::ColumnType::Int,
                               .visible = false}
            << kit::GridColumn{.field = QStringLiteral("Line"),
                               .caption = QStringLiteral("Line"),
                               .type = kit::ColumnType::Int,
                               .visible = false};
    fields << QStringLiteral("Line");
    setUp(
        {.name = QStringLiteral("TfrmSummary"),
         .title = summarytext::kTitle,
         .columns = columns,
         .keyFields = {QStringLiteral("Line")},
         .statusText = {},
         .criteria = {kit::Criterion::period(kPeriod, QStringLiteral("Oт"), QStringLiteral("до"))}, // Latin O
         .criteriaPlace = kit::CriteriaPlace::Bar,
         .searchCaption = QStringLiteral("Обновяване"),
         .searchName = QStringLiteral("btnRefresh"),
         .rows =
             [active, fields](store::Database& db, const kit::CriteriaValues& v) {
                 // Line counts up from 0 over the rows as returned, so sorting on it restores that
                 // order inside each shop group.
                 store::Database::ValueRows out{.fields = fields};
                 int line = 0;
                 for (const SummaryRow& r : financialSummary(db, v.from(kPeriod), v.to(kPeriod))) {
                     QVariantList row{r.shopId, r.shop, r.type};
                     // Inactive currencies hold nothing; the books only leva.
                     for (int c : core::currencyIds())
                         row << ((active.at(c - 1) && (!r.homeOnly || c == core::kHomeCurrency))
                                     ? QVariant(r.amounts[c])
                                     : QVariant());
                     row << line++;
                     out.rows << row;
                 }
                 return out;
             },
         .preparing = summarytext::kComputing,
         .focusWhenEmpty = kPeriod,
         .groups = kit::GroupsAfterSearch::Expanded,
         .sortOnSearch = {{QStringLiteral("Line")}},
         .groupFooters = sums,
         .gridName = QStringLiteral("grSummary"),
         .criteriaButton = false,
         .columnsButton = false,
         .exportButton = false});
    grid()->groupBy(QStringLiteral("Shop"));
    printButton()->hide();
    connect(this, &kit::ReportWindow::criterionChanged, this, [this] { searchButton()->setEnabled(true); });
}

int TfrmSummary::search() {
    const int rows = ReportWindow::search();
    // A negative result leaves the button enabled. Otherwise it stays off until criterionChanged
    // turns it on again.
    if (rows >= 0) searchButton()->setEnabled(false);
    return rows;
}

} // namespace reports
