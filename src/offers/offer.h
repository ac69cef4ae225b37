#pragma once
#include "core/money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace store {
class Database;
}

// Offers, orders and pro-forma lists: a priced list of goods kept in memory only. Nothing of
// an offer is written to any table.
namespace offers {

// The title choice, in its order; a title typed by hand is printed as typed.
inline const QString kTitleOffer = QStringLiteral("ОФЕРТА");
inline const QString kTitleOrder = QStringLiteral("ПОРЪЧКА");
inline const QString kTitleProforma = QStringLiteral("ПРОФОРМА-ФАКТУРА");
QStringList titles();
// The introduction line a title proposes; empty for a title typed by hand.
QString introFor(const QString& title);

// The issuer dialog's closing text at the start of a run.
inline const QString kClosingText = QStringLiteral("Посочените цени включват ДДС");
inline const QString kIncomplete = QStringLiteral("Непълно въведени данни!");
inline const QString kNoPrinter = QStringLiteral("Проверете дали имате инсталиран принтер!");

// The widths of the texts a line copies from its model.
inline constexpr int kArtWidth = 20, kMarkaWidth = 20, kModelWidth = 40;
// The largest count a line takes either way.
inline constexpr int kMaxCount = 999'999;

struct OfferLine {
    int recNo = 0; // the list's own number of the line, unique while the list lives
    QString art;
    QString marka;
    QString model;
    double price = 0;
    int valId = 0;
    QString val; // the currency's code among the active currencies (empty when inactive)
    int count = 1;
    double sum = 0;
};

// Count × price to the cent (half to even).
double lineSum(double price, int count);

// A new line for a model: its names and currency, price 0, count 1, sum 0. The model is read
// also when inactive; nullopt when it is gone.
std::optional<OfferLine> newLine(store::Database& db, int modelId);

// The sums of the lines per currency slot 1..8, each to the cent. A line whose currency lies
// outside the eight slots counts in none of them.
core::PerCurrency totals(const QList<OfferLine>& lines);

// The fixed label of a slot's printed total ("Лв.", "USD", ... "TRL"); empty outside 1..8.
QString slotLabel(int slot);

// One total of the printed totals row.
struct PrintedTotal {
    int slot = 0;
    double amount = 0;
    QString label;
    bool operator==(const PrintedTotal&) const = default;
};
// The totals row: the slots in order whose total is not 0 to the cent.
QList<PrintedTotal> printedTotals(const QList<OfferLine>& lines);

// The addressee's name, address and telephone are all given (a text of spaces is none).
bool addresseeComplete(const QString& name, const QString& address, const QString& phone);

// Everything the printed offer shows.
struct OfferPrint {
    QString title;
    QString issuerName;
    QString issuerAddress;
    QString issuerPhone;
    QDate date;
    QString addresseeName;
    QString addresseeAddress;
    QString addresseePhone;
    QString intro;
    QString closing;
    QList<OfferLine> lines;
};

} // namespace offers
