/*
 * Exercises the cash register, supplier accounts, profit, turnover and stock value books, expense
 * and income types, book entries, and finally the ledger check and its command-line tool. Each
 * test builds a small chain with openChain on fresh bases for the current backend, with the clock
 * fixed to kNow, so stamped dates and times are known. Writes go through appendCash,
 * postCashMovement, appendAccount and postBookEntry and are checked row by row. Refusals are
 * compared by text and field and must leave vt::snapshot unchanged. sweepFailures makes each
 * statement of a posting fail in turn, and two helper processes test concurrent account appends.
 */
#include "core/clock.h"
#include "finance/books.h"
#include "finance/cashregister.h"
#include "finance/ledgercheck.h"
#include "finance/ledgers.h"
#include "support/postingsweep.h"
#include "support/testenv.h"
#include "support/workstation.h"

#include <QDateTime>
#include <QProcess>

using namespace finance;

namespace {

// The fixed moment every test's clock shows. Cash rows take both its date and its time.
const QDateTime kNow(QDate(2026, 3, 10), QTime(10, 15, 30));

// Three shops (the warehouse, Варна, Пловдив), leva and dollars active, one clerk.
std::unique_ptr<store::Database> openChain(const vt::TestBases& bases) {
    // Shop 1 and currency 1 come with the fresh bases. Currency 2 is switched on here so that rows
    // in it are accepted.
    auto db = bases.open();
    db->update("Currency", {{"Active", true}}, store::Where::eq({{"IDcur", 2}}));
    db->insert("Shops", {{"ID", 2}, {"Name", "Варна"}, {"Active", true}});
    db->insert("Shops", {{"ID", 3}, {"Name", "Пловдив"}, {"Active", true}});
    // Clerk 7 is the user ID the movements are written with.
    db->insert("clerks", {{"ID", 7}, {"Name", "Иван Петров"}, {"Active", true}});
    return db;
}

QList<QSqlRecord> cashRows(store::Database& db) {
    // Rows are ordered by Id, so the last entry is the newest row and a transfer's two rows come
    // out in the order written.
    return db.select("Kasa", {}, {"Id"});
}

// A cash row written before the tests' clock starts (or after it: a workstation ahead).
void oldCashRow(store::Database& db, int shop, int currency, const QDate& date, double in, double out) {
    // Inserts straight into Kasa, bypassing appendCash and its date check. A zero amount is
    // written as null, so only one side of the row holds a value, and Nal is left out.
    db.insert("Kasa", {{"Date", date},
                       {"Time", QTime(9, 0)},
                       {"InSum", in > 0 ? QVariant(in) : QVariant()},
                       {"OutSum", out > 0 ? QVariant(out) : QVariant()},
                       {"ValID", currency},
                       {"Note", "старо"},
                       {"UserID", 1},
                       {"ShopID", shop}});
}

} // namespace

