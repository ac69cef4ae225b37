/*
 * Moves table rows between the store and PostgreSQL in the text format of COPY. appendValue writes
 * one value as COPY text. CopyIn runs COPY FROM STDIN on the database's own libpq connection,
 * which must already be inside a transaction; it gathers rows into pieces of about kPiece bytes,
 * and finish() ends the stream and reads the server's verdict. dumpTables writes one
 * "<table>.copy" file per schema table from a read-only snapshot on a separate connection, leaving
 * out shop lock rows. loadTables checks and opens every file first, then truncates and refills
 * each table through CopyIn in one posting, restarting identity sequences as it goes.
 */
#include "store/pgcopy.h"

#include "store/locks.h"
#include "store/schema.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QTime>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <libpq-fe.h>
#include <memory>
#include <vector>

namespace store::pgcopy {

namespace {

// Text is handed to libpq in pieces of this size: large enough that the server is never
// starved, small enough to stay in the caches.
constexpr qsizetype kPiece = 256 * 1024;

// dumpTables names each file "<table>.copy", and loadTables strips this suffix,
// case-insensitively, to find the table again: "Prefs.copy" leads to Schema::table("Prefs").
const QString kSuffix = QStringLiteral(".copy");

// The database's own libpq connection, under its open transaction.
PGconn* sessionOf(Database& db) {
    if (db.backend() != Backend::PostgreSQL)
        throw DbError(ErrorKind::Sql, QStringLiteral("the copy protocol needs a PostgreSQL database"));
    if (!db.isOpen()) throw DbError(ErrorKind::Open, QStringLiteral("the database is not open"));
    // Qt's PostgreSQL driver hands out its PGconn pointer wrapped in a QVariant. The type name is
    // checked before the variant's bytes are read as that pointer.
    const QVariant handle = db.connection().driver()->handle();
    // The driver names the type by its typedef or by the struct behind it.
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        throw DbError(ErrorKind::Open, QStringLiteral("the PostgreSQL driver gives no connection handle"));
    PGconn* conn = *static_cast<PGconn* const*>(handle.constData());
    // A dropped session is reported here as an Open error, rather than as a later COPY failure
    // with a confusing message.
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        throw DbError(ErrorKind::Open, QStringLiteral("the connection to the database server was lost"));
    return conn;
}

// Prefers the result's own message. It falls back to the connection's message when there is no
// result or its text is empty, which is the case for failures of PQputCopyData and PQputCopyEnd.
// trimmed() drops the newline that libpq appends.
QString messageOf(PGconn* conn, const PGresult* res) {
    const char* text = res ? PQresultErrorMessage(res) : nullptr;
    if (!text || !*text) text = PQerrorMessage(conn);
    return QString::fromUtf8(text).trimmed();
}

// A failed COPY as the store reports failed statements.
[[noreturn]] void fail(PGconn* conn, const PGresult* res, const QString& what) {
    const QString text = QStringLiteral("%1: %2").arg(what, messageOf(conn, res));
    // A lost connection is checked first, so it is reported as Open whatever SQLSTATE the result
    // carries.
    if (PQstatus(conn) != CONNECTION_OK) throw DbError(ErrorKind::Open, text);
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    const QLatin1String code(state ? state : "");
    // PostgreSQL SQLSTATEs: 23505 unique violation, 23502 not-null violation, 22001 string too
    // long, 40001 serialization failure, 40P01 deadlock (both marked as conflicts), 55P03 lock not
    // available. Anything else, including no code at all, becomes Sql.
    if (code == QLatin1String("23505")) throw DbError(ErrorKind::KeyClash, text);
    if (code == QLatin1String("23502")) throw DbError(ErrorKind::Required, text);
    if (code == QLatin1String("22001")) throw DbError(ErrorKind::TooLong, text);
    if (code == QLatin1String("40001") || code == QLatin1String("40P01"))
        throw DbError(ErrorKind::Busy, text).markConflict();
    if (code == QLatin1String("55P03")) throw DbError(ErrorKind::Busy, text);
    throw DbError(ErrorKind::Sql, text);
}

// Custom deleters, so that results and connections are freed on every throw path, including those
// leaving through fail().
struct ResultFree {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

struct ConnFree {
    void operator()(PGconn* c) const { PQfinish(c); }
};
using Connection = std::unique_ptr<PGconn, ConnFree>;

// Reads every result left on the connection, so that it takes the next command.
void drain(PGconn* conn) {
    while (PGresult* r = PQgetResult(conn))
        PQclear(r);
}

// Only for commands that return no rows. Any status other than PGRES_COMMAND_OK fails, with the
// SQL text as the subject.
void run(PGconn* conn, const QString& sql) {
    Result r(PQexec(conn, sql.toUtf8().constData()));
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) fail(conn, r.get(), sql);
}

QString columnList(Database& db, const TableDef& def) {
    QStringList cols;
    for (const FieldDef& f : def.fields)
        cols << db.quote(f.name);
    return cols.join(QStringLiteral(", "));
}

// Pads on the left with zeros up to `width` and never truncates: 7 with width 2 gives "07", and
// 12345 with width 4 stays "12345".
void appendDigits(QByteArray& out, int value, int width) {
    char digits[16];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    for (qsizetype n = end - digits; n < width; ++n)
        out.append('0');
    out.append(digits, end - digits);
}

[[noreturn]] void badValue(const QString& subject, const QVariant& value) {
    throw DbError(
        ErrorKind::BadValue,
        QStringLiteral("%1 holds a value its type cannot keep: %2")
            .arg(subject.isEmpty() ? QStringLiteral("a field") : subject, value.toString().left(40)),
        subject);
}

// Applies the escapes of COPY's text format: a backslash, tab, newline or carriage return each
// become two characters, so "a<tab>b" is sent as a, backslash, t, b. Bytes between escapes are
// copied in one append per run. Scanning bytes is enough because no byte of a multibyte UTF-8
// sequence equals one of these ASCII characters. A NUL cannot travel in COPY text and is refused.
void appendText(QByteArray& out, const QVariant& value, const QString& subject) {
    Database::checkText(value, subject);
    const QByteArray utf8 = value.toString().toUtf8();
    const char* p = utf8.constData();
    const char* end = p + utf8.size();
    const char* run = p;
    for (; p < end; ++p) {
        const char c = *p;
        const char* escaped = nullptr;
        switch (c) {
        case '\\':
            escaped = "\\\\";
            break;
        case '\t':
            escaped = "\\t";
            break;
        case '\n':
            escaped = "\\n";
            break;
        case '\r':
            escaped = "\\r";
            break;
        case '\0':
            badValue(subject, value);
        default:
            continue;
        }
        // The plain run before the escaped character is written first, which keeps the output in
        // order.
        out.append(run, p - run);
        out.append(escaped, 2);
        run = p + 1;
    }
    out.append(run, end - run);
}

// Looks for a line "\." in text read piece by piece: the server takes it for the end of the
// rows and drops what follows without a word. A dump never writes one (its backslashes are
// doubled), so a file holding one is damaged.
class EndMarkScan {
public:
    // True when the text up to the end of this piece holds the mark ending a line.
    bool found(const char* data, qsizetype size) {
        // The state survives between calls, so a mark split across two pieces is still found. For
        // example, a piece ending in a newline and a backslash followed by a piece starting with
        // ".\n" goes LineStart, Backslash, Mark, and then returns true.
        const char* p = data;
        const char* end = data + size;
        while (p < end) {
            switch (state_) {
            case State::LineStart:
                state_ = *p == '\\' ? State::Backslash : State::Inside;
                ++p;
                break;
            case State::Backslash:
                state_ = *p == '.' ? State::Mark : State::Inside;
                ++p;
                break;
            // p is not advanced here: a character that does not end the line is looked at again in
            // Inside, which searches for the next newline starting from it.
            case State::Mark:
                if (*p == '\n' || *p == '\r') return true;
                state_ = State::Inside;
                break;
            // memchr jumps straight to the byte after the next newline, so most of the text is
            // never walked byte by byte.
            case State::Inside: {
                const void* newline = std::memchr(p, '\n', end - p);
                if (!newline) return false;
                p = static_cast<const char*>(newline) + 1;
                state_ = State::LineStart;
                break;
            }
            }
        }
        return false;
    }
    // The text ended right after the mark.
    bool atEnd() const { return state_ == State::Mark; }

private:
    enum class State { LineStart, Backslash, Mark, Inside };
    State state_ = State::LineStart;
};

} // namespace

// A null becomes \N, COPY's null marker. Every other value is checked against the field's type,
// and a value that does not fit throws BadValue with the field name as its subject.
void appendValue(QByteArray& out, FieldType type, const QVariant& value, const QString& subject) {
    if (value.isNull()) {
        out.append("\\N", 2);
        return;
    }
    switch (type) {
    case FieldType::Logical:
        out.append(value.toBool() ? 't' : 'f');
        return;
    case FieldType::AutoInc:
    case FieldType::Integer: {
        bool ok = true;
        qlonglong n;
        switch (value.metaType().id()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
            n = value.toLongLong();
            break;
        case QMetaType::Bool:
            n = value.toBool() ? 1 : 0;
            break;
        // 3.0 is written as "3", while 3.5 or NaN is refused. The 9.2e18 bound stays below 2^63,
        // so the cast to qlonglong cannot overflow.
        case QMetaType::Double: {
            // A whole number kept as a real (SQLite's affinity may do that).
            const double d = value.toDouble();
            ok = std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18;
            n = ok ? static_cast<qlonglong>(d) : 0;
            break;
        }
        default:
            // Any other type goes through its text, after trimming: " 42 " gives 42. Text that is
            // not a whole number in the qlonglong range fails.
            n = value.toString().trimmed().toLongLong(&ok);
        }
        if (!ok) badValue(subject, value);
        char digits[24];
        auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
        out.append(digits, end - digits);
        return;
    }
    case FieldType::Float: {
        bool ok = true;
        // A value that is not already a double is converted, and text that does not parse as a
        // number is refused. NaN and the infinities are spelled below the way PostgreSQL reads
        // them.
        const double d = value.metaType().id() == QMetaType::Double ? value.toDouble() : value.toDouble(&ok);
        if (!ok) badValue(subject, value);
        if (std::isnan(d)) {
            out.append("NaN");
        } else if (std::isinf(d)) {
            out.append(d > 0 ? "Infinity" : "-Infinity");
        } else {
            // The shortest text that reads back as the same double.
            char digits[32];
            // std::to_chars without a precision gives the shortest text that rounds back to the
            // same double, so 0.1 is written as "0.1".
            auto [end, ec] = std::to_chars(digits, digits + sizeof digits, d);
            out.append(digits, end - digits);
        }
        return;
    }
    case FieldType::Date: {
        // Text keeps only its first ten characters, so a date-time text loses its time part before
        // ISO parsing.
        const QDate date = value.metaType().id() == QMetaType::QDate
                               ? value.toDate()
                               : QDate::fromString(value.toString().left(10), Qt::ISODate);
        if (!date.isValid()) badValue(subject, value);
        // QDate counts 1 BC as year -1, as PostgreSQL's "0001 BC" does.
        const int year = date.year();
        appendDigits(out, year > 0 ? year : -year, 4);
        out.append('-');
        appendDigits(out, date.month(), 2);
        out.append('-');
        appendDigits(out, date.day(), 2);
        if (year < 0) out.append(" BC");
        return;
    }
    case FieldType::Time: {
        const QTime time = value.metaType().id() == QMetaType::QTime
                               ? value.toTime()
                               : QTime::fromString(value.toString(), Qt::ISODateWithMs);
        if (!time.isValid()) badValue(subject, value);
        // Times are always written with milliseconds.
        out.append(time.toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1());
        return;
    }
    case FieldType::Text:
    case FieldType::Memo:
        appendText(out, value, subject);
        return;
    }
}

// ------------------------------------------------------------------ CopyIn

CopyIn::CopyIn(Database& db, const TableDef& table) : db_(db), def_(table), conn_(nullptr) {
    // sessionOf throws for a database that is not PostgreSQL, is closed, or has lost its
    // connection. The transaction is required so that the loaded rows share the fate of the
    // posting.
    PGconn* conn = sessionOf(db);
    if (!db.inTransaction())
        throw DbError(ErrorKind::Sql, QStringLiteral("a bulk load runs inside a posting"));
    const QString sql =
        QStringLiteral("copy %1 (%2) from stdin").arg(db.quote(table.name), columnList(db, table));
    db.countStatement(sql);
    db.noteWritten(table.name);
    // PQTRANS_ACTIVE means a command is still running on the connection, so a COPY could not start
    // on it.
    if (PQtransactionStatus(conn) == PQTRANS_ACTIVE)
        throw DbError(ErrorKind::Sql, QStringLiteral("the connection is busy with another statement"));
    Result r(PQexec(conn, sql.toUtf8().constData()));
    // The server answers COPY FROM STDIN with PGRES_COPY_IN; any other status is a refusal.
    if (PQresultStatus(r.get()) != PGRES_COPY_IN) fail(conn, r.get(), sql);
    conn_ = conn;
    // From here on the destructor has a COPY to end if finish() is never reached.
    open_ = true;
    // The slack is there because add() flushes only after a row has already taken the buffer past
    // kPiece.
    buffer_.reserve(kPiece + 4096);
}

CopyIn::~CopyIn() {
    if (!open_) return;
    auto* conn = static_cast<PGconn*>(conn_);
    // Ending the copy with an error message makes the server fail the COPY. Draining then leaves
    // the connection free, so the enclosing transaction can be rolled back.
    PQputCopyEnd(conn, "the load was abandoned");
    drain(conn);
}

void CopyIn::flush() {
    if (buffer_.isEmpty()) return;
    auto* conn = static_cast<PGconn*>(conn_);
    // PQputCopyData returns 1 once the data is queued. The int cast holds because the buffer stays
    // near kPiece. On failure, open_ is cleared so the destructor does not try to end the copy a
    // second time.
    if (PQputCopyData(conn, buffer_.constData(), static_cast<int>(buffer_.size())) != 1) {
        open_ = false;
        drain(conn);
        fail(conn, nullptr, QStringLiteral("copy into %1").arg(def_.name));
    }
    buffer_.clear();
}

// Values are joined by tabs in field order, the same order as the column list of the COPY
// statement, and each row ends with a newline. With rows of 100 bytes, a flush happens about every
// 2622 rows.
void CopyIn::add(const QVariantList& values) {
    if (values.size() != def_.fields.size())
        throw DbError(ErrorKind::Sql, QStringLiteral("%1 values for the %2 fields of %3")
                                          .arg(values.size())
                                          .arg(def_.fields.size())
                                          .arg(def_.name));
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i) buffer_.append('\t');
        const FieldDef& f = def_.fields.at(i);
        appendValue(buffer_, f.type, values.at(i), f.name);
    }
    buffer_.append('\n');
    if (buffer_.size() >= kPiece) flush();
}

