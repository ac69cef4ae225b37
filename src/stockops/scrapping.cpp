/*
 * Supports scrapping goods from the shop kScrapShop: remainingCount and checkScrapCount limit how
 * many pieces the lines may take, and lossPerUnit values a piece against the model's average
 * price. postScrapping books all lines inside one db.post call keyed on that shop. Each line is
 * inserted as a Sales row at price 0, then the stock row is re-read and checked, its value moved
 * out, the pieces and any serial taken from stock, and the loss added as negative profit in the
 * model's currency.
 */
#include "stockops/scrapping.h"

#include "core/money.h"
#include "finance/ledgers.h"
#include "stockops/prices.h"
#include "stockops/stockrows.h"
#include "store/database.h"

namespace stockops {

int remainingCount(int stockCount, const QList<ScrapLine>& lines, int modelId) {
    // Example: stock 10 with lines of 3 and 4 pieces for this model leaves 3; lines of other
    // models are ignored.
    int left = stockCount;
    for (const ScrapLine& l : lines)
        if (l.modelId == modelId) left -= l.count;
    return left;
}

LineCheck checkScrapCount(int count, int remaining) {
    // Tested before the sign: remaining 0 and count 1 gives TooMany, while count 0 falls through
    // to NotPositive.
    if (count > remaining) return LineCheck::TooMany;
    if (count <= 0) return LineCheck::NotPositive;
    return LineCheck::Ok;
}

std::optional<double> lossPerUnit(double price, int lineCurrency, double midPrice, int modelCurrency,
                                  const std::optional<store::Rates>& rates) {
    // A zero price needs no conversion, so it returns −midPrice even without rates; e.g. midPrice
    // 8 gives −8.
    if (lineCurrency == modelCurrency || price == 0) return price - midPrice;
    if (!rates) return std::nullopt;
    try {
        const double from = rates->rate(lineCurrency), to = rates->rate(modelCurrency);
        if (!(from > 0) || !(to > 0)) return std::nullopt;
        // Example: price 10 at from-rate 2, to-rate 1, midPrice 15 gives 10·2/1 − 15 = 5.
        return price * from / to - midPrice;
    } catch (const store::Refusal&) {
        return std::nullopt; // an unknown currency, or a rate missing or not a number
    }
}

void postScrapping(store::Database& db, const ScrapRequest& q,
                   const std::function<void(int done)>& progress) {
    db.post(store::PostKeys{{store::HotShopBooks, kScrapShop}}, [&] {
        int done = 0;
        for (const ScrapLine& l : q.lines) {
            // Empty text fields and a zero Num are stored as null rather than as empty values.
            db.insert(QStringLiteral("Sales"),
                      {{QStringLiteral("IDModel"), l.modelId},
                       {QStringLiteral("Price"), 0.0},
                       {QStringLiteral("ValuteID"), l.currencyId},
                       {QStringLiteral("count"), l.count},
                       {QStringLiteral("memo"), scraptext::kMemo},
                       {QStringLiteral("SerNo"), l.serNo.isEmpty() ? QVariant() : l.serNo},
                       {QStringLiteral("Sis"), l.sis.isEmpty() ? QVariant() : l.sis},
                       {QStringLiteral("Num"), l.num ? QVariant(l.num) : QVariant()},
                       {QStringLiteral("Note"), l.note.isEmpty() ? QVariant() : l.note},
                       {QStringLiteral("ShopID"), kScrapShop},
                       {QStringLiteral("UserID"), q.userId},
                       {QStringLiteral("Data"), q.date},
                       {QStringLiteral("Payed"), false}});
            const auto stock = stockRow(db, kScrapShop, l.modelId);
            // The stock row is read inside the posting, so a count lowered since the lines were
            // checked refuses the whole scrapping.
            if (!stock || stock->count < l.count) throw store::Refusal(scraptext::kStockChanged);
            if (core::isCurrencyId(stock->prices.currencyId))
                finance::moveStockValue(db, kScrapShop, stock->prices.currencyId,
                                        -stock->prices.price3 * l.count);
            takeFromStock(db, kScrapShop, l.modelId, l.count, q.date);
            // A line with a serial number refuses the scrapping when that serial cannot be removed
            // from the shop's serials.
            if (!l.serNo.isEmpty() && !removeSerial(db, kScrapShop, l.modelId, l.serNo))
                throw store::Refusal(scraptext::kStockChanged);

            // The average delivery value lost, in the model's currency (leva when it has none).
            const auto model = db.locate(QStringLiteral("Model"), {{QStringLiteral("IDmodel"), l.modelId}});
            const double midPrice = model ? model->value(QStringLiteral("MidPrice")).toDouble() : 0.0;
            // A missing model or an invalid currency falls back to the home currency, and a
            // missing model values the loss at midPrice 0.
            int modelCurrency = model ? model->value(QStringLiteral("ValID")).toInt() : 0;
            if (!core::isCurrencyId(modelCurrency)) modelCurrency = core::kHomeCurrency;
            // Price 0 always takes lossPerUnit's first branch, so the optional always holds a
            // value; e.g. midPrice 8 and 3 pieces book −24 as profit.
            const double loss = *lossPerUnit(0.0, l.currencyId, midPrice, modelCurrency, std::nullopt);
            finance::addProfit(db, kScrapShop, modelCurrency, q.date, loss * l.count);
            if (progress) progress(++done);
        }
    });
}

} // namespace stockops
