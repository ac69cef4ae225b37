#include "kit/report/report.h"
#include "support/testenv.h"

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace kit::report;

namespace {
QString pdfText(const QString& pdf, int page = 0) {
    QStringList args;
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    args << QStringLiteral("-layout") << pdf << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QList<int> rowNumbers(const QString& text) {
    QList<int> out;
    static const QRegularExpression re(QStringLiteral("Ред (\\d+)\\b"));
    for (auto it = re.globalMatch(text); it.hasNext();)
        out << it.next().captured(1).toInt();
    return out;
}

std::shared_ptr<MapRows> rows(int n, const QString& extra = {}) {
    auto data = std::make_shared<MapRows>();
    for (int i = 1; i <= n; ++i)
        data->append(
            {{QStringLiteral("name"), QStringLiteral("Ред %1").arg(i)}, {QStringLiteral("note"), extra}});
    return data;
}

// A list: title, column header, one 6 mm row per item, summary, page numbers in the footer.
Report listReport(int n) {
    Report r;
    r.documentName = QStringLiteral("Справка");
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(9);
    r.title.height = 20;
    r.title.add<Text>(QRectF(0, 5, 190, 10), QStringLiteral("Справка за стоки")).font = font;
    r.columnHeader.height = 8;
    r.columnHeader.add<Text>(QRectF(0, 1, 60, 6), QStringLiteral("Наименование")).font = font;
    r.columnHeader.add<Line>(QPointF(0, 7.5), QPointF(190, 7.5));
    r.detail.height = 6;
    r.detail.add(Text::field(QRectF(0, 0.5, 60, 5), QStringLiteral("name"))).font = font;
    r.summary.height = 10;
    r.summary.add<Text>(QRectF(0, 2, 60, 6), QStringLiteral("Общо: %1").arg(n)).font = font;
    r.pageFooter.height = 10;
    r.pageFooter.add(Text::pageNumber(QRectF(150, 2, 40, 6), QStringLiteral("Стр. %1 от %2"))).font = font;
    r.data = rows(n);
    return r;
}
} // namespace

class TestReport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Page 1 holds the title, every page the column header and its page number; rows follow
    // in order, each once; the summary ends the last page.
    void pagesOfAList() {
        const Report r = listReport(100);
        // 267 mm above the footer: the first page has 239 mm for rows (39), the others 259 (43).
        QCOMPARE(r.pageCount(), 3);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
        QVERIFY(r.writePdf(pdf));

        QList<int> all;
        for (int page = 1; page <= 3; ++page) {
            const QString text = pdfText(pdf, page);
            QCOMPARE(text.contains(QStringLiteral("Справка за стоки")), page == 1);
            QVERIFY(text.contains(QStringLiteral("Наименование")));
            QVERIFY(text.contains(QStringLiteral("Стр. %1 от 3").arg(page)));
            QCOMPARE(text.contains(QStringLiteral("Общо: 100")), page == 3);
            const QList<int> onPage = rowNumbers(text);
            QCOMPARE(onPage.size(), page == 1 ? 39 : page == 2 ? 43 : 18);
            all += onPage;
        }
        QList<int> expected;
        for (int i = 1; i <= 100; ++i)
            expected << i;
        QCOMPARE(all, expected);
    }

    void summaryMovesToANewPage() {
        // 39 rows end at 272 mm of the 277 above the footer: the 10 mm summary does not fit there.
        Report r = listReport(39);
        QCOMPARE(r.pageCount(), 2);
        const Placement last = r.layout().last(); // footers come last
        QCOMPARE(last.kind, Placement::PageFooter);
        bool found = false;
        for (const Placement& p : r.layout())
            if (p.kind == Placement::Summary) {
                found = true;
                QCOMPARE(p.page, 1);
                QCOMPARE(p.rect.top(), 10.0);
            }
        QVERIFY(found);
        QCOMPARE(listReport(38).pageCount(), 1);
    }

