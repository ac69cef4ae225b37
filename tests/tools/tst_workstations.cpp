// Workstations that die and workstations that post at once, on the real programs:
//
// crashSafety: a workstation (velora-workload) posting the mix of the chain's postings is
// killed (SIGKILL) at random moments, many times. After each kill the database must be in
// the state of a whole number of its postings (compared row for row with a replay of the
// same seed made step by step), the ledger check must pass, and the next start must find no
// workstation count, table lock or shop lock row in its way.
//
// concurrentWorkstations: eight workstations post the mix against the same stock at once.
// Nothing is lost or made twice: the units and the cash move exactly by what the postings
// report, no stock goes negative, no serial number is sold twice, the supplier accounts keep
// their running balances, and the ledger check passes.
//
// The sizes are CI's; VELORA_CRASH_KILLS and VELORA_CONCURRENT_STEPS run them longer, and
// VELORA_CRASH_SEED replays a run (every failure prints its seed and kill).
#include "finance/ledgercheck.h"
#include "store/locks.h"
#include "support/postingsweep.h"
#include "support/testenv.h"
#include "workload.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlRecord>
#include <QThread>

namespace {

int setting(const char* name, int fallback) {
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

QStringList connectionArgs(const vt::TestBases& bases) {
    QStringList args{bases.basesDir()};
    if (bases.spec().backend == store::Backend::PostgreSQL)
        args << QStringLiteral("--pg") << bases.spec().pgConnInfo;
    return args;
}

// A demo chain made ready for workloads.
void makeChain(const vt::TestBases& bases) {
    QProcess demo;
    demo.start(vt::toolPath(QStringLiteral("velora-demo")),
               connectionArgs(bases) << QStringLiteral("--scale") << QStringLiteral("0.004"));
    QVERIFY(demo.waitForFinished(120000));
    QVERIFY2(demo.exitCode() == 0, demo.readAllStandardError().constData());
    QProcess prepare;
    prepare.start(vt::toolPath(QStringLiteral("velora-workload")), connectionArgs(bases)
                                                                       << QStringLiteral("--prepare"));
    QVERIFY(prepare.waitForFinished(60000));
    QVERIFY2(prepare.exitCode() == 0, prepare.readAllStandardError().constData());
}

QByteArray stateHash(store::Database& db) {
    return QCryptographicHash::hash(vt::snapshot(db).join(QLatin1Char('\n')).toUtf8(),
                                    QCryptographicHash::Sha1);
}

qint64 units(store::Database& db) {
    return db.scalar(QStringLiteral("select coalesce(sum({Count}), 0) from {Stocks}")).toLongLong();
}

double cash(store::Database& db, int currency) {
    return db
        .scalar(QStringLiteral("select coalesce(sum({InSum}), 0) - coalesce(sum({OutSum}), 0) from {Kasa} "
                               "where {ValID} = ?"),
                {currency})
        .toDouble();
}

// What the next start of a workstation does, and what it must find possible.
void startAfterCrash(store::Database& db, const QString& where) {
    QVERIFY2(store::WorkstationPresence::liveCount(db) == 0,
             qPrintable(where + QStringLiteral(": a dead workstation still counts")));
    store::WorkstationPresence presence(db);
    store::clearStaleShopLocks(db);
    for (const char* table : {"Stocks", "Payments"})
        QVERIFY2(
            store::TableWriteLock::tryAcquire(db, QString::fromLatin1(table)),
            qPrintable(where + QStringLiteral(": the table lock of %1 outlived its workstation").arg(table)));
    QVERIFY2(store::lockShop(db, 1).acquired, qPrintable(where + QStringLiteral(": shop 1 stays locked")));
    store::unlockShop(db, 1);
}

} // namespace

class TestWorkstations : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { vt::addBackendRows(); }

