/*
 * Builds two report windows over the same currency columns: turnover per shop and date for a
 * period, and exchange rates by date. Both read the active-currency flags once at construction,
 * and those flags decide which currency columns show and how wide the window is. The turnover
 * window has no search button: every change of its period runs the report after the context's path
 * check, and it also runs once at construction. The rate window runs its fixed query once at
 * construction.
 */
#include "reports/ui/turnoverwindows.h"

#include "core/money.h"
#include "kit/dberror.h"
#include "kit/grid/grid.h"
#include "kit/messages.h"
#include "kit/periodbar.h"
#include "reports/turnover.h"
#include "store/database.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

namespace reports {

namespace {

const QString kPeriod = QStringLiteral("period");

// Which currencies are active; after a store failure (told) every column shows.
QList<bool> activeFlags(kit::AppContext& ctx, QWidget* parent) {
    QList<bool> flags(core::kCurrencyCount, true);
    kit::guarded(parent, [&] { flags = activeCurrencyFlags(*ctx.db); });
    return flags;
}

// Makes one column per currency id from first to kCurrencyCount inclusive, named by the id. active
// is indexed c - 1, so it must hold kCurrencyCount flags.
QList<kit::GridColumn> currencyColumns(const QList<bool>& active, int first, kit::ColumnType type,
                                       const QString& format) {
    QList<kit::GridColumn> out;
    for (int c = first; c <= core::kCurrencyCount; ++c)
        out << kit::GridColumn{.field = QString::number(c),
                               .caption = core::currencyCode(c),
                               .type = type,
                               .visible = active.at(c - 1),
                               .format = format};
    return out;
}

// Makes sums for every currency id, hidden ones included, all in kTurnoverFormat.
QList<kit::GridSummary> currencySums() {
    QList<kit::GridSummary> out;
    for (int c = 1; c <= core::kCurrencyCount; ++c)
        out << kit::GridSummary{.field = QString::number(c), .format = kTurnoverFormat};
    return out;
}

} // namespace

TsprOborot::TsprOborot(kit::AppContext& ctx, QWidget* parent) : ReportWindow(ctx, parent) {
    using kit::ColumnType;
    const QList<bool> active = activeFlags(ctx, this);
    QList<kit::GridColumn> columns = {
        {.field = QStringLiteral("Shop"), .caption = QStringLiteral("Магазин")},
        {.field = QStringLiteral("Date"), .caption = QStringLiteral("Дата"), .type = ColumnType::Date}};
    columns << currencyColumns(active, 1, ColumnType::Money, kTurnoverFormat);
    columns << kit::GridColumn{.field = QStringLiteral("IDshop"),
                               .caption = QStringLiteral("IDshop"),
                               .type = ColumnType::Int,
                               .visible = false}
            << kit::GridColumn{.field = QStringLiteral("Id"),
                               .caption = QStringLiteral("Id"),
                               .type = ColumnType::Int,
                               .visible = false};
    // 100 pixels for each column shown: the date and the active currencies.
    const int shown = 1 + int(active.count(true));
    // Width example: 3 active currencies give 1+3 = 4 columns, or 400 pixels, which is raised to
    // the 560 minimum; 7 active give 800.
    setUp({.name = QStringLiteral("TsprOborot"),
           .title = turnovertext::kTitle,
           .helpTopic = QStringLiteral("oboroti"),
           .layoutName = QStringLiteral("SprOborot"),
           .exportName = turnovertext::kExportName,
           .columns = columns,
           .keyFields = {QStringLiteral("Id")},
           .statusText = {},
           .criteria = {kit::Criterion::period(kPeriod, QStringLiteral("Oт дата"),
                                               QStringLiteral("до дата"))}, // Latin O
           .criteriaPlace = kit::CriteriaPlace::ButtonRow,
           .statement =
               [](store::Database&, const kit::CriteriaValues& v) {
                   // The query uses only the period's two dates; the database argument is not
                   // used.
                   const ReportQuery q = turnoverQuery(v.from(kPeriod), v.to(kPeriod));
                   return kit::Statement{q.sql, q.params};
               },
           .fitColumns = false,
           .groups = kit::GroupsAfterSearch::Collapsed,
           .footers = currencySums(),
           .gridName = QStringLiteral("grOborot"),
           .columnsButton = false,
           .exportButton = false,
           .gridCommands = false,
           .size = {std::max(100 * shown, 560), 500}});
    kit::Grid* g = grid();
    g->groupBy(QStringLiteral("Shop"));
    // Within each shop, the newest date comes first.
    g->setSort({{QStringLiteral("Date"), Qt::DescendingOrder}});
    // A footer under each shop, and under each date once the clerk groups by it.
    g->setGroupFooterSummaries(currencySums(), QStringLiteral("Shop"));
    g->setGroupFooterSummaries(currencySums(), QStringLiteral("Date"));
    restoreGridLayout();
    g->action(kit::GridAction::ExpandSelection)->setText(QStringLiteral("Разгъване селекция"));
    g->action(kit::GridAction::CollapseSelection)->setText(QStringLiteral("Свиване селекция"));
    g->contextMenu()->addSeparator();
    QAction* excel = g->contextMenu()->addAction(QStringLiteral("Eкспорт в Excel")); // Latin E
    excel->setObjectName(QStringLiteral("miExportExcel"));
    connect(excel, &QAction::triggered, this, &TsprOborot::exportTurnover);
    // No print and no search button: every change of a date runs the report.
    printButton()->hide();
    searchButton()->hide();
    // Only the period criterion triggers a run; changes under any other key are ignored.
    connect(this, &kit::ReportWindow::criterionChanged, this, [this](const QString& key) {
        if (key == kPeriod) periodChanged();
    });
    // The first run happens at once, so the window opens already filled.
    search();
}

kit::PeriodBar* TsprOborot::period() const {
    return periodBar(kPeriod);
}

void TsprOborot::periodChanged() {
    // If the context's path check fails, the window closes with reject instead of running the
    // report.
    if (!ctx_.checkPath()) {
        reject();
        return;
    }
    search();
}

void TsprOborot::exportTurnover() {
    // With no rows, no file dialog opens.
    if (grid()->rowCount() == 0) return;
    const auto path =
        kit::Messages::saveFile(this, turnovertext::kExportTitle, turnovertext::kExportName,
                                QStringLiteral("Microsoft Excel Worksheet (*.xlsx)"), QStringLiteral("xlsx"));
    if (!path) return;
    // A failed write shows the grid's last error as the message details.
    if (!grid()->exportXlsx(*path))
        kit::Messages::show(this, QStringLiteral("Грешка"), QStringLiteral("Файлът не може да бъде записан!"),
                            kit::Icon::Error, grid()->lastError());
}

TsprCourse::TsprCourse(kit::AppContext& ctx, QWidget* parent) : ReportWindow(ctx, parent) {
    // Rate columns start at id 2, so currency 1 gets no column. Width example: 4 active flags give
    // 69*4+41 = 317 pixels.
    const QList<bool> active = activeFlags(ctx, this);
    QList<kit::GridColumn> columns = {
        {.field = QStringLiteral("Date"), .caption = QStringLiteral("Дата"), .type = kit::ColumnType::Date}};
    columns << currencyColumns(active, 2, kit::ColumnType::Float, kRateFormat);
    // 69 pixels for each active currency (leva's share is the date's) and 41 more.
    const int width = 69 * int(active.count(true)) + 41;
    setUp({.name = QStringLiteral("TsprCourse"),
           .title = turnovertext::kRatesTitle,
           .helpTopic = QStringLiteral("spr_course"),
           .columns = columns,
           .keyFields = {QStringLiteral("Date")},
           .statusText = QStringLiteral("  F1 - помощ "),
           .statement =
               [](store::Database&, const kit::CriteriaValues&) {
                   // The rates query takes no criteria, and this window has no criteria button.
                   const ReportQuery q = ratesQuery();
                   return kit::Statement{q.sql, q.params};
               },
           .fitColumns = false,
           .gridName = QStringLiteral("grCourse"),
           .criteriaButton = false,
           .columnsButton = false,
           .exportButton = false,
           .groupPanel = false,
           .gridCommands = false,
           .size = {width, 450},
           .maximizeBelow1024 = false});
    // Dates are sorted descending, so the newest date is at the top.
    grid()->setSort({{QStringLiteral("Date"), Qt::DescendingOrder}});
    printButton()->hide();
    // The newest day first, and current.
    search();
}

} // namespace reports
