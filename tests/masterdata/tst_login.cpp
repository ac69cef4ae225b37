/*
 * Exercises the clerk login checks against each storage backend the test environment lists: salted
 * password hashing, the confirm call that creates an administrator on an empty clerks table and
 * otherwise scans clerks by nick, the shop filter and rights a session receives, and one-use
 * hand-over tokens that expire by the test clock. Each test opens fresh bases, seeds rows through
 * addClerk, whose passwords come from a per-process hash cache, and checks the Result outcome and
 * session fields. The cleanup slot resets the clock after every test, so a fixed time set in one
 * test never reaches the next.
 */
#include "core/clock.h"
#include "core/password.h"
#include "core/rights.h"
#include "masterdata/login.h"
#include "support/testenv.h"

using namespace masterdata::login;

namespace {

// Hashing is slow on purpose: one salted hash per password serves the whole run.
QString hashed(const QString& password) {
    // The cache is static, so it lives for the whole test process. A repeated password reuses the
    // first salted hash, which means two clerks seeded with the same password carry identical
    // stored hashes.
    static QHash<QString, QString> cache;
    if (!cache.contains(password)) cache.insert(password, core::password::hash(password));
    return cache.value(password);
}

// Inserts one clerk row. role goes into the Prefs column and rights into Preferences. Empty rights
// are stored as a null value, so confirm sees no stored rights. active is a QVariant so that a
// test can store a null Active as well as true or false.
void addClerk(store::Database& db, int id, const QString& nick, const QString& password, int role = 2,
              int shop = 0, QVariant active = true, const QString& rights = {}) {
    db.insert("clerks", {{"ID", id},
                         {"Name", QStringLiteral("Служител %1").arg(id)},
                         {"Nick", nick},
                         {"Password", hashed(password)},
                         {"Active", active},
                         {"Prefs", role},
                         {"ShopID", shop},
                         {"Preferences", rights.isEmpty() ? QVariant() : QVariant(rights)}});
}

// Reads back the Preferences column of clerk id. The result of locate is dereferenced without a
// check, so the row must exist.
QString storedRights(store::Database& db, int id) {
    return db.locate("clerks", {{"ID", id}})->value("Preferences").toString();
}

} // namespace

