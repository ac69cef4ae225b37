#pragma once
// Fresh bases for the benchmarks: a temporary SQLite directory, or a scratch database on a
// PostgreSQL server, created anew by fresh() and dropped when the object goes.
#include "store/database.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <cstdio>

namespace bench {

// Runs one statement on the server named by `conn` (create or drop a database).
inline bool adminExec(const QString& conn, const QString& sql) {
    const QString name = QStringLiteral("velora-bench-admin");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setConnectOptions(conn);
        if (db.open())
            ok = QSqlQuery(db).exec(sql);
        else
            std::fprintf(stderr, "%s\n", qPrintable(db.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// A connection as a worker process gets it on its command line: "pg" or "sqlite", the bases
// directory, the connection string or "-".
inline QStringList workerArgs(const store::ConnectionSpec& spec) {
    return {spec.backend == store::Backend::PostgreSQL ? QStringLiteral("pg") : QStringLiteral("sqlite"),
            spec.basesDir, spec.pgConnInfo.isEmpty() ? QStringLiteral("-") : spec.pgConnInfo};
}
inline store::ConnectionSpec specOf(const QString& backend, const QString& dir, const QString& pg) {
    store::ConnectionSpec spec;
    spec.basesDir = dir;
    if (backend == QLatin1String("pg")) {
        spec.backend = store::Backend::PostgreSQL;
        spec.pgConnInfo = pg == QLatin1String("-") ? QString() : pg;
    }
    return spec;
}

class ScratchBases {
public:
    // `server` empty: SQLite.
    ScratchBases(QString server, QString prefix) : server_(std::move(server)), prefix_(std::move(prefix)) {}
    ~ScratchBases() { drop(); }
    ScratchBases(const ScratchBases&) = delete;
    ScratchBases& operator=(const ScratchBases&) = delete;

    bool isPostgreSQL() const { return !server_.isEmpty(); }
    // Empty bases (the previous ones are gone); throws when the server refuses.
    store::ConnectionSpec fresh() {
        store::ConnectionSpec spec;
        spec.basesDir = dir_.path();
        if (!isPostgreSQL()) {
            QFile::remove(store::Database::sqliteFile(dir_.path()));
            return spec;
        }
        drop();
        name_ = prefix_ + QUuid::createUuid().toString(QUuid::Id128).left(12);
        if (!adminExec(server_, store::createDatabaseSql(name_)))
            throw store::DbError(store::ErrorKind::Open,
                                 QStringLiteral("cannot create the scratch database"));
        spec.backend = store::Backend::PostgreSQL;
        spec.pgConnInfo = server_ + QStringLiteral(" dbname=") + name_;
        return spec;
    }

private:
    void drop() {
        if (name_.isEmpty()) return;
        adminExec(server_, QStringLiteral("drop database if exists %1 with (force)").arg(name_));
        name_.clear();
    }

    QString server_;
    QString prefix_;
    QString name_;
    QTemporaryDir dir_;
};

} // namespace bench
