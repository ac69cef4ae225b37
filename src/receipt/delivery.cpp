/*
 * Keeps the delivery list being entered, along with the reads, checks and conversions around it.
 * DeliveryList holds one line per model and its serial rows tagged with that model's id, so
 * adding, removing and querying all go by model id. startLine fills a new line from the
 * nomenclature, the model's prices, the newest earlier delivery and the shop's stock row.
 * lineRefusal and checkDelivery validate before closing, and closeDelivery calls checkDelivery
 * again inside its posting. printRows, printTotals and labelRows turn the list into printable
 * rows, per-currency total texts and one label per unit.
 */
#include "receipt/delivery.h"

#include "core/money.h"
#include "stockops/browse.h"
#include "store/checks.h"
#include "store/database.h"

#include <QSet>
#include <QSqlRecord>
#include <array>

namespace receipt {

using store::Database;
using store::Where;

// ------------------------------------------------------------------ the list

bool DeliveryList::contains(int modelId) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const DeliveryLine& l) { return l.modelId == modelId; });
}

bool DeliveryList::add(const DeliveryLine& line, const QList<SerialRow>& serials) {
    // A second line for the same model is refused with false, and nothing is added, not even its
    // serials.
    if (contains(line.modelId)) return false;
    lines_ << line;
    for (SerialRow s : serials) {
        // Each serial is tagged with the line's model id, whatever it carried before; serialsOf
        // and remove rely on this tag.
        s.modelId = line.modelId;
        serials_ << s;
    }
    return true;
}

void DeliveryList::remove(int modelId) {
    lines_.removeIf([&](const DeliveryLine& l) { return l.modelId == modelId; });
    // The model's serials go with its line, so none are left behind for a model that is no longer
    // listed.
    serials_.removeIf([&](const SerialRow& s) { return s.modelId == modelId; });
}

void DeliveryList::clear() {
    lines_.clear();
    serials_.clear();
}

QList<SerialRow> DeliveryList::serialsOf(int modelId) const {
    QList<SerialRow> out;
    for (const SerialRow& s : serials_)
        if (s.modelId == modelId) out << s;
    return out;
}

std::optional<DeliveryLine> DeliveryList::line(int modelId) const {
    for (const DeliveryLine& l : lines_)
        if (l.modelId == modelId) return l;
    return std::nullopt;
}

// ------------------------------------------------------------------ a new line

