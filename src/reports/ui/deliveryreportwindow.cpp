/*
 * Shows the delivery rows of the chosen period, grouped by supplier and then by date, with the
 * barcode and note columns shown according to the options. The grid's export and column-chooser
 * menu entries are replaced by HTML and Excel exports that honour the "Пълен"/"селекция" choice.
 * With the serials option, a search bar finds received serials by prefix. A floating SerialsPanel
 * also shows the serials of the current row; it is refreshed on each row change and after each
 * search, and it sits at the grid's lower right until the user moves it.
 */
#include "reports/ui/deliveryreportwindow.h"

#include "core/formats.h"
#include "kit/dberror.h"
#include "kit/dialogs.h"
#include "kit/grid/grid.h"
#include "kit/listwindow.h"
#include "kit/messages.h"
#include "kit/progress.h"
#include "receipt/serials.h"
#include "receipt/ui/dostwindows.h"
#include "reports/ui/serialspanel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTreeView>

namespace reports {

namespace {
// Caps the serial search box at this many characters.
constexpr int kSerialWidth = 25; // HistSerials.SerNo
}

TsprDost::TsprDost(kit::AppContext& ctx, QWidget* parent) : ReportWindow(ctx, parent) {
    using kit::ColumnType;
    const bool serials = ctx.options.serials;
    // Builds a visible text column unless a type or visibility is given.
    const auto col = [](const char* field, const char* caption, ColumnType type = ColumnType::Text,
                        bool visible = true) {
        return kit::GridColumn{.field = QString::fromLatin1(field),
                               .caption = QString::fromUtf8(caption),
                               .type = type,
                               .visible = visible};
    };
    kit::ReportWindow::Setup s{
        .name = QStringLiteral("TsprDost"),
        .title = dosttext::kTitle,
        .helpTopic = QStringLiteral("spr_dost"),
        .layoutName = QStringLiteral("SprDost"),
        .columns =
            {col("Dost", "Доставчик"), col("Data", "Дата", ColumnType::Date), col("Shop", "За магазин"),
             col("Barcode", "Код на стока", ColumnType::Text, ctx.options.barcode), col("Artikul", "Артикул"),
             col("Marka", "Марка"), col("Model", "Модел"), col("Price", "Цена", ColumnType::Money),
             col("Val", "Вал."), col("count", "Брой", ColumnType::Int), col("Sum", "Сума", ColumnType::Money),
             col("User", "Потребител"), col("Note", "Забележка", ColumnType::Text, serials),
             col("Payed", "Платено", ColumnType::Bool), col("SerNo", "Сериен №", ColumnType::Text, false),
             col("No", "No", ColumnType::Int, false), col("IDmodel", "IDmodel", ColumnType::Int, false)},
        .keyFields = {QStringLiteral("No")},
        .statusText = dosttext::kStatus,
        .criteria = {kit::Criterion::period(QStringLiteral("period"), QStringLiteral("От дата"),
                                            QStringLiteral("До дата"))},
        .criteriaPlace = kit::CriteriaPlace::Bar,
        .searchCaption = QStringLiteral("Обновяване"),
        .searchName = QStringLiteral("btnRefresh"),
        .statement =
            [](store::Database& db, const kit::CriteriaValues& v) {
                // The period criterion's two bounds feed deliveryQuery; its SQL and parameters
                // become the grid's statement.
                const ReportQuery q =
                    deliveryQuery(db, v.from(QStringLiteral("period")), v.to(QStringLiteral("period")));
                return kit::Statement{q.sql, q.params};
            },
        .preparing = dosttext::kPreparing,
        .groups = kit::GroupsAfterSearch::Collapsed,
        .columnsButton = false,
        .exportButton = false,
        .size = QSize(900, 690),
    };
    setUp(s);

    kit::Grid* g = grid();
    // Two group levels: supplier, then date within each supplier.
    g->groupBy(QStringLiteral("Dost"));
    g->groupBy(QStringLiteral("Data"));
    // Only a grouping by currency sums its rows.
    g->setGroupSummaries({{.field = QStringLiteral("Sum"), .format = QStringLiteral("Сума # ##0.00")}},
                         QStringLiteral("Val"));
    restoreGridLayout();
    // The base's menu: the expand commands, "Експорт в Excel" and the column chooser; ours
    // exports both ways and chooses which rows.
    QMenu* menu = g->contextMenu();
    // Removes entries by object name. The Excel entry is then re-added under the same name and
    // connected to this window's export. The loop works on the list that actions() returns, so
    // removing entries does not disturb it.
    for (QAction* a : menu->actions())
        if (a->objectName() == QLatin1String("miExportExcel") ||
            a->objectName() == QLatin1String("miColumns"))
            menu->removeAction(a);
    QAction* html = menu->addAction(QStringLiteral("Експорт в HTML"));
    html->setObjectName(QStringLiteral("miExportHtml"));
    connect(html, &QAction::triggered, this, &TsprDost::exportHtmlClick);
    QAction* excel = menu->addAction(QStringLiteral("Експорт в Excel"));
    excel->setObjectName(QStringLiteral("miExportExcel"));
    connect(excel, &QAction::triggered, this, &TsprDost::exportExcelClick);

    // The serial search bar.
    serialBar_ = new QWidget(this);
    serialBar_->setObjectName(QStringLiteral("pnlSerialSearch"));
    auto* row = new QHBoxLayout(serialBar_);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("  Търсене сериен номер, започващ с"), serialBar_));
    edSerial_ = new QLineEdit(serialBar_);
    edSerial_->setObjectName(QStringLiteral("edSerial"));
    edSerial_->setMaxLength(kSerialWidth);
    // Reacts only to user edits; setText does not emit textEdited, so this handler does not
    // re-enter. The cursor is restored because setText moves it to the end.
    connect(edSerial_, &QLineEdit::textEdited, edSerial_, [this](const QString& text) {
        const QString upper = text.toUpper();
        if (upper == text) return;
        const int pos = edSerial_->cursorPosition();
        edSerial_->setText(upper);
        edSerial_->setCursorPosition(pos);
    });
    connect(edSerial_, &QLineEdit::returnPressed, this, &TsprDost::btnSerialSearchClick);
    row->addWidget(edSerial_);
    auto* find = kit::makeButton(QStringLiteral("Търсене"), "btnSerialSearch", serialBar_);
    connect(find, &QPushButton::clicked, this, &TsprDost::btnSerialSearchClick);
    row->addWidget(find);
    row->addStretch(1);
    top()->addWidget(serialBar_);
    // The bar exists in every case but is shown only with the serials option.
    serialBar_->setVisible(serials);

    // "Експорт": all rows or those of the expanded groups.
    auto* exportLabel = new QLabel(QStringLiteral("Експорт"), this);
    rbFull_ = new QRadioButton(QStringLiteral("Пълен"), this);
    rbFull_->setObjectName(QStringLiteral("rbFull"));
    // Full export is the default.
    rbFull_->setChecked(true);
    rbSelection_ = new QRadioButton(QStringLiteral("селекция"), this);
    rbSelection_->setObjectName(QStringLiteral("rbSelection"));
    addToButtonRow(exportLabel, Side::Right);
    addToButtonRow(rbFull_, Side::Right);
    addToButtonRow(rbSelection_, Side::Right);
    addButton(QStringLiteral(" в HTML"), "btnHtml", [this] { exportHtmlClick(); });
    addButton(QStringLiteral("в Excel"), "btnExcel", [this] { exportExcelClick(); });

    serials_ = new SerialsPanel(QStringLiteral("Серийни номера"), false, true, this);
    // Each change of the current row refreshes the serials panel.
    connect(g, &kit::Grid::currentRowChanged, this, [this](int r, const QVariantList&) { rowChanged(r); });
    // After a search, an empty result hides the panel. Otherwise the panel is refilled for the
    // current row, which rowChanged skipped while the search was running.
    connect(this, &kit::ReportWindow::searched, this, [this](int rows) {
        if (rows == 0)
            serials_->hide();
        else
            rowChanged(grid()->currentRow());
    });
    search();
}

