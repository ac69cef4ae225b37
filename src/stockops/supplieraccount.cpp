/*
 * Books a supplier's money movement and sums his balances. postAccountMovement refuses a bad
 * amount, a bad currency or an over-wide note before any posting starts. Inside one db.post it
 * then reads the shop and the supplier and appends the account row through finance::appendAccount,
 * whose returned balance becomes the result. It appends the cash row last, with the same
 * timestamp. supplierBalances reads Payments directly, grouped by currency.
 */
#include "stockops/supplieraccount.h"

#include "core/clock.h"
#include "core/money.h"
#include "finance/ledgers.h"
#include "store/checks.h"
#include "store/database.h"
#include "store/schema.h"

#include <cmath>

namespace stockops {

MovementResult postAccountMovement(store::Database& db, const AccountMovement& m) {
    // These checks run before db.post, so a refusal here opens no posting at all.
    store::check::amountNotZero(m.amount, store::check::kSum);
    store::check::currency(m.currencyId);
    // The ledger cuts composed notes to the field; a typed one is refused instead.
    const int noteWidth =
        store::Schema::table(QStringLiteral("Payments"))->field(QStringLiteral("Note"))->width;
    if (m.note.size() > noteWidth)
        throw store::DbError(store::ErrorKind::TooLong,
                             QStringLiteral("the note is wider than its %1 characters").arg(noteWidth),
                             QStringLiteral("Payments.Note"));
    return db.post([&]() -> MovementResult {
        // The shop must exist, be active and not be away; a null Away counts as here.
        const auto shop =
            db.first(QStringLiteral("Shops"),
                     {QStringLiteral("{ID} = ? and {Active} = ? and ({Away} is null or {Away} = ?)"),
                      {m.shopId, true, false}});
        if (!shop) throw store::Refusal(accounttext::kNoShop, accounttext::kShopField);
        const auto supplier =
            db.first(QStringLiteral("Delivers"), store::Where::eq({{QStringLiteral("ID"), m.supplierId}}));
        if (!supplier) throw store::Refusal(accounttext::kNoSupplier, accounttext::kSupplierField);
        const QString name = supplier->value(QStringLiteral("Name")).toString();
        const bool payment = m.kind == AccountKind::Payment;
        // One clock read serves both rows, so the account row's date and the cash row's time
        // agree.
        const QDateTime now = core::Clock::now();
        MovementResult r;
        // A payment fills only the paid side and a loan only the taken side; the sign of the
        // amount is kept here as entered.
        r.balance = finance::appendAccount(db, {.supplierId = m.supplierId,
                                                .currencyId = m.currencyId,
                                                .taken = payment ? 0.0 : m.amount,
                                                .paid = payment ? m.amount : 0.0,
                                                .date = now.date(),
                                                .note = m.note});
        // Payment +50 → out 50; payment −50 → in 50; loan +50 → in 50; loan −50 → out 50. The cash
        // row always carries |amount|.
        const bool out = payment == (m.amount > 0);
        finance::appendCash(db, {.shopId = m.shopId,
                                 .currencyId = m.currencyId,
                                 .side = out ? finance::CashSide::Out : finance::CashSide::In,
                                 .amount = std::abs(m.amount),
                                 .note = finance::cashNote(
                                     payment ? accounttext::kPaymentNote : accounttext::kLoanNote, name),
                                 .userId = m.userId,
                                 .at = now});
        return r;
    });
}

core::PerCurrency supplierBalances(store::Database& db, int supplierId) {
    core::PerCurrency out;
    const auto rows = db.valueRows(
        QStringLiteral(
            "select {ValID}, sum({Vzel}), sum({Dal}) from {Payments} where {DostID} = ? group by {ValID}"),
        {supplierId});
    // Each row is (currency, Σ Vzel, Σ Dal). For example, 300 and 120.5 give 179.5 after rounding.
    // A currency with no rows gets no entry.
    for (const QVariantList& r : rows.rows) {
        const int c = r.at(0).toInt();
        out.set(c, core::roundMoney(r.at(1).toDouble() - r.at(2).toDouble()));
    }
    return out;
}

} // namespace stockops
