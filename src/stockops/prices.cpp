/*
 * Validates and writes selling prices of stock rows. changeStockPrices handles one row: it refuses
 * bad prices first, then inside one db.post call reads the old row, writes the new prices and the
 * model's last retail price, and moves the stock value between currency columns. The revision runs
 * in steps: loadRevision builds rows from stockOfShop, startChange and convertPrices prepare a
 * row's new prices, finishChange completes them, and saveRevision checks every changed row before
 * writing any inside one posting.
 */
#include "stockops/prices.h"

#include "core/money.h"
#include "finance/ledgers.h"
#include "stockops/browse.h"
#include "store/checks.h"
#include "store/database.h"

namespace stockops {

using store::Database;
using store::Where;

namespace pricetext {
QString missingStockRowText(int modelId, int shopId) {
    return QStringLiteral("Error: idModel=%1 and idShop=%2not found!").arg(modelId).arg(shopId);
}
} // namespace pricetext

namespace {

// A stock row is identified by the pair of model and shop.
Where stockKey(int shopId, int modelId) {
    return Where::eq({{QStringLiteral("IDmodel"), modelId}, {QStringLiteral("IDshop"), shopId}});
}

store::Values priceValues(const Prices& p) {
    return {{QStringLiteral("Price1"), p.price1},
            {QStringLiteral("Price2"), p.price2},
            {QStringLiteral("Price3"), p.price3},
            {QStringLiteral("CurrencyID"), p.currencyId}};
}

void setLastPrice(Database& db, int modelId, const Prices& p) {
    // The update's row count is not looked at, so an unknown model changes nothing and raises
    // nothing.
    db.update(QStringLiteral("Model"),
              {{QStringLiteral("LastPrice"), p.price3}, {QStringLiteral("LpID"), p.currencyId}},
              Where::eq({{QStringLiteral("IDmodel"), modelId}}));
}

// Prices a stock row may take: finite, not negative, within the bounds of an amount, in a
// known currency. The retail price's own rule (above 0) is the caller's.
void checkPrices(const Prices& p) {
    store::check::currency(p.currencyId);
    for (const double price : {p.price1, p.price2, p.price3})
        store::check::amountNotNegative(price, store::check::kPrice);
}

QString modelText(const RevisionRow& r) {
    return r.art + QLatin1Char(' ') + r.marka + QLatin1Char(' ') + r.model;
}

// A changed row's new prices, refused with the model's name. A retail price of 0 passes only
// when it is the row's own unchanged price (a delivery line may carry only its first
// price): the revision writes what the clerk set and lets the other prices change.
void checkRevisionRow(const RevisionRow& r) {
    // Only called for changed rows, so next always holds a value here.
    const Prices& next = *r.next;
    // The current price is rounded first: a current 0.004 counts as 0, so a new 0 passes; with a
    // current 5, a new 0 is refused.
    const bool unchangedZero = next.price3 == 0 && core::roundMoney(r.current.price3) == 0;
    if (next.price3 <= 0 && !unchangedZero)
        throw store::Refusal(pricetext::kZeroPrice + QLatin1Char('\r') + modelText(r));
    try {
        checkPrices(next);
    } catch (const store::Refusal& refused) {
        // Only the text of the inner refusal is carried over, with the model's name appended after
        // a carriage return.
        throw store::Refusal(refused.text() + QLatin1Char('\r') + modelText(r));
    }
}

} // namespace

std::optional<StockRow> stockRow(Database& db, int shopId, int modelId) {
    // No matching row gives std::nullopt rather than a zeroed StockRow.
    const auto r = db.first(QStringLiteral("Stocks"), stockKey(shopId, modelId));
    if (!r) return std::nullopt;
    return StockRow{shopId, modelId, r->value(QStringLiteral("Count")).toInt(),
                    Prices{r->value(QStringLiteral("Price1")).toDouble(),
                           r->value(QStringLiteral("Price2")).toDouble(),
                           r->value(QStringLiteral("Price3")).toDouble(),
                           r->value(QStringLiteral("CurrencyID")).toInt()}};
}

void changeStockPrices(Database& db, int shopId, int modelId, const Prices& prices) {
    // Written as a negation so a NaN retail price is refused too.
    if (!(prices.price3 > 0)) throw store::Refusal(pricetext::kZeroPrice, pricetext::kPriceField);
    checkPrices(prices);
    db.post([&] {
        // Read inside the posting so the count and prices moved out are the ones this update
        // replaces.
        const auto old = stockRow(db, shopId, modelId);
        if (!old)
            throw store::Refusal(pricetext::missingStockRowText(modelId, shopId), pricetext::kStockRowField);
        db.update(QStringLiteral("Stocks"), priceValues(prices), stockKey(shopId, modelId));
        setLastPrice(db, modelId, prices);
        // An old row without a valid currency had no value booked to move out.
        if (core::isCurrencyId(old->prices.currencyId))
            finance::moveStockValue(db, shopId, old->prices.currencyId, -old->prices.price3 * old->count);
        // Example: 5 pieces at an old 12 in currency A moved to 15 in currency B take 60 out of
        // A's column and put 75 into B's.
        finance::moveStockValue(db, shopId, prices.currencyId, old->count * prices.price3);
    });
}

// ------------------------------------------------------------------ the revision

QList<RevisionRow> loadRevision(Database& db, int shopId, const std::function<void(int done)>& progress) {
    QList<RevisionRow> out;
    for (const QSqlRecord& r : stockOfShop(db, shopId)) {
        RevisionRow row;
        row.modelId = r.value(QStringLiteral("IDmodel")).toInt();
        row.current = Prices{
            r.value(QStringLiteral("Price1")).toDouble(), r.value(QStringLiteral("Price2")).toDouble(),
            r.value(QStringLiteral("Price3")).toDouble(), r.value(QStringLiteral("CurrencyID")).toInt()};
        row.barkod = r.value(QStringLiteral("Barkod")).toString();
        row.art = r.value(QStringLiteral("Art")).toString();
        row.marka = r.value(QStringLiteral("Marka")).toString();
        row.model = r.value(QStringLiteral("Model")).toString();
        row.info = r.value(QStringLiteral("Note")).toString();
        out << row;
        // Reports the running count after each row, e.g. 1, 2, 3 for a shop with three stock rows.
        if (progress) progress(int(out.size()));
    }
    return out;
}

Prices startChange(const RevisionRow& row) {
    const Prices& c = row.current;
    return Prices{core::roundMoney(c.price1), core::roundMoney(c.price2), core::roundMoney(c.price3),
                  c.currencyId};
}

std::optional<Prices> convertPrices(const Prices& p, int toCurrency,
                                    const std::optional<store::Rates>& rates) {
    // Same currency returns the prices as they are, without rounding, and needs no rates.
    if (toCurrency == p.currencyId) return p;
    if (!rates) return std::nullopt;
    double from = 0, to = 0;
    try {
        from = rates->rate(p.currencyId);
        to = rates->rate(toCurrency);
    } catch (const store::Refusal&) {
        return std::nullopt; // an unknown currency, or a rate missing, 0 or not a number
    }
    // The negated comparison also rejects NaN rates, not only zero and negative ones.
    if (!(from > 0) || !(to > 0)) return std::nullopt;
    // Example: 10.00 at a from-rate 2 to a to-rate 1.5 gives 13.333…, rounded to 13.33.
    const auto conv = [&](double x) { return core::roundMoney(x * from / to); };
    return Prices{conv(p.price1), conv(p.price2), conv(p.price3), toCurrency};
}

ChangeCheck finishChange(const RevisionRow& row, Prices& next) {
    if (next.price3 < 0) return ChangeCheck::NegativePrice;
    // Example: a dialog left at 0 with a current retail price of 12 returns Ok with price3 set to
    // 12.
    if (next.price3 == 0) next.price3 = row.current.price3;
    return ChangeCheck::Ok;
}

RevisionSaved saveRevision(Database& db, int shopId, const QList<RevisionRow>& rows,
                           const std::function<void(int done)>& progress) {
    // Every changed row is checked before the posting starts, so one bad row refuses the whole
    // save before anything is written.
    for (const RevisionRow& r : rows) {
        if (!r.changed()) continue;
        checkRevisionRow(r);
    }
    return db.post([&] {
        RevisionSaved saved;
        for (const RevisionRow& r : rows) {
            if (!r.changed()) continue;
            // An update touching no row means the stock row disappeared since loading; the model
            // is listed instead of counted.
            if (db.update(QStringLiteral("Stocks"), priceValues(*r.next), stockKey(shopId, r.modelId)) > 0)
                ++saved.written;
            else
                saved.missingModels << r.modelId;
            // The model's last price is written even when its stock row was missing.
            setLastPrice(db, r.modelId, *r.next);
            // Written and missing rows both count, so the total grows by one per changed row.
            if (progress) progress(saved.written + int(saved.missingModels.size()));
        }
        return saved;
    });
}

} // namespace stockops
