#pragma once
#include "masterdata/login.h"

#include <QList>
#include <QString>
#include <optional>

namespace store {
class Database;
}

// Clerks: the users of the system and the people named on journals.
namespace masterdata {

// The administrator: never deleted; his role, status and rights stay as stored.
inline constexpr int kAdminClerkId = masterdata::login::kAdminId;

namespace clerktext {
inline const QString kNoName = QStringLiteral("Не е въведено име на служителя!");
inline const QString kNameTaken = QStringLiteral("Вече има въведен служител с такова име!");
inline const QString kAdministrator = QStringLiteral("Не можете да изтриете администратора на програмата!");
inline const QString kInCashLedger =
    QStringLiteral("Не можете да изтриете този служител - има данни за него в справките!");
// The field the name's refusals name (store::Refusal::field()).
inline const QString kNameField = QStringLiteral("Name");
} // namespace clerktext

struct Clerk {
    int id = 0; // 0 for a clerk not stored yet
    QString name;
    QString nick;
    QString info;
    bool active = true; // "Работещ"; false: "Напуснал"
    int role = 0;       // 0..4
    int shopId = 0;     // kept for roles 1 and 3 only
    QString rights;     // 66 digits
    // The password as typed. Stored passwords are never read back; an empty password
    // leaves the stored one as it is.
    QString password;
};

// All clerks ordered by name (passwords are not read).
QList<Clerk> listClerks(store::Database& db);
std::optional<Clerk> loadClerk(store::Database& db, int id);

// The number a new clerk is offered: the largest ID + 1.
int proposeClerkId(store::Database& db);

// The shop a clerk of the role is bound to: only roles 1 and 3 keep one.
int shopBinding(int role, int shopId);

// Stores a new clerk (id 0) or changes a stored one, in one posting. A new clerk takes
// `proposedId` when it is still free (the number shown when the entry began), else the
// largest ID + 1; when another workstation takes the number at the same moment, the next
// one is tried. The administrator keeps his stored role, status and rights. A typed
// password is stored hashed. Returns the stored clerk's ID. An empty name (kNoName) and a
// name another clerk has (kNameTaken) are refused (store::Refusal, naming kNameField) with
// nothing written; other failures throw store::DbError.
int saveClerk(store::Database& db, const Clerk& clerk, int proposedId = 0);

// Deletes the clerk in one posting; false when there is no such clerk (another workstation
// deleted it). The administrator (kAdministrator) and a clerk named by cash entries
// (kInCashLedger) are refused (store::Refusal) with nothing written.
bool deleteClerk(store::Database& db, int id);

// The clerk's rights string; an empty one is replaced by the preset of the clerk's role and
// stored. Empty when the clerk is missing or the role has no preset.
QString ensureClerkRights(store::Database& db, int id);

// The rights tree's three states: sets the entry at `position` (and, for a group, all its
// entries) to allowed or not, then shows each group above it as '1' when all its entries are
// allowed, '2' when none is, and '3' when some are.
QString setRight(const QString& rights, int position, bool allowed);

} // namespace masterdata
