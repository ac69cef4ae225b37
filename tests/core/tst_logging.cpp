#include "core/logging.h"
#include "kit/dberror.h"
#include "kit/messages.h"
#include "store/locks.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

namespace {

// Sets an environment variable for a scope; an empty value unsets it.
class EnvVar {
public:
    EnvVar(const char* name, const QString& value)
        : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value.toUtf8());
    }
    ~EnvVar() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    QByteArray old_;
    bool had_;
};

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A line of exactly 100 bytes with its newline.
QByteArray numbered(int n) {
    return QByteArray::number(n).rightJustified(99, '.');
}

QList<int> numbersIn(const QString& path) {
    QList<int> numbers;
    for (const QByteArray& line : readAll(path).split('\n'))
        if (!line.isEmpty()) numbers << line.mid(line.lastIndexOf('.') + 1).toInt();
    return numbers;
}

QList<int> range(int from, int to) {
    QList<int> r;
    for (int i = from; i <= to; ++i)
        r << i;
    return r;
}

// What reached the handler that was installed before the log.
QStringList forwarded;
void capture(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    forwarded << QStringLiteral("%1 %2 %3").arg(int(type)).arg(QString::fromLatin1(context.category), text);
}

} // namespace

class TestLogging : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theFolderFollowsXdgStateHome_data() {
        QTest::addColumn<QString>("state"); // relative to the test's folder; "" unset
        QTest::addColumn<QString>("expected");
        QTest::newRow("XDG_STATE_HOME") << "/state"
                                        << "/state/Velora";
        QTest::newRow("unset") << ""
                               << "/home/.local/state/Velora";
        // A relative path is not a valid XDG base directory.
        QTest::newRow("relative") << "relative/state"
                                  << "/home/.local/state/Velora";
    }
    void theFolderFollowsXdgStateHome() {
        QFETCH(QString, state);
        QFETCH(QString, expected);
        QTemporaryDir root;
        EnvVar home("HOME", root.path() + "/home");
        EnvVar xdg("XDG_STATE_HOME", state.startsWith('/') ? root.path() + state : state);
        QCOMPARE(core::logDirectory(), root.path() + expected);
        {
            core::ScopedLog log; // the default folder, made on the way
            QCOMPARE(log.path(), root.path() + expected + "/velora.log");
            qCInfo(core::lcLocks) << "started";
        }
        QVERIFY(readAll(root.path() + expected + "/velora.log").contains("INFO velora.locks: started"));
    }

    void theFileRotatesAtItsSize() {
        QTemporaryDir dir;
        const QString path = dir.filePath("velora.log");
        core::RotatingFile file(path, 1000, 2);
        for (int n = 1; n <= 40; ++n)
            QVERIFY(file.append(numbered(n)));
        // Ten lines fill a file; the oldest beyond the two kept are gone.
        QCOMPARE(numbersIn(path), range(31, 40));
        QCOMPARE(numbersIn(path + ".1"), range(21, 30));
        QCOMPARE(numbersIn(path + ".2"), range(11, 20));
        QVERIFY(!QFile::exists(path + ".3"));
        for (const QString& p : {path, path + ".1", path + ".2"})
            QCOMPARE(QFileInfo(p).size(), 1000);
        // A line longer than the limit still gets written, alone in a file.
        const QByteArray wide(1500, 'w');
        QVERIFY(file.append(wide));
        QCOMPARE(readAll(path), wide + '\n');
        QCOMPARE(numbersIn(path + ".1"), range(31, 40));
        QVERIFY(file.append(numbered(41)));
        QCOMPARE(numbersIn(path), QList<int>{41});
        // A file that an earlier run left behind is continued, and rotated when full.
        core::RotatingFile again(path, 1000, 2);
        for (int n = 42; n <= 51; ++n)
            QVERIFY(again.append(numbered(n)));
        QCOMPARE(numbersIn(path), QList<int>{51});
        QCOMPARE(numbersIn(path + ".1"), range(41, 50));
        QCOMPARE(readAll(path + ".2"), wide + '\n');
    }

    // Workstation threads log at once: every line arrives whole, none is lost across rotations.
    void threadsLogThroughRotations() {
        QTemporaryDir dir;
        constexpr int kThreads = 4, kLines = 400;
        {
            core::ScopedLog log(dir.path(), 8000, 100);
            QList<QThread*> threads;
            for (int t = 0; t < kThreads; ++t)
                threads << QThread::create([t] {
                    for (int i = 0; i < kLines; ++i)
                        qCInfo(core::lcPosting, "worker %d line %d", t, i);
                });
            for (QThread* t : threads)
                t->start();
            for (QThread* t : threads) {
                QVERIFY(t->wait(60000));
                delete t;
            }
        }
        static const QRegularExpression shape(QStringLiteral(
            R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} INFO velora\.posting: worker (\d) line (\d+)$)"));
        QSet<QString> seen;
        const QStringList files = QDir(dir.path()).entryList({"velora.log*"}, QDir::Files);
        QVERIFY(files.size() > 5);
        for (const QString& name : files) {
            QVERIFY2(QFileInfo(dir.filePath(name)).size() <= 8000, qPrintable(name));
            for (const QByteArray& line : readAll(dir.filePath(name)).split('\n')) {
                if (line.isEmpty()) continue;
                const auto m = shape.match(QString::fromUtf8(line));
                QVERIFY2(m.hasMatch(), line.constData());
                seen.insert(m.captured(1) + ':' + m.captured(2));
            }
        }
        QCOMPARE(seen.size(), kThreads * kLines);
    }

    void secretsAreMasked_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("masked");
        const QString token = QStringLiteral("0123456789abcdef").repeated(4);
        QTest::newRow("connection string")
            << "host=db port=5432 dbname=velora user=shop password=s3cr3t sslmode=require"
            << "host=db port=5432 dbname=velora user=shop password=*** sslmode=require";
        QTest::newRow("quoted with spaces") << "host=db password = 'a b\\' c' user=shop"
                                            << "host=db password = *** user=shop";
        QTest::newRow("address") << "postgresql://shop:s3cr3t@db.example:5432/velora"
                                 << "postgresql://shop:***@db.example:5432/velora";
        QTest::newRow("address query")
            << "postgres://db.example/velora?user=shop&password=s3cr3t&sslmode=require"
            << "postgres://db.example/velora?user=shop&password=***&sslmode=require";
        QTest::newRow("environment") << "PGPASSWORD=s3cr3t psql"
                                     << "PGPASSWORD=*** psql";
        QTest::newRow("hand-over setting") << "tmpPass=" + token << "tmpPass=***";
        QTest::newRow("bare token") << "token " + token.toUpper() + " refused"
                                    << "token *** refused";
        QTest::newRow("no secret") << "host=db port=5432 dbname=velora user=shop: connection refused"
                                   << "host=db port=5432 dbname=velora user=shop: connection refused";
        QTest::newRow("shorter hex") << "serial " + token.left(40) << "serial " + token.left(40);
    }
    void secretsAreMasked() {
        QFETCH(QString, text);
        QFETCH(QString, masked);
        QCOMPARE(core::maskSecrets(text), masked);
    }

    // The file and the handler before it (stderr in the application) get the masked text;
    // only warnings and worse go on to that handler.
    void theFileAndStderrGetTheMaskedText() {
        QTemporaryDir dir;
        QLoggingCategory::setFilterRules(QStringLiteral("velora.*.debug=true"));
        forwarded.clear();
        const QtMessageHandler before = qInstallMessageHandler(capture);
        {
            core::ScopedLog log(dir.path());
            qCWarning(core::lcStore) << "cannot open host=db user=shop password=s3cr3t";
            qCInfo(core::lcLocks) << "removed 2 rows";
            qCDebug(core::lcGuard) << "velora debug";
            qDebug() << "stray debug";
        }
        qInstallMessageHandler(before);
        qWarning() << "after the log";
        const QByteArray file = readAll(dir.filePath("velora.log"));
        QVERIFY(file.contains("WARNING velora.store: cannot open host=db user=shop password=***"));
        QVERIFY(file.contains("INFO velora.locks: removed 2 rows"));
        QVERIFY(file.contains("DEBUG velora.guard: velora debug"));
        QVERIFY(!file.contains("s3cr3t"));
        QVERIFY(!file.contains("stray debug"));
        QVERIFY(!file.contains("after the log"));
        QCOMPARE(forwarded,
                 QStringList{QStringLiteral("%1 velora.store cannot open host=db user=shop password=***")
                                 .arg(int(QtWarningMsg))});
    }

    // What the program logs: a store error and a refusal as the user was told them, and the
    // clean-up of shop lock rows left behind.
    void storeErrorsRefusalsAndLockCleanupsAreLogged() {
        QTemporaryDir dir;
        vt::TestBases bases(QStringLiteral("sqlite"));
        auto db = bases.open();
        QVERIFY(store::lockShop(*db, 3).acquired);
        kit::ScriptedResponder answers;
        {
            core::ScopedLog log(dir.path());
            QCOMPARE(store::clearStaleShopLocks(*db), 1);
            QCOMPARE(store::clearStaleShopLocks(*db), 0); // nothing to tell
            kit::showDbError(nullptr,
                             store::DbError(store::ErrorKind::KeyClash, "UNIQUE constraint failed", "Model"),
                             kit::DbAction::Write);
            kit::showRefusal(nullptr,
                             store::Refusal(QStringLiteral("Серийният номер вече е в наличност!\rABC-1")));
        }
        QCOMPARE(answers.seen().size(), 2);
        const QByteArray file = readAll(dir.filePath("velora.log"));
        QCOMPARE(file.count("velora.locks"), 1);
        QVERIFY(file.contains("velora.locks: start-up: removed 1 shop lock row"));
        QVERIFY(file.contains(
            "WARNING velora.store: write failed: key clash - UNIQUE constraint failed (Model)"));
        QVERIFY(
            file.contains("INFO velora.posting: refused: Серийният номер вече е в наличност!\n    ABC-1\n"));
    }
};

VELORA_TEST_MAIN(TestLogging)
#include "tst_logging.moc"
