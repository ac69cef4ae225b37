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
} // namespace cashtext

// In the order of the window's kind box.
enum class CashKind { Withdrawal = 0, Deposit = 1, Transfer = 2 };

struct CashMovement {
    CashKind kind = CashKind::Withdrawal;
    int shopId = 0;   // the shop whose register it is
    int toShopId = 0; // a transfer's target shop
    int currencyId = 0;
    double amount = 0;
    QString note{};     // withdrawal and deposit; a transfer writes its own notes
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

enum class CashPostStatus {
    Recorded,
    // The newest row of the shop in the currency is dated after today: nothing recorded.
    DateGuard,
};

// The notes of a transfer's two rows ("Tрансфер" starts with a Latin T).
inline constexpr const char* kTransferToPrefix = "Tрансфер към ";
inline constexpr const char* kTransferFromPrefix = "Tрансфер от ";

// Records the movement in one posting: the date guard, then the row of the shop (OutSum for
// a withdrawal and a transfer, InSum for a deposit) and for a transfer the InSum row of the
// target shop. Shop names in the notes are read by ID. A movement that checkMovement()
// refuses, an unknown currency or a shop that does not exist is refused (store::Refusal)
// with nothing written.
CashPostStatus postCashMovement(store::Database& db, const CashMovement& movement);

} // namespace finance
