#pragma once
// Goods taken on consignment: the delivery rows a supplier is not yet paid for, and their
// payment from the cash of a shop. Also the pay-out of a second-hand item, booked as an
// expense.
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace store {
class Database;
}

namespace finance {

namespace unpaidtext {
inline const QString kNothingOwed = QStringLiteral("Нямате задължения към този доставчик!");
inline const QString kAccountNote = QStringLiteral("Изплащане на консигнационни стоки");
inline const QString kCashPrefix = QStringLiteral("Плащане към ");
inline const QString kNoShop =
    QStringLiteral("Няма избран магазин, от чиято каса да бъдат изтеглени сумите!");
inline const QString kRowsChanged = QStringLiteral(
    "Някои от избраните стоки вече са платени или изтрити от друг потребител!\rСписъкът ще бъде "
    "зареден отново.");
// The fields the refusals of a payment name (store::Refusal::field()): the paying shop, the
// rows paid.
inline const QString kShopField = QStringLiteral("IDshop");
inline const QString kRowsField = QStringLiteral("No");
inline const QString kPayoutType = QStringLiteral("Изплащане 2-ра употреба");
inline const QString kPositivePrice = QStringLiteral("Въведете положителна цена!");
} // namespace unpaidtext

// One unpaid delivery row with its model's texts.
struct UnpaidRow {
    int no = 0; // Dostavka.No
    QDate date{};
    int modelId = 0;
    double price = 0;
    int count = 0;
    int currencyId = 0;
    QString barcode{}, art{}, marka{}, model{}, info{};
    double sum() const { return count * price; }
};

bool hasUnpaid(store::Database& db, int supplierId);
// The supplier's unpaid delivery rows, oldest first.
QList<UnpaidRow> unpaidRows(store::Database& db, int supplierId);

struct UnpaidPayment {
    int supplierId = 0;
    int shopId = 0;      // the shop whose cash pays
    QList<int> rowNos{}; // the delivery rows paid (Dostavka.No)
    int userId = 0;      // the logged-in clerk
};

struct UnpaidResult {
    QList<int> currencies{}; // the currencies booked, in ID order
    QList<double> totals{};  // the amount of each
};

// One posting: the rows marked paid, then for each currency (ID order) whose total over
// the rows, rounded to the cent, is not 0: a supplier account row (Dal = total, note
// "Изплащане на консигнационни стоки") and a cash row of the shop (OutSum = total, note
// "Плащане към " + the supplier's name). The totals are taken from the rows as stored. A
// supplier that does not exist, or a stored row whose amount is not a number, is refused
// (store::Refusal) with nothing written; so is a shop that is not an active shop here, or
// none (kNoShop, naming kShopField), and a row that is no longer an unpaid row of this
// supplier (kRowsChanged, naming kRowsField).
UnpaidResult payUnpaid(store::Database& db, const UnpaidPayment& payment);

// ------------------------------------------------------------------ second-hand pay-out

struct PayoutExpense {
    int shopId = 0;
    int clerkId = 0;
    double amount = 0; // greater than 0
    QString contractNo{};
    QString article{};
};
// The Expenses row of a pay-out (today, type "Изплащане 2-ра употреба", added when missing;
// note "По договор №" + contract + " - " + article, cut to 50). Runs inside the caller's
// posting or as one of its own; writes no cash row (the pay-out writes that). Returns the
// row's Id. An amount that is not a positive amount within store::check's bound is refused
// (store::Refusal).
int appendPayoutExpense(store::Database& db, const PayoutExpense& payout);
QString payoutNote(const QString& contractNo, const QString& article);

} // namespace finance