void TsprDost::rowChanged(int row) {
    // Hides the panel when the serials option is off, when there is no current row (-1), or while
    // a search is running.
    if (!ctx_.options.serials || row < 0 || isSearching()) {
        serials_->hide();
        return;
    }
    QStringList list;
    try {
        // Looks up the serials by the row's hidden No and IDmodel values.
        list = deliverySerials(*ctx_.db, grid()->value(row, QStringLiteral("No")).toInt(),
                               grid()->value(row, QStringLiteral("IDmodel")).toInt());
    } catch (const store::DbError& e) {
        // After a read failure the list stays empty, and the panel is given that empty list.
        kit::showDbError(this, e, kit::DbAction::Read);
    }
    serials_->setSerials(list);
    // Repositions the panel only when it has serials and the user has not dragged it.
    if (!list.isEmpty() && !serials_->wasMoved()) placeSerials();
}

void TsprDost::placeSerials() {
    // The grid's lower right corner.
    const QRect gr = grid()->geometry();
    // Maps the grid's top-left corner from its parent's coordinates into this window's
    // coordinates.
    const QPoint origin = grid()->parentWidget()->mapTo(this, gr.topLeft());
    // Leaves a 20-pixel margin inside the grid's right and bottom edges, never going below 0. For
    // example, a grid at x 10 with width 800 and a panel 300 wide give left 490.
    const int left = qMax(0, origin.x() + gr.width() - serials_->width() - 20);
    const int top = qMax(0, origin.y() + gr.height() - serials_->height() - 20);
    serials_->move(left, top);
    serials_->raise();
}

