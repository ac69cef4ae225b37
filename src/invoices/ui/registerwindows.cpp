/*
 * Builds the registers of issued and received invoices on the shared ReportWindow. Each has a
 * period and firm filter, a banded grid of documents, and a pop-up grid with the current
 * document's lines. InvoiceRegister sets up the columns, the query from registerQuery(), the
 * export and print actions and the drop-down, and reloads the lines whenever the current row
 * changes. buildReport() turns RegisterPrint rows into an A4 report with two rows per document,
 * shown as a preview by "Печат". TsprOutF adds reprinting through a centred data panel that
 * disables the rest of the window while open, plus cancelling an issued document.
 */
#include "invoices/ui/registerwindows.h"

#include "core/formats.h"
#include "core/printsetup.h"
#include "core/settings.h"
#include "kit/dberror.h"
#include "kit/grid/grid.h"
#include "kit/listwindow.h"
#include "kit/messages.h"
#include "kit/periodbar.h"
#include "store/database.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTreeView>
#include <QVBoxLayout>

namespace invoices {

namespace {

// These names are used both to create the criteria and to read their values back, so each pair
// must stay the same.
const QString kPeriod = QStringLiteral("period");
const QString kFirm = QStringLiteral("cbFirm");
// The "Lines" column is the drop-down's handle. It holds a count of lines, and the exports hide
// it.
const QString kLinesField = QStringLiteral("Lines");
// This format serves the register's money columns and the prices of the drop-down.
const QString kMoney = QStringLiteral("# ##0.00");
// These are the items of the reprint panel's payment box. paymentChanged() and reprintData() treat
// index 1 as a payment by account, so the order must stay as it is.
const QString kPayCash = QStringLiteral("В брой");
const QString kPayBank = QStringLiteral("По сметка");

// Gives the register's columns in order. Only the captions of Bulstat and Vid depend on the kind.
// RecNo is hidden but is the key that the drop-down, the reprint and the delete all read from the
// current row. The Lines column shows its integer as, for example, "3 поз. ▼" for 3, and can be
// neither grouped nor sorted.
QList<kit::GridColumn> registerColumns(RegisterKind kind) {
    using kit::ColumnType;
    const bool issued = kind == RegisterKind::Issued;
    // A shorthand for a money column with the shared format: the field name is read as Latin-1 and
    // the caption as UTF-8.
    const auto money = [](const char* field, const char* caption) {
        return kit::GridColumn{.field = QString::fromLatin1(field),
                               .caption = QString::fromUtf8(caption),
                               .type = ColumnType::Money,
                               .format = kMoney};
    };
    return {
        {.field = QStringLiteral("RecNo"),
         .caption = QStringLiteral("RecNo"),
         .type = ColumnType::Int,
         .visible = false},
        {.field = QStringLiteral("FactNo"), .caption = QStringLiteral("Фактура №")},
        {.field = QStringLiteral("Date"), .caption = QStringLiteral("Дата"), .type = ColumnType::Date},
        {.field = kLinesField,
         .caption = QStringLiteral("Съдържание"),
         .type = ColumnType::Int,
         .alignment = Qt::AlignLeft | Qt::AlignVCenter,
         .groupable = false,
         .sortable = false,
         .display = [](const QVariant& v) { return QStringLiteral("%1 поз. ▼").arg(v.toInt()); }},
        {.field = QStringLiteral("Contragent"), .caption = QStringLiteral("Контрагент")},
        {.field = QStringLiteral("MOL"), .caption = QStringLiteral("Материално отговорно лице")},
        {.field = QStringLiteral("Adres"), .caption = QStringLiteral("Адрес")},
        {.field = QStringLiteral("Bulstat"),
         .caption = issued ? QStringLiteral("Булстат") : QStringLiteral("БУЛСТАТ")},
        {.field = QStringLiteral("DanNo"), .caption = QStringLiteral("Данъчен №")},
        {.field = QStringLiteral("Vid"),
         .caption = issued ? QStringLiteral("Тип на документа") : QStringLiteral("Вид на документа")},
        {.field = QStringLiteral("Izvestie"), .caption = QStringLiteral("Известие")},
        {.field = QStringLiteral("Paym"), .caption = QStringLiteral("Плащане")},
        money("NoDDS", "Сума без ДДС"),
        money("DDS", "ДДС"),
        money("Stojost", "ОБЩО"),
    };
}

// Four header bands group the columns. The field names listed here must match those in
// registerColumns().
QList<kit::GridBand> registerBands() {
    return {{QStringLiteral("Фактура"), {QStringLiteral("FactNo"), QStringLiteral("Date"), kLinesField}},
            {QStringLiteral("Контрагент"),
             {QStringLiteral("Contragent"), QStringLiteral("MOL"), QStringLiteral("Adres"),
              QStringLiteral("Bulstat"), QStringLiteral("DanNo")}},
            {QStringLiteral("Документ"),
             {QStringLiteral("Vid"), QStringLiteral("Izvestie"), QStringLiteral("Paym")}},
            {QStringLiteral("Суми"),
             {QStringLiteral("NoDDS"), QStringLiteral("DDS"), QStringLiteral("Stojost")}}};
}

// The box is found again later by its object name through TsprOutF::box(). A width above zero caps
// its length in characters; zero or less keeps the QLineEdit default.
QLineEdit* panelBox(const char* name, int width, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    if (width > 0) e->setMaxLength(width);
    return e;
}

} // namespace

// ------------------------------------------------------------------ the drop-down

ContentPopup::ContentPopup(RegisterKind kind, QWidget* parent) : QFrame(parent, Qt::Popup) {
    // As a Qt::Popup, the frame closes when the user clicks outside it. Each register creates it
    // once, and showContent() moves it and shows it again each time.
    setObjectName(QStringLiteral("pnlContent"));
    setFrameShape(QFrame::Box);
    setMinimumWidth(350);
    resize(500, 220);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    title_ = new QLabel(QStringLiteral("Съдържание на фактурата"), this);
    title_->setObjectName(QStringLiteral("lblContent"));
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    layout->addWidget(title_);
    grid_ = new kit::Grid(this);
    grid_->setObjectName(QStringLiteral("grContent"));
    using kit::ColumnType;
    QList<kit::GridColumn> cols{
        {.field = QStringLiteral("Stoka"), .caption = QStringLiteral("Стока")},
        {.field = QStringLiteral("Count"), .caption = QStringLiteral("Брой"), .type = ColumnType::Int}};
    // The unit column exists only for issued invoices, so the fields that linesQuery() returns for
    // each kind must fit these columns.
    if (kind == RegisterKind::Issued)
        cols << kit::GridColumn{.field = QStringLiteral("Merka"), .caption = QStringLiteral("Мярка")};
    cols << kit::GridColumn{.field = QStringLiteral("Cena"),
                            .caption = QStringLiteral("Ед. цена"),
                            .type = ColumnType::Money,
                            .format = kMoney}
         << kit::GridColumn{.field = QStringLiteral("Sum"),
                            .caption = QStringLiteral("Сума"),
                            .type = ColumnType::Money,
                            .format = kMoney};
    grid_->setColumns(cols);
    grid_->setGroupPanelVisible(false);
    grid_->setYieldingColumn(QStringLiteral("Stoka"));
    layout->addWidget(grid_, 1);
}

// ------------------------------------------------------------------ the register

InvoiceRegister::InvoiceRegister(kit::AppContext& ctx, RegisterKind kind, QWidget* parent)
    : ReportWindow(ctx, parent), kind_(kind) {
    const bool issued = kind == RegisterKind::Issued;
    kit::Criterion firms = kit::Criterion::lookup(
        kFirm, QStringLiteral("Фирма"), QStringLiteral("select {ID}, {Name} from {MyInfo} order by {ID}"));
    firms.minWidth = 200;
    // Only the names, captions and help topic differ between the two kinds, and the second period
    // caption with them. The statement lambda captures the kind by value and builds the SQL and
    // its parameters from the given criteria through registerQuery().
    setUp({.name = issued ? QStringLiteral("TsprOutF") : QStringLiteral("TsprInpFact"),
           .title = issued ? regtext::kOutCaption : regtext::kInCaption,
           .helpTopic = issued ? QStringLiteral("outfact_spravka") : QStringLiteral("inpfact_spravka"),
           .layoutName = issued ? QStringLiteral("SprOutF") : QStringLiteral("SprInpFact"),
           .columns = registerColumns(kind),
           .keyFields = {QStringLiteral("RecNo")},
           .statusText = QStringLiteral("  F1 - помощ"),
           .criteria = {kit::Criterion::period(kPeriod, QStringLiteral("От дата"),
                                               issued ? QStringLiteral("до") : QStringLiteral("До дата")),
                        firms},
           .criteriaPlace = kit::CriteriaPlace::Bar,
           .statement =
               [kind](store::Database&, const kit::CriteriaValues& v) {
                   const RegisterQuery q = registerQuery(kind, v.from(kPeriod), v.to(kPeriod), v.id(kFirm));
                   return kit::Statement{q.sql, q.params};
               },
           .gridName = QStringLiteral("grFact"),
           .columnsButton = false,
           .exportButton = false,
           .groupPanel = false});
    kit::Grid* g = grid();
    g->setBands(registerBands());
    restoreGridLayout();

    // First drops every existing connection of the print button, so that a click runs only
    // printClick().
    disconnect(printButton(), &QPushButton::clicked, nullptr, nullptr);
    connect(printButton(), &QPushButton::clicked, this, &InvoiceRegister::printClick);
    addButton(QStringLiteral("Експорт в Excel"), "btnExcel", [this] { exportExcelClick(); });
    addButton(QStringLiteral("Експорт в HTML"), "btnHtml", [this] { exportHtmlClick(); });
    // The grid's menu exports as the buttons do.
    QMenu* menu = g->contextMenu();
    // The grid menu's Excel action, when present, is rerouted the same way, so it also hides the
    // Lines column while exporting. An HTML action is added beside it.
    if (auto* excel = menu->findChild<QAction*>(QStringLiteral("miExportExcel"))) {
        disconnect(excel, &QAction::triggered, nullptr, nullptr);
        connect(excel, &QAction::triggered, this, &InvoiceRegister::exportExcelClick);
    }
    QAction* html = menu->addAction(QStringLiteral("Експорт в HTML"));
    html->setObjectName(QStringLiteral("miExportHtml"));
    connect(html, &QAction::triggered, this, &InvoiceRegister::exportHtmlClick);

    // The popup is created once. currentRowChanged keeps its lines matched to the current document
    // even while it is hidden. A click opens it only on the Lines column, and only for a row with
    // a positive RecNo.
    popup_ = new ContentPopup(kind, this);
    connect(g, &kit::Grid::currentRowChanged, this, [this] { showLines(); });
    connect(g->view(), &QTreeView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == grid()->columnIndex(kLinesField) && currentRecNo() > 0) showContent();
    });
    // Alt+Down and F4 drop the lines down as a drop-down box does.
    for (const QKeySequence& keys : {QKeySequence(Qt::ALT | Qt::Key_Down), QKeySequence(Qt::Key_F4)}) {
        // WidgetWithChildrenShortcut makes the keys work only while the grid or one of its
        // children has focus, not elsewhere in the window.
        auto* drop = new QShortcut(keys, g);
        drop->setContext(Qt::WidgetWithChildrenShortcut);
        connect(drop, &QShortcut::activated, this, &InvoiceRegister::showContent);
    }
    // Runs the first search during construction, so the register opens already filled.
    search();
}

