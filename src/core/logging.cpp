/*
 * Routes every Qt message through one installed handler that masks secrets, writes a timestamped
 * line into a size-capped rotating file, and passes warnings and worse on to the handler that was
 * installed before. ScopedLog installs this handler together with a Sink that holds the file and
 * the previous handler, and its destructor restores both, so nested ScopedLogs must end in the
 * reverse order of their start. A read-write lock lets many threads log at once while installing
 * and removing take it exclusively, and RotatingFile's own mutex serialises the writes to the
 * file.
 */
#include "core/logging.h"

#include <QDateTime>
#include <QDir>
#include <QReadWriteLock>
#include <QRegularExpression>

#include <cstdio>

namespace core {

Q_LOGGING_CATEGORY(lcStore, "velora.store")
Q_LOGGING_CATEGORY(lcPosting, "velora.posting")
Q_LOGGING_CATEGORY(lcGuard, "velora.guard")
Q_LOGGING_CATEGORY(lcLocks, "velora.locks")
Q_LOGGING_CATEGORY(lcStart, "velora.start")

QString logDirectory() {
    // A relative XDG_STATE_HOME is invalid and ignored, as the base directory rules say.
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    const QString base = !state.isEmpty() && QDir::isAbsolutePath(state)
                             ? state
                             : QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(base + QStringLiteral("/Velora"));
}

QString maskSecrets(const QString& text) {
    static const QRegularExpression assignment(
        QStringLiteral(R"(\b(\w*pass(?:word|wd)?)(\s*=\s*)('(?:[^'\\]|\\.)*'?|"[^"]*"?|[^\s;&,]+))"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression address(QStringLiteral(R"(\b(postgres(?:ql)?://[^:/@\s]*:)[^@\s/]*@)"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression token(QStringLiteral("(?<![0-9A-Fa-f])[0-9A-Fa-f]{64}(?![0-9A-Fa-f])"));
    QString masked = text;
    // Groups 1 and 2 keep the key and its '=' with any spaces around it, so only the value turns
    // into ***; the value pattern also accepts an opening quote without its closing one, so a
    // cut-off quoted value is still masked.
    masked.replace(assignment, QStringLiteral("\\1\\2***"));
    // Keeps the scheme and the user up to the ':' and replaces everything from there to the '@'.
    masked.replace(address, QStringLiteral("\\1***@"));
    masked.replace(token, QStringLiteral("***"));
    return masked;
}

// ------------------------------------------------------------------ the rotating file

RotatingFile::RotatingFile(QString path, qint64 maxBytes, int keep)
    : path_(std::move(path)), maxBytes_(maxBytes), keep_(keep), file_(path_) {}

bool RotatingFile::append(const QByteArray& line) {
    QMutexLocker lock(&mutex_);
    if (!file_.isOpen()) {
        // The file is opened lazily when the first line arrives, and owner-only permissions are
        // set each time it is opened.
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
        file_.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // The +1 counts the newline added below. A line longer than maxBytes still goes into an empty
    // file, because rotation needs a size above 0. Example: with maxBytes 100 and a size of 90, a
    // 10-byte line makes 101, so the file rotates first.
    if (file_.size() > 0 && file_.size() + line.size() + 1 > maxBytes_) {
        rotate();
        // rotate() closes the file and reopens it; if the reopen fails the file stays closed and
        // this line is dropped.
        if (!file_.isOpen()) return false;
    }
    const bool written = file_.write(line) == line.size() && file_.putChar('\n');
    // flush runs even when the write failed, and both must succeed for true.
    return file_.flush() && written;
}

void RotatingFile::rotate() {
    file_.close();
    const auto numbered = [this](int n) { return path_ + QLatin1Char('.') + QString::number(n); };
    if (keep_ > 0) {
        // With keep 3, .3 is removed, .2 moves to .3, .1 to .2 and the current file to .1; the
        // exists check skips any gaps in the numbering.
        QFile::remove(numbered(keep_));
        for (int n = keep_ - 1; n >= 1; --n)
            if (QFile::exists(numbered(n))) QFile::rename(numbered(n), numbered(n + 1));
        QFile::rename(path_, numbered(1));
    }
    // With keep 0 the full file is simply deleted; after a successful rename this removes nothing.
    QFile::remove(path_);
    if (file_.open(QIODevice::WriteOnly | QIODevice::Append))
        file_.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// ------------------------------------------------------------------ the message handler

namespace {

struct Sink {
    std::unique_ptr<RotatingFile> file; // null when the folder could not be made
    QtMessageHandler forward = nullptr;
};

QReadWriteLock sinkLock;
Sink* currentSink = nullptr;
// A message raised while this thread is inside the handler (the file's own warnings) goes
// straight to stderr instead of coming back in.
thread_local bool inHandler = false;

const char* levelName(QtMsgType type) {
    switch (type) {
    case QtDebugMsg:
        return "DEBUG";
    case QtInfoMsg:
        return "INFO";
    case QtWarningMsg:
        return "WARNING";
    case QtCriticalMsg:
        return "CRITICAL";
    case QtFatalMsg:
        return "FATAL";
    }
    return "?";
}

bool reachesStderr(QtMsgType type) {
    return type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg;
}

QByteArray fileLine(QtMsgType type, const char* category, const QString& text) {
    QString body = text;
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    body.replace(QLatin1Char('\n'), QLatin1String("\n    "));
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8() + ' ' +
           levelName(type) + ' ' + (category ? category : "default") + ": " + body.toUtf8();
}

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const QString text = maskSecrets(message);
    if (inHandler) {
        std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, text).toLocal8Bit().constData());
        return;
    }
    inHandler = true;
    {
        QReadLocker lock(&sinkLock);
        const Sink* sink = currentSink;
        // Debug messages reach the file only from categories whose name starts with the program's
        // own seven-character prefix, which keeps Qt's own debug output out of the log.
        const bool velora = context.category && qstrncmp(context.category, "velora.", 7) == 0;
        bool written = false;
        if (sink && sink->file && (type != QtDebugMsg || velora))
            written = sink->file->append(fileLine(type, context.category, text));
        // A message is forwarded when it is a warning or worse, when there is no file, or when it
        // is not debug output and the file failed to take it; with no sink installed at all it
        // goes straight to stderr.
        if (sink && sink->forward && (reachesStderr(type) || !sink->file || (!written && type != QtDebugMsg)))
            sink->forward(type, context, text);
        else if (!sink)
            std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, text).toLocal8Bit().constData());
    }
    inHandler = false;
}

} // namespace

ScopedLog::ScopedLog(const QString& dir, qint64 maxBytes, int keep) {
    auto sink = std::make_unique<Sink>();
    if (QDir().mkpath(dir)) {
        path_ = QDir(dir).filePath(QString::fromLatin1(kLogFileName));
        sink->file = std::make_unique<RotatingFile>(path_, maxBytes, keep);
    }
    // The handler and the sink are swapped under the write lock, so no thread logs through a
    // half-installed pair.
    QWriteLocker lock(&sinkLock);
    previousHandler_ = qInstallMessageHandler(handler);
    previousSink_ = currentSink;
    // Inside another ScopedLog the messages go on where that one sent them.
    sink->forward = previousHandler_ == handler && currentSink ? currentSink->forward : previousHandler_;
    // From here the sink is owned through the raw pointer until the destructor deletes it.
    currentSink = sink.release();
}

ScopedLog::~ScopedLog() {
    QWriteLocker lock(&sinkLock);
    Sink* mine = currentSink;
    // Restores the sink saved at construction; this is only right when ScopedLogs end in the
    // reverse order of their start.
    currentSink = static_cast<Sink*>(previousSink_);
    qInstallMessageHandler(previousHandler_);
    delete mine;
}

} // namespace core
