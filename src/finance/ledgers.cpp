/*
 * Writes and reads the shared money tables: cash rows in Kasa, the running supplier balance in
 * Payments, daily profit in Pech, turnover in Oborot and stock value in the currency columns of
 * Shops. It also looks up and adds expense and income types. Every writer first validates its
 * currency and amount through store::check, which throws store::Refusal. It then reads the current
 * row before writing the new value, so the read and the write stay together only inside the
 * caller's posting. addToRow gives profit and turnover the same read, add, then update-or-insert
 * step.
 */
#include "finance/ledgers.h"

#include "core/clock.h"
#include "core/money.h"
#include "store/checks.h"
#include "store/database.h"

#include <cmath>

namespace finance {

namespace {

// The single currency-range check that every writer and CurrencyTotals::add call before touching a
// table or a sum.
void requireCurrency(int currencyId) {
    store::check::currency(currencyId);
}

// Zero becomes a null QVariant so an unused Vzel or Dal is stored empty; the ledger check reads
// empty as 0, so the chain still adds up.
QVariant amountOrEmpty(double amount) {
    return amount == 0.0 ? QVariant() : QVariant(amount);
}

// Keeps the first `width` characters; shorter text is returned whole.
QString cut(const QString& text, int width) {
    return text.left(width);
}

} // namespace

// ------------------------------------------------------------------ cash

QString cashNote(const QString& prefix, const QString& name) {
    // Example: a 10-character prefix and a 45-character name make 55 characters, of which the last
    // 5 are dropped.
    return cut(prefix + name, kCashNoteWidth);
}

// The amount goes to InSum for an In entry and to OutSum otherwise; the other column stays null
// and Nal is never set. That is exactly the row shape the ledger check's cash test accepts. Date
// and Time come from one QDateTime, so entries given the same `at` share one moment.
int appendCash(store::Database& db, const CashEntry& e) {
    requireCurrency(e.currencyId);
    store::check::positiveAmount(e.amount, store::check::kSum);
    const QDateTime now = e.at.isValid() ? e.at : core::Clock::now();
    const bool in = e.side == CashSide::In;
    return db
        .insert(QStringLiteral("Kasa"), {{QStringLiteral("Date"), now.date()},
                                         {QStringLiteral("Time"), now.time()},
                                         {QStringLiteral("InSum"), in ? QVariant(e.amount) : QVariant()},
                                         {QStringLiteral("OutSum"), in ? QVariant() : QVariant(e.amount)},
                                         {QStringLiteral("ValID"), e.currencyId},
                                         {QStringLiteral("Note"), cut(e.note, kCashNoteWidth)},
                                         {QStringLiteral("UserID"), e.userId},
                                         {QStringLiteral("ShopID"), e.shopId}})
        .toInt();
}

double cashBalance(store::Database& db, int shopId, int currencyId) {
    requireCurrency(currencyId);
    // Computes every currency's balance and picks one, after checking the id.
    return cashBalances(db, shopId)[currencyId];
}

core::PerCurrency cashBalances(store::Database& db, int shopId) {
    core::PerCurrency out;
    // Sums per currency in SQL, so the balance covers every date of the shop.
    const auto rows = db.valueRows(
        QStringLiteral(
            "select {ValID}, sum({InSum}), sum({OutSum}) from {Kasa} where {ShopID} = ? group by {ValID}"),
        {shopId});
    for (const QVariantList& r : rows.rows) {
        const int c = r.at(0).toInt();
        // An empty sum reads as 0, and the difference is rounded to the cent. Example: InSum 100
        // and 50 with OutSum 30.10 give 119.90.
        out.set(c, core::roundMoney(r.at(1).toDouble() - r.at(2).toDouble()));
    }
    return out;
}

std::optional<QDate> lastCashDate(store::Database& db, int shopId, int currencyId) {
    // Newest by Id, not by Date, so a row entered later with an earlier date still counts as the
    // newest.
    const QVariant date = db.scalar(
        QStringLiteral(
            "select {Date} from {Kasa} where {ShopID} = ? and {ValID} = ? order by {Id} desc limit 1"),
        {shopId, currencyId});
    // When the shop has no row in that currency, the result is no date rather than an invalid one.
    if (date.isNull()) return std::nullopt;
    return date.toDate();
}

// ------------------------------------------------------------------ supplier accounts

double supplierBalance(store::Database& db, int supplierId, int currencyId) {
    // Newest by ID is the last posting on the account; with no rows the null result reads as 0.
    return db
        .scalar(QStringLiteral("select {Natr} from {Payments} where {DostID} = ? and {ValID} = ? "
                               "order by {ID} desc limit 1"),
                {supplierId, currencyId})
        .toDouble();
}

double appendAccount(store::Database& db, const AccountEntry& e) {
    requireCurrency(e.currencyId);
    store::check::amount(e.taken, store::check::kSum);
    store::check::amount(e.paid, store::check::kSum);
    // The new Natr builds on the newest stored Natr. Example: a balance of 200 with 50 taken and
    // 30 paid gives 220, which is stored and returned.
    const double balance = supplierBalance(db, e.supplierId, e.currencyId) + e.taken - e.paid;
    // Time always comes from the clock, even when e.date names another day.
    const QDateTime now = core::Clock::now();
    db.insert(QStringLiteral("Payments"), {{QStringLiteral("Date"), e.date.isValid() ? e.date : now.date()},
                                           {QStringLiteral("Time"), now.time()},
                                           {QStringLiteral("DostID"), e.supplierId},
                                           {QStringLiteral("Vzel"), amountOrEmpty(e.taken)},
                                           {QStringLiteral("Dal"), amountOrEmpty(e.paid)},
                                           {QStringLiteral("ValID"), e.currencyId},
                                           {QStringLiteral("Natr"), balance},
                                           {QStringLiteral("Note"), cut(e.note, 50)}});
    return balance;
}

// ------------------------------------------------------------------ profit, turnover, stock value

namespace {

// Adds to one float field of the row the keys name, inserting the row when missing. The
// sum is rounded to the cent when `money` (amounts of money, not differences of averages).
void addToRow(store::Database& db, const QString& table, const store::Values& keys, const QString& field,
              double amount, bool money) {
    // Reads the row first, so the new value is the stored value plus the amount; the caller's
    // posting keeps that read and the update together.
    const store::Where where = store::Where::eq(keys);
    if (const auto row = db.first(table, where)) {
        const double sum = row->value(field).toDouble() + amount;
        db.update(table, {{field, money ? core::roundMoney(sum) : sum}}, where);
        return;
    }
    store::Values values = keys;
    // A new row starts from the amount alone, rounded the same way an update would be.
    values << std::pair{field, QVariant(money ? core::roundMoney(amount) : amount)};
    db.insert(table, values);
}

} // namespace

void addProfit(store::Database& db, int shopId, int currencyId, const QDate& date, double amount) {
    requireCurrency(currencyId);
    // Profit passes money false, so its running sum keeps fractions of a cent.
    store::check::finite(amount, store::check::kSum);
    addToRow(db, QStringLiteral("Pech"),
             {{QStringLiteral("ShopID"), shopId},
              {QStringLiteral("ValID"), currencyId},
              {QStringLiteral("Date"), date}},
             QStringLiteral("Pech"), amount, false);
}

void takeBackProfit(store::Database& db, int shopId, int currencyId, const QDate& date, double amount) {
    // Example: a row at 12.30 taken back by 12.30 ends near zero and is deleted, while taking back
    // 10 leaves 2.30 in place. The row is read again after the update, so the test sees the new
    // sum.
    addProfit(db, shopId, currencyId, date, -amount);
    const store::Where row = store::Where::eq({{QStringLiteral("ShopID"), shopId},
                                               {QStringLiteral("ValID"), currencyId},
                                               {QStringLiteral("Date"), date}});
    const auto pech = db.first(QStringLiteral("Pech"), row);
    if (pech && std::abs(pech->value(QStringLiteral("Pech")).toDouble()) < 0.005)
        db.remove(QStringLiteral("Pech"), row);
}

void addTurnover(store::Database& db, int shopId, int currencyId, const QDate& date, double amount) {
    requireCurrency(currencyId);
    store::check::finite(amount, store::check::kSum);
    addToRow(db, QStringLiteral("Oborot"),
             {{QStringLiteral("Date"), date}, {QStringLiteral("IDshop"), shopId}},
             QString::number(currencyId), amount, true);
}

void moveStockValue(store::Database& db, int shopId, int currencyId, double delta) {
    requireCurrency(currencyId);
    store::check::finite(delta, store::check::kSum);
    const QString column = QString::number(currencyId);
    const store::Where where = store::Where::eq({{QStringLiteral("ID"), shopId}});
    const auto row = db.first(QStringLiteral("Shops"), where);
    // A shop with no Shops row is refused rather than created, unlike the rows addToRow inserts.
    if (!row) throw store::Refusal(store::check::text::kNoShop);
    // The stored value plus delta is rounded to the cent before it is written.
    db.update(QStringLiteral("Shops"), {{column, core::roundMoney(row->value(column).toDouble() + delta)}},
              where);
}

void clearStockValues(store::Database& db) {
    store::Values zero;
    // Column names run from 1 to kCurrencyCount; all are set to 0 on every Shops row in one
    // update.
    for (int c = 1; c <= core::kCurrencyCount; ++c)
        zero.append({QString::number(c), 0.0});
    db.update(QStringLiteral("Shops"), zero, store::Where::all());
}

// ------------------------------------------------------------------ per-currency totals

void CurrencyTotals::add(int currencyId, double amount) {
    requireCurrency(currencyId);
    // Validated here, so sums_ only receives amounts of currencies within the checked range.
    sums_.add(currencyId, amount);
}

double CurrencyTotals::value(int currencyId) const {
    return sums_[currencyId];
}

QList<int> CurrencyTotals::nonZero() const {
    QList<int> out;
    // Follows core::currencyIds, so the result keeps that order and skips currencies whose sum is
    // exactly 0.
    for (int c : core::currencyIds())
        if (sums_[c] != 0.0) out << c;
    return out;
}

// ------------------------------------------------------------------ types

QString bookTable(Book book) {
    // Any value other than Expenses maps to the income tables.
    return book == Book::Expenses ? QStringLiteral("Expenses") : QStringLiteral("Prihod");
}

QString typeTable(Book book) {
    return book == Book::Expenses ? QStringLiteral("TypeExpense") : QStringLiteral("TypePrihod");
}

// Looks the name up in the type table and inserts it when absent, returning the new row's key, so
// repeated calls with one name reuse that row.
int typeIdFor(store::Database& db, Book book, const QString& name) {
    if (const auto row = db.locate(typeTable(book), {{QStringLiteral("type"), name}}))
        return row->value(QStringLiteral("ID")).toInt();
    return db.insert(typeTable(book), {{QStringLiteral("type"), name}}).toInt();
}

QString typeName(store::Database& db, Book book, int typeId) {
    // A missing row gives an empty QString.
    const auto row = db.locate(typeTable(book), {{QStringLiteral("ID"), typeId}});
    return row ? row->value(QStringLiteral("type")).toString() : QString();
}

} // namespace finance
