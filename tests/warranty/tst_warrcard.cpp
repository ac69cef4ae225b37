/*
 * Drives the warranty card window TfrmWarrCard through whole sessions: opening it for a new sale,
 * asking for a start number, checking input, editing the goods grid, printing to PDF, template
 * errors and reprinting a stored card. A callback registered with dialogs().once receives the
 * window once it opens and plays the user's part. A kit::ScriptedResponder answers the prompts and
 * path questions in the order they were queued and records every dialog shown. openNew returns the
 * number stored, or 0 when nothing was stored. The printed PDF is read back as text to check what
 * went onto the card.
 */
#include "core/clock.h"
#include "kit/grid/grid.h"
#include "kit/messages.h"
#include "kit/scripteddialogs.h"
#include "support/pdftext.h"
#include "support/testenv.h"
#include "warranty/ui/warrcardwindow.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

using namespace warranty;
using warranty::ui::TfrmWarrCard;

namespace {

// A single static script shared by all tests; cleanup clears it so a callback left over from one
// test cannot act in the next.
kit::ScriptedDialogs& dialogs() {
    static kit::ScriptedDialogs script;
    return script;
}

// The day the clock is fixed to in init. Stored cards get this date even though the sale itself is
// dated 30 Jan.
const QDate kToday(2024, 1, 31);

// A chain with its own firm, a second shop and the sample template in the bases directory.
struct Fixture {
    // Members are initialised in declaration order, so bases must come before db, which is opened
    // from it.
    vt::TestBases bases{vt::currentBackend()};
    std::unique_ptr<store::Database> db = bases.open();
    kit::AppContext ctx;
    QTemporaryDir out;
    int varna = 0;

    // The MyInfo row is the firm whose name, address, BULSTAT, DNUM and MOL the printed card is
    // expected to show. withTemplate = false leaves the bases directory without a template, for
    // the template-error test.
    explicit Fixture(bool withTemplate = true) {
        ctx.db = db.get();
        ctx.basesDir = bases.basesDir();
        db->insert(QStringLiteral("MyInfo"),
                   {{QStringLiteral("ID"), 1},
                    {QStringLiteral("Name"), QStringLiteral("Орвани ООД")},
                    {QStringLiteral("BULSTAT"), QStringLiteral("123456789")},
                    {QStringLiteral("DNUM"), QStringLiteral("1234567890")},
                    {QStringLiteral("MOL"), QStringLiteral("Петър Петров")},
                    {QStringLiteral("Adres"), QStringLiteral("София, ул. Витоша 1")},
                    {QStringLiteral("Active"), true}});
        varna =
            db->insert(QStringLiteral("Shops"), {{QStringLiteral("Name"), QStringLiteral("Варна")}}).toInt();
        if (withTemplate)
            QFile::copy(QFINDTESTDATA("../../packaging/templates/warranty_card.rtf"),
                        bases.basesDir() + QStringLiteral("WARRANTY_CARD.RTF"));
    }
    // Output files go into a temporary directory that disappears with the fixture.
    QString pdf(const QString& name = QStringLiteral("card.pdf")) const { return out.filePath(name); }
    int rows() const { return db->scalar(QStringLiteral("select count(*) from {warranties}")).toInt(); }
};

// A sale of three lines: a television with a serial (count 1), four cables and one remote. The
// sale date 30 Jan is what the card prints, while the stored date comes from the clock.
TfrmWarrCard::NewCard saleCard(int shop = 1) {
    return {.shopId = shop,
            .shopName = QStringLiteral("Централен склад"),
            .date = QDate(2024, 1, 30),
            .lines = {saleLine(QStringLiteral("Телевизор Орион T-55"), QStringLiteral("SN-55"), 1),
                      saleLine(QStringLiteral("Кабел HDMI"), QString(), 4),
                      saleLine(QStringLiteral("Дистанционно"), QString(), 1)}};
}

// Fills the two required client fields through the line edits found by object name.
void fillClient(TfrmWarrCard& w, const QString& names = QStringLiteral("Иван Иванов"),
                const QString& address = QStringLiteral("Пловдив, ул. Гладстон 3")) {
    w.findChild<QLineEdit*>(QStringLiteral("edNames"))->setText(names);
    w.findChild<QLineEdit*>(QStringLiteral("edAddress"))->setText(address);
}

// Keeps only the message boxes from the recorded dialogs, leaving out other kinds such as the
// input prompts.
QStringList messages(const kit::ScriptedResponder& r) {
    QStringList out;
    for (const kit::DialogRecord& d : r.seen())
        if (d.kind == QLatin1String("message")) out << d.text;
    return out;
}

} // namespace