QComboBox* InvoiceRegister::firmBox() const {
    return lookupBox(kFirm);
}

kit::PeriodBar* InvoiceRegister::period() const {
    return periodBar(kPeriod);
}

// Gives 0 when there is no current row or the value is not a number. Callers treat anything ≤ 0 as
// "no document".
int InvoiceRegister::currentRecNo() const {
    return grid()->currentValue(QStringLiteral("RecNo")).toInt();
}

// When ctx_.checkPath() fails, the window is rejected and −1 is returned instead of a row count.
// Otherwise the lines of the new current row are loaded after the base search.
int InvoiceRegister::search() {
    if (!ctx_.checkPath()) {
        reject();
        return -1;
    }
    const int rows = ReportWindow::search();
    showLines();
    return rows;
}

// Empties the popup's grid when there is no current document or the read fails inside
// kit::guarded. Otherwise it fills the grid with the fields and rows that linesQuery() returns and
// fits the columns to them.
void InvoiceRegister::showLines() {
    kit::Grid* lines = popup_->grid();
    const int recNo = currentRecNo();
    if (recNo <= 0) {
        lines->clearRows();
        return;
    }
    const RegisterQuery q = linesQuery(kind_, recNo);
    store::Database::ValueRows read;
    if (!kit::guarded(this, [&] { read = ctx_.db->valueRows(q.sql, q.params); })) {
        lines->clearRows();
        return;
    }
    lines->setRows(read.fields, read.rows);
    lines->fitColumns();
}

