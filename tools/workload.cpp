/*
 * Drives a randomized mix of postings against one set of bases and keeps a Tally of what it did.
 * Each step() draws an operation kind, builds its input from the rows currently in the database,
 * takes the same locks a workstation would, and posts through the sales, receipt, finance and
 * stockops modules. The Tally records the posted and refused counts per kind, units in and out,
 * and the cash moved per currency. A Tally can be written as one text line, parsed back and added
 * to another, so tallies from separate processes can be combined. prepare fixes the clock and
 * makes sure a rates row exists for the workload date; the Workload constructor reads the id of
 * the expense type that prepare passes to typeIdFor.
 */
#include "workload.h"

#include "core/clock.h"
#include "core/money.h"
#include "finance/books.h"
#include "finance/cashregister.h"
#include "finance/ledgers.h"
#include "receipt/closing.h"
#include "receipt/delivery.h"
#include "sales/basket.h"
#include "sales/closing.h"
#include "sales/directsale.h"
#include "stockops/browse.h"
#include "stockops/scrapping.h"
#include "stockops/supplieraccount.h"
#include "stockops/supplierreturn.h"
#include "store/currencies.h"
#include "store/database.h"
#include "store/locks.h"

#include <QRegularExpression>
#include <QSqlRecord>
#include <QThread>

