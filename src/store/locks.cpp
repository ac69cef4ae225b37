#include "store/locks.h"

#include "core/logging.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace store {

namespace {

// Advisory keys of PostgreSQL: the first half names this application.
constexpr qint32 kAdvisoryClass = 0x56454C;
constexpr qint32 kWorkstationKey = 1;
// Each workstation also holds an exclusive key of its own under this class: its name in the
// lock rows it takes.
constexpr qint32 kHolderClass = 0x56454E;

// A stable number for a table name (the advisory lock's second half).
qint32 tableKey(const QString& table) {
    quint32 h = 2166136261u;
    for (const char c : Schema::sqlName(table).toUtf8()) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return static_cast<qint32>(h & 0x3fffffff) + 16; // never collides with kWorkstationKey
}

int openLockFile(const QString& path) {
    return ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
}

// Exclusive, non-blocking; flock locks belong to the open file and die with the process.
bool tryExclusive(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

const QString kPresencePrefix = QStringLiteral("prefs_con.");

} // namespace

// ------------------------------------------------------------------ shop lock rows

namespace {

const QString kHolderFile = QStringLiteral("f:");
const QString kHolderKey = QStringLiteral("p:");

// Whether the workstation a lock row names still runs. A row without a holder was written
// by an older version: only the start-up clean-up may take it for dead.
bool holderAlive(Database& db, const QString& holder) {
    if (holder.isEmpty() || holder == db.workstation()) return true;
    if (holder.startsWith(kHolderKey)) {
        if (db.backend() != Backend::PostgreSQL) return true;
        bool ok = false;
        const qint32 key = holder.mid(kHolderKey.size()).toInt(&ok);
        if (!ok) return true;
        return db.scalar(QStringLiteral(
                             "select count(*) from pg_locks where locktype = 'advisory' and granted and "
                             "database = (select oid from pg_database where datname = current_database()) "
                             "and classid::bigint = ? and objid::bigint = ? and objsubid = 2"),
                         {kHolderClass, key})
                   .toInt() > 0;
    }
    if (holder.startsWith(kHolderFile)) {
        if (db.backend() != Backend::SQLite) return true;
        const QString id = holder.mid(kHolderFile.size());
        if (id.isEmpty() || id.contains(QLatin1Char('/'))) return true;
        const QString path = QDir(db.spec().basesDir).filePath(kPresencePrefix + id);
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return errno != ENOENT; // a file that is gone: its workstation ended
        const bool free = tryExclusive(fd);
        ::close(fd);
        return !free;
    }
    return true;
}

// The lock row of a shop held by a running workstation; a row whose holder is gone is
// removed on the way (inside the caller's posting when there is one).
std::optional<QSqlRecord> liveLockRow(Database& db, int shopId) {
    const auto row =
        db.locate(QStringLiteral("Prefs"), {{QStringLiteral("ShopID"), shopId},
                                            {QStringLiteral("LNum"), QString::fromLatin1(kShopLockMark)}});
    if (!row) return row;
    const QString holder = row->value(QStringLiteral("Holder")).toString();
    if (holderAlive(db, holder)) return row;
    const int clerkId = row->value(QStringLiteral("ClerkID")).toInt();
    db.remove(QStringLiteral("Prefs"),
              Where::eq({{QStringLiteral("ClerkID"), clerkId},
                         {QStringLiteral("LNum"), QString::fromLatin1(kShopLockMark)}}));
    qCWarning(core::lcLocks, "shop %d: removed the lock row %d of workstation %s, which no longer runs",
              shopId, clerkId, qPrintable(holder));
    return std::nullopt;
}

} // namespace

ShopLockResult lockShop(Database& db, int shopId) {
    const QString mark = QString::fromLatin1(kShopLockMark);
    // The check, the number and the row are one posting; the unique key on the locked shop
    // stands behind it.
    return db.post([&]() -> ShopLockResult {
        if (liveLockRow(db, shopId)) return {false, 0};
        int number = kFirstShopLockNumber;
        for (const QSqlRecord& r :
             db.select(QStringLiteral("Prefs"), Where{QStringLiteral("{ClerkID} >= ?"), {number}},
                       {QStringLiteral("ClerkID")})) {
            const int taken = r.value(0).toInt();
            if (taken > number) break;
            if (taken == number) ++number;
        }
        Values row{{QStringLiteral("ClerkID"), number},
                   {QStringLiteral("ShopID"), shopId},
                   {QStringLiteral("LNum"), mark}};
        if (!db.workstation().isEmpty())
            row << std::pair{QStringLiteral("Holder"), QVariant(db.workstation())};
        db.insert(QStringLiteral("Prefs"), row);
        return {true, number};
    });
}

bool isShopLocked(Database& db, int shopId) {
    if (!db.inTransaction()) return db.post([&] { return liveLockRow(db, shopId).has_value(); });
    return liveLockRow(db, shopId).has_value();
}

void unlockShop(Database& db, int shopId) {
    db.remove(QStringLiteral("Prefs"),
              Where::eq({{QStringLiteral("ShopID"), shopId},
                         {QStringLiteral("LNum"), QString::fromLatin1(kShopLockMark)}}));
}

int clearStaleShopLocks(Database& db) {
    if (WorkstationPresence::liveCount(db) >= 2) {
        // Others run: only the rows of workstations that are gone.
        return db.post([&] {
            int removed = 0;
            for (const QSqlRecord& r :
                 db.select(QStringLiteral("Prefs"),
                           Where::eq({{QStringLiteral("LNum"), QString::fromLatin1(kShopLockMark)}})))
                if (!liveLockRow(db, r.value(QStringLiteral("ShopID")).toInt())) ++removed;
            return removed;
        });
    }
    const int removed = db.remove(QStringLiteral("Prefs"),
                                  Where::eq({{QStringLiteral("LNum"), QString::fromLatin1(kShopLockMark)}}));
    if (removed > 0)
        qCWarning(core::lcLocks, "start-up: removed %d shop lock rows left by workstations that ended",
                  removed);
    return removed;
}

ShopLockGuard::ShopLockGuard(Database& db, int shopId)
    : db_(db), shopId_(shopId), result_(lockShop(db, shopId)) {}

ShopLockGuard::~ShopLockGuard() {
    try {
        release();
    } catch (...) {
        // The start-up clean-up removes a row that could not be deleted here.
    }
}

void ShopLockGuard::release() {
    if (!result_.acquired) return;
    result_.acquired = false;
    unlockShop(db_, shopId_);
}

// ------------------------------------------------------------------ table write locks

TableWriteLock::TableWriteLock(Database& db, QString table, int fd, qint64 key)
    : db_(db), table_(std::move(table)), fd_(fd), key_(key) {
    if (fd_ >= 0) return;
    // A new session after a lost connection holds nothing: take the key again, unless
    // another workstation took it in between.
    QObject::connect(&db_, &Database::reconnected, &guard_, [this] {
        try {
            held_ = db_.scalar(QStringLiteral("select pg_try_advisory_lock(?, ?)"),
                               {kAdvisoryClass, static_cast<qint32>(key_)})
                        .toBool();
        } catch (const DbError& e) {
            held_ = false;
            qCWarning(core::lcLocks, "cannot take the write lock of %s again: %s", qPrintable(table_),
                      qPrintable(e.message()));
            return;
        }
        if (!held_)
            qCWarning(core::lcLocks,
                      "the write lock of %s went to another workstation while the connection was lost",
                      qPrintable(table_));
    });
}

std::unique_ptr<TableWriteLock> TableWriteLock::tryAcquire(Database& db, const QString& table) {
    const TableDef* def = Schema::table(table);
    if (!def) throw DbError(ErrorKind::UnknownName, QStringLiteral("unknown table %1").arg(table), table);
    if (db.backend() == Backend::PostgreSQL) {
        const qint32 key = tableKey(def->name);
        if (!db.scalar(QStringLiteral("select pg_try_advisory_lock(?, ?)"), {kAdvisoryClass, key}).toBool())
            return nullptr;
        return std::unique_ptr<TableWriteLock>(new TableWriteLock(db, def->name, -1, key));
    }
    const QString path =
        QDir(db.spec().basesDir).filePath(QStringLiteral("lock.") + Schema::sqlName(def->name));
    const int fd = openLockFile(path);
    if (fd < 0) throw DbError(ErrorKind::Sql, QStringLiteral("cannot open the lock file %1").arg(path));
    if (!tryExclusive(fd)) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<TableWriteLock>(new TableWriteLock(db, def->name, fd, 0));
}

TableWriteLock::~TableWriteLock() {
    if (fd_ >= 0) {
        ::close(fd_); // closing the file releases its lock
        return;
    }
    try {
        if (held_ && db_.isOpen())
            db_.scalar(QStringLiteral("select pg_advisory_unlock(?, ?)"),
                       {kAdvisoryClass, static_cast<qint32>(key_)});
    } catch (...) {
        // The server releases it with the session.
    }
}

// ------------------------------------------------------------------ workstations

WorkstationPresence::WorkstationPresence(Database& db) : db_(db) {
    if (db.backend() == Backend::PostgreSQL) {
        // A key of its own besides the shared count; a clash with a running workstation's key
        // is avoided by taking it without waiting.
        for (int attempt = 0; attempt < 20 && key_ == 0; ++attempt) {
            const qint32 key = qint32(QRandomGenerator::global()->bounded(1, 0x7fffffff));
            if (db.scalar(QStringLiteral("select pg_try_advisory_lock(?, ?)"), {kHolderClass, key}).toBool())
                key_ = key;
        }
        if (key_ == 0) throw DbError(ErrorKind::Sql, QStringLiteral("cannot register the workstation"));
        db.scalar(QStringLiteral("select pg_advisory_lock_shared(?, ?)"), {kAdvisoryClass, kWorkstationKey});
        db.setWorkstation(kHolderKey + QString::number(key_));
        // A new session after a lost connection holds nothing: take both keys again.
        QObject::connect(&db, &Database::reconnected, &guard_, [this] {
            try {
                db_.scalar(QStringLiteral("select pg_advisory_lock(?, ?)"), {kHolderClass, key_});
                db_.scalar(QStringLiteral("select pg_advisory_lock_shared(?, ?)"),
                           {kAdvisoryClass, kWorkstationKey});
            } catch (const DbError& e) {
                qCWarning(core::lcLocks, "cannot register the workstation again: %s",
                          qPrintable(e.message()));
            }
        });
        return;
    }
    // The file is locked under a private name and only then renamed into view, so that a
    // counting workstation never takes a new, not yet locked file for a dead one.
    const QDir dir(db.spec().basesDir);
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString staging = dir.filePath(QStringLiteral(".new-presence.") + id);
    file_ = dir.filePath(kPresencePrefix + id);
    fd_ = openLockFile(staging);
    if (fd_ < 0 || !tryExclusive(fd_) ||
        ::rename(QFile::encodeName(staging).constData(), QFile::encodeName(file_).constData()) != 0) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        QFile::remove(staging);
        throw DbError(ErrorKind::Sql, QStringLiteral("cannot register the workstation in %1").arg(file_));
    }
    db.setWorkstation(kHolderFile + id);
}

