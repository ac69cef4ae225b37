/*
 * Holds the helpers behind an offer list that lives only in memory. They cover the three fixed
 * titles and the introduction each one proposes, a new line filled from a nomenclature row, line
 * sums rounded to the cent, totals per currency slot with fixed labels, and the addressee check.
 * Only newLine reads the database; all other functions work on the values they are given.
 */
#include "offers/offer.h"

#include "stockops/browse.h"
#include "store/currencies.h"
#include "store/database.h"

#include <QSqlRecord>
#include <array>

namespace offers {

QStringList titles() {
    return {kTitleOffer, kTitleOrder, kTitleProforma};
}

// The comparison is exact and case-sensitive, so a known title with changed case or an added space
// counts as typed by hand.
QString introFor(const QString& title) {
    if (title == kTitleOffer) return QStringLiteral("Предлагаме на Вашето внимание следните продукти:");
    if (title == kTitleOrder) return QStringLiteral("Желаем да ни доставите следните продукти:");
    if (title == kTitleProforma) return QStringLiteral("Опис на стоките в проформа-фактурата:");
    return {};
}

// The product is rounded once, after multiplying, and the price is not rounded first. A negative
// count gives a negative sum.
double lineSum(double price, int count) {
    return core::roundMoney(price * count);
}

std::optional<OfferLine> newLine(store::Database& db, int modelId) {
    const QSqlRecord m = stockops::nomenclatureRow(db, modelId);
    if (m.isEmpty()) return std::nullopt;
    OfferLine l;
    // The texts are cut to the same widths the line window's edits allow, so a longer nomenclature
    // text fits them unchanged.
    l.art = m.value(QStringLiteral("Art")).toString().left(kArtWidth);
    l.marka = m.value(QStringLiteral("Marka")).toString().left(kMarkaWidth);
    l.model = m.value(QStringLiteral("Model")).toString().left(kModelWidth);
    l.valId = m.value(QStringLiteral("ValID")).toInt();
    // If several active currencies share the id, the last one wins. When none matches, val stays
    // empty while valId keeps the model's currency.
    for (const store::CurrencyInfo& c : store::activeCurrencies(db))
        if (c.id == l.valId) l.val = c.code;
    l.price = 0;
    l.count = 1;
    l.sum = 0;
    return l;
}

core::PerCurrency totals(const QList<OfferLine>& lines) {
    core::PerCurrency t;
    for (const OfferLine& l : lines)
        t.add(l.valId, l.sum); // a currency outside the slots is ignored
    // Each slot is rounded only after all its lines are added, so the error from many floating
    // additions does not reach the cent.
    core::PerCurrency rounded;
    for (int c : core::currencyIds())
        rounded.set(c, core::roundMoney(t[c]));
    return rounded;
}

QString slotLabel(int slot) {
    // Slot n reads labels[n − 1], so slot 1 is the first label and slot 8 the last. The table is
    // read only when isCurrencyId accepts the slot.
    static const std::array<const char16_t*, core::kCurrencyCount> labels = {u"Лв.", u"USD", u"DEM", u"EUR",
                                                                             u"CHF", u"GBR", u"GRD", u"TRL"};
    return core::isCurrencyId(slot) ? QString::fromUtf16(labels[size_t(slot - 1)]) : QString();
}

QList<PrintedTotal> printedTotals(const QList<OfferLine>& lines) {
    const core::PerCurrency t = totals(lines);
    QList<PrintedTotal> row;
    // A slot whose rounded total is exactly 0 is left out. This includes a slot where positive and
    // negative lines cancel each other.
    for (int c : core::currencyIds())
        if (t[c] != 0.0) row.append({c, t[c], slotLabel(c)});
    return row;
}

bool addresseeComplete(const QString& name, const QString& address, const QString& phone) {
    return !name.trimmed().isEmpty() && !address.trimmed().isEmpty() && !phone.trimmed().isEmpty();
}

} // namespace offers
