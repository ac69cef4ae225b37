#pragma once
#include "store/database.h"

#include <QObject>
#include <QString>
#include <memory>

namespace store {

// ------------------------------------------------------------------ shop lock rows
//
// A window that changes one shop's stock while it is open holds a Prefs row with
// LNum = "ABCDEF" for that shop. The partial unique key on the shop makes taking it one
// atomic step: of two workstations racing for a shop exactly one succeeds.

inline constexpr const char* kShopLockMark = "ABCDEF";
// What a window says when another workstation holds the shop's lock row.
inline const QString kShopLockedText = QStringLiteral(
    "В момента друг потребител работи с базата данни за избрания магазин\rМоля, изчакайте и опитайте "
    "отново след няколко минути");
inline constexpr int kFirstShopLockNumber = 100000;

struct ShopLockResult {
    bool acquired = false;
    int clerkId = 0; // the ClerkID of the row taken
};

// Takes the lock row of a shop; `acquired` is false when another workstation holds it.
// Any failure other than a clash of keys throws DbError.
ShopLockResult lockShop(Database& db, int shopId);
void unlockShop(Database& db, int shopId);
bool isShopLocked(Database& db, int shopId);
// Every lock row names the workstation holding it (Database::workstation()). A row whose
// workstation no longer runs is removed by the first workstation that meets it (taking or
// asking about the shop's lock).
//
// Start-up clean-up: with fewer than two live workstations (this one included), every
// lock row is a leftover of a workstation that died; they are all removed. With others
// running, the rows of workstations that are gone. Returns the number of rows removed.
int clearStaleShopLocks(Database& db);

// Holds a shop's lock row for its lifetime.
class ShopLockGuard {
public:
    ShopLockGuard(Database& db, int shopId);
    ~ShopLockGuard();
    ShopLockGuard(const ShopLockGuard&) = delete;
    ShopLockGuard& operator=(const ShopLockGuard&) = delete;
    bool acquired() const { return result_.acquired; }
    int clerkId() const { return result_.clerkId; }
    void release();

private:
    Database& db_;
    int shopId_;
    ShopLockResult result_;
};

// ------------------------------------------------------------------ table write locks
//
// An operation that must be alone on a table while a window is open. The lock belongs to
// this process: an OS file lock in the bases directory (SQLite) or a session advisory lock
// (PostgreSQL), so it goes away with a process that dies.
class TableWriteLock {
public:
    // Null when another workstation holds the lock.
    static std::unique_ptr<TableWriteLock> tryAcquire(Database& db, const QString& table);
    ~TableWriteLock();
    TableWriteLock(const TableWriteLock&) = delete;
    TableWriteLock& operator=(const TableWriteLock&) = delete;
    QString table() const { return table_; }
    // False once a PostgreSQL connection was lost and another workstation took the lock
    // before this one could take it again on the new session.
    bool held() const { return held_; }

private:
    TableWriteLock(Database& db, QString table, int fd, qint64 key);
    Database& db_;
    QString table_;
    int fd_;     // SQLite: the locked file
    qint64 key_; // PostgreSQL: the advisory key
    bool held_ = true;
    QObject guard_; // ends the reconnection hook with the lock
};

// ------------------------------------------------------------------ workstations
//
// Each running workstation registers itself while its database is open; the count covers
// live workstations only, so one that crashed stops counting.
class WorkstationPresence {
public:
    explicit WorkstationPresence(Database& db);
    ~WorkstationPresence();
    WorkstationPresence(const WorkstationPresence&) = delete;
    WorkstationPresence& operator=(const WorkstationPresence&) = delete;

    static int liveCount(Database& db);

private:
    Database& db_;
    int fd_ = -1;
    QString file_;
    qint32 key_ = 0; // PostgreSQL: the workstation's own key
    QObject guard_;  // ends the reconnection hook with the presence
};

} // namespace store
