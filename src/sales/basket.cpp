/*
 * Reads a shop's stock rows and serials into plain lists, derives unit prices, conversions,
 * discounts and line sums rounded to the cent, and checks a line before it enters the basket.
 * Basket keeps the sale lines in entry order, and remaining() subtracts every line of a model from
 * its stock count, so a model entered over several lines is limited as a whole. SerialList shrinks
 * through take() when a line uses a serial, and the serial that Basket::removeAt() hands back is
 * meant for putBack(). totalsByCurrency() sums the lines per currency for the receipt.
 */
#include "sales/basket.h"

#include "core/money.h"
#include "store/checks.h"
#include "store/database.h"

#include <QSqlRecord>

namespace sales {

using store::Database;

QList<StockRow> loadStock(Database& db, int shopId) {
    QList<StockRow> out;
    // The loop reads the columns by position, so the select list and the indexes below must change
    // together. The left joins keep stock rows whose model is gone, and their names come back as
    // empty strings.
    const auto read = db.valueRows(
        QStringLiteral(
            "select s.{IDmodel}, s.{Count}, s.{Price1}, s.{Price2}, s.{Price3}, s.{CurrencyID}, "
            "a.{Artikul}, k.{Marka}, m.{Model}, m.{Note}, m.{Barkod} "
            "from {Stocks} s left join {Model} m on m.{IDmodel} = s.{IDmodel} "
            "left join {Art} a on a.{IDart} = m.{IDart} left join {Marka} k on k.{IDmarka} = m.{IDmarka} "
            "where s.{IDshop} = ? order by s.{Id}"),
        {shopId});
    for (const QVariantList& r : read.rows) {
        StockRow s;
        s.modelId = r.at(0).toInt();
        s.count = r.at(1).toInt();
        s.price1 = r.at(2).toDouble();
        s.price2 = r.at(3).toDouble();
        s.price3 = r.at(4).toDouble();
        s.currencyId = r.at(5).toInt();
        s.art = r.at(6).toString();
        s.marka = r.at(7).toString();
        s.model = r.at(8).toString();
        s.info = r.at(9).toString();
        s.barkod = r.at(10).toString();
        out << s;
    }
    return out;
}

QList<SerialEntry> loadSerials(Database& db, int shopId) {
    QList<SerialEntry> out;
    // Ordered by model and then serial, so of() gives each model's serials sorted by number.
    const auto read =
        db.valueRows(QStringLiteral("select {IDArt}, {SerNo}, {Sis}, {Num}, {Note} from {Serials} "
                                    "where {IDshop} = ? order by {IDArt}, {SerNo}"),
                     {shopId});
    for (const QVariantList& r : read.rows)
        out << SerialEntry{r.at(0).toInt(), r.at(1).toString(), r.at(2).toString(), r.at(3).toInt(),
                           r.at(4).toString()};
    return out;
}

bool hasModels(Database& db) {
    return db.scalar(QStringLiteral("select count(*) from {Model}")).toInt() > 0;
}

// The texts follow the PriceColumn values 0, 1, 2, so a chooser index maps to the enum by
// position.
QStringList priceColumnTexts() {
    return {QStringLiteral("Крайна цена, лв."), QStringLiteral("Валутна/едрова цена 2"),
            QStringLiteral("Валутна/едрова цена 1")};
}

UnitPrice priceFor(const StockRow& stock, PriceColumn column) {
    switch (column) {
    // Retail is always priced in the home currency from price3, whatever the stock row's currency;
    // the other two columns keep the row's currency.
    case PriceColumn::Retail:
        return {core::roundMoney(stock.price3), core::kHomeCurrency};
    case PriceColumn::Price2:
        return {core::roundMoney(stock.price2), stock.currencyId};
    case PriceColumn::Price1:
        return {core::roundMoney(stock.price1), stock.currencyId};
    }
    // Reached only for a value outside the enum; it gives a zero price in currency 1.
    return {};
}

double convertPrice(double price, const store::Rates& rates, int fromCurrency, int toCurrency) {
    // The same currency needs no rate, but the result is still rounded.
    if (fromCurrency == toCurrency) return core::roundMoney(price);
    // Example: 10.00 in a currency at rate 2, moved into one at rate 1, gives 10 × 2 / 1 = 20.00.
    return core::roundMoney(price * rates.rate(fromCurrency) / rates.rate(toCurrency));
}

double discounted(double price, double percent) {
    // Example: 10 percent off 19.99 gives 17.991, which rounds to 17.99.
    return core::roundMoney(price * (100.0 - percent) / 100.0);
}

double lineSum(double price, int count) {
    return core::roundMoney(price * count);
}

std::optional<LineRefusal> lineRefusal(int count, double price, int remaining) {
    // The order of the checks picks the message: with a count of 5 and 3 remaining, "too big" is
    // reported even when the price is bad too. A negative count passes this check and is caught by
    // the next one.
    if (count > remaining) return LineRefusal{saletext::kCountTooBig, LineRefusal::Count, true};
    if (count <= 0) return LineRefusal{saletext::kCountNotPositive, LineRefusal::Count, true};
    // The negated comparisons also refuse a NaN price. A price refusal keeps the count, whereas a
    // count refusal resets it.
    if (!(price > 0) || !(price <= store::check::kMaxAmount))
        return LineRefusal{saletext::kPriceNotPositive, LineRefusal::Price, false};
    return std::nullopt;
}

bool belowAveragePrice(Database& db, int modelId, double price, int valId, const store::Rates& rates) {
    const auto model = db.locate(QStringLiteral("Model"), {{QStringLiteral("IDmodel"), modelId}});
    if (!model) return false; // nothing to compare with
    float average = model->value(QStringLiteral("MidPrice")).toFloat();
    const int modelCurrency = model->value(QStringLiteral("ValID")).toInt();
    // The average is converted only when the currencies differ and the model's currency is known.
    // Otherwise it is compared as stored.
    if (modelCurrency != valId && core::isCurrencyId(modelCurrency)) {
        const float factor = float(rates.rate(modelCurrency) / rates.rate(valId));
        average = average * factor;
    }
    return double(average) > price;
}

// ------------------------------------------------------------------ the basket

int Basket::countOf(int modelId) const {
    // Adds the counts of every line of the model, not the number of lines.
    int n = 0;
    for (const BasketLine& l : lines_)
        if (l.modelId == modelId) n += l.count;
    return n;
}

bool Basket::hasSerial(int modelId, const QString& serNo) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const BasketLine& l) { return l.modelId == modelId && l.serNo == serNo; });
}

