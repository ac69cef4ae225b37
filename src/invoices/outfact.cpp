/*
 * Builds, checks, stores and reloads outgoing invoices and their credit and debit notes. A
 * FactLine holds a price and may also hold a fixed gross sale price. The price helpers derive
 * gross or net through kVatFactor, rounded to the cent; documentTotals splits a total, and
 * storedLine derives the stored columns of a line. saveInvoice checks the lines and the client
 * data, then, inside one post, makes sure the number is free and inserts the OutFact header and
 * the OpisOutFact lines. loadInvoice reads them back, and basketLines turns a sales basket into
 * merged lines.
 */
#include "invoices/outfact.h"

#include "core/money.h"
#include "invoices/amountwords.h"
#include "sales/basket.h"
#include "store/database.h"
#include "store/rates.h"

#include <QSqlRecord>
#include <cmath>

namespace invoices {

using store::Database;
using store::Where;

// Three texts in the same order, whose wording depends on vatIssuer.
QStringList kindTexts(bool vatIssuer) {
    if (vatIssuer)
        return {QStringLiteral("Данъчна фактура"), QStringLiteral("Данъчно кредитно известие"),
                QStringLiteral("Данъчно дебитно известие")};
    return {QStringLiteral("Опростена фактура"), QStringLiteral("Кредитно известие"),
            QStringLiteral("Дебитно известие")};
}

// A plain invoice is stored with an empty Izvestie.
QString izvestieText(DocKind kind) {
    switch (kind) {
    case DocKind::Invoice:
        return {};
    case DocKind::Credit:
        return outtext::kIzvestieCredit;
    case DocKind::Debit:
        return outtext::kIzvestieDebit;
    }
    return {};
}

// Trimming first makes " 15 " and "15" the same number.
QString padNumber(const QString& digits) {
    return receipt::padFactNo(digits.trimmed());
}

// Both directions round to the cent, so withoutVat(withVat(x)) can miss x by a cent.
double withVat(double net) {
    return core::roundMoney(net * kVatFactor);
}
double withoutVat(double gross) {
    return core::roundMoney(gross / kVatFactor);
}

// A sale gross price wins whatever vatIssuer is; otherwise the price counts as net only for an
// issuer.
double unitWithVat(const FactLine& l, bool vatIssuer) {
    if (l.saleGross) return *l.saleGross;
    return vatIssuer ? withVat(l.price) : l.price;
}
double lineValue(const FactLine& l, bool vatIssuer) {
    return l.count * unitWithVat(l, vatIssuer);
}

// Unrounded: callers round the sum.
double documentTotal(const QList<FactLine>& lines, bool vatIssuer) {
    double total = 0;
    for (const FactLine& l : lines)
        total += lineValue(l, vatIssuer);
    return total;
}

// With no saleGross, the current price is taken as gross when moving to an issuer and as net when
// moving away; so 12 moving away becomes withVat(12).
void convertPrices(QList<FactLine>& lines, bool toVatIssuer) {
    for (FactLine& l : lines) {
        const double gross = l.saleGross.value_or(toVatIssuer ? l.price : withVat(l.price));
        l.price = toVatIssuer ? withoutVat(gross) : gross;
    }
}

bool hasDiscount(const QList<FactLine>& lines) {
    return std::any_of(lines.begin(), lines.end(), [](const FactLine& l) { return l.isDiscount(); });
}

// DDS is the remainder of the rounded total, so noDds + dds gives back stojost. For a non-issuer,
// noDds and dds keep their Totals defaults.
Totals documentTotals(double total, bool vatIssuer) {
    Totals t;
    t.stojost = core::roundMoney(total);
    if (vatIssuer) {
        t.noDds = withoutVat(t.stojost);
        t.dds = core::roundMoney(t.stojost - t.noDds);
    }
    return t;
}

// For an issuer, cena is the net price, cenaDds the gross price, and dds the VAT over the whole
// count. For a non-issuer, only cenaDds and sum are set.
StoredLine storedLine(const FactLine& l, bool vatIssuer) {
    StoredLine s;
    s.stoka = l.stoka;
    s.count = l.count;
    if (vatIssuer) {
        s.cena = l.saleGross ? withoutVat(*l.saleGross) : l.price;
        s.cenaDds = l.saleGross ? *l.saleGross : withVat(l.price);
        s.dds = core::roundMoney(l.count * (s.cenaDds - s.cena));
        s.sum = core::roundMoney(l.count * s.cenaDds);
    } else {
        s.cenaDds = l.saleGross.value_or(l.price);
        s.sum = core::roundMoney(l.count * s.cenaDds);
    }
    return s;
}

// The checks run in this order and the first failure is returned. Bulstat must have 9 or 13
// characters after trimming, and danNo exactly 10.
BadField badField(const OutInvoice& d) {
    const Client& c = d.client;
    const qsizetype bulstat = c.bulstat.trimmed().size();
    if (c.name.trimmed().isEmpty()) return BadField::Name;
    if (bulstat != 9 && bulstat != 13) return BadField::Bulstat;
    if (c.danNo.trimmed().size() != 10) return BadField::DanNo;
    if (c.adres.trimmed().isEmpty()) return BadField::Adres;
    if (c.mol.trimmed().isEmpty()) return BadField::Mol;
    if (padNumber(d.factNo) == outtext::kZeroNumber) return BadField::Number;
    return BadField::None;
}

bool badData(const OutInvoice& d) {
    return badField(d) != BadField::None;
}

// None gives the general text alone; any other field adds its own text after '\r'.
QString badDataText(BadField field) {
    QString what;
    switch (field) {
    case BadField::None:
        return outtext::kBadData;
    case BadField::Name:
        what = outtext::kBadName;
        break;
    case BadField::Bulstat:
        what = outtext::kBadBulstat;
        break;
    case BadField::DanNo:
        what = outtext::kBadDanNo;
        break;
    case BadField::Adres:
        what = outtext::kBadAdres;
        break;
    case BadField::Mol:
        what = outtext::kBadMol;
        break;
    case BadField::Number:
        what = outtext::kBadNumber;
        break;
    }
    return outtext::kBadData + QLatin1Char('\r') + what;
}

namespace {

Issuer issuerOf(const QSqlRecord& r) {
    Issuer i;
    i.id = r.value(QStringLiteral("ID")).toInt();
    i.name = r.value(QStringLiteral("Name")).toString();
    i.adres = r.value(QStringLiteral("Adres")).toString();
    i.dnum = r.value(QStringLiteral("DNUM")).toString();
    i.bulstat = r.value(QStringLiteral("BULSTAT")).toString();
    i.mol = r.value(QStringLiteral("MOL")).toString();
    i.vat = r.value(QStringLiteral("DDS")).toBool();
    return i;
}

// Padding the number makes lookups match numbers as saveInvoice stores them.
Where firmNumber(int firmId, const QString& factNo) {
    return Where::eq({{QStringLiteral("FirmID"), firmId}, {QStringLiteral("FactNo"), padNumber(factNo)}});
}

} // namespace

QList<Issuer> issuers(Database& db) {
    QList<Issuer> out;
    // Ordered by ID.
    for (const QSqlRecord& r : db.select(QStringLiteral("MyInfo"), {}, {QStringLiteral("ID")}))
        out << issuerOf(r);
    return out;
}

std::optional<Issuer> issuer(Database& db, int firmId) {
    const auto r = db.locate(QStringLiteral("MyInfo"), {{QStringLiteral("ID"), firmId}});
    if (!r) return std::nullopt;
    return issuerOf(*r);
}

// A firm with no invoices starts at 1; otherwise the stored maximum plus one, padded.
QString nextNumber(Database& db, int firmId) {
    const QVariant last =
        db.aggregate(QStringLiteral("max"), QStringLiteral("OutFact"), QStringLiteral("FactNo"),
                     Where::eq({{QStringLiteral("FirmID"), firmId}}));
    const qlonglong next = last.isNull() ? 1 : last.toString().toLongLong() + 1;
    return padNumber(QString::number(next));
}

bool numberTaken(Database& db, int firmId, const QString& factNo) {
    return db.first(QStringLiteral("OutFact"), firmNumber(firmId, factNo)).has_value();
}

// The checks on the lines and the client run before the post. The duplicate-number check runs
// inside it, together with the inserts.
SaveResult saveInvoice(Database& db, const OutInvoice& doc, const QList<FactLine>& lines) {
    const double total = documentTotal(lines, doc.vatIssuer);
    if (lines.isEmpty()) throw store::Refusal(outtext::kBadData);
    if (lines.size() > kMaxLines) throw store::Refusal(outtext::kTooManyLines);
    if (total < 0) throw store::Refusal(outtext::kNegativeTotal);
    if (const BadField field = badField(doc); field != BadField::None)
        throw store::Refusal(badDataText(field));
    // Words are used as a size check: a rounded total of kWordsLimit or more has none, so it is
    // refused as kTooLarge.
    if (amountInWords(core::roundMoney(total)).isEmpty()) throw store::Refusal(outtext::kTooLarge);
    const QString factNo = padNumber(doc.factNo);
    const Totals totals = documentTotals(total, doc.vatIssuer);
    return db.post([&]() -> SaveResult {
        SaveResult r;
        r.totals = totals;
        if (numberTaken(db, doc.firmId, factNo))
            throw store::Refusal(outtext::kDuplicate, outtext::kFactNoField);
        // The client fields are stored trimmed and the number padded; recNo is the header's new
        // key, and each line refers to it.
        r.recNo =
            db.insert(QStringLiteral("OutFact"), {{QStringLiteral("FactNo"), factNo},
                                                  {QStringLiteral("Contragent"), doc.client.name.trimmed()},
                                                  {QStringLiteral("Adres"), doc.client.adres.trimmed()},
                                                  {QStringLiteral("MOL"), doc.client.mol.trimmed()},
                                                  {QStringLiteral("Bulstat"), doc.client.bulstat.trimmed()},
                                                  {QStringLiteral("DanNo"), doc.client.danNo.trimmed()},
                                                  {QStringLiteral("Type"), doc.vatIssuer},
                                                  {QStringLiteral("Izvestie"), izvestieText(doc.kind)},
                                                  {QStringLiteral("Paym"), doc.paym},
                                                  {QStringLiteral("Date"), doc.date},
                                                  {QStringLiteral("FirmID"), doc.firmId},
                                                  {QStringLiteral("Stojost"), totals.stojost},
                                                  {QStringLiteral("DDS"), totals.dds},
                                                  {QStringLiteral("NoDDS"), totals.noDds}})
                .toInt();
        // Lines are inserted in list order, which loadInvoice restores by ordering on ID.
        for (const FactLine& l : lines) {
            const StoredLine s = storedLine(l, doc.vatIssuer);
            db.insert(QStringLiteral("OpisOutFact"), {{QStringLiteral("IDfact"), r.recNo},
                                                      {QStringLiteral("Stoka"), s.stoka},
                                                      {QStringLiteral("Cena"), s.cena},
                                                      {QStringLiteral("Count"), s.count},
                                                      {QStringLiteral("CenaDDS"), s.cenaDds},
                                                      {QStringLiteral("DDS"), s.dds},
                                                      {QStringLiteral("Sum"), s.sum}});
        }
        return r;
    });
}

// Returns nullopt when no header has this RecNo; a header without lines loads with an empty list.
std::optional<StoredInvoice> loadInvoice(Database& db, int recNo) {
    const auto h = db.locate(QStringLiteral("OutFact"), {{QStringLiteral("RecNo"), recNo}});
    if (!h) return std::nullopt;
    StoredInvoice inv;
    inv.recNo = recNo;
    inv.factNo = h->value(QStringLiteral("FactNo")).toString();
    inv.firmId = h->value(QStringLiteral("FirmID")).toInt();
    inv.type = h->value(QStringLiteral("Type")).toBool();
    inv.izvestie = h->value(QStringLiteral("Izvestie")).toString();
    inv.paym = h->value(QStringLiteral("Paym")).toString();
    inv.date = h->value(QStringLiteral("Date")).toDate();
    inv.client = {h->value(QStringLiteral("Contragent")).toString(),
                  h->value(QStringLiteral("Adres")).toString(), h->value(QStringLiteral("MOL")).toString(),
                  h->value(QStringLiteral("Bulstat")).toString(),
                  h->value(QStringLiteral("DanNo")).toString()};
    inv.totals = {h->value(QStringLiteral("Stojost")).toDouble(),
                  h->value(QStringLiteral("NoDDS")).toDouble(), h->value(QStringLiteral("DDS")).toDouble()};
    // The lines in the order they were written.
    for (const QSqlRecord& r :
         db.rows(QStringLiteral("select * from {OpisOutFact} where {IDfact} = ? order by {ID}"), {recNo})) {
        StoredLine s;
        s.stoka = r.value(QStringLiteral("Stoka")).toString();
        s.count = r.value(QStringLiteral("Count")).toInt();
        s.cena = r.value(QStringLiteral("Cena")).toDouble();
        s.cenaDds = r.value(QStringLiteral("CenaDDS")).toDouble();
        s.dds = r.value(QStringLiteral("DDS")).toDouble();
        s.sum = r.value(QStringLiteral("Sum")).toDouble();
        inv.lines << s;
    }
    return inv;
}

// Basket rows with the same model and the same converted unit price merge by adding their counts.
// For example, model 5 at 10.00 with counts 1 and 2 gives one line with count 3. Once kMaxLines
// distinct lines exist, further distinct rows are dropped and *cut is set, but merges into
// existing lines still happen. cut may be null.
QList<FactLine> basketLines(const QList<sales::BasketLine>& basket, const store::Rates& rates, bool* cut) {
    QList<FactLine> out;
    QList<std::pair<int, double>> keys; // model and unit price of each line
    bool more = false;
    for (const sales::BasketLine& b : basket) {
        const double gross = core::roundMoney(rates.convert(b.price, b.valId, 1));
        const std::pair<int, double> key{b.modelId, gross};
        const qsizetype at = keys.indexOf(key);
        if (at >= 0) {
            out[at].count += b.count;
            continue;
        }
        if (out.size() == kMaxLines) {
            more = true;
            continue;
        }
        FactLine l;
        // simplified() collapses the blanks that empty parts leave behind; the name is cut to 60
        // characters.
        l.stoka = QStringList{b.art, b.marka, b.model}.join(QLatin1Char(' ')).simplified().left(60);
        l.count = b.count;
        l.price = gross;
        // Setting saleGross makes unitWithVat use the gross price whatever the issuer type.
        l.saleGross = gross;
        out << l;
        keys << key;
    }
    if (cut) *cut = more;
    return out;
}

} // namespace invoices
