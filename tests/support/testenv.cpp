/*
 * Test environment setup, run before the tests. prepareEnvironment points the XDG config and state
 * folders at temporary folders and picks the offscreen platform unless one is set. backends,
 * addBackendRows and currentBackend run each test on SQLite, and also on PostgreSQL when
 * VELORA_TEST_PG holds a connection string, through a global "backend" data column. TestBases
 * gives each test its own database: a SQLite file in its bases folder, or a randomly named
 * PostgreSQL database created and dropped through adminExec. helperArgs and specFromArgs carry
 * that spec to helper processes, and makeDemoChain fills the bases by running the demo generator.
 */
#include "support/testenv.h"

#include <QDateTime>
#include <QThread>
#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace vt {

void prepareEnvironment() {
    // Static, so the folder lives until the program exits and the variable keeps pointing at an
    // existing path. Repeated calls set the same path again.
    static QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    // The log of anything a test starts stays out of the user's own state folder.
    static QTemporaryDir state;
    qputenv("XDG_STATE_HOME", state.path().toUtf8());
    // An existing non-empty QT_QPA_PLATFORM is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

QStringList backends() {
    QStringList b{QStringLiteral("sqlite")};
    if (!qEnvironmentVariableIsEmpty("VELORA_TEST_PG")) b << QStringLiteral("postgresql");
    return b;
}

void addBackendRows() {
    QTest::addColumn<QString>("backend");
    for (const QString& b : backends())
        QTest::newRow(b.toUtf8().constData()) << b;
}

QString currentBackend() {
    // This reads the row added by addBackendRows, so it only works inside a test function whose
    // global data has a "backend" column.
    QFETCH_GLOBAL(QString, backend);
    return backend;
}

namespace {
// Runs one statement on the server's maintenance database.
void adminExec(const QString& sql) {
    const QString name = QStringLiteral("velora-test-admin");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setConnectOptions(qEnvironmentVariable("VELORA_TEST_PG"));
        // qFatal aborts the whole test run, both when the server cannot be reached and when the
        // statement fails.
        if (!db.open()) qFatal("cannot reach the test server: %s", qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        if (!q.exec(sql)) qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}
} // namespace

TestBases::TestBases(const QString& backend) {
    spec_.basesDir = basesDir();
    if (backend == QLatin1String("postgresql")) {
        // The name is the prefix plus the first 16 hex digits of a random UUID, so concurrent
        // tests and runs get separate databases.
        pgDatabase_ = QStringLiteral("velora_t_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
        adminExec(store::createDatabaseSql(pgDatabase_));
        spec_.backend = store::Backend::PostgreSQL;
        // libpq takes the last value of a repeated keyword.
        spec_.pgConnInfo = qEnvironmentVariable("VELORA_TEST_PG") + QStringLiteral(" dbname=") + pgDatabase_;
    }
}

TestBases::TestBases(CopyOf copy) {
    spec_ = copy.source.spec_;
    spec_.basesDir = basesDir();
    if (spec_.backend == store::Backend::PostgreSQL) {
        pgDatabase_ = QStringLiteral("velora_t_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
        // PostgreSQL copies the source database as a template, which requires that nothing else is
        // connected to the source while this runs.
        adminExec(QStringLiteral("create database %1 template %2").arg(pgDatabase_, copy.source.pgDatabase_));
        spec_.pgConnInfo = qEnvironmentVariable("VELORA_TEST_PG") + QStringLiteral(" dbname=") + pgDatabase_;
    } else {
        const QString from = store::Database::sqliteFile(copy.source.basesDir());
        if (!QFile::copy(from, store::Database::sqliteFile(basesDir())))
            qFatal("cannot copy %s", qPrintable(from));
    }
}

TestBases::~TestBases() {
    if (!pgDatabase_.isEmpty())
        adminExec(QStringLiteral("drop database if exists %1 with (force)").arg(pgDatabase_));
}

// There are always three arguments: the backend word, the bases folder, and the connection string,
// or "-" when it is empty.
QStringList TestBases::helperArgs() const {
    return {spec_.backend == store::Backend::PostgreSQL ? QStringLiteral("postgresql")
                                                        : QStringLiteral("sqlite"),
            spec_.basesDir, spec_.pgConnInfo.isEmpty() ? QStringLiteral("-") : spec_.pgConnInfo};
}

// For example, args {"x", "sqlite", "/tmp/b", "-"} with at = 1 give SQLite, "/tmp/b" and no
// connection string. Missing arguments read as empty, which selects SQLite.
store::ConnectionSpec TestBases::specFromArgs(const QStringList& args, int at) {
    store::ConnectionSpec spec;
    spec.backend =
        args.value(at) == QLatin1String("postgresql") ? store::Backend::PostgreSQL : store::Backend::SQLite;
    spec.basesDir = args.value(at + 1);
    if (args.value(at + 2) != QLatin1String("-")) spec.pgConnInfo = args.value(at + 2);
    return spec;
}

std::unique_ptr<store::Database> TestBases::open(int upToVersion) const {
    auto db = std::make_unique<store::Database>(spec_);
    db->open(upToVersion);
    return db;
}

QString helperPath(const QString& name) {
    // VELORA_TEST_BIN overrides the default, which is the running test's own folder.
    const QString dir = qEnvironmentVariable("VELORA_TEST_BIN", QCoreApplication::applicationDirPath());
    return QDir(dir).filePath(name);
}

void say(const QString& line) {
    // Flushing after each line lets a reading process see it at once, even when stdout is a pipe.
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

void waitUntil(qint64 msecsSinceEpoch) {
    // Sleeps in 200 µs steps until the wall clock reaches the time, and returns at once if that
    // time has already passed.
    while (QDateTime::currentMSecsSinceEpoch() < msecsSinceEpoch)
        QThread::usleep(200);
}

} // namespace vt

namespace vt {

QString toolPath(const QString& name) {
    // The tools folder is taken as a sibling of the test binary's folder.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../tools/") + name);
}

// Returns an empty string on success, otherwise a message. A generator still running after
// timeoutMs is killed, with up to five seconds allowed for it to exit.
QString makeDemoChain(const TestBases& bases, const QString& scale, int timeoutMs) {
    QStringList args{bases.basesDir(), QStringLiteral("--scale"), scale};
    if (bases.spec().backend == store::Backend::PostgreSQL)
        args << QStringLiteral("--pg") << bases.spec().pgConnInfo;
    QProcess demo;
    demo.start(toolPath(QStringLiteral("velora-demo")), args);
    if (!demo.waitForFinished(timeoutMs)) {
        demo.kill();
        demo.waitForFinished(5000);
        return QStringLiteral("the demo generator did not finish in time");
    }
    if (demo.exitStatus() != QProcess::NormalExit || demo.exitCode() != 0)
        return QStringLiteral("the demo generator failed: ") + QString::fromUtf8(demo.readAllStandardError());
    return {};
}

} // namespace vt
