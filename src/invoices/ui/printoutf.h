#pragma once
#include "invoices/outfact.h"
#include "kit/report/report.h"

#include <QString>
#include <functional>
#include <optional>

class QPrinter;
class QWidget;

namespace kit {
struct AppContext;
}

// "TqrFact": the printed invoice or notice, one A4 page: the framed header with the recipient,
// the document and the issuer, the lines, the totals with the amount in words, the
// signatures, the bank data and the stamp.
namespace invoices {

// One side of the document.
struct Party {
    QString name, adres, mol, danNo, bulstat;
};

// A printed line: the unit price and the sum are without VAT for a VAT issuer.
struct PrintLine {
    QString stoka;
    int count = 0;
    QString merka = outtext::kUnit;
    double price = 0;
    double suma = 0;
};

// Everything the form shows.
struct FactPrint {
    QString kind;   // "Данъчна фактура" ...
    QString factNo; // shown after "№ "
    QDate date;
    QString mark; // "Преглед", "" or "ОРИГИНАЛ"
    QString place;
    Party recipient;
    Party issuer;
    bool vat = true;
    double total = 0;
    QString paym = outtext::kCash;
    QString smetka, kod, banka;
    QString poluchil;  // "Получил стоката"
    QString otgClient; // the recipient's responsible person for the deal
    QString systavil;  // "Съставил"
    QString otgFirm;   // the issuer's responsible person for the deal
    QString idCard; // the recipient's identity card; empty: the caption's blank "ЕГН / лична карта"
    // The amounts as stored with a document printed again; nullopt: computed from `total`.
    std::optional<Totals> amounts;
    QList<PrintLine> lines;
};

inline const QString kMarkPreview = QStringLiteral("Преглед");
inline const QString kMarkOriginal = QStringLiteral("ОРИГИНАЛ");

// The money figures of the summary: two decimals, no grouping; empty without VAT.
QString printedMoney(double value);

// The form and its two uses while a document is issued.
class TqrFact {
public:
    static kit::report::Report build(const FactPrint& data);
    // The preview of the document being edited (mark "Преглед").
    static void preview(FactPrint data, QWidget* parent);
    // The print dialog, then the two copies on the chosen printer: first with an empty mark,
    // then "ОРИГИНАЛ". False when the dialog was cancelled; throws std::runtime_error when
    // printing failed.
    static bool printCopies(FactPrint data, QWidget* parent);
};

// What the register's reprint panel gives for a stored document.
struct ReprintData {
    QString paym = outtext::kCash;
    QString smetka, kod, banka;
    QString place;
    QString systavil;
    QString otgFirm;
    QString otgClient;
    QString poluchil;
    QString idCard; // "Лична карта"
};

// The checks of the reprint panel's "Печат", in their order (caption "Съобщение"): the bank
// data for a payment by account, the place, the issuer's responsible person, the author, the
// client's responsible person and the recipient. `field` names the box that takes the focus.
struct ReprintRefusal {
    QString text;
    QString field; // "edBanka", "edPlace", "edOtgFirm", "edSystavil", "edOtgClient", "edPoluchil"
};
std::optional<ReprintRefusal> reprintRefusal(const ReprintData& data);
inline const QString kReprintCaption = QStringLiteral("Съобщение");

// The form of a stored document (OutFact RecNo) with the issuer from its own firm; nullopt
// when the document is gone. Its kind and amounts are those it was issued with
// (reprintTotals()).
std::optional<FactPrint> storedFactPrint(store::Database& db, int recNo, const ReprintData& extra);
// Reprints a stored document in its two copies (print dialog first). Messages as the
// register shows them; false when nothing was printed.
bool reprintInvoice(kit::AppContext& ctx, int recNo, const ReprintData& extra, QWidget* parent);

} // namespace invoices