namespace workload {

namespace {
// Looked up by this exact text in both prepare and the Workload constructor.
const QString kExpenseType = QStringLiteral("Разходи по доставка");
// The user id every posting in this file is written under.
constexpr int kClerk = 1;

// A clerk told that another workstation is closing goes on trying for a moment, as a clerk
// pressing the button again would; null when the lock stays held.
template <class Take> auto patiently(Take take) {
    // Tries up to 201 times with 5 ms pauses, roughly a second in all. It returns the first result
    // that tests true, or the last failed one. The caller must keep the returned object alive for
    // as long as it needs the lock.
    for (int attempt = 0;; ++attempt) {
        auto held = take();
        if (held || attempt == 200) return held;
        QThread::msleep(5);
    }
}
} // namespace

// Indexed by the Kind value, so the order of the names must follow the enumerators; Kind::Count
// has no name.
QString kindName(Kind k) {
    static const char* names[] = {"sale",      "delivery", "transfer", "expense",
                                  "scrapping", "return",   "payment",  "direct"};
    return QString::fromLatin1(names[int(k)]);
}

// Fixed so that every process dates its postings and its rates row the same.
QDateTime workloadClock() {
    return QDateTime(QDate(2026, 12, 12), QTime(10, 0));
}

// Writes a rates row for the workload date only when none exists. Values come from
// carriedOverRates, and any missing or zero rate is replaced by 1.5.
void prepare(store::Database& db) {
    core::Clock::setFixed(workloadClock());
    finance::typeIdFor(db, finance::Book::Expenses, kExpenseType);
    const QList<store::CurrencyInfo> currencies = store::rateCurrencies(db);
    if (!store::hasRatesRow(db, workloadClock().date())) {
        store::RateValues rates = store::carriedOverRates(db, currencies);
        for (std::optional<double>& r : rates)
            if (!r || *r == 0) r = 1.5;
        store::storeRates(db, workloadClock().date(), currencies, rates);
    }
}

int Tally::postings() const {
    int n = 0;
    for (int p : posted)
        n += p;
    return n;
}

// Produces, for example, "tally sale=3/1 delivery=2/0 … in=5 out=4 cash=12.00,0.00,…". There is
// one posted/refused pair per kind and eight cash values for currencies 1 to 8, each with two
// decimals. cash[0] is not written.
QString Tally::line() const {
    QStringList parts;
    for (int k = 0; k < int(Kind::Count); ++k)
        parts << QStringLiteral("%1=%2/%3").arg(kindName(Kind(k))).arg(posted[k]).arg(refused[k]);
    parts << QStringLiteral("in=%1 out=%2").arg(unitsIn).arg(unitsOut);
    QStringList money;
    for (int c = 1; c <= 8; ++c)
        money << QString::number(cash[c], 'f', 2);
    parts << QStringLiteral("cash=") + money.join(QLatin1Char(','));
    return QStringLiteral("tally ") + parts.join(QLatin1Char(' '));
}

// Tokens are split on spaces. The leading "tally" and any unknown key match nothing and are
// ignored. A cash list shorter than eight values fills only the first currencies, and the rest
// stay as default-constructed.
Tally Tally::parse(const QString& line) {
    Tally t;
    for (const QString& part : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString key = part.section(QLatin1Char('='), 0, 0);
        const QString value = part.section(QLatin1Char('='), 1);
        for (int k = 0; k < int(Kind::Count); ++k)
            if (key == kindName(Kind(k))) {
                t.posted[k] = value.section(QLatin1Char('/'), 0, 0).toInt();
                t.refused[k] = value.section(QLatin1Char('/'), 1).toInt();
            }
        if (key == QLatin1String("in")) t.unitsIn = value.toLongLong();
        if (key == QLatin1String("out")) t.unitsOut = value.toLongLong();
        if (key == QLatin1String("cash")) {
            const QStringList v = value.split(QLatin1Char(','));
            for (int c = 1; c <= 8 && c - 1 < v.size(); ++c)
                t.cash[c] = v.at(c - 1).toDouble();
        }
    }
    return t;
}

// Adds field by field, including cash[0], so tallies parsed from several workers' lines can be
// summed into one.
Tally& Tally::operator+=(const Tally& o) {
    for (int k = 0; k < int(Kind::Count); ++k) {
        posted[k] += o.posted[k];
        refused[k] += o.refused[k];
    }
    unitsIn += o.unitsIn;
    unitsOut += o.unitsOut;
    for (int c = 0; c < 9; ++c)
        cash[c] += o.cash[c];
    return *this;
}

// When no TypeExpense row has this name, expenseType_ is 0 and every expense step counts as
// refused.
Workload::Workload(store::Database& db, quint64 seed, const QString& tag) : db_(db), rng_(seed), tag_(tag) {
    core::Clock::setFixed(workloadClock());
    expenseType_ =
        db_.scalar(QStringLiteral("select {ID} from {TypeExpense} where {type} = ?"), {kExpenseType}).toInt();
}

// Sale appears three times and Delivery twice among the 11 entries, and each other kind once. The
// drawn kind's posted or refused count is increased by the result of its helper.
Kind Workload::step() {
    ++steps_;
    // Sales and deliveries are most of a chain's day.
    static const Kind weights[] = {
        Kind::Sale,    Kind::Sale,      Kind::Sale,   Kind::Delivery,        Kind::Delivery,  Kind::Transfer,
        Kind::Expense, Kind::Scrapping, Kind::Return, Kind::SupplierPayment, Kind::DirectSale};
    const Kind k = weights[pick(int(std::size(weights)))];
    bool ok = false;
    try {
        switch (k) {
        case Kind::Sale:
            ok = sale();
            break;
        case Kind::Delivery:
            ok = delivery();
            break;
        case Kind::Transfer:
            ok = transfer();
            break;
        case Kind::Expense:
            ok = expense();
            break;
        case Kind::Scrapping:
            ok = scrapping();
            break;
        case Kind::Return:
            ok = supplierReturn();
            break;
        case Kind::SupplierPayment:
            ok = supplierPayment();
            break;
        case Kind::DirectSale:
            ok = directSale();
            break;
        case Kind::Count:
            break;
        }
    } catch (const store::Refusal&) {
        ok = false; // the posting refused (stock gone, a serial taken meanwhile): nothing written
    }
    (ok ? tally_.posted : tally_.refused)[int(k)]++;
    return k;
}

// Sells one unit of a random stock row of the selling shop. The price is Price3, or 1.0 when
// Price3 is not positive. When the shop holds serials of that model, one of them is attached. It
// is refused when the shop has no stock or the Stocks lock stays held.
bool Workload::sale() {
    const QList<sales::StockRow> stock = sales::loadStock(db_, sales::kSellingShop);
    if (stock.isEmpty()) return false;
    const sales::StockRow row = stock.at(pick(int(stock.size())));
    sales::BasketLine line;
    line.modelId = row.modelId;
    line.price = row.price3 > 0 ? row.price3 : 1.0;
    line.valId = row.currencyId;
    line.sum = core::roundMoney(line.price);
    QList<sales::SerialEntry> serials;
    for (const sales::SerialEntry& s : sales::loadSerials(db_, sales::kSellingShop))
        if (s.modelId == row.modelId) serials << s;
    if (!serials.isEmpty()) {
        const sales::SerialEntry& s = serials.at(pick(int(serials.size())));
        line.serNo = s.serNo;
        line.sis = s.sis;
        line.num = s.num;
        line.note = s.note;
    }
    // The lock object lives until the function returns, so it covers closeSale.
    const auto lock =
        patiently([&] { return store::TableWriteLock::tryAcquire(db_, QStringLiteral("Stocks")); });
    if (!lock) return false;
    const sales::ClosingResult r = sales::closeSale(
        db_,
        {.shopId = sales::kSellingShop, .date = core::Clock::today(), .userId = kClerk, .lines = {line}});
    tally_.unitsOut += 1;
    // Adds what the closing reports as taken in each currency 1 to 8.
    for (int c = 1; c <= 8; ++c)
        tally_.cash[c] += r.taken[c];
    return true;
}

// Receives one or two lines into shop 1 from a random active supplier, each of 1 to 3 units, and
// pays immediately in half of the draws. A price that is not positive becomes 5.0, and a missing
// Price3 becomes 1.4 × price (5.0 gives 7.0).
bool Workload::delivery() {
    const QList<receipt::SupplierChoice> suppliers = receipt::activeSuppliers(db_);
    const QList<QSqlRecord> models = db_.rows(
        QStringLiteral("select {IDmodel} from {Model} where {Active} = ? order by {IDmodel}"), {true});
    if (suppliers.isEmpty() || models.isEmpty()) return false;
    receipt::ClosingInput in;
    in.header.shopId = 1;
    in.header.date = core::Clock::today();
    in.header.supplierId = suppliers.at(pick(int(suppliers.size()))).id;
    in.payNow = pick(2) == 0;
    in.userId = kClerk;
    const int lines = 1 + pick(2);
    qint64 units = 0;
    for (int i = 0; i < lines; ++i) {
        const int modelId = models.at(pick(int(models.size()))).value(0).toInt();
        // A model drawn twice is skipped, so a two-line draw can end with one line.
        if (in.list.contains(modelId)) continue;
        receipt::DeliveryLine l = receipt::startLine(db_, modelId, 1).line;
        l.count = 1 + pick(3);
        if (l.price <= 0) l.price = 5.0;
        l.sum = core::roundMoney(l.price * l.count);
        if (l.price3 <= 0) l.price3 = core::roundMoney(l.price * 1.4);
        QList<receipt::SerialRow> serials;
        // Serial numbers combine the tag, the step number, the line index and the unit index, for
        // example "WA-12-0-2". This keeps them distinct across the steps and lines of one
        // Workload.
        for (int u = 0; u < l.count; ++u)
            serials << receipt::SerialRow{
                .modelId = modelId,
                .serNo = QStringLiteral("W%1-%2-%3-%4").arg(tag_).arg(steps_).arg(i).arg(u)};
        in.list.add(l, serials);
        units += l.count;
    }
    const auto locks = patiently([&] {
        auto l = receipt::takeClosingLocks(db_);
        // takeClosingLocks reports a refusal inside its result; mapping it to null makes patiently
        // try again.
        return l->refusal ? nullptr : std::move(l);
    });
    if (!locks) return false;
    const receipt::ClosingResult r = receipt::closeDelivery(db_, in);
    tally_.unitsIn += units;
    // Only a delivery paid now takes cash out of the tally, by its totals per currency.
    if (in.payNow)
        for (int c = 1; c <= 8; ++c)
            tally_.cash[c] -= r.totals.value(c);
    return true;
}

// Moves 1 to 50 units of currency 1 from shop 1 to a random other active shop; the tally's cash is
// not changed.
bool Workload::transfer() {
    const QList<QSqlRecord> shops = db_.rows(
        QStringLiteral("select {ID} from {Shops} where {ID} <> 1 and {Active} = ? order by {ID}"), {true});
    if (shops.isEmpty()) return false;
    finance::CashMovement m;
    m.kind = finance::CashKind::Transfer;
    m.shopId = 1;
    m.toShopId = shops.at(pick(int(shops.size()))).value(0).toInt();
    m.currencyId = 1;
    m.amount = 1 + pick(50);
    m.userId = kClerk;
    finance::postCashMovement(db_, m);
    return true;
}

// Books an expense of 1 to 20 in shop 1 and takes it from the tally's currency 1.
bool Workload::expense() {
    if (expenseType_ == 0) return false;
    const double amount = 1 + pick(20);
    finance::postBookEntry(db_, {.book = finance::Book::Expenses,
                                 .date = core::Clock::today(),
                                 .shopId = 1,
                                 .typeId = expenseType_,
                                 .amount = amount,
                                 .note = QStringLiteral("Товарене"),
                                 .clerkId = kClerk});
    tally_.cash[1] -= amount;
    return true;
}

// Scraps one unit of a random stock row of shop 1, using the first listed serial of that model if
// it has any.
bool Workload::scrapping() {
    const QList<sales::StockRow> stock = sales::loadStock(db_, 1);
    if (stock.isEmpty()) return false;
    const sales::StockRow row = stock.at(pick(int(stock.size())));
    stockops::ScrapLine line{.modelId = row.modelId, .count = 1, .currencyId = row.currencyId};
    for (const QSqlRecord& s : stockops::serialsOf(db_, 1, row.modelId)) {
        line.serNo = s.value(QStringLiteral("SerNo")).toString();
        line.sis = s.value(QStringLiteral("Sis")).toString();
        line.num = s.value(QStringLiteral("Num")).toInt();
        line.note = s.value(QStringLiteral("Note")).toString();
        break;
    }
    const auto lock =
        patiently([&] { return store::TableWriteLock::tryAcquire(db_, QStringLiteral("Stocks")); });
    if (!lock) return false;
    stockops::postScrapping(db_, {core::Clock::today(), kClerk, {line}});
    tally_.unitsOut += 1;
    return true;
}

// Returns one unit of a random stock row in a shop that is not away to the first supplier of that
// model, with its first serial if any.
bool Workload::supplierReturn() {
    const QList<QSqlRecord> rows =
        db_.rows(QStringLiteral("select {IDshop}, {IDmodel} from {Stocks} where {IDshop} in (select {ID} "
                                "from {Shops} where {Away} = ?) "
                                "order by {IDshop}, {IDmodel}"),
                 {false});
    if (rows.isEmpty()) return false;
    const QSqlRecord row = rows.at(pick(int(rows.size())));
    const int shop = row.value(0).toInt();
    const int model = row.value(1).toInt();
    const QList<stockops::SupplierChoice> suppliers = stockops::suppliersOfModel(db_, model);
    if (suppliers.isEmpty()) return false;
    stockops::ReturnRequest req{.shopId = shop, .modelId = model, .supplierId = suppliers.first().id};
    const QList<QSqlRecord> serials = stockops::serialsOf(db_, shop, model);
    if (!serials.isEmpty()) req.serNo = serials.first().value(QStringLiteral("SerNo")).toString();
    // The supplier accounts held by another workstation are waited for; any other refusal
    // goes on to be counted.
    for (int attempt = 0;; ++attempt) {
        try {
            stockops::returnToSupplier(db_, req);
            break;
        } catch (const store::Refusal& r) {
            // Only the refusal that names the payments field, meaning the supplier accounts are
            // held elsewhere, is retried, up to 200 times with 5 ms pauses. Every other refusal,
            // and the last attempt, is rethrown so step() counts it as refused.
            if (r.field() != stockops::returntext::kPaymentsField || attempt >= 199) throw;
        }
        QThread::msleep(5);
    }
    tally_.unitsOut += 1;
    return true;
}

// A loan in one draw of three, a payment otherwise, for 1 to 40 in currency 1. A loan adds the
// amount to the tally's cash and a payment takes it away.
bool Workload::supplierPayment() {
    const QList<receipt::SupplierChoice> suppliers = receipt::activeSuppliers(db_);
    const QList<QSqlRecord> shops =
        db_.rows(QStringLiteral("select {ID} from {Shops} where {Active} = ? and {Away} = ? order by {ID}"),
                 {true, false});
    if (suppliers.isEmpty() || shops.isEmpty()) return false;
    stockops::AccountMovement m;
    m.kind = pick(3) == 0 ? stockops::AccountKind::Loan : stockops::AccountKind::Payment;
    m.supplierId = suppliers.at(pick(int(suppliers.size()))).id;
    m.currencyId = 1;
    m.amount = 1 + pick(40);
    m.note = QStringLiteral("Работна станция");
    m.shopId = shops.at(pick(int(shops.size()))).value(0).toInt();
    m.userId = kClerk;
    // The transaction panel holds the supplier accounts' lock while it is open.
    const auto lock =
        patiently([&] { return store::TableWriteLock::tryAcquire(db_, QStringLiteral("Payments")); });
    if (!lock) return false;
    stockops::postAccountMovement(db_, m);
    tally_.cash[1] += m.kind == stockops::AccountKind::Loan ? m.amount : -m.amount;
    return true;
}

// Sells one unit of a stocked model from a shop that is not away. Price3 is used only for currency
// 1 stock with a positive Price3; otherwise the price is 10.0.
bool Workload::directSale() {
    const QList<QSqlRecord> rows =
        db_.rows(QStringLiteral("select {IDshop}, {IDmodel} from {Stocks} where {Count} > 0 and {IDshop} in "
                                "(select {ID} from {Shops} where {Away} = ?) order by {IDshop}, {IDmodel}"),
                 {false});
    if (rows.isEmpty()) return false;
    const QSqlRecord row = rows.at(pick(int(rows.size())));
    const int shop = row.value(0).toInt();
    const int model = row.value(1).toInt();
    const auto stock = sales::directStockRow(db_, shop, model);
    if (!stock) return false;
    sales::DirectSaleLine line{.modelId = model,
                               .art = stock->art,
                               .marka = stock->marka,
                               .model = stock->model,
                               .amnt = 1,
                               .price = stock->currencyId == 1 && stock->price3 > 0 ? stock->price3 : 10.0};
    const QList<QSqlRecord> serials = stockops::serialsOf(db_, shop, model);
    if (!serials.isEmpty())
        line.serial = serials.at(pick(int(serials.size()))).value(QStringLiteral("SerNo")).toString();
    sales::DirectSale sale{.shopId = shop, .userId = kClerk, .date = core::Clock::today(), .lines = {line}};
    const double total = core::roundMoney(line.suma());
    sale.cashPaid = total;
    // Now and then through a leasing company, with a down payment of a fifth.
    const QList<QSqlRecord> companies =
        db_.rows(QStringLiteral("select {Id}, {LeasDog} from {creditors} order by {Id}"));
    // With creditors present, one draw in three makes it a leasing sale. Only a fifth is paid in
    // cash, so a total of 50 gives 10. If that fifth is not below the total, which happens when
    // the total is 0, the cash part is 0.
    if (!companies.isEmpty() && pick(3) == 0) {
        const QSqlRecord c = companies.at(pick(int(companies.size())));
        sale.creditorId = c.value(0).toInt();
        sale.contractUsed = c.value(1).toBool();
        if (sale.contractUsed) sale.contract = QStringLiteral("%1-%2").arg(steps_).arg(pick(1000));
        sale.cashPaid = core::roundMoney(total / 5);
        if (sale.cashPaid >= total) sale.cashPaid = 0;
    }
    const sales::DirectSaleResult r = sales::writeDirectSale(db_, sale);
    // A direct sale that was not written counts as refused and leaves the tally unchanged.
    if (!r.written) return false;
    tally_.unitsOut += 1;
    tally_.cash[1] += sale.cashPaid;
    return true;
}

} // namespace workload
