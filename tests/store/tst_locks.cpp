/*
 * Tests the store's locking between workstations against each backend row the test environment
 * supplies: per-shop lock rows in Prefs, table write locks, the count of live workstations, and
 * concurrent saves and deactivation. Most tests start helper processes through Workstation, give
 * each a command and arguments, read its reply lines with answer() or nextLine(), and may end it
 * with kill(). Races are lined up by passing one shared start time in milliseconds since the
 * epoch, so every helper acts at the same instant once all have started. Checks that wait for the
 * server to notice a killed process go through eventually.
 */
#include "stockops/browse.h"
#include "store/locks.h"
#include "support/testenv.h"
#include "support/workstation.h"

#include <QDateTime>
#include <QElapsedTimer>

using namespace store;

namespace {

// A workstation running the store's helper.
struct Workstation : vt::Workstation {
    // Fixes the helper program name, so each test passes only the bases and the command list.
    Workstation(const vt::TestBases& bases, const QStringList& command)
        : vt::Workstation(QStringLiteral("helper_store"), bases, command) {}
};

// The server may need a moment to notice a killed client.
bool eventually(const std::function<bool()>& check) {
    // Polls check every 100 ms for up to 10 seconds. The last call after the loop gives one more
    // chance when the deadline passes between a wait and the next check.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
        if (check()) return true;
        QTest::qWait(100);
    }
    return check();
}

} // namespace

