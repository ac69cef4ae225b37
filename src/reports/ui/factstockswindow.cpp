/*
 * Lists the invoiced stock of one shop, chosen from a combo box that reloads the grid on each
 * change. Rows are grouped by Artikul and sorted by Stoka. Editing Stoka, Count or Price writes
 * the row straight back through updateInvoicedStock. After success only NoDDS is updated locally;
 * after a failure the list is reloaded. Ctrl+Delete removes the selected rows, or the current row
 * if none is selected, after a confirmation. The exports take all rows or the selected ones.
 * Closing runs the context's optional checkPath before the base's done.
 */
#include "reports/ui/factstockswindow.h"

#include "kit/dberror.h"
#include "kit/grid/grid.h"
#include "kit/listwindow.h"
#include "kit/messages.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>

namespace reports {

TFStocksForm::TFStocksForm(kit::AppContext& ctx, QWidget* parent) : ReportWindow(ctx, parent) {
    using kit::ColumnType;
    kit::ReportWindow::Setup s{
        .name = QStringLiteral("TFStocksForm"),
        .title = stocktext::kFactTitle,
        .helpTopic = QStringLiteral("spr_fact_stocks"),
        .columns = {{.field = QStringLiteral("Artikul"), .caption = QStringLiteral("Артикул")},
                    {.field = QStringLiteral("Stoka"),
                     .caption = QStringLiteral("Описание на стоката"),
                     .groupable = false,
                     .editable = true},
                    {.field = QStringLiteral("Count"),
                     .caption = QStringLiteral("Брой"),
                     .type = ColumnType::Int,
                     .groupable = false,
                     .editable = true},
                    {.field = QStringLiteral("NoDDS"),
                     .caption = QStringLiteral("Цена без ДДС"),
                     .type = ColumnType::Money,
                     .groupable = false},
                    {.field = QStringLiteral("Price"),
                     .caption = QStringLiteral("Цена с ДДС"),
                     .type = ColumnType::Money,
                     .groupable = false,
                     .editable = true},
                    {.field = QStringLiteral("Shop"), .caption = QStringLiteral("Магазин"), .visible = false},
                    {.field = QStringLiteral("ID"),
                     .caption = QStringLiteral("ID"),
                     .type = ColumnType::Int,
                     .visible = false,
                     .groupable = false},
                    {.field = QStringLiteral("IDShop"),
                     .caption = QStringLiteral("IDShop"),
                     .type = ColumnType::Int,
                     .visible = false,
                     .groupable = false},
                    {.field = QStringLiteral("IDArt"),
                     .caption = QStringLiteral("IDArt"),
                     .type = ColumnType::Int,
                     .visible = false,
                     .groupable = false}},
        .keyFields = {QStringLiteral("ID")},
        .statusText = QStringLiteral("  F1 - помощ"),
        .criteriaPlace = kit::CriteriaPlace::Bar,
        .searchName = QStringLiteral("btnLoad"),
        .groups = kit::GroupsAfterSearch::Expanded,
        .sortOnSearch = {},
        .columnsButton = false,
        .exportButton = false,
        .gridCommands = false,
        .size = QSize(608, 500),
        .maximizeBelow1024 = false,
    };
    // The active shops by name (only his own for a clerk bound to one), the first chosen.
    kit::Criterion shop = kit::Criterion::lookup(QStringLiteral("cmbShop"), {}, {});
    // The shop list comes from visibleShops with the session's shop filter. ctx is captured by
    // reference, so the context must outlive the window.
    shop.items = [&ctx](store::Database& db) {
        kit::Criterion::Items items;
        for (const ShopItem& i : visibleShops(db, ctx.session.shopFilter))
            items << std::pair{i.id, i.name};
        return items;
    };
    shop.minWidth = 180;
    s.criteria = {shop};
    // The statement is built for the shop id chosen in cmbShop.
    s.statement = [](store::Database& db, const kit::CriteriaValues& v) {
        const ReportQuery q = invoicedStockQuery(db, v.id(QStringLiteral("cmbShop")));
        return kit::Statement{q.sql, q.params};
    };
    setUp(s);

    kit::Grid* g = grid();
    // Groups by Artikul, with each group's rows ordered by Stoka.
    g->groupBy(QStringLiteral("Artikul"));
    g->setSort({{QStringLiteral("Stoka")}});
    // Multi-selection feeds both the deletion of several rows and the "Експорт селекция" export.
    g->setMultiSelection(true);
    g->action(kit::GridAction::ExpandSelection)->setText(QStringLiteral("Разгъване селекция"));
    g->action(kit::GridAction::CollapseSelection)->setText(QStringLiteral("Свиване селекция"));
    QMenu* menu = g->contextMenu();
    menu->addSeparator();
    QAction* html = menu->addAction(QStringLiteral("Експорт в HTML"));
    html->setObjectName(QStringLiteral("miExportHtml"));
    connect(html, &QAction::triggered, this, &TFStocksForm::exportHtmlClick);
    QAction* excel = menu->addAction(QStringLiteral("Експорт в Excel"));
    excel->setObjectName(QStringLiteral("miExportExcel"));
    connect(excel, &QAction::triggered, this, &TFStocksForm::exportExcelClick);

    // The shop box loads at once: no load button.
    searchButton()->hide();
    // Any criterion change reloads the grid; the only criterion is the shop box.
    connect(this, &kit::ReportWindow::criterionChanged, this, [this](const QString&) { search(); });
    auto* toHtml =
        addButton(QStringLiteral("Експорт в HTML"), "btnExportHtml", [this] { exportHtmlClick(); });
    auto* toExcel =
        addButton(QStringLiteral("Експорт в Excel"), "btnExportExcel", [this] { exportExcelClick(); });
    rbFull_ = new QRadioButton(QStringLiteral("Пълен експорт"), this);
    rbFull_->setObjectName(QStringLiteral("rbFull"));
    rbFull_->setChecked(true);
    rbSelection_ = new QRadioButton(QStringLiteral("Експорт селекция"), this);
    rbSelection_->setObjectName(QStringLiteral("rbSelection"));
    addToButtonRow(rbFull_, Side::Right);
    addToButtonRow(rbSelection_, Side::Right);
    Q_UNUSED(toHtml);
    Q_UNUSED(toExcel);

    connect(g, &kit::Grid::valueEdited, this,
            [this](int row, const QString& field, const QVariant&) { valueEdited(row, field); });
    // With WidgetWithChildrenShortcut, the shortcut fires while focus is on the grid or any of its
    // children.
    auto* del = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete), g, nullptr, nullptr,
                              Qt::WidgetWithChildrenShortcut);
    connect(del, &QShortcut::activated, this, &TFStocksForm::deleteRowsClick);

    // Centres the window over the parent's geometry, using the size set by setUp.
    if (parent) {
        const QRect p = parent->geometry();
        move(p.center() - QPoint(width() / 2, height() / 2));
    }
    search();
}

