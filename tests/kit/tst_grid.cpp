/*
 * Tests the list grid end to end: number patterns, grouping with group and footer sums, the item
 * model under Qt's model tester, the current row across reloads, typing search, the group panel
 * and column chooser, header bands, stored layouts, spreadsheet, HTML and PDF output, the column
 * store, sort order and column widths. Most tests share one six-row fixture built by setUpFixture,
 * and describe turns the grid's lines into short texts that the expected lists compare against.
 * init clears stored layouts and any fixed clock before each test, so no test sees another's saved
 * state. The print and export tests read their output back through command-line PDF tools and a
 * spreadsheet reader from the test support.
 */
#include "core/clock.h"
#include "core/printsetup.h"
#include "core/settings.h"
#include "kit/grid/grid.h"
#include "kit/grid/grid_p.h"
#include "kit/grid/gridfind.h"
#include "kit/grid/gridformat.h"
#include "kit/grid/gridmodel.h"
#include "kit/messages.h"
#include "support/testenv.h"
#include "support/xlsxread.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlField>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <numeric>

using kit::ColumnType;
using kit::Grid;
using kit::GridLine;
using kit::GridRows;
using kit::GridSort;
using kit::SummaryKind;

namespace {

// The fixture's eight columns in row order: a hidden integer ID, three columns with no type given,
// a count, a money price, a day and a truth value. Tests index them by position, so cols[5] is
// Price and cols[7] is Payed.
QList<kit::GridColumn> fixtureColumns() {
    return {
        {.field = "ID", .caption = "ID", .type = ColumnType::Int, .visible = false},
        {.field = "Artikul", .caption = "Артикул"},
        {.field = "Marka", .caption = "Марка"},
        {.field = "Model", .caption = "Модел"},
        {.field = "Count", .caption = "Брой", .type = ColumnType::Int},
        {.field = "Price", .caption = "Цена", .type = ColumnType::Money},
        {.field = "Data", .caption = "Дата", .type = ColumnType::Date},
        {.field = "Payed", .caption = "Платено", .type = ColumnType::Bool},
    };
}

// Six rows that match fixtureColumns by position. Three share the first article, two the second
// and one the third. The last row has a zero count and an invalid QVariant for its day, and the
// tests expect that day to show as an empty cell.
QList<QVariantList> fixtureRows() {
    return {
        {1, "Телевизори", "Sony", "KD-55", 2, 1234.50, QDate(2026, 3, 1), true},
        {2, "Телевизори", "LG", "OLED-1", 1, 2500.00, QDate(2026, 3, 2), false},
        {3, "Телефони", "Nokia", "3310", 5, 99.90, QDate(2026, 3, 1), true},
        {4, "Телевизори", "Sony", "KD-43", 3, 899.99, QDate(2026, 3, 3), true},
        {5, "Телефони", "Apple", "X", 1, 1999.00, QDate(2026, 3, 2), false},
        {6, "Хладилници", "Bosch", "K1", 0, 1500.00, QVariant(), false},
    };
}

// The stock-list shape: grouped by article, sorted by brand and model, with sums.
void setUpFixture(Grid& g) {
    // The columns go in first because every later call names their fields. The rows come last,
    // into the finished shape.
    g.setColumns(fixtureColumns());
    // ID is the key that selectByKey, currentKey and findRow use to find rows in the tests below.
    g.setKeyFields({"ID"});
    g.groupBy("Artikul");
    // Inside each article group, rows sort by brand and then by model. In the first group this
    // puts ID 2 first, and the two rows sharing a brand follow as ID 4 and then ID 1, in their
    // models' text order.
    g.setSort({{"Marka"}, {"Model"}});
    // Group summaries build the group row's text: the price sum with a literal prefix, and a count
    // of models. For the first article that is 1234.50 + 2500.00 + 899.99 = 4634.49 over three
    // models.
    g.setGroupSummaries({{.field = "Price", .format = "Сума: # ##0.00"},
                         {.field = "Model", .kind = SummaryKind::Count, .format = "Брой: 0"}});
    // Group footers carry the count sum: 2 + 1 + 3 = 6 for the first article, and 0 for the third,
    // whose single row has a zero count.
    g.setGroupFooterSummaries({{.field = "Count"}});
    // The list footer holds three summaries: the price total of 8233.39 over all six rows, a model
    // count with a literal prefix, and the latest day.
    g.setFooterSummaries({{.field = "Price"},
                          {.field = "Model", .kind = SummaryKind::Count, .format = "Count is 0"},
                          {.field = "Data", .kind = SummaryKind::Max}});
    // The footer is turned on here, so describe's expected lists end with its T line.
    g.setFooterVisible(true);
    g.setRows(fixtureRows());
}

// Each line as text: groups by their text, rows by their IDs, footers by the cells.
QStringList describe(const Grid& g, GridRows which) {
    QStringList out;
    // Walks the grid's own lines for the chosen row set. With GridRows::Expanded, rows inside
    // collapsed groups are left out.
    for (const GridLine& l : g.lines(which)) {
        switch (l.kind) {
        case GridLine::Group:
            // A group line gives its nesting level, then the model's group text: the caption, the
            // value and the summaries in brackets.
            out << QStringLiteral("G%1 ").arg(l.level) + g.model()->groupText(l.node);
            break;
        case GridLine::Row:
            // Data rows are named by their ID, not by position, so the expectations read the same
            // whatever the sort.
            out << QStringLiteral("R") + g.value(l.sourceRow, "ID").toString();
            break;
        case GridLine::GroupFooter:
            // Group footers show only the Count column, the one setUpFixture sums there.
            out << QStringLiteral("F ") + g.lineText(l, g.columnIndex("Count"));
            break;
        case GridLine::Footer:
            // The list footer is checked across its three summaries at once, joined by bars.
            out << QStringLiteral("T ") + g.lineText(l, g.columnIndex("Price")) + QLatin1Char('|') +
                       g.lineText(l, g.columnIndex("Model")) + QLatin1Char('|') +
                       g.lineText(l, g.columnIndex("Data"));
            break;
        }
    }
    return out;
}

// Keys with texts beyond Latin-1, as a keyboard with another layout sends them.
void typeText(QWidget* w, const QString& text) {
    // Each character is sent as its own press and release, with Key_unknown and the character as
    // the event text. The grid therefore has to act on the text, not the key code. sendEvent
    // delivers at once, so the effect is visible when the call returns.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

QString pdfText(const QString& pdf) {
    QProcess p;
    // -layout keeps the columns' positions in the extracted text, and '-' sends that text to
    // standard output.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // If the run does not finish within 30 seconds, or never starts, the result is an empty text,
    // and the caller's contains checks then fail.
    if (!p.waitForFinished(30000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// Each private slot is a test. A slot ending in _data supplies the rows for the test of the same
// name.
class TestGrid : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each test starts with no stored grid layouts and the real clock, so a layout saved or a time
    // fixed by an earlier test cannot carry over.
    void init() {
        Grid::deleteStoredLayouts();
        core::Clock::reset();
    }

    // Each row gives a display pattern, a value, the text it must format to, and the matching
    // spreadsheet number format. In a pattern, a space between digit places groups thousands and
    // becomes a comma in the spreadsheet form. Any other text is a literal, which the spreadsheet
    // form wraps in quotes.
    void numberPatterns_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("excel");
        QTest::newRow("money") << "# ##0.00" << 1234567.895 << "1 234 567.90"
                               << "#,##0.00";
        QTest::newRow("prefix") << "Сума: # ##0.00" << -1234.5 << "Сума: -1 234.50"
                                << "\"Сума: \"#,##0.00";
        // The comma inside the suffix stays literal text in both forms; it does not act as a
        // separator.
        QTest::newRow("suffix") << "# ##0.00 лв," << 5.0 << "5.00 лв,"
                                << "#,##0.00\" лв,\"";
        // With two fixed places, 0.125 comes out as 0.12, not 0.13.
        QTest::newRow("plain two") << "0.00" << 0.125 << "0.12"
                                   << "0.00";
        QTest::newRow("count") << "Count is 0" << 6.0 << "Count is 6"
                               << "\"Count is \"0";
        // A '#' place shows only when needed, so 2.5 keeps one decimal.
        QTest::newRow("optional decimals") << "0.##" << 2.5 << "2.5"
                                           << "0.##";
        // Every place up to the last '0' shows, the '#' before it included.
        QTest::newRow("zero after optional") << "# ##0.###0" << 2.0 << "2.0000"
                                             << "#,##0.0000";
        // Four places are forced, so 1.95583 rounds to 1.9558.
        QTest::newRow("zero after optional, rounded") << "# ##0.###0" << 1.95583 << "1.9558"
                                                      << "#,##0.0000";
        // One forced place and one optional: 2.0 shows one decimal and drops the optional second.
        QTest::newRow("optional after zero") << "0.0#" << 2.0 << "2.0"
                                             << "0.0#";
        // -0.001 rounds to zero and prints without a minus sign.
        QTest::newRow("no minus zero") << "# ##0.00" << -0.001 << "0.00"
                                       << "#,##0.00";
    }
    void numberPatterns() {
        QFETCH(QString, pattern);
        QFETCH(double, value);
        QFETCH(QString, text);
        QFETCH(QString, excel);
        // Both results come from the same pattern: the text shown on screen, and the format the
        // xlsx export writes for that column.
        QCOMPARE(kit::gridfmt::formatNumber(value, pattern), text);
        QCOMPARE(kit::gridfmt::excelNumberFormat(pattern), excel);
    }

    void groupSumsAndFooters() {
        Grid g;
        setUpFixture(g);
        // Grouped by article (the column leaves the header), brand then model inside.
        QCOMPARE(describe(g, GridRows::All),
                 QStringList({"G0 Артикул: Телевизори (Сума: 4 634.49, Брой: 3)", "R2", "R4", "R1", "F 6",
                              "G0 Артикул: Телефони (Сума: 2 098.90, Брой: 2)", "R5", "R3", "F 6",
                              "G0 Артикул: Хладилници (Сума: 1 500.00, Брой: 1)", "R6", "F 0",
                              "T 8 233.39|Count is 6|03.03.2026"}));
        // Grouping by article hides its column from the header, and ID stays hidden by its column
        // definition.
        QVERIFY(!g.isColumnShown("Artikul"));
        QVERIFY(!g.isColumnShown("ID"));
        // footerText reads a summary by field: 1234.50 + 2500.00 + 99.90 + 899.99 + 1999.00 +
        // 1500.00 = 8233.39.
        QCOMPARE(g.footerText("Price"), QStringLiteral("8 233.39"));
        // Lines built by hand: a false truth value shows as the word for no, and the sixth row's
        // missing day shows as an empty text.
        QCOMPARE(g.lineText({GridLine::Row, 1, -1, 1}, g.columnIndex("Payed")), QStringLiteral("Не"));
        QCOMPARE(g.lineText({GridLine::Row, 1, -1, 5}, g.columnIndex("Data")), QString());

        // A second level with its own summaries; the first level keeps the common ones.
        g.groupBy("Marka", Qt::DescendingOrder);
        // Summaries given for the Marka level apply only at that level. A brand group shows its
        // count sum, 3 + 2 = 5 for the brand shared in the first article, while the article level
        // keeps the price and model summaries.
        g.setGroupSummaries({{.field = "Count", .format = "Бр. 0"}}, "Marka");
        // Brands sort descending at the second level, so the brand with two rows comes first. Each
        // brand gets its own group footer (5, then 1) before the article's footer of 6.
        QCOMPARE(describe(g, GridRows::All).mid(0, 9),
                 QStringList({"G0 Артикул: Телевизори (Сума: 4 634.49, Брой: 3)", "G1 Марка: Sony (Бр. 5)",
                              "R4", "R1", "F 5", "G1 Марка: LG (Бр. 1)", "R2", "F 1", "F 6"}));

        // Ungrouping brings the column back; a column filter narrows every summary.
        g.ungroup("Artikul");
        // After ungrouping, only brand and model order the rows.
        QVERIFY(g.isColumnShown("Artikul"));
        // Filtering to one brand narrows the total to its two rows, 1234.50 + 899.99 = 2134.49.
        // filterText describes the filter using the column caption.
        g.setColumnFilter("Marka", {"Sony"});
        QCOMPARE(g.footerText("Price"), QStringLiteral("2 134.49"));
        QCOMPARE(g.filterText(), QStringLiteral("Марка = Sony"));
        // Source rows 3 and 0 are the two left, ordered by their model texts.
        QCOMPARE(g.rowsInDisplayOrder(), QList<int>({3, 0}));
        g.clearColumnFilters();
        // Clearing the filters brings back every row and the full model count.
        QCOMPARE(g.rowCount(), 6);
        QCOMPARE(g.footerText("Model"), QStringLiteral("Count is 6"));

        // A group that sorts descending; a custom text summary sees the rows of its group.
        g.setGrouping({{"Artikul", Qt::DescendingOrder}});
        // A text summary receives the source rows of each group and builds that part of the group
        // text itself. Here it joins the models in display order.
        g.setGroupSummaries({{.kind = SummaryKind::Text, .text = [&g](std::span<const int> rows) {
                                  QStringList models;
                                  for (int r : rows)
                                      models << g.value(r, "Model").toString();
                                  return models.join("/");
                              }}});
        // Articles now sort descending, so the third article comes first, with its single model.
        QCOMPARE(describe(g, GridRows::All).first(), QStringLiteral("G0 Артикул: Хладилници (K1)"));
        // Index 3 is the second group, because the first group takes indexes 0 to 2 (group, row,
        // footer). Its two models follow brand order and are joined with a slash.
        QCOMPARE(describe(g, GridRows::All).at(3), QStringLiteral("G0 Артикул: Телефони (X/3310)"));
    }

    // Qt's model tester watches the grid's model through the changes a list goes through: it
    // checks every index, parent and count after each reset and each changed value.
    void modelPassesQtsModelTester() {
        Grid g;
        g.resize(600, 400);
        g.show();
        // In QtTest reporting mode, the tester turns any inconsistency it finds into a test
        // failure at the moment the model changes.
        QAbstractItemModelTester tester(g.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The model's tree, every cell read, in the order of the grid's own lines.
        const auto walk = [&](auto&& self, const QModelIndex& parent, QList<int>& nodes) -> void {
            for (int r = 0; r < g.model()->rowCount(parent); ++r) {
                const QModelIndex i = g.model()->index(r, 0, parent);
                for (int c = 0; c < g.model()->columnCount(parent); ++c)
                    i.siblingAtColumn(c).data();
                nodes << g.model()->nodeOf(i);
                self(self, i, nodes);
            }
        };
        // consistent holds when this depth-first order equals the grid's lines with the list
        // footer left out. That means the model tree and the flat line list describe the same
        // layout.
        const auto consistent = [&] {
            QList<int> tree, lines;
            walk(walk, {}, tree);
            for (const GridLine& l : g.lines(GridRows::All))
                if (l.kind != GridLine::Footer) lines << l.node;
            return tree == lines;
        };

        setUpFixture(g); // filled and grouped
        g.expandAll();
        // Selecting ID 4 opens its group, so the walk has nested rows to visit.
        QVERIFY(g.selectByKey({4}));
        QVERIFY(consistent());
        // A group's lines hang under its first column only.
        const QModelIndex group = g.model()->index(0, 0), besideGroup = g.model()->index(0, 1);
        // A group's children are reached only through its column-0 index. A sibling column of the
        // group row has no rows and gives no valid child index.
        QCOMPARE(g.model()->rowCount(besideGroup), 0);
        QVERIFY(g.model()->index(0, 0, group).isValid());
        QVERIFY(!g.model()->index(0, 0, besideGroup).isValid());
        // Adding a brand level and a descending model sort rebuilds the tree while the tester
        // watches.
        g.groupBy("Marka", Qt::DescendingOrder);
        g.setSort({{"Model", Qt::DescendingOrder}});
        g.expandAll();
        QVERIFY(consistent());
        // The find box is applied with a match, a miss and an empty text, and each is followed by
        // a consistency check.
        kit::GridFind find(&g, {"Artikul", "Marka", "Model"}, nullptr);
        for (const QString& text : {QStringLiteral("sony"), QStringLiteral("nothing"), QString()}) {
            find.setText(text);
            find.apply();
            QVERIFY(consistent());
        }
        // Under a filter, the model goes through an in-place cell change, a change to a grouped
        // value, an append and the removal of two rows.
        g.setColumnFilter("Artikul", {"Телефони"});
        g.setValue(2, "Price", 100.0);     // a cell changed in place
        g.setValue(4, "Marka", "Samsung"); // a group key: the tree is built again
        g.appendRow({7, "Телефони", "Apple", "Y", 1, 10.0, QDate(2026, 3, 4), true});
        g.removeRows({0, 2});
        // The filtered article holds ID 3, ID 5 and the appended ID 7. Removing source rows 0 and
        // 2 takes out ID 3, which leaves two.
        QCOMPARE(g.rowsInDisplayOrder().size(), 2);
        QVERIFY(consistent());
        g.clearColumnFilters();
        g.ungroup("Artikul");
        g.clearSort();
        QVERIFY(consistent());
        g.clearRows();
        // Clearing the rows leaves an empty root.
        QCOMPARE(g.model()->rowCount(), 0);
        g.setColumns(fixtureColumns());
        g.setRows(fixtureRows());
        QVERIFY(consistent());
        // After refilling, the root holds one entry per row, six in all.
        QCOMPARE(g.model()->rowCount(), 6);
    }

    void recordsAndEditing() {
        Grid g;
        g.setColumns(fixtureColumns());
        // Field names are matched without regard to case; dates may arrive as text.
        QSqlRecord rec;
        // Record fields are named in a different letter case from the columns, and Model has no
        // field at all. The matching ignores case.
        rec.append(QSqlField("artikul", QMetaType(QMetaType::QString)));
        rec.append(QSqlField("PRICE", QMetaType(QMetaType::Double)));
        rec.append(QSqlField("data", QMetaType(QMetaType::QString)));
        rec.append(QSqlField("payed", QMetaType(QMetaType::Int)));
        rec.setValue(0, "Телевизори");
        rec.setValue(1, 10.005);
        // The day arrives as text and the truth value as an int; both are converted to their
        // column types.
        rec.setValue(2, "2026-03-01");
        rec.setValue(3, 1);
        g.setRecords({rec, rec});
        QCOMPARE(g.rowCount(), 2);
        QCOMPARE(g.value(0, "Data"), QVariant(QDate(2026, 3, 1)));
        QCOMPARE(g.lineText({GridLine::Row, 0, -1, 0}, g.columnIndex("Payed")), QStringLiteral("Да"));
        // A column with no matching field reads as an invalid value, not an empty string.
        QVERIFY(!g.value(0, "Model").isValid());

        // An editable check box column writes back and tells the window.
        QList<kit::GridColumn> cols = fixtureColumns();
        // cols[7] is Payed; making it editable gives its cells a check box.
        cols[7].editable = true;
        g.setColumns(cols);
        g.setRows(fixtureRows());
        QSignalSpy edited(&g, &Grid::valueEdited);
        // The cell is found through the node of source row 1 (ID 2, unpaid), so the index does not
        // depend on display order.
        const QModelIndex cell =
            g.model()->indexOfNode(g.model()->nodeOfSourceRow(1), g.columnIndex("Payed"));
        QVERIFY(g.model()->flags(cell) & Qt::ItemIsUserCheckable);
        // Checking the box through the model writes true into the row and emits valueEdited once,
        // with the field name as the second argument.
        QVERIFY(g.model()->setData(cell, Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(edited.count(), 1);
        QCOMPARE(edited.at(0).at(1).toString(), QStringLiteral("Payed"));
        QCOMPARE(g.value(1, "Payed"), QVariant(true));
    }

    void currentRowAcrossReloads() {
        Grid g;
        setUpFixture(g);
        g.resize(600, 400);
        g.show();
        QSignalSpy changed(&g, &Grid::currentRowChanged);
        QVERIFY(g.selectByKey({4}));
        // selectByKey resolves ID 4 to source row 3. The change signal carries the key as its
        // second argument.
        QCOMPARE(g.currentRow(), 3);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.last().at(1).toList(), QVariantList({4}));
        // Only the group of the selected row was opened.
        QCOMPARE(describe(g, GridRows::Expanded),
                 QStringList({"G0 Артикул: Телевизори (Сума: 4 634.49, Брой: 3)", "R2", "R4", "R1", "F 6",
                              "G0 Артикул: Телефони (Сума: 2 098.90, Брой: 2)",
                              "G0 Артикул: Хладилници (Сума: 1 500.00, Брой: 1)",
                              "T 8 233.39|Count is 6|03.03.2026"}));

        // A reload in another order with a changed price keeps the row and the open groups.
        QList<QVariantList> rows = fixtureRows();
        // Reversing puts the original source row 3 at index 2, so rows[2][5] is ID 4's price. The
        // group sum becomes 1234.50 + 2500.00 + 900.00 = 4634.50.
        std::reverse(rows.begin(), rows.end());
        rows[2][5] = 900.0; // ID 4
        changed.clear();
        g.setRows(rows);
        QCOMPARE(g.currentKey(), QVariantList({4}));
        QCOMPARE(g.currentValue("Price").toDouble(), 900.0);
        // The reload emits exactly one change, even though the current row's position moved.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(describe(g, GridRows::Expanded).mid(0, 6),
                 QStringList({"G0 Артикул: Телевизори (Сума: 4 634.50, Брой: 3)", "R2", "R4", "R1", "F 6",
                              "G0 Артикул: Телефони (Сума: 2 098.90, Брой: 2)"}));

        // Moving to a row of another group: one signal, and only that row selected.
        changed.clear();
        QVERIFY(g.selectByKey({5}));
        // Selecting a row in another, collapsed group emits once and leaves only that row
        // selected. Selecting the same key again emits nothing more.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.last().at(1).toList(), QVariantList({5}));
        QCOMPARE(g.selectedRows(), QList<int>({g.findRow({5})}));
        QVERIFY(g.selectByKey({5}));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(g.selectedRows(), QList<int>({g.findRow({5})}));

        // A row that is gone leaves no current row; regrouping keeps the current one quietly.
        changed.clear();
        // Regrouping by brand keeps ID 5 current and emits no signal, because the row itself did
        // not change.
        g.groupBy("Marka");
        QCOMPARE(g.currentKey(), QVariantList({5}));
        QCOMPARE(changed.count(), 0);
        // An unknown key gives -1 from findRow and false from selectByKey.
        QCOMPARE(g.findRow({42}), -1);
        QVERIFY(!g.selectByKey({42}));

        // Enter on a data row activates it; on a group row it opens or closes the group.
        QSignalSpy activated(&g, &Grid::rowActivated);
        g.view()->setFocus();
        // Return on a data row emits rowActivated with that row's key; ID 5 is current here.
        QTest::keyClick(g.view(), Qt::Key_Return);
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.at(0).at(1).toList(), QVariantList({5}));
        // selectFirst lands on a group line. There, Return toggles the group instead of
        // activating, so the activation count stays at one.
        g.selectFirst();
        QVERIFY(g.isGroupCurrent());
        const QModelIndex group = g.view()->currentIndex().siblingAtColumn(0);
        const bool open = g.view()->isExpanded(group);
        QTest::keyClick(g.view(), Qt::Key_Return);
        QCOMPARE(g.view()->isExpanded(group), !open);
        QCOMPARE(activated.count(), 1);
    }

    // The header's height follows its captions, its font and the shown columns across refills.
    void headerHeightFollowsCaptions() {
        Grid g;
        g.setColumns({{.field = "A", .caption = "Едно"}, {.field = "B", .caption = "Две"}});
        g.resize(400, 300);
        g.show();
        QHeaderView* h = g.view()->header();
        // one is the header height for single-line captions, and filling rows must not change it.
        const int one = h->sizeHint().height();
        g.setRows({{"x", "y"}});
        QCOMPARE(h->sizeHint().height(), one);
        // A caption with a line break needs a taller header.
        g.setColumns({{.field = "A", .caption = "Едно"}, {.field = "B", .caption = "Две\nреда"}});
        const int two = h->sizeHint().height();
        QVERIFY2(two > one, qPrintable(QStringLiteral("%1 <= %2").arg(two).arg(one)));
        // Hiding the only two-line caption brings the height back to one line; showing it again
        // restores the two-line height.
        g.setColumnVisible("B", false);
        QCOMPARE(h->sizeHint().height(), one);
        g.setColumnVisible("B", true);
        QCOMPARE(h->sizeHint().height(), two);
        // Doubling the font size makes the header taller than the two-line height, and the
        // header's actual height follows its size hint.
        QFont big = h->font();
        big.setPointSizeF(big.pointSizeF() * 2);
        h->setFont(big);
        QVERIFY(h->sizeHint().height() > two);
        QCOMPARE(h->height(), h->sizeHint().height());
    }

    void headerClickSorts() {
        Grid g;
        g.setColumns(fixtureColumns());
        g.setRows(fixtureRows());
        g.resize(700, 300);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QHeaderView* h = g.view()->header();
        const int c = g.columnIndex("Price");
        // The click point is 5 pixels inside the Price section at the header's mid-height, so it
        // hits that section and not the edge of a neighbour.
        const QPoint at(h->sectionViewportPosition(c) + 5, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
        // The first click sorts ascending, so source row 2 (99.90) comes first.
        QCOMPARE(g.sort(), QList<GridSort>({{"Price", Qt::AscendingOrder}}));
        QCOMPARE(g.rowsInDisplayOrder().first(), 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
        // The second click flips to descending, so source row 1 (2500.00) comes first, and the
        // header's indicator shows the same column and order.
        QCOMPARE(g.sort(), QList<GridSort>({{"Price", Qt::DescendingOrder}}));
        QCOMPARE(g.rowsInDisplayOrder().first(), 1);
        QCOMPARE(h->sortIndicatorSection(), c);
        QCOMPARE(h->sortIndicatorOrder(), Qt::DescendingOrder);
    }

    void incrementalSearch() {
        Grid g;
        setUpFixture(g);
        g.resize(600, 400);
        g.show();
        // All groups are collapsed, and the search still finds rows inside them.
        g.collapseAll();
        g.selectFirstRow();
        QCOMPARE(g.searchField(), QStringLiteral("Marka"));
        g.view()->setFocus();
        // Typed text finds the next row whose brand starts with it, in collapsed groups too.
        QTest::keyClicks(g.view(), "so");
        // The first group's rows run ID 2, 4, 1, so from the first row the next brand starting
        // with 'so' is ID 4.
        QCOMPARE(g.currentKey(), QVariantList({4}));
        QCOMPARE(g.searchText(), QStringLiteral("so"));
        // Ctrl+Return moves to the next match, ID 1.
        QTest::keyClick(g.view(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(g.currentKey(), QVariantList({1}));
        // At the last match the row stays put, and Shift+Return then goes back to ID 4.
        QTest::keyClick(g.view(), Qt::Key_Return, Qt::ControlModifier); // no further Sony
        QCOMPARE(g.currentKey(), QVariantList({1}));
        QTest::keyClick(g.view(), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(g.currentKey(), QVariantList({4}));
        // A letter that matches nothing is dropped; the row stays.
        QTest::keyClicks(g.view(), "z");
        QCOMPARE(g.searchText(), QStringLiteral("so"));
        QCOMPARE(g.currentKey(), QVariantList({4}));
        // Escape clears the search text.
        QTest::keyClick(g.view(), Qt::Key_Escape);
        QCOMPARE(g.searchText(), QString());

        // Lower-case Cyrillic finds upper-case text.
        g.setGrouping({});
        g.moveColumn("Artikul", 0);
        QVERIFY(g.selectFirstRow());
        g.view()->setCurrentIndex(g.view()->currentIndex().siblingAtColumn(g.columnIndex("Artikul")));
        QCOMPARE(g.searchField(), QStringLiteral("Artikul"));
        // Lower-case Cyrillic sent as event text finds the capitalised article of the sixth row.
        typeText(g.view(), QStringLiteral("хл"));
        QCOMPARE(g.currentKey(), QVariantList({6}));
    }

    void groupPanelAndChooser() {
        Grid g;
        setUpFixture(g);
        g.setGroupPanelVisible(true);
        QSignalSpy grouping(&g, &Grid::groupingChanged);
        // Dropping a header in front of the group makes it the outer level; dropping a
        // grouped column again moves it.
        g.groupPanel()->dropField("Marka", 0);
        QCOMPARE(g.grouping(), QList<GridSort>({{"Marka"}, {"Artikul"}}));
        g.groupPanel()->dropField("Artikul", 0);
        QCOMPARE(g.grouping(), QList<GridSort>({{"Artikul"}, {"Marka"}}));
        QCOMPARE(grouping.count(), 2);
        // A column that may not be grouped stays out.
        QList<kit::GridColumn> cols = fixtureColumns();
        // cols[5] is Price. After setColumns with it marked not groupable, the grouping is empty,
        // and dropping Price does not add it.
        cols[5].groupable = false;
        g.setColumns(cols);
        g.groupPanel()->dropField("Price", 0);
        QVERIFY(g.grouping().isEmpty());

        g.setColumnChooserVisible(true);
        QVERIFY(g.isColumnChooserVisible());
        // The chooser is a child found by its object name. Its list items carry the captions and a
        // check state.
        auto* chooser = g.findChild<kit::ColumnChooser*>("columnChooser");
        QVERIFY(chooser);
        QListWidgetItem* count = nullptr;
        for (int i = 0; i < chooser->list()->count(); ++i)
            if (chooser->list()->item(i)->text() == QStringLiteral("Брой")) count = chooser->list()->item(i);
        QVERIFY(count);
        // Unchecking the count item hides the Count column at once.
        count->setCheckState(Qt::Unchecked);
        QVERIFY(!g.isColumnShown("Count"));
        QSignalSpy closed(&g, &Grid::columnChooserClosed);
        // Hiding the chooser through the grid emits columnChooserClosed once.
        g.setColumnChooserVisible(false);
        QCOMPARE(closed.count(), 1);
    }

    void bandsFollowTheColumns() {
        Grid g;
        setUpFixture(g);
        g.setBands({{.caption = "Стока", .fields = {"Marka", "Model"}},
                    {.caption = "Цени", .fields = {"Count", "Price"}}});
        g.resize(900, 300);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        const QHeaderView* h = g.view()->header();
        // span gives the viewport x range from the left edge of the first column's section to the
        // right edge of the last column's section.
        auto span = [&](const QString& first, const QString& last) {
            const int a = g.columnIndex(first), b = g.columnIndex(last);
            return std::pair{h->sectionViewportPosition(a),
                             h->sectionViewportPosition(b) + h->sectionSize(b)};
        };
        // captions lists the band runs in order. A band split by a foreign column appears more
        // than once.
        auto captions = [&] {
            QStringList out;
            for (const auto& [caption, rect] : g.bandRuns())
                out << caption;
            return out;
        };
        QCOMPARE(captions(), QStringList({"Стока", "Цени"}));
        const auto [x0, x1] = span("Marka", "Model");
        auto* bar = g.findChild<QWidget*>("gridBands");
        QVERIFY(bar && bar->isVisible());
        // Each run's rectangle is in the band bar's coordinates, so the viewport point x0 is
        // mapped through the grid to the bar before comparing.
        QCOMPARE(g.bandRuns().first().second.left(),
                 bar->mapFrom(&g, g.view()->viewport()->mapTo(&g, QPoint(x0, 0))).x());
        QCOMPARE(g.bandRuns().first().second.width(), x1 - x0);
        QCOMPARE(g.bandRuns().at(1).second.width(),
                 span("Count", "Price").second - span("Count", "Price").first);
        // A column moved into another band splits it; a hidden one leaves its band.
        g.moveColumn("Count", h->visualIndex(g.columnIndex("Model")));
        QCOMPARE(captions(), QStringList({"Стока", "Цени", "Стока", "Цени"}));
        // Hiding Model leaves brand, count, price, and the runs merge back to two.
        g.setColumnVisible("Model", false);
        QCOMPARE(captions(), QStringList({"Стока", "Цени"}));
        // Price is the last shown column: it may reach further, to the view's edge.
        g.setColumnWidth("Price", 200);
        QVERIFY(h->sectionSize(g.columnIndex("Price")) >= 200);
        QCOMPARE(g.bandRuns().at(1).second.width(),
                 h->sectionSize(g.columnIndex("Count")) + h->sectionSize(g.columnIndex("Price")));
        // With no bands set, the bar is hidden.
        g.setBands({});
        QVERIFY(!bar->isVisible());
    }

    void layoutRestored() {
        {
            Grid g;
            setUpFixture(g);
            g.setLayoutName("Stocks");
            g.moveColumn("Model", 0);
            g.setColumnWidth("Price", 150);
            g.setColumnVisible("Count", false);
            g.setGrouping({{"Marka", Qt::DescendingOrder}});
            g.setSort({{"Model", Qt::DescendingOrder}});
            // The layout is saved when the grid is destroyed at the end of this scope, under the
            // settings group named by setLayoutName.
            g.setSaveLayoutOnClose(true);
        }
        core::Settings settings;
        QVERIFY(settings.raw().contains("Grids/Stocks/Columns"));

        Grid g;
        setUpFixture(g);
        g.setLayoutName("Stocks");
        // The stored layout overrides setUpFixture's defaults: Model first, Price 150 wide, Count
        // hidden, brand grouping descending and model sort descending.
        QVERIFY(g.restoreLayoutOrDefaults());
        QCOMPARE(g.columnOrder().first(), QStringLiteral("Model"));
        QCOMPARE(g.columnWidth("Price"), 150);
        QVERIFY(!g.isColumnVisible("Count"));
        // The article column shows again, because the stored grouping no longer includes it.
        QVERIFY(g.isColumnShown("Artikul"));
        QCOMPARE(g.grouping(), QList<GridSort>({{"Marka", Qt::DescendingOrder}}));
        QCOMPARE(g.sort(), QList<GridSort>({{"Model", Qt::DescendingOrder}}));
        // Under the brand grouping, the first group holds IDs 1 and 4 in descending model order,
        // with a price sum of 1234.50 + 899.99 = 2134.49.
        QCOMPARE(describe(g, GridRows::All).mid(0, 3),
                 QStringList({"G0 Марка: Sony (Сума: 2 134.49, Брой: 2)", "R1", "R4"}));
        // The defaults stay at hand.
        g.applyDefaultLayout();
        QCOMPARE(g.grouping(), QList<GridSort>({{"Artikul"}}));
        QCOMPARE(g.columnOrder().first(), QStringLiteral("ID"));
    }

    void brokenLayoutFallsBack_data() {
        // Each row overwrites one key of a saved layout with a value the restore must reject. The
        // bad values are a non-numeric width, one width for eight columns, an unknown or repeated
        // column name, an unknown order word, an unknown field, and a different Version.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("width not a number")
            << "Widths" << QVariant(QStringList({"abc", "1", "2", "3", "4", "5", "6", "7"}));
        QTest::newRow("widths missing") << "Widths" << QVariant(QStringList({"80"}));
        QTest::newRow("unknown column")
            << "Columns"
            << QVariant(QStringList({"Nope", "ID", "Artikul", "Marka", "Model", "Count", "Price", "Data"}));
        QTest::newRow("twice the same column")
            << "Columns"
            << QVariant(QStringList({"Model", "Model", "Artikul", "Marka", "ID", "Count", "Price", "Data"}));
        QTest::newRow("bad group order") << "Groups" << QVariant(QStringList({"Marka:sideways"}));
        QTest::newRow("unknown sort column") << "Sort" << QVariant(QStringList({"Nope:asc"}));
        QTest::newRow("unknown hidden column") << "Hidden" << QVariant(QStringList({"Nope"}));
        QTest::newRow("other version") << "Version" << QVariant(7);
    }
    void brokenLayoutFallsBack() {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        {
            Grid g;
            setUpFixture(g);
            g.setLayoutName("Sales");
            g.moveColumn("Model", 0);
            g.setGrouping({{"Marka"}});
            // Two layouts are stored, so the checks afterwards can show that the failed restore
            // removes the valid one too.
            g.saveLayout();
            Grid other;
            other.setColumns(fixtureColumns());
            other.setLayoutName("Other");
            other.saveLayout();
        }
        {
            core::Settings s;
            // Only one key is replaced; the rest of the Sales layout stays as it was saved.
            s.raw().setValue("Grids/Sales/" + key, value);
        }
        Grid g;
        setUpFixture(g);
        g.setLayoutName("Sales");
        QSignalSpy grouping(&g, &Grid::groupingChanged);
        // restoreLayoutOrDefaults reports false and keeps setUpFixture's defaults, without
        // emitting groupingChanged.
        QVERIFY(!g.restoreLayoutOrDefaults());
        // Nothing of the broken layout is applied, and every stored layout is gone.
        QCOMPARE(g.grouping(), QList<GridSort>({{"Artikul"}}));
        QCOMPARE(g.columnOrder().first(), QStringLiteral("ID"));
        QCOMPARE(grouping.count(), 0);
        core::Settings s;
        // The whole Grids group is removed, the other grid's layout included.
        QVERIFY(!s.raw().childGroups().contains("Grids"));
        // restoreLayout reports success when nothing is stored.
        QVERIFY(g.restoreLayout()); // nothing stored any more
    }

    void xlsxExport() {
        QTemporaryDir dir;
        Grid g;
        setUpFixture(g);
        const QString path = dir.filePath("spravka.xlsx");
        // lastError supplies the failure text if the export fails.
        QVERIFY2(g.exportXlsx(path, {.titleLines = {"Продажби"}, .sheetName = "Справка"}),
                 qPrintable(g.lastError()));
        const vt::XlsxSheet x = vt::readXlsx(path);
        QVERIFY(x.ok);
        // Columns as shown: Marka, Model, Count, Price, Data, Payed.
        QCOMPARE(x.cell("A1").value, QStringLiteral("Продажби"));
        QVERIFY(x.cell("A1").bold);
        QCOMPARE(x.cell("A3").value, QStringLiteral("Марка"));
        QCOMPARE(x.cell("F3").value, QStringLiteral("Платено"));
        QCOMPARE(x.cell("A4").value, QStringLiteral("Артикул: Телевизори (Сума: 4 634.49, Брой: 3)"));
        QVERIFY(!x.cell("A4").number);
        // Group rows carry the group text as a string at outline level 0. Their data rows sit at
        // level 1, so they can be folded under the group.
        QCOMPARE(x.outlineLevel.value(4), 0);
        // First row of the group: LG OLED-1.
        QCOMPARE(x.cell("A5").value, QStringLiteral("LG"));
        QCOMPARE(x.outlineLevel.value(5), 1);
        // Numbers stay numbers, and the column pattern is turned into a spreadsheet format; the
        // price uses '#,##0.00'.
        QVERIFY(x.cell("C5").number);
        QCOMPARE(x.cell("C5").value.toDouble(), 1.0);
        QVERIFY(x.cell("D5").number);
        QCOMPARE(x.cell("D5").value.toDouble(), 2500.0);
        QCOMPARE(x.cell("D5").numFmt, QStringLiteral("#,##0.00"));
        QVERIFY(x.cell("E5").number);
        // Days are written as serial day numbers counted from the epoch the test gives, with a day
        // format. Truth values stay as words.
        QCOMPARE(x.cell("E5").value.toDouble(), double(QDate(1899, 12, 30).daysTo(QDate(2026, 3, 2))));
        QCOMPARE(x.cell("E5").numFmt, QStringLiteral("dd.mm.yyyy"));
        QCOMPARE(x.cell("F5").value, QStringLiteral("Не"));
        QVERIFY(!x.cell("F5").number);
        // The group footer under "Брой", then the next group.
        QCOMPARE(x.cell("C8").value.toDouble(), 6.0);
        QVERIFY(x.cell("C8").number);
        QCOMPARE(x.cell("A9").value, QStringLiteral("Артикул: Телефони (Сума: 2 098.90, Брой: 2)"));
        // The empty date of the last row stays empty; the footer closes the list.
        QCOMPARE(x.cell("A14").value, QStringLiteral("Bosch"));
        QVERIFY(x.cell("E14").value.isEmpty());
        // Row 16 is the list footer: the total 8233.39 in bold, the model count 6 as a number with
        // its literal prefix in the format, and the latest day.
        QCOMPARE(x.cell("D16").value.toDouble(), 8233.39);
        QVERIFY(x.cell("D16").number && x.cell("D16").bold);
        QCOMPARE(x.cell("B16").value.toDouble(), 6.0);
        QCOMPARE(x.cell("B16").numFmt, QStringLiteral("\"Count is \"0"));
        QCOMPARE(x.cell("E16").value.toDouble(), double(QDate(1899, 12, 30).daysTo(QDate(2026, 3, 3))));
        // Nothing follows the footer.
        QVERIFY(!x.cells.contains("A17"));

        // Only the expanded groups, or only the selected rows with their groups.
        g.collapseAll();
        g.selectByKey({3});
        const QString part = dir.filePath("part.xlsx");
        QVERIFY(g.exportXlsx(part, {.rows = GridRows::Selected}));
        const vt::XlsxSheet y = vt::readXlsx(part);
        QCOMPARE(y.cell("A2").value, QStringLiteral("Артикул: Телефони (Сума: 2 098.90, Брой: 2)"));
        QCOMPARE(y.cell("A3").value, QStringLiteral("Nokia"));
        QCOMPARE(y.cell("C4").value.toDouble(), 6.0);
        QCOMPARE(y.cell("D5").value.toDouble(), 8233.39);
        QVERIFY(!y.cells.contains("A6"));

        // A path in a missing folder fails and leaves a reason in lastError.
        QVERIFY(!g.exportXlsx(dir.filePath("missing/dir/x.xlsx")));
        QVERIFY(!g.lastError().isEmpty());

        // Through the file dialog: the proposed name, a file written, a failure told in
        // Bulgarian with the reason as its detail, a cancel writing nothing.
        kit::ScriptedResponder answers;
        // The scripted responder answers the save dialog with a path. The recorded text of that
        // dialog is the file name the grid proposed.
        answers.pushText(dir.filePath("asked.xlsx"));
        QVERIFY(g.exportXlsxWithDialog("Spravka.xlsx"));
        QCOMPARE(answers.last().text, QStringLiteral("Spravka.xlsx"));
        QVERIFY(vt::readXlsx(dir.filePath("asked.xlsx")).ok);
        answers.pushText(dir.filePath("missing/dir/y.xlsx"));
        // A failed write is reported with a fixed message, and its detail is the same reason
        // lastError holds.
        QVERIFY(!g.exportXlsxWithDialog("Spravka.xlsx"));
        QCOMPARE(answers.last().text, QStringLiteral("Файлът не може да бъде записан!"));
        QCOMPARE(answers.last().detail, g.lastError());
        // A cancelled dialog returns false and shows no message, so the last record is still the
        // save dialog.
        answers.pushText(std::nullopt);
        QVERIFY(!g.exportXlsxWithDialog("Spravka.xlsx"));
        QCOMPARE(answers.last().kind, QStringLiteral("saveFile"));
    }

    void htmlExport() {
        QTemporaryDir dir;
        Grid g;
        setUpFixture(g);
        QList<QVariantList> rows = fixtureRows();
        // The sixth row's model gets markup characters and a check mark, to test escaping.
        rows[5][3] = QStringLiteral("K1 <b>&\u2713");
        g.setRows(rows);
        const QString path = dir.filePath("Nalichno.htm");
        QVERIFY(g.exportHtml(path, {.title = "Наличност"}));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
        // The title is at index 3 of the output lines, and the charset declaration follows it.
        QCOMPARE(lines.at(3), QStringLiteral("<TITLE>Наличност</TITLE>"));
        QVERIFY(lines.at(4).contains("charset=utf-8"));
        const int body = int(lines.indexOf(QRegularExpression("^<BODY BGCOLOR.*")));
        QVERIFY(body > 0);
        const QString html = lines.join('\n');
        // Header cells use the shown captions. Numeric cells are right-aligned and formatted as on
        // screen.
        QVERIFY(html.contains(
            "<TR><TH>Марка</TH><TH>Модел</TH><TH>Брой</TH><TH>Цена</TH><TH>Дата</TH><TH>Платено</TH></TR>"));
        QVERIFY(html.contains(">Артикул: Телевизори (Сума: 4 634.49, Брой: 3)</TD></TR>"));
        QVERIFY(html.contains(
            "<TR><TD>LG</TD><TD>OLED-1</TD><TD ALIGN=\"right\">1</TD><TD ALIGN=\"right\">2 500.00</TD>"
            "<TD>02.03.2026</TD><TD>Не</TD></TR>"));
        // '<', '>' and '&' become entities, and in UTF-8 the check mark is written as itself.
        QVERIFY(html.contains("<TD>K1 &lt;b&gt;&amp;\u2713</TD>"));
        QVERIFY(html.contains("<TD ALIGN=\"right\">8 233.39</TD>"));

        // windows-1251: Cyrillic as single bytes, what the code page lacks as a reference.
        const QString cp = dir.filePath("cp.htm");
        // With windows-1251, the Cyrillic texts become single bytes of that code page. The check
        // mark, which the code page lacks, becomes a numeric character reference.
        QVERIFY(g.exportHtml(cp, {.title = "Наличност", .encoding = "windows-1251"}));
        QFile c(cp);
        QVERIFY(c.open(QIODevice::ReadOnly));
        const QByteArray bytes = c.readAll();
        QVERIFY(bytes.contains("charset=windows-1251"));
        QVERIFY(bytes.contains(QByteArray("<TITLE>\xcd\xe0\xeb\xe8\xf7\xed\xee\xf1\xf2</TITLE>")));
        QVERIFY(bytes.contains("K1 &lt;b&gt;&amp;&#10003;"));
        QStringDecoder dec("windows-1251");
        // Decoded back, the article text occurs once: only in its group row, since grouping hides
        // its column.
        QCOMPARE(QString(dec.decode(bytes)).count(QStringLiteral("Телевизори")), 1);

        // An unknown encoding name makes the export fail.
        QVERIFY(!g.exportHtml(dir.filePath("x.htm"), {.encoding = "no-such-encoding"}));
    }

    // The printed table spans the page's width whatever the screen widths: texts cut on
    // screen print whole; the last (right-aligned) column ends at the right margin.
    void printFitsThePageWidth_data() {
        QTest::addColumn<int>("screenWidth");
        QTest::addColumn<QString>("model");
        QTest::newRow("narrow on screen, long names")
            << 40 << QStringLiteral("Телевизор с много дълго име на модела 55 инча");
        QTest::newRow("wide on screen, short names") << 400 << QStringLiteral("M1");
    }
    void printFitsThePageWidth() {
        QFETCH(int, screenWidth);
        QFETCH(QString, model);
        // The print font is set on the current print setup, not on the grid, so the measurements
        // run against a known font.
        core::PrintSetup::current().fontName = QStringLiteral("DejaVu Sans");
        core::PrintSetup::current().fontSize = 10;
        Grid g;
        g.setColumns({{.field = "Model", .caption = "Модел", .width = screenWidth},
                      {.field = "Price", .caption = "Цена", .type = ColumnType::Money, .width = 60}});
        g.setRows({{model, 12.5}, {QStringLiteral("Късо"), 1234.0}});
        QTemporaryDir dir;
        const QString pdf = dir.filePath("fit.pdf");
        // A4 with 10 mm margins: the page is 595 pt wide, with about 28 pt of margin on each side.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        // print returns the page count, and two rows fit on one page.
        QCOMPARE(g.print(&printer, {}), 1);
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(model), qPrintable(text));
        // U+2026 is the ellipsis, so its absence shows that no cell text was cut.
        QVERIFY(!text.contains(QChar(0x2026))); // nothing elided
        // Word boxes: the price column's right edge sits at the right margin (A4: 595 pt wide,
        // 10 mm = 28 pt margins), the model column starts at the left one.
        QProcess boxes;
        boxes.start("pdftotext", {"-bbox", pdf, "-"});
        QVERIFY(boxes.waitForFinished(30000));
        const QString html = QString::fromUtf8(boxes.readAllStandardOutput());
        // The -bbox output wraps each word in a tag carrying its xMin, yMin and xMax. The pattern
        // captures xMin, xMax and the word.
        static const QRegularExpression word(
            QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\"[^>]*>([^<]*)<"));
        double right = 0, left = 1000;
        for (auto it = word.globalMatch(html); it.hasNext();) {
            const auto m = it.next();
            left = qMin(left, m.captured(1).toDouble());
            // Only price texts set the right edge: '12.50', and '1 234.00', which the tool splits
            // into '1' and '234.00'.
            if (m.captured(3) == QStringLiteral("1") || m.captured(3).startsWith(QStringLiteral("234")) ||
                m.captured(3) == QStringLiteral("12.50"))
                right = qMax(right, m.captured(2).toDouble());
        }
        // The right edge must lie within 8 pt inside the right margin (595 − 28 = 567) and at most
        // 1 pt past it. The leftmost word must start within 8 pt of the left margin.
        QVERIFY2(right > 595 - 28 - 8 && right <= 595 - 28 + 1, qPrintable(QString::number(right)));
        QVERIFY2(left >= 28 - 1 && left < 28 + 8, qPrintable(QString::number(left)));
    }

    // A list whose columns do not fit a portrait page prints landscape, whole; one that fits
    // stays portrait, and so does one whose window asks for portrait only.
    void wideListsPrintLandscape_data() {
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("landscape");
        QTest::newRow("three columns") << 3 << true << false;
        QTest::newRow("ten columns") << 10 << true << true;
        QTest::newRow("ten, portrait asked") << 10 << false << false;
    }
    void wideListsPrintLandscape() {
        QFETCH(int, columns);
        QFETCH(bool, allowed);
        QFETCH(bool, landscape);
        core::PrintSetup::current().fontName = QStringLiteral("DejaVu Sans");
        core::PrintSetup::current().fontSize = 10;
        Grid g;
        QList<kit::GridColumn> cols;
        QVariantList row;
        // Every column gets a caption and a value of about ten characters. The test expects three
        // such columns to fit a portrait page and ten not to.
        for (int c = 0; c < columns; ++c) {
            cols << kit::GridColumn{.field = QStringLiteral("F%1").arg(c),
                                    .caption = QStringLiteral("Артикул %1").arg(c)};
            row << QStringLiteral("Стойност %1").arg(c);
        }
        g.setColumns(cols);
        g.setRows({row});
        kit::GridPrintOptions o;
        o.landscapeWhenWide = allowed;
        // printOrientation makes the choice alone; with landscapeWhenWide off, the page stays
        // portrait however wide the list.
        QCOMPARE(g.printOrientation(o), landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        QTemporaryDir dir;
        const QString pdf = dir.filePath("wide.pdf");
        kit::ScriptedResponder responder;
        // printPreview goes through the scripted responder, whose pushed text is the PDF path the
        // preview renders to.
        responder.pushText(pdf);
        g.printPreview(o);
        QProcess info;
        info.start("pdfinfo", {pdf});
        QVERIFY(info.waitForFinished(30000));
        const QString out = QString::fromUtf8(info.readAllStandardOutput());
        static const QRegularExpression size(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+)"));
        const auto m = size.match(out);
        QVERIFY2(m.hasMatch(), qPrintable(out));
        // A page wider than it is high is landscape.
        QCOMPARE(m.captured(1).toDouble() > m.captured(2).toDouble(), landscape);
        // In landscape all ten columns print whole, with no ellipsis.
        if (landscape) QVERIFY(!pdfText(pdf).contains(QChar(0x2026))); // nothing cut
    }

    void printToPdf() {
        // A fixed clock makes [Date Printed] expand to a known day on every page.
        core::Clock::setFixed(QDateTime(QDate(2026, 3, 7), QTime(10, 30)));
        // The run's print font (chosen in the print settings, not stored) is the one printed.
        core::PrintSetup::current().fontName = QStringLiteral("DejaVu Serif");
        core::PrintSetup::current().fontSize = 9;
        Grid g;
        g.setColumns(fixtureColumns());
        g.groupBy("Artikul");
        g.setGroupSummaries({{.field = "Price", .format = "Сума: # ##0.00"}});
        g.setFooterSummaries({{.field = "Price"}});
        g.setFooterVisible(true);
        QList<QVariantList> rows;
        // 180 rows spread over three articles by i % 3, 60 each at 10.0. Each group therefore sums
        // to 600.00 and the total is 1 800.00; model names are zero-padded to three digits.
        for (int i = 0; i < 180; ++i)
            rows << QVariantList{i,
                                 QStringLiteral("Артикул %1").arg(i % 3),
                                 "Sony",
                                 QStringLiteral("M%1").arg(i, 3, 10, QChar('0')),
                                 1,
                                 10.0,
                                 QDate(2026, 3, 1),
                                 true};
        g.setRows(rows);
        g.expandAll();
        kit::GridPrintOptions o;
        o.headerLines = {"Продажби", "Период от 01.03.2026"};
        // The bracketed placeholders expand on every page: the print day, the page number and the
        // page total.
        o.headerRight = "[Date Printed]";
        o.footerRight = "Стр. [Page #] от [Total Pages]";

        QTemporaryDir dir;
        const QString pdf = dir.filePath("grid.pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        // With 180 expanded rows at this font size, at least three pages are expected.
        const int pages = g.print(&printer, o);
        QVERIFY(pages >= 3);
        const QString text = pdfText(pdf);
        // Each page's footer must show its own number and the final total, so the total has to be
        // known before the first page is drawn.
        for (int p = 1; p <= pages; ++p)
            QVERIFY2(text.contains(QStringLiteral("Стр. %1 от %2").arg(p).arg(pages)),
                     qPrintable(text.left(400)));
        // The header lines repeat on every page.
        QCOMPARE(text.count(QStringLiteral("Продажби")), pages);
        QCOMPARE(text.count(QStringLiteral("07.03.2026")), pages);
        QVERIFY(text.contains(QStringLiteral("Артикул: Артикул 1 (Сума: 600.00)")));
        QVERIFY(text.contains(QStringLiteral("M179")));
        QVERIFY(text.contains(QStringLiteral("1 800.00")));
        // No placeholder is left unexpanded.
        QVERIFY(text.contains(QStringLiteral("[Page #]")) == false);
        QProcess fonts;
        fonts.start("pdffonts", {pdf});
        QVERIFY(fonts.waitForFinished(30000));
        // The embedded font list shows that the run's print font was used.
        QVERIFY(QString::fromUtf8(fonts.readAllStandardOutput()).contains("DejaVuSerif"));

        // Collapsed groups print as their group rows only; the preview goes through Messages.
        g.collapseAll();
        kit::ScriptedResponder responder;
        const QString preview = dir.filePath("preview.pdf");
        responder.pushText(preview);
        g.printPreview(o);
        QCOMPARE(responder.last().kind, QStringLiteral("preview"));
        const QString shortText = pdfText(preview);
        QVERIFY(shortText.contains(QStringLiteral("Стр. 1 от 1")));
        QVERIFY(shortText.contains(QStringLiteral("Артикул: Артикул 2 (Сума: 600.00)")));
        QVERIFY(!shortText.contains(QStringLiteral("M001")));
        // Cancelled: nothing is rendered.
        responder.pushText(std::nullopt);
        QFile::remove(preview);
        g.printPreview(o);
        QVERIFY(!QFile::exists(preview));
        // The print font settings are removed, so later tests start without them.
        core::Settings s;
        s.remove(core::keys::PrintFont);
        s.remove(core::keys::PrintSize);
    }

    // The column store gives back each value in its column's type, whatever a store handed
    // over; nulls (also a driver's typed null) stay null and an empty text stays empty.
    void tableKeepsTypedValues_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("in");
        QTest::addColumn<QVariant>("out");
        const auto t = [](ColumnType c) { return int(c); };
        // null is an invalid QVariant, the form in which every null value must come out.
        const QVariant null;
        QTest::newRow("text") << t(ColumnType::Text) << QVariant("Sony") << QVariant("Sony");
        QTest::newRow("empty text") << t(ColumnType::Text) << QVariant("") << QVariant("");
        // A typed null, a QVariant holding a null of some type, also comes out as the plain null.
        QTest::newRow("typed null text")
            << t(ColumnType::Text) << QVariant(QMetaType::fromType<QString>()) << null;
        QTest::newRow("number as text") << t(ColumnType::Text) << QVariant(qlonglong(12)) << QVariant("12");
        QTest::newRow("int") << t(ColumnType::Int) << QVariant(qlonglong(-7)) << QVariant(qlonglong(-7));
        QTest::newRow("int from text") << t(ColumnType::Int) << QVariant("42") << QVariant(qlonglong(42));
        // A double in an int column is rounded, so 2.6 becomes 3.
        QTest::newRow("int from double") << t(ColumnType::Int) << QVariant(2.6) << QVariant(qlonglong(3));
        QTest::newRow("money") << t(ColumnType::Money) << QVariant(1234.5) << QVariant(1234.5);
        QTest::newRow("money from int") << t(ColumnType::Money) << QVariant(qlonglong(5)) << QVariant(5.0);
        QTest::newRow("money from text") << t(ColumnType::Money) << QVariant("0.1") << QVariant(0.1);
        QTest::newRow("typed null money")
            << t(ColumnType::Money) << QVariant(QMetaType::fromType<double>()) << null;
        // Text that is not a number becomes null in a money column, and text that is not a day
        // becomes null in a date column.
        QTest::newRow("money not a number") << t(ColumnType::Money) << QVariant("abc") << null;
        QTest::newRow("day as SQLite gives it")
            << t(ColumnType::Date) << QVariant("2026-03-01") << QVariant(QDate(2026, 3, 1));
        QTest::newRow("day") << t(ColumnType::Date) << QVariant(QDate(1999, 12, 31))
                             << QVariant(QDate(1999, 12, 31));
        QTest::newRow("day in local form")
            << t(ColumnType::Date) << QVariant("01.03.2026") << QVariant(QDate(2026, 3, 1));
        QTest::newRow("no day") << t(ColumnType::Date) << QVariant("garbage") << null;
        QTest::newRow("invalid day") << t(ColumnType::Date) << QVariant(QDate()) << null;
        QTest::newRow("truth from int") << t(ColumnType::Bool) << QVariant(qlonglong(1)) << QVariant(true);
        QTest::newRow("false from int") << t(ColumnType::Bool) << QVariant(qlonglong(0)) << QVariant(false);
        QTest::newRow("time") << t(ColumnType::Time) << QVariant(QTime(13, 5, 7))
                              << QVariant(QTime(13, 5, 7));
        QTest::newRow("date and time")
            << t(ColumnType::DateTime) << QVariant(QDateTime(QDate(2026, 1, 2), QTime(3, 4)))
            << QVariant(QDateTime(QDate(2026, 1, 2), QTime(3, 4)));
    }
    void tableKeepsTypedValues() {
        QFETCH(int, type);
        QFETCH(QVariant, in);
        QFETCH(QVariant, out);
        // A two-column table: an int key and the column type under test.
        kit::GridTable table({ColumnType::Int, ColumnType(type)});
        table.appendRow({1, in});
        // appendRowWith asks for each column's value by index. The next row is shorter than the
        // table, so its missing value must read as null.
        table.appendRowWith([&](int c) { return c == 0 ? QVariant(2) : in; });
        table.appendRow({3});
        QCOMPARE(table.rowCount(), 3);
        for (int r = 0; r < 2; ++r) {
            QCOMPARE(table.value(r, 1), out);
            QCOMPARE(table.isNull(r, 1), !out.isValid());
        }
        QVERIFY(table.isNull(2, 1));
        QCOMPARE(table.value(2, 0), QVariant(qlonglong(3)));
        // A value set later takes the same way in.
        table.setValue(2, 1, in);
        QCOMPARE(table.value(2, 1), out);
    }

    // Texts that repeat are kept once; texts that hardly repeat (serial numbers) move to
    // plain strings once the rows show it. Either way every value, change and removal holds.
    void tableTextsRepeatingOrNot() {
        const int n = 9000;
        kit::GridTable table({ColumnType::Int, ColumnType::Text, ColumnType::Text});
        // brand gives the four texts B0 to B3 and a null on every fifth row, while every serial
        // text is different.
        const auto brand = [](int i) {
            return i % 5 == 4 ? QVariant() : QVariant(QStringLiteral("B%1").arg(i % 5));
        };
        for (int i = 0; i < n; ++i)
            table.appendRow({i, brand(i), QStringLiteral("SN-%1").arg(i)});
        // Code storage keeps each distinct text once, with a code per row; Text storage keeps a
        // plain string per row.
        QCOMPARE(table.storage(1), kit::GridTable::Storage::Code);
        QCOMPARE(table.distinct(1).size(), 4);
        QCOMPARE(table.storage(2), kit::GridTable::Storage::Text);
        // A new brand text and a null serial check that both storages accept changes.
        table.setValue(10, 1, "Нова");
        table.setValue(11, 2, QVariant());
        // The list repeats 0 and holds -1 and 9000, both out of range. Only rows 0, 5 and 8999 go,
        // which leaves n − 3.
        table.removeRows({0, 8999, 0, 5, -1, 9000});
        QCOMPARE(table.rowCount(), n - 3);
        QList<QVariantList> expected;
        for (int i = 0; i < n; ++i) {
            if (i == 0 || i == 5 || i == n - 1) continue;
            expected << QVariantList{qlonglong(i), i == 10 ? QVariant("Нова") : brand(i),
                                     i == 11 ? QVariant() : QVariant(QStringLiteral("SN-%1").arg(i))};
        }
        // The expected list skips the same three original rows, so row r is compared with the row
        // that moved into its place.
        for (int r = 0; r < table.rowCount(); ++r)
            QCOMPARE(table.row(r), expected.at(r));
        // text returns a pointer to the held string. Row 0 is now the former row 1, and row 3 is
        // the former row 4, whose null brand gives no pointer.
        QCOMPARE(*table.text(0, 2), QStringLiteral("SN-1"));
        QCOMPARE(table.text(3, 1), nullptr); // the fifth row: no brand
    }

    // A row is found by its key values as given (an int for a whole number, text for a day),
    // in every way a column keeps its values; a value the column does not hold finds nothing.
    void tableFindsRowsByKey_data() {
        QTest::addColumn<QList<int>>("columns");
        QTest::addColumn<QVariantList>("key");
        QTest::addColumn<int>("row");
        // Key values are given in their plain form: 4321 as an int, a day as text.
        QTest::newRow("whole number") << QList<int>{0} << QVariantList{4321} << 4321;
        // Only row 8 has brand B3 (8 % 5 = 3) together with a day eight days after row 0's.
        QTest::newRow("repeating text and day") << QList<int>{1, 4} << QVariantList{"B3", "2026-01-09"} << 8;
        QTest::newRow("text that hardly repeats") << QList<int>{2} << QVariantList{"SN-7000"} << 7000;
        // A money value of 2.5 is i / 4.0 for i = 10.
        QTest::newRow("money") << QList<int>{3} << QVariantList{"2.5"} << 10;
        // A null key value finds the first row with no brand, row 4.
        QTest::newRow("no text") << QList<int>{1} << QVariantList{QVariant()} << 4;
        QTest::newRow("text not held") << QList<int>{1} << QVariantList{"B9"} << -1;
        QTest::newRow("number not held") << QList<int>{0} << QVariantList{-5} << -1;
    }
    void tableFindsRowsByKey() {
        QFETCH(QList<int>, columns);
        QFETCH(QVariantList, key);
        QFETCH(int, row);
        // With 9000 rows, the text columns choose their storage as in tableTextsRepeatingOrNot:
        // codes for brands, plain strings for serials.
        kit::GridTable table(
            {ColumnType::Int, ColumnType::Text, ColumnType::Text, ColumnType::Money, ColumnType::Date});
        for (int i = 0; i < 9000; ++i)
            table.appendRow({i, i % 5 == 4 ? QVariant() : QVariant(QStringLiteral("B%1").arg(i % 5)),
                             QStringLiteral("SN-%1").arg(i), i / 4.0, QDate(2026, 1, 1).addDays(i)});
        QCOMPARE(table.findRow(columns, key), row);
    }

    // Groups and sorts put the rows where a plain comparison of the values puts them: empty
    // values first (last when descending), texts without regard to case and then with it.
    // Keys that pack into one number (days, text ranks, counts) and keys that do not (money,
    // wide numbers, texts that hardly repeat) give the same order.
    void sortsLikeAPlainComparison_data() {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QStringList>("keys");
        // Each row gives an optional group field and a list of field:order sort keys. The group
        // sorts ascending, ahead of those keys.
        QTest::newRow("days, brands, models") << "Data" << QStringList{"Marka:asc", "Model:desc"};
        QTest::newRow("days descending") << "" << QStringList{"Data:desc", "Count:asc"};
        QTest::newRow("money then brand") << "" << QStringList{"Price:asc", "Marka:desc"};
        QTest::newRow("wide numbers") << "" << QStringList{"ID:desc", "Count:asc", "Data:asc", "Marka:asc"};
        QTest::newRow("huge numbers") << "Count" << QStringList{"Price:desc", "ID:asc"};
        QTest::newRow("truth and article") << "Payed" << QStringList{"Artikul:asc"};
        QTest::newRow("models that hardly repeat") << "Marka" << QStringList{"Model:asc"};
    }
    void sortsLikeAPlainComparison() {
        QFETCH(QString, group);
        QFETCH(QStringList, keys);
        const QList<kit::GridColumn> columns = fixtureColumns();
        // The brands differ only in letter case, including a Cyrillic pair, plus an empty text.
        // They test case-insensitive order with case as the tiebreak.
        const QStringList brands = {"sony", "Sony", "SONY", "lg", "", "Бош", "бош", "LG"};
        QList<QVariantList> rows;
        const int n = 6000;
        for (int i = 0; i < n; ++i) {
            // k = i·7919 mod 997 scrambles the rows over 997 repeating patterns. Many rows tie on
            // every key, so the order among ties matters.
            const int k = (i * 7919) % 997;
            // IDs fall around −wide, 0 and +wide plus k, and every 500th row uses the larger
            // factor. The ID values therefore span far beyond the other keys' ranges while staying
            // inside qlonglong.
            const qlonglong wide = i % 500 == 0 ? 4000000000000000000LL : 4000000000000000LL;
            rows << QVariantList{qlonglong(k % 3 - 1) * wide + k,
                                 k % 3 ? QVariant("Телевизори") : QVariant("телевизори"),
                                 k % 11 == 0 ? QVariant() : QVariant(brands.at(k % brands.size())),
                                 k % 13 == 0 ? QVariant() : QVariant(QStringLiteral("M%1").arg((i * 31) % n)),
                                 k % 4,
                                 k % 17 == 0 ? QVariant() : QVariant(k * 0.37),
                                 k % 19 == 0 ? QVariant() : QVariant(QDate(2026, 1, 1).addDays(k % 40)),
                                 k % 2 == 0};
        }
        QList<GridSort> sort;
        for (const QString& key : keys) {
            const QStringList p = key.split(':');
            sort << GridSort{p.at(0), p.at(1) == "desc" ? Qt::DescendingOrder : Qt::AscendingOrder};
        }
        Grid g;
        g.setColumns(columns);
        if (!group.isEmpty()) g.groupBy(group);
        g.setSort(sort);
        g.setRows(rows);

        // The expected order sorts on all keys, group first, with a stable sort, so ties keep the
        // input order. The grid must give exactly that order.
        QList<GridSort> all = sort;
        if (!group.isEmpty()) all.prepend({group, Qt::AscendingOrder});
        // Texts compare without case first and with case on a tie; a null text reads as empty and
        // so sorts first. For other types, a null sorts before any value, and days compare as
        // Julian day numbers.
        const auto compare = [&](const QVariant& a, const QVariant& b, ColumnType t) {
            if (t == ColumnType::Text) {
                const QString x = a.toString(), y = b.toString();
                const int c = x.compare(y, Qt::CaseInsensitive);
                return c != 0 ? c : x.compare(y);
            }
            if (!a.isValid() || !b.isValid()) return int(a.isValid()) - int(b.isValid());
            const double x = t == ColumnType::Date ? double(a.toDate().toJulianDay()) : a.toDouble();
            const double y = t == ColumnType::Date ? double(b.toDate().toJulianDay()) : b.toDouble();
            return x < y ? -1 : (x > y ? 1 : 0);
        };
        QList<int> expected(n);
        std::iota(expected.begin(), expected.end(), 0);
        std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
            for (const GridSort& s : all) {
                const int c = g.columnIndex(s.field);
                const ColumnType t = columns.at(c).type;
                // normalise turns each raw value into its column's type before the comparison.
                const int r = compare(kit::gridfmt::normalise(rows[a][c], t),
                                      kit::gridfmt::normalise(rows[b][c], t), t);
                // For a descending key the result is reversed, which also puts nulls last.
                if (r != 0) return s.order == Qt::DescendingOrder ? r > 0 : r < 0;
            }
            return false;
        });
        QCOMPARE(g.rowsInDisplayOrder(), expected);
    }

    // The widths fit the longest text of the rows shown, kept as codes or as strings.
    void fitsTheLongestTexts() {
        const QString longBrand = QStringLiteral("Много дълга марка на уреди"),
                      longModel = QStringLiteral("Модел с наистина дълго име 2026");
        QList<QVariantList> rows;
        for (int i = 0; i < 6000; ++i)
            rows << QVariantList{i,
                                 "A",
                                 i == 4321 ? longBrand : QStringLiteral("B%1").arg(i % 3),
                                 i == 5999 ? longModel : QStringLiteral("M%1").arg(i),
                                 1,
                                 1.0,
                                 QDate(2026, 1, 1),
                                 true};
        // The extra row holds the longest model, but the row filter hides it, so it must not widen
        // the column.
        rows << QVariantList{6000,
                             "A",
                             "B",
                             QStringLiteral("Скрит модел с още по-дълго име от всички"),
                             1,
                             1.0,
                             QDate(2026, 1, 1),
                             true};
        Grid g;
        g.setColumns(fixtureColumns());
        g.setRowFilter([](int r) { return r != 6000; });
        g.setRows(rows);
        // With every model distinct, the Model column is held as plain strings.
        QCOMPARE(g.model()->table().storage(g.columnIndex("Model")), kit::GridTable::Storage::Text);
        g.fitColumns();
        const QFontMetrics fm(g.view()->font());
        // The fitted width is the longest shown text's advance in the view font, plus 12 pixels.
        QCOMPARE(g.columnWidth("Marka"), fm.horizontalAdvance(longBrand) + 12);
        QCOMPARE(g.columnWidth("Model"), fm.horizontalAdvance(longModel) + 12);
    }

    // A list in a wide view (a maximised window) reaches the view's right edge: its last shown
    // column widens, and keeps its own width for the layout; moved from the end, it goes back
    // to that width. A narrow view scrolls instead.
    void lastColumnFillsTheView() {
        Grid g;
        g.setColumns(fixtureColumns());
        g.setRows(fixtureRows());
        g.resize(1800, 200);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        g.fitColumns();
        const QHeaderView* h = g.view()->header();
        const auto shownWidth = [&] {
            int total = 0;
            for (int c : g.shownColumns())
                total += h->sectionSize(c);
            return total;
        };
        // own is the last column's width from the layout, before it is stretched.
        const int last = g.shownColumns().last();
        const QString lastField = g.columns().at(last).field;
        const int own = g.columnWidth(lastField);
        // QTRY waits for the relayout. In an 1800-pixel view the shown sections add up exactly to
        // the viewport width, and the last one takes the extra.
        QTRY_COMPARE(shownWidth(), g.view()->viewport()->width());
        QVERIFY(h->sectionSize(last) > own);
        // Moved to the front, the former last column goes back to its own width, and the new last
        // column does the filling.
        g.moveColumn(lastField, 0);
        QTRY_COMPARE(h->sectionSize(last), own);
        QCOMPARE(shownWidth(), g.view()->viewport()->width());
        // In a 200-pixel view the columns overflow and scroll, and every section keeps its layout
        // width.
        g.resize(200, 200);
        QTRY_VERIFY(shownWidth() > g.view()->viewport()->width());
        for (int c : g.shownColumns())
            QCOMPARE(h->sectionSize(c), g.columnWidth(g.columns().at(c).field));
    }

    // A bold column is as wide as its bold texts. A yielding text column gives way in a narrow
    // view, so that every other column shows whole, and takes the room left in a wide one.
    void boldTextsAndYieldingColumn() {
        QList<kit::GridColumn> columns = fixtureColumns();
        // columns[5] is Price, and a bold column is measured with a bold font.
        columns[5].bold = true; // Price
        Grid g;
        g.setColumns(columns);
        // A 50-letter model is far wider than an 800-pixel view leaves room for.
        const QString longModel = QString(50, QChar(u'Ш'));
        g.setRows({{1, "Телевизори", "Sony", longModel, 2, 559863.97, QDate(2026, 3, 1), true}});
        // The yielding column shrinks below its text width so that the others fit whole, and in a
        // wide view grows past it to fill the space.
        g.setYieldingColumn("Model");
        g.resize(800, 200);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        g.fitColumns();
        QFont bold = g.view()->font();
        bold.setBold(true);
        // The expected bold price width is the bold advance of '559 863.97' plus 12.
        QCOMPARE(g.columnWidth("Price"),
                 QFontMetrics(bold).horizontalAdvance(QStringLiteral("559 863.97")) + 12);
        const auto shownWidth = [&] {
            int total = 0;
            for (int c : g.shownColumns())
                total += g.view()->header()->sectionSize(c);
            return total;
        };
        QVERIFY(shownWidth() <= g.view()->viewport()->width());
        const int full = QFontMetrics(g.view()->font()).horizontalAdvance(longModel) + 12;
        QVERIFY(g.columnWidth("Model") < full);
        // At 2400 pixels the model column grows past its full text width and the columns fill the
        // viewport exactly. Back at 700, they fit inside it again.
        g.resize(2400, 200);
        QTRY_VERIFY(g.columnWidth("Model") > full);
        QCOMPARE(shownWidth(), g.view()->viewport()->width());
        g.resize(700, 200);
        QTRY_VERIFY(shownWidth() <= g.view()->viewport()->width());
    }

    // The find box shows the rows in which every word of it occurs in one of its fields,
    // letter case ignored (Cyrillic too); a field it does not search finds nothing. A row the
    // box hides is shown again when a window asks for it (a scanned code).
    void findBoxFilters_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("ids");
        // Expected IDs are listed sorted. Rows 7 and 8 are added with an upper-case Cyrillic
        // brand.
        QTest::newRow("cyrillic brand in lower case") << "орион" << QList<int>{7, 8};
        QTest::newRow("words in different fields") << "ТелеВИЗ sony" << QList<int>{1, 4};
        QTest::newRow("inside a model") << "d-4" << QList<int>{4};
        // Every word must match some searched field, so one word with no match hides all rows.
        QTest::newRow("one word matching no row") << "sony орион" << QList<int>{};
        // '1234' occurs only in a price, and the find box does not search prices.
        QTest::newRow("a field not searched") << "1234" << QList<int>{};
        // A text of blanks only filters nothing.
        QTest::newRow("blanks only") << "  " << QList<int>{1, 2, 3, 4, 5, 6, 7, 8};
    }
    void findBoxFilters() {
        QFETCH(QString, text);
        QFETCH(QList<int>, ids);
        Grid g;
        setUpFixture(g);
        g.appendRow({7, "Телевизори", "ОРИОН", "T-100", 1, 300.0, QDate(2026, 3, 4), true});
        g.appendRow({8, "Хладилници", "ОРИОН", "X-2", 1, 700.0, QDate(2026, 3, 4), true});
        kit::GridFind find(&g, {"Artikul", "Marka", "Model"}, nullptr);
        // shown gives the IDs of the displayed rows sorted, so the check ignores grouping and sort
        // order.
        const auto shown = [&] {
            QList<int> out;
            for (int r : g.rowsInDisplayOrder())
                out << g.value(r, "ID").toInt();
            std::sort(out.begin(), out.end());
            return out;
        };
        find.setText(text);
        find.apply();
        QCOMPARE(shown(), ids);
        find.clear();
        find.apply();
        QCOMPARE(shown(), QList<int>({1, 2, 3, 4, 5, 6, 7, 8}));
        find.setText("nokia");
        // Revealing ID 7, which 'nokia' hides, clears the text so the row shows. Revealing ID 3,
        // which the text already shows, keeps it.
        find.reveal({7});
        QCOMPARE(find.text(), QString());
        find.setText("nokia");
        find.reveal({3});
        QCOMPARE(find.text(), QStringLiteral("nokia"));
    }

    // Ctrl+F puts the cursor in the find box and letters typed in the list go on in it; Enter
    // there goes back to the list without activating its row.
    void findBoxTakesTheListsTyping() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* g = new Grid(&window);
        setUpFixture(*g);
        auto* find = new kit::GridFind(g, {"Artikul", "Marka", "Model"}, &window, &window);
        layout->addWidget(find);
        layout->addWidget(g);
        window.resize(600, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Source row 2 (ID 3) gets a lower-case Cyrillic brand, so upper-case typing can find it.
        g->setValue(2, "Marka", QStringLiteral("нокиа"));
        g->expandAll();
        g->selectRow(0);
        g->view()->setFocus();
        QSignalSpy activated(g, &Grid::rowActivated);
        // Ctrl+F on the window moves focus to the find box.
        QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), find);
        g->view()->setFocus();
        for (QChar c : QStringLiteral("НОКИ")) // keyClicks takes Latin-1 only
            QTest::sendKeyEvent(QTest::Click, g->view(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        // Letters typed into the list view arrive in the find box's text.
        QCOMPARE(find->text(), QStringLiteral("НОКИ"));
        // The filter applies only after a typing pause, hence QTRY; then only source row 2 shows.
        QTRY_COMPARE(g->rowsInDisplayOrder(), QList<int>({2})); // once the typing pauses
        QCOMPARE(g->searchText(), QString());                   // the list's own search got none of it
        // Return in the find box focuses the list with the found row current, and emits no
        // rowActivated.
        QTest::keyClick(find, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), g->view());
        QCOMPARE(g->currentKey(), QVariantList({3}));
        QCOMPARE(activated.count(), 0);
        // Escape clears the text and shows all six rows again.
        QTest::keyClick(find, Qt::Key_Escape);
        QCOMPARE(find->text(), QString());
        QCOMPARE(g->rowsInDisplayOrder().size(), 6);
    }

    void fiftyThousandRows() {
        // 500 articles over 50000 rows. 7919 and 500 share no factor, so (i·7919) mod 500 gives
        // every article exactly 100 rows.
        const int n = 50000, articles = 500;
        QList<QVariantList> rows;
        rows.reserve(n);
        std::vector<double> expected(articles, 0.0);
        for (int i = 0; i < n; ++i) {
            const int a = (i * 7919) % articles;
            // Prices repeat every 1000 rows in steps of 0.25, and expected sums them per article
            // for the group text check.
            const double price = (i % 1000) / 4.0;
            expected[size_t(a)] += price;
            rows << QVariantList{i,
                                 QStringLiteral("A%1").arg(a, 3, 10, QChar('0')),
                                 QStringLiteral("B%1").arg(i % 37),
                                 QStringLiteral("M%1").arg(n - i),
                                 i % 7,
                                 price,
                                 QDate(2026, 1, 1).addDays(i % 300),
                                 i % 2 == 0};
        }
        Grid g;
        g.resize(800, 600);
        g.show();
        g.setColumns(fixtureColumns());
        g.setKeyFields({"ID"});
        g.setGroupSummaries({{.field = "Price"}});
        g.setFooterSummaries({{.field = "Price"}});
        // The timer covers filling, grouping, sorting, expanding and selecting; the time is
        // logged, not asserted.
        QElapsedTimer t;
        t.start();
        g.setRows(rows);
        g.groupBy("Artikul");
        g.setSort({{"Marka"}, {"Model"}});
        g.expandAll();
        QVERIFY(g.selectByKey({n - 1}));
        qInfo("50000 rows loaded, grouped, sorted, expanded and selected in %lld ms", t.elapsed());

        const kit::GridModel* m = g.model();
        // There is one root per article, and one node per row plus one per group.
        QCOMPARE(int(m->roots().size()), articles);
        QCOMPARE(m->nodeCount(), n + articles);
        // Every group holds its rows in brand, then model order, and sums them.
        for (int gi = 0; gi < articles; gi += 37) {
            const int node = m->roots().at(size_t(gi));
            const QString art = m->groupValue(node).toString();
            QCOMPARE(art, QStringLiteral("A%1").arg(gi, 3, 10, QChar('0')));
            const std::span<const int> members = m->rowsOf(node);
            double sum = 0;
            for (size_t k = 0; k < members.size(); ++k) {
                sum += g.value(members[k], "Price").toDouble();
                QCOMPARE(g.value(members[k], "Artikul").toString(), art);
                if (k > 0) {
                    const QString pb = g.value(members[k - 1], "Marka").toString(),
                                  b = g.value(members[k], "Marka").toString();
                    QVERIFY(pb < b || (pb == b && g.value(members[k - 1], "Model").toString() <=
                                                      g.value(members[k], "Model").toString()));
                }
            }
            // Quarter steps add exactly in binary floating point, so an exact comparison holds.
            QCOMPARE(sum, expected[size_t(gi)]);
            // A price summary given no format shows with the '# ##0.00' pattern.
            QCOMPARE(
                m->groupText(node),
                QStringLiteral("Артикул: %1 (%2)").arg(art, kit::gridfmt::formatNumber(sum, "# ##0.00")));
        }
        // No widget per row: the grid is a handful of widgets whatever the row count.
        QVERIFY(g.findChildren<QWidget*>().size() < 20);
        // Data rows have no index widget; the first source row is checked.
        QCOMPARE(g.view()->indexWidget(m->indexOfNode(m->nodeOfSourceRow(0))), nullptr);
        // With everything expanded, the lines are every row plus every group row; no footers are
        // set up here.
        QCOMPARE(g.lines(GridRows::Expanded).size(), n + articles);
        // Expanding all keeps state for the groups only (per data line it made collapsing
        // a million lines take half a minute).
        QVERIFY(g.view()->isExpanded(m->indexOfNode(m->roots().front())));
        QVERIFY(!g.view()->isExpanded(m->indexOfNode(m->nodeOfSourceRow(0))));
        // Collapsing leaves only the 500 group rows.
        g.collapseAll();
        QCOMPARE(g.lines(GridRows::Expanded).size(), articles);
    }
};

// Builds the test program's entry point for this class.
VELORA_TEST_MAIN(TestGrid)
#include "tst_grid.moc"
