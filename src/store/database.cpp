/*
 * Wraps one named Qt SQL connection to SQLite or PostgreSQL and gives the store its statements,
 * table writes, schema upgrades and nested transactions. Statement texts name tables and fields as
 * {Name}, which expand() quotes; a statement with values is prepared once and kept by its text,
 * and the insert and update text for a table and field list is cached too. begin, commit and
 * rollback nest through savepoints and track the tables written, so that an outermost commit
 * reports them through tablesChanged. fail() maps driver errors to ErrorKind and notes a lost
 * PostgreSQL session, which ensureUsable() replaces outside a transaction. On PostgreSQL, advisory
 * locks serialise schema upgrades and the postings that name the same keys.
 */
#include "store/database.h"

#include "core/logging.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>

namespace store {

namespace {

// Schema changes from two workstations at once are serialised by this advisory key.
constexpr qint64 kSchemaLockKey = 0x56454C01;

// Null, invalid and empty strings count as empty; 0 and false are values, so a required numeric or
// logical field may hold them.
bool isEmptyValue(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return true;
    if (v.metaType().id() == QMetaType::QString) return v.toString().isEmpty();
    return false;
}

} // namespace

// The message also goes to std::runtime_error, so what() holds it as UTF-8 text.
DbError::DbError(ErrorKind kind, const QString& message, const QString& subject)
    : std::runtime_error(message.toStdString()), kind_(kind), message_(message), subject_(subject) {}

// A null value becomes "is null" and takes no parameter: {{"Date", d}, {"Note", null}} gives
// "{Date} = ? and {Note} is null" with params [d]. Empty pairs give an empty Where.
Where Where::eq(const Values& pairs) {
    Where w;
    QStringList parts;
    for (const auto& [field, value] : pairs) {
        if (value.isNull()) {
            parts << QStringLiteral("{%1} is null").arg(field);
        } else {
            parts << QStringLiteral("{%1} = ?").arg(field);
            w.params << value;
        }
    }
    w.sql = parts.join(QStringLiteral(" and "));
    return w;
}

// The everyRow flag is what refuseEveryRow() demands before an update or delete without a
// condition.
Where Where::all() {
    Where w;
    w.everyRow = true;
    return w;
}

// A fresh UUID per object keeps each Database on its own registered Qt connection, so several can
// be open side by side.
Database::Database(ConnectionSpec spec)
    : spec_(std::move(spec)),
      connectionName_(QStringLiteral("velora-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

// close() rolls back any open transaction before the named connection is unregistered.
Database::~Database() {
    close();
    QSqlDatabase::removeDatabase(connectionName_);
}

QString Database::sqliteFile(const QString& basesDir) {
    return QDir(basesDir).filePath(QStringLiteral("velora.db"));
}

// Passing false only looks the connection up; it does not open it.
QSqlDatabase Database::connection() const {
    return QSqlDatabase::database(connectionName_, false);
}

bool Database::isOpen() const {
    return connection().isOpen();
}

// A connection already registered under the name (as after a lost session) is reopened as it is;
// otherwise the driver is registered and configured by backend.
void Database::connect() {
    QSqlDatabase db;
    if (QSqlDatabase::contains(connectionName_)) {
        db = connection();
    } else if (spec_.backend == Backend::SQLite) {
        if (spec_.basesDir.isEmpty() || !QFileInfo(spec_.basesDir).isDir())
            throw DbError(ErrorKind::Open,
                          QStringLiteral("bases directory not found: %1").arg(spec_.basesDir));
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
        db.setDatabaseName(sqliteFile(spec_.basesDir));
        // SQLite waits up to kLockWaitSeconds for another writer's lock; the option is in
        // milliseconds.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kLockWaitSeconds * 1000));
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName_);
        // The driver appends the options to its connection string as they stand.
        db.setConnectOptions(spec_.pgConnInfo);
    }
    if (!db.isValid()) throw DbError(ErrorKind::Open, QStringLiteral("database driver is missing"));
    // Checked again because the reuse path above skips the first check.
    if (spec_.backend == Backend::SQLite && !QFileInfo(spec_.basesDir).isDir())
        throw DbError(ErrorKind::Open, QStringLiteral("bases directory not found: %1").arg(spec_.basesDir));
    // The error text is read before the connection is unregistered, and the next connect()
    // registers it afresh.
    if (!db.open()) {
        const QString why = db.lastError().text();
        QSqlDatabase::removeDatabase(connectionName_);
        throw DbError(ErrorKind::Open, why);
    }
    // A new session starts with no lost or aborted state left from the old one.
    lost_ = false;
    aborted_ = false;
    if (spec_.backend == Backend::SQLite) {
        // The bases directory may be a network share: rollback journal, and every
        // commit on the disk before it returns.
        exec(QStringLiteral("pragma journal_mode = delete"));
        exec(QStringLiteral("pragma synchronous = full"));
        return;
    }
    // Column widths count characters only in a UTF-8 database; another encoding would
    // refuse Bulgarian texts that fit (or keep them as bytes nobody can read back).
    const QString encoding = scalar(QStringLiteral("show server_encoding")).toString();
    if (encoding.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) != 0) {
        db.close();
        throw DbError(
            ErrorKind::Open,
            QStringLiteral("Базата данни на сървъра PostgreSQL е с кодиране %1, а програмата работи само с "
                           "UTF8. Създайте нова база с кодиране UTF8 (например: createdb -E UTF8 -T "
                           "template0 <име>), прехвърлете данните в нея и посочете нея в настройката "
                           "\"PostgreSQL\".")
                .arg(encoding));
    }
    exec(QStringLiteral("set client_min_messages = warning"));
    // A posting waits for another workstation's locks as long as a clerk accepts, then
    // gives up with ErrorKind::Busy (it is not run again).
    exec(QStringLiteral("set lock_timeout = '%1s'").arg(kLockWaitSeconds));
}

// Any DbError from the upgrade closes the connection and is rethrown as Open, except TooNew, which
// keeps its kind so a caller can tell the program is too old.
void Database::open(int upToVersion) {
    close();
    connect();
    try {
        upgrade(upToVersion);
    } catch (const DbError& e) {
        close();
        throw DbError(e.kind() == ErrorKind::TooNew ? ErrorKind::TooNew : ErrorKind::Open, e.message());
    }
}

// Inside a transaction a lost session cannot be replaced without losing the posting, so only an
// aborted one is refused; outside, a lost session is replaced and its kept statements, which
// belonged to it, are dropped.
void Database::ensureUsable() {
    if (depth_ > 0) {
        if (aborted_)
            throw DbError(ErrorKind::Sql,
                          QStringLiteral("the transaction was ended by the database: nothing of the "
                                         "posting is written"));
        return;
    }
    if (!lost_) return;
    // The server ended the session (a restart, an administrator): a new one, with the
    // statements prepared afresh; session locks are taken again by their holders.
    failed_.clear();
    kept_.clear();
    if (QSqlDatabase::contains(connectionName_)) connection().close();
    qCWarning(core::lcStore, "the connection to the database server was lost: opening a new one");
    connect();
    Q_EMIT reconnected();
}

// SQLite has no server session to lose. The checks cover the SQLSTATE classes for connection
// exceptions (08) and operator intervention (57P0x), and known libpq texts when the driver gives
// no code. A loss inside a transaction also marks it aborted, so nothing of it can be committed.
void Database::noteLoss(const QSqlError& err) {
    if (spec_.backend != Backend::PostgreSQL) return;
    const QString code = err.nativeErrorCode();
    const QString text = err.text();
    if (err.type() == QSqlError::ConnectionError || code.startsWith(QLatin1String("08")) ||
        code.startsWith(QLatin1String("57P0")) ||
        (code.isEmpty() && (text.contains(QLatin1String("server closed the connection")) ||
                            text.contains(QLatin1String("no connection to the server")) ||
                            text.contains(QLatin1String("terminating connection")) ||
                            text.contains(QLatin1String("connection to server"))))) {
        lost_ = true;
        if (depth_ > 0) aborted_ = true;
    }
}

// All state is reset, including written_, so tables written in the rolled-back transaction are
// never reported.
void Database::close() {
    if (depth_ > 0) quietControl(QStringLiteral("rollback"));
    depth_ = 0;
    aborted_ = false;
    lost_ = false;
    savedMarks_.clear();
    written_.clear();
    failed_.clear();
    kept_.clear();
    if (!QSqlDatabase::contains(connectionName_)) return;
    QSqlDatabase db = connection();
    if (db.isOpen()) db.close();
}

// A database without the velora_schema table is at version 0.
int Database::schemaVersion() {
    if (!hasTable(QStringLiteral("velora_schema"))) return 0;
    return scalar(QStringLiteral("select max(version) from velora_schema")).toInt();
}

// Steps run in the order Schema::steps() gives, up to upToVersion, or all of them when it is
// negative. Each step runs in its own transaction, and velora_schema keeps a single row with the
// version reached.
void Database::upgrade(int upToVersion) {
    exec(QStringLiteral("create table if not exists velora_schema (version integer not null)"));
    const int stored = schemaVersion();
    if (stored > Schema::latestVersion())
        throw DbError(ErrorKind::TooNew,
                      QStringLiteral("Базата данни е записана от по-нова версия на програмата "
                                     "(версия на данните %1, тази програма познава до %2). "
                                     "Обновете програмата на това работно място.")
                          .arg(stored)
                          .arg(Schema::latestVersion()));
    for (const SchemaStep& step : Schema::steps()) {
        if (upToVersion >= 0 && step.version > upToVersion) break;
        // schemaVersion() is read again for every step, so steps another workstation has already
        // applied are skipped.
        if (step.version <= schemaVersion()) continue; // cheap check outside the lock
        // Two workstations upgrading at once: the second waits here, then finds the step done.
        // The lock is taken before the transaction, whose snapshot then sees the other's work.
        const bool pg = spec_.backend == Backend::PostgreSQL;
        if (pg) exec(QStringLiteral("select pg_advisory_lock(%1)").arg(kSchemaLockKey));
        try {
            PostingScope scope(*this);
            // Read again inside the transaction, after the lock: the step is applied only if
            // nobody applied it while this workstation waited.
            if (step.version >
                scalar(QStringLiteral("select coalesce(max(version), 0) from velora_schema")).toInt()) {
                step.apply(*this);
                // Deleting before inserting keeps exactly one version row.
                exec(QStringLiteral("delete from velora_schema"));
                exec(QStringLiteral("insert into velora_schema (version) values (?)"), {step.version});
                scope.commit();
            }
        } catch (...) {
            // The unlock runs on a plain QSqlQuery and its result is ignored, so a failing unlock
            // cannot replace the exception being rethrown.
            if (pg)
                QSqlQuery(connection())
                    .exec(QStringLiteral("select pg_advisory_unlock(%1)").arg(kSchemaLockKey));
            throw;
        }
        if (pg) exec(QStringLiteral("select pg_advisory_unlock(%1)").arg(kSchemaLockKey));
    }
}

// ---------------------------------------------------------------- SQL text

QString Database::quote(const QString& name) const {
    return QLatin1Char('"') + Schema::sqlName(name) + QLatin1Char('"');
}

// Takes a {Name} expression and one parameter, which should come from containsPattern(); matching
// ignores case for A-Z only, the same on both backends.
QString Database::containsSql(const QString& field) const {
    // SQLite's upper() changes A-Z only; PostgreSQL's does the same under the "C" collation.
    if (spec_.backend == Backend::PostgreSQL)
        return QStringLiteral(
                   "upper((%1)::text collate \"C\") like upper((?)::text collate \"C\") escape '\\'")
            .arg(expand(field));
    return QStringLiteral("upper(%1) like upper(?) escape '\\'").arg(expand(field));
}

// Wraps the text in % and escapes the LIKE wildcards with a backslash: "50%_x" becomes
// "%50\%\_x%", which matches it literally anywhere in the field.
QString Database::containsPattern(const QString& text) {
    QString escaped;
    escaped.reserve(text.size() + 2);
    escaped += QLatin1Char('%');
    for (const QChar ch : text) {
        if (ch == QLatin1Char('%') || ch == QLatin1Char('_') || ch == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += ch;
    }
    escaped += QLatin1Char('%');
    return escaped;
}

// Only {...} holding letters, digits, underscores or dots is replaced, by quote() of its contents;
// all other text, including other braces, is copied unchanged.
QString Database::expand(const QString& sql) const {
    static const QRegularExpression ident(QStringLiteral("\\{([A-Za-z0-9_.]+)\\}"));
    QString out;
    qsizetype last = 0;
    auto it = ident.globalMatch(sql);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(sql).mid(last, m.capturedStart() - last);
        out += quote(m.captured(1));
        last = m.capturedEnd();
    }
    out += QStringView(sql).mid(last);
    return out;
}

// On PostgreSQL a statement that failed inside a transaction is kept in failed_ until commit or
// rollback clears it.
void Database::holdFailed(const QSqlQuery& q) {
    if (spec_.backend == Backend::PostgreSQL && depth_ > 0) failed_ << q;
}

// Every path ends in a throw. The kind lets callers tell a clash, a missing value, a too-long text
// or a busy database from other SQL errors.
void Database::fail(const QSqlQuery& q, const QString& what) {
    // The statement is freed once its transaction has ended (see holdFailed()).
    holdFailed(q);
    const QSqlError err = q.lastError();
    const QString code = err.nativeErrorCode();
    const QString text = what + QStringLiteral(": ") + err.text();
    ErrorKind kind = ErrorKind::Sql;
    if (spec_.backend == Backend::SQLite) {
        // SQLite's extended result codes carry the primary code in their low byte.
        const int primary = code.toInt() & 0xff;
        const QString msg = err.databaseText();
        if (primary == 19 /* SQLITE_CONSTRAINT */) {
            if (msg.contains(QLatin1String("NOT NULL"), Qt::CaseInsensitive))
                kind = ErrorKind::Required;
            else if (msg.contains(QLatin1String("UNIQUE"), Qt::CaseInsensitive) ||
                     msg.contains(QLatin1String("PRIMARY KEY"), Qt::CaseInsensitive))
                kind = ErrorKind::KeyClash;
        } else if (primary == 5 || primary == 6) {
            kind = ErrorKind::Busy;
        }
    } else {
        noteLoss(err);
        // SQLSTATE 23505 is a unique violation, 23502 a not-null violation and 22001 a string too
        // long for its column.
        if (code == QLatin1String("23505"))
            kind = ErrorKind::KeyClash;
        else if (code == QLatin1String("23502"))
            kind = ErrorKind::Required;
        else if (code == QLatin1String("22001"))
            kind = ErrorKind::TooLong;
        else if (code == QLatin1String("40001") || code == QLatin1String("40P01"))
            throw DbError(ErrorKind::Busy, text).markConflict();
        else if (code == QLatin1String("55P03"))
            kind = ErrorKind::Busy; // a lock wait that timed out: waited once, not again
        else if (lost_)
            kind = ErrorKind::Open;
    }
    throw DbError(kind, text);
}

// Only string values are checked: an embedded NUL or invalid UTF-16 (such as a lone surrogate) is
// refused before it reaches the driver.
void Database::checkText(const QVariant& value, const QString& subject) {
    if (value.metaType().id() != QMetaType::QString) return;
    const QString text = value.toString();
    if (text.contains(QChar(0)) || !text.isValidUtf16())
        throw DbError(ErrorKind::BadValue,
                      subject.isEmpty()
                          ? QStringLiteral("a text holds a character the database cannot keep")
                          : QStringLiteral("%1 holds a character the database cannot keep").arg(subject),
                      subject);
}

// Only statements inside a transaction are counted. When the count reaches failAt_, one failure is
// thrown and the trigger disarms itself.
void Database::countStatement(const QString& what) {
    if (depth_ == 0) return;
    ++statementCount_;
    if (failAt_ > 0 && statementCount_ == failAt_) {
        failAt_ = 0;
        failFired_ = true;
        throw DbError(ErrorKind::Sql,
                      QStringLiteral("injected failure at statement %1: %2").arg(statementCount_).arg(what));
    }
}

// Restarts the count; n = 0 arms nothing.
void Database::failStatementAt(int n) {
    failAt_ = n;
    statementCount_ = 0;
    failFired_ = false;
}

// The schema's spelling of the name is recorded when the table is known, once per transaction, so
// "shops" and "Shops" give one entry.
void Database::noteWritten(const QString& table) {
    const TableDef* def = Schema::table(table);
    const QString name = def ? def->name : table;
    if (!written_.contains(name)) written_ << name;
}

namespace {
// The table a statement written by code inserts into, updates or deletes from.
QString writtenTable(const QString& sql) {
    // A first-letter check skips the regular expression for selects; "update {Shops} set ..."
    // gives "Shops". Only the first table named is recognised.
    const QString head = sql.trimmed().left(1).toLower();
    if (head != QLatin1String("i") && head != QLatin1String("u") && head != QLatin1String("d")) return {};
    static const QRegularExpression write(
        QStringLiteral("^\\s*(?:insert\\s+into|update|delete\\s+from)\\s+\\{?\"?([A-Za-z0-9_]+)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = write.match(sql);
    return m.hasMatch() ? m.captured(1) : QString();
}
} // namespace

// Usability comes first, so a lost session is replaced before the open check; texts are checked
// before expanding and counting, so a refused value runs nothing.
QSqlQuery Database::exec(const QString& sql, const QVariantList& params) {
    ensureUsable();
    QSqlDatabase db = connection();
    if (!db.isOpen()) throw DbError(ErrorKind::Open, QStringLiteral("the database is not open"));
    for (const QVariant& p : params)
        checkText(p);
    const QString text = expand(sql);
    countStatement(text);
    if (depth_ > 0) {
        const QString table = writtenTable(sql);
        if (!table.isEmpty()) noteWritten(table);
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Runs without prepare; the returned query is forward-only.
    if (params.isEmpty()) {
        // Statements without values run as they are (PostgreSQL cannot prepare "set" or "begin").
        if (!q.exec(text)) fail(q, text);
        return q;
    }
    if (!q.prepare(text)) fail(q, text);
    for (const QVariant& p : params)
        q.addBindValue(p);
    if (!q.exec()) fail(q, text);
    return q;
}

// Kept statements are looked up by the unexpanded text and bound by position. The returned
// reference points into kept_, so callers finish() it before the next use of the same text.
QSqlQuery& Database::execKept(const QString& sql, const QVariantList& params, bool scanWrites) {
    // Statements are written by code, so their texts are few; the limit only guards against
    // a caller that builds many.
    constexpr qsizetype kKeptLimit = 200;
    ensureUsable();
    QSqlDatabase db = connection();
    if (!db.isOpen()) throw DbError(ErrorKind::Open, QStringLiteral("the database is not open"));
    for (const QVariant& p : params)
        checkText(p);
    countStatement(sql);
    if (scanWrites && depth_ > 0) {
        const QString table = writtenTable(sql);
        if (!table.isEmpty()) noteWritten(table);
    }
    auto it = kept_.find(sql);
    if (it == kept_.end()) {
        // Freeing statements inside a transaction is left for later: one that failed may
        // have aborted it.
        if (kept_.size() >= kKeptLimit && depth_ == 0) kept_.clear();
        QSqlQuery q(db);
        q.setForwardOnly(true);
        const QString text = expand(sql);
        if (!q.prepare(text)) fail(q, text);
        it = kept_.insert(sql, q);
    }
    QSqlQuery* q = &it.value();
    for (int i = 0; i < params.size(); ++i)
        q->bindValue(i, params.at(i));
    // A kept statement that fails is dropped from the cache either way.
    if (q->exec()) return *q;
    // A statement kept from before a change of its tables (another workstation upgraded the
    // schema) fails once: outside a transaction it is prepared afresh and run again.
    const QSqlQuery failed = *q;
    kept_.erase(it);
    const QString text = expand(sql);
    // Inside a transaction the first failure may have aborted it, so it is reported instead of
    // being run again.
    if (inTransaction()) fail(failed, text);
    QSqlQuery fresh(db);
    fresh.setForwardOnly(true);
    if (!fresh.prepare(text)) fail(fresh, text);
    for (int i = 0; i < params.size(); ++i)
        fresh.bindValue(i, params.at(i));
    if (!fresh.exec()) fail(fresh, text);
    // The fresh statement takes the failed one's place under the same text.
    return kept_.insert(sql, fresh).value();
}

// Statements without values run once; with values the kept statement is read, each row copied into
// a record of the shape taken from the first row.
QList<QSqlRecord> Database::rows(const QString& sql, const QVariantList& params) {
    if (params.isEmpty()) {
        QSqlQuery q = exec(sql, params);
        QList<QSqlRecord> out;
        while (q.next())
            out << q.record();
        return out;
    }
    QSqlQuery& q = execKept(sql, params);
    QList<QSqlRecord> out;
    if (q.next()) {
        // The driver describes the columns once; every row is that shape with its values.
        const QSqlRecord shape = q.record();
        const int columns = shape.count();
        do {
            QSqlRecord row = shape;
            for (int c = 0; c < columns; ++c)
                row.setValue(c, q.value(c));
            out << row;
        } while (q.next());
    }
    q.finish();
    return out;
}

// Matches ignoring case; -1 when the column is absent.
int Database::ValueRows::column(const QString& field) const {
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).compare(field, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// Values are read by position in the order of fields, without building a QSqlRecord per row.
Database::ValueRows Database::valueRows(const QString& sql, const QVariantList& params) {
    ValueRows out;
    int columns = 0;
    eachRow(
        sql, params,
        [&](const QStringList& fields) {
            out.fields = fields;
            columns = int(fields.size());
        },
        [&](const QSqlQuery& q) {
            QVariantList row;
            row.reserve(columns);
            for (int c = 0; c < columns; ++c)
                row << q.value(c);
            out.rows << std::move(row);
        });
    return out;
}

// The field names reach `fields` once, before any row and even when there are none. An exception
// from `row` finishes the query and propagates. Returns the number of rows passed to `row`.
int Database::eachRow(const QString& sql, const QVariantList& params,
                      const std::function<void(const QStringList&)>& fields,
                      const std::function<void(const QSqlQuery&)>& row) {
    QSqlQuery kept;
    // `kept` holds a query run without values, so the reference stays valid for the whole loop.
    QSqlQuery& q = params.isEmpty() ? (kept = exec(sql, params)) : execKept(sql, params);
    const QSqlRecord shape = q.record();
    QStringList names;
    for (int c = 0; c < shape.count(); ++c)
        names << shape.fieldName(c);
    if (fields) fields(names);
    int count = 0;
    try {
        while (q.next()) {
            row(q);
            ++count;
        }
    } catch (...) {
        q.finish();
        throw;
    }
    // next() also ends on an error (a lost connection): that is no end of the rows.
    if (q.lastError().isValid()) {
        const QSqlQuery failed = q;
        q.finish();
        fail(failed, expand(sql));
    }
    q.finish();
    return count;
}

// Returns the first column of the first row, or an invalid QVariant when there is no row.
QVariant Database::scalar(const QString& sql, const QVariantList& params) {
    if (params.isEmpty()) {
        QSqlQuery q = exec(sql, params);
        return q.next() ? q.value(0) : QVariant();
    }
    QSqlQuery& q = execKept(sql, params);
    const QVariant v = q.next() ? q.value(0) : QVariant();
    q.finish();
    return v;
}

// ---------------------------------------------------------------- tables

const TableDef& Database::tableDef(const QString& table) const {
    // A table unknown to the schema throws UnknownName with the name given as its subject.
    const TableDef* def = Schema::table(table);
    if (!def) throw DbError(ErrorKind::UnknownName, QStringLiteral("unknown table %1").arg(table), table);
    return *def;
}

// Returns the schema's name quoted, so a field given in another case still maps to its column.
QString Database::fieldSql(const TableDef& def, const QString& field) const {
    const FieldDef* f = def.field(field);
    if (!f)
        throw DbError(ErrorKind::UnknownName, QStringLiteral("unknown field %1.%2").arg(def.name, field),
                      field);
    return quote(f->name);
}

// Checks names (unknown, given twice), then the required fields an insert leaves out, then each
// value. `seen` runs parallel to `values`, as checkValueContents() needs.
void Database::checkValues(const TableDef& def, const Values& values, bool forInsert) const {
    QList<const FieldDef*> seen;
    for (const auto& [name, value] : values) {
        const FieldDef* f = def.field(name);
        if (!f)
            throw DbError(ErrorKind::UnknownName, QStringLiteral("unknown field %1.%2").arg(def.name, name),
                          name);
        if (seen.contains(f))
            throw DbError(ErrorKind::UnknownName,
                          QStringLiteral("%1.%2 is given twice").arg(def.name, f->name), f->name);
        seen << f;
    }
    if (forInsert) {
        for (const FieldDef& f : def.fields) {
            // Not required, auto-increment and defaulted fields may be left out of an insert.
            if (!f.required || f.type == FieldType::AutoInc || !f.defaultValue.isEmpty()) continue;
            if (!seen.contains(&f))
                throw DbError(ErrorKind::Required, QStringLiteral("%1.%2 is required").arg(def.name, f.name),
                              f.name);
        }
    }
    checkValueContents(def, WriteShape{.sql = {}, .fields = seen}, values);
}

// shape.fields must be in the same order as `values`: the field at index i describes the value at
// index i.
void Database::checkValueContents(const TableDef& def, const WriteShape& shape, const Values& values) const {
    for (qsizetype i = 0; i < values.size(); ++i) {
        const FieldDef* f = shape.fields.at(i);
        const QVariant& value = values.at(i).second;
        // An auto-increment field may be given empty, so the database generates the key.
        if (f->required && f->type != FieldType::AutoInc && isEmptyValue(value))
            throw DbError(ErrorKind::Required, QStringLiteral("%1.%2 is required").arg(def.name, f->name),
                          f->name);
        checkText(value, def.name + QLatin1Char('.') + f->name);
        if (f->type == FieldType::Float && !value.isNull()) {
            // SQLite refuses NaN and PostgreSQL keeps it: neither is a stored amount.
            bool ok = false;
            const double d = value.toDouble(&ok);
            if (!ok || !std::isfinite(d))
                throw DbError(ErrorKind::BadValue,
                              QStringLiteral("%1.%2 is not a finite number").arg(def.name, f->name), f->name);
        }
        // The width is counted in UTF-16 units of the QString.
        if (f->type == FieldType::Text && !value.isNull() && value.toString().size() > f->width)
            throw DbError(
                ErrorKind::TooLong,
                QStringLiteral("%1.%2 holds at most %3 characters").arg(def.name, f->name).arg(f->width),
                f->name);
    }
}

// Cached by kind, table and field names as given, e.g. an insert of ID and Name into Shops has the
// key "iShops|ID|Name"; a different case or order of the same names gets its own entry. The
// reference returned points into shapes_.
const Database::WriteShape& Database::writeShape(const TableDef& def, const Values& values, bool forInsert) {
    QString key;
    key.reserve(def.name.size() + 12 * values.size() + 2);
    key += forInsert ? QLatin1Char('i') : QLatin1Char('u');
    key += def.name;
    for (const auto& kv : values) {
        key += QLatin1Char('|');
        key += kv.first;
    }
    if (const auto it = shapes_.constFind(key); it != shapes_.constEnd()) return it.value();

    // The names are checked once here (unknown, given twice, a required field left out);
    // checkValues() does the same with the values' own checks.
    WriteShape shape;
    QStringList cols, marks;
    // Only an insert looks for the auto-increment field, to learn whether the caller gives it
    // explicitly.
    const FieldDef* autoField = forInsert ? def.autoIncField() : nullptr;
    for (const auto& kv : values) {
        const FieldDef* f = def.field(kv.first);
        if (!f)
            throw DbError(ErrorKind::UnknownName,
                          QStringLiteral("unknown field %1.%2").arg(def.name, kv.first), kv.first);
        if (shape.fields.contains(f))
            throw DbError(ErrorKind::UnknownName,
                          QStringLiteral("%1.%2 is given twice").arg(def.name, f->name), f->name);
        // The index into values of the auto-increment field, for insert() to see whether a key was
        // given.
        if (f == autoField) shape.autoIncAt = shape.fields.size();
        shape.fields << f;
        cols << (forInsert ? quote(f->name) : quote(f->name) + QStringLiteral(" = ?"));
        marks << QStringLiteral("?");
    }
    if (forInsert) {
        for (const FieldDef& f : def.fields) {
            if (!f.required || f.type == FieldType::AutoInc || !f.defaultValue.isEmpty()) continue;
            if (!shape.fields.contains(&f))
                throw DbError(ErrorKind::Required, QStringLiteral("%1.%2 is required").arg(def.name, f.name),
                              f.name);
        }
        shape.sql = QStringLiteral("insert into ") + quote(def.name);
        // An insert without columns uses "default values", so every field takes its default or
        // generated value.
        shape.sql += cols.isEmpty()
                         ? QStringLiteral(" default values")
                         : QStringLiteral(" (%1) values (%2)")
                               .arg(cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        // "returning" makes the insert yield the generated key as its result row.
        if (autoField) shape.sql += QStringLiteral(" returning ") + quote(autoField->name);
    } else {
        shape.sql = QStringLiteral("update ") + quote(def.name) + QStringLiteral(" set ") +
                    cols.join(QStringLiteral(", "));
    }
    // Shapes come from code, so they are few; the limit only guards against a caller that
    // builds many.
    if (shapes_.size() >= 500) shapes_.clear();
    return shapes_.insert(key, shape).value();
}

// An empty Where adds no clause at all.
static QString whereClause(const Where& where) {
    return where.isEmpty() ? QString() : QStringLiteral(" where ") + where.sql;
}

// Each orderBy name is checked against the schema before the statement is built.
QString Database::selectSql(const QString& table, const Where& where, const QStringList& orderBy) const {
    const TableDef& def = tableDef(table);
    QStringList order;
    for (const QString& f : orderBy)
        order << fieldSql(def, f);
    QString sql = QStringLiteral("select * from ") + quote(def.name) + whereClause(where);
    if (!order.isEmpty()) sql += QStringLiteral(" order by ") + order.join(QStringLiteral(", "));
    return sql;
}

QList<QSqlRecord> Database::select(const QString& table, const Where& where, const QStringList& orderBy) {
    return rows(selectSql(table, where, orderBy), where.params);
}

// The limit is part of the kept text, so first() and select() on the same condition keep separate
// statements.
std::optional<QSqlRecord> Database::first(const QString& table, const Where& where,
                                          const QStringList& orderBy) {
    QSqlQuery& q = execKept(selectSql(table, where, orderBy) + QStringLiteral(" limit 1"), where.params);
    std::optional<QSqlRecord> out;
    if (q.next()) out = q.record();
    q.finish();
    return out;
}

// The key names are checked first, so a misspelled field throws UnknownName instead of an SQL
// error; a null key value matches rows where that field is null.
std::optional<QSqlRecord> Database::locate(const QString& table, const Values& keys) {
    const TableDef& def = tableDef(table);
    for (const auto& kv : keys)
        fieldSql(def, kv.first);
    return first(table, Where::eq(keys));
}

// Outside a transaction the insert wraps itself in post(). It returns the generated key when the
// table has an auto-increment field and a row comes back, otherwise an invalid QVariant.
QVariant Database::insert(const QString& table, const Values& values) {
    if (!inTransaction()) return post([&] { return insert(table, values); });
    const TableDef& def = tableDef(table);
    const WriteShape& shape = writeShape(def, values, true);
    checkValueContents(def, shape, values);
    const FieldDef* autoField = def.autoIncField();
    // A key is explicit only when the auto-increment field is given a non-null value.
    const bool explicitAutoInc = shape.autoIncAt >= 0 && !values.at(shape.autoIncAt).second.isNull();
    noteWritten(def.name);
    QVariant id;
    if (values.isEmpty()) {
        QSqlQuery q = exec(shape.sql);
        if (autoField && q.next()) id = q.value(0);
    } else {
        QVariantList params;
        params.reserve(values.size());
        for (const auto& kv : values)
            params << kv.second;
        // The write was noted just above, so the statement text is not scanned for its table
        // again.
        QSqlQuery& q = execKept(shape.sql, params, false);
        if (autoField && q.next()) id = q.value(0);
        q.finish();
    }
    // E.g. an explicit ID 50 while the identity stands at 10: setval moves it to max(ID) = 50, so
    // the next generated key is 51.
    if (explicitAutoInc && spec_.backend == Backend::PostgreSQL) {
        // An identity column does not move past values written explicitly; keep it ahead.
        scalar(QStringLiteral("select setval(pg_get_serial_sequence(?, ?), (select max(%2) from %1))")
                   .arg(quote(def.name), quote(autoField->name)),
               {Schema::sqlName(def.name), Schema::sqlName(autoField->name)});
    }
    return id;
}

namespace {
// A Where that is empty without everyRow is refused, so an unbuilt condition cannot touch every
// row.
void refuseEveryRow(const Where& where, const QString& what, const QString& table) {
    if (where.isEmpty() && !where.everyRow)
        throw DbError(ErrorKind::Sql,
                      QStringLiteral("%1 of every row of %2 needs Where::all()").arg(what, table), table);
}
} // namespace

// Returns the number of rows changed. Values are bound first and the Where's params after them, in
// the order the SQL names them; with no values the names are still checked and nothing runs.
int Database::update(const QString& table, const Values& values, const Where& where) {
    if (!inTransaction()) return post([&] { return update(table, values, where); });
    const TableDef& def = tableDef(table);
    refuseEveryRow(where, QStringLiteral("update"), def.name);
    if (values.isEmpty()) {
        checkValues(def, values, false);
        return 0;
    }
    const WriteShape& shape = writeShape(def, values, false);
    checkValueContents(def, shape, values);
    QVariantList params;
    params.reserve(values.size() + where.params.size());
    for (const auto& kv : values)
        params << kv.second;
    params << where.params;
    noteWritten(def.name);
    QSqlQuery& q = execKept(shape.sql + whereClause(where), params, false);
    const int n = q.numRowsAffected();
    q.finish();
    return n;
}

int Database::remove(const QString& table, const Where& where) {
    if (!inTransaction()) return post([&] { return remove(table, where); });
    const TableDef& def = tableDef(table);
    refuseEveryRow(where, QStringLiteral("delete"), def.name);
    noteWritten(def.name);
    const QString sql = QStringLiteral("delete from ") + quote(def.name) + whereClause(where);
    // Without parameters the delete runs unprepared and is not kept.
    if (where.params.isEmpty()) return exec(sql).numRowsAffected();
    QSqlQuery& q = execKept(sql, where.params, false);
    const int n = q.numRowsAffected();
    q.finish();
    return n;
}

// Deletes at most one matching row, chosen by rowid (SQLite) or ctid (PostgreSQL), even when
// several rows are equal; this is the only delete that does not refuse an empty Where, for which
// it removes one row of the table.
bool Database::removeOne(const QString& table, const Where& where) {
    if (!inTransaction()) return post([&] { return removeOne(table, where); });
    const TableDef& def = tableDef(table);
    noteWritten(def.name);
    const QString rowId = spec_.backend == Backend::SQLite ? QStringLiteral("rowid") : QStringLiteral("ctid");
    QSqlQuery q = exec(QStringLiteral("delete from %1 where %2 = (select %2 from %1%3 limit 1)")
                           .arg(quote(def.name), rowId, whereClause(where)),
                       where.params);
    return q.numRowsAffected() > 0;
}

// Goes through remove() with Where::all(), so the emptying is recorded as a write of the table.
void Database::empty(const QString& table) {
    remove(table, Where::all());
}

// The function name is matched ignoring case against the five listed; anything else throws
// UnknownName before SQL is built.
QVariant Database::aggregate(const QString& function, const QString& table, const QString& field,
                             const Where& where) {
    static const QStringList allowed = {QStringLiteral("sum"), QStringLiteral("max"), QStringLiteral("min"),
                                        QStringLiteral("count"), QStringLiteral("avg")};
    const QString fn = function.toLower();
    if (!allowed.contains(fn))
        throw DbError(ErrorKind::UnknownName, QStringLiteral("unknown aggregate %1").arg(function));
    const TableDef& def = tableDef(table);
    return scalar(QStringLiteral("select %1(%2) from %3").arg(fn, fieldSql(def, field), quote(def.name)) +
                      whereClause(where),
                  where.params);
}

// An empty table yields a null max, which toInt() turns into 0, so the first ID is 1.
int Database::nextId(const QString& table, const QString& field) {
    return aggregate(QStringLiteral("max"), table, field).toInt() + 1;
}

// ---------------------------------------------------------------- schema

QString Database::columnDdl(const FieldDef& f, bool isPrimaryAutoinc) const {
    // One column's definition in the backend's types; Text becomes varchar of the field's width on
    // both.
    const bool lite = spec_.backend == Backend::SQLite;
    QString type;
    switch (f.type) {
    case FieldType::AutoInc:
        // Only an auto-increment field that is the table's single key is generated; elsewhere it
        // is a plain integer.
        if (isPrimaryAutoinc)
            return quote(f.name) +
                   (lite ? QStringLiteral(" integer primary key autoincrement")
                         : QStringLiteral(" integer generated by default as identity primary key"));
        type = QStringLiteral("integer");
        break;
    case FieldType::Integer:
        type = QStringLiteral("integer");
        break;
    case FieldType::Float:
        type = QStringLiteral("double precision");
        break;
    case FieldType::Text:
        type = QStringLiteral("varchar(%1)").arg(f.width);
        break;
    case FieldType::Logical:
        type = QStringLiteral("boolean");
        break;
    case FieldType::Date:
        type = QStringLiteral("date");
        break;
    case FieldType::Time:
        type = QStringLiteral("time");
        break;
    case FieldType::Memo:
        type = QStringLiteral("text");
        break;
    }
    QString ddl = quote(f.name) + QLatin1Char(' ') + type;
    if (f.required) ddl += QStringLiteral(" not null");
    // The default is inserted into the DDL as it stands, as SQL text.
    if (!f.defaultValue.isEmpty()) ddl += QStringLiteral(" default ") + f.defaultValue;
    return ddl;
}

// A separate primary key constraint is added unless the single key is the auto-increment column,
// which carries it itself. Index names join the table and index name, e.g. "Shops_byName".
void Database::createTable(const TableDef& def) {
    const FieldDef* autoField = def.autoIncField();
    const bool autoIsKey = autoField && def.primaryKey.size() == 1 &&
                           def.primaryKey.first().compare(autoField->name, Qt::CaseInsensitive) == 0;
    QStringList cols;
    for (const FieldDef& f : def.fields)
        cols << columnDdl(f, autoIsKey && &f == autoField);
    if (!def.primaryKey.isEmpty() && !autoIsKey) {
        QStringList key;
        for (const QString& k : def.primaryKey)
            key << quote(k);
        cols << QStringLiteral("primary key (%1)").arg(key.join(QStringLiteral(", ")));
    }
    exec(QStringLiteral("create table if not exists %1 (%2)")
             .arg(quote(def.name), cols.join(QStringLiteral(", "))));
    for (const IndexDef& idx : def.indexes) {
        QStringList fields;
        for (const QString& f : idx.fields)
            fields << quote(f);
        QString sql = QStringLiteral("create %1index if not exists %2 on %3 (%4)")
                          .arg(idx.unique ? QStringLiteral("unique ") : QString(),
                               quote(def.name + QLatin1Char('_') + idx.name), quote(def.name),
                               fields.join(QStringLiteral(", ")));
        if (!idx.where.isEmpty()) sql += QStringLiteral(" where ") + idx.where;
        exec(sql);
    }
}

// Looks the name up in the backend's catalogue: SQLite's sqlite_master or PostgreSQL's
// information_schema in the current schema.
bool Database::hasTable(const QString& table) {
    const QString name = Schema::sqlName(table);
    if (spec_.backend == Backend::SQLite)
        return scalar(QStringLiteral("select count(*) from sqlite_master where type = 'table' and name = ?"),
                      {name})
                   .toInt() > 0;
    return scalar(QStringLiteral("select count(*) from information_schema.tables where table_schema = "
                                 "current_schema() and table_name = ?"),
                  {name})
               .toInt() > 0;
}

// Reads the columns from the driver; a missing table gives an empty list.
QStringList Database::fieldNames(const QString& table) {
    const QSqlRecord rec = connection().record(Schema::sqlName(table));
    QStringList names;
    for (int i = 0; i < rec.count(); ++i)
        names << rec.fieldName(i);
    return names;
}

void Database::widenText(const QString& table, const QString& field, int width) {
    // SQLite keeps no width of its own: the schema's width is what the store enforces.
    if (spec_.backend == Backend::PostgreSQL)
        exec(QStringLiteral("alter table %1 alter column %2 type varchar(%3)")
                 .arg(quote(table), quote(field))
                 .arg(width));
}

// Adding a field the table already has (compared ignoring case) does nothing, so an upgrade step
// may run twice.
void Database::addField(const QString& table, const FieldDef& field) {
    if (fieldNames(table).contains(Schema::sqlName(field.name), Qt::CaseInsensitive)) return;
    exec(QStringLiteral("alter table %1 add column %2").arg(quote(table), columnDdl(field, false)));
}

// ---------------------------------------------------------------- transactions

void Database::control(const QString& sql) {
    if (lost_)
        throw DbError(ErrorKind::Open, QStringLiteral("the connection to the database server was lost"));
    QSqlDatabase db = connection();
    if (!db.isOpen()) throw DbError(ErrorKind::Open, QStringLiteral("the database is not open"));
    QSqlQuery q(db);
    if (!q.exec(sql)) fail(q, sql);
}

// Failures are logged and noted as a possible loss, but never thrown; used where a caller is
// already unwinding.
bool Database::quietControl(const QString& sql) {
    QSqlDatabase db = connection();
    if (!db.isOpen()) return false;
    QSqlQuery q(db);
    if (q.exec(sql)) return true;
    noteLoss(q.lastError());
    qCWarning(core::lcStore, "%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
}

// The outermost level checks the session and begins; inner levels become savepoints named by the
// depth, each remembering how many tables were written before it.
void Database::begin() {
    if (depth_ == 0) {
        ensureUsable();
        if (!isOpen()) throw DbError(ErrorKind::Open, QStringLiteral("the database is not open"));
        written_.clear();
        savedMarks_.clear();
        aborted_ = false;
        // SQLite: IMMEDIATE takes the write lock up front, so a reader-turned-writer never
        // dead-ends in SQLITE_BUSY half-way through a posting. PostgreSQL: see the posting rule.
        control(spec_.backend == Backend::SQLite ? QStringLiteral("begin immediate")
                                                 : QStringLiteral("begin isolation level serializable"));
    } else {
        if (aborted_)
            throw DbError(ErrorKind::Sql,
                          QStringLiteral("the transaction was ended by the database: nothing of the "
                                         "posting is written"));
        control(QStringLiteral("savepoint velora_%1").arg(depth_));
        savedMarks_ << written_.size();
    }
    ++depth_;
}

// Committing with no transaction open does nothing.
void Database::commit() {
    if (depth_ == 0) return;
    if (depth_ > 1) {
        --depth_;
        savedMarks_.removeLast();
        // The level is popped before the aborted check, so the caller's rollback afterwards finds
        // the right depth.
        if (aborted_)
            throw DbError(ErrorKind::Sql,
                          QStringLiteral("the transaction was ended by the database: nothing of the "
                                         "posting is written"));
        try {
            control(QStringLiteral("release savepoint velora_%1").arg(depth_));
        } catch (...) {
            // The savepoint is gone with its writes: the caller sees the failure.
            if (!quietControl(QStringLiteral("rollback to savepoint velora_%1").arg(depth_))) aborted_ = true;
            throw;
        }
        return;
    }
    // The outermost commit refuses while any level below found the transaction ended, and rolls
    // everything back.
    if (aborted_) {
        // A savepoint below found the transaction ended by the backend: nothing may land.
        rollback();
        throw DbError(ErrorKind::Sql,
                      QStringLiteral("the transaction was ended by the database: nothing of the "
                                     "posting is written"));
    }
    // The depth is cleared before COMMIT, so a failed commit leaves no level for a later rollback
    // to unwind.
    depth_ = 0;
    try {
        control(QStringLiteral("commit"));
    } catch (...) {
        // A failed COMMIT ends the transaction on PostgreSQL; SQLite keeps it open.
        if (spec_.backend == Backend::SQLite) quietControl(QStringLiteral("rollback"));
        failed_.clear();
        written_.clear();
        throw;
    }
    failed_.clear();
    // The written tables are collected in notice_; while inPost_ is set their delivery is left for
    // later, otherwise it happens now.
    const QStringList tables = std::exchange(written_, {});
    for (const QString& t : tables)
        if (!notice_.contains(t)) notice_ << t;
    if (!inPost_) deliverNotice();
}

// An inner level rolls back to its savepoint and drops the tables written since it began. A
// failing rollback to the savepoint marks the transaction aborted, after which every level above
// can only roll back.
void Database::rollback() {
    if (depth_ == 0) return;
    --depth_;
    if (depth_ > 0) {
        written_.resize(savedMarks_.takeLast());
        // "no such savepoint": the backend has ended the whole transaction (SQLite after a
        // full disk or an I/O error); the levels above can only roll back.
        if (aborted_ || !quietControl(QStringLiteral("rollback to savepoint velora_%1").arg(depth_)))
            aborted_ = true;
        else
            quietControl(QStringLiteral("release savepoint velora_%1").arg(depth_));
    } else {
        quietControl(QStringLiteral("rollback"));
        written_.clear();
        aborted_ = false;
    }
    // The transaction is usable again: failed statements can be freed now.
    if (depth_ == 0 || !aborted_) failed_.clear();
}

// Exceptions from receivers are logged and swallowed, since the posting they follow is already
// committed.
void Database::deliverNotice() {
    const QStringList tables = std::exchange(notice_, {});
    if (tables.isEmpty()) return;
    // The posting has committed: a receiver that fails to refresh cannot undo it.
    try {
        Q_EMIT tablesChanged(tables);
    } catch (const DbError& e) {
        qCWarning(core::lcPosting, "a window failed to follow a posting: %s", qPrintable(e.message()));
    } catch (const std::exception& e) {
        qCWarning(core::lcPosting, "a window failed to follow a posting: %s", e.what());
    } catch (...) {
        qCWarning(core::lcPosting, "a window failed to follow a posting");
    }
}

// The name goes into the SQL as it stands, so only a plain identifier is accepted: "velora_2"
// passes, "my-db" is refused.
QString createDatabaseSql(const QString& name) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plain.match(name).hasMatch())
        throw DbError(ErrorKind::BadValue, QStringLiteral("not a plain database name: %1").arg(name));
    return QStringLiteral(
               "create database %1 with template template0 encoding 'UTF8' lc_collate 'C' lc_ctype 'C'")
        .arg(name);
}

// Hashes the schema name's UTF-8 bytes (xor each byte, then multiply) and keeps the low 30 bits,
// so the key is always a non-negative int.
int rowKey(const QString& table) {
    quint32 h = 2166136261u;
    for (const char c : Schema::sqlName(table).toUtf8()) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return static_cast<int>(h & 0x3fffffff);
}

namespace {
// Advisory keys of hot rows: the first half names the kind (apart from the table and
// workstation locks of locks.cpp).
constexpr int kHotRowClassBase = 0x56454D00;

// Sorting and removing duplicates gives every posting the same order of locks and takes each key
// once.
QList<std::pair<int, int>> ordered(const PostKeys& keys) {
    QList<std::pair<int, int>> list = keys.keys;
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}
} // namespace

// Does nothing on SQLite, whose begin immediate already serialises writers. If a lock fails, the
// keys taken before it are released before the error propagates.
void Database::takeKeys(const PostKeys& keys) {
    if (spec_.backend != Backend::PostgreSQL || keys.keys.isEmpty()) return;
    // Session locks taken before BEGIN: the transaction's snapshot is taken after the wait,
    // so it sees what the posting that held the key wrote. One fixed order: no deadlock.
    const auto list = ordered(keys);
    for (qsizetype i = 0; i < list.size(); ++i) {
        try {
            scalar(QStringLiteral("select pg_advisory_lock(?, ?)"),
                   {kHotRowClassBase + list[i].first, list[i].second});
        } catch (...) {
            for (qsizetype k = 0; k < i; ++k)
                quietControl(QStringLiteral("select pg_advisory_unlock(%1, %2)")
                                 .arg(kHotRowClassBase + list[k].first)
                                 .arg(list[k].second));
            throw;
        }
    }
}

// After a lost session there is nothing to release: session locks end with their session.
void Database::dropKeys(const PostKeys& keys) {
    if (spec_.backend != Backend::PostgreSQL || keys.keys.isEmpty() || lost_) return;
    for (const auto& [kind, key] : ordered(keys))
        quietControl(
            QStringLiteral("select pg_advisory_unlock(%1, %2)").arg(kHotRowClassBase + kind).arg(key));
}

namespace {
constexpr int kKeyClashAttempts = 4;
} // namespace

// Only PostgreSQL postings are run again, and only below kPostingAttempts: conflicts always, key
// clashes only for the first kKeyClashAttempts attempts.
bool Database::retryable(const DbError& e, Backend backend, int attempt) {
    if (backend != Backend::PostgreSQL || attempt >= kPostingAttempts) return false;
    // A key clash at SERIALIZABLE after the posting found the key free means a concurrent
    // posting took it and committed: running again sees it.
    // A clash that stays after a few runs is a real duplicate, not a race.
    return e.conflict() || (e.kind() == ErrorKind::KeyClash && attempt < kKeyClashAttempts);
}

void Database::pauseBeforeRetry(int attempt) {
    qCInfo(core::lcPosting, "a posting met a concurrent one and runs again (attempt %d)", attempt + 1);
    // A random pause that doubles with the attempts (capped) lets the racers fall apart.
    static thread_local std::mt19937 rng{std::random_device{}()};
    // The ceiling doubles from 2 ms: attempt 0 waits 0-2 ms, attempt 3 waits 4-16 ms, and from
    // attempt 7 the ceiling stays at 200 ms, giving 50-200 ms.
    const int ceiling = std::min(2 << std::min(attempt, 7), 200);
    std::uniform_int_distribution<int> spread(ceiling / 4, ceiling);
    std::this_thread::sleep_for(std::chrono::milliseconds(spread(rng)));
}

// Prepares the insert once; the field names must be known to the schema, but required fields are
// checked per row in add().
BulkInsert::BulkInsert(Database& db, const QString& table, const QStringList& fields)
    : db_(db), def_(db.tableDef(table)), fields_(fields), query_(db.connection()) {
    QStringList cols, marks;
    for (const QString& f : fields) {
        if (!def_.field(f))
            throw DbError(ErrorKind::UnknownName, QStringLiteral("unknown field %1.%2").arg(def_.name, f), f);
        cols << db.quote(f);
        marks << QStringLiteral("?");
    }
    const QString sql =
        QStringLiteral("insert into %1 (%2) values (%3)")
            .arg(db.quote(def_.name), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    if (!query_.prepare(sql)) db.fail(query_, sql);
}

// Values are taken by position; a position past the end gives an empty QVariant. Each row goes
// through the same checks as insert(), is counted, and marks the table written.
void BulkInsert::add(const QVariantList& values) {
    Values pairs;
    for (int i = 0; i < fields_.size(); ++i)
        pairs << std::pair{fields_[i], values.value(i)};
    db_.checkValues(def_, pairs, true);
    db_.countStatement(QStringLiteral("bulk insert into ") + def_.name);
    db_.noteWritten(def_.name);
    for (int i = 0; i < fields_.size(); ++i)
        query_.bindValue(i, values.value(i));
    if (!query_.exec()) db_.fail(query_, QStringLiteral("bulk insert into ") + def_.name);
}

// Begins a transaction or a nested savepoint; the destructor rolls it back unless commit() was
// called.
PostingScope::PostingScope(Database& db) : db_(db) {
    db_.begin();
}

PostingScope::~PostingScope() {
    if (!done_) db_.rollback();
}

// done_ is set before committing, so a commit that throws is not followed by a second rollback
// from the destructor; commit() has already ended the level itself.
void PostingScope::commit() {
    done_ = true;
    db_.commit();
}

} // namespace store
