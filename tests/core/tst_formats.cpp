/*
 * Tests the core money and formatting helpers: half-to-even rounding, money text with
 * space-separated thousands, and totals kept per currency ID 1 to 8. It also covers dd.MM.yyyy
 * dates, number and money parsing that refuses exponents and oversized amounts, currency codes and
 * the fixable clock. Each data-driven case pairs a _data slot, which adds columns and rows, with
 * the same-named slot that QFETCHes them. The class runs through VELORA_TEST_MAIN.
 */
#include "core/clock.h"
#include "core/formats.h"
#include "core/money.h"
#include "support/testenv.h"

#include <cmath>

class TestFormats : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundMoney_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("expected");
        // 0.125 is exact in binary, so it is a true tie: half to even keeps the even 2 and gives
        // 0.12, while 0.375 goes to 0.38.
        QTest::newRow("0.125 half to even down") << 0.125 << 0.12;
        QTest::newRow("0.375 half to even up") << 0.375 << 0.38;
        QTest::newRow("10.125") << 10.125 << 10.12;
        QTest::newRow("11.375") << 11.375 << 11.38;
        // Negative ties follow the same rule on their magnitude, so -0.125 gives -0.12.
        QTest::newRow("-0.125") << -0.125 << -0.12;
        QTest::newRow("-11.375") << -11.375 << -11.38;
        // 2.456 is no tie and rounds up as usual.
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
        // 0.03125 is an exact tie whose fourth decimal 2 is even, so it stays 0.0312; in 0.09375
        // that digit is an odd 7, so it goes up.
        QCOMPARE(core::roundHalfEven(0.03125, 4), 0.0312);
    }

    void money_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // Thousands are separated by a space, the decimal mark is a dot, and there are always two
        // decimals.
        QTest::newRow("thousands") << 1234.5 << QStringLiteral("1 234.50");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0.00");
        QTest::newRow("negative") << -30.0 << QStringLiteral("-30.00");
        QTest::newRow("millions") << 1234567.891 << QStringLiteral("1 234 567.89");
        QTest::newRow("negative thousands") << -98765.4 << QStringLiteral("-98 765.40");
        // -0.001 rounds to zero and shows with no minus sign.
        QTest::newRow("tiny negative is zero") << -0.001 << QStringLiteral("0.00");
        // 999.999 rounds to 1000 before grouping, so it shows as 1 000.00.
        QTest::newRow("hundreds") << 999.999 << QStringLiteral("1 000.00");
    }
    void money() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(core::fmt::money(value), text);
    }

    // A total per currency names each currency that is not 0, in ID order.
    void moneyPerCurrency() {
        core::PerCurrency sums;
        // With no amount at all, the text is 0.00 in BGN, the code of currency 1.
        QCOMPARE(core::fmt::moneyPerCurrency(sums), QStringLiteral("0.00 BGN"));
        // Although 4 is set before 1, the output still lists ID 1 first.
        sums.set(4, 12.0);
        sums.set(1, 1234.5);
        sums.set(2, 0.004); // rounds to 0: not named
        QCOMPARE(core::fmt::moneyPerCurrency(sums), QStringLiteral("1 234.50 BGN, 12.00 EUR"));
        // set replaces rather than adds: ID 1 goes from 1234.5 to -30.
        sums.set(1, -30);
        QCOMPARE(core::fmt::moneyPerCurrency(sums), QStringLiteral("-30.00 BGN, 12.00 EUR"));
    }

    // An amount per currency ID: each ID keeps its own amount; an ID outside 1..8 reads as 0
    // and takes nothing, leaving the others alone.
    void perCurrencyById_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("inRange");
        QTest::newRow("the first") << 1 << true;
        QTest::newRow("the last") << 8 << true;
        QTest::newRow("0") << 0 << false;
        QTest::newRow("past the last") << 9 << false;
        QTest::newRow("negative") << -1 << false;
    }
    void perCurrencyById() {
        QFETCH(int, id);
        QFETCH(bool, inRange);
        core::PerCurrency p;
        // Two adds give 2.5 for an ID in range; out of range both adds are dropped, and the whole
        // set stays zero.
        p.add(id, 1.0);
        p.add(id, 1.5);
        QCOMPARE(p[id], inRange ? 2.5 : 0.0);
        QCOMPARE(p.isZero(), !inRange);
        p.set(id, 7.0);
        QCOMPARE(p[id], inRange ? 7.0 : 0.0);
        for (int c : core::currencyIds())
            if (c != id) QCOMPARE(p[c], 0.0);
    }

    void perCurrencySums() {
        QList<int> ids;
        for (int c : core::currencyIds())
            ids << c;
        // currencyIds yields 1 to 8 in ascending order.
        QCOMPARE(ids, QList<int>({1, 2, 3, 4, 5, 6, 7, 8}));
        core::PerCurrency a, b;
        a.add(1, 10.0);
        a.add(4, 0.1);
        b.add(4, 0.2);
        b.add(8, -3.0);
        a += b;
        QCOMPARE(a[1], 10.0);
        QCOMPARE(a[4], 0.1 + 0.2);
        QCOMPARE(a[8], -3.0);
        // += changes only the left operand, so b keeps nothing under ID 1.
        QCOMPARE(b[1], 0.0);
        QVERIFY(a != b);
        // Zero is zero to the cent: residues of long sums are no amount.
        core::PerCurrency residue;
        // 0.004 and -0.004 each round to zero cents. Adding 0.002 brings ID 2 to 0.006, which
        // rounds to 0.01 and so counts.
        residue.add(2, 0.004);
        residue.add(3, -0.004);
        QVERIFY(residue.isZero());
        residue.add(2, 0.002);
        QVERIFY(!residue.isZero());
    }

    void dates() {
        QCOMPARE(core::fmt::date(QDate(2026, 3, 7)), QStringLiteral("07.03.2026"));
        // parseDate takes one-digit days and months but refuses ISO order and days that do not
        // exist, such as 31 February.
        QCOMPARE(core::fmt::parseDate(QStringLiteral("07.03.2026")), std::optional<QDate>(QDate(2026, 3, 7)));
        QCOMPARE(core::fmt::parseDate(QStringLiteral("7.3.2026")), std::optional<QDate>(QDate(2026, 3, 7)));
        QVERIFY(!core::fmt::parseDate(QStringLiteral("2026-03-07")));
        QVERIFY(!core::fmt::parseDate(QStringLiteral("31.02.2026")));
    }

    void numbers() {
        QCOMPARE(core::fmt::number(1.5, 4), QStringLiteral("1.5000"));
        // rate shows four decimals, so 1.95583 gives 1.9558.
        QCOMPARE(core::fmt::rate(1.95583), QStringLiteral("1.9558"));
        // parseNumber takes a comma as the decimal mark, with spaces between thousands and around
        // the number.
        QCOMPARE(core::fmt::parseNumber(QStringLiteral("1 234,5")), std::optional<double>(1234.5));
        QCOMPARE(core::fmt::parseNumber(QStringLiteral(" 12.25 ")), std::optional<double>(12.25));
        QVERIFY(!core::fmt::parseNumber(QStringLiteral("12a")));
        QVERIFY(!core::fmt::parseNumber(QString()));
    }

    // What a money box reads: plain decimals with at most two decimals within the largest
    // amount; exponents, NaN, infinities and anything else are no amount.
    void parseMoney_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("read");
        QTest::addColumn<double>("value");
        QTest::newRow("two decimals") << "12.34" << true << 12.34;
        QTest::newRow("comma") << "12,5" << true << 12.5;
        QTest::newRow("thousands") << "1 234.50" << true << 1234.5;
        QTest::newRow("negative") << "-7.05" << true << -7.05;
        // "-0" reads as plain 0; the sign-bit check below refuses a negative zero.
        QTest::newRow("minus zero") << "-0" << true << 0.0;
        QTest::newRow("no leading digit") << ".5" << true << 0.5;
        // Magnitude is capped at 999 999 999.99; a billion, one more whole digit, is refused.
        QTest::newRow("largest") << "999 999 999.99" << true << 999999999.99;
        QTest::newRow("largest negative") << "-999999999.99" << true << -999999999.99;
        QTest::newRow("a billion") << "1000000000" << false << 0.0;
        QTest::newRow("three decimals") << "12.345" << false << 0.0;
        QTest::newRow("1e300") << "1e300" << false << 0.0;
        QTest::newRow("1e15") << "1e15" << false << 0.0;
        QTest::newRow("5e-3") << "5e-3" << false << 0.0;
        QTest::newRow("capital exponent") << "1E2" << false << 0.0;
        QTest::newRow("nan") << "nan" << false << 0.0;
        QTest::newRow("inf") << "inf" << false << 0.0;
        QTest::newRow("-inf") << "-inf" << false << 0.0;
        QTest::newRow("hex") << "0x10" << false << 0.0;
        QTest::newRow("plus") << "+5" << false << 0.0;
        QTest::newRow("two separators") << "1.2.3" << false << 0.0;
        QTest::newRow("comma alone") << "," << false << 0.0;
        QTest::newRow("minus alone") << "-" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("spaces") << "   " << false << 0.0;
        // Digits of another script are refused: only ASCII digits count.
        QTest::newRow("other digits") << QStringLiteral("١٢") << false << 0.0;
    }
    void parseMoney() {
        QFETCH(QString, text);
        QFETCH(bool, read);
        QFETCH(double, value);
        const std::optional<double> v = core::fmt::parseMoney(text);
        QCOMPARE(v.has_value(), read);
        if (!read) return;
        QCOMPARE(*v, value);
        // A result may carry the sign bit only when the expected value is negative, which rules
        // out -0.
        QVERIFY(!std::signbit(*v) || value < 0);
        // What the box reads it shows again to the cent.
        QCOMPARE(core::fmt::parseMoney(core::fmt::money(*v)), v);
    }

    // Plain numbers of other boxes (rates, prices) keep their decimals but take no exponent
    // and nothing beyond the largest amount either.
    void parseNumberPlainOnly() {
        // The second argument is the most decimals allowed, so 4 takes 1.9558 and refuses 1.95583;
        // without it, 0.125 keeps its three decimals.
        QCOMPARE(core::fmt::parseNumber(QStringLiteral("1.9558"), 4), std::optional<double>(1.9558));
        QVERIFY(!core::fmt::parseNumber(QStringLiteral("1.95583"), 4));
        QCOMPARE(core::fmt::parseNumber(QStringLiteral("0.125")), std::optional<double>(0.125));
        // QVERIFY2 reports the offending text when one of these is accepted.
        for (const char* bad : {"1e300", "1e15", "5e-3", "nan", "inf", "1e2", "1000000000"})
            QVERIFY2(!core::fmt::parseNumber(QString::fromLatin1(bad)), bad);
    }

    void currencyCodes() {
        const QStringList expected = {"BGN", "USD", "DEM", "EUR", "CHF", "GBR", "GRD", "TRL"};
        // Index c - 1 maps ID 1 to the first code; IDs 0 and 9 have none.
        for (int c = 1; c <= 8; ++c)
            QCOMPARE(core::currencyCode(c), expected[c - 1]);
        QVERIFY(core::currencyCode(0).isEmpty());
        QVERIFY(core::currencyCode(9).isEmpty());
    }

    void clockCanBeFixed() {
        // setFixed pins today() to the given date, and reset restores the real date so later tests
        // do not see the fixed one.
        core::Clock::setFixed(QDateTime(QDate(2025, 1, 31), QTime(23, 59)));
        QCOMPARE(core::Clock::today(), QDate(2025, 1, 31));
        core::Clock::reset();
        QCOMPARE(core::Clock::today(), QDate::currentDate());
    }
};

VELORA_TEST_MAIN(TestFormats)
#include "tst_formats.moc"
