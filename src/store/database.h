#pragma once
#include "store/schema.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <optional>
#include <stdexcept>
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
    Busy,        // another workstation holds the database too long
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

    // Every pair as "field = value" joined by "and"; a null value matches an empty field.
    static Where eq(const Values& pairs);
    bool isEmpty() const { return sql.isEmpty(); }
};

class Database {
public:
    explicit Database(ConnectionSpec spec);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens the connection and brings the schema up to the latest version (or to
    // `upToVersion` when given: tests use it to make an older database).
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
    // Largest value of an integer key + 1 (1 for an empty table).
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

    // Transactions: nested scopes join the outermost one.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return depth_ > 0; }

    // Turns a failed query into a DbError.
    [[noreturn]] void fail(const QSqlQuery& q, const QString& what) const;

    // The schema entry of a table (throws UnknownName).
    const TableDef& tableDef(const QString& table) const;
    // Refuses unknown fields, empty required fields and texts wider than their field.
    void checkValues(const TableDef& def, const Values& values, bool forInsert) const;

private:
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
    bool rollbackOnly_ = false;
    QHash<QString, QSqlQuery> kept_;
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

} // namespace store