class TestWarrCard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { vt::addBackendRows(); }
    void init() { core::Clock::setFixed(QDateTime(kToday, QTime(10, 0))); }
    void cleanup() {
        core::Clock::reset();
        dialogs().clear();
    }

    void printsAndStoresTheCard();
    void startNumberIsAskedUntilGiven();
    void startNumberCancelledWritesNothing();
    void checks_data();
    void checks();
    void singlesDeleteAndPeriod();
    void tooManySingleUnits();
    void editedCellsKeepTheirBounds();
    void missingOrBrokenTemplateKeepsTheRows_data();
    void missingOrBrokenTemplateKeepsTheRows();
    void reprintWritesNothing();
    void reprintOfACardWithoutClient();
};

// Shop 1 already has card 4 and Varna has 50, so the window must propose 5. This shows that only
// the sale's own shop counts. The queued text is the PDF path the window asks for when printing.
void TestWarrCard::printsAndStoresTheCard() {
    Fixture f;
    saveCard(*f.db,
             {.clientNames = QStringLiteral("Стар"),
              .clientAddress = QStringLiteral("А"),
              .shopId = 1,
              .lines = {{.art = QStringLiteral("x")}}},
             4);
    saveCard(*f.db,
             {.clientNames = QStringLiteral("Друг"),
              .clientAddress = QStringLiteral("А"),
              .shopId = f.varna,
              .lines = {{.art = QStringLiteral("y")}}},
             50);
    kit::ScriptedResponder answers;
    answers.pushText(f.pdf());
    dialogs().once<TfrmWarrCard>([&](TfrmWarrCard& w) {
        QCOMPARE(w.windowTitle(), QStringLiteral("Печат на гаранционна карта"));
        QCOMPARE(w.numberBox()->text(), QStringLiteral("5"));
        QCOMPARE(w.firmBox()->currentText(), QStringLiteral("Орвани ООД"));
        QCOMPARE(w.grid()->rowCount(), 3);
        QCOMPARE(w.grid()->value(0, QStringLiteral("warPeriod")).toString(), QStringLiteral("12 месеца"));
        QCOMPARE(w.grid()->value(1, QStringLiteral("warPeriod")).toString(), QStringLiteral("Без гаранция"));
        // The padded names are stored trimmed, as the check below expects.
        fillClient(w, QStringLiteral("  Иван Иванов "));
        // A value that reads like a placeholder prints as it stands.
        w.findChild<QLineEdit*>(QStringLiteral("edInfo"))->setText(QStringLiteral("тел. $client_name$"));
        w.findChild<QLineEdit*>(QStringLiteral("edMoreInfo"))
            ->setText(QStringLiteral("Подарък за рожден ден"));
        w.btnPrintClick();
    });
    // 5 rows = one line each for the two earlier cards + three lines for the new one.
    QCOMPARE(TfrmWarrCard::openNew(f.ctx, saleCard()), 5);
    QCOMPARE(messages(answers), QStringList());
    QCOMPARE(f.rows(), 5);
    const auto stored = loadCard(*f.db, 1, 5);
    QVERIFY(stored);
    QCOMPARE(stored->card.clientNames, QStringLiteral("Иван Иванов"));
    QCOMPARE(stored->date, kToday);
    QCOMPARE(stored->card.lines.size(), 3);
    QCOMPARE(stored->card.lines[1].count, 4);
    QCOMPARE(stored->card.moreInfo, QStringLiteral("Подарък за рожден ден"));

    const QString text = vt::pdfText(f.pdf());
    QVERIFY2(!text.isEmpty(), "no card was printed");
    for (const QString& s :
         {QStringLiteral("ГАРАНЦИОННА КАРТА № 5"), QStringLiteral("30.01.2024"),
          QStringLiteral("Централен склад"), QStringLiteral("Орвани ООД"),
          QStringLiteral("София, ул. Витоша 1"), QStringLiteral("123456789"), QStringLiteral("1234567890"),
          QStringLiteral("Петър Петров"), QStringLiteral("Иван Иванов"),
          QStringLiteral("Пловдив, ул. Гладстон 3"), QStringLiteral("тел. $client_name$"),
          QStringLiteral("Подарък за рожден ден"), QStringLiteral("Телевизор Орион T-55"),
          QStringLiteral("SN-55"), QStringLiteral("12 месеца"), QStringLiteral("Кабел HDMI"),
          QStringLiteral("Дистанционно"), QStringLiteral("Без гаранция")})
        QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" is missing from:\n") + text));
    // Exactly the two dollar signs the client typed remain. So every placeholder of the template
    // was filled, and the client's text was not treated as a placeholder.
    QCOMPARE(text.count(u'$'), 2); // only the client's own text
    // The goods lines stand one under the other, each with its columns.
    const QStringList lines = text.split(u'\n');
    // Counts the text lines that hold a goods name together with its period, so each of the three
    // goods must have its period on the same line.
    int goods = 0;
    for (const QString& l : lines)
        if (l.contains(QStringLiteral("Кабел HDMI")) || l.contains(QStringLiteral("Дистанционно")) ||
            l.contains(QStringLiteral("Телевизор Орион")))
            goods += l.contains(QStringLiteral("месеца")) || l.contains(QStringLiteral("Без гаранция"));
    QCOMPARE(goods, 3);
}

