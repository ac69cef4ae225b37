// The invoice registers: the issued and received invoices of an own firm in a period (filter,
// order, totals), the drop-down of an invoice's lines, the A4 register read back from the PDF,
// the exports, the reprint of an issued invoice with its panel's checks and its stored
// amounts, and deleting an issued invoice (Yes and No, another workstation first, the
// posting swept with the failure hook).
#include "core/clock.h"
#include "core/formats.h"
#include "core/settings.h"
#include "invoices/outfact.h"
#include "invoices/registers.h"
#include "invoices/ui/printoutf.h"
#include "invoices/ui/registerwindows.h"
#include "kit/grid/grid.h"
#include "kit/messages.h"
#include "kit/periodbar.h"
#include "kit/scripteddialogs.h"
#include "ownfirms.h"
#include "shell/maincommands.h"
#include "shell/mainviews.h"
#include "shell/shellfixture.h"
#include "support/pdftext.h"
#include "support/postingsweep.h"
#include "support/workstation.h"
#include "support/xlsxread.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeView>
#include <cmath>

using namespace invoices;
using store::Database;
using store::Where;

namespace {

// One function-local ScriptedDialogs shared by every test. printTo and fromMenu register handlers
// on it by dialog name or window type, and cleanup clears it so that a handler left by one test
// cannot answer a dialog in the next.
kit::ScriptedDialogs& dialogs() {
    static kit::ScriptedDialogs script;
    return script;
}

// The fixed "today" that init pins the clock to, at 11:00. The seed dates and the windows' default
// period (the 1st of the month to this day) are chosen around it. demoChain moves the clock to the
// next evening.
const QDate kToday(2026, 12, 10);

// An issued invoice through the issuing posting: `count` units at the net `price`.
int issue(Database& db, int firm, const QString& number, const QDate& date, const QString& client, int count,
          double price, const QString& stoka = QStringLiteral("Стока")) {
    // The invoice goes through saveInvoice, so the header and its one line are stored as the
    // issuing posting stores them, and the returned recNo is the posting's. The number is given
    // bare, and the registers list it padded, as the expectations show: "4" is listed as
    // "0000000004".
    OutInvoice doc;
    doc.factNo = number;
    doc.firmId = firm;
    // Only firm 1 issues with VAT. rowsAndTotals expects firm 2's invoice to be an "Опростен д-т"
    // with zero VAT, and reprintKind picks the firm by this rule.
    doc.vatIssuer = firm == 1;
    doc.date = date;
    // The third field is the client's person: the reprint panel proposes "Георги Георгиев" for
    // both edOtgClient and edPoluchil.
    doc.client = {client, "Варна", "Георги Георгиев", "987654321", "1234567890"};
    FactLine l;
    l.stoka = stoka;
    l.count = count;
    l.price = price;
    return saveInvoice(db, doc, {l}).recNo;
}

// A received invoice with one line, as the input invoice posting stores it.
int receive(Database& db, int firm, const QString& number, const QDate& date, double total) {
    // The total is split here as the VAT split of the gross amount. For example, 24.00 gives a net
    // of 20.00 and VAT of 4.00, as the received-register totals in printRegister_data add up.
    const double net = withoutVat(total);
    const int recNo = db.insert("InFact", {{"FactNo", number},
                                           {"Contragent", "Доставчик " + number},
                                           {"Adres", "Русе"},
                                           {"MOL", "Иван Иванов"},
                                           {"Bulstat", "555666777"},
                                           {"DanNo", "5556667770"},
                                           {"Type", true},
                                           {"Date", date},
                                           {"ShopID", 1},
                                           {"FirmID", firm},
                                           {"Stojost", total},
                                           {"DDS", total - net},
                                           {"NoDDS", net},
                                           {"Paym", "в брой"}})
                          .toInt();
    // The one line is tied to the header by IDfact = the new record number. windowReceived reads
    // this row back in the drop-down: "Вход R-52" with a Sum of 120.00.
    db.insert("OpisInpFact", {{"IDfact", recNo},
                              {"ArtID", 1},
                              {"Stoka", "Вход " + number},
                              {"Cena", total},
                              {"Count", 1},
                              {"SumPrice", total},
                              {"NoDDS", net},
                              {"DDS", total - net}});
    return recNo;
}

// Firm 1 issued 0000000001 in November and 2, 3, 4 in December (4 today); firm 2 issued its
// 0000000001 in December. Firm 1 received four invoices (two on 05.12), firm 2 one.
void seed(Database& db) {
    // The own firms are seeded first. The windows show firm 1 as "Велора ЕООД", and every invoice
    // below names firm 1 or 2.
    vt::seedOwnFirms(db);
    issue(db, 1, "1", QDate(2026, 11, 30), "Ноемврийски ООД", 1, 50.0);
    // 3 × 10.00 gives 30.00 net. The long client name is what printRegister expects to wrap onto
    // two whole lines.
    issue(db, 1, "2", QDate(2026, 12, 1), "Първи търговски дом за битова техника и електроника ООД", 3, 10.0,
          "Първа стока");                                                              // 36.00 = 30.00 + 6.00
    issue(db, 1, "3", QDate(2026, 12, 5), "Втори ООД", 1, 0.10, "Втора стока");        // 0.12 = 0.10 + 0.02
    issue(db, 1, "4", QDate(2026, 12, 10), "Трети ООД", 7, 3.33, "Трета стока");       // 28.00 = 23.33 + 4.67
    issue(db, 2, "1", QDate(2026, 12, 5), "Клиент на малката", 2, 5.0, "Малка стока"); // 10.00, no VAT
    // R-11 on 30.11 falls outside every December range. R-51 and R-52 share 05.12, to test that a
    // tie keeps the stored order. R-10 is numbered lowest but dated last, so the received order
    // follows the date, not the number.
    receive(db, 1, "R-11", QDate(2026, 11, 30), 12.0);
    receive(db, 1, "R-12", QDate(2026, 12, 1), 24.0);
    receive(db, 1, "R-51", QDate(2026, 12, 5), 1.2);
    receive(db, 1, "R-52", QDate(2026, 12, 5), 120.0);
    receive(db, 1, "R-10", QDate(2026, 12, 10), 2.4);
    receive(db, 2, "R-20", QDate(2026, 12, 3), 6.0);
}

// The session user "Анна Петрова" is the name the reprint panel proposes for the author and the
// issuer's person.
kit::AppContext context(Database& db) {
    kit::AppContext ctx;
    ctx.db = &db;
    ctx.session.userName = "Анна Петрова";
    return ctx;
}

// The rows are read in rowsInDisplayOrder, so the result reflects the grid's own ordering, not the
// model's storage order.
QStringList gridNumbers(kit::Grid* g) {
    QStringList out;
    for (int row : g->rowsInDisplayOrder())
        out << g->value(row, "FactNo").toString();
    return out;
}

// Scans the model rows and returns selectRow's result for the first row with that number. It
// returns false when no row has it, so a missing invoice fails the QVERIFY around it.
bool selectNumber(kit::Grid* g, const QString& number) {
    for (int row = 0; row < g->rowCount(); ++row)
        if (g->value(row, "FactNo").toString() == number) return g->selectRow(row);
    return false;
}

void printTo(const QString& pdf) {
    // Arms the next dialog named "printDialog" to be accepted with its printer switched to PDF
    // output at the given path. This lets vt::pdfText read back what was printed. It must be armed
    // before the click that prints.
    dialogs().on(QStringLiteral("printDialog"), [pdf](QDialog& d) {
        d.accept();
        QPrinter* p = static_cast<QPrintDialog&>(d).printer();
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(pdf);
    });
}

int pages(const QString& pdfText) {
    // Counts form feeds in the extracted text, one per page. The reprint's two copies give 2.
    return int(pdfText.count(QLatin1Char('\f')));
}

// The PDF's line that holds `word`.
QString lineWith(const QString& text, const QString& word) {
    // Returns the first line containing the word, with whitespace collapsed by simplified(), so a
    // spaced-out totals row compares as "Общо 53.43 10.69 64.12". It returns an empty string when
    // no line matches.
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (line.contains(word)) return line.simplified();
    return {};
}

qint64 cents(double v) {
    // Rounds to the nearest whole cent, so a sum held as 53.4299999 compares as 5343. Totals are
    // compared in cents rather than as doubles.
    return std::llround(v * 100);
}

} // namespace

