// Bulk loading a chain into PostgreSQL: migrating a bases directory (velora-admin migrate) and
// restoring its dump (the tables of an archive), each beside bare COPY loading the same rows
// (the same files streamed into empty tables in one transaction, with nothing else around
// them). Prints the median of the rounds and the ratios to bare COPY.
//
//   velora-copybench <bases directory> --pg "<libpq connection string of a server>" [--rounds N]
//
// Scratch databases are created on the server and dropped afterwards. The bases directory is
// only read (a demo chain made by velora-demo).
#include "basesargs.h"
#include "scratchbases.h"
#include "store/database.h"
#include "store/migrate.h"
#include "store/pgcopy.h"
#include "store/schema.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <libpq-fe.h>

namespace {

double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0.0 : v.at(v.size() / 2);
}

// The files streamed into the empty tables of `spec` by plain libpq in one transaction.
double bareCopy(const store::ConnectionSpec& spec, const QStringList& files) {
    {
        // The schema, without the rows a new database starts with.
        store::Database db(spec);
        db.open();
        db.exec(QStringLiteral("delete from {Currency}"));
        db.exec(QStringLiteral("delete from {Shops}"));
    }
    PGconn* conn = PQconnectdb(spec.pgConnInfo.toUtf8().constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        PQfinish(conn);
        throw store::DbError(store::ErrorKind::Open, QStringLiteral("cannot connect"));
    }
    const auto run = [&](const QByteArray& sql, ExecStatusType expected) {
        PGresult* r = PQexec(conn, sql.constData());
        const bool ok = PQresultStatus(r) == expected;
        PQclear(r);
        if (!ok) throw store::DbError(store::ErrorKind::Sql, QString::fromUtf8(PQerrorMessage(conn)));
    };
    QByteArray piece(256 * 1024, Qt::Uninitialized);
    QElapsedTimer clock;
    clock.start();
    try {
        run("begin", PGRES_COMMAND_OK);
        for (const QString& path : files) {
            const QString name = QFileInfo(path).completeBaseName();
            QStringList cols;
            for (const store::FieldDef& f : store::Schema::table(name)->fields)
                cols << QLatin1Char('"') + store::Schema::sqlName(f.name) + QLatin1Char('"');
            run(QStringLiteral("copy \"%1\" (%2) from stdin")
                    .arg(store::Schema::sqlName(name), cols.join(QStringLiteral(", ")))
                    .toUtf8(),
                PGRES_COPY_IN);
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                throw store::DbError(store::ErrorKind::Open, QStringLiteral("cannot read ") + path);
            for (qint64 n; (n = file.read(piece.data(), piece.size())) > 0;)
                PQputCopyData(conn, piece.constData(), static_cast<int>(n));
            PQputCopyEnd(conn, nullptr);
            PGresult* r = PQgetResult(conn);
            const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
            while (PGresult* rest = PQgetResult(conn))
                PQclear(rest);
            if (!ok) throw store::DbError(store::ErrorKind::Sql, QString::fromUtf8(PQerrorMessage(conn)));
        }
        run("commit", PGRES_COMMAND_OK);
    } catch (...) {
        PQfinish(conn);
        throw;
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    PQfinish(conn);
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Migrating a chain into PostgreSQL and restoring its dump, beside bare COPY"));
    parser.addHelpOption();
    tools::addBasesArguments(parser, QStringLiteral("bases directory of the chain (SQLite)"));
    const QCommandLineOption rounds(QStringLiteral("rounds"), QStringLiteral("rounds (3)"),
                                    QStringLiteral("n"), QStringLiteral("3"));
    parser.addOption(rounds);
    parser.process(app);
    if (parser.positionalArguments().size() != 1 || !parser.isSet(tools::pgOption())) parser.showHelp(2);
    const int n = std::max(1, parser.value(rounds).toInt());

    store::ConnectionSpec source;
    source.basesDir = tools::basesDirOf(parser.positionalArguments().first());
    if (!QFileInfo::exists(store::Database::sqliteFile(source.basesDir))) {
        std::fprintf(stderr, "no database in %s\n", qPrintable(source.basesDir));
        return 1;
    }
    const QString server = parser.value(tools::pgOption());
    try {
        store::Database from(source);
        from.open();
        qint64 rows = 0;
        for (const auto& [table, count] : store::rowCounts(from))
            rows += count;
        std::printf("%lld rows in %lld tables, %d round(s)\n", static_cast<long long>(rows),
                    static_cast<long long>(store::Schema::tables().size()), n);

        bench::ScratchBases migrated(server, QStringLiteral("velora_copybench_m_"));
        bench::ScratchBases bare(server, QStringLiteral("velora_copybench_b_"));
        QTemporaryDir dumpDir;
        QStringList files;
        QList<double> migrateTimes, restoreTimes, bareTimes;
        for (int round = 0; round < n; ++round) {
            const store::ConnectionSpec target = migrated.fresh();
            store::Database to(target);
            to.open();
            QElapsedTimer clock;
            clock.start();
            store::migrate(from, to);
            migrateTimes << clock.nsecsElapsed() / 1e9;
            if (files.isEmpty()) files = store::pgcopy::dumpTables(to, dumpDir.path());

            bareTimes << bareCopy(bare.fresh(), files);

            // Over the chain just migrated, as a restore replaces a chain's rows.
            clock.restart();
            store::pgcopy::loadTables(to, files);
            restoreTimes << clock.nsecsElapsed() / 1e9;
            std::printf("round %d: migrate %.2f s, restore %.2f s, bare COPY %.2f s\n", round + 1,
                        migrateTimes.last(), restoreTimes.last(), bareTimes.last());
            std::fflush(stdout);
        }
        const double m = median(migrateTimes), r = median(restoreTimes), b = median(bareTimes);
        std::printf("median: migrate %.2f s, restore %.2f s, bare COPY %.2f s\n", m, r, b);
        std::printf("migrate / bare COPY: %.2fx (goal at most 2x)\n", m / b);
        std::printf("restore / bare COPY: %.2fx (goal at most 2x)\n", r / b);
        return 0;
    } catch (const store::DbError& e) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(e.message()));
        return 1;
    }
}