// Reloads the lines before showing, so the popup matches the current row. Its top-left corner goes
// to the left edge of the Lines column, just under the current cell, in global coordinates.
// qMax(0, x) keeps it inside the viewport when that column is scrolled partly out of view. Focus
// then moves to the popup's grid so that keys act on it.
void InvoiceRegister::showContent() {
    if (currentRecNo() <= 0) return;
    showLines();
    QTreeView* view = grid()->view();
    const QRect cell = view->visualRect(view->currentIndex());
    const int column = grid()->columnIndex(kLinesField);
    const int x = view->header()->sectionViewportPosition(column);
    popup_->move(view->viewport()->mapToGlobal(QPoint(qMax(0, x), cell.bottom() + 1)));
    popup_->show();
    popup_->grid()->setFocus();
}

// Does nothing on an empty grid. The rows are read again with the firm and period of
// shownCriteria(), which are also printed in the title. Font and size come from the current
// PrintSetup. An exception while building or previewing is shown as kNoPrinter.
void InvoiceRegister::printClick() {
    if (grid()->rowCount() == 0) return;
    const kit::CriteriaValues& shown = shownCriteria();
    RegisterPrint data;
    data.kind = kind_;
    data.firm = shown.choice(kFirm);
    data.from = shown.from(kPeriod);
    data.to = shown.to(kPeriod);
    data.fontName = core::PrintSetup::current().fontName;
    data.fontSize = core::PrintSetup::current().fontSize;
    if (!kit::guarded(
            this, [&] { data.rows = registerRows(*ctx_.db, kind_, data.from, data.to, shown.id(kFirm)); }))
        return;
    try {
        const kit::report::Report report = buildReport(data);
        kit::report::preview(report, this, windowTitle());
    } catch (const std::exception&) {
        kit::Messages::show(this, QStringLiteral("Грешка"), regtext::kNoPrinter, kit::Icon::Error);
    }
}

