// Measures the sales report on a demo chain and prints each search beside the bare SQL of the
// same rows with their names, as a ratio: the report window (offscreen) searching the newest
// month of sales and all time, from the click on "Търсене" until its grid shows the rows
// grouped by date, fitted and collapsed; and the stale goods of each period, from the click on
// "Търсене" until the grid shows them sorted, expanded and fitted, beside their statement.
// The stock report for "Всички магазини" is measured the same way, from the click on its load
// button until the grid shows the stock rows grouped by article, expanded and fitted. The
// balances at selling and at delivery prices are computed again in their windows (until the
// grid shows the shops with their footers) beside their statement read bare; the financial
// summary of the newest month and of all time from the click on "Обновяване" beside its four
// statements read bare.
//
//   velora-reportbench <bases directory> [--pg "<libpq connection string>"] [--rounds N]
//
// Make a chain with a million sold lines for it with
//   velora-demo <dir> --sales 1000000
#include "basesargs.h"
#include "core/clock.h"
#include "kit/grid/grid.h"
#include "kit/messages.h"
#include "kit/periodbar.h"
#include "reports/balances.h"
#include "reports/salesreport.h"
#include "reports/stalegoods.h"
#include "reports/stockreport.h"
#include "reports/summary.h"
#include "reports/ui/balanceswindows.h"
#include "reports/ui/salesreportwindow.h"
#include "reports/ui/stalegoodswindow.h"
#include "reports/ui/stockswindow.h"
#include "reports/ui/summarywindow.h"
#include "store/database.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// A statement's rows read value by value: as little as a caller can do.
int readAll(store::Database& db, const QString& sql, const QVariantList& params) {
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

// The sales report's own statement.
int bare(store::Database& db, const QDate& from, const QDate& to) {
    const reports::SalesQuery sql =
        reports::salesQuery(db, {.period = from.isValid(), .from = from, .to = to});
    return readAll(db, sql.sql, sql.params);
}

// The stale goods' statement.
int bareStale(store::Database& db, const QDate& limit) {
    const reports::ReportQuery sql = reports::staleGoodsQuery(limit);
    return readAll(db, sql.sql, sql.params);
}

// The stock report's statement for all shops (with the delivery prices an administrator
// sees).
int bareStock(store::Database& db) {
    const reports::ReportQuery sql = reports::stockQuery(db, 0, 0, true);
    return readAll(db, sql.sql, sql.params);
}

// The balances' statement.
int bareBalances(store::Database& db, reports::StockPrices prices) {
    const reports::ReportQuery sql = reports::stockValueQuery(prices);
    return readAll(db, sql.sql, sql.params);
}

// The summary's statements.
int bareSummary(store::Database& db, const QDate& from, const QDate& to) {
    int rows = 0;
    for (const reports::ReportQuery& sql : reports::summaryQueries(from, to))
        rows += readAll(db, sql.sql, sql.params);
    return rows;
}

double msSince(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Measures the sales report's and the stale goods' searches."));
    parser.addHelpOption();
    tools::addBasesArguments(parser);
    QCommandLineOption roundsOpt(QStringLiteral("rounds"), QStringLiteral("rounds per figure"),
                                 QStringLiteral("n"), QStringLiteral("5"));
    parser.addOption(roundsOpt);
    parser.process(app);
    const store::ConnectionSpec spec = tools::basesSpec(parser);
    const int rounds = std::max(1, parser.value(roundsOpt).toInt());

    try {
        store::Database db(spec);
        db.open();
        const QDate newest = db.scalar(QStringLiteral("select max({Data}) from {Sales}")).toDate();
        if (!newest.isValid()) {
            std::fprintf(stderr, "the chain has no sales\n");
            return 1;
        }
        core::Clock::setFixed(QDateTime(newest, QTime(12, 0)));
        const QDate monthStart(newest.year(), newest.month(), 1);
        kit::ScriptedResponder silent; // no dialog waits for a person
        kit::AppContext ctx;
        ctx.db = &db;
        reports::TsprSales window(ctx);
        window.resize(980, 690);
        window.show();
        auto* period = window.findChild<QCheckBox*>(QStringLiteral("chkPeriod"));
        auto* bar = window.findChild<kit::PeriodBar*>(QStringLiteral("period"));
        auto* search = window.findChild<QPushButton*>(QStringLiteral("btnSearch"));

        struct Case {
            const char* name;
            QDate from, to;
        };
        const Case cases[] = {{"one month", monthStart, newest}, {"all time", {}, {}}};
        std::printf("sales rows in the chain: %d\n",
                    db.scalar(QStringLiteral("select count(*) from {Sales}")).toInt());
        for (const Case& c : cases) {
            std::vector<double> report, plain;
            int shown = 0, read = 0;
            for (int r = 0; r < rounds; ++r) {
                window.showCriteria(true);
                period->setChecked(c.from.isValid());
                if (c.from.isValid()) bar->setPeriod(c.from, c.to);
                QElapsedTimer t;
                t.start();
                search->click();
                QCoreApplication::processEvents();
                report.push_back(msSince(t));
                shown = window.grid()->rowCount();
                t.restart();
                read = bare(db, c.from, c.to);
                plain.push_back(msSince(t));
            }
            const double ms = median(report), bareMs = median(plain);
            const double ratio = bareMs > 0 ? ms / bareMs : 0.0;
            std::printf("%-10s %8d rows: report search %10.1f ms   bare SQL with names (%d rows) %10.1f ms   "
                        "ratio %5.2f (goal <= 1.5: %s)\n",
                        c.name, shown, ms, read, bareMs, ratio, ratio <= 1.5 ? "met" : "NOT MET");
        }

        // The stale goods of each period.
        reports::TfrmZal stale(ctx);
        stale.resize(980, 690);
        stale.show();
        auto* staleSearch = stale.findChild<QPushButton*>(QStringLiteral("btnSearch"));
        for (int p = 0; p < reports::stalePeriods().size(); ++p) {
            const reports::StalePeriod& period = reports::stalePeriods().at(p);
            stale.periodButton(p)->setChecked(true);
            const QDate limit = reports::staleLimit(newest, period.days);
            std::vector<double> report, plain;
            int shown = 0, read = 0;
            for (int r = 0; r < rounds; ++r) {
                QElapsedTimer t;
                t.start();
                staleSearch->click();
                QCoreApplication::processEvents();
                report.push_back(msSince(t));
                shown = stale.grid()->rowCount();
                t.restart();
                read = bareStale(db, limit);
                plain.push_back(msSince(t));
            }
            const double ms = median(report), bareMs = median(plain);
            const double ratio = bareMs > 0 ? ms / bareMs : 0.0;
            const QByteArray name = (QStringLiteral("stale, ") + period.caption).toUtf8();
            std::printf("%-10s %8d rows: report search %10.1f ms   bare SQL with names (%d rows) %10.1f ms   "
                        "ratio %5.2f (goal <= 2: %s)\n",
                        name.constData(), shown, ms, read, bareMs, ratio, ratio <= 2.0 ? "met" : "NOT MET");
        }

        // The stock of all shops, as an administrator loads it.
        {
            kit::AppContext admin = ctx;
            admin.session.admin = true;
            reports::TStocksForm stock(admin);
            stock.resize(980, 690);
            stock.show();
            auto* shop = stock.findChild<QComboBox*>(QStringLiteral("cmbShop"));
            auto* load = stock.findChild<QPushButton*>(QStringLiteral("btnSpr"));
            std::vector<double> report, plain;
            int shown = 0, read = 0;
            for (int r = 0; r < rounds; ++r) {
                // A change of the shop enables the load button again.
                if (shop->count() > 1) shop->setCurrentIndex(1);
                shop->setCurrentIndex(0);
                QElapsedTimer t;
                t.start();
                load->click();
                QCoreApplication::processEvents();
                report.push_back(msSince(t));
                shown = stock.grid()->rowCount();
                t.restart();
                read = bareStock(db);
                plain.push_back(msSince(t));
            }
            const double ms = median(report), bareMs = median(plain);
            const double ratio = bareMs > 0 ? ms / bareMs : 0.0;
            std::printf("%-10s %8d rows: report search %10.1f ms   bare SQL with names (%d rows) %10.1f ms   "
                        "ratio %5.2f (goal <= 1.5: %s)\n",
                        "all stock", shown, ms, read, bareMs, ratio, ratio <= 1.5 ? "met" : "NOT MET");
        }

        // The balances of every shop at selling and at delivery prices.
        for (const auto prices : {reports::StockPrices::Selling, reports::StockPrices::Delivery}) {
            kit::AppContext clerk = ctx;
            clerk.session.rights = QString(66, QLatin1Char('1'));
            std::unique_ptr<reports::BalancesWindow> balances(
                prices == reports::StockPrices::Selling
                    ? static_cast<reports::BalancesWindow*>(new reports::TsprSalda(clerk))
                    : new reports::TsprSaldaDost(clerk));
            balances->show();
            std::vector<double> report, plain;
            int shown = 0, read = 0;
            for (int r = 0; r < rounds; ++r) {
                QElapsedTimer t;
                t.start();
                balances->refresh();
                QCoreApplication::processEvents();
                report.push_back(msSince(t));
                shown = balances->grid()->rowCount();
                t.restart();
                read = bareBalances(db, prices);
                plain.push_back(msSince(t));
            }
            const double ms = median(report), bareMs = median(plain);
            const double ratio = bareMs > 0 ? ms / bareMs : 0.0;
            std::printf("%-10s %8d rows: report search %10.1f ms   bare SQL (%d stock rows) %10.1f ms   "
                        "ratio %5.2f (goal <= 2: %s)\n",
                        prices == reports::StockPrices::Selling ? "balances, selling" : "balances, delivery",
                        shown, ms, read, bareMs, ratio, ratio <= 2.0 ? "met" : "NOT MET");
        }

        // The financial summary of the newest month and of all time.
        {
            reports::TfrmSummary summary(ctx);
            summary.show();
            const QDate oldest = db.scalar(QStringLiteral("select min({Data}) from {Sales}")).toDate();
            struct Period {
                const char* name;
                QDate from;
            };
            for (const Period& p :
                 {Period{"summary, one month", monthStart}, Period{"summary, all time", oldest}}) {
                std::vector<double> report, plain;
                int shown = 0, read = 0;
                for (int r = 0; r < rounds; ++r) {
                    summary.periodBar(QStringLiteral("period"))->setPeriod(p.from, newest);
                    QElapsedTimer t;
                    t.start();
                    summary.searchButton()->setEnabled(true);
                    summary.searchButton()->click();
                    QCoreApplication::processEvents();
                    report.push_back(msSince(t));
                    shown = summary.grid()->rowCount();
                    t.restart();
                    read = bareSummary(db, p.from, newest);
                    plain.push_back(msSince(t));
                }
                const double ms = median(report), bareMs = median(plain);
                const double ratio = bareMs > 0 ? ms / bareMs : 0.0;
                std::printf("%-10s %8d rows: report search %10.1f ms   bare SQL (%d rows) %10.1f ms   "
                            "ratio %5.2f (goal <= 2: %s)\n",
                            p.name, shown, ms, read, bareMs, ratio, ratio <= 2.0 ? "met" : "NOT MET");
            }
        }
    } catch (const store::DbError& e) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
