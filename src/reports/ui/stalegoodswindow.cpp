/*
 * Builds the stale-goods window, which lists goods by their last delivery and last sale against a
 * limit date set by the chosen period. Radio buttons pick an entry of stalePeriods. When the base
 * search calls the statement lambda, it computes the limit, records the period for the print
 * header, and starts the shared progress bar with a count of candidates. The overriding search
 * always finishes that bar. A checkable columns button mirrors the column chooser and closes it
 * before printing. Moving to a row passes its idModel to follow_ when that is set.
 */
#include "reports/ui/stalegoodswindow.h"

#include "core/clock.h"
#include "kit/grid/grid.h"
#include "kit/listwindow.h"
#include "kit/progress.h"
#include "reports/stalegoods.h"
#include "store/database.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace reports {

TfrmZal::TfrmZal(kit::AppContext& ctx, QWidget* parent) : ReportWindow(ctx, parent) {
    using kit::ColumnType;
    setUp({.name = QStringLiteral("TfrmZal"),
           .title = staletext::kTitle,
           .helpTopic = QStringLiteral("zalezhalo"),
           .layoutName = QStringLiteral("Zalezhalo"),
           .printTitle = staletext::kPrintTitle,
           .columns = {{.field = QStringLiteral("BarCode"),
                        .caption = QStringLiteral("Код на стоката"),
                        .visible = ctx.options.barcode},
                       {.field = QStringLiteral("Art"), .caption = QStringLiteral("Артикул")},
                       {.field = QStringLiteral("Marka"), .caption = QStringLiteral("Марка")},
                       {.field = QStringLiteral("Model"), .caption = QStringLiteral("Модел")},
                       {.field = QStringLiteral("Info"), .caption = QStringLiteral("Информация")},
                       {.field = QStringLiteral("LastDost"),
                        .caption = QStringLiteral("Посл. доставка"),
                        .type = ColumnType::Date},
                       {.field = QStringLiteral("LastSale"),
                        .caption = QStringLiteral("Посл. продажба"),
                        .type = ColumnType::Date},
                       {.field = QStringLiteral("idModel"),
                        .caption = QStringLiteral("idModel"),
                        .type = ColumnType::Int,
                        .visible = false},
                       {.field = QStringLiteral("IDshop"),
                        .caption = QStringLiteral("IDshop"),
                        .type = ColumnType::Int,
                        .visible = false},
                       {.field = QStringLiteral("Id"),
                        .caption = QStringLiteral("Id"),
                        .type = ColumnType::Int,
                        .visible = false}},
           .keyFields = {QStringLiteral("Id")},
           .statusText = QStringLiteral("  F1 - помощ  "),
           .statement =
               [this](store::Database& db, const kit::CriteriaValues&) {
                   // The period is read when the statement runs, so shownPeriod_ and the print
                   // header describe the rows shown, not a radio button changed afterwards.
                   const int chosen = chosenPeriod();
                   const QDate limit = staleLimit(core::Clock::today(), stalePeriods().at(chosen).days);
                   shownPeriod_ = chosen;
                   const ReportQuery count = staleCandidatesQuery(limit);
                   // The candidate count runs first so that the progress bar has its maximum
                   // before the main query fills it.
                   kit::TfrmBar::instance().start(db.scalar(count.sql, count.params).toInt(), this,
                                                  staletext::kChecking);
                   const ReportQuery q = staleGoodsQuery(limit);
                   return kit::Statement{q.sql, q.params};
               },
           .groups = kit::GroupsAfterSearch::Expanded,
           .criteriaButton = false,
           .columnsButton = false,
           .exportButton = false,
           .gridCommands = false});
    kit::Grid* g = grid();
    g->setSort({{QStringLiteral("Art")}, {QStringLiteral("Marka")}, {QStringLiteral("Model")}});
    // A row count is kept under the Model column, but the footer that would show it starts hidden.
    g->setRowCountFooter(QStringLiteral("Model"), staletext::kCountFormat);
    g->setFooterVisible(false);
    restoreGridLayout();
    g->action(kit::GridAction::ExpandSelection)->setText(QStringLiteral("Разгъване сeлекция")); // Latin e
    g->action(kit::GridAction::CollapseSelection)->setText(QStringLiteral("Свиване селекция"));

    // The periods and the search.
    auto* frame = new QGroupBox(staletext::kFrame, this);
    frame->setObjectName(QStringLiteral("gbPeriod"));
    auto* row = new QHBoxLayout(frame);
    const char* names[] = {"rbMonth1", "rbMonth2", "rbMonth6"};
    // There is one radio button per stale period, in order, so a button's index is the period
    // index that chosenPeriod returns.
    for (int i = 0; i < stalePeriods().size(); ++i) {
        auto* b = new QRadioButton(stalePeriods().at(i).caption, frame);
        b->setObjectName(QString::fromLatin1(names[i]));
        b->setChecked(i == kDefaultStalePeriod);
        row->addWidget(b);
        periods_ << b;
    }
    auto* find = kit::makeButton(QStringLiteral("Търсене"), "btnSearch", frame);
    find->setDefault(true);
    // This calls TfrmZal::search, not the base one, so the progress bar is also finished for this
    // button.
    connect(find, &QPushButton::clicked, this, [this] { search(); });
    row->addSpacing(16);
    row->addWidget(find);
    row->addStretch(1);
    top()->addWidget(frame);

    // "  Видими колони  " stays pressed while the column chooser is shown.
    btnColumns_ = kit::makeButton(QStringLiteral("  Видими колони  "), "btnColumns", this);
    btnColumns_->setCheckable(true);
    addToButtonRow(btnColumns_, Side::Left);
    connect(btnColumns_, &QPushButton::toggled, g, &kit::Grid::setColumnChooserVisible);
    // When the chooser is closed by its own means, the button is unchecked; the resulting
    // toggled(false) only asks the grid to hide what is already hidden.
    connect(g, &kit::Grid::columnChooserClosed, btnColumns_, [this] { btnColumns_->setChecked(false); });
    // The chooser closes before a print.
    disconnect(printButton(), &QPushButton::clicked, this, &ReportWindow::printReport);
    connect(printButton(), &QPushButton::clicked, this, [this] {
        btnColumns_->setChecked(false);
        printReport();
    });
    exitButton()->setText(QStringLiteral("Изход (Esc)"));

    connect(g, &kit::Grid::currentRowChanged, this, [this](int row, const QVariantList&) {
        // Group lines (row < 0) are not passed on, and nothing is sent while no follow_ callback
        // is set.
        if (row >= 0 && follow_) follow_(grid()->value(row, QStringLiteral("idModel")).toInt());
    });
    find->setFocus();
}

int TfrmZal::chosenPeriod() const {
    for (int i = 0; i < periods_.size(); ++i)
        if (periods_.at(i)->isChecked()) return i;
    // If no button is checked, the default period is used.
    return kDefaultStalePeriod;
}

int TfrmZal::search() {
    kit::TfrmBar& progress = kit::TfrmBar::instance();
    // The guard finishes the progress bar even if the base search throws. On a normal return, the
    // bar is first set to its maximum so it ends full.
    const auto done = qScopeGuard([&progress] { progress.finish(); });
    const int rows = ReportWindow::search();
    progress.setPosition(progress.bar()->maximum());
    return rows;
}

QStringList TfrmZal::printHeaderLines() const {
    // Before any search shownPeriod_ is negative, and the header then prints the period label with
    // no period after it.
    const QString period = shownPeriod_ >= 0 ? stalePeriods().at(shownPeriod_).caption : QString();
    return {staletext::kPrintTitle, staletext::kPrintPeriod + period};
}

} // namespace reports
