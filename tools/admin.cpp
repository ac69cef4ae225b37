// Administration of a chain's database.
//
//   velora-admin migrate <bases directory> "<libpq connection string>"
//
// Copies every table of the bases directory's SQLite database into an empty PostgreSQL
// database (made with the same schema here) in one transaction, each table streamed through
// PostgreSQL's copy protocol, then compares the row counts and runs the ledger check on both
// sides. Every workstation must be closed first.
//
//   velora-admin archive <bases directory> <file.inv> [--pg "<connection string>"] [--volumes]
//   velora-admin restore <file.inv> <bases directory> [--pg "<connection string>"]
//
// Writes the chain's archive (the program's "Архивиране"; --volumes splits it into volumes
// of 1400000 bytes) or restores one over it ("Възстановяване": refused while a workstation
// runs; the whole archive is checked first and nothing changes when it is not whole).
// Exit status: 0 done, 1 refused or failed (the target is left as it was), 2 bad arguments.
#include "basesargs.h"
#include "finance/ledgercheck.h"
#include "store/database.h"
#include "store/locks.h"
#include "store/migrate.h"
#include "system/archiving.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>

namespace {

int migrateCommand(const QString& basesDir, const QString& conninfo) {
    store::ConnectionSpec source;
    source.basesDir = tools::basesDirOf(basesDir);
    if (!QFileInfo::exists(store::Database::sqliteFile(source.basesDir))) {
        std::fprintf(stderr, "no database in %s\n", qPrintable(source.basesDir));
        return 1;
    }
    store::ConnectionSpec target;
    target.backend = store::Backend::PostgreSQL;
    target.pgConnInfo = conninfo;
    try {
        store::Database from(source);
        from.open();
        store::Database to(target);
        to.open();
        // Lock rows left by workstations that stopped are cleared as a workstation's start does.
        if (store::WorkstationPresence::liveCount(from) == 0) store::clearStaleShopLocks(from);
        std::printf("Checking the source ...\n");
        if (const finance::LedgerReport r = finance::checkLedgers(from); !r.ok()) {
            std::printf("The source's ledgers have %lld problem(s) (run velora-check); they are copied as "
                        "they are.\n",
                        static_cast<long long>(r.problems.size()));
        }
        QElapsedTimer clock;
        clock.start();
        const store::RowCounts written =
            store::migrate(from, to, [&](const QString& table, qint64 done, qint64 total) {
                std::printf("\r  %-14s %10lld / %-10lld", qPrintable(table), static_cast<long long>(done),
                            static_cast<long long>(total));
                if (done == total) std::printf("\n");
                std::fflush(stdout);
            });
        std::printf("Copied in %.1f s.\n", clock.elapsed() / 1000.0);

        // Both sides again: every table's rows and the ledger check.
        const store::RowCounts source = store::rowCounts(from);
        bool same = source == written;
        for (int i = 0; i < source.size() && i < written.size(); ++i)
            if (source.at(i).second != written.at(i).second)
                std::printf("  %s: %lld rows in the source, %lld in the target\n",
                            qPrintable(source.at(i).first), static_cast<long long>(source.at(i).second),
                            static_cast<long long>(written.at(i).second));
        const finance::LedgerReport a = finance::checkLedgers(from);
        const finance::LedgerReport b = finance::checkLedgers(to);
        std::printf("Ledger check: source %s, target %s.\n", a.ok() ? "in order" : "with problems",
                    b.ok() ? "in order" : "with problems");
        if (a.problems.size() != b.problems.size()) same = false;
        std::printf(same
                        ? "The chain now runs on PostgreSQL: set the connection string in each workstation's "
                          "settings.\n"
                        : "The copy differs from the source; see above.\n");
        return same ? 0 : 1;
    } catch (const store::MigrationRefused& e) {
        std::fprintf(stderr, "refused: %s\n", qPrintable(e.why()));
        return 1;
    } catch (const store::DbError& e) {
        std::fprintf(stderr, "failed, nothing was written: %s\n", qPrintable(e.message()));
        return 1;
    }
}

void printArchiveError(const archive::Error& e) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(e.component()), qPrintable(e.reason()));
}

