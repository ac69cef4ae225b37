#include "finance/cashregister.h"

#include "core/clock.h"
#include "finance/ledgers.h"
#include "store/database.h"

#include <stdexcept>

namespace finance {

namespace {

QString shopName(store::Database& db, int shopId) {
    const auto row = db.locate(QStringLiteral("Shops"), {{QStringLiteral("ID"), shopId}});
    if (!row) throw store::DbError(store::ErrorKind::Sql, QStringLiteral("shop %1 does not exist").arg(shopId));
    return row->value(QStringLiteral("Name")).toString();
}

} // namespace

CashRefusal checkMovement(const CashMovement& m) {
    if (!(m.amount > 0.0)) return CashRefusal::Amount;
    if (m.kind != CashKind::Transfer && m.note.isEmpty()) return CashRefusal::Note;
    if (m.kind == CashKind::Transfer && m.toShopId == m.shopId) return CashRefusal::SameShop;
    return CashRefusal::None;
}

CashPostStatus postCashMovement(store::Database& db, const CashMovement& m) {
    if (checkMovement(m) != CashRefusal::None) throw std::invalid_argument("cash movement refused by its checks");
    return db.post([&] {
        // A workstation whose date lies before the newest movement of the shop and currency
        // would book into the past: refused. Only the date counts; an equal date passes.
        const std::optional<QDate> last = lastCashDate(db, m.shopId, m.currencyId);
        if (last && *last > core::Clock::today()) return CashPostStatus::DateGuard;
        CashEntry row{.shopId = m.shopId,
                      .currencyId = m.currencyId,
                      .side = m.kind == CashKind::Deposit ? CashSide::In : CashSide::Out,
                      .amount = m.amount,
                      .note = m.note,
                      .userId = m.userId,
                      .at = core::Clock::now()};
        if (m.kind != CashKind::Transfer) {
            appendCash(db, row);
            return CashPostStatus::Recorded;
        }
        // Both rows of a transfer land together: money never leaves one shop without
        // arriving in the other.
        const QString from = shopName(db, m.shopId);
        const QString to = shopName(db, m.toShopId);
        row.note = cashNote(QString::fromUtf8(kTransferToPrefix), to);
        appendCash(db, row);
        row.shopId = m.toShopId;
        row.side = CashSide::In;
        row.note = cashNote(QString::fromUtf8(kTransferFromPrefix), from);
        appendCash(db, row);
        return CashPostStatus::Recorded;
    });
}

} // namespace finance
