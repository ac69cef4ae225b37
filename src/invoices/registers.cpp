/*
 * Runs the registers of one own firm's invoices over a date range: registerQuery() forms the
 * header select, and registerRows() runs it and reads each field by the alias the select gives it.
 * registerTotals() sums the rows for the register's footer, and linesQuery() forms the select for
 * one invoice's lines. reprintTotals() works out the net and VAT a reprint shows, and
 * deleteIssued() removes an issued invoice. Because the select and the reader are separate, a
 * column renamed in registerQuery() must also be renamed where registerRows() reads it by name.
 */
#include "invoices/registers.h"

#include "core/money.h"
#include "store/database.h"

#include <QSqlRecord>
#include <cmath>

namespace invoices {

using store::Database;
using store::Where;

// The bound values follow the order of the ? marks. The first two fill the case expression for
// Vid: a true Type gives kTaxDoc and a false one kSimpleDoc. After them come the period's start,
// its end and the firm, in the order of the where clause.
RegisterQuery registerQuery(RegisterKind kind, const QDate& from, const QDate& to, int firmId) {
    const bool issued = kind == RegisterKind::Issued;
    const QString header = issued ? QStringLiteral("{OutFact}") : QStringLiteral("{InFact}");
    const QString lines = issued ? QStringLiteral("{OpisOutFact}") : QStringLiteral("{OpisInpFact}");
    // Issued documents are listed newest first. FactNo and then RecNo break ties, so documents of
    // the same day keep one fixed order from run to run.
    const QString order = issued ? QStringLiteral(" order by h.{Date} desc, h.{FactNo} desc, h.{RecNo} desc")
                                 : QStringLiteral(" order by h.{Date}, h.{RecNo}");
    // The number of lines is counted per header by a correlated subquery, so a header that has no
    // lines at all shows 0.
    return {QStringLiteral(
                "select h.{RecNo}, h.{FactNo}, h.{Date}, h.{Contragent}, h.{MOL}, h.{Adres}, h.{Bulstat},"
                " h.{DanNo}, h.{Izvestie}, h.{Paym}, h.{Stojost}, h.{DDS}, h.{NoDDS}, h.{Type},"
                " case when h.{Type} then ? else ? end as {Vid}, (select count(*) from ") +
                lines + QStringLiteral(" l where l.{IDfact} = h.{RecNo}) as {Lines} from ") + header +
                QStringLiteral(" h where h.{Date} >= ? and h.{Date} <= ? and h.{FirmID} = ?") + order,
            {regtext::kTaxDoc, regtext::kSimpleDoc, from, to, firmId}};
}

QList<RegisterRow> registerRows(Database& db, RegisterKind kind, const QDate& from, const QDate& to,
                                int firmId) {
    const RegisterQuery q = registerQuery(kind, from, to, firmId);
    QList<RegisterRow> out;
    for (const QSqlRecord& r : db.rows(q.sql, q.params)) {
        RegisterRow row;
        row.recNo = r.value(QStringLiteral("RecNo")).toInt();
        row.factNo = r.value(QStringLiteral("FactNo")).toString();
        row.date = r.value(QStringLiteral("Date")).toDate();
        row.contragent = r.value(QStringLiteral("Contragent")).toString();
        row.mol = r.value(QStringLiteral("MOL")).toString();
        row.adres = r.value(QStringLiteral("Adres")).toString();
        row.bulstat = r.value(QStringLiteral("Bulstat")).toString();
        row.danNo = r.value(QStringLiteral("DanNo")).toString();
        row.izvestie = r.value(QStringLiteral("Izvestie")).toString();
        row.paym = r.value(QStringLiteral("Paym")).toString();
        row.vid = r.value(QStringLiteral("Vid")).toString();
        row.stojost = r.value(QStringLiteral("Stojost")).toDouble();
        row.dds = r.value(QStringLiteral("DDS")).toDouble();
        row.noDds = r.value(QStringLiteral("NoDDS")).toDouble();
        out << row;
    }
    return out;
}

// The raw values are summed first and each sum is rounded once at the end. For example, 0.10 +
// 0.20 adds up in double to 0.30000000000000004, and roundMoney brings it back to 0.30.
RegisterTotals registerTotals(const QList<RegisterRow>& rows) {
    RegisterTotals t;
    for (const RegisterRow& r : rows) {
        t.noDds += r.noDds;
        t.dds += r.dds;
        t.suma += r.stojost;
    }
    t.noDds = core::roundMoney(t.noDds);
    t.dds = core::roundMoney(t.dds);
    t.suma = core::roundMoney(t.suma);
    return t;
}

// For issued lines, Merka is bound as kUnit on every row. For received lines, SumPrice is aliased
// as Sum, so a caller reads the same field names for both kinds.
RegisterQuery linesQuery(RegisterKind kind, int recNo) {
    if (kind == RegisterKind::Issued)
        return {QStringLiteral("select {Stoka}, {Count}, ? as {Merka}, {Cena}, {CenaDDS}, {DDS}, {Sum}"
                               " from {OpisOutFact} where {IDfact} = ? order by {ID}"),
                {outtext::kUnit, recNo}};
    // The received lines have no order of their own: by description.
    return {QStringLiteral("select {Stoka}, {Count}, {Cena}, {NoDDS}, {DDS}, {SumPrice} as {Sum}"
                           " from {OpisInpFact} where {IDfact} = ? order by {Stoka}, {Count}"),
            {recNo}};
}

// Worked example: a stored total of 12.00 with net 10.00 and VAT 2.00 gives 1000 + 200 = 1200
// cents, so both are kept. With net 10.01 the cents come to 1201 against 1200, so the amounts are
// rebuilt: withoutVat(12.00) = 10.00 and the VAT is 2.00.
Totals reprintTotals(const StoredInvoice& inv) {
    Totals t;
    t.stojost = core::roundMoney(inv.totals.stojost);
    if (!inv.type) return t;
    const double net = core::roundMoney(inv.totals.noDds);
    const double vat = core::roundMoney(inv.totals.dds);
    // Whole cents: the stored amounts are kept only when they make up the total exactly.
    if (std::llround(net * 100) + std::llround(vat * 100) == std::llround(t.stojost * 100)) {
        t.noDds = net;
        t.dds = vat;
        return t;
    }
    t.noDds = withoutVat(t.stojost);
    t.dds = core::roundMoney(t.stojost - t.noDds);
    return t;
}

// The lines are removed before the header is checked. The Refusal is thrown inside the posting's
// lambda when no header row was removed, and that throw is what keeps the line removal from being
// stored.
void deleteIssued(Database& db, int recNo) {
    db.post([&] {
        db.remove(QStringLiteral("OpisOutFact"), Where::eq({{QStringLiteral("IDfact"), recNo}}));
        if (db.remove(QStringLiteral("OutFact"), Where::eq({{QStringLiteral("RecNo"), recNo}})) == 0)
            throw store::Refusal(regtext::kAlreadyDeleted);
    });
}

} // namespace invoices
