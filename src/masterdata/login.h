#pragma once
#include "core/session.h"

#include <QString>

namespace store {
class Database;
}

// Checking a clerk's login against the clerks table, and the single-use tokens that hand
// a logged-in clerk over to the leasing program and back.
namespace masterdata::login {

using core::Session;

inline constexpr int kAdminId = 1;
inline constexpr const char* kAdminNick = "Administrator";
inline constexpr const char* kAdminName = "Администратор";
// A hand-over token is accepted once, within this many seconds of being issued.
inline constexpr int kHandoverSeconds = 120;

enum class Outcome {
    Empty,   // the login name or the password is empty: nothing was checked
    Refused, // no working clerk with that name and password
    Accepted
};

struct Result {
    Outcome outcome = Outcome::Refused;
    Session session; // filled when accepted
};

// On an empty clerks table, creates clerk 1, the administrator, with the given password
// (stored hashed). Returns true when it was created here.
bool createDefaultAdmin(store::Database& db, const QString& password);

// The login check. Clerks are scanned in table order (by ID); the first whose login name
// and password both equal the given ones exactly is the one logged in. A clerk who has
// left cannot log in; the administrator always counts as working. A clerk without a
// rights string gets the preset of his role stored. `adminPassword` is the password of
// the administrator created when the table is empty.
Result confirm(store::Database& db, const QString& nick, const QString& password,
               const QString& adminPassword);

// "ID=" followed by the shop, or empty for no restriction.
QString shopFilterText(int shopId);

// Issues a single-use token for the clerk; only its hash is stored. Throws store::DbError.
QString issueHandover(store::Database& db, int clerkId);

// Accepts a token issued for the clerk with this login name, once and in time; the token
// is used up whatever the outcome.
Result acceptHandover(store::Database& db, const QString& nick, const QString& token);

} // namespace masterdata::login
