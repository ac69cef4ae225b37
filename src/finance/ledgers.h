#pragma once
// The shared ledgers: the cash of every shop (Kasa), the supplier accounts with their
// running balance (Payments), the daily profit (Pech) and turnover (Oborot), and the stock
// value of a shop (the currency columns of Shops). Every posting that moves money or goods
// writes these tables through the functions here and never on its own.
//
// The writing functions run inside the caller's posting (db.post): they do not open a
// transaction of their own, so the caller's writes and theirs land or fail together. A
// posting's function may run more than once (the store retries it on PostgreSQL); these
// functions compute everything from the database and their arguments.
#include "core/money.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace store {
class Database;
}

namespace finance {

// ------------------------------------------------------------------ cash (Kasa)

inline constexpr int kCashNoteWidth = 50;

// `prefix` + `name`, cut to the note's 50 characters.
QString cashNote(const QString& prefix, const QString& name);

enum class CashSide { In, Out };

struct CashEntry {
    int shopId = 0;
    int currencyId = 0;
    CashSide side = CashSide::In;
    double amount = 0; // greater than 0
    QString note{};    // cut to 50 characters
    int userId = 0;    // the logged-in clerk
    QDateTime at{};    // empty: now (rows recorded together share one moment)
};

// Appends one cash row: Date and Time from the clock (or `at`), the amount in InSum or OutSum (the
// other column empty), Nal never written. Returns the row's Id. An amount that is not
// positive or a currency outside 1..8 is refused (store::Refusal), as is every amount of the
// functions below that is not a finite number within store::check's bounds.
int appendCash(store::Database& db, const CashEntry& entry);

// Balance of a shop in one currency over all dates: the sum of InSum less the sum of OutSum.
double cashBalance(store::Database& db, int shopId, int currencyId);
// The same for every currency at once.
core::PerCurrency cashBalances(store::Database& db, int shopId);
// Date of the newest row (highest Id) of a shop in a currency, over all dates.
std::optional<QDate> lastCashDate(store::Database& db, int shopId, int currencyId);

// ------------------------------------------------------------------ supplier accounts (Payments)

struct AccountEntry {
    int supplierId = 0;
    int currencyId = 0;
    double taken = 0; // Vzel: goods delivered or a loan; 0 leaves the field empty
    double paid = 0;  // Dal: paid to the supplier; 0 leaves the field empty
    QDate date{};     // the movement's date (a delivery: its date); empty: today
    QString note{};   // cut to 50 characters
};

// Current balance owed to a supplier in a currency: the Natr of the newest row, or 0.
double supplierBalance(store::Database& db, int supplierId, int currencyId);
// Appends a row with Natr = the current balance + taken − paid and returns that balance.
// The balance is read and the row written in the caller's posting, so two workstations can
// never both build on the same old balance.
double appendAccount(store::Database& db, const AccountEntry& entry);

// ------------------------------------------------------------------ profit, turnover, stock value

// Adds to the Pech row of (shop, currency, date), inserting it when missing.
void addProfit(store::Database& db, int shopId, int currencyId, const QDate& date, double amount);
// Takes `amount` back from that row; a row left within half a cent of zero is removed.
void takeBackProfit(store::Database& db, int shopId, int currencyId, const QDate& date, double amount);
// Adds to the currency's column of the Oborot row of (date, shop), inserting it when missing.
void addTurnover(store::Database& db, int shopId, int currencyId, const QDate& date, double amount);
// Moves a shop's stock value at selling prices in one currency by `delta`.
void moveStockValue(store::Database& db, int shopId, int currencyId, double delta);
// Sets every shop's stock value to 0 in every currency (the stock itself has been emptied).
void clearStockValues(store::Database& db);

// ------------------------------------------------------------------ per-currency totals

// What a posting totals per currency before it books the totals (a delivery's amount per
// currency, a payment's). Kept in memory: the currencies' Temp column is never written, so
// no posting can leave a total behind for the next one.
class CurrencyTotals {
public:
    void add(int currencyId, double amount); // refuses (store::Refusal) a currency outside 1..8
    double value(int currencyId) const;
    // The currencies whose total is not 0, in ID order.
    QList<int> nonZero() const;
    const core::PerCurrency& sums() const { return sums_; }

private:
    core::PerCurrency sums_;
};

// ------------------------------------------------------------------ expense and income types

enum class Book { Expenses, Income };

// The book table ("Expenses" / "Prihod") and its type table ("TypeExpense" / "TypePrihod").
QString bookTable(Book book);
QString typeTable(Book book);

// The ID of the type of that name, added when missing.
int typeIdFor(store::Database& db, Book book, const QString& name);
// The name of a type, empty when there is none of that ID.
QString typeName(store::Database& db, Book book, int typeId);

} // namespace finance
