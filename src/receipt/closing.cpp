/*
 * Posts a delivery's closing as one database posting and supplies the helpers around it.
 * takeClosingLocks takes the stock table's write lock and then the supplier payments' lock, and
 * ClosingLocks releases them in reverse order. closeDelivery first validates the list and refuses
 * any serial already in stock. For each line it then recomputes the model's weighted average price
 * through averagePrice, raises or creates the shop's stock row, writes the Dostavka row, moves the
 * stock value, optionally builds an invoice line and writes the serial history. After the lines it
 * writes the supplier's account and cash rows per currency and adds the serials to stock; the
 * delivery date's rates are read at most once, and only when a conversion needs them.
 */
#include "receipt/closing.h"

#include "core/formats.h"
#include "core/money.h"
#include "store/database.h"
#include "store/locks.h"
#include "store/rates.h"

#include <QSqlRecord>

namespace receipt {

using store::Database;
using store::Where;

ClosingLocks::~ClosingLocks() {
    // The payments' lock goes first: the reverse of taking them.
    payments.reset();
    stocks.reset();
}

// Always returns an object, and the caller decides by `refusal`. The stock lock is tried first; if
// it is busy, nothing is held and the stock message is set.
std::unique_ptr<ClosingLocks> takeClosingLocks(Database& db) {
    auto locks = std::make_unique<ClosingLocks>();
    locks->stocks = store::TableWriteLock::tryAcquire(db, QStringLiteral("Stocks"));
    if (!locks->stocks) {
        locks->refusal = closetext::kStocksLocked;
        return locks;
    }
    locks->payments = store::TableWriteLock::tryAcquire(db, QStringLiteral("Payments"));
    if (!locks->payments) {
        // The stock lock already taken is dropped here, so a refusal for the payments lock also
        // leaves neither lock held.
        locks->stocks.reset();
        locks->refusal = closetext::kPaymentsLocked;
    }
    return locks;
}

// Worked example with one currency: an average of 10 over 5 units in stock, and 5 units arriving
// at 12, gives (10*5 + 12*5) / 10 = 11. The result is always in the delivery's currency.
AveragePrice averagePrice(const QVariant& average, const QVariant& averageCurrency, double stockTotal,
                          double price, int currency, int count,
                          const std::function<std::optional<double>(int)>& rateOf) {
    const double held = average.toDouble();
    const int heldCurrency = averageCurrency.toInt();
    // A model without an average or its currency yet starts from this delivery's price, and
    // so does a model without stock to weigh (or a negative stock the delivery just evens).
    if (average.isNull() || held == 0 || !core::isCurrencyId(heldCurrency) || stockTotal == 0 ||
        stockTotal + count == 0)
        return {price, currency, std::nullopt};
    double mid = held;
    if (heldCurrency != currency) {
        const std::optional<double> from = rateOf(heldCurrency);
        // The held currency's rate is asked first, so when both rates are missing, that currency
        // is the one reported. The price and currency are zero then, and the caller refuses before
        // using them.
        if (!from) return {0, 0, heldCurrency};
        const std::optional<double> to = rateOf(currency);
        if (!to) return {0, 0, currency};
        // Both rates are relative to the home currency: an average of 10 held at rate 2, converted
        // into a currency at rate 4, becomes 10*2/4 = 5.
        mid = mid * *from / *to;
    }
    // With a held average of 5 over 10 units and 10 arriving at 8: (5*10 + 8*10) / 20 = 6.5.
    return {(mid * stockTotal + price * count) / (count + stockTotal), currency, std::nullopt};
}

namespace {

// The first of the serials that is in stock for its model already, read in a few queries.
std::optional<SerialRow> serialInStock(Database& db, const QList<SerialRow>& serials) {
    // Keeps each in-list at no more than 400 parameters: 900 serials take three queries, of 400,
    // 400 and 100.
    constexpr int kChunk = 400;
    for (qsizetype from = 0; from < serials.size(); from += kChunk) {
        const QList<SerialRow> part = serials.mid(from, kChunk);
        QStringList marks;
        QVariantList params;
        for (const SerialRow& s : part) {
            marks << QStringLiteral("?");
            params << s.serNo;
        }
        QSet<QString> found;
        // The query matches by serial number alone. Serials keeps the model id in its IDArt column
        // (the insert at the end of closeDelivery writes it there), so the "model|serial" keys
        // count a serial only when it is held for the same model.
        for (const QVariantList& r :
             db.valueRows(QStringLiteral("select {IDArt}, {SerNo} from {Serials} where {SerNo} in (%1)")
                              .arg(marks.join(',')),
                          params)
                 .rows)
            found.insert(r.at(0).toString() + QLatin1Char('|') + r.at(1).toString());
        // Chunks are read in list order and each chunk is scanned in order, so the result is the
        // first taken serial of the whole list.
        for (const SerialRow& s : part)
            if (found.contains(QString::number(s.modelId) + QLatin1Char('|') + s.serNo)) return s;
    }
    return std::nullopt;
}

// A refusal found half-way: thrown out of the posting so that its writes are undone.
[[noreturn]] void refuse(const QString& message) {
    throw store::Refusal(message);
}

} // namespace

ClosingResult closeDelivery(Database& db, const ClosingInput& in, const std::function<void(int)>& progress) {
    const DeliveryHeader& h = in.header;
    // An initial loading is not a purchase: its rows get no supplier, no totals and no account or
    // cash rows, and payNow and invoice are forced off.
    const bool purchase = !h.initSklad;
    const bool payNow = purchase && in.payNow;
    const bool invoice = purchase && in.invoice;
    // Every closing into the shop moves its stock value.
    return db.post(store::PostKeys{{store::HotShopBooks, h.shopId}}, [&] {
        // The shop and the supplier must still be there when the rows are written.
        checkDelivery(db, h, in.list, in.withSerials);
        ClosingResult result;
        // Reporting 0 before any line lets the caller restart its count each time the store runs
        // this body anew.
        if (progress) progress(0);
        // The rates of the delivery date, read once and only when a conversion needs one.
        std::optional<std::optional<store::Rates>> rates;
        const auto rateOf = [&](int c) -> std::optional<double> {
            if (c == core::kHomeCurrency) return 1.0;
            if (!rates) rates = store::ratesOn(db, h.date);
            if (!*rates || !core::isCurrencyId(c)) return std::nullopt;
            const double r = (**rates).byCurrency[c];
            // A stored rate of zero counts as missing, which also keeps the conversions from
            // dividing by zero.
            if (r == 0) return std::nullopt;
            return r;
        };
        const auto noRate = [&](int c) {
            refuse(closetext::kNoRate.arg(core::currencyCode(c), core::fmt::date(h.date)));
        };

        // A serial of the list that reached the stock of its model meanwhile (another
        // workstation's delivery or serial window) would be there twice.
        if (in.withSerials)
            if (const std::optional<SerialRow> taken = serialInStock(db, in.list.serials())) {
                // The line only supplies the brand and model for the message; without it the
                // message names the serial alone.
                const std::optional<DeliveryLine> l = in.list.line(taken->modelId);
                refuse(closetext::kSerialTaken.arg(taken->serNo,
                                                   l ? l->marka + QLatin1Char(' ') + l->model : QString()));
            }

        int done = 0;
        for (const DeliveryLine& l : in.list.lines()) {
            const QList<SerialRow> serials =
                in.withSerials ? in.list.serialsOf(l.modelId) : QList<SerialRow>();
            const auto model = db.locate(QStringLiteral("Model"), {{QStringLiteral("IDmodel"), l.modelId}});
            if (!model)
                refuse(closetext::kNoModel.arg(l.artikul + QLatin1Char(' ') + l.marka + QLatin1Char(' ') +
                                               l.model));

            // The weighted average delivery price over the stock of all shops.
            const double stockTotal =
                db.aggregate(QStringLiteral("sum"), QStringLiteral("Stocks"), QStringLiteral("Count"),
                             Where::eq({{QStringLiteral("IDmodel"), l.modelId}}))
                    .toDouble();
            const AveragePrice avg =
                averagePrice(model->value(QStringLiteral("MidPrice")), model->value(QStringLiteral("ValID")),
                             stockTotal, l.price, l.valId, l.count, rateOf);
            // Refuses before anything is written for this line, so the model is never given the
            // zero price of a failed conversion.
            if (avg.missingRate) noRate(*avg.missingRate);
            db.update(QStringLiteral("Model"),
                      {{QStringLiteral("MidPrice"), avg.midPrice}, {QStringLiteral("ValID"), avg.currency}},
                      Where::eq({{QStringLiteral("IDmodel"), l.modelId}}));
            // Totals are kept per delivery currency, from the line's sum and not from price times
            // count.
            if (purchase) result.totals.add(l.valId, l.sum);

            // The shop's stock row: raised, its selling prices and their currency the line's.
            const Where stockRow =
                Where::eq({{QStringLiteral("IDmodel"), l.modelId}, {QStringLiteral("IDshop"), h.shopId}});
            // An existing row keeps its count plus the delivery and takes the line's three prices
            // and selling currency; otherwise a new row starts at the line's count.
            if (const auto stock = db.first(QStringLiteral("Stocks"), stockRow)) {
                db.update(QStringLiteral("Stocks"),
                          {{QStringLiteral("Price1"), l.price1},
                           {QStringLiteral("Price2"), l.price2},
                           {QStringLiteral("Price3"), l.price3},
                           {QStringLiteral("Count"), stock->value(QStringLiteral("Count")).toInt() + l.count},
                           {QStringLiteral("CurrencyID"), l.valIdDr}},
                          stockRow);
            } else {
                db.insert(QStringLiteral("Stocks"), {{QStringLiteral("Price1"), l.price1},
                                                     {QStringLiteral("Price2"), l.price2},
                                                     {QStringLiteral("Price3"), l.price3},
                                                     {QStringLiteral("Count"), l.count},
                                                     {QStringLiteral("CurrencyID"), l.valIdDr},
                                                     {QStringLiteral("IDmodel"), l.modelId},
                                                     {QStringLiteral("IDshop"), h.shopId}});
            }

            // The insert returns the new row's No, which links the serial history rows below; a
            // supplier is recorded only for a purchase.
            const int no =
                db.insert(QStringLiteral("Dostavka"),
                          {{QStringLiteral("DostID"), purchase ? QVariant(h.supplierId) : QVariant()},
                           {QStringLiteral("UserID"), in.userId},
                           {QStringLiteral("IDmodel"), l.modelId},
                           {QStringLiteral("Price"), l.price},
                           {QStringLiteral("ValuteID"), l.valId},
                           {QStringLiteral("count"), l.count},
                           {QStringLiteral("Data"), h.date},
                           {QStringLiteral("ShopID"), h.shopId},
                           {QStringLiteral("Payed"), payNow}})
                    .toInt();
            result.deliveryRows << no;

            // The stock value moves by the retail price in the selling currency: price3 5.00 with
            // count 4 moves 20.00 in valIdDr.
            finance::moveStockValue(db, h.shopId, l.valIdDr, l.price3 * l.count);

            if (invoice) {
                // The invoice line is priced in the home currency: a price of 10 at rate 2 gives
                // 20, and the home currency's own rate is 1.
                const std::optional<double> rate = rateOf(l.valId);
                if (!rate) noRate(l.valId);
                result.invoiceLines << deliveryInvoiceLine(model->value(QStringLiteral("IDart")).toInt(),
                                                           l.artikul, l.marka + QLatin1Char(' ') + l.model,
                                                           l.price * *rate, l.count);
            }

            // Empty text fields and a zero number are stored as NULL rather than as empty or zero
            // values.
            for (const SerialRow& s : serials)
                db.insert(QStringLiteral("HistSerials"),
                          {{QStringLiteral("NoDost"), no},
                           {QStringLiteral("IDmodel"), l.modelId},
                           {QStringLiteral("SerNo"), s.serNo},
                           {QStringLiteral("Sis"), s.sis.isEmpty() ? QVariant() : QVariant(s.sis)},
                           {QStringLiteral("Num"), s.num == 0 ? QVariant() : QVariant(s.num)},
                           {QStringLiteral("Note"), s.note.isEmpty() ? QVariant() : QVariant(s.note)}});
            if (progress) progress(++done);
        }

        // The supplier's account per currency: the goods taken, and paid at once when so.
        if (purchase) {
            // The supplier's current name is read once for the cash notes; when it is empty, the
            // name carried by the header is used.
            const QString supplier =
                db.scalar(QStringLiteral("select {Name} from {Delivers} where {ID} = ?"), {h.supplierId})
                    .toString();
            for (const int c : result.totals.nonZero()) {
                const double t = core::roundMoney(result.totals.value(c));
                // A currency whose total rounds to zero gets no account or cash rows.
                if (t == 0) continue;
                finance::appendAccount(db, {.supplierId = h.supplierId,
                                            .currencyId = c,
                                            .taken = t,
                                            .date = h.date,
                                            .note = closetext::kFromDelivery});
                // Paying at once adds a paid row that offsets the taken row, plus a cash payout of
                // the same amount from the shop.
                if (!payNow) continue;
                finance::appendAccount(db, {.supplierId = h.supplierId,
                                            .currencyId = c,
                                            .paid = t,
                                            .date = h.date,
                                            .note = closetext::kPayment});
                finance::appendCash(
                    db, {.shopId = h.shopId,
                         .currencyId = c,
                         .side = finance::CashSide::Out,
                         .amount = t,
                         .note = finance::cashNote(closetext::kCashNote,
                                                   supplier.isEmpty() ? h.supplierName : supplier),
                         .userId = in.userId});
            }
        }

        // The received serials join the shop's stock.
        if (in.withSerials)
            for (const SerialRow& s : in.list.serials())
                db.insert(QStringLiteral("Serials"), {{QStringLiteral("IDshop"), h.shopId},
                                                      {QStringLiteral("IDArt"), s.modelId},
                                                      {QStringLiteral("SerNo"), s.serNo}});
        return result;
    });
}

} // namespace receipt