void TsprDost::resizeEvent(QResizeEvent* event) {
    ReportWindow::resizeEvent(event);
    // Keeps the unmoved panel at the grid's corner as the window resizes.
    if (serials_ && serials_->isVisible() && !serials_->wasMoved()) placeSerials();
}

void TsprDost::btnSerialSearchClick() {
    // The trimmed text is written back so the box shows exactly what is searched.
    const QString text = edSerial_->text().trimmed();
    edSerial_->setText(text);
    if (text.isEmpty()) {
        edSerial_->setFocus();
        return;
    }
    // The serials received that begin with the text: a prefix bound as a value, so '%', '_'
    // and quotes are plain characters.
    QList<receipt::FoundSerial> found;
    try {
        found = receipt::findReceivedSerials(*ctx_.db, text);
    } catch (const store::DbError& e) {
        kit::showDbError(this, e, kit::DbAction::Read);
        return;
    }
    // When nothing is found, a warning is shown, and the box is cleared and refocused for a new
    // prefix.
    if (found.isEmpty()) {
        kit::Messages::show(this, QStringLiteral("Съобщение"), receipt::sntext::kNoneFound,
                            kit::Icon::Warning);
        edSerial_->clear();
        edSerial_->setFocus();
        return;
    }
    // The wait message stays up while the list dialog is constructed with the found serials, and
    // is hidden before that dialog runs.
    kit::TfmMess& wait = kit::TfmMess::instance();
    wait.setText(dosttext::kPreparing);
    wait.showOver(this);
    receipt::TfmListSN list(ctx_, found, text, this);
    wait.hide();
    kit::Dialogs::run(list);
    // The period's list stays as it was.
    edSerial_->clear();
}

// The header has the title line, then the period of the rows shown, with the grid's filter text
// appended when there is one.
QStringList TsprDost::printHeaderLines() const {
    const kit::CriteriaValues& v = shownCriteria();
    QString period = QStringLiteral("От ") + core::fmt::date(v.from(QStringLiteral("period"))) +
                     QStringLiteral(" до ") + core::fmt::date(v.to(QStringLiteral("period")));
    const QString filter = grid()->filterText();
    if (!filter.isEmpty()) period += QLatin1Char(' ') + filter;
    return {QStringLiteral("Доставки"), period};
}

// "Пълен" exports every row; otherwise only the rows of expanded groups are exported.
kit::GridRows TsprDost::exportRows() const {
    return rbFull_->isChecked() ? kit::GridRows::All : kit::GridRows::Expanded;
}

void TsprDost::exportHtmlClick() {
    const QStringList head = printHeaderLines();
    grid()->exportHtmlWithDialog(QStringLiteral("sprDostavki.htm"),
                                 {.rows = exportRows(), .titleLines = head, .title = dosttext::kTitle});
}

// Unlike the HTML export, no separate title is passed here; only the header lines are.
void TsprDost::exportExcelClick() {
    grid()->exportXlsxWithDialog(QStringLiteral("sprDostavki.xlsx"),
                                 {.rows = exportRows(), .titleLines = printHeaderLines()});
}

} // namespace reports
