/*
 * Implements the store::check guards: each tests one value and throws Refusal with its text, with
 * the caller's description of the value put into the text where it has a place for one.
 */
#include "store/checks.h"

#include "core/formats.h"
#include "core/money.h"
#include "store/database.h"

#include <cmath>

namespace store::check {

namespace {

// NaN and infinities fail std::isfinite first; the bound is inclusive, so exactly kMaxAmount or
// -kMaxAmount passes.
bool finiteWithin(double amount) {
    return std::isfinite(amount) && std::abs(amount) <= kMaxAmount;
}

// An ID of 0 or below is refused without a query; otherwise one lookup by the key column decides,
// and the refusal text is the caller's.
void rowExists(Database& db, const QString& table, const QString& key, int id, const QString& refusal) {
    if (id <= 0 || !db.locate(table, {{key, id}})) throw Refusal(refusal);
}

} // namespace

void amount(double amount, const QString& what) {
    if (!finiteWithin(amount)) throw Refusal(text::kAmount.arg(what));
}

void finite(double value, const QString& what) {
    if (!std::isfinite(value)) throw Refusal(text::kNotANumber.arg(what));
}

void positiveAmount(double amount, const QString& what) {
    // The negated comparison also refuses NaN on its own, though finiteWithin has already done so.
    if (!finiteWithin(amount) || !(amount > 0)) throw Refusal(text::kAmountPositive.arg(what));
}

void amountNotNegative(double amount, const QString& what) {
    if (!finiteWithin(amount) || amount < 0) throw Refusal(text::kAmountNotNegative.arg(what));
}

void amountNotZero(double amount, const QString& what) {
    if (!finiteWithin(amount) || amount == 0) throw Refusal(text::kAmountNotZero.arg(what));
}

void positiveCount(int count) {
    if (count < 1 || count > kMaxCount) throw Refusal(text::kCount);
}

void date(const QDate& date) {
    if (!date.isValid()) throw Refusal(text::kNoDate);
    // An invalid date gets its own text, because the range text shows the date and needs one to
    // format.
    if (date < kFirstDate || date > kLastDate) throw Refusal(text::kDate.arg(core::fmt::date(date)));
}

void currency(int currencyId) {
    if (!core::isCurrencyId(currencyId)) throw Refusal(text::kCurrency.arg(currencyId));
}

// The currency ID only names the currency in the text; it is not itself checked here.
void rate(double rate, int currencyId) {
    if (!std::isfinite(rate) || !(rate > 0) || rate > kMaxRate)
        throw Refusal(text::kRate.arg(core::currencyCode(currencyId)));
}

void supplierExists(Database& db, int supplierId) {
    rowExists(db, QStringLiteral("Delivers"), QStringLiteral("ID"), supplierId, text::kNoSupplier);
}

void creditorExists(Database& db, int creditorId) {
    rowExists(db, QStringLiteral("creditors"), QStringLiteral("Id"), creditorId, text::kNoCreditor);
}

void shopExists(Database& db, int shopId) {
    rowExists(db, QStringLiteral("Shops"), QStringLiteral("ID"), shopId, text::kNoShop);
}

} // namespace store::check