LineStart startLine(Database& db, int modelId, int shopId) {
    LineStart s;
    DeliveryLine& l = s.line;
    l.modelId = modelId;
    // A new line defaults to one unit with its label printed.
    l.count = 1;
    l.prnLabel = true;
    const QSqlRecord nom = stockops::nomenclatureRow(db, modelId);
    l.idArt = nom.value(QStringLiteral("IDart")).toInt();
    l.artikul = nom.value(QStringLiteral("Art")).toString();
    l.marka = nom.value(QStringLiteral("Marka")).toString();
    l.model = nom.value(QStringLiteral("Model")).toString();
    l.info = nom.value(QStringLiteral("Note")).toString();
    l.barkod = nom.value(QStringLiteral("Barkod")).toString();
    s.heading = l.artikul;
    s.subheading = l.marka + QLatin1Char(' ') + l.model;

    const auto model = db.locate(QStringLiteral("Model"), {{QStringLiteral("IDmodel"), modelId}});
    const auto code = [&](const QVariant& id) { return core::currencyCode(id.toInt()); };
    // Without a model row, the average and last prices keep their defaults and lastPrice stays
    // null.
    if (model) {
        s.midPrice = model->value(QStringLiteral("MidPrice")).toDouble();
        s.midCurrency = code(model->value(QStringLiteral("ValID")));
        s.lastPrice = model->value(QStringLiteral("LastPrice"));
        s.lastCurrency = code(model->value(QStringLiteral("LpID")));
    }

    for (const QSqlRecord& r : stockops::deliveryHistory(db, modelId))
        s.previous << PreviousDelivery{
            r.value(QStringLiteral("Data")).toDate(), r.value(QStringLiteral("Price")).toDouble(),
            r.value(QStringLiteral("Val")).toString(), r.value(QStringLiteral("Count")).toInt()};

    // The delivery price: the newest earlier delivery's, else the average price in leva.
    const QList<QSqlRecord> latest =
        db.rows(QStringLiteral("select {Price}, {ValuteID} from {Dostavka} where {IDmodel} = ? "
                               "order by {Data} desc, {No} desc limit 1"),
                {modelId});
    // The newest earlier delivery is the one with the latest date and, within that date, the
    // highest No.
    if (!latest.isEmpty()) {
        l.price = core::roundMoney(latest.first().value(0).toDouble());
        l.valId = latest.first().value(1).toInt();
    } else {
        l.price = s.midPrice;
        l.valId = 1;
    }

    // The selling prices: the shop's stock row when there is one (its retail price stays).
    const auto stock = db.locate(QStringLiteral("Stocks"),
                                 {{QStringLiteral("IDmodel"), modelId}, {QStringLiteral("IDshop"), shopId}});
    if (stock) {
        // stockRowExists is set here, on the same condition that decides whether the three selling
        // prices come from the stock row.
        s.stockRowExists = true;
        l.price1 = core::roundMoney(stock->value(QStringLiteral("Price1")).toDouble());
        l.price2 = core::roundMoney(stock->value(QStringLiteral("Price2")).toDouble());
        l.price3 = core::roundMoney(stock->value(QStringLiteral("Price3")).toDouble());
        l.valIdDr = stock->value(QStringLiteral("CurrencyID")).toInt();
    } else if (!s.lastPrice.isNull()) {
        l.price3 = core::roundMoney(s.lastPrice.toDouble());
        // lastPrice is set only when the model row was found, so `model` is valid here. The last
        // price is the retail price that rememberLastPrice stored, and price1 and price2 keep
        // their defaults.
        l.valIdDr = model->value(QStringLiteral("LpID")).toInt();
    } else {
        l.price3 = 0;
        l.valIdDr = 1;
    }
    // The sum is rounded from the already rounded price: 2.50 times 3 gives 7.50.
    l.sum = core::roundMoney(l.price * l.count);
    return s;
}

std::optional<QString> lineRefusal(const DeliveryLine& l) {
    // Zeros are checked before signs, so a line with count 0 and a negative price gets the zero
    // message. Any single non-zero selling price is enough to pass this test.
    if (l.count == 0 || l.price == 0 || (l.price1 == 0 && l.price2 == 0 && l.price3 == 0))
        return dosttext::kZeroLine;
    if (l.count < 0 || l.price < 0 || l.price1 < 0 || l.price2 < 0 || l.price3 < 0)
        return dosttext::kNegativeLine;
    try {
        store::check::positiveCount(l.count);
        store::check::positiveAmount(l.price, store::check::kDeliveryPrice);
        for (const double p : {l.price1, l.price2, l.price3})
            store::check::amountNotNegative(p, store::check::kRetailPrice);
    } catch (const store::Refusal& r) {
        return r.text();
    }
    return std::nullopt;
}

// Throws on the first failure it finds; the supplier is checked only for a purchase, not for an
// initial loading.
void checkDelivery(Database& db, const DeliveryHeader& h, const DeliveryList& list, bool withSerials) {
    store::check::date(h.date);
    store::check::shopExists(db, h.shopId);
    if (!h.initSklad) store::check::supplierExists(db, h.supplierId);
    for (const DeliveryLine& l : list.lines()) {
        const QString name = l.marka + QLatin1Char(' ') + l.model;
        // The line's own refusal text is followed by a line break and the brand and model, so the
        // message names the line.
        if (const auto refused = lineRefusal(l)) throw store::Refusal(*refused + QLatin1Char('\r') + name);
        store::check::currency(l.valId);
        store::check::currency(l.valIdDr);
        store::check::positiveAmount(l.sum, store::check::kSum);
        if (!withSerials) continue;
        const QList<SerialRow> serials = list.serialsOf(l.modelId);
        // Fewer serials than units is allowed: a count of 3 passes with 2 serials and is refused
        // with 4.
        if (serials.size() > l.count) throw store::Refusal(dosttext::kTooManySerials.arg(name).arg(l.count));
        QSet<QString> seen;
        for (const SerialRow& sn : serials) {
            // Blank serials are refused after trimming, while duplicates are compared exactly as
            // typed.
            if (sn.serNo.trimmed().isEmpty()) throw store::Refusal(dosttext::kEmptySerial.arg(name));
            if (seen.contains(sn.serNo)) throw store::Refusal(dosttext::kSerialTwice.arg(sn.serNo, name));
            seen.insert(sn.serNo);
        }
    }
}

