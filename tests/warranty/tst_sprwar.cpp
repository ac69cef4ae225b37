/*
 * Tests the issued-warranties report window (TfrmSprWar) against four cards in two shops, saved on
 * fixed days. The tests cover its opening month and row order, the number and text selections with
 * the titles they set, the limits of the number and date boxes, printing the list, and reprinting
 * a card. Each test builds its own Fixture and window. The Fixture pins the clock to each card's
 * day while saving it and then returns it to kToday, which init() also sets. Dialogs and prompts
 * are answered through the shared script and a ScriptedResponder.
 */
#include "core/clock.h"
#include "kit/grid/grid.h"
#include "kit/messages.h"
#include "kit/scripteddialogs.h"
#include "support/pdftext.h"
#include "support/testenv.h"
#include "warranty/ui/sprwarwindow.h"
#include "warranty/ui/warrcardwindow.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

using namespace warranty;
using warranty::ui::TfrmSprWar;
using warranty::ui::TfrmWarrCard;

namespace {

kit::ScriptedDialogs& dialogs() {
    static kit::ScriptedDialogs script;
    return script;
}

// The last day of January 2024 makes the opening range 01.01–31.01, which leaves the 15 Dec 2023
// card outside.
const QDate kToday(2024, 1, 31);

// Cards of two shops: 1 (shop 1, 10 Jan, two lines), 2 (shop 1, 31 Jan), 1 (Варна, 31 Jan,
// three lines), 3 (shop 1, 15 Dec 2023).
struct Fixture {
    // Members are initialised in declaration order, so bases exists before db is opened from it.
    // ctx is filled in the constructor body.
    vt::TestBases bases{vt::currentBackend()};
    std::unique_ptr<store::Database> db = bases.open();
    kit::AppContext ctx;
    QTemporaryDir out;
    int varna = 0;

    Fixture() {
        ctx.db = db.get();
        ctx.basesDir = bases.basesDir();
        db->insert(QStringLiteral("MyInfo"), {{QStringLiteral("ID"), 1},
                                              {QStringLiteral("Name"), QStringLiteral("Орвани ООД")},
                                              {QStringLiteral("MOL"), QStringLiteral("Петров")},
                                              {QStringLiteral("Adres"), QStringLiteral("София")}});
        // insert returns the new shop's key, and the Варна cards are saved under it.
        varna =
            db->insert(QStringLiteral("Shops"), {{QStringLiteral("Name"), QStringLiteral("Варна")}}).toInt();
        QFile::copy(QFINDTESTDATA("../../packaging/templates/warranty_card.rtf"),
                    bases.basesDir() + QStringLiteral("warranty_card.rtf"));
        add(QDate(2024, 1, 10), 1, 1, QStringLiteral("Иван Петров"),
            {QStringLiteral("Хладилник"), QStringLiteral("Фурна")});
        // The % and ' in this name back the "percent and quote are plain" selection.
        add(kToday, 1, 2, QStringLiteral("Мария 50% O'Hara"), {QStringLiteral("Миялна")},
            QStringLiteral("Подарък"));
        add(kToday, varna, 1, QStringLiteral("Георги Иванов"),
            {QStringLiteral("Пералня"), QStringLiteral("Маркуч"), QStringLiteral("Кран")});
        add(QDate(2023, 12, 15), 1, 3, QStringLiteral("Стоян"), {QStringLiteral("Бойлер")});
    }
    void add(const QDate& day, int shop, int number, const QString& client, const QStringList& arts,
             const QString& more = {}) {
        // The clock is pinned to the card's day so the card is dated then. It is set back to
        // kToday afterwards for whatever runs next.
        core::Clock::setFixed(QDateTime(day, QTime(9, 0)));
        Card c{.clientNames = client,
               .clientAddress = QStringLiteral("Адрес"),
               .moreInfo = more,
               .shopId = shop};
        for (const QString& a : arts)
            c.lines << CardLine{.art = a, .serial = a.left(2) + QStringLiteral("-1"), .months = 1};
        saveCard(*db, c, number);
        core::Clock::setFixed(QDateTime(kToday, QTime(10, 0)));
    }
    // This counts warranty lines, not cards; the Fixture stores seven.
    int rows() const { return db->scalar(QStringLiteral("select count(*) from {warranties}")).toInt(); }
};

// The cards shown, as "shop:number" in the order of the grid.
QStringList shown(const kit::Grid& g) {
    QStringList out;
    // Rows are read in display order, so the list reflects the grid's sorting.
    for (int row : g.rowsInDisplayOrder())
        out << g.value(row, QStringLiteral("Shop")).toString() + u':' +
                   g.value(row, QStringLiteral("WarNum")).toString();
    return out;
}

} // namespace