    // Cells fill across, then down; a band that exactly fills the page still fits.
    void columnsAndExactFit() {
        Report r;
        r.margins = QMarginsF(10, 10, 10, 10);
        r.columns = 3;
        r.columnGap = 5;
        r.detail.height = 277.0 / 13; // 13 rows fill the page exactly
        r.data = rows(40);
        QCOMPARE(r.cellWidth(), 60.0);
        QCOMPARE(r.pageCount(), 2);
        const QList<Placement>& placed = r.layout();
        QCOMPARE(placed.size(), 40);
        QCOMPARE(placed[1].rect.left(), 75.0);
        QCOMPARE(placed[2].rect.left(), 140.0);
        QCOMPARE(placed[3].rect.left(), 10.0);
        QCOMPARE(placed[3].rect.top(), 10 + 277.0 / 13);
        QCOMPARE(placed[38].page, 0);
        QCOMPARE(placed[39].page, 1);
        QCOMPARE(placed[39].rect.topLeft(), QPointF(10, 10));
    }

    // A stretching band grows with wrapped text; a row taller than a page is printed all the same.
    void stretchAndOversize() {
        Report r;
        r.detail.height = 6;
        r.detail.stretch = true;
        auto& t = r.detail.add(Text::field(QRectF(0, 0, 30, 5), QStringLiteral("note")));
        t.wordWrap = true;
        t.canGrow = true;
        t.font = QFont(QStringLiteral("DejaVu Sans"), 10);
        r.data = rows(2, QStringLiteral("много дълъг текст, който не се събира на един ред в тази клетка"));
        const double h = r.layout()[0].rect.height();
        QVERIFY2(h > 12, qPrintable(QString::number(h)));
        QCOMPARE(r.layout()[1].rect.top(), 10 + h);

        Report tall;
        tall.detail.height = 400;
        tall.data = rows(2);
        QCOMPARE(tall.pageCount(), 2);
    }

    // Millimetres land where they should on the device.
    void elementsInMillimetres() {
        Report r;
        r.title.height = 50;
        auto& box = r.title.add<Frame>(QRectF(10, 20, 10, 10), 0);
        box.fill = Qt::black;
        r.title.add<Line>(QPointF(40, 25), QPointF(60, 25), 1.0);
        QImage red(10, 10, QImage::Format_RGB32);
        red.fill(Qt::red);
        r.title.add<Image>(QRectF(70, 20, 10, 20), red); // drawn 10 × 10, centred
        const QImage page = r.renderPage(0, 254);        // 10 dots per mm
        // Frame: the title band begins at the top margin (10 mm).
        QCOMPARE(page.pixelColor(250, 350), QColor(Qt::black));
        QCOMPARE(page.pixelColor(250, 250), QColor(Qt::white));
        QCOMPARE(page.pixelColor(500, 350), QColor(Qt::black));
        QCOMPARE(page.pixelColor(500, 380), QColor(Qt::white));
        QCOMPARE(page.pixelColor(850, 400), QColor(Qt::red));
        QCOMPARE(page.pixelColor(850, 320), QColor(Qt::white));
    }

    // Printing honours the chosen page range and a landscape page.
    void printerOutput() {
        QTemporaryDir dir;
        Report r = listReport(100);
        r.pageSize = QSizeF(297, 210);
        QPrinter printer(QPrinter::HighResolution);
        r.setUpPrinter(printer);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("p.pdf")));
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(2, 2);
        QVERIFY(r.print(&printer));
        const QString text = pdfText(printer.outputFileName());
        QVERIFY(text.contains(QStringLiteral("Стр. 2 от")));
        QVERIFY(!text.contains(QStringLiteral("Стр. 1 от")));
        QVERIFY(!text.contains(QStringLiteral("Стр. 3 от")));
        QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Landscape);
    }
};

VELORA_TEST_MAIN(TestReport)
#include "tst_report.moc"
