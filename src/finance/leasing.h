#pragma once
// The accounts of the leasing companies (PayCreditors): a financed sale line is owed by the
// company (a negative amount), the client's down payment and the company's payments are
// paid (positive). A company with contracts pays by list: the rows of the contracts it pays
// are settled ("Closed") together with its payment.
//
// The payment postings write the account row, the cash row of what reached the register and
// the commission the company kept back, as an expense that moves no cash.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <optional>

namespace store {
class Database;
}

namespace finance {

namespace leasingtext {
inline const QString kAmountNotPositive = QStringLiteral("Въведете положително число!");
inline const QString kNoNote = QStringLiteral("Въведете основанието за плащане!");
// A note wider than the box takes (a caller other than the window): refused, never cut.
inline const QString kNoteTooLong = QStringLiteral("Основанието за плащане може да е най-много 50 знака!");
inline const QString kListNote = QStringLiteral("Изплащане на задължения");
inline const QString kCashNotePrefix = QStringLiteral("Плащане от ");
inline const QString kCommissionType = QStringLiteral("Комисионна ");
// A marked contract that another workstation settled after the list was read.
inline const QString kContractGone =
    QStringLiteral("Договор %1 вече е отчетен от друг потребител.\rПлащането не е записано.");
// The fields a payment's refusals name (store::Refusal::field()): the amount, the note.
inline const QString kAmountField = QStringLiteral("Suma");
inline const QString kNoteField = QStringLiteral("Notes");
} // namespace leasingtext

// The account's notes hold a financed line's whole article text and the longest down-payment
// note; a payment's note is typed into 50 characters.
inline constexpr int kLeasingNoteWidth = 80;
inline constexpr int kPaymentNoteWidth = 50;
inline constexpr int kLeasingContractWidth = 20;

// The commission a company keeps back: amount × percent / 100, rounded to the cent (halves
// to the even cent).
double leasingCommission(double amount, double percent);

// A company's total debt: −Σ Suma over all its rows, whatever their date.
double leasingDebt(store::Database& db, int creditorId);

// The rows of a company, oldest first, with the shop's name as "Shop"; dates limited to
// from..to when they are valid.
QList<QSqlRecord> leasingRows(store::Database& db, int creditorId, const QDate& from, const QDate& to);

// A contract with open rows, as the payment by list shows it.
struct OpenContract {
    QString leasDog;
    QDate date;    // of its first open row
    QString shop;  // of its first open row
    double amount; // −Σ Suma of its open rows, rounded to the cent
};
QList<OpenContract> openContracts(store::Database& db, int creditorId);

// One row of a company's account, written inside the caller's posting. Notes and the
// contract number are cut to their fields. An amount of 0 or one that is not a finite amount
// within store::check's bound is refused (store::Refusal).
struct LeasingEntry {
    int creditorId = 0;
    double amount = 0; // negative: owed by the company
    QString note{};
    int shopId = 1;
    QString leasDog{};
    bool closed = false;
    QDateTime at{}; // empty: now
};
int appendLeasingRow(store::Database& db, const LeasingEntry& entry);

struct LeasingPayment {
    int creditorId = 0;
    double amount = 0;
    QString note{};
    int clerkId = 0;
};

struct LeasingPaymentResult {
    double amount = 0;     // what the company paid
    double commission = 0; // kept back by it
    double cash = 0;       // what reached the register
};

// A payment received from a company: the account row (closed), the cash row of the amount
// less the commission in the central warehouse, and the commission as an expense of the
// type "Комисионна " + company (made when missing) that moves no cash. One posting. Refused
// (store::Refusal) with nothing written: an amount that is not a positive amount within
// store::check's bound (kAmountNotPositive, naming kAmountField), a note empty after
// trimming (kNoNote) or wider than kPaymentNoteWidth (kNoteTooLong), both naming
// kNoteField, and a company that does not exist.
LeasingPaymentResult payLeasing(store::Database& db, const LeasingPayment& payment);

// The payment of the marked contracts: the amount is the open debt of those contracts read
// again inside the posting. Their rows are closed and the payment recorded as by payLeasing
// in the same posting. An empty note becomes "Изплащане на задължения". Refused with nothing
// written: nothing to pay (kAmountNotPositive) or a marked contract no longer open
// (kContractGone), both naming kAmountField, and a note wider than kPaymentNoteWidth
// (kNoteTooLong, naming kNoteField).
LeasingPaymentResult payLeasingByList(store::Database& db, int creditorId, const QStringList& contracts,
                                      const QString& note, int clerkId);

} // namespace finance
