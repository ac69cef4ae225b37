// The Debian package: built by cpack over this build directory, listed, checked with the
// desktop and AppStream validators where they are installed, unpacked into a scratch root and
// started from there with a fresh home folder.
#include "printing/labellayout.h"
#include "support/testenv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Result of one child run. exitCode stays -1 when the program timed out or did not exit normally,
// so a check for 0 fails in each of those cases.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Starts the program and blocks until it ends or timeoutMs passes; the default of two minutes
// leaves room for cpack. Both output channels are read only after the end and decoded as UTF-8.
Run run(const QString& program, const QStringList& args, const QString& workDir = {},
        int timeoutMs = 120000) {
    QProcess p;
    if (!workDir.isEmpty()) p.setWorkingDirectory(workDir);
    p.start(program, args);
    Run r;
    // On timeout the child is killed and awaited so no process outlives the test. The returned Run
    // keeps exitCode -1, says "timed out" in err and leaves out empty.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("timed out");
        return r;
    }
    // After a crash the exit code means nothing, so a CrashExit is mapped to -1 like a timeout.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// A missing or unreadable file gives an empty string, so checks on its contents fail instead of
// throwing.
QString readText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// startUntilLogin counts occurrences of this log line to tell a new start from earlier ones in the
// same log.
const QString kLoginShown = QStringLiteral("velora.start: the login window is shown");

// A home folder of its own for each start of the installed program.
class Home {
public:
    // Creates the folders the XDG variables below point to, so the program finds existing config,
    // data, state and runtime directories under the temporary home.
    Home() {
        for (const char* sub : {".config", ".local/share", ".local/state", "run"})
            QDir(dir_.path()).mkpath(sub);
        // The runtime folder is made private to its owner, as XDG_RUNTIME_DIR is expected to be;
        // Qt warns about other permissions.
        QFile::setPermissions(path("run"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QString path(const QString& sub) const { return QDir(dir_.path()).filePath(sub); }
    // Only computes where the program is expected to keep its data; Home itself never creates
    // these paths.
    QString dataFolder() const { return path(".local/share/Orvani/Velora"); }
    QString settingsFile() const { return path(".config/Orvani/Velora.conf"); }
    // Rereads the file on every call, so polling sees lines the running program has just appended.
    // It is empty until the first line is written.
    QString log() const { return readText(path(".local/state/Velora/velora.log")); }
    // Copies the test's own environment and overrides only the home, the XDG folders and the
    // platform, so each start sees a fresh user.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", dir_.path());
        env.insert("XDG_CONFIG_HOME", path(".config"));
        env.insert("XDG_DATA_HOME", path(".local/share"));
        env.insert("XDG_STATE_HOME", path(".local/state"));
        env.insert("XDG_RUNTIME_DIR", path("run"));
        // With offscreen the GUI program can run and show its login window without a display
        // server.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        return env;
    }

private:
    // Removed with its contents when the Home goes out of scope, so each test function that makes
    // one starts from nothing.
    QTemporaryDir dir_;
};

} // namespace

// initTestCase builds and unpacks the package once, and every later slot reads deb_, listing_ and
// root_. A skip or failure there leaves the other slots unrun.
class TestPackage : public QObject {
    Q_OBJECT
private:
    QTemporaryDir work_;
    QString deb_;
    QString root_;
    // One entry per packaged path: the first ten characters of the dpkg-deb listing line (the
    // mode), a space, then the path as ./usr/...
    QStringList listing_;

    // Maps a package path, written without a leading slash, to its place in the unpacked root.
    QString installed(const QString& path) const { return QDir(root_).filePath(path); }

