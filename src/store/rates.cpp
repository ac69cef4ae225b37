/*
 * Builds per-currency rates from a date's ValCourse row and converts amounts through them. ratesOn
 * reads the row once. rate() checks each lookup, so a missing column is refused only when that
 * currency is actually used.
 */
#include "store/rates.h"

#include "core/formats.h"
#include "core/money.h"
#include "store/checks.h"

namespace store {

double Rates::rate(int currencyId) const {
    check::currency(currencyId);
    if (currencyId == core::kHomeCurrency) return 1.0;
    const double r = byCurrency[currencyId];
    if (r == 0.0) throw Refusal(kNoRateText.arg(core::currencyCode(currencyId), core::fmt::date(date)));
    // A stored rate that is not a number, negative or absurd converts nothing sensibly.
    check::rate(r, currencyId);
    return r;
}

double Rates::convert(double amount, int fromCurrency, int toCurrency) const {
    if (fromCurrency == toCurrency) return amount;
    // Converts through leva: 100 at rate 2.0 into a currency at rate 4.0 gives 100 × 2.0 / 4.0 =
    // 50. Equal currencies return the amount without looking up any rate.
    return amount * rate(fromCurrency) / rate(toCurrency);
}

std::optional<Rates> ratesOn(Database& db, const QDate& date) {
    const auto row = db.locate(QStringLiteral("ValCourse"), {{QStringLiteral("Date"), date}});
    if (!row) return std::nullopt;
    Rates r;
    r.date = date;
    for (int c = 1; c <= core::kCurrencyCount; ++c) {
        const QVariant v = row->value(QString::number(c));
        // A NULL column becomes 0.0, which rate() later refuses as a missing rate.
        r.byCurrency[c] = v.isNull() ? 0.0 : v.toDouble();
    }
    r.byCurrency[core::kHomeCurrency] = 1.0;
    return r;
}

Rates requireRatesOn(Database& db, const QDate& date) {
    auto r = ratesOn(db, date);
    if (!r) throw Refusal(kNoRatesText.arg(core::fmt::date(date)));
    return *r;
}

} // namespace store
