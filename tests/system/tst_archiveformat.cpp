// The ".inv" layout: a small fixed directory archived byte for byte as the file an independent
// encoder made from the layout (data/make_small_inv.py), DOS dates, and volumes.
#include "core/cp1251.h"
#include "support/testenv.h"
#include "system/invarchive.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

constexpr int kBlock = archive::kBlockSize;

// The same contents data/make_small_inv.py writes.
QByteArray noise(int count, quint32 seed) {
    QByteArray out;
    quint32 x = seed;
    for (int i = 0; i < count; ++i) {
        // A 31-bit linear congruential step; bits 16 to 23 of each state become the next byte, so
        // the same seed always gives the same bytes.
        x = (x * 1103515245u + 12345u) & 0x7fffffffu;
        out.append(char((x >> 16) & 0xff));
    }
    return out;
}

// Numbered cp1251 lines are repeated until long enough and then cut to exactly count bytes, which
// gives compressible text with Cyrillic bytes.
QByteArray text(int count) {
    QByteArray out;
    for (int n = 0; out.size() < count; ++n)
        out += core::cp1251::encode(
            QStringLiteral("Ред %1: етикет, цена и код\r\n").arg(n, 5, 10, QLatin1Char('0')));
    return out.left(count);
}

// The modification time is set to when so that the archive entry carries a known DOS date; an
// empty path means the write failed.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& data,
                  const QDateTime& when) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.flush()) return {};
    f.setFileTime(when, QFileDevice::FileModificationTime);
    return path;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct ReadBack {
    archive::ArchiveInfo info;
    QList<QByteArray> data;
};

// Each entry's open appends a fresh buffer and its data goes to the last one, so r.data lines up
// with the entries in archive order.
ReadBack readBack(const QString& path) {
    ReadBack r;
    archive::EntrySink sink;
    sink.open = [&](const archive::EntryInfo&) { r.data << QByteArray(); };
    sink.data = [&](const char* d, int n) { r.data.last().append(d, n); };
    r.info = archive::read(path, sink);
    return r;
}

} // namespace

class TestArchiveFormat : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void smallDirectoryByteForByte() {
        QTemporaryDir dir;
        // The three files cover an empty entry, a text of one full block plus 1000 bytes, and
        // noise of one full block plus 10 bytes, all under Windows-style stored names.
        const QList<std::tuple<QString, QByteArray, QDateTime>> fixture = {
            {QStringLiteral("C:\\Velora\\Bases\\Empty.txt"), QByteArray(),
             QDateTime({2026, 3, 1}, {10, 20, 30})},
            {QStringLiteral("C:\\Velora\\Bases\\Шаблон.RTF"), text(kBlock + 1000),
             QDateTime({2025, 12, 31}, {23, 59, 58})},
            {QStringLiteral("C:\\Velora\\Bases\\noise.bin"), noise(kBlock + 10, 7),
             QDateTime({2026, 1, 1}, {0, 0, 0})},
        };
        QList<archive::SourceFile> files;
        int n = 0;
        for (const auto& [stored, data, when] : fixture) {
            // On disk the files are only f0, f1 and f2, so the archive must take its names from
            // the stored paths.
            const QString path = writeFile(dir, QStringLiteral("f%1").arg(n++), data, when);
            QVERIFY(!path.isEmpty());
            files << archive::SourceFile{path, stored};
        }
        archive::WriteOptions options;
        // With a fixed list date, the archive's bytes do not depend on when the test runs.
        options.listDate = QDateTime({2026, 2, 1}, {8, 0, 0});
        QList<int> percents;
        options.progress = [&](int p) { percents << p; };
        const QString target = dir.filePath(QStringLiteral("small.inv"));
        const archive::WriteResult result = archive::write(target, files, options);

        const QByteArray expected = readAll(QFINDTESTDATA("data/small.inv"));
        QVERIFY(!expected.isEmpty());
        QCOMPARE(readAll(target), expected);
        QCOMPARE(result.volumes, QStringList{target});

