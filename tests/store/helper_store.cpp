// A second workstation for the lock tests: opens the bases named on the command line,
// registers itself, does one thing, prints the result and waits to be killed.
//   helper_store <backend> <bases> <conninfo|-> presence
//   helper_store <backend> <bases> <conninfo|-> lockshop <shop> [<start at msecs since epoch>]
//   helper_store <backend> <bases> <conninfo|-> tablelock <table>
#include "store/locks.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const store::ConnectionSpec spec = vt::TestBases::specFromArgs(args, 1);
    const QString command = args.value(4);
    auto say = [](const QString& s) {
        std::printf("%s\n", qPrintable(s));
        std::fflush(stdout);
    };
    try {
        store::Database db(spec);
        db.open();
        store::WorkstationPresence presence(db);
        std::unique_ptr<store::TableWriteLock> tableLock;
        if (command == QLatin1String("presence")) {
            say(QStringLiteral("ready"));
        } else if (command == QLatin1String("lockshop")) {
            const qint64 startAt = args.value(6).toLongLong();
            while (QDateTime::currentMSecsSinceEpoch() < startAt) QThread::usleep(200);
            const store::ShopLockResult r = store::lockShop(db, args.value(5).toInt());
            say(r.acquired ? QStringLiteral("acquired %1").arg(r.clerkId) : QStringLiteral("held"));
        } else if (command == QLatin1String("tablelock")) {
            tableLock = store::TableWriteLock::tryAcquire(db, args.value(5));
            say(tableLock ? QStringLiteral("acquired") : QStringLiteral("refused"));
        } else {
            say(QStringLiteral("unknown command"));
            return 2;
        }
        for (;;) QThread::sleep(1);
    } catch (const store::DbError& e) {
        say(QStringLiteral("error ") + e.message());
        return 1;
    }
}
