// A workstation making direct sales for the concurrency tests: opens the bases named on the
// command line and, from an agreed moment on, sells one unit of a model of shop 1 for cash.
//   helper_directsale <backend> <bases> <conninfo|-> sell <model> <sales> <start at msecs>
// Prints "written <n> refused <m>" or "error ...".
#include "sales/directsale.h"
#include "store/locks.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDateTime>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const store::ConnectionSpec spec = vt::TestBases::specFromArgs(args, 1);
    using vt::say;
    if (args.value(4) != QLatin1String("sell")) {
        say(QStringLiteral("unknown command"));
        return 2;
    }
    const int model = args.value(5).toInt();
    const int count = args.value(6).toInt();
    const qint64 startAt = args.value(7).toLongLong();
    try {
        store::Database db(spec);
        db.open();
        store::WorkstationPresence presence(db);
        sales::DirectSale sale;
        sale.shopId = 1;
        sale.userId = 1;
        sale.date = QDate::currentDate();
        sale.lines << sales::DirectSaleLine{
            .modelId = model, .art = "A", .marka = "B", .model = "C", .amnt = 1, .price = 10.0};
        sale.cashPaid = 10.0;
        vt::waitUntil(startAt);
        int written = 0, refused = 0;
        for (int i = 0; i < count; ++i) {
            try {
                if (sales::writeDirectSale(db, sale).written) ++written;
            } catch (const store::Refusal&) {
                ++refused;
            }
        }
        say(QStringLiteral("written %1 refused %2").arg(written).arg(refused));
        return 0;
    } catch (const store::DbError& e) {
        say(QStringLiteral("error ") + e.message());
        return 1;
    }
}
