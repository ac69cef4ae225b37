/*
 * Checks writeDirectSale, which writes a sale from a list of lines paid in cash or through a
 * leasing company. seed() adds two companies to the sales fixture, and line() and sale() build the
 * input. Each test reads back Pech, Stocks, Oborot, Kasa, Sales, Shops and PayCreditors, with
 * vt::sweepFailures making every statement fail in turn and verifyLedgers ending each writing
 * test. Refusals are checked in DirectSaleResult (text and field) and through vt::refusalOf, with
 * a snapshot proving nothing was written; two helper processes race for the last unit.
 */
#include "core/clock.h"
#include "finance/leasing.h"
#include "finance/ledgercheck.h"
#include "sales/closing.h"
#include "sales/directsale.h"
#include "salesfixture.h"
#include "support/postingsweep.h"
#include "support/testenv.h"
#include "support/workstation.h"

#include <QDateTime>
#include <QSqlRecord>

using namespace sales;
using store::Database;

namespace {

const QDate kToday(2026, 5, 12);
// Company 1's name, which reappears in its Kasa note and in the Sales memo.
const QString kPlus = QStringLiteral("ЛизингПлюс");

// A null result reads as 0.0.
double value(Database& db, const QString& sql, const QVariantList& params = {}) {
    return db.scalar(sql, params).toDouble();
}

// The sales fixture (rates of today) and two leasing companies: 1 with contracts, 2 without.
void seed(Database& db) {
    vt::seedSales(db, kToday);
    // Percent 2.5 is the commission the payment-by-list test charges this company.
    db.insert("creditors", {{"Creditor", kPlus}, {"LeasDog", true}, {"Percent", 2.5}});
    db.insert("creditors", {{"Creditor", "Бърз Кредит"}, {"LeasDog", false}, {"Percent", 0.0}});
}

// Every line is a "Телефони ВЕГА" named M<model>, matching the goods named in refusal messages and
// PayCreditors notes.
DirectSaleLine line(int model, int amnt, double price, const QString& serial = {}) {
    return {.modelId = model,
            .art = "Телефони",
            .marka = "ВЕГА",
            .model = QStringLiteral("M%1").arg(model),
            .amnt = amnt,
            .price = price,
            .serial = serial};
}

// Creditor 0 is a cash sale; contractUsed is set only for creditor 1, so creditor 2 sells without
// a contract.
DirectSale sale(QList<DirectSaleLine> lines, double cash, int creditor = 0, const QString& contract = {}) {
    DirectSale s;
    s.shopId = 1;
    s.userId = 7;
    s.date = kToday;
    s.lines = std::move(lines);
    s.cashPaid = cash;
    s.creditorId = creditor;
    s.contractUsed = creditor == 1;
    s.contract = contract;
    return s;
}

using vt::verifyLedgers;

} // namespace

