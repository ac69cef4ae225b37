/*
 * Reads and writes the archive format. A header holds a title, a 32-bit total byte count and a
 * file count. Each entry follows as a name, a DOS date and segments of blocks, each block deflated
 * on its own or stored raw. Writing puts the file list first as its own entry, then every file,
 * and VolumeWriter starts a numbered volume file when a size limit nears. Reading joins the
 * volumes through VolumeReader and checks every length, name and zlib stream with Inflater. It
 * passes each entry to EntrySink's open, data and close callbacks in that order. The file also
 * holds DOS date conversion, volume naming, name vetting and the error texts.
 */
#include "system/invarchive.h"

#include "core/cp1251.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QtEndian>

#include <cstring>
#include <limits>
#include <memory>
#include <zlib.h>

namespace archive {

namespace {

// One MiB: the buffer is written out each time it reaches this size.
constexpr int kWriteBuffer = 1 << 20;
// The file list is read into memory: far more than any bases directory's list needs.
constexpr qint64 kMaxListBytes = 64ll << 20;

// For example, done 3 of total 8 gives 37. A total of 0 gives 100, and the result never exceeds
// 100.
int percentOf(qint64 done, qint64 total) {
    if (total <= 0) return 100;
    return int(std::min<qint64>(100, done * 100 / total));
}

// ------------------------------------------------------------------ writing

// The archive's files as one stream of bytes: buffered, with the position in the current volume.
class VolumeWriter {
public:
    explicit VolumeWriter(const QString& path) : base_(path) { start(path); }
    ~VolumeWriter() { file_.close(); }

    // The position counts bytes still in the buffer, so the volume-split test sees the volume's
    // size as it will be on disk.
    void put(const char* data, qint64 size) {
        buffer_.append(data, size);
        position_ += size;
        if (buffer_.size() >= kWriteBuffer) flush();
    }
    // Every integer of the format is four bytes, little-endian, signed.
    void putInt(qint32 value) {
        char b[4];
        qToLittleEndian(value, b);
        put(b, 4);
    }
    // A string is its length as a 32-bit integer, then its bytes without a terminator.
    void putString(const QByteArray& bytes) {
        putInt(qint32(bytes.size()));
        put(bytes.constData(), bytes.size());
    }
    qint64 position() const { return position_; }
    const QStringList& paths() const { return paths_; }

    // Flushes and closes the current file, then opens base's numbered path with the position reset
    // to 0.
    void nextVolume(int volume) {
        finish();
        start(volumePath(base_, volume));
    }
    // Both the buffer and QFile's own buffer are pushed out, and any earlier file error surfaces
    // here.
    void finish() {
        flush();
        if (!file_.flush() || file_.error() != QFileDevice::NoError)
            throw Error(Error::Kind::WriteArchive, file_.fileName());
        file_.close();
    }

private:
    // The path is listed before opening, so write's cleanup also sees a volume whose open failed.
    void start(const QString& path) {
        file_.close();
        file_.setFileName(path);
        paths_ << path;
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw Error(Error::Kind::WriteArchive, path + QStringLiteral(": ") + file_.errorString());
        position_ = 0;
    }
    void flush() {
        if (buffer_.isEmpty()) return;
        if (file_.write(buffer_) != buffer_.size())
            throw Error(Error::Kind::WriteArchive,
                        file_.fileName() + QStringLiteral(": ") + file_.errorString());
        buffer_.clear();
    }

