// Archiving a chain and restoring it: the demo chain round trip on both backends (every table
// row by row, the bases directory's files with their names and dates), through the functions
// and through velora-admin; hostile and damaged archives change nothing; a restore killed on
// its way leaves the old database whole.
#include "core/cp1251.h"
#include "finance/ledgercheck.h"
#include "store/locks.h"
#include "store/schema.h"
#include "support/postingsweep.h"
#include "support/testenv.h"
#include "system/archiving.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <zlib.h>

namespace {

// Empty when the file cannot be opened, which the comparisons then treat as a mismatch.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An invalid when leaves the modification time as the write set it.
bool writeFile(const QString& path, const QByteArray& data, const QDateTime& when = {}) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.flush()) return false;
    if (when.isValid()) f.setFileTime(when, QFileDevice::FileModificationTime);
    return true;
}

// Every file of a folder (hidden ones too) with a hash of its bytes.
QStringList snapshot(const QString& dir) {
    // Sorted by name, so two snapshots compare equal only when no file was added, removed or
    // changed.
    QStringList out;
    for (const QFileInfo& info :
         QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        out << info.fileName() + QLatin1Char(' ') +
                   QString::fromLatin1(
                       QCryptographicHash::hash(readAll(info.absoluteFilePath()), QCryptographicHash::Sha1)
                           .toHex());
    return out;
}

// Runs velora-demo at a small scale on the same backend, allowing it three minutes; its standard
// error is printed when it fails.
bool makeDemo(const vt::TestBases& bases) {
    QStringList args{bases.basesDir(), QStringLiteral("--scale"), QStringLiteral("0.004")};
    if (bases.spec().backend == store::Backend::PostgreSQL)
        args << QStringLiteral("--pg") << bases.spec().pgConnInfo;
    QProcess demo;
    demo.start(vt::toolPath(QStringLiteral("velora-demo")), args);
    if (!demo.waitForFinished(180000) || demo.exitCode() != 0) {
        qWarning("%s", demo.readAllStandardError().constData());
        return false;
    }
    return true;
}

// An archive written by hand from the layout, for the damaged and hostile ones.
class Raw {
public:
    // Every number is written as four little-endian bytes.
    Raw& i32(qint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
        return *this;
    }
    // A string is its length as a 32-bit number followed by the bytes.
    Raw& str(const QByteArray& s) {
        i32(qint32(s.size()));
        out += s;
        return *this;
    }
    // The title, a 0 and the file count come first, then the FILE:LIST entry with its fixed value,
    // a mark and the 0 that ends its empty segment.
    Raw& header(int files) {
        return str("DataBases").i32(0).i32(files).str("FILE:LIST").i32(0x5c414000).mark().i32(0);
    }
    Raw& mark() {
        out.append("EC2\0", 4);
        return *this;
    }
    // A whole entry with its data in raw chunks.
    Raw& entry(const QByteArray& name, const QByteArray& data) {
        // A file entry has the same shape as the list: its name, the same fixed value, a mark,
        // then chunks.
        str(name).i32(0x5c414000).mark();
        for (qsizetype at = 0; at < data.size(); at += archive::kBlockSize) {
            const QByteArray block = data.mid(at, archive::kBlockSize);
            // Raw chunks carry their length negated and hold at most kBlockSize bytes each.
            i32(-qint32(block.size()));
            out += block;
        }
        // This 0 ends the entry's segment; one more 0 after the last entry ends the archive.
        return i32(0);
    }
    // A positive length marks a compressed chunk; the bytes go in unchecked, so callers can insert
    // broken or oversized streams.
    Raw& packed(const QByteArray& stream) {
        i32(qint32(stream.size()));
        out += stream;
        return *this;
    }
    QByteArray out;
};

// compress2 at level 1 writes a zlib stream, header included; size comes back as the real length,
// and the buffer is then cut to it.
QByteArray deflated(const QByteArray& data) {
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
              uLong(data.size()), 1);
    out.resize(qsizetype(size));
    return out;
}

} // namespace

