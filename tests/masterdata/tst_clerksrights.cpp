/*
 * Checks masterdata::setRight on the 66-digit rights string. Each table row gives the string
 * before, a 1-based position, allow or deny, and the exact string expected after. As the expected
 * values show, '1' is allowed, '2' denied and '3' a group with only some entries allowed. Setting
 * a group spreads to its subtree, and setting an entry recalculates the groups above it.
 */
#include "core/rights.h"
#include "masterdata/clerks.h"
#include "support/testenv.h"

using masterdata::setRight;

namespace {
// The string with the given positions (1-based) set to the digit.
QString with(QString s, std::initializer_list<int> positions, char digit) {
    // Positions are 1-based, so 6 writes index 5. The parameter is a copy, so none and all stay
    // untouched.
    for (int p : positions)
        s[p - 1] = QLatin1Char(digit);
    return s;
}
const QString none(66, QLatin1Char('2'));
const QString all(66, QLatin1Char('1'));
} // namespace

class TestClerksRights : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void threeStates_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("after");
        // 1 "Система" > 5 "Архиви" > 6 "Архивиране", 7 "Възстановяване".
        QTest::newRow("entry makes its groups partly allowed")
            << none << 6 << true << with(with(none, {6}, '1'), {1, 5}, '3');
        // With 6 already allowed, allowing 7 leaves no entry of group 5 denied. Group 5 turns '1',
        // while its parent 1 stays '3'.
        QTest::newRow("all entries allow the group")
            << with(none, {6}, '1') << 7 << true << with(with(none, {5, 6, 7}, '1'), {1}, '3');
        QTest::newRow("group applies to its entries")
            << none << 5 << true << with(with(none, {5, 6, 7}, '1'), {1}, '3');
        QTest::newRow("top group clears its subtree")
            << all << 1 << false
            << with(all, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}, '2');
        QTest::newRow("last entry denied clears the group")
            << with(none, {19, 20}, '1') << 20 << false << none;
        QTest::newRow("partly allowed group clicked allows all")
            << with(with(none, {20}, '1'), {19}, '3') << 19 << true
            << with(none, {19, 20, 21, 22, 23, 24, 25, 26}, '1');
        QTest::newRow("entry without a group changes alone")
            << core::rights::preset(1) << 27 << true << with(core::rights::preset(1), {27}, '1');
        QTest::newRow("denying one of all keeps the others")
            << all << 30 << false << with(with(all, {30}, '2'), {28}, '3');
        // A one-digit string is padded with '2' to 66 digits. Allowing 66 also marks its group 56
        // as partly allowed.
        QTest::newRow("short string is filled with denied")
            << QString("1") << 66 << true << with(with(none, {1, 66}, '1'), {56}, '3');
    }
    void threeStates() {
        QFETCH(QString, before);
        QFETCH(int, position);
        QFETCH(bool, allowed);
        QFETCH(QString, after);
        QCOMPARE(setRight(before, position, allowed), after);
    }
};

VELORA_TEST_MAIN(TestClerksRights)
#include "tst_clerksrights.moc"