    // Starts the installed program in the home folder until its login window is up (the log
    // says so), then ends it; returns the log's lines of that start.
    QString startUntilLogin(const Home& home, const QStringList& args = {}) {
        // Counts before the start, so a reused home whose log already holds a login waits for a
        // new one. With 1 line before, the loop waits for a second.
        const int before = home.log().count(kLoginShown);
        QProcess p;
        p.setProcessEnvironment(home.environment());
        // Passes the program's stderr to the test's own, so its messages appear in the test
        // output; stdout is left unread.
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(installed("usr/bin/velora"), args);
        QElapsedTimer clock;
        clock.start();
        // Polls every 100 ms with the event loop running. It stops at a new login line, at an
        // early exit of the program, or after 60 s.
        while (home.log().count(kLoginShown) == before && p.state() != QProcess::NotRunning &&
               clock.elapsed() < 60000)
            QTest::qWait(100);
        // Read before the kill, so a program that quit on its own counts as a failure.
        const bool running = p.state() != QProcess::NotRunning;
        p.kill();
        p.waitForFinished();
        const QString log = home.log();
        // The empty string marks a failure. On success the whole log is returned, lines of earlier
        // starts included.
        if (!running || log.count(kLoginShown) == before) {
            qWarning().noquote() << "the installed program did not reach its login window:" << log;
            return {};
        }
        return log;
    }

private Q_SLOTS:
    void initTestCase() {
        // Without dpkg-deb the package can be neither built nor read, so the whole class is
        // skipped.
        if (QStandardPaths::findExecutable("dpkg-deb").isEmpty())
            QSKIP("dpkg-deb is missing (Debian package dpkg): the package is not built here");
        QVERIFY(work_.isValid());
        // cpack runs in the build directory, and -B puts its output into the scratch folder. Its
        // messages become the failure text.
        const Run pack = run(QStringLiteral(VELORA_CPACK), {"-G", "DEB", "-B", work_.filePath("out")},
                             QStringLiteral(VELORA_BUILD_DIR));
        QVERIFY2(pack.exitCode == 0, qPrintable(pack.out + pack.err));
        const Run arch = run("dpkg", {"--print-architecture"});
        QCOMPARE(arch.exitCode, 0);
        // The expected name is velora_<version>_<architecture>.deb, with the architecture as dpkg
        // prints it, e.g. amd64. If no such file exists, the failure text lists what is in out.
        deb_ = work_.filePath(
            QStringLiteral("out/velora_%1_%2.deb").arg(VELORA_TEST_VERSION, arch.out.trimmed()));
        QVERIFY2(QFileInfo::exists(deb_), qPrintable(QDir(work_.filePath("out")).entryList().join(' ')));
        const Run contents = run("dpkg-deb", {"-c", deb_});
        QCOMPARE(contents.exitCode, 0);
        for (const QString& line : contents.out.split('\n', Qt::SkipEmptyParts)) {
            // "-rwxr-xr-x root/root 1234 2024-01-01 12:00 ./usr/bin/velora"
            const QString path = line.section(' ', -1);
            // From "-rwxr-xr-x root/root ... ./usr/bin/velora" this keeps "-rwxr-xr-x
            // ./usr/bin/velora": the mode, then the text after the last space.
            listing_ << line.left(10) + ' ' + path;
        }
        // dpkg-deb -x only unpacks the files, without running package scripts. root_ therefore
        // holds the tree the package puts under /.
        root_ = work_.filePath("root");
        QCOMPARE(run("dpkg-deb", {"-x", deb_, root_}).exitCode, 0);
    }

    void holdsItsFiles_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("executable");
        for (const char* tool : {"velora", "velora-admin", "velora-check", "velora-demo"})
            QTest::newRow(tool) << QStringLiteral("usr/bin/%1").arg(tool) << true;
        QTest::newRow("help contents") << "usr/share/velora/help/index.html" << false;
        QTest::newRow("help topic") << "usr/share/velora/help/kasa.html" << false;
        QTest::newRow("desktop entry") << "usr/share/applications/bg.orvani.velora.desktop" << false;
        QTest::newRow("metainfo") << "usr/share/metainfo/bg.orvani.velora.metainfo.xml" << false;
        QTest::newRow("scalable icon") << "usr/share/icons/hicolor/scalable/apps/velora.svg" << false;
        QTest::newRow("48 px icon") << "usr/share/icons/hicolor/48x48/apps/velora.png" << false;
        QTest::newRow("256 px icon") << "usr/share/icons/hicolor/256x256/apps/velora.png" << false;
        QTest::newRow("warranty card") << "usr/share/velora/templates/warranty_card.rtf" << false;
        QTest::newRow("sale contract") << "usr/share/velora/templates/salecontract.rtf" << false;
        QTest::newRow("label layout") << "usr/share/velora/labels/Etiket.lbs" << false;
    }

