/*
 * Reads the supplier accounts, the currencies, the cash rows and the stock tables, and turns every
 * row that breaks a ledger rule into a LedgerProblem of one LedgerReport. Each problem's text
 * names the row and the numbers involved. checkLedgers runs the checks one after another on the
 * same report, so problems come out grouped by check in that order, and the per-shop stock value
 * lines are added last. The checks only read: each issues its own queries through the store and
 * needs nothing from the others.
 */
#include "finance/ledgercheck.h"

#include "core/money.h"
#include "store/database.h"

#include <QHash>
#include <cmath>
#include <map>

namespace finance {

namespace {

// Half a cent: more than the noise of adding amounts in floating point, less than any
// amount a clerk can enter.
constexpr double kTolerance = 0.005;

// Every amount in a text is shown with two fixed decimals, so 12.5 reads 12.50.
QString num(double v) {
    return QString::number(v, 'f', 2);
}

// A null key is written out as (empty) instead of the blank text toString would give, so a missing
// supplier, currency or count still reads clearly.
QString idText(const QVariant& v) {
    return v.isNull() ? QStringLiteral("(empty)") : v.toString();
}

// Walks Payments sorted by supplier, currency and ID, so each (supplier, currency) account is one
// run of rows in posting order, and checks that each Natr equals the previous Natr plus Vzel less
// Dal. The first row of a run starts from 0. Example: Natr 100 after Vzel 100, then Dal 40 with
// Natr 60, passes; had that second row stored 70, it is reported and the next row is checked
// against 70.
void checkAccounts(store::Database& db, LedgerReport& report) {
    const auto rows =
        db.valueRows(QStringLiteral("select {ID}, {DostID}, {ValID}, {Vzel}, {Dal}, {Natr} from {Payments} "
                                    "order by {DostID}, {ValID}, {ID}"));
    QVariant supplier, currency;
    double previous = 0;
    bool first = true;
    for (const QVariantList& r : rows.rows) {
        // A change of supplier or currency starts a new account; `first` makes the very first row
        // start a run whatever its keys hold.
        if (first || r.at(1) != supplier || r.at(2) != currency) {
            supplier = r.at(1);
            currency = r.at(2);
            previous = 0;
            first = false;
        }
        // Empty Vzel or Dal fields read as 0 here, matching the empty fields appendAccount writes
        // for zero amounts.
        const double expected = previous + r.at(3).toDouble() - r.at(4).toDouble();
        const double natr = r.at(5).toDouble();
        if (r.at(5).isNull() || std::abs(natr - expected) > kTolerance)
            report.problems << LedgerProblem{
                LedgerFault::AccountChain,
                QStringLiteral(
                    "Payments ID %1 (supplier %2, currency %3): Natr %4, expected %5 = %6 + %7 - %8")
                    .arg(r.at(0).toString(), idText(supplier), idText(currency),
                         r.at(5).isNull() ? QStringLiteral("(empty)") : num(natr), num(expected),
                         num(previous), num(r.at(3).toDouble()), num(r.at(4).toDouble()))};
        // The chain goes on from what is stored: one broken row is reported once.
        previous = natr;
    }
}

// Lists each currency whose Temp is not 0, in IDcur order. A null Temp fails the SQL comparison
// and is not listed.
void checkTemp(store::Database& db, LedgerReport& report) {
    const auto rows = db.valueRows(QStringLiteral(
        "select {IDcur}, {Currency}, {Temp} from {Currency} where {Temp} <> 0 order by {IDcur}"));
    for (const QVariantList& r : rows.rows)
        report.problems << LedgerProblem{
            LedgerFault::TempLeft,
            QStringLiteral("Currency %1 %2: Temp is %3")
                .arg(r.at(0).toString(), r.at(1).toString(), QString::number(r.at(2).toDouble()))};
}

// The query fetches only rows that may be wrong: a written Nal, or InSum and OutSum that are not
// one positive amount beside a zero or empty one. The loop then decides which fault applies, so
// one row can give both CashAmounts and CashBalanceSet.
void checkCash(store::Database& db, LedgerReport& report) {
    const auto rows = db.valueRows(
        QStringLiteral("select {Id}, {InSum}, {OutSum}, {Nal} from {Kasa} where {Nal} is not null "
                       "or not ((coalesce({InSum}, 0) > 0 and coalesce({OutSum}, 0) = 0) "
                       "or (coalesce({OutSum}, 0) > 0 and coalesce({InSum}, 0) = 0)) order by {Id}"));
    auto shown = [](const QVariant& v) { return v.isNull() ? QStringLiteral("(empty)") : num(v.toDouble()); };
    for (const QVariantList& r : rows.rows) {
        // Empty amounts read as 0, as coalesce does in the query, so this test picks out the same
        // rows the SQL let through for this reason. Example: InSum 50 with OutSum empty passes;
        // InSum 50 with OutSum 10, or both empty, is reported.
        const double in = r.at(1).toDouble(), out = r.at(2).toDouble();
        const bool oneAmount = (in > 0 && out == 0) || (out > 0 && in == 0);
        if (!oneAmount)
            report.problems << LedgerProblem{
                LedgerFault::CashAmounts,
                QStringLiteral("Kasa Id %1: InSum %2, OutSum %3 (one positive amount expected)")
                    .arg(r.at(0).toString(), shown(r.at(1)), shown(r.at(2)))};
        if (!r.at(3).isNull())
            report.problems << LedgerProblem{
                LedgerFault::CashBalanceSet,
                QStringLiteral("Kasa Id %1: Nal is written (%2)").arg(r.at(0).toString(), shown(r.at(3)))};
    }
}

// Runs four independent queries. They find counts that are 0, negative or empty; serial numbers
// held more than once for one model; and stock and serial rows whose model or shop row is missing.
void checkStock(store::Database& db, LedgerReport& report) {
    for (const QVariantList& r :
         db.valueRows(QStringLiteral("select {Id}, {IDmodel}, {IDshop}, {Count} from {Stocks} "
                                     "where {Count} is null or {Count} <= 0 order by {Id}"))
             .rows)
        report.problems << LedgerProblem{
            LedgerFault::StockCount,
            QStringLiteral("Stocks Id %1 (model %2, shop %3): count %4")
                .arg(r.at(0).toString(), r.at(1).toString(), r.at(2).toString(), idText(r.at(3)))};
    for (const QVariantList& r :
         db.valueRows(
               QStringLiteral("select {IDArt}, {SerNo}, count(*) from {Serials} group by {IDArt}, {SerNo} "
                              "having count(*) > 1 order by {IDArt}, {SerNo}"))
             .rows)
        report.problems << LedgerProblem{
            LedgerFault::SerialTwice,
            QStringLiteral("Serials: model %1, serial number \"%2\" is in stock %3 times")
                .arg(r.at(0).toString(), r.at(1).toString(), r.at(2).toString())};
    // The left joins leave m or h null when the referenced row is absent. The text names the model
    // when it is missing and the shop otherwise, so a row missing both is reported as a missing
    // model.
    for (const QVariantList& r :
         db.valueRows(
               QStringLiteral("select s.{Id}, s.{IDmodel}, s.{IDshop}, m.{IDmodel}, h.{ID} from {Stocks} s "
                              "left join {Model} m on m.{IDmodel} = s.{IDmodel} "
                              "left join {Shops} h on h.{ID} = s.{IDshop} "
                              "where m.{IDmodel} is null or h.{ID} is null order by s.{Id}"))
             .rows)
        report.problems << LedgerProblem{
            LedgerFault::StockReference,
            QStringLiteral("Stocks Id %1: %2")
                .arg(r.at(0).toString(),
                     r.at(3).isNull() ? QStringLiteral("model %1 does not exist").arg(idText(r.at(1)))
                                      : QStringLiteral("shop %1 does not exist").arg(idText(r.at(2))))};
    // The same reference test for Serials, whose model key is IDArt; the serial number names the
    // row.
    for (const QVariantList& r :
         db.valueRows(
               QStringLiteral("select s.{IDArt}, s.{IDshop}, s.{SerNo}, m.{IDmodel}, h.{ID} from {Serials} s "
                              "left join {Model} m on m.{IDmodel} = s.{IDArt} "
                              "left join {Shops} h on h.{ID} = s.{IDshop} "
                              "where m.{IDmodel} is null or h.{ID} is null order by s.{IDshop}, s.{IDArt}"))
             .rows)
        report.problems << LedgerProblem{
            LedgerFault::SerialReference,
            QStringLiteral("Serials \"%1\": %2")
                .arg(r.at(2).toString(),
                     r.at(3).isNull() ? QStringLiteral("model %1 does not exist").arg(idText(r.at(0)))
                                      : QStringLiteral("shop %1 does not exist").arg(idText(r.at(1))))};
}

// Sums Count times Price3 per (shop, currency) from Stocks. Then, for each Shops row, it prints
// the stored value in each currency beside the counted one. A currency where both are 0 is left
// out, and a shop with nothing left says so. Example: stored 150.00 and counted 149.50 give
// "150.00 / 149.50 (differs by 0.50)" after the currency's code.
void stockValues(store::Database& db, LedgerReport& report) {
    std::map<std::pair<int, int>, double> rows; // (shop, currency) -> Σ Count × Price3
    for (const QVariantList& r :
         db.valueRows(QStringLiteral("select {IDshop}, {CurrencyID}, sum({Count} * {Price3}) from {Stocks} "
                                     "group by {IDshop}, {CurrencyID}"))
             .rows)
        rows[{r.at(0).toInt(), r.at(1).toInt()}] = r.at(2).toDouble();
    for (const QSqlRecord& shop : db.select(QStringLiteral("Shops"), {}, {QStringLiteral("ID")})) {
        const int id = shop.value(QStringLiteral("ID")).toInt();
        QStringList parts;
        for (int c = 1; c <= core::kCurrencyCount; ++c) {
            // A shop's stock value in currency c is kept in the Shops column named by c's number,
            // the same column moveStockValue updates.
            const double stored = shop.value(QString::number(c)).toDouble();
            const auto it = rows.find({id, c});
            const double counted = it == rows.end() ? 0.0 : it->second;
            if (stored == 0.0 && counted == 0.0) continue;
            QString part = QStringLiteral("%1 %2 / %3").arg(core::currencyCode(c), num(stored), num(counted));
            if (std::abs(stored - counted) > kTolerance)
                part += QStringLiteral(" (differs by %1)").arg(num(stored - counted));
            parts << part;
        }
        report.stockValues << QStringLiteral("Shop %1 %2: %3")
                                  .arg(QString::number(id), shop.value(QStringLiteral("Name")).toString(),
                                       parts.isEmpty() ? QStringLiteral("no stock value")
                                                       : parts.join(QStringLiteral(", ")));
    }
}

} // namespace

// Counts the problems of one kind; ok() is true only when there are none of any kind.
int LedgerReport::count(LedgerFault fault) const {
    return int(std::count_if(problems.begin(), problems.end(),
                             [fault](const LedgerProblem& p) { return p.fault == fault; }));
}

// Runs the passes in a fixed order on one report and returns it; that order is the order in which
// the problems appear.
LedgerReport checkLedgers(store::Database& db) {
    LedgerReport report;
    checkAccounts(db, report);
    checkTemp(db, report);
    checkCash(db, report);
    checkStock(db, report);
    stockValues(db, report);
    return report;
}

} // namespace finance
