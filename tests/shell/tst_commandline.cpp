// The command line of one run and where the program's files are found from the build tree.
#include "core/paths.h"
#include "core/settings.h"
#include "shell/commandline.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using shell::CommandLine;
using Action = shell::CommandLine::Action;

namespace {
// Leaves no override behind for the next test.
struct OverridesReset {
    // Restores empty run overrides when the test scope ends, including when a failed check returns
    // early, so an override set by one test cannot change the base path or PostgreSQL connection
    // seen by the next.
    ~OverridesReset() { core::Settings::setRunOverrides({}); }
};

// Opens with Truncate so that writing an existing path replaces its bytes, which lets a test set
// exact source and target contents.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// An unopenable or missing file yields an empty array, so it compares unequal to any expected
// non-empty content instead of failing inside the helper.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test function and clears all stored settings, so each case starts with no
    // stored bases path or PostgreSQL connection left by an earlier one.
    void init() {
        core::Settings s;
        s.raw().clear();
        s.sync();
    }

    // The optional overrides are compared through value_or("-"), so "-" in the basePath and
    // postgres columns stands for "not given".
    void parses_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("basePath"); // "-": none given
        QTest::addColumn<QString>("postgres"); // "-": none given
        QTest::addColumn<QString>("text");     // a part of the printed text
        // A relative bases value is expected to resolve against the current directory and gain a
        // trailing slash, e.g. "Chain2" becomes here + "/Chain2/".
        const QString here = QDir::currentPath();
        QTest::newRow("nothing") << QStringList{} << int(Action::Run) << "-"
                                 << "-"
                                 << "";
        QTest::newRow("bases, relative")
            << QStringList{"--bases", "Chain2"} << int(Action::Run) << here + "/Chain2/"
            << "-"
            << "";
        // Doubled slashes are expected to collapse and a single trailing slash to remain:
        // "/srv/chain//two/" gives "/srv/chain/two/".
        QTest::newRow("bases, short, absolute")
            << QStringList{"-b", "/srv/chain//two/"} << int(Action::Run) << "/srv/chain/two/"
            << "-"
            << "";
        QTest::newRow("bases=value") << QStringList{"--bases=/srv/b"} << int(Action::Run) << "/srv/b/"
                                     << "-"
                                     << "";
        // The connection string is expected with its surrounding spaces trimmed.
        QTest::newRow("pg") << QStringList{"--pg", " host=db dbname=velora "} << int(Action::Run) << "-"
                            << "host=db dbname=velora"
                            << "";
        QTest::newRow("bases and pg")
            << QStringList{"--pg", "host=db", "--bases", "/srv/b"} << int(Action::Run) << "/srv/b/"
            << "host=db"
            << "";
        QTest::newRow("help") << QStringList{"--help"} << int(Action::Help) << "-"
                              << "-"
                              << "--bases <папка>";
        // Help still wins when an unknown option comes before it, and its text lists the --pg
        // option.
        QTest::newRow("help beside a bad option") << QStringList{"--bogus", "-h"} << int(Action::Help) << "-"
                                                  << "-"
                                                  << "--pg <връзка>";
        QTest::newRow("version") << QStringList{"--version"} << int(Action::Version) << "-"
                                 << "-" << QStringLiteral("Velora " VELORA_TEST_VERSION "\n");
        QTest::newRow("version, short") << QStringList{"-v"} << int(Action::Version) << "-"
                                        << "-" << QStringLiteral("Velora " VELORA_TEST_VERSION "\n");
        QTest::newRow("unknown option") << QStringList{"--bogus"} << int(Action::Error) << "-"
                                        << "-"
                                        << "Вижте \"velora --help\".";
        QTest::newRow("bases without a value") << QStringList{"--bases"} << int(Action::Error) << "-"
                                               << "-"
                                               << "Вижте \"velora --help\".";
        // A bases value of only spaces counts as empty and is an error, not a directory named " ".
        QTest::newRow("empty bases") << QStringList{"--bases", " "} << int(Action::Error) << "-"
                                     << "-"
                                     << "Не е посочена папка на базите данни.";
        QTest::newRow("empty pg") << QStringList{"--pg", ""} << int(Action::Error) << "-"
                                  << "-"
                                  << "Не е посочена връзка с PostgreSQL.";
        // A bare argument without an option is refused rather than taken as the bases directory.
        QTest::newRow("a stray argument") << QStringList{"/srv/b"} << int(Action::Error) << "-"
                                          << "-"
                                          << "Неочакван аргумент: /srv/b";
    }

    void parses() {
        QFETCH(QStringList, args);
        QFETCH(int, action);
        QFETCH(QString, basePath);
        QFETCH(QString, postgres);
        QFETCH(QString, text);
        // The executable path is prepended because the parser treats the first element as the
        // program name.
        const CommandLine line = shell::parseCommandLine(QStringList{"/usr/bin/velora"} + args);
        QCOMPARE(int(line.action), action);
        QCOMPARE(line.overrides.basePath.value_or("-"), basePath);
        QCOMPARE(line.overrides.postgres.value_or("-"), postgres);
        // For rows with an empty expected text, contains always holds; the two checks below
        // tighten it for Version and Run.
        QVERIFY2(line.text.contains(text), qPrintable(line.text));
        // The version answer must match exactly, newline included.
        if (line.action == Action::Version) QCOMPARE(line.text, text);
        if (line.action == Action::Run) QVERIFY(line.text.isEmpty());
    }

    void onlyHelpAndVersionNeedNoWindowSystem_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("textOnly");
        QTest::newRow("none") << QStringList{} << false;
        QTest::newRow("-h") << QStringList{"-h"} << true;
        QTest::newRow("-?") << QStringList{"-?"} << true;
        QTest::newRow("--help after bases") << QStringList{"--bases", "/srv/b", "--help"} << true;
        QTest::newRow("--version") << QStringList{"--version"} << true;
        QTest::newRow("-v") << QStringList{"-v"} << true;
        QTest::newRow("bases named --help") << QStringList{"--bases=--help"} << false;
        QTest::newRow("after --") << QStringList{"--", "--help"} << false;
    }

    // Checks the raw-argv test that decides before any QApplication exists whether only text will
    // be printed.
    void onlyHelpAndVersionNeedNoWindowSystem() {
        QFETCH(QStringList, args);
        QFETCH(bool, textOnly);
        // The byte arrays must outlive argv, which only holds pointers into their data.
        QList<QByteArray> bytes{"velora"};
        for (const QString& a : args)
            bytes << a.toLocal8Bit();
        std::vector<char*> argv;
        for (QByteArray& b : bytes)
            argv.push_back(b.data());
        // A null entry at argv[argc] mirrors the argv that main receives.
        argv.push_back(nullptr);
        QCOMPARE(shell::asksForTextOnly(int(bytes.size()), argv.data()), textOnly);
    }

    // A bases directory given for the run stands in for the stored one, means SQLite, and is
    // never written; without one the stored values hold.
    void overridesHoldForTheRunOnly() {
        // Declared first so the overrides this test applies are cleared whatever happens below.
        OverridesReset reset;
        QTemporaryDir dir;
        // The given folder, with a space in its name, does not exist yet; applying the command
        // line is expected to create it.
        const QString given = dir.filePath("Chain 2/");
        {
            core::Settings s;
            s.set(core::keys::BasePath, "/srv/chain1/");
            s.set(core::keys::PostgreSQL, "host=db dbname=chain1");
            s.sync();
        }
        const CommandLine line = shell::parseCommandLine({"velora", "--bases", given});
        QCOMPARE(line.action, Action::Run);
        QVERIFY(shell::applyCommandLine(line).isEmpty());
        QVERIFY(QFileInfo(given).isDir());
        {
            core::Settings s;
            QVERIFY(s.hasBasePath());
            QCOMPARE(s.basePath(), given);
            // A bases override means SQLite, so the stored PostgreSQL connection is hidden for
            // this run.
            QCOMPARE(s.postgresConnection(), QString());
            // The raw stored value is unchanged: the override is never written back.
            QCOMPARE(s.raw().value(core::keys::BasePath).toString(), QStringLiteral("/srv/chain1/"));
        }
        // A PostgreSQL override alone leaves the stored bases path in force.
        QVERIFY(shell::applyCommandLine(shell::parseCommandLine({"velora", "--pg", "host=other"})).isEmpty());
        {
            core::Settings s;
            QCOMPARE(s.postgresConnection(), QStringLiteral("host=other"));
            QCOMPARE(s.basePath(), QStringLiteral("/srv/chain1/"));
        }
        // Applying a line with no options drops the earlier overrides, and the stored values come
        // back.
        QVERIFY(shell::applyCommandLine(shell::parseCommandLine({"velora"})).isEmpty());
        core::Settings s;
        QCOMPARE(s.basePath(), QStringLiteral("/srv/chain1/"));
        QCOMPARE(s.postgresConnection(), QStringLiteral("host=db dbname=chain1"));
    }

    // With nothing stored, the given directory is reported with a trailing slash but still not
    // saved as a key.
    void aBasesDirectoryGivenWithoutSettingsIsNotWritten() {
        OverridesReset reset;
        QTemporaryDir dir;
        QVERIFY(shell::applyCommandLine(shell::parseCommandLine({"velora", "-b", dir.path()})).isEmpty());
        core::Settings s;
        QCOMPARE(s.basePath(), dir.path() + "/");
        QVERIFY(!s.raw().contains(core::keys::BasePath));
    }

    void aBasesDirectoryThatCannotBeMadeIsRefused() {
        OverridesReset reset;
        QTemporaryDir dir;
        // A plain file named "file" makes "file/Bases" impossible to create as a directory.
        writeFile(dir.filePath("file"), "x");
        const QString error = shell::applyCommandLine(
            shell::parseCommandLine({"velora", "--bases", dir.filePath("file/Bases")}));
        // The error names the path with a trailing slash and ends with a newline.
        QCOMPARE(error, QStringLiteral("Папката на базите данни не може да бъде създадена: %1/\n")
                            .arg(dir.filePath("file/Bases")));
        // printAnswer returns exit code 2 for an Error answer.
        QCOMPARE(shell::printAnswer({Action::Error, error, {}}), 2);
    }

    // Run from the build tree the program keeps its files beside the executable.
    void theBuildTreeKeepsItsLayout() {
        // The tests run from the build tree, where the user folder and bases directory sit beside
        // the executable.
        QVERIFY(!core::paths::installed());
        const QString here = core::Settings::applicationFolder();
        QCOMPARE(core::paths::userFolder(), here);
        QCOMPARE(core::paths::defaultBasesDir(), here + "Bases/");
        QCOMPARE(QDir::cleanPath(core::paths::resourceDir("help")), QDir::cleanPath(here + "help"));
        core::Settings s;
        // With storage cleared by init, basePath falls back to the default Bases folder.
        QCOMPARE(s.basePath(), here + "Bases/");
    }

    // An existing settings file keeps its bases path whatever the default.
    void aStoredBasePathIsKept() {
        core::Settings s;
        s.set(core::keys::BasePath, "/srv/old/Bases");
        // The read value gains a trailing slash while the stored raw value keeps the form it was
        // given.
        QCOMPARE(s.basePath(), QStringLiteral("/srv/old/Bases/"));
        QCOMPARE(s.raw().value(core::keys::BasePath).toString(), QStringLiteral("/srv/old/Bases"));
    }

    // Seeding copies what is missing and never overwrites the user's own copy.
    void copyMissingKeepsTheUsersFiles() {
        QTemporaryDir from, to;
        writeFile(from.filePath("warranty_card.rtf"), "sample card");
        writeFile(from.filePath("salecontract.rtf"), "sample contract");
        writeFile(from.filePath("notes.txt"), "not a template");
        // The source contract is read-only; the copy is expected to be writable regardless.
        QFile::setPermissions(from.filePath("salecontract.rtf"), QFileDevice::ReadOwner);
        writeFile(to.filePath("warranty_card.rtf"), "the user's card");
        const QString target = to.filePath("new/Bases");
        // Only salecontract.rtf is reported: the existing warranty card is kept, and notes.txt
        // does not match the *.rtf filter.
        QCOMPARE(core::paths::copyMissing(from.path(), to.path(), {"*.rtf"}),
                 QStringList{"salecontract.rtf"});
        QCOMPARE(readFile(to.filePath("warranty_card.rtf")), QByteArray("the user's card"));
        QCOMPARE(readFile(to.filePath("salecontract.rtf")), QByteArray("sample contract"));
        QVERIFY(QFileInfo(to.filePath("salecontract.rtf")).isWritable());
        QVERIFY(!QFileInfo::exists(to.filePath("notes.txt")));
        // A folder that is not there yet is made; a missing source copies nothing.
        QCOMPARE(core::paths::copyMissing(from.path(), target, {"*.rtf"}).size(), 2);
        // A missing source folder and an empty source path both copy nothing and return an empty
        // list.
        QVERIFY(core::paths::copyMissing(from.filePath("none"), target, {"*.rtf"}).isEmpty());
        QVERIFY(core::paths::copyMissing(QString(), target, {"*.rtf"}).isEmpty());
    }
};

VELORA_TEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
