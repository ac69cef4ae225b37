#include "kit/reportwindow.h"

#include "kit/dberror.h"
#include "kit/grid/grid.h"
#include "kit/help.h"
#include "kit/listwindow.h"
#include "kit/messages.h"
#include "kit/progress.h"

#include <QAction>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTreeView>
#include <QVBoxLayout>

namespace kit {

ReportWindow::ReportWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);

    criteria_ = new QFrame(this);
    criteria_->setObjectName(QStringLiteral("pnlCriteria"));
    criteria_->setFrameShape(QFrame::StyledPanel);
    criteria_->hide();
    root->addWidget(criteria_);

    main_ = new QWidget(this);
    auto* mainLay = new QVBoxLayout(main_);
    mainLay->setContentsMargins(0, 0, 0, 0);
    root->addWidget(main_, 1);

    description_ = new QLabel(main_);
    description_->setObjectName(QStringLiteral("lblDescription"));
    description_->setWordWrap(true);
    QFont bold = description_->font();
    bold.setBold(true);
    description_->setFont(bold);
    mainLay->addWidget(description_);

    buttons_ = new QHBoxLayout;
    btnCriteria_ = makeButton(QStringLiteral("Критерии за справка"), "btnCriteria", main_);
    btnColumns_ = makeButton(QStringLiteral("Видими колони"), "btnColumns", main_);
    btnPrint_ = makeButton(QStringLiteral("Печат"), "btnPrint", main_);
    btnExport_ = makeButton(QStringLiteral("Експорт Excel"), "btnExport", main_);
    btnExit_ = makeButton(QStringLiteral("Изход"), "btnExit", main_);
    buttons_->addWidget(btnCriteria_);
    buttons_->addWidget(btnColumns_);
    buttons_->addStretch(1);
    buttons_->addWidget(btnPrint_);
    buttons_->addWidget(btnExport_);
    buttons_->addWidget(btnExit_);
    mainLay->addLayout(buttons_);

    body_ = new QVBoxLayout;
    grid_ = new Grid(main_);
    grid_->setObjectName(QStringLiteral("grid"));
    body_->addWidget(grid_, 1);
    mainLay->addLayout(body_, 1);

    status_ = new QLabel(main_);
    status_->setObjectName(QStringLiteral("StatusBar"));
    status_->setFrameShape(QFrame::Panel);
    status_->setFrameShadow(QFrame::Sunken);
    mainLay->addWidget(status_);

    connect(btnCriteria_, &QPushButton::clicked, this, [this] { showCriteria(true); });
    connect(btnColumns_, &QPushButton::clicked, this,
            [this] { grid_->setColumnChooserVisible(!grid_->isColumnChooserVisible()); });
    connect(btnPrint_, &QPushButton::clicked, this, &ReportWindow::printReport);
    connect(btnExport_, &QPushButton::clicked, this, &ReportWindow::exportReport);
    connect(btnExit_, &QPushButton::clicked, this, &QDialog::reject);
    connect(grid_, &Grid::columnChooserClosed, this, [this] { grid_->saveLayout(); });

    grid_->action(GridAction::ExpandSelection)->setText(QStringLiteral("Разгъване сeлекция")); // Latin e
    grid_->action(GridAction::CollapseSelection)->setText(QStringLiteral("Свиване селекция"));
    QMenu* menu = grid_->contextMenu();
    menu->addSeparator();
    QAction* excel = menu->addAction(QStringLiteral("Експорт в Excel"));
    excel->setObjectName(QStringLiteral("miExportExcel"));
    connect(excel, &QAction::triggered, this, &ReportWindow::exportReport);
    QAction* columns = menu->addAction(QStringLiteral("Видими колони на таблицата"));
    columns->setObjectName(QStringLiteral("miColumns"));
    connect(columns, &QAction::triggered, btnColumns_, &QPushButton::click);

    // The grid's incremental search: the next and the previous row with the text typed.
    auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), grid_);
    auto* prev = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Return), grid_);
    next->setContext(Qt::WidgetWithChildrenShortcut);
    prev->setContext(Qt::WidgetWithChildrenShortcut);
    connect(next, &QShortcut::activated, this, [this] { grid_->search(grid_->searchText(), true, true); });
    connect(prev, &QShortcut::activated, this, [this] { grid_->search(grid_->searchText(), false, true); });
}

