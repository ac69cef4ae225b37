#pragma once
#include "invoices/outfact.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>

namespace store {
class Database;
}

// The registers of an own firm's invoices in a period: those it issued (OutFact with the
// lines in OpisOutFact) and those it received (InFact with OpisInpFact). The header rows,
// the lines of one invoice, the register's totals, and deleting an issued invoice.
namespace invoices {

namespace regtext {
inline const QString kOutCaption = QStringLiteral("Справка за издадените фактури");
inline const QString kInCaption = QStringLiteral("Справка за  получените фактури ");
inline const QString kOutPrintTitle = QStringLiteral("СПРАВКА ЗА ИЗДАДЕНИТЕ ФАКТУРИ");
inline const QString kInPrintTitle = QStringLiteral("СПРАВКА ЗА ПОЛУЧЕНИТЕ ФАКТУРИ");
inline const QString kTaxDoc = QStringLiteral("Данъчен д-т");
inline const QString kSimpleDoc = QStringLiteral("Опростен д-т");
inline const QString kNoFirms = QStringLiteral("Няма въведени собствени фирми!");
inline const QString kNoPrinter = QStringLiteral("Проверете дали имате инсталиран принтер!");
inline const QString kAskDelete =
    QStringLiteral("Избраната фактура и описа на стоките ще бъдат изтрити!\rМоля потвърдете изтриването!");
inline const QString kDeleteCaption = QStringLiteral("Изтриване");
// Our own: the invoice was deleted by another workstation after the list was read.
inline const QString kAlreadyDeleted =
    QStringLiteral("Фактурата вече е изтрита от друго работно място!\rСписъкът е обновен.");
inline const QString kTotal = QStringLiteral("Общо");
} // namespace regtext

enum class RegisterKind { Issued, Received };

// A select with its bound values.
struct RegisterQuery {
    QString sql;
    QVariantList params;
};

// The invoices of firm `firmId` dated from `from` to `to` (both included): the issued ones
// newest first, the received ones oldest first. Fields: RecNo, FactNo, Date, Contragent,
// MOL, Adres, Bulstat, DanNo, Izvestie, Paym, Stojost, DDS, NoDDS, Type, Vid (the kind of
// document: kTaxDoc or kSimpleDoc) and Lines (the number of its lines).
RegisterQuery registerQuery(RegisterKind kind, const QDate& from, const QDate& to, int firmId);

// One listed invoice as the print takes it.
struct RegisterRow {
    int recNo = 0;
    QString factNo;
    QDate date;
    QString contragent, mol, adres, bulstat, danNo, izvestie, paym, vid;
    double stojost = 0, dds = 0, noDds = 0;
};
QList<RegisterRow> registerRows(store::Database& db, RegisterKind kind, const QDate& from, const QDate& to,
                                int firmId);

// The register's totals: the sums of NoDDS, DDS and Stojost over the rows, to the cent.
struct RegisterTotals {
    double noDds = 0;
    double dds = 0;
    double suma = 0;
};
RegisterTotals registerTotals(const QList<RegisterRow>& rows);

// The lines of one invoice in the order they were stored. Fields: Stoka, Count, Merka
// ("бр."), Cena (the unit price), Sum (the line's value).
RegisterQuery linesQuery(RegisterKind kind, int recNo);

// The amounts a reprint shows of a stored invoice. The stored net and VAT when the invoice
// was issued with VAT and they add up to its total; else, for an invoice with VAT, the net is
// the total / 1.2 to the cent and the VAT the total minus that net, so net + VAT is always
// the total. Without VAT both are 0 (printed empty).
Totals reprintTotals(const StoredInvoice& invoice);

// Deletes an issued invoice (OutFact RecNo) with its lines in one posting. An invoice gone
// already (another workstation deleted it) is refused with kAlreadyDeleted, nothing written.
void deleteIssued(store::Database& db, int recNo);

} // namespace invoices
