/*
 * Reverses one sold line. readLine() gathers the sale row and its creditor's name, and refusalOf()
 * and returnRefusal() decide whether the line may go back. cancelRefusal() runs these checks
 * before the clerk is asked. cancelSale() runs them again inside db.post(), checks every row and
 * rate it needs, and only then writes the stock, the stock value, the turnover, the serial, the
 * profit, the cash and the leasing rows, deleting the sale row last. A store::Refusal thrown in
 * the posting ends it before the first write, and each write adds one line to the message it
 * returns.
 */
#include "sales/cancellation.h"

#include "core/clock.h"
#include "core/formats.h"
#include "core/money.h"
#include "finance/ledgers.h"
#include "sales/closing.h"
#include "stockops/scrapping.h"
#include "store/database.h"
#include "store/rates.h"

#include <QSqlRecord>
#include <cmath>

namespace sales {

using store::Database;
using store::Values;
using store::Where;

namespace {

// The age limit in days that cancellable() applies to lines without a serial.
inline constexpr int kCancelDays = 45;
// The shop whose cash gives back the sale's money.
inline constexpr int kCentralWarehouse = 1;
const QString kLeasingMemoText = QStringLiteral("Лизинг");

// What the reversal needs of the sale line and its leasing contract.
struct SaleLine {
    int id = 0;
    int shopId = 0;
    int modelId = 0;
    int currencyId = 1;
    double price = 0;
    int count = 0;
    double sum = 0; // what the closing booked as turnover and cash
    QDate date;
    QString memo, serNo, sis, note;
    int num = 0;
    int creditorId = 0;
    QString creditor; // the company's name
    QString contract;
};

std::optional<SaleLine> readLine(Database& db, int idSales) {
    const auto r = db.locate(QStringLiteral("Sales"), {{QStringLiteral("IDSales"), idSales}});
    if (!r) return std::nullopt;
    SaleLine l;
    l.id = idSales;
    l.shopId = r->value(QStringLiteral("ShopID")).toInt();
    l.modelId = r->value(QStringLiteral("IDModel")).toInt();
    l.currencyId = r->value(QStringLiteral("ValuteID")).toInt();
    l.price = r->value(QStringLiteral("Price")).toDouble();
    l.count = r->value(QStringLiteral("count")).toInt();
    const QVariant sum = r->value(QStringLiteral("Sum"));
    // A null Sum falls back to the unrounded price × count, for example 3 × 9.99 = 29.97.
    l.sum = sum.isNull() ? l.price * l.count : sum.toDouble();
    l.date = r->value(QStringLiteral("Data")).toDate();
    l.memo = r->value(QStringLiteral("memo")).toString();
    l.serNo = r->value(QStringLiteral("SerNo")).toString();
    l.sis = r->value(QStringLiteral("Sis")).toString();
    l.num = r->value(QStringLiteral("Num")).toInt();
    l.note = r->value(QStringLiteral("Note")).toString();
    l.creditorId = r->value(QStringLiteral("IdCreditor")).toInt();
    l.contract = r->value(QStringLiteral("LeasDog")).toString();
    if (l.creditorId != 0) {
        const auto c = db.locate(QStringLiteral("creditors"), {{QStringLiteral("Id"), l.creditorId}});
        // A creditor row that is missing leaves the name empty, and the messages then show nothing
        // for it.
        l.creditor = c ? c->value(QStringLiteral("Creditor")).toString() : QString();
    }
    return l;
}

Where contractRows(const SaleLine& l) {
    // Rows are matched on both the contract number and the creditor, so the same number at another
    // creditor is not touched.
    return Where::eq({{QStringLiteral("LeasDog"), l.contract}, {QStringLiteral("IdCreditor"), l.creditorId}});
}

// The refusal of a line, or nothing; `leasingSum` gets the sum of its contract's rows.
std::optional<QString> refusalOf(Database& db, const SaleLine& l, double* leasingSum) {
    // The memo refusals return before leasingSum is set; cancelSale() starts it at 0 for this
    // case.
    if (l.memo == stockops::scraptext::kMemo) return canceltext::kScrapping;
    if (l.memo == kLeasingMemoText) return canceltext::kLeasingMemo;
    if (leasingSum) *leasingSum = 0;
    // A line without both a creditor and a contract skips the leasing checks, and its leasing sum
    // stays 0.
    if (l.creditorId == 0 || l.contract.isEmpty()) return std::nullopt;
    const auto rows = db.select(QStringLiteral("PayCreditors"), contractRows(l), {QStringLiteral("Id")});
    if (rows.isEmpty()) return canceltext::kLeasingRowsMissing;
    // The rows are ordered by Id, and only the first row's Closed flag decides.
    if (rows.first().value(QStringLiteral("Closed")).toBool()) return canceltext::kLeasingPaid + l.creditor;
    // Deleting the contract's rows would take the other lines' financing with them.
    const auto others = db.scalar(QStringLiteral("select count(*) from {Sales} where {LeasDog} = ? and "
                                                 "{IdCreditor} = ? and {IDSales} <> ?"),
                                  {l.contract, l.creditorId, l.id});
    if (others.toInt() > 0) return canceltext::kContractShared.arg(l.contract, l.creditor);
    // This sum is added to the sale sum in the cash reversal.
    double sum = 0;
    for (const QSqlRecord& r : rows)
        sum += r.value(QStringLiteral("Suma")).toDouble();
    if (leasingSum) *leasingSum = sum;
    return std::nullopt;
}

QString missing(const QString& what) {
    return canceltext::kMissing.arg(what);
}

// Whether the unit can go back where it came from: to a model the windows still show, and
// with its serial number not in stock already (the same piece received again after the sale
// would be counted twice). A model that is gone is left to the posting's own check.
std::optional<QString> returnRefusal(Database& db, const SaleLine& l) {
    const auto model = db.valueRows(QStringLiteral("select b.{Marka}, m.{Model}, m.{Active} from {Model} m "
                                                   "left join {Marka} b on b.{IDmarka} = m.{IDmarka} "
                                                   "where m.{IDmodel} = ?"),
                                    {l.modelId});
    // A model row that is missing gives no refusal here. Brand and model are trimmed so that a
    // missing brand leaves no leading space.
    if (!model.rows.isEmpty() && !model.rows.first().at(2).toBool()) {
        const QVariantList& m = model.rows.first();
        return canceltext::kModelInactive.arg(
            (m.at(0).toString() + QLatin1Char(' ') + m.at(1).toString()).trimmed());
    }
    if (l.serNo.isEmpty()) return std::nullopt;
    const auto held =
        db.valueRows(QStringLiteral("select s.{IDshop}, h.{Name} from {Serials} s "
                                    "left join {Shops} h on h.{ID} = s.{IDshop} "
                                    "where s.{IDArt} = ? and s.{SerNo} = ? order by s.{IDshop}"),
                     {l.modelId, l.serNo});
    // With several holders, the one with the lowest shop id is named, and its id is shown when the
    // shop has no name.
    if (held.rows.isEmpty()) return std::nullopt;
    const QVariantList& h = held.rows.first();
    const QString shop = h.at(1).toString().isEmpty() ? h.at(0).toString() : h.at(1).toString();
    return canceltext::kSerialInStock.arg(l.serNo, shop);
}

} // namespace

bool cancellable(const QDate& saleDate, bool hasSerial, const QDate& today) {
    // Without a valid date only the serial decides.
    if (!saleDate.isValid()) return hasSerial;
    // The bound is inclusive: a line sold exactly 45 days ago qualifies, and one sold 46 days ago
    // only with a serial.
    return saleDate >= today.addDays(-kCancelDays) || hasSerial;
}

std::optional<QString> cancelRefusal(Database& db, int idSales) {
    // The first refusal wins: a vanished line, then the leasing and memo checks, then the return
    // checks.
    const auto line = readLine(db, idSales);
    if (!line) return canceltext::kGone;
    if (auto refusal = refusalOf(db, *line, nullptr)) return refusal;
    return returnRefusal(db, *line);
}

QString cancelSale(Database& db, int idSales, int userId) {
    // The reversal writes the books of the sale's shop and the central warehouse's cash.
    store::PostKeys keys{{store::HotShopBooks, 1}};
    // The line is read here only to choose the locks. If it is already gone, only the central
    // warehouse is locked, and the posting then refuses with kGone.
    if (const auto line = readLine(db, idSales))
        keys.keys << std::pair{int(store::HotShopBooks), line->shopId};
    return db.post(keys, [&]() -> QString {
        const auto found = readLine(db, idSales);
        if (!found) throw store::Refusal(canceltext::kGone);
        const SaleLine& l = *found;
        double leasingSum = 0;
        if (auto refusal = refusalOf(db, l, &leasingSum)) throw store::Refusal(*refusal);
        // Read in the posting: a delivery may have received the serial number meanwhile.
        if (auto refusal = returnRefusal(db, l)) throw store::Refusal(*refusal);

        // Everything the reversal changes or reads must be there before the first write.
        const QString day = core::fmt::date(l.date);
        const auto shop = db.locate(QStringLiteral("Shops"), {{QStringLiteral("ID"), l.shopId}});
        if (!shop) throw store::Refusal(missing(QStringLiteral("магазинът на продажбата не съществува")));
        const auto model = db.locate(QStringLiteral("Model"), {{QStringLiteral("IDmodel"), l.modelId}});
        if (!model) throw store::Refusal(missing(QStringLiteral("моделът на продажбата не съществува")));
        if (!core::isCurrencyId(l.currencyId))
            throw store::Refusal(missing(QStringLiteral("валутата на продажбата е неизвестна")));
        // The sale day's turnover row for the shop must exist before any write.
        const bool turnoverThere = db.locate(QStringLiteral("Oborot"), {{QStringLiteral("Date"), l.date},
                                                                        {QStringLiteral("IDshop"), l.shopId}})
                                       .has_value();
        if (!turnoverThere)
            throw store::Refusal(missing(QStringLiteral("липсва оборотът на магазина за ") + day));
        const double midPrice = model->value(QStringLiteral("MidPrice")).toDouble();
        int modelCurrency = model->value(QStringLiteral("ValID")).toInt();
        if (!core::isCurrencyId(modelCurrency)) modelCurrency = l.currencyId; // as the closing books it
        // The profit row is looked up in the model's currency, the same currency that the profit
        // reversal writes.
        if (!db.locate(QStringLiteral("Pech"), {{QStringLiteral("ShopID"), l.shopId},
                                                {QStringLiteral("Date"), l.date},
                                                {QStringLiteral("ValID"), modelCurrency}}))
            throw store::Refusal(missing(QStringLiteral("липсва печалбата на магазина за ") + day));
        // In one currency the unit profit is price less the average: a sale at 12.00 against 9.50
        // gives 2.50.
        double unit = l.price - midPrice;
        if (modelCurrency != l.currencyId) {
            const auto rates = store::ratesOn(db, l.date);
            // A rate is usable only when the sale date has rates and that currency's rate is
            // positive.
            const auto usable = [&](int c) { return rates && rates->byCurrency[c] > 0; };
            if (!usable(l.currencyId) || !usable(modelCurrency))
                throw store::Refusal(missing(QStringLiteral("липсва валутен курс за ") + day));
            unit = unitProfit(l.price, l.currencyId, midPrice, modelCurrency, *rates);
        }

        QStringList lines;
        // The stock row of the shop, made again at the sale price when it was sold out.
        const Values stockKey = {{QStringLiteral("IDmodel"), l.modelId},
                                 {QStringLiteral("IDshop"), l.shopId}};
        // These are the defaults for a sold-out model: a new stock row at the sale price in the
        // sale currency, with Price1 and Price2 at zero.
        double price3 = l.price;
        int stockCurrency = l.currencyId;
        if (const auto stock = db.locate(QStringLiteral("Stocks"), stockKey)) {
            price3 = stock->value(QStringLiteral("Price3")).toDouble();
            stockCurrency = stock->value(QStringLiteral("CurrencyID")).toInt();
            db.update(QStringLiteral("Stocks"),
                      {{QStringLiteral("Count"), stock->value(QStringLiteral("Count")).toInt() + l.count}},
                      Where::eq(stockKey));
        } else {
            db.insert(QStringLiteral("Stocks"), {{QStringLiteral("IDmodel"), l.modelId},
                                                 {QStringLiteral("IDshop"), l.shopId},
                                                 {QStringLiteral("Count"), l.count},
                                                 {QStringLiteral("Price1"), 0.0},
                                                 {QStringLiteral("Price2"), 0.0},
                                                 {QStringLiteral("Price3"), l.price},
                                                 {QStringLiteral("CurrencyID"), l.currencyId}});
        }
        lines << canceltext::kStockLine;
        // The stock value returns to the column of the stock row's currency, where the
        // closing took it from.
        if (core::isCurrencyId(stockCurrency))
            finance::moveStockValue(db, l.shopId, stockCurrency, price3 * l.count);

        // The turnover loses exactly the booked sum, in the sale currency.
        finance::addTurnover(db, l.shopId, l.currencyId, l.date, -l.sum);
        lines << QStringLiteral("От оборота за ") + day + QStringLiteral(" е сумата ") +
                     core::fmt::number(l.sum, 2) + QLatin1Char(' ') + core::currencyCode(l.currencyId);

        // The serial returns to the sale's shop, and a Num of 0 is stored as null.
        if (!l.serNo.isEmpty()) {
            db.insert(QStringLiteral("Serials"),
                      {{QStringLiteral("IDshop"), l.shopId},
                       {QStringLiteral("IDArt"), l.modelId},
                       {QStringLiteral("SerNo"), l.serNo},
                       {QStringLiteral("Sis"), l.sis},
                       {QStringLiteral("Num"), l.num != 0 ? QVariant(l.num) : QVariant()},
                       {QStringLiteral("Note"), l.note}});
            lines << canceltext::kSerialLine;
        }

        // Example: a unit profit of 2.50 on 2 pieces takes 5.00 off the profit row, in the model's
        // currency.
        finance::addProfit(db, l.shopId, modelCurrency, l.date, -unit * l.count);

        const bool withContract = l.creditorId != 0 && !l.contract.isEmpty();
        // The sale sum and the contract rows' sum are rounded together, and an amount of 0 writes
        // no cash row.
        const double amount = core::roundMoney(l.sum + leasingSum);
        if (amount != 0) {
            const QString note = withContract ? finance::cashNote(QStringLiteral("Анулиран дог. "),
                                                                  l.contract + QLatin1Char('/') + l.creditor)
                                              : canceltext::kCashNote;
            // A leasing sum larger than the sale gives money back into the register.
            finance::appendCash(db, {.shopId = kCentralWarehouse,
                                     .currencyId = l.currencyId,
                                     .side = amount > 0 ? finance::CashSide::Out : finance::CashSide::In,
                                     .amount = std::abs(amount),
                                     .note = note,
                                     .userId = userId});
            lines << QStringLiteral("От касата на \"Централен склад\" е извадена сумата ") +
                         core::fmt::number(amount, 2) + QLatin1Char(' ') + core::currencyCode(l.currencyId);
        }

        // The contract rows are deleted only when the line carries both a creditor and a contract;
        // a creditor without a contract only adds a message line.
        if (withContract) {
            db.remove(QStringLiteral("PayCreditors"), contractRows(l));
            // "e анулиран" with a Latin e.
            lines << QStringLiteral("Лизингов договор ") + l.contract + QStringLiteral(" / ") + l.creditor +
                         QStringLiteral(" e анулиран и изтрит");
        } else if (l.creditorId != 0) {
            lines << canceltext::kNoContractLine.arg(l.creditor);
        }

        // The sale row is removed last, after every reversal it feeds.
        db.remove(QStringLiteral("Sales"), Where::eq({{QStringLiteral("IDSales"), l.id}}));
        QString message;
        // Every line, the last one included, ends with '\r'.
        for (const QString& line : lines)
            message += line + QLatin1Char('\r');
        return message;
    });
}

} // namespace sales
