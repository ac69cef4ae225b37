#include "store/migrate.h"

#include "store/database.h"
#include "store/locks.h"
#include "store/pgcopy.h"
#include "store/schema.h"

#include <QSqlQuery>
#include <optional>

namespace store {

namespace {

// What opening a new database writes; a target holding more than this is not empty.
bool holdsOnlyTheStart(Database& db, const TableDef& t, qint64 rows) {
    if (rows == 0) return true;
    if (t.name.compare(QLatin1String("Currency"), Qt::CaseInsensitive) == 0) return rows <= 8;
    if (t.name.compare(QLatin1String("Shops"), Qt::CaseInsensitive) == 0)
        return rows == 1 && db.locate(QStringLiteral("Shops"), {{QStringLiteral("ID"), 1}}).has_value();
    return false;
}

// The column of Prefs that marks a shop lock row (-1 for other tables).
int shopLockColumn(const TableDef& t) {
    if (t.name.compare(QLatin1String("Prefs"), Qt::CaseInsensitive) != 0) return -1;
    for (int i = 0; i < t.fields.size(); ++i)
        if (t.fields.at(i).name.compare(QLatin1String("LNum"), Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// A value as read from the source, in the type the target's column takes.
QVariant typed(const FieldDef& f, const QVariant& v) {
    if (v.isNull()) return v;
    switch (f.type) {
    case FieldType::Logical:
        return v.toBool();
    case FieldType::Date:
        return v.toDate();
    case FieldType::Time:
        return v.toTime();
    case FieldType::Float:
        return v.toDouble();
    case FieldType::AutoInc:
    case FieldType::Integer:
        return v.toLongLong();
    case FieldType::Text:
    case FieldType::Memo:
        return v.toString();
    }
    return v;
}

} // namespace

RowCounts rowCounts(Database& db) {
    RowCounts out;
    for (const TableDef& t : Schema::tables())
        out.append(
            {t.name, db.scalar(QStringLiteral("select count(*) from ") + db.quote(t.name)).toLongLong()});
    return out;
}

RowCounts migrate(Database& from, Database& to, const MigrationProgress& progress) {
    if (from.schemaVersion() != to.schemaVersion())
        throw MigrationRefused(QStringLiteral("the source is at schema version %1, the target at %2")
                                   .arg(from.schemaVersion())
                                   .arg(to.schemaVersion()));
    if (WorkstationPresence::liveCount(from) > 0)
        throw MigrationRefused(
            QStringLiteral("workstations are running on the source; close them all first"));

    return from.post([&] {
        return to.post([&] {
            const RowCounts before = rowCounts(to);
            for (const auto& [name, rows] : before)
                if (!holdsOnlyTheStart(to, to.tableDef(name), rows))
                    throw MigrationRefused(
                        QStringLiteral("the target already holds data (table %1 has %2 rows)")
                            .arg(name)
                            .arg(rows));
            // The start rows give way to the source's own.
            to.remove(QStringLiteral("Currency"), Where::all());
            to.remove(QStringLiteral("Shops"), Where::all());

            for (const TableDef& t : Schema::tables()) {
                const qint64 total =
                    from.scalar(QStringLiteral("select count(*) from ") + from.quote(t.name)).toLongLong();
                QStringList fields, cols;
                for (const FieldDef& f : t.fields) {
                    fields << f.name;
                    cols << from.quote(f.name);
                }
                // Into PostgreSQL through the copy protocol; another target row by row.
                std::optional<pgcopy::CopyIn> stream;
                std::optional<BulkInsert> rows;
                if (to.backend() == Backend::PostgreSQL)
                    stream.emplace(to, t);
                else
                    rows.emplace(to, t.name, fields);
                // Read forward only: a table of millions of rows is never held in memory.
                QSqlQuery q(from.connection());
                q.setForwardOnly(true);
                const QString sql = QStringLiteral("select %1 from %2")
                                        .arg(cols.join(QStringLiteral(", ")), from.quote(t.name));
                if (!q.exec(sql)) from.fail(q, sql);
                const int lockColumn = shopLockColumn(t);
                qint64 done = 0;
                QVariantList values;
                while (q.next()) {
                    ++done;
                    if (lockColumn >= 0 && q.value(lockColumn).toString() == QLatin1String(kShopLockMark))
                        continue;
                    values.clear();
                    if (stream) {
                        // The stream writes each value in the text its field's type reads back.
                        for (int i = 0; i < t.fields.size(); ++i)
                            values << q.value(i);
                        stream->add(values);
                    } else {
                        for (int i = 0; i < t.fields.size(); ++i)
                            values << typed(t.fields.at(i), q.value(i));
                        rows->add(values);
                    }
                    if (progress && done % 5000 == 0) progress(t.name, done, total);
                }
                if (stream) stream->finish();
                if (progress) progress(t.name, done, total);
                // Identity columns continue after the copied numbers.
                pgcopy::restartIdentity(to, t);
            }
            return rowCounts(to);
        });
    });
}

} // namespace store