// The bytes are already COPY text (a dump file) and are sent unescaped. A row may be split between
// calls, since COPY data is one byte stream. The buffer is flushed first whenever it cannot take
// the bytes, which keeps them in order. A piece of kPiece bytes or more then skips the buffer: a
// full 262144-byte piece goes straight to libpq, while a shorter last piece waits in the buffer
// for finish().
void CopyIn::addRaw(const char* data, qsizetype size) {
    if (buffer_.size() + size > kPiece) flush();
    if (size >= kPiece) {
        auto* conn = static_cast<PGconn*>(conn_);
        if (PQputCopyData(conn, data, static_cast<int>(size)) != 1) {
            open_ = false;
            drain(conn);
            fail(conn, nullptr, QStringLiteral("copy into %1").arg(def_.name));
        }
        return;
    }
    buffer_.append(data, size);
}

qint64 CopyIn::finish() {
    if (!open_) throw DbError(ErrorKind::Sql, QStringLiteral("the copy into %1 has ended").arg(def_.name));
    flush();
    auto* conn = static_cast<PGconn*>(conn_);
    // Cleared before ending, so the destructor never ends the stream again, even when ending
    // fails.
    open_ = false;
    const QString what = QStringLiteral("copy into %1").arg(def_.name);
    if (PQputCopyEnd(conn, nullptr) != 1) {
        drain(conn);
        fail(conn, nullptr, what);
    }
    Result r(PQgetResult(conn));
    const ExecStatusType status = PQresultStatus(r.get());
    // After a successful COPY, PQcmdTuples gives the row count from the command tag.
    const qint64 rows = status == PGRES_COMMAND_OK ? QByteArray(PQcmdTuples(r.get())).toLongLong() : -1;
    if (status != PGRES_COMMAND_OK) {
        // The text of the server's refusal outlives the results read after it.
        const Result failed = std::move(r);
        drain(conn);
        fail(conn, failed.get(), what);
    }
    // Reads the results up to the null one, so the connection takes its next command.
    drain(conn);
    return rows;
}