class TestLedgers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { vt::addBackendRows(); }
    void init() { core::Clock::setFixed(kNow); }
    void cleanup() { core::Clock::reset(); }

    // One row per movement: the clock's date and time, one amount, Nal empty, the note cut
    // to its 50 characters; balances over all dates, negative ones included.
    void cashRowsAndBalances() {
        vt::TestBases bases(vt::currentBackend());
        auto db = openChain(bases);
        // An old deposit of 100 for shop 2 in currency 1, so the 130.5 taken out below leaves
        // -30.5.
        oldCashRow(*db, 2, 1, QDate(2025, 1, 2), 100, 0);
        const QString longNote = QString(60, QChar(u'ж'));
        db->post([&] {
            appendCash(*db, {.shopId = 2,
                             .currencyId = 1,
                             .side = CashSide::Out,
                             .amount = 130.5,
                             .note = longNote,
                             .userId = 7});
        });
        const QSqlRecord row = cashRows(*db).last();
        QCOMPARE(row.value("Date").toDate(), kNow.date());
        QCOMPARE(row.value("Time").toTime(), kNow.time());
        QVERIFY(row.value("InSum").isNull());
        QCOMPARE(row.value("OutSum").toDouble(), 130.5);
        QVERIFY(row.value("Nal").isNull());
        // The 60-character note keeps only its first 50 characters.
        QCOMPARE(row.value("Note").toString(), longNote.left(50));
        QCOMPARE(row.value("UserID").toInt(), 7);
        // 100 - 130.5 = -30.5. Balances may go below zero and count rows of every date.
        QCOMPARE(cashBalance(*db, 2, 1), -30.5);
        QCOMPARE(cashBalance(*db, 2, 2), 0.0);
        // cashBalances gives one shop's balances by currency. Shop 3 has no rows, so currency 1
        // reads 0.
        QCOMPARE(cashBalances(*db, 3)[1], 0.0);
        QCOMPARE(*lastCashDate(*db, 2, 1), kNow.date());
        // Shop 2 has no row in currency 2, so there is no last date.
        QVERIFY(!lastCashDate(*db, 2, 2));
        // A zero amount and currency 9 are both refused, and the row count below shows neither
        // wrote anything.
        QVERIFY_THROWS_EXCEPTION(store::Refusal,
                                 appendCash(*db, {.shopId = 2, .currencyId = 1, .amount = 0, .note = "x"}));
        QVERIFY_THROWS_EXCEPTION(store::Refusal,
                                 appendCash(*db, {.shopId = 2, .currencyId = 9, .amount = 1, .note = "x"}));
        QCOMPARE(cashRows(*db).size(), 2);
    }

    // The checks before the confirmation, in the window's order.
    void movementChecks_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("note");
        QTest::addColumn<int>("toShop");
        QTest::addColumn<int>("refusal");
        // kind and refusal travel through the data table as ints and are cast back in
        // movementChecks.
        const int w = int(CashKind::Withdrawal), d = int(CashKind::Deposit), t = int(CashKind::Transfer);
        // Both the amount and the note are wrong here. The amount is reported because it is
        // checked first.
        QTest::newRow("zero before note") << w << 0.0 << "" << 0 << int(CashRefusal::Amount);
        QTest::newRow("negative") << d << -5.0 << "вноска" << 0 << int(CashRefusal::Amount);
        // NaN, infinity and 1e300 fail the amount check just as a negative does.
        QTest::newRow("not a number") << d << qQNaN() << "вноска" << 0 << int(CashRefusal::Amount);
        QTest::newRow("infinite") << w << qInf() << "теглене" << 0 << int(CashRefusal::Amount);
        QTest::newRow("beyond any till") << t << 1e300 << "" << 3 << int(CashRefusal::Amount);
        QTest::newRow("withdrawal without note") << w << 5.0 << "" << 0 << int(CashRefusal::Note);
        QTest::newRow("deposit without note") << d << 5.0 << "" << 0 << int(CashRefusal::Note);
        // A transfer needs no note, so an empty one passes.
        QTest::newRow("transfer needs no note") << t << 5.0 << "" << 3 << int(CashRefusal::None);
        // The source shop in movementChecks is 2, so a transfer to shop 2 is refused.
        QTest::newRow("transfer to itself") << t << 5.0 << "" << 2 << int(CashRefusal::SameShop);
        QTest::newRow("deposit") << d << 0.01 << "вноска" << 0 << int(CashRefusal::None);
    }
    void movementChecks() {
        QFETCH(int, kind);
        QFETCH(double, amount);
        QFETCH(QString, note);
        QFETCH(int, toShop);
        QFETCH(int, refusal);
        const CashMovement m{.kind = CashKind(kind),
                             .shopId = 2,
                             .toShopId = toShop,
                             .currencyId = 1,
                             .amount = amount,
                             .note = note,
                             .userId = 7};
        // checkMovement judges the movement alone and takes no database.
        QCOMPARE(int(checkMovement(m)), refusal);
    }

    // Withdrawal and deposit write one row; a transfer two rows with one moment, the Latin T
    // notes naming the other shop, and moves both balances.
    void registerMovements() {
        vt::TestBases bases(vt::currentBackend());
        auto db = openChain(bases);
        // A deposit of 40 and a withdrawal of 55 in currency 2 leave shop 2 at -15, since a
        // withdrawal is not capped by the balance.
        postCashMovement(*db, {.kind = CashKind::Deposit,
                               .shopId = 2,
                               .currencyId = 2,
                               .amount = 40,
                               .note = "вноска",
                               .userId = 7});
        postCashMovement(*db, {.kind = CashKind::Withdrawal,
                               .shopId = 2,
                               .currencyId = 2,
                               .amount = 55,
                               .note = "теглене",
                               .userId = 7});
        QCOMPARE(cashBalance(*db, 2, 2), -15.0);
        // The transfer's own note is ignored. The two rows get generated notes naming the other
        // shop.
        postCashMovement(*db, {.kind = CashKind::Transfer,
                               .shopId = 2,
                               .toShopId = 3,
                               .currencyId = 1,
                               .amount = 25,
                               .note = "пренебрегната",
                               .userId = 7});
        const auto rows = cashRows(*db);
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0].value("InSum").toDouble(), 40.0);
        QCOMPARE(rows[1].value("OutSum").toDouble(), 55.0);
        QCOMPARE(rows[1].value("Note").toString(), QStringLiteral("теглене"));
        // Rows 2 and 3 are the transfer: the source's out row first, then the target's in row.
        const QSqlRecord out = rows[2], in = rows[3];
        QCOMPARE(out.value("ShopID").toInt(), 2);
        QCOMPARE(out.value("OutSum").toDouble(), 25.0);
        QVERIFY(out.value("InSum").isNull());
        QCOMPARE(out.value("Note").toString(), QStringLiteral("Tрансфер към Пловдив"));
        QCOMPARE(in.value("ShopID").toInt(), 3);
        QCOMPARE(in.value("InSum").toDouble(), 25.0);
        QVERIFY(in.value("OutSum").isNull());
        QCOMPARE(in.value("Note").toString(), QStringLiteral("Tрансфер от Варна"));
        // The note starts with a Latin capital T followed by Cyrillic letters, so its first
        // character is checked by code point.
        QCOMPARE(in.value("Note").toString().at(0).unicode(), ushort('T')); // Latin
        // Both halves share date, time, currency and user, so the transfer is written as one
        // moment.
        for (const char* f : {"Date", "Time", "ValID", "UserID"})
            QCOMPARE(in.value(f), out.value(f));
        QCOMPARE(cashBalance(*db, 2, 1), -25.0);
        QCOMPARE(cashBalance(*db, 3, 1), 25.0);
        QVERIFY(checkLedgers(*db).ok());
        // postCashMovement also refuses a transfer from a shop to itself, not only checkMovement.
        QVERIFY_THROWS_EXCEPTION(
            store::Refusal,
            postCashMovement(
                *db, {.kind = CashKind::Transfer, .shopId = 2, .toShopId = 2, .currencyId = 1, .amount = 1}));
    }

    // The newest row (by Id) of the shop and currency decides: dated after today refuses,
    // today passes; another currency or shop is not affected.
    void dateGuard() {
        vt::TestBases bases(vt::currentBackend());
        auto db = openChain(bases);
        // Shop 2's only row in currency 1 is dated tomorrow, so a new movement there must be
        // refused.
        oldCashRow(*db, 2, 1, kNow.date().addDays(1), 10, 0);
        oldCashRow(*db, 2, 2, kNow.date().addDays(5), 10, 0); // an older Id dated later ...
        oldCashRow(*db, 2, 2, kNow.date(), 10, 0);            // ... the newest is today's
        const auto before = vt::snapshot(*db);
        // Posts 5 from shop 2, going to shop 3 when the kind is a transfer, in the given currency.
        auto post = [&](int currency, CashKind kind) {
            postCashMovement(*db, {.kind = kind,
                                   .shopId = 2,
                                   .toShopId = 3,
                                   .currencyId = currency,
                                   .amount = 5,
                                   .note = "н",
                                   .userId = 7});
        };
        // Both a withdrawal and a transfer hit the guard on the source shop's newest row.
        for (const CashKind kind : {CashKind::Withdrawal, CashKind::Transfer}) {
            const auto refusal = vt::refusalFrom([&] { post(1, kind); });
            QVERIFY(refusal);
            QCOMPARE(refusal->text(),
                     QStringLiteral("Днешната дата е предишна спрямо датата на последния запис в базата "
                                    "данни!!\rМоля не си играйте да променяте датите, това ще доведе "
                                    "до грешки!"));
            // The refusal is tied to the date field.
            QCOMPARE(refusal->field(), cashtext::kDateField);
        }
        // Neither refused attempt wrote anything, including the transfer's in row.
        QCOMPARE(vt::snapshot(*db), before);
        // Currency 2's newest row by Id is today's, so a deposit passes despite the older row
        // dated five days ahead.
        QVERIFY_THROWS_NO_EXCEPTION(post(2, CashKind::Deposit));
        // Shop 3 has no rows, so there is no newer date to be refused against.
        QVERIFY_THROWS_NO_EXCEPTION(postCashMovement(*db, {.kind = CashKind::Deposit,
                                                           .shopId = 3,
                                                           .currencyId = 1,
                                                           .amount = 5,
                                                           .note = "н",
                                                           .userId = 7}));
        // 3 seeded rows plus the 2 deposits.
        QCOMPARE(cashRows(*db).size(), 5);
    }

    // Each statement of a transfer failing in turn leaves the ledger as it was.
    void transferFailsWhole() {
        vt::TestBases bases(vt::currentBackend());
        auto db = openChain(bases);
        // Runs the transfer once with each statement failing in turn, then once whole.
        const int statements = vt::sweepFailures(*db, [&] {
            postCashMovement(*db, {.kind = CashKind::Transfer,
                                   .shopId = 3,
                                   .toShopId = 2,
                                   .currencyId = 1,
                                   .amount = 12.5,
                                   .userId = 7});
        });
        // A transfer is at least two statements: its out row and its in row.
        QVERIFY(statements >= 2);
        // Only one transfer's two rows remain. Every failed run rolled back both halves, and shop
        // 2 received 12.5 once.
        QCOMPARE(cashRows(*db).size(), 2);
        QCOMPARE(cashBalance(*db, 2, 1), 12.5);
    }

    // Natr follows Vzel and Dal per supplier and currency; an empty amount stays empty.
    void supplierAccounts() {
        vt::TestBases bases(vt::currentBackend());
        auto db = openChain(bases);
        // A supplier and currency without rows has a balance of 0.
        QCOMPARE(supplierBalance(*db, 4, 1), 0.0);
        db->post([&] {
            // appendAccount returns the row's new Natr. Taken adds to it and paid subtracts.
            QCOMPARE(appendAccount(*db, {.supplierId = 4,
                                         .currencyId = 1,
                                         .taken = 250,
                                         .date = QDate(2026, 3, 1),
                                         .note = "От доставка"}),
                     250.0);
            // Supplier 4 in currency 2 has its own chain, so paying 30 starts it at -30.
            QCOMPARE(appendAccount(*db, {.supplierId = 4, .currencyId = 2, .paid = 30, .note = "Плащане"}),
                     -30.0);
            // Supplier 5 starts its own chain at 7.
            QCOMPARE(appendAccount(*db, {.supplierId = 5, .currencyId = 1, .taken = 7}), 7.0);
            // Back on supplier 4 in currency 1: 250 - 100 = 150. The row builds on that chain's
            // last row, not on the rows of other chains written in between.
            QCOMPARE(appendAccount(*db, {.supplierId = 4, .currencyId = 1, .paid = 100, .note = "Плащане"}),
                     150.0);
        });
        QCOMPARE(supplierBalance(*db, 4, 1), 150.0);
        QCOMPARE(supplierBalance(*db, 4, 2), -30.0);
        const auto rows = db->select("Payments", {}, {"ID"});
        QCOMPARE(rows.size(), 4);
        // A given date is kept. Without one, the row takes the clock's date and time.
        QCOMPARE(rows[0].value("Date").toDate(), QDate(2026, 3, 1));
        // Only the side given is filled, and the other stays null rather than 0.
        QVERIFY(rows[0].value("Dal").isNull());
        QCOMPARE(rows[1].value("Date").toDate(), kNow.date());
        QCOMPARE(rows[1].value("Time").toTime(), kNow.time());
        QVERIFY(rows[1].value("Vzel").isNull());
        QCOMPARE(rows[3].value("Dal").toDouble(), 100.0);
        QVERIFY(checkLedgers(*db).ok());
    }

    // Two workstations appending to one account at once: every row builds on the row before
    // it, none on an old balance.
    void accountRunningBalanceAcrossProcesses() {
        vt::TestBases bases(vt::currentBackend());
        bases.open();
        // Each of the two helper processes writes 40 rows to supplier 9 in currency 1.
        const int rowsEach = 40;
        // Both helpers are told to start at the same moment, 1.5 s from now, so their appends
        // overlap.
        const QString startAt = QString::number(QDateTime::currentMSecsSinceEpoch() + 1500);
        vt::Workstation a("helper_ledgers", bases, {"account", "9", "1", QString::number(rowsEach), startAt});
        vt::Workstation b("helper_ledgers", bases, {"account", "9", "1", QString::number(rowsEach), startAt});
        // Each helper answers "done 40" once all its rows are written. The test waits for that
        // answer with a limit.
        QCOMPARE(a.answer(120000), QStringLiteral("done %1").arg(rowsEach));
        QCOMPARE(b.answer(120000), QStringLiteral("done %1").arg(rowsEach));
        auto db = bases.open();
        QCOMPARE(db->aggregate("count", "Payments", "ID").toInt(), 2 * rowsEach);
        // 40 rows each: 20 × 1.00 taken and 20 × 0.25 paid.
        QCOMPARE(supplierBalance(*db, 9, 1), 2 * (20 * 1.0 - 20 * 0.25));
        const LedgerReport report = checkLedgers(*db);
        // On failure, the first problem's text is printed.
        QVERIFY2(report.ok(), qPrintable(report.problems.value(0).text));
    }

    // Pech and Oborot rows are added to or inserted; the shop's stock value moves.
    void profitTurnoverStockValue() {
        vt::TestBases bases(vt::currentBackend());
        auto db = openChain(bases);
        const QDate day(2026, 3, 9);
        db->post([&] {
            // Two additions to shop 2 in currency 1 on the same day give one Pech row of 12.125 +
            // 0.5 = 12.625.
            addProfit(*db, 2, 1, day, 12.125);
            addProfit(*db, 2, 1, day, 0.5);
            // A second currency makes a second Pech row, hence the count of 2.
            addProfit(*db, 2, 2, day, 3);
            // Oborot has one row per shop and date, with a column per currency ID. 100.1 + 0.2
            // goes to column 1 and 5 to column 2.
            addTurnover(*db, 2, 1, day, 100.1);
            addTurnover(*db, 2, 1, day, 0.2);
            addTurnover(*db, 2, 2, day, 5);
            // Shop 3 on the day before makes the second Oborot row.
            addTurnover(*db, 3, 1, day.addDays(-1), 9);
            // Stock value is kept in a Shops column per currency: 300 - 120.4 = 179.6 in column 2
            // of shop 2.
            moveStockValue(*db, 2, 2, 300);
            moveStockValue(*db, 2, 2, -120.4);
        });
        QCOMPARE(db->locate("Pech", {{"ShopID", 2}, {"ValID", 1}, {"Date", day}})->value("Pech").toDouble(),
                 12.625);
        QCOMPARE(db->aggregate("count", "Pech", "ShopID").toInt(), 2);
        const auto ob = db->locate("Oborot", {{"IDshop", 2}, {"Date", day}});
        QCOMPARE(ob->value("1").toDouble(), 100.3); // to the cent, not 100.30000000000001
        QCOMPARE(ob->value("2").toDouble(), 5.0);
        // A currency that was never added stays null, not 0.
        QVERIFY(ob->value("4").isNull());
        QCOMPARE(db->aggregate("count", "Oborot", "Id").toInt(), 2);
        QCOMPARE(db->locate("Shops", {{"ID", 2}})->value("2").toDouble(), 179.6);
        // Moving the stock value of a shop that does not exist is refused.
        QVERIFY_THROWS_EXCEPTION(store::Refusal, db->post([&] { moveStockValue(*db, 99, 1, 1); }));

        CurrencyTotals totals;
        // Currency 4 gets 10 and then -10, so it sums to 0 and is left out of nonZero, which lists
        // 1 and 2.
        totals.add(4, 10);
        totals.add(1, 2.5);
        totals.add(4, -10);
        totals.add(2, 1);
        QCOMPARE(totals.nonZero(), (QList<int>{1, 2}));
        QCOMPARE(totals.value(1), 2.5);
        // Currency 0 is refused.
        QVERIFY_THROWS_EXCEPTION(store::Refusal, totals.add(0, 1));
    }

    // Types: got or added by name; stored trimmed; a blank name is not stored; a name
    // another type holds is refused; a rename keeps the ID.
    void types() {
        vt::TestBases bases(vt::currentBackend());
        auto db = openChain(bases);
        int rent = 0;
        // typeIdFor returns the ID of a type by name, adding the type when it is missing. The
        // second call gets the same ID back.
        db->post([&] { rent = typeIdFor(*db, Book::Expenses, "Наем"); });
        QVERIFY(rent > 0);
        db->post([&] { QCOMPARE(typeIdFor(*db, Book::Expenses, "Наем"), rent); });
        // The income book has its own types, so the same name is allowed there.
        QVERIFY(saveType(*db, Book::Income, 0, "Наем").stored); // another book
        // "  Заплати " is stored trimmed, as "Заплати".
        const TypeSaveResult wages = saveType(*db, Book::Expenses, 0, "  Заплати ");
        QVERIFY(wages.stored);
        QCOMPARE(typeName(*db, Book::Expenses, wages.typeId), QStringLiteral("Заплати"));
        // Baseline for the blank name and the two refusals below, none of which may write.
        const QStringList beforeRefusals = vt::snapshot(*db);
        // A blank name is not stored, and it is not refused either.
        QVERIFY(!saveType(*db, Book::Expenses, 0, "   ").stored);
        // Both a new type (ID 0) and a rename of wages are refused when they take a name already
        // held.
        for (const int id : {0, wages.typeId}) {
            const auto refusal = vt::refusalFrom([&] { saveType(*db, Book::Expenses, id, "Наем"); });
            QVERIFY(refusal);
            QCOMPARE(refusal->text(), QStringLiteral("Вече е въведен такъв вид разход"));
            QCOMPARE(refusal->field(), booktext::kTypeField);
        }
        QCOMPARE(vt::snapshot(*db), beforeRefusals);
        // Saving a type under the name it already holds does not clash with itself.
        QVERIFY(saveType(*db, Book::Expenses, rent, "Наем").stored);
        QCOMPARE(saveType(*db, Book::Expenses, rent, "Наем на склад").typeId, rent);
        QCOMPARE(typeName(*db, Book::Expenses, rent), QStringLiteral("Наем на склад"));
        // Expenses hold the renamed rent and wages, and income holds its one type.
        QCOMPARE(db->aggregate("count", "TypeExpense", "ID").toInt(), 2);
        QCOMPARE(db->aggregate("count", "TypePrihod", "ID").toInt(), 1);
    }

    // A book row and its cash row land together: the entry's date in the book, today in the
    // cash, currency 1, the type's note cut to 50; every statement failing leaves nothing.
    void bookEntries_data() {
        QTest::addColumn<int>("book");
        QTest::newRow("expense") << int(Book::Expenses);
        QTest::newRow("income") << int(Book::Income);
    }
    void bookEntries() {
        QFETCH(int, book);
        const Book b = Book(book);
        const bool expense = b == Book::Expenses;
        vt::TestBases bases(vt::currentBackend());
        auto db = openChain(bases);
        // 33 characters of text plus 17 make a type name of exactly 50, so the cash note, with its
        // prefix, runs past 50 and is cut.
        const QString type =
            QStringLiteral("Консумативи за офиса и за склада ") + QString(17, QChar(u'ъ')); // 50
        // The type is saved in the same book as the entry.
        const int typeId = saveType(*db, b, 0, type).typeId;
        int id = 0;
        // Each statement fails in turn, and the final whole run gives the entry's Id.
        const int statements = vt::sweepFailures(*db, [&] {
            id = postBookEntry(*db, {.book = b,
                                     .date = QDate(2026, 3, 2),
                                     .shopId = 3,
                                     .typeId = typeId,
                                     .amount = 80.4,
                                     .note = "за март",
                                     .clerkId = 7});
        });
        // At least two statements: the book row and its cash row.
        QVERIFY(statements >= 2);
        const auto row = db->locate(bookTable(b), {{"Id", id}});
        QVERIFY(row);
        QCOMPARE(row->value("Date").toDate(), QDate(2026, 3, 2));
        QCOMPARE(row->value("ShopID").toInt(), 3);
        QCOMPARE(row->value("TypeID").toInt(), typeId);
        QCOMPARE(row->value("ClerkID").toInt(), 7);
        QCOMPARE(row->value("Sum").toDouble(), 80.4);
        QCOMPARE(row->value("Note").toString(), QStringLiteral("за март"));
        const auto cash = cashRows(*db);
        QCOMPARE(cash.size(), 1);
        // The cash row takes today's date, not the entry's 2 March.
        QCOMPARE(cash[0].value("Date").toDate(), kNow.date());
        QCOMPARE(cash[0].value("ValID").toInt(), 1);
        QCOMPARE(cash[0].value("ShopID").toInt(), 3);
        // An expense takes cash out and an income puts it in. The other side stays null.
        QCOMPARE(cash[0].value(expense ? "OutSum" : "InSum").toDouble(), 80.4);
        QVERIFY(cash[0].value(expense ? "InSum" : "OutSum").isNull());
        const QString note = (expense ? QStringLiteral("Разход за ") : QStringLiteral("Приход от ")) + type;
        // The prefix plus the 50-character type name, cut back to 50 characters.
        QCOMPARE(cash[0].value("Note").toString(), note.left(50));
        QCOMPARE(cashBalance(*db, 3, 1), expense ? -80.4 : 80.4);

        const auto before = vt::snapshot(*db);
        // An unknown type 999 and a zero amount are both refused and write nothing.
        QVERIFY_THROWS_EXCEPTION(store::Refusal, postBookEntry(*db, {.book = b,
                                                                     .date = QDate(2026, 3, 2),
                                                                     .shopId = 3,
                                                                     .typeId = 999,
                                                                     .amount = 1,
                                                                     .clerkId = 7}));
        QVERIFY_THROWS_EXCEPTION(
            store::Refusal,
            postBookEntry(
                *db, {.book = b, .date = QDate(2026, 3, 2), .shopId = 3, .typeId = typeId, .amount = 0}));
        QCOMPARE(vt::snapshot(*db), before);
        QVERIFY(checkLedgers(*db).ok());
    }

    // The check names a broken Natr chain, a Temp left over, a cash row with two amounts or
    // with Nal, a stock count of 0, a serial in stock twice, and rows of missing models or
    // shops; the tool says the same and exits with 1.
    void ledgerCheck() {
        vt::TestBases bases(vt::currentBackend());
        auto db = openChain(bases);
        db->insert("Art", {{"Artikul", "Телевизори"}});
        db->insert("Marka", {{"Marka", "Орион"}});
        db->insert("Model", {{"IDmarka", 1}, {"IDart", 1}, {"Model", "T-100"}, {"Active", true}});
        // Two items at 50 in shop 2 make a stock value of 100, matching the 100 written to shop
        // 2's currency 1 column below.
        db->insert("Stocks",
                   {{"IDmodel", 1}, {"IDshop", 2}, {"Count", 2}, {"Price3", 50.0}, {"CurrencyID", 1}});
        db->insert("Serials", {{"IDshop", 2}, {"IDArt", 1}, {"SerNo", "SN1"}});
        db->update("Shops", {{"1", 100.0}}, store::Where::eq({{"ID", 2}}));
        db->post([&] {
            // 10 taken and then 4 paid give Natr values of 10 and 6.
            appendAccount(*db, {.supplierId = 1, .currencyId = 1, .taken = 10});
            appendAccount(*db, {.supplierId = 1, .currencyId = 1, .paid = 4});
            // This becomes Kasa Id 1, with InSum 3.
            appendCash(*db, {.shopId = 2, .currencyId = 1, .amount = 3, .note = "н"});
        });
        LedgerReport clean = checkLedgers(*db);
        QVERIFY(clean.ok());
        // The line sets shop 2's stored value against the value summed from Stocks; here both are
        // 100.00.
        QVERIFY(clean.stockValues.contains(QStringLiteral("Shop 2 Варна: BGN 100.00 / 100.00")));

        // Runs the check tool on the bases directory, adding the PostgreSQL connection when that
        // is the backend. It returns the exit code and stores the tool's output.
        auto tool = [&](QString* output) {
            QProcess p;
            QStringList args{bases.basesDir()};
            if (bases.spec().backend == store::Backend::PostgreSQL) args << "--pg" << bases.spec().pgConnInfo;
            p.start(vt::helperPath("../tools/velora-check"), args);
            p.waitForFinished(60000);
            *output = QString::fromUtf8(p.readAllStandardOutput());
            return p.exitCode();
        };
        QString out;
        // A clean ledger gives exit code 0.
        QCOMPARE(tool(&out), 0);
        QVERIFY(out.contains("The ledgers are in order."));

        // Damage: one of each.
        db->update("Payments", {{"Natr", 7.0}}, store::Where::eq({{"ID", 2}}));
        db->update("Currency", {{"Temp", 12.5}}, store::Where::eq({{"IDcur", 2}}));
        // Kasa Id 1 already holds InSum 3, so it now holds two amounts.
        db->update("Kasa", {{"OutSum", 1.0}}, store::Where::eq({{"Id", 1}}));
        // This row becomes Kasa Id 2, which then gets a Nal value.
        oldCashRow(*db, 3, 1, QDate(2026, 1, 1), 5, 0);
        db->update("Kasa", {{"Nal", 5.0}}, store::Where::eq({{"Id", 2}}));
        // A stock row with a count of 0 in shop 3.
        db->insert("Stocks",
                   {{"IDmodel", 1}, {"IDshop", 3}, {"Count", 0}, {"Price3", 50.0}, {"CurrencyID", 1}});
        // SN1 now stands in both shop 2 and shop 3.
        db->insert("Serials", {{"IDshop", 3}, {"IDArt", 1}, {"SerNo", "SN1"}});
        // Model 77 does not exist. Its 1 × 1.0 also adds to shop 2's summed value, making 101
        // against the stored 100.
        db->insert("Stocks",
                   {{"IDmodel", 77}, {"IDshop", 2}, {"Count", 1}, {"Price3", 1.0}, {"CurrencyID", 1}});
        // Shop 88 does not exist.
        db->insert("Serials", {{"IDshop", 88}, {"IDArt", 1}, {"SerNo", "SN2"}});
        const LedgerReport report = checkLedgers(*db);
        QCOMPARE(report.count(LedgerFault::AccountChain), 1);
        QCOMPARE(report.count(LedgerFault::TempLeft), 1);
        QCOMPARE(report.count(LedgerFault::CashAmounts), 1);
        QCOMPARE(report.count(LedgerFault::CashBalanceSet), 1);
        QCOMPARE(report.count(LedgerFault::StockCount), 1);
        QCOMPARE(report.count(LedgerFault::SerialTwice), 1);
        QCOMPARE(report.count(LedgerFault::StockReference), 1);
        QCOMPARE(report.count(LedgerFault::SerialReference), 1);
        // Eight faults, one of each kind. The stock value difference is not among them and is
        // checked only in the tool's output.
        QCOMPARE(report.problems.size(), 8);
        // With faults present, the tool exits with 1.
        QCOMPARE(tool(&out), 1);
        for (const char* text :
             {"Payments ID 2 (supplier 1, currency 1): Natr 7.00, expected 6.00",
              "Currency 2 USD: Temp is 12.5", "Kasa Id 1: InSum 3.00, OutSum 1.00",
              "Kasa Id 2: Nal is written", "count 0", "\"SN1\" is in stock 2 times",
              "model 77 does not exist", "shop 88 does not exist", "BGN 100.00 / 101.00 (differs by -1.00)"})
            QVERIFY2(out.contains(QString::fromUtf8(text)), text);
    }
};

VELORA_TEST_MAIN(TestLedgers)
#include "tst_ledgers.moc"
