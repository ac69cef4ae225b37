/*
 * Reads, saves and deletes rows of the clerks table, and edits a clerk's rights string. fromRecord
 * maps a row to a Clerk. saveClerk, deleteClerk and ensureClerkRights each do their reads and
 * writes inside one db.post call, so a check and the write it guards happen together. Anything
 * refused inside that posting throws and writes nothing. The administrator (kAdminClerkId) is
 * treated specially: he cannot be deleted, and saves leave his role, status and rights alone.
 * setRight works only on strings and the core::rights tree, never on the database.
 */
#include "masterdata/clerks.h"

#include "core/password.h"
#include "core/rights.h"
#include "store/database.h"

namespace masterdata {

namespace {

const QString kClerks = QStringLiteral("clerks");

Clerk fromRecord(const QSqlRecord& r) {
    Clerk c;
    c.id = r.value(QStringLiteral("ID")).toInt();
    c.name = r.value(QStringLiteral("Name")).toString();
    c.nick = r.value(QStringLiteral("Nick")).toString();
    c.info = r.value(QStringLiteral("Info")).toString();
    // A status never set (the administrator made at the first login) counts as working.
    const QVariant active = r.value(QStringLiteral("Active"));
    // A null Active value counts as working, so a missing status can never lock a clerk out.
    c.active = active.isNull() || active.toBool();
    c.role = r.value(QStringLiteral("Prefs")).toInt();
    c.shopId = r.value(QStringLiteral("ShopID")).toInt();
    c.rights = r.value(QStringLiteral("Preferences")).toString();
    return c;
}

// Another clerk (not `exceptId`) with this name.
bool nameTaken(store::Database& db, const QString& name, int exceptId) {
    // Passing the clerk's own ID excludes his row, so saving a clerk under his current name is
    // allowed. A new clerk passes 0, which excludes no row.
    return db.first(kClerks, {QStringLiteral("{Name} = ? and {ID} <> ?"), {name, exceptId}}).has_value();
}

} // namespace

QList<Clerk> listClerks(store::Database& db) {
    QList<Clerk> list;
    for (const QSqlRecord& r : db.select(kClerks, {}, {QStringLiteral("Name"), QStringLiteral("ID")}))
        list << fromRecord(r);
    return list;
}

std::optional<Clerk> loadClerk(store::Database& db, int id) {
    const auto r = db.locate(kClerks, {{QStringLiteral("ID"), id}});
    if (!r) return std::nullopt;
    return fromRecord(*r);
}

int proposeClerkId(store::Database& db) {
    return db.nextId(kClerks, QStringLiteral("ID"));
}

int shopBinding(int role, int shopId) {
    // Other roles are stored with shop 0. For example, role 2 with shop 5 gives 0, and role 3 with
    // shop 5 gives 5.
    return (role == 1 || role == 3) ? shopId : 0;
}

int saveClerk(store::Database& db, const Clerk& clerk, int proposedId) {
    // Only the empty-name check runs before the posting, since it needs no database read.
    if (clerk.name.trimmed().isEmpty()) throw store::Refusal(clerktext::kNoName, clerktext::kNameField);
    const bool isNew = clerk.id == 0;
    // Hashing is slow on purpose: done before the posting, so no lock waits for it.
    const QString hashed = clerk.password.isEmpty() ? QString() : core::password::hash(clerk.password);

    return db.post(store::PostKeys{{store::HotTableIds, store::rowKey(kClerks)}}, [&] {
        // The name check and the number are taken in the saving posting.
        if (nameTaken(db, clerk.name, clerk.id))
            throw store::Refusal(clerktext::kNameTaken, clerktext::kNameField);
        if (isNew) {
            // The proposed number is kept if still free. If another workstation inserted it since
            // it was shown, the current largest ID + 1 is taken instead.
            int id = proposedId > 0 ? proposedId : proposeClerkId(db);
            if (db.locate(kClerks, {{QStringLiteral("ID"), id}})) id = proposeClerkId(db);
            db.insert(kClerks, {{QStringLiteral("ID"), id},
                                {QStringLiteral("Name"), clerk.name},
                                {QStringLiteral("Info"), clerk.info},
                                {QStringLiteral("Active"), clerk.active},
                                {QStringLiteral("Password"), hashed},
                                {QStringLiteral("Nick"), clerk.nick},
                                {QStringLiteral("Prefs"), clerk.role},
                                {QStringLiteral("ShopID"), shopBinding(clerk.role, clerk.shopId)},
                                {QStringLiteral("Preferences"), clerk.rights}});
            return id;
        }
        const int id = clerk.id;
        // The row is read again because another workstation may have deleted it since the editor
        // loaded it.
        const auto stored = db.locate(kClerks, {{QStringLiteral("ID"), id}});
        if (!stored)
            throw store::DbError(store::ErrorKind::Sql,
                                 QStringLiteral("clerk %1 is no longer in the table").arg(id));
        store::Values values{{QStringLiteral("Name"), clerk.name},
                             {QStringLiteral("Info"), clerk.info},
                             {QStringLiteral("Nick"), clerk.nick}};
        // For the administrator only the shop is written. It is bound by his stored role, not the
        // edited one, and Active, Prefs and Preferences are left as stored.
        if (id == kAdminClerkId) {
            const int role = stored->value(QStringLiteral("Prefs")).toInt();
            values << std::pair{QStringLiteral("ShopID"), QVariant(shopBinding(role, clerk.shopId))};
        } else {
            values << std::pair{QStringLiteral("Active"), QVariant(clerk.active)}
                   << std::pair{QStringLiteral("Prefs"), QVariant(clerk.role)}
                   << std::pair{QStringLiteral("ShopID"), QVariant(shopBinding(clerk.role, clerk.shopId))}
                   << std::pair{QStringLiteral("Preferences"), QVariant(clerk.rights)};
        }
        // An empty password writes no Password column, so the stored hash stays.
        if (!hashed.isEmpty()) values << std::pair{QStringLiteral("Password"), QVariant(hashed)};
        db.update(kClerks, values, store::Where::eq({{QStringLiteral("ID"), id}}));
        return id;
    });
}

bool deleteClerk(store::Database& db, int id) {
    if (id == kAdminClerkId) throw store::Refusal(clerktext::kAdministrator);
    return db.post([&] {
        if (!db.locate(kClerks, {{QStringLiteral("ID"), id}})) return false;
        // A clerk named by any Kasa row is refused, so those entries never point at a deleted
        // clerk.
        if (db.first(QStringLiteral("Kasa"), store::Where::eq({{QStringLiteral("UserID"), id}})))
            throw store::Refusal(clerktext::kInCashLedger);
        db.remove(kClerks, store::Where::eq({{QStringLiteral("ID"), id}}));
        return true;
    });
}

QString ensureClerkRights(store::Database& db, int id) {
    return db.post([&]() -> QString {
        const auto r = db.locate(kClerks, {{QStringLiteral("ID"), id}});
        if (!r) return {};
        const QString rights = r->value(QStringLiteral("Preferences")).toString();
        // A non-empty string is returned as stored and never replaced by the preset.
        if (!rights.isEmpty()) return rights;
        const QString preset = core::rights::preset(r->value(QStringLiteral("Prefs")).toInt());
        // A role with no preset gives an empty result and writes nothing.
        if (preset.isEmpty()) return preset;
        db.update(kClerks, {{QStringLiteral("Preferences"), preset}},
                  store::Where::eq({{QStringLiteral("ID"), id}}));
        return preset;
    });
}

QString setRight(const QString& rights, int position, bool allowed) {
    using namespace core::rights;
    // The string is cut or padded to exactly kPositions characters, padding with '2'. An index
    // within range is therefore always valid below, even for an empty input.
    QString r = rights.left(kPositions);
    if (r.size() < kPositions) r += QString(kPositions - r.size(), QLatin1Char('2'));
    // An out-of-range position returns the normalised string unchanged.
    if (position < 1 || position > kPositions) return r;
    const QList<Entry>& entries = tree();
    const QChar mark = allowed ? QLatin1Char('1') : QLatin1Char('2');

    // Climbs parent links from entry p. The tree is indexed by position minus one, and parent 0
    // marks the top.
    auto isUnder = [&](int p, int group) {
        for (int up = entries[p - 1].parent; up != 0; up = entries[up - 1].parent)
            if (up == group) return true;
        return false;
    };
    r[position - 1] = mark;
    // Descendants are marked only while they directly follow the group. This relies on each
    // group's entries coming contiguously after it in position order.
    for (int p = position + 1; p <= kPositions && isUnder(p, position); ++p)
        r[p - 1] = mark;

    // Walks up from the changed entry's parent to the top. Each group is recomputed from its
    // direct children, and a child already set to '3' counts as some but not all.
    for (int group = entries[position - 1].parent; group != 0; group = entries[group - 1].parent) {
        bool any = false, all = true;
        for (const Entry& e : entries) {
            if (e.parent != group) continue;
            const QChar d = r[e.position - 1];
            any = any || d != QLatin1Char('2');
            all = all && d == QLatin1Char('1');
        }
        r[group - 1] = all ? QLatin1Char('1') : (any ? QLatin1Char('3') : QLatin1Char('2'));
    }
    return r;
}

} // namespace masterdata
