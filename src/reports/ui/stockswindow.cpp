/*
 * Builds the stock report window: a grid of stock rows for the shop chosen in the bar, or for all
 * shops the session may see, grouped by article, with export, print and column groups placed
 * beside the exit. Moving the current row loads that row's serial numbers into a floating panel
 * kept near the grid's lower right. A search hides the panel, and the searched signal brings it
 * back for the new current row. HTML export goes through the grid and then rewriteStockHtml, which
 * re-reads the file as windows-1251, adds the shop heading and title, and writes it back. The
 * purchase-price columns depend on both the admin flag and their checkbox.
 */
#include "reports/ui/stockswindow.h"

#include "core/clock.h"
#include "core/formats.h"
#include "kit/dberror.h"
#include "kit/dialogs.h"
#include "kit/grid/grid.h"
#include "kit/listwindow.h"
#include "kit/messages.h"
#include "kit/progress.h"
#include "printing/ui/prnlabels.h"
#include "reports/ui/serialspanel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QStringDecoder>

namespace reports {

namespace {

// The grid's HTML export and rewriteStockHtml use this one encoding name, so the file is decoded
// with the same code page it was written in.
const QString kCp1251 = QStringLiteral("windows-1251");
// These columns switch together with the sale-prices box. applyColumns looks them up by field
// name, so the names must match the fields set in the constructor.
const QStringList kSaleColumns = {QStringLiteral("Price3"), QStringLiteral("Price1"),
                                  QStringLiteral("Price2"), QStringLiteral("Valute")};
// The purchase-price columns show only when the session is admin and the purchase-prices box is
// checked.
const QStringList kDostColumns = {QStringLiteral("DostPrice"), QStringLiteral("DostVal")};

// Makes a titled group whose layout() is this horizontal layout with tight margins; callers add
// their widgets through it.
QGroupBox* group(QWidget* parent, const QString& title, const char* name) {
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(QString::fromLatin1(name));
    auto* row = new QHBoxLayout(g);
    row->setContentsMargins(4, 2, 4, 2);
    return g;
}

} // namespace

// Every error goes through fail, which fills error only when a pointer was given. The whole file
// is decoded from windows-1251 before any line is touched.
bool rewriteStockHtml(const QString& path, const QString& shopText, const QDateTime& now, QString* error) {
    const auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) return fail(QStringLiteral("Файлът не може да бъде отворен: ") + path);
    QStringDecoder decode(kCp1251.toLatin1().constData());
    const QString text = decode.decode(in.readAll());
    in.close();
    QStringList lines = text.split(QLatin1Char('\n'));
    // Splitting text that ends in a newline leaves an empty last item, which is dropped here and
    // put back as a newline at the join. For "a\nb\n" the lines are a and b, and the output still
    // ends in one newline.
    const bool endsWithBreak = !lines.isEmpty() && lines.last().isEmpty();
    if (endsWithBreak) lines.removeLast();

    // The shop name is escaped once and used in both the heading and the title, so a name holding
    // < or & cannot break the markup.
    const QString shop = shopText.toHtmlEscaped();
    const QString heading = QStringLiteral("<span class=\"header\"><strong>") +
                            QStringLiteral("Наличност в магазин: ") + shop + QStringLiteral("<br>") +
                            QStringLiteral("Последна актуализация: ") + core::fmt::date(now.date()) +
                            QStringLiteral(", ") + now.time().toString(QStringLiteral("HH:mm")) +
                            QStringLiteral(" ч.") + QStringLiteral("</strong></span>");
    QStringList out;
    // This reserves room for the extra lines: the title swap turns one line into two, and each
    // BODY BGCOLOR line gains a heading line.
    out.reserve(lines.size() + 4);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        // The fourth line (index 3) is replaced by the shop's title and the windows-1251
        // content-type meta; a file with fewer than four lines gets neither.
        if (i == 3) {
            out << QStringLiteral("<Title>Наличност в магазин ") + shop + QStringLiteral("</Title>")
                << QStringLiteral(
                       "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">");
        } else {
            out << line;
        }
        // The test runs on the line as read, so it also fires at index 3 even though that line was
        // replaced. Each matching line gets its own copy of the heading.
        if (line.contains(QLatin1String("BODY BGCOLOR"))) out << heading;
    }
    // Encoding fails only by returning no bytes, which is reported as an unknown encoding.
    const std::optional<QByteArray> bytes = kit::encodeHtmlText(
        out.join(QLatin1Char('\n')) + (endsWithBreak ? QStringLiteral("\n") : QString()), kCp1251);
    if (!bytes) return fail(QStringLiteral("Неизвестно кодиране: ") + kCp1251);
    // QSaveFile writes to a temporary file and replaces the export only on commit. A failed open,
    // a short write or a failed commit leaves the old file in place and reports the path.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(*bytes) != bytes->size() || !f.commit())
        return fail(QStringLiteral("Файлът не може да бъде записан: ") + path);
    return true;
}