    void crashSafety() {
        const bool pg = vt::currentBackend() == QLatin1String("postgresql");
        const int kills = setting("VELORA_CRASH_KILLS", pg ? 100 : 150);
        const int steps = 12;
        const quint64 workloadSeed = 7;
        const quint64 seed =
            quint64(setting("VELORA_CRASH_SEED", int(QDateTime::currentMSecsSinceEpoch() % 1000000)));
        qInfo("crash run: %d kills, seed %llu (VELORA_CRASH_SEED replays it)", kills,
              static_cast<unsigned long long>(seed));

        vt::TestBases chain(vt::currentBackend());
        makeChain(chain);
        if (QTest::currentTestFailed()) return;

        // The replay: the state after each whole posting of the workload's seed.
        QList<QByteArray> states;
        {
            vt::TestBases replay(vt::TestBases::CopyOf{chain});
            auto db = replay.open();
            states << stateHash(*db);
            workload::Workload work(*db, workloadSeed, QStringLiteral("K"));
            for (int i = 0; i < steps; ++i) {
                work.step();
                states << stateHash(*db);
            }
            QVERIFY(work.tally().postings() > steps / 2);
        }
        // How long the workstation takes for its steps, unhurried: the kills fall within it.
        qint64 runMs = 0;
        {
            vt::TestBases bases(vt::TestBases::CopyOf{chain});
            QProcess worker;
            worker.start(vt::toolPath(QStringLiteral("velora-workload")),
                         connectionArgs(bases) << QStringLiteral("--seed") << QString::number(workloadSeed)
                                               << QStringLiteral("--tag") << QStringLiteral("K")
                                               << QStringLiteral("--steps") << QString::number(steps));
            QVERIFY(worker.waitForFinished(60000));
            const QString out = QString::fromUtf8(worker.readAllStandardOutput());
            runMs = out.section(QStringLiteral("ms="), 1).trimmed().toLongLong();
            QVERIFY2(runMs > 0, qPrintable(out));
            auto db = bases.open();
            QCOMPARE(stateHash(*db), states.last());
        }

        QRandomGenerator rng(seed);
        QList<int> reached(steps + 1, 0);
        // The kills fall within `window`, which follows how long the runs take now: a machine
        // that got busier or quieter since the measured run moves it, so that the kills keep
        // landing inside the runs rather than all after them (or all before).
        qint64 window = runMs;
        QElapsedTimer phase;
        std::array<qint64, 4> spent{};
        for (int k = 0; k < kills; ++k) {
            phase.start();
            const QString where = QStringLiteral("kill %1 of seed %2").arg(k).arg(seed);
            vt::TestBases bases(vt::TestBases::CopyOf{chain});
            QProcess worker;
            worker.start(vt::toolPath(QStringLiteral("velora-workload")),
                         connectionArgs(bases) << QStringLiteral("--seed") << QString::number(workloadSeed)
                                               << QStringLiteral("--tag") << QStringLiteral("K")
                                               << QStringLiteral("--steps") << QString::number(steps));
            QVERIFY(worker.waitForStarted());
            spent[0] += phase.restart();
            // One kill in ten lands while the workstation is still opening its database.
            if (rng.bounded(10) != 0) {
                QElapsedTimer wait;
                wait.start();
                while (!worker.canReadLine() && wait.elapsed() < 20000)
                    worker.waitForReadyRead(5);
            }
            QThread::msleep(rng.bounded(int(window) + 1));
            worker.kill();
            QVERIFY(worker.waitForFinished(10000));
            spent[1] += phase.restart();

            auto db = bases.open();
            startAfterCrash(*db, where);
            if (QTest::currentTestFailed()) return;
            spent[2] += phase.restart();
            const qsizetype at = states.indexOf(stateHash(*db));
            QVERIFY2(at >= 0,
                     qPrintable(
                         where +
                         QStringLiteral(": the database is not the state of any whole number of postings")));
            reached[at]++;
            if (at == steps)
                window = std::max<qint64>(1, window * 4 / 5);
            else if (at == 0)
                window = std::min<qint64>(window * 5 / 4 + 1, runMs * 20);
            const finance::LedgerReport report = finance::checkLedgers(*db);
            QVERIFY2(report.ok(), qPrintable(where + QStringLiteral(": ") + report.problems.value(0).text));
            spent[3] += phase.restart();
        }
        qInfo("ms spent: copy+start %lld, run+kill %lld, reopen %lld, compare+check %lld (a run takes %lld, "
              "the kills' window "
              "ended at %lld)",
              spent[0], spent[1], spent[2], spent[3], runMs, window);
        QStringList seen;
        for (int i = 0; i <= steps; ++i)
            if (reached[i]) seen << QStringLiteral("%1:%2").arg(i).arg(reached[i]);
        qInfo("postings whole at the kills (after:times): %s", qPrintable(seen.join(QLatin1Char(' '))));
        // The kills must have landed in the middle of the run, not only before or after it.
        int middle = 0;
        for (int i = 1; i < steps; ++i)
            middle += reached[i];
        QVERIFY2(middle > kills / 4, "the kills did not spread over the run");
    }

