#pragma once
#include "store/schema.h"

#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace store {

enum class Backend { SQLite, PostgreSQL };

// Where the shared tables live. SQLite keeps one database file in the bases directory;
// PostgreSQL is chosen by a libpq connection string (its password comes from libpq's own
// sources: PGPASSWORD, the password file, never from our settings).
struct ConnectionSpec {
    Backend backend = Backend::SQLite;
    QString basesDir;   // always set: lock and workstation files live here for SQLite
    QString pgConnInfo; // "host=... port=... dbname=... user=..."
};

enum class ErrorKind {
    Open,        // the database cannot be opened
    Required,    // a required field is empty
    TooLong,     // a text is wider than its field
    UnknownName, // a table or field that the schema does not have
    KeyClash,    // a unique or primary key already holds the value
    Busy,        // another workstation holds the database too long, or a posting met a
                 // concurrent one and was retried as often as it may be
    BadValue,    // a text the field cannot keep (a NUL character, broken UTF-16)
    TooNew,      // the database was written by a newer version of the program
    Sql          // anything else the backend reports
};

class DbError : public std::runtime_error {
public:
    DbError(ErrorKind kind, const QString& message, const QString& subject = {});
    ErrorKind kind() const { return kind_; }
    QString message() const { return message_; }
    // The table or field the error is about, when there is one.
    QString subject() const { return subject_; }
    // The posting met a concurrent one (a serialization failure or a deadlock): running it
    // again from the start can succeed. A lock wait that timed out is Busy without this.
    bool conflict() const { return conflict_; }
    DbError& markConflict() {
        conflict_ = true;
        return *this;
    }

private:
    ErrorKind kind_;
    QString message_;
    QString subject_;
    bool conflict_ = false;
};

// A posting's refusal: a rule of the data that the posting found broken (a count below 1,
// a price that is not a number, a serial number already in stock), with the Bulgarian text
// a window shows as it stands. post() undoes the posting's writes and hands it on; it is
// never run again. The last guard of the application shows an escaped one as a warning.
class Refusal : public std::runtime_error {
public:
    explicit Refusal(const QString& text, QString field = {})
        : std::runtime_error(text.toStdString()), text_(text), field_(std::move(field)) {}
    QString text() const { return text_; }
    // The field at fault, for a window that puts the focus on it (a document number already
    // taken, a date outside what may be posted); empty when the refusal names none.
    QString field() const { return field_; }

private:
    QString text_;
    QString field_;
};

// Field/value pairs in the order given.
using Values = QList<std::pair<QString, QVariant>>;

// A condition with bound parameters. The text is written by code, never from a value;
// identifiers are written in braces ("{IDmodel} = ? and {IDshop} = ?") and expanded to the
// backend's quoted names.
struct Where {
    QString sql;
    QVariantList params;

    // Set by all(): an update or a delete without a condition must say so.
    bool everyRow = false;

    // Every pair as "field = value" joined by "and"; a null value matches an empty field.
    static Where eq(const Values& pairs);
    // Every row of the table: the only way update() and remove() take no condition.
    static Where all();
    bool isEmpty() const { return sql.isEmpty(); }
};

// ------------------------------------------------------------------ the posting rule
//
// Every write to the shared tables is part of a posting: `db.post([&] { ...; return r; })`.
// A posting is one transaction, durable when post() returns, and nothing of it lands when
// the function throws. Checks and the writes that depend on them belong in the same posting
// ("largest ID + 1", a name that must be unique, the stock that must be there, the newest
// running balance): no other workstation can come between them.
//
// - SQLite: the posting holds the database's write lock from its first statement
//   (BEGIN IMMEDIATE), so postings of all workstations run one after another.
// - PostgreSQL: the posting runs at SERIALIZABLE. When the server finds that it met a
//   concurrent posting (a serialization failure, a deadlock, or a unique key taken by a
//   posting that committed in the meantime) the whole function is run again from the start,
//   at most kPostingAttempts times. The function may therefore run more than once: it reads
//   what it needs from the database and its arguments, changes no captured state and shows
//   nothing; the window shows what the returned value says.
// - A post() inside another is a savepoint: when the inner function throws, only its own
//   writes are undone and the exception reaches the caller, which decides (catch it to go
//   on). A rule of the data that a posting finds broken is a store::Refusal thrown
//   inside it: the posting is undone and the window shows its text.
// - insert(), update(), remove() called outside a posting run as a posting of their own.
// - After the outermost posting commits and post() has left its retry, tablesChanged()
//   names the tables it wrote; what a receiving slot throws is logged and never turns the
//   committed posting into a failure or runs it again.
// - Hot rows: a posting that writes rows every posting of its kind writes (a shop's stock
//   value, the day's turnover and profit, the largest ID of a table) names them as keys:
//   post(PostKeys{...}, fn). On PostgreSQL the keys are taken in a fixed order before the
//   transaction's snapshot, so such postings queue instead of failing each other; on
//   SQLite the write lock already queues them.
// - A lock held by another workstation is waited for kLockWaitSeconds once, then the
//   posting fails with ErrorKind::Busy; it is not run again.
// - Rolling back and releasing never throw. When the backend ends the whole transaction
//   under a savepoint (SQLite after a full disk, a lost connection), every later statement
//   of the posting fails and its outermost level rolls back: nothing of it lands.
// - A PostgreSQL connection found lost is opened again at the next statement outside a
//   posting; the posting that found it fails, nothing of it written.
// - A dialog never waits for the user inside a posting, and a posting never runs the
//   event loop.
//
// PostingScope (below) is the same transaction without the retry, for work that runs alone
// (schema upgrades, loading demo data).
inline constexpr int kPostingAttempts = 30;
inline constexpr int kLockWaitSeconds = 8;

