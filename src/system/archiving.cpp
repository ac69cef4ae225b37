/*
 * Backs up a bases directory into an archive and restores one over it, on top of archive::write
 * and archive::read. Archiving first takes a snapshot of the database into a scratch folder: a
 * VACUUM INTO copy for SQLite, or one "<table>.copy" file per table for PostgreSQL. It then adds
 * the directory's other files, leaving out kept-out names and the archive's own output. Restoring
 * reads the archive twice: a check-only pass that refuses the other backend's form or a missing
 * database, then a pass whose EntrySink writes each entry to a temporary. The SQLite copy is then
 * checked, or PostgreSQL's tables loaded, before the temporaries are renamed over the originals,
 * the database last. Temporaries removes whatever was not renamed when the restore returns or
 * throws.
 */
#include "system/archiving.h"

#include "store/pgcopy.h"
#include "store/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace archive {

namespace {

// Marks PostgreSQL table dumps; both archiving and restoring compare it without regard to letter
// case.
constexpr const char* kCopySuffix = ".copy";

// Only the file name, without folders: archive entries carry bare names, and a restore puts the
// database back under exactly this name.
QString databaseName(const QString& basesDir) {
    return QFileInfo(store::Database::sqliteFile(basesDir)).fileName();
}

// A connection of its own to a SQLite file, removed with the object.
class SqliteFile {
public:
    // The UUID makes each connection name unique, so several of these objects can coexist and each
    // destructor removes only its own connection. The busy timeout is given in milliseconds;
    // without readOnly the second option after the semicolon is left empty.
    SqliteFile(const QString& path, bool readOnly)
        : name_(QStringLiteral("archive-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1;%2")
                                 .arg(store::kLockWaitSeconds * 1000)
                                 .arg(readOnly ? QStringLiteral("QSQLITE_OPEN_READONLY") : QString()));
        if (!db.open()) fail(db.lastError().text());
    }
    // The inner scope destroys the QSqlDatabase handle before removeDatabase, which Qt expects
    // when no handle to the connection is still alive.
    ~SqliteFile() {
        {
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }
    // Binds the parameters positionally in the order given; a failed prepare or exec throws
    // instead of returning an inactive query. The query is forward-only because its rows are read
    // once.
    QSqlQuery run(const QString& sql, const QVariantList& params = {}) {
        QSqlQuery q(QSqlDatabase::database(name_, false));
        q.setForwardOnly(true);
        if (!q.prepare(sql)) fail(q.lastError().text());
        for (const QVariant& p : params)
            q.addBindValue(p);
        if (!q.exec()) fail(q.lastError().text());
        return q;
    }

private:
    // Every SQLite failure, writes included, is reported as Kind::ReadFile; restoreBases rewraps
    // these as Damaged.
    [[noreturn]] static void fail(const QString& text) {
        throw Error(Error::Kind::ReadFile, QStringLiteral("SQLite: ") + text);
    }
    QString name_;
};

// The absolute path goes into the archive's list; restoredName later keeps only the part after the
// last separator.
QString stored(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

// The schema name of a "<table>.copy" file name; empty when it names no table.
QString copyTable(const QString& fileName) {
    if (!fileName.endsWith(QLatin1String(kCopySuffix), Qt::CaseInsensitive)) return {};
    const store::TableDef* def = store::Schema::table(fileName.chopped(int(qstrlen(kCopySuffix))));
    return def ? def->name : QString();
}

// The temporaries of one restore: removed unless kept.
struct Temporaries {
    // Restore removes each path from the list once it has been renamed over its target, so the
    // destructor deletes only temporaries that were never put in place.
    QStringList paths;
    ~Temporaries() {
        for (const QString& p : paths)
            QFile::remove(p);
    }
};

// An unusable DOS value, such as one with month 0, leaves the time the write gave the file; a file
// that cannot be opened is skipped without error.
void setDate(const QString& path, qint32 dos) {
    const QDateTime when = fromDosDateTime(dos);
    if (!when.isValid()) return;
    QFile f(path);
    if (f.open(QIODevice::ReadWrite)) f.setFileTime(when, QFileDevice::FileModificationTime);
}

} // namespace

bool keptOut(const QString& fileName) {
    return isSystemFile(fileName);
}

// The live database is skipped by an exact, case-sensitive name match; journals and lock files are
// skipped through keptOut. Name order keeps the archive's entry order stable from run to run.
QStringList basesFiles(const QString& basesDir) {
    const QDir dir(basesDir);
    const QString database = databaseName(basesDir);
    QStringList files;
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (info.fileName() == database || keptOut(info.fileName())) continue;
        files << info.absoluteFilePath();
    }
    return files;
}