// ------------------------------------------------------------------ dump and load

void restartIdentity(Database& db, const TableDef& table) {
    // Only PostgreSQL tables with an AutoInc field have a sequence to restart.
    const FieldDef* autoField = table.autoIncField();
    if (!autoField || db.backend() != Backend::PostgreSQL) return;
    // Restarting is undone with the transaction; setval() would not be.
    const QString sequence = db.scalar(QStringLiteral("select pg_get_serial_sequence(?, ?)"),
                                       {Schema::sqlName(table.name), Schema::sqlName(autoField->name)})
                                 .toString();
    // An empty name means the column has no sequence of its own.
    if (sequence.isEmpty()) return;
    // The sequence restarts after the highest number loaded: a highest ID of 41 restarts it at 42,
    // and an empty table restarts it at 1.
    const qlonglong next = db.scalar(QStringLiteral("select coalesce(max(%1), 0) + 1 from %2")
                                         .arg(db.quote(autoField->name), db.quote(table.name)))
                               .toLongLong();
    db.exec(QStringLiteral("alter sequence %1 restart with %2").arg(sequence).arg(next));
}

QStringList dumpTables(Database& db, const QString& dir, const std::function<void(int, int)>& progress) {
    if (db.backend() != Backend::PostgreSQL)
        throw DbError(ErrorKind::Sql, QStringLiteral("the copy protocol needs a PostgreSQL database"));
    if (!QFileInfo(dir).isDir()) throw DbError(ErrorKind::Open, QStringLiteral("no folder %1").arg(dir));

    // A connection of its own: the snapshot's transaction is no concern of the store's session.
    // Connecting gives up after a while unless the connection string says otherwise.
    const QByteArray conninfo = db.spec().pgConnInfo.toUtf8();
    // The last argument of PQconnectdbParams (expand_dbname = 1) makes the dbname value be read as
    // a whole connection string. Its settings come after connect_timeout, so they take its place.
    const char* const keywords[] = {"connect_timeout", "dbname", nullptr};
    const char* const values[] = {"15", conninfo.constData(), nullptr};
    Connection conn(PQconnectdbParams(keywords, values, 1));
    if (!conn || PQstatus(conn.get()) != CONNECTION_OK)
        throw DbError(ErrorKind::Open, conn ? messageOf(conn.get(), nullptr)
                                            : QStringLiteral("cannot connect to the database server"));
    QStringList written;
    const QList<TableDef>& tables = Schema::tables();
    try {
        // PQsetClientEncoding returns 0 on success.
        if (PQsetClientEncoding(conn.get(), "UTF8") != 0) fail(conn.get(), nullptr, QStringLiteral("UTF8"));
        // Dates in the order the loader reads whatever its own settings; floats exact.
        run(conn.get(), QStringLiteral("set datestyle = 'ISO, YMD'"));
        run(conn.get(), QStringLiteral("set extra_float_digits = 3"));
        // A table another connection holds exclusively (a restore) is waited for as a posting
        // waits for a lock, then the dump gives up.
        run(conn.get(), QStringLiteral("set lock_timeout = '%1s'").arg(kLockWaitSeconds));
        // A repeatable read snapshot makes every table's file show the database at the same
        // moment, even while others post.
        run(conn.get(), QStringLiteral("begin isolation level repeatable read read only"));
        QByteArray buffer;
        buffer.reserve(kPiece + 4096);
        for (int i = 0; i < tables.size(); ++i) {
            const TableDef& def = tables.at(i);
            const QString path = QDir(dir).filePath(def.name + kSuffix);
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw DbError(ErrorKind::Open,
                              QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
            // The path is recorded right after the file is opened, so the clean-up below removes
            // even a file that was only partly written.
            written << path;
            QString sql;
            // Shop lock rows are left out. "is distinct from" keeps the rows whose LNum is null,
            // which a plain <> would drop.
            if (def.name.compare(QLatin1String("Prefs"), Qt::CaseInsensitive) == 0)
                sql = QStringLiteral("copy (select %1 from %2 where %3 is distinct from '%4') to stdout")
                          .arg(columnList(db, def), db.quote(def.name), db.quote(QStringLiteral("LNum")),
                               QLatin1String(kShopLockMark));
            else
                sql = QStringLiteral("copy %1 (%2) to stdout").arg(db.quote(def.name), columnList(db, def));
            Result start(PQexec(conn.get(), sql.toUtf8().constData()));
            if (PQresultStatus(start.get()) != PGRES_COPY_OUT) fail(conn.get(), start.get(), sql);
            const auto writeOut = [&] {
                if (file.write(buffer) != buffer.size())
                    throw DbError(ErrorKind::Open,
                                  QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
                buffer.clear();
            };
            for (;;) {
                char* line = nullptr;
                // In blocking mode, each call returns one row. -1 means the copy has ended and -2
                // means it failed; both leave the loop, and the result read below tells them
                // apart.
                const int n = PQgetCopyData(conn.get(), &line, 0);
                if (n < 0) break;
                buffer.append(line, n);
                PQfreemem(line);
                if (buffer.size() >= kPiece) writeOut();
            }
            // Writes what is left of the last piece.
            writeOut();
            Result end(PQgetResult(conn.get()));
            if (PQresultStatus(end.get()) != PGRES_COMMAND_OK) {
                const Result failed = std::move(end);
                drain(conn.get());
                fail(conn.get(), failed.get(), sql);
            }
            drain(conn.get());
            if (!file.flush())
                throw DbError(ErrorKind::Open,
                              QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
            file.close();
            if (progress) progress(i + 1, tables.size());
        }
        // Ends the read-only snapshot. The connection itself is closed by its deleter when the
        // function returns.
        run(conn.get(), QStringLiteral("commit"));
    } catch (...) {
        // After any failure no partial dump remains: every file written so far is removed.
        for (const QString& path : written)
            QFile::remove(path);
        throw;
    }
    return written;
}

void loadTables(Database& db, const QStringList& files, const std::function<void(int, int)>& progress) {
    // Called only for its checks: the database must be PostgreSQL, open and connected.
    sessionOf(db);
    // PostingScope below opens the transaction itself.
    if (db.inTransaction())
        throw DbError(ErrorKind::Sql, QStringLiteral("a restore runs as a transaction of its own"));

    // Every file is named and opened before anything changes.
    struct Source {
        const TableDef* def;
        qsizetype order; // the table's place in the schema
        std::unique_ptr<QFile> file;
    };
    const QList<TableDef>& tables = Schema::tables();
    std::vector<Source> sources;
    for (const QString& path : files) {
        const QString name = QFileInfo(path).fileName();
        // The file name must end with the suffix, and what comes before it must name a table of
        // the schema.
        const TableDef* def = name.endsWith(kSuffix, Qt::CaseInsensitive)
                                  ? Schema::table(name.left(name.size() - kSuffix.size()))
                                  : nullptr;
        if (!def)
            throw DbError(ErrorKind::UnknownName,
                          QStringLiteral("no table of the schema is named by %1").arg(name), name);
        for (const Source& s : sources)
            if (s.def == def)
                throw DbError(ErrorKind::Sql, QStringLiteral("two files for the table %1").arg(def->name),
                              def->name);
        auto file = std::make_unique<QFile>(path);
        if (!file->open(QIODevice::ReadOnly))
            throw DbError(ErrorKind::Open,
                          QStringLiteral("cannot read %1: %2").arg(path, file->errorString()));
        // The table's position in Schema::tables(), which the sort below uses.
        qsizetype order = 0;
        while (order < tables.size() && tables.at(order).name != def->name)
            ++order;
        sources.push_back({def, order, std::move(file)});
    }
    // In the schema's order, whatever the order of the files.
    std::sort(sources.begin(), sources.end(),
              [](const Source& a, const Source& b) { return a.order < b.order; });

    // All truncates and loads share this posting; commit() is reached only after every table has
    // been loaded.
    PostingScope scope(db);
    QByteArray piece(kPiece, Qt::Uninitialized);
    for (size_t i = 0; i < sources.size(); ++i) {
        const TableDef& def = *sources.at(i).def;
        QFile& file = *sources.at(i).file;
        // Truncating first makes the file's rows replace the table's contents rather than add to
        // them. Tables without a file are left as they are.
        db.exec(QStringLiteral("truncate table %1").arg(db.quote(def.name)));
        CopyIn in(db, def);
        EndMarkScan scan;
        for (;;) {
            const qint64 n = file.read(piece.data(), piece.size());
            if (n < 0)
                throw DbError(ErrorKind::Open,
                              QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));
            if (n == 0) break;
            // Each piece is scanned before it is sent, so a piece holding the end mark never
            // reaches the server.
            if (scan.found(piece.constData(), n))
                throw DbError(ErrorKind::BadValue,
                              QStringLiteral("%1 holds a line \\. that would end its rows early")
                                  .arg(QFileInfo(file.fileName()).fileName()),
                              def.name);
            in.addRaw(piece.constData(), n);
        }
        // A file whose last line is "\." with no line break after it: found() cannot report that
        // case, because no newline ever follows the mark.
        if (scan.atEnd())
            throw DbError(
                ErrorKind::BadValue,
                QStringLiteral("%1 ends with a line \\.").arg(QFileInfo(file.fileName()).fileName()),
                def.name);
        in.finish();
        // The sequence is restarted after each table, so new rows continue after the loaded
        // numbers.
        restartIdentity(db, def);
        if (progress) progress(static_cast<int>(i) + 1, static_cast<int>(sources.size()));
    }
    scope.commit();
}

} // namespace store::pgcopy