QString TFStocksForm::shopText() const {
    // Gives an empty shop name when the box is not found.
    const QComboBox* box = lookupBox(QStringLiteral("cmbShop"));
    return box ? box->currentText() : QString();
}

QStringList TFStocksForm::printHeaderLines() const {
    return {stocktext::kFactTitle, QStringLiteral("в магазин ") + shopText()};
}

kit::GridRows TFStocksForm::exportRows() const {
    // Unlike the delivery report, the partial export takes the selected rows, not the expanded
    // groups.
    return rbFull_->isChecked() ? kit::GridRows::All : kit::GridRows::Selected;
}

void TFStocksForm::exportHtmlClick() {
    grid()->exportHtmlWithDialog(QStringLiteral("NalichnoFact.htm"),
                                 {.rows = exportRows(), .title = stocktext::kFactTitle});
}

void TFStocksForm::exportExcelClick() {
    grid()->exportXlsxWithDialog(QStringLiteral("NalichnoFact.xlsx"), {.rows = exportRows()});
}

// Whichever field was edited, the row's Stoka, Count and Price are all sent together.
void TFStocksForm::valueEdited(int row, const QString& field) {
    Q_UNUSED(field);
    kit::Grid* g = grid();
    const int id = g->value(row, QStringLiteral("ID")).toInt();
    const QString stoka = g->value(row, QStringLiteral("Stoka")).toString();
    const int count = g->value(row, QStringLiteral("Count")).toInt();
    const double price = g->value(row, QStringLiteral("Price")).toDouble();
    bool ok = false;
    try {
        updateInvoicedStock(*ctx_.db, id, stoka, count, price);
        ok = true;
    } catch (const store::Refusal& r) {
        kit::showRefusal(this, r);
    } catch (const store::DbError& e) {
        kit::showDbError(this, e);
    }
    // On success the price without VAT is recomputed locally from the new price instead of
    // reloading the list.
    if (ok) {
        g->setValue(row, QStringLiteral("NoDDS"), price / 1.2);
        return;
    }
    // The list again as the table holds it (after the editor has closed).
    QTimer::singleShot(0, this, [this] { refresh(); });
}

void TFStocksForm::deleteRowsClick() {
    kit::Grid* g = grid();
    QList<int> rows = g->selectedRows();
    // Falls back to the current row when nothing is selected. With neither a selection nor a
    // current row, nothing happens.
    if (rows.isEmpty() && g->currentRow() >= 0) rows << g->currentRow();
    if (rows.isEmpty()) return;
    // Yes is the default button.
    if (!kit::Messages::ask(this, QStringLiteral("Потвърждение"), QStringLiteral("Изтриване на записа?"),
                            kit::Button::Yes))
        return;
    QList<int> ids;
    for (int r : rows)
        ids << g->value(r, QStringLiteral("ID")).toInt();
    try {
        deleteInvoicedStock(*ctx_.db, ids);
    } catch (const store::Refusal& r) {
        kit::showRefusal(this, r);
    } catch (const store::DbError& e) {
        kit::showDbError(this, e);
    }
    // The list is reloaded whether or not the deletion succeeded, so the grid matches the table.
    refresh();
}

void TFStocksForm::done(int result) {
    // checkPath is an optional callback and is called only when set, before the base's done.
    if (ctx_.checkPath) ctx_.checkPath();
    ReportWindow::done(result);
}

} // namespace reports