class TestLogin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs every test once for each backend row the environment adds.
    void initTestCase_data() { vt::addBackendRows(); }
    // Undoes any fixed time set through core::Clock::setFixed, as handOverRefusals does, so later
    // tests run on the normal clock.
    void cleanup() { core::Clock::reset(); }

    // The stored form must be recognised as a hash, fit the column width and hide the clear text.
    // It must match only the exact password, so case and a trailing blank both fail, and two
    // hashings of one password differ because each is salted.
    void passwordHashIsExactAndSalted() {
        const QString stored = core::password::hash("Vekto1");
        QVERIFY(core::password::isHash(stored));
        QVERIFY(stored.size() <= core::password::kStoredWidth);
        QVERIFY(!stored.contains("Vekto1"));
        QVERIFY(core::password::verify(stored, "Vekto1"));
        QVERIFY(!core::password::verify(stored, "vekto1"));
        QVERIFY(!core::password::verify(stored, "Vekto1 "));
        QVERIFY(stored != core::password::hash("Vekto1"));
        // A password kept in the clear never matches, not even itself.
        QVERIFY(!core::password::verify("vekto", "vekto"));
    }

    void emptyNameOrPasswordChecksNothing_data() {
        QTest::addColumn<QString>("nick");
        QTest::addColumn<QString>("password");
        QTest::newRow("no name") << QString() << "vekto";
        QTest::newRow("no password") << "Administrator" << QString();
    }
    // Either empty field makes confirm return Empty before it touches the table. The count of 0
    // shows that not even the administrator row was created.
    void emptyNameOrPasswordChecksNothing() {
        QFETCH(QString, nick);
        QFETCH(QString, password);
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        QCOMPARE(confirm(*db, nick, password, "vekto").outcome, Outcome::Empty);
        QCOMPARE(db->aggregate("count", "clerks", "ID").toInt(), 0);
    }

    // On an empty clerks table confirm compares the typed administrator password with its last
    // argument, and a difference in case is refused. A match creates clerk 1 with role 4, a hashed
    // password and 66 rights all set to '1', then logs in with no shop filter.
    void firstLoginCreatesTheAdministrator() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        QCOMPARE(confirm(*db, "Administrator", "Vekto", "vekto").outcome, Outcome::Refused);
        const Result r = confirm(*db, "Administrator", "vekto", "vekto");
        QCOMPARE(r.outcome, Outcome::Accepted);
        QCOMPARE(r.session.userId, 1);
        QCOMPARE(r.session.userName, QStringLiteral("Администратор"));
        QCOMPARE(r.session.role, 4);
        QCOMPARE(r.session.rights, QString(66, '1'));
        QCOMPARE(r.session.shopFilter, 0);
        const auto admin = db->locate("clerks", {{"ID", 1}});
        QCOMPARE(admin->value("Preferences").toString(), QString(66, '1'));
        QVERIFY(core::password::isHash(admin->value("Password").toString()));
        // Only on an empty table: another administrator password changes nothing now.
        QCOMPARE(confirm(*db, "Administrator", "other", "other").outcome, Outcome::Refused);
        // Still one row: the refused attempt inserted nothing.
        QCOMPARE(db->aggregate("count", "clerks", "ID").toInt(), 1);
    }

    // The administrator password is not fixed in the code. The last argument alone decides which
    // password creates the first row, so the usual one is refused here.
    void theAdministratorPasswordComesFromTheSetting() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        QCOMPARE(confirm(*db, "Administrator", "vekto", "s3cret").outcome, Outcome::Refused);
        QCOMPARE(confirm(*db, "Administrator", "s3cret", "s3cret").outcome, Outcome::Accepted);
    }

    // Several clerks may share a nick and a password, the first match in ID order wins, and nicks
    // compare with case.
    void scanInTableOrder() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        addClerk(*db, 1, "Administrator", "adm");
        // Inserted out of order: the table order is the order of the IDs.
        addClerk(*db, 3, "ivan", "same");
        addClerk(*db, 2, "ivan", "same");
        addClerk(*db, 4, "ivan", "own4");
        // IDs 2 and 3 both match the nick and the shared cached hash, and 2 wins although it was
        // inserted after 3.
        QCOMPARE(confirm(*db, "ivan", "same", "x").session.userId, 2);
        QCOMPARE(confirm(*db, "ivan", "own4", "x").session.userId, 4);
        QCOMPARE(confirm(*db, "ivan", "wrong", "x").outcome, Outcome::Refused);
        // The same password under a nick that differs only in case is refused.
        QCOMPARE(confirm(*db, "Ivan", "same", "x").outcome, Outcome::Refused);
    }

    // Each row gives a role, a bound shop and stored rights, then the expected session shop filter
    // and rights. Roles 1 and 3 keep their shop as the filter, role 2 gets filter 0 even when
    // bound, stored rights are kept as they are, and an unknown role with none stored gets empty
    // rights.
    void shopFilterAndRights_data() {
        QTest::addColumn<int>("role");
        QTest::addColumn<int>("shop");
        QTest::addColumn<QString>("storedRights");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("rights");
        const QString own = QString(66, '2');
        QTest::newRow("role 1 bound to shop 3") << 1 << 3 << QString() << 3 << core::rights::preset(1);
        QTest::newRow("role 3 bound to shop 2") << 3 << 2 << QString() << 2 << core::rights::preset(3);
        QTest::newRow("role 3 unbound") << 3 << 0 << QString() << 0 << core::rights::preset(3);
        QTest::newRow("role 2 bound to a shop") << 2 << 3 << QString() << 0 << core::rights::preset(2);
        QTest::newRow("own rights kept") << 0 << 0 << own << 0 << own;
        QTest::newRow("unknown role") << 7 << 0 << QString() << 0 << QString();
    }
    void shopFilterAndRights() {
        QFETCH(int, role);
        QFETCH(int, shop);
        QFETCH(QString, storedRights);
        QFETCH(int, filter);
        QFETCH(QString, rights);
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        // Clerk 1 exists, so the table is not empty and confirm checks the clerks instead of
        // creating an administrator.
        addClerk(*db, 1, "Administrator", "adm", 4);
        addClerk(*db, 5, "clerk", "pw", role, shop, true, storedRights);
        const Result r = confirm(*db, "clerk", "pw", "x");
        QCOMPARE(r.outcome, Outcome::Accepted);
        QCOMPARE(r.session.shopFilter, filter);
        // shopFilterText turns a nonzero filter into an ID condition, for example 3 into "ID=3",
        // and turns 0 into an empty string.
        QCOMPARE(shopFilterText(r.session.shopFilter),
                 filter ? QStringLiteral("ID=%1").arg(filter) : QString());
        QCOMPARE(r.session.rights, rights);
        // The session rights are also written back to the clerk row, so a preset chosen from the
        // role ends up stored.
        QCOMPARE(::storedRights(*db, 5), rights);
    }

    void aClerkWhoLeftCannotLogIn() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        // An Active value of false or null locks a clerk out; the administrator is stored inactive
        // here to show that he is exempt.
        addClerk(*db, 1, "Administrator", "adm", 4, 0, false);
        addClerk(*db, 2, "gone", "pw", 1, 0, false);
        addClerk(*db, 3, "blank", "pw", 1, 0, QVariant());
        addClerk(*db, 4, "gone", "pw", 1, 0, true);
        // The first "gone" has left; the scan goes on to the one who works.
        QCOMPARE(confirm(*db, "gone", "pw", "x").session.userId, 4);
        // A null Active counts as not active.
        QCOMPARE(confirm(*db, "blank", "pw", "x").outcome, Outcome::Refused);
        // The administrator is never locked out.
        QCOMPARE(confirm(*db, "Administrator", "adm", "x").session.userId, 1);
    }

    void handOverTokenIsUsedOnce() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        addClerk(*db, 1, "Administrator", "adm", 4);
        addClerk(*db, 2, "maria", "pw", 1, 3);
        // issueHandover returns a 64-character token for clerk 2 and stores a Handover row whose
        // TokenHash differs from the token.
        const QString token = issueHandover(*db, 2);
        QCOMPARE(token.size(), 64);
        const auto row = db->first("Handover", {});
        QVERIFY(row);
        QVERIFY(row->value("TokenHash").toString() != token);
        QString forged = token;
        // Changes only the first character, so the forged token has the right length but a
        // different value.
        forged[0] = token[0] == QLatin1Char('f') ? QLatin1Char('0') : QLatin1Char('f');
        QCOMPARE(acceptHandover(*db, "maria", forged).outcome, Outcome::Refused);
        const Result r = acceptHandover(*db, "maria", token);
        QCOMPARE(r.outcome, Outcome::Accepted);
        QCOMPARE(r.session.userId, 2);
        QCOMPARE(r.session.shopFilter, 3);
        // The accepted token used up its row, so a replay is refused and the Handover table is
        // left empty.
        QCOMPARE(acceptHandover(*db, "maria", token).outcome, Outcome::Refused);
        QCOMPARE(db->aggregate("count", "Handover", "ClerkID").toInt(), 0);
    }

    // afterSeconds is the time from issue to the accept. 120 seconds is still accepted and 121 is
    // not, so the limit includes 120.
    void handOverRefusals_data() {
        QTest::addColumn<QString>("nick");
        QTest::addColumn<int>("afterSeconds");
        QTest::addColumn<bool>("leaves");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("in time") << "maria" << 120 << false << true;
        QTest::newRow("too late") << "maria" << 121 << false << false;
        QTest::newRow("another name") << "ivan" << 0 << false << false;
        QTest::newRow("clerk left meanwhile") << "maria" << 0 << true << false;
    }
    void handOverRefusals() {
        QFETCH(QString, nick);
        QFETCH(int, afterSeconds);
        QFETCH(bool, leaves);
        QFETCH(bool, accepted);
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        addClerk(*db, 2, "maria", "pw");
        addClerk(*db, 3, "ivan", "pw");
        const QDateTime issued(QDate(2026, 3, 7), QTime(10, 0), Qt::UTC);
        // A fixed clock makes the expiry boundary exact; cleanup resets it.
        core::Clock::setFixed(issued);
        const QString token = issueHandover(*db, 2);
        // Deactivating the issuing clerk between issue and accept must void the token.
        if (leaves) db->update("clerks", {{"Active", false}}, store::Where::eq({{"ID", 2}}));
        core::Clock::setFixed(issued.addSecs(afterSeconds));
        QCOMPARE(acceptHandover(*db, nick, token).outcome == Outcome::Accepted, accepted);
        // The rightful nick is refused a second time in every row. In the other-name row the token
        // has not expired, so the failed attempt under another nick also used it up.
        QCOMPARE(acceptHandover(*db, "maria", token).outcome, Outcome::Refused);
    }
};

VELORA_TEST_MAIN(TestLogin)
#include "tst_login.moc"
