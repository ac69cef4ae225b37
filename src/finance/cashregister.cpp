/*
 * Checks and records the movements of a shop's cash register. checkMovement is a pure check that
 * returns the first rule a movement breaks. postCashMovement turns that result into a Refusal and
 * checks the currency. It then works inside one posting keyed on the shop's books, and on the
 * target shop's books as well for a transfer. Inside the posting it reads the shop names, applies
 * the date guard and appends one cash row, or two for a transfer.
 */
#include "finance/cashregister.h"

#include "core/clock.h"
#include "finance/ledgers.h"
#include "store/checks.h"
#include "store/database.h"

#include <cmath>

namespace finance {

namespace {

QString shopName(store::Database& db, int shopId) {
    const auto row = db.locate(QStringLiteral("Shops"), {{QStringLiteral("ID"), shopId}});
    if (!row) throw store::Refusal(store::check::text::kNoShop);
    return row->value(QStringLiteral("Name")).toString();
}

} // namespace

CashRefusal checkMovement(const CashMovement& m) {
    // The amount test is negated so that a NaN amount is refused as well.
    if (!(m.amount > 0.0) || !std::isfinite(m.amount) || m.amount > store::check::kMaxAmount)
        return CashRefusal::Amount;
    if (m.kind != CashKind::Transfer && m.note.isEmpty()) return CashRefusal::Note;
    // A transfer needs no typed note because both of its rows get generated notes.
    if (m.kind == CashKind::Transfer && m.toShopId == m.shopId) return CashRefusal::SameShop;
    return CashRefusal::None;
}

void postCashMovement(store::Database& db, const CashMovement& m) {
    switch (checkMovement(m)) {
    case CashRefusal::Amount:
        throw store::Refusal(cashtext::kAmount);
    case CashRefusal::Note:
        throw store::Refusal(cashtext::kNote);
    case CashRefusal::SameShop:
        throw store::Refusal(cashtext::kSameShop);
    case CashRefusal::None:
        break;
    }
    store::check::currency(m.currencyId);
    store::PostKeys keys{{store::HotShopBooks, m.shopId}};
    // Keying the posting on both shops covers the books of the two shops that a transfer writes.
    if (m.kind == CashKind::Transfer) keys.keys << std::pair{int(store::HotShopBooks), m.toShopId};
    db.post(keys, [&] {
        // The source shop is read first, so an unknown shop is refused before any row is written.
        const QString from = shopName(db, m.shopId);
        // A workstation whose date lies before the newest movement of the shop and currency
        // would book into the past: refused. Only the date counts; an equal date passes.
        const std::optional<QDate> last = lastCashDate(db, m.shopId, m.currencyId);
        if (last && *last > core::Clock::today())
            throw store::Refusal(cashtext::kDateGuard, cashtext::kDateField);
        CashEntry row{.shopId = m.shopId,
                      .currencyId = m.currencyId,
                      .side = m.kind == CashKind::Deposit ? CashSide::In : CashSide::Out,
                      .amount = m.amount,
                      .note = m.note,
                      .userId = m.userId,
                      .at = core::Clock::now()};
        if (m.kind != CashKind::Transfer) {
            appendCash(db, row);
            return;
        }
        // Both rows of a transfer land together: money never leaves one shop without
        // arriving in the other.
        const QString to = shopName(db, m.toShopId);
        // The first row keeps side Out, because only a deposit is In, and its note names the
        // target shop.
        row.note = cashNote(QString::fromUtf8(kTransferToPrefix), to);
        appendCash(db, row);
        // The second row reuses the same amount, currency, user and timestamp, and changes only
        // the shop, the side and the note.
        row.shopId = m.toShopId;
        row.side = CashSide::In;
        row.note = cashNote(QString::fromUtf8(kTransferFromPrefix), from);
        appendCash(db, row);
    });
}

} // namespace finance
