/*
 * Tests the warranty functions against each backend row: end-date arithmetic, building card lines
 * from a sale, splitting lines into single units, numbering per shop, refusals, saving that fails
 * as a whole, two concurrent workstations, selections and text search, and reloading a stored
 * card. Every test opens its own fresh test bases and starts with the clock fixed at 31 Jan 2024
 * 10:00, so each saved card is dated that day unless a test moves the clock. A card is stored as
 * one row per line in the warranties table, all rows sharing the card's number and shop. That is
 * why row counts below add up line by line.
 */
#include "core/clock.h"
#include "support/postingsweep.h"
#include "support/testenv.h"
#include "support/workstation.h"
#include "warranty/warranties.h"

#include <QDateTime>
#include <QSet>

using namespace warranty;

namespace {

// Inserts an active shop and returns the new id from the value that insert gives back. Shop 1
// already exists in fresh bases and is named "Централен склад", as the reprint test shows.
int addShop(store::Database& db, const QString& name) {
    return db
        .insert(QStringLiteral("Shops"), {{QStringLiteral("Name"), name}, {QStringLiteral("Active"), true}})
        .toInt();
}

// Builds a card for the shop with a fixed address and `lines` lines numbered from 1 ("Уред 1",
// serial "SN1", 12 months, count 1). With lines = 0 the card has no lines, which the refusal rows
// use.
Card card(int shop, const QString& client, int lines = 1) {
    Card c{.clientNames = client, .clientAddress = QStringLiteral("ул. Шипка 5"), .shopId = shop};
    for (int i = 1; i <= lines; ++i)
        c.lines << CardLine{.art = QStringLiteral("Уред %1").arg(i),
                            .serial = QStringLiteral("SN%1").arg(i),
                            .months = 12,
                            .count = 1};
    return c;
}

int rowCount(store::Database& db) {
    return db.scalar(QStringLiteral("select count(*) from {warranties}")).toInt();
}

// Looks the column up once by name, then reads it from every row as an int, keeping the order of
// the rows.
QList<int> ids(const store::Database::ValueRows& rows, const QString& field) {
    QList<int> out;
    const int at = rows.column(field);
    for (const QVariantList& r : rows.rows)
        out << r.value(at).toInt();
    return out;
}

} // namespace

class TestWarranties : public QObject {
    Q_OBJECT
private slots:
    // Makes every test function below run once per backend row.
    void initTestCase_data() { vt::addBackendRows(); }
    // A fixed clock keeps the dates that saveCard stamps predictable; the 31st is also the awkward
    // day for month arithmetic.
    void init() { core::Clock::setFixed(QDateTime(QDate(2024, 1, 31), QTime(10, 0))); }
    void cleanup() { core::Clock::reset(); }

    void endDate_data();
    void endDate();
    void linesOfASale();
    void singleUnits();
    void numbersRunPerShop();
    void numberTakenMeanwhileGoesToTheNext();
    void refusals_data();
    void refusals();
    void savingFailsAsAWhole();
    void twoWorkstationsNeverShareANumber();
    void selections();
    void textSearchTakesEveryCharacterPlainly();
    void reprintReadsTheWholeCard();
};

// Months are added by calendar, and a day missing from the target month falls to that month's last
// day. So 31 Jan + 1 gives 29 Feb in 2024 and 28 Feb in 2023, and 31 Mar + 3 gives 30 Jun. Zero
// months returns the issued date itself.
void TestWarranties::endDate_data() {
    QTest::addColumn<QDate>("issued");
    QTest::addColumn<int>("months");
    QTest::addColumn<QDate>("end");
    QTest::newRow("31 Jan + 1, leap year") << QDate(2024, 1, 31) << 1 << QDate(2024, 2, 29);
    QTest::newRow("31 Jan + 1, common year") << QDate(2023, 1, 31) << 1 << QDate(2023, 2, 28);
    QTest::newRow("31 Jan + 24") << QDate(2024, 1, 31) << 24 << QDate(2026, 1, 31);
    QTest::newRow("29 Feb + 12") << QDate(2024, 2, 29) << 12 << QDate(2025, 2, 28);
    QTest::newRow("31 Aug + 6") << QDate(2024, 8, 31) << 6 << QDate(2025, 2, 28);
    QTest::newRow("30 Nov + 3") << QDate(2024, 11, 30) << 3 << QDate(2025, 2, 28);
    QTest::newRow("31 Mar + 3") << QDate(2024, 3, 31) << 3 << QDate(2024, 6, 30);
    QTest::newRow("no warranty") << QDate(2024, 5, 15) << 0 << QDate(2024, 5, 15);
}

