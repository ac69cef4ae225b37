/*
 * Reads and writes the leasing companies' accounts in PayCreditors. payLeasing and
 * payLeasingByList check the amount and the note before posting. Inside one posting both call
 * record, which writes the closed account row, the cash row and the commission expense, all for
 * shop 1 and with one timestamp. payLeasingByList first reads the open contracts again inside its
 * posting and closes their rows. openContracts groups the open rows by contract, while leasingDebt
 * sums all rows. appendLeasingRow is where every account row is inserted.
 */
#include "finance/leasing.h"

#include "core/clock.h"
#include "core/money.h"
#include "finance/books.h"
#include "finance/ledgers.h"
#include "store/checks.h"
#include "store/database.h"

#include <QMap>
#include <QSet>

namespace finance {

using store::Database;
using store::Where;

namespace {

const QString kTable = QStringLiteral("PayCreditors");

struct Company {
    QString name;
    double percent = 0;
};

std::optional<Company> company(Database& db, int creditorId) {
    const auto row = db.locate(QStringLiteral("creditors"), {{QStringLiteral("Id"), creditorId}});
    if (!row) return std::nullopt;
    return Company{row->value(QStringLiteral("Creditor")).toString(),
                   row->value(QStringLiteral("Percent")).toDouble()};
}

// The payment row, its cash and its commission, inside the caller's posting. The amount is
// greater than 0 and the note is not empty.
LeasingPaymentResult record(Database& db, int creditorId, double amount, const QString& note, int clerkId) {
    // An unknown company is refused before any row is written.
    const auto c = company(db, creditorId);
    if (!c) throw store::Refusal(store::check::text::kNoCreditor);
    LeasingPaymentResult out;
    out.amount = amount;
    // Worked example: a payment of 1000.00 at 2.5 % gives a commission of 25.00, and 975.00
    // reaches the register.
    out.commission = leasingCommission(amount, c->percent);
    out.cash = core::roundMoney(amount - out.commission);
    const QDateTime now = core::Clock::now();
    appendLeasingRow(db, {.creditorId = creditorId,
                          .amount = amount,
                          .note = note,
                          .shopId = 1,
                          .leasDog = {},
                          .closed = true,
                          .at = now});
    // At 100 % the cash is 0, and no cash row is written.
    if (out.cash > 0)
        appendCash(db, {.shopId = 1,
                        .currencyId = core::kHomeCurrency,
                        .side = CashSide::In,
                        .amount = out.cash,
                        .note = cashNote(leasingtext::kCashNotePrefix, c->name),
                        .userId = clerkId,
                        .at = now});
    // At 0 % no expense is booked. The expense type is looked up by the name "Комисионна " plus
    // the company name.
    if (out.commission > 0) {
        const int type = typeIdFor(db, Book::Expenses, leasingtext::kCommissionType + c->name);
        // appendBookRow moves no cash. The expense note is cut to the width of the payment box.
        appendBookRow(db, {.book = Book::Expenses,
                           .date = now.date(),
                           .shopId = 1,
                           .typeId = type,
                           .amount = out.commission,
                           .note = note.left(kPaymentNoteWidth),
                           .clerkId = clerkId});
    }
    return out;
}

} // namespace

// amount × percent is the commission in cents: rounded there, so that an exact half (500.10
// at 2.5 %) is not first blurred by the division.
double leasingCommission(double amount, double percent) {
    // Worked example: 101.00 at 0.5 % gives 50.5 cents, which rounds half to even to 50 and so to
    // a commission of 0.50.
    return core::roundHalfEven(amount * percent, 0) / 100.0;
}

double leasingDebt(Database& db, int creditorId) {
    const QVariant sum = db.aggregate(QStringLiteral("sum"), kTable, QStringLiteral("Suma"),
                                      Where::eq({{QStringLiteral("IdCreditor"), creditorId}}));
    // With no rows the sum is null and the debt is 0. Rows owed by the company are negative, so
    // the sign is flipped: rows of −500 and +200 give a debt of 300. Adding 0.0 turns −0.0 into 0.
    return sum.isNull() ? 0.0 : -core::roundMoney(sum.toDouble()) + 0.0;
}

QList<QSqlRecord> leasingRows(Database& db, int creditorId, const QDate& from, const QDate& to) {
    QString sql = QStringLiteral("select p.{Id}, p.{IdCreditor}, p.{Data}, p.{Chas}, p.{Suma}, p.{Notes}, "
                                 "p.{IdShop}, p.{LeasDog}, p.{Closed}, "
                                 "s.{Name} as {Shop} from {PayCreditors} p left join {Shops} s on s.{ID} = "
                                 "p.{IdShop} where p.{IdCreditor} = ?");
    QVariantList params{creditorId};
    // An invalid date leaves that end of the range open.
    if (from.isValid()) {
        sql += QStringLiteral(" and p.{Data} >= ?");
        params << from;
    }
    if (to.isValid()) {
        sql += QStringLiteral(" and p.{Data} <= ?");
        params << to;
    }
    // Rows of the same date and time keep their insertion order through Id.
    sql += QStringLiteral(" order by p.{Data}, p.{Chas}, p.{Id}");
    return db.rows(sql, params);
}

QList<OpenContract> openContracts(Database& db, int creditorId) {
    QList<OpenContract> out;
    QHash<QString, int> at;
    // Because the rows are ordered by Id, the first open row of each contract supplies its date
    // and shop. Rows with an empty LeasDog form one group under the empty string.
    const auto rows = db.rows(
        QStringLiteral(
            "select p.{LeasDog}, p.{Data}, p.{Suma}, s.{Name} from {PayCreditors} p left join {Shops} s "
            "on s.{ID} = p.{IdShop} where p.{IdCreditor} = ? and p.{Closed} = ? order by p.{Id}"),
        {creditorId, false});
    for (const QSqlRecord& r : rows) {
        const QString dog = r.value(0).toString();
        auto it = at.find(dog);
        if (it == at.end()) {
            // at maps each contract number to its index in out, which preserves the order in which
            // contracts are first seen.
            it = at.insert(dog, int(out.size()));
            out << OpenContract{dog, r.value(1).toDate(), r.value(3).toString(), 0.0};
        }
        // Negating each row makes the owed, negative rows add up to a positive amount due.
        out[*it].amount -= r.value(2).toDouble();
    }
    // Adding 0.0 keeps a settled contract from showing −0.
    for (OpenContract& c : out)
        c.amount = core::roundMoney(c.amount) + 0.0;
    return out;
}

int appendLeasingRow(Database& db, const LeasingEntry& e) {
    // Only a zero amount is refused here. A negative amount is allowed, because it is how a debt
    // is recorded.
    store::check::amountNotZero(e.amount, store::check::kSum);
    // record passes its own now, so the account, cash and expense rows share one timestamp.
    const QDateTime at = e.at.isValid() ? e.at : core::Clock::now();
    return db
        .insert(kTable, {{QStringLiteral("IdCreditor"), e.creditorId},
                         {QStringLiteral("Data"), at.date()},
                         {QStringLiteral("Chas"), at.time()},
                         {QStringLiteral("Suma"), e.amount},
                         {QStringLiteral("Notes"), e.note.left(kLeasingNoteWidth)},
                         {QStringLiteral("IdShop"), e.shopId},
                         {QStringLiteral("LeasDog"), e.leasDog.left(kLeasingContractWidth)},
                         {QStringLiteral("Closed"), e.closed}})
        .toInt();
}

LeasingPaymentResult payLeasing(Database& db, const LeasingPayment& p) {
    // The negated comparisons refuse NaN as well, and an infinite amount fails the upper bound.
    if (!(p.amount > 0) || !(p.amount <= store::check::kMaxAmount))
        throw store::Refusal(leasingtext::kAmountNotPositive, leasingtext::kAmountField);
    const QString note = p.note.trimmed();
    if (note.isEmpty()) throw store::Refusal(leasingtext::kNoNote, leasingtext::kNoteField);
    // The length is checked after trimming, and a note that is too long is refused rather than
    // cut.
    if (note.size() > kPaymentNoteWidth)
        throw store::Refusal(leasingtext::kNoteTooLong, leasingtext::kNoteField);
    // The amount is rounded to the cent before the commission is taken from it.
    return db.post([&] { return record(db, p.creditorId, core::roundMoney(p.amount), note, p.clerkId); });
}

LeasingPaymentResult payLeasingByList(Database& db, int creditorId, const QStringList& contracts,
                                      const QString& typedNote, int clerkId) {
    QString note = typedNote.trimmed();
    if (note.isEmpty()) note = leasingtext::kListNote;
    if (note.size() > kPaymentNoteWidth)
        throw store::Refusal(leasingtext::kNoteTooLong, leasingtext::kNoteField);
    // The set removes repeated contract numbers, so each contract is counted and closed once.
    const QSet<QString> marked(contracts.cbegin(), contracts.cend());
    return db.post([&]() -> LeasingPaymentResult {
        // The marked contracts as they stand now: the amount is theirs, not the window's.
        QHash<QString, double> open;
        for (const OpenContract& c : openContracts(db, creditorId))
            if (marked.contains(c.leasDog)) open.insert(c.leasDog, c.amount);
        // If any marked contract is no longer open, the whole payment is refused before anything
        // is updated.
        for (const QString& dog : marked)
            if (!open.contains(dog))
                throw store::Refusal(leasingtext::kContractGone.arg(dog), leasingtext::kAmountField);
        double amount = 0;
        for (const double a : open)
            amount += a;
        amount = core::roundMoney(amount);
        // An empty list gives 0 and is refused, as is a set of contracts whose open rows net to
        // zero or less.
        if (!(amount > 0)) throw store::Refusal(leasingtext::kAmountNotPositive, leasingtext::kAmountField);
        // Only the rows still open are closed, and rows closed earlier are left as they are.
        for (const QString& dog : marked)
            db.update(kTable, {{QStringLiteral("Closed"), true}},
                      Where::eq({{QStringLiteral("IdCreditor"), creditorId},
                                 {QStringLiteral("LeasDog"), dog},
                                 {QStringLiteral("Closed"), false}}));
        // The payment is recorded with the amount read here, not with any amount shown in the
        // window.
        return record(db, creditorId, amount, note, clerkId);
    });
}

} // namespace finance
