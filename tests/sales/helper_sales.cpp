// A workstation closing sales for the concurrency tests: opens the bases named on the command
// line and, from an agreed moment on, closes sales of one line each.
//   helper_sales <backend> <bases> <conninfo|-> sell <model> <serial|-> <sales> <start at msecs>
// Each sale is one unit of the model at 10.00 leva (with the serial when one is named).
// Prints "closed <n> refused <m>" or "error ...".
//   helper_sales <backend> <bases> <conninfo|-> cancel <IDSales> <start at msecs>
// Cancels one sold line at the agreed moment; prints "cancelled" or "refused <message>".
#include "sales/cancellation.h"
#include "sales/closing.h"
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
    using vt::say;
    if (args.value(4) == QLatin1String("cancel")) {
        try {
            store::Database db(spec);
            db.open();
            vt::waitUntil(args.value(6).toLongLong());
            try {
                sales::cancelSale(db, args.value(5).toInt(), 1);
                say(QStringLiteral("cancelled"));
            } catch (const store::Refusal& r) {
                say(QStringLiteral("refused ") + r.text());
            }
            return 0;
        } catch (const store::DbError& e) {
            say(QStringLiteral("error ") + e.message());
            return 1;
        }
    }
    if (args.value(4) != QLatin1String("sell")) {
        say(QStringLiteral("unknown command"));
        return 2;
    }
    const int model = args.value(5).toInt();
    const QString serial = args.value(6) == QLatin1String("-") ? QString() : args.value(6);
    const int count = args.value(7).toInt();
    const qint64 startAt = args.value(8).toLongLong();
    try {
        store::Database db(spec);
        db.open();
        store::WorkstationPresence presence(db);
        sales::Sale sale;
        sale.date = QDate::currentDate();
        sale.userId = 1;
        sales::BasketLine l;
        l.modelId = model;
        l.count = 1;
        l.price = 10.0;
        l.valId = 1;
        l.sum = 10.0;
        l.serNo = serial;
        sale.lines << l;
        vt::waitUntil(startAt);
        int closed = 0, refused = 0;
        for (int i = 0; i < count; ++i) {
            try {
                sales::closeSale(db, sale);
                ++closed;
            } catch (const store::Refusal&) {
                ++refused;
            }
        }
        say(QStringLiteral("closed %1 refused %2").arg(closed).arg(refused));
        return 0;
    } catch (const store::DbError& e) {
        say(QStringLiteral("error ") + e.message());
        return 1;
    }
}