class TestLocks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each test runs once for each backend row added here, and vt::currentBackend() picks that
    // row's backend inside the tests.
    void initTestCase_data() { vt::addBackendRows(); }

    void shopLockRowsInOneProcess() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        // Clerk ids are expected to count up from 100000 in the order of locking, so shop 1 gets
        // 100000 and shop 2 gets 100001.
        const ShopLockResult a = lockShop(*db, 1);
        const ShopLockResult b = lockShop(*db, 2);
        QVERIFY(a.acquired && b.acquired);
        QCOMPARE(a.clerkId, 100000);
        QCOMPARE(b.clerkId, 100001);
        // A second lock on a held shop is refused even from the same process and database handle.
        QVERIFY(!lockShop(*db, 1).acquired);
        unlockShop(*db, 1);
        QVERIFY(!isShopLocked(*db, 1));
        QVERIFY(isShopLocked(*db, 2));
        {
            // The guard locks in its constructor and unlocks when it leaves the scope. The freed
            // shop 1 gets clerk 100000 again while shop 2 still holds 100001, so a released id is
            // given out again.
            ShopLockGuard guard(*db, 1);
            QVERIFY(guard.acquired());
            QCOMPARE(guard.clerkId(), 100000);
            QVERIFY(isShopLocked(*db, 1));
        }
        QVERIFY(!isShopLocked(*db, 1));
        // The lock row for shop 2 is the Prefs row with that ShopID, and its LNum holds ABCDEF.
        const auto row = db->locate("Prefs", {{"ShopID", 2}});
        QCOMPARE(row->value("LNum").toString(), QStringLiteral("ABCDEF"));
    }

    // The store itself refuses a second lock row for a shop, whoever writes it.
    void secondLockRowIsRefusedByTheStore() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        QVERIFY(lockShop(*db, 4).acquired);
        try {
            // This insert goes around lockShop and writes the lock mark directly. It must fail
            // with a key clash, so uniqueness is enforced by the store itself and not only by
            // lockShop's own check.
            db->insert("Prefs",
                       {{"ClerkID", 200000}, {"ShopID", 4}, {"LNum", QString::fromLatin1(kShopLockMark)}});
            QFAIL("a second lock row for shop 4 was stored");
        } catch (const DbError& e) {
            QCOMPARE(e.kind(), ErrorKind::KeyClash);
        }
        // Rows that are not lock rows are not limited.
        db->insert("Prefs", {{"ClerkID", 200001}, {"ShopID", 4}, {"LNum", "other"}});
        // Both rows with another LNum for the same shop are stored, so the limit covers only rows
        // that carry the lock mark.
        db->insert("Prefs", {{"ClerkID", 200002}, {"ShopID", 4}, {"LNum", "other"}});
    }

    // A stock row arrives (its posting checked that the model is active and pauses) while
    // another workstation deactivates the model: never an inactive model with stock.
    void deactivationRacesArrivingStock() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        db->insert("Art", {{"Artikul", "Телефон"}});
        db->insert("Marka", {{"Marka", "Вега"}});
        const int model =
            db->insert("Model", {{"IDart", 1}, {"IDmarka", 1}, {"Model", "X1"}, {"Active", true}}).toInt();
        // The helper replies "checked" after its check and before it inserts. The deactivation
        // below runs in that gap.
        Workstation arrival(bases, {"slowstock", QString::number(model), "1", "700"});
        QCOMPARE(arrival.answer(), QStringLiteral("checked"));
        const stockops::DeactivateResult r = stockops::deactivateModel(*db, model);
        QString outcome;
        // Reads up to 100 lines until one arrives that is neither empty nor "checked".
        for (int i = 0; i < 100 && (outcome.isEmpty() || outcome == QLatin1String("checked")); ++i)
            outcome = arrival.nextLine();
        QVERIFY2(outcome == QLatin1String("inserted") || outcome == QLatin1String("skipped"),
                 qPrintable(outcome));
        const bool active = db->locate("Model", {{"IDmodel", model}})->value("Active").toBool();
        const bool stock = stockops::hasStock(*db, model);
        // Either outcome may happen. The rule is only that an inactive model holds no stock, and
        // the next two checks tie each result to the stored state.
        QVERIFY2(active || !stock, "an inactive model holds stock");
        QCOMPARE(r == stockops::DeactivateResult::Deactivated, !active);
        QCOMPARE(outcome == QLatin1String("inserted"), stock);
    }

    // Four workstations saving suppliers, end clients and clerks at once lose none.
    void concurrentSavesAllLand() {
        vt::TestBases bases(vt::currentBackend());
        bases.open();
        const int count = 200;
        // All four helpers get one start time 1.5 s ahead, which leaves time to launch them before
        // they begin saving together.
        const QString startAt = QString::number(QDateTime::currentMSecsSinceEpoch() + 1500);
        std::vector<std::unique_ptr<Workstation>> stations;
        for (const char* tag : {"w11", "w22", "w33", "w44"})
            stations.push_back(std::make_unique<Workstation>(
                bases, QStringList{"saves", QString::fromLatin1(tag), QString::number(count), startAt}));
        for (auto& w : stations)
            QCOMPARE(w->answer(120000), QStringLiteral("saved %1 %1 %1").arg(count));
        auto db = bases.open();
        // Four helpers of 200 saves each must give exactly 800 rows in every table, with none lost
        // or doubled.
        QCOMPARE(db->aggregate("count", "Delivers", "ID").toInt(), 4 * count);
        QCOMPARE(db->aggregate("count", "LClients", "ID").toInt(), 4 * count);
        QCOMPARE(db->aggregate("count", "clerks", "ID").toInt(), 4 * count);
    }

    // Four workstations storing an end client with the same ЛК and ЕГН at the same instant:
    // one is stored, the others are told why not.
    void sameIdentityCardStoredOnce() {
        vt::TestBases bases(vt::currentBackend());
        bases.open();
        // Each round uses a different ЛК and ЕГН, so the one success per round adds one row, and
        // there are 3 rows at the end.
        for (int round = 0; round < 3; ++round) {
            const QString lk = QStringLiteral("64000000%1").arg(round),
                          egn = QStringLiteral("750101000%1").arg(round);
            const QString startAt = QString::number(QDateTime::currentMSecsSinceEpoch() + 1200);
            std::vector<std::unique_ptr<Workstation>> stations;
            for (int i = 0; i < 4; ++i)
                stations.push_back(
                    std::make_unique<Workstation>(bases, QStringList{"sameclient", lk, egn, startAt}));
            int saved = 0;
            for (auto& w : stations) {
                const QString a = w->answer();
                if (a == QLatin1String("saved"))
                    ++saved;
                else
                    QCOMPARE(a, QStringLiteral("refused Такъв номер на лична карта вече е въведен!"));
            }
            QCOMPARE(saved, 1);
        }
        auto db = bases.open();
        QCOMPARE(db->aggregate("count", "LClients", "ID").toInt(), 3);
    }

    void racingWorkstationsOneWins() {
        vt::TestBases bases(vt::currentBackend());
        bases.open(); // schema in place before the race
        const QString startAt = QString::number(QDateTime::currentMSecsSinceEpoch() + 1500);
        std::vector<std::unique_ptr<Workstation>> racers;
        for (int i = 0; i < 6; ++i)
            racers.push_back(std::make_unique<Workstation>(bases, QStringList{"lockshop", "7", startAt}));
        auto other = std::make_unique<Workstation>(bases, QStringList{"lockshop", "8", startAt});
        int won = 0, held = 0;
        for (auto& r : racers) {
            const QString a = r->answer();
            if (a.startsWith(QLatin1String("acquired")))
                ++won;
            else if (a == QLatin1String("held"))
                ++held;
            else
                QFAIL(qPrintable("unexpected answer: " + a));
        }
        QCOMPARE(won, 1);
        QCOMPARE(held, 5);
        QVERIFY(other->answer().startsWith(QLatin1String("acquired"))); // another shop locks independently
        auto db = bases.open();
        // Exactly two Prefs rows with a ClerkID remain, the shop 7 winner's and the shop 8
        // holder's, so the losers left no rows behind.
        QCOMPARE(db->aggregate("count", "Prefs", "ClerkID").toInt(), 2);
    }

    // A workstation that dies holding a shop locks nobody out, even while others stay
    // connected: the next one that meets its row removes it. A live holder's row stays.
    void staleLockOfKilledHolder() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        // This process registers its own presence for the whole test, so with both helpers alive
        // the count reaches 3.
        WorkstationPresence me(*db);
        Workstation alive(bases, {"presence"});
        QCOMPARE(alive.answer(), QStringLiteral("ready"));
        // A start time of 0 is already past, so the helper locks at once.
        Workstation holder(bases, {"lockshop", "3", "0"});
        QVERIFY(holder.answer().startsWith(QLatin1String("acquired")));
        QVERIFY(eventually([&] { return WorkstationPresence::liveCount(*db) == 3; }));
        QVERIFY(isShopLocked(*db, 3)); // its holder runs
        QVERIFY(!lockShop(*db, 3).acquired);
        // The lock row records its holder, which lets other workstations tell whether the holder
        // is still live.
        QVERIFY(!db->locate("Prefs", {{"ShopID", 3}})->value("Holder").toString().isEmpty());
        holder.kill();
        // Once the server drops the killed holder, its row no longer counts as a lock.
        QVERIFY(eventually([&] { return !isShopLocked(*db, 3); }));
        QCOMPARE(WorkstationPresence::liveCount(*db), 2);
        const ShopLockResult mine = lockShop(*db, 3);
        QVERIFY(mine.acquired);
        // After relocking, Holder names this connection's workstation.
        QCOMPARE(db->locate("Prefs", {{"ShopID", 3}})->value("Holder").toString(), db->workstation());
        // Another workstation sees this one's row as held.
        {
            Workstation second(bases, {"lockshop", "3", "0"});
            QCOMPARE(second.answer(), QStringLiteral("held"));
        }
        // A row of an older version (no holder) stays until the start-up clean-up.
        unlockShop(*db, 3);
        // A hand-made lock row without a Holder counts as held. clearStaleShopLocks keeps it while
        // another workstation is connected, and removes exactly this one row once only this
        // process remains.
        db->insert("Prefs", {{"ClerkID", 100007}, {"ShopID", 4}, {"LNum", "ABCDEF"}});
        QVERIFY(isShopLocked(*db, 4));
        QCOMPARE(clearStaleShopLocks(*db), 0);
        alive.kill();
        QVERIFY(eventually([&] { return WorkstationPresence::liveCount(*db) == 1; }));
        QCOMPARE(clearStaleShopLocks(*db), 1);
        QVERIFY(!isShopLocked(*db, 4));
    }

    void tableWriteLockDiesWithItsHolder() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        // Stocks.DB, stocks and Stocks all name the same lock, because the second helper and this
        // process are both refused.
        Workstation first(bases, {"tablelock", "Stocks.DB"});
        QCOMPARE(first.answer(), QStringLiteral("acquired"));
        {
            Workstation second(bases, {"tablelock", "stocks"});
            QCOMPARE(second.answer(), QStringLiteral("refused"));
        }
        QVERIFY(!TableWriteLock::tryAcquire(*db, "Stocks"));
        // An unknown table throws instead of returning null.
        QVERIFY_THROWS_EXCEPTION(DbError, TableWriteLock::tryAcquire(*db, "NoSuchTable"));
        auto other = TableWriteLock::tryAcquire(*db, "MyInfo"); // another table is free
        QVERIFY(other);
        first.kill();
        // The lock is released when its holder process dies, with no explicit release.
        QVERIFY(eventually([&] { return TableWriteLock::tryAcquire(*db, "Stocks") != nullptr; }));
    }

    void workstationCount() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        // The count starts at zero, so opening the bases alone registers no presence.
        QCOMPARE(WorkstationPresence::liveCount(*db), 0);
        Workstation a(bases, {"presence"});
        Workstation b(bases, {"presence"});
        QCOMPARE(a.answer(), QStringLiteral("ready"));
        QCOMPARE(b.answer(), QStringLiteral("ready"));
        QVERIFY(eventually([&] { return WorkstationPresence::liveCount(*db) == 2; }));
        b.kill();
        QVERIFY(eventually([&] { return WorkstationPresence::liveCount(*db) == 1; }));
        {
            // Presence lasts for the object's lifetime. The count rises at once and falls back
            // when the scope ends, with no polling needed for this process's own entry.
            WorkstationPresence me(*db);
            QCOMPARE(WorkstationPresence::liveCount(*db), 2);
        }
        QCOMPARE(WorkstationPresence::liveCount(*db), 1);
    }
};

VELORA_TEST_MAIN(TestLocks)
#include "tst_locks.moc"
