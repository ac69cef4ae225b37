#pragma once
// PostgreSQL's copy protocol for whole tables: dumping every table to files in COPY text format
// and loading such files back, and the stream a bulk load writes rows into.
#include "store/database.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace store::pgcopy {

// Every table of the schema written as "<dir>/<table>.copy" (PostgreSQL COPY text format, UTF-8),
// all read in one REPEATABLE READ READ ONLY transaction. Returns the files written, in schema order.
// Throws store::DbError on failure (its partial files removed).
// Shop lock rows are left out: they belong to the workstations running at the time.
QStringList dumpTables(Database& db, const QString& dir,
                       const std::function<void(int done, int total)>& progress = {});

// Replaces the rows of every table named by a file "<table>.copy" in one transaction (delete, then
// COPY FROM STDIN), sequences set past the highest key. Nothing changes on failure; throws store::DbError.
// The rows are deleted by TRUNCATE inside the transaction (undone with it like a delete, and the
// load then fills fresh tables and indexes); it waits for a transaction of another connection
// that has read the table (kLockWaitSeconds, then ErrorKind::Busy).
void loadTables(Database& db, const QStringList& files,
                const std::function<void(int done, int total)>& progress = {});

// ------------------------------------------------------------------ the stream of one table
//
// COPY <table> (<every field in schema order>) FROM STDIN on the database's own connection,
// inside its open transaction (a posting or a PostingScope: the load lands or is undone with
// it). The statement counts for the failure hook. Rows are added as values of the fields'
// types; the text is sent in large pieces while the next rows are formatted.
class CopyIn {
public:
    CopyIn(Database& db, const TableDef& table);
    // An unfinished stream is cancelled: the server ends the COPY with an error and the
    // caller's transaction rolls back.
    ~CopyIn();
    CopyIn(const CopyIn&) = delete;
    CopyIn& operator=(const CopyIn&) = delete;

    // One row: a value for each field of the table, in schema order (a null variant is NULL).
    // Throws DbError (BadValue) for a value its field cannot hold.
    void add(const QVariantList& values);
    // Text already in COPY format (whole lines).
    void addRaw(const char* data, qsizetype size);
    // Ends the stream and waits for the server's verdict; throws DbError when it refused.
    // Returns the number of rows the server took.
    qint64 finish();

private:
    void flush();
    Database& db_;
    const TableDef& def_;
    void* conn_;
    QByteArray buffer_;
    bool open_ = false;
};

// Sets the identity sequence of the table's auto-increment field (when it has one) past the
// highest number the table holds. Inside a transaction the change is undone with it.
void restartIdentity(Database& db, const TableDef& table);

// One value in COPY text format appended to `out` (no delimiter): NULL as \N, backslash, tab,
// newline and carriage return escaped, logicals as t/f, dates as YYYY-MM-DD, floats in the
// shortest form that reads back to the same double. Throws DbError (BadValue) for a value
// the type cannot hold (a text with a NUL, a number that is not one).
void appendValue(QByteArray& out, FieldType type, const QVariant& value, const QString& subject = {});

} // namespace store::pgcopy
