// A second workstation for the ledger tests: opens the bases named on the command line and,
// from an agreed moment on, appends supplier account rows one posting at a time.
//   helper_ledgers <backend> <bases> <conninfo|-> account <supplier> <currency> <rows> <start at msecs>
// Each row takes 1.00 (odd rows) or pays 0.25 (even rows). Prints "done <rows>" or "error ...".
#include "finance/ledgers.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const store::ConnectionSpec spec = vt::TestBases::specFromArgs(args, 1);
    using vt::say;
    if (args.value(4) != QLatin1String("account")) {
        say(QStringLiteral("unknown command"));
        return 2;
    }
    const int supplier = args.value(5).toInt();
    const int currency = args.value(6).toInt();
    const int count = args.value(7).toInt();
    const qint64 startAt = args.value(8).toLongLong();
    try {
        store::Database db(spec);
        db.open();
        vt::waitUntil(startAt);
        for (int i = 1; i <= count; ++i) {
            db.post([&] {
                finance::appendAccount(db, {.supplierId = supplier,
                                            .currencyId = currency,
                                            .taken = i % 2 ? 1.0 : 0.0,
                                            .paid = i % 2 ? 0.0 : 0.25,
                                            .note = QStringLiteral("ред %1").arg(i)});
            });
        }
        say(QStringLiteral("done %1").arg(count));
        return 0;
    } catch (const store::DbError& e) {
        say(QStringLiteral("error ") + e.message());
        return 1;
    }
}
