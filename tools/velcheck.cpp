// Checks the ledgers and the stock of a bases directory (or a PostgreSQL database) and
// names every row that breaks their rules; prints each shop's stock value beside the sum of
// its stock rows for information.
//
//   velora-check <bases directory> [--pg "<libpq connection string>"]
//
// Exit status: 0 when nothing is wrong, 1 when something is, 2 when the check cannot run.
#include "basesargs.h"
#include "finance/ledgercheck.h"
#include "store/database.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Checks the ledgers and the stock of a bases directory."));
    parser.addHelpOption();
    tools::addBasesArguments(parser);
    parser.process(app);
    const store::ConnectionSpec spec = tools::basesSpec(parser);
    if (spec.backend == store::Backend::SQLite &&
        !QFileInfo::exists(store::Database::sqliteFile(spec.basesDir))) {
        // Opening would create an empty database: there is nothing to check.
        std::fprintf(stderr, "no database in %s\n", qPrintable(spec.basesDir));
        return 2;
    }
    try {
        store::Database db(spec);
        db.open();
        const finance::LedgerReport report = finance::checkLedgers(db);
        std::printf("Stock value of each shop (stored / sum of its stock rows):\n");
        for (const QString& line : report.stockValues)
            std::printf("  %s\n", qPrintable(line));
        if (report.ok()) {
            std::printf("The ledgers are in order.\n");
            return 0;
        }
        std::printf("%lld problem(s):\n", static_cast<long long>(report.problems.size()));
        for (const finance::LedgerProblem& p : report.problems)
            std::printf("  %s\n", qPrintable(p.text));
        return 1;
    } catch (const store::DbError& e) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(e.message()));
        return 2;
    }
}