class TestDirectSale : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every test runs once per backend row.
    void initTestCase_data() { vt::addBackendRows(); }
    void init() { core::Clock::setFixed(QDateTime(kToday, QTime(16, 45))); }
    void cleanup() { core::Clock::reset(); }

    // Two lines of models kept in USD and in leva, sold in leva for cash: the profit in each
    // model's currency, both stock rows gone at 0, the turnover and one cash row.
    void cashSaleTwoCurrencies() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        // 3 × 50 + 2 × 12 = 174, paid in full in cash.
        const DirectSale s = sale({line(1, 3, 50.0), line(2, 2, 12.0)}, 174.0);
        DirectSaleResult r;
        // Each statement is made to fail in turn; r keeps the final, complete run's result.
        const int statements = vt::sweepFailures(*db, [&] { r = writeDirectSale(*db, s); });
        QVERIFY(statements > 10);
        QVERIFY(r.written);

        // Model 1: (50 − 4.00 × 2.0) / 2.0 = 21 USD a unit; model 2: 12 − 5 = 7 leva.
        QCOMPARE(value(*db, "select {Pech} from {Pech} where {ValID} = 2 and {ShopID} = 1"), 63.0);
        QCOMPARE(value(*db, "select {Pech} from {Pech} where {ValID} = 1 and {ShopID} = 1"), 14.0);
        // The seeded three units of model 1 and two of model 2 are all sold, so both rows go.
        QVERIFY(!db->locate("Stocks", {{"IDmodel", 1}, {"IDshop", 1}}));
        QVERIFY(!db->locate("Stocks", {{"IDmodel", 2}, {"IDshop", 1}}));
        QCOMPARE(value(*db, "select {1} from {Oborot} where {IDshop} = 1"), 174.0);
        // One cash row for the whole sale, not one per line.
        const auto kasa = db->select("Kasa");
        QCOMPARE(kasa.size(), 1);
        QCOMPARE(kasa.first().value("InSum").toDouble(), 174.0);
        QCOMPARE(kasa.first().value("Note").toString(), directtext::kCashNote);
        QCOMPARE(kasa.first().value("ValID").toInt(), 1);
        QCOMPARE(kasa.first().value("UserID").toInt(), 7);
        const auto rows = db->select("Sales", {}, {"IDSales"});
        QCOMPARE(rows.size(), 2);
        // Sum is the line total, 3 × 50 = 150, in leva, whatever the model's own currency.
        QCOMPARE(rows.at(0).value("Sum").toDouble(), 150.0);
        QCOMPARE(rows.at(0).value("ValuteID").toInt(), 1);
        QCOMPARE(rows.at(0).value("count").toInt(), 3);
        QCOMPARE(rows.at(0).value("Data").toDate(), kToday);
        QVERIFY(rows.at(0).value("Payed").toBool());
        // A cash sale leaves IdCreditor NULL.
        QVERIFY(rows.at(0).value("IdCreditor").isNull());
        // The stock value leaves at the stock's own prices and currencies.
        QCOMPARE(value(*db, "select {1} from {Shops} where {ID} = 1"), 100.0);
        QCOMPARE(value(*db, "select {2} from {Shops} where {ID} = 1"), 0.0);
        QVERIFY(db->select("PayCreditors").isEmpty());
        verifyLedgers(*db);
    }

    // Through the company with contracts, three lines (one with a serial) and a down
    // payment: the cash of the down payment, one owed row per line and the down payment's
    // row on the contract.
    void leasingSaleWithDownPayment() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        // Total 50 + 10 + 40 = 100 with 20 paid down; the spaces around the contract are dropped
        // before it is stored.
        const DirectSale s =
            sale({line(3, 1, 50.0, "SN-1"), line(2, 1, 10.0), line(1, 1, 40.0)}, 20.0, 1, " 12/34-5 ");
        DirectSaleResult r;
        vt::sweepFailures(*db, [&] { r = writeDirectSale(*db, s); });
        QVERIFY(r.written);
        const auto kasa = db->select("Kasa");
        QCOMPARE(kasa.size(), 1);
        QCOMPARE(kasa.first().value("InSum").toDouble(), 20.0);
        QCOMPARE(kasa.first().value("Note").toString(),
                 QStringLiteral("Клиентска вноска при продажба чрез ") + kPlus);
        // Ordered by Id: one negative row per line in basket order, then the down payment of +20.
        const auto acc = db->select("PayCreditors", {}, {"Id"});
        QCOMPARE(acc.size(), 4);
        const double sums[] = {-50, -10, -40, 20};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(acc.at(i).value("Suma").toDouble(), sums[i]);
            QCOMPARE(acc.at(i).value("LeasDog").toString(), QStringLiteral("12/34-5"));
            QCOMPARE(acc.at(i).value("IdCreditor").toInt(), 1);
            QCOMPARE(acc.at(i).value("IdShop").toInt(), 1);
            QVERIFY(!acc.at(i).value("Closed").toBool());
            QCOMPARE(acc.at(i).value("Data").toDate(), kToday);
        }
        // A line row's note names art, marka and model.
        QCOMPARE(acc.at(0).value("Notes").toString(), QStringLiteral("Телефони ВЕГА M3"));
        const QString note = acc.at(3).value("Notes").toString();
        QCOMPARE(note, QStringLiteral("Клиентска вноска по дог. 12/34-5; предните 3 запис") + QChar(u'a'));
        // The last character is U+0061, the Latin a, not the Cyrillic letter that looks the same.
        QCOMPARE(note.back().unicode(), char16_t(0x61));
        const auto rows = db->select("Sales", {}, {"IDSales"});
        QCOMPARE(rows.size(), 3);
        for (const QSqlRecord& row : rows) {
            QCOMPARE(row.value("memo").toString(), kPlus);
            QCOMPARE(row.value("IdCreditor").toInt(), 1);
            QCOMPARE(row.value("LeasDog").toString(), QStringLiteral("12/34-5"));
        }
        QVERIFY(!db->locate("Serials", {{"IDArt", 3}, {"SerNo", "SN-1"}}));
        QCOMPARE(value(*db, "select {1} from {Oborot} where {IDshop} = 1"), 100.0);
        // Debt is what the rows owe: 50 + 10 + 40 − 20 = 80, and the open contract shows the same
        // amount.
        QCOMPARE(finance::leasingDebt(*db, 1), 80.0);
        QCOMPARE(finance::openContracts(*db, 1).first().amount, 80.0);
        verifyLedgers(*db);
    }

    // The company without contracts, nothing paid now: no cash row, no down payment, the
    // field's text "Без договор" on the account; one line with a down payment names "предния
    // запис".
    void leasingWithoutContract() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        // Company 2 takes 2 × 10 = 20 with nothing paid, so there is no Kasa row and one owed row
        // of −20.
        QVERIFY(writeDirectSale(*db, sale({line(2, 2, 10.0)}, 0.0, 2)).written);
        QVERIFY(db->select("Kasa").isEmpty());
        const auto acc = db->select("PayCreditors");
        QCOMPARE(acc.size(), 1);
        QCOMPARE(acc.first().value("Suma").toDouble(), -20.0);
        QCOMPARE(acc.first().value("LeasDog").toString(), directtext::kNoContractText);
        // The Sales row keeps LeasDog empty while the account row shows kNoContractText.
        QCOMPARE(db->select("Sales").first().value("LeasDog").toString(), QString());
        // With no contract and one preceding row, the note drops the contract and uses the
        // singular form.
        QCOMPARE(downPaymentNote({}, 1), QStringLiteral("Клиентска вноска предния запис"));
        verifyLedgers(*db);
    }

    // Refusals before anything is written, and a total of 0 that writes nothing.
    void refusals_data() {
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("cash");
        QTest::addColumn<int>("creditor");
        QTest::addColumn<QString>("contract");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<int>("field");
        // Under leasing, cash equal to the total, 2 × 10 = 20, is refused on the CashPaid field.
        QTest::newRow("leasing paid whole")
            << 10.0 << 20.0 << 1 << "5" << directtext::kCashEqualsTotal << int(DirectSaleResult::CashPaid);
        // A contract of spaces only, trimmed, counts as none and is refused on the Contract field.
        QTest::newRow("no contract") << 10.0 << 5.0 << 1 << "   " << directtext::kNoContract
                                     << int(DirectSaleResult::Contract);
        // A total of 0, cash or leasing, gives no refusal and field None, yet written stays false.
        QTest::newRow("total 0, cash") << 0.0 << 0.0 << 0 << "" << QString() << int(DirectSaleResult::None);
        QTest::newRow("total 0, leasing")
            << 0.0 << 0.0 << 2 << "" << QString() << int(DirectSaleResult::None);
    }
    void refusals() {
        QFETCH(double, price);
        QFETCH(double, cash);
        QFETCH(int, creditor);
        QFETCH(QString, contract);
        QFETCH(QString, refusal);
        QFETCH(int, field);
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        const QStringList before = vt::snapshot(*db);
        const auto r = writeDirectSale(*db, sale({line(2, 2, price)}, cash, creditor, contract));
        QVERIFY(!r.written);
        QCOMPARE(r.refusal, refusal);
        QCOMPARE(int(r.field), field);
        QCOMPARE(vt::snapshot(*db), before);
    }

    // Sold meanwhile by another workstation: the whole sale is refused with its message.
    void soldMeanwhile() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        // Model 2 is cut to one unit and SN-2 removed before the snapshot, as if another
        // workstation had sold them.
        db->update("Stocks", {{"Count", 1}}, store::Where::eq({{"IDmodel", 2}}));
        db->remove("Serials", store::Where::eq({{"SerNo", "SN-2"}}));
        const QStringList before = vt::snapshot(*db);
        // Two units of model 2 are asked against one, so the stock-gone text carries 1. These
        // refusals come through refusalOf, not through DirectSaleResult.
        QCOMPARE(vt::refusalOf([&] {
                     writeDirectSale(*db, sale({line(1, 1, 40.0), line(2, 2, 10.0)}, 60.0));
                 }),
                 saletext::kStockGone.arg("Телефони", "ВЕГА", "M2").arg(1));
        // Through company 1 with contract "77", the missing SN-2 refuses the sale.
        QCOMPARE(vt::refusalOf([&] {
                     writeDirectSale(*db, sale({line(1, 1, 40.0), line(3, 1, 50.0, "SN-2")}, 30.0, 1, "77"));
                 }),
                 saletext::kSerialGone.arg("SN-2", "Телефони", "ВЕГА", "M3"));
        // Model 1's valid line was in both baskets, yet nothing was written.
        QCOMPARE(vt::snapshot(*db), before);
    }

    void contractCharacters_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("allowed");
        // Allowed: the separators - . / and digits, sampled at 0 and 9.
        for (const char* ok : {"-", ".", "/", "0", "9"})
            QTest::addRow("%s", ok) << ok << true;
        // Refused: apostrophe, a letter, space and ; , :. Row names quote the character, so the
        // space row has a visible name.
        for (const char* no : {"'", "a", " ", ";", ",", ":"})
            QTest::addRow("'%s'", no) << no << false;
    }
    void contractCharacters() {
        QFETCH(QString, text);
        QFETCH(bool, allowed);
        // Only each text's first character is tested.
        QCOMPARE(contractCharAllowed(text.at(0)), allowed);
    }

    // Two workstations (processes) selling the last unit at once: one sale is written, the
    // other refused; never a negative count.
    void twoWorkstationsLastUnit() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        vt::seedSales(*db, QDate::currentDate());
        // One unit of model 2 left for the two helpers to race for.
        db->update("Stocks", {{"Count", 1}}, store::Where::eq({{"IDmodel", 2}}));
        // Both helpers start at the same moment, 1500 ms ahead.
        const QString startAt = QString::number(QDateTime::currentMSecsSinceEpoch() + 1500);
        const QStringList cmd{"sell", "2", "1", startAt};
        vt::Workstation a("helper_directsale", bases, cmd), b("helper_directsale", bases, cmd);
        int written = 0;
        for (vt::Workstation* w : {&a, &b}) {
            // Each helper answers "written N", and N over both must total 1.
            const QString answer = w->answer(60000);
            QVERIFY2(answer.startsWith("written"), qPrintable(answer));
            written += answer.section(' ', 1, 1).toInt();
        }
        QCOMPARE(written, 1);
        QCOMPARE(db->select("Sales").size(), 1);
        QVERIFY(!db->locate("Stocks", {{"IDmodel", 2}, {"IDshop", 1}}));
        // Only the winning sale's cash is in Kasa.
        QCOMPARE(value(*db, "select sum({InSum}) from {Kasa}"), 10.0);
        verifyLedgers(*db);
    }
};

VELORA_TEST_MAIN(TestDirectSale)
#include "tst_directsale.moc"
