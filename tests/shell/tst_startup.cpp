/*
 * Runs shell::Startup end to end on each backend row and checks the stage start() returns, the
 * messages a kit::ScriptedResponder records, the settings left behind and the main window's
 * context. Each test points the settings at fresh test bases with st::useBases, then builds a
 * Startup from st::startOptions with the shared runtime_ directory and a login callback that logs
 * in, cancels or counts its calls. A lock file held in runtime_ before start() makes the start
 * refuse, so the lock must be taken before the Startup is built and started. Tests that leave a
 * running window set context().cancelled so that closing it asks no question.
 */
#include "core/printsetup.h"
#include "core/rights.h"
#include "kit/help.h"
#include "kit/messages.h"
#include "shellfixture.h"
#include "store/database.h"

#include <QDir>
#include <QLabel>
#include <QLockFile>
#include <QProgressBar>

using shell::Startup;

class TestStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every test function runs once per row vt::addBackendRows adds; vt::currentBackend() gives
    // that row's backend to TestBases.
    void initTestCase_data() { vt::addBackendRows(); }
    // runtime_ holds the lock files and is passed to every Startup, so each test needs it valid
    // before anything starts.
    void init() { QVERIFY(runtime_.isValid()); }

    void aSecondCopyIsRefused() {
        vt::TestBases bases(vt::currentBackend());
        st::useBases(bases);
        QLockFile first(QDir(runtime_.path()).filePath("velora.lock"));
        // tryLock(0) returns at once instead of waiting; holding this lock is the only thing that
        // stands for the first running copy.
        QVERIFY(first.tryLock(0));
        kit::ScriptedResponder answers;
        int logins = 0;
        // Passing &logins lets the callback count its calls; a count of 0 afterwards shows the
        // refusal comes before the login window.
        Startup second(st::startOptions(runtime_.path(), st::loginAs("Administrator", "vekto", &logins)));
        QCOMPARE(second.start(), Startup::Stage::Refused);
        QCOMPARE(answers.seen().size(), 1);
        QCOMPARE(answers.last().title, QStringLiteral("Съобщение"));
        QCOMPARE(answers.last().text,
                 QStringLiteral("Програмата \"УПРАВЛЕНИЕ НА ВЕЛОРА\" вече e стартирана!"));
        QCOMPARE(answers.last().icon, kit::Icon::Warning);
        // A refused start builds no main window at all, unlike the Ended cases below, which still
        // have one.
        QVERIFY(!second.mainWindow());
        QCOMPARE(logins, 0);
        // Once the first copy is gone the next one starts.
        first.unlock();
        // With the lock released the same runtime_ path reaches Running, so the refusal depends
        // only on the lock being held.
        Startup third(st::startOptions(runtime_.path(), st::loginAs("Administrator", "vekto")));
        QCOMPARE(third.start(), Startup::Stage::Running);
    }

    void aRunningLeasingProgramIsRefused() {
        vt::TestBases bases(vt::currentBackend());
        st::useBases(bases);
        // The leasing lock lives in the same runtime_ directory, under its own file name.
        QLockFile leasing(QDir(runtime_.path()).filePath("velora-leasing.lock"));
        QVERIFY(leasing.tryLock(0));
        kit::ScriptedResponder answers;
        Startup s(st::startOptions(runtime_.path(), st::loginAs("Administrator", "vekto")));
        QCOMPARE(s.start(), Startup::Stage::Refused);
        QCOMPARE(answers.last().title, QStringLiteral("Внимание!"));
        // The text is compared exactly, \r line breaks included, so the wording and the separators
        // are both part of the contract.
        QCOMPARE(
            answers.last().text,
            QStringLiteral("Стартирана е програмата за лизингови продажби!\r\rЗа да ползвате програмата "
                           "\"УПРАВЛЕНИЕ НА ВЕЛОРА\",\rпърво затворете програмата за лизингови продажби"));
        QCOMPARE(answers.last().icon, kit::Icon::Warning);
    }

    void aDatabaseThatCannotBeOpenedEndsTheApplication() {
        vt::TestBases bases(vt::currentBackend());
        const QString missing = bases.basesDir() + "nowhere/";
        st::useBases(bases, missing);
        // On SQLite the missing directory alone makes opening fail; PostgreSQL needs a connection
        // string that fails, here port 1 with a two-second connect timeout so the test does not
        // hang.
        if (bases.spec().backend == store::Backend::PostgreSQL)
            core::Settings().set(core::keys::PostgreSQL,
                                 "host=127.0.0.1 port=1 dbname=none connect_timeout=2");
        kit::ScriptedResponder answers;
        int logins = 0;
        Startup s(st::startOptions(runtime_.path(), st::loginAs("Administrator", "vekto", &logins)));
        // Ended still leaves a main window, marked cancelled and with its database closed, so
        // callers can inspect it.
        QCOMPARE(s.start(), Startup::Stage::Ended);
        QCOMPARE(answers.seen().size(), 1);
        QCOMPARE(answers.last().title, QStringLiteral("Базата данни не е активна"));
        QCOMPARE(answers.last().text,
                 QStringLiteral(
                     "Не може да се отвори базата с данни. Проверете дали сървъра е включен\rАко сървърът "
                     "е включен, обадете се на Вашия доставчик на програмата за\rкомпетентна помощ"));
        QCOMPARE(answers.last().icon, kit::Icon::Error);
        QCOMPARE(logins, 0);
        QVERIFY(s.mainWindow()->context().cancelled);
        QVERIFY(!s.mainWindow()->isDatabaseOpen());
        // Only a first start creates the bases directory.
        if (bases.spec().backend == store::Backend::SQLite) QVERIFY(!QDir(missing).exists());
    }

    void missingTablesGiveOneMessageInTableOrder() {
        vt::TestBases bases(vt::currentBackend());
        {
            auto db = bases.open();
            db->exec("drop table kasa");
            db->exec("drop table marka");
        }
        st::useBases(bases);
        kit::ScriptedResponder answers;
        int logins = 0;
        Startup s(st::startOptions(runtime_.path(), st::loginAs("Administrator", "vekto", &logins)));
        QCOMPARE(s.start(), Startup::Stage::Ended);
        QCOMPARE(answers.seen().size(), 1);
        QCOMPARE(answers.last().title, QStringLiteral("Грешка"));
        // kasa was dropped first, yet the brands line comes first: the order follows the order the
        // tables are checked in, not the order they went missing, and every line ends in \r.
        QCOMPARE(answers.last().text,
                 QStringLiteral("Проблем при отваряне на марките!\rПроблем при отваряне на касата!\r"));
        QCOMPARE(answers.last().icon, kit::Icon::Error);
        QCOMPARE(logins, 0);
        QVERIFY(!s.mainWindow()->database()->isOpen());
    }

    // Window titles are exactly the windows' own (no application name appended), Qt's own
    // buttons speak Bulgarian, and the print font of the run is loaded at start-up.
    void titlesTranslationsAndPrintFont() {
        shell::configureApplication(*qApp);
        QVERIFY(QGuiApplication::applicationDisplayName().isEmpty());
        // Qt's standard button texts live in the "QPlatformTheme" translation context; the '&'
        // mnemonic marker is removed before comparing.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes").remove('&'), QStringLiteral("Да"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&No").remove('&'), QStringLiteral("Не"));

        vt::TestBases bases(vt::currentBackend());
        st::useBases(bases);
        // Setting a different font first means the later "Arial" check proves start-up loaded the
        // font rather than finding it already there.
        core::PrintSetup::current().fontName = QStringLiteral("Courier");
        QString loginTitle;
        // Wraps st::loginAs so the dialog's title is recorded before the login itself runs.
        auto login = [&](shell::TfrmInput& w) {
            loginTitle = w.windowTitle();
            return st::loginAs("Administrator", "vekto")(w);
        };
        {
            Startup s(st::startOptions(runtime_.path(), login));
            QCOMPARE(s.start(), Startup::Stage::Running);
            QCOMPARE(loginTitle, QStringLiteral("Въведете име и парола"));
            QCOMPARE(s.mainWindow()->windowTitle(), QStringLiteral("Тарвон (Brisa) версия 3.99.30a"));
            // A first start writes "Arial", 10 and prints with them.
            core::Settings settings;
            QCOMPARE(settings.text(core::keys::PrintFont), QStringLiteral("Arial"));
            QCOMPARE(settings.integer(core::keys::PrintSize), 10);
            QCOMPARE(core::PrintSetup::current().fontName, QStringLiteral("Arial"));
            // Written while the first run is still open; the second Startup below must read them
            // back from the settings.
            settings.set(core::keys::PrintFont, QStringLiteral("DejaVu Sans"));
            settings.set(core::keys::PrintSize, 12);
            // The window closes when s leaves this scope; cancelled keeps that close from asking
            // anything.
            s.mainWindow()->context().cancelled = true;
        }
        Startup again(st::startOptions(runtime_.path(), st::loginAs("Administrator", "vekto")));
        QCOMPARE(again.start(), Startup::Stage::Running);
        QCOMPARE(core::PrintSetup::current().fontName, QStringLiteral("DejaVu Sans"));
        QCOMPARE(core::PrintSetup::current().fontSize, 12);
        again.mainWindow()->context().cancelled = true;
    }

    void firstStartWritesTheDefaults() {
        // Only SQLite has a default bases directory under the application folder, so the other
        // backends skip.
        if (vt::currentBackend() != "sqlite") QSKIP("the default bases directory is a SQLite one");
        core::Settings settings;
        // Clearing every setting and removing the expected folder makes this a true first start,
        // so the folder's creation can be seen.
        settings.raw().clear();
        const QString expected = core::Settings::applicationFolder() + "Bases/";
        QDir(expected).removeRecursively();
        {
            kit::ScriptedResponder answers;
            Startup s(st::startOptions(runtime_.path(), st::loginAs("Administrator", "vekto")));
            QCOMPARE(s.start(), Startup::Stage::Running);
            shell::TvelMain* main = s.mainWindow();
            // The default path keeps its trailing separator, and the context carries the same
            // string.
            QCOMPARE(settings.text(core::keys::BasePath), expected);
            QCOMPARE(main->context().basesDir, expected);
            QVERIFY(QFileInfo::exists(store::Database::sqliteFile(expected)));
            // The login window's first run: the administrator's name and the help on logging in.
            QCOMPARE(settings.text(core::keys::User), QStringLiteral("Administrator"));
            QCOMPARE(kit::Help::lastTopic(), QStringLiteral("Password"));
            // Each default is compared through toString, so a bool written as true and read back
            // as the text "true" still match.
            const QList<std::pair<const char*, QVariant>> defaults = {
                {core::keys::Serials, true},       {core::keys::Opis, true},
                {core::keys::ImportExport, false}, {core::keys::AutoArchive, false},
                {core::keys::StartLeasing, false}, {core::keys::MorePrices, true},
                {core::keys::ViewArtcodes, true},  {core::keys::PanelWidth, shell::kDesignedPanelWidth}};
            for (const auto& [key, value] : defaults) {
                // QVERIFY2 puts the key into the failure message, naming which default was not
                // written.
                QVERIFY2(settings.contains(key), key);
                QCOMPARE(settings.raw().value(key).toString(), value.toString());
            }
            // Not written until the window closes.
            QVERIFY(!settings.contains(core::keys::MainWidth));
            QCOMPARE(main->windowTitle(), QStringLiteral("Тарвон (Brisa) версия 3.99.30a"));
            QCOMPARE(main->statusPanel(2)->text(), QStringLiteral("Потребител: Администратор"));
            QCOMPARE(main->context().session.userId, 1);
            // Sixty-six '1' characters is the full rights string the administrator session gets.
            QCOMPARE(main->context().session.rights, QString(66, '1'));
            QCOMPARE(main->context().session.shopFilter, 0);
            QVERIFY(!main->context().cancelled);
            QVERIFY(main->context().session.admin);
            QVERIFY(!main->leasingAction()->isVisible());
            QVERIFY(answers.seen().isEmpty());
            QVERIFY(s.splashProgress() > 12);
            // The context shares the main window's database object rather than holding its own.
            QCOMPARE(main->context().db, main->database());
        }
        // Runs after the Startup is destroyed; true shows the folder existed to be removed.
        QVERIFY(QDir(expected).removeRecursively());
    }

    void basePathWithoutTrailingSeparator() {
        vt::TestBases bases(vt::currentBackend());
        QString bare = bases.basesDir();
        // chop(1) drops the trailing separator that basesDir() ends with.
        bare.chop(1);
        st::useBases(bases, bare);
        Startup s(st::startOptions(runtime_.path(), st::loginAs("Administrator", "vekto")));
        QCOMPARE(s.start(), Startup::Stage::Running);
        // The context gets the separator added back, and the path check and the SQLite file lookup
        // both accept the bare form.
        QCOMPARE(s.mainWindow()->context().basesDir, bare + "/");
        QVERIFY(s.mainWindow()->CheckPathClick());
        if (bases.spec().backend == store::Backend::SQLite)
            QVERIFY(QFileInfo::exists(store::Database::sqliteFile(bare)));
    }

    void loginWindow() {
        vt::TestBases bases(vt::currentBackend());
        {
            auto db = bases.open();
            // maria gets id 7 and password Pass7; the checks after start show her rights as
            // core::rights::preset(1) and her shop filter as 3.
            st::addClerk(*db, 1, "Administrator", "adm", 4);
            st::addClerk(*db, 7, "maria", "Pass7", 1, 3);
        }
        st::useBases(bases);
        // The saved user name is what fills the name field when the login window opens.
        core::Settings().set(core::keys::User, "maria");
        kit::ScriptedResponder answers;
        Startup s(st::startOptions(runtime_.path(), [&](shell::TfrmInput& w) {
            w.show();
            // QCOMPARE leaves its function with a bare return, which a bool-returning lambda
            // cannot use, so the checks run in an inner void lambda.
            [&] {
                QCOMPARE(w.windowTitle(), QStringLiteral("Въведете име и парола"));
                QCOMPARE(w.height(), 122);
                QCOMPARE(w.userEdit()->text(), QStringLiteral("maria"));
                QCOMPARE(w.passEdit()->echoMode(), QLineEdit::Password);
                // F1 on the login window opens the help topic checked next.
                QTest::keyClick(&w, Qt::Key_F1);
                QCOMPARE(kit::Help::lastTopic(), QStringLiteral("Password"));
                // An empty password: no message, back to the name.
                w.okButton()->click();
                QVERIFY(answers.seen().isEmpty());
                QVERIFY(w.isVisible());
                // A wrong password (letter case counts): the message, the password cleared.
                w.passEdit()->setText("pass7");
                w.okButton()->click();
                QCOMPARE(answers.seen().size(), 1);
                QCOMPARE(answers.last().title, QStringLiteral("Грешка"));
                QCOMPARE(answers.last().text, QStringLiteral("Грешно име и/или парола!"));
                QCOMPARE(answers.last().icon, kit::Icon::Error);
                QVERIFY(w.passEdit()->text().isEmpty());
                // The name is left selected so that typing replaces it straight away.
                QCOMPARE(w.userEdit()->selectedText(), QStringLiteral("maria"));
                QVERIFY(w.isVisible());
                // An empty name.
                w.userEdit()->clear();
                w.passEdit()->setText("Pass7");
                w.okButton()->click();
                // An empty name brings no new message, though the password is still cleared.
                QCOMPARE(answers.seen().size(), 1);
                QVERIFY(w.passEdit()->text().isEmpty());
                w.userEdit()->setText("maria");
                w.passEdit()->setText("Pass7");
                w.okButton()->click();
            }();
            // The callback's result tells Startup whether the login succeeded; the last click
            // accepted the dialog.
            return w.result() == QDialog::Accepted;
        }));
        QCOMPARE(s.start(), Startup::Stage::Running);
        shell::TvelMain* main = s.mainWindow();
        QCOMPARE(main->context().session.userId, 7);
        QCOMPARE(main->context().session.shopFilter, 3);
        QCOMPARE(main->context().session.rights, core::rights::preset(1));
        QCOMPARE(main->statusPanel(2)->text(), QStringLiteral("Потребител: Служител 7"));
        // The saved user stays the one who logged in.
        QCOMPARE(core::Settings().text(core::keys::User), QStringLiteral("maria"));
    }

    void cancellingTheLoginSavesNothing() {
        vt::TestBases bases(vt::currentBackend());
        st::useBases(bases);
        kit::ScriptedResponder answers;
        int logins = 0;
        {
            Startup s(st::startOptions(runtime_.path(), st::cancelLogin(&logins)));
            QCOMPARE(s.start(), Startup::Stage::Ended);
            QVERIFY(s.mainWindow()->context().cancelled);
            QVERIFY(!s.mainWindow()->database()->isOpen());
        }
        // The callback ran exactly once: a cancel ends the start with no second login window and
        // no message.
        QCOMPARE(logins, 1);
        QVERIFY(answers.seen().isEmpty());
        core::Settings settings;
        // The window sizes are written only when a running window closes, so a cancelled login
        // leaves none.
        QVERIFY(!settings.contains(core::keys::MainWidth));
        QVERIFY(!settings.contains(core::keys::MainHeight));
        QVERIFY(!settings.contains(core::keys::PanelWidth));
    }

    void leasingHandOverLogsInOnce() {
        vt::TestBases bases(vt::currentBackend());
        st::useBases(bases);
        core::Settings settings;
        // With StartLeasing on, the main window shows the leasing action, checked below.
        settings.set(core::keys::StartLeasing, true);
        QTemporaryDir programDir;
        const QString started = programDir.filePath("started");
        const QString program = programDir.filePath("velora-leasing");
        {
            QFile f(program);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(started).toUtf8());
        }
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        kit::ScriptedResponder answers;
        {
            Startup s(st::startOptions(runtime_.path(), st::loginAs("Administrator", "vekto")));
            QCOMPARE(s.start(), Startup::Stage::Running);
            shell::TvelMain* main = s.mainWindow();
            QVERIFY(main->leasingAction()->isVisible());
            // A missing program: a clear message, and the window stays.
            main->setLeasingProgram(programDir.filePath("nothing-here"));
            main->leasingAction()->trigger();
            QCOMPARE(answers.seen().size(), 1);
            QCOMPARE(answers.last().title, QStringLiteral("Внимание"));
            QVERIFY(answers.last().text.contains("nothing-here"));
            QVERIFY(main->isVisible());
            // A failed launch sets no handover, so nothing is written for the leasing program.
            QVERIFY(!main->context().leasingHandover);

            main->setLeasingProgram(program);
            main->leasingAction()->trigger();
            // A launched program closes the main window without the closing question, so the
            // message count stays at one.
            QCOMPARE(answers.seen().size(), 1); // closed without the question
            QVERIFY(!main->isVisible());
        }
        // QTRY_VERIFY waits, since the started program runs on its own and touches the file later.
        QTRY_VERIFY(QFileInfo::exists(started));
        // sync() rereads what the closing main window wrote through its own settings object.
        settings.sync();
        QCOMPARE(settings.text(core::keys::TmpUser), QStringLiteral("Administrator"));
        const QString token = settings.text(core::keys::TmpPass);
        // The handover stores a 64-character token, not the password, as the file check below
        // confirms.
        QCOMPARE(token.size(), 64);
        QVERIFY(settings.contains(core::keys::MainWidth));
        // No password anywhere in the settings.
        QFile file(settings.raw().fileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("vekto"));

        // The next start (the leasing program still running) logs the clerk in by itself.
        QLockFile leasing(QDir(runtime_.path()).filePath("velora-leasing.lock"));
        // The held leasing lock refused a start in aRunningLeasingProgramIsRefused; here the
        // stored token lets this start run, log in with no login window and remove both keys.
        QVERIFY(leasing.tryLock(0));
        int logins = 0;
        {
            Startup s(st::startOptions(runtime_.path(), st::loginAs("Administrator", "vekto", &logins)));
            QCOMPARE(s.start(), Startup::Stage::Running);
            QCOMPARE(logins, 0);
            QCOMPARE(s.mainWindow()->context().session.userId, 1);
            QVERIFY(!settings.contains(core::keys::TmpUser));
            QVERIFY(!settings.contains(core::keys::TmpPass));
            s.mainWindow()->context().cancelled = true; // leave quietly
        }
        leasing.unlock();
        // Still one message, so the token login raised none.
        QCOMPARE(answers.seen().size(), 1);

        // The same token a second time is refused: the message, then the login window.
        settings.set(core::keys::TmpUser, "Administrator");
        settings.set(core::keys::TmpPass, token);
        {
            Startup s(st::startOptions(runtime_.path(), st::cancelLogin(&logins)));
            QCOMPARE(s.start(), Startup::Stage::Ended);
        }
        QCOMPARE(logins, 1);
        QCOMPARE(answers.seen().size(), 2);
        QCOMPARE(answers.last().text, QStringLiteral("Грешно име и/или парола!"));
        QVERIFY(!settings.contains(core::keys::TmpUser));
        QVERIFY(!settings.contains(core::keys::TmpPass));
    }

private:
    // One temporary directory for the whole test object; it is removed when the object is
    // destroyed.
    QTemporaryDir runtime_;
};

VELORA_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