void TestWarranties::endDate() {
    QFETCH(QDate, issued);
    QFETCH(int, months);
    QFETCH(QDate, end);
    QCOMPARE(warranty::endDate(issued, months), end);
}

// The article, brand, model and note are joined with single spaces into the line's text, and an
// empty note is left out rather than leaving a trailing space. Each input triple is model id,
// serial and count.
void TestWarranties::linesOfASale() {
    vt::TestBases bases(vt::currentBackend());
    auto db = bases.open();
    const QVariant art =
        db->insert(QStringLiteral("Art"), {{QStringLiteral("Artikul"), QStringLiteral("Телевизор")}});
    const QVariant marka =
        db->insert(QStringLiteral("Marka"), {{QStringLiteral("Marka"), QStringLiteral("Орион")}});
    auto model = [&](const QString& name, const QString& note) {
        return db
            ->insert(QStringLiteral("Model"), {{QStringLiteral("IDart"), art},
                                               {QStringLiteral("IDmarka"), marka},
                                               {QStringLiteral("Model"), name},
                                               {QStringLiteral("Note"), note}})
            .toInt();
    };
    const int withNote = model(QStringLiteral("T-55"), QStringLiteral("черен"));
    const int bare = model(QStringLiteral("T-32"), QString());
    const QList<CardLine> lines =
        linesOfSale(*db, {{withNote, QStringLiteral("SN-1"), 1}, {bare, QString(), 3}});
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0].art, QStringLiteral("Телевизор Орион T-55 черен"));
    QCOMPARE(lines[0].serial, QStringLiteral("SN-1"));
    QCOMPARE(lines[0].months, 12);
    // periodText turns 12 into "12 месеца" and 0 into "Без гаранция"; the months themselves come
    // from the model rows as linesOfSale reads them.
    QCOMPARE(periodText(lines[0].months), QStringLiteral("12 месеца"));
    QCOMPARE(lines[1].art, QStringLiteral("Телевизор Орион T-32"));
    QCOMPARE(lines[1].months, 0);
    QCOMPARE(periodText(lines[1].months), QStringLiteral("Без гаранция"));
    QCOMPARE(lines[1].count, 3);
}

// A line with count 4 becomes four lines of count 1 with the serial cleared, since one serial
// cannot belong to four units. Text and months are kept, and a line already at count 1 keeps its
// serial. The order stays the same: the four split lines come first, then the other line.
void TestWarranties::singleUnits() {
    const QList<CardLine> out = toSingleUnits(
        {{.art = QStringLiteral("Кабел"), .serial = QStringLiteral("X"), .months = 6, .count = 4},
         {.art = QStringLiteral("Уред"), .serial = QStringLiteral("S"), .months = 12, .count = 1}});
    QCOMPARE(out.size(), 5);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(out[i].art, QStringLiteral("Кабел"));
        QCOMPARE(out[i].count, 1);
        QCOMPARE(out[i].months, 6);
        QVERIFY(out[i].serial.isEmpty());
    }
    QCOMPARE(out[4].serial, QStringLiteral("S"));
}

void TestWarranties::numbersRunPerShop() {
    vt::TestBases bases(vt::currentBackend());
    auto db = bases.open();
    const int other = addShop(*db, QStringLiteral("Магазин Варна"));
    // Shop 1 has no cards yet, so no number is proposed.
    QVERIFY(!proposedNumber(*db, 1));
    // saveCard returns the number it actually stored, here the requested 500 for the other shop.
    QCOMPARE(saveCard(*db, card(other, QStringLiteral("Иван"), 1), 500), 500);
    QVERIFY(!proposedNumber(*db, 1)); // another shop's numbers do not count
    QCOMPARE(saveCard(*db, card(1, QStringLiteral("Петър"), 3), 7), 7);
    // 4 rows = one line of the other shop's card + three lines of shop 1's card, all three under
    // number 7.
    QCOMPARE(rowCount(*db), 4);
    QCOMPARE(
        db->scalar(QStringLiteral("select count(*) from {warranties} where {WarNum} = 7 and {IdShop} = 1"))
            .toInt(),
        3);
    QCOMPARE(db->scalar(QStringLiteral("select min({WarDate}) from {warranties}")).toDate(),
             QDate(2024, 1, 31));
    // The proposal is one past the largest number of that shop only: 7 gives 8 in shop 1, and 500
    // gives 501 in the other shop.
    QCOMPARE(proposedNumber(*db, 1), 8);
    QCOMPARE(proposedNumber(*db, other), 501);
    QVERIFY(numberUsed(*db, 1, 7));
    // numberUsed is per shop: 500 is taken in the other shop but free in shop 1.
    QVERIFY(!numberUsed(*db, 1, 500));
}

