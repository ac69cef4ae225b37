// A second workstation for the closing tests: opens the bases named on the command line and,
// from an agreed moment on, closes deliveries one after another.
//   helper_receipt <backend> <bases> <conninfo|-> close <model> <deliveries> <start at msecs>
// Each delivery brings 2 units of the model at 4.00 leva (selling at 9.00 leva) into shop 1
// from supplier 1, dated 10.05.2026; every other one is paid at once. Prints "done <n>" or
// "error ...".
#include "receipt/closing.h"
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
    if (args.value(4) != QLatin1String("close")) {
        say(QStringLiteral("unknown command"));
        return 2;
    }
    const int model = args.value(5).toInt();
    const int count = args.value(6).toInt();
    const qint64 startAt = args.value(7).toLongLong();
    try {
        store::Database db(spec);
        db.open();
        receipt::ClosingInput in;
        in.header.shopId = 1;
        in.header.date = QDate(2026, 5, 10);
        in.header.supplierId = 1;
        in.userId = 7;
        receipt::DeliveryLine l;
        l.modelId = model;
        l.count = 2;
        l.price = 4.0;
        l.valId = 1;
        l.sum = 8.0;
        l.price3 = 9.0;
        l.valIdDr = 1;
        in.list.add(l, {});
        vt::waitUntil(startAt);
        for (int i = 1; i <= count; ++i) {
            in.payNow = i % 2 == 0;
            receipt::closeDelivery(db, in);
        }
        say(QStringLiteral("done %1").arg(count));
        return 0;
    } catch (const store::Refusal& r) {
        say(QStringLiteral("refused ") + r.text());
        return 1;
    } catch (const store::DbError& e) {
        say(QStringLiteral("error ") + e.message());
        return 1;
    }
}