store::ConnectionSpec chainOf(const QString& basesDir, const QCommandLineParser& parser) {
    store::ConnectionSpec spec;
    spec.basesDir = tools::basesDirOf(basesDir);
    if (parser.isSet(tools::pgOption())) {
        spec.backend = store::Backend::PostgreSQL;
        spec.pgConnInfo = parser.value(tools::pgOption());
    }
    return spec;
}

int archiveCommand(const store::ConnectionSpec& spec, const QString& file, bool volumes) {
    if (!QFileInfo(spec.basesDir).isDir()) {
        std::fprintf(stderr, "no bases directory %s\n", qPrintable(spec.basesDir));
        return 1;
    }
    try {
        QElapsedTimer clock;
        clock.start();
        const archive::WriteResult r = archive::archiveBases(
            spec, file, {.volumeSize = volumes ? archive::kVolumeSize : 0, .nextVolume = {}, .progress = {}});
        std::printf("Archived %u bytes into %s in %.1f s (%d volume(s)); compression %d %%.\n", r.total,
                    qPrintable(file), clock.elapsed() / 1000.0, int(r.volumes.size()), r.ratio());
        return 0;
    } catch (const archive::Error& e) {
        printArchiveError(e);
        return 1;
    }
}

int restoreCommand(const QString& file, const store::ConnectionSpec& spec) {
    if (!QFileInfo(spec.basesDir).isDir()) {
        std::fprintf(stderr, "no bases directory %s\n", qPrintable(spec.basesDir));
        return 1;
    }
    try {
        store::Database db(spec);
        db.open();
        if (const int live = store::WorkstationPresence::liveCount(db); live > 0) {
            std::fprintf(stderr, "refused: %d workstation(s) use the database\n", live);
            return 1;
        }
    } catch (const store::DbError& e) {
        // A database that cannot be opened may still be replaced by the archive's.
        if (spec.backend == store::Backend::PostgreSQL) {
            std::fprintf(stderr, "cannot open the database: %s\n", qPrintable(e.message()));
            return 1;
        }
    }
    try {
        QElapsedTimer clock;
        clock.start();
        const archive::ArchiveInfo info = archive::restoreBases(spec, file);
        std::printf("Restored %d file(s) from %s in %.1f s.\n", int(info.entries.size()), qPrintable(file),
                    clock.elapsed() / 1000.0);
        return 0;
    } catch (const archive::Error& e) {
        printArchiveError(e);
        std::fprintf(stderr, "nothing was changed\n");
        return 1;
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Administration of a chain's database.\n\n"
                       "  migrate <bases directory> \"<libpq connection string>\"\n"
                       "      copies a bases directory into an empty PostgreSQL database\n"
                       "  archive <bases directory> <file.inv> [--pg \"<connection string>\"] [--volumes]\n"
                       "      writes the chain's archive\n"
                       "  restore <file.inv> <bases directory> [--pg \"<connection string>\"]\n"
                       "      restores an archive over the chain (no workstation may run)"));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("migrate, archive or restore"));
    parser.addOption(tools::pgOption());
    const QCommandLineOption volumes(QStringLiteral("volumes"),
                                     QStringLiteral("archive in volumes of 1400000 bytes"));
    parser.addOption(volumes);
    parser.process(app);
    const QStringList args = parser.positionalArguments();
    if (args.size() == 3 && args.at(0) == QLatin1String("migrate"))
        return migrateCommand(args.at(1), args.at(2));
    if (args.size() == 3 && args.at(0) == QLatin1String("archive"))
        return archiveCommand(chainOf(args.at(1), parser), args.at(2), parser.isSet(volumes));
    if (args.size() == 3 && args.at(0) == QLatin1String("restore"))
        return restoreCommand(args.at(1), chainOf(args.at(2), parser));
    parser.showHelp(2);
}
