#include "store/locks.h"
#include "support/testenv.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>

using namespace store;

namespace {

// A helper workstation process; killed (as a crash would) when it goes out of scope.
class Workstation {
public:
    Workstation(const vt::TestBases& bases, const QStringList& command) {
        proc_.setProgram(vt::helperPath(QStringLiteral("helper_store")));
        proc_.setArguments(bases.helperArgs() + command);
        proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc_.start();
    }
    ~Workstation() { kill(); }
    QString answer() {
        if (answer_.isEmpty()) {
            for (int i = 0; i < 300 && !proc_.canReadLine(); ++i) proc_.waitForReadyRead(100);
            answer_ = QString::fromUtf8(proc_.readLine()).trimmed();
        }
        return answer_;
    }
    void kill() {
        if (proc_.state() == QProcess::NotRunning) return;
        proc_.kill();
        proc_.waitForFinished(5000);
    }

private:
    QProcess proc_;
    QString answer_;
};

// The server may need a moment to notice a killed client.
bool eventually(const std::function<bool()>& check) {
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
    void initTestCase_data() { vt::addBackendRows(); }

    void shopLockRowsInOneProcess() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        const ShopLockResult a = lockShop(*db, 1);
        const ShopLockResult b = lockShop(*db, 2);
        QVERIFY(a.acquired && b.acquired);
        QCOMPARE(a.clerkId, 100000);
        QCOMPARE(b.clerkId, 100001);
        QVERIFY(!lockShop(*db, 1).acquired);
        unlockShop(*db, 1);
        QVERIFY(!isShopLocked(*db, 1));
        QVERIFY(isShopLocked(*db, 2));
        {
            ShopLockGuard guard(*db, 1);
            QVERIFY(guard.acquired());
            QCOMPARE(guard.clerkId(), 100000);
            QVERIFY(isShopLocked(*db, 1));
        }
        QVERIFY(!isShopLocked(*db, 1));
        const auto row = db->locate("Prefs", {{"ShopID", 2}});
        QCOMPARE(row->value("LNum").toString(), QStringLiteral("ABCDEF"));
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
            if (a.startsWith(QLatin1String("acquired"))) ++won;
            else if (a == QLatin1String("held")) ++held;
            else QFAIL(qPrintable("unexpected answer: " + a));
        }
        QCOMPARE(won, 1);
        QCOMPARE(held, 5);
        QVERIFY(other->answer().startsWith(QLatin1String("acquired"))); // another shop locks independently
        auto db = bases.open();
        QCOMPARE(db->aggregate("count", "Prefs", "ClerkID").toInt(), 2);
    }

    void staleLockOfKilledHolder() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        WorkstationPresence me(*db);
        Workstation holder(bases, {"lockshop", "3", "0"});
        QVERIFY(holder.answer().startsWith(QLatin1String("acquired")));
        holder.kill();
        // Another workstation is still connected: the row stays.
        {
            Workstation alive(bases, {"presence"});
            QCOMPARE(alive.answer(), QStringLiteral("ready"));
            QVERIFY(eventually([&] { return WorkstationPresence::liveCount(*db) == 2; }));
            QCOMPARE(clearStaleShopLocks(*db), 0);
            QVERIFY(isShopLocked(*db, 3));
        }
        // Alone again: the start-up clean-up removes it.
        QVERIFY(eventually([&] { return WorkstationPresence::liveCount(*db) == 1; }));
        QCOMPARE(clearStaleShopLocks(*db), 1);
        QVERIFY(!isShopLocked(*db, 3));
        QVERIFY(lockShop(*db, 3).acquired);
    }

    void tableWriteLockDiesWithItsHolder() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        Workstation first(bases, {"tablelock", "Stocks.DB"});
        QCOMPARE(first.answer(), QStringLiteral("acquired"));
        {
            Workstation second(bases, {"tablelock", "stocks"});
            QCOMPARE(second.answer(), QStringLiteral("refused"));
        }
        QVERIFY(!TableWriteLock::tryAcquire(*db, "Stocks"));
        QVERIFY_THROWS_EXCEPTION(DbError, TableWriteLock::tryAcquire(*db, "NoSuchTable"));
        auto other = TableWriteLock::tryAcquire(*db, "MyInfo"); // another table is free
        QVERIFY(other);
        first.kill();
        QVERIFY(eventually([&] { return TableWriteLock::tryAcquire(*db, "Stocks") != nullptr; }));
    }

    void workstationCount() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        QCOMPARE(WorkstationPresence::liveCount(*db), 0);
        Workstation a(bases, {"presence"});
        Workstation b(bases, {"presence"});
        QCOMPARE(a.answer(), QStringLiteral("ready"));
        QCOMPARE(b.answer(), QStringLiteral("ready"));
        QVERIFY(eventually([&] { return WorkstationPresence::liveCount(*db) == 2; }));
        b.kill();
        QVERIFY(eventually([&] { return WorkstationPresence::liveCount(*db) == 1; }));
        {
            WorkstationPresence me(*db);
            QCOMPARE(WorkstationPresence::liveCount(*db), 2);
        }
        QCOMPARE(WorkstationPresence::liveCount(*db), 1);
    }
};

VELORA_TEST_MAIN(TestLocks)
#include "tst_locks.moc"