void rememberLastPrice(Database& db, int modelId, double price3, int valIdDr) {
    // This stores the retail price and currency that startLine falls back to for a shop without a
    // stock row.
    db.update(QStringLiteral("Model"),
              {{QStringLiteral("LastPrice"), price3}, {QStringLiteral("LpID"), valIdDr}},
              Where::eq({{QStringLiteral("IDmodel"), modelId}}));
}

QList<SupplierChoice> activeSuppliers(Database& db) {
    QList<SupplierChoice> out;
    for (const QSqlRecord& r :
         db.select(QStringLiteral("Delivers"), Where{QStringLiteral("{Active} = ?"), {true}},
                   {QStringLiteral("ID")}))
        out << SupplierChoice{r.value(QStringLiteral("ID")).toInt(),
                              r.value(QStringLiteral("Name")).toString()};
    return out;
}

QString shopName(Database& db, int shopId) {
    return db.scalar(QStringLiteral("select {Name} from {Shops} where {ID} = ?"), {shopId}).toString();
}

// ------------------------------------------------------------------ printing and labels

QList<PrintRow> printRows(const DeliveryList& list, bool serialsShown) {
    QList<PrintRow> out;
    for (const DeliveryLine& l : list.lines()) {
        const QList<SerialRow> serials = serialsShown ? list.serialsOf(l.modelId) : QList<SerialRow>();
        if (serials.isEmpty()) {
            // A line without shown serials prints as one row with its full count.
            out << PrintRow{l, l.count, {}};
            continue;
        }
        // A line with serials prints one row per serial, each counting 1: a line of 5 with 2
        // serials yields two rows.
        for (const SerialRow& s : serials)
            out << PrintRow{l, 1, s.serNo};
    }
    return out;
}

PrintTotals printTotals(const DeliveryList& list) {
    core::PerCurrency delivery, retail;
    for (const DeliveryLine& l : list.lines()) {
        // Delivery totals follow the line's delivery currency, and retail totals follow price3 in
        // the selling currency; neither is rounded before formatting.
        delivery.add(l.valId, l.price * l.count);
        retail.add(l.valIdDr, l.price3 * l.count);
    }
    const auto text = [](const core::PerCurrency& totals) {
        QString out;
        // Only positive totals are written, in the order of currencyIds(); 1234.5 becomes
        // "1234.50" followed by the code and "; ".
        for (int c : core::currencyIds())
            if (totals[c] > 0)
                out += QString::asprintf("%11.2f", totals[c]).trimmed() + QLatin1Char(' ') +
                       core::currencyCode(c) + QStringLiteral("; ");
        return out;
    };
    return {text(delivery), text(retail)};
}

QList<printing::LabelRow> labelRows(Database& db, const DeliveryList& list) {
    QList<printing::LabelRow> out;
    for (const DeliveryLine& l : list.lines()) {
        // Lines not marked for labels and lines with a non-positive count are skipped; the others
        // give one identical row per unit, so a count of 3 prints three labels.
        if (!l.prnLabel || l.count <= 0) continue;
        const printing::LabelRow row = printing::LabelRow::make(l.barkod, l.artikul, l.marka, l.model, l.info,
                                                                stockops::modelOpis(db, l.modelId));
        for (int i = 0; i < l.count; ++i)
            out << row;
    }
    return out;
}

} // namespace receipt
