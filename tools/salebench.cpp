// Closing a sale, measured. First one workstation closes sales of 20 lines (10 in leva, 10 in
// USD) through the posting, beside the same writes as bare SQL in one plain transaction
// (prepared once, no checks): milliseconds per sale and the ratio. Then 1, 2, 4 and 8
// workstation processes close sales of 5 random lines at once: sales per second, and the
// ledger check of the database afterwards; a sale the store fails
// to post (busy after its retries) is counted as failed.
//
//   velora-salebench [--pg "<libpq connection string of a server>"] [--sales N] [--workers 1,2,4,8]
//
// With --pg a scratch database is created on that server and dropped afterwards; without
// it the bases are a temporary SQLite directory.
#include "finance/ledgercheck.h"
#include "sales/closing.h"
#include "scratchbases.h"
#include "store/database.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <cstdio>
#include <random>

namespace {

// Number of models seed() creates, and the upper bound of the models a worker draws; the 20-line
// sale uses models 1 to 20.
constexpr int kModels = 40;

// Needs empty bases, as fresh() gives them, because the Model rows refer to IDart 1 and IDmarka 1
// and each stock row refers to IDmodel m. Everything is written in one PostingScope and committed
// at the end. Model m gets currency 1 + m % 2, so odd models are in currency 2 and even ones in
// currency 1 (m = 3 gives ValID 2). Each stock row starts at a million units, so no run of this
// tool can sell a model out.
void seed(const store::ConnectionSpec& spec) {
    store::Database db(spec);
    db.open();
    store::PostingScope scope(db);
    db.update(QStringLiteral("Currency"), {{QStringLiteral("Active"), true}},
              store::Where::eq({{QStringLiteral("IDcur"), 2}}));
    // Today's rates row: currency "1" at 1.0 and currency "2" at 1.8. BareClosing's profit formula
    // uses the same 1.8.
    db.insert(QStringLiteral("ValCourse"), {{QStringLiteral("Date"), QDate::currentDate()},
                                            {QStringLiteral("1"), 1.0},
                                            {QStringLiteral("2"), 1.8}});
    db.insert(QStringLiteral("Art"), {{QStringLiteral("Artikul"), QStringLiteral("Bench")}});
    db.insert(QStringLiteral("Marka"), {{QStringLiteral("Marka"), QStringLiteral("Bench")}});
    for (int m = 1; m <= kModels; ++m) {
        db.insert(QStringLiteral("Model"), {{QStringLiteral("IDart"), 1},
                                            {QStringLiteral("IDmarka"), 1},
                                            {QStringLiteral("Model"), QString::number(m)},
                                            {QStringLiteral("MidPrice"), 4.0},
                                            {QStringLiteral("ValID"), 1 + m % 2}});
        db.insert(QStringLiteral("Stocks"), {{QStringLiteral("IDmodel"), m},
                                             {QStringLiteral("IDshop"), 1},
                                             {QStringLiteral("Count"), 1000000},
                                             {QStringLiteral("Price3"), 10.0},
                                             {QStringLiteral("CurrencyID"), 1 + m % 2}});
    }
    scope.commit();
}

// Builds a sale of one unit per model, priced 10 + m, with the currency alternating by line
// position, starting at 1. For example, models {3, 7} give a line at 13 in currency 1 and a line
// at 17 in currency 2. The sum is the price because the count is 1. A 20-line sale therefore has
// 10 lines in each currency.
sales::Sale saleOf(const QList<int>& models) {
    sales::Sale s;
    s.date = QDate::currentDate();
    s.userId = 1;
    int i = 0;
    for (const int m : models) {
        sales::BasketLine l;
        l.modelId = m;
        l.count = 1;
        l.price = 10.0 + m;
        l.valId = 1 + (i++ % 2);
        l.sum = l.price;
        s.lines << l;
    }
    return s;
}

// The closing's writes as bare SQL: the statements prepared once, one transaction per sale.
class BareClosing {
public:
    // Prepares every statement once on the Database's own connection, after passing its braced
    // names through db_.expand. close() then only binds values and executes.
    explicit BareClosing(store::Database& db) : db_(db), conn_(db.connection()) {
        const auto prepare = [&](QSqlQuery& q, const char* sql) {
            q = QSqlQuery(conn_);
            q.prepare(db_.expand(QString::fromUtf8(sql)));
        };
        prepare(
            sale_,
            "insert into {Sales} ({clientID}, {IdLclient}, {IDModel}, {Price}, {ValuteID}, {count}, {Sum}, "
            "{memo}, {SerNo}, {Sis}, {Num}, {Note}, {ShopID}, {UserID}, {Data}, {Payed}) "
            "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        prepare(readStock_,
                "select {Count}, {Price3}, {CurrencyID} from {Stocks} where {IDmodel} = ? and {IDshop} = ?");
        prepare(
            stock_,
            "update {Stocks} set {Count} = {Count} - ?, {LastSale} = ? where {IDmodel} = ? and {IDshop} = ?");
        prepare(model_, "select {MidPrice}, {ValID} from {Model} where {IDmodel} = ?");
        prepare(pech_,
                "update {Pech} set {Pech} = {Pech} + ? where {ShopID} = ? and {ValID} = ? and {Date} = ?");
        prepare(pechNew_, "insert into {Pech} ({ShopID}, {ValID}, {Date}, {Pech}) values (?, ?, ?, ?)");
        prepare(kasa_, "insert into {Kasa} ({Date}, {Time}, {InSum}, {ValID}, {ShopID}, {UserID}, {Note}) "
                       "values (?, ?, ?, ?, ?, ?, ?)");
        // The currency columns of Shops and Oborot are named "1" and "2", so they are quoted with
        // db_.quote before being placed into the text. For c = 2 the Shops statement updates
        // column "2". One statement of each kind is kept per currency in the hashes.
        for (int c = 1; c <= 2; ++c) {
            const QString col = db_.quote(QString::number(c));
            shops_[c] = QSqlQuery(conn_);
            shops_[c].prepare(db_.expand(
                QStringLiteral("update {Shops} set %1 = coalesce(%1, 0) - ? where {ID} = 1").arg(col)));
            oborot_[c] = QSqlQuery(conn_);
            oborot_[c].prepare(db_.expand(
                QStringLiteral(
                    "update {Oborot} set %1 = coalesce(%1, 0) + ? where {Date} = ? and {IDshop} = 1")
                    .arg(col)));
            oborotNew_[c] = QSqlQuery(conn_);
            oborotNew_[c].prepare(db_.expand(
                QStringLiteral("insert into {Oborot} ({Date}, {IDshop}, %1) values (?, 1, ?)").arg(col)));
        }
    }