// The Lines column is hidden only for the export and then set back to its earlier state, so a
// column the user had hidden stays hidden. Rows are exported expanded.
void InvoiceRegister::exportExcelClick() {
    const bool issued = kind_ == RegisterKind::Issued;
    // The drop-down's column holds no data of its own.
    const bool shown = grid()->isColumnVisible(kLinesField);
    grid()->setColumnVisible(kLinesField, false);
    grid()->exportXlsxWithDialog(issued ? QStringLiteral("OutFact.xlsx") : QStringLiteral("InpFact.xlsx"),
                                 {.rows = kit::GridRows::Expanded});
    grid()->setColumnVisible(kLinesField, shown);
}

// Works like the Excel export, with the window title as the page title.
void InvoiceRegister::exportHtmlClick() {
    const bool issued = kind_ == RegisterKind::Issued;
    const bool shown = grid()->isColumnVisible(kLinesField);
    grid()->setColumnVisible(kLinesField, false);
    grid()->exportHtmlWithDialog(issued ? QStringLiteral("OutFact.htm") : QStringLiteral("InpFact.htm"),
                                 {.rows = kit::GridRows::Expanded, .title = windowTitle()});
    grid()->setColumnVisible(kLinesField, shown);
}

// Uses an A4 page with 10 mm margins on each side, which leaves the 190 mm held in w. lineMm is
// the font size converted to millimetres with 35% extra, the height of one printed line. The title
// font is 2 pt larger and gets 40% extra.
kit::report::Report InvoiceRegister::buildReport(const RegisterPrint& d) {
    using kit::report::Band;
    using kit::report::Line;
    using kit::report::Text;
    kit::report::Report r;
    const bool issued = d.kind == RegisterKind::Issued;
    r.documentName = issued ? regtext::kOutPrintTitle : regtext::kInPrintTitle;
    r.pageSize = {210, 297};
    r.margins = QMarginsF(10, 10, 10, 10);
    QFont font(d.fontName);
    font.setPointSizeF(d.fontSize);
    r.font = font;
    QFont bold = font;
    bold.setBold(true);
    QFont big = bold;
    big.setPointSizeF(d.fontSize + 2);
    const double w = 190;
    const double lineMm = d.fontSize * kit::report::kMmPerPoint * 1.35; // one line of the print font

    // Adds a literal text with its font and alignment and returns it for further settings. By
    // default it aligns left and centres vertically.
    const auto put = [](Band& band, const QRectF& mm, const QString& literal, const QFont& f,
                        Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) -> Text& {
        Text& t = band.add<Text>(mm, literal);
        t.font = f;
        t.alignment = align;
        return t;
    };

    // Title: the register, the firm, the period.
    const double bigMm = (d.fontSize + 2) * kit::report::kMmPerPoint * 1.4;
    put(r.title, {0, 0, w, bigMm}, issued ? regtext::kOutPrintTitle : regtext::kInPrintTitle, big,
        Qt::AlignCenter);
    put(r.title, {0, bigMm + 1, w, lineMm}, QStringLiteral("от фирма ") + d.firm, font, Qt::AlignCenter);
    put(r.title, {0, bigMm + 1 + lineMm, w, lineMm},
        QStringLiteral("за периода от ") + core::fmt::date(d.from) + QStringLiteral(" до ") +
            core::fmt::date(d.to),
        font, Qt::AlignCenter);
    // The title band holds the big title, a 1 mm gap, two lines, and 2 mm more below them.
    r.title.height = bigMm + 3 + 2 * lineMm;

    // Two rows a listed invoice: its number, date, identifiers, kind and payment over the
    // texts that may take more than one line (the row grows under them); the amounts at the
    // right.
    struct Col {
        double x, y, width;
        QString caption, field;
        bool money;
    };
    // Text columns fill 0 to 139 mm, and the three 17 mm amount columns take 139, 156 and 173 mm,
    // ending at w (190). A y of 0 puts a column on a document's first line and 1 on its second,
    // multiplied by lineMm.
    const double amountsX = 139, amountW = 17;
    const QList<Col> cols{
        {0, 0, 22, QStringLiteral("Фактура №"), QStringLiteral("FactNo"), false},
        {22, 0, 20, QStringLiteral("Дата"), QStringLiteral("Date"), false},
        {42, 0, 22, QStringLiteral("Данъчен №"), QStringLiteral("DanNo"), false},
        {64, 0, 25, QStringLiteral("Булстат"), QStringLiteral("Bulstat"), false},
        {89, 0, 25, QStringLiteral("Вид документ"), QStringLiteral("Vid"), false},
        {114, 0, 25, QStringLiteral("Плащане"), QStringLiteral("Paym"), false},
        {0, 1, 44, QStringLiteral("Контрагент"), QStringLiteral("Contragent"), false},
        {44, 1, 44, QStringLiteral("Адрес"), QStringLiteral("Adres"), false},
        {88, 1, 31, QStringLiteral("МОЛ"), QStringLiteral("MOL"), false},
        {119, 1, 20, QStringLiteral("Известие"), QStringLiteral("Izvestie"), false},
        {amountsX, 0, amountW, QStringLiteral("Стойност"), QStringLiteral("NoDDS"), true},
        {amountsX + amountW, 0, amountW, QStringLiteral("ДДС 20%"), QStringLiteral("DDS"), true},
        {amountsX + 2 * amountW, 0, amountW, QStringLiteral("Всичко"), QStringLiteral("Stojost"), true}};
    // Header and detail are both two lines tall, and the detail adds a 0.5 mm top inset for its
    // texts.
    r.columnHeader.height = 2 * lineMm + 1.5;
    r.detail.height = 2 * lineMm + 1;
    r.detail.stretch = true;
    // Each box is 0.5 mm narrower than its column, so neighbouring texts keep a gap. Amounts are
    // right-aligned and formatted as money, and the date goes through core::fmt::date. Only the
    // second-line texts (contragent, address, MOL, izvestie) wrap and can make the row taller.
    for (const Col& c : cols) {
        const Qt::Alignment side = c.money ? Qt::AlignRight : Qt::AlignLeft;
        put(r.columnHeader, {c.x, c.y * lineMm, c.width - 0.5, lineMm}, c.caption, font,
            side | Qt::AlignVCenter);
        Text& t = r.detail.add(Text::field({c.x, 0.5 + c.y * lineMm, c.width - 0.5, lineMm}, c.field));
        t.font = font;
        t.alignment = side | Qt::AlignTop;
        if (c.money) {
            t.format = [](const QVariant& v) { return core::fmt::money(v.toDouble()); };
        } else if (c.field == QLatin1String("Date")) {
            t.format = [](const QVariant& v) { return core::fmt::date(v.toDate()); };
        } else if (c.y == 1) {
            // A long name or address takes the lines it needs.
            t.wordWrap = true;
            t.canGrow = true;
        }
    }
    r.columnHeader.add<Line>(QPointF(0, 2 * lineMm + 1), QPointF(w, 2 * lineMm + 1));
    // A thin rule at the top of each detail row separates the documents.
    r.detail.add<Line>(QPointF(0, 0), QPointF(w, 0), 0.1);

    // Builds one map per listed document, keyed by the field names of the detail texts above.
    auto rows = std::make_shared<kit::report::MapRows>();
    for (const RegisterRow& row : d.rows)
        rows->append({{QStringLiteral("FactNo"), row.factNo},
                      {QStringLiteral("Date"), row.date},
                      {QStringLiteral("Contragent"), row.contragent},
                      {QStringLiteral("Adres"), row.adres},
                      {QStringLiteral("MOL"), row.mol},
                      {QStringLiteral("DanNo"), row.danNo},
                      {QStringLiteral("Bulstat"), row.bulstat},
                      {QStringLiteral("Vid"), row.vid},
                      {QStringLiteral("Izvestie"), row.izvestie},
                      {QStringLiteral("Paym"), row.paym},
                      {QStringLiteral("NoDDS"), row.noDds},
                      {QStringLiteral("DDS"), row.dds},
                      {QStringLiteral("Stojost"), row.stojost}});
    r.data = rows;

    // "Общо" with the three totals.
    const RegisterTotals totals = registerTotals(d.rows);
    r.summary.height = lineMm + 3;
    r.summary.add<Line>(QPointF(0, 0.5), QPointF(w, 0.5), 0.3);
    put(r.summary, {amountsX - 40, 1.5, 39, lineMm}, regtext::kTotal, bold,
        Qt::AlignRight | Qt::AlignVCenter);
    const QList<double> sums{totals.noDds, totals.dds, totals.suma};
    for (int i = 0; i < 3; ++i)
        put(r.summary, {amountsX + amountW * i, 1.5, amountW - 0.5, lineMm}, core::fmt::money(sums.at(i)),
            bold, Qt::AlignRight | Qt::AlignVCenter);
    r.pageFooter.height = lineMm;
    // The report fills the page placeholders in the footer, which is right-aligned.
    Text& page = r.pageFooter.add(Text::pageNumber({0, 0, w, lineMm}, QStringLiteral("Стр. %1 от %2")));
    page.font = font;
    page.alignment = Qt::AlignRight | Qt::AlignVCenter;
    return r;
}