// Keys of rows that many postings write (see "Hot rows" above): a kind of row and a number
// (a shop's ID, a table's name hashed with rowKey()).
struct PostKeys {
    QList<std::pair<int, int>> keys;
    PostKeys() = default;
    PostKeys(std::initializer_list<std::pair<int, int>> list) : keys(list) {}
};
// The kinds of hot rows.
enum HotRow : int {
    HotShopBooks = 1, // a shop's stock value, turnover, profit and cash of the day
    HotTableIds = 2,  // the largest ID of a table (rowKey(table))
};
int rowKey(const QString& table);

// The statement that makes a new PostgreSQL database for the shared tables: UTF-8 from
// template0 whatever the server's own encoding ("C" order and character classes, which every
// server has and which UTF-8 accepts). `name` is an identifier the program chose.
QString createDatabaseSql(const QString& name);

class Database : public QObject {
    Q_OBJECT
public:
    explicit Database(ConnectionSpec spec);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens the connection and brings the schema up to the latest version (or to
    // `upToVersion` when given: tests use it to make an older database). A database written
    // by a newer version of the program is refused (ErrorKind::TooNew).
    void open(int upToVersion = -1);
    void close();
    bool isOpen() const;

    Backend backend() const { return spec_.backend; }
    const ConnectionSpec& spec() const { return spec_; }
    QSqlDatabase connection() const;
    // The SQLite file of a bases directory.
    static QString sqliteFile(const QString& basesDir);

    int schemaVersion();

    // --- SQL with {Name} identifiers and bound parameters ---
    QString expand(const QString& sql) const;
    QSqlQuery exec(const QString& sql, const QVariantList& params = {});
    QList<QSqlRecord> rows(const QString& sql, const QVariantList& params = {});
    // The same rows as plain value lists in the statement's column order, with the columns'
    // names: the lighter form for reads of many thousands of rows.
    struct ValueRows {
        QStringList fields;
        QList<QVariantList> rows;
        int column(const QString& field) const; // -1 when absent (letter case ignored)
    };
    ValueRows valueRows(const QString& sql, const QVariantList& params = {});
    // Runs a select and hands each row to `row` as it is read, keeping none; `fields` first
    // gets the result's field names. A failure while reading throws like the statement.
    // Returns the number of rows.
    int eachRow(const QString& sql, const QVariantList& params,
                const std::function<void(const QStringList&)>& fields,
                const std::function<void(const QSqlQuery&)>& row);
    QVariant scalar(const QString& sql, const QVariantList& params = {});

    // --- table operations (names matched without regard to case) ---
    QList<QSqlRecord> select(const QString& table, const Where& where = {}, const QStringList& orderBy = {});
    std::optional<QSqlRecord> locate(const QString& table, const Values& keys);
    std::optional<QSqlRecord> first(const QString& table, const Where& where,
                                    const QStringList& orderBy = {});
    // Returns the value the store assigned to the table's autoinc field, or a null variant.
    QVariant insert(const QString& table, const Values& values);
    int update(const QString& table, const Values& values, const Where& where);
    int remove(const QString& table, const Where& where);
    // Deletes exactly one row matching the condition (tables without a key may hold twins).
    bool removeOne(const QString& table, const Where& where);
    void empty(const QString& table);
    // sum, max, min, count or avg of one field over the rows matching the condition.
    QVariant aggregate(const QString& function, const QString& table, const QString& field,
                       const Where& where = {});
    // Largest value of an integer key + 1 (1 for an empty table). Inside a posting the
    // number cannot be taken by another workstation before the posting commits.
    int nextId(const QString& table, const QString& field);

    // --- schema ---
    void createTable(const TableDef& def);
    bool hasTable(const QString& table);
    QStringList fieldNames(const QString& table); // as stored, in order
    // Makes a text field wider in place (schema steps use it).
    void widenText(const QString& table, const QString& field, int width);
    void addField(const QString& table, const FieldDef& field);

    // Quoted SQL identifier of a table or field.
    QString quote(const QString& name) const;

    // "The field contains the text", the same on both backends: the letters A-Z match
    // without regard to case, every other character only itself; '%', '_' and '\' in the
    // text are plain characters. `field` is SQL ("m.{Model}"); bind containsPattern(text).
    QString containsSql(const QString& field) const;
    static QString containsPattern(const QString& text);

    // Runs `fn` as a posting under the rule above and returns what it returns.
    template <class F> auto post(F&& fn) -> std::invoke_result_t<F&>;
    template <class F> auto post(const PostKeys& keys, F&& fn) -> std::invoke_result_t<F&>;

    // The transaction levels under post() and PostingScope: the outermost begins a
    // transaction, the inner ones savepoints.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return depth_ > 0; }

    // Test hook: the n-th statement run inside a posting from now on fails with a DbError
    // (ErrorKind::Sql); 0 disarms it. Transaction control statements are not counted.
    void failStatementAt(int n);
    bool failureFired() const { return failFired_; }
    // Statements run inside postings since the hook was last set.
    int statementsCounted() const { return statementCount_; }

    // Turns a failed query into a DbError.
    [[noreturn]] void fail(const QSqlQuery& q, const QString& what);

    // The schema entry of a table (throws UnknownName).
    const TableDef& tableDef(const QString& table) const;
    // Refuses unknown fields, empty required fields and texts wider than their field.
    void checkValues(const TableDef& def, const Values& values, bool forInsert) const;
    // Refuses a bound text the backends cannot keep alike (NUL, broken UTF-16).
    static void checkText(const QVariant& value, const QString& subject = {});
    // Counts a statement of a posting for the failure hook (and fails it when armed).
    void countStatement(const QString& what);
    // Notes a table written by the current posting, for tablesChanged().
    void noteWritten(const QString& table);

    // The workstation this connection belongs to (set by its WorkstationPresence): shop lock
    // rows name it so that others can tell whether their holder still runs.
    QString workstation() const { return workstation_; }
    void setWorkstation(const QString& id) { workstation_ = id; }

    // Test hook: a PostgreSQL connection is taken for lost and opened again before the next
    // statement outside a posting.
    bool connectionLost() const { return lost_; }

Q_SIGNALS:
    // After the outermost posting commits: the schema names of the tables it wrote.
    void tablesChanged(const QStringList& tables);
    // The connection was opened again after it was lost: session locks (workstation
    // presence, table write locks) must be taken again.
    void reconnected();

private:
    static bool retryable(const DbError& e, Backend backend, int attempt);
    static void pauseBeforeRetry(int attempt);
    // Transaction control: never counted. Throws on failure.
    void control(const QString& sql);
    // The same for rolling back and releasing: failures are reported, never thrown.
    bool quietControl(const QString& sql);
    // Opens the driver connection and sets up the session (no schema work).
    void connect();
    // Before a statement: reopens a lost connection outside a posting, refuses one inside a
    // transaction that the backend has ended.
    void ensureUsable();
    // Notes whether a PostgreSQL error means the connection is gone.
    void noteLoss(const QSqlError& err);
    // Delivers the tables-changed notice kept by the outermost commit of post().
    void deliverNotice();
    // Session-level keys of post(PostKeys) on PostgreSQL (taken before BEGIN).
    void takeKeys(const PostKeys& keys);
    void dropKeys(const PostKeys& keys);
    // Keeps a failed statement alive until its transaction has ended: PostgreSQL refuses to
    // free a prepared statement inside an aborted transaction.
    void holdFailed(const QSqlQuery& q);
    QString fieldSql(const TableDef& def, const QString& field) const;
    QString selectSql(const QString& table, const Where& where, const QStringList& orderBy) const;
    QString columnDdl(const FieldDef& f, bool isPrimaryAutoinc) const;
    void upgrade(int upToVersion);
    // rows() and scalar() with values run through a statement kept per text: prepared on its
    // first use and reused while the connection stays open. The caller reads the result at
    // once and finishes the query.
    // `scanWrites` false: the caller has noted the table it writes already.
    QSqlQuery& execKept(const QString& sql, const QVariantList& params, bool scanWrites = true);
    // The checked fields and the generated text of an insert or an update with these field
    // names, made once per table and list of names: the per-statement work is then only the
    // values' own checks.
    struct WriteShape {
        QString sql;                   // insert: the whole statement; update: up to " where"
        QList<const FieldDef*> fields; // in the order of the values
        qsizetype autoIncAt = -1;      // insert: the position of the auto-increment field
    };
    const WriteShape& writeShape(const TableDef& def, const Values& values, bool forInsert);
    void checkValueContents(const TableDef& def, const WriteShape& shape, const Values& values) const;

    ConnectionSpec spec_;
    QString connectionName_;
    int depth_ = 0;
    QHash<QString, QSqlQuery> kept_;
    QHash<QString, WriteShape> shapes_;
    QList<QSqlQuery> failed_;
    QStringList written_;         // tables written by the open posting, in order
    QList<qsizetype> savedMarks_; // size of written_ at each savepoint
    int failAt_ = 0;
    int statementCount_ = 0;
    bool failFired_ = false;
    bool aborted_ = false; // the backend ended the open transaction
    bool lost_ = false;    // the PostgreSQL connection is gone
    bool inPost_ = false;  // the outermost post() is running: its notice waits
    QStringList notice_;   // tables of a committed posting, not yet announced
    QString workstation_;
};

// Many rows into one table through one prepared statement (loading, restoring, demo data).
// The fields are fixed at construction; each add() binds one row's values in that order.
// Values are checked like insert() does.
class BulkInsert {
public:
    BulkInsert(Database& db, const QString& table, const QStringList& fields);
    void add(const QVariantList& values);

private:
    Database& db_;
    const TableDef& def_;
    QStringList fields_;
    QSqlQuery query_;
};

// Everything done between construction and commit() lands as one durable transaction;
// leaving the scope without commit() (an exception, an early return) rolls it all back.
// Inside another scope or posting it is a savepoint. It is never retried: new postings use
// Database::post().
class PostingScope {
public:
    explicit PostingScope(Database& db);
    ~PostingScope();
    PostingScope(const PostingScope&) = delete;
    PostingScope& operator=(const PostingScope&) = delete;
    void commit();

private:
    Database& db_;
    bool done_ = false;
};

template <class F> auto Database::post(F&& fn) -> std::invoke_result_t<F&> {
    return post(PostKeys{}, std::forward<F>(fn));
}

template <class F> auto Database::post(const PostKeys& keys, F&& fn) -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    if (inTransaction()) {
        // A savepoint: its failure is the caller's to handle, never a retry of its own.
        PostingScope scope(*this);
        if constexpr (std::is_void_v<R>) {
            fn();
            scope.commit();
            return;
        } else {
            R result = fn();
            scope.commit();
            return result;
        }
    }
    struct Outermost {
        Database& db;
        explicit Outermost(Database& d) : db(d) {
            db.inPost_ = true;
            db.notice_.clear();
        }
        ~Outermost() { db.inPost_ = false; }
    };
    using Kept = std::conditional_t<std::is_void_v<R>, bool, std::optional<R>>;
    Kept kept{};
    {
        Outermost outermost(*this);
        for (int attempt = 1;; ++attempt) {
            try {
                struct KeysHeld {
                    Database& db;
                    const PostKeys& keys;
                    KeysHeld(Database& d, const PostKeys& k) : db(d), keys(k) { db.takeKeys(keys); }
                    ~KeysHeld() { db.dropKeys(keys); }
                } held(*this, keys);
                PostingScope scope(*this);
                if constexpr (std::is_void_v<R>) {
                    fn();
                    scope.commit();
                    kept = true;
                } else {
                    kept.emplace(fn());
                    scope.commit();
                }
                break;
            } catch (const DbError& e) {
                if (!retryable(e, spec_.backend, attempt)) throw;
            }
            pauseBeforeRetry(attempt);
        }
    }
    deliverNotice();
    if constexpr (!std::is_void_v<R>) return std::move(*kept);
}

} // namespace store