// An archive step that must succeed; its failure names the reason.
#define ARCHIVE_STEP(statement)                                                                              \
    do {                                                                                                     \
        try {                                                                                                \
            statement;                                                                                       \
        } catch (const archive::Error& e) {                                                                  \
            QFAIL(qPrintable(e.component() + QStringLiteral(": ") + e.reason()));                            \
        } catch (const store::DbError& e) {                                                                  \
            QFAIL(qPrintable(e.message()));                                                                  \
        }                                                                                                    \
    } while (false)

class TestArchiveRestore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { vt::addBackendRows(); }

    void demoChainRoundTrip() {
        vt::TestBases bases(vt::currentBackend());
        QVERIFY(makeDemo(bases));
        const bool pg = bases.spec().backend == store::Backend::PostgreSQL;
        const QDir dir(bases.basesDir());
        // The files beside the tables: a layout and a template in their letter case, and the
        // files that stay out (the lock table, the multi-user control file, a folder).
        const QDateTime layoutDate({2025, 12, 31}, {23, 59, 58});
        QVERIFY(writeFile(dir.filePath(QStringLiteral("Етикети.LBS")), QByteArray(325, 'L'), layoutDate));
        QVERIFY(writeFile(dir.filePath(QStringLiteral("Template.rtf")), "{\\rtf1 Фактура}"));
        QVERIFY(writeFile(dir.filePath(QStringLiteral("Prefs.DB")), "lock table"));
        QVERIFY(writeFile(dir.filePath(QStringLiteral("PDOXUSRS.NET")), "control"));
        QVERIFY(dir.mkpath(QStringLiteral("sub")));
        QVERIFY(writeFile(dir.filePath(QStringLiteral("sub/inner.txt")), "inner"));

        QStringList before;
        {
            auto db = bases.open();
            before = vt::typedSnapshot(*db);
            // More than 1000 typed lines show that the demo chain really filled the tables.
            QVERIFY(before.size() > 1000);
        }
        QTemporaryDir out;
        const QString file = out.filePath(QStringLiteral("2026-12-13.inv"));
        QList<int> percents;
        archive::WriteResult written;
        // A single file (volumeSize 0), with every progress step collected.
        ARCHIVE_STEP(written = archive::archiveBases(
                         bases.spec(), file,
                         {.volumeSize = 0, .nextVolume = {}, .progress = [&](int p) { percents << p; }}));
        QCOMPARE(percents.last(), 100);
        // The demo tables compress, so some bytes are saved but not all of them.
        QVERIFY(written.ratio() > 0 && written.ratio() < 100);
        archive::ArchiveInfo info;
        ARCHIVE_STEP(info = archive::read(file));
        QStringList names;
        for (const archive::EntryInfo& e : info.entries)
            names << e.fileName;
        QVERIFY(names.contains(QStringLiteral("етикети.lbs")));
        QVERIFY(names.contains(QStringLiteral("template.rtf")));
        // SQLite archives its database file; PostgreSQL archives a copy file per table, sales.copy
        // among them.
        QVERIFY(names.contains(pg ? QStringLiteral("sales.copy") : QStringLiteral("velora.db")));
        // prefs.copy is a table's copy on PostgreSQL and may appear; every other excluded name
        // must be absent.
        for (const QString& name : names)
            QVERIFY2((!name.contains(QLatin1String("prefs")) || name == QLatin1String("prefs.copy")) &&
                         !name.contains(QLatin1String("pdoxusrs")) &&
                         !name.contains(QLatin1String("inner")) && !name.startsWith(QLatin1String("lock.")),
                     qPrintable(name));
        // Stored with the full path, lower-case; the list keeps the letter case.
        QVERIFY(info.entries.first().storedName.startsWith(QDir(bases.basesDir()).absolutePath().toLower()));
        QVERIFY(info.listText.contains(QStringLiteral("Етикети.LBS\t")));

        // The chain moves on, and its files change.
        {
            auto db = bases.open();
            // Removing every sale and changing every Model note makes the database differ from the
            // archived state.
            db->remove(QStringLiteral("Sales"), store::Where::all());
            db->update(QStringLiteral("Model"), {{QStringLiteral("Note"), QStringLiteral("changed")}},
                       store::Where::all());
            QVERIFY(vt::typedSnapshot(*db) != before);
        }
        // The layout is overwritten and the template deleted, so the restore must bring back both
        // changed content and a missing file.
        QVERIFY(writeFile(dir.filePath(QStringLiteral("Етикети.LBS")), "overwritten"));
        QFile::remove(dir.filePath(QStringLiteral("Template.rtf")));

        ARCHIVE_STEP(archive::restoreBases(bases.spec(), file));
        {
            auto db = bases.open();
            QCOMPARE(vt::typedSnapshot(*db), before);
            // The restored ledgers must also balance, not just match row by row.
            QVERIFY(finance::checkLedgers(*db).ok());
        }
        // The files under their own names again (the archive holds them lower-case), with their
        // dates; what stays out is untouched, and no temporary is left.
        QCOMPARE(readAll(dir.filePath(QStringLiteral("Етикети.LBS"))), QByteArray(325, 'L'));
        // The restore sets the modification time back from the archived DOS date; 58 seconds is
        // even, so it comes back exactly.
        QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("Етикети.LBS"))).lastModified(), layoutDate);
        QCOMPARE(readAll(dir.filePath(QStringLiteral("Template.rtf"))), QByteArray("{\\rtf1 Фактура}"));
        QCOMPARE(readAll(dir.filePath(QStringLiteral("Prefs.DB"))), QByteArray("lock table"));
        // Temporaries named .restore-* are hidden, so Hidden is needed to see them; none may
        // remain after a finished restore.
        QVERIFY(dir.entryList({QStringLiteral(".restore-*")}, QDir::Files | QDir::Hidden).isEmpty());

        // The same through velora-admin: archived in volumes, changed, restored.
        const QString second = out.filePath(QStringLiteral("admin.inv"));
        QStringList pgArgs;
        if (pg) pgArgs << QStringLiteral("--pg") << bases.spec().pgConnInfo;
        QProcess admin;
        // --volumes makes velora-admin split the archive into volumes.
        admin.start(
            vt::toolPath(QStringLiteral("velora-admin")),
            QStringList{QStringLiteral("archive"), bases.basesDir(), second, QStringLiteral("--volumes")} +
                pgArgs);
        QVERIFY(admin.waitForFinished(120000));
        QVERIFY2(admin.exitCode() == 0, admin.readAllStandardError().constData());
        {
            auto db = bases.open();
            // Removing the stocks gives the second restore something to undo.
            db->remove(QStringLiteral("Stocks"), store::Where::all());
        }
        admin.start(vt::toolPath(QStringLiteral("velora-admin")),
                    QStringList{QStringLiteral("restore"), second, bases.basesDir()} + pgArgs);
        QVERIFY(admin.waitForFinished(120000));
        QVERIFY2(admin.exitCode() == 0, admin.readAllStandardError().constData());
        {
            auto db = bases.open();
            // The velora-admin archive was made after the first restore, so it holds the same
            // state as before.
            QCOMPARE(vt::typedSnapshot(*db), before);
        }
        // A running workstation: velora-admin refuses to restore.
        {
            auto db = bases.open();
            // While this presence is held, the database counts a workstation as running.
            store::WorkstationPresence running(*db);
            admin.start(vt::toolPath(QStringLiteral("velora-admin")),
                        QStringList{QStringLiteral("restore"), second, bases.basesDir()} + pgArgs);
            QVERIFY(admin.waitForFinished(60000));
            // The refusal must show as exit code 1 with "refused" on standard error.
            QCOMPARE(admin.exitCode(), 1);
            QVERIFY(admin.readAllStandardError().contains("refused"));
        }
    }

    void hostileArchivesChangeNothing_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("volume1");
        QTest::addColumn<int>("kind");
        using K = archive::Error::Kind;
        const QByteArray lbs("new layout");
        // A well-formed start: the header with the given file count and one valid keep.lbs entry;
        // each row below adds to it or breaks what follows.
        const auto good = [&](int files) { return Raw().header(files).entry("c:\\b\\keep.lbs", lbs); };

        // A title length of 9 followed by only four bytes.
        QTest::newRow("header cut") << QByteArray("\x09\0\0\0Data", 8) << QByteArray() << int(K::ReadArchive);
        QTest::newRow("not an archive")
            << QByteArray("{\\rtf1 a template}") << QByteArray() << int(K::ReadArchive);
        {
            Raw r = good(2);
            r.str("c:\\b\\other.lbs").i32(0);
            // A wrong mark where a segment should begin is reported as a wrong type rather than as
            // damage.
            r.out += QByteArray("EC3\0", 4);
            QTest::newRow("wrong mark") << r.i32(0).i32(0).out << QByteArray() << int(K::InvalidType);
        }
        // The final 0 and the last two bytes of "new layout" are cut, so the raw chunk promises 10
        // bytes but only 8 follow.
        QTest::newRow("truncated chunk") << good(1).out.chopped(6) << QByteArray() << int(K::Damaged);
        // The final 0 that ends the archive is missing.
        QTest::newRow("archive without its end") << good(1).out << QByteArray() << int(K::Damaged);
        {
            Raw r = good(2);
            // A compressed chunk's length one byte over the block size.
            r.str("c:\\b\\big.lbs").i32(0).mark().i32(archive::kBlockSize + 1);
            r.out += QByteArray(archive::kBlockSize + 1, 'x');
            QTest::newRow("chunk over the limit") << r.i32(0).i32(0).out << QByteArray() << int(K::Damaged);
        }
        {
            Raw r = good(2);
            // The same bound for a raw chunk, written as kBlockSize + 1 negated.
            r.str("c:\\b\\big.lbs").i32(0).mark().i32(-archive::kBlockSize - 1);
            r.out += QByteArray(archive::kBlockSize + 1, 'x');
            QTest::newRow("raw chunk over the limit")
                << r.i32(0).i32(0).out << QByteArray() << int(K::Damaged);
        }
        {
            Raw r = good(2);
            // kBlockSize + 1 zero bytes compress to a small chunk but would inflate one byte past
            // a block.
            r.str("c:\\b\\bomb.lbs")
                .i32(0)
                .mark()
                .packed(deflated(QByteArray(archive::kBlockSize + 1, '\0')));
            QTest::newRow("inflating beyond the block")
                << r.i32(0).i32(0).out << QByteArray() << int(K::Damaged);
        }
        {
            Raw r = good(2);
            // A complete stream for "layout" followed by four bytes that the chunk length still
            // covers.
            r.str("c:\\b\\tail.lbs").i32(0).mark().packed(deflated("layout") + "junk");
            QTest::newRow("bytes after the stream") << r.i32(0).i32(0).out << QByteArray() << int(K::Damaged);
        }
        {
            Raw r = good(2);
            // A chunk whose bytes do not form a valid deflate stream.
            r.str("c:\\b\\noise.lbs").i32(0).mark().packed(QByteArray("\x78\x01garbage-not-deflate", 21));
            QTest::newRow("broken stream") << r.i32(0).i32(0).out << QByteArray() << int(K::Damaged);
        }
        // Names that climb out of the bases directory, name no file, or name files the restore
        // never writes all count as damage.
        QTest::newRow("name with ..\\")
            << good(2).entry("..\\..\\evil.txt", "x").i32(0).out << QByteArray() << int(K::Damaged);
        QTest::newRow("folder only") << good(2).entry("c:\\windows\\", "x").i32(0).out << QByteArray()
                                     << int(K::Damaged);
        QTest::newRow("root only") << good(2).entry("/", "x").i32(0).out << QByteArray() << int(K::Damaged);
        QTest::newRow("lock file") << good(2).entry("c:\\b\\prefs_con.1234", "x").i32(0).out << QByteArray()
                                   << int(K::Damaged);
        QTest::newRow("table lock") << good(2).entry("/b/lock.model", "x").i32(0).out << QByteArray()
                                    << int(K::Damaged);
        QTest::newRow("journal") << good(2).entry("/b/velora.db-journal", "x").i32(0).out << QByteArray()
                                 << int(K::Damaged);
        // A name length of 5000 is over what the reader accepts.
        QTest::newRow("name over the limit")
            << Raw().header(1).i32(5000).out + QByteArray(5000, 'a') << QByteArray() << int(K::Damaged);
        // KEEP.lbs in another folder has the same restored name as keep.lbs once lower-cased.
        QTest::newRow("the same name twice")
            << good(2).entry("d:\\x\\KEEP.lbs", "y").i32(0).out << QByteArray() << int(K::Damaged);
        // The header promises 3 files, but only one entry follows before the end.
        QTest::newRow("fewer files than the header") << good(3).i32(0).out << QByteArray() << int(K::Damaged);
        {
            Raw r = good(2);
            // Three raw bytes and the end of the segment, then "NEXT:DISK001" sending the reader
            // to a first volume that does not exist here.
            r.str("c:\\b\\split.lbs").i32(0).mark().i32(-3);
            r.out += "abc";
            r.i32(0).str("NEXT:DISK001");
            QTest::newRow("missing volume") << r.out << QByteArray() << int(K::Damaged);
            // The chain now asks for volume 002, while the file beside it is hostile.001, holding
            // a bare mark and zeros.
            QTest::newRow("volume out of order")
                << Raw(r).out.chopped(1) + "2" << QByteArray("EC2\0\0\0\0\0\0\0\0\0", 12) << int(K::Damaged);
        }
        // velora.db for SQLite and sales.copy for PostgreSQL in one archive, each entry otherwise
        // well formed.
        QTest::newRow("tables of the other backend") << good(3)
                                                            .entry("c:\\b\\velora.db", QByteArray("x"))
                                                            .entry("c:\\b\\sales.copy", "1\t2\n")
                                                            .i32(0)
                                                            .out
                                                     << QByteArray() << int(K::Damaged);
        // Only keep.lbs, with no database at all.
        QTest::newRow("no database") << good(1).i32(0).out << QByteArray() << int(K::Damaged);
        {
            // A whole database, written by a newer program.
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("newer.db"));
            {
                // Builds a minimal SQLite file whose velora_schema version is one above the latest
                // this program knows.
                QSqlDatabase db =
                    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("newer"));
                db.setDatabaseName(path);
                QVERIFY(db.open());
                QSqlQuery q(db);
                QVERIFY(q.exec(QStringLiteral("create table velora_schema (version integer not null)")));
                QVERIFY(q.exec(QStringLiteral("insert into velora_schema values (%1)")
                                   .arg(store::Schema::latestVersion() + 1)));
            }
            // Removed only after the scope has destroyed the QSqlDatabase handle, since Qt warns
            // when a connection still in use is removed.
            QSqlDatabase::removeDatabase(QStringLiteral("newer"));
            QTest::newRow("database of a newer program")
                << good(2).entry("c:\\b\\velora.db", readAll(path)).i32(0).out << QByteArray()
                << int(K::Damaged);
        }
        // The SQLite header string followed by filler, 4096 bytes in all, is not a readable
        // database.
        QTest::newRow("damaged database file")
            << good(2)
                   .entry("c:\\b\\velora.db", QByteArray("SQLite format 3\0", 16) + QByteArray(4080, 'x'))
                   .i32(0)
                   .out
            << QByteArray() << int(K::Damaged);
    }
    void hostileArchivesChangeNothing() {
        if (vt::currentBackend() != QLatin1String("sqlite")) QSKIP("the reader is the same on both backends");
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, volume1);
        QFETCH(int, kind);
        // Always SQLite here; the PostgreSQL row is skipped above.
        vt::TestBases bases(QStringLiteral("sqlite"));
        QStringList rows;
        {
            auto db = bases.open();
            db->insert(QStringLiteral("Art"), {{QStringLiteral("IDart"), 1},
                                               {QStringLiteral("Artikul"), QStringLiteral("Телефони")}});
            rows = vt::typedSnapshot(*db);
        }
        // The file that the good entry would replace; it must keep its old content.
        QVERIFY(writeFile(QDir(bases.basesDir()).filePath(QStringLiteral("keep.lbs")), "old layout"));
        QTemporaryDir out;
        const QString file = out.filePath(QStringLiteral("hostile.inv"));
        QVERIFY(writeFile(file, bytes));
        // Only the "volume out of order" row supplies a second volume, placed beside the archive
        // as hostile.001.
        if (!volume1.isEmpty()) QVERIFY(writeFile(out.filePath(QStringLiteral("hostile.001")), volume1));
        // Both folders are snapshotted, so a partly restored file or a stray temporary in either
        // one fails the test.
        const QStringList basesBefore = snapshot(bases.basesDir());
        const QStringList outBefore = snapshot(out.path());

        try {
            archive::restoreBases(bases.spec(), file);
            QFAIL("the archive was restored");
        } catch (const archive::Error& e) {
            // The error kind must match the row's, and a reason must be given.
            QVERIFY2(int(e.kind()) == kind, qPrintable(e.reason()));
            QVERIFY(!e.reason().isEmpty());
        }
        QCOMPARE(snapshot(bases.basesDir()), basesBefore);
        QCOMPARE(snapshot(out.path()), outBefore);
        // Checks that no evil.txt appeared one or two levels above the bases directory.
        for (const QString& up : {QStringLiteral(".."), QStringLiteral("../..")})
            QVERIFY(!QFileInfo::exists(QDir(bases.basesDir()).filePath(up + QStringLiteral("/evil.txt"))));
        auto db = bases.open();
        // The single inserted Art row must still be all the table holds.
        QCOMPARE(vt::typedSnapshot(*db), rows);
    }

    // An archive from another machine: whatever folder it names, every file comes into this
    // bases directory.
    void otherMachinesPathsComeIntoTheBases() {
        if (vt::currentBackend() != QLatin1String("sqlite")) QSKIP("the files are the same on both backends");
        vt::TestBases source(QStringLiteral("sqlite"));
        vt::TestBases target(QStringLiteral("sqlite"));
        // The temporary Database returned by open() is destroyed at the end of this statement,
        // before the file is copied.
        source.open()->insert(
            QStringLiteral("Art"),
            {{QStringLiteral("IDart"), 7}, {QStringLiteral("Artikul"), QStringLiteral("Таблети")}});
        QTemporaryDir out;
        const QString file = out.filePath(QStringLiteral("a.inv"));
        // The names as another machine's absolute paths.
        QTemporaryDir elsewhere;
        const QString db = elsewhere.filePath(QStringLiteral("velora.db"));
        // The SQLite file is archived under a foreign path, stored as an upper-case Windows name.
        QVERIFY(QFile::copy(store::Database::sqliteFile(source.basesDir()), db));
        const QString outside = elsewhere.filePath(QStringLiteral("outside.lbs"));
        QVERIFY(writeFile(outside, "layout"));
        archive::write(file, {{db, QStringLiteral("C:\\Program Files\\Velora\\Bases\\VELORA.DB")},
                              {outside, elsewhere.filePath(QStringLiteral("outside.lbs"))}});
        // Removed so that a file reappearing there would show the restore wrote outside the bases.
        QFile::remove(outside);
        ARCHIVE_STEP(archive::restoreBases(target.spec(), file));
        QCOMPARE(readAll(QDir(target.basesDir()).filePath(QStringLiteral("outside.lbs"))),
                 QByteArray("layout"));
        QVERIFY(!QFile::exists(outside));
        // The row inserted in source is read from target, so the database came in under its
        // restored name.
        QCOMPARE(
            target.open()->scalar(QStringLiteral("select {Artikul} from {Art} where {IDart} = 7")).toString(),
            QStringLiteral("Таблети"));
    }

    // The files that stay out are told by their names alone: a bases directory inside a folder
    // called "Prefs" is archived whole.
    void exclusionLooksAtTheFileNameOnly() {
        if (vt::currentBackend() != QLatin1String("sqlite")) QSKIP("the files are the same on both backends");
        QTemporaryDir root;
        const QDir dir(root.filePath(QStringLiteral("Prefs/Paradox/Bases")));
        QVERIFY(dir.mkpath(QStringLiteral(".")));
        // Every kind of excluded name sits beside two files that must be kept, one of them hidden.
        for (const char* name : {"Template.rtf", ".hidden.lbs", "Prefs.DB", "PDOXUSRS.NET", "paradox.lck",
                                 "prefs_con.1", "lock.Model", "velora.db", "velora.db-journal"})
            QVERIFY(writeFile(dir.filePath(QString::fromLatin1(name)), "x"));
        QVERIFY(dir.mkpath(QStringLiteral("sub")));
        // Only the two kept files are listed, in name order ('.' sorts before 'T'), and without
        // the subfolder.
        QCOMPARE(archive::basesFiles(dir.path()),
                 (QStringList{dir.filePath(QStringLiteral(".hidden.lbs")),
                              dir.filePath(QStringLiteral("Template.rtf"))}));
    }

    // PostgreSQL refusing a table's rows: no table and no file has changed.
    void refusedLoadChangesNothing() {
        if (vt::currentBackend() != QLatin1String("postgresql")) QSKIP("the tables load on PostgreSQL only");
        vt::TestBases bases(vt::currentBackend());
        QStringList rows;
        {
            auto db = bases.open();
            db->insert(QStringLiteral("Art"), {{QStringLiteral("Artikul"), QStringLiteral("Телефони")}});
            rows = vt::typedSnapshot(*db);
        }
        QVERIFY(writeFile(QDir(bases.basesDir()).filePath(QStringLiteral("keep.lbs")), "old layout"));
        const QStringList files = snapshot(bases.basesDir());
        QTemporaryDir out;
        const QString file = out.filePath(QStringLiteral("a.inv"));
        // keep.lbs and a valid Art copy come first; the sales.copy line has fields PostgreSQL
        // cannot load, so the refusal comes after the earlier parts were read.
        QVERIFY(writeFile(file, Raw()
                                    .header(3)
                                    .entry("/b/keep.lbs", "new layout")
                                    .entry("/b/art.copy", "1\tТаблети\n")
                                    .entry("/b/sales.copy", "not\ta\tsale\n")
                                    .i32(0)
                                    .out));
        try {
            archive::restoreBases(bases.spec(), file);
            QFAIL("the archive was restored");
        } catch (const archive::Error& e) {
            // The refusal surfaces as a WriteFile error, and neither keep.lbs nor the tables may
            // have changed.
            QCOMPARE(e.kind(), archive::Error::Kind::WriteFile);
        }
        QCOMPARE(snapshot(bases.basesDir()), files);
        auto db = bases.open();
        QCOMPARE(vt::typedSnapshot(*db), rows);
    }

    // An archive saved into the bases directory itself, over an older one of the same name:
    // neither is read into it.
    void archiveInsideTheBasesDirectory() {
        if (vt::currentBackend() != QLatin1String("sqlite")) QSKIP("the files are the same on both backends");
        vt::TestBases bases(QStringLiteral("sqlite"));
        bases.open();
        const QString file = QDir(bases.basesDir()).filePath(QStringLiteral("2026-12-13.inv"));
        ARCHIVE_STEP(archive::archiveBases(bases.spec(), file));
        const qint64 first = QFileInfo(file).size();
        // The second run writes over the first at the same path; an equal size shows that the old
        // archive was not packed into the new one.
        ARCHIVE_STEP(archive::archiveBases(bases.spec(), file));
        QCOMPARE(QFileInfo(file).size(), first);
        archive::ArchiveInfo info;
        ARCHIVE_STEP(info = archive::read(file));
        // Only velora.db: the archive file itself is not among the entries.
        QCOMPARE(info.entries.size(), 1);
        QCOMPARE(info.entries.first().fileName, QStringLiteral("velora.db"));
    }

    void killedRestoreLeavesTheOldDatabase() {
        vt::TestBases bases(vt::currentBackend());
        const bool pg = bases.spec().backend == store::Backend::PostgreSQL;
        QVERIFY(makeDemo(bases));
        // keep.lbs is archived as "archived" and later set to "current", so its content shows
        // which state survived.
        QVERIFY(writeFile(QDir(bases.basesDir()).filePath(QStringLiteral("keep.lbs")), "archived"));
        QTemporaryDir out;
        const QString file = out.filePath(QStringLiteral("a.inv"));
        ARCHIVE_STEP(archive::archiveBases(bases.spec(), file));
        QStringList changed;
        {
            auto db = bases.open();
            db->remove(QStringLiteral("Sales"), store::Where::all());
            changed = vt::typedSnapshot(*db);
        }
        QVERIFY(writeFile(QDir(bases.basesDir()).filePath(QStringLiteral("keep.lbs")), "current"));

        // Killed while writing its temporaries (SQLite) or inside the load of the tables
        // (PostgreSQL).
        QProcess helper;
        helper.start(vt::helperPath(QStringLiteral("helper_archiverestore")),
                     bases.helperArgs() << file << QString::number(pg ? 85 : 60));
        QVERIFY(helper.waitForStarted());
        QByteArray said;
        // Output is gathered over several reads until "writing" appears, giving up after 60
        // seconds and showing what was printed.
        QTRY_VERIFY2_WITH_TIMEOUT((said += helper.readAllStandardOutput()).contains("writing"),
                                  said + helper.readAllStandardError(), 60000);
        // On SQLite the pause falls while the .restore-* temporaries exist, so at least one must
        // be there.
        if (!pg)
            QVERIFY(!QDir(bases.basesDir())
                         .entryList({QStringLiteral(".restore-*")}, QDir::Files | QDir::Hidden)
                         .isEmpty());
        helper.kill();
        QVERIFY(helper.waitForFinished(10000));
        if (pg) QTest::qWait(500); // the server notices the killed client

        {
            auto db = bases.open();
            // The database must be the changed one, with nothing of the archived state mixed in.
            QCOMPARE(vt::typedSnapshot(*db), changed);
            QVERIFY(finance::checkLedgers(*db).ok());
            // An insert shows the database is still writable after the kill.
            db->insert(QStringLiteral("Art"), {{QStringLiteral("IDart"), 99999},
                                               {QStringLiteral("Artikul"), QStringLiteral("след")}});
        }
        // keep.lbs must also have kept its current content.
        QCOMPARE(readAll(QDir(bases.basesDir()).filePath(QStringLiteral("keep.lbs"))), QByteArray("current"));

        // The next restore clears what the killed one left and completes.
        ARCHIVE_STEP(archive::restoreBases(bases.spec(), file));
        QVERIFY(QDir(bases.basesDir())
                    .entryList({QStringLiteral(".restore-*")}, QDir::Files | QDir::Hidden)
                    .isEmpty());
        QCOMPARE(readAll(QDir(bases.basesDir()).filePath(QStringLiteral("keep.lbs"))),
                 QByteArray("archived"));
        auto db = bases.open();
        // The removed sales are back, so there are more typed lines than in the changed state.
        QVERIFY(vt::typedSnapshot(*db).size() > changed.size());
    }
};

VELORA_TEST_MAIN(TestArchiveRestore)
#include "tst_archiverestore.moc"
