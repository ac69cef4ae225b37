/*
 * Reads a supplier's unpaid delivery rows, pays them from a shop's cash, and books a second-hand
 * pay-out as an expense. hasUnpaid and unpaidRows query Dostavka with the shared unpaid condition.
 * payUnpaid runs inside one db.post keyed on the shop's books. It re-checks the shop, the supplier
 * and every chosen row before it marks any row paid, then writes one account row and one cash row
 * per currency. appendPayoutExpense posts a single Expenses book row, whose note comes from
 * payoutNote.
 */
#include "finance/unpaid.h"

#include "core/clock.h"
#include "core/money.h"
#include "finance/books.h"
#include "finance/ledgers.h"
#include "store/checks.h"
#include "store/database.h"

#include <algorithm>
#include <cmath>

namespace finance {

namespace {

// A null Payed counts as unpaid, just as false does; the one placeholder always takes the bound
// false.
const QString kUnpaid = QStringLiteral("({Payed} is null or {Payed} = ?)");

} // namespace

// Binds supplierId, then false for kUnpaid's placeholder; true as soon as one matching row exists.
bool hasUnpaid(store::Database& db, int supplierId) {
    return db.scalar(QStringLiteral("select count(*) from {Dostavka} where {DostID} = ? and ") + kUnpaid,
                     {supplierId, false})
               .toInt() > 0;
}

// Columns are read by position, so the select list and the r.at indexes must change together. The
// left joins keep a row whose model, article or brand is gone; its texts then read as empty.
QList<UnpaidRow> unpaidRows(store::Database& db, int supplierId) {
    const auto read = db.valueRows(
        QStringLiteral(
            "select d.{No}, d.{Data}, d.{IDmodel}, d.{Price}, d.{count}, d.{ValuteID}, m.{Barkod}, "
            "a.{Artikul}, b.{Marka}, m.{Model}, m.{Note} from {Dostavka} d "
            "left join {Model} m on m.{IDmodel} = d.{IDmodel} left join {Art} a on a.{IDart} = m.{IDart} "
            "left join {Marka} b on b.{IDmarka} = m.{IDmarka} "
            "where d.{DostID} = ? and (d.{Payed} is null or d.{Payed} = ?) order by d.{Data}, d.{No}"),
        {supplierId, false});
    QList<UnpaidRow> out;
    out.reserve(read.rows.size());
    // at(0) is No and at(10) is the model's Note, which lands in info.
    for (const QVariantList& r : read.rows)
        out << UnpaidRow{.no = r.at(0).toInt(),
                         .date = r.at(1).toDate(),
                         .modelId = r.at(2).toInt(),
                         .price = r.at(3).toDouble(),
                         .count = r.at(4).toInt(),
                         .currencyId = r.at(5).toInt(),
                         .barcode = r.at(6).toString(),
                         .art = r.at(7).toString(),
                         .marka = r.at(8).toString(),
                         .model = r.at(9).toString(),
                         .info = r.at(10).toString()};
    return out;
}

UnpaidResult payUnpaid(store::Database& db, const UnpaidPayment& p) {
    return db.post(store::PostKeys{{store::HotShopBooks, p.shopId}}, [&]() -> UnpaidResult {
        // Only an active shop that is not away (Away null or false) may pay; a missing one is
        // refused as kNoShop, naming kShopField.
        const auto shop =
            db.first(QStringLiteral("Shops"),
                     {QStringLiteral("{ID} = ? and {Active} = ? and ({Away} is null or {Away} = ?)"),
                      {p.shopId, true, false}});
        if (!shop) throw store::Refusal(unpaidtext::kNoShop, unpaidtext::kShopField);
        store::check::supplierExists(db, p.supplierId);
        const QString supplierName =
            db.scalar(QStringLiteral("select {Name} from {Delivers} where {ID} = ?"), {p.supplierId})
                .toString();

        // Every row must still be an unpaid row of this supplier: a row paid meanwhile on
        // another workstation is never paid twice. The totals come from the rows as stored.
        QList<int> wanted = p.rowNos;
        // Sorting and dropping repeats makes {7, 3, 7} into {3, 7}, so each row is totalled and
        // updated once.
        std::sort(wanted.begin(), wanted.end());
        wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
        CurrencyTotals totals;
        // Every row is checked before the first update, so a refusal on the third row leaves the
        // first two unmarked.
        for (const int no : wanted) {
            const auto row = db.first(
                QStringLiteral("Dostavka"),
                {QStringLiteral("{No} = ? and {DostID} = ? and ") + kUnpaid, {no, p.supplierId, false}});
            if (!row) throw store::Refusal(unpaidtext::kRowsChanged, unpaidtext::kRowsField);
            const int currency = row->value(QStringLiteral("ValuteID")).toInt();
            // A stored currency that is not a known ID is refused like a row that changed.
            if (!core::isCurrencyId(currency))
                throw store::Refusal(unpaidtext::kRowsChanged, unpaidtext::kRowsField);
            // Count times price in the row's own currency; for example, 3 × 12.5 adds 37.5.
            totals.add(currency, row->value(QStringLiteral("count")).toInt() *
                                     row->value(QStringLiteral("Price")).toDouble());
        }
        for (const int no : wanted)
            db.update(QStringLiteral("Dostavka"), {{QStringLiteral("Payed"), true}},
                      store::Where::eq({{QStringLiteral("No"), no}}));

        UnpaidResult result;
        const QDateTime now = core::Clock::now();
        // Walking currencyIds gives the result its ID order.
        for (int c : core::currencyIds()) {
            // Sums of many rows carry residues (5e-15): the cents are what is paid.
            const double total = core::roundMoney(totals.value(c));
            // Rows of +10 and −10 in one currency round to 0, so that currency gets no account
            // row, no cash row and no result entry.
            if (total == 0.0) continue;
            appendAccount(db, {.supplierId = p.supplierId,
                               .currencyId = c,
                               .paid = total,
                               .date = now.date(),
                               .note = unpaidtext::kAccountNote});
            // A negative total (a row of negative price) takes money in rather than out.
            appendCash(db, {.shopId = p.shopId,
                            .currencyId = c,
                            .side = total > 0 ? CashSide::Out : CashSide::In,
                            .amount = std::abs(total),
                            .note = cashNote(unpaidtext::kCashPrefix, supplierName),
                            .userId = p.userId,
                            .at = now});
            // currencies[i] pairs with totals[i], which is the signed, rounded total.
            result.currencies << c;
            result.totals << total;
        }
        return result;
    });
}

// The cut to 50 characters comes after the join, so a long article is truncated while the contract
// number stays at the front.
QString payoutNote(const QString& contractNo, const QString& article) {
    return (QStringLiteral("По договор №") + contractNo + QStringLiteral(" - ") + article).left(50);
}

// The type is looked up by the name kPayoutType. Unlike payUnpaid, this post has no keys. The
// return value is whatever appendBookRow returns.
int appendPayoutExpense(store::Database& db, const PayoutExpense& p) {
    return db.post([&] {
        return appendBookRow(db, {.book = Book::Expenses,
                                  .date = core::Clock::today(),
                                  .shopId = p.shopId,
                                  .typeId = typeIdFor(db, Book::Expenses, unpaidtext::kPayoutType),
                                  .amount = p.amount,
                                  .note = payoutNote(p.contractNo, p.article),
                                  .clerkId = p.clerkId});
    });
}

} // namespace finance
