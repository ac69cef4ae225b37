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

private:
    ErrorKind kind_;
    QString message_;
    QString subject_;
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
//   on). A refusal a Part defines is a return value, not an exception.
// - insert(), update(), remove() called outside a posting run as a posting of their own.
// - After the outermost posting commits, tablesChanged() names the tables it wrote.
// - A dialog never waits for the user inside a posting.
//
// PostingScope (below) is the same transaction without the retry, for work that runs alone
// (schema upgrades, loading demo data).
inline constexpr int kPostingAttempts = 30;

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
    int eachRow(const QString& sql, const QVariantList& params, const std::function<void(const QStringList&)>& fields,
                const std::function<void(const QSqlQuery&)>& row);
    QVariant scalar(const QString& sql, const QVariantList& params = {});

    // --- table operations (names matched without regard to case) ---
    QList<QSqlRecord> select(const QString& table, const Where& where = {}, const QStringList& orderBy = {});
    std::optional<QSqlRecord> locate(const QString& table, const Values& keys);
    std::optional<QSqlRecord> first(const QString& table, const Where& where, const QStringList& orderBy = {});
    // Returns the value the store assigned to the table's autoinc field, or a null variant.
    QVariant insert(const QString& table, const Values& values);
    int update(const QString& table, const Values& values, const Where& where);
    int remove(const QString& table, const Where& where);
    // Deletes exactly one row matching the condition (tables without a key may hold twins).
    bool removeOne(const QString& table, const Where& where);
    void empty(const QString& table);
    // sum, max, min, count or avg of one field over the rows matching the condition.
    QVariant aggregate(const QString& function, const QString& table, const QString& field, const Where& where = {});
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
    template <class F>
    auto post(F&& fn) -> std::invoke_result_t<F&>;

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

Q_SIGNALS:
    // After the outermost posting commits: the schema names of the tables it wrote.
    void tablesChanged(const QStringList& tables);

private:
    static bool retryable(const DbError& e, Backend backend, int attempt);
    static void pauseBeforeRetry(int attempt);
    // Transaction control: never counted, failures of a rollback ignored.
    bool control(const QString& sql);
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
    QSqlQuery& execKept(const QString& sql, const QVariantList& params);

    ConnectionSpec spec_;
    QString connectionName_;
    int depth_ = 0;
    QHash<QString, QSqlQuery> kept_;
    QList<QSqlQuery> failed_;
    QStringList written_;       // tables written by the open posting, in order
    QList<qsizetype> savedMarks_; // size of written_ at each savepoint
    int failAt_ = 0;
    int statementCount_ = 0;
    bool failFired_ = false;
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

template <class F>
auto Database::post(F&& fn) -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    for (int attempt = 1;; ++attempt) {
        const bool outermost = !inTransaction();
        try {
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
        } catch (const DbError& e) {
            if (!outermost || !retryable(e, spec_.backend, attempt)) throw;
        }
        pauseBeforeRetry(attempt);
    }
}

} // namespace store