    QString base_;
    QFile file_;
    QByteArray buffer_;
    qint64 position_ = 0;
    QStringList paths_;
};

// One deflate stream, reset for every block.
class Deflater {
public:
    // Level 1 (fastest), a 15-bit window with the zlib wrapper, and memory level 8.
    Deflater() {
        if (deflateInit2(&z_, 1, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw Error(Error::Kind::Compression, QStringLiteral("deflateInit2"));
    }
    ~Deflater() { deflateEnd(&z_); }
    // The compressed length, or -1 when the stream does not end within the buffer.
    int compress(const char* in, int size, char* out) {
        if (deflateReset(&z_) != Z_OK) throw Error(Error::Kind::Compression, QStringLiteral("deflateReset"));
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
        z_.avail_in = uInt(size);
        z_.next_out = reinterpret_cast<Bytef*>(out);
        z_.avail_out = kBlockSize;
        const int rc = deflate(&z_, Z_FINISH);
        if (rc == Z_STREAM_END) return kBlockSize - int(z_.avail_out);
        if (rc == Z_OK || rc == Z_BUF_ERROR) return -1;
        throw Error(Error::Kind::Compression, QStringLiteral("deflate %1").arg(rc));
    }

private:
    z_stream z_{};
};

// Reads up to a whole block (a short count only at the end of the file).
qint64 readBlock(QFile& file, char* into) {
    qint64 got = 0;
    while (got < kBlockSize) {
        const qint64 n = file.read(into + got, kBlockSize - got);
        if (n < 0)
            throw Error(Error::Kind::ReadFile, file.fileName() + QStringLiteral(": ") + file.errorString());
        if (n == 0) break;
        got += n;
    }
    return got;
}

// ------------------------------------------------------------------ reading

// The archive and its volumes as one stream of bytes.
class VolumeReader {
public:
    // Only the base file is opened here; it counts as volume 0.
    explicit VolumeReader(const QString& path) : base_(path) {
        file_.setFileName(path);
        if (!file_.open(QIODevice::ReadOnly))
            throw Error(Error::Kind::ReadArchive, path + QStringLiteral(": ") + file_.errorString());
    }

    // Exactly `size` bytes; the archive ending first is `ends` (the header's kind, or Damaged).
    void get(char* into, qint64 size, Error::Kind ends = Error::Kind::Damaged) {
        qint64 got = 0;
        while (got < size) {
            const qint64 n = file_.read(into + got, size - got);
            if (n < 0)
                throw Error(Error::Kind::ReadArchive,
                            file_.fileName() + QStringLiteral(": ") + file_.errorString());
            if (n == 0)
                throw Error(ends, QStringLiteral("Архивът свършва преждевременно (%1, байт %2).")
                                      .arg(QFileInfo(file_.fileName()).fileName())
                                      .arg(file_.pos()));
            got += n;
        }
    }
    qint32 getInt(Error::Kind ends = Error::Kind::Damaged) {
        char b[4];
        get(b, 4, ends);
        return qFromLittleEndian<qint32>(b);
    }
    // A string's bytes, its length within 0..limit.
    QByteArray getString(qint32 length, qint64 limit, Error::Kind ends = Error::Kind::Damaged) {
        if (length < 0 || length > limit)
            throw Error(
                ends,
                QStringLiteral("Невалидна дължина на текст: %1 (байт %2).").arg(length).arg(file_.pos() - 4));
        QByteArray bytes(length, Qt::Uninitialized);
        get(bytes.data(), length, ends);
        return bytes;
    }

    // Volumes must follow in sequence: after volume 1, a mark for 3 is refused, as is any number
    // above kMaxVolumes.
    void openVolume(int volume) {
        if (volume != volume_ + 1 || volume > kMaxVolumes)
            throw Error(Error::Kind::Damaged,
                        QStringLiteral("Неочакван номер на том: %1 след %2.").arg(volume).arg(volume_));
        const QString path = volumePath(base_, volume);
        file_.close();
        file_.setFileName(path);
        if (!file_.open(QIODevice::ReadOnly))
            throw Error(Error::Kind::Damaged,
                        QStringLiteral("Липсва том %1 на архива: %2").arg(volume).arg(path));
        volume_ = volume;
    }
    // Counts the base file as well as the numbered volumes.
    int volumes() const { return volume_ + 1; }

private:
    QString base_;
    QFile file_;
    int volume_ = 0;
};

class Inflater {
public:
    Inflater() {
        if (inflateInit2(&z_, 15) != Z_OK)
            throw Error(Error::Kind::Compression, QStringLiteral("inflateInit2"));
    }
    ~Inflater() { inflateEnd(&z_); }
    // The block a chunk holds: a whole zlib stream that ends exactly at the chunk's end and
    // inflates to at most one block.
    int inflateChunk(const char* in, int size, char* out) {
        if (inflateReset(&z_) != Z_OK) throw Error(Error::Kind::Compression, QStringLiteral("inflateReset"));
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
        z_.avail_in = uInt(size);
        z_.next_out = reinterpret_cast<Bytef*>(out);
        z_.avail_out = kBlockSize;
        const int rc = inflate(&z_, Z_FINISH);
        if (rc == Z_STREAM_END) {
            if (z_.avail_in != 0)
                throw Error(Error::Kind::Damaged, QStringLiteral("Излишни байтове след компресиран блок."));
            return kBlockSize - int(z_.avail_out);
        }
        if ((rc == Z_BUF_ERROR || rc == Z_OK) && z_.avail_out == 0)
            throw Error(Error::Kind::Damaged,
                        QStringLiteral("Компресиран блок се разгъва над %1 байта.").arg(kBlockSize));
        throw Error(Error::Kind::Damaged, QStringLiteral("Повреден компресиран блок (zlib %1).").arg(rc));
    }

private:
    z_stream z_{};
};

bool isVolumeMark(const QByteArray& name) {
    return name.startsWith(kVolumeMark);
}

// Takes the one to three characters after the mark as a decimal number. The mark followed by "002"
// gives 2; nothing, "0123" or "12a" after it gives -1.
int volumeNumber(const QByteArray& name) {
    const QByteArray digits = name.mid(int(qstrlen(kVolumeMark)));
    if (digits.isEmpty() || digits.size() > 3) return -1;
    for (char c : digits)
        if (c < '0' || c > '9') return -1;
    return digits.toInt();
}

} // namespace

// ------------------------------------------------------------------ dates, names, errors

qint32 toDosDateTime(const QDateTime& local) {
    // High word: years since 1980 in 7 bits, month in 4, day in 5. Low word: hour in 5 bits,
    // minute in 6, seconds halved in 5. For example, 10:30:44 gives 10<<11 | 30<<5 | 22 = 21462,
    // and odd seconds lose one. An invalid time or a year before 1980 gives the earliest value; a
    // year after 2107 gives the latest.
    QDateTime t = local.toLocalTime();
    const QDate date = t.date();
    if (!t.isValid() || date.year() < 1980) return qint32((0 << 25) | (1 << 21) | (1 << 16));
    if (date.year() > 2107)
        return qint32((127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u);
    const QTime time = t.time();
    const quint32 d = quint32(date.year() - 1980) << 9 | quint32(date.month()) << 5 | quint32(date.day());
    const quint32 h = quint32(time.hour()) << 11 | quint32(time.minute()) << 5 | quint32(time.second() / 2);
    return qint32(d << 16 | h);
}

// Unpacks the same fields. A field out of range, such as month 0 or minute 60, gives an invalid
// QDateTime; for example, a low word of 21462 gives 10:30:44.
QDateTime fromDosDateTime(qint32 dos) {
    const quint32 v = quint32(dos);
    const quint32 d = v >> 16, h = v & 0xFFFF;
    const QDate date(int(d >> 9) + 1980, int((d >> 5) & 15), int(d & 31));
    const QTime time(int(h >> 11), int((h >> 5) & 63), int(h & 31) * 2);
    if (!date.isValid() || !time.isValid()) return {};
    return QDateTime(date, time);
}

// "/b/x.arc" with volume 2 gives "/b/x.002", and "/b/x" gives "/b/x.002" too. For a name like
// ".arc", whose suffix is the whole name, nothing is chopped, giving ".arc.002".
QString volumePath(const QString& archivePath, int volume) {
    const QFileInfo info(archivePath);
    const QString number = QStringLiteral("%1").arg(volume, 3, 10, QLatin1Char('0'));
    const QString suffix = info.suffix();
    QString path = archivePath;
    if (!suffix.isEmpty() && !info.fileName().startsWith(QLatin1Char('.') + suffix))
        path.chop(suffix.size() + 1);
    return path + QLatin1Char('.') + number;
}

// what() carries the reason converted to std::string; reason() keeps the QString.
Error::Error(Kind kind, const QString& reason)
    : std::runtime_error(reason.toStdString()), kind_(kind), reason_(reason) {}

// ReadFile and WriteFile share one text; Damaged breaks out to the closing return.
QString Error::component() const {
    switch (kind_) {
    case Kind::ReadFile:
    case Kind::WriteFile:
        return QStringLiteral("Cannot read file");
    case Kind::WriteArchive:
        return QStringLiteral("Cannot write to archive");
    case Kind::Compression:
        return QStringLiteral("Compression error");
    case Kind::Cancelled:
        return QStringLiteral("Cancelled");
    case Kind::ReadArchive:
        return QStringLiteral("Cannot read archive");
    case Kind::InvalidType:
        return QStringLiteral("Invalid archive type");
    case Kind::InUse:
        return QStringLiteral("Database in use");
    case Kind::Damaged:
        break;
    }
    return QStringLiteral("Damaged archive");
}

// The percentage saved: total 1000 and compressed 250 give 75. Output larger than the input gives
// a negative value.
int WriteResult::ratio() const {
    if (total == 0) return 0;
    return int(100 - compressed * 100 / qint64(total));
}

// Keeps what follows the last backslash, slash or colon: "C:\B\Stocks.DB" gives "Stocks.DB". A
// name with no separator gives cut = -1 and comes back whole.
QString restoredName(const QString& storedName) {
    const qsizetype cut =
        std::max({storedName.lastIndexOf(QLatin1Char('\\')), storedName.lastIndexOf(QLatin1Char('/')),
                  storedName.lastIndexOf(QLatin1Char(':'))});
    return storedName.mid(cut + 1);
}

// Case-insensitive: the three words match anywhere in the name, the prefixes only at its start,
// the suffixes only at its end.
bool isSystemFile(const QString& fileName) {
    const QString lower = fileName.toLower();
    for (const char* word : {"prefs", "pdoxusrs", "paradox"})
        if (lower.contains(QLatin1String(word))) return true;
    for (const char* prefix : {"lock.", ".new-presence.", ".restore-"})
        if (lower.startsWith(QLatin1String(prefix))) return true;
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        if (lower.endsWith(QLatin1String(suffix))) return true;
    return false;
}

// Returns the reason for refusal, or an empty string when the name is accepted. A ".." part
// anywhere in the path is refused even when the last part is a plain name, as in "a/../x". The
// length limit counts UTF-8 bytes of the final name.
QString refusedName(const QString& storedName) {
    static const QRegularExpression separators(QStringLiteral("[\\\\/:]"));
    for (const QString& part : storedName.split(separators))
        if (part == QLatin1String(".."))
            return QStringLiteral("Името „%1“ излиза извън папката.").arg(storedName);
    const QString name = restoredName(storedName);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("Името „%1“ не назовава файл.").arg(storedName);
    if (name.toUtf8().size() > 255) return QStringLiteral("Името „%1“ е твърде дълго.").arg(storedName);
    for (QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || QStringLiteral("<>\"|?*").contains(c))
            return QStringLiteral("Името „%1“ съдържа непозволен знак.").arg(storedName);
    const QString lower = name.toLower();
    // A table's rows ("<table>.copy") go into the database, never into a file of the folder.
    const bool tableRows = lower.endsWith(QLatin1String(".copy"));
    // Settings files are refused even with a ".copy"-free name that isSystemFile would pass.
    const bool settings = lower.endsWith(QLatin1String(".conf")) || lower.endsWith(QLatin1String(".ini"));
    if (settings || (!tableRows && isSystemFile(name)))
        return QStringLiteral("Файлът „%1“ е заключващ или настроечен и не се възстановява.").arg(name);
    return {};
}

// ------------------------------------------------------------------ write

WriteResult write(const QString& archivePath, const QList<SourceFile>& files, const WriteOptions& options) {
    WriteResult result;
    std::unique_ptr<VolumeWriter> out;
    try {
        // The list: one line per file with its date and size.
        QByteArray list;
        QList<qint32> dates;
        qint64 total = 0;
        for (const SourceFile& f : files) {
            const QFileInfo info(f.path);
            if (!info.isFile() || !info.isReadable()) throw Error(Error::Kind::ReadFile, f.path);
            const qint32 dos = toDosDateTime(info.lastModified());
            dates << dos;
            bool complete = true;
            // complete turns false when a character of the path has no cp1251 form.
            list += core::cp1251::encode(f.storedPath, &complete);
            if (!complete)
                throw Error(Error::Kind::ReadFile,
                            QStringLiteral("Името не може да се запише в кодова таблица 1251: ") +
                                f.storedPath);
            list += '\t' + QByteArray::number(dos) + '=' + QByteArray::number(info.size()) + "\r\n";
            total += info.size();
        }
        // The list is itself written as an entry, so its bytes count toward the total, which the
        // header holds in 32 bits.
        total += list.size();
        if (total > std::numeric_limits<quint32>::max())
            throw Error(Error::Kind::WriteArchive,
                        QStringLiteral("Файловете са над 4 GB: форматът не ги побира."));
        result.total = quint32(total);

        // The header's count is the number of files; the list entry is not counted, and read
        // compares against its non-list entries.
        out = std::make_unique<VolumeWriter>(archivePath);
        out->putString(core::cp1251::encode(options.title));
        out->putInt(qint32(result.total));
        out->putInt(qint32(files.size()));

        Deflater deflater;
        QByteArray in(kBlockSize, Qt::Uninitialized), packed(kBlockSize, Qt::Uninitialized);
        qint64 done = 0;
        int volume = 0;
        // Begins each segment; the fourth byte is the mark's terminating zero.
        const auto segmentMark = [&] {
            out->put(kSegmentMark, 4); // the mark and its zero byte
            result.compressed += 4;
        };
        // One entry's data: blocks from `next` until it gives none.
        const auto writeData = [&](const std::function<qint64(char*)>& next) {
            segmentMark();
            for (;;) {
                const qint64 n = next(in.data());
                if (n <= 0) break;
                if (options.volumeSize > 0 && out->position() >= options.volumeSize - kVolumeReserve) {
                    out->putInt(0);
                    ++volume;
                    if (volume > kMaxVolumes)
                        throw Error(Error::Kind::WriteArchive, QStringLiteral("Твърде много томове."));
                    out->putString(QByteArray(kVolumeMark) +
                                   QByteArray::number(volume).rightJustified(3, '0'));
                    out->finish();
                    if (options.nextVolume && !options.nextVolume(volume))
                        throw Error(Error::Kind::Cancelled, QStringLiteral("Архивирането е прекъснато."));
                    out->nextVolume(volume);
                    segmentMark();
                }
                const int c = deflater.compress(in.constData(), int(n), packed.data());
                if (c >= 0) {
                    out->putInt(c);
                    out->put(packed.constData(), c);
                    result.compressed += 4 + c;
                } else {
                    // Stored raw, with the negative length telling read not to inflate.
                    out->putInt(-qint32(n));
                    out->put(in.constData(), n);
                    result.compressed += 4 + n;
                }
                done += n;
                if (options.progress) options.progress(percentOf(done, total));
            }
            out->putInt(0);
        };

        // The list comes first, dated with listDate or the current time.
        out->putString(QByteArray(kListName));
        out->putInt(
            toDosDateTime(options.listDate.isValid() ? options.listDate : QDateTime::currentDateTime()));
        qint64 listAt = 0;
        // Hands out the list in block-sized pieces and returns 0 once it is used up, which ends
        // writeData's loop.
        writeData([&](char* into) {
            const qint64 n = std::min<qint64>(kBlockSize, list.size() - listAt);
            std::memcpy(into, list.constData() + listAt, size_t(n));
            listAt += n;
            return n;
        });

        for (qsizetype i = 0; i < files.size(); ++i) {
            QFile file(files[i].path);
            if (!file.open(QIODevice::ReadOnly))
                throw Error(Error::Kind::ReadFile, files[i].path + QStringLiteral(": ") + file.errorString());
            // Entry names are lower-cased; restore takes the case back from the list.
            out->putString(core::cp1251::encode(files[i].storedPath.toLower()));
            out->putInt(dates[i]);
            writeData([&](char* into) { return readBlock(file, into); });
        }
        // A zero name length marks the archive's end.
        out->putInt(0);
        out->finish();
        result.volumes = out->paths();
        return result;
    } catch (...) {
        // Nothing of a failed archive stays behind: the file and every volume begun.
        const QStringList written = out ? out->paths() : QStringList{};
        // Closes the open volume before its file is removed.
        out.reset();
        for (const QString& path : written)
            QFile::remove(path);
        throw;
    }
}

// ------------------------------------------------------------------ read

ArchiveInfo read(const QString& archivePath, const EntrySink& sink, const ReadOptions& options) {
    ArchiveInfo info;
    VolumeReader in(archivePath);
    // Failures while reading the header are reported as ReadArchive rather than Damaged.
    const Error::Kind header = Error::Kind::ReadArchive;
    info.title = core::cp1251::decode(in.getString(in.getInt(header), kMaxNameBytes, header));
    info.total = quint32(in.getInt(header));
    const quint32 count = quint32(in.getInt(header));

    Inflater inflater;
    QByteArray packed(kBlockSize, Qt::Uninitialized), block(kBlockSize, Qt::Uninitialized);
    QByteArray listBytes;
    // Holds lower-cased file names, so two entries differing only in case count as duplicates.
    QSet<QString> names;
    qint64 done = 0;
    bool listSeen = false;

    // The name of the next entry; empty at the archive's end.
    const auto readName = [&]() -> QByteArray {
        // A zero length ends the archive; the list entry and every file have non-empty names.
        const qint32 length = in.getInt();
        if (length == 0) return {};
        if (length < 0 || length > kMaxNameBytes)
            throw Error(Error::Kind::Damaged, QStringLiteral("Невалидна дължина на име: %1.").arg(length));
        return in.getString(length, kMaxNameBytes);
    };

    QByteArray name = readName();
    while (!name.isEmpty()) {
        // A volume mark is accepted only after a segment, never where an entry begins.
        if (isVolumeMark(name))
            throw Error(Error::Kind::Damaged, QStringLiteral("Знак за том на мястото на файл."));
        EntryInfo entry;
        entry.storedName = core::cp1251::decode(name);
        entry.isList = entry.storedName.compare(QLatin1String(kListName), Qt::CaseInsensitive) == 0;
        entry.dosDate = in.getInt();
        if (entry.isList) {
            if (listSeen) throw Error(Error::Kind::Damaged, QStringLiteral("Два списъка на файловете."));
            listSeen = true;
        } else {
            if (const QString refused = refusedName(entry.storedName); !refused.isEmpty())
                throw Error(Error::Kind::Damaged, refused);
            entry.fileName = restoredName(entry.storedName);
            if (names.contains(entry.fileName.toLower()))
                throw Error(Error::Kind::Damaged,
                            QStringLiteral("Файлът „%1“ е в архива два пъти.").arg(entry.fileName));
            names.insert(entry.fileName.toLower());
            // open comes before any data; the list entry never reaches the sink.
            if (sink.open) sink.open(entry);
        }

        // Segments until a name that is not a volume mark.
        for (;;) {
            char mark[4];
            // A wrong mark is reported as InvalidType rather than Damaged.
            in.get(mark, 4);
            if (std::memcmp(mark, kSegmentMark, 4) != 0)
                throw Error(Error::Kind::InvalidType,
                            QStringLiteral("Сегмент без знака \"EC2\" (%1).").arg(entry.storedName));
            for (;;) {
                const qint32 c = in.getInt();
                if (c == 0) break;
                // The bound is checked before reading, so neither buffer is overrun.
                if (c > kBlockSize || c < -kBlockSize)
                    throw Error(Error::Kind::Damaged,
                                QStringLiteral("Блок с дължина %1 над границата.").arg(c));
                int size = 0;
                if (c > 0) {
                    in.get(packed.data(), c);
                    size = inflater.inflateChunk(packed.constData(), c, block.data());
                } else {
                    size = -c;
                    in.get(block.data(), size);
                }
                entry.size += size;
                done += size;
                if (entry.isList) {
                    // The list is kept in memory for listText, so its size is bounded.
                    if (listBytes.size() + size > kMaxListBytes)
                        throw Error(Error::Kind::Damaged,
                                    QStringLiteral("Списъкът на файловете е твърде дълъг."));
                    listBytes.append(block.constData(), size);
                } else if (sink.data) {
                    sink.data(block.constData(), size);
                }
                if (options.progress) options.progress(percentOf(done, info.total));
            }
            // After a segment ends, either a volume mark follows and the same entry continues in
            // the next volume, or the next entry's name follows.
            name = readName();
            if (!isVolumeMark(name)) break;
            const int volume = volumeNumber(name);
            if (volume < 0) throw Error(Error::Kind::Damaged, QStringLiteral("Невалиден знак за том."));
            in.openVolume(volume);
        }
        if (!entry.isList) {
            if (sink.close) sink.close(entry);
            info.entries << entry;
        }
    }
    // Compared only after the last entry, so a mismatch is found only once the whole archive has
    // been read.
    if (quint32(info.entries.size()) != count)
        throw Error(Error::Kind::Damaged,
                    QStringLiteral("Архивът съдържа %1 файла, а заглавието му обявява %2.")
                        .arg(info.entries.size())
                        .arg(count));
    // The list's text is returned whole; restoreBases splits it into CRLF lines.
    info.listText = core::cp1251::decode(listBytes);
    info.volumes = in.volumes();
    return info;
}

} // namespace archive
