#pragma once
// A supplier's account seen from the supplier payments screen: its rows, its balances, and
// a money movement outside a delivery (a payment to the supplier or a loan taken from him),
// booked on the account and in the cash of a shop.
#include "core/money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <array>

namespace store {
class Database;
}

namespace stockops {

namespace accounttext {
inline const QString kPaymentsLocked = QStringLiteral(
    "В момента друг потребител работи с тази базата данни\rМоля, изчакайте и опитайте отново след "
    "няколко минути");
inline const QString kZero = QStringLiteral("Не можете да въвеждате нулеви стойности!");
inline const QString kNegative =
    QStringLiteral("ВНИМАНИЕ! Въвели сте отрицателна стойност!\rЖелаете ли да продължите?");
inline const QString kConfirm = QStringLiteral(
    "ВНИМАНИЕ!  След запис няма да можете да изтриете\rтранзакцията! Желаете ли сумата да бъде записана?");
inline const QString kNoShop =
    QStringLiteral("Няма избран магазин, от чиято каса да бъде направена транзакцията!");
inline const QString kNoSupplier = QStringLiteral("Избраният доставчик вече не съществува!");
inline const QString kPaymentNote = QStringLiteral("Плащане към доставчик ");
inline const QString kLoanNote = QStringLiteral("Заем към доставчик ");
// The fields the refusals of a movement name (store::Refusal::field()).
inline const QString kShopField = QStringLiteral("IDshop");
inline const QString kSupplierField = QStringLiteral("DostID");
} // namespace accounttext

// In the order of the kind box.
enum class AccountKind { Payment = 0, Loan = 1 };

struct AccountMovement {
    AccountKind kind = AccountKind::Payment;
    int supplierId = 0;
    int currencyId = 0;
    double amount = 0; // not 0; a negative one is allowed (the window asks first)
    QString note{};    // the account row's note as typed (no wider than Payments.Note)
    int shopId = 0;    // whose cash
    int userId = 0;
};

struct MovementResult {
    double balance = 0; // the account's balance in the currency afterwards
};

// One posting: the account row (a payment: Dal = amount, Natr = B − amount; a loan:
// Vzel = amount, Natr = B + amount; B the newest balance, read in the posting) and the
// shop's cash row (a payment pays out, a loan takes in; a negative amount turns the cash
// row round, so that it carries the positive amount on the other side). The cash note
// names the supplier, read by ID. An amount of 0 or one that is not a finite amount within
// store::check's bound, and an unknown currency, are refused (store::Refusal); so are, with
// nothing written, a shop that is not an active shop here (kNoShop, naming kShopField) and
// a supplier that is gone (kNoSupplier, naming kSupplierField).
MovementResult postAccountMovement(store::Database& db, const AccountMovement& movement);

// Owed to the supplier in each currency over all dates (Σ Vzel − Σ Dal).
core::PerCurrency supplierBalances(store::Database& db, int supplierId);

} // namespace stockops
