// Throughput of concurrent postings: 1, 2, 4 and 8 workstation processes each run the same
// small stock posting (read a stock row, take one piece if there is one, book its cash row)
// on a fresh database, through the store's posting rule, beside the bare SQL of the same
// statements in plain transactions without the rule. Prints postings per second and the
// ratio store / bare for each number of workstations.
//
//   velora-postbench [--pg "<libpq connection string of a server>"] [--postings N] [--workers 1,2,4,8]
//
// With --pg a scratch database is created on that server and dropped afterwards; without
// it the bases are a temporary SQLite directory.
#include "scratchbases.h"
#include "store/database.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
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

constexpr int kModels = 200;
constexpr int kShops = 4;

// One workstation: `count` postings, started at `startAt`; prints the milliseconds taken.
int worker(const QStringList& a) {
    const store::ConnectionSpec spec = bench::specOf(a.value(2), a.value(3), a.value(4));
    const bool bare = a.value(5) == QLatin1String("bare");
    const int count = a.value(6).toInt();
    const qint64 startAt = a.value(7).toLongLong();
    store::Database db(spec);
    db.open();
    std::mt19937 rng(QCoreApplication::applicationPid());
    std::uniform_int_distribution<int> model(1, kModels), shop(1, kShops);
    while (QDateTime::currentMSecsSinceEpoch() < startAt)
        QThread::usleep(200);
    // The bare SQL: the same statements prepared once, in plain transactions, the decrement
    // guarded in SQL; as little as a caller can do.
    QSqlDatabase conn = db.connection();
    QSqlQuery begin(conn), read(conn), take(conn), book(conn), commit(conn);
    if (bare) {
        read.prepare(
            db.expand(QStringLiteral("select {Count} from {Stocks} where {IDmodel} = ? and {IDshop} = ?")));
        take.prepare(
            db.expand(QStringLiteral("update {Stocks} set {Count} = {Count} - 1 where {IDmodel} = ? and "
                                     "{IDshop} = ? and {Count} > 0")));
        book.prepare(db.expand(
            QStringLiteral("insert into {Kasa} ({InSum}, {ValID}, {ShopID}, {Note}) values (?, ?, ?, ?)")));
    }
    const QString beginSql =
        spec.backend == store::Backend::SQLite ? QStringLiteral("begin immediate") : QStringLiteral("begin");
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < count; ++i) {
        const int m = model(rng), s = shop(rng);
        if (bare) {
            begin.exec(beginSql);
            read.addBindValue(m);
            read.addBindValue(s);
            read.exec();
            while (read.next()) {
            }
            take.addBindValue(m);
            take.addBindValue(s);
            take.exec();
            for (const QVariant& v : QVariantList{1.0, 1, s, QStringLiteral("bench")})
                book.addBindValue(v);
            if (!book.exec() || !commit.exec(QStringLiteral("commit"))) {
                std::fprintf(stderr, "%s\n", qPrintable(book.lastError().text() + commit.lastError().text()));
                return 1;
            }
            continue;
        }
        db.post([&] {
            const int left =
                db.scalar(QStringLiteral("select {Count} from {Stocks} where {IDmodel} = ? and {IDshop} = ?"),
                          {m, s})
                    .toInt();
            if (left <= 0) return;
            db.update(QStringLiteral("Stocks"), {{QStringLiteral("Count"), left - 1}},
                      store::Where::eq({{QStringLiteral("IDmodel"), m}, {QStringLiteral("IDshop"), s}}));
            db.insert(QStringLiteral("Kasa"), {{QStringLiteral("InSum"), 1.0},
                                               {QStringLiteral("ValID"), 1},
                                               {QStringLiteral("ShopID"), s},
                                               {QStringLiteral("Note"), QStringLiteral("bench")}});
        });
    }
    std::printf("%lld\n", static_cast<long long>(t.elapsed()));
    return 0;
}

void seed(const store::ConnectionSpec& spec) {
    store::Database db(spec);
    db.open();
    store::PostingScope scope(db);
    db.insert(QStringLiteral("Art"), {{QStringLiteral("Artikul"), QStringLiteral("Bench")}});
    db.insert(QStringLiteral("Marka"), {{QStringLiteral("Marka"), QStringLiteral("Bench")}});
    for (int s = 2; s <= kShops; ++s)
        db.insert(QStringLiteral("Shops"), {{QStringLiteral("Name"), QString::number(s)}});
    store::BulkInsert models(db, QStringLiteral("Model"),
                             {QStringLiteral("IDart"), QStringLiteral("IDmarka"), QStringLiteral("Model")});
    store::BulkInsert stock(db, QStringLiteral("Stocks"),
                            {QStringLiteral("IDmodel"), QStringLiteral("IDshop"), QStringLiteral("Count")});
    for (int m = 1; m <= kModels; ++m) {
        models.add({1, 1, QString::number(m)});
        for (int s = 1; s <= kShops; ++s)
            stock.add({m, s, 1000000});
    }
    scope.commit();
}

// Runs `workers` processes of one mode; returns postings per second over all of them.
double run(const store::ConnectionSpec& spec, const QString& mode, int workers, int postings) {
    const QString startAt = QString::number(QDateTime::currentMSecsSinceEpoch() + 800);
    std::vector<std::unique_ptr<QProcess>> procs;
    for (int w = 0; w < workers; ++w) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 QStringList{QStringLiteral("--worker")} + bench::workerArgs(spec) +
                     QStringList{mode, QString::number(postings), startAt});
        procs.push_back(std::move(p));
    }
    double slowest = 0;
    for (auto& p : procs) {
        p->waitForFinished(-1);
        slowest = std::max(slowest, QString::fromUtf8(p->readAllStandardOutput()).trimmed().toDouble());
    }
    return slowest > 0 ? workers * postings / (slowest / 1000.0) : 0.0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (app.arguments().value(1) == QLatin1String("--worker")) return worker(app.arguments());
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption pg(QStringLiteral("pg"), QStringLiteral("libpq connection string of a server"),
                          QStringLiteral("conninfo"));
    QCommandLineOption count(QStringLiteral("postings"), QStringLiteral("postings per workstation"),
                             QStringLiteral("n"), QStringLiteral("500"));
    QCommandLineOption list(QStringLiteral("workers"), QStringLiteral("numbers of workstations"),
                            QStringLiteral("list"), QStringLiteral("1,2,4,8"));
    parser.addOptions({pg, count, list});
    parser.process(app);

    bench::ScratchBases bases(parser.value(pg), QStringLiteral("velora_bench_"));
    const int postings = parser.value(count).toInt();
    std::printf("%s, %d postings per workstation (read a stock row, take one piece, book a cash row)\n",
                bases.isPostgreSQL() ? "PostgreSQL" : "SQLite", postings);
    int status = 0;
    try {
        for (const QString& w : parser.value(list).split(QLatin1Char(','))) {
            const int workers = w.toInt();
            if (workers <= 0) continue;
            // A fresh database for each figure, so both modes start from the same rows.
            const auto measure = [&](const QString& mode) {
                const store::ConnectionSpec spec = bases.fresh();
                seed(spec);
                return run(spec, mode, workers, postings);
            };
            const double posted = measure(QStringLiteral("post"));
            const double bare = measure(QStringLiteral("bare"));
            std::printf("%d workstation(s): postings %8.1f /s   bare SQL %8.1f /s   ratio %5.2f\n", workers,
                        posted, bare, bare > 0 ? posted / bare : 0.0);
            std::fflush(stdout);
        }
    } catch (const store::DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        status = 1;
    }
    return status;
}