std::optional<SerialEntry> Basket::removeAt(int index) {
    // An index out of range changes nothing.
    if (index < 0 || index >= lines_.size()) return std::nullopt;
    const BasketLine l = lines_.takeAt(index);
    // A line without a serial is still removed; an empty result does not mean that nothing was
    // taken out.
    if (l.serNo.isEmpty()) return std::nullopt;
    return SerialEntry{l.modelId, l.serNo, l.sis, l.num, l.note};
}

QList<SerialEntry> SerialList::of(int modelId) const {
    QList<SerialEntry> out;
    for (const SerialEntry& s : rows_)
        if (s.modelId == modelId) out << s;
    return out;
}

void SerialList::take(int modelId, const QString& serNo) {
    for (qsizetype i = 0; i < rows_.size(); ++i)
        if (rows_.at(i).modelId == modelId && rows_.at(i).serNo == serNo) {
            // Only the first match is removed; a serial that is not in the list leaves it
            // unchanged.
            rows_.removeAt(i);
            return;
        }
}

core::PerCurrency totalsByCurrency(const QList<BasketLine>& lines) {
    core::PerCurrency out;
    for (const BasketLine& l : lines)
        out.set(l.valId, core::roundMoney(out[l.valId] + l.sum));
    return out;
}

} // namespace sales
