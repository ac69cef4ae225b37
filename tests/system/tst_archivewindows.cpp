// "Архивиране" and "Възстановяване" from the main window's menu, and the archive offered at
// close: the dialogs and messages as the user sees them, the connection closed while the archive
// runs and opened again after it, whatever the outcome.
#include "../shell/shellfixture.h"
#include "core/clock.h"
#include "core/settings.h"
#include "kit/messages.h"
#include "kit/progress.h"
#include "shell/maincommands.h"
#include "shell/mainviews.h"
#include "store/locks.h"
#include "support/testenv.h"
#include "system/archiving.h"
#include "system/ui/archivewindows.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Gives Model one active row that points at IDmarka 1 and IDart 1, the rows inserted just before
// into a fresh base, so modelName has a row with IDmodel 1 to read.
void seed(store::Database& db) {
    db.insert("Art", {{"Artikul", "Телевизори"}});
    db.insert("Marka", {{"Marka", "Орион"}});
    db.insert("Model", {{"IDmarka", 1}, {"IDart", 1}, {"Model", "T-100"}, {"Active", true}, {"ValID", 1}});
}

// Reads the model name through the window's own database, so it only succeeds while the window's
// database is open; the tests use it to see whether a restore replaced the rows or left them
// alone.
QString modelName(shell::TvelMain& w) {
    return w.database()->scalar(QStringLiteral("select {Model} from {Model} where {IDmodel} = 1")).toString();
}

// The main window's connection as it closes and opens.
struct Connection {
    // Holds "closed" and "opened" in the order the window's signals arrive; the tests clear it
    // between steps and compare the whole list.
    QStringList events;
    QObject guard; // the connections end with this
    // Both lambdas capture this, and connecting them with guard as context drops them when the
    // Connection is destroyed, so no signal can reach a destroyed list.
    explicit Connection(shell::TvelMain& w) {
        QObject::connect(&w, &shell::TvelMain::databaseClosing, &guard,
                         [this] { events << QStringLiteral("closed"); });
        QObject::connect(&w, &shell::TvelMain::databaseOpened, &guard,
                         [this] { events << QStringLiteral("opened"); });
    }
};

// Runs a menu command by name through the window's command table; the tests expect true even when
// the user cancels or the archive fails, so the result says nothing about the outcome.
bool run(shell::TvelMain& w, const char* command) {
    return w.views().commands().run(QString::fromLatin1(command));
}

} // namespace

class TestArchiveWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every test runs once for each backend row, though some tests skip all rows but sqlite.
    void initTestCase_data() { vt::addBackendRows(); }
    // The save dialog's proposed file name is built from the current day, so fixing the clock
    // makes the name checked below the same on every run.
    void init() { core::Clock::setFixed(QDateTime({2026, 12, 13}, {9, 30})); }
    // Resets the clock after each test so that later tests see the real time again.
    void cleanup() { core::Clock::reset(); }

    void archiveFromTheMenu() {
        vt::TestBases bases(vt::currentBackend());
        seed(*bases.open());
        auto w = st::openMain(bases);
        QVERIFY(w);
        QTemporaryDir out;
        // Answers the dialogs in the order they were pushed and records each dialog it meets in
        // seen().
        kit::ScriptedResponder answers;
        Connection connection(*w);

        // A name without its extension gets ".inv"; the folder is kept as "Archive path".
        answers.clear();
        answers.pushText(out.filePath(QStringLiteral("chain")));
        QVERIFY(run(*w, "mnCreateAr"));
        // QList::value gives a default record when no dialog was seen, so a missing dialog fails
        // the comparisons rather than crashing.
        const kit::DialogRecord save = answers.seen().value(0);
        QCOMPARE(save.kind, QStringLiteral("saveFile"));
        QCOMPARE(save.title, QStringLiteral("Запис на архив от базите данни"));
        // The proposed path ends with the fixed day, not with the name typed later.
        QVERIFY(save.text.endsWith(QStringLiteral("/2026-12-13.inv")));
        // The user typed "chain" with no extension, so the archive is expected as "chain.inv".
        const QString file = out.filePath(QStringLiteral("chain.inv"));
        QVERIFY(QFile::exists(file));
        QCOMPARE(core::Settings().text(core::keys::ArchivePath), out.path() + QLatin1Char('/'));
        const QString success = kit::TfmMess::instance().text();
        QVERIFY2(success.startsWith(QStringLiteral("Архивирането базите данни е успешно. Компресията е ")) &&
                     success.endsWith(QStringLiteral(" %")),
                 qPrintable(success));
        // section with -2, -2 takes the next-to-last word separated by spaces, so a message ending
        // in "42 %" yields 42.
        const int ratio = success.section(QLatin1Char(' '), -2, -2).toInt();
        QVERIFY(ratio > 0 && ratio < 100);
        QVERIFY(!kit::TfmMess::instance().isVisible());
        // The connection is closed before the archive is written and opened again after it.
        QCOMPARE(connection.events, (QStringList{"closed", "opened"}));
        QVERIFY(w->isEnabled());
        QVERIFY(w->isDatabaseOpen());
        const archive::ArchiveInfo info = archive::read(file);
        QVERIFY(!info.entries.isEmpty());

        // The next time the dialog starts in that folder.
        connection.events.clear();
        answers.clear();
        // std::nullopt answers the save dialog as Cancel.
        answers.pushText(std::nullopt);
        QVERIFY(run(*w, "mnCreateAr"));
        // The dialog now proposes the folder kept in "Archive path" by the first run.
        QCOMPARE(answers.seen().value(0).text, out.filePath(QStringLiteral("2026-12-13.inv")));
        // Cancelled: the connection was never closed.
        QVERIFY(connection.events.isEmpty());
        QVERIFY(w->isEnabled() && w->isDatabaseOpen());

        // A file that cannot be written: the error, no file, the database open again.
        answers.clear();
        // The "missing/folder" path is never created under out, so writing the archive there
        // fails.
        answers.pushText(out.filePath(QStringLiteral("missing/folder/x.inv")));
        QVERIFY(run(*w, "mnCreateAr"));
        const kit::DialogRecord error = answers.last();
        QCOMPARE(error.title, QStringLiteral("Грешка"));
        QCOMPARE(error.text, QStringLiteral("Грешка при архивирането. Опитайте отново"));
        QCOMPARE(error.icon, kit::Icon::Error);
        // The detail carries the archiver's own reason under the general error text.
        QVERIFY(error.detail.contains(QStringLiteral("Cannot write to archive")));
        QCOMPARE(connection.events, (QStringList{"closed", "opened"}));
        QVERIFY(w->isEnabled() && w->isDatabaseOpen());
        // The data can still be read through the reopened connection.
        QCOMPARE(modelName(*w), QStringLiteral("T-100"));
    }

    void restoreFromTheMenu() {
        vt::TestBases bases(vt::currentBackend());
        seed(*bases.open());
        auto w = st::openMain(bases);
        QVERIFY(w);
        QTemporaryDir out;
        const QString file = out.filePath(QStringLiteral("good.inv"));
        // Writes the good archive directly, before the change below, so that restoring it brings
        // back "T-100".
        archive::archiveBases(w->database()->spec(), file);
        QByteArray bytes;
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            bytes = f.readAll();
        }
        const QString damaged = out.filePath(QStringLiteral("damaged.inv"));
        {
            QFile f(damaged);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Drops the last 9 bytes, giving a truncated copy that the restore must reject.
            f.write(bytes.left(bytes.size() - 9));
        }
        // Renames every Model row, so a successful restore shows as the name going back to
        // "T-100".
        w->database()->update(QStringLiteral("Model"), {{QStringLiteral("Model"), QStringLiteral("changed")}},
                              store::Where::all());
        kit::ScriptedResponder answers;
        Connection connection(*w);

        // Another workstation connected: refused before any question.
        {
            auto other = bases.open();
            // Marks a second workstation as present while this scope lasts; leaving the scope ends
            // that presence before the later steps.
            store::WorkstationPresence running(*other);
            QVERIFY(run(*w, "mnRestoreAr"));
            // Only the refusal message appears: no question and no open dialog.
            QCOMPARE(answers.seen().size(), 1);
            QCOMPARE(answers.last().title, QStringLiteral("Съобщение"));
            QCOMPARE(answers.last().icon, kit::Icon::Error);
            QCOMPARE(answers.last().text,
                     QStringLiteral(
                         "В момента и друг потребител ползва базата данни.\rНе можете да възстановявате "
                         "данни от архив, ако базата данни\rсе ползва не само от Вас"));
        }
        // The refusal comes before the connection is closed.
        QVERIFY(connection.events.isEmpty());

        // No to the question, and Cancel in the open dialog: nothing changes.
        answers.clear();
        answers.pushButton(kit::Button::No);
        QVERIFY(run(*w, "mnRestoreAr"));
        // Answering No ends the command after the question, with no open dialog.
        QCOMPARE(answers.seen().size(), 1);
        QCOMPARE(answers.last().title, QStringLiteral("ВНИМАНИЕ"));
        QCOMPARE(answers.last().buttons, (QList<kit::Button>{kit::Button::Yes, kit::Button::No}));
        QCOMPARE(answers.last().defaultButton, kit::Button::No);
        answers.clear();
        answers.pushText(std::nullopt);
        QVERIFY(run(*w, "mnRestoreAr"));
        // The open dialog is the second record, after the question.
        QCOMPARE(answers.seen().value(1).kind, QStringLiteral("openFile"));
        QCOMPARE(answers.seen().value(1).title, QStringLiteral("Отваряне на архив от бази данни"));
        QVERIFY(connection.events.isEmpty());
        QVERIFY(w->isEnabled() && w->isDatabaseOpen());
        QCOMPARE(modelName(*w), QStringLiteral("changed"));

        // A damaged archive: the restore's error with its reason, nothing changed, the database
        // open again.
        answers.clear();
        answers.pushText(damaged);
        QVERIFY(run(*w, "mnRestoreAr"));
        QCOMPARE(answers.last().title, QStringLiteral("Грешка"));
        QCOMPARE(answers.last().text, QStringLiteral("Грешка при възстановяването!"));
        QCOMPARE(answers.last().icon, kit::Icon::Error);
        // The detail, which holds the restore's reason, must not be empty.
        QVERIFY(!answers.last().detail.isEmpty());
        QCOMPARE(connection.events, (QStringList{"closed", "opened"}));
        QVERIFY(w->isEnabled() && w->isDatabaseOpen());
        // The failed restore left the renamed rows in place.
        QCOMPARE(modelName(*w), QStringLiteral("changed"));

        // The good one: restored, the message, the database open again on the archived rows.
        connection.events.clear();
        answers.clear();
        answers.pushText(file);
        QVERIFY(run(*w, "mnRestoreAr"));
        // Only the question and the open dialog appear, with no error box.
        QCOMPARE(answers.seen().size(), 2);
        QCOMPARE(kit::TfmMess::instance().text(),
                 QStringLiteral("Възстановяването на данните от архива е успешно!"));
        QCOMPARE(connection.events, (QStringList{"closed", "opened"}));
        QVERIFY(w->isEnabled() && w->isDatabaseOpen());
        // The rows are back as they were archived.
        QCOMPARE(modelName(*w), QStringLiteral("T-100"));
    }

    // Volumes when the setting asks for them, on a chain with nothing entered yet: each new
    // volume is asked for, and Cancel stops the archive and leaves no volume behind.
    void volumesWhenTheSettingAsks() {
        if (vt::currentBackend() != QLatin1String("sqlite"))
            QSKIP("the volumes are the same on both backends");
        vt::TestBases bases(vt::currentBackend());
        // Three million random bytes from a fixed seed are the same on each run, and random data
        // barely compresses, so the archive is large enough to need several volumes.
        QByteArray noise(3'000'000, Qt::Uninitialized);
        QRandomGenerator gen(5);
        // fillRange writes size / 4 words, which is 750000 quint32 values covering the whole
        // buffer.
        gen.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        {
            // The noise file goes into the bases directory next to the databases.
            QFile f(QDir(bases.basesDir()).filePath(QStringLiteral("noise.bin")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(noise);
        }
        auto w = st::openMain(bases);
        QVERIFY(w);
        {
            // The setting is written and synced before the command runs, so the archive code reads
            // it from storage.
            core::Settings s;
            s.set(archive::ui::kArchiveVolumes, true);
            s.sync();
        }
        QTemporaryDir out;
        const QString file = out.filePath(QStringLiteral("vol.inv"));
        // The expected names are the chosen .inv file followed by numbered volumes .001 and .002.
        const QStringList volumes{file, out.filePath(QStringLiteral("vol.001")),
                                  out.filePath(QStringLiteral("vol.002"))};

        kit::ScriptedResponder answers;
        answers.pushText(file);
        // Ok answers the prompt for disk 1 and Cancel the prompt for disk 2, which stops the
        // archive.
        answers.pushButton(kit::Button::Ok);
        answers.pushButton(kit::Button::Cancel);
        QVERIFY(run(*w, "mnCreateAr"));
        QCOMPARE(answers.seen().value(1).text,
                 QStringLiteral("Please insert disk 1 and click OK to continue."));
        QCOMPARE(answers.seen().value(2).text,
                 QStringLiteral("Please insert disk 2 and click OK to continue."));
        QCOMPARE(answers.last().text, QStringLiteral("Грешка при архивирането. Опитайте отново"));
        // After Cancel neither the first file nor any volume is left on disk.
        for (const QString& v : volumes)
            QVERIFY2(!QFile::exists(v), qPrintable(v));
        QVERIFY(w->isEnabled() && w->isDatabaseOpen());

        answers.clear();
        answers.pushText(file);
        QVERIFY(run(*w, "mnCreateAr"));
        // With no button pushed, the run sees only the save dialog and the two disk prompts, and
        // it still completes.
        QCOMPARE(answers.seen().size(), 3); // the file and two volumes, no error
        for (const QString& v : volumes)
            QVERIFY2(QFile::exists(v), qPrintable(v));
        const archive::ArchiveInfo info = archive::read(file);
        // The archive records its three volumes in its header information.
        QCOMPARE(info.volumes, 3);
    }

    void archiveOfferedAtClose() {
        if (vt::currentBackend() != QLatin1String("sqlite"))
            QSKIP("the close steps are the same on both backends");
        vt::TestBases bases(vt::currentBackend());
        seed(*bases.open());
        auto w = st::openMain(bases);
        QVERIFY(w);
        {
            core::Settings s;
            // With AutoArchive on, closing the window offers an archive.
            s.set(core::keys::AutoArchive, true);
            s.sync();
        }
        QTemporaryDir out;
        kit::ScriptedResponder answers;
        answers.pushButton(kit::Button::Yes); // "Изход"
        answers.pushButton(kit::Button::Yes); // the archive
        answers.pushText(out.filePath(QStringLiteral("at-close.inv")));
        // close returns true when the window accepts the close after the archive.
        QVERIFY(w->close());
        // Record 1 is the archive question that follows the exit confirmation, and record 2 is the
        // save dialog for the path pushed above.
        QCOMPARE(answers.seen().value(1).text,
                 QStringLiteral("Желаете ли да направите архив на базите данни?"));
        QCOMPARE(answers.seen().value(2).kind, QStringLiteral("saveFile"));
        QVERIFY(QFile::exists(out.filePath(QStringLiteral("at-close.inv"))));
        QVERIFY(!w->isDatabaseOpen()); // the application ends: nothing is opened again
    }
};

VELORA_TEST_MAIN(TestArchiveWindows)
#include "tst_archivewindows.moc"
