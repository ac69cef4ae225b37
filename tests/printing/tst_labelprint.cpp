/*
 * Tests label printing end to end. Labels go into a report through buildLabelReport and are
 * rendered either to page images or to a PDF. Each cell's code field is then cut out and read back
 * by an external barcode decoder, and the PDF text is extracted for the plain-text checks. The
 * later tests drive the TfrmPrnLabels window through sorting, deleting, in-place editing, opening
 * the layout settings and printing. init wipes the stored settings before every test, so a label
 * file saved by one test never reaches the next.
 */
#include "core/settings.h"
#include "kit/grid/grid.h"
#include "kit/grid/gridmodel.h"
#include "kit/messages.h"
#include "kit/report/report.h"
#include "kit/scripteddialogs.h"
#include "printing/labellayout.h"
#include "printing/ui/nastrlabels.h"
#include "printing/ui/prnlabels.h"
#include "support/testenv.h"

#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <QXmlStreamReader>

using namespace printing;
using kit::report::Placement;
using kit::report::Report;

namespace {
// Decodes every image with zbarimg; per file the texts of the symbols found.
QHash<QString, QStringList> decode(const QStringList& files) {
    // The decoder prints XML and runs quietly. Every image goes into one process run, which may
    // take up to a minute. If the run fails, the output is empty and every lookup below finds
    // nothing.
    QProcess p;
    p.start(QStringLiteral("zbarimg"), QStringList{QStringLiteral("--xml"), QStringLiteral("-q")} + files);
    p.waitForFinished(60000);
    QHash<QString, QStringList> found;
    QXmlStreamReader xml(p.readAllStandardOutput());
    QString source;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        // Each source element names the image that the following data elements belong to, so the
        // current file must be tracked across elements.
        if (xml.name() == QLatin1String("source"))
            source = xml.attributes().value(QLatin1String("href")).toString();
        // An image holding several symbols gets several entries. Comparing against a one-element
        // list therefore also checks that exactly one symbol was found. The lookup by path relies
        // on the href matching the path passed in.
        if (xml.name() == QLatin1String("data")) found[source] << xml.readElementText();
    }
    return found;
}

QString pdfText(const QString& pdf) {
    QProcess p;
    // The "-" argument sends the extracted text to standard output instead of a file.
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Keeps the detail cells in report layout order. The tests index this list by row, so that order
// must follow the rows.
QList<Placement> cells(const Report& r) {
    QList<Placement> out;
    for (const Placement& p : r.layout())
        if (p.kind == Placement::Detail) out << p;
    return out;
}

// Codes of every kind a goods code takes: 13 digits, letters with '-', lower case, short.
QString codeFor(int i) {
    // The code kind cycles with i % 4. For example, 0 gives "3800" plus nine zero-padded digits,
    // 13 characters in all. 1 gives "AB-37", 2 gives "x2y" and 3 gives "3".
    switch (i % 4) {
    case 0:
        return QStringLiteral("3800%1").arg(i, 9, 10, QLatin1Char('0'));
    case 1:
        return QStringLiteral("AB-%1").arg(i * 37);
    case 2:
        return QStringLiteral("x%1y").arg(i);
    default:
        return QString::number(i);
    }
}

// Article and model carry the index so rows can be told apart. The last field, the description, is
// left empty.
QList<LabelRow> labels(int n) {
    QList<LabelRow> rows;
    for (int i = 0; i < n; ++i)
        rows << LabelRow::make(codeFor(i), QStringLiteral("Артикул %1").arg(i), QStringLiteral("Марка"),
                               QStringLiteral("Модел %1").arg(i), QStringLiteral("Инфо"), QString());
    return rows;
}

// The cell's code field on its page image, a little larger than the field.
QImage codeArea(const QImage& page, const QRectF& cellMm, const FieldRect& code, double dpi) {
    // Pixels per millimetre. At 400 dpi, k is about 15.75.
    const double k = dpi / 25.4;
    // The cut adds 1 mm on each side and 0.5 mm above and below, so the decoder sees the bars'
    // edges. A 37 mm wide field becomes 39 mm, about 614 px at 400 dpi.
    const QRectF mm(cellMm.left() + code.left - 1, cellMm.top() + code.top - 0.5, code.width + 2,
                    code.height + 1);
    // toAlignedRect rounds the pixel rectangle outward to whole pixels.
    return page.copy(QRectF(mm.left() * k, mm.top() * k, mm.width() * k, mm.height() * k).toAlignedRect());
}
} // namespace

