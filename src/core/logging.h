#pragma once
#include <QByteArray>
#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QString>

// The log an administrator reads: Qt's logging categories written to a rotating file in the
// user's state folder. Warnings and worse still reach stderr. Nothing secret is written: a
// connection string's password, a password assignment and a 64-digit token are masked.

namespace core {

Q_DECLARE_LOGGING_CATEGORY(lcStore)   // "velora.store": store errors as the user was told them
Q_DECLARE_LOGGING_CATEGORY(lcPosting) // "velora.posting": postings refused or undone
Q_DECLARE_LOGGING_CATEGORY(lcGuard)   // "velora.guard": what escaped a slot or an event handler
Q_DECLARE_LOGGING_CATEGORY(lcLocks)   // "velora.locks": lock rows cleaned up
Q_DECLARE_LOGGING_CATEGORY(lcStart)   // "velora.start": each start, its version and database

inline constexpr qint64 kLogMaxBytes = 1024 * 1024;
inline constexpr int kLogKeep = 3; // old files kept beside the current one
inline constexpr const char* kLogFileName = "velora.log";

// $XDG_STATE_HOME/Velora when that is an absolute path, else ~/.local/state/Velora.
QString logDirectory();

// The text with its secrets replaced by "***": the value of password=, passwd=, PGPASSWORD=,
// tmpPass= (quoted or not), the password of a postgresql:// address, any run of 64 hex digits.
QString maskSecrets(const QString& text);

// An append-only file that is renamed to <name>.1 (the older ones moving up to <name>.<keep>,
// the oldest dropped) before a line would take it past maxBytes. Safe to use from any thread.
class RotatingFile {
public:
    RotatingFile(QString path, qint64 maxBytes = kLogMaxBytes, int keep = kLogKeep);
    QString path() const { return path_; }
    // Writes the line (a newline is added) and flushes it; false when the file cannot be written.
    bool append(const QByteArray& line);

private:
    void rotate();

    QMutex mutex_;
    QString path_;
    qint64 maxBytes_;
    int keep_;
    QFile file_;
};

// Installs the log for the life of the object: every message goes (masked) into
// <dir>/velora.log; warnings, critical and fatal messages go on to the handler that was there
// before (stderr by default), which comes back when the object goes.
class ScopedLog {
public:
    explicit ScopedLog(const QString& dir = logDirectory(), qint64 maxBytes = kLogMaxBytes,
                       int keep = kLogKeep);
    ~ScopedLog();
    ScopedLog(const ScopedLog&) = delete;
    ScopedLog& operator=(const ScopedLog&) = delete;
    // The file written to; empty when the folder could not be made (stderr only then).
    QString path() const { return path_; }

private:
    QString path_;
    void* previousSink_;
    QtMessageHandler previousHandler_;
};

} // namespace core