TStocksForm::TStocksForm(kit::AppContext& ctx, QWidget* parent) : ReportWindow(ctx, parent) {
    using kit::ColumnType;
    // Columns are Text by default and never groupable; captions are read as UTF-8 because they are
    // Cyrillic.
    const auto plain = [](const char* field, const char* caption, ColumnType type = ColumnType::Text) {
        return kit::GridColumn{.field = QString::fromLatin1(field),
                               .caption = QString::fromUtf8(caption),
                               .type = type,
                               .groupable = false};
    };
    // These Int columns are carried but never shown: IDmodel and IDshop feed the serials and
    // labels, and Id is the key. Their caption is just the field name.
    const auto hidden = [](const char* field) {
        return kit::GridColumn{.field = QString::fromLatin1(field),
                               .caption = QString::fromLatin1(field),
                               .type = ColumnType::Int,
                               .visible = false,
                               .groupable = false};
    };
    kit::GridColumn barcode = plain("Barcode", "Код на стока");
    // The barcode column follows the application's barcode option.
    barcode.visible = ctx.options.barcode;
    kit::GridColumn model = plain("Model", "Модел");
    model.filterable = true;
    kit::GridColumn dostPrice = plain("DostPrice", "Дост.цена", ColumnType::Money);
    kit::GridColumn dostVal = plain("DostVal", "Валута");
    // Both start hidden; applyColumns at the end of the constructor sets their real visibility.
    dostPrice.visible = dostVal.visible = false;
    kit::ReportWindow::Setup s{
        .name = QStringLiteral("TStocksForm"),
        .title = stocktext::kStocksTitle,
        .helpTopic = QStringLiteral("spr_stocks"),
        .columns =
            {barcode,
             {.field = QStringLiteral("Artikul"), .caption = QStringLiteral("Артикул"), .filterable = true},
             {.field = QStringLiteral("Marka"), .caption = QStringLiteral("Марка"), .filterable = true},
             model,
             plain("Info", "Инфо"),
             plain("Price3", "Прод.цена. лв", ColumnType::Money),
             plain("Count", "Брой", ColumnType::Int),
             plain("Price1", "Цена 1", ColumnType::Money),
             plain("Price2", "Цена 2", ColumnType::Money),
             plain("Valute", "Валута"),
             dostPrice,
             dostVal,
             hidden("IDmodel"),
             hidden("IDshop"),
             hidden("CurrencyID"),
             hidden("Id")},
        .keyFields = {QStringLiteral("Id")},
        .statusText = QStringLiteral("  F1 - помощ"),
        .criteria = {},
        .criteriaPlace = kit::CriteriaPlace::Bar,
        .searchCaption = QStringLiteral("Справка"),
        .searchName = QStringLiteral("btnSpr"),
        .preparing = stocktext::kLoading,
        .groups = kit::GroupsAfterSearch::Expanded,
        .columnsButton = false,
        .exportButton = false,
        .gridCommands = false,
        .minimumSize = QSize(725, 0),
    };
    // A lookup criterion whose entries come from visibleShops under the session's shop filter,
    // with stocktext::kAllShops as its all-shops entry.
    kit::Criterion shop = kit::Criterion::lookup(
        QStringLiteral("cmbShop"), QStringLiteral("Избор на магазин"), {}, stocktext::kAllShops);
    shop.items = [&ctx](store::Database& db) {
        kit::Criterion::Items items;
        for (const ShopItem& i : visibleShops(db, ctx.session.shopFilter))
            items << std::pair{i.id, i.name};
        return items;
    };
    shop.minWidth = 200;
    s.criteria = {shop};
    const bool admin = ctx.session.admin;
    // admin is read once, here. The query gets the chosen shop id, the session's shop filter and
    // that flag.
    s.statement = [&ctx, admin](store::Database& db, const kit::CriteriaValues& v) {
        const ReportQuery q = stockQuery(db, v.id(QStringLiteral("cmbShop")), ctx.session.shopFilter, admin);
        return kit::Statement{q.sql, q.params};
    };
    setUp(s);

    kit::Grid* g = grid();
    // Rows are grouped by article and sorted by article, brand and model. Multi-selection is what
    // gives the Селекция export choice rows to export.
    g->groupBy(QStringLiteral("Artikul"));
    g->setSort({{QStringLiteral("Artikul")}, {QStringLiteral("Marka")}, {QStringLiteral("Model")}});
    g->setMultiSelection(true);
    g->action(kit::GridAction::ExpandSelection)->setText(QStringLiteral("Разгъване сeлекция")); // Latin e
    g->action(kit::GridAction::CollapseSelection)->setText(QStringLiteral("Свиване селекция"));
    QMenu* menu = g->contextMenu();
    menu->addSeparator();
    // Both menu actions run the same slots as the export group's buttons, so they also follow the
    // Пълен or Селекция choice.
    QAction* html = menu->addAction(QStringLiteral("Експорт в HTML"));
    html->setObjectName(QStringLiteral("miExportHtml"));
    connect(html, &QAction::triggered, this, &TStocksForm::exportHtmlClick);
    QAction* excel = menu->addAction(QStringLiteral("Експорт в Excel"));
    excel->setObjectName(QStringLiteral("miExportExcel"));
    connect(excel, &QAction::triggered, this, &TStocksForm::exportExcelClick);

    // "Експорт", "Печат" and "Видими колони" beside the exit.
    QGroupBox* exp = group(this, QStringLiteral("Експорт   "), "grpExport");
    rbFull_ = new QRadioButton(QStringLiteral("Пълен"), exp);
    rbFull_->setObjectName(QStringLiteral("rbFull"));
    // Full export is the default.
    rbFull_->setChecked(true);
    rbSelection_ = new QRadioButton(QStringLiteral("Cелекция"), exp); // Latin C
    rbSelection_->setObjectName(QStringLiteral("rbSelection"));
    auto* toHtml = kit::makeButton(QStringLiteral("в HTML"), "btnHtml", exp);
    auto* toExcel = kit::makeButton(QStringLiteral("в Excel"), "btnExcel", exp);
    for (QWidget* w : std::initializer_list<QWidget*>{rbFull_, rbSelection_, toHtml, toExcel})
        exp->layout()->addWidget(w);
    connect(toHtml, &QPushButton::clicked, this, &TStocksForm::exportHtmlClick);
    connect(toExcel, &QPushButton::clicked, this, &TStocksForm::exportExcelClick);

    QGroupBox* prn = group(this, QStringLiteral("Печат   "), "grpPrint");
    auto* labels = kit::makeButton(QStringLiteral("Печат на етикети"), "btnLabels", prn);
    auto* stock = kit::makeButton(QStringLiteral("Наличност в магазина"), "btnPrintStock", prn);
    prn->layout()->addWidget(labels);
    prn->layout()->addWidget(stock);
    connect(labels, &QPushButton::clicked, this, &TStocksForm::btnLabelsClick);
    connect(stock, &QPushButton::clicked, this, &TStocksForm::btnPrintStockClick);

    QGroupBox* cols = group(this, QStringLiteral("Видими колони   "), "grpColumns");
    chkSalePrices_ = new QCheckBox(QStringLiteral("Продажни цени"), cols);
    chkSalePrices_->setObjectName(QStringLiteral("chkSalePrices"));
    chkSalePrices_->setChecked(true);
    chkDostPrices_ = new QCheckBox(QStringLiteral("Доставни цени"), cols);
    chkDostPrices_->setObjectName(QStringLiteral("chkDostPrices"));
    chkDostPrices_->setChecked(false);
    // Non-admins never see this box. applyColumns also checks admin, so the purchase columns stay
    // hidden even if the box is checked.
    chkDostPrices_->setVisible(admin);
    cols->layout()->addWidget(chkSalePrices_);
    cols->layout()->addWidget(chkDostPrices_);
    connect(chkSalePrices_, &QCheckBox::toggled, this, &TStocksForm::applyColumns);
    connect(chkDostPrices_, &QCheckBox::toggled, this, &TStocksForm::applyColumns);

    // All three groups go on the right side of the button row.
    for (QWidget* w : std::initializer_list<QWidget*>{exp, prn, cols})
        addToButtonRow(w, Side::Right);
    // The list's print is "Наличност в магазина".
    printButton()->hide();

    serials_ = new SerialsPanel(QStringLiteral(" Серийни номера"), true, false, this);
    // Every change of the current row reloads the serial panel.
    connect(g, &kit::Grid::currentRowChanged, this,
            [this](int row, const QVariantList&) { rowChanged(row); });
    // rowChanged hides the panel while a search runs. Once the search ends, the panel is reloaded
    // for the new current row, or hidden when nothing was found.
    connect(this, &kit::ReportWindow::searched, this, [this](int rows) {
        if (rows == 0)
            serials_->hide();
        else
            rowChanged(grid()->currentRow());
    });
    // Sets the price columns from the boxes' starting states (sale prices on, purchase prices off)
    // and fits the widths.
    applyColumns();
    if (QComboBox* box = lookupBox(QStringLiteral("cmbShop"))) box->setFocus();
}

