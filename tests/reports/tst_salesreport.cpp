// The sales report: its criteria in words, its search on both backends (hostile texts
// included), and the window reached from the main menu with its search, its refusals, the
// cancellation of a line, print and export.
#include "../sales/salesfixture.h"
#include "core/clock.h"
#include "kit/grid/grid.h"
#include "kit/grid/gridformat.h"
#include "kit/messages.h"
#include "kit/periodbar.h"
#include "reports/salesreport.h"
#include "reports/ui/salesreportwindow.h"
#include "sales/cancellation.h"
#include "sales/closing.h"
#include "shell/maincommands.h"
#include "shell/mainviews.h"
#include "shell/shellfixture.h"
#include "support/pdftext.h"
#include "support/testenv.h"
#include "support/xlsxread.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

using namespace reports;
using store::Database;

namespace {

// Init fixes the clock at 11:00 on this day, and ranges that end on it are inclusive. For example,
// "this month" below ends here and still takes sales 5 and 7, both dated 10.12.2026.
const QDate kToday(2026, 12, 10);

// Two articles, the brands "D'LINK" and "ВЕГА", models whose names hold LIKE's wildcards, a
// dealer, and seven sold lines over two months.
//   id  date        model    serial     dealer
//   1   01.12.2026  A%B_C    SN-0001    1
//   2   05.12.2026  AXBYC    -          -
//   3   09.12.2026  ZZZ      zz-777     1
//   4   20.11.2026  ZZZ      -          -
//   5   10.12.2026  AxByC    -          -
//   6   30.11.2026  Q\Q      -          -
//   7   10.12.2026  ZZZ      -          1
void seed(Database& db) {
    // The model rows below refer to these articles and brands as 1 and 2, so they depend on insert
    // order giving those IDs.
    db.insert("Art", {{"Artikul", "Рутери"}});
    db.insert("Art", {{"Artikul", "Телефони"}});
    db.insert("Marka", {{"Marka", "D'LINK"}});
    db.insert("Marka", {{"Marka", "ВЕГА"}});
    // The five models take the IDs 1 to 5 in this order, and the sold lines refer to them by those
    // numbers. The C++ literal "Q\\Q" holds a single backslash.
    const struct {
        int art, brand;
        const char* model;
    } models[] = {{1, 1, "A%B_C"}, {1, 1, "AXBYC"}, {2, 2, "ZZZ"}, {1, 1, "AxByC"}, {1, 1, "Q\\Q"}};
    // Every model gets currency 1 and the note "инфо". The search test later reads these back
    // through the joined columns "Val" as BGN and "Info".
    for (const auto& m : models)
        db.insert("Model", {{"IDart", m.art},
                            {"IDmarka", m.brand},
                            {"Model", m.model},
                            {"Active", true},
                            {"ValID", 1},
                            {"Note", "инфо"}});
    // The dealer's name holds an apostrophe so that quoted text also reaches the search joins.
    // Every sale carries IdLclient 1, which is why "LClient" reads "Мария".
    db.insert("Dealers", {{"ID", 1}, {"Name", "Дилър'1"}, {"MOL", "Иван"}, {"Adres", "София"}});
    db.insert("LClients", {{"ID", 1}, {"Name", "Мария"}});
    // Sales take the IDs 1 to 7 in this order, matching the table above. A dealer of 0 is stored
    // as a null clientID, so only sales 1, 3 and 7 belong to dealer 1.
    const struct {
        QDate date;
        int model;
        const char* serial;
        int dealer;
    } sold[] = {{{2026, 12, 1}, 1, "SN-0001", 1}, {{2026, 12, 5}, 2, "", 0},  {{2026, 12, 9}, 3, "zz-777", 1},
                {{2026, 11, 20}, 3, "", 0},       {{2026, 12, 10}, 4, "", 0}, {{2026, 11, 30}, 5, "", 0},
                {{2026, 12, 10}, 3, "", 1}};
    for (const auto& s : sold)
        db.insert("Sales", {{"IDModel", s.model},
                            {"Price", 10.0},
                            {"ValuteID", 1},
                            {"count", 1},
                            {"Sum", 10.0},
                            {"Data", s.date},
                            {"ShopID", 1},
                            {"SerNo", s.serial},
                            {"clientID", s.dealer ? QVariant(s.dealer) : QVariant()},
                            {"UserID", 1},
                            {"IdLclient", 1},
                            {"Payed", true}});
}

// Sorting the IDSales values makes each comparison independent of the row order either backend
// returns.
QList<int> ids(const Database::ValueRows& r) {
    QList<int> out;
    const int c = r.column("IDSales");
    for (const QVariantList& row : r.rows)
        out << row.value(c).toInt();
    std::sort(out.begin(), out.end());
    return out;
}

// Scans the visible top-level widgets for one of type W with the given object name. It returns
// nullptr when none matches, and the caller's QVERIFY then reports that.
template <class W> W* findTop(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<W*>(w); t && t->isVisible() && t->objectName() == name) return t;
    return nullptr;
}

} // namespace