class TestRegisters : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every test runs once per backend row added here; vt::currentBackend() picks that row's
    // backend for TestBases.
    void initTestCase_data() { vt::addBackendRows(); }
    // The clock is pinned before each test, because the windows take their default period and the
    // seed's "today" from it.
    void init() { core::Clock::setFixed(QDateTime(kToday, QTime(11, 0))); }
    void cleanup() {
        core::Clock::reset();
        dialogs().clear();
    }

    // The invoices of one firm between two dates, both included: the issued newest first,
    // the received oldest first (two of one day in the order they were stored).
    void filterAndOrder_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<int>("firm");
        QTest::addColumn<QStringList>("numbers");
        // Each row lists the expected numbers in order. "issued, bounds included" (30.11–01.12)
        // yields invoices 2 and 1, so both end dates count. "received, month" yields R-12 (01.12),
        // R-51 and R-52 (05.12, in stored order), then R-10 (10.12).
        const int out = int(RegisterKind::Issued), in = int(RegisterKind::Received);
        QTest::newRow("issued, month") << out << QDate(2026, 12, 1) << kToday << 1
                                       << QStringList{"0000000004", "0000000003", "0000000002"};
        QTest::newRow("issued, bounds included") << out << QDate(2026, 11, 30) << QDate(2026, 12, 1) << 1
                                                 << QStringList{"0000000002", "0000000001"};
        QTest::newRow("issued, nothing between")
            << out << QDate(2026, 12, 2) << QDate(2026, 12, 4) << 1 << QStringList{};
        QTest::newRow("issued, other firm")
            << out << QDate(2026, 12, 1) << kToday << 2 << QStringList{"0000000001"};
        QTest::newRow("received, month")
            << in << QDate(2026, 12, 1) << kToday << 1 << QStringList{"R-12", "R-51", "R-52", "R-10"};
        QTest::newRow("received, one day")
            << in << QDate(2026, 12, 5) << QDate(2026, 12, 5) << 1 << QStringList{"R-51", "R-52"};
        QTest::newRow("received, other firm")
            << in << QDate(2026, 11, 1) << kToday << 2 << QStringList{"R-20"};
    }
    void filterAndOrder() {
        QFETCH(int, kind);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(int, firm);
        QFETCH(QStringList, numbers);
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        QStringList got;
        // Each row's date is also checked against the range, so a list with the right numbers but
        // a wrong filter still fails.
        for (const RegisterRow& r : registerRows(*db, RegisterKind(kind), from, to, firm)) {
            got << r.factNo;
            QVERIFY(r.date >= from && r.date <= to);
        }
        QCOMPARE(got, numbers);
    }

    // The columns the window shows, the kinds of document and the totals of the print.
    void rowsAndTotals() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        const QList<RegisterRow> rows =
            registerRows(*db, RegisterKind::Issued, QDate(2026, 12, 1), kToday, 1);
        QCOMPARE(rows.size(), 3);
        const RegisterRow& last = rows.at(0);
        QCOMPARE(last.contragent, QStringLiteral("Трети ООД"));
        QCOMPARE(last.vid, QStringLiteral("Данъчен д-т"));
        QCOMPARE(last.stojost, 28.0);
        QCOMPARE(last.noDds, 23.33);
        QCOMPARE(last.dds, 4.67);
        // registerTotals sums the rows' three amounts. The expected cents are the per-invoice
        // splits that the seed's comments record.
        const RegisterTotals t = registerTotals(rows);
        QCOMPARE(cents(t.noDds), 5343); // 30.00 + 0.10 + 23.33
        QCOMPARE(cents(t.dds), 1069);   // 6.00 + 0.02 + 4.67
        QCOMPARE(cents(t.suma), 6412);  // 36.00 + 0.12 + 28.00
        const QList<RegisterRow> simple =
            registerRows(*db, RegisterKind::Issued, QDate(2026, 12, 1), kToday, 2);
        // value(0) gives a default row on an empty list, so a missing row fails the comparison
        // instead of crashing.
        QCOMPARE(simple.value(0).vid, QStringLiteral("Опростен д-т"));
        QCOMPARE(simple.value(0).dds, 0.0);
    }

    // The window: the period of this month, the first firm, its invoices under the four bands;
    // "Търсене" waits for a change; another firm; the lines of the selected invoice in the
    // drop-down.
    void windowIssued() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        kit::AppContext ctx = context(*db);
        // The window searches on construction: right after show it already lists this month's
        // invoices of the first firm, and the search button stays disabled until a filter changes.
        TsprOutF w(ctx);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("Справка за издадените фактури"));
        QCOMPARE(w.period()->from(), QDate(2026, 12, 1));
        QCOMPARE(w.period()->to(), kToday);
        QCOMPARE(w.firmBox()->currentText(), QStringLiteral("Велора ЕООД"));
        QCOMPARE(gridNumbers(w.grid()), (QStringList{"0000000004", "0000000003", "0000000002"}));
        QStringList bands;
        for (const kit::GridBand& b : w.grid()->bands())
            bands << b.caption;
        QCOMPARE(bands, (QStringList{"Фактура", "Контрагент", "Документ", "Суми"}));
        QVERIFY(!w.searchButton()->isEnabled());

        // The lines of the invoice selected; the drop-down under it.
        QVERIFY(selectNumber(w.grid(), "0000000002"));
        // The popup's grid is filled when a row is selected, before showContent is ever called.
        // The same pointer is checked again later to see it follow the selection to invoice 3.
        kit::Grid* lines = w.contentPopup()->grid();
        QCOMPARE(lines->rowCount(), 1);
        QCOMPARE(lines->value(0, "Stoka").toString(), QStringLiteral("Първа стока"));
        QCOMPARE(lines->value(0, "Count").toInt(), 3);
        QCOMPARE(lines->value(0, "Merka").toString(), QStringLiteral("бр."));
        QCOMPARE(lines->value(0, "Sum").toDouble(), 36.0);
        w.showContent();
        QVERIFY(w.contentPopup()->isVisible());
        QCOMPARE(w.contentPopup()->title()->text(), QStringLiteral("Съдържание на фактурата"));
        QCOMPARE(w.contentPopup()->width(), 500);
        QCOMPARE(w.contentPopup()->minimumWidth(), 350);
        // Escape on the popup's grid hides the popup.
        QTest::keyClick(w.contentPopup()->grid()->view(), Qt::Key_Escape);
        QVERIFY(!w.contentPopup()->isVisible());
        QVERIFY(selectNumber(w.grid(), "0000000003"));
        QCOMPARE(lines->value(0, "Stoka").toString(), QStringLiteral("Втора стока"));

        // A change of the firm offers the search again; the other firm's invoices.
        w.firmBox()->setCurrentIndex(1);
        QVERIFY(w.searchButton()->isEnabled());
        w.searchButton()->click();
        QCOMPARE(gridNumbers(w.grid()), QStringList{"0000000001"});
        QCOMPARE(w.grid()->value(0, "Contragent").toString(), QStringLiteral("Клиент на малката"));
        QVERIFY(!w.searchButton()->isEnabled());
        // So does a change of a date.
        w.period()->fromEdit()->setDate(QDate(2026, 11, 1));
        QVERIFY(w.searchButton()->isEnabled());
    }

    void windowReceived() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        kit::AppContext ctx = context(*db);
        TsprInpFact w(ctx);
        // The title is compared exactly, including its double and trailing spaces.
        QCOMPARE(w.windowTitle(), QStringLiteral("Справка за  получените фактури "));
        QCOMPARE(gridNumbers(w.grid()), (QStringList{"R-12", "R-51", "R-52", "R-10"}));
        QCOMPARE(w.grid()->columns().at(w.grid()->columnIndex("Bulstat")).caption, QStringLiteral("БУЛСТАТ"));
        // The received register offers neither a reprint nor a delete button.
        QVERIFY(!w.findChild<QPushButton*>("btnReprint"));
        QVERIFY(!w.findChild<QPushButton*>("btnDelete"));
        QVERIFY(selectNumber(w.grid(), "R-52"));
        QCOMPARE(w.contentPopup()->grid()->rowCount(), 1);
        QCOMPARE(w.contentPopup()->grid()->value(0, "Stoka").toString(), QStringLiteral("Вход R-52"));
        QCOMPARE(w.contentPopup()->grid()->value(0, "Sum").toDouble(), 120.0);
    }

    // The A4 register read back from the PDF: the title, the firm, the period, every listed
    // invoice and "Общо" with the three totals; nothing on an empty list.
    void printRegister_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QStringList>("notListed");
        QTest::addColumn<QStringList>("totals");
        QTest::newRow("issued") << int(RegisterKind::Issued)
                                << QStringLiteral("СПРАВКА ЗА ИЗДАДЕНИТЕ ФАКТУРИ")
                                << QStringList{"0000000004", "Трети ООД", "0000000003", "0000000002",
                                               // a long name takes two lines, whole
                                               "Първи търговски", "електроника ООД"}
                                << QStringList{"Ноемврийски ООД", "Клиент на малката"}
                                << QStringList{"53.43", "10.69", "64.12"};
        // 24.00 + 1.20 + 120.00 + 2.40 = 147.60; net 20.00 + 1.00 + 100.00 + 2.00 = 123.00.
        QTest::newRow("received") << int(RegisterKind::Received)
                                  << QStringLiteral("СПРАВКА ЗА ПОЛУЧЕНИТЕ ФАКТУРИ")
                                  << QStringList{"R-12", "R-51", "R-52", "R-10", "Доставчик R-52"}
                                  << QStringList{"R-11", "R-20"} << QStringList{"123.00", "24.60", "147.60"};
    }
    void printRegister() {
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QStringList, listed);
        QFETCH(QStringList, notListed);
        QFETCH(QStringList, totals);
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        kit::AppContext ctx = context(*db);
        // Both windows share the InvoiceRegister interface (printButton, period, search), so one
        // code path prints either register.
        std::unique_ptr<InvoiceRegister> w;
        if (RegisterKind(kind) == RegisterKind::Issued)
            w = std::make_unique<TsprOutF>(ctx);
        else
            w = std::make_unique<TsprInpFact>(ctx);
        QTemporaryDir dir;
        const QString pdf = dir.filePath("register.pdf");
        // The queued text answers the preview step, which writes the PDF to that path. The
        // recorded step's kind shows that a preview was asked for.
        kit::ScriptedResponder answers;
        answers.pushText(pdf);
        w->printButton()->click();
        QCOMPARE(answers.last().kind, QStringLiteral("preview"));
        const QString text = vt::pdfText(pdf);
        QVERIFY(text.contains(title));
        QVERIFY(text.contains("от фирма Велора ЕООД"));
        QVERIFY(text.contains("за периода от 01.12.2026 до 10.12.2026"));
        for (const QString& caption : {"Фактура №", "Вид документ", "ДДС 20%", "Всичко", "Данъчен д-т"})
            QVERIFY2(text.contains(caption), qPrintable(caption));
        for (const QString& s : listed)
            QVERIFY2(text.contains(s), qPrintable(s));
        for (const QString& s : notListed)
            QVERIFY2(!text.contains(s), qPrintable(s));
        // The totals line must match exactly: net, VAT, then total, each separated by one space
        // after simplification.
        const QString sumLine = lineWith(text, "Общо");
        QCOMPARE(sumLine, "Общо " + totals.join(' '));

        // An empty list prints nothing.
        w->period()->setPeriod(QDate(2026, 12, 2), QDate(2026, 12, 2));
        QCOMPARE(w->search(), 0);
        answers.clear();
        w->printButton()->click();
        QVERIFY(answers.seen().isEmpty());
    }

    // The title stands two points above the print font; the rest in the print font.
    void printFont() {
        // buildReport needs no database or window. Its title band is expected to hold exactly
        // three Text elements: the first at fontSize + 2 (14) and the other two at the print size
        // (12), all in the given family.
        RegisterPrint data;
        data.fontName = "DejaVu Sans";
        data.fontSize = 12;
        data.firm = "Велора ЕООД";
        const kit::report::Report r = InvoiceRegister::buildReport(data);
        QList<double> sizes;
        for (const auto& e : r.title.elements) {
            const auto* t = dynamic_cast<const kit::report::Text*>(e.get());
            QVERIFY(t);
            QCOMPARE(t->font.family(), QStringLiteral("DejaVu Sans"));
            sizes << t->font.pointSizeF();
        }
        QCOMPARE(sizes, (QList<double>{14, 12, 12}));
    }

    // Both exports write the listed rows (without the drop-down's column), an empty list too.
    void exports() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        kit::AppContext ctx = context(*db);
        TsprOutF w(ctx);
        QTemporaryDir dir;
        kit::ScriptedResponder answers;
        // The saveFile step records the file name the window proposes. The later menu loop checks
        // that name while cancelling, so OutFact.xlsx here is the proposal, not only the answer.
        answers.pushText(dir.filePath("OutFact.xlsx"));
        w.findChild<QPushButton*>("btnExcel")->click();
        QCOMPARE(answers.last().kind, QStringLiteral("saveFile"));
        QCOMPARE(QFileInfo(answers.last().text).fileName(), QStringLiteral("OutFact.xlsx"));
        const vt::XlsxSheet sheet = vt::readXlsx(dir.filePath("OutFact.xlsx"));
        QVERIFY(sheet.ok);
        QStringList values;
        for (const vt::XlsxCell& c : sheet.cells)
            values << c.value;
        for (const QString& s : {"0000000004", "0000000003", "0000000002", "Трети ООД", "Фактура №"})
            QVERIFY2(values.contains(s), qPrintable(s));
        // Invoice 1 is dated November, outside the window's period, so it must not appear in the
        // export.
        QVERIFY(!values.contains("0000000001"));
        QVERIFY(!values.contains("Съдържание"));
        // The drop-down's column is left out of the export, yet the grid still shows it
        // afterwards.
        QVERIFY(w.grid()->isColumnVisible("Lines"));

        answers.pushText(dir.filePath("OutFact.htm"));
        w.findChild<QPushButton*>("btnHtml")->click();
        QCOMPARE(QFileInfo(answers.last().text).fileName(), QStringLiteral("OutFact.htm"));
        QFile html(dir.filePath("OutFact.htm"));
        QVERIFY(html.open(QIODevice::ReadOnly));
        const QString page = QString::fromUtf8(html.readAll());
        QVERIFY(page.contains("Трети ООД"));
        QVERIFY(page.contains("28.00"));
        QVERIFY(!page.contains("поз."));

        // The grid's menu proposes the same names; cancelled, nothing is written.
        for (const char* action : {"miExportExcel", "miExportHtml"}) {
            // Cancelling with nullopt still records the saveFile step with the proposed name.
            // Because of this, the last two seen entries show the names both menu actions
            // proposed.
            answers.pushText(std::nullopt);
            w.grid()->contextMenu()->findChild<QAction*>(action)->trigger();
            QCOMPARE(answers.last().kind, QStringLiteral("saveFile"));
        }
        QCOMPARE(QFileInfo(answers.seen().at(answers.seen().size() - 2).text).fileName(),
                 QStringLiteral("OutFact.xlsx"));
        QCOMPARE(QFileInfo(answers.last().text).fileName(), QStringLiteral("OutFact.htm"));

        // Unlike the print, an export of an empty list still writes its file.
        w.period()->setPeriod(QDate(2026, 12, 2), QDate(2026, 12, 2));
        QCOMPARE(w.search(), 0);
        answers.pushText(dir.filePath("empty.htm"));
        w.findChild<QPushButton*>("btnHtml")->click();
        QVERIFY(QFile::exists(dir.filePath("empty.htm")));
    }

    // The reprint panel's checks in their order; each refusal prints nothing and puts the
    // focus on its box.
    void reprintRefusals_data() {
        QTest::addColumn<int>("paym");
        QTest::addColumn<QStringList>(
            "boxes"); // banka, smetka, kod, place, otgFirm, systavil, otgClient, poluchil
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // Index order of the eight boxes: bank, account, code, place, issuer's person, author,
        // client's person, recipient. This is the order of names[] in reprintRefusals. The lambda
        // `without` blanks the given positions of a full set.
        const QStringList full{"ДСК",  "BG80BNBG96611020345678", "BNBGBGSD", "София", "Иван", "Анна", "Петър",
                               "Петър"};
        const auto without = [&](std::initializer_list<int> empty) {
            QStringList b = full;
            for (int i : empty)
                b[i].clear();
            return b;
        };
        const QString bank = "Въведете данните за банковата сметка";
        const QString place = "Въведете мястото на сделката";
        const QString otg = "Въведете отговорник за стопанската операция";
        // Payment index 1 is "by account". The account and place are both blank, yet the bank
        // message comes first, so the bank check precedes the place check. The rows below fix the
        // rest of the order in the same way.
        QTest::newRow("by account, no account") << 1 << without({1, 3}) << bank << QStringLiteral("edBanka");
        QTest::newRow("by account, no bank") << 1 << without({0}) << bank << QStringLiteral("edBanka");
        QTest::newRow("by account, no code") << 1 << without({2}) << bank << QStringLiteral("edBanka");
        // With payment 0 the bank boxes are never required. Each row blanks its own box and every
        // box checked after it, so only the first failing check can answer.
        QTest::newRow("no place") << 0 << without({3, 4, 5}) << place << QStringLiteral("edPlace");
        QTest::newRow("no issuer's person") << 0 << without({4, 5, 6}) << otg << QStringLiteral("edOtgFirm");
        QTest::newRow("no author") << 0 << without({5, 6, 7})
                                   << QStringLiteral("Въведете съставителя на фактурата")
                                   << QStringLiteral("edSystavil");
        QTest::newRow("no client's person") << 0 << without({6, 7}) << otg << QStringLiteral("edOtgClient");
        QTest::newRow("no recipient")
            << 0 << without({7}) << QStringLiteral("Въведете получателя на стоката/услугата")
            << QStringLiteral("edPoluchil");
        // The bank boxes are empty but not needed for payment 0. A place of two spaces still
        // counts as empty, so blanks are trimmed before the check.
        QTest::newRow("blanks only") << 0 << QStringList{"", "", "", "  ", "x", "x", "x", "x"} << place
                                     << QStringLiteral("edPlace");
    }
    void reprintRefusals() {
        QFETCH(int, paym);
        QFETCH(QStringList, boxes);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        kit::AppContext ctx = context(*db);
        TsprOutF w(ctx);
        w.show();
        w.btnReprintClick();
        QVERIFY(w.reprintPanel()->isVisible());
        w.paymentBox()->setCurrentIndex(paym);
        // These object names are the panel's line edits, reached through w.box() by name.
        const char* names[] = {"edBanka",   "edSmetka",   "edKod",       "edPlace",
                               "edOtgFirm", "edSystavil", "edOtgClient", "edPoluchil"};
        for (int i = 0; i < 8; ++i)
            w.box(names[i])->setText(boxes.at(i));
        kit::ScriptedResponder answers;
        w.btnPrintFactClick(); // a print dialog here would fail the test: it has no step
        // Exactly one message is expected. The refusal stops the print before any print dialog,
        // and none is scripted here.
        QCOMPARE(answers.seen().size(), 1);
        QCOMPARE(answers.last().title, QStringLiteral("Съобщение"));
        QCOMPARE(answers.last().text, message);
        QCOMPARE(w.focusWidget()->objectName(), focus);
        QVERIFY(w.reprintPanel()->isVisible());
        // While the panel is open the grid is disabled. Cancel both hides the panel and re-enables
        // the grid.
        QVERIFY(!w.grid()->isEnabled());
        w.btnCancelFactClick();
        QVERIFY(!w.reprintPanel()->isVisible());
        QVERIFY(w.grid()->isEnabled());
    }

    // The panel's defaults, then the two copies of the stored invoice read back from the PDF.
    void reprint() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        // The stored place of the deal becomes edPlace's default when the panel opens.
        core::Settings().set(core::keys::FactPlace, "Варна");
        kit::AppContext ctx = context(*db);
        TsprOutF w(ctx);
        w.show();
        QVERIFY(selectNumber(w.grid(), "0000000004"));
        w.btnReprintClick();
        QVERIFY(w.reprintPanel()->isVisible());
        QVERIFY(!w.grid()->isEnabled());
        // The panel's defaults: cash payment, disabled and empty bank boxes, the session user as
        // author and issuer's person, the invoice's client person for the client side, and focus
        // on the payment box.
        QCOMPARE(w.paymentBox()->currentText(), QStringLiteral("В брой"));
        for (const char* bank : {"edBanka", "edSmetka", "edKod"}) {
            QVERIFY(!w.box(bank)->isEnabled());
            QVERIFY(w.box(bank)->text().isEmpty());
        }
        QCOMPARE(w.box("edSystavil")->text(), QStringLiteral("Анна Петрова"));
        QCOMPARE(w.box("edOtgFirm")->text(), QStringLiteral("Анна Петрова"));
        QCOMPARE(w.box("edOtgClient")->text(), QStringLiteral("Георги Георгиев"));
        QCOMPARE(w.box("edPoluchil")->text(), QStringLiteral("Георги Георгиев"));
        QCOMPARE(w.box("edPlace")->text(), QStringLiteral("Варна"));
        QCOMPARE(w.box("edLK")->maxLength(), 9);
        QCOMPARE(w.focusWidget(), static_cast<QWidget*>(w.paymentBox()));

        // Choosing "by account" enables the bank boxes; the PDF then shows "по сметка" and the
        // account.
        w.paymentBox()->setCurrentIndex(1);
        QVERIFY(w.box("edSmetka")->isEnabled());
        w.box("edBanka")->setText("Банка ДСК");
        w.box("edSmetka")->setText("BG80BNBG96611020345678");
        w.box("edKod")->setText("BNBGBGSD");
        w.box("edLK")->setText("645123987");
        QTemporaryDir dir;
        printTo(dir.filePath("again.pdf"));
        kit::ScriptedResponder answers;
        w.btnPrintFactClick();
        // All checks pass, so no message is shown. The only dialog is the scripted print dialog,
        // and the recorded names show it came last.
        QVERIFY(answers.seen().isEmpty());
        QCOMPARE(dialogs().seen().last(), QStringLiteral("printDialog"));
        const QString text = vt::pdfText(dir.filePath("again.pdf"));
        QCOMPARE(pages(text), 2);
        for (const char* expected :
             {"Данъчна фактура", "№ 0000000004", "10.12.2026", "Трети ООД", "Велора ЕООД", "Трета стока",
              "23.33", "4.67", "28.00", "Двадесет и осем лв. 00 ст.", "ОРИГИНАЛ", "по сметка",
              "BG80BNBG96611020345678", "645123987", "Анна Петрова", "Варна"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
        // A finished print closes the panel and gives the grid back.
        QVERIFY(!w.reprintPanel()->isVisible());
        QVERIFY(w.grid()->isEnabled());
    }

    // A reprint shows the kind and amounts the invoice was issued with, whatever its firm is
    // now; amounts that do not make up the total give way to the total's own split.
    void reprintStoredAmounts_data() {
        QTest::addColumn<double>("noDds");
        QTest::addColumn<double>("dds");
        QTest::addColumn<QString>("net");
        QTest::addColumn<QString>("vat");
        // 30.01 + 5.99 make up the 36.00 total, so they print as stored. 30.00 + 5.00 make only
        // 35.00, so the total's own split, 30.00 + 6.00, takes over. Zeros take over the same way.
        QTest::newRow("as stored") << 30.01 << 5.99 << QStringLiteral("30.01") << QStringLiteral("5.99");
        QTest::newRow("stored split of the total")
            << 30.0 << 6.0 << QStringLiteral("30.00") << QStringLiteral("6.00");
        QTest::newRow("none stored") << 0.0 << 0.0 << QStringLiteral("30.00") << QStringLiteral("6.00");
        QTest::newRow("not adding up") << 30.0 << 5.0 << QStringLiteral("30.00") << QStringLiteral("6.00");
    }
    void reprintStoredAmounts() {
        QFETCH(double, noDds);
        QFETCH(double, dds);
        QFETCH(QString, net);
        QFETCH(QString, vat);
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        vt::seedOwnFirms(*db);
        // 3 × 10.00 at 20% VAT gives a stored total of 36.00; only the split is overwritten next.
        const int recNo = issue(*db, 1, "7", kToday, "Стар клиент", 3, 10.0);
        db->update("OutFact", {{"NoDDS", noDds}, {"DDS", dds}}, Where::eq({{"RecNo", recNo}}));
        db->update("MyInfo", {{"DDS", false}}, Where::eq({{"ID", 1}})); // the firm left VAT since
        ReprintData extra;
        // storedFactPrint reads the invoice back by record number and returns nothing if it
        // cannot. Here it must succeed, and the kind must stay "Данъчна фактура" although the
        // firm's VAT flag is now off.
        const std::optional<FactPrint> d = storedFactPrint(*db, recNo, extra);
        QVERIFY(d);
        QCOMPARE(d->kind, QStringLiteral("Данъчна фактура"));
        QVERIFY(d->amounts);
        QCOMPARE(printedMoney(d->amounts->noDds), net);
        QCOMPARE(printedMoney(d->amounts->dds), vat);
        QTemporaryDir dir;
        QVERIFY(TqrFact::build(*d).writePdf(dir.filePath("f.pdf"), 300));
        const QString text = vt::pdfText(dir.filePath("f.pdf"));
        // The last word of each amount line in the PDF is the printed amount, and it must equal
        // the amount from storedFactPrint.
        QCOMPARE(lineWith(text, "Стойност без ДДС").section(' ', -1), net);
        QCOMPARE(lineWith(text, "Начислен ДДС 20%").section(' ', -1), vat);
    }

    // The reprint's document title: a notice's own word after "Данъчнo " (its "o" Latin) or
    // "Опростено ", else the kind of invoice, as the invoice was issued.
    void reprintKind_data() {
        QTest::addColumn<bool>("vat");
        QTest::addColumn<QString>("izvestie");
        QTest::addColumn<QString>("kind");
        QTest::newRow("tax invoice") << true << QString() << QStringLiteral("Данъчна фактура");
        QTest::newRow("simple invoice") << false << QString() << QStringLiteral("Опростена фактура");
        // The notice word is used exactly as it stands. The expected title is built with
        // QLatin1Char so that its "o" is the Latin letter.
        QTest::newRow("tax notice") << true << QStringLiteral("Кредедитно")
                                    << QStringLiteral("Данъчн") + QLatin1Char('o') +
                                           QStringLiteral(" Кредедитно");
        QTest::newRow("simple notice")
            << false << QStringLiteral("Дебитно") << QStringLiteral("Опростено Дебитно");
    }
    void reprintKind() {
        QFETCH(bool, vat);
        QFETCH(QString, izvestie);
        QFETCH(QString, kind);
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        vt::seedOwnFirms(*db);
        // Firm 1 gives a VAT invoice and firm 2 a simple one, per issue(); only Izvestie is
        // changed afterwards.
        const int recNo = issue(*db, vat ? 1 : 2, "8", kToday, "Клиент", 1, 12.0);
        db->update("OutFact", {{"Izvestie", izvestie}}, Where::eq({{"RecNo", recNo}}));
        const std::optional<FactPrint> d = storedFactPrint(*db, recNo, ReprintData{});
        QVERIFY(d);
        QCOMPARE(d->kind, kind);
    }

    // Net + VAT of a reprint is its total for every total from 0.01 to 1000.00, printed too.
    void reprintNetPlusVat() {
        // c walks every total in cents from 1 to 100000. Each total is tried stored two ways: with
        // a zero split, which forces reprintTotals to split it, and with documentTotals' own
        // split. The net and VAT must add to the total both as doubles rounded to cents and as
        // printed strings.
        for (qint64 c = 1; c <= 100000; ++c) {
            StoredInvoice inv;
            inv.type = true;
            inv.totals.stojost = double(c) / 100;
            for (const Totals& stored :
                 {Totals{inv.totals.stojost, 0, 0}, documentTotals(inv.totals.stojost, true)}) {
                inv.totals = stored;
                const Totals t = reprintTotals(inv);
                const qint64 printed =
                    cents(printedMoney(t.noDds).toDouble()) + cents(printedMoney(t.dds).toDouble());
                // One failing total stops the loop and names the total with its net and VAT.
                if (cents(t.noDds) + cents(t.dds) != c || printed != c || cents(t.stojost) != c)
                    QFAIL(qPrintable(
                        QStringLiteral("total %1: net %2, VAT %3").arg(c).arg(t.noDds).arg(t.dds)));
            }
        }
        // Without VAT neither is printed.
        StoredInvoice simple;
        // The type is not set here, and the expected result is no split: zero net and zero VAT
        // while the total stays 10.00.
        simple.totals = {10.0, 0, 0};
        const Totals t = reprintTotals(simple);
        QCOMPARE(t.noDds, 0.0);
        QCOMPARE(t.dds, 0.0);
        QCOMPARE(t.stojost, 10.0);
    }

    // "Анулиране на фактура": No keeps it; Yes deletes it with its lines and searches again.
    void deleteYesNo() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        kit::AppContext ctx = context(*db);
        TsprOutF w(ctx);
        // The record number is taken from the selection before any delete, so the checks below can
        // look it up in the database.
        QVERIFY(selectNumber(w.grid(), "0000000003"));
        const int recNo = w.currentRecNo();
        kit::ScriptedResponder answers;
        // No is answered first. The question must offer Yes and No with No as the default, and
        // both the grid and the record stay as they were.
        answers.pushButton(kit::Button::No);
        w.btnDeleteClick();
        QCOMPARE(answers.last().title, QStringLiteral("Изтриване"));
        QCOMPARE(answers.last().text,
                 QStringLiteral(
                     "Избраната фактура и описа на стоките ще бъдат изтрити!\rМоля потвърдете изтриването!"));
        QCOMPARE(answers.last().buttons, (QList<kit::Button>{kit::Button::Yes, kit::Button::No}));
        QCOMPARE(answers.last().defaultButton, kit::Button::No);
        QCOMPARE(w.grid()->rowCount(), 3);
        QVERIFY(db->locate("OutFact", {{"RecNo", recNo}}));

        answers.pushButton(kit::Button::Yes);
        w.btnDeleteClick();
        // Two questions in all, so Yes is followed by no further message. The grid is searched
        // again and lists only invoices 4 and 2.
        QCOMPARE(answers.seen().size(), 2);
        QVERIFY(!db->locate("OutFact", {{"RecNo", recNo}}));
        QCOMPARE(db->select("OpisOutFact", Where::eq({{"IDfact", recNo}})).size(), 0);
        QCOMPARE(gridNumbers(w.grid()), (QStringList{"0000000004", "0000000002"}));
        // The seed stores five issued invoices with one line each, so four lines remain after one
        // invoice goes.
        QCOMPARE(db->select("OpisOutFact").size(), 4); // the other invoices keep their lines
        vt::verifyLedgers(*db);
    }

    // Another workstation deleted the invoice after the list was read: a clear message, the
    // list searched again.
    void deleteAfterAnotherWorkstation() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        kit::AppContext ctx = context(*db);
        TsprOutF w(ctx);
        QVERIFY(selectNumber(w.grid(), "0000000002"));
        const int recNo = w.currentRecNo();
        {
            // The helper process deletes the same record at the current moment. The block waits
            // for its answer and ends it before this window tries, so the window's list is stale.
            vt::Workstation other(
                "helper_invoices", bases,
                {"delete", QString::number(recNo), QString::number(QDateTime::currentMSecsSinceEpoch())});
            QCOMPARE(other.answer(60000), QStringLiteral("deleted"));
        }
        kit::ScriptedResponder answers;
        answers.pushButton(kit::Button::Yes);
        w.btnDeleteClick();
        // Two answers are seen: the confirmation, then kAlreadyDeleted. The grid is searched again
        // without invoice 2.
        QCOMPARE(answers.seen().size(), 2);
        QCOMPARE(answers.last().title, QStringLiteral("Изтриване"));
        QCOMPARE(answers.last().text, regtext::kAlreadyDeleted);
        QCOMPARE(gridNumbers(w.grid()), (QStringList{"0000000004", "0000000003"}));
        vt::verifyLedgers(*db);
    }

    // Two workstations deleting the same invoice at the same moment: one deletes it, the other
    // is told it is gone.
    void deleteRace() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        // The only firm-1 invoice dated today is invoice 4.
        const int recNo = registerRows(*db, RegisterKind::Issued, kToday, kToday, 1).value(0).recNo;
        QVERIFY(recNo > 0);
        // Both sides aim for the same instant 1500 ms ahead. The helper gets the moment as an
        // argument, and this side busy-waits until it arrives before calling deleteIssued.
        const qint64 at = QDateTime::currentMSecsSinceEpoch() + 1500;
        vt::Workstation other("helper_invoices", bases,
                              {"delete", QString::number(recNo), QString::number(at)});
        while (QDateTime::currentMSecsSinceEpoch() < at)
            QThread::msleep(1);
        // refusalOf returns the refusal text, or an empty string when deleteIssued succeeded.
        // Exactly one side must succeed, and either way the record and its lines are gone.
        const QString mine = vt::refusalOf([&] { deleteIssued(*db, recNo); });
        const QString theirs = other.answer(60000);
        QVERIFY2((mine.isEmpty() && theirs == "gone") ||
                     (mine == regtext::kAlreadyDeleted && theirs == "deleted"),
                 qPrintable(mine + " / " + theirs));
        QVERIFY(!db->locate("OutFact", {{"RecNo", recNo}}));
        QCOMPARE(db->select("OpisOutFact", Where::eq({{"IDfact", recNo}})).size(), 0);
    }

    // The delete posting: each statement failing leaves everything as it was.
    void deleteSweep() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        vt::seedOwnFirms(*db);
        OutInvoice doc;
        doc.factNo = "5";
        doc.firmId = 1;
        doc.date = kToday;
        doc.client = {"Клиент ООД", "Варна", "Георги Георгиев", "987654321", "1234567890"};
        FactLine a, b;
        // The invoice has two lines, and a second invoice is kept, so a sweep that deleted too
        // much would show on the kept invoice's one line.
        a.stoka = "Едно";
        a.price = 10;
        b.stoka = "Друго";
        b.count = 2;
        b.price = 5;
        const int recNo = saveInvoice(*db, doc, {a, b}).recNo;
        const int kept = issue(*db, 1, "6", kToday, "Друг", 1, 1.0);
        // sweepFailures runs the delete with each statement failing in turn and returns how many
        // statements it saw. Once it is done, the delete has gone through: the invoice and both
        // lines are gone, and the kept invoice is whole.
        const int statements = vt::sweepFailures(*db, [&] { deleteIssued(*db, recNo); });
        QVERIFY(statements >= 2); // the lines, the invoice
        QVERIFY(!db->locate("OutFact", {{"RecNo", recNo}}));
        QCOMPARE(db->select("OpisOutFact", Where::eq({{"IDfact", recNo}})).size(), 0);
        QVERIFY(db->locate("OutFact", {{"RecNo", kept}}));
        QCOMPARE(db->select("OpisOutFact", Where::eq({{"IDfact", kept}})).size(), 1);
        // A second delete of the same record is refused with the same text another workstation
        // would get.
        QCOMPARE(vt::refusalOf([&] { deleteIssued(*db, recNo); }), regtext::kAlreadyDeleted);
        vt::verifyLedgers(*db);
    }

    // On the demo chain: this month's invoices of its own firm, the register's totals equal to
    // the sums of the listed rows, an invoice reprinted and one deleted from the register.
    void demoChain() {
        vt::TestBases bases(vt::currentBackend());
        // makeDemoChain returns an error text, so an empty string means the demo base was built.
        const QString demo = vt::makeDemoChain(bases);
        QVERIFY2(demo.isEmpty(), qPrintable(demo));
        auto db = bases.open();
        // The clock is set before the window is built, so its default period is 01.12–11.12, the
        // same as the month parameters below for firm 1.
        core::Clock::setFixed(QDateTime(QDate(2026, 12, 11), QTime(18, 0)));
        kit::AppContext ctx = context(*db);
        TsprOutF w(ctx);
        const QVariantList month{QDate(2026, 12, 1), QDate(2026, 12, 11), 1};
        const int count =
            db->scalar("select count(*) from {OutFact} where {Date} >= ? and {Date} <= ? and {FirmID} = ?",
                       month)
                .toInt();
        QVERIFY(count > 0);
        QCOMPARE(w.grid()->rowCount(), count);
        const QStringList shown = gridNumbers(w.grid());
        QStringList newestFirst = shown;
        // Issued numbers are zero-padded, so descending string order is descending number order.
        // Matching the newest-first display shows that the numbers rise with the dates.
        std::sort(newestFirst.begin(), newestFirst.end(), std::greater<>());
        QCOMPARE(shown, newestFirst); // the numbers follow the dates

        QTemporaryDir dir;
        kit::ScriptedResponder answers;
        answers.pushText(dir.filePath("register.pdf"));
        w.printButton()->click();
        const QString sums = lineWith(vt::pdfText(dir.filePath("register.pdf")), "Общо");
        // Each total is the database's column sum over the same period and firm, formatted with
        // core::fmt::money the way the print formats it.
        const auto sumOf = [&](const char* field) {
            return core::fmt::money(
                db->scalar(
                      QStringLiteral("select sum({%1}) from {OutFact} where {Date} >= ? and {Date} <= ? and "
                                     "{FirmID} = ?")
                          .arg(QString::fromLatin1(field)),
                      month)
                    .toDouble());
        };
        QCOMPARE(sums, "Общо " + sumOf("NoDDS") + ' ' + sumOf("DDS") + ' ' + sumOf("Stojost"));

        // The first displayed row is the newest invoice. Its reprint needs only a place, since the
        // payment stays cash.
        QVERIFY(w.grid()->selectRow(w.grid()->rowsInDisplayOrder().first()));
        w.btnReprintClick();
        w.box("edPlace")->setText("София");
        printTo(dir.filePath("again.pdf"));
        w.btnPrintFactClick();
        // The one answer seen is the register preview from earlier; the reprint added no refusal.
        QVERIFY(answers.seen().size() == 1); // the preview only: no refusal
        const QString again = vt::pdfText(dir.filePath("again.pdf"));
        QCOMPARE(pages(again), 2);
        QVERIFY(again.contains("№ " + shown.first()));

        // The selection still holds the reprinted invoice, so that is the one deleted with Yes.
        // The grid then shows one row less.
        const int recNo = w.currentRecNo();
        answers.pushButton(kit::Button::Yes);
        w.btnDeleteClick();
        QCOMPARE(w.grid()->rowCount(), count - 1);
        QVERIFY(!db->locate("OutFact", {{"RecNo", recNo}}));
        QCOMPARE(db->scalar("select count(*) from {OpisOutFact} where {IDfact} = ?", {recNo}).toInt(), 0);
        vt::verifyLedgers(*db);

        // The received register counts the InFact rows of the same period and firm, and the demo
        // must have some.
        TsprInpFact in(ctx);
        QCOMPARE(
            in.grid()->rowCount(),
            db->scalar("select count(*) from {InFact} where {Date} >= ? and {Date} <= ? and {FirmID} = ?",
                       month)
                .toInt());
        QVERIFY(in.grid()->rowCount() > 0);
    }

    // From the main menu: both registers open; without own firms the registers are refused.
    void fromMenu() {
        vt::TestBases bases(vt::currentBackend());
        seed(*bases.open());
        auto w = st::openMain(bases);
        QVERIFY(w);
        // The scanner port is closed while a register is open.
        QStringList opened;
        // The hooks record when the scanner port is closed and reopened, so each register must sit
        // between a "close" and a "reopen".
        w->views().commands().setScannerHooks(
            {.close = [&] { opened << "close"; }, .reopen = [&](bool) { opened << "reopen"; }});
        // These handlers run when a register window of that type opens from the menu. They record
        // its title and check the seed's row counts for this month and firm 1: three issued, four
        // received.
        dialogs().on<TsprOutF>([&](TsprOutF& r) {
            opened << r.windowTitle();
            QCOMPARE(r.grid()->rowCount(), 3);
        });
        dialogs().on<TsprInpFact>([&](TsprInpFact& r) {
            opened << r.windowTitle();
            QCOMPARE(r.grid()->rowCount(), 4);
        });
        QVERIFY(w->views().commands().run("mnSprIzdFact"));
        QVERIFY(w->views().commands().run("mnSprInpFact"));
        QCOMPARE(opened, (QStringList{"close", "Справка за издадените фактури", "reopen", "close",
                                      "Справка за  получените фактури ", "reopen"}));
        // The main window on the seeded base is destroyed before a second one is opened on an
        // empty base.
        w.reset();

        vt::TestBases empty(vt::currentBackend());
        auto main = st::openMain(empty);
        QVERIFY(main);
        kit::ScriptedResponder answers;
        // On a base with no own firms, both commands return false and show the warning instead of
        // a register.
        for (const char* command : {"mnSprIzdFact", "mnSprInpFact"}) {
            answers.clear();
            QVERIFY(!main->views().commands().run(command));
            QCOMPARE(answers.last().title, QStringLiteral("Внимание"));
            QCOMPARE(answers.last().text, QStringLiteral("Няма въведени собствени фирми!"));
            QCOMPARE(answers.last().icon, kit::Icon::Warning);
        }
    }
};

VELORA_TEST_MAIN(TestRegisters)
#include "tst_registers.moc"
