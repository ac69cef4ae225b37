/*
 * Exercises the clerk master-data functions on each storage backend: id proposal and saving, saves
 * from two connections at once, name checks, the fixed administrator, password hashing, delete
 * guards and the filling of empty rights. Each test opens fresh bases and seeds rows directly, so
 * that the assertions test only the rules of the function under test. Results are read back from
 * the clerks table instead of through loadClerk. vt::snapshot comparisons show that a refused call
 * left the tables unchanged.
 */
#include "core/password.h"
#include "core/rights.h"
#include "masterdata/clerks.h"
#include "support/postingsweep.h"
#include "support/testenv.h"

#include <QThread>
#include <thread>

using namespace masterdata;
using store::Where;

namespace {

// Writes a clerk row straight into the table, bypassing saveClerk, so tests can seed states such
// as role 9. The role goes into Prefs, the nick is the name cut to 15 characters, and the shop is
// always 0.
void addClerk(store::Database& db, int id, const QString& name, int role, const QString& rights = {}) {
    db.insert("clerks", {{"ID", id},
                         {"Name", name},
                         {"Nick", name.left(15)},
                         {"Active", true},
                         {"Prefs", role},
                         {"ShopID", 0},
                         {"Preferences", rights}});
}

// Builds an unsaved clerk that carries the rights preset of its role. No id is set, and saveClerk
// treats the clerk as new and returns the next number.
Clerk newClerk(const QString& name, int role = 2) {
    Clerk c;
    c.name = name;
    c.nick = QStringLiteral("nick");
    c.info = QStringLiteral("инфо");
    c.role = role;
    c.rights = core::rights::preset(role);
    return c;
}

// Reads the stored row directly; a missing clerk ends the whole run through qFatal.
QSqlRecord row(store::Database& db, int id) {
    const auto r = db.locate("clerks", {{"ID", id}});
    if (!r) qFatal("clerk %d missing", id);
    return *r;
}

} // namespace

