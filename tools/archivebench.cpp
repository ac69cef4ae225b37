// Measures the archive of a chain against `gzip -1` over the same files.
//
//   velora-archivebench <bases directory> [--pg "<libpq connection string>"] [--rounds N]
//
// SQLite: the whole archiving, the database's copy included, beside `gzip -1` over the bases
// directory as it lies (the live database file and the other files): the median times and the
// sizes with their ratios (the goal: at most 1.25 times the time and 2 % larger). Then the
// same bytes both ways (the copy, taken once, and the other files), which shows what the
// layout's independent blocks cost against one continuous stream.
// PostgreSQL: the archive of the chain (its tables dumped in one snapshot) and its restore,
// the restore beside loading the same COPY files alone (the goal: at most 2 times).
// It is a measurement, not a test: the figures move with the machine and its load.
#include "basesargs.h"
#include "store/pgcopy.h"
#include "system/archiving.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// gzip over a large chain takes seconds; a stuck one ends the measurement, not the machine.
constexpr int kGzipDeadlineMs = 30 * 60 * 1000;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double seconds(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e9;
}

double sizeOfMb(const QStringList& files) {
    qint64 total = 0;
    for (const QString& f : files)
        total += QFileInfo(f).size();
    return double(total) / 1e6;
}

// The database copied as the archiving copies it (one read transaction of SQLite).
QString snapshot(const QString& basesDir, const QString& into) {
    const QString copy = QDir(into).filePath(QFileInfo(store::Database::sqliteFile(basesDir)).fileName());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        db.setDatabaseName(store::Database::sqliteFile(basesDir));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) return {};
        QSqlQuery q(db);
        q.prepare(QStringLiteral("vacuum into ?"));
        q.addBindValue(copy);
        if (!q.exec()) {
            std::fprintf(stderr, "cannot copy the database: %s\n", qPrintable(q.lastError().text()));
            return {};
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    return copy;
}

int sqliteBench(const store::ConnectionSpec& spec, int rounds) {
    QTemporaryDir scratch;
    const QString db = snapshot(spec.basesDir, scratch.path());
    if (db.isEmpty()) return 1;
    QList<archive::SourceFile> sources{
        {db, QFileInfo(store::Database::sqliteFile(spec.basesDir)).absoluteFilePath()}};
    QStringList files{db};
    for (const QString& f : archive::basesFiles(spec.basesDir)) {
        sources << archive::SourceFile{f, f};
        files << f;
    }
    std::printf("%lld files, %.1f MB\n", static_cast<long long>(files.size()), sizeOfMb(files));
    // The bases directory as it lies: the live database file and the other files.
    const QStringList live =
        QStringList{store::Database::sqliteFile(spec.basesDir)} + archive::basesFiles(spec.basesDir);
    std::vector<double> inv, gz, whole, gzLive;
    qint64 wholeSize = 0, gzLiveSize = 0;
    qint64 invSize = 0, gzSize = 0;
    const QString invFile = scratch.filePath(QStringLiteral("bench.inv"));
    const QString gzFile = scratch.filePath(QStringLiteral("bench.gz"));
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer t;
        t.start();
        try {
            archive::write(invFile, sources);
        } catch (const archive::Error& e) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(e.component()), qPrintable(e.reason()));
            return 1;
        }
        inv.push_back(seconds(t));
        invSize = QFileInfo(invFile).size();

        QProcess gzip;
        gzip.setStandardOutputFile(gzFile);
        t.start();
        gzip.start(QStringLiteral("gzip"), QStringList{QStringLiteral("-1"), QStringLiteral("-c")} + files);
        if (!gzip.waitForFinished(kGzipDeadlineMs) || gzip.exitCode() != 0) {
            std::fprintf(stderr, "gzip failed: %s\n", gzip.readAllStandardError().constData());
            return 1;
        }
        gz.push_back(seconds(t));
        gzSize = QFileInfo(gzFile).size();

        t.start();
        archive::archiveBases(spec, invFile);
        whole.push_back(seconds(t));
        wholeSize = QFileInfo(invFile).size();

        QProcess gzipLive;
        gzipLive.setStandardOutputFile(gzFile);
        t.start();
        gzipLive.start(QStringLiteral("gzip"),
                       QStringList{QStringLiteral("-1"), QStringLiteral("-c")} + live);
        if (!gzipLive.waitForFinished(kGzipDeadlineMs) || gzipLive.exitCode() != 0) return 1;
        gzLive.push_back(seconds(t));
        gzLiveSize = QFileInfo(gzFile).size();
    }
    const double ti = median(inv), tg = median(gz);
    std::printf("Archiving the bases directory beside gzip -1 over its files as they lie:\n");
    std::printf("whole archiving  %8.3f s  %12lld bytes (the database's copy included)\n", median(whole),
                static_cast<long long>(wholeSize));
    std::printf("gzip -1          %8.3f s  %12lld bytes\n", median(gzLive),
                static_cast<long long>(gzLiveSize));
    std::printf("ratio            %8.2fx time (goal <= 1.25)  %+.2f %% size (goal <= 2 %%)\n",
                median(whole) / median(gzLive), (double(wholeSize) / double(gzLiveSize) - 1) * 100);
    // The same bytes both ways show what the layout itself costs: every 16384-byte block is
    // a stream of its own at level 1, without the window of the block before it.
    std::printf("The same bytes both ways (the database's copy and the other files):\n");
    std::printf("archive (.inv)   %8.3f s  %12lld bytes\n", ti, static_cast<long long>(invSize));
    std::printf("gzip -1          %8.3f s  %12lld bytes\n", tg, static_cast<long long>(gzSize));
    std::printf("ratio            %8.2fx time              %+.2f %% size (independent blocks)\n", ti / tg,
                (double(invSize) / double(gzSize) - 1) * 100);
    return 0;
}

