/*
 * Exercises leasing payments to a creditor: commission rounding, a payment entered on the panel, a
 * payment of contracts marked in a list, the refusals of both, and the debt and period listings.
 * Each test opens fresh bases for the current backend row and seeds two creditors with four open
 * rows. It then calls payLeasing or payLeasingByList and checks the PayCreditors, Kasa, Expenses
 * and TypeExpense rows they write. The clock is fixed to kToday before every test, so every
 * stamped date can be compared with it. After the payments, verifyLedgers checks that the books
 * still agree.
 */
#include "core/clock.h"
#include "finance/leasing.h"
#include "finance/ledgercheck.h"
#include "support/postingsweep.h"
#include "support/testenv.h"

#include <QDateTime>
#include <QSqlRecord>

using namespace finance;
using store::Database;

namespace {

// init fixes the clock to this date at 14:05, so payments stamp it. The seed's rows of 2 April and
// 3 May fall on either side of the 1 May period start used in debtAndPeriod.
const QDate kToday(2026, 5, 12);
// Name of creditor 1. The cash note and the commission expense type are both built from it, so the
// tests compare against this constant rather than repeating the text.
const QString kPlus = QStringLiteral("ЛизингПлюс");

// Company 1 works with contracts and keeps 2.5 %, company 2 works without and keeps none.
// Company 1: contract "100-1" (600.00 financed, 100.00 down), contract "100/2" (300.00),
// both open; company 2: one open line of 250.00 under "100-1" as well.
void seed(Database& db) {
    // Shop 2 is added here. Shop 1 comes with the fresh bases, and a panel payment is booked to
    // it.
    db.insert("Shops", {{"ID", 2}, {"Name", "Магазин Център"}, {"Active", true}});
    // Creditor 1 keeps 2.5 %. The rows below refer to the two creditors as IDs 1 and 2, in the
    // order they are inserted.
    db.insert("creditors", {{"Creditor", kPlus}, {"LeasDog", true}, {"Percent", 2.5}});
    db.insert("creditors", {{"Creditor", "Бърз Кредит"}, {"LeasDog", false}, {"Percent", 0.0}});
    db.post([&] {
        const QDateTime d1(QDate(2026, 4, 2), QTime(9, 0)), d2(QDate(2026, 5, 3), QTime(11, 0));
        // Negative amounts are sums owed and positive ones payments against them. Creditor 1
        // therefore owes 600 - 100 + 300 = 800, which is what leasingDebt reports.
        appendLeasingRow(db, {.creditorId = 1,
                              .amount = -600,
                              .note = "Телефони ВЕГА A1",
                              .shopId = 2,
                              .leasDog = "100-1",
                              .at = d1});
        appendLeasingRow(db, {.creditorId = 1,
                              .amount = 100,
                              .note = "Клиентска вноска",
                              .shopId = 2,
                              .leasDog = "100-1",
                              .at = d1});
        appendLeasingRow(db, {.creditorId = 1,
                              .amount = -300,
                              .note = "Телефони ВЕГА B2",
                              .shopId = 1,
                              .leasDog = "100/2",
                              .at = d2});
        // This row has the same contract number as creditor 1's first row but belongs to the other
        // creditor. A list payment by creditor 1 must leave it open.
        appendLeasingRow(db, {.creditorId = 2,
                              .amount = -250,
                              .note = "Телефони ВЕГА C3",
                              .shopId = 1,
                              .leasDog = "100-1",
                              .at = d2});
    });
}

using vt::verifyLedgers;

// Counts a creditor's rows not yet closed, with both values bound as parameters. After the seed,
// creditor 1 has 3 and creditor 2 has 1.
int openRows(Database& db, int creditor) {
    return db
        .scalar("select count(*) from {PayCreditors} where {IdCreditor} = ? and {Closed} = ?",
                {creditor, false})
        .toInt();
}

} // namespace

