/*
 * Checks clerk logins and manages hand-over tokens, both against the clerks table. confirm creates
 * the default administrator on an empty table, then scans clerks for a matching login name, status
 * and password, and builds the Session through sessionOf. issueHandover stores only the SHA-256
 * hash of a random token together with the issue time. acceptHandover looks the token up by that
 * hash, deletes it, and accepts it only if it is fresh and belongs to a working clerk with the
 * given login name. Rows older than kHandoverSeconds are purged on every issue and accept.
 */
#include "masterdata/login.h"

#include "core/clock.h"
#include "core/password.h"
#include "core/rights.h"
#include "store/database.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace masterdata::login {

namespace {

const QString kClerks = QStringLiteral("clerks");
const QString kHandover = QStringLiteral("Handover");

// The administrator's status cannot be changed, so he is never locked out.
bool isWorking(const QSqlRecord& clerk) {
    return clerk.value(QStringLiteral("ID")).toInt() == kAdminId ||
           clerk.value(QStringLiteral("Active")).toBool();
}

// The login state of a matched clerk; an empty rights string gets the preset of the role.
Session sessionOf(store::Database& db, const QSqlRecord& clerk) {
    Session s;
    s.userId = clerk.value(QStringLiteral("ID")).toInt();
    s.userName = clerk.value(QStringLiteral("Name")).toString();
    s.nick = clerk.value(QStringLiteral("Nick")).toString();
    s.role = clerk.value(QStringLiteral("Prefs")).toInt();
    const int shop = clerk.value(QStringLiteral("ShopID")).toInt();
    // The shop filter is set only for roles 1 and 3 bound to a real shop. Shop 0, or any other
    // role, leaves it unset.
    if ((s.role == 1 || s.role == 3) && shop != 0) s.shopFilter = shop;
    s.admin = s.role == core::rights::kAdminRole;
    s.rights = clerk.value(QStringLiteral("Preferences")).toString();
    if (s.rights.isEmpty()) {
        // The preset is written back, so the next login reads a stored rights string. An empty
        // preset is not written.
        s.rights = core::rights::preset(s.role);
        if (!s.rights.isEmpty())
            db.update(kClerks, {{QStringLiteral("Preferences"), s.rights}},
                      store::Where::eq({{QStringLiteral("ID"), s.userId}}));
    }
    return s;
}

QString tokenHash(const QString& token) {
    // Hex of SHA-256 over the token's UTF-8 bytes. The same token always gives the same hash,
    // which lets the lookup by hash work.
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

qint64 nowSeconds() {
    return core::Clock::now().toSecsSinceEpoch();
}

void purgeExpired(store::Database& db) {
    // Issued holds seconds since the epoch as a double. Anything issued before now −
    // kHandoverSeconds is removed.
    db.remove(kHandover, {QStringLiteral("{Issued} < ?"), {double(nowSeconds() - kHandoverSeconds)}});
}

} // namespace

bool createDefaultAdmin(store::Database& db, const QString& password) {
    // Checked first outside the posting, so the slow hash is skipped whenever clerks already
    // exist.
    if (db.aggregate(QStringLiteral("count"), kClerks, QStringLiteral("ID")).toInt() > 0) return false;
    const QString stored = core::password::hash(password); // slow: outside the transaction
    return db.post([&] {
        // Another workstation may have created him since the look above.
        if (db.aggregate(QStringLiteral("count"), kClerks, QStringLiteral("ID")).toInt() > 0) return false;
        db.insert(kClerks, {{QStringLiteral("ID"), kAdminId},
                            {QStringLiteral("Name"), QString::fromUtf8(kAdminName)},
                            {QStringLiteral("Nick"), QString::fromLatin1(kAdminNick)},
                            {QStringLiteral("Password"), stored},
                            {QStringLiteral("Active"), true},
                            {QStringLiteral("Prefs"), core::rights::kAdminRole},
                            {QStringLiteral("ShopID"), 0}});
        return true;
    });
}

Result confirm(store::Database& db, const QString& nick, const QString& password,
               const QString& adminPassword) {
    Result r;
    if (nick.isEmpty() || password.isEmpty()) {
        r.outcome = Outcome::Empty;
        return r;
    }
    // Runs on every login attempt; it does nothing once any clerk exists.
    createDefaultAdmin(db, adminPassword);
    const QList<QSqlRecord> clerks = db.select(kClerks, {}, {QStringLiteral("ID")});
    for (const QSqlRecord& clerk : clerks) {
        // The comparison is exact and case-sensitive. A non-working clerk or a wrong password
        // moves on to the next row, so a later clerk with the same login name can still match.
        if (clerk.value(QStringLiteral("Nick")).toString() != nick) continue;
        if (!isWorking(clerk)) continue;
        if (!core::password::verify(clerk.value(QStringLiteral("Password")).toString(), password)) continue;
        r.session = sessionOf(db, clerk);
        r.outcome = Outcome::Accepted;
        return r;
    }
    // Reaching here leaves the default outcome, Refused.
    return r;
}

QString shopFilterText(int shopId) {
    return shopId == 0 ? QString() : QStringLiteral("ID=%1").arg(shopId);
}

QString issueHandover(store::Database& db, int clerkId) {
    QByteArray raw(32, Qt::Uninitialized);
    // 32 bytes are filled as 8 32-bit words, so the hex token is 64 characters long.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), raw.size() / 4);
    const QString token = QString::fromLatin1(raw.toHex());
    db.post([&] {
        purgeExpired(db);
        db.insert(kHandover, {{QStringLiteral("TokenHash"), tokenHash(token)},
                              {QStringLiteral("ClerkID"), clerkId},
                              {QStringLiteral("Issued"), double(nowSeconds())}});
    });
    return token;
}

Result acceptHandover(store::Database& db, const QString& nick, const QString& token) {
    Result r;
    if (nick.isEmpty() || token.isEmpty()) {
        r.outcome = Outcome::Empty;
        return r;
    }
    return db.post([&] {
        Result out;
        const auto row = db.locate(kHandover, {{QStringLiteral("TokenHash"), tokenHash(token)}});
        // The token is deleted before any check, so a failed attempt also uses it up.
        if (row) db.remove(kHandover, store::Where::eq({{QStringLiteral("TokenHash"), tokenHash(token)}}));
        purgeExpired(db);
        if (row) {
            const qint64 age = nowSeconds() - qint64(row->value(QStringLiteral("Issued")).toDouble());
            const auto clerk =
                db.locate(kClerks, {{QStringLiteral("ID"), row->value(QStringLiteral("ClerkID"))}});
            // Age must fall within 0..kHandoverSeconds. A negative age, from an Issued time later
            // than now, is refused.
            if (age >= 0 && age <= kHandoverSeconds && clerk &&
                clerk->value(QStringLiteral("Nick")).toString() == nick && isWorking(*clerk)) {
                out.session = sessionOf(db, *clerk);
                out.outcome = Outcome::Accepted;
            }
        }
        return out;
    });
}

} // namespace masterdata::login