// Shop 1 has no cards, so the window asks for a start number before it opens. "abc" and "0" are
// refused and the question is asked again; 17 is accepted and shows in the number box. The fourth
// queued answer is the PDF path.
void TestWarrCard::startNumberIsAskedUntilGiven() {
    Fixture f;
    saveCard(*f.db,
             {.clientNames = QStringLiteral("Друг"),
              .clientAddress = QStringLiteral("А"),
              .shopId = f.varna,
              .lines = {{.art = QStringLiteral("y")}}},
             50);
    kit::ScriptedResponder answers;
    answers.pushText(QStringLiteral("abc"));
    answers.pushText(QStringLiteral("0"));
    answers.pushText(QStringLiteral("17"));
    answers.pushText(f.pdf());
    dialogs().once<TfrmWarrCard>([&](TfrmWarrCard& w) {
        QCOMPARE(w.numberBox()->text(), QStringLiteral("17"));
        fillClient(w);
        w.btnPrintClick();
    });
    QCOMPARE(TfrmWarrCard::openNew(f.ctx, saleCard()), 17);
    int asked = 0;
    for (const kit::DialogRecord& d : answers.seen())
        if (d.kind == QLatin1String("input")) {
            ++asked;
            QCOMPARE(d.title, QStringLiteral("Стартов номер"));
            QCOMPARE(d.text, QStringLiteral("Въведете стартов номер на гаранционна карта"));
        }
    QCOMPARE(asked, 3);
    // After saving 17 the next proposal for shop 1 is 18.
    QCOMPARE(proposedNumber(*f.db, 1), 18);
}

// std::nullopt stands for cancelling the second prompt. The window then never opens, openNew
// returns 0 and nothing is stored.
void TestWarrCard::startNumberCancelledWritesNothing() {
    Fixture f;
    kit::ScriptedResponder answers;
    answers.pushText(QStringLiteral("x"));
    answers.pushText(std::nullopt);
    QCOMPARE(TfrmWarrCard::openNew(f.ctx, saleCard()), 0);
    QVERIFY(!dialogs().seen().contains(QStringLiteral("TfrmWarrCard")));
    QCOMPARE(f.rows(), 0);
}

// focus is the object name of the widget expected to hold focus after the error. "4" is taken
// because the test saves card 4 in shop 1 before opening, and an empty number gets the same
// refusal as 0.
void TestWarrCard::checks_data() {
    QTest::addColumn<QString>("names");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("no names") << QStringLiteral("  ") << QStringLiteral("адрес") << QStringLiteral("5")
                              << wartext::kNoNames << QStringLiteral("edNames");
    QTest::newRow("no address") << QStringLiteral("Иван") << QString() << QStringLiteral("5")
                                << wartext::kNoAddress << QStringLiteral("edAddress");
    QTest::newRow("number used") << QStringLiteral("Иван") << QStringLiteral("адрес") << QStringLiteral("4")
                                 << wartext::kNumberUsed << QStringLiteral("edWarNum");
    QTest::newRow("number 0") << QStringLiteral("Иван") << QStringLiteral("адрес") << QStringLiteral("0")
                              << wartext::kBadNumber << QStringLiteral("edWarNum");
    QTest::newRow("number empty") << QStringLiteral("Иван") << QStringLiteral("адрес") << QString()
                                  << wartext::kBadNumber << QStringLiteral("edWarNum");
}

