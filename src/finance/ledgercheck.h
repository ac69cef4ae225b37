#pragma once
// The check of the ledgers and the stock that every posting keeps true; run by the tests
// after each posting and by administrators (velora-check) on a bases directory.
#include <QList>
#include <QString>
#include <QStringList>

namespace store {
class Database;
}

namespace finance {

enum class LedgerFault {
    AccountChain,   // a Payments row's Natr is not the previous Natr + Vzel − Dal
    TempLeft,       // a currency's Temp is not 0
    CashAmounts,    // a cash row without exactly one positive amount
    CashBalanceSet, // a cash row with Nal written
    StockCount,     // a stock row whose count is 0 or less
    SerialTwice,    // one serial number of one model in stock twice
    StockReference, // a stock row of a model or shop that does not exist
    SerialReference // a serial number of a model or shop that does not exist
};

struct LedgerProblem {
    LedgerFault fault;
    QString text; // names the row: "Payments ID 17: ..."
};

struct LedgerReport {
    QList<LedgerProblem> problems;
    // Each shop's stock value beside Σ Count × Price3 of its stock rows, per currency. Not
    // an error: a revision, a return to the supplier or a direct sale may move them apart.
    QStringList stockValues;

    bool ok() const { return problems.isEmpty(); }
    int count(LedgerFault fault) const;
};

LedgerReport checkLedgers(store::Database& db);

} // namespace finance
