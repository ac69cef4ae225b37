/*
 * Tests the expense and income entry window TRazhForm once per backend row, with the clock fixed
 * at kNow so the default period and the date boxes are predictable. Each test builds a Fixture
 * that seeds shops, a clerk and an AppContext. It then drives the window through its click methods
 * and checks the widgets, the database rows and the messages kit::ScriptedResponder records. The
 * responder also answers the window's file prompts with paths queued by pushText. init and cleanup
 * fix and reset the clock around every test, so no test sees another's time.
 */
#include "core/clock.h"
#include "finance/books.h"
#include "finance/ledgercheck.h"
#include "finance/ui/razhform.h"
#include "kit/grid/grid.h"
#include "kit/help.h"
#include "kit/messages.h"
#include "kit/periodbar.h"
#include "support/pdftext.h"
#include "support/testenv.h"
#include "support/xlsxread.h"
#include "windowtexts.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>

using namespace finance;
using ft::groupTexts;
using ft::items;
using ft::notesShown;

namespace {

// Every test runs at this instant, so the month-so-far period is 2026-03-01 to 2026-03-10, and the
// print headers below read "От 01.03.2026 до 10.03.2026".
const QDateTime kNow(QDate(2026, 3, 10), QTime(10, 15, 30));
const QDate kToday = kNow.date();

// Shops 2 "Варна", 3 "Пловдив", 5 "Русе" (away) and 4 "Бургас" (closed) beside the
// warehouse; one clerk.
struct Fixture {
    // Each Fixture opens a fresh database for the backend under test. A shopFilter of 0 leaves the
    // session unbound; typeFromEntry passes 2 and then sees only "Варна" in the entry's shop box.
    explicit Fixture(const QString& backend, int shopFilter = 0) : bases(backend), db(bases.open()) {
        db->insert("Shops", {{"ID", 2}, {"Name", "Варна"}, {"Active", true}, {"Away", false}});
        db->insert("Shops", {{"ID", 3}, {"Name", "Пловдив"}, {"Active", true}});
        // Shop 4 is inactive, so entries() finds it in neither the filter list nor the entry list.
        db->insert("Shops", {{"ID", 4}, {"Name", "Бургас"}, {"Active", false}});
        // Shop 5 is active but away: entries() sees it in the filter box and among the listed
        // rows, but not in the entry panel's shop box.
        db->insert("Shops", {{"ID", 5}, {"Name", "Русе"}, {"Active", true}, {"Away", true}});
        // Clerk 7 is the session user; entries() checks ClerkID 7 and exportAndPrint finds his
        // name in the print.
        db->insert("clerks", {{"ID", 7}, {"Name", "Иван Петров"}, {"Active", true}});
        ctx.db = db.get();
        ctx.session.userId = 7;
        ctx.session.shopFilter = shopFilter;
        // The stub counts each call and always returns true. modes() asserts a call on opening,
        // and entries() asserts another on save.
        ctx.checkPath = [this] {
            ++pathChecks;
            return true;
        };
    }
    // Stores a type under the book through saveType, passing 0 as its third argument, and returns
    // the stored typeId so tests can compare TypeID columns.
    int type(Book book, const char* name) { return saveType(*db, book, 0, QString::fromUtf8(name)).typeId; }
    // Posts a row straight into the book without the window, always for clerk 7, so that a window
    // opened afterwards must load it.
    void entry(Book book, int type, int shop, const QDate& date, double sum, const char* note) {
        postBookEntry(*db, {.book = book,
                            .date = date,
                            .shopId = shop,
                            .typeId = type,
                            .amount = sum,
                            .note = QString::fromUtf8(note),
                            .clerkId = 7});
    }
    // bases is declared before db because db's initializer calls bases.open(), and members
    // initialize in declaration order.
    vt::TestBases bases;
    std::unique_ptr<store::Database> db;
    // ctx.db is a raw pointer to db, so a window built on ctx must not outlive its Fixture.
    kit::AppContext ctx;
    int pathChecks = 0;
};

// findText gives -1 for an absent text, and setCurrentIndex(-1) clears the box instead of failing.
void choose(QComboBox* box, const QString& text) {
    box->setCurrentIndex(box->findText(text));
}

} // namespace

class TestRazhForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Adds one data row per backend, so every test below runs once for each backend.
    void initTestCase_data() { vt::addBackendRows(); }
    // The clock is fixed before each test and reset in cleanup, so the month-so-far period always
    // starts on 2026-03-01.
    void init() { core::Clock::setFixed(kNow); }
    void cleanup() { core::Clock::reset(); }

    // The texts of each mode; no record without a type; the period is the month so far.
    void modes_data() {
        QTest::addColumn<int>("book");
        // The seven texts go in the order named in the trailing comment; modes() indexes them as
        // texts[0] to texts[6].
        QTest::addColumn<QStringList>(
            "texts"); // caption, entry title, types title, entry, types, label, help
        QTest::newRow("expenses") << int(Book::Expenses)
                                  << QStringList{"Въвеждане на разходи",
                                                 "Въвеждане на нов разход",
                                                 "Видове разходи",
                                                 "Нов разход",
                                                 "Нов вид разход",
                                                 "Вид на разхода       (Crtl+Ins - нов вид)",
                                                 "razhodi"};
        QTest::newRow("income") << int(Book::Income)
                                << QStringList{"Въвеждане на приходи",
                                               "Въвеждане на нов приход",
                                               "Видове приходи",
                                               "Нов приход",
                                               "Нов вид приход",
                                               "Вид на прихода       (Crtl+Ins - нов вид)",
                                               "prihodi"};
    }
    // Opens an empty book of either kind and checks the captions, the help topic, the default
    // period, the hidden Id column and the grid's context menu.
    void modes() {
        QFETCH(int, book);
        QFETCH(QStringList, texts);
        Fixture f(vt::currentBackend());
        TRazhForm w(f.ctx, Book(book));
        QCOMPARE(w.windowTitle(), texts[0]);
        QCOMPARE(w.entryPanel()->findChild<QLabel*>("lblPanelTitle")->text(), texts[1]);
        QCOMPARE(w.typesPanel()->findChild<QLabel*>("lblPanelTitle")->text(), texts[2]);
        // The grid's type column takes the same caption as the types panel title.
        QCOMPARE(w.grid()->columns()[w.grid()->columnIndex("Typ")].caption, texts[2]);
        QCOMPARE(w.entryButton()->text(), texts[3]);
        QCOMPARE(w.typesButton()->text(), texts[4]);
        bool labelFound = false;
        // The type label is found by its text among all the entry panel's labels.
        for (const QLabel* l : w.entryPanel()->findChildren<QLabel*>())
            labelFound |= l->text() == texts[5];
        QVERIFY(labelFound);
        // F1 opens help for the window, and kit::Help::lastTopic records the topic asked for.
        QTest::keyClick(&w, Qt::Key_F1);
        QCOMPARE(kit::Help::lastTopic(), texts[6]);
        // No type exists yet, so a new record cannot be started.
        QVERIFY(!w.entryButton()->isEnabled());
        QCOMPARE(w.period()->from(), QDate(2026, 3, 1));
        QCOMPARE(w.period()->to(), kToday);
        QCOMPARE(w.dateBox()->date(), kToday);
        // "Търсене" stays disabled until a period date is edited, as entries() shows when it
        // enables after the dates change.
        QVERIFY(!w.searchButton()->isEnabled());
        QVERIFY(f.pathChecks >= 1);
        QVERIFY(!w.grid()->isColumnVisible("Id"));
        // The shortcut's signal is emitted directly rather than by pressing its key; it reveals
        // the Id column, which is hidden by default.
        Q_EMIT w.findChild<QShortcut*>("scShowId")->activated();
        QVERIFY(w.grid()->isColumnVisible("Id"));
        QStringList menu;
        for (const QAction* a : w.grid()->contextMenu()->actions())
            if (!a->isSeparator()) menu << a->text();
        QCOMPARE(menu, (QStringList{"Разгъване сeлекция", "Свиване селекция", "Пълно разгъване",
                                    "Пълно свиване", "Експорт в HTML", "Експорт в Excel"}));
    }

    // The types panel: a blank name is not stored and says nothing; a new name is stored
    // trimmed and allows records; a name taken shows the message and stays in editing; a
    // rename keeps the ID.
    void typesPanel() {
        Fixture f(vt::currentBackend());
        kit::ScriptedResponder answers;
        TRazhForm w(f.ctx, Book::Income);
        // With no types stored, opening the panel starts it in editing: only the name field and
        // save/cancel accept input, and the main grid is locked.
        w.btnTypesClick();
        QVERIFY(!w.typesPanel()->isHidden());
        QVERIFY(w.typeNameEdit()->isEnabled());
        QVERIFY(w.button("btnSaveType")->isEnabled() && w.button("btnCancelType")->isEnabled());
        QVERIFY(!w.button("btnNewType")->isEnabled() && !w.button("btnEditType")->isEnabled());
        QVERIFY(!w.button("btnExitTypes")->isEnabled() && !w.typesGrid()->isEnabled());
        QVERIFY(!w.grid()->isEnabled());
        // A name that trims to nothing is dropped without a message and nothing is counted in
        // TypePrihod.
        w.typeNameEdit()->setText("   ");
        w.btnSaveTypeClick();
        QVERIFY(answers.seen().isEmpty());
        QCOMPARE(f.db->aggregate("count", "TypePrihod", "ID").toInt(), 0);
        w.btnNewTypeClick();
        w.typeNameEdit()->setText(" Услуги ");
        w.btnSaveTypeClick();
        // The first type gets ID 1, and its name is stored without the surrounding blanks.
        QCOMPARE(typeName(*f.db, Book::Income, 1), QStringLiteral("Услуги"));
        QVERIFY(!w.typeNameEdit()->isEnabled());
        // isEnabledTo the toolbar checks only the button's own state, since the toolbar itself
        // stays disabled while the panel is open.
        QVERIFY(
            w.entryButton()->isEnabledTo(w.entryButton()->parentWidget())); // the toolbar waits for the panel
        w.btnNewTypeClick();
        w.typeNameEdit()->setText("Наем на витрина");
        w.btnSaveTypeClick();
        QCOMPARE(w.typesGrid()->rowCount(), 2);
        // After saving, the new type becomes the current row of the types grid.
        QCOMPARE(w.typesGrid()->currentValue("type").toString(), QStringLiteral("Наем на витрина"));
        w.btnNewTypeClick();
        // "Услуги" already exists, so saving shows a message and keeps the field in editing with
        // the name selected for correction.
        w.typeNameEdit()->setText("Услуги");
        w.btnSaveTypeClick();
        QCOMPARE(answers.last().text, QStringLiteral("Вече е въведен такъв вид разход"));
        QCOMPARE(answers.last().title, QStringLiteral("Съобщение"));
        QVERIFY(w.typeNameEdit()->isEnabled());
        QCOMPARE(w.typeNameEdit()->selectedText(), QStringLiteral("Услуги"));
        w.btnCancelTypeClick();
        QVERIFY(!w.typeNameEdit()->isEnabled());
        // Cancelling the duplicate leaves exactly the two stored types.
        QCOMPARE(f.db->aggregate("count", "TypePrihod", "ID").toInt(), 2);
        // Editing the row with key 1 loads its name, and saving a new name keeps ID 1.
        QVERIFY(w.typesGrid()->selectByKey({1}));
        w.btnEditTypeClick();
        QCOMPARE(w.typeNameEdit()->text(), QStringLiteral("Услуги"));
        w.typeNameEdit()->setText("Ремонти");
        w.btnSaveTypeClick();
        QCOMPARE(typeName(*f.db, Book::Income, 1), QStringLiteral("Ремонти"));
        // Leaving the panel hides it and unlocks the grid and the entry button.
        w.btnExitTypesClick();
        QVERIFY(w.typesPanel()->isHidden());
        QVERIFY(w.grid()->isEnabled() && w.entryButton()->isEnabled());
    }

    // A record: the checks and messages in their order; the book row with the chosen date
    // and the cash row with today's; away shops cannot be chosen, yet their rows show.
    void entries() {
        Fixture f(vt::currentBackend());
        // rent's ID is kept to compare the saved row's TypeID.
        const int rent = f.type(Book::Expenses, "Наем");
        f.type(Book::Expenses, "Заплати");
        f.entry(Book::Expenses, rent, 5, QDate(2026, 3, 1), 300, "Русе, март");
        // Dated 28 February, before the default March period, so the grid first shows only the 1
        // March row.
        f.entry(Book::Expenses, rent, 2, QDate(2026, 2, 28), 999, "февруари"); // before the period
        kit::ScriptedResponder answers;
        TRazhForm w(f.ctx, Book::Expenses);
        QCOMPARE(notesShown(w.grid()), QStringList{"Русе, март"});
        // The filter box lists the away shop "Русе" but not the closed "Бургас", with the
        // warehouse after the shops.
        QCOMPARE(items(w.shopBox()), (QStringList{"Варна", "Пловдив", "Русе", "Централен склад"}));
        w.btnNewClick();
        QVERIFY(!w.entryPanel()->isHidden());
        QVERIFY(!w.grid()->isEnabled());
        // A new record drops the away shop from the box, and it comes back once the panel closes.
        QCOMPARE(items(w.shopBox()), (QStringList{"Варна", "Пловдив", "Централен склад"}));
        QCOMPARE(items(w.typeBox()), (QStringList{"Заплати", "Наем"}));
        QCOMPARE(w.sumEdit()->text(), QStringLiteral("0.00"));
        // Saving checks the path again before it validates the fields.
        const int checksBefore = f.pathChecks;
        // Each save stops at the first failing check, in the order type, shop, amount; the default
        // 0.00 fails the amount check.
        w.btnSaveClick();
        QCOMPARE(answers.last().text, QStringLiteral("Въведете вида на разхода"));
        QCOMPARE(answers.last().title, QStringLiteral("Съобщение"));
        QVERIFY(f.pathChecks > checksBefore);
        choose(w.typeBox(), "Наем");
        w.btnSaveClick();
        QCOMPARE(answers.last().text, QStringLiteral("Изберете магазин"));
        choose(w.shopBox(), "Пловдив");
        w.btnSaveClick();
        QCOMPARE(answers.last().text, QStringLiteral("Въведете положително число"));
        w.sumEdit()->setText("80.4");
        w.noteEdit()->setText("за март");
        // The book row takes the chosen date, a week back, while the cash row below is dated
        // today.
        w.dateBox()->setDate(kToday.addDays(-7));
        // Enter in the panel records the entry ("Запис" is its default button).
        w.show();
        QTest::keyClick(w.noteEdit(), Qt::Key_Return);
        QVERIFY(w.entryPanel()->isHidden());
        QVERIFY(w.grid()->isEnabled());
        QCOMPARE(items(w.shopBox()), (QStringList{"Варна", "Пловдив", "Русе", "Централен склад"}));
        const auto book = f.db->select("Expenses", {}, {"Id"}).last();
        QCOMPARE(book.value("Date").toDate(), kToday.addDays(-7));
        QCOMPARE(book.value("ShopID").toInt(), 3);
        QCOMPARE(book.value("TypeID").toInt(), rent);
        QCOMPARE(book.value("ClerkID").toInt(), 7);
        const auto cash = f.db->select("Kasa", {}, {"Id"}).last();
        QCOMPARE(cash.value("Date").toDate(), kToday);
        // An expense is written as cash out; its note is "Разход за " followed by the type name.
        QCOMPARE(cash.value("OutSum").toDouble(), 80.4);
        QCOMPARE(cash.value("Note").toString(), QStringLiteral("Разход за Наем"));
        QCOMPARE(notesShown(w.grid()), (QStringList{"за март", "Русе, март"})); // Пловдив before Русе
        // The footer sums the listed rows: 80.40 + 300.00 = 380.40.
        QCOMPARE(w.grid()->footerText("Sum"), QStringLiteral("380.40"));
        // Rows are grouped by shop and then by type, and each group caption carries its own sum.
        QCOMPARE(groupTexts(w.grid()),
                 (QStringList{"За магазин: Пловдив (Сума: 80.40)", "Видове разходи: Наем (Сума: 80.40)",
                              "За магазин: Русе (Сума: 300.00)", "Видове разходи: Наем (Сума: 300.00)"}));
        // Both ends of the period count.
        w.period()->fromEdit()->setDate(QDate(2026, 2, 28));
        w.period()->toEdit()->setDate(QDate(2026, 3, 1));
        QVERIFY(w.searchButton()->isEnabled());
        w.btnSearchClick();
        QCOMPARE(notesShown(w.grid()).size(), 2);
        // The saved book and cash rows must leave the ledgers consistent.
        QVERIFY(checkLedgers(*f.db).ok());

        // Cancel discards the record.
        w.btnNewClick();
        w.sumEdit()->setText("5");
        w.btnCancelClick();
        QVERIFY(w.entryPanel()->isHidden());
        // Three rows remain: the two from the fixture and the saved one; the cancelled 5 was never
        // written.
        QCOMPARE(f.db->aggregate("count", "Expenses", "Id").toInt(), 3);
    }

    // Ctrl+Ins in the type box opens the types panel over the entry panel; leaving it gives
    // the record the type chosen there. A clerk bound to a shop sees only his shop.
    void typeFromEntry() {
        // The session is bound to shop 2, so the entry's shop box offers only "Варна".
        Fixture f(vt::currentBackend(), 2);
        f.type(Book::Income, "Услуги");
        kit::ScriptedResponder answers;
        TRazhForm w(f.ctx, Book::Income);
        w.show();
        w.btnNewClick();
        QCOMPARE(items(w.shopBox()), QStringList{"Варна"});
        w.typeBox()->setFocus();
        // Ctrl+Ins needs the shown window and focus in the type box to reach the box's shortcut.
        QTest::keyClick(w.typeBox(), Qt::Key_Insert, Qt::ControlModifier);
        QVERIFY(!w.typesPanel()->isHidden());
        // The entry panel stays disabled while the types panel is on top of it.
        QVERIFY(!w.entryPanel()->isEnabled());
        w.typeNameEdit()->setText("Наем на витрина");
        w.btnSaveTypeClick();
        w.btnExitTypesClick();
        QVERIFY(w.entryPanel()->isEnabled());
        // Leaving the types panel selects the type just saved in the record's type box.
        QCOMPARE(w.typeBox()->currentText(), QStringLiteral("Наем на витрина"));
        choose(w.shopBox(), "Варна");
        w.sumEdit()->setText("12");
        w.btnSaveClick();
        const auto cash = f.db->select("Kasa", {}, {"Id"}).last();
        QCOMPARE(cash.value("InSum").toDouble(), 12.0);
        // Income is written as cash in, with the note "Приход от " followed by the type name.
        QCOMPARE(cash.value("Note").toString(), QStringLiteral("Приход от Наем на витрина"));
        QCOMPARE(cash.value("ShopID").toInt(), 2);
    }

    // The bar leads with the types and a new record before the period and "Търсене"; the row
    // under it prints, exports and exits, and "Изход" accepts the window. The print heads with
    // the period of the rows shown, not the one the date boxes moved to since.
    void frame() {
        Fixture f(vt::currentBackend());
        f.entry(Book::Income, f.type(Book::Income, "Услуги"), 2, QDate(2026, 3, 2), 50, "услуга");
        kit::ScriptedResponder answers;
        TRazhForm w(f.ctx, Book::Income);
        // Lists a row's buttons by their text and other widgets by object name, skipping unnamed
        // ones; the period bar shows as "period".
        const auto shown = [](QWidget* row) {
            QStringList out;
            for (int i = 0; i < row->layout()->count(); ++i) {
                const QWidget* c = row->layout()->itemAt(i)->widget();
                if (const auto* b = qobject_cast<const QPushButton*>(c))
                    out << b->text();
                else if (c && !c->objectName().isEmpty())
                    out << c->objectName();
            }
            return out;
        };
        QCOMPARE(shown(w.typesButton()->parentWidget()),
                 (QStringList{"Нов вид приход", "Нов приход", "period", "Търсене"}));
        QCOMPARE(shown(w.button("btnPrint")->parentWidget()), (QStringList{"Печат", "Експорт", "Изход"}));
        // The accessor and the named button are the same object.
        QCOMPARE(w.searchButton(), w.button("btnSearch"));

        // Moves the start date without searching; the print must still head with the 1 March
        // period of the rows shown.
        w.period()->fromEdit()->setDate(QDate(2026, 3, 5));
        QTemporaryDir dir;
        const QString pdf = dir.filePath("print.pdf");
        // The queued path answers the print's file prompt, so the PDF can be read back.
        answers.pushText(pdf);
        w.btnPrintClick();
        const QString text = vt::pdfText(pdf);
        QVERIFY(text.contains(QStringLiteral("От 01.03.2026 до 10.03.2026")));
        QVERIFY(text.contains(QStringLiteral("услуга")));

        w.show();
        // "Изход" closes the window and accepts the dialog.
        w.button("btnExit")->click();
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Accepted));
    }

    // Export and print: nothing for an empty list; else an .xlsx with the groups, and the
    // print with its header lines.
    void exportAndPrint() {
        Fixture f(vt::currentBackend());
        kit::ScriptedResponder answers;
        {
            // With no rows, export and print show no prompt at all, so the responder records
            // nothing.
            TRazhForm empty(f.ctx, Book::Expenses);
            empty.btnExportClick();
            empty.btnPrintClick();
            QVERIFY(answers.seen().isEmpty());
        }
        f.entry(Book::Expenses, f.type(Book::Expenses, "Наем"), 2, QDate(2026, 3, 2), 1234.5, "наем");
        TRazhForm w(f.ctx, Book::Expenses);
        QTemporaryDir dir;
        const QString xlsx = dir.filePath("Razhodi.xlsx");
        // The responder records the save-file prompt and the suggested name "Razhodi.xlsx", and
        // answers with the queued path.
        answers.pushText(xlsx);
        w.grid()->contextMenu()->findChild<QAction*>("miExportExcel")->trigger();
        QCOMPARE(answers.last().kind, QStringLiteral("saveFile"));
        QCOMPARE(answers.last().text, QStringLiteral("Razhodi.xlsx"));
        const vt::XlsxSheet sheet = vt::readXlsx(xlsx);
        QVERIFY(sheet.ok);
        QStringList texts;
        for (const vt::XlsxCell& c : sheet.cells)
            texts << c.value;
        // Sums are written with a space between the thousands: 1234.5 becomes "1 234.50".
        QVERIFY(texts.contains("За магазин: Варна (Сума: 1 234.50)"));
        QVERIFY(texts.contains("наем"));
        const QString pdf = dir.filePath("print.pdf");
        answers.pushText(pdf);
        w.btnPrintClick();
        const QString text = vt::pdfText(pdf);
        // The print heads with the report title and the period, and it carries the amount and the
        // clerk's name.
        for (const char* s : {"Справка разходи", "От 01.03.2026 до 10.03.2026", "1 234.50", "Иван Петров"})
            QVERIFY2(text.contains(QString::fromUtf8(s)), s);
    }
};

VELORA_TEST_MAIN(TestRazhForm)
#include "tst_razhform.moc"
