// Closing a delivery of 100 lines (two serials each, paid at once) through the closing
// posting, beside the same writes as bare SQL in one plain transaction: prepared once, no
// checks of the store, no retry. Prints the median of each and the ratio posting / bare.
//
//   velora-closebench [--pg "<libpq connection string of a server>"] [--runs N] [--lines N]
//
// With --pg a scratch database is created on that server and dropped afterwards; without
// it the bases are a temporary SQLite directory.
#include "receipt/closing.h"
#include "scratchbases.h"
#include "store/database.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <cstdio>

namespace {

// Seeds one article, brand, shop and supplier, then one model per delivery line with its stock
// rows, so that the closings below find every model they name. Everything is written in a single
// posting scope, and nothing is committed before the commit() at the end.
void seed(store::Database& db, int lines) {
    store::PostingScope scope(db);
    db.insert(QStringLiteral("Art"), {{QStringLiteral("Artikul"), QStringLiteral("Bench")}});
    db.insert(QStringLiteral("Marka"), {{QStringLiteral("Marka"), QStringLiteral("Bench")}});
    db.insert(QStringLiteral("Shops"), {{QStringLiteral("Name"), QStringLiteral("2")}});
    db.insert(QStringLiteral("Delivers"),
              {{QStringLiteral("ID"), 1}, {QStringLiteral("Name"), QStringLiteral("Bench")}});
    for (int m = 1; m <= lines; ++m) {
        db.insert(QStringLiteral("Model"), {{QStringLiteral("IDart"), 1},
                                            {QStringLiteral("IDmarka"), 1},
                                            {QStringLiteral("Model"), QString::number(m)},
                                            {QStringLiteral("MidPrice"), 10.0},
                                            {QStringLiteral("ValID"), 1}});
        // Half the models are in stock in the receiving shop, all in the other.
        for (int s = (m % 2 ? 1 : 2); s <= 2; ++s)
            db.insert(QStringLiteral("Stocks"), {{QStringLiteral("IDmodel"), m},
                                                 {QStringLiteral("IDshop"), s},
                                                 {QStringLiteral("Count"), 5},
                                                 {QStringLiteral("Price3"), 20.0},
                                                 {QStringLiteral("CurrencyID"), 1}});
    }
    scope.commit();
}

// Builds the delivery into shop 1 from supplier 1, paid at once. Each line has count 2 at price
// 12, so its sum is 24, and it carries two serials.
receipt::ClosingInput delivery(int lines, int run) {
    receipt::ClosingInput in;
    in.header.shopId = 1;
    in.header.date = QDate(2026, 5, 10);
    in.header.supplierId = 1;
    in.payNow = true;
    in.userId = 1;
    for (int m = 1; m <= lines; ++m) {
        receipt::DeliveryLine l;
        l.modelId = m;
        l.count = 2;
        l.price = 12.0;
        l.sum = 24.0;
        l.price3 = 20.0;
        receipt::SerialRow a, b;
        a.serNo = QStringLiteral("R%1-M%2-A").arg(run).arg(m);
        b.serNo = QStringLiteral("R%1-M%2-B").arg(run).arg(m);
        in.list.add(l, {a, b});
    }
    return in;
}

// The same writes as the posting makes, in one transaction, each statement prepared once.
void bare(store::Database& db, const receipt::ClosingInput& in) {
    // Works on the database's own connection, bypassing the store's checks. Table and column names
    // in {braces} are resolved through db.expand before preparing.
    QSqlDatabase c = db.connection();
    const bool sqlite = db.backend() == store::Backend::SQLite;
    const auto prep = [&](const char* sql) {
        QSqlQuery q(c);
        q.prepare(db.expand(QString::fromLatin1(sql)));
        return q;
    };
    // Binds the values in order, throws DbError when the statement fails, and reads through any
    // rows it returns.
    const auto run = [](QSqlQuery& q, const QVariantList& values) {
        for (const QVariant& v : values)
            q.addBindValue(v);
        if (!q.exec()) throw store::DbError(store::ErrorKind::Sql, q.lastError().text());
        while (q.next()) {
        }
    };
    QSqlQuery control(c);
    // On SQLite, "begin immediate" takes the write lock at the start rather than at the first
    // write. On PostgreSQL the transaction is serializable.
    control.exec(sqlite ? QStringLiteral("begin immediate")
                        : QStringLiteral("begin isolation level serializable"));
    // Every statement is prepared here once and executed again for each line.
    QSqlQuery total = prep("select sum({Count}) from {Stocks} where {IDmodel} = ?");
    QSqlQuery model = prep("select * from {Model} where {IDmodel} = ?");
    QSqlQuery setModel = prep("update {Model} set {MidPrice} = ?, {ValID} = ? where {IDmodel} = ?");
    QSqlQuery stock = prep("select * from {Stocks} where {IDmodel} = ? and {IDshop} = ?");
    QSqlQuery setStock =
        prep("update {Stocks} set {Price1} = ?, {Price2} = ?, {Price3} = ?, {Count} = {Count} + ?, "
             "{CurrencyID} = ? where {IDmodel} = ? and {IDshop} = ?");
    QSqlQuery newStock =
        prep("insert into {Stocks} ({Price1}, {Price2}, {Price3}, {Count}, {CurrencyID}, {IDmodel}, "
             "{IDshop}) values (?, ?, ?, ?, ?, ?, ?)");
    QSqlQuery dost =
        prep("insert into {Dostavka} ({DostID}, {UserID}, {IDmodel}, {Price}, {ValuteID}, {count}, {Data}, "
             "{ShopID}, {Payed}) values (?, ?, ?, ?, ?, ?, ?, ?, ?) returning {No}");
    QSqlQuery shop = prep("select * from {Shops} where {ID} = ?");
    // Each line sets this value to price3 × count, which is 40 for the seeded delivery.
    QSqlQuery setShop = prep("update {Shops} set {1} = ? where {ID} = ?");
    QSqlQuery hist = prep("insert into {HistSerials} ({NoDost}, {IDmodel}, {SerNo}) values (?, ?, ?)");
    QSqlQuery natr =
        prep("select {Natr} from {Payments} where {DostID} = ? and {ValID} = ? order by {ID} desc limit 1");
    QSqlQuery pay =
        prep("insert into {Payments} ({Date}, {Time}, {DostID}, {Vzel}, {Dal}, {ValID}, {Natr}, {Note}) "
             "values (?, ?, ?, ?, ?, ?, ?, ?)");
    QSqlQuery cash =
        prep("insert into {Kasa} ({Date}, {Time}, {OutSum}, {ValID}, {Note}, {UserID}, {ShopID}) values "
             "(?, ?, ?, ?, ?, ?, ?)");
    QSqlQuery serial = prep("insert into {Serials} ({IDshop}, {IDArt}, {SerNo}) values (?, ?, ?)");
    double sum = 0;
    for (const receipt::DeliveryLine& l : in.list.lines()) {
        run(total, {l.modelId});
        run(model, {l.modelId});
        run(setModel, {l.price, l.valId, l.modelId});
        // Bound and read by hand rather than through run, because whether a row comes back chooses
        // between the update and the insert. finish() releases the result so the query can be
        // executed again on the next line.
        stock.addBindValue(l.modelId);
        stock.addBindValue(in.header.shopId);
        if (!stock.exec()) throw store::DbError(store::ErrorKind::Sql, stock.lastError().text());
        const bool exists = stock.next();
        stock.finish();
        // Both branches bind the same seven values in the same order. The update adds count to the
        // existing Count, while the insert starts the row at count.
        if (exists)
            run(setStock, {l.price1, l.price2, l.price3, l.count, l.valIdDr, l.modelId, in.header.shopId});
        else
            run(newStock, {l.price1, l.price2, l.price3, l.count, l.valIdDr, l.modelId, in.header.shopId});
        // The supplier id is bound first, into DostID, followed by the other eight columns in the
        // order of the insert.
        dost.addBindValue(in.header.supplierId);
        for (const QVariant& v : QVariantList{in.userId, l.modelId, l.price, l.valId, l.count, in.header.date,
                                              in.header.shopId, true})
            dost.addBindValue(v);
        // The insert returns the new row's No. This is read before finish() and links the line's
        // serials in HistSerials.
        if (!dost.exec() || !dost.next())
            throw store::DbError(store::ErrorKind::Sql, dost.lastError().text());
        const int no = dost.value(0).toInt();
        dost.finish();
        run(shop, {in.header.shopId});
        run(setShop, {l.price3 * l.count, in.header.shopId});
        for (const receipt::SerialRow& s : in.list.serialsOf(l.modelId))
            run(hist, {no, l.modelId, s.serNo});
        // Accumulates the delivery's total, 100 lines × 24 = 2400 by default. Both payment rows
        // and the cash row use it.
        sum += l.sum;
    }
    run(natr, {in.header.supplierId, 1});
    const QTime now = QTime::currentTime();
    // Two Payments rows for the supplier in currency 1. The first has Vzel and Natr set to the
    // sum; the second has Dal set to the sum and Natr set to 0. Both share one time of day.
    run(pay,
        {in.header.date, now, in.header.supplierId, sum, QVariant(), 1, sum, QStringLiteral("От доставка")});
    run(pay, {in.header.date, now, in.header.supplierId, QVariant(), sum, 1, 0.0,
              QStringLiteral("Плащане на доставка")});
    run(cash, {QDate::currentDate(), now, sum, 1, QStringLiteral("Плащане доставка към Bench"), in.userId,
               in.header.shopId});
    // The serial rows go in after all the lines, one per serial, under the serial's own model id.
    for (const receipt::SerialRow& s : in.list.serials())
        run(serial, {in.header.shopId, s.modelId, s.serNo});
    // Only a failed commit is checked here. The begin is not checked.
    if (!control.exec(QStringLiteral("commit")))
        throw store::DbError(store::ErrorKind::Sql, control.lastError().text());
}

// Takes the element at size/2 of the sorted list, which for an even count is the upper of the two
// middle values. Nine runs take index 4, and an empty list gives 0.
double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption pg(QStringLiteral("pg"), QStringLiteral("libpq connection string of a server"),
                          QStringLiteral("conninfo"));
    QCommandLineOption runsOpt(QStringLiteral("runs"), QStringLiteral("closings of each kind"),
                               QStringLiteral("n"), QStringLiteral("9"));
    QCommandLineOption linesOpt(QStringLiteral("lines"), QStringLiteral("lines of the delivery"),
                                QStringLiteral("n"), QStringLiteral("100"));
    parser.addOptions({pg, runsOpt, linesOpt});
    parser.process(app);
    // Text that is not a number reads as 0. With 0 runs the loop never executes, both medians are
    // 0, and the ratio prints as 0.
    const int runs = parser.value(runsOpt).toInt();
    const int lines = parser.value(linesOpt).toInt();