class TestSprWar : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { vt::addBackendRows(); }
    void init() { core::Clock::setFixed(QDateTime(kToday, QTime(10, 0))); }
    void cleanup() {
        core::Clock::reset();
        dialogs().clear();
    }

    void opensOnThisMonth();
    void selections_data();
    void selections();
    void bounds();
    void printsWithTheSelectionsTitle();
    void reprintOpensTheCardAndWritesNothing();
};

void TestSprWar::opensOnThisMonth() {
    Fixture f;
    TfrmSprWar w(f.ctx);
    QCOMPARE(w.windowTitle(), QStringLiteral("Справка за издадени гаранции"));
    // The start of the range is the first day of the month of today.
    QCOMPARE(w.fromBox()->date(), QDate(2024, 1, 1));
    QCOMPARE(w.toBox()->date(), kToday);
    QCOMPARE(w.fieldBox()->currentText(), QStringLiteral("Име на клиент"));
    QCOMPARE(w.panelTitle(), QStringLiteral("Издадени гаранции от 01.01.2024 до 31.01.2024"));
    QVERIFY(w.isPanelFolded());
    // By shop ("Варна" first), by number within it; one row per line.
    QCOMPARE(shown(*w.grid()),
             (QStringList{QStringLiteral("Варна:1"), QStringLiteral("Варна:1"), QStringLiteral("Варна:1"),
                          QStringLiteral("Централен склад:1"), QStringLiteral("Централен склад:1"),
                          QStringLiteral("Централен склад:2")}));
    QCOMPARE(w.grid()->previewField(), QStringLiteral("MoreInfo"));
    // The last displayed row is Централен склад:2, the one card with more info.
    const int second = w.grid()->rowsInDisplayOrder().last();
    QCOMPARE(w.grid()->value(second, QStringLiteral("MoreInfo")).toString(), QStringLiteral("Подарък"));
    // The end date here is one month after 31.01.2024, which falls on 29.02.2024 in the leap year.
    QCOMPARE(w.grid()->value(second, QStringLiteral("endDate")).toDate(), QDate(2024, 2, 29));
}

void TestSprWar::selections_data() {
    QTest::addColumn<int>("kind"); // 0 numbers, 1 text
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("cards");
    // Card 3 is from December and still appears, so the number search ignores the date range.
    // Варна has no card numbered 2 or 3.
    QTest::newRow("numbers 2..3") << 0 << 2 << 3 << 0 << QString()
                                  << QStringLiteral("Гаранционни карти от №2 до №3")
                                  << QStringList{QStringLiteral("Централен склад:2"),
                                                 QStringLiteral("Централен склад:3")};
    // The spaces around the text are trimmed in the title. The text matches Иван Петров, with two
    // lines, and Георги Иванов, with three.
    QTest::newRow("client name") << 1 << 0 << 0 << 0 << QStringLiteral("  Иван ")
                                 << QStringLiteral("Име на клиент съдържа Иван")
                                 << QStringList{QStringLiteral("Варна:1"), QStringLiteral("Варна:1"),
                                                QStringLiteral("Варна:1"),
                                                QStringLiteral("Централен склад:1"),
                                                QStringLiteral("Централен склад:1")};
    // % and ' are matched literally, so only card 2 matches.
    QTest::newRow("percent and quote are plain")
        << 1 << 0 << 0 << 0 << QStringLiteral("50% O'H") << QStringLiteral("Име на клиент съдържа 50% O'H")
        << QStringList{QStringLiteral("Централен склад:2")};
    // Field 3 is the goods name. "ойл" is found in Бойлер, a December card, so text searches also
    // reach outside the month.
    QTest::newRow("goods name") << 1 << 0 << 0 << 3 << QStringLiteral("ойл")
                                << QStringLiteral("Наименование на уред съдържа ойл")
                                << QStringList{QStringLiteral("Централен склад:3")};
    QTest::newRow("serial") << 1 << 0 << 0 << 4 << QStringLiteral("Ма-")
                            << QStringLiteral("Сериен номер на уред съдържа Ма-")
                            << QStringList{QStringLiteral("Варна:1")};
}

void TestSprWar::selections() {
    QFETCH(int, kind);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(QStringList, cards);
    Fixture f;
    TfrmSprWar w(f.ctx);
    // The panel is unfolded first, so the check below proves the search folds it again.
    w.setPanelFolded(false);
    if (kind == 0) {
        w.firstBox()->setValue(first);
        w.lastBox()->setValue(last);
        w.searchNumbers();
    } else {
        w.fieldBox()->setCurrentIndex(field);
        w.textBox()->setText(text);
        w.searchText();
    }
    QCOMPARE(w.panelTitle(), title);
    QCOMPARE(shown(*w.grid()), cards);
    QVERIFY(w.isPanelFolded());
    // A search leaves a row selected.
    QVERIFY(w.grid()->currentRow() >= 0);
}