class TestLeasing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt runs every test function once per row added here, so each test is repeated for each
    // database backend.
    void initTestCase_data() { vt::addBackendRows(); }
    // Fixes the clock before each test so the dates and times the code writes are predictable.
    // cleanup resets it so no later test sees the fixed time.
    void init() { core::Clock::setFixed(QDateTime(kToday, QTime(14, 5))); }
    void cleanup() { core::Clock::reset(); }

    // Rounded to the cent with halves to the even cent.
    void commission_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("percent");
        QTest::addColumn<double>("commission");
        QTest::newRow("500.00 at 2.5 %") << 500.0 << 2.5 << 12.5;
        // 1.00 at 0.5 % is 0.005, exactly half a cent, and goes down to 0 because 0 is even. The
        // next row, 3.00 at 0.5 %, is 0.015 and goes up to 0.02.
        QTest::newRow("half down to even") << 1.0 << 0.5 << 0.0;
        QTest::newRow("half up to even") << 3.0 << 0.5 << 0.02;
        QTest::newRow("2.5 cents") << 1.0 << 2.5 << 0.02;
        QTest::newRow("3.5 cents") << 7.0 << 0.5 << 0.04;
        // 500.10 at 2.5 % is 12.5025 and 500.30 gives 12.5075, so these two rows check rounding
        // that does not sit on a half.
        QTest::newRow("500.10 at 2.5 %") << 500.10 << 2.5 << 12.50;
        QTest::newRow("500.30 at 2.5 %") << 500.30 << 2.5 << 12.51;
        QTest::newRow("no commission") << 100.0 << 0.0 << 0.0;
    }
    void commission() {
        QFETCH(double, amount);
        QFETCH(double, percent);
        QFETCH(double, commission);
        // QCOMPARE compares doubles with a relative tolerance, so the result must land on the cent
        // value itself rather than near it.
        QCOMPARE(leasingCommission(amount, percent), commission);
    }

    // The account row, the cash net of the commission and the commission as an expense of
    // its own type that moves no cash.
    void paysByPanel() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        // Debt before paying: 800 from creditor 1's three open rows.
        QCOMPARE(leasingDebt(*db, 1), 800.0);
        LeasingPaymentResult r;
        // sweepFailures makes each statement of the payment fail in turn and returns how many
        // there were. The payment must be at least five statements, and the checks after it still
        // find exactly one payment, one cash row and one expense.
        const int statements = vt::sweepFailures(*db, [&] {
            r = payLeasing(*db, {.creditorId = 1, .amount = 500, .note = "  Превод 12  ", .clerkId = 3});
        });
        QVERIFY(statements >= 5);
        // 500 at 2.5 % gives 12.5 of commission, which leaves 487.5 as the cash entering the till.
        QCOMPARE(r.commission, 12.5);
        QCOMPARE(r.cash, 487.5);
        const auto pay = db->first("PayCreditors", store::Where::eq({{"Suma", 500.0}}));
        QVERIFY(pay);
        // The note is stored trimmed of its surrounding spaces.
        QCOMPARE(pay->value("Notes").toString(), QStringLiteral("Превод 12"));
        // No shop was passed, yet the payment is booked to shop 1.
        QCOMPARE(pay->value("IdShop").toInt(), 1);
        QCOMPARE(pay->value("Data").toDate(), kToday);
        QVERIFY(pay->value("Closed").toBool());
        const auto kasa = db->select("Kasa");
        QCOMPARE(kasa.size(), 1);
        QCOMPARE(kasa.first().value("InSum").toDouble(), 487.5);
        QCOMPARE(kasa.first().value("Note").toString(), QStringLiteral("Плащане от ") + kPlus);
        QCOMPARE(kasa.first().value("ShopID").toInt(), 1);
        QCOMPARE(kasa.first().value("UserID").toInt(), 3);
        const auto expenses = db->select("Expenses");
        QCOMPARE(expenses.size(), 1);
        QCOMPARE(expenses.first().value("Sum").toDouble(), 12.5);
        QCOMPARE(expenses.first().value("Note").toString(), QStringLiteral("Превод 12"));
        QCOMPARE(expenses.first().value("ClerkID").toInt(), 3);
        const auto type = db->locate("TypeExpense", {{"ID", expenses.first().value("TypeID")}});
        QCOMPARE(type->value("type").toString(), QStringLiteral("Комисионна ") + kPlus);
        // The full 500 counts against the debt, not the 487.5 of cash: 800 - 500 = 300.
        QCOMPARE(leasingDebt(*db, 1), 300.0);
        QCOMPARE(openRows(*db, 1), 3); // the panel settles no contract
        verifyLedgers(*db);

        // A second payment uses the same expense type.
        payLeasing(*db, {.creditorId = 1, .amount = 100, .note = "Превод 13", .clerkId = 3});
        // Only one type row exists, although there are now two commission expenses.
        QCOMPARE(db->select("TypeExpense").size(), 1);
        QCOMPARE(db->select("Expenses").size(), 2);
        verifyLedgers(*db);
    }

    void noCommissionNoExpense() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        // Creditor 2 keeps no percent, so the whole 250 reaches the till. No expense or expense
        // type is created.
        const auto r = payLeasing(*db, {.creditorId = 2, .amount = 250, .note = "Превод", .clerkId = 3});
        QCOMPARE(db->scalar("select {InSum} from {Kasa}").toDouble(), 250.0);
        QVERIFY(db->select("Expenses").isEmpty());
        QVERIFY(db->select("TypeExpense").isEmpty());
        // The single -250 row is matched by the 250 payment, leaving no debt.
        QCOMPARE(leasingDebt(*db, 2), 0.0);
        verifyLedgers(*db);
    }

    void panelRefusals_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("field");
        const QString amountText = QStringLiteral("Въведете положително число!");
        // Zero and negative amounts get the same message, tied to the amount field.
        QTest::newRow("zero") << 0.0 << "Превод" << amountText << leasingtext::kAmountField;
        QTest::newRow("negative") << -5.0 << "Превод" << amountText << leasingtext::kAmountField;
        // A note of only spaces is refused as blank.
        QTest::newRow("blank note") << 10.0 << "   " << QStringLiteral("Въведете основанието за плащане!")
                                    << leasingtext::kNoteField;
        // 51 characters is one more than the 50 allowed.
        QTest::newRow("long note") << 10.0 << QString(51, QLatin1Char('x'))
                                   << QStringLiteral("Основанието за плащане може да е най-много 50 знака!")
                                   << leasingtext::kNoteField;
    }
    void panelRefusals() {
        QFETCH(double, amount);
        QFETCH(QString, note);
        QFETCH(QString, refusal);
        QFETCH(QString, field);
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        // The snapshot is taken after seeding, so the comparison at the end proves that a refusal
        // writes nothing.
        const QStringList before = vt::snapshot(*db);
        // refusalFrom runs the call and hands back the refusal it threw, if any. QVERIFY below
        // fails the test when there is none.
        const auto refused = vt::refusalFrom(
            [&] { payLeasing(*db, {.creditorId = 1, .amount = amount, .note = note, .clerkId = 3}); });
        QVERIFY(refused);
        QCOMPARE(refused->text(), refusal);
        QCOMPARE(refused->field(), field);
        QCOMPARE(vt::snapshot(*db), before);
    }

    // The list holds each open contract once, net of its down payment; paying it closes
    // all its rows (the down payment included) with the payment in one posting, and the
    // next list no longer has it. Another company's contract of the same number stays open.
    void paysByList() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        // Creditor 1's two contracts are listed. "100-1" shows 600 - 100 = 500 still owed, dated
        // from its rows and named by its shop.
        const auto list = openContracts(*db, 1);
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).leasDog, QStringLiteral("100-1"));
        QCOMPARE(list.at(0).amount, 500.0);
        QCOMPARE(list.at(0).date, QDate(2026, 4, 2));
        QCOMPARE(list.at(0).shop, QStringLiteral("Магазин Център"));
        QCOMPARE(list.at(1).leasDog, QStringLiteral("100/2"));
        QCOMPARE(list.at(1).amount, 300.0);

        LeasingPaymentResult r;
        // A blank note is replaced by leasingtext::kListNote on the payment row.
        vt::sweepFailures(*db, [&] { r = payLeasingByList(*db, 1, {"100-1"}, "  ", 3); });
        // The amount comes from the marked contract, and 500 at 2.5 % gives the 12.5 commission.
        QCOMPARE(r.amount, 500.0);
        QCOMPARE(r.commission, 12.5);
        QCOMPARE(r.cash, 487.5);
        // Both rows of "100-1" for creditor 1, the -600 and the +100 down payment, are now closed.
        QCOMPARE(db->select("PayCreditors",
                            store::Where::eq({{"LeasDog", "100-1"}, {"IdCreditor", 1}, {"Closed", true}}))
                     .size(),
                 2);
        // Creditor 2's row under the same number "100-1" stays open.
        QCOMPARE(openRows(*db, 2), 1);
        const auto pay = db->first("PayCreditors", store::Where::eq({{"Suma", 500.0}}));
        QCOMPARE(pay->value("Notes").toString(), leasingtext::kListNote);
        QVERIFY(pay->value("Closed").toBool());
        QCOMPARE(db->scalar("select {InSum} from {Kasa}").toDouble(), 487.5);
        QCOMPARE(db->scalar("select {Sum} from {Expenses}").toDouble(), 12.5);
        const auto next = openContracts(*db, 1);
        QCOMPARE(next.size(), 1);
        QCOMPARE(next.first().leasDog, QStringLiteral("100/2"));
        // 800 - 500 = 300, which is the "100/2" contract still open.
        QCOMPARE(leasingDebt(*db, 1), 300.0);
        verifyLedgers(*db);

        // Both at once: the amount is theirs, summed and rounded to the cent.
        db->post([&] { appendLeasingRow(*db, {.creditorId = 1, .amount = -0.105, .leasDog = "7"}); });
        db->post([&] { appendLeasingRow(*db, {.creditorId = 1, .amount = -0.1, .leasDog = "8"}); });
        // 300 + 0.105 + 0.1 = 300.205, which the payment reports as 300.2 once rounded to the
        // cent.
        r = payLeasingByList(*db, 1, {"100/2", "7", "8"}, "Превод", 3);
        QCOMPARE(r.amount, 300.2);
        QVERIFY(openContracts(*db, 1).isEmpty());
        verifyLedgers(*db);
    }

    // Nothing marked: the amount message and nothing closed. A contract another
    // workstation settled after the list was read: refused, nothing written.
    void byListRefusals() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        QStringList before = vt::snapshot(*db);
        // An empty list sums to zero, so it gets the amount-not-positive refusal.
        auto refused = vt::refusalFrom([&] { payLeasingByList(*db, 1, {}, "", 3); });
        QVERIFY(refused);
        QCOMPARE(refused->text(), leasingtext::kAmountNotPositive);
        QCOMPARE(refused->field(), leasingtext::kAmountField);
        QCOMPARE(vt::snapshot(*db), before);
        refused =
            vt::refusalFrom([&] { payLeasingByList(*db, 1, {"100-1"}, QString(51, QLatin1Char('x')), 3); });
        QVERIFY(refused);
        QCOMPARE(refused->text(), leasingtext::kNoteTooLong);
        QCOMPARE(refused->field(), leasingtext::kNoteField);
        QCOMPARE(vt::snapshot(*db), before);

        // Closes "100/2" behind the list's back, as another workstation would. The snapshot taken
        // after this is the baseline.
        db->update("PayCreditors", {{"Closed", true}},
                   store::Where::eq({{"IdCreditor", 1}, {"LeasDog", "100/2"}}));
        before = vt::snapshot(*db);
        // The whole payment is refused because one marked contract is no longer open, so "100-1"
        // stays open as well.
        refused = vt::refusalFrom([&] { payLeasingByList(*db, 1, {"100-1", "100/2"}, "", 3); });
        QVERIFY(refused);
        QCOMPARE(
            refused->text(),
            QStringLiteral("Договор 100/2 вече е отчетен от друг потребител.\rПлащането не е записано."));
        // This refusal is tied to the amount field, not to a contract.
        QCOMPARE(refused->field(), leasingtext::kAmountField);
        QCOMPARE(vt::snapshot(*db), before);
    }

    // A contract number with quotes in it is a value, never SQL: only that contract of that
    // company is settled.
    void contractWithQuote() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        // The quotes in this contract number must be matched as plain text against its own row
        // only.
        const QString hostile = QStringLiteral("1' or '1'='1");
        db->post([&] { appendLeasingRow(*db, {.creditorId = 1, .amount = -40, .leasDog = hostile}); });
        const auto r = payLeasingByList(*db, 1, {hostile}, "Превод", 3);
        // The amount is only that contract's 40.
        QCOMPARE(r.amount, 40.0);
        // Only the new row closes. Creditor 1 still has its 3 seeded rows open and creditor 2 its
        // one.
        QCOMPARE(openRows(*db, 1), 3);
        QCOMPARE(openRows(*db, 2), 1);
        verifyLedgers(*db);
    }

    // The debt counts every row; the list only those of the period, oldest first.
    void debtAndPeriod() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        // Between 1 May and today only the 3 May row of "100/2" falls. It is booked to shop 1,
        // whose name comes with the bases.
        const auto rows = leasingRows(*db, 1, QDate(2026, 5, 1), kToday);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value("Shop").toString(), QStringLiteral("Централен склад"));
        // Empty dates mean no period limit: all 3 rows are returned, the oldest (-600 on 2 April)
        // first.
        QCOMPARE(leasingRows(*db, 1, {}, {}).size(), 3);
        QCOMPARE(leasingRows(*db, 1, {}, {}).first().value("Suma").toDouble(), -600.0);
        QCOMPARE(leasingDebt(*db, 1), 800.0);
        // A creditor with no rows owes 0.
        QCOMPARE(leasingDebt(*db, 3), 0.0);
    }
};

VELORA_TEST_MAIN(TestLeasing)
#include "tst_leasing.moc"
