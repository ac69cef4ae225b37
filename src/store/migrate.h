#pragma once
// Moving a chain from one database to another (a bases directory's SQLite file into an empty
// PostgreSQL database): every table, row for row, in one transaction on the target (into
// PostgreSQL through the copy protocol).
#include <QList>
#include <QString>
#include <functional>
#include <stdexcept>
#include <utility>

namespace store {

class Database;

using RowCounts = QList<std::pair<QString, qint64>>; // table -> rows, in schema order

// Why a migration did not start: the text for the administrator.
class MigrationRefused : public std::runtime_error {
public:
    explicit MigrationRefused(const QString& why) : std::runtime_error(why.toStdString()), why_(why) {}
    QString why() const { return why_; }

private:
    QString why_;
};

// The number of rows of every table of the schema.
RowCounts rowCounts(Database& db);

// Called while copying: the table, the rows of it copied so far and its total.
using MigrationProgress = std::function<void(const QString& table, qint64 done, qint64 total)>;

// Copies every table of `from` into `to`. Both are open at the same schema version. The target
// must hold nothing but what opening a new database writes (the currencies and the central
// warehouse), and no workstation may be running on the source; otherwise MigrationRefused is
// thrown and nothing is written. The source is read under its write lock, so nothing posts
// while it is copied; the target is written in one transaction, so a failure (DbError) leaves
// it as it was. Shop lock rows are not copied: they belong to running workstations. Returns
// the row counts of the target afterwards.
RowCounts migrate(Database& from, Database& to, const MigrationProgress& progress = {});

} // namespace store
