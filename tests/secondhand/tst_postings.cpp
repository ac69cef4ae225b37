/*
 * Runs the second-hand postings directly, with no window. Each test builds a Fixture on the
 * backend of the current data row, moves the fixed day between steps and compares ledger strings,
 * device state strings and refusal texts. vt::snapshot is taken before each refused call and
 * compared after it, to show that a refusal writes nothing. vt::sweepFailures runs postings with
 * the failure hook, and vt::verifyLedgers checks the ledgers after the runs that complete.
 */
#include "secondhand/contracts.h"
#include "secondhand/secondhand.h"
#include "shfixture.h"

#include <QFile>

using namespace secondhand;
using sht::Fixture;

class TestPostings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every test runs once for each backend row that vt::addBackendRows adds.
    void initTestCase_data() { vt::addBackendRows(); }
    // Every test starts on day 1, so the first posting in each test is dated 10.03.
    void init() { sht::setDay(sht::kDay1); }
    void cleanup() { core::Clock::reset(); }

    // Taken in, sold the same day, paid out two days later: the sale books cash, income and
    // turnover and no profit; the pay-out books the expense and the cash out, and the profit
    // on its own day. The type rows are added once.
    void intakeSaleThenPayout() {
        Fixture f(vt::currentBackend());
        // An unpaid intake books nothing in cash or expenses, so both lists start empty.
        const int id = f.takeIn(false);
        QCOMPARE(f.state(id), QStringLiteral("-- get10.03 pay sale buy100 sell150 [|||]"));
        QVERIFY(f.cash().isEmpty());
        QVERIFY(f.expenses().isEmpty());

        f.sell(id);
        QCOMPARE(f.cash(), QStringList{"10.03 in 150 Продажба 2-ра употреба shop1 user7 val1"});
        QCOMPARE(
            f.income(),
            QStringList{
                "10.03 150 По договор №1 - Телевизор Орион T-100 [Продажба 2-ра употреба] shop1 clerk7"});
        QCOMPARE(f.turnover(), QStringList{"10.03 shop1 150"});
        // The device is sold but not yet paid out, so there is no profit row yet.
        QVERIFY(f.profit().isEmpty());
        QCOMPARE(f.state(id), QStringLiteral("S- get10.03 pay sale10.03 buy100 sell150 "
                                             "[Мария Колева|Бургас|0888 123 456|с гаранция 1 месец]"));

        sht::setDay(sht::kDay2);
        // Paid 100 on 12.03 for a sale of 150 on 10.03, so a profit of 150 - 100 = 50 is booked on
        // the pay-out day, 12.03.
        payOut(*f.db, id, 100, 7);
        QCOMPARE(
            f.expenses(),
            QStringList{
                "12.03 100 По договор №1 - Телевизор Орион T-100 [Изплащане 2-ра употреба] shop1 clerk7"});
        QCOMPARE(f.cash().last(), QStringLiteral("12.03 out 100 Изплащане 2-ра употреба shop1 user7 val1"));
        QCOMPARE(f.profit(), QStringList{"12.03 shop1 val1 50"});
        // The first 38 characters are "SP " (3), "get10.03 " (9), "pay12.03 " (9), "sale10.03 "
        // (10) and "buy100 " (7), so the buyer part is left out of the comparison.
        QCOMPARE(f.state(id).left(38), QStringLiteral("SP get10.03 pay12.03 sale10.03 buy100 "));
        vt::verifyLedgers(*f.db);

        // A second device sold and paid books under the same type rows.
        const int second = f.takeIn(true, 2);
        // The day is still 12.03 and this device was paid 100 at intake, so selling it at 170 adds
        // 70 to that day's profit of 50, giving 120, and adds a new 170 turnover row.
        f.sell(second, 170);
        QCOMPARE(f.db->aggregate("count", "TypePrihod", "ID").toInt(), 1);
        QCOMPARE(f.db->aggregate("count", "TypeExpense", "ID").toInt(), 1);
        QCOMPARE(f.profit(), QStringList{"12.03 shop1 val1 120"});
        QCOMPARE(f.turnover(), (QStringList{"10.03 shop1 150", "12.03 shop1 170"}));
        vt::verifyLedgers(*f.db);
    }

    // Cancelling takes the sale back: the device unsold with the buyer's data emptied, cash
    // out and an expense today, the turnover of the sale's day and the profit of the day it
    // was booked (the later of sale and pay-out) taken back, a profit row left at zero
    // deleted and another day's profit untouched.
    void cancelSale_data() {
        // With payNow the device is paid on day 1 and sold on day 2; without it, it is sold on day
        // 2 and paid on day 3.
        QTest::addColumn<bool>("payNow"); // paid at the intake, or after the sale
        QTest::addColumn<QStringList>("profitBeforeCancel");
        // Both rows expect 150 - 100 = 50 on the later of the sale day and the pay day, next to
        // the 7 that this test inserts for day 1.
        QTest::newRow("paid at intake, sold on day 2")
            << true << QStringList{"10.03 shop1 val1 7", "12.03 shop1 val1 50"};
        QTest::newRow("sold on day 2, paid on day 3")
            << false << QStringList{"10.03 shop1 val1 7", "15.03 shop1 val1 50"};
    }
    void cancelSale() {
        QFETCH(bool, payNow);
        QFETCH(QStringList, profitBeforeCancel);
        Fixture f(vt::currentBackend());
        // Day 1's profit of another posting stays as it is.
        f.db->insert("Pech", {{"ShopID", 1}, {"ValID", 1}, {"Date", sht::kDay1}, {"Pech", 7.0}});
        const int id = f.takeIn(payNow);
        sht::setDay(sht::kDay2);
        f.sell(id);
        if (!payNow) {
            sht::setDay(sht::kDay3);
            payOut(*f.db, id, 100, 7);
        }
        QCOMPARE(f.profit(), profitBeforeCancel);
        const int cashRows = f.cash().size();

        sht::setDay(sht::kDay4);
        // The cancel runs on 20.03: the sale date and the buyer are cleared, while the P flag and
        // the pay date stay.
        secondhand::cancelSale(*f.db, id, 7);
        QCOMPARE(f.state(id), QStringLiteral("-P get10.03 pay%1 sale buy100 sell150 [|||]")
                                  .arg(payNow ? QStringLiteral("10.03") : QStringLiteral("15.03")));
        QCOMPARE(f.cash().size(), cashRows + 1);
        QCOMPARE(f.cash().last(),
                 QStringLiteral("20.03 out 150 Анулиране продажба 2-ра употреба shop1 user7 val1"));
        QCOMPARE(
            f.expenses().last(),
            QStringLiteral("20.03 150 Анулиране на прод. 2-ра употреба - дог. №1 [Изплащане 2-ра употреба] "
                           "shop1 clerk7"));
        // The 12.03 turnover drops from 150 to 0 and its row stays; the profit row falls from 50
        // to 0 and is deleted, leaving only day 1's 7.
        QCOMPARE(f.turnover(), QStringList{"12.03 shop1 0"});
        QCOMPARE(f.profit(), QStringList{"10.03 shop1 val1 7"});
        vt::verifyLedgers(*f.db);

        // Sold again and cancelled before the pay-out: no profit to take back.
        f.db->update("snd_hand", {{"Payed", false}, {"Datepay", QVariant()}}, store::Where::eq({{"Id", id}}));
        f.sell(id, 160);
        secondhand::cancelSale(*f.db, id, 7);
        // The sale and the cancel fall on the same day, so that day's turnover row ends at 160 -
        // 160 = 0 and is kept.
        QCOMPARE(f.turnover(), (QStringList{"12.03 shop1 0", "20.03 shop1 0"}));
        QCOMPARE(f.profit(), QStringList{"10.03 shop1 val1 7"});
    }

    // A missing turnover or profit row of the day to take back refuses the cancel and
    // changes nothing.
    void cancelWithoutItsRows() {
        Fixture f(vt::currentBackend());
        const int id = f.takeIn(true);
        f.sell(id);
        // The device was paid at intake and sold on 10.03, so the refusal names the profit row of
        // that day.
        f.db->remove("Pech", store::Where::all());
        const QStringList noProfit = vt::snapshot(*f.db);
        QCOMPARE(vt::refusalOf([&] { secondhand::cancelSale(*f.db, id, 7); }),
                 QStringLiteral(
                     "Продажбата не може да бъде анулирана: липсва печалбата на магазина за 10.03.2026."));
        QCOMPARE(vt::snapshot(*f.db), noProfit);
        // With both rows gone, the refusal names the turnover row, so the turnover row is checked
        // before the profit row.
        f.db->remove("Oborot", store::Where::all());
        QCOMPARE(vt::refusalOf([&] { secondhand::cancelSale(*f.db, id, 7); }),
                 QStringLiteral(
                     "Продажбата не може да бъде анулирана: липсва оборотът на магазина за 10.03.2026."));
    }

    // The intake's refusals in the dialog's order, each naming its field; nothing is written.
    void intakeRefusals_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        // Each change also spoils the field that comes next in the dialog, for example a blank
        // article with contract number 0, so the expected refusal proves which field is checked
        // first.
        QTest::newRow("number 0") << "dogNo=0;art= " << text::kBadContractNo << text::kFieldDogNo;
        // Contract 5 is already taken, because the test takes in device 5 before each row.
        QTest::newRow("number used") << "dogNo=5;art= " << text::kContractTaken << text::kFieldDogNo;
        QTest::newRow("no device") << "art=   ;buy=0" << text::kNoArt << text::kFieldArt;
        // A buy price of 0 together with a sale price of 0 gets the buy-price refusal, so the buy
        // price is checked before the sale price.
        QTest::newRow("buy 0") << "buy=0;sale=0" << text::kBadBuyPrice << text::kFieldDlvPrice;
        QTest::newRow("buy negative") << "buy=-5" << text::kBadBuyPrice << text::kFieldDlvPrice;
        QTest::newRow("sale = buy") << "sale=100;names= " << text::kSaleNotAboveBuy << text::kFieldSalePrice;
        QTest::newRow("no names") << "names=  ;address=" << text::kNoSellerName << text::kFieldDlvNames;
        QTest::newRow("no address") << "address= ;egn=1" << text::kNoSellerAddress << text::kFieldDlvAdres;
        // An EGN is refused if it does not have ten digits or contains a letter anywhere in it.
        QTest::newRow("egn 9") << "egn=123456789" << text::kBadEgn << text::kFieldDlvEGN;
        QTest::newRow("egn letters") << "egn=12345678A9" << text::kBadEgn << text::kFieldDlvEGN;
        QTest::newRow("egn with a letter") << "egn=123456789A" << text::kBadEgn << text::kFieldDlvEGN;
    }
    void intakeRefusals() {
        QFETCH(QString, change);
        QFETCH(QString, text);
        QFETCH(QString, field);
        Fixture f(vt::currentBackend());
        f.takeIn(false, 5);
        Device d = Fixture::device(6);
        for (const QString& c : change.split(';')) {
            // section('=', 1) keeps everything after the first '=', spaces included, so "art=   "
            // sets the article to three spaces, which is refused like an empty article.
            const QString key = c.section('=', 0, 0), value = c.section('=', 1);
            if (key == "dogNo") d.dogNo = value.toInt();
            if (key == "art") d.art = value;
            if (key == "buy") d.dlvPrice = value.toDouble();
            if (key == "sale") d.salePrice = value.toDouble();
            if (key == "names") d.dlvNames = value;
            if (key == "address") d.dlvAdres = value;
            if (key == "egn") d.dlvEGN = value;
        }
        const QStringList before = vt::snapshot(*f.db);
        // refusalFrom returns the refusal with both its text and the field it names, or an empty
        // result if takeIn went through.
        const auto refusal =
            vt::refusalFrom([&] { takeIn(*f.db, {.device = d, .payNow = true, .clerkId = 7}); });
        QVERIFY(refusal);
        QCOMPARE(refusal->text(), text);
        QCOMPARE(refusal->field(), field);
        QCOMPARE(vt::snapshot(*f.db), before);
    }

    // Contract numbers run per shop: the next number, and the same number in another shop.
    void contractNumbers() {
        Fixture f(vt::currentBackend());
        // On an empty table the next number is 1; after contract 7 it is 8, so the next number is
        // one above the shop's highest number, not one above the row count.
        QCOMPARE(nextContractNo(*f.db, 1), 1);
        f.takeIn(false, 7);
        QCOMPARE(nextContractNo(*f.db, 1), 8);
        QCOMPARE(nextContractNo(*f.db, 2), 1);
        // A raw row with only the number, the shop and the article is enough to move shop 2's next
        // number from 1 to 8.
        f.db->insert("snd_hand", {{"DogNo", 7}, {"IdShop", 2}, {"Art", "x"}});
        QCOMPARE(nextContractNo(*f.db, 2), 8);
    }

    // Two workstations propose the same number and both take the device in: the number is
    // checked inside the posting, so the second is refused and writes nothing.
    void twoWorkstationsOneNumber() {
        Fixture f(vt::currentBackend());
        // A second connection to the same bases acts as the other workstation; neither has written
        // yet, so both propose the same number.
        auto other = f.bases.open();
        const int mine = nextContractNo(*f.db, 1);
        const int theirs = nextContractNo(*other, 1);
        QCOMPARE(mine, theirs);
        takeIn(*f.db, {.device = Fixture::device(mine), .payNow = true, .clerkId = 7});
        const QStringList before = vt::snapshot(*other);
        QCOMPARE(vt::refusalOf([&] {
                     takeIn(*other, {.device = Fixture::device(theirs), .payNow = true, .clerkId = 7});
                 }),
                 text::kContractTaken);
        QCOMPARE(vt::snapshot(*other), before);
        QCOMPARE(f.db->aggregate("count", "snd_hand", "Id").toInt(), 1);
        // The one device that was taken in was paid at intake, which books exactly one cash row.
        QCOMPARE(f.cash().size(), 1);
    }

    // The refusals of the sale, the pay-out, the price change and the return, in the order
    // each posting checks; nothing is written by any of them.
    void refusals() {
        Fixture f(vt::currentBackend());
        const int id = f.takeIn(false);
        const int paid = f.takeIn(true, 2);
        const QStringList before = vt::snapshot(*f.db);
        auto sale = [&](double price, const QString& names, const QString& address) {
            return vt::refusalOf([&] {
                secondhand::sell(
                    *f.db, {.deviceId = id, .price = price, .clientNames = names, .clientAdres = address});
            });
        };
        // A price of -1 with empty buyer fields gets the price refusal, so the price is checked
        // before the names, and the names before the address.
        QCOMPARE(sale(-1, "", ""), text::kNegativePrice);
        QCOMPARE(sale(0, "a", "b"), text::kPositivePrice);
        QCOMPARE(sale(10, "  ", ""), text::kNoClientName);
        QCOMPARE(sale(10, "a", " "), text::kNoClientAddress);
        // A pay-out amount of 0 or below is refused; a device paid at intake is refused with
        // kAlreadyPaid before any amount is booked.
        QCOMPARE(vt::refusalOf([&] { payOut(*f.db, id, 0, 7); }), text::kPositivePrice);
        QCOMPARE(vt::refusalOf([&] { payOut(*f.db, id, -3, 7); }), text::kPositivePrice);
        QCOMPARE(vt::refusalOf([&] { payOut(*f.db, paid, 100, 7); }), text::kAlreadyPaid);
        QCOMPARE(vt::refusalOf([&] { secondhand::cancelSale(*f.db, id, 7); }), text::kNotSold);
        // changePrices refuses a buy price of 0, and a sale price equal to the buy price, as for
        // 120 and 120.
        QCOMPARE(vt::refusalOf([&] { changePrices(*f.db, id, 0, 200); }), text::kPositivePrice);
        QCOMPARE(vt::refusalOf([&] { changePrices(*f.db, id, 120, 120); }), text::kSaleNotAboveBuyChange);
        QCOMPARE(vt::refusalOf([&] { changePrices(*f.db, paid, 100, 0); }), text::kPositivePrice);
        QCOMPARE(vt::refusalOf([&] { returnDevice(*f.db, paid); }), text::kNotReturnable);
        // An id with no device gets kGone from both the return and the pay-out.
        QCOMPARE(vt::refusalOf([&] { returnDevice(*f.db, 999); }), text::kGone);
        QCOMPARE(vt::refusalOf([&] { payOut(*f.db, 999, 5, 7); }), text::kGone);
        QCOMPARE(vt::snapshot(*f.db), before);

        // Sold: the pay-out is capped by the sale price, a second sale and a price change refused.
        f.sell(id, 90);
        const QStringList sold = vt::snapshot(*f.db);
        // A sale at 90 caps the pay-out, so 90.01 is refused; the message prints the cap with two
        // decimals.
        QCOMPARE(vt::refusalOf([&] { payOut(*f.db, id, 90.01, 7); }),
                 QStringLiteral("Сумата не може да бъде по-голяма от продажната цена 90.00!"));
        QCOMPARE(vt::refusalOf([&] { f.sell(id); }), text::kAlreadySold);
        QCOMPARE(vt::refusalOf([&] { changePrices(*f.db, id, 50, 60); }), text::kSoldNoPriceChange);
        QCOMPARE(vt::refusalOf([&] { returnDevice(*f.db, id); }), text::kNotReturnable);
        QCOMPARE(vt::snapshot(*f.db), sold);
        payOut(*f.db, id, 90, 7);
        // Paid 90 against a sale of 90, so the profit is 0, and this zero row is kept; only a
        // cancel deletes a row that it brings to zero.
        QCOMPARE(f.profit(), QStringList{"10.03 shop1 val1 0"});
        vt::verifyLedgers(*f.db);
    }

    // Price changes: both prices of an unpaid device; a paid device keeps its buy price and
    // may take a sale price below it (the window asks first). Return deletes the device.
    void pricesAndReturn() {
        Fixture f(vt::currentBackend());
        const int id = f.takeIn(false);
        const int paid = f.takeIn(true, 2);
        // A sale price of 120.555 is stored as 120.56, rounded to two decimals.
        changePrices(*f.db, id, 80, 120.555);
        QCOMPARE(f.read(id).dlvPrice, 80.0);
        QCOMPARE(f.read(id).salePrice, 120.56);
        // The device is already paid, so the buy price of 10 is ignored and stays 100, while a
        // sale price of 60, below it, is accepted.
        changePrices(*f.db, paid, 10, 60);
        QCOMPARE(f.read(paid).dlvPrice, 100.0);
        QCOMPARE(f.read(paid).salePrice, 60.0);
        returnDevice(*f.db, id);
        QVERIFY(!readDevice(*f.db, id));
        resetAll(*f.db);
        QCOMPARE(f.db->aggregate("count", "snd_hand", "Id").toInt(), 0);
    }

    // Each posting swept with the failure hook: every failed run leaves the database as it
    // was, and the ledgers agree after the run that completes.
    void failureSweep() {
        Fixture f(vt::currentBackend());
        int id = 0;
        // id is set inside the lambda and keeps the value from the run that completes; the sweeps
        // below use that value.
        QVERIFY(vt::sweepFailures(*f.db, [&] { id = f.takeIn(true); }) >= 4);
        int second = 0;
        QVERIFY(vt::sweepFailures(*f.db, [&] { second = f.takeIn(false, 2); }) >= 1);
        sht::setDay(sht::kDay2);
        QVERIFY(vt::sweepFailures(*f.db, [&] { f.sell(id); }) >= 5);
        QVERIFY(vt::sweepFailures(*f.db, [&] { f.sell(second, 120); }) >= 4);
        sht::setDay(sht::kDay3);
        QVERIFY(vt::sweepFailures(*f.db, [&] { payOut(*f.db, second, 100, 7); }) >= 4);
        // Device 1, paid 100 at intake and sold at 150 on 12.03, gives 50; device 2, sold at 120
        // on 12.03 and paid 100 on 15.03, gives 20.
        QCOMPARE(f.profit(), (QStringList{"12.03 shop1 val1 50", "15.03 shop1 val1 20"}));
        QVERIFY(vt::sweepFailures(*f.db, [&] { secondhand::cancelSale(*f.db, id, 7); }) >= 5);
        QVERIFY(vt::sweepFailures(*f.db, [&] { secondhand::cancelSale(*f.db, second, 7); }) >= 5);
        // Each cancel brings its profit row to zero, and both rows are deleted.
        QVERIFY(f.profit().isEmpty());
        QVERIFY(vt::sweepFailures(*f.db, [&] { changePrices(*f.db, id, 1, 2); }) >= 1);
        const int third = f.takeIn(false, 3);
        QVERIFY(vt::sweepFailures(*f.db, [&] { returnDevice(*f.db, third); }) >= 1);
        QVERIFY(vt::sweepFailures(*f.db, [&] { resetAll(*f.db); }) >= 1);
        vt::verifyLedgers(*f.db);
    }

    // The filters choose by the flags and the period's dates (bound as dates, the ends
    // included); a flag never written counts as false.
    void filters_data() {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QList<int>>("contracts");
        // The period is 12.03 to 15.03. Devices 2, 4 and the raw row 5 are unsold; row 5 is taken
        // in on 20.03, so this filter does not use the period.
        QTest::newRow("in the shop") << int(Filter::InShop) << QList<int>{2, 4, 5};
        // Devices 3 and 4 are taken in on 15.03, the last day of the period, which shows that the
        // end date counts.
        QTest::newRow("taken in 12.03-15.03") << int(Filter::TakenIn) << QList<int>{2, 3, 4};
        QTest::newRow("sold 12.03-15.03") << int(Filter::Sold) << QList<int>{3};
        // Devices 1 and 3 are sold and unpaid even though device 1 falls outside the period, so
        // this filter does not use the dates.
        QTest::newRow("sold, unpaid") << int(Filter::SoldUnpaid) << QList<int>{1, 3};
        QTest::newRow("paid 12.03-15.03") << int(Filter::PaidOut) << QList<int>{4};
        QTest::newRow("unpaid") << int(Filter::Unpaid) << QList<int>{1, 2, 3, 5};
    }
    void filters() {
        QFETCH(int, filter);
        QFETCH(QList<int>, contracts);
        Fixture f(vt::currentBackend());
        const int one = f.takeIn(false, 1); // day 1, sold day 1
        f.sell(one);
        sht::setDay(sht::kDay2);
        f.takeIn(false, 2); // day 2
        sht::setDay(sht::kDay3);
        const int three = f.takeIn(false, 3); // day 3, sold day 3
        f.sell(three);
        const int four = f.takeIn(false, 4); // day 3, paid day 3
        payOut(*f.db, four, 100, 7);
        // This raw row never writes Saled or Payed, so it tests that a flag left null counts as
        // false.
        f.db->insert("snd_hand",
                     {{"DogNo", 5}, {"IdShop", 1}, {"Art", "стар запис"}, {"DateGet", sht::kDay4}});
        const auto rows = devices(*f.db, Filter(filter), sht::kDay2, sht::kDay3);
        QList<int> got;
        for (const QVariantList& r : rows.rows)
            got << r.at(rows.column("DogNo")).toInt();
        QCOMPARE(got, contracts);
        // The shop name is looked up for each row; the first row belongs to shop 1.
        QCOMPARE(rows.rows.first().at(rows.column("ShopName")).toString(), QStringLiteral("Централен склад"));
    }

    // The search binds its text: an apostrophe, '%', '_' and '\' are plain characters; the
    // Latin letters match without regard to case; "Започва с" anchors at the start.
    void search_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("way");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("contracts");
        const int names = int(SearchField::DlvNames), art = int(SearchField::Art);
        const int contains = int(SearchWay::Contains), starts = int(SearchWay::StartsWith);
        QTest::newRow("apostrophe") << names << contains << "O'Neil" << QList<int>{1};
        QTest::newRow("apostrophe, case") << names << contains << "o'neil" << QList<int>{1};
        QTest::newRow("quote and or") << names << contains << "' or '1'='1" << QList<int>{};
        // Device 1 is named O'Neil, device 2 is "Орион 100% ново" and sold to Колева, and device 3
        // is "Модел_A\B"; '%', '_' and '\' each match only the device that really contains them.
        QTest::newRow("percent") << art << contains << "%" << QList<int>{2};
        QTest::newRow("underscore") << art << contains << "_" << QList<int>{3};
        QTest::newRow("backslash") << art << contains << "\\" << QList<int>{3};
        QTest::newRow("contains") << art << contains << "Орион" << QList<int>{1, 2};
        QTest::newRow("starts with") << art << starts << "Орион" << QList<int>{2};
        QTest::newRow("starts, not inside") << names << starts << "Neil" << QList<int>{};
        // "sn-" matches the stored "SN-1" of all three devices, which shows that Latin letters
        // match without regard to case.
        QTest::newRow("serial") << int(SearchField::Serial) << starts << "sn-" << QList<int>{1, 2, 3};
        QTest::newRow("egn") << int(SearchField::DlvEGN) << contains << "0010" << QList<int>{1, 2, 3};
        QTest::newRow("buyer") << int(SearchField::ClientNames) << contains << "Колева" << QList<int>{2};
        // Only device 2 was sold, so only it has buyer info that can contain "123".
        QTest::newRow("buyer info") << int(SearchField::ClientInfo) << contains << "123" << QList<int>{2};
    }
    void search() {
        QFETCH(int, field);
        QFETCH(int, way);
        QFETCH(QString, text);
        QFETCH(QList<int>, contracts);
        Fixture f(vt::currentBackend());
        Device d = Fixture::device(1);
        d.dlvNames = "Patrick O'Neil";
        takeIn(*f.db, {.device = d});
        d = Fixture::device(2);
        d.art = "Орион 100% ново";
        const int two = takeIn(*f.db, {.device = d});
        f.sell(two);
        d = Fixture::device(3);
        // The C++ literal holds a single backslash between A and B.
        d.art = "Модел_A\\B";
        takeIn(*f.db, {.device = d});
        const auto rows = secondhand::search(*f.db, SearchField(field), SearchWay(way), text);
        QList<int> got;
        for (const QVariantList& r : rows.rows)
            got << r.at(rows.column("DogNo")).toInt();
        QCOMPARE(got, contracts);
    }

    // The consignment contract read back: the title, the date line, the firm and shop, an
    // empty serial line, the price in eight characters with its words, and the seller's
    // lines of the declaration and the receipt.
    void consignmentText() {
        Fixture f(vt::currentBackend());
        Device d = Fixture::device(12);
        d.serial.clear();
        const int id = takeIn(*f.db, {.device = d});
        const QList<Paragraph> p = consignmentContract(*f.db, f.read(id));
        QStringList lines;
        // A rule paragraph has no text and is shown as "----", so the two rules can be counted.
        for (const Paragraph& para : p)
            lines << (para.rule ? QStringLiteral("----") : para.text());
        QCOMPARE(lines.at(0), QStringLiteral("Договор за консигнация №12"));
        QVERIFY(p.at(0).centred);
        QCOMPARE(p.at(0).runs.first().style, Style::Title);
        QCOMPARE(lines.at(1), QStringLiteral(" "));
        QCOMPARE(lines.at(2), QStringLiteral("        Днес, 10.03.2026, се сключи настоящия договор между:"));
        QCOMPARE(lines.at(3),
                 QStringLiteral("фирма: Орвани ООД, aдрес: София, ул. Първа 1, МОЛ: Петър Петров, номер по "
                                "НДР: 1234567890, Булстат: 123456789") +
                     kLineBreak + QStringLiteral("магазин: Централен склад"));
        QCOMPARE(p.at(3).runs.at(1).style, Style::Bold);
        QCOMPARE(p.at(3).runs.at(3).text, QStringLiteral("Централен склад"));
        QCOMPARE(lines.at(5), QStringLiteral("Георги Иванов, aдрес: Варна, ул. Втора 2,") + kLineBreak +
                                  QStringLiteral("наричан за краткост ДОВЕРИТЕЛ за следното:") + kLineBreak);
        QVERIFY(lines.contains(QStringLiteral("      Уред: Телевизор Орион T-100")));
        QVERIFY(lines.contains(QStringLiteral("      Сериен номер: ")));
        QVERIFY(lines.contains(QStringLiteral("      Доп. описание: с дистанционно")));
        // "150.00" has six characters and is padded to eight, so two extra spaces follow the
        // single space after "е".
        const QString price =
            QStringLiteral("Обявената продажна цена е   150.00 лв. словом: Сто и петдесет лв. 00 ст.");
        QVERIFY(lines.contains(price));
        const Paragraph& priceLine = p.at(lines.indexOf(price));
        QCOMPARE(priceLine.runs.at(1).style, Style::Bold);
        QCOMPARE(priceLine.runs.at(3).style, Style::Bold);
        // The seller's name, address and document lines each appear twice, once in the declaration
        // and once in the receipt, with a rule before each of the two parts.
        QCOMPARE(lines.count(QStringLiteral("Oт : Георги Иванов, адрес: Варна, ул. Втора 2")), 2);
        QCOMPARE(lines.count(QStringLiteral("EГН: 7501010010 л.к. No: 123456789")), 2);
        QCOMPARE(lines.count(QStringLiteral("----")), 2);
        QVERIFY(lines.contains(QStringLiteral("Дата: 10.03.2026          Подпис:............")));
        QVERIFY(lines.contains(
            QStringLiteral("Получих [договорената сума] [оставеният от мен уред] по договор No12 и "
                           "нямам претенции по изпълнението на договора.")));
        QCOMPARE(lines.last(), QStringLiteral("Дата: ..........          Подпис:............"));
        // The contract has 47 paragraphs in all; adding or dropping a line in it changes this
        // count.
        QCOMPARE(lines.size(), 47);
    }

    // The sale contract's values: every placeholder of the sample template, in order, each
    // cut to 255 characters.
    void saleContractPlaceholders() {
        Fixture f(vt::currentBackend());
        Device d = f.read(f.takeIn(false, 4));
        // A 300-character note checks that $unit_opis$ is cut to 255 characters.
        d.artNote = QString(300, QLatin1Char('x'));
        const auto values = saleContractValues(d, ownFirm(*f.db), "Централен склад",
                                               {.clientNames = "Мария",
                                                .clientAdres = "Бургас",
                                                .clientInfo = "0888",
                                                .saleInfo = "без кутия",
                                                .price = "150.00",
                                                .amount = 150});
        QFile sample(QFINDTESTDATA("../../packaging/templates/salecontract.rtf"));
        QVERIFY(sample.open(QIODevice::ReadOnly));
        // Every key is plain ASCII, so reading the template as Latin-1 is enough to find each
        // placeholder.
        const QString rtf = QString::fromLatin1(sample.readAll());
        QStringList keys;
        for (const auto& [key, value] : values) {
            keys << key;
            QVERIFY2(rtf.contains(key), qPrintable(key));
        }
        QCOMPARE(keys.first(), QStringLiteral("$date$"));
        QCOMPARE(keys.last(), QStringLiteral("$dogovor$"));
        QCOMPARE(keys.size(), 21);
        auto value = [&](const char* key) {
            for (const auto& [k, v] : values)
                if (k == QLatin1String(key)) return v;
            // A key missing from the values returns "?", so the comparison that follows fails and
            // shows which key it was.
            return QStringLiteral("?");
        };
        QCOMPARE(value("$date$"), QStringLiteral("10.03.2026"));
        QCOMPARE(value("$firmname$"), QStringLiteral("Орвани ООД"));
        QCOMPARE(value("$ndr$"), QStringLiteral("1234567890"));
        QCOMPARE(value("$unit_opis$").size(), 255);
        QCOMPARE(value("$pricetext$"), QStringLiteral("Сто и петдесет лв. 00 ст."));
        QCOMPARE(value("$salor_lk$"), QStringLiteral("123456789"));
        // $dogovor$ carries the contract number that this device was taken in under.
        QCOMPARE(value("$dogovor$"), QStringLiteral("4"));
        QCOMPARE(value("$more$"), QStringLiteral("без кутия"));
    }
};

VELORA_TEST_MAIN(TestPostings)
#include "tst_postings.moc"