class TestSalesReport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Global data rows make Qt run every test function once per backend row added here.
    void initTestCase_data() { vt::addBackendRows(); }
    void init() { core::Clock::setFixed(QDateTime(kToday, QTime(11, 0))); }
    // Resetting after each test keeps the fixed time from leaking into later tests.
    void cleanup() { core::Clock::reset(); }

    // The description line: first and later forms, and a serial that overrides the rest.
    void description_data() {
        QTest::addColumn<SalesCriteria>("criteria");
        QTest::addColumn<QString>("line");
        // Only the names of these choices appear in the text, and describe never reads a database.
        // So the dealer ID 3 needs no row.
        const Choice art{1, "Рутери"}, brand{2, "D'LINK"}, dealer{3, "Дилър"};
        QTest::newRow("period") << SalesCriteria{.from = {2026, 12, 1}, .to = kToday}
                                << "Период от \"01.12.2026\" до \"10.12.2026\"";
        // With no start date the line names only the end date, and the period flag is left at its
        // default.
        QTest::newRow("end date only") << SalesCriteria{.to = kToday} << "до дата \"10.12.2026\"";
        // With the period unticked the start date is dropped. The first phrase starts with a
        // capital, and each later one is lowercase and joined by " и ".
        QTest::newRow("no period, article first")
            << SalesCriteria{.period = false, .from = {2026, 12, 1}, .article = art, .brand = brand}
            << "Артикул=\"Рутери\" и марка=\"D'LINK\"";
        QTest::newRow("every choice after a date")
            << SalesCriteria{.from = {2026, 12, 1},
                             .article = art,
                             .brand = brand,
                             .model = "AX",
                             .dealer = dealer}
            << "Период от \"01.12.2026\" и артикул=\"Рутери\" и марка=\"D'LINK\" и модел съдържа \"AX\" и "
               "дилър=\"Дилър\"";
        QTest::newRow("model first") << SalesCriteria{.period = false, .model = "AXB"}
                                     << "Модел съдържа \"AXB\"";
        QTest::newRow("dealer first")
            << SalesCriteria{.period = false, .dealer = dealer} << "Дилър=\"Дилър\"";
        // A serial drops the article and the model but keeps the period text.
        QTest::newRow("serial overrides")
            << SalesCriteria{.to = kToday, .article = art, .model = "AXB", .serial = "SN-1"}
            << "до дата \"10.12.2026\" и сериен номер съдържа \"SN-1\"";
        QTest::newRow("serial first") << SalesCriteria{.period = false, .brand = brand, .serial = "SN-1"}
                                      << "Сериен номер съдържа \"SN-1\"";
    }
    void description() {
        QFETCH(SalesCriteria, criteria);
        QFETCH(QString, line);
        QCOMPARE(describe(criteria), line);
    }

    void refusals() {
        // Trimming comes first, so " AB " counts as two characters. In these cases a
        // three-character model passes while the three-character serial "SN1" is refused and the
        // four-character "SN-1" passes.
        QCOMPARE(criteriaRefusal(trimmed({.model = " AB "})), std::optional(salestext::kModelTooShort));
        QCOMPARE(criteriaRefusal(trimmed({.serial = "SN1 "})), std::optional(salestext::kSerialTooShort));
        QVERIFY(!criteriaRefusal(trimmed({.model = "ABC", .serial = "SN-1"})));
    }

    // The search on both backends: periods, choices by ID, wildcards and quotes as plain
    // characters, letters A-Z without regard to case.
    void search_data() {
        QTest::addColumn<SalesCriteria>("criteria");
        QTest::addColumn<QList<int>>("expected");
        // Sales 4 (20.11) and 6 (30.11) fall before the start. Sales 5 and 7 are dated on the end
        // day and are kept.
        QTest::newRow("this month") << SalesCriteria{.from = {2026, 12, 1}, .to = kToday}
                                    << QList<int>{1, 2, 3, 5, 7};
        // The end day 30.11 is inclusive, which takes in sale 6.
        QTest::newRow("end date only") << SalesCriteria{.to = {2026, 11, 30}} << QList<int>{4, 6};
        QTest::newRow("start date only") << SalesCriteria{.from = {2026, 12, 9}} << QList<int>{3, 5, 7};
        // With the period unticked, the start date kToday is ignored and all seven sales come
        // back.
        QTest::newRow("period unticked")
            << SalesCriteria{.period = false, .from = kToday} << QList<int>{1, 2, 3, 4, 5, 6, 7};
        // Brand 1 owns models 1, 2, 4 and 5, which are sold in sales 1, 2, 5 and 6. The apostrophe
        // in the name plays no part, since the match is by ID.
        QTest::newRow("brand with apostrophe")
            << SalesCriteria{.period = false, .brand = {1, "D'LINK"}} << QList<int>{1, 2, 5, 6};
        // Article 2 has only model 3 (sales 3, 4, 7), and dealer 1 has sales 1, 3, 7. The result
        // is where the two meet.
        QTest::newRow("article and dealer")
            << SalesCriteria{.period = false, .article = {2, "Телефони"}, .dealer = {1, "Дилър'1"}}
            << QList<int>{3, 7};
        // Read as a LIKE wildcard, "A%B" would also take AXBYC and AxByC. Taken literally, it
        // matches only A%B_C.
        QTest::newRow("percent is a percent")
            << SalesCriteria{.period = false, .model = "A%B"} << QList<int>{1};
        // Read as a wildcard, "_" would also match the Y in AXBYC. Taken literally, only A%B_C has
        // "B_C".
        QTest::newRow("underscore is an underscore")
            << SalesCriteria{.period = false, .model = "B_C"} << QList<int>{1};
        QTest::newRow("backslash") << SalesCriteria{.period = false, .model = "Q\\Q"} << QList<int>{6};
        // Lowercase "axb" matches both AXBYC and AxByC, but not A%B_C.
        QTest::newRow("letters without case")
            << SalesCriteria{.period = false, .model = "axb"} << QList<int>{2, 5};
        QTest::newRow("quote matches nothing")
            << SalesCriteria{.period = false, .model = "' or ''='"} << QList<int>{};
        // "ZZ-7" matches the serial zz-777 without regard to case. Article 1 and model "AXB" would
        // each exclude sale 3, so getting it back shows they are ignored.
        QTest::newRow("serial ignores the rest")
            << SalesCriteria{.period = false, .article = {1, "Рутери"}, .model = "AXB", .serial = "ZZ-7"}
            << QList<int>{3};
        // SN-0001 belongs to sale 1, dated 01.12, which is before the start 02.12. So the period
        // still applies alongside a serial.
        QTest::newRow("serial and period")
            << SalesCriteria{.from = {2026, 12, 2}, .serial = "SN-0"} << QList<int>{};
    }
    void search() {
        QFETCH(SalesCriteria, criteria);
        QFETCH(QList<int>, expected);
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        const auto rows = searchSales(*db, criteria);
        QCOMPARE(ids(rows), expected);
        // An empty result has no first row whose joined names could be checked.
        if (expected.isEmpty()) return;
        // The names beside the row's fields.
        const QVariantList& first = rows.rows.first();
        QVERIFY(!first.value(rows.column("Artikul")).toString().isEmpty());
        QCOMPARE(first.value(rows.column("Val")).toString(), QStringLiteral("BGN"));
        QCOMPARE(first.value(rows.column("LClient")).toString(), QStringLiteral("Мария"));
        QCOMPARE(first.value(rows.column("Info")).toString(), QStringLiteral("инфо"));
    }

    // From the main menu: the criteria panel first, a refusal, the search with its
    // description, the clerk and client of a line, the cancel rule, cancelling a line, and
    // print and export.
    void windowFromMenu() {
        vt::TestBases bases(vt::currentBackend());
        {
            // This handle lives only inside the block, so seeding is finished before openMain
            // opens the bases.
            auto db = bases.open();
            vt::seedSales(*db, {2026, 12, 1});
            // Clerk 1 is the UserID of every line here, and lblUser shows this name for a selected
            // line.
            db->insert("clerks", {{"ID", 1}, {"Name", "Администратор"}, {"Active", true}, {"Prefs", 0}});
            // Closing this sale writes two lines, which take IDSales 1 and 2. The second carries
            // the serial SN-1. The old line inserted next takes ID 3.
            sales::Sale sale{.shopId = 1,
                             .date = {2026, 12, 1},
                             .userId = 1,
                             .lines = {vt::saleLine(2, 1, 7.0, 1), vt::saleLine(3, 1, 60.0, 1, "SN-1")}};
            sale.lines.first().idLClient = 0;
            QVERIFY_THROWS_NO_EXCEPTION(sales::closeSale(*db, sale));
            // An old line without a serial: it cannot be cancelled.
            db->insert("Sales", {{"IDModel", 1},
                                 {"Price", 20.0},
                                 {"ValuteID", 2},
                                 {"count", 1},
                                 {"Sum", 20.0},
                                 {"Data", QDate(2026, 9, 1)},
                                 {"ShopID", 1},
                                 {"UserID", 1},
                                 {"Payed", true}});
        }
        auto main = st::openMain(bases);
        QVERIFY(main);
        kit::ScriptedResponder answers;
        QTemporaryDir out;
        bool ran = false;
        // The timer fires only once an event loop runs, which is while the window opened by the
        // command at the end is showing. The flag ran proves the checks took place.
        QTimer::singleShot(0, this, [&] {
            auto* w = findTop<TsprSales>("TsprSales");
            QVERIFY(w);
            ran = true;
            // A failed check leaves the lambda early: the window still closes.
            const auto closeWindow = qScopeGuard([w] {
                if (w->isVisible()) w->close();
            });
            auto* search = w->findChild<QPushButton*>("btnSearch");
            auto* model = w->findChild<QLineEdit*>("edModel");
            auto* cancel = w->findChild<QPushButton*>("btnCancelSale");
            QVERIFY(w->isCriteriaShown());
            QCOMPARE(w->findChild<QCheckBox*>("chkPeriod")->isChecked(), true);
            QCOMPARE(w->findChild<kit::PeriodBar*>("period")->from(), QDate(2026, 12, 1));
            // Item 0 of the brand list is the no-choice entry rather than a brand.
            QCOMPARE(w->findChild<QComboBox*>("cbMarka")->itemText(0), salestext::kNoChoice);

            // After trimming, "B " is one character. The click is refused with the too-short
            // message, and the criteria panel stays.
            model->setText("B ");
            search->click();
            QCOMPARE(answers.last().text, salestext::kModelTooShort);
            QCOMPARE(answers.last().title, QStringLiteral("Съобщение"));
            QVERIFY(w->isCriteriaShown());

            // The whole time: three lines in two date groups, collapsed.
            model->clear();
            w->findChild<QCheckBox*>("chkPeriod")->setChecked(false);
            search->click();
            QVERIFY(!w->isCriteriaShown());
            // The three lines are the two from the closed sale and the old line from September.
            // With no criteria set, the description is empty.
            QCOMPARE(w->grid()->rowCount(), 3);
            QCOMPARE(w->description(), QString());
            QVERIFY(!w->grid()->isColumnShown("Data"));
            {
                // The grid holds what the report's statement reads, value for value.
                auto db = bases.open();
                // Criteria built with no values must read as many rows as the window shows. Each
                // grid column must then exist in that result and equal its value once normalised
                // for the column's type.
                const Database::ValueRows read = searchSales(*db, {});
                QCOMPARE(int(read.rows.size()), w->grid()->rowCount());
                for (const QVariantList& row : read.rows) {
                    const int r = w->grid()->findRow({row.at(read.column("IDSales"))});
                    QVERIFY(r >= 0);
                    for (const kit::GridColumn& col : w->grid()->columns()) {
                        const int c = read.column(col.field);
                        QVERIFY2(c >= 0, qPrintable(col.field));
                        QCOMPARE(w->grid()->value(r, col.field),
                                 kit::gridfmt::normalise(row.at(c), col.type));
                    }
                }
            }

            // The groups are collapsed: a date group line is no sale, even when its first
            // sale could be cancelled, and shows no clerk.
            QVERIFY(w->grid()->isGroupCurrent());
            QTest::keyClick(w->grid()->view(), Qt::Key_Down);
            QVERIFY(w->grid()->isGroupCurrent());
            QCOMPARE(w->grid()->value(w->grid()->rowAtCurrent(), "Data").toDate(), QDate(2026, 12, 1));
            QVERIFY(!cancel->isEnabled());
            QCOMPARE(w->findChild<QLabel*>("lblUser")->text(), QString());
            const qsizetype asked = answers.seen().size();
            w->btnCancelSaleClick();
            QCOMPARE(answers.seen().size(), asked);
            QCOMPARE(w->grid()->rowCount(), 3);

            // The old line without a serial cannot be cancelled; the new ones can.
            const int old = w->grid()->findRow({3});
            QVERIFY(old >= 0);
            w->grid()->selectRow(old);
            QVERIFY(!cancel->isEnabled());
            const int serialRow = w->grid()->findRow({2});
            w->grid()->selectRow(serialRow);
            QVERIFY(cancel->isEnabled());
            QCOMPARE(w->findChild<QLabel*>("lblUser")->text(), QStringLiteral("Администратор"));

            // Cancelling: the question (No keeps the line, and Enter answers No), then Yes and
            // the report of it.
            answers.pushButton(kit::Button::No);
            cancel->click();
            QCOMPARE(answers.last().title, sales::canceltext::kAskCaption);
            QCOMPARE(answers.last().defaultButton, kit::Button::No);
            QCOMPARE(w->grid()->rowCount(), 3);
            // Yes removes the line from the grid, and the report that follows mentions the serial.
            answers.pushButton(kit::Button::Yes);
            cancel->click();
            QVERIFY(answers.last().text.contains(sales::canceltext::kSerialLine));
            QCOMPARE(w->grid()->rowCount(), 2);

            // Export and print of what is shown.
            answers.pushText(out.filePath("sales.xlsx"));
            // The export asks for a file through saveFile with the suggested name. The queued
            // answer sends it into the temporary directory.
            w->exportButton()->click();
            QCOMPARE(answers.last().kind, QStringLiteral("saveFile"));
            QCOMPARE(answers.last().text, QStringLiteral("spravka_prodazhbi.xlsx"));
            const vt::XlsxSheet sheet = vt::readXlsx(out.filePath("sales.xlsx"));
            QVERIFY(sheet.ok);
            // The print takes the groups as they are open.
            w->grid()->expandAll();
            answers.pushText(out.filePath("sales.pdf"));
            w->printButton()->click();
            const QString pdf = vt::pdfText(out.filePath("sales.pdf"));
            QVERIFY2(pdf.contains("Продажби"), qPrintable(pdf));
            QVERIFY(pdf.contains("B2"));
            // Exiting closes the window, which lets the menu command return.
            w->exitButton()->click();
        });
        QVERIFY(main->views().commands().run("mnSprSales"));
        QVERIFY(ran);
        auto db = bases.open();
        // Back in the base after the window closes: the cancelled sale row is gone, leaving two
        // rows, and SN-1 is found in Serials.
        QCOMPARE(db->select("Sales").size(), 2);
        QVERIFY(db->locate("Serials", {{"SerNo", "SN-1"}}));
    }
};

VELORA_TEST_MAIN(TestSalesReport)
#include "tst_salesreport.moc"