class TestClerks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { vt::addBackendRows(); }

    void newClerkTakesLargestIdPlusOneAndItsShopBinding() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        addClerk(*db, 1, "Администратор", 4, core::rights::preset(4));
        addClerk(*db, 7, "Седми", 2);
        // Ids 1 and 7 exist, so the proposal is the largest plus one, 8, not the gap at 2.
        QCOMPARE(proposeClerkId(*db), 8);

        Clerk delivery = newClerk("Доставчик", 2);
        delivery.shopId = 3; // role 2 keeps no shop
        delivery.active = false;
        // Saving under the proposed id stores row 8 with role 2 in Prefs, Active false as set and
        // the info text kept.
        QCOMPARE(saveClerk(*db, delivery, proposeClerkId(*db)), 8);
        QSqlRecord r = row(*db, 8);
        QCOMPARE(r.value("ShopID").toInt(), 0);
        QCOMPARE(r.value("Prefs").toInt(), 2);
        QCOMPARE(r.value("Active").toBool(), false);
        QCOMPARE(r.value("Preferences").toString(), core::rights::preset(2));
        QCOMPARE(r.value("Info").toString(), QStringLiteral("инфо"));

        Clerk seller = newClerk("Продавач", 1);
        seller.shopId = 3;
        QCOMPARE(saveClerk(*db, seller), 9);
        QCOMPARE(row(*db, 9).value("ShopID").toInt(), 3);

        // Changing the role of a stored clerk to 2 drops his shop.
        seller.id = 9;
        seller.role = 2;
        QCOMPARE(saveClerk(*db, seller), 9);
        QCOMPARE(row(*db, 9).value("ShopID").toInt(), 0);
        // Rows 1, 7, 8 and 9 remain, so re-saving clerk 9 updated him rather than adding a row.
        QCOMPARE(listClerks(*db).size(), 4);
    }

    void twoWorkstationsAddAClerkAtOnce() {
        vt::TestBases bases(vt::currentBackend());
        auto first = bases.open();
        auto second = bases.open();
        addClerk(*first, 1, "Администратор", 4);
        // Both workstations press "Нов запис" before either saves.
        const int offeredFirst = proposeClerkId(*first);
        const int offeredSecond = proposeClerkId(*second);
        QCOMPARE(offeredFirst, 2);
        QCOMPARE(offeredSecond, 2);
        QCOMPARE(saveClerk(*first, newClerk("Първи"), offeredFirst), 2);
        // The second save finds 2 already taken and stores under 3, without failing and without
        // overwriting the first clerk.
        QCOMPARE(saveClerk(*second, newClerk("Втори"), offeredSecond), 3);
        QCOMPARE(row(*first, 3).value("Name").toString(), QStringLiteral("Втори"));
        QCOMPARE(row(*second, 2).value("Name").toString(), QStringLiteral("Първи"));
        // The same name from the second workstation is a duplicate, not a number clash.
        QCOMPARE(vt::refusalOf([&] { saveClerk(*second, newClerk("Първи"), offeredSecond); }),
                 clerktext::kNameTaken);
        QCOMPARE(first->aggregate("count", "clerks", "ID").toInt(), 3);
    }

    void secondWorkstationWaitsAndTakesTheNextNumber() {
        // The first workstation is half-way through its posting when the second one saves.
        vt::TestBases bases(vt::currentBackend());
        auto first = bases.open();
        addClerk(*first, 1, "Администратор", 4);
        // The open transaction keeps clerk 2 uncommitted while the other connection saves.
        first->begin();
        addClerk(*first, 2, "Първи", 2);
        int result = 0;
        QString failure;
        // The second save runs on its own thread with its own Database, because it has to wait for
        // the first connection while the main thread goes on to commit.
        std::thread second([&] {
            try {
                store::Database db(bases.spec());
                db.open();
                result = saveClerk(db, newClerk("Втори"), 2);
            } catch (const store::DbError& e) {
                failure = e.message();
            }
        });
        // The pause lets the thread reach saveClerk before the commit. A caught DbError would show
        // up in failure instead of as a number.
        QThread::msleep(500);
        first->commit();
        second.join();
        QCOMPARE(failure, QString());
        QCOMPARE(result, 3);
        QCOMPARE(row(*first, 2).value("Name").toString(), QStringLiteral("Първи"));
    }

    void namesMustBeGivenAndUnique() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        addClerk(*db, 1, "Администратор", 4);
        addClerk(*db, 2, "Мария", 1);
        const QStringList before = vt::snapshot(*db);
        // Each case pairs a name with its expected refusal text: empty, only blanks, and a name
        // already stored.
        const struct {
            const char* name;
            QString text;
        } refused[] = {{"", QStringLiteral("Не е въведено име на служителя!")},
                       {"   ", clerktext::kNoName},
                       {"Мария", QStringLiteral("Вече има въведен служител с такова име!")}};
        for (const auto& c : refused) {
            const auto refusal = vt::refusalFrom([&] { saveClerk(*db, newClerk(c.name)); });
            QVERIFY(refusal);
            QCOMPARE(refusal->text(), c.text);
            QCOMPARE(refusal->field(), clerktext::kNameField);
        }
        QCOMPARE(vt::snapshot(*db), before);
        // A clerk keeps his own name when edited; he cannot take another's.
        Clerk maria = *loadClerk(*db, 2);
        maria.info = QStringLiteral("старши");
        QCOMPARE(saveClerk(*db, maria), 2);
        QCOMPARE(row(*db, 2).value("Info").toString(), QStringLiteral("старши"));
        maria.name = QStringLiteral("Администратор");
        QCOMPARE(vt::refusalOf([&] { saveClerk(*db, maria); }), clerktext::kNameTaken);
        QCOMPARE(row(*db, 2).value("Name").toString(), QStringLiteral("Мария"));
    }

    void administratorKeepsRoleStatusAndRights() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        addClerk(*db, 1, "Администратор", 4, core::rights::preset(4));
        Clerk admin = *loadClerk(*db, 1);
        admin.name = QStringLiteral("Главен");
        admin.role = 1;
        admin.shopId = 2;
        admin.active = false;
        admin.rights = core::rights::preset(0);
        // The save succeeds, but only the name change lands: role 4, Active true, shop 0 and the
        // preset 4 rights all stay.
        QCOMPARE(saveClerk(*db, admin), 1);
        const QSqlRecord r = row(*db, 1);
        QCOMPARE(r.value("Name").toString(), QStringLiteral("Главен"));
        QCOMPARE(r.value("Prefs").toInt(), 4);
        QCOMPARE(r.value("Active").toBool(), true);
        QCOMPARE(r.value("ShopID").toInt(), 0);
        QCOMPARE(r.value("Preferences").toString(), core::rights::preset(4));
    }

    void passwordIsStoredHashedAndEmptyKeepsIt() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        Clerk c = newClerk("Иван");
        c.password = QStringLiteral("Tajna");
        const int id = saveClerk(*db, c);
        const QString stored = row(*db, id).value("Password").toString();
        QVERIFY(core::password::isHash(stored));
        QVERIFY(core::password::verify(stored, "Tajna"));
        QVERIFY(!core::password::verify(stored, "tajna"));
        QVERIFY(loadClerk(*db, id)->password.isEmpty()); // never read back

        Clerk edited = *loadClerk(*db, id);
        edited.info = QStringLiteral("x");
        // An edit with an empty password keeps the stored hash.
        saveClerk(*db, edited);
        QCOMPARE(row(*db, id).value("Password").toString(), stored);
        edited.password = QStringLiteral("Nova");
        saveClerk(*db, edited);
        QVERIFY(core::password::verify(row(*db, id).value("Password").toString(), "Nova"));
    }

    void deleteGuards() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        addClerk(*db, 1, "Администратор", 4);
        addClerk(*db, 2, "С каса", 1);
        addClerk(*db, 3, "Без каса", 1);
        // A cash ledger row with UserID 2 ties clerk 2 to report data; clerk 3 has none.
        db->insert(
            "Kasa",
            {{"Date", QDate(2026, 3, 1)}, {"InSum", 10.0}, {"ValID", 1}, {"UserID", 2}, {"ShopID", 1}});
        const QStringList before = vt::snapshot(*db);
        // Clerk 1 is refused as the administrator and clerk 2 because of his ledger row; neither
        // refusal changes the tables.
        QCOMPARE(vt::refusalOf([&] { deleteClerk(*db, 1); }),
                 QStringLiteral("Не можете да изтриете администратора на програмата!"));
        QCOMPARE(vt::refusalOf([&] { deleteClerk(*db, 2); }),
                 QStringLiteral("Не можете да изтриете този служител - има данни за него в справките!"));
        QCOMPARE(vt::snapshot(*db), before);
        QVERIFY(deleteClerk(*db, 3));
        // Once the row is gone, a second delete returns false instead of throwing.
        QVERIFY(!deleteClerk(*db, 3));
        QVERIFY(db->locate("clerks", {{"ID", 1}}));
        QVERIFY(db->locate("clerks", {{"ID", 2}}));
        QVERIFY(!db->locate("clerks", {{"ID", 3}}));
    }

    void emptyRightsTakeThePresetOfTheRole() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        addClerk(*db, 2, "Празен", 3);
        addClerk(*db, 3, "Свой", 3, QString(66, QLatin1Char('2')));
        addClerk(*db, 4, "Без роля", 9);
        // Empty rights yield the preset of role 3, which is also written back to the row.
        QCOMPARE(ensureClerkRights(*db, 2), core::rights::preset(3));
        QCOMPARE(row(*db, 2).value("Preferences").toString(), core::rights::preset(3));
        // A stored string comes back as it is, even when it differs from the role's preset.
        QCOMPARE(ensureClerkRights(*db, 3), QString(66, QLatin1Char('2')));
        // Role 9 has no preset and clerk 99 does not exist; both give an empty string.
        QCOMPARE(ensureClerkRights(*db, 4), QString());
        QCOMPARE(ensureClerkRights(*db, 99), QString());
    }
};

// Supplies main; the moc include provides the Q_OBJECT code for a class declared in a .cpp file.
VELORA_TEST_MAIN(TestClerks)
#include "tst_clerks.moc"
