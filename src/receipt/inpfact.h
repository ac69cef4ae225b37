#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace store {
class Database;
}

// Input invoices: a supplier's invoice recorded for an own firm (InFact), its lines
// (OpisInpFact) and the goods counted by invoice per shop, article and description
// (StocksFact). The header and its lines are kept in memory while they are typed and land
// together in one posting.
namespace receipt {

namespace facttext {
inline const QString kBadNumber = QStringLiteral("Грешно въведен номер на фактура");
inline const QString kBadData = QStringLiteral("Грешно въведени данни");
inline const QString kDuplicate =
    QStringLiteral("Съществува запис на фактура с този номер и от този доставчик");
inline const QString kBadLine = QStringLiteral("Неправилно въведени данни");
inline const QString kAskDeleteLine =
    QStringLiteral("Желаете ли да изтриете избрания запис от описа на фактурата?");
inline const QString kAskLeaveEmpty =
    QStringLiteral("Няма въведени данни в описа на фактурата\rЖелаете ли изход без запис?");
inline const QString kAskFinish =
    QStringLiteral("Желаете ли да приключите с описа на фактурата и данните да бъдат записани?");
inline const QString kAskLeaveTyped =
    QStringLiteral("Въведените данни няма да бъдат записани!\rЖелаете ли изход без запис?");
inline const QString kCash = QStringLiteral("в брой");
inline const QString kBank = QStringLiteral("по сметка");
} // namespace facttext

inline constexpr int kFactNoWidth = 10;
inline constexpr double kTaxFactor = 1.2; // the fixed 20 % value added tax

// The invoice number as stored: the text left-padded with "0" to at least 10 characters.
QString padFactNo(const QString& typed);
inline const QString kEmptyFactNo = QStringLiteral("0000000000");

// The header of an input invoice (an InFact row).
struct InvoiceHeader {
    int recNo = 0; // set when stored
    QString factNo = kEmptyFactNo;
    QString contragent; // the supplier's name
    QString adres;
    QString mol;
    QString bulstat;
    QString danNo;
    bool type = true; // "Данъчна фактура"
    QDate date;
    int shopId = 1;
    int firmId = 0;
    QString paym = facttext::kCash;
    // Totals, set when the invoice is stored.
    double stojost = 0; // with tax
    double dds = 0;     // tax
    double noDds = 0;   // without tax
};

// A line of the invoice as the window lists it.
struct InvoiceLine {
    int artId = 0;
    QString artikul; // the article's name, for showing
    QString stoka;   // the description of the goods or service
    double cena = 0; // unit price with tax
    int count = 1;
    double sumPrice = 0; // cena x count
    double noDds = 0;    // unit price without tax
    double dds = 0;      // tax of the whole line
    double sumNoDds() const { return noDds * count; }
};

// The line arithmetic of the line dialog: from the price with tax, from the price without
// tax, and after the count changed (the sum and the tax from the two prices).
void taxFromPriceWithTax(InvoiceLine& line);
void taxFromPriceWithoutTax(InvoiceLine& line);
void recountLine(InvoiceLine& line);
// "Запис" of a line: a missing price is computed from the other, the description trimmed;
// false when the line is incomplete (no article, no description, a zero count or price).
bool completeLine(InvoiceLine& line);

// The line handed over from a closed delivery: a unit price in leva with tax.
InvoiceLine deliveryInvoiceLine(int artId, const QString& artikul, const QString& brandAndModel,
                                double priceInLeva, int count);

struct Refusal {
    QString title;
    QString text;
};
// The checks of "Запис" of the header: the number, then the supplier's data.
std::optional<Refusal> headerRefusal(const InvoiceHeader& header);

// True when an invoice of that number from that supplier is stored already.
bool invoiceExists(store::Database& db, const QString& factNo, const QString& bulstat);

// The header filled with a supplier's data (Delivers row), when it exists.
bool fillSupplier(store::Database& db, InvoiceHeader& header, int supplierId);

struct InvoiceTotals {
    double noDds = 0;   // Σ NoDDS x Count
    double dds = 0;     // Σ DDS
    double stojost = 0; // Σ SumPrice
};
InvoiceTotals invoiceTotals(const QList<InvoiceLine>& lines);

// "Запис и изход": in one posting the header with its totals, then for each line the
// invoiced stock of (shop, article, description) raised or created and the line appended;
// returns the stored header's RecNo. A header that headerRefusal() refuses and a number
// stored already for the supplier (kDuplicate) are refused (store::Refusal, with the same
// text) with nothing written.
int saveInvoice(store::Database& db, const InvoiceHeader& header, const QList<InvoiceLine>& lines);

// What the invoice window opens with: from the menu shop 1, today and no lines; after a
// closed delivery its shop, supplier, date and lines.
struct InvoicePreset {
    int shopId = 1;
    QDate date;
    int supplierId = 0; // 0: no supplier chosen yet
    QList<InvoiceLine> lines;
};

// The own firms in table order (ID and name), for "За фирма".
struct OwnFirm {
    int id = 0;
    QString name;
};
QList<OwnFirm> ownFirms(store::Database& db);

} // namespace receipt
