/*
 * Builds the profit report window from two criteria: the active shops and a period. Their values
 * go to profitQuery, and the resulting SQL is run by the base window. Rows are grouped by
 * currency, then date, and are collapsed after each search with a profit sum per group. There is
 * no search button: each criterion change checks ctx_.checkPath and searches again, or closes the
 * window if the check fails. HTML and Excel exports are offered from both the context menu and the
 * button row, and both write the rows of expanded groups.
 */
#include "reports/ui/profitwindow.h"

#include "kit/grid/grid.h"
#include "reports/profit.h"
#include "store/database.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <memory>

namespace reports {

namespace {

// These keys join the criteria definitions to the statement lambda, which reads the shop id and
// the period bounds back under the same names.
const QString kShop = QStringLiteral("cmbShop");
const QString kPeriod = QStringLiteral("period");

} // namespace

TsprPech::TsprPech(kit::AppContext& ctx, QWidget* parent) : ReportWindow(ctx, parent) {
    using kit::ColumnType;
    // The active shops by name, the first of them chosen (the entry after "all").
    auto first = std::make_shared<int>(0);
    // The shared int carries a value from the items lambda, which runs when the list is filled, to
    // the preferred lambda; until items has run, preferred returns 0.
    kit::Criterion shops{
        .kind = kit::Criterion::Kind::Lookup,
        .key = kShop,
        .caption = QStringLiteral("Магазин"),
        .items =
            [first](store::Database& db) {
                kit::Criterion::Items items;
                for (const QVariantList& r :
                     db.valueRows(QStringLiteral("select {ID}, {Name} from {Shops} where {Active} = ?"
                                                 " order by {Name}"),
                                  {true})
                         .rows)
                    items.append({r.value(0).toInt(), r.value(1).toString()});
                *first = items.isEmpty() ? 0 : items.first().first;
                return items;
            },
        .allText = profittext::kAllShops,
        .preferred = [first] { return *first; },
        .minWidth = 160};
    const kit::GridSummary sum{.field = QStringLiteral("Pech"), .format = profittext::kSumFormat};
    setUp({.name = QStringLiteral("TsprPech"),
           .title = profittext::kTitle,
           .helpTopic = QStringLiteral("pechalba"),
           .layoutName = QStringLiteral("SprPech"),
           .columns = {{.field = QStringLiteral("Shop"), .caption = QStringLiteral("Магазин")},
                       {.field = QStringLiteral("Date"),
                        .caption = QStringLiteral("Дата"),
                        .type = ColumnType::Date},
                       {.field = QStringLiteral("Pech"),
                        .caption = QStringLiteral("Печалба"),
                        .type = ColumnType::Money,
                        .format = QStringLiteral("# ##0.00")},
                       {.field = QStringLiteral("Val"), .caption = QStringLiteral("Валута")},
                       {.field = QStringLiteral("ShopID"),
                        .caption = QStringLiteral("ShopID"),
                        .type = ColumnType::Int,
                        .visible = false},
                       {.field = QStringLiteral("ValID"),
                        .caption = QStringLiteral("ValID"),
                        .type = ColumnType::Int,
                        .visible = false}},
           .keyFields = {QStringLiteral("ShopID"), QStringLiteral("ValID"), QStringLiteral("Date")},
           .statusText = QStringLiteral("  F1 - помощ"),
           .criteria = {shops, kit::Criterion::period(kPeriod, QStringLiteral("Oт"),
                                                      QStringLiteral("до"))}, // Latin O
           .criteriaPlace = kit::CriteriaPlace::ButtonRow,
           .statement =
               [](store::Database&, const kit::CriteriaValues& v) {
                   // The SQL and parameters of the profit query are passed through unchanged as
                   // the statement the window runs.
                   const ReportQuery q = profitQuery(v.from(kPeriod), v.to(kPeriod), v.id(kShop));
                   return kit::Statement{q.sql, q.params};
               },
           .groups = kit::GroupsAfterSearch::Collapsed,
           .groupSummaries = {sum},
           .gridName = QStringLiteral("grPech"),
           .columnsButton = false,
           .exportButton = false,
           .gridCommands = false});
    kit::Grid* g = grid();
    // The groupings are set before restoreGridLayout so that a saved layout is applied after this
    // default grouping.
    g->groupBy(QStringLiteral("Val"));
    g->groupBy(QStringLiteral("Date"));
    restoreGridLayout();
    g->action(kit::GridAction::ExpandSelection)->setText(QStringLiteral("Разгъване селекция"));
    g->action(kit::GridAction::CollapseSelection)->setText(QStringLiteral("Свиване селекция"));
    g->action(kit::GridAction::ExpandAll)->setText(QStringLiteral("Пълно рагъване"));
    g->action(kit::GridAction::CollapseAll)->setText(QStringLiteral("Пълно свиване"));
    QMenu* menu = g->contextMenu();
    menu->addSeparator();
    QAction* html = menu->addAction(QStringLiteral("Експорт в HTML"));
    html->setObjectName(QStringLiteral("miExportHtml"));
    connect(html, &QAction::triggered, this, &TsprPech::exportHtmlClick);
    QAction* excel = menu->addAction(QStringLiteral("Експорт в Excel"));
    excel->setObjectName(QStringLiteral("miExportExcel"));
    connect(excel, &QAction::triggered, this, &TsprPech::exportExcelClick);
    addButton(QStringLiteral("Eкспорт в HTML"), "btnHtml", [this] { exportHtmlClick(); });    // Latin E
    addButton(QStringLiteral("Eкспорт в Excel"), "btnExcel", [this] { exportExcelClick(); }); // Latin E
    // Printing is not offered, and searching is driven by criterion changes, so both base buttons
    // are hidden.
    printButton()->hide();
    searchButton()->hide();
    // Every criterion change, whether shop or either date, goes through criterionChangedTo, which
    // searches again.
    connect(this, &kit::ReportWindow::criterionChanged, this, &TsprPech::criterionChangedTo);
    // The first search runs with the preferred shop and the default period, so the window opens
    // already filled.
    search();
}

void TsprPech::criterionChangedTo(const QString&) {
    // If the path check fails, the window is closed with reject and no query is run.
    if (!ctx_.checkPath()) {
        reject();
        return;
    }
    search();
}

void TsprPech::exportHtmlClick() {
    // Only the HTML export receives the report title; the Excel export below is given just the
    // file name and the expanded rows.
    grid()->exportHtmlWithDialog(profittext::kHtmlName,
                                 {.rows = kit::GridRows::Expanded, .title = profittext::kTitle});
}

void TsprPech::exportExcelClick() {
    grid()->exportXlsxWithDialog(profittext::kExcelName, {.rows = kit::GridRows::Expanded});
}

} // namespace reports
