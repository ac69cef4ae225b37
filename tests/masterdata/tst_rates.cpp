/*
 * Checks the exchange-rate store functions on each test backend: which active currencies need a
 * daily rate, which values carry over from the newest stored row, and how storeRates refuses
 * incomplete input and keeps at most one row per date. Each test opens fresh bases, marks
 * currencies active by id, then calls the functions directly on the database.
 */
#include "store/currencies.h"
#include "support/testenv.h"

// Registers std::optional<double> with Qt's meta-type system so it can be held in a QVariant.
Q_DECLARE_METATYPE(std::optional<double>)

using namespace store;

namespace {
// Marks each listed currency active with one update per id; an empty list changes nothing.
void activate(store::Database& db, std::initializer_list<int> ids) {
    for (int id : ids)
        db.update("Currency", {{"Active", true}}, store::Where::eq({{"IDcur", id}}));
}
QList<int> ids(const QList<CurrencyInfo>& list) {
    QList<int> out;
    for (const auto& c : list)
        out << c.id;
    return out;
}
} // namespace

class TestRates : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { vt::addBackendRows(); }

    void onlyTheHomeCurrencyNeedsNoRow() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        // With only currency 1 active no rate is needed; after activating 4 and 2 the active list
        // comes back ordered by id with 1 included, while the rate list leaves 1 out and starts
        // with USD.
        QVERIFY(!ratesNeeded(*db));
        QVERIFY(rateCurrencies(*db).isEmpty());
        activate(*db, {4, 2});
        QVERIFY(ratesNeeded(*db));
        QCOMPARE(ids(activeCurrencies(*db)), QList<int>({1, 2, 4}));
        QCOMPARE(ids(rateCurrencies(*db)), QList<int>({2, 4}));
        QCOMPARE(rateCurrencies(*db).first().code, QStringLiteral("USD"));
    }

    void carryOverTakesTheNewestRowRoundedHalfToEven() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        activate(*db, {2, 4, 5, 6});
        const auto currencies = rateCurrencies(*db);
        // The first row ever starts empty.
        QCOMPARE(carriedOverRates(*db, currencies), RateValues(4, std::nullopt));
        // The newest date wins, whatever the order the rows were stored in.
        db->insert("ValCourse",
                   {{"Date", QDate(2026, 3, 9)}, {"2", 0.09375}, {"4", 0.03125}, {"5", 1.95583}});
        db->insert("ValCourse",
                   {{"Date", QDate(2026, 3, 1)}, {"2", 9.0}, {"4", 9.0}, {"5", 9.0}, {"6", 9.0}});
        // Rounding is to four decimals, half to even: 0.09375 becomes 0.0938 and 0.03125 becomes
        // 0.0312, and 1.95583 drops to 1.9558; currency 6 stays empty because the newest row has
        // no value for it, even though the older row does.
        QCOMPARE(carriedOverRates(*db, currencies), RateValues({0.0938, 0.0312, 1.9558, std::nullopt}));
    }

    void zeroOrEmptyRatesAreRefused_data() {
        QTest::addColumn<RateValues>("rates");
        // Each row is incomplete in its own way: a zero, an empty value, or one value for two rate
        // currencies.
        QTest::newRow("zero") << RateValues({1.8, 0.0});
        QTest::newRow("empty") << RateValues({std::nullopt, 1.95583});
        QTest::newRow("missing line") << RateValues({1.8});
    }
    void zeroOrEmptyRatesAreRefused() {
        QFETCH(RateValues, rates);
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        activate(*db, {2, 4});
        // Checks the data rows themselves: each must either fail ratesComplete or have the wrong
        // length.
        QVERIFY(!ratesComplete(rates) || rates.size() != 2);
        QCOMPARE(storeRates(*db, QDate(2026, 3, 10), rateCurrencies(*db), rates),
                 StoreRatesStatus::Incomplete);
        // Refused input writes no row at all.
        QCOMPARE(db->aggregate("count", "ValCourse", "Date").toInt(), 0);
    }

    void rowIsStoredOncePerDate() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        // A second connection to the same bases; finding the row through it shows that the stored
        // row is seen by other connections.
        auto other = bases.open();
        activate(*db, {2, 4});
        const QDate day(2026, 3, 10);
        const auto currencies = rateCurrencies(*db);
        QVERIFY(!hasRatesRow(*db, day));
        QCOMPARE(storeRates(*db, day, currencies, {1.8, 1.95583}), StoreRatesStatus::Stored);
        QVERIFY(hasRatesRow(*other, day));
        const auto row = db->locate("ValCourse", {{"Date", day}});
        // The home currency column "1" is written as 1.0 although the values cover only currencies
        // 2 and 4; inactive currency 3 stays null.
        QCOMPARE(row->value("1").toDouble(), 1.0);
        QCOMPARE(row->value("2").toDouble(), 1.8);
        QCOMPARE(row->value("4").toDouble(), 1.95583);
        QVERIFY(row->value("3").isNull());
        // A second workstation that entered the same day keeps the first one's row.
        QCOMPARE(storeRates(*other, day, currencies, {2.0, 2.0}), StoreRatesStatus::AlreadyStored);
        // Still one row, and the first workstation's 1.8 survives.
        QCOMPARE(db->aggregate("count", "ValCourse", "Date").toInt(), 1);
        QCOMPARE(db->locate("ValCourse", {{"Date", day}})->value("2").toDouble(), 1.8);
    }
};

VELORA_TEST_MAIN(TestRates)
#include "tst_rates.moc"