// No prompt is queued, since shop 1 already has card 4 and the window can propose a number.
void TestWarrCard::checks() {
    QFETCH(QString, names);
    QFETCH(QString, address);
    QFETCH(QString, number);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    Fixture f;
    saveCard(*f.db,
             {.clientNames = QStringLiteral("Стар"),
              .clientAddress = QStringLiteral("А"),
              .shopId = 1,
              .lines = {{.art = QStringLiteral("x")}}},
             4);
    kit::ScriptedResponder answers;
    dialogs().once<TfrmWarrCard>([&](TfrmWarrCard& w) {
        fillClient(w, names, address);
        w.numberBox()->setText(number);
        w.btnPrintClick();
        // A refused print leaves the window open; only reject() ends it, after which openNew
        // returns 0 and the table still holds just the earlier card.
        QVERIFY(w.isVisible()); // the window stays open with what was typed
        QCOMPARE(answers.last().text, message);
        QCOMPARE(answers.last().title, QStringLiteral("Грешка"));
        QCOMPARE(answers.last().icon, kit::Icon::Error);
        QCOMPARE(w.focusWidget() ? w.focusWidget()->objectName() : QString(), focus);
        w.reject();
    });
    QCOMPARE(TfrmWarrCard::openNew(f.ctx, saleCard()), 0);
    QCOMPARE(f.rows(), 1);
}