// ------------------------------------------------------------------ issued invoices

TsprOutF::TsprOutF(kit::AppContext& ctx, QWidget* parent)
    : InvoiceRegister(ctx, RegisterKind::Issued, parent) {
    // Both buttons sit on the left side of the button row, and the reprint panel is built hidden.
    addButton(
        QStringLiteral("Повторен печат на фактура"), "btnReprint", [this] { btnReprintClick(); }, Side::Left);
    addButton(
        QStringLiteral("Анулиране на фактура"), "btnDelete", [this] { btnDeleteClick(); }, Side::Left);
    buildPanel();
}

// The panel is a child of the window and floats over it. Its background is filled so the grid does
// not show through. Box widths cap their lengths, for example 30 for the bank fields and 9 for the
// identity card. A change of payment runs paymentChanged().
void TsprOutF::buildPanel() {
    panel_ = new QGroupBox(QStringLiteral("Данни за фактурата"), this);
    panel_->setObjectName(QStringLiteral("pnlFactData"));
    panel_->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(panel_);
    auto* top = new QFormLayout;
    cbPaym_ = new QComboBox(panel_);
    cbPaym_->setObjectName(QStringLiteral("cbPaym"));
    cbPaym_->addItems({kPayCash, kPayBank});
    top->addRow(QStringLiteral("Плащане"), cbPaym_);
    top->addRow(QStringLiteral("Банка"), panelBox("edBanka", 30, panel_));
    top->addRow(QStringLiteral("Сметка"), panelBox("edSmetka", 30, panel_));
    top->addRow(QStringLiteral("Банков код"), panelBox("edKod", 15, panel_));
    top->addRow(QStringLiteral("Място на стоп. операция"), panelBox("edPlace", 30, panel_));
    top->addRow(QStringLiteral("Съставил"), panelBox("edSystavil", 50, panel_));
    layout->addLayout(top);
    auto* firm = new QGroupBox(QStringLiteral("Данни на издателя"), panel_);
    auto* firmForm = new QFormLayout(firm);
    firmForm->addRow(QStringLiteral("Отговорник за стоп. операция"), panelBox("edOtgFirm", 50, firm));
    layout->addWidget(firm);
    auto* client = new QGroupBox(QStringLiteral("Данни на клиента"), panel_);
    auto* clientForm = new QFormLayout(client);
    clientForm->addRow(QStringLiteral("Отговорник за стоп. операция"), panelBox("edOtgClient", 50, client));
    clientForm->addRow(QStringLiteral("Получена от:"), panelBox("edPoluchil", 50, client));
    clientForm->addRow(QStringLiteral("Лична карта"), panelBox("edLK", 9, client));
    layout->addWidget(client);
    auto* buttons = new QHBoxLayout;
    auto* print = kit::makeButton(QStringLiteral("Печат"), "btnPrintFact", panel_);
    auto* cancel = kit::makeButton(QStringLiteral("Отказ"), "btnCancelFact", panel_);
    connect(print, &QPushButton::clicked, this, &TsprOutF::btnPrintFactClick);
    connect(cancel, &QPushButton::clicked, this, &TsprOutF::btnCancelFactClick);
    buttons->addStretch(1);
    buttons->addWidget(print);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(cbPaym_, &QComboBox::currentIndexChanged, this, &TsprOutF::paymentChanged);
    panel_->hide();
}