    void concurrentWorkstations() {
        const int workers = 8;
        const int steps = setting("VELORA_CONCURRENT_STEPS", 40);
        vt::TestBases bases(vt::currentBackend());
        makeChain(bases);
        if (QTest::currentTestFailed()) return;
        auto db = bases.open();
        const qint64 unitsBefore = units(*db);
        std::array<double, 9> cashBefore{};
        for (int c = 1; c <= 8; ++c)
            cashBefore[c] = cash(*db, c);
        const int salesBefore = db->scalar(QStringLiteral("select count(*) from {Sales}")).toInt();

        std::vector<std::unique_ptr<QProcess>> procs;
        const qint64 startAt = QDateTime::currentMSecsSinceEpoch() + 3000;
        for (int w = 0; w < workers; ++w) {
            auto p = std::make_unique<QProcess>();
            p->start(vt::toolPath(QStringLiteral("velora-workload")),
                     connectionArgs(bases) << QStringLiteral("--seed") << QString::number(100 + w)
                                           << QStringLiteral("--tag") << QStringLiteral("C%1").arg(w)
                                           << QStringLiteral("--steps") << QString::number(steps)
                                           << QStringLiteral("--start-at") << QString::number(startAt));
            procs.push_back(std::move(p));
        }
        workload::Tally total;
        for (auto& p : procs) {
            QVERIFY(p->waitForFinished(300000));
            const QString out = QString::fromUtf8(p->readAllStandardOutput());
            QVERIFY2(p->exitCode() == 0, qPrintable(out + QString::fromUtf8(p->readAllStandardError())));
            const QString line = out.split(QLatin1Char('\n')).filter(QStringLiteral("tally ")).value(0);
            QVERIFY2(!line.isEmpty(), qPrintable(out));
            total += workload::Tally::parse(line);
        }
        qInfo("%s", qPrintable(total.line()));
        QVERIFY(total.postings() > workers * steps / 2);

        // Every unit and every lev is where the postings say.
        QCOMPARE(units(*db), unitsBefore + total.unitsIn - total.unitsOut);
        for (int c = 1; c <= 8; ++c)
            QVERIFY2(qAbs(cash(*db, c) - (cashBefore[c] + total.cash[c])) < 0.005 * (total.postings() + 1),
                     qPrintable(QStringLiteral("currency %1: %2 in the registers, %3 expected")
                                    .arg(c)
                                    .arg(cash(*db, c), 0, 'f', 2)
                                    .arg(cashBefore[c] + total.cash[c], 0, 'f', 2)));
        QCOMPARE(db->scalar(QStringLiteral("select count(*) from {Sales}")).toInt() - salesBefore,
                 total.posted[int(workload::Kind::Sale)] + total.posted[int(workload::Kind::Scrapping)] +
                     total.posted[int(workload::Kind::DirectSale)]);
        // No serial number sold twice, none both sold and still in stock.
        QCOMPARE(
            db->scalar(
                  QStringLiteral(
                      "select count(*) from (select {IDModel}, {SerNo} from {Sales} where {Data} = ? and "
                      "{SerNo} <> '' group by {IDModel}, {SerNo} having count(*) > 1) t"),
                  {workload::workloadClock().date()})
                .toInt(),
            0);
        QCOMPARE(
            db->scalar(QStringLiteral(
                           "select count(*) from {Sales} s join {Serials} r on r.{IDArt} = s.{IDModel} and "
                           "r.{SerNo} = s.{SerNo} where s.{Data} = ?"),
                       {workload::workloadClock().date()})
                .toInt(),
            0);
        const finance::LedgerReport report = finance::checkLedgers(*db);
        QVERIFY2(report.ok(), qPrintable(report.problems.value(0).text));
    }
};

QTEST_MAIN(TestWorkstations)
#include "tst_workstations.moc"
