#pragma once
// The movements a clerk records in the cash register window: a withdrawal, a deposit, or a
// transfer to another shop. Each is one posting.
#include <QString>

namespace store {
class Database;
}

namespace finance {

namespace cashtext {
inline const QString kAmount = QStringLiteral("Моля въведете положително число");
inline const QString kNote = QStringLiteral("Моля въведете основание за транзакцията! ");
inline const QString kSameShop = QStringLiteral("Не можете да прехвърляте пари към същия магазин!");
// The workstation's date lies before the newest movement of the shop in the currency.
inline const QString kDateGuard =
    QStringLiteral("Днешната дата е предишна спрямо датата на последния запис в базата данни!!\r"
                   "Моля не си играйте да променяте датите, това ще доведе до грешки!");
// The field a date refusal names (store::Refusal::field()).
inline const QString kDateField = QStringLiteral("Data");
} // namespace cashtext

// In the order of the window's kind box.
enum class CashKind { Withdrawal = 0, Deposit = 1, Transfer = 2 };

struct CashMovement {
    CashKind kind = CashKind::Withdrawal;
    int shopId = 0;   // the shop whose register it is
    int toShopId = 0; // a transfer's target shop
    int currencyId = 0;
    double amount = 0;
    QString note{}; // withdrawal and deposit; a transfer writes its own notes
    int userId = 0;
};

// What stops a movement before it is confirmed, in the order the window checks it.
enum class CashRefusal {
    None,
    Amount,   // not greater than 0, or not a finite amount within store::check's bound
    Note,     // a withdrawal or deposit without a note
    SameShop, // a transfer to the shop it comes from
};
CashRefusal checkMovement(const CashMovement& movement);

// The notes of a transfer's two rows ("Tрансфер" starts with a Latin T).
inline constexpr const char* kTransferToPrefix = "Tрансфер към ";
inline constexpr const char* kTransferFromPrefix = "Tрансфер от ";

// Records the movement in one posting: the date guard, then the row of the shop (OutSum for
// a withdrawal and a transfer, InSum for a deposit) and for a transfer the InSum row of the
// target shop. Shop names in the notes are read by ID. A movement that checkMovement()
// refuses, an unknown currency or a shop that does not exist is refused (store::Refusal)
// with nothing written; so is a movement when the newest row of the shop in the currency
// is dated after today (kDateGuard, naming the field kDateField).
void postCashMovement(store::Database& db, const CashMovement& movement);

} // namespace finance
