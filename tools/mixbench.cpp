// How the chain's postings scale with workstations: 1, 2, 4 and 8 velora-workload processes
// post the mix of tools/workload.h (sales, deliveries, cash transfers, expenses, scrapping,
// returns) on a fresh demo chain for a fixed time, all starting at once. Prints the postings
// per second of all of them, the refusals (another workstation held the table or sold the
// unit first), and the scaling against one workstation.
//
//   velora-mixbench [--pg "<libpq connection string of a server>"] [--seconds 5] [--workers 1,2,4,8]
//
// The store's posting rule against the bare SQL of the same statements is velora-postbench.
#include "scratchbases.h"
#include "workload.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <cstdio>

namespace {

// Resolves a sibling tool by name in the directory of this executable, so velora-demo and
// velora-workload are found beside velora-mixbench whatever the working directory.
QString beside(const QString& name) {
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

// Builds the arguments every child tool needs to reach the chain: the bases directory first, then
// --pg with the connection string only for PostgreSQL. Callers append their own options after
// these.
QStringList connection(const store::ConnectionSpec& spec) {
    QStringList args{spec.basesDir};
    if (spec.backend == store::Backend::PostgreSQL) args << QStringLiteral("--pg") << spec.pgConnInfo;
    return args;
}

// Runs a preparatory tool to its end with no timeout, its errors forwarded to this process's
// stderr. It counts as a success only if it finished and exited with code 0.
bool runQuietly(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitCode() == 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption pg(QStringLiteral("pg"), QStringLiteral("libpq connection string of a server"),
                                QStringLiteral("conninfo"));
    const QCommandLineOption secs(QStringLiteral("seconds"), QStringLiteral("seconds per figure"),
                                  QStringLiteral("s"), QStringLiteral("5"));
    const QCommandLineOption list(QStringLiteral("workers"), QStringLiteral("numbers of workstations"),
                                  QStringLiteral("list"), QStringLiteral("1,2,4,8"));
    parser.addOptions({pg, secs, list});
    parser.process(app);
    bench::ScratchBases bases(parser.value(pg), QStringLiteral("velora_mix_"));
    std::printf("%s, the posting mix for %s s per figure\n", bases.isPostgreSQL() ? "PostgreSQL" : "SQLite",
                qPrintable(parser.value(secs)));
    // The one-workstation rate, the base of every scaling figure. It stays 0 until an entry of 1
    // has run, so figures measured before that print x0.00.
    double single = 0;
    try {
        for (const QString& w : parser.value(list).split(QLatin1Char(','))) {
            const int workers = w.toInt();
            // Entries that are not positive numbers, such as "0" or "x", are skipped.
            if (workers <= 0) continue;
            const store::ConnectionSpec spec = bases.fresh();
            // Each figure gets a new chain: the demo at scale 0.01, then velora-workload --prepare
            // on it. If either step fails, the run ends with code 1.
            if (!runQuietly(beside(QStringLiteral("velora-demo")),
                            connection(spec) << QStringLiteral("--scale") << QStringLiteral("0.01")) ||
                !runQuietly(beside(QStringLiteral("velora-workload")), connection(spec)
                                                                           << QStringLiteral("--prepare"))) {
                std::fprintf(stderr, "the demo chain could not be made\n");
                return 1;
            }
            // Every worker gets the same start time, 1.5 s ahead, so the processes begin posting
            // together rather than one by one as they are spawned.
            const QString startAt = QString::number(QDateTime::currentMSecsSinceEpoch() + 1500);
            std::vector<std::unique_ptr<QProcess>> procs;
            for (int i = 0; i < workers; ++i) {
                auto p = std::make_unique<QProcess>();
                p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
                // Each worker gets its own seed (1000 + i) and tag (B0, B1, ...), so their mixes
                // differ.
                p->start(beside(QStringLiteral("velora-workload")),
                         connection(spec) << QStringLiteral("--seed") << QString::number(1000 + i)
                                          << QStringLiteral("--tag") << QStringLiteral("B%1").arg(i)
                                          << QStringLiteral("--seconds") << parser.value(secs)
                                          << QStringLiteral("--start-at") << startAt);
                procs.push_back(std::move(p));
            }
            workload::Tally total;
            qint64 slowest = 0;
            for (auto& p : procs) {
                p->waitForFinished(-1);
                const QString out = QString::fromUtf8(p->readAllStandardOutput());
                // A worker's report is the first output line containing "tally ". Its counts are
                // added to the total, and the number after "ms=" is that worker's elapsed time.
                const QString line = out.split(QLatin1Char('\n')).filter(QStringLiteral("tally ")).value(0);
                total += workload::Tally::parse(line);
                slowest = std::max(slowest, line.section(QStringLiteral("ms="), 1).toLongLong());
            }
            int refused = 0;
            for (int r : total.refused)
                refused += r;
            // The rate is all postings over the slowest worker's time, the wall time of the
            // figure. For example, 4000 postings with the slowest worker at 5000 ms gives 800
            // postings/s. With no time read, the rate is 0.
            const double rate = slowest > 0 ? total.postings() / (slowest / 1000.0) : 0.0;
            if (workers == 1) single = rate;
            std::printf("%d workstation(s): %8.1f postings/s  (%d refused)   x%.2f of one workstation\n",
                        workers, rate, refused, single > 0 ? rate / single : 0.0);
            // Flushes stdout so each figure appears as soon as it is measured, even when the
            // output is piped.
            std::fflush(stdout);
        }
    } catch (const store::DbError& e) {
        // A database error from any figure ends the whole run with code 1.
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