// With 3, 9 and 10 stored, a second save asking for 10 is given 11 instead of failing. Asking for
// the free 5 stores 5, so a gap below the largest number can still be filled.
void TestWarranties::numberTakenMeanwhileGoesToTheNext() {
    vt::TestBases bases(vt::currentBackend());
    auto db = bases.open();
    QCOMPARE(saveCard(*db, card(1, QStringLiteral("А")), 3), 3);
    QCOMPARE(saveCard(*db, card(1, QStringLiteral("Б")), 9), 9);
    // Two windows proposed 10; the first stores it, the second gets the next number.
    QCOMPARE(saveCard(*db, card(1, QStringLiteral("В")), 10), 10);
    QCOMPARE(saveCard(*db, card(1, QStringLiteral("Г")), 10), 11);
    // A free number below the largest is kept as given.
    QCOMPARE(saveCard(*db, card(1, QStringLiteral("Д")), 5), 5);
}

// Names and address that hold only spaces count as missing. Number 0 and the six-digit 100000 are
// both refused with kBadNumber.
void TestWarranties::refusals_data() {
    QTest::addColumn<QString>("names");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("no names") << QStringLiteral("   ") << QStringLiteral("адрес") << 1 << 1
                              << wartext::kNoNames;
    QTest::newRow("no address") << QStringLiteral("Иван") << QStringLiteral(" ") << 1 << 1
                                << wartext::kNoAddress;
    QTest::newRow("no lines") << QStringLiteral("Иван") << QStringLiteral("адрес") << 0 << 1
                              << wartext::kNoLines;
    QTest::newRow("number 0") << QStringLiteral("Иван") << QStringLiteral("адрес") << 1 << 0
                              << wartext::kBadNumber;
    QTest::newRow("six digits") << QStringLiteral("Иван") << QStringLiteral("адрес") << 1 << 100000
                                << wartext::kBadNumber;
}

// refusalOf runs the save and returns the refusal text it raised. The row count of 0 shows that a
// refused card writes none of its lines.
void TestWarranties::refusals() {
    QFETCH(QString, names);
    QFETCH(QString, address);
    QFETCH(int, lines);
    QFETCH(int, number);
    QFETCH(QString, refusal);
    vt::TestBases bases(vt::currentBackend());
    auto db = bases.open();
    Card c = card(1, names, lines);
    c.clientAddress = address;
    QCOMPARE(vt::refusalOf([&] { saveCard(*db, c, number); }), refusal);
    QCOMPARE(rowCount(*db), 0);
}

// Asks for the taken number 4 with a three-line card while sweepFailures makes the save fail
// statement by statement. After the sweep there are 4 rows: the first card plus exactly one full
// copy of the second card, under 5. So no failed attempt left partial lines behind, and the run
// that went through moved off the taken 4.
void TestWarranties::savingFailsAsAWhole() {
    vt::TestBases bases(vt::currentBackend());
    auto db = bases.open();
    saveCard(*db, card(1, QStringLiteral("Първи"), 1), 4);
    const int statements =
        vt::sweepFailures(*db, [&] { saveCard(*db, card(1, QStringLiteral("Втори"), 3), 4); });
    QVERIFY(statements >= 4); // the number's check and one insert per line
    QCOMPARE(rowCount(*db), 4);
    QCOMPARE(db->scalar(QStringLiteral("select count(*) from {warranties} where {WarNum} = 5")).toInt(), 3);
    vt::verifyLedgers(*db);
}