// Searches only inside the panel and gives null for an unknown name. The names passed here must be
// those created in buildPanel().
QLineEdit* TsprOutF::box(const char* name) const {
    return panel_->findChild<QLineEdit*>(QString::fromLatin1(name));
}

// Unlike box(), this searches the whole window, so it also finds the button row's buttons.
QPushButton* TsprOutF::button(const char* name) const {
    return findChild<QPushButton*>(QString::fromLatin1(name));
}

// The three bank boxes are enabled only for index 1. Switching to cash clears them, so no leftover
// bank data stay in the panel.
void TsprOutF::paymentChanged() {
    const bool bank = cbPaym_->currentIndex() == 1;
    for (const char* name : {"edBanka", "edSmetka", "edKod"}) {
        if (!bank) box(name)->clear();
        box(name)->setEnabled(bank);
    }
}

// Every text is trimmed, and index 1 of the payment box maps to kBank, any other index to kCash.
ReprintData TsprOutF::reprintData() const {
    ReprintData d;
    d.paym = cbPaym_->currentIndex() == 1 ? outtext::kBank : outtext::kCash;
    d.banka = box("edBanka")->text().trimmed();
    d.smetka = box("edSmetka")->text().trimmed();
    d.kod = box("edKod")->text().trimmed();
    d.place = box("edPlace")->text().trimmed();
    d.systavil = box("edSystavil")->text().trimmed();
    d.otgFirm = box("edOtgFirm")->text().trimmed();
    d.otgClient = box("edOtgClient")->text().trimmed();
    d.poluchil = box("edPoluchil")->text().trimmed();
    d.idCard = box("edLK")->text().trimmed();
    return d;
}