// Card 1 exists, so this card becomes 2. Splitting gives 1 + 4 + 1 = 6 lines, with the cables at
// indexes 1–4.
void TestWarrCard::singlesDeleteAndPeriod() {
    Fixture f;
    saveCard(*f.db,
             {.clientNames = QStringLiteral("Стар"),
              .clientAddress = QStringLiteral("А"),
              .shopId = 1,
              .lines = {{.art = QStringLiteral("x")}}},
             1);
    kit::ScriptedResponder answers;
    answers.pushText(f.pdf());
    dialogs().once<TfrmWarrCard>([&](TfrmWarrCard& w) {
        fillClient(w);
        QAction* singles = w.grid()->contextMenu()->findChild<QAction*>(QStringLiteral("mnSingles"));
        QVERIFY(singles);
        QCOMPARE(singles->text(), QStringLiteral("Конвериране в единични бройки"));
        singles->trigger();
        QCOMPARE(w.lines().size(), 6); // the four cables one by one
        QCOMPARE(w.lines()[1].count, 1);
        QCOMPARE(w.lines()[4].art, QStringLiteral("Кабел HDMI"));
        // Ctrl+Del takes the current line out.
        QVERIFY(w.grid()->selectRow(5));
        // The window is made active and the view focused so the key press reaches the view as it
        // would for a user.
        QApplication::setActiveWindow(&w);
        auto* view = w.grid()->findChild<QTreeView*>();
        QVERIFY(view);
        view->setFocus();
        // Deleting row 5, the remote, leaves five lines ending with a cable.
        QTest::keyClick(view, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(w.lines().size(), 5);
        QCOMPARE(w.lines().last().art, QStringLiteral("Кабел HDMI"));
        // The period of the current line.
        QVERIFY(w.grid()->selectRow(1));
        const int at = w.periodBox()->findText(QStringLiteral("24 месеца"));
        QVERIFY(at >= 0);
        // setCurrentIndex alone does not emit activated, which Qt emits only for user choice, so
        // the signal is sent by hand to apply the period to the selected line.
        w.periodBox()->setCurrentIndex(at);
        emit w.periodBox()->activated(at);
        QCOMPARE(w.grid()->value(1, QStringLiteral("warPeriod")).toString(), QStringLiteral("24 месеца"));
        w.btnPrintClick();
    });
    QCOMPARE(TfrmWarrCard::openNew(f.ctx, saleCard()), 2);
    // The five remaining lines are stored as five rows of count 1, and only the edited line has 24
    // months.
    QCOMPARE(f.db->scalar(QStringLiteral("select count(*) from {warranties} where {WarNum} = 2")).toInt(), 5);
    QCOMPARE(f.db->scalar(QStringLiteral("select sum({Amnt}) from {warranties} where {WarNum} = 2")).toInt(),
             5);
    QCOMPARE(f.db->scalar(QStringLiteral("select count(*) from {warranties} where {WarMonths} = 24")).toInt(),
             1);
}

// An edited count must be a positive whole number. "abc", "0" and "-2" leave the line at 3 and put
// 3 back into the cell, and a serial longer than 25 characters is cut to 25.
void TestWarrCard::editedCellsKeepTheirBounds() {
    Fixture f;
    kit::ScriptedResponder answers;
    dialogs().once<TfrmWarrCard>([&](TfrmWarrCard& w) {
        kit::Grid* g = w.grid();
        QCOMPARE(g->value(0, QStringLiteral("wMonths")).toInt(), 12);
        emit g->valueEdited(0, QStringLiteral("Amnt"), QStringLiteral("3"));
        QCOMPARE(w.lines()[0].count, 3);
        for (const QString& bad : {QStringLiteral("abc"), QStringLiteral("0"), QStringLiteral("-2")}) {
            emit g->valueEdited(0, QStringLiteral("Amnt"), bad);
            QCOMPARE(w.lines()[0].count, 3);
            QCOMPARE(g->value(0, QStringLiteral("Amnt")).toInt(), 3);
        }
        emit g->valueEdited(0, QStringLiteral("Serial"), QString(40, u'S'));
        QCOMPARE(w.lines()[0].serial, QString(25, u'S'));
        w.reject();
    });
    // Queued before openNew runs, this answers the start-number prompt, since no card exists yet.
    answers.pushText(QStringLiteral("1"));
    QCOMPARE(TfrmWarrCard::openNew(f.ctx, saleCard()), 0);
    QCOMPARE(f.rows(), 0);
}

void TestWarrCard::missingOrBrokenTemplateKeepsTheRows_data() {
    // Each row gives the template file's bytes, or none to leave the file out, and the single
    // message expected.
    QTest::addColumn<QByteArray>("file"); // empty: no template at all
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << QByteArray() << wartext::kNoTemplate;
    QTest::newRow("not RTF") << QByteArray("\x89PNG\r\n\x1a\n junk") << wartext::kBadTemplate;
    QTest::newRow("truncated") << QByteArray("{\\rtf1\\ansi {\\b $warr_num$") << wartext::kBadTemplate;
}

// Even when the template cannot be used, the three lines are stored under number 3 and openNew
// returns 3. The only message is the template error, shown as an error box.
void TestWarrCard::missingOrBrokenTemplateKeepsTheRows() {
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    Fixture f(false);
    if (!file.isEmpty()) {
        QFile t(f.bases.basesDir() + QStringLiteral("warranty_card.rtf"));
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.write(file);
    }
    kit::ScriptedResponder answers;
    answers.pushText(QStringLiteral("3"));
    dialogs().once<TfrmWarrCard>([&](TfrmWarrCard& w) {
        fillClient(w);
        w.btnPrintClick();
    });
    QCOMPARE(TfrmWarrCard::openNew(f.ctx, saleCard()), 3);
    QCOMPARE(f.rows(), 3);
    QCOMPARE(messages(answers), QStringList{message});
    QCOMPARE(answers.last().title, QStringLiteral("Грешка"));
    QCOMPARE(answers.last().icon, kit::Icon::Error);
}

// Splitting counts that would give more lines than a card takes is refused and changes nothing;
// at the limit itself the split goes through.
void TestWarrCard::tooManySingleUnits() {
    // The sale has count + 2 units in all, so kMaxCardLines - 2 gives exactly the limit and
    // kMaxCardLines - 1 one line too many. When the split is refused the window keeps its two
    // original lines and shows kTooManyUnits. The window is rejected each time, so no rows are
    // stored.
    Fixture f;
    for (const int count : {kMaxCardLines - 2, kMaxCardLines - 1}) {
        TfrmWarrCard::NewCard card = saleCard();
        card.lines = {saleLine(QStringLiteral("Кабел HDMI"), QString(), count),
                      saleLine(QStringLiteral("Дистанционно"), QString(), 2)};
        kit::ScriptedResponder answers;
        answers.pushText(QStringLiteral("1"));
        int lines = 0;
        dialogs().once<TfrmWarrCard>([&](TfrmWarrCard& w) {
            w.grid()->contextMenu()->findChild<QAction*>(QStringLiteral("mnSingles"))->trigger();
            lines = int(w.lines().size());
            w.reject();
        });
        TfrmWarrCard::openNew(f.ctx, card);
        const bool fits = count + 2 <= kMaxCardLines;
        QCOMPARE(lines, fits ? count + 2 : 2);
        QCOMPARE(messages(answers), fits ? QStringList() : QStringList{wartext::kTooManyUnits});
    }
    QCOMPARE(f.rows(), 0);
}

// The card is saved as Varna's number 8 on 31 Jan, and the clock is then moved to June. The
// reprint must still show 31.01.2024, the stored date, and write no new rows.
void TestWarrCard::reprintWritesNothing() {
    Fixture f;
    Card c{.clientNames = QStringLiteral("Мария"),
           .clientAddress = QStringLiteral("Русе"),
           .clientInfo = QStringLiteral("0888"),
           .moreInfo = QStringLiteral("Бележка"),
           .shopId = f.varna,
           .lines = {{.art = QStringLiteral("Пералня"), .serial = QStringLiteral("P-1"), .months = 24},
                     {.art = QStringLiteral("Маркуч"), .count = 2}}};
    saveCard(*f.db, c, 8);
    const auto stored = loadCard(*f.db, f.varna, 8);
    QVERIFY(stored);
    core::Clock::setFixed(QDateTime(QDate(2024, 6, 1), QTime(10, 0)));
    kit::ScriptedResponder answers;
    answers.pushText(f.pdf());
    dialogs().once<TfrmWarrCard>([&](TfrmWarrCard& w) {
        QCOMPARE(w.printButton()->text(), QStringLiteral("Повторен печат"));
        // In a reprint the client and goods groups are disabled and the remaining fields are
        // read-only, so the stored card cannot be changed.
        QVERIFY(!w.findChild<QGroupBox*>(QStringLiteral("gbClient"))->isEnabled());
        QVERIFY(!w.findChild<QGroupBox*>(QStringLiteral("gbGoods"))->isEnabled());
        QVERIFY(w.findChild<QLineEdit*>(QStringLiteral("edMoreInfo"))->isReadOnly());
        QVERIFY(w.numberBox()->isReadOnly());
        w.btnPrintClick();
    });
    TfrmWarrCard::openReprint(f.ctx, *stored);
    QCOMPARE(f.rows(), 2);
    const QString text = vt::pdfText(f.pdf());
    for (const QString& s : {QStringLiteral("№ 8"), QStringLiteral("31.01.2024"), QStringLiteral("Варна"),
                             QStringLiteral("Мария"), QStringLiteral("Пералня"), QStringLiteral("24 месеца"),
                             QStringLiteral("Маркуч"), QStringLiteral("Бележка")})
        QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" is missing from:\n") + text));
}

