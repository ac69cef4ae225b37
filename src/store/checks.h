#pragma once
// The checks every posting makes of its own input before it writes: an amount that is a
// finite number within the bounds the ledgers keep, a count of whole units, a date in the
// years the chain works in, a rate that converts, a currency and a partner that exist. Each
// throws store::Refusal with the Bulgarian text a window shows as it stands, so that a
// value a window let through, a caller other than a window or a damaged stored row can never
// reach the shared tables.
#include "core/formats.h"

#include <QDate>
#include <QString>

namespace store {

class Database;

namespace check {

// The largest amount of money a posting books (a price, a line's sum, a payment): sums of
// many such amounts still round to the cent exactly.
inline constexpr double kMaxAmount = core::fmt::kMaxAmount; // the money boxes' bound too
// The most units one line moves.
inline constexpr int kMaxCount = 1'000'000;
// The largest rate (leva for one unit of a currency).
inline constexpr double kMaxRate = 1'000'000.0;
// The dates a posting may carry.
inline const QDate kFirstDate{1990, 1, 1};
inline const QDate kLastDate{2100, 12, 31};

namespace text {
// "%1" is what the amount is ("Цената", "Сумата", ...).
inline const QString kAmountPositive =
    QStringLiteral("%1 трябва да е число, по-голямо от 0 и не по-голямо от 999 999 999.99!");
inline const QString kAmountNotNegative = QStringLiteral("%1 трябва да е число от 0 до 999 999 999.99!");
inline const QString kAmount =
    QStringLiteral("%1 трябва да е число до 999 999 999.99 по абсолютна стойност!");
inline const QString kNotANumber = QStringLiteral("%1 не е число!");
inline const QString kAmountNotZero =
    QStringLiteral("%1 трябва да е число, различно от 0, до 999 999 999.99 по абсолютна стойност!");
inline const QString kCount = QStringLiteral("Броят трябва да е цяло число от 1 до 1 000 000!");
// "%1" is the date as shown.
inline const QString kDate =
    QStringLiteral("Датата %1 е извън допустимия период от 01.01.1990 до 31.12.2100!");
inline const QString kNoDate = QStringLiteral("Не е въведена дата!");
// "%1" is the currency's code.
inline const QString kRate = QStringLiteral("Курсът на %1 трябва да е положително число до 1 000 000!");
inline const QString kCurrency = QStringLiteral("Непозната валута (%1)!");
inline const QString kNoShop = QStringLiteral("Избраният магазин не съществува!");
inline const QString kNoSupplier = QStringLiteral("Избраният доставчик вече не съществува!");
inline const QString kNoCreditor = QStringLiteral("Избраната лизингова компания вече не съществува!");
} // namespace text

// What the amount is, for the texts above.
inline const QString kPrice = QStringLiteral("Цената");
inline const QString kSum = QStringLiteral("Сумата");
inline const QString kDeliveryPrice = QStringLiteral("Доставната цена");
inline const QString kRetailPrice = QStringLiteral("Продажната цена");

// A finite amount of at most kMaxAmount either way.
void amount(double amount, const QString& what);
// A finite number (a total of a ledger, which may grow past kMaxAmount).
void finite(double value, const QString& what);
// A finite amount above 0 and at most kMaxAmount.
void positiveAmount(double amount, const QString& what);
// A finite amount from 0 to kMaxAmount.
void amountNotNegative(double amount, const QString& what);
// A finite amount other than 0, at most kMaxAmount either way.
void amountNotZero(double amount, const QString& what);
// A count of 1 .. kMaxCount units.
void positiveCount(int count);
// A valid date from kFirstDate to kLastDate.
void date(const QDate& date);
// A currency ID 1..8.
void currency(int currencyId);
// A finite rate above 0 and at most kMaxRate, of the currency named by `currencyId`.
void rate(double rate, int currencyId);

// The row of the partner exists (read in the caller's posting).
void supplierExists(Database& db, int supplierId);
void creditorExists(Database& db, int creditorId);
void shopExists(Database& db, int shopId);

} // namespace check
} // namespace store