// While the panel is open, the criteria, the buttons and the grid are disabled, so the chosen
// document cannot change under it. Closing resets panelRecNo_ to 0 and gives focus back to the
// grid. Opening centres the panel in the window, held at 0 when the panel is larger than the
// window.
void TsprOutF::setPanelOpen(bool open) {
    criteriaBar()->setEnabled(!open);
    buttonRow()->setEnabled(!open);
    grid()->setEnabled(!open);
    if (!open) {
        panel_->hide();
        panelRecNo_ = 0;
        grid()->setFocus();
        return;
    }
    panel_->adjustSize();
    panel_->move(qMax(0, (width() - panel_->width()) / 2), qMax(0, (height() - panel_->height()) / 2));
    panel_->show();
    panel_->raise();
    cbPaym_->setFocus();
}

// Keeps the RecNo at the moment of opening. Then it fills defaults: cash payment, the session user
// as author and as the issuer's responsible person, the row's MOL as the client's responsible
// person and the recipient, the place from the settings, and an empty identity card.
void TsprOutF::btnReprintClick() {
    const int recNo = currentRecNo();
    if (recNo <= 0) return;
    panelRecNo_ = recNo;
    cbPaym_->setCurrentIndex(0);
    paymentChanged();
    const QString clerk = ctx_.session.userName;
    const QString mol = grid()->currentValue(QStringLiteral("MOL")).toString();
    box("edSystavil")->setText(clerk);
    box("edOtgFirm")->setText(clerk);
    box("edOtgClient")->setText(mol);
    box("edPoluchil")->setText(mol);
    box("edPlace")->setText(core::Settings().text(core::keys::FactPlace));
    box("edLK")->clear();
    setPanelOpen(true);
}