// A card stored without the client's names and address (rows from before the checks) is
// still printed again: the reprint cannot edit them, so it must not refuse them.
void TestWarrCard::reprintOfACardWithoutClient() {
    // The row is inserted directly rather than through saveCard, so it can have empty names and
    // address, which saveCard refuses.
    Fixture f;
    f.db->insert(QStringLiteral("warranties"), {{QStringLiteral("ClientNames"), QString()},
                                                {QStringLiteral("ClientAddress"), QString()},
                                                {QStringLiteral("WarNum"), 5},
                                                {QStringLiteral("Art"), QStringLiteral("Фурна")},
                                                {QStringLiteral("WarMonths"), 12},
                                                {QStringLiteral("WarDate"), QDate(2024, 2, 1)},
                                                {QStringLiteral("Amnt"), 1},
                                                {QStringLiteral("IdShop"), f.varna}});
    const auto stored = loadCard(*f.db, f.varna, 5);
    QVERIFY(stored);
    kit::ScriptedResponder answers;
    answers.pushText(f.pdf());
    dialogs().once<TfrmWarrCard>([&](TfrmWarrCard& w) { w.btnPrintClick(); });
    TfrmWarrCard::openReprint(f.ctx, *stored);
    // No message means the reprint ran none of the new-card checks; the table still holds only the
    // one row.
    QCOMPARE(messages(answers), QStringList{});
    QCOMPARE(f.rows(), 1);
    const QString text = vt::pdfText(f.pdf());
    QVERIFY2(text.contains(QStringLiteral("Фурна")), qPrintable(text));
}

VELORA_TEST_MAIN(TestWarrCard)
#include "tst_warrcard.moc"
