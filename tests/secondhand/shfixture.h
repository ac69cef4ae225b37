/*
 * Builds the small test chain on a fresh database and gives the second-hand tests short calls and
 * text views of the results. The constructor adds shop 2, clerk 7 and two firm rows, then points
 * an AppContext at the database as administrator user 7. device, takeIn and sell post the same
 * sample device and buyer each time, always as clerk 7. cash, book, turnover, profit and state
 * turn rows into one-line strings such as "10.03 shop1 150", so a test can compare whole ledgers
 * with QCOMPARE. Every date written comes from the clock that setDay fixes, so tests set the day
 * before they post.
 */
#pragma once
// The small chain the second-hand suites work on: the central warehouse (shop 1) and a
// second shop, clerk 7, an own firm, and the rows of the ledgers read back as text.
#include "core/clock.h"
#include "finance/ledgers.h"
#include "kit/appcontext.h"
#include "secondhand/secondhand.h"
#include "support/postingsweep.h"
#include "support/testenv.h"

#include <QSqlRecord>
#include <QStringList>

namespace sht {

// The four days lie in one month in rising order and print in the ledger strings as 10.03, 12.03,
// 15.03 and 20.03.
inline const QDate kDay1(2026, 3, 10);
inline const QDate kDay2(2026, 3, 12);
inline const QDate kDay3(2026, 3, 15);
inline const QDate kDay4(2026, 3, 20);

// The clock stays fixed until core::Clock::reset is called, so each suite's cleanup must reset it
// or the next test inherits the day.
inline void setDay(const QDate& day, const QTime& at = QTime(10, 0)) {
    core::Clock::setFixed(QDateTime(day, at));
}

struct Fixture {
    // bases is declared before db, so it is built first; db's initializer depends on that order.
    explicit Fixture(const QString& backend) : bases(backend), db(bases.open()) {
        db->insert("Shops", {{"ID", 2}, {"Name", "Варна"}, {"Active", true}});
        db->insert("clerks", {{"ID", 7}, {"Name", "Иван Петров"}, {"Active", true}});
        // Row 1 is inactive, and the contract tests expect the name from row 2, so this row checks
        // that the inactive firm is passed over.
        db->insert(
            "MyInfo",
            {{"ID", 1}, {"Name", "Стара фирма"}, {"MOL", "Никой"}, {"Adres", "Никъде"}, {"Active", false}});
        db->insert("MyInfo", {{"ID", 2},
                              {"Name", "Орвани ООД"},
                              {"Adres", "София, ул. Първа 1"},
                              {"MOL", "Петър Петров"},
                              {"DNUM", "1234567890"},
                              {"BULSTAT", "123456789"},
                              {"Active", true}});
        // ctx holds a raw pointer to the database that db owns, so the context must not outlive
        // the fixture.
        ctx.db = db.get();
        ctx.session.userId = 7;
        ctx.session.admin = true;
    }

    // A device taken in today at buy 100, sale 150 (contract `dogNo`).
    static secondhand::Device device(int dogNo = 1) {
        // The buy price of 100 is below the sale price of 150, as intake requires, and the EGN has
        // the ten digits that intake checks for.
        secondhand::Device d;
        d.dogNo = dogNo;
        d.art = "Телевизор Орион T-100";
        d.artNote = "с дистанционно";
        d.serial = "SN-1";
        d.dlvNames = "Георги Иванов";
        d.dlvAdres = "Варна, ул. Втора 2";
        d.dlvEGN = "7501010010";
        d.dlvLK = "123456789";
        d.dlvPrice = 100;
        d.salePrice = 150;
        return d;
    }
    int takeIn(bool payNow, int dogNo = 1) {
        // payNow decides whether the device is paid out at intake, which sets the P flag and the
        // pay date and books a cash row, or stays unpaid.
        return secondhand::takeIn(*db, {.device = device(dogNo), .payNow = payNow, .clerkId = 7});
    }
    void sell(int id, double price = 150) {
        secondhand::sell(*db, {.deviceId = id,
                               .price = price,
                               .clientNames = "Мария Колева",
                               .clientAdres = "Бургас",
                               .clientInfo = "0888 123 456",
                               .saleInfo = "с гаранция 1 месец",
                               .clerkId = 7});
    }
    // The id must name a stored device; after returnDevice, tests call readDevice directly and
    // check for an empty result.
    secondhand::Device read(int id) { return *secondhand::readDevice(*db, id); }