    // Runs one sale in a single explicit transaction. On SQLite, "begin immediate" takes the write
    // lock at the start rather than at the first write. For each line it inserts the Sales row and
    // reads the stock's Price3 and currency. It then lowers the shop's value in that currency by
    // Price3 × count, lowers the stock, and adds the line's profit to the Pech row of the model's
    // currency. Afterwards it adds the per-currency totals to Oborot and writes a Kasa receipt for
    // each currency with a positive total.
    void close(const sales::Sale& s) {
        QSqlQuery(conn_).exec(db_.backend() == store::Backend::SQLite ? QStringLiteral("begin immediate")
                                                                      : QStringLiteral("begin"));
        // Indexed by currency id 1 and 2; slot 0 stays unused.
        double totals[3] = {0, 0, 0};
        for (const sales::BasketLine& l : s.lines) {
            run(sale_, {QVariant(), QVariant(), l.modelId, l.price, l.valId, l.count, l.sum, l.memo, l.serNo,
                        l.sis, QVariant(), l.note, s.shopId, s.userId, s.date, true});
            run(readStock_, {l.modelId, s.shopId});
            readStock_.next();
            const double price3 = readStock_.value(1).toDouble();
            const int cur = readStock_.value(2).toInt();
            // finish() releases the result so that the same prepared query can be executed again
            // for the next line.
            readStock_.finish();
            run(shops_[cur], {price3 * l.count});
            run(stock_, {l.count, s.date, l.modelId, s.shopId});
            run(model_, {l.modelId});
            model_.next();
            const double mid = model_.value(0).toDouble();
            const int mcur = model_.value(1).toInt();
            model_.finish();
            // Profit is expressed in the model's currency. With the same currency it is price
            // minus mid price, for example 14 − 4 = 10. Otherwise both are converted at 1.8 for
            // currency 2 and the difference is divided back. For example, price 13 in currency 1
            // against mid 4 in currency 2 gives (13 − 7.2) / 1.8 ≈ 3.22.
            const double profit =
                mcur == l.valId ? l.price - mid
                                : (l.price * (l.valId == 2 ? 1.8 : 1.0) - mid * (mcur == 2 ? 1.8 : 1.0)) /
                                      (mcur == 2 ? 1.8 : 1.0);
            run(pech_, {profit * l.count, s.shopId, mcur, s.date});
            // No Pech row yet for this shop, currency and date: the first sale of the day inserts
            // it instead of updating.
            if (pech_.numRowsAffected() == 0) run(pechNew_, {s.shopId, mcur, s.date, profit * l.count});
            totals[l.valId] += l.sum;
        }
        const QDateTime now = QDateTime::currentDateTime();
        for (int c = 1; c <= 2; ++c) {
            run(oborot_[c], {totals[c], s.date});
            // Oborot is updated for both currencies even when a total is 0, so a row for the date
            // exists after the first sale. Kasa gets a row only for currencies that were actually
            // taken.
            if (oborot_[c].numRowsAffected() == 0) run(oborotNew_[c], {s.date, totals[c]});
            if (totals[c] > 0)
                run(kasa_, {now.date(), now.time(), totals[c], c, s.shopId, s.userId,
                            QStringLiteral("Приход от продажби")});
        }
        QSqlQuery(conn_).exec(QStringLiteral("commit"));
    }

private:
    // Binds the values positionally in the order given and executes. Any driver error becomes a
    // std::runtime_error carrying the driver's text, which ends the whole benchmark in main.
    static void run(QSqlQuery& q, const QVariantList& values) {
        for (const QVariant& v : values)
            q.addBindValue(v);
        if (!q.exec()) throw std::runtime_error(q.lastError().text().toStdString());
    }
    store::Database& db_;
    QSqlDatabase conn_;
    QSqlQuery sale_, readStock_, stock_, model_, pech_, pechNew_, kasa_;
    QHash<int, QSqlQuery> shops_, oborot_, oborotNew_;
};

// A workstation: `count` sales of 5 random lines from `startAt`; prints milliseconds and the
// number of sales refused.
int worker(const QStringList& a) {
    // Argument 1 is "--worker", arguments 2 to 4 are what bench::workerArgs produced (backend,
    // bases directory, connection string), 5 is the number of sales and 6 is the shared start time
    // in milliseconds since the epoch.
    const store::ConnectionSpec spec = bench::specOf(a.value(2), a.value(3), a.value(4));
    const int count = a.value(5).toInt();
    const qint64 startAt = a.value(6).toLongLong();
    store::Database db(spec);
    db.open();
    // Seeded with the process id so that concurrent workers draw different baskets.
    std::mt19937 rng(QCoreApplication::applicationPid());
    std::uniform_int_distribution<int> model(1, kModels);
    // Waits for the start time that main gave every worker, so they all begin closing together.
    // The timer starts only afterwards.
    while (QDateTime::currentMSecsSinceEpoch() < startAt)
        QThread::usleep(200);
    QElapsedTimer t;
    t.start();
    int refused = 0, failed = 0;
    for (int i = 0; i < count; ++i) {
        QList<int> models;
        // Five distinct models; repeated draws are discarded.
        while (models.size() < 5) {
            const int m = model(rng);
            if (!models.contains(m)) models << m;
        }
        try {
            sales::closeSale(db, saleOf(models));
        } catch (const store::Refusal&) {
            ++refused;
        } catch (const store::DbError& e) {
            // A sale the store could not post (busy after its retries): counted, never fatal.
            std::fprintf(stderr, "sale failed: %s\n", qPrintable(e.message()));
            ++failed;
        }
    }
    // One line "elapsed_ms refused failed", the format main parses.
    std::printf("%lld %d %d\n", static_cast<long long>(t.elapsed()), refused, failed);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Worker mode is checked before the parser runs, so the worker's positional arguments never
    // reach it.
    if (app.arguments().value(1) == QLatin1String("--worker")) return worker(app.arguments());
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption pg(QStringLiteral("pg"), QStringLiteral("libpq connection string of a server"),
                          QStringLiteral("conninfo"));
    QCommandLineOption count(QStringLiteral("sales"), QStringLiteral("sales per workstation"),
                             QStringLiteral("n"), QStringLiteral("100"));
    QCommandLineOption list(QStringLiteral("workers"), QStringLiteral("numbers of workstations"),
                            QStringLiteral("list"), QStringLiteral("1,2,4,8"));
    parser.addOptions({pg, count, list});
    parser.process(app);

    bench::ScratchBases bases(parser.value(pg), QStringLiteral("velora_salebench_"));
    // Every measurement starts from new bases seeded the same way.
    const auto fresh = [&] {
        const store::ConnectionSpec spec = bases.fresh();
        seed(spec);
        return spec;
    };
    const int salesEach = parser.value(count).toInt();
    int status = 0;
    std::printf("%s\n", bases.isPostgreSQL() ? "PostgreSQL" : "SQLite");
    try {
        // One workstation: a 20-line sale through the posting and as bare SQL.
        {
            QList<int> twenty;
            for (int m = 1; m <= 20; ++m)
                twenty << m;
            const sales::Sale sale = saleOf(twenty);
            // At least 10 rounds; --sales 100 gives 50.
            const int rounds = std::max(10, salesEach / 2);
            const store::ConnectionSpec spec = fresh();
            store::Database db(spec);
            db.open();
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < rounds; ++i)
                sales::closeSale(db, sale);
            const double posted = double(t.elapsed()) / rounds;
            // The bare run uses the same database after the posted run, so it starts from the
            // stock and ledger rows the posted sales left behind.
            BareClosing bare(db);
            t.restart();
            for (int i = 0; i < rounds; ++i)
                bare.close(sale);
            const double raw = double(t.elapsed()) / rounds;
            // Milliseconds per sale for each path and their ratio; the ratio is printed as 0 when
            // the bare time rounds to 0 ms.
            std::printf("20-line sale: posting %.2f ms, bare SQL %.2f ms, ratio %.2f (goal at most 1.5)\n",
                        posted, raw, raw > 0 ? posted / raw : 0.0);
            std::fflush(stdout);
        }
        // Entries that are not positive numbers are skipped.
        for (const QString& w : parser.value(list).split(QLatin1Char(','))) {
            const int workers = w.toInt();
            if (workers <= 0) continue;
            const store::ConnectionSpec spec = fresh();
            // The start is set 800 ms ahead so that every process has time to launch and open its
            // connection before closing begins.
            const QString startAt = QString::number(QDateTime::currentMSecsSinceEpoch() + 800);
            std::vector<std::unique_ptr<QProcess>> procs;
            for (int i = 0; i < workers; ++i) {
                auto p = std::make_unique<QProcess>();
                // Worker stderr goes straight to this process's stderr; only stdout is read back.
                p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
                p->start(QCoreApplication::applicationFilePath(),
                         QStringList{QStringLiteral("--worker")} + bench::workerArgs(spec) +
                             QStringList{QString::number(salesEach), startAt});
                procs.push_back(std::move(p));
            }
            double slowest = 0;
            int refused = 0, failed = 0;
            for (auto& p : procs) {
                p->waitForFinished(-1);
                const QStringList out =
                    QString::fromUtf8(p->readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
                // A worker that printed fewer than three fields is taken to have died, and all of
                // its sales count as failed.
                if (out.size() < 3) {
                    failed += salesEach; // the worker died
                    continue;
                }
                // Throughput uses the slowest worker's time as the wall time. For example, 4
                // workers × 100 sales with the slowest at 2000 ms gives 400 / 2 = 200 sales/s.
                slowest = std::max(slowest, out.value(0).toDouble());
                refused += out.value(1).toInt();
                failed += out.value(2).toInt();
            }
            store::Database db(spec);
            db.open();
            const finance::LedgerReport check = finance::checkLedgers(db);
            const int salesRows = db.scalar(QStringLiteral("select count(*) from {Sales}")).toInt();
            std::printf(
                "%d workstation(s): %8.1f sales/s (5 lines each), %d refused, %d failed, %d sales rows, "
                "ledger check %s\n",
                workers, slowest > 0 ? workers * salesEach / (slowest / 1000.0) : 0.0, refused, failed,
                salesRows, check.ok() ? "passed" : qPrintable(check.problems.first().text));
            // The run fails if the ledger check fails, any sale failed, or the Sales rows differ
            // from five per accepted sale. For example, 2 workers × 100 sales with 3 refused must
            // leave 197 × 5 = 985 rows.
            if (!check.ok() || failed > 0 || salesRows != (workers * salesEach - refused) * 5) status = 1;
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        status = 1;
    }
    return status;
}