void TsprOutF::btnCancelFactClick() {
    setPanelOpen(false);
}

// On a refusal, it warns and focuses the box whose object name the refusal gives. Before printing,
// the document is loaded again. If it is gone, the panel closes and the list refreshes. After
// reprintInvoice() the panel closes whether anything printed or not.
void TsprOutF::btnPrintFactClick() {
    const ReprintData data = reprintData();
    if (const std::optional<ReprintRefusal> refusal = reprintRefusal(data)) {
        kit::Messages::show(this, kReprintCaption, refusal->text, kit::Icon::Warning);
        if (QLineEdit* e = box(refusal->field.toLatin1().constData())) e->setFocus();
        return;
    }
    const int recNo = panelRecNo_;
    std::optional<StoredInvoice> stored;
    if (!kit::guarded(this, [&] { stored = loadInvoice(*ctx_.db, recNo); })) return;
    if (!stored) {
        kit::Messages::show(this, kReprintCaption, regtext::kAlreadyDeleted, kit::Icon::Warning);
        setPanelOpen(false);
        refresh();
        return;
    }
    reprintInvoice(ctx_, recNo, data, this);
    setPanelOpen(false);
}

void TsprOutF::btnDeleteClick() {
    const int recNo = currentRecNo();
    if (recNo <= 0) return;
    // The question defaults to "No". A refusal from deleteIssued() is shown as a warning, and a
    // database error as a write error. In every case the list is refreshed and the lines are
    // reloaded.
    if (!kit::Messages::ask(this, regtext::kDeleteCaption, regtext::kAskDelete, kit::Button::No)) return;
    try {
        deleteIssued(*ctx_.db, recNo);
    } catch (const store::Refusal& r) {
        kit::Messages::show(this, regtext::kDeleteCaption, r.text(), kit::Icon::Warning);
    } catch (const store::DbError& e) {
        kit::showDbError(this, e, kit::DbAction::Write);
    }
    refresh();
    showLines();
}

// ------------------------------------------------------------------ received invoices

TsprInpFact::TsprInpFact(kit::AppContext& ctx, QWidget* parent)
    : InvoiceRegister(ctx, RegisterKind::Received, parent) {}

} // namespace invoices