    // The ledgers' rows as text, oldest first.
    QStringList cash() {
        QStringList out;
        // Rows are sorted by Id, so they come out oldest first; a row with a null InSum prints as
        // "out" with its OutSum, for example "12.03 out 100 Изплащане 2-ра употреба shop1 user7
        // val1".
        for (const QSqlRecord& r : db->select("Kasa", {}, {"Id"}))
            out << QStringLiteral("%1 %2 %3 %4 shop%5 user%6 val%7")
                       .arg(r.value("Date").toDate().toString("dd.MM"),
                            r.isNull("InSum") ? QStringLiteral("out") : QStringLiteral("in"),
                            QString::number(r.isNull("InSum") ? r.value("OutSum").toDouble()
                                                              : r.value("InSum").toDouble()),
                            r.value("Note").toString())
                       .arg(r.value("ShopID").toInt())
                       .arg(r.value("UserID").toInt())
                       .arg(r.value("ValID").toInt());
        return out;
    }
    QStringList book(finance::Book which) {
        QStringList out;
        // finance::bookTable picks the expense or income table, and each row's TypeID is turned
        // into its type name and shown in brackets.
        for (const QSqlRecord& r : db->select(finance::bookTable(which), {}, {"Id"})) {
            const QString type = finance::typeName(*db, which, r.value("TypeID").toInt());
            out << QStringLiteral("%1 %2 %3 [%4] shop%5 clerk%6")
                       .arg(r.value("Date").toDate().toString("dd.MM"),
                            QString::number(r.value("Sum").toDouble()), r.value("Note").toString(), type)
                       .arg(r.value("ShopID").toInt())
                       .arg(r.value("ClerkID").toInt());
        }
        return out;
    }
    QStringList expenses() { return book(finance::Book::Expenses); }
    QStringList income() { return book(finance::Book::Income); }
    QStringList turnover() {
        QStringList out;
        // Rows are sorted by day, then shop; the column named "1" holds the day's turnover sum.
        for (const QSqlRecord& r : db->select("Oborot", {}, {"Date", "IDshop"}))
            out << QStringLiteral("%1 shop%2 %3")
                       .arg(r.value("Date").toDate().toString("dd.MM"))
                       .arg(r.value("IDshop").toInt())
                       .arg(r.value("1").toDouble());
        return out;
    }
    QStringList profit() {
        QStringList out;
        // Profit rows are sorted by day, then shop, so rows from several days come out in date
        // order.
        for (const QSqlRecord& r : db->select("Pech", {}, {"Date", "ShopID"}))
            out << QStringLiteral("%1 shop%2 val%3 %4")
                       .arg(r.value("Date").toDate().toString("dd.MM"))
                       .arg(r.value("ShopID").toInt())
                       .arg(r.value("ValID").toInt())
                       .arg(r.value("Pech").toDouble());
        return out;
    }
    // The device's state: sold/paid flags, dates, prices and the buyer.
    QString state(int id) {
        // The first call to arg fills %1 to %9, the most QString::arg takes at once, and the
        // second fills %10 and %11; a date that was never set prints as empty, as in "-- get10.03
        // pay sale buy100 sell150 [|||]".
        const secondhand::Device d = read(id);
        return QStringLiteral("%1%2 get%3 pay%4 sale%5 buy%6 sell%7 [%8|%9|%10|%11]")
            .arg(d.saled ? QStringLiteral("S") : QStringLiteral("-"),
                 d.payed ? QStringLiteral("P") : QStringLiteral("-"), d.dateGet.toString("dd.MM"),
                 d.datePay.toString("dd.MM"), d.dateSale.toString("dd.MM"), QString::number(d.dlvPrice),
                 QString::number(d.salePrice), d.clientNames, d.clientAdres)
            .arg(d.clientInfo, d.saleInfo);
    }

    vt::TestBases bases;
    std::unique_ptr<store::Database> db;
    kit::AppContext ctx;
};

} // namespace sht