// Returns an empty string when the shop box is not found.
QString TStocksForm::shopText() const {
    const QComboBox* box = lookupBox(QStringLiteral("cmbShop"));
    return box ? box->currentText() : QString();
}

// Hides the serial panel before the rows are replaced and returns the base search's row count.
int TStocksForm::search() {
    // The header filter goes (a list without one is not rebuilt for nothing).
    if (!grid()->filterText().isEmpty()) grid()->clearColumnFilters();
    serials_->hide();
    return ReportWindow::search();
}

void TStocksForm::applyColumns() {
    kit::Grid* g = grid();
    for (const QString& f : kSaleColumns)
        g->setColumnVisible(f, chkSalePrices_->isChecked());
    const bool dost = ctx_.session.admin && chkDostPrices_->isChecked();
    for (const QString& f : kDostColumns)
        g->setColumnVisible(f, dost);
    // Widths are refit after each change because the set of visible columns changed.
    g->fitColumns();
}

// Serials are read using the row's hidden IDshop and IDmodel. A read error is shown and the panel
// gets an empty list, and the panel is placed only when there is at least one number.
void TStocksForm::rowChanged(int row) {
    if (row < 0 || isSearching()) {
        serials_->hide();
        return;
    }
    QStringList list;
    try {
        list = stockSerials(*ctx_.db, grid()->value(row, QStringLiteral("IDshop")).toInt(),
                            grid()->value(row, QStringLiteral("IDmodel")).toInt());
    } catch (const store::DbError& e) {
        kit::showDbError(this, e, kit::DbAction::Read);
    }
    serials_->setSerials(list);
    if (!list.isEmpty()) placeSerials();
}