        // The list, the text's two compressed blocks, the raw noise block and its short tail:
        // every block's progress, ending at 100.
        QCOMPARE(percents.size(), 5);
        QVERIFY(std::is_sorted(percents.begin(), percents.end()));
        QCOMPARE(percents.last(), 100);
        // The compression figure counts marks, chunk lengths and data only.
        const qint64 listBytes = result.total - (2 * kBlock + 1010);
        QVERIFY(listBytes > 0);
        // The raw noise block alone stores kBlock bytes, and each of the four chunks adds its own
        // 4-byte length.
        QVERIFY(result.compressed > kBlock + 4 * 4);
        // The ratio is the saved share in whole percent; compressed * 100 / total is divided as
        // integers before the subtraction.
        QCOMPARE(result.ratio(), int(100 - result.compressed * 100 / result.total));

        // Read back: names as archived (lower-case), dates, sizes and every byte.
        const ReadBack back = readBack(target);
        QCOMPARE(back.info.title, QStringLiteral("DataBases"));
        QCOMPARE(back.info.entries.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const auto& [stored, data, when] = fixture[i];
            QCOMPARE(back.info.entries[i].storedName, stored.toLower());
            QCOMPARE(back.info.entries[i].fileName, archive::restoredName(stored).toLower());
            // The fixture's seconds are all even, so the DOS date, which keeps two-second steps,
            // brings each one back exactly.
            QCOMPARE(archive::fromDosDateTime(back.info.entries[i].dosDate), when);
            QCOMPARE(back.data[i], data);
        }
        // The list text keeps the letter case and ends each name with a tab.
        QVERIFY(back.info.listText.startsWith(QStringLiteral("C:\\Velora\\Bases\\Empty.txt\t")));
        QVERIFY(back.info.listText.contains(QStringLiteral("Шаблон.RTF\t")));
    }

    void dosDates_data() {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<qint32>("dos");
        QTest::addColumn<QDateTime>("readBack");
        // Packs the fields as the tested layout does: years since 1980 from bit 25, month from bit
        // 21, day from 16, hour from 11, minute from 5, and halved seconds in the low bits.
        const auto dos = [](int y, int mo, int d, int h, int mi, int s) {
            return qint32(quint32(y - 1980) << 25 | quint32(mo) << 21 | quint32(d) << 16 | quint32(h) << 11 |
                          quint32(mi) << 5 | quint32(s / 2));
        };
        // 59 seconds halve to 29 and read back as 58.
        QTest::newRow("last second of a year")
            << QDateTime({2025, 12, 31}, {23, 59, 59}) << dos(2025, 12, 31, 23, 59, 58)
            << QDateTime({2025, 12, 31}, {23, 59, 58});
        QTest::newRow("new year") << QDateTime({2026, 1, 1}, {0, 0, 0}) << dos(2026, 1, 1, 0, 0, 0)
                                  << QDateTime({2026, 1, 1}, {0, 0, 0});
        QTest::newRow("end of January")
            << QDateTime({2026, 1, 31}, {23, 59, 58}) << dos(2026, 1, 31, 23, 59, 58)
            << QDateTime({2026, 1, 31}, {23, 59, 58});
        // The single second is lost the same way: 1 / 2 = 0.
        QTest::newRow("first of February") << QDateTime({2026, 2, 1}, {0, 0, 1}) << dos(2026, 2, 1, 0, 0, 0)
                                           << QDateTime({2026, 2, 1}, {0, 0, 0});
        QTest::newRow("leap day") << QDateTime({2028, 2, 29}, {12, 30, 10}) << dos(2028, 2, 29, 12, 30, 10)
                                  << QDateTime({2028, 2, 29}, {12, 30, 10});
        // A date before 1980 cannot be held and is stored as the first moment of 1980.
        QTest::newRow("before 1980") << QDateTime({1975, 6, 1}, {9, 0, 0}) << dos(1980, 1, 1, 0, 0, 0)
                                     << QDateTime({1980, 1, 1}, {0, 0, 0});
    }
    void dosDates() {
        QFETCH(QDateTime, when);
        QFETCH(qint32, dos);
        QFETCH(QDateTime, readBack);
        QCOMPARE(archive::toDosDateTime(when), dos);
        QCOMPARE(archive::fromDosDateTime(dos), readBack);

        // The same through a file: the entry carries the file's date.
        QTemporaryDir dir;
        // The same date must also survive the file's modification time and the writer reading it
        // from there.
        const QString path = writeFile(dir, QStringLiteral("dated.txt"), "x", when);
        const QString target = dir.filePath(QStringLiteral("a.inv"));
        archive::write(target, {{path, QStringLiteral("/bases/dated.txt")}});
        QCOMPARE(archive::read(target).entries.value(0).dosDate, dos);
    }

    void impossibleDosDateIsNoDate() {
        QVERIFY(!archive::fromDosDateTime(qint32(0x00000000)).isValid()); // month 0, day 0
        // A year field of 45 means 2025, and month 13 does not exist, so this word must also read
        // as no date.
        QVERIFY(!archive::fromDosDateTime(qint32((45u << 25) | (13u << 21) | (1u << 16))).isValid());
    }

    void volumesSplitWhereTheLayoutSays() {
        QTemporaryDir dir;
        // Incompressible: every block is a raw chunk of 16388 bytes.
        QByteArray data(3'000'000, Qt::Uninitialized);
        QRandomGenerator gen(42);
        // fillRange counts quint32 values, hence data.size() / 4; 3,000,000 divides by 4, so every
        // byte is filled.
        gen.fillRange(reinterpret_cast<quint32*>(data.data()), data.size() / 4);
        const QString path =
            writeFile(dir, QStringLiteral("big.db"), data, QDateTime({2026, 5, 5}, {5, 5, 4}));
        const QString small =
            writeFile(dir, QStringLiteral("small.lbs"), "layout", QDateTime({2026, 5, 5}, {5, 5, 4}));
        const QString target = dir.filePath(QStringLiteral("2026-05-05.inv"));
        QList<int> asked;
        archive::WriteOptions options;
        options.volumeSize = archive::kVolumeSize;
        // Called before each new volume with its number, starting at 1; returning true lets the
        // write go on.
        options.nextVolume = [&](int v) {
            asked << v;
            return true;
        };
        const archive::WriteResult result = archive::write(
            target, {{path, QStringLiteral("/b/big.db")}, {small, QStringLiteral("/b/small.lbs")}}, options);
        // Two questions mean three volumes for this data at this volume size.
        QCOMPARE(asked, (QList<int>{1, 2}));
        // Later volumes keep the base name and take the extensions .001 and .002 in place of .inv.
        const QStringList expectedVolumes{target, dir.filePath(QStringLiteral("2026-05-05.001")),
                                          dir.filePath(QStringLiteral("2026-05-05.002"))};
        QCOMPARE(result.volumes, expectedVolumes);

        // Each volume but the last ends in a segment's 0 and "NEXT:DISKnnn"; the chunk before
        // them began below the limit less the reserve, and the file stays within the limit.
        for (int v = 0; v < 2; ++v) {
            const QByteArray bytes = readAll(expectedVolumes[v]);
            QVERIFY(bytes.size() <= archive::kVolumeSize);
            const QByteArray mark =
                QByteArray("NEXT:DISK") + QByteArray::number(v + 1).rightJustified(3, '0');
            // The 4-byte 0 ends the segment; 0x0c is 12, the length of "NEXT:DISK" plus three
            // digits, stored before the mark as a length-prefixed string.
            QVERIFY(bytes.endsWith(QByteArray(4, '\0') + QByteArray("\x0c\0\0\0", 4) + mark));
            const qint64 lastChunkEnd = bytes.size() - 4 - 4 - mark.size();
            const qint64 lastChunkStart = lastChunkEnd - (4 + kBlock);
            // A raw chunk's length is stored negated, so -kBlock shows that the last chunk was a
            // full raw block.
            QCOMPARE(qFromLittleEndian<qint32>(bytes.constData() + lastChunkStart), -kBlock);
            // A chunk may only start below the limit less the reserve; it may run into the reserve
            // but not past the limit.
            QVERIFY(lastChunkStart < archive::kVolumeSize - archive::kVolumeReserve);
            QVERIFY(lastChunkEnd >= archive::kVolumeSize - archive::kVolumeReserve);
            // The next volume goes on with a segment of its own, no header.
            if (v == 0) QVERIFY(readAll(expectedVolumes[1]).startsWith(QByteArray("EC2\0", 4)));
        }

        const ReadBack back = readBack(target);
        QCOMPARE(back.info.volumes, 3);
        // Read back through the volume chain, both the big file and the small one come out whole.
        QCOMPARE(back.data.value(0), data);
        QCOMPARE(back.data.value(1), QByteArray("layout"));

        // Stopped at the second question: no volume stays behind.
        QFile::remove(target);
        for (const QString& v : expectedVolumes)
            QFile::remove(v);
        // The first question (v = 1) is answered yes and the second (v = 2) no, so the write stops
        // partway.
        options.nextVolume = [](int v) { return v < 2; };
        try {
            archive::write(target, {{path, QStringLiteral("/b/big.db")}}, options);
            QFAIL("the archiving went on after Cancel");
        } catch (const archive::Error& e) {
            QCOMPARE(e.kind(), archive::Error::Kind::Cancelled);
        }
        // Volumes written before the Cancel are removed along with the main file.
        for (const QString& v : expectedVolumes)
            QVERIFY2(!QFile::exists(v), qPrintable(v));
    }

    void failedArchivingLeavesNothing() {
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("a.txt"), "abc", QDateTime::currentDateTime());
        const QString target = dir.filePath(QStringLiteral("x.inv"));
        // A file gone between the listing and the reading.
        try {
            // The readable file comes first, so part of the archive may already be written when
            // the second file fails.
            archive::write(target, {{path, QStringLiteral("/b/a.txt")},
                                    {dir.filePath(QStringLiteral("gone")), QStringLiteral("/b/gone")}});
            QFAIL("a missing file was archived");
        } catch (const archive::Error& e) {
            QCOMPARE(e.kind(), archive::Error::Kind::ReadFile);
            QCOMPARE(e.component(), QStringLiteral("Cannot read file"));
        }
        // The failed write leaves no partial archive behind.
        QVERIFY(!QFile::exists(target));
        // A name code page 1251 cannot hold.
        QVERIFY_THROWS_EXCEPTION(archive::Error,
                                 archive::write(target, {{path, QStringLiteral("/b/日本.txt")}}));
        QVERIFY(!QFile::exists(target));
        // A folder that cannot be written.
        QVERIFY_THROWS_EXCEPTION(archive::Error,
                                 archive::write(dir.filePath(QStringLiteral("no/such/dir/x.inv")),
                                                {{path, QStringLiteral("/b/a.txt")}}));
    }

    void namesThatMayNotBeRestored_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("restored");
        // restoredName keeps only the part after the last backslash, slash or drive colon.
        QTest::newRow("windows path") << "c:\\velora\\bases\\model.db" << false << "model.db";
        QTest::newRow("linux path") << "/home/a/bases/шаблон.rtf" << false << "шаблон.rtf";
        QTest::newRow("drive only") << "a:file.lbs" << false << "file.lbs";
        // The bare name is still given, but the climbing path itself is refused.
        QTest::newRow("climbs") << "..\\..\\evil.txt" << true << "evil.txt";
        QTest::newRow("climbs in the middle") << "c:\\bases\\..\\evil.txt" << true << "evil.txt";
        QTest::newRow("folder only") << "c:\\bases\\" << true << "";
        QTest::newRow("dot dot") << "bases/.." << true << "..";
        QTest::newRow("dot") << "bases/." << true << ".";
        QTest::newRow("control") << QStringLiteral("bases/a\nb") << true << QStringLiteral("a\nb");
        QTest::newRow("reserved") << "bases/a?b" << true << "a?b";
        // Lock, control, journal and settings files are refused by their file names.
        QTest::newRow("presence file") << "c:\\b\\prefs_con.1234" << true << "prefs_con.1234";
        QTest::newRow("paradox control") << "c:\\b\\PDOXUSRS.NET" << true << "PDOXUSRS.NET";
        QTest::newRow("table lock") << "/b/lock.model" << true << "lock.model";
        QTest::newRow("journal") << "/b/velora.db-journal" << true << "velora.db-journal";
        QTest::newRow("settings") << "/b/Velora.conf" << true << "Velora.conf";
        // "prefs" in a folder name does not make the file refused.
        QTest::newRow("prefs in the folder only") << "c:\\prefs\\bases\\art.db" << false << "art.db";
    }
    void namesThatMayNotBeRestored() {
        QFETCH(QString, stored);
        QFETCH(bool, refused);
        QFETCH(QString, restored);
        QCOMPARE(archive::restoredName(stored), restored);
        // A non-empty refusedName result means the name is refused.
        QCOMPARE(!archive::refusedName(stored).isEmpty(), refused);
    }
};

VELORA_TEST_MAIN(TestArchiveFormat)
#include "tst_archiveformat.moc"