WriteResult archiveBases(const store::ConnectionSpec& spec, const QString& archivePath,
                         const ArchiveOptions& options) {
    // The snapshot lives here until archiveBases returns; QTemporaryDir deletes it with its
    // contents after write has read them.
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/velora-archive-XXXXXX"));
    if (!scratch.isValid())
        throw Error(Error::Kind::ReadFile, QStringLiteral("Временна папка: ") + scratch.errorString());
    QList<SourceFile> files;
    if (spec.backend == store::Backend::SQLite) {
        // One read transaction of SQLite: the copy is the database as one moment left it.
        const QString live = store::Database::sqliteFile(spec.basesDir);
        if (!QFileInfo(live).isFile()) throw Error(Error::Kind::ReadFile, live);
        const QString copy = scratch.filePath(databaseName(spec.basesDir));
        {
            // A read-only connection is enough for VACUUM INTO, which takes the target path as a
            // bound parameter. The scope closes the connection before the copy's time is set.
            SqliteFile db(live, true);
            db.run(QStringLiteral("vacuum into ?"), {copy});
        }
        // The copy takes the live file's modification time, so the archive dates the database by
        // its last change rather than by the moment of copying.
        QFile(copy).setFileTime(QFileInfo(live).lastModified(), QFileDevice::FileModificationTime);
        // Stored under the live file's path, so restoring finds it by databaseName.
        files << SourceFile{copy, stored(live)};
    } else {
        try {
            store::Database db(spec);
            db.open();
            // The dumps are written into scratch but stored under paths in the bases directory, so
            // in the list they read like the directory's other files.
            const QStringList dumped = store::pgcopy::dumpTables(db, scratch.path());
            db.close();
            for (const QString& path : dumped)
                files << SourceFile{path, QDir(spec.basesDir).absoluteFilePath(QFileInfo(path).fileName())};
        } catch (const store::DbError& e) {
            throw Error(Error::Kind::ReadFile, e.message());
        }
    }
    // An archive written into the bases directory never takes itself (or its volumes) in.
    const QString target = QFileInfo(archivePath).absoluteFilePath();
    // Volumes are tried from 1 upward, stopping after the first that does not exist. For example,
    // with X.001 and X.002 present, both are skipped, and the loop ends at X.003.
    const auto ownOutput = [&](const QString& path) {
        if (path == target) return true;
        for (int v = 1; v <= kMaxVolumes; ++v) {
            const QString volume = QFileInfo(volumePath(target, v)).absoluteFilePath();
            if (path == volume) return true;
            if (!QFileInfo::exists(volume)) break;
        }
        return false;
    };
    for (const QString& path : basesFiles(spec.basesDir))
        if (!ownOutput(path)) files << SourceFile{path, stored(path)};
    // Only the volume and progress settings carry over; the title and the list's date keep
    // WriteOptions' defaults.
    WriteOptions write;
    write.volumeSize = options.volumeSize;
    write.nextVolume = options.nextVolume;
    write.progress = options.progress;
    return archive::write(archivePath, files, write);
}