    void holdsItsFiles() {
        QFETCH(QString, path);
        QFETCH(bool, executable);
        const QString entry = "./" + path;
        const auto line = std::find_if(listing_.cbegin(), listing_.cend(),
                                       [&](const QString& l) { return l.section(' ', 1) == entry; });
        QVERIFY2(line != listing_.cend(), qPrintable(path + " is not in the package"));
        // Index 3 of the mode is the owner's execute bit, e.g. the 'x' in -rwxr-xr-x.
        QCOMPARE(line->at(3) == 'x', executable);
        // Nothing of the build tree's layout: no bases, nothing but the programs in bin.
        for (const QString& l : listing_) {
            QVERIFY2(!l.contains("Bases"), qPrintable(l));
            // The name after ./usr/bin/ is empty for the directory entry itself; any other name
            // must begin with velora.
            const QString name = l.section(' ', 1).section("./usr/bin/", 1);
            QVERIFY2(!l.section(' ', 1).startsWith("./usr/bin/") || name.isEmpty() ||
                         name.startsWith("velora"),
                     qPrintable(l));
        }
    }

    void controlFields() {
        // Each call asks dpkg-deb for one control field. A missing field yields an empty string,
        // which fails the checks.
        const auto field = [this](const char* name) {
            return run("dpkg-deb", {"-f", deb_, QString::fromLatin1(name)}).out.trimmed();
        };
        QCOMPARE(field("Package"), QStringLiteral("velora"));
        QCOMPARE(field("Version"), QStringLiteral(VELORA_TEST_VERSION));
        const QString depends = field("Depends");
        for (const char* needed : {"qt6-translations-l10n", "qt6-qpa-plugins", "libqt6sql6-sqlite"})
            QVERIFY2(depends.contains(QLatin1String(needed)), qPrintable(depends));
        // The library dependencies are only checked when dpkg-shlibdeps exists, since it is what
        // computes them.
        if (QStandardPaths::findExecutable("dpkg-shlibdeps").isEmpty())
            QSKIP("dpkg-shlibdeps is missing (Debian package dpkg-dev): the library dependencies are not "
                  "computed");
        for (const char* library : {"libc6", "libqt6widgets6", "libqt6sql6", "libsodium23"})
            QVERIFY2(depends.contains(QLatin1String(library)), qPrintable(depends));
    }

    // The files the build made are what the program reads: layouts that load, icons of their size.
    void madeFilesAreSound() {
        const QDir labels(installed("usr/share/velora/labels"));
        const QStringList layouts = labels.entryList({"*.lbs"}, QDir::Files);
        // At least three layouts must be installed, and each must load.
        QVERIFY(layouts.size() >= 3);
        for (const QString& name : layouts)
            QVERIFY2(printing::lbs::load(labels.filePath(name)).has_value(), qPrintable(name));
        QCOMPARE(printing::lbs::load(labels.filePath("Etiket.lbs")), printing::LabelLayout::standard(true));
        // Each hicolor PNG must decode to a square of its size. A missing file gives a null image
        // of size 0×0 and fails.
        for (int size : {16, 32, 48, 128, 256}) {
            const QImage icon(
                installed(QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/velora.png").arg(size)));
            QCOMPARE(icon.size(), QSize(size, size));
        }
        QVERIFY(readText(installed("usr/share/velora/templates/warranty_card.rtf")).startsWith("{\\rtf1"));
        QVERIFY(readText(installed("usr/share/velora/templates/warranty_card.rtf")).contains("$ured$"));
        QVERIFY(readText(installed("usr/share/velora/templates/salecontract.rtf")).contains("$pricetext$"));
    }

    void desktopEntry() {
        const QString path = installed("usr/share/applications/bg.orvani.velora.desktop");
        QHash<QString, QString> entry;
        // Splits at the first '=' only, so a value that holds '=' stays whole. Localized keys such
        // as Name[...] stay apart from Name.
        for (const QString& line : readText(path).split('\n'))
            if (line.contains('=')) entry.insert(line.section('=', 0, 0), line.section('=', 1));
        QCOMPARE(entry.value("Exec"), QStringLiteral("velora"));
        QCOMPARE(entry.value("Icon"), QStringLiteral("velora"));
        QCOMPARE(entry.value("Categories"), QStringLiteral("Office;Finance;"));
        QCOMPARE(entry.value("Name"), QStringLiteral("Велора"));
        QVERIFY(entry.value("Comment").startsWith(QStringLiteral("Стоки")));
        const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
        if (validator.isEmpty())
            QSKIP("desktop-file-validate is missing (Debian package desktop-file-utils): the entry is not "
                  "validated");
        const Run check = run(validator, {path});
        // Both conditions are needed, because the validator can print hints on stdout and still
        // exit with 0.
        QVERIFY2(check.exitCode == 0 && check.out.trimmed().isEmpty(), qPrintable(check.out + check.err));
    }

    void metainfo() {
        const QString path = installed("usr/share/metainfo/bg.orvani.velora.metainfo.xml");
        // VELORA_TEST_VERSION is pasted into the literal, so the release entry must carry exactly
        // the built version.
        QVERIFY(readText(path).contains(QStringLiteral("<release version=\"" VELORA_TEST_VERSION "\"")));
        QVERIFY(readText(path).contains(QStringLiteral("bg.orvani.velora.desktop</launchable>")));
        const QString validator = QStandardPaths::findExecutable("appstreamcli");
        if (validator.isEmpty())
            QSKIP("appstreamcli is missing (Debian package appstream): the metainfo is not validated");
        // --no-net keeps the validator from fetching anything, so the check works offline.
        const Run check = run(validator, {"validate", "--no-net", path});
        QVERIFY2(check.exitCode == 0, qPrintable(check.out + check.err));
    }

    void versionIsTheBuilds() {
        const Home home;
        QProcess p;
        p.setProcessEnvironment(home.environment());
        p.start(installed("usr/bin/velora"), {"--version"});
        // A 30 s limit, so a start that hangs fails here instead of blocking the suite.
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()),
                 QStringLiteral("Velora " VELORA_TEST_VERSION "\n"));
    }