void TestSprWar::bounds() {
    Fixture f;
    TfrmSprWar w(f.ctx);
    // Raising the first number to 40 raises the last box's minimum and value to 40, and 12 can no
    // longer be set below it.
    w.firstBox()->setValue(40);
    QCOMPARE(w.lastBox()->minimum(), 40);
    QCOMPARE(w.lastBox()->value(), 40);
    w.lastBox()->setValue(12);
    QCOMPARE(w.lastBox()->value(), 40);
    QCOMPARE(w.firstBox()->maximum(), 99999);
    // A start after the end goes back to it; an end after today becomes today.
    QVERIFY(!w.refreshButton()->isEnabled());
    w.fromBox()->setDate(QDate(2024, 1, 20));
    w.toBox()->setDate(QDate(2024, 1, 15));
    // A start after the end is moved back to the end, a past end is pulled down to today, and a
    // start past today becomes today.
    QCOMPARE(w.fromBox()->date(), QDate(2024, 1, 15));
    w.toBox()->setDate(QDate(2024, 3, 1));
    QCOMPARE(w.toBox()->date(), kToday);
    w.fromBox()->setDate(QDate(2024, 2, 5));
    QCOMPARE(w.fromBox()->date(), kToday);
    QVERIFY(w.refreshButton()->isEnabled());
    w.fromBox()->setDate(QDate(2023, 12, 1));
    w.refreshButton()->click();
    QCOMPARE(w.panelTitle(), QStringLiteral("Издадени гаранции от 01.12.2023 до 31.01.2024"));
    // The range 01.12.2023–31.01.2024 covers all seven lines: 2 + 1 + 3 + 1.
    QCOMPARE(w.grid()->rowCount(), 7);
}

void TestSprWar::printsWithTheSelectionsTitle() {
    Fixture f;
    // The report is opened from a parent with its own title, and that title must not appear in the
    // print.
    QWidget main;
    main.setWindowTitle(QStringLiteral("Главен прозорец"));
    TfrmSprWar w(f.ctx, &main);
    kit::ScriptedResponder answers;
    const QString pdf = f.out.filePath(QStringLiteral("list.pdf"));
    // This text answers the prompt for the PDF path.
    answers.pushText(pdf);
    w.printButton()->click();
    const QString text = vt::pdfText(pdf);
    // The window's caption and the application's title, whatever window opened the report.
    QVERIFY2(text.contains(QStringLiteral("Справка за издадени гаранции - Магазин")), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("Главен прозорец")));
    QVERIFY(text.contains(QStringLiteral("Издадени гаранции от 01.01.2024 до 31.01.2024")));
    QVERIFY(text.contains(QStringLiteral("Пералня")));
}

void TestSprWar::reprintOpensTheCardAndWritesNothing() {
    Fixture f;
    TfrmSprWar w(f.ctx);
    w.fieldBox()->setCurrentIndex(0);
    w.textBox()->setText(QStringLiteral("Георги"));
    w.searchText();
    // Only Георги Иванов's Варна card matches, with its three lines.
    QCOMPARE(w.grid()->rowCount(), 3);
    kit::ScriptedResponder answers;
    const QString pdf = f.out.filePath(QStringLiteral("card.pdf"));
    answers.pushText(pdf);
    dialogs().once<TfrmWarrCard>([&](TfrmWarrCard& card) {
        // Opened from the report, the card window labels its button for reprinting.
        QCOMPARE(card.printButton()->text(), QStringLiteral("Повторен печат"));
        QCOMPARE(card.lines().size(), 3);
        QCOMPARE(card.numberBox()->text(), QStringLiteral("1"));
        card.btnPrintClick();
    });
    const int before = f.rows();
    w.findChild<QPushButton*>(QStringLiteral("btnReprint"))->click();
    QCOMPARE(dialogs().seen(), QStringList{QStringLiteral("TfrmWarrCard")});
    // The row count is unchanged, so the reprint wrote nothing to the database.
    QCOMPARE(f.rows(), before);
    const QString text = vt::pdfText(pdf);
    // 31.01.2024 is the day the card was saved, and each line carries a one-month term.
    for (const QString& s : {QStringLiteral("Георги Иванов"), QStringLiteral("Варна"),
                             QStringLiteral("Пералня"), QStringLiteral("Маркуч"), QStringLiteral("Кран"),
                             QStringLiteral("1 месеца"), QStringLiteral("31.01.2024")})
        QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" is missing from:\n") + text));
}

VELORA_TEST_MAIN(TestSprWar)
#include "tst_sprwar.moc"