WorkstationPresence::~WorkstationPresence() {
    db_.setWorkstation({});
    if (fd_ >= 0) {
        QFile::remove(file_);
        ::close(fd_);
        return;
    }
    try {
        if (db_.isOpen()) {
            db_.scalar(QStringLiteral("select pg_advisory_unlock_shared(?, ?)"),
                       {kAdvisoryClass, kWorkstationKey});
            db_.scalar(QStringLiteral("select pg_advisory_unlock(?, ?)"), {kHolderClass, key_});
        }
    } catch (...) {
    }
}

int WorkstationPresence::liveCount(Database& db) {
    if (db.backend() == Backend::PostgreSQL) {
        return db
            .scalar(QStringLiteral("select count(distinct pid) from pg_locks where locktype = 'advisory' and "
                                   "granted and database = (select oid from pg_database where datname = "
                                   "current_database()) and classid::bigint = ? and objid::bigint = ? and "
                                   "objsubid = 2"),
                    {kAdvisoryClass, kWorkstationKey})
            .toInt();
    }
    // Every workstation holds a lock on its own presence file. A file nobody holds was
    // left by a workstation that died: it is removed and not counted.
    QDir dir(db.spec().basesDir);
    int live = 0;
    const QStringList files = dir.entryList({kPresencePrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    for (const QString& name : files) {
        const QString path = dir.filePath(name);
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0) continue;
        if (tryExclusive(fd)) {
            QFile::remove(path);
        } else {
            ++live;
        }
        ::close(fd);
    }
    return live;
}

} // namespace store