    // A new installation makes its chain in the user's data folder; the next start finds it.
    void firstStartMakesTheBasesInTheDataFolder() {
        const Home home;
        const QString bases = home.dataFolder() + "/Bases/";
        const QString first = startUntilLogin(home);
        QVERIFY(!first.isEmpty());
        QVERIFY(first.contains("started on the bases directory " + bases + ", help from " +
                               installed("usr/share/velora/help")));
        QVERIFY(QFileInfo(bases + "velora.db").isFile());
        // The path is stored with its trailing slash, e.g.
        // <home>/.local/share/Orvani/Velora/Bases/.
        QCOMPARE(QSettings(home.settingsFile(), QSettings::IniFormat).value("BasePath").toString(), bases);
        // The samples: templates in the new bases directory, label layouts in the data folder.
        QVERIFY(QFileInfo(bases + "warranty_card.rtf").isFile());
        QVERIFY(QFileInfo(bases + "salecontract.rtf").isFile());
        QVERIFY(QFileInfo(home.dataFolder() + "/Etiket.lbs").isFile());
        // Nothing went beside the installed programs.
        QCOMPARE(QDir(installed("usr/bin")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 4);

        // The user's own template survives the next start, which opens the same chain.
        QFile card(bases + "warranty_card.rtf");
        QVERIFY(card.open(QIODevice::WriteOnly | QIODevice::Truncate));
        card.write("{\\rtf1 the shop's own card}");
        card.close();
        const QString second = startUntilLogin(home);
        QVERIFY(!second.isEmpty());
        // The returned log holds both starts, so the start line on the same bases appears twice.
        QCOMPARE(second.count("started on the bases directory " + bases), 2);
        QCOMPARE(readText(bases + "warranty_card.rtf"), QStringLiteral("{\\rtf1 the shop's own card}"));
        // The database lives only under Bases, never in the data folder itself.
        QCOMPARE(QDir(home.dataFolder()).entryList({"*.db"}, QDir::Files, QDir::NoSort).size(), 0);
    }

    // An existing settings file keeps its bases path; the command line sets one for a run only.
    void storedAndGivenBasesPaths() {
        const Home home;
        QTemporaryDir chain1, chain2;
        {
            QSettings settings(home.settingsFile(), QSettings::IniFormat);
            // The inner block ends the QSettings before the start, so its value is on disk when
            // the program reads it.
            settings.setValue("BasePath", chain1.path() + "/");
        }
        QVERIFY(startUntilLogin(home).contains("started on the bases directory " + chain1.path() + "/"));
        QVERIFY(QFileInfo(chain1.filePath("velora.db")).isFile());
        const QString given = chain2.filePath("Chain 2");
        // The given folder does not exist yet and its name holds a space; the start creates it
        // with its database.
        QVERIFY(startUntilLogin(home, {"--bases", given})
                    .contains("started on the bases directory " + given + "/"));
        QVERIFY(QFileInfo(given + "/velora.db").isFile());
        // The stored path still names chain1, because --bases applies to that run only.
        QCOMPARE(QSettings(home.settingsFile(), QSettings::IniFormat).value("BasePath").toString(),
                 chain1.path() + "/");
        // Once a path is stored, no default Bases folder appears in the data folder.
        QVERIFY(!QFileInfo::exists(home.dataFolder() + "/Bases"));
    }
};

VELORA_TEST_MAIN(TestPackage)
#include "tst_package.moc"
