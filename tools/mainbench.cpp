// Measures the main window on a demo chain and prints each figure beside the bare SQL the
// same work needs, as a ratio:
//   - opening the database and showing the main window, against the nomenclature query
//     with its names;
//   - selecting a model (its stock by shop, its description and the serials of its first
//     stock row), against the same three queries;
//   - expanding the whole nomenclature, which runs no query at all.
// The window runs offscreen; the settings are a throwaway copy naming the chain.
//
//   velora-bench <bases directory> [--pg "<libpq connection string>"] [--models N] [--rounds N]
#include "basesargs.h"
#include "core/settings.h"
#include "kit/grid/grid.h"
#include "shell/mainviews.h"
#include "shell/mainwindow.h"
#include "stockops/browse.h"
#include "store/database.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <random>

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Runs a statement and reads every value of every row, as little as a caller can do.
int bare(store::Database& db, const QString& sql, const QVariantList& params) {
    QSqlQuery q = db.exec(sql, params);
    const int columns = q.record().count();
    int rows = 0;
    while (q.next()) {
        for (int i = 0; i < columns; ++i)
            (void)q.value(i);
        ++rows;
    }
    return rows;
}

double msSince(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

void line(const char* what, double ms, const char* bareWhat, double bareMs, double goal) {
    const double ratio = bareMs > 0 ? ms / bareMs : 0.0;
    std::printf("%-44s %10.2f ms   %-34s %9.2f ms   ratio %5.2f", what, ms, bareWhat, bareMs, ratio);
    if (goal > 0) std::printf("   (goal <= %.1f: %s)", goal, ratio <= goal ? "met" : "NOT MET");
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Orvani"));
    QApplication::setApplicationName(QStringLiteral("Velora"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Measures the main window on a demo chain."));
    parser.addHelpOption();
    tools::addBasesArguments(parser, QStringLiteral("bases directory of the demo chain"));
    QCommandLineOption models(QStringLiteral("models"), QStringLiteral("models to select"),
                              QStringLiteral("n"), QStringLiteral("1000"));
    QCommandLineOption rounds(QStringLiteral("rounds"), QStringLiteral("openings to measure"),
                              QStringLiteral("n"), QStringLiteral("3"));
    parser.addOptions({models, rounds});
    parser.process(app);
    const store::ConnectionSpec spec = tools::basesSpec(parser);

    {
        core::Settings settings;
        settings.set(core::keys::BasePath, spec.basesDir);
        if (spec.backend == store::Backend::PostgreSQL) settings.set(core::keys::PostgreSQL, spec.pgConnInfo);
        settings.sync();
    }
    core::Session admin;
    admin.userId = 1;
    admin.userName = QStringLiteral("Администратор");
    admin.rights = QString(66, QLatin1Char('1'));

    // ---- the bare queries
    auto db = std::make_unique<store::Database>(spec);
    db->open();
    const QString nomSql = stockops::sql::activeNomenclature();
    int nomRows = bare(*db, nomSql, {true}); // warms the caches like the window's first run
    std::vector<double> bareOpen;
    for (int i = 0; i < parser.value(rounds).toInt(); ++i) {
        QElapsedTimer t;
        t.start();
        nomRows = bare(*db, nomSql, {true});
        bareOpen.push_back(msSince(t));
    }

    // ---- opening and showing the main window
    std::vector<double> opening;
    std::unique_ptr<shell::TvelMain> w;
    for (int i = 0; i < parser.value(rounds).toInt(); ++i) {
        w.reset();
        QElapsedTimer t;
        t.start();
        w = std::make_unique<shell::TvelMain>();
        w->setScreenWidth([] { return 1920; });
        if (!w->openDatabase()) {
            std::fprintf(stderr, "the database cannot be opened\n");
            return 1;
        }
        w->applyLogin(admin);
        w->resize(1200, 800);
        w->show();
        QCoreApplication::processEvents();
        opening.push_back(msSince(t));
    }
    shell::MainViews& v = w->views();

    // ---- selecting models: the window, then the same queries bare
    // Two ways through the nomenclature: browsing (model after model in the order the grid
    // shows them, as the arrow keys go) and jumping (models picked at random, as a scanned
    // code or a search goes). For each model the window's selection step (queries and grids)
    // and the same queries bare on the same connection, taking turns at going first so
    // neither finds the other's pages in the cache more often; the repaint the event loop
    // does afterwards apart.
    const int count = parser.value(models).toInt();
    QList<int> browsing;
    QList<int> jumping;
    {
        kit::Grid* nom = v.nomenclatureGrid();
        const QList<int> order = nom->rowsInDisplayOrder();
        for (qsizetype i = order.size() / 3; i < order.size() && browsing.size() < count; ++i)
            browsing << nom->value(order.at(i), QStringLiteral("IDmodel")).toInt();
        QList<int> all;
        for (int r : order)
            all << nom->value(r, QStringLiteral("IDmodel")).toInt();
        std::mt19937 rng(7);
        std::shuffle(all.begin(), all.end(), rng);
        jumping = all.mid(0, count);
    }
    store::Database& wdb = *w->database();
    // The statements as one-off queries (prepared, run and read each time), and the same
    // statements prepared once and run again with new values, the least the SQL can cost.
    QSqlQuery keptStock(wdb.connection());
    QSqlQuery keptSerials(wdb.connection());
    QSqlQuery keptOpis(wdb.connection());
    for (auto [q, sql] : {std::pair{&keptStock, stockops::sql::stockOfModel()},
                          std::pair{&keptSerials, stockops::sql::serialsOf()},
                          std::pair{&keptOpis, stockops::sql::modelOpis()}}) {
        q->setForwardOnly(true);
        q->prepare(wdb.expand(sql));
    }
    // Reads every value; returns the shop of the first row (column 2 of the stock query).
    auto readAll = [](QSqlQuery& q) {
        const int columns = q.record().count();
        int firstShop = 0;
        while (q.next()) {
            for (int i = 0; i < columns; ++i)
                (void)q.value(i);
            if (!firstShop && columns > 2) firstShop = q.value(2).toInt();
        }
        return firstShop;
    };
    struct Figures {
        double select = 0, bareSelect = 0, keptSelect = 0, opis = 0, bareOpis = 0, paint = 0;
    };
    auto bareSelect = [&](int id, Figures& f) {
        QElapsedTimer t;
        t.start();
        QSqlQuery q = wdb.exec(stockops::sql::stockOfModel(), {id});
        // The window shows the serials of the first shop in its order (by name).
        const int firstShop = readAll(q);
        if (firstShop) bare(wdb, stockops::sql::serialsOf(), {firstShop, id});
        f.bareSelect += msSince(t);
        t.restart();
        bare(wdb, stockops::sql::modelOpis(), {id});
        f.bareOpis += msSince(t);
        t.restart();
        keptStock.bindValue(0, id);
        keptStock.exec();
        const int shop = readAll(keptStock);
        keptStock.finish();
        if (shop) {
            keptSerials.bindValue(0, shop);
            keptSerials.bindValue(1, id);
            keptSerials.exec();
            readAll(keptSerials);
            keptSerials.finish();
        }
        f.keptSelect += msSince(t);
    };
    auto measure = [&](const QList<int>& ids) {
        Figures f;
        for (qsizetype i = 0; i < ids.size(); ++i) {
            const int id = ids.at(i);
            if (i % 2 == 0) bareSelect(id, f);
            QElapsedTimer t;
            t.start();
            v.selectModel(id);
            f.select += msSince(t);
            t.restart();
            v.flushDescription();
            f.opis += msSince(t);
            t.restart();
            QCoreApplication::processEvents();
            f.paint += msSince(t);
            if (i % 2 == 1) bareSelect(id, f);
        }
        const double n = qMax<qsizetype>(1, ids.size());
        return Figures{f.select / n, f.bareSelect / n, f.keptSelect / n,
                       f.opis / n,   f.bareOpis / n,   f.paint / n};
    };
    v.N7Click();
    const Figures browse = measure(browsing);
    const Figures jump = measure(jumping);

    // ---- expanding the whole nomenclature
    v.N7Click();
    QCoreApplication::processEvents();
    QElapsedTimer t;
    t.start();
    v.N6Click();
    QCoreApplication::processEvents();
    const double expanding = msSince(t);
    const qsizetype widgets = QApplication::allWidgets().size();

    std::printf("Demo chain: %d active models, %d models selected each way, %s\n", nomRows, count,
                db->backend() == store::Backend::SQLite ? "SQLite" : "PostgreSQL");
    line("open database + show main window", median(opening), "nomenclature query with names",
         median(bareOpen), 3.0);
    line("select a model, browsing (mean)", browse.select, "stock + serials, one-off statements",
         browse.bareSelect, 1.5);
    line("select a model, jumping (mean)", jump.select, "stock + serials, one-off statements",
         jump.bareSelect, 1.5);
    std::printf("%-44s %10s      %-34s %9.2f ms / %.2f ms\n", "", "", "  the same, statements prepared once",
                browse.keptSelect, jump.keptSelect);
    line("description after the selection (mean)", (browse.opis + jump.opis) / 2,
         "description query, one-off", (browse.bareOpis + jump.bareOpis) / 2, 0);
    std::printf("%-44s %10.2f ms   (the event loop repainting the window, no SQL)\n",
                "repaint after a selection (mean)", (browse.paint + jump.paint) / 2);
    line("expand the whole nomenclature", expanding, "(no SQL) nomenclature query", median(bareOpen), 0);
    std::printf("Widgets in the application after expanding: %lld (the nomenclature grid holds %d rows)\n",
                qlonglong(widgets), v.nomenclatureGrid()->rowCount());
    keptStock = keptSerials = keptOpis = QSqlQuery(); // before the connection closes
    w->context().cancelled = true; // close without questions and without touching the settings
    w->close();
    return 0;
}