void TStocksForm::placeSerials() {
    // At the grid's lower right corner: 10 pixels in from its right edge, its bottom 35 pixels
    // below the grid's (kept inside the window).
    const QRect gr = grid()->geometry();
    // The grid's geometry is in its parent's coordinates, so its corner is mapped into this
    // window's coordinates first.
    const QPoint origin = grid()->parentWidget()->mapTo(this, gr.topLeft());
    // Example: a grid at 0,40 sized 700 by 400 with a 200 by 150 panel gives left 700-200-10 = 490
    // and top 40+400-150+35 = 325.
    int left = origin.x() + gr.width() - serials_->width() - 10;
    int top = origin.y() + gr.height() - serials_->height() + 35;
    // The upper bound is floored at 0 so qBound still gets min <= max when the window is narrower
    // or shorter than the panel; the panel then sits at 0.
    left = qBound(0, left, qMax(0, width() - serials_->width()));
    top = qBound(0, top, qMax(0, height() - serials_->height()));
    serials_->move(left, top);
    // Raised so the panel stays above the grid.
    serials_->raise();
}

void TStocksForm::resizeEvent(QResizeEvent* event) {
    // The base handler runs first so the grid has its new geometry before the panel is moved.
    ReportWindow::resizeEvent(event);
    if (serials_ && serials_->isVisible()) placeSerials();
}