// One card is saved first, under number 1, and the database is closed again before the helpers
// start.
void TestWarranties::twoWorkstationsNeverShareANumber() {
    vt::TestBases bases(vt::currentBackend());
    {
        auto db = bases.open();
        saveCard(*db, card(1, QStringLiteral("Начало")), 1);
    }
    const int each = 15;
    // A moment 1.5 s ahead, passed to both helpers in the same command line, together with the
    // shop and the count of cards.
    const qint64 start = QDateTime::currentMSecsSinceEpoch() + 1500;
    const QStringList cmd{QStringLiteral("cards"), QStringLiteral("1"), QString::number(each),
                          QString::number(start)};
    vt::Workstation a(QStringLiteral("helper_warranty"), bases, cmd),
        b(QStringLiteral("helper_warranty"), bases, cmd);
    QSet<int> numbers;
    for (vt::Workstation* w : {&a, &b}) {
        // Waits up to 120000 ms for each helper's reply, which must start with "numbers " (8
        // characters, skipped by mid(8)) followed by space-separated numbers.
        const QString answer = w->answer(120000);
        QVERIFY2(answer.startsWith(QStringLiteral("numbers ")), qPrintable(answer));
        for (const QString& n : answer.mid(8).split(u' '))
            numbers << n.toInt();
    }
    // 30 distinct numbers across both helpers means no number was handed to both workstations.
    QCOMPARE(numbers.size(), 2 * each);
    auto db = bases.open();
    // 31 distinct numbers in the table = the 30 from the helpers + the first card's 1.
    QCOMPARE(db->scalar(QStringLiteral("select count(distinct {WarNum}) from {warranties}")).toInt(),
             2 * each + 1);
    // Every card kept its two lines under its one number.
    QCOMPARE(db->scalar(QStringLiteral("select count(*) from {warranties}")).toInt(), 1 + 2 * 2 * each);
    for (int n : numbers)
        QCOMPARE(
            db->scalar(QStringLiteral("select count(*) from {warranties} where {WarNum} = ?"), {n}).toInt(),
            2);
}

// The clock is moved before each save, giving cards dated 10 Jan (shop 1, two lines, number 1), 31
// Jan (Varna, number 1) and 15 Feb (shop 1, one line of 1 month, number 2).
void TestWarranties::selections() {
    vt::TestBases bases(vt::currentBackend());
    auto db = bases.open();
    const int varna = addShop(*db, QStringLiteral("Варна"));
    core::Clock::setFixed(QDateTime(QDate(2024, 1, 10), QTime(9, 0)));
    saveCard(*db, card(1, QStringLiteral("Иван Петров"), 2), 1);
    core::Clock::setFixed(QDateTime(QDate(2024, 1, 31), QTime(9, 0)));
    saveCard(*db, card(varna, QStringLiteral("Мария Иванова"), 1), 1);
    core::Clock::setFixed(QDateTime(QDate(2024, 2, 15), QTime(9, 0)));
    Card third = card(1, QStringLiteral("Георги"), 1);
    third.lines[0].months = 1;
    saveCard(*db, third, 2);

    // Both ends of the range count, so the 10 Jan and 31 Jan cards match (3 rows) and the 15 Feb
    // card does not.
    Selection dates{.kind = Selection::Kind::Dates, .from = QDate(2024, 1, 10), .to = QDate(2024, 1, 31)};
    auto rows = selectRows(*db, dates);
    QCOMPARE(rows.rows.size(), 3);
    QCOMPARE(selectionTitle(dates), QStringLiteral("Издадени гаранции от 10.01.2024 до 31.01.2024"));
    // Rows come sorted by shop name.
    QCOMPARE(ids(rows, QStringLiteral("IdShop")),
             (QList<int>{varna, 1, 1})); // "Варна" before "Централен склад"
    QCOMPARE(rows.rows[0].value(rows.column(QStringLiteral("Shop"))).toString(), QStringLiteral("Варна"));
    // The end date is computed per row: 31 Jan + 12 months = 31 Jan 2025.
    QCOMPARE(rows.rows[0].value(rows.column(QStringLiteral("endDate"))).toDate(), QDate(2025, 1, 31));

    // Only shop 1's card 2 lies in the range 2–2. Its end date is 15 Feb + 1 month = 15 Mar.
    Selection numbers{.kind = Selection::Kind::Numbers, .first = 2, .last = 2};
    rows = selectRows(*db, numbers);
    QCOMPARE(rows.rows.size(), 1);
    QCOMPARE(rows.rows[0].value(rows.column(QStringLiteral("ClientNames"))).toString(),
             QStringLiteral("Георги"));
    QCOMPARE(rows.rows[0].value(rows.column(QStringLiteral("endDate"))).toDate(), QDate(2024, 3, 15));
    QCOMPARE(selectionTitle(numbers), QStringLiteral("Гаранционни карти от №2 до №2"));

    // A text search matches anywhere in the field, so "Иван" also finds "Мария Иванова".
    Selection text{
        .kind = Selection::Kind::Text, .field = TextField::ClientNames, .text = QStringLiteral("Иван")};
    rows = selectRows(*db, text);
    QCOMPARE(rows.rows.size(), 3); // "Иван Петров" (two lines) and "Мария Иванова"
    QCOMPARE(selectionTitle(text), QStringLiteral("Име на клиент съдържа Иван"));
    // Only the first card's second line has serial "SN2"; every other line is "SN1".
    Selection serial{.kind = Selection::Kind::Text, .field = TextField::Serial, .text = QStringLiteral("N2")};
    QCOMPARE(selectRows(*db, serial).rows.size(), 1);
    QCOMPARE(selectionTitle(serial), QStringLiteral("Сериен номер на уред съдържа N2"));
}

