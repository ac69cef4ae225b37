/*
 * Keeps second-hand consignment devices in the snd_hand table: it maps rows to Device, lists and
 * searches them with the shop's name joined in, and runs the postings that change a device and
 * book money. Each posting runs in db.post, which most postings key to the shop's books. Inside,
 * the device is re-read through current, so a row changed or deleted by another workstation is
 * judged as it now stands. Sale and pay-out may come in either order, and whichever comes second
 * books the profit. cancelSale uses the paid flag and profitDay to find that amount and take it
 * back.
 */
#include "secondhand/secondhand.h"

#include "core/clock.h"
#include "core/formats.h"
#include "core/money.h"
#include "finance/books.h"
#include "finance/ledgers.h"
#include "finance/unpaid.h"
#include "store/checks.h"

#include <QSqlRecord>
#include <cmath>

namespace secondhand {

using store::Database;
using store::Refusal;
using store::Where;

namespace {

const QString kTable = QStringLiteral("snd_hand");

// The column names must match exactly the spellings used by the inserts and updates below
// ("Datepay", "Datesale", "IdShop"). A null column reads as 0, false, an empty string or an
// invalid QDate; profitDay and the contract treat an invalid QDate as missing.
Device fromRecord(const QSqlRecord& r) {
    Device d;
    d.id = r.value(QStringLiteral("Id")).toInt();
    d.dlvNames = r.value(QStringLiteral("DlvNames")).toString();
    d.dlvAdres = r.value(QStringLiteral("DlvAdres")).toString();
    d.dlvLK = r.value(QStringLiteral("DlvLK")).toString();
    d.dlvEGN = r.value(QStringLiteral("DlvEGN")).toString();
    d.art = r.value(QStringLiteral("Art")).toString();
    d.artNote = r.value(QStringLiteral("ArtNote")).toString();
    d.serial = r.value(QStringLiteral("Serial")).toString();
    d.dogNo = r.value(QStringLiteral("DogNo")).toInt();
    d.payed = r.value(QStringLiteral("Payed")).toBool();
    d.saled = r.value(QStringLiteral("Saled")).toBool();
    d.dateGet = r.value(QStringLiteral("DateGet")).toDate();
    d.datePay = r.value(QStringLiteral("Datepay")).toDate();
    d.dateSale = r.value(QStringLiteral("Datesale")).toDate();
    d.saleInfo = r.value(QStringLiteral("SaleInfo")).toString();
    d.clientNames = r.value(QStringLiteral("ClientNames")).toString();
    d.clientAdres = r.value(QStringLiteral("ClientAdres")).toString();
    d.clientInfo = r.value(QStringLiteral("ClientInfo")).toString();
    d.salePrice = r.value(QStringLiteral("SalePrice")).toDouble();
    d.dlvPrice = r.value(QStringLiteral("DlvPrice")).toDouble();
    d.shopId = r.value(QStringLiteral("IdShop")).toInt();
    return d;
}

Where byId(int id) {
    return Where::eq({{QStringLiteral("Id"), id}});
}

// The device as it stands inside the posting; refused when another workstation deleted it.
Device current(Database& db, int id) {
    const auto d = readDevice(db, id);
    // Throwing here stops the posting before any of its writes.
    if (!d) throw Refusal(text::kGone);
    return *d;
}

// Builds the note for the sale's income row from the contract number and the article.
QString contractNote(const Device& d) {
    return finance::payoutNote(QString::number(d.dogNo), d.art);
}

// A profit within half a cent of zero is none.
bool isZero(double amount) {
    // With this threshold, 0.004 counts as zero and 0.005 does not. It is applied to an amount
    // already rounded by core::roundMoney.
    return std::abs(amount) < 0.005;
}

// The text ends in "where " so that each caller appends exactly one condition and then kOrder. The
// left join keeps devices whose shop row is missing, with ShopName null.
const QString kSelect = QStringLiteral("select d.*, s.{Name} as {ShopName} from {snd_hand} d "
                                       "left join {Shops} s on s.{ID} = d.{IdShop} where ");
// Id as the last key keeps rows with the same shop and contract number in a fixed order.
const QString kOrder = QStringLiteral(" order by d.{IdShop}, d.{DogNo}, d.{Id}");

QString fieldOf(SearchField field) {
    switch (field) {
    case SearchField::Art:
        return QStringLiteral("d.{Art}");
    case SearchField::Serial:
        return QStringLiteral("d.{Serial}");
    case SearchField::DlvNames:
        return QStringLiteral("d.{DlvNames}");
    case SearchField::DlvEGN:
        return QStringLiteral("d.{DlvEGN}");
    case SearchField::ClientNames:
        return QStringLiteral("d.{ClientNames}");
    case SearchField::ClientInfo:
        return QStringLiteral("d.{ClientInfo}");
    }
    // Reached only for a value outside the enum; it falls back to the article column.
    return QStringLiteral("d.{Art}");
}

} // namespace

// Looks the device up by Id and returns nullopt when there is no row.
std::optional<Device> readDevice(Database& db, int id) {
    const auto r = db.locate(kTable, {{QStringLiteral("Id"), id}});
    if (!r) return std::nullopt;
    return fromRecord(*r);
}

QString shopName(Database& db, int shopId) {
    // With no matching shop the scalar is null, and toString turns it into an empty string.
    return db.scalar(QStringLiteral("select {Name} from {Shops} where {ID} = ?"), {shopId}).toString();
}

// ------------------------------------------------------------------ the list

QString filterText(Filter filter) {
    switch (filter) {
    case Filter::InShop:
        return QStringLiteral("Само наличните уреди в магазина");
    case Filter::TakenIn:
        return QStringLiteral("Всички приети уреди за период");
    case Filter::Sold:
        return QStringLiteral("Само продадените уреди за период");
    case Filter::SoldUnpaid:
        return QStringLiteral("Само продадените,  но неизплатени уреди");
    case Filter::PaidOut:
        return QStringLiteral("Само изплатените уреди за период");
    case Filter::Unpaid:
        return QStringLiteral("Само неизплатените уреди");
    }
    // Reached only for a value outside the enum.
    return {};
}

// Only these three filters bind from and to; devices ignores the dates for the other three.
bool hasPeriod(Filter filter) {
    return filter == Filter::TakenIn || filter == Filter::Sold || filter == Filter::PaidOut;
}

Database::ValueRows devices(Database& db, Filter filter, const QDate& from, const QDate& to) {
    // A flag never written reads as false.
    const QString notSold = QStringLiteral("(d.{Saled} is null or d.{Saled} = ?)");
    const QString notPaid = QStringLiteral("(d.{Payed} is null or d.{Payed} = ?)");
    QString clause;
    QVariantList params;
    // Each case sets one condition and binds its parameters in the order of the "?" placeholders.
    switch (filter) {
    case Filter::InShop:
        clause = notSold;
        params = {false};
        break;
    case Filter::TakenIn:
        // The range is inclusive at both ends and bound as dates. A period with from after to
        // selects nothing.
        clause = QStringLiteral("d.{DateGet} >= ? and d.{DateGet} <= ?");
        params = {from, to};
        break;
    case Filter::Sold:
        clause = QStringLiteral("d.{Saled} = ? and d.{Datesale} >= ? and d.{Datesale} <= ?");
        params = {true, from, to};
        break;
    case Filter::SoldUnpaid:
        // This filter has no period: every device that is sold but not yet paid, whenever it was
        // sold.
        clause = QStringLiteral("d.{Saled} = ? and ") + notPaid;
        params = {true, false};
        break;
    case Filter::PaidOut:
        // A device paid at intake has Datepay set to its intake day, so it counts in that day's
        // period.
        clause = QStringLiteral("d.{Payed} = ? and d.{Datepay} >= ? and d.{Datepay} <= ?");
        params = {true, from, to};
        break;
    case Filter::Unpaid:
        clause = notPaid;
        params = {false};
        break;
    }
    return db.valueRows(kSelect + clause + kOrder, params);
}

QString searchCaption(SearchField field) {
    switch (field) {
    case SearchField::Art:
        return QStringLiteral("Уред");
    case SearchField::Serial:
        return QStringLiteral("Сериен номер на уред");
    case SearchField::DlvNames:
        return QStringLiteral("Име на продавач");
    case SearchField::DlvEGN:
        return QStringLiteral("ЕГН на продавач");
    case SearchField::ClientNames:
        return QStringLiteral("Име на купувач");
    case SearchField::ClientInfo:
        return QStringLiteral("Доп. инфо на купувач");
    }
    return {};
}

Database::ValueRows search(Database& db, SearchField field, SearchWay way, const QString& text) {
    // For StartsWith, removing the leading "%" turns "%TV%" into "TV%", which anchors the match at
    // the start of the column.
    QString pattern = Database::containsPattern(text); // "%text%", the text's own wildcards escaped
    if (way == SearchWay::StartsWith) pattern.remove(0, 1);
    return db.valueRows(kSelect + db.containsSql(fieldOf(field)) + kOrder, {pattern});
}

// ------------------------------------------------------------------ postings

int nextContractNo(Database& db, int shopId) {
    // Returns the number after the shop's highest one, and 1 when the shop has no rows (max is
    // null). For example, a maximum of 41 gives 42. The number is not reserved; takeIn checks it
    // again inside its posting.
    const QVariant max =
        db.scalar(QStringLiteral("select max({DogNo}) from {snd_hand} where {IdShop} = ?"), {shopId});
    return max.isNull() ? 1 : max.toInt() + 1;
}

namespace {

// Accepts exactly ten ASCII digits and does no further check. "0123456789" passes, while an empty
// string, "12345 6789" or nine digits fail.
bool isEgn(const QString& egn) {
    if (egn.size() != 10) return false;
    for (const QChar c : egn)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

// The checks of the intake dialog, in its order; the contract number's use is read in the
// caller's posting.
void checkIntake(Database& db, const Device& d) {
    if (d.dogNo <= 0) throw Refusal(text::kBadContractNo, text::kFieldDogNo);
    // The uniqueness check is per shop and runs inside the posting keyed to that shop's books. If
    // two workstations offer the same next number, the second to post is refused.
    if (db.locate(kTable, {{QStringLiteral("IdShop"), d.shopId}, {QStringLiteral("DogNo"), d.dogNo}}))
        throw Refusal(text::kContractTaken, text::kFieldDogNo);
    if (d.art.trimmed().isEmpty()) throw Refusal(text::kNoArt, text::kFieldArt);
    // !(x > 0) also refuses NaN, and isfinite refuses infinity. A buy price of 0 is refused.
    if (!(d.dlvPrice > 0) || !std::isfinite(d.dlvPrice))
        throw Refusal(text::kBadBuyPrice, text::kFieldDlvPrice);
    // The sale price must be strictly above the buy price, so a buy price of 100 with a sale price
    // of 100 is refused.
    if (!(d.salePrice > d.dlvPrice) || !std::isfinite(d.salePrice))
        throw Refusal(text::kSaleNotAboveBuy, text::kFieldSalePrice);
    if (d.dlvNames.trimmed().isEmpty()) throw Refusal(text::kNoSellerName, text::kFieldDlvNames);
    if (d.dlvAdres.trimmed().isEmpty()) throw Refusal(text::kNoSellerAddress, text::kFieldDlvAdres);
    if (!isEgn(d.dlvEGN)) throw Refusal(text::kBadEgn, text::kFieldDlvEGN);
    // The shared amount checks run last, so the refusals of the dialog's field checks come first.
    store::check::positiveAmount(d.dlvPrice, store::check::kDeliveryPrice);
    store::check::positiveAmount(d.salePrice, store::check::kRetailPrice);
}

} // namespace

// Works on a copy: the shop is forced to kIntakeShop whatever the dialog held, and the prices are
// rounded before the checks, so the checks and the stored row see the same amounts.
int takeIn(Database& db, const Intake& intake) {
    Device d = intake.device;
    d.shopId = kIntakeShop;
    d.dlvPrice = core::roundMoney(d.dlvPrice);
    d.salePrice = core::roundMoney(d.salePrice);
    // The lambda's return value, the new row's Id, becomes takeIn's result.
    return db.post(store::PostKeys{{store::HotShopBooks, d.shopId}}, [&] {
        checkIntake(db, d);
        const QDate today = core::Clock::today();
        // Names, address and article are stored trimmed; the other text fields are stored as
        // typed. Datepay is null unless the seller is paid now.
        const int id =
            db.insert(kTable, {{QStringLiteral("DlvNames"), d.dlvNames.trimmed()},
                               {QStringLiteral("DlvAdres"), d.dlvAdres.trimmed()},
                               {QStringLiteral("DlvLK"), d.dlvLK},
                               {QStringLiteral("DlvEGN"), d.dlvEGN},
                               {QStringLiteral("Art"), d.art.trimmed()},
                               {QStringLiteral("ArtNote"), d.artNote},
                               {QStringLiteral("Serial"), d.serial},
                               {QStringLiteral("DogNo"), d.dogNo},
                               {QStringLiteral("Payed"), intake.payNow},
                               {QStringLiteral("Saled"), false},
                               {QStringLiteral("DateGet"), today},
                               {QStringLiteral("Datepay"), intake.payNow ? QVariant(today) : QVariant()},
                               {QStringLiteral("SalePrice"), d.salePrice},
                               {QStringLiteral("DlvPrice"), d.dlvPrice},
                               {QStringLiteral("IdShop"), d.shopId}})
                .toInt();
        // Paying at intake books only the cash out and the payout expense. No profit is booked
        // yet, because sell books it later since Payed is true.
        if (intake.payNow) {
            finance::appendCash(db, {.shopId = d.shopId,
                                     .currencyId = kCurrency,
                                     .side = finance::CashSide::Out,
                                     .amount = d.dlvPrice,
                                     .note = text::kPayoutNote,
                                     .userId = intake.clerkId});
            // Trims the article so the expense names it as it is stored in the row.
            d.art = d.art.trimmed();
            finance::appendPayoutExpense(db, {.shopId = d.shopId,
                                              .clerkId = intake.clerkId,
                                              .amount = d.dlvPrice,
                                              .contractNo = QString::number(d.dogNo),
                                              .article = d.art});
        }
        return id;
    });
}

void sell(Database& db, const Sale& sale) {
    const double price = core::roundMoney(sale.price);
    // A negative price gets its own refusal before the positive check, so only zero reaches
    // kPositivePrice.
    if (price < 0) throw Refusal(text::kNegativePrice, text::kFieldSalePrice);
    if (!(price > 0)) throw Refusal(text::kPositivePrice, text::kFieldSalePrice);
    store::check::positiveAmount(price, store::check::kPrice);
    if (sale.clientNames.trimmed().isEmpty()) throw Refusal(text::kNoClientName, text::kFieldClientNames);
    if (sale.clientAdres.trimmed().isEmpty()) throw Refusal(text::kNoClientAddress, text::kFieldClientAdres);
    // This read only picks the lock key. If the device is already gone, kIntakeShop is used and
    // current refuses inside the posting with kGone.
    const auto before = readDevice(db, sale.deviceId);
    const int shop = before ? before->shopId : kIntakeShop;
    db.post(store::PostKeys{{store::HotShopBooks, shop}}, [&] {
        const Device d = current(db, sale.deviceId);
        // Refuses a second sale of the same device, for example from another workstation.
        if (d.saled) throw Refusal(text::kAlreadySold);
        const QDate today = core::Clock::today();
        finance::appendCash(db, {.shopId = d.shopId,
                                 .currencyId = kCurrency,
                                 .side = finance::CashSide::In,
                                 .amount = price,
                                 .note = text::kSaleNote,
                                 .userId = sale.clerkId});
        finance::appendBookRow(db, {.book = finance::Book::Income,
                                    .date = today,
                                    .shopId = d.shopId,
                                    .typeId = finance::typeIdFor(db, finance::Book::Income, text::kSaleNote),
                                    .amount = price,
                                    .note = contractNote(d),
                                    .clerkId = sale.clerkId});
        finance::addTurnover(db, d.shopId, kCurrency, today, price);
        // The profit is booked only when the seller is already paid, and dlvPrice then holds the
        // amount actually paid. For example, paid 80 and sold at 100 books 20 today; otherwise
        // payOut books the profit later.
        if (d.payed) finance::addProfit(db, d.shopId, kCurrency, today, price - d.dlvPrice);
        // The stored sale price becomes the actual price, which cancelSale later reverses.
        db.update(kTable,
                  {{QStringLiteral("SalePrice"), price},
                   {QStringLiteral("Saled"), true},
                   {QStringLiteral("Datesale"), today},
                   {QStringLiteral("ClientNames"), sale.clientNames.trimmed()},
                   {QStringLiteral("ClientAdres"), sale.clientAdres.trimmed()},
                   {QStringLiteral("ClientInfo"), sale.clientInfo},
                   {QStringLiteral("SaleInfo"), sale.saleInfo}},
                  byId(d.id));
    });
}

double payoutLimit(const Device& device) {
    // An unsold device has no limit to offer, so 0 is returned.
    return device.saled ? device.salePrice : 0.0;
}

void payOut(Database& db, int deviceId, double amount, int clerkId) {
    const double paid = core::roundMoney(amount);
    if (!(paid > 0)) throw Refusal(text::kPositivePrice, text::kFieldAmount);
    store::check::positiveAmount(paid, store::check::kSum);
    const auto before = readDevice(db, deviceId);
    const int shop = before ? before->shopId : kIntakeShop;
    db.post(store::PostKeys{{store::HotShopBooks, shop}}, [&] {
        const Device d = current(db, deviceId);
        if (d.payed) throw Refusal(text::kAlreadyPaid);
        // The cap applies only to a sold device: with a sale at 100, a pay-out of 120 is refused
        // with a message naming 100. An unsold device accepts any positive amount.
        if (d.saled && paid > d.salePrice)
            throw Refusal(text::kAboveSalePrice + core::fmt::money(d.salePrice) + QLatin1Char('!'),
                          text::kFieldAmount);
        const QDate today = core::Clock::today();
        finance::appendPayoutExpense(db, {.shopId = d.shopId,
                                          .clerkId = clerkId,
                                          .amount = paid,
                                          .contractNo = QString::number(d.dogNo),
                                          .article = d.art});
        finance::appendCash(db, {.shopId = d.shopId,
                                 .currencyId = kCurrency,
                                 .side = finance::CashSide::Out,
                                 .amount = paid,
                                 .note = text::kPayoutNote,
                                 .userId = clerkId});
        // For example, a sale at 100 followed by a pay-out of 70 books a profit of 30 today.
        if (d.saled) finance::addProfit(db, d.shopId, kCurrency, today, d.salePrice - paid);
        // DlvPrice becomes the amount paid, so changePrices and cancelSale later work from what
        // the seller actually received.
        db.update(kTable,
                  {{QStringLiteral("DlvPrice"), paid},
                   {QStringLiteral("Datepay"), today},
                   {QStringLiteral("Payed"), true}},
                  byId(d.id));
    });
}

QDate profitDay(const Device& d) {
    // When one date is missing, the other is returned; when both are missing, the result is an
    // invalid date. For example, sold on the 3rd and paid on the 5th gives the 5th.
    if (!d.datePay.isValid()) return d.dateSale;
    if (!d.dateSale.isValid()) return d.datePay;
    return std::max(d.dateSale, d.datePay);
}

void cancelSale(Database& db, int deviceId, int clerkId) {
    const auto before = readDevice(db, deviceId);
    const int shop = before ? before->shopId : kIntakeShop;
    db.post(store::PostKeys{{store::HotShopBooks, shop}}, [&] {
        const Device d = current(db, deviceId);
        if (!d.saled) throw Refusal(text::kNotSold);
        // The day of the sale, read before the device forgets it.
        const QDate saleDay = d.dateSale;
        // Computed before the update below clears Datesale.
        const QDate profitOn = profitDay(d);
        // What the sale or the pay-out booked as profit; none while the seller is unpaid.
        const double profit = d.payed ? core::roundMoney(d.salePrice - d.dlvPrice) : 0.0;
        // Both existence checks come before the first write of the posting. The turnover row of
        // the sale's day is always required, while the profit row of the profit day is required
        // only when there is a profit to take back.
        if (!db.locate(QStringLiteral("Oborot"),
                       {{QStringLiteral("Date"), saleDay}, {QStringLiteral("IDshop"), d.shopId}}))
            throw Refusal(text::kCancelMissing.arg(text::kNoTurnover + core::fmt::date(saleDay)));
        if (!isZero(profit) && !db.locate(QStringLiteral("Pech"), {{QStringLiteral("ShopID"), d.shopId},
                                                                   {QStringLiteral("ValID"), kCurrency},
                                                                   {QStringLiteral("Date"), profitOn}}))
            throw Refusal(text::kCancelMissing.arg(text::kNoProfit + core::fmt::date(profitOn)));

        // SalePrice is kept, so the device returns to the shop at the price it was sold for.
        db.update(kTable,
                  {{QStringLiteral("Saled"), false},
                   {QStringLiteral("Datesale"), QVariant()},
                   {QStringLiteral("ClientNames"), QString()},
                   {QStringLiteral("ClientAdres"), QString()},
                   {QStringLiteral("ClientInfo"), QString()},
                   {QStringLiteral("SaleInfo"), QString()}},
                  byId(d.id));
        // The full sale price goes out of the cash and into an expense row dated today. The note
        // is cut to 50 characters.
        finance::appendCash(db, {.shopId = d.shopId,
                                 .currencyId = kCurrency,
                                 .side = finance::CashSide::Out,
                                 .amount = d.salePrice,
                                 .note = text::kCancelNote,
                                 .userId = clerkId});
        finance::appendBookRow(db,
                               {.book = finance::Book::Expenses,
                                .date = core::Clock::today(),
                                .shopId = d.shopId,
                                .typeId = finance::typeIdFor(db, finance::Book::Expenses, text::kPayoutNote),
                                .amount = d.salePrice,
                                .note = (text::kCancelBookNote + QString::number(d.dogNo)).left(50),
                                .clerkId = clerkId});
        // Reduces the turnover of the sale's day, not today's, by the sale price.
        finance::addTurnover(db, d.shopId, kCurrency, saleDay, -d.salePrice);
        // For example, paid 80 and sold at 100 takes 20 back from the later of the two days. A
        // zero profit is skipped, matching the check above.
        if (!isZero(profit)) finance::takeBackProfit(db, d.shopId, kCurrency, profitOn, profit);
    });
}

void changePrices(Database& db, int deviceId, double buyPrice, double salePrice) {
    const double buy = core::roundMoney(buyPrice);
    const double sell = core::roundMoney(salePrice);
    // This posting has no shop key, unlike the sale and pay-out postings.
    db.post([&] {
        const Device d = current(db, deviceId);
        if (d.saled) throw Refusal(text::kSoldNoPriceChange);
        // A paid seller's price is what was paid.
        const double newBuy = d.payed ? d.dlvPrice : buy;
        if (!(newBuy > 0)) throw Refusal(text::kPositivePrice, text::kFieldDlvPrice);
        store::check::positiveAmount(newBuy, store::check::kDeliveryPrice);
        if (!(sell > 0)) throw Refusal(text::kPositivePrice, text::kFieldSalePrice);
        store::check::positiveAmount(sell, store::check::kRetailPrice);
        // This comparison runs only for an unpaid seller, so a paid device may get a sale price
        // below its buy price. For an unpaid seller, buy 80 with sale 80 is refused.
        if (!d.payed && !(sell > newBuy)) throw Refusal(text::kSaleNotAboveBuyChange, text::kFieldSalePrice);
        db.update(kTable, {{QStringLiteral("DlvPrice"), newBuy}, {QStringLiteral("SalePrice"), sell}},
                  byId(d.id));
    });
}

void returnDevice(Database& db, int deviceId) {
    db.post([&] {
        const Device d = current(db, deviceId);
        // A device paid at intake has Payed true, so it cannot be returned. Devices that pass have
        // no cash or book rows from this file to undo.
        if (d.saled || d.payed) throw Refusal(text::kNotReturnable);
        db.remove(kTable, byId(d.id));
    });
}

void resetAll(Database& db) {
    // Removes every device row of every shop and changes no ledger row.
    db.post([&] { db.remove(kTable, Where::all()); });
}

} // namespace secondhand
