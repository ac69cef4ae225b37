/*
 * Builds and writes the counter sale. The DirectSaleLine helpers give each line's label and
 * amount, directStockRow reads one stock row with its shop and model names, and directSaleRefusal
 * holds the checks that need no database. writeDirectSale runs those checks and validates counts,
 * prices, sums, date and cash. Then, in one posting, it finds the creditor, turns the lines into a
 * home-currency Sale for postSaleGoods, and appends the cash row and, for leasing, the creditor's
 * account rows.
 */
#include "sales/directsale.h"

#include "core/clock.h"
#include "core/money.h"
#include "finance/leasing.h"
#include "finance/ledgers.h"
#include "sales/closing.h"
#include "store/checks.h"
#include "store/database.h"

#include <QSqlRecord>

namespace sales {

// The Unicode range from "-" to "9" covers exactly "-", ".", "/" and the ten digits.
bool contractCharAllowed(QChar c) {
    return c.unicode() >= u'-' && c.unicode() <= u'9';
}

QString DirectSaleLine::text() const {
    return art + QLatin1Char(' ') + marka + QLatin1Char(' ') + model;
}

double DirectSaleLine::suma() const {
    return price * amnt;
}

std::optional<DirectStockRow> directStockRow(store::Database& db, int shopId, int modelId) {
    const auto rows = db.rows(
        QStringLiteral(
            "select sh.{Name}, sh.{Away}, st.{Count}, st.{Price3}, st.{CurrencyID}, m.{ValID}, a.{Artikul}, "
            "mk.{Marka}, m.{Model} "
            "from {Stocks} st join {Shops} sh on sh.{ID} = st.{IDshop} join {Model} m on m.{IDmodel} = "
            "st.{IDmodel} "
            "left join {Art} a on a.{IDart} = m.{IDart} left join {Marka} mk on mk.{IDmarka} = m.{IDmarka} "
            "where st.{IDshop} = ? and st.{IDmodel} = ?"),
        {shopId, modelId});
    if (rows.isEmpty()) return std::nullopt;
    const QSqlRecord& r = rows.first();
    // The values are read by position, so their order must follow the select list; the left joins
    // give empty names when the article or brand is missing.
    DirectStockRow out{r.value(0).toString(), r.value(1).toBool(),   r.value(2).toInt(),
                       r.value(3).toDouble(), r.value(4).toInt(),    r.value(5).toInt(),
                       r.value(6).toString(), r.value(7).toString(), r.value(8).toString()};
    // A currency that core::isCurrencyId rejects reads as the home currency, for both the model
    // and the stock row.
    if (!core::isCurrencyId(out.valId)) out.valId = core::kHomeCurrency;
    if (!core::isCurrencyId(out.currencyId)) out.currencyId = core::kHomeCurrency;
    return out;
}

double directSaleTotal(const QList<DirectSaleLine>& lines) {
    double total = 0;
    for (const DirectSaleLine& l : lines)
        total += l.suma();
    return total;
}

QString downPaymentNote(const QString& contract, int lines) {
    QString note = QStringLiteral("Клиентска вноска ");
    if (!contract.isEmpty()) note += QStringLiteral("по дог. ") + contract + QStringLiteral("; ");
    // The last letter of "записa" is a Latin a.
    note += lines == 1 ? QStringLiteral("предния запис")
                       : QStringLiteral("предните ") + QString::number(lines) + QStringLiteral(" записa");
    // The note is cut to the width of the leasing account's note field, so a long contract number
    // can shorten the line-count wording.
    return note.left(finance::kLeasingNoteWidth);
}

std::optional<DirectSaleResult> directSaleRefusal(const DirectSale& sale) {
    DirectSaleResult out;
    const double total = core::roundMoney(directSaleTotal(sale.lines));
    // No lines, or a total that rounds to 0, yields a result with no refusal and written false,
    // which callers treat as nothing to write.
    if (sale.lines.isEmpty() || total == 0) return out;
    const bool leasing = sale.creditorId > 0;
    // Compared after rounding both sides, so cash typed with extra decimals still matches the
    // total.
    if (leasing && core::roundMoney(sale.cashPaid) == total) {
        out.field = DirectSaleResult::CashPaid;
        out.refusal = directtext::kCashEqualsTotal;
        return out;
    }
    if (leasing && sale.contractUsed && sale.contract.trimmed().isEmpty()) {
        out.field = DirectSaleResult::Contract;
        out.refusal = directtext::kNoContract;
        return out;
    }
    return std::nullopt;
}

DirectSaleResult writeDirectSale(store::Database& db, const DirectSale& sale) {
    // The same refusals the window checks first; they are repeated here so that a direct caller
    // gets them too.
    if (auto refused = directSaleRefusal(sale)) return *refused;
    // Computed the same way as in directSaleRefusal, so both see the same total.
    const double total = core::roundMoney(directSaleTotal(sale.lines));
    const double cash = core::roundMoney(sale.cashPaid);
    const bool leasing = sale.creditorId > 0;
    const QString contract = sale.contract.trimmed();
    store::check::date(sale.date);
    for (const DirectSaleLine& l : sale.lines) {
        store::check::positiveCount(l.amnt);
        store::check::positiveAmount(l.price, store::check::kPrice);
        store::check::positiveAmount(core::roundMoney(l.suma()), store::check::kSum);
    }
    // The negated form also rejects a NaN cash amount, since every comparison with NaN is false.
    if (!(cash >= 0 && cash <= total)) throw store::Refusal(directtext::kCashOutside);

    return db.post(store::PostKeys{{store::HotShopBooks, sale.shopId}}, [&]() -> DirectSaleResult {
        DirectSaleResult r;
        QString company;
        if (leasing) {
            const auto row =
                db.locate(QStringLiteral("creditors"), {{QStringLiteral("Id"), sale.creditorId}});
            // The creditor is looked up inside the posting, so a company deleted meanwhile refuses
            // the sale with nothing written.
            if (!row) throw store::Refusal(store::check::text::kNoCreditor);
            company = row->value(QStringLiteral("Creditor")).toString();
        }
        Sale goods;
        goods.shopId = sale.shopId;
        goods.date = sale.date;
        goods.userId = sale.userId;
        if (leasing) {
            goods.creditorId = sale.creditorId;
            goods.leasDog = sale.contractUsed ? contract : QString();
        }
        for (const DirectSaleLine& l : sale.lines) {
            BasketLine b;
            b.modelId = l.modelId;
            b.price = l.price;
            // Every direct sale line is in the home currency, whatever currency the model or stock
            // row uses.
            b.valId = core::kHomeCurrency;
            b.count = l.amnt;
            b.sum = core::roundMoney(l.suma());
            b.serNo = l.serial;
            b.memo = leasing ? company : QString();
            b.art = l.art;
            b.marka = l.marka;
            b.model = l.model;
            goods.lines << b;
        }
        // Its per-currency totals are not used: the cash row below is taken from cashPaid, not
        // from the line sums.
        postSaleGoods(db, goods);
        const QDateTime now = core::Clock::now();
        if (cash > 0)
            finance::appendCash(
                db, {.shopId = sale.shopId,
                     .currencyId = core::kHomeCurrency,
                     .side = finance::CashSide::In,
                     .amount = cash,
                     .note = leasing ? finance::cashNote(directtext::kDownPaymentCashNote, company)
                                     : directtext::kCashNote,
                     .userId = sale.userId,
                     .at = now});
        if (leasing) {
            // The same contract text goes on every account row of this sale.
            const QString dog = sale.contractUsed ? contract : directtext::kNoContractText;
            // Each line is a debt of the company, and the down payment is a credit. Example: lines
            // of 100 and 50 with 30 cash give rows of −100, −50 and +30.
            for (const DirectSaleLine& l : sale.lines)
                finance::appendLeasingRow(db, {.creditorId = sale.creditorId,
                                               .amount = -core::roundMoney(l.suma()),
                                               .note = l.text(),
                                               .shopId = sale.shopId,
                                               .leasDog = dog,
                                               .closed = false,
                                               .at = now});
            // A leasing sale with no down payment writes only the line rows.
            if (cash > 0)
                finance::appendLeasingRow(db,
                                          {.creditorId = sale.creditorId,
                                           .amount = cash,
                                           .note = downPaymentNote(sale.contractUsed ? contract : QString(),
                                                                   int(sale.lines.size())),
                                           .shopId = sale.shopId,
                                           .leasDog = dog,
                                           .closed = false,
                                           .at = now});
        }
        r.written = true;
        return r;
    });
}

} // namespace sales