    // Passes the --pg value and a name prefix. Without --pg the value is empty.
    bench::ScratchBases bases(parser.value(pg), QStringLiteral("velora_closebench_"));
    int status = 0;
    try {
        const store::ConnectionSpec spec = bases.fresh();
        store::Database db(spec);
        db.open();
        // Seeding happens once, before any timed run, so it is not counted in the medians.
        seed(db, lines);
        QList<double> posted, plain;
        for (int r = 0; r < runs; ++r) {
            // Alternating, so that both meet tables of the same size.
            QElapsedTimer t;
            // Each input is built before its timer starts, so only the writes are timed.
            const receipt::ClosingInput a = delivery(lines, 2 * r);
            t.start();
            receipt::closeDelivery(db, a);
            // Nanoseconds are converted to milliseconds to match the printed "ms".
            posted << double(t.nsecsElapsed()) / 1e6;
            const receipt::ClosingInput b = delivery(lines, 2 * r + 1);
            t.restart();
            bare(db, b);
            plain << double(t.nsecsElapsed()) / 1e6;
        }
        const double p = median(posted), b = median(plain);
        // A bare median of 0 prints a ratio of 0 instead of dividing by zero.
        std::printf("%s: closing a %d-line delivery (2 serials a line, paid at once), median of %d\n"
                    "  posting %8.1f ms   bare SQL %8.1f ms   ratio %5.2f\n",
                    spec.backend == store::Backend::SQLite ? "SQLite" : "PostgreSQL", lines, runs, p, b,
                    b > 0 ? p / b : 0.0);
    } catch (const store::DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        status = 1;
    } catch (const store::Refusal& r) {
        std::fprintf(stderr, "%s\n", qPrintable(r.text()));
        status = 1;
    }
    return status;
}