// The second client differs from the first exactly where the search strings carry %, ' and _. If
// these were taken as wildcards, "0%" and "l_x" would also match "100 Oneilax". Only card 1
// matching shows that each character is matched as it stands.
void TestWarranties::textSearchTakesEveryCharacterPlainly() {
    vt::TestBases bases(vt::currentBackend());
    auto db = bases.open();
    saveCard(*db, card(1, QStringLiteral("100% O'Neil_x"), 1), 1);
    saveCard(*db, card(1, QStringLiteral("100 Oneilax"), 1), 2);
    for (const QString& t : {QStringLiteral("0%"), QStringLiteral("O'N"), QStringLiteral("l_x")}) {
        const auto rows =
            selectRows(*db, {.kind = Selection::Kind::Text, .field = TextField::ClientNames, .text = t});
        QCOMPARE(ids(rows, QStringLiteral("WarNum")), QList<int>{1});
    }
    // Text with a quote and a comment marker is also searched for literally and finds nothing.
    QCOMPARE(selectRows(*db, {.kind = Selection::Kind::Text,
                              .field = TextField::ClientNames,
                              .text = QStringLiteral("' or 1=1 --")})
                 .rows.size(),
             0);
}

// Three lines, the last with count 2, plus the two optional client fields, saved as card 12 in
// shop 1.
void TestWarranties::reprintReadsTheWholeCard() {
    vt::TestBases bases(vt::currentBackend());
    auto db = bases.open();
    Card c = card(1, QStringLiteral("Иван"), 3);
    c.clientInfo = QStringLiteral("0888 123 456");
    c.moreInfo = QStringLiteral("Подарък");
    c.lines[2].count = 2;
    saveCard(*db, c, 12);
    // loadCard looks the card up by shop and number and returns an empty result when there is
    // none, as for shop 2 below.
    const auto stored = loadCard(*db, 1, 12);
    QVERIFY(stored);
    QCOMPARE(stored->number, 12);
    // The date is the day the card was saved, taken from the fixed clock.
    QCOMPARE(stored->date, QDate(2024, 1, 31));
    QCOMPARE(stored->shopName, QStringLiteral("Централен склад"));
    QCOMPARE(stored->card.clientInfo, c.clientInfo);
    QCOMPARE(stored->card.moreInfo, c.moreInfo);
    QCOMPARE(stored->card.lines.size(), 3);
    QCOMPARE(stored->card.lines[2].art, QStringLiteral("Уред 3"));
    QCOMPARE(stored->card.lines[2].count, 2);
    QCOMPARE(stored->card.lines[2].serial, QStringLiteral("SN3"));
    QVERIFY(!loadCard(*db, 2, 12));
}

VELORA_TEST_MAIN(TestWarranties)
#include "tst_warranties.moc"
