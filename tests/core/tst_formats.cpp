#include "core/clock.h"
#include "core/formats.h"
#include "core/money.h"
#include "support/testenv.h"

class TestFormats : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundMoney_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("expected");
        QTest::newRow("0.125 half to even down") << 0.125 << 0.12;
        QTest::newRow("0.375 half to even up") << 0.375 << 0.38;
        QTest::newRow("10.125") << 10.125 << 10.12;
        QTest::newRow("11.375") << 11.375 << 11.38;
        QTest::newRow("-0.125") << -0.125 << -0.12;
        QTest::newRow("-11.375") << -11.375 << -11.38;
        QTest::newRow("plain") << 2.456 << 2.46;
        QTest::newRow("zero") << 0.0 << 0.0;
    }
    void roundMoney() {
        QFETCH(double, x);
        QFETCH(double, expected);
        QCOMPARE(core::roundMoney(x), expected);
    }

    void roundRates() {
        // Rates carried over are rounded half to even at four decimals.
        QCOMPARE(core::roundHalfEven(0.09375, 4), 0.0938);
        QCOMPARE(core::roundHalfEven(0.03125, 4), 0.0312);
    }

    void money_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("thousands") << 1234.5 << QStringLiteral("1 234.50");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0.00");
        QTest::newRow("negative") << -30.0 << QStringLiteral("-30.00");
        QTest::newRow("millions") << 1234567.891 << QStringLiteral("1 234 567.89");
        QTest::newRow("negative thousands") << -98765.4 << QStringLiteral("-98 765.40");
        QTest::newRow("tiny negative is zero") << -0.001 << QStringLiteral("0.00");
        QTest::newRow("hundreds") << 999.999 << QStringLiteral("1 000.00");
    }
    void money() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(core::fmt::money(value), text);
    }

    void dates() {
        QCOMPARE(core::fmt::date(QDate(2026, 3, 7)), QStringLiteral("07.03.2026"));
        QCOMPARE(core::fmt::parseDate(QStringLiteral("07.03.2026")), std::optional<QDate>(QDate(2026, 3, 7)));
        QCOMPARE(core::fmt::parseDate(QStringLiteral("7.3.2026")), std::optional<QDate>(QDate(2026, 3, 7)));
        QVERIFY(!core::fmt::parseDate(QStringLiteral("2026-03-07")));
        QVERIFY(!core::fmt::parseDate(QStringLiteral("31.02.2026")));
    }

    void numbers() {
        QCOMPARE(core::fmt::number(1.5, 4), QStringLiteral("1.5000"));
        QCOMPARE(core::fmt::rate(1.95583), QStringLiteral("1.9558"));
        QCOMPARE(core::fmt::parseNumber(QStringLiteral("1 234,5")), std::optional<double>(1234.5));
        QCOMPARE(core::fmt::parseNumber(QStringLiteral(" 12.25 ")), std::optional<double>(12.25));
        QVERIFY(!core::fmt::parseNumber(QStringLiteral("12a")));
        QVERIFY(!core::fmt::parseNumber(QString()));
    }

    void currencyCodes() {
        const QStringList expected = {"BGN", "USD", "DEM", "EUR", "CHF", "GBR", "GRD", "TRL"};
        for (int c = 1; c <= 8; ++c) QCOMPARE(core::currencyCode(c), expected[c - 1]);
        QVERIFY(core::currencyCode(0).isEmpty());
        QVERIFY(core::currencyCode(9).isEmpty());
    }

    void clockCanBeFixed() {
        core::Clock::setFixed(QDateTime(QDate(2025, 1, 31), QTime(23, 59)));
        QCOMPARE(core::Clock::today(), QDate(2025, 1, 31));
        core::Clock::reset();
        QCOMPARE(core::Clock::today(), QDate::currentDate());
    }
};

VELORA_TEST_MAIN(TestFormats)
#include "tst_formats.moc"