ArchiveInfo restoreBases(const store::ConnectionSpec& spec, const QString& archivePath,
                         const std::function<void(int)>& progress) {
    QDir bases(spec.basesDir);
    // Thrown before any leftover is removed or the archive is opened.
    if (!bases.exists()) throw Error(Error::Kind::WriteFile, QStringLiteral("Няма папка ") + spec.basesDir);
    // Temporaries of a restore that was killed are no one's any more.
    for (const QString& name : bases.entryList({QLatin1String(kRestorePrefix) + QLatin1Char('*')},
                                               QDir::Files | QDir::Hidden | QDir::System))
        bases.remove(name);

    // 1. The whole archive is read and checked before anything is written.
    const ArchiveInfo checked = read(archivePath, {}, {.progress = [&](int p) {
                                         // The check pass maps 0..100 onto 0..40: p = 50 reports
                                         // 20.
                                         if (progress) progress(p * 2 / 5);
                                     }});
    const bool pg = spec.backend == store::Backend::PostgreSQL;
    const QString database = databaseName(spec.basesDir);
    bool holdsDatabase = false;
    for (const EntryInfo& e : checked.entries) {
        // A ".copy" entry is PostgreSQL's form; the entry named like the database file is
        // SQLite's.
        const bool copy = e.fileName.endsWith(QLatin1String(kCopySuffix), Qt::CaseInsensitive);
        // Each backend's archive holds its own form of the tables: one never replaces the other.
        if (copy != pg && (copy || e.fileName.compare(database, Qt::CaseInsensitive) == 0))
            throw Error(Error::Kind::Damaged,
                        pg ? QStringLiteral("Архивът е на база данни SQLite, а тази работи с PostgreSQL.")
                           : QStringLiteral("Архивът е на база данни PostgreSQL, а тази работи със SQLite."));
        // Only names of schema tables pass, so every file later handed to loadTables names a known
        // table.
        if (copy && copyTable(e.fileName).isEmpty())
            throw Error(Error::Kind::Damaged,
                        QStringLiteral("„%1“ не е таблица на базата данни.").arg(e.fileName));
        // For PostgreSQL, any table dump counts as the database. For SQLite, only the database
        // file's name does, in any letter case.
        if (pg ? copy : e.fileName.compare(database, Qt::CaseInsensitive) == 0) holdsDatabase = true;
    }
    if (!holdsDatabase)
        throw Error(Error::Kind::Damaged,
                    pg ? QStringLiteral("Архивът не съдържа таблиците на базата данни (PostgreSQL).")
                       : QStringLiteral("Архивът не съдържа файла на базата данни „%1“.").arg(database));

    // The names the files had: the list keeps their letter case; a file already in the
    // directory keeps its own name.
    QHash<QString, QString> caseOf;
    // Each CRLF line of the list starts with the stored path before its tab. For example,
    // "C:\Bases\Stocks.DB\t..." gives the key "stocks.db" with the value "Stocks.DB". Entry names
    // are lower-cased by write, so this map gives them back their case.
    for (const QString& line : checked.listText.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const QString name = restoredName(line.section(QLatin1Char('\t'), 0, 0));
        if (!name.isEmpty()) caseOf.insert(name.toLower(), name);
    }
    // Inserted after the list, so the case of a file already in the directory overrides the
    // archive's.
    for (const QString& name : bases.entryList(QDir::Files | QDir::Hidden | QDir::System))
        caseOf.insert(name.toLower(), name);

    // 2. Every file as a temporary beside its original (the tables of PostgreSQL apart).
    QTemporaryDir tables(QDir::tempPath() + QStringLiteral("/velora-restore-XXXXXX"));
    // The folder is needed only for PostgreSQL's dumps; a SQLite restore goes on without it.
    if (pg && !tables.isValid())
        throw Error(Error::Kind::WriteFile, QStringLiteral("Временна папка: ") + tables.errorString());
    // Declared before the sink, so its destructor removes the temporaries on any throw that
    // follows.
    Temporaries temporaries;
    struct Placed {
        QString temporary;
        QString target;
        qint32 date;
    };
    QList<Placed> placed;
    QStringList copies;
    // Twelve hex characters keep this restore's temporaries apart from other files. Names are
    // ".restore-<run>-<n>", with n the count placed so far. They match the prefix that the cleanup
    // at the top removes and that isSystemFile keeps out of archives.
    const QString run = QUuid::createUuid().toString(QUuid::Id128).left(12);
    // One QFile serves every entry in turn; read calls open, then data, then close for each entry
    // other than the list.
    QFile out;
    const auto failWrite = [&] {
        throw Error(Error::Kind::WriteFile, out.fileName() + QStringLiteral(": ") + out.errorString());
    };
    EntrySink sink;
    sink.open = [&](const EntryInfo& e) {
        QString path;
        const QString table = copyTable(e.fileName);
        // A SQLite restore never reaches this branch with a dump, because the check pass refused
        // those. Under PostgreSQL, the directory's plain files still take the placed branch.
        if (pg && !table.isEmpty()) {
            path = tables.filePath(table + QLatin1String(kCopySuffix));
            copies << path;
        } else {
            path = bases.filePath(QLatin1String(kRestorePrefix) + run + QLatin1Char('-') +
                                  QString::number(placed.size()));
            temporaries.paths << path;
            // The database under the name the store opens; the others as they were named.
            const QString name = e.fileName.compare(database, Qt::CaseInsensitive) == 0
                                     ? database
                                     : caseOf.value(e.fileName.toLower(), e.fileName);
            // The database target is always databaseName's spelling, so the store opens the
            // restored file under its usual name.
            placed << Placed{path, bases.filePath(name), e.dosDate};
        }
        out.setFileName(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) failWrite();
    };
    sink.data = [&](const char* data, int size) {
        if (out.write(data, size) != size) failWrite();
    };
    sink.close = [&](const EntryInfo&) {
        // flush hands Qt's buffer to the kernel; fdatasync then puts the bytes on the disk before
        // any rename can expose them.
        if (!out.flush()) failWrite();
        // The data on the disk before anything is renamed over an original.
        if (::fdatasync(out.handle()) != 0) failWrite();
        out.close();
    };
    // The second pass writes the data; p = 40 reports 70.
    read(archivePath, sink, {.progress = [&](int p) {
             if (progress) progress(50 + p / 2);
         }});
    // Dates are set only after every entry is written and closed, so no later write changes them.
    for (const Placed& p : placed)
        setDate(p.temporary, p.date);

    // 3. The database: a SQLite copy that SQLite finds whole; PostgreSQL's tables loaded in one
    // transaction.
    const QString liveDb = store::Database::sqliteFile(spec.basesDir);
    if (!pg) {
        for (const Placed& p : placed) {
            // Only the temporary that becomes the database file is checked.
            if (QFileInfo(p.target).fileName().compare(database, Qt::CaseInsensitive) != 0) continue;
            try {
                SqliteFile db(p.temporary, true);
                // quick_check returns a single row "ok" when it finds nothing wrong; any other
                // first row counts as damage.
                QSqlQuery q = db.run(QStringLiteral("pragma quick_check"));
                if (!q.next() || q.value(0).toString() != QLatin1String("ok"))
                    throw Error(Error::Kind::Damaged,
                                QStringLiteral("Файлът на базата данни в архива е повреден."));
                // A database this program could not open would replace one it can.
                int version = 0;
                // A file without the schema-version table counts as version 0 and passes the next
                // check.
                QSqlQuery has = db.run(QStringLiteral(
                    "select count(*) from sqlite_master where type = 'table' and name = 'velora_schema'"));
                if (has.next() && has.value(0).toInt() > 0) {
                    QSqlQuery v = db.run(QStringLiteral("select max(version) from velora_schema"));
                    if (v.next()) version = v.value(0).toInt();
                }
                if (version > store::Schema::latestVersion())
                    throw Error(
                        Error::Kind::Damaged,
                        QStringLiteral("Базата данни в архива е записана от по-нова версия на програмата "
                                       "(версия на данните %1, тази програма познава до %2).")
                            .arg(version)
                            .arg(store::Schema::latestVersion()));
            } catch (const Error& e) {
                // Damaged errors pass through unchanged; SqliteFile's ReadFile failures become
                // Damaged with their text appended.
                if (e.kind() == Error::Kind::Damaged) throw;
                throw Error(Error::Kind::Damaged,
                            QStringLiteral("Файлът на базата данни в архива е повреден: ") + e.reason());
            }
        }
        // A journal left beside the live database belongs to it: a new file must not meet it.
        if (QFileInfo(liveDb + QStringLiteral("-journal")).size() > 0)
            throw Error(Error::Kind::InUse,
                        QStringLiteral("Базата данни се използва (има незавършена транзакция)."));
    } else {
        try {
            store::Database db(spec);
            db.open();
            store::pgcopy::loadTables(db, copies, [&](int done, int total) {
                // Maps table progress onto 80..99: 5 of 10 tables reports 89. A zero total reports
                // nothing.
                if (progress && total > 0) progress(80 + done * 19 / total);
            });
            db.close();
        } catch (const store::DbError& e) {
            // A busy server surfaces as InUse; any other store failure surfaces as WriteFile with
            // the store's message.
            throw Error(e.kind() == store::ErrorKind::Busy ? Error::Kind::InUse : Error::Kind::WriteFile,
                        e.message());
        }
    }

    // 4. Every temporary over its original, the database last.
    std::stable_partition(placed.begin(), placed.end(),
                          [&](const Placed& p) { return QFileInfo(p.target).fileName() != database; });
    // std::rename replaces an existing target in one step on POSIX. The stable_partition above
    // moves the database to the end and keeps the other files' order.
    for (const Placed& p : placed) {
        if (std::rename(QFile::encodeName(p.temporary).constData(),
                        QFile::encodeName(p.target).constData()) != 0)
            throw Error(Error::Kind::WriteFile,
                        p.target + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(errno)));
        // Keeps the destructor from touching a path that has already become the original.
        temporaries.paths.removeOne(p.temporary);
    }
    // The renames on the disk too.
    if (const int fd = ::open(QFile::encodeName(bases.absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
        fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    if (progress) progress(100);
    // Returns the check pass's info, whose entries carry the sizes read from the archive.
    return checked;
}

} // namespace archive