class TestLabelPrint : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Clears everything, including the label file that deliveryToPdf stores, so each test starts
    // from the built-in layout.
    void init() { core::Settings().raw().clear(); }

    // 66 labels on the standard layout: two sheets, filled across then down, every barcode
    // reading back as exactly its goods code.
    void standardSheets() {
        const LabelLayout layout = LabelLayout::standard(true);
        const QList<LabelRow> rows = labels(66);
        const Report report = ui::buildLabelReport(layout, rows);
        // The standard sheet holds 5 × 13 = 65 labels, so 66 labels spill one label onto a second
        // page.
        QCOMPARE(report.pageCount(), 2);
        const QList<Placement> placed = cells(report);
        QCOMPARE(placed.size(), 66);
        for (int i = 0; i < 66; ++i) {
            const Placement& p = placed[i];
            QCOMPARE(p.row, i);
            // Label 65 is the first one on page 1 and goes back to the top-left cell.
            QCOMPARE(p.page, i / 65);
            const int onPage = i % 65;
            // Five columns with a 38 mm pitch from a 10 mm margin. For example, onPage 7 is column
            // 2, whose left edge is 10 + 2 × 38 = 86 mm.
            QCOMPARE(p.rect.left(), 10 + (onPage % 5) * 38.0);
            // Rows step 21.2 mm from 10.7 mm, and the sums are compared with a tolerance. onPage 7
            // is row 1, whose top is 31.9 mm.
            QVERIFY(qAbs(p.rect.top() - (10.7 + (onPage / 5) * 21.2)) < 1e-9);
            // The pitch equals the label size, so the standard layout leaves no gaps between
            // labels.
            QCOMPARE(p.rect.size(), QSizeF(38, 21.2));
        }

        QTemporaryDir dir;
        const int dpi = 400;
        QStringList files;
        QList<QImage> pages;
        // Each page is rendered once. The cells are cut from these images rather than rendering
        // per label.
        for (int page = 0; page < report.pageCount(); ++page)
            pages << report.renderPage(page, dpi, QImage::Format_Grayscale8);
        for (int i = 0; i < 66; ++i) {
            const QString file = dir.filePath(QStringLiteral("%1.png").arg(i));
            // Every label gets its own image, so the decoder's results map back to single cells.
            QVERIFY(codeArea(pages[placed[i].page], placed[i].rect, layout.code, dpi).save(file));
            files << file;
        }
        const QHash<QString, QStringList> found = decode(files);
        // A cell the decoder could not read has no entry, which yields an empty list and fails the
        // comparison.
        for (int i = 0; i < 66; ++i)
            QCOMPARE(found.value(files[i]), QStringList{rows[i].barkod});
    }

    // An empty code or one Code 128 cannot carry prints as text; a layout may print every code
    // as text or hide it.
    void codesAsText() {
        QTemporaryDir dir;
        LabelLayout layout = LabelLayout::standard(true);
        // One row with no code, one whose code has Cyrillic letters, and one with digits only. All
        // three fit on page 0.
        QList<LabelRow> rows{LabelRow::make(QString(), QStringLiteral("Празен"), QStringLiteral("М"),
                                            QStringLiteral("1"), {}, {}),
                             LabelRow::make(QStringLiteral("КОД-17"), QStringLiteral("Кирилица"),
                                            QStringLiteral("М"), QStringLiteral("2"), {}, {}),
                             LabelRow::make(QStringLiteral("12345"), QStringLiteral("Баркод"),
                                            QStringLiteral("М"), QStringLiteral("3"), {}, {})};
        // Renders the report for a layout, decodes each cell's code area and also writes a PDF. It
        // returns the decoded texts per row, with several symbols joined by '|', together with the
        // PDF's text.
        auto barsOf = [&](const LabelLayout& l) {
            const Report r = ui::buildLabelReport(l, rows);
            const QImage page = r.renderPage(0, 400, QImage::Format_Grayscale8);
            QStringList files;
            const QList<Placement> placed = cells(r);
            for (int i = 0; i < rows.size(); ++i) {
                files << dir.filePath(QStringLiteral("t%1.png").arg(i));
                codeArea(page, placed[i].rect, l.code, 400).save(files.last());
            }
            const auto found = decode(files);
            QStringList out;
            for (const QString& f : files)
                out << found.value(f).join(QLatin1Char('|'));
            const QString pdf = dir.filePath(QStringLiteral("labels.pdf"));
            r.writePdf(pdf);
            return std::make_pair(out, pdfText(pdf));
        };

        auto [bars, text] = barsOf(layout);
        // Only the all-digit code becomes bars. The other two decode to nothing.
        QCOMPARE(bars, (QStringList{QString(), QString(), QStringLiteral("12345")}));
        QVERIFY(text.contains(QStringLiteral("КОД-17")));
        QVERIFY(text.contains(QStringLiteral("12345"))); // the plain text under the bars
        QVERIFY(text.contains(QStringLiteral("Кирилица")));

        // With bars off, every code prints as text only, so nothing decodes but the digits still
        // show in the text.
        layout.codeAsBarcode = false;
        std::tie(bars, text) = barsOf(layout);
        QCOMPARE(bars, (QStringList{QString(), QString(), QString()}));
        QVERIFY(text.contains(QStringLiteral("12345")));

        // codeAsBarcode is still false here, so this hides the textual code entirely. The article
        // must still print.
        layout.showCode = false;
        std::tie(bars, text) = barsOf(layout);
        QVERIFY(!text.contains(QStringLiteral("12345")));
        QVERIFY(!text.contains(QStringLiteral("КОД-17")));
        QVERIFY(text.contains(QStringLiteral("Баркод")));
    }

    // Fields the layout hides are left out; a description prints when shown.
    void infoAndDescription() {
        QTemporaryDir dir;
        LabelLayout layout = LabelLayout::standard(false);
        layout.showInfo = false;
        layout.showDescription = true;
        // The description field at 3 mm from the left and 12 mm from the top, 33 mm wide and 8 mm
        // high within the label.
        layout.description = {3, 12, 33, 8};
        // The info text is hidden by the layout. The description carries markup, which must render
        // as formatted text rather than as literal tags.
        const QList<LabelRow> rows{LabelRow::make(
            QStringLiteral("1"), QStringLiteral("Телефон"), QStringLiteral("Нокс"), QStringLiteral("N1"),
            QStringLiteral("скрито"), QStringLiteral("<b>Двоен</b> SIM"))};
        const QString pdf = dir.filePath(QStringLiteral("d.pdf"));
        QVERIFY(ui::buildLabelReport(layout, rows).writePdf(pdf));
        const QString text = pdfText(pdf);
        QVERIFY(text.contains(QStringLiteral("Телефон")));
        // Finding "Двоен SIM" as one run shows that the bold tag was rendered rather than printed.
        QVERIFY(text.contains(QStringLiteral("Двоен SIM")));
        QVERIFY(!text.contains(QStringLiteral("скрито")));
    }

    // A stored column count that would run off the sheet prints with the columns that fit.
    void columnsOffTheSheet() {
        LabelLayout layout = LabelLayout::standard(true);
        // Six 38 mm columns would put the sixth at 200–238 mm, past the sheet's right edge. Five
        // end at 200 mm.
        layout.columns = 6;
        // Twelve labels are enough to reach a sixth column if one were used.
        const Report r = ui::buildLabelReport(layout, labels(12));
        int widest = 0;
        for (const Placement& p : cells(r)) {
            widest = std::max(widest, p.column);
            QVERIFY(p.rect.right() <= layout.sheetWidth);
        }
        // A highest column index of 4 means five columns were used.
        QCOMPARE(widest, 4);
    }

    // A delivery of 40 models, 3 labels each, printed from the window into a PDF, on the
    // standard layout and on a saved layout of other sizes: each cell's code field on the
    // printed pages reads back as the goods code of its row, in the window's order.
    void deliveryToPdf_data() {
        QTest::addColumn<bool>("custom");
        QTest::newRow("standard layout") << false;
        QTest::newRow("saved layout") << true;
    }
    void deliveryToPdf() {
        QFETCH(bool, custom);
        QTemporaryDir dir;
        // Answers the window's dialogs in order and records what was asked.
        kit::ScriptedResponder answers;
        LabelLayout layout = LabelLayout::standard(true);
        int down = 13; // 275.6 / 21.2
        // The saved layout changes the typeface, label size, margins and gaps, then lets
        // computeColumns derive the column count from the new width.
        if (custom) {
            layout.typeface = QStringLiteral("DejaVu Sans");
            layout.typeSize = 7;
            layout.labelWidth = 45;
            layout.labelHeight = 31.5;
            layout.topMargin = layout.bottomMargin = 12;
            layout.horizontalGap = 3;
            layout.verticalGap = 2;
            // Four 45 mm labels with three 3 mm gaps take 189 mm. Five would need 237 mm, more
            // than the sheet.
            layout.computeColumns();
            layout.article = {2, 1.5, 41, 3.5};
            layout.brand = {2, 5.5, 20, 3.5};
            layout.model = {23, 5.5, 20, 3.5};
            layout.info = {2, 9.5, 41, 3.5};
            layout.code = {4, 14, 37, 14};
            down = 8; // 273 / 33.5
            // The layout is written to a file and named in the settings, so the window must load
            // it from there. The local object only serves to predict positions.
            const QString file = dir.filePath(QStringLiteral("shop.lbs"));
            QVERIFY(lbs::save(file, layout));
            core::Settings().set(core::keys::LabelFile, file);
        }
        const int across = custom ? 4 : 5;
        QCOMPARE(layout.columns, across);

        // The true argument makes the window keep the goods-code column. The window test uses
        // false for the opposite case.
        ui::TfrmPrnLabels w(true);
        QList<LabelRow> delivery;
        // The articles are scrambled by (m × 7) % 40, so the window's sort reorders the rows.
        // Positions are then checked against rows() in the window's order, not against delivery.
        for (int m = 0; m < 40; ++m)
            for (int n = 0; n < 3; ++n)
                delivery << LabelRow::make(codeFor(m), QStringLiteral("Артикул %1").arg((m * 7) % 40),
                                           QStringLiteral("Марка"), QStringLiteral("Модел %1").arg(m),
                                           QStringLiteral("Инфо"), {});
        w.append(delivery);
        const QList<LabelRow> rows = w.rows();
        QCOMPARE(rows.size(), 120);

        const QString pdf = dir.filePath(QStringLiteral("labels.pdf"));
        // The text answer is the path that the preview writes its PDF to.
        answers.pushText(pdf);
        w.findChild<QPushButton*>(QStringLiteral("btnPrint"))->click();
        QCOMPARE(answers.seen().size(), 1); // the preview, taken as a PDF file; no message
        QCOMPARE(answers.last().kind, QStringLiteral("preview"));

        const int dpi = 300;
        QProcess raster;
        // Rasterises every page to grey PNG files named after the "page" prefix.
        raster.start(QStringLiteral("pdftoppm"),
                     {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                      QStringLiteral("-png"), pdf, dir.filePath(QStringLiteral("page"))});
        QVERIFY(raster.waitForFinished(60000));
        // Sorted by name so the images line up with page numbers.
        const QStringList pageFiles =
            QDir(dir.path()).entryList({QStringLiteral("page-*.png")}, QDir::Files, QDir::Name);
        const int perPage = across * down;
        // Ceiling division. The standard layout gives (120 + 64) / 65 = 2 pages, and the saved
        // layout with 32 per page gives (120 + 31) / 32 = 4 pages.
        QCOMPARE(pageFiles.size(), (120 + perPage - 1) / perPage);
        QList<QImage> pages;
        for (const QString& f : pageFiles) {
            pages << QImage(dir.filePath(f));
            // A4 (the sheet) at the resolution, to the pixel the rasteriser rounds to.
            QVERIFY(qAbs(pages.last().width() - 210 / 25.4 * dpi) < 2);
            // At 300 dpi, A4 is about 2480 × 3508 px.
            QVERIFY(qAbs(pages.last().height() - 297 / 25.4 * dpi) < 2);
        }

        QStringList files;
        for (int i = 0; i < 120; ++i) {
            const int k = i % perPage;
            // The cell is recomputed from the layout's margins, sizes and gaps, independently of
            // the report. For example, on the saved layout k = 5 is column 1, row 1, with its top
            // at 12 + 33.5 = 45.5 mm.
            const QRectF cell(layout.leftMargin + (k % across) * (layout.labelWidth + layout.horizontalGap),
                              layout.topMargin + (k / across) * (layout.labelHeight + layout.verticalGap),
                              layout.labelWidth, layout.labelHeight);
            files << dir.filePath(QStringLiteral("c%1.png").arg(i));
            QVERIFY(codeArea(pages[i / perPage], cell, layout.code, dpi).save(files.last()));
        }
        const QHash<QString, QStringList> found = decode(files);
        for (int i = 0; i < 120; ++i)
            QCOMPARE(found.value(files[i]), QStringList{rows[i].barkod});
    }

    void window() {
        // No message is expected during the whole test; the check on seen() near the end relies on
        // this.
        kit::ScriptedResponder answers;
        ui::TfrmPrnLabels w(true);
        // The 25-letter model is longer than the model field, which rows() shows cut to 20
        // characters.
        const LabelRow phone = LabelRow::make(
            QStringLiteral("3800000000017"), QStringLiteral("Телефон"), QStringLiteral("Нокс"),
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY"), QStringLiteral("нов"), QStringLiteral("Двоен SIM"));
        for (int i = 0; i < 3; ++i)
            w.append(phone);
        w.append({QStringLiteral("1"),
                  QStringLiteral("Кабел"),
                  QStringLiteral("Б"),
                  QStringLiteral("USB"),
                  {},
                  QStringLiteral("1 м")});
        w.append({QStringLiteral("2"),
                  QStringLiteral("Кабел"),
                  QStringLiteral("А"),
                  QStringLiteral("USB"),
                  {},
                  QStringLiteral("2 м")});
        kit::Grid* grid = w.grid();
        auto shownCaptions = [](const kit::Grid* g) {
            QStringList out;
            for (int c : g->shownColumns())
                out << g->columns().at(c).caption;
            return out;
        };
        // The description is kept per row but has no visible column.
        QCOMPARE(shownCaptions(grid),
                 (QStringList{QStringLiteral("Код на стока"), QStringLiteral("Артикул"),
                              QStringLiteral("Марка"), QStringLiteral("Модел"), QStringLiteral("Инфо")}));

        QList<LabelRow> rows = w.rows();
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows[0].barkod, QStringLiteral("2")); // Кабел А before Кабел Б before Телефон
        QCOMPARE(rows[1].barkod, QStringLiteral("1"));
        QCOMPARE(rows[2].model, QStringLiteral("ABCDEFGHIJKLMNOPQRST"));

        // Del removes one of the three identical rows, only from the list.
        grid->selectRow(grid->rowsInDisplayOrder().at(3));
        // The window must be shown and active for the key press to reach the view.
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        grid->view()->setFocus();
        QTest::keyClick(grid->view(), Qt::Key_Delete);
        rows = w.rows();
        QCOMPARE(rows.size(), 4);
        // Counts rows through LabelRow's equality, so exactly one of the three identical phone
        // rows went.
        QCOMPARE(std::count(rows.begin(), rows.end(), phone), 2);
        QCOMPARE(rows[0].opis, QStringLiteral("2 м")); // descriptions stay with their rows
        QCOMPARE(rows[1].opis, QStringLiteral("1 м"));

        // A cell edited in place keeps to its field's width and changes the list, which sorts
        // again; the row's description goes with it.
        const int cable = grid->rowsInDisplayOrder().at(1);
        // Maps a source row to its model index through its node and opens the line editor. It
        // reads the editor's maxLength as the field width, types the text and commits with Return.
        // It returns -1 when no line editor appears or the editor does not close.
        auto edit = [&](int sourceRow, const QString& field, const QString& text) {
            QTreeView* view = grid->view();
            const QModelIndex index = grid->model()->indexOfNode(grid->model()->nodeOfSourceRow(sourceRow),
                                                                 grid->columnIndex(field));
            view->setCurrentIndex(index);
            view->edit(index);
            auto* editor = qobject_cast<QLineEdit*>(view->indexWidget(index));
            if (!editor) return -1;
            const int width = editor->maxLength();
            editor->setText(text);
            QTest::keyClick(editor, Qt::Key_Return);
            if (!QTest::qWaitFor([&] { return !view->indexWidget(index); }))
                return -1; // committed and closed
            return width;
        };
        // The barcode field takes 13 characters, so the 17 digits are cut to 13.
        QCOMPARE(edit(cable, QStringLiteral("barkod"), QStringLiteral("12345678901234567")), 13);
        QCOMPARE(edit(cable, QStringLiteral("Artikul"), QStringLiteral("Адаптер за мрежа 220V")), 20);
        // The new article "Адаптер…" sorts before "Кабел", so the edited row moves first. QTRY
        // waits for the re-sort.
        QTRY_COMPARE(w.rows().first().artikul, QStringLiteral("Адаптер за мрежа 220"));
        QCOMPARE(w.rows().first().barkod, QStringLiteral("1234567890123"));
        // The edited row was the "Б" cable, whose code was "1". Its brand and description stay
        // with it.
        QCOMPARE(w.rows().first().marka, QStringLiteral("Б"));
        QCOMPARE(w.rows().first().opis, QStringLiteral("1 м"));

        // "Настройка на етикетите" opens the layout settings over the window.
        {
            // Intercepts the next settings dialog, records its parent and rejects it, so nothing
            // is saved.
            kit::ScriptedDialogs dialogs;
            QWidget* over = nullptr;
            dialogs.once<ui::TfrmNastrLabels>([&](ui::TfrmNastrLabels& s) {
                over = s.parentWidget();
                s.reject();
            });
            w.findChild<QPushButton*>(QStringLiteral("btnSetup"))->click();
            QCOMPARE(over, static_cast<QWidget*>(&w));
        }

        // Printing previews the labels with the window disabled meanwhile.
        int pages = 0;
        bool enabledDuringPreview = true;
        int printed = 0;
        // The hook receives the report instead of a preview being shown. It records the page
        // count, the cell count and whether the window was enabled at that moment.
        kit::report::setPreviewHook([&](const Report& r) {
            pages = r.pageCount();
            printed = int(cells(r).size());
            enabledDuringPreview = w.isEnabled();
        });
        w.findChild<QPushButton*>(QStringLiteral("btnPrint"))->click();
        // Cleared right away, because the hook captures locals of this test by reference.
        kit::report::setPreviewHook({});
        QCOMPARE(pages, 1);
        // The four remaining rows fit on one page.
        QCOMPARE(printed, 4);
        QVERIFY(!enabledDuringPreview);
        QVERIFY(w.isEnabled());
        QVERIFY(answers.seen().isEmpty());

        // Without goods codes the code is no column, not even a hidden one; a layout file that
        // prints codes still gets them.
        ui::TfrmPrnLabels noCodes(false);
        QCOMPARE(shownCaptions(noCodes.grid()),
                 (QStringList{QStringLiteral("Артикул"), QStringLiteral("Марка"), QStringLiteral("Модел"),
                              QStringLiteral("Инфо")}));
        // The code is not merely hidden: the grid has no such column.
        QCOMPARE(noCodes.grid()->columnIndex(QStringLiteral("barkod")), -1);
        noCodes.append(phone);
        noCodes.append({QStringLiteral("1"),
                        QStringLiteral("Кабел"),
                        QStringLiteral("Б"),
                        QStringLiteral("USB"),
                        {},
                        {}});
        // The cable sorts before the phone, so deleting the first displayed row leaves only the
        // phone. Its code is still intact, as the comparison shows.
        noCodes.grid()->selectFirstRow();
        noCodes.btnDeleteClick();
        QCOMPARE(noCodes.rows(), QList<LabelRow>{phone});
    }
};

VELORA_TEST_MAIN(TestLabelPrint)
#include "tst_labelprint.moc"
