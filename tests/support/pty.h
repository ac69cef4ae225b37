/*
 * PtyPair links two raw, echo-free pseudo-terminals through a socat process, with their device
 * paths reached by symlinks "a" and "b" in a private temporary folder. The constructor waits up to
 * five seconds for both links. send opens the writer link, writes every byte unbuffered and closes
 * it, while the code under test opens the reader path. The destructor terminates socat and waits
 * up to two seconds.
 */
#pragma once
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace vt {

// Two linked pseudo-terminals (socat): a scanner writes to one end, the port reads the other.
class PtyPair {
public:
    PtyPair() {
        reader = dir.filePath(QStringLiteral("a"));
        writer = dir.filePath(QStringLiteral("b"));
        socat.start(QStringLiteral("socat"), {QStringLiteral("-d"), QStringLiteral("-d"),
                                              QStringLiteral("pty,raw,echo=0,link=") + reader,
                                              QStringLiteral("pty,raw,echo=0,link=") + writer});
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(reader) && QFile::exists(writer), 5000);
    }
    ~PtyPair() {
        socat.terminate();
        socat.waitForFinished(2000);
    }
    void send(const QByteArray& bytes) {
        QFile f(writer);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        QCOMPARE(f.write(bytes), bytes.size());
        f.close();
    }
    QTemporaryDir dir;
    QProcess socat;
    QString reader, writer;
};

} // namespace vt
