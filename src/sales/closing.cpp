/*
 * Turns a basket into posted rows. postSaleGoods checks the lines, then, inside one posting keyed
 * to the shop's books, reads the stock and serials again, writes a Sales row per line, lowers or
 * removes the stock rows and serials, and books stock value, profit and turnover per currency.
 * closeSale wraps it in its own posting with the same key and adds one cash row per currency
 * taken. The day's rates are fetched only when some line's model currency differs from the line's
 * currency. Per-currency amounts are gathered during the line loop and booked after it.
 */
#include "sales/closing.h"

#include "core/clock.h"
#include "core/formats.h"
#include "core/money.h"
#include "finance/ledgers.h"
#include "store/checks.h"
#include "store/currencies.h"
#include "store/database.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QSqlRecord>

namespace sales {

using store::Database;
using store::Where;

// Both amounts are scaled by their currency's rate, subtracted, and brought back to the model's
// currency. Example: price 30 at rate 2 and average 5 at rate 4 give (60 − 20) / 4 = 10.
double unitProfit(double price, int lineCurrency, double midPrice, int modelCurrency,
                  const store::Rates& rates) {
    // One currency needs no rates, so the rates are never read here.
    if (lineCurrency == modelCurrency) return price - midPrice;
    const double modelRate = rates.rate(modelCurrency);
    return (price * rates.rate(lineCurrency) - midPrice * modelRate) / modelRate;
}

namespace {

// One stock row as read by checkStock and then lowered line by line in postSaleGoods; a
// default-built value stands for a missing row.
struct StockState {
    int count = 0;
    double price3 = 0;
    int currencyId = 1;
};

// Refuses the sale when the stock or a serial of the basket is no longer there; reads them
// into `stock` on the way.
void checkStock(Database& db, const Sale& sale, QHash<int, StockState>& stock) {
    // The basket may list one model on several lines, so the stock is compared against the summed
    // count, not each line's count.
    QHash<int, int> wanted;
    for (const BasketLine& l : sale.lines)
        wanted[l.modelId] += l.count;
    for (const BasketLine& l : sale.lines) {
        // Each model is read and checked once, on its first line.
        if (stock.contains(l.modelId)) continue;
        // The three fields only: a sale reads a stock row per line.
        const QList<QSqlRecord> found = db.rows(
            QStringLiteral(
                "select {Count}, {Price3}, {CurrencyID} from {Stocks} where {IDmodel} = ? and {IDshop} = ?"),
            {l.modelId, sale.shopId});
        // A missing stock row reads as count 0, so any wanted count refuses it.
        const StockState s =
            found.isEmpty() ? StockState{}
                            : StockState{found.first().value(0).toInt(), found.first().value(1).toDouble(),
                                         found.first().value(2).toInt()};
        if (s.count < wanted.value(l.modelId))
            throw store::Refusal(saletext::kStockGone.arg(l.art, l.marka, l.model).arg(s.count));
        stock.insert(l.modelId, s);
    }
    // Serials already claimed by earlier lines of this basket.
    QSet<QString> serials;
    for (const BasketLine& l : sale.lines) {
        if (l.serNo.isEmpty()) continue;
        // The model and the serial are joined by a control character, so the two parts cannot run
        // together into the same key.
        const QString key = QString::number(l.modelId) + QLatin1Char('\x1f') + l.serNo;
        // A serial listed twice for one model fails on its second line without a database read, as
        // if it were gone.
        const bool there = !serials.contains(key) &&
                           db.locate(QStringLiteral("Serials"), {{QStringLiteral("IDshop"), sale.shopId},
                                                                 {QStringLiteral("IDArt"), l.modelId},
                                                                 {QStringLiteral("SerNo"), l.serNo}});
        if (!there) throw store::Refusal(saletext::kSerialGone.arg(l.serNo, l.art, l.marka, l.model));
        serials.insert(key);
    }
}

// The lines as the ledgers take them: whole units, positive prices and sums within the
// bounds of an amount, known currencies, a date in the chain's years.
void checkSale(const Sale& sale) {
    store::check::date(sale.date);
    for (const BasketLine& l : sale.lines) {
        store::check::positiveCount(l.count);
        store::check::positiveAmount(l.price, store::check::kPrice);
        store::check::positiveAmount(l.sum, store::check::kSum);
        store::check::currency(l.valId);
    }
}

} // namespace

SaleGoodsResult postSaleGoods(Database& db, const Sale& sale) {
    // The plain value checks run before the posting, so a bad line refuses before any database
    // work.
    checkSale(sale);
    return db.post(store::PostKeys{{store::HotShopBooks, sale.shopId}}, [&]() -> SaleGoodsResult {
        SaleGoodsResult out;
        QHash<int, StockState> stock;
        checkStock(db, sale, stock);
        // Filled on first use only; a sale whose every line is in its model's currency never needs
        // the day's rates, and so never fails for lack of them.
        std::optional<store::Rates> rates;
        const auto ratesOfDay = [&]() -> const store::Rates& {
            if (!rates) rates = store::requireRatesOn(db, sale.date);
            return *rates;
        };
        // The shop's stock value and the day's profit move once per currency, with the
        // totals of the lines.
        finance::CurrencyTotals totals, stockValue;
        QMap<int, double> profits; // a profit of 0 still makes the day's row
        for (const BasketLine& l : sale.lines) {
            store::Values row{
                {QStringLiteral("clientID"), l.idClient > 0 ? QVariant(l.idClient) : QVariant()},
                {QStringLiteral("IdLclient"), l.idLClient > 0 ? QVariant(l.idLClient) : QVariant()},
                {QStringLiteral("IDModel"), l.modelId},
                {QStringLiteral("Price"), l.price},
                {QStringLiteral("ValuteID"), l.valId},
                {QStringLiteral("count"), l.count},
                {QStringLiteral("Sum"), l.sum},
                {QStringLiteral("memo"), l.memo},
                {QStringLiteral("SerNo"), l.serNo},
                {QStringLiteral("Sis"), l.sis},
                {QStringLiteral("Num"), l.num != 0 ? QVariant(l.num) : QVariant()},
                {QStringLiteral("Note"), l.note},
                {QStringLiteral("ShopID"), sale.shopId},
                {QStringLiteral("UserID"), sale.userId},
                {QStringLiteral("Data"), sale.date},
                {QStringLiteral("Payed"), true}};
            // Only leasing sales carry the creditor columns; a cash sale leaves them out of the
            // row entirely.
            if (sale.creditorId > 0)
                row << std::pair{QStringLiteral("IdCreditor"), QVariant(sale.creditorId)}
                    << std::pair{QStringLiteral("LeasDog"), QVariant(sale.leasDog)};
            db.insert(QStringLiteral("Sales"), row);

            // checkStock inserted every model of the basket, so this finds the row read earlier,
            // and its count goes down across lines of one model.
            StockState& s = stock[l.modelId];
            // The stock value falls by the stock row's own price and currency, not the sale price.
            // Example: 3 units at a stock price of 12 subtract 36 in that row's currency.
            stockValue.add(s.currencyId, -s.price3 * l.count);
            s.count -= l.count;
            const Where stockRow =
                Where::eq({{QStringLiteral("IDmodel"), l.modelId}, {QStringLiteral("IDshop"), sale.shopId}});
            db.update(QStringLiteral("Stocks"),
                      {{QStringLiteral("Count"), s.count}, {QStringLiteral("LastSale"), sale.date}},
                      stockRow);
            // checkStock guaranteed count ≥ the summed wanted count, so the count ends at 0 or
            // above; a row reaching 0 is deleted rather than kept empty.
            if (s.count == 0) db.remove(QStringLiteral("Stocks"), stockRow);

            if (!l.serNo.isEmpty())
                db.removeOne(QStringLiteral("Serials"), Where::eq({{QStringLiteral("IDArt"), l.modelId},
                                                                   {QStringLiteral("IDshop"), sale.shopId},
                                                                   {QStringLiteral("SerNo"), l.serNo}}));

            // The profit in the model's currency (the line's when the model names none).
            const QList<QSqlRecord> model = db.rows(
                QStringLiteral("select {MidPrice}, {ValID} from {Model} where {IDmodel} = ?"), {l.modelId});
            const double midPrice = model.isEmpty() ? 0.0 : model.first().value(0).toDouble();
            int modelCurrency = model.isEmpty() ? 0 : model.first().value(1).toInt();
            // A model row that is missing, or whose currency core::isCurrencyId rejects, books its
            // profit in the line's currency.
            if (!core::isCurrencyId(modelCurrency)) modelCurrency = l.valId;
            const double profit = modelCurrency == l.valId
                                      ? l.price - midPrice
                                      : unitProfit(l.price, l.valId, midPrice, modelCurrency, ratesOfDay());
            // Profits are summed per currency across all lines before being booked.
            profits[modelCurrency] += profit * l.count;

            totals.add(l.valId, l.sum);
        }

        // Only currencies with a non-zero change in stock value are written.
        for (const int c : stockValue.nonZero())
            finance::moveStockValue(db, sale.shopId, c, stockValue.value(c));
        for (auto p = profits.cbegin(); p != profits.cend(); ++p)
            finance::addProfit(db, sale.shopId, p.key(), sale.date, p.value());

        // The day's turnover: every active currency (its row made when missing), and a
        // currency no longer active when the sale took an amount in it.
        QList<int> currencies;
        for (const store::CurrencyInfo& c : store::activeCurrencies(db))
            currencies << c.id;
        for (const int c : totals.nonZero())
            if (!currencies.contains(c)) currencies << c;
        // The currencies are sorted so turnover rows are always written in ascending currency
        // order.
        std::sort(currencies.begin(), currencies.end());
        for (const int c : currencies)
            finance::addTurnover(db, sale.shopId, c, sale.date, totals.value(c));
        out.totals = totals.sums();
        return out;
    });
}

ClosingResult closeSale(Database& db, const Sale& sale) {
    // An empty basket returns an empty result without opening a posting.
    if (sale.lines.isEmpty()) return {};
    // Every sale of the shop writes its stock value and the day's turnover and profit.
    return db.post(store::PostKeys{{store::HotShopBooks, sale.shopId}}, [&]() -> ClosingResult {
        ClosingResult out;
        // Runs inside this posting; a refusal thrown there leaves the whole closing unwritten.
        const SaleGoodsResult goods = postSaleGoods(db, sale);
        finance::CurrencyTotals totals;
        // Copies the non-zero per-currency sums into a CurrencyTotals so they can be walked with
        // nonZero().
        for (int c : core::currencyIds())
            if (goods.totals[c] != 0) totals.add(c, goods.totals[c]);

        // The cash: one row per currency taken, dated now, naming the sale date.
        const QDateTime now = core::Clock::now();
        const QString note = finance::cashNote(saletext::kCashNotePrefix, core::fmt::date(sale.date));
        for (const int c : totals.nonZero()) {
            const double amount = core::roundMoney(totals.value(c));
            out.taken.set(c, amount);
            // The rounded amount is reported in taken even when it is 0 or below, but only a
            // positive amount writes a cash row.
            if (amount <= 0) continue;
            finance::appendCash(db, {.shopId = sale.shopId,
                                     .currencyId = c,
                                     .side = finance::CashSide::In,
                                     .amount = amount,
                                     .note = note,
                                     .userId = sale.userId,
                                     .at = now});
        }
        return out;
    });
}

} // namespace sales
