// One workstation running the workload mix (tools/workload.h) until it has made its steps or
// its time is up, then printing its tally line.
//
//   velora-workload <bases directory> [--pg "<connection string>"] [--seed N] [--tag T]
//                   [--steps N | --seconds S] [--start-at <msecs since the epoch>] [--prepare]
//
// --prepare readies the chain for workloads (the expense type and the day's rates) and stops.
// --start-at waits for that moment first, so that several workstations start together.
#include "basesargs.h"
#include "store/database.h"
#include "store/locks.h"
#include "workload.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    tools::addBasesArguments(parser);
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("random seed"), QStringLiteral("n"),
                                  QStringLiteral("1"));
    const QCommandLineOption tag(QStringLiteral("tag"), QStringLiteral("serial number tag"),
                                 QStringLiteral("t"), QStringLiteral("A"));
    const QCommandLineOption steps(QStringLiteral("steps"), QStringLiteral("postings to try"),
                                   QStringLiteral("n"), QStringLiteral("50"));
    const QCommandLineOption seconds(QStringLiteral("seconds"), QStringLiteral("run for this long"),
                                     QStringLiteral("s"));
    const QCommandLineOption startAt(QStringLiteral("start-at"), QStringLiteral("start moment"),
                                     QStringLiteral("msecs"));
    const QCommandLineOption prepareOnly(QStringLiteral("prepare"),
                                         QStringLiteral("ready the chain and stop"));
    parser.addOptions({seed, tag, steps, seconds, startAt, prepareOnly});
    parser.process(app);
    const store::ConnectionSpec spec = tools::basesSpec(parser);
    try {
        store::Database db(spec);
        db.open();
        if (parser.isSet(prepareOnly)) {
            workload::prepare(db);
            return 0;
        }
        store::WorkstationPresence presence(db);
        workload::Workload work(db, parser.value(seed).toULongLong(), parser.value(tag));
        std::printf("ready\n");
        std::fflush(stdout);
        if (parser.isSet(startAt)) {
            const qint64 at = parser.value(startAt).toLongLong();
            while (QDateTime::currentMSecsSinceEpoch() < at)
                QThread::msleep(1);
        }
        QElapsedTimer clock;
        clock.start();
        const qint64 limitMs = parser.isSet(seconds) ? qint64(parser.value(seconds).toDouble() * 1000) : -1;
        const int maxSteps = parser.value(steps).toInt();
        for (int i = 0; limitMs >= 0 ? clock.elapsed() < limitMs : i < maxSteps; ++i)
            work.step();
        std::printf("%s ms=%lld\n", qPrintable(work.tally().line()), static_cast<long long>(clock.elapsed()));
        return 0;
    } catch (const store::DbError& e) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(e.message()));
        return 1;
    }
}
