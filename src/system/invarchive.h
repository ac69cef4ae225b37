#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

// The ".inv" archive: many files packed into one, in the layout other installations write and
// read. All integers are 32-bit little-endian; a string is an int32 byte count and that many
// bytes in code page 1251.
//
//   archive  = title:string  total:uint32  files:uint32  entry*  int32(0)
//   entry    = name:string  dosDate:int32  segment+
//   segment  = "EC2\0"  chunk*  int32(0)  [ "NEXT:DISKnnn":string  (the rest in volume nnn) ]
//   chunk    = int32(n > 0) zlib-stream(n bytes)  |  int32(-n) raw(n bytes)       (n <= 16384)
//
// The first entry is "FILE:LIST", a text with one line per file ("path\tdosDate=size\r\n").
// Each file is read in blocks of 16384 bytes and each block is compressed on its own
// (level 1) into a buffer of 16384 bytes; a block that does not fit is kept raw. "total" is the
// sum of the file sizes and the list's length. No window here: the reader and the writer
// report through callbacks.
namespace archive {

inline constexpr int kBlockSize = 16384;
inline constexpr const char* kSegmentMark = "EC2"; // followed by a zero byte
inline constexpr const char* kListName = "FILE:LIST";
inline constexpr const char* kVolumeMark = "NEXT:DISK";
inline constexpr const char* kTitle = "DataBases";
// The volume size of an archive written in volumes, and the room kept free at its end.
inline constexpr qint64 kVolumeSize = 1400000;
inline constexpr qint64 kVolumeReserve = 16484;
// Bounds the reader holds an archive to.
inline constexpr int kMaxNameBytes = 1024;
inline constexpr int kMaxVolumes = 999;

// The DOS packed date and time (date in the high word, seconds in steps of two); dates before
// 1980 become 1.1.1980 00:00, dates after 2107 the last second of 2107.
qint32 toDosDateTime(const QDateTime& local);
QDateTime fromDosDateTime(qint32 dos); // invalid when the fields are out of range

// The name of volume n (1 for the second file): the archive's name with "nnn" as extension.
QString volumePath(const QString& archivePath, int volume);

// What went wrong, with the component's own text ("Cannot read file", "Cannot write to archive",
// "Compression error", "Cannot read archive", "Invalid archive type") and a reason for people.
class Error : public std::runtime_error {
public:
    enum class Kind {
        ReadFile,     // a file to archive cannot be read
        WriteArchive, // the archive cannot be written
        Compression,  // zlib failed
        Cancelled,    // the user stopped at a volume question
        ReadArchive,  // the header cannot be read
        InvalidType,  // a segment without its mark
        Damaged,      // lengths, streams, names, volumes: the archive is not whole or not safe
        WriteFile,    // a restored file cannot be written
        InUse         // the database is in use by another workstation
    };
    Error(Kind kind, const QString& reason);
    Kind kind() const { return kind_; }
    QString component() const; // the component's text for the kind
    QString reason() const { return reason_; }

private:
    Kind kind_;
    QString reason_;
};

// ------------------------------------------------------------------ writing

struct SourceFile {
    QString path;       // the file to read
    QString storedPath; // the full path as archived (written lower-case); the list keeps it as is
};

struct WriteOptions {
    QString title = QString::fromLatin1(kTitle);
    // 0: one file of any size; otherwise volumes of this size.
    qint64 volumeSize = 0;
    // Asked before volume n (1 for the second) is started; false stops the archiving.
    std::function<bool(int volume)> nextVolume;
    // The percentage of the input read so far, after each chunk.
    std::function<void(int percent)> progress;
    // The date of the file list entry (now when invalid).
    QDateTime listDate;
};

struct WriteResult {
    quint32 total = 0;     // the header's total input size
    qint64 compressed = 0; // segment marks, chunk lengths and chunk data
    QStringList volumes;   // the files written, the archive first
    int ratio() const;     // 100 - compressed * 100 / total, the division truncated
};

// Writes the archive; on failure removes what it wrote (all volumes) and throws Error.
WriteResult write(const QString& archivePath, const QList<SourceFile>& files,
                  const WriteOptions& options = {});

// ------------------------------------------------------------------ reading

struct EntryInfo {
    QString storedName; // as archived
    QString fileName;   // where it goes: the name after the last '\', '/' or ':'
    qint32 dosDate = 0;
    qint64 size = 0;
    bool isList = false;
};

struct ReadOptions {
    // The percentage of the archive read so far, after each chunk.
    std::function<void(int percent)> progress;
};

// The contents of one entry as they are read: open(entry) before its first bytes, data() per
// block, close(entry) after its last. A throw ends the reading.
struct EntrySink {
    std::function<void(const EntryInfo&)> open;
    std::function<void(const char* data, int size)> data;
    std::function<void(const EntryInfo&)> close;
};

struct ArchiveInfo {
    QString title;
    quint32 total = 0;
    QList<EntryInfo> entries; // without the list
    QString listText;
    int volumes = 1;
};

// Whether a stored entry's file name may be restored: empty names, "." and "..", control and
// reserved characters, paths that climb ("..") and the files the system keeps for itself (lock
// and settings files) are refused. Returns the reason, empty when it may.
QString refusedName(const QString& storedName);
// The files of the bases directory the system keeps for itself, by file name: names holding
// "prefs", "pdoxusrs" or "paradox" (the shop lock table and the multi-user control files),
// the table lock and workstation files, a restore's temporaries and SQLite's journals.
bool isSystemFile(const QString& fileName);
// The file name a stored path restores to.
QString restoredName(const QString& storedName);

// Reads the whole archive (following its volumes), checking every mark, length, name and
// stream; every byte of every entry goes through the sink when one is given. Throws Error.
ArchiveInfo read(const QString& archivePath, const EntrySink& sink = {}, const ReadOptions& options = {});

} // namespace archive