ReportWindow::~ReportWindow() = default;

void ReportWindow::setUp(const Setup& setup) {
    setup_ = setup;
    setObjectName(setup.name);
    setWindowTitle(setup.title);
    status_->setText(setup.statusText);
    grid_->setColumns(setup.columns);
    if (!setup.keyFields.isEmpty()) grid_->setKeyFields(setup.keyFields);
    grid_->setGroupPanelVisible(true);
    if (!setup.helpTopic.isEmpty()) Help::bindF1(this, setup.helpTopic);
    // 980 x 690, or the whole desktop when it is narrower than 1024 pixels.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen && screen->availableGeometry().width() < 1024)
        setWindowState(windowState() | Qt::WindowMaximized);
    else
        resize(980, 690);
}

void ReportWindow::restoreGridLayout() {
    if (setup_.layoutName.isEmpty()) return;
    grid_->setLayoutName(setup_.layoutName);
    grid_->restoreLayoutOrDefaults();
}

QString ReportWindow::description() const { return description_->text(); }

void ReportWindow::setDescription(const QString& text) { description_->setText(text); }

bool ReportWindow::isCriteriaShown() const { return !criteria_->isHidden(); }

QPushButton* ReportWindow::addButton(const QString& caption, const char* name, std::function<void()> onClick) {
    QPushButton* b = makeButton(caption, name, main_);
    buttons_->insertWidget(buttons_->indexOf(btnPrint_), b);
    connect(b, &QPushButton::clicked, this, [f = std::move(onClick)] { f(); });
    return b;
}

void ReportWindow::showCriteria(bool on) {
    criteria_->setVisible(on);
    main_->setEnabled(!on);
    if (on) {
        criteria_->setFocus();
        if (QWidget* first = criteria_->nextInFocusChain(); first && criteria_->isAncestorOf(first))
            first->setFocus();
    }
}

int ReportWindow::runSearch(const QString& sql, const QVariantList& params, const QString& preparing,
                            const QString& filling) {
    TfmMess& wait = TfmMess::instance();
    wait.setText(preparing);
    wait.showOver(this);
    // The rows go straight into the grid's store as they are read.
    GridTable table = grid_->newTable();
    QList<int> from;
    try {
        ctx_.db->eachRow(
            sql, params,
            [&](const QStringList& fields) {
                from = grid_->fieldColumns(fields);
                wait.setText(filling);
                wait.showOver(this);
            },
            [&](const QSqlQuery& q) {
                // A store that knows the row count up front (PostgreSQL) spares the columns' regrowth.
                if (table.rowCount() == 0 && q.size() > 0) table.reserve(q.size());
                table.appendRowWith([&](int c) { return from.at(c) >= 0 ? q.value(from.at(c)) : QVariant(); });
            });
    } catch (const store::DbError& e) {
        wait.hide();
        grid_->clearRows();
        showDbError(this, e, DbAction::Read);
        btnCriteria_->setFocus();
        Q_EMIT searched(0);
        return 0;
    }
    grid_->setTable(std::move(table));
    wait.hide();
    const int rows = grid_->rowCount();
    if (rows == 0) {
        btnCriteria_->setFocus();
    } else {
        grid_->setFocus();
        grid_->selectFirstRow();
        grid_->fitColumns();
    }
    Q_EMIT searched(rows);
    return rows;
}

QStringList ReportWindow::printHeaderLines() const { return {setup_.printTitle, description()}; }

void ReportWindow::printReport() {
    if (grid_->rowCount() == 0) return;
    GridPrintOptions p;
    p.headerLines = printHeaderLines();
    p.footerRight = QStringLiteral("Стр. [Page #] от [Total Pages]");
    grid_->printPreview(p);
}

void ReportWindow::exportReport() {
    if (grid_->rowCount() == 0) return;
    grid_->exportXlsxWithDialog(setup_.exportName);
}

void ReportWindow::done(int result) {
    // The grid's own filter goes and the column chooser closes with the window.
    grid_->clearColumnFilters();
    grid_->setColumnChooserVisible(false);
    QDialog::done(result);
}

} // namespace kit