kit::GridRows TStocksForm::exportRows() const {
    // Selected means only the grid's selected rows; the Пълен button means every row.
    return rbFull_->isChecked() ? kit::GridRows::All : kit::GridRows::Selected;
}

void TStocksForm::btnLabelsClick() {
    kit::Grid* g = grid();
    printing::ui::TfrmPrnLabels w(ctx_.options.barcode, this);
    kit::TfrmBar& bar = kit::TfrmBar::instance();
    // The progress bar advances one step per row read below.
    bar.start(g->rowCount(), this, QStringLiteral("Зареждане на данни"));
    g->expandAll();
    // The rows as shown (those the header filter lets through), one label per unit.
    QList<StockLabelSource> rows;
    for (int r : g->rowsInDisplayOrder()) {
        rows << StockLabelSource{g->value(r, QStringLiteral("IDmodel")).toInt(),
                                 g->value(r, QStringLiteral("Count")).toInt(),
                                 g->value(r, QStringLiteral("Barcode")).toString(),
                                 g->value(r, QStringLiteral("Artikul")).toString(),
                                 g->value(r, QStringLiteral("Marka")).toString(),
                                 g->value(r, QStringLiteral("Model")).toString(),
                                 g->value(r, QStringLiteral("Info")).toString()};
        bar.step();
    }
    QList<printing::LabelRow> labels;
    // On a read error, the progress bar is closed before the message is shown, and the labels
    // dialog never opens.
    try {
        labels = stockLabels(*ctx_.db, rows);
    } catch (const store::DbError& e) {
        bar.finish();
        kit::showDbError(this, e, kit::DbAction::Read);
        return;
    }
    w.append(labels);
    bar.finish();
    // The first row is selected again after expandAll, then the labels dialog runs with the rows
    // already appended.
    g->selectFirstRow();
    kit::Dialogs::run(w);
}

void TStocksForm::btnPrintStockClick() {
    kit::GridPrintOptions p;
    p.headerLines = {QStringLiteral("Наличност стоки в магазин ") + shopText()};
    // Nothing is previewed for an empty grid.
    if (grid()->rowCount() == 0) return;
    // The left footer text is passed to the grid's print options exactly as written.
    p.footerLeft = QStringLiteral("[Date & Time Printed]");
    p.footerRight = kit::kReportPageFooter;
    grid()->printPreview(p);
}

void TStocksForm::exportHtmlClick() {
    const QString shop = shopText();
    // The grid writes the file in windows-1251 with the chosen rows and title. When no path comes
    // back, nothing is rewritten.
    const auto path = grid()->exportHtmlWithDialog(
        QStringLiteral("Nalichno.htm"),
        {.rows = exportRows(), .title = QStringLiteral("Наличност в магазин ") + shop, .encoding = kCp1251});
    if (!path) return;
    QString error;
    // The same shop text goes into the heading, and the current clock time stamps it. On failure,
    // the reason appears as the message's details.
    if (!rewriteStockHtml(*path, shop, core::Clock::now(), &error))
        kit::Messages::show(this, QStringLiteral("Грешка"), QStringLiteral("Файлът не може да бъде записан!"),
                            kit::Icon::Error, error);
}

void TStocksForm::exportExcelClick() {
    // The Excel export follows the same full-or-selection choice as HTML.
    grid()->exportXlsxWithDialog(QStringLiteral("Nalichno.xlsx"), {.rows = exportRows()});
}

} // namespace reports
