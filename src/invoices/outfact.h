#pragma once
#include "receipt/inpfact.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace store {
class Database;
struct Rates;
} // namespace store
namespace sales {
struct BasketLine;
}

// Issued invoices and their credit and debit notices: the document (OutFact) of an own firm
// to a client, its lines (OpisOutFact), the VAT arithmetic of the lines and the totals, the
// numbering per firm, and the posting that stores a document with its lines.
namespace invoices {

namespace outtext {
inline const QString kCaption = QStringLiteral("Издаване на фактури");
inline const QString kDuplicate = QStringLiteral("Има издадена фактура с този номер");
// The field the duplicate number's refusal names (store::Refusal::field()).
inline const QString kFactNoField = QStringLiteral("FactNo");
inline const QString kBadData = QStringLiteral("Грешно въведени данни");
// Our own: the field "Грешно въведени данни" is about, on the line under it.
inline const QString kBadName = QStringLiteral("Получател: въведете име на получателя");
inline const QString kBadBulstat = QStringLiteral("БУЛСТАТ: въведете 9 или 13 цифри");
inline const QString kBadDanNo = QStringLiteral("Данъчен №: въведете 10 цифри");
inline const QString kBadAdres = QStringLiteral("Адрес: въведете адрес на получателя");
inline const QString kBadMol = QStringLiteral("МОЛ: въведете материално отговорно лице");
inline const QString kBadNumber = QStringLiteral("Фактура №: номерът не може да бъде 0000000000");
inline const QString kNoDescription = QStringLiteral("ВНИМАНИЕ - не сте въвели описание на стоката");
inline const QString kZeroCount = QStringLiteral("ВНИМАНИЕ - въвели сте нулев брой");
inline const QString kZeroPrice = QStringLiteral("ВНИМАНИЕ - въвели сте нулева цена");
inline const QString kTooManyLines =
    QStringLiteral("Не можете да въвеждате повече от 25 позиции в една фактура");
inline const QString kAskDeleteLine =
    QStringLiteral("Желаете ли да изтриете избраната стока от описа на фактурата?");
inline const QString kDiscountExists = QStringLiteral("Вече сте въвели отстъпка за тази фактура!");
inline const QString kBadNoticeNumber = QStringLiteral("Въведете номер на коректен фактура!");
inline const QString kNoticeNotPositive = QStringLiteral("Въведете положителна стойност");
inline const QString kAskLeaveEmpty =
    QStringLiteral("Няма въведени данни в описа за стоки\rЖелаете ли изход без запис?");
inline const QString kNegativeTotal =
    QStringLiteral("Не може стойността на фактурата да е отрицателно число!");
inline const QString kAskCorrect = QStringLiteral("Коректни ли са данните във фактурата?\r\rНатиснете YES да "
                                                  "продължите и да отпечатате фактурата\rили натиснете "
                                                  "NO за да редактирате данните");
inline const QString kAskPrint = QStringLiteral(
    "ВНИМАНИЕ! Ако сега не отпечате фактурата, можете да\rотпечатате фактурата от справките за издадени "
    "фактури.\r\rЖелаете ли да отпечатате ОРИГИНАЛ и КОПИЕ на фактурата?");
inline const QString kPrintFailedSaved =
    QStringLiteral("Грешка при печат! Проверете дали имате инсталиран принтер!\r\rФактурата е записана, "
                   "можете да я отпечатате от "
                   "справка изадени фактури");
inline const QString kPrintFailed =
    QStringLiteral("Грешка при печат! Проверете дали имате инсталиран принтер!");
inline const QString kAskLeave = QStringLiteral("Желаете ли да излезете без запис на данните?");
// Our own: a failed save leaves nothing stored and the window open.
inline const QString kNotSaved = QStringLiteral("Фактурата НЕ е записана!");
// Our own: the amount in words has no group above the millions.
inline const QString kTooLarge =
    QStringLiteral("Стойността на фактурата е твърде голяма - не може да бъде изписана словом!");
inline const QString kCash = QStringLiteral("в брой");
inline const QString kBank = QStringLiteral("по сметка");
inline const QString kUnit = QStringLiteral("бр.");
inline const QString kDiscount = QStringLiteral("Отстъпка");
inline const QString kCreditLine = QStringLiteral("Увеличаване стойността на сделката");
inline const QString kDebitLine = QStringLiteral("Намаляване стойността на сделката");
inline const QString kToInvoice = QStringLiteral(" по фактура ");
inline const QString kIzvestieCredit = QStringLiteral("Кредедитно");
inline const QString kIzvestieDebit = QStringLiteral("Дебитно");
inline const QString kZeroNumber = receipt::kEmptyFactNo;
inline const QString kZeroId = QStringLiteral("000000000"); // the BULSTAT a new document starts with
} // namespace outtext

inline constexpr int kMaxLines = 25;
inline constexpr int kNumberWidth = receipt::kFactNoWidth;
inline constexpr double kVatFactor = receipt::kTaxFactor; // the fixed 20 % VAT

// The kind of a document: the position in the "Вид на документа" list.
enum class DocKind { Invoice = 0, Credit = 1, Debit = 2 };
// The three kinds' texts for an issuer with or without VAT registration.
QStringList kindTexts(bool vatIssuer);
// The OutFact `Izvestie` text of a kind: empty for an invoice.
QString izvestieText(DocKind kind);

// The number as stored: digits padded with leading zeros to 10.
QString padNumber(const QString& digits);

// VAT: a price without VAT times 1.2, or a price with VAT divided by 1.2, rounded to the cent.
double withVat(double net);
double withoutVat(double gross);

// A line of the document as the window holds it: `price` is the unit price without VAT for a
// VAT issuer and the unit price otherwise.
//
// A line taken from a sale keeps the unit price with VAT it was sold at in `saleGross`: its
// value is count × that price to the cent, and its price without VAT is only derived from it
// (a price without VAT rounded to the cent and taken times 1.2 again would move about one
// sold price in six by a cent). A line typed or retyped by the clerk has none.
struct FactLine {
    QString stoka;
    int count = 1;
    double price = 0;
    QString merka = outtext::kUnit;
    std::optional<double> saleGross;
    double suma() const { return price * count; } // "Сума": price × count, as typed
    bool isDiscount() const { return stoka == outtext::kDiscount; }
};

// The unit price with VAT of a line and its value with VAT (count × that price).
double unitWithVat(const FactLine& line, bool vatIssuer);
double lineValue(const FactLine& line, bool vatIssuer);
// The document total: Σ of the lines' values with VAT.
double documentTotal(const QList<FactLine>& lines, bool vatIssuer);
// Moves the lines' prices to the other side of VAT when the issuer's VAT flag changes; a
// sale's line is set again from its price with VAT, so switching back and forth moves nothing.
void convertPrices(QList<FactLine>& lines, bool toVatIssuer);
bool hasDiscount(const QList<FactLine>& lines);

// The totals stored with a document: `stojost` the total rounded to the cent; for a VAT issuer
// `noDds` the total without VAT rounded to the cent and `dds` the rest; both 0 otherwise.
struct Totals {
    double stojost = 0;
    double noDds = 0;
    double dds = 0;
};
Totals documentTotals(double total, bool vatIssuer);

// An OpisOutFact row of a line. A sale's line stores its price with VAT as sold: `cenaDds` is
// that price, `cena` the price without VAT derived from it and `dds` the rest of the line's
// value, so count × `cena` + `dds` is the line's `sum`.
struct StoredLine {
    QString stoka;
    int count = 0;
    double cena = 0;    // unit price without VAT (0 without VAT)
    double cenaDds = 0; // unit price with VAT
    double dds = 0;     // VAT of the line
    double sum = 0;     // value of the line with VAT
};
StoredLine storedLine(const FactLine& line, bool vatIssuer);

// The client's data as the panel holds them.
struct Client {
    QString name; // Contragent
    QString adres;
    QString mol;
    QString bulstat; // 9 or 13 characters
    QString danNo;   // 10 characters
};

// The document to store.
struct OutInvoice {
    QString factNo = outtext::kZeroNumber;
    int firmId = 0;
    bool vatIssuer = true;
    DocKind kind = DocKind::Invoice;
    QDate date;
    Client client;
    QString paym = outtext::kCash;
};

// "Грешно въведени данни": an empty client name, address or responsible person, a BULSTAT
// of neither 9 nor 13 characters, a tax number of other than 10, or the number 0000000000.
// The first field at fault in the order the data panel checks them (None: all in order).
enum class BadField { None, Name, Bulstat, DanNo, Adres, Mol, Number };
BadField badField(const OutInvoice& doc);
bool badData(const OutInvoice& doc);
// The refusal of a field: "Грешно въведени данни" and, on the next line, the field and what
// it needs.
QString badDataText(BadField field);

// An own firm as the issuer list knows it.
struct Issuer {
    int id = 0;
    QString name, adres, dnum, bulstat, mol;
    bool vat = false;
};
// The own firms in table order.
QList<Issuer> issuers(store::Database& db);
std::optional<Issuer> issuer(store::Database& db, int firmId);

// The next number of a firm: its largest number + 1 (1 for its first document), padded.
QString nextNumber(store::Database& db, int firmId);
bool numberTaken(store::Database& db, int firmId, const QString& factNo);

struct SaveResult {
    int recNo = 0; // the stored document
    Totals totals;
};
// Stores the document and its lines in one posting; a number the firm has used already is
// refused inside the same posting (store::Refusal, kDuplicate naming kFactNoField:
// nextNumber() proposes another).
// Refused the same way with nothing written: no lines (kBadData), more than kMaxLines
// (kTooManyLines), a negative total (kNegativeTotal), malformed client data (badDataText() of
// the first field at fault) or a total too large for words (kTooLarge).
SaveResult saveInvoice(store::Database& db, const OutInvoice& doc, const QList<FactLine>& lines);

// A stored document with its lines, for printing it again.
struct StoredInvoice {
    int recNo = 0;
    QString factNo;
    int firmId = 0;
    bool type = false;
    QString izvestie;
    QString paym;
    QDate date;
    Client client;
    Totals totals;
    QList<StoredLine> lines;
};
std::optional<StoredInvoice> loadInvoice(store::Database& db, int recNo);

// The lines a sales basket hands to an invoice: one per model and unit price (serial lines of
// one model merge), the description "article brand model", the unit price in leva at the
// sale date's rates as a price with VAT, kept as the line's `saleGross`. At most kMaxLines;
// `cut` tells when more were left.
QList<FactLine> basketLines(const QList<sales::BasketLine>& basket, const store::Rates& rates,
                            bool* cut = nullptr);

} // namespace invoices
