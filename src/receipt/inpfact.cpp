/*
 * Records a supplier's input invoice. It pads the invoice number, derives each line's tax from one
 * of its two prices at the fixed factor, checks the header, and posts the header, lines and
 * invoiced stock together. The line helpers work on lines held in memory. invoiceTotals sums them,
 * and saveInvoice writes the header with those totals. For each line it then raises or creates the
 * StocksFact row of (shop, article, description) and appends an OpisInpFact row that points to the
 * header's RecNo. fillSupplier and ownFirms only read, to fill the header and the firm choice.
 */
#include "receipt/inpfact.h"

#include "store/database.h"

#include <QSqlRecord>

namespace receipt {

using store::Database;
using store::Where;

// Text longer than ten characters is kept whole. "123" becomes "0000000123", and empty text, or
// zeros alone up to ten of them, becomes kEmptyFactNo.
QString padFactNo(const QString& typed) {
    return typed.rightJustified(kFactNoWidth, QLatin1Char('0'));
}

// The whole line's tax is the difference between the sums with and without tax: cena 12, noDds 10
// and count 3 give sumPrice 36 and dds 36 - 30 = 6.
void recountLine(InvoiceLine& l) {
    l.sumPrice = l.cena * l.count;
    l.dds = l.sumPrice - l.noDds * l.count;
}

// Divides by kTaxFactor, so cena 12 yields noDds 10; the sums then follow from recountLine.
void taxFromPriceWithTax(InvoiceLine& l) {
    l.noDds = l.cena / kTaxFactor;
    recountLine(l);
}

// The reverse direction: noDds 10 yields cena 12.
void taxFromPriceWithoutTax(InvoiceLine& l) {
    l.cena = l.noDds * kTaxFactor;
    recountLine(l);
}

// The price with tax is filled first, so a line with both prices zero stays zero and is refused.
// Only a zero count is refused; the sign of the count is not checked.
bool completeLine(InvoiceLine& l) {
    if (l.cena == 0) taxFromPriceWithoutTax(l);
    if (l.noDds == 0) taxFromPriceWithTax(l);
    l.stoka = l.stoka.trimmed();
    return l.artId > 0 && !l.stoka.isEmpty() && l.count != 0 && l.cena != 0 && l.noDds != 0;
}

// Gives the same figures as taxFromPriceWithTax, with the tax written as (cena - noDds) x count: a
// price of 24 for 2 units gives noDds 20, sumPrice 48 and dds 8.
InvoiceLine deliveryInvoiceLine(int artId, const QString& artikul, const QString& brandAndModel,
                                double priceInLeva, int count) {
    InvoiceLine l;
    l.artId = artId;
    l.artikul = artikul;
    l.stoka = brandAndModel;
    l.cena = priceInLeva;
    l.count = count;
    l.sumPrice = l.cena * count;
    l.noDds = l.cena / kTaxFactor;
    l.dds = (l.cena - l.noDds) * count;
    return l;
}

// The number is checked first, so a header with both a bad number and bad supplier data gets
// kBadNumber. After trimming, bulstat needs at least 9 characters and danNo at least 10.
std::optional<Refusal> headerRefusal(const InvoiceHeader& h) {
    if (padFactNo(h.factNo) == kEmptyFactNo)
        return Refusal{QStringLiteral("Информация"), facttext::kBadNumber};
    if (h.bulstat.trimmed().size() <= 8 || h.danNo.trimmed().size() < 10 || h.mol.trimmed().isEmpty() ||
        h.contragent.trimmed().isEmpty() || h.adres.trimmed().isEmpty())
        return Refusal{QStringLiteral("Информация"), facttext::kBadData};
    return std::nullopt;
}

// The number is padded here, so "123" and "0000000123" find the same row; bulstat is compared as
// given.
bool invoiceExists(Database& db, const QString& factNo, const QString& bulstat) {
    return db
        .locate(QStringLiteral("InFact"),
                {{QStringLiteral("FactNo"), padFactNo(factNo)}, {QStringLiteral("Bulstat"), bulstat}})
        .has_value();
}

// Returns false, leaving the header untouched, when no Delivers row has that ID.
bool fillSupplier(Database& db, InvoiceHeader& h, int supplierId) {
    const auto row = db.locate(QStringLiteral("Delivers"), {{QStringLiteral("ID"), supplierId}});
    if (!row) return false;
    h.contragent = row->value(QStringLiteral("Name")).toString();
    h.adres = row->value(QStringLiteral("Adres")).toString();
    h.mol = row->value(QStringLiteral("MOL")).toString();
    h.bulstat = row->value(QStringLiteral("BULSTAT")).toString();
    h.danNo = row->value(QStringLiteral("DNUM")).toString();
    return true;
}

// NoDDS is a unit price and is multiplied by the count, while dds and sumPrice are already line
// totals.
InvoiceTotals invoiceTotals(const QList<InvoiceLine>& lines) {
    InvoiceTotals t;
    for (const InvoiceLine& l : lines) {
        t.noDds += l.noDds * l.count;
        t.dds += l.dds;
        t.stojost += l.sumPrice;
    }
    return t;
}

// The header check runs before any posting. The duplicate check runs inside it, so the lookup and
// the writes belong to the same posting. The totals come from the lines exactly as given.
int saveInvoice(Database& db, const InvoiceHeader& header, const QList<InvoiceLine>& lines) {
    if (const auto refusal = headerRefusal(header)) throw store::Refusal(refusal->text);
    const QString factNo = padFactNo(header.factNo);
    const InvoiceTotals totals = invoiceTotals(lines);
    return db.post([&] {
        if (invoiceExists(db, factNo, header.bulstat)) throw store::Refusal(facttext::kDuplicate);
        const int recNo =
            db.insert(QStringLiteral("InFact"), {{QStringLiteral("FactNo"), factNo},
                                                 {QStringLiteral("Contragent"), header.contragent},
                                                 {QStringLiteral("Adres"), header.adres},
                                                 {QStringLiteral("MOL"), header.mol},
                                                 {QStringLiteral("Bulstat"), header.bulstat},
                                                 {QStringLiteral("DanNo"), header.danNo},
                                                 {QStringLiteral("Type"), header.type},
                                                 {QStringLiteral("Date"), header.date},
                                                 {QStringLiteral("ShopID"), header.shopId},
                                                 {QStringLiteral("FirmID"), header.firmId},
                                                 {QStringLiteral("Stojost"), totals.stojost},
                                                 {QStringLiteral("DDS"), totals.dds},
                                                 {QStringLiteral("NoDDS"), totals.noDds},
                                                 {QStringLiteral("Paym"), header.paym}})
                .toInt();
        for (const InvoiceLine& l : lines) {
            // The invoiced stock of this shop, article and description.
            const Where same{QStringLiteral("{IDShop} = ? and {IDArt} = ? and {Stoka} = ?"),
                             {header.shopId, l.artId, l.stoka}};
            // The matching row's Count is raised by the line's count; a new row takes the line's
            // count and its price with tax.
            if (const auto row = db.first(QStringLiteral("StocksFact"), same, {QStringLiteral("ID")})) {
                db.update(QStringLiteral("StocksFact"),
                          {{QStringLiteral("Count"), row->value(QStringLiteral("Count")).toInt() + l.count}},
                          Where::eq({{QStringLiteral("ID"), row->value(QStringLiteral("ID"))}}));
            } else {
                db.insert(QStringLiteral("StocksFact"), {{QStringLiteral("IDShop"), header.shopId},
                                                         {QStringLiteral("IDArt"), l.artId},
                                                         {QStringLiteral("Count"), l.count},
                                                         {QStringLiteral("Stoka"), l.stoka},
                                                         {QStringLiteral("Price"), l.cena}});
            }
            // Appends one row per line under the new header's RecNo, even when two lines share an
            // article and description.
            db.insert(QStringLiteral("OpisInpFact"), {{QStringLiteral("IDfact"), recNo},
                                                      {QStringLiteral("ArtID"), l.artId},
                                                      {QStringLiteral("Stoka"), l.stoka},
                                                      {QStringLiteral("Cena"), l.cena},
                                                      {QStringLiteral("Count"), l.count},
                                                      {QStringLiteral("NoDDS"), l.noDds},
                                                      {QStringLiteral("DDS"), l.dds},
                                                      {QStringLiteral("SumPrice"), l.sumPrice}});
        }
        return recNo;
    });
}

// Returns one OwnFirm per MyInfo row; an empty list means there is no own firm to invoice for.
QList<OwnFirm> ownFirms(Database& db) {
    QList<OwnFirm> out;
    for (const QSqlRecord& r : db.select(QStringLiteral("MyInfo"), {}, {QStringLiteral("ID")}))
        out << OwnFirm{r.value(QStringLiteral("ID")).toInt(), r.value(QStringLiteral("Name")).toString()};
    return out;
}

} // namespace receipt