int postgresBench(const store::ConnectionSpec& spec, int rounds) {
    QTemporaryDir scratch;
    const QString invFile = scratch.filePath(QStringLiteral("bench.inv"));
    std::vector<double> archiving, restoring, loading;
    try {
        for (int round = 0; round < rounds; ++round) {
            QElapsedTimer t;
            t.start();
            archive::archiveBases(spec, invFile);
            archiving.push_back(seconds(t));
            t.start();
            archive::restoreBases(spec, invFile);
            restoring.push_back(seconds(t));

            // The same rows loaded alone from their COPY files.
            QTemporaryDir copies;
            store::Database db(spec);
            db.open();
            const QStringList files = store::pgcopy::dumpTables(db, copies.path());
            t.start();
            store::pgcopy::loadTables(db, files);
            loading.push_back(seconds(t));
        }
    } catch (const archive::Error& e) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(e.component()), qPrintable(e.reason()));
        return 1;
    } catch (const store::DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    std::printf("archive          %8.3f s  %12lld bytes\n", median(archiving),
                static_cast<long long>(QFileInfo(invFile).size()));
    std::printf("restore          %8.3f s\n", median(restoring));
    std::printf("COPY load alone  %8.3f s\n", median(loading));
    std::printf("ratio            %8.2fx (goal <= 2)\n", median(restoring) / median(loading));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The archive of a chain against gzip -1 over the same files."));
    parser.addHelpOption();
    tools::addBasesArguments(parser);
    const QCommandLineOption rounds(QStringLiteral("rounds"), QStringLiteral("rounds (median)"),
                                    QStringLiteral("n"), QStringLiteral("5"));
    parser.addOption(rounds);
    parser.process(app);
    const store::ConnectionSpec spec = tools::basesSpec(parser);
    const int n = std::max(1, parser.value(rounds).toInt());
    return spec.backend == store::Backend::PostgreSQL ? postgresBench(spec, n) : sqliteBench(spec, n);
}
