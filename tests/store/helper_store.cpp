// A second workstation for the lock tests: opens the bases named on the command line,
// registers itself, does one thing, prints the result and waits to be killed.
//   helper_store <backend> <bases> <conninfo|-> presence
//   helper_store <backend> <bases> <conninfo|-> lockshop <shop> [<start at msecs since epoch>]
//   helper_store <backend> <bases> <conninfo|-> tablelock <table>
//   helper_store <backend> <bases> <conninfo|-> slowstock <model> <shop> <pause msecs>
//       a stock row arriving the way a delivery brings one: the model must be active; the
//       posting pauses between its check and its write ("checked" is printed there)
//   helper_store <backend> <bases> <conninfo|-> saves <tag> <count> <start at>
//       <count> new suppliers, end clients and clerks with names of their own
//   helper_store <backend> <bases> <conninfo|-> sameclient <ЛК> <ЕГН> <start at>
#include "masterdata/clerks.h"
#include "masterdata/partners.h"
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
    using vt::say;
    try {
        store::Database db(spec);
        db.open();
        store::WorkstationPresence presence(db);
        std::unique_ptr<store::TableWriteLock> tableLock;
        if (command == QLatin1String("presence")) {
            say(QStringLiteral("ready"));
        } else if (command == QLatin1String("lockshop")) {
            const qint64 startAt = args.value(6).toLongLong();
            vt::waitUntil(startAt);
            const store::ShopLockResult r = store::lockShop(db, args.value(5).toInt());
            say(r.acquired ? QStringLiteral("acquired %1").arg(r.clerkId) : QStringLiteral("held"));
        } else if (command == QLatin1String("slowstock")) {
            const int model = args.value(5).toInt(), shop = args.value(6).toInt();
            const unsigned long pause = args.value(7).toULong();
            const bool inserted = db.post([&] {
                if (!db.scalar(QStringLiteral("select {Active} from {Model} where {IDmodel} = ?"), {model})
                         .toBool())
                    return false;
                say(QStringLiteral("checked"));
                QThread::msleep(pause);
                db.insert(QStringLiteral("Stocks"), {{QStringLiteral("IDmodel"), model},
                                                     {QStringLiteral("IDshop"), shop},
                                                     {QStringLiteral("Count"), 1}});
                return true;
            });
            say(inserted ? QStringLiteral("inserted") : QStringLiteral("skipped"));
        } else if (command == QLatin1String("saves")) {
            const QString tag = args.value(5);
            const int count = args.value(6).toInt();
            const qint64 startAt = args.value(7).toLongLong();
            vt::waitUntil(startAt);
            int firms = 0, clients = 0, clerks = 0;
            QStringList refusals;
            for (int i = 0; i < count; ++i) {
                const QString name = QStringLiteral("%1-%2").arg(tag).arg(i);
                masterdata::Firm f = masterdata::newFirm(db, masterdata::FirmKind::Suppliers);
                f.name = name;
                f.bulstat = QStringLiteral("123456789");
                f.dnum = QStringLiteral("1234567890");
                f.mol = QStringLiteral("МОЛ");
                f.adres = QStringLiteral("София");
                const auto fr = masterdata::saveFirm(db, masterdata::FirmKind::Suppliers, f);
                if (fr.refusal)
                    refusals << fr.refusal->text;
                else
                    ++firms;
                masterdata::EndClient c = masterdata::newEndClient(db);
                c.name = name;
                // Numbers of their own: the tag's digits, then the index.
                c.lk = QStringLiteral("%1%2").arg(tag.right(2)).arg(i, 7, 10, QLatin1Char('0'));
                c.egn = QStringLiteral("%1%2").arg(tag.right(2)).arg(i, 8, 10, QLatin1Char('0'));
                c.adres = QStringLiteral("Пловдив");
                c.phones = QStringLiteral("0888");
                const auto cr = masterdata::saveEndClient(db, c);
                if (cr.refusal)
                    refusals << cr.refusal->text;
                else
                    ++clients;
                masterdata::Clerk k;
                k.name = name;
                k.nick = name;
                try {
                    masterdata::saveClerk(db, k, masterdata::proposeClerkId(db));
                    ++clerks;
                } catch (const store::Refusal&) {
                    refusals << QStringLiteral("clerk");
                }
            }
            say(QStringLiteral("saved %1 %2 %3 %4")
                    .arg(firms)
                    .arg(clients)
                    .arg(clerks)
                    .arg(refusals.join(QLatin1Char(';'))));
        } else if (command == QLatin1String("sameclient")) {
            const qint64 startAt = args.value(7).toLongLong();
            masterdata::EndClient c = masterdata::newEndClient(db);
            c.name = QStringLiteral("Двойник");
            c.lk = args.value(5);
            c.egn = args.value(6);
            c.adres = QStringLiteral("Варна");
            c.phones = QStringLiteral("052");
            vt::waitUntil(startAt);
            const auto r = masterdata::saveEndClient(db, c);
            say(r.refusal ? QStringLiteral("refused ") + r.refusal->text : QStringLiteral("saved"));
        } else if (command == QLatin1String("tablelock")) {
            tableLock = store::TableWriteLock::tryAcquire(db, args.value(5));
            say(tableLock ? QStringLiteral("acquired") : QStringLiteral("refused"));
        } else {
            say(QStringLiteral("unknown command"));
            return 2;
        }
        for (;;)
            QThread::sleep(1);
    } catch (const store::DbError& e) {
        say(QStringLiteral("error ") + e.message());
        return 1;
    }
}
