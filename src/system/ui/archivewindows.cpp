/*
 * Runs the menu's archive and restore operations around a small frameless progress window. Each
 * operation first builds a Running guard, which disables the main window. The guard calls
 * closeDatabase only after the user has picked a file, so a cancelled dialog leaves the connection
 * untouched. Its destructor re-enables the window, and it reopens the database only if the
 * database was closed. The connection parameters are read before closing, from the open database
 * or else from the settings. Archive errors are logged and shown with their component and reason
 * as detail.
 */
#include "system/ui/archivewindows.h"

#include "core/clock.h"
#include "core/logging.h"
#include "core/paths.h"
#include "core/settings.h"
#include "kit/dialogs.h"
#include "kit/messages.h"
#include "kit/progress.h"
#include "store/connection.h"
#include "store/locks.h"
#include "system/archiving.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace archive::ui {

namespace {

const QString kCreateTitle = QStringLiteral("Архивиране на базите данни");
const QString kRestoreTitle = QStringLiteral("Възстановяване на базите данни от архив");
const QString kCreateLine = QStringLiteral("Архивиране на базите данни ...");
const QString kRestoreLine = QStringLiteral("Възстановяване на данни от архив ...");
const QString kSaveFilter = QStringLiteral("Архиви на базите данни  (*.inv)");
const QString kInUse = QStringLiteral("В момента базата данни сe използва от друг потребител");
const QString kOpenFilter = QStringLiteral("Архиви на базите данни (*.inv)");

// The connection closed and the main window disabled while the archive runs; the window
// enabled again (and the database opened again when asked) whatever happens.
class Running {
public:
    // The main window stays disabled for the guard's whole life, so the menus cannot start a
    // second operation while this one runs; a null window is allowed.
    Running(const ArchiveHost& host, bool reopen) : host_(host), reopen_(reopen) {
        if (host_.window) host_.window->setEnabled(false);
    }
    // Reopening depends on closed_: an operation that returns before closeDatabase, such as a
    // cancelled file dialog, leaves the connection as it was and needs no reopen.
    ~Running() {
        if (closed_ && reopen_ && host_.reopenDatabase) host_.reopenDatabase();
        if (host_.window) host_.window->setEnabled(true);
    }
    void closeDatabase() {
        if (host_.closeDatabase) host_.closeDatabase();
        closed_ = true;
    }

private:
    // Held by reference, so the host must outlive the guard; it does in both operations, where the
    // guard is a local of the function that receives the host.
    const ArchiveHost& host_;
    bool reopen_;
    bool closed_ = false;
};

// The wait message for its time, then hidden.
void showSuccess(QWidget* owner, const QString& text) {
    // The shared message window is reused. A nested event loop keeps it on screen for
    // kSuccessShownMs while repaints and timers still run, but keyboard and mouse input are held
    // back until the loop ends, so a click cannot act on the main window meanwhile.
    kit::TfmMess& wait = kit::TfmMess::instance();
    wait.setText(text);
    wait.showOver(owner);
    QEventLoop loop;
    QTimer::singleShot(kSuccessShownMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    wait.hide();
}

// Takes the spec of the open connection when there is one, so the archive covers what the program
// is using; with no database callback or no open database, the spec comes from the stored
// settings.
store::ConnectionSpec specOf(const ArchiveHost& host) {
    if (store::Database* db = host.database ? host.database() : nullptr) return db->spec();
    core::Settings settings;
    return store::connectionFromSettings(settings);
}

// The technical text under the message; the log keeps it too.
QString detailOf(const archive::Error& e) {
    const QString detail = e.component() + QStringLiteral("\n") + e.reason();
    qCWarning(core::lcStore, "archive: %s", qPrintable(detail));
    return detail;
}

} // namespace

TfrmArchive::TfrmArchive(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("TfrmArchive"));
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(1);
    title_ = new QLabel(QStringLiteral("Архиви"), frame);
    title_->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    line_ = new QLabel(frame);
    line_->setObjectName(QStringLiteral("lblCaption"));
    bar_ = new QProgressBar(frame);
    bar_->setObjectName(QStringLiteral("ProgressBar1"));
    bar_->setRange(0, 100);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(10);
    auto* row = new QHBoxLayout;
    row->addWidget(title_);
    row->addWidget(line_, 1);
    layout->addLayout(row);
    layout->addWidget(bar_);
    // The fixed 360 by 47 size fits the title row and the 10-pixel bar.
    setFixedSize(360, 47);
}

// Centres over the owner only when the owner is visible, otherwise the window keeps its default
// place. Pending events, except user input and socket notifiers, are then processed so the window
// is drawn before the blocking work starts.
void TfrmArchive::start(Operation op) {
    setWindowTitle(op == Operation::Create ? kCreateTitle : kRestoreTitle);
    line_->setText(op == Operation::Create ? kCreateLine : kRestoreLine);
    bar_->setValue(0);
    bar_->setVisible(true);
    if (QWidget* owner = parentWidget(); owner && owner->isVisible())
        move(owner->frameGeometry().center() - rect().center());
    kit::Dialogs::show(*this);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
}

void TfrmArchive::setPercent(int percent) {
    // Equal values return early, so repeated callbacks cost no repaint. At 100 the bar is hidden,
    // leaving only the caption, and any lower value shows it again. repaint draws at once, because
    // the caller does not return to the event loop.
    if (percent == bar_->value()) return;
    bar_->setValue(percent);
    bar_->setVisible(percent < 100);
    if (isVisible()) repaint();
}

QString TfrmArchive::caption() const {
    return line_->text();
}

QString defaultArchiveName() {
    return core::Clock::today().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".inv");
}

QString archiveFolder() {
    core::Settings settings;
    QString folder = settings.text(core::keys::ArchivePath);
    // An empty setting is replaced by the user folder and stored at once, so later calls and the
    // next session see the same folder.
    if (folder.isEmpty()) {
        folder = core::paths::userFolder();
        settings.set(core::keys::ArchivePath, folder);
        settings.sync();
    }
    return core::Settings::withTrailingSeparator(folder);
}

void createArchive(const ArchiveHost& host, bool reopen) {
    // Running is declared before window, so on any return the progress window is destroyed first;
    // then the main window is re-enabled and the database reopened if it was closed.
    Running running(host, reopen);
    TfrmArchive window(host.window);
    window.start(TfrmArchive::Operation::Create);
    const store::ConnectionSpec spec = specOf(host);
    const QString folder = archiveFolder();
    const QString proposed = folder + defaultArchiveName();
    // With SQLite, when there is neither the database file nor any other base file in the folder,
    // there is nothing to archive. This return comes before the save dialog and before the
    // connection is closed.
    if (spec.backend == store::Backend::SQLite &&
        !QFileInfo::exists(store::Database::sqliteFile(spec.basesDir)) &&
        archive::basesFiles(spec.basesDir).isEmpty()) {
        window.hide();
        kit::Messages::show(host.window, QStringLiteral("Съобщение"), QStringLiteral("Няма файлове"),
                            kit::Icon::Information);
        return;
    }
    const auto chosen = kit::Messages::saveFile(host.window, QStringLiteral("Запис на архив от базите данни"),
                                                proposed, kSaveFilter, QStringLiteral("inv"));
    // Cancel or an empty name ends here with the connection still open.
    if (!chosen || chosen->isEmpty()) return;
    QString path = *chosen;
    // A name without a suffix gets .inv, so backup becomes backup.inv; any other suffix the user
    // typed is kept as it is.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".inv");

    // The connection is closed only once the path is known; from here on, the guard reopens it on
    // exit when reopen is true.
    running.closeDatabase();
    core::Settings settings;
    const bool volumes = settings.flag(kArchiveVolumes, false);
    archive::ArchiveOptions options;
    // A volume size of 0 is passed when the setting is off, and kArchiveVolumes defaults to false.
    options.volumeSize = volumes ? archive::kVolumeSize : 0;
    // Called with the number of each further volume; it returns true only when the user answers
    // OK.
    options.nextVolume = [&](int volume) {
        return kit::Messages::choose(
                   host.window, QStringLiteral("Архивиране"),
                   QStringLiteral("Please insert disk %1 and click OK to continue.").arg(volume),
                   kit::Icon::Information, {kit::Button::Ok, kit::Button::Cancel},
                   kit::Button::Ok) == kit::Button::Ok;
    };
    // Each percentage also processes pending events other than user input and socket notifiers, so
    // the progress window stays drawn during the write.
    options.progress = [&](int percent) {
        window.setPercent(percent);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                        QEventLoop::ExcludeSocketNotifiers);
    };
    try {
        const archive::WriteResult result = archive::archiveBases(spec, path, options);
        window.hide();
        // Only a successful write moves the stored archive folder to the folder of the chosen
        // file, with a trailing separator.
        settings.set(core::keys::ArchivePath,
                     core::Settings::withTrailingSeparator(QFileInfo(path).absolutePath()));
        settings.sync();
        // The ratio from the write result is shown as a percentage in the success message.
        showSuccess(host.window, QStringLiteral("Архивирането базите данни е успешно. Компресията е ") +
                                     QString::number(result.ratio()) + QStringLiteral(" %"));
    } catch (const archive::Error& e) {
        window.hide();
        kit::Messages::show(host.window, QStringLiteral("Грешка"),
                            QStringLiteral("Грешка при архивирането. Опитайте отново"), kit::Icon::Error,
                            detailOf(e));
    }
}

void restoreArchive(const ArchiveHost& host) {
    store::Database* db = host.database ? host.database() : nullptr;
    try {
        // liveCount counts this workstation too, so 2 or more means another one is connected; this
        // check comes before the confirmation, so nothing is asked or closed.
        if (db && store::WorkstationPresence::liveCount(*db) >= 2) {
            kit::Messages::show(
                host.window, QStringLiteral("Съобщение"),
                QStringLiteral(
                    "В момента и друг потребител ползва базата данни.\rНе можете да възстановявате данни от "
                    "архив, ако базата данни\rсе ползва не само от Вас"),
                kit::Icon::Error);
            return;
        }
    } catch (const store::DbError&) {
        // The count cannot be read: the restore goes on to its own checks.
    }
    if (!kit::Messages::ask(
            host.window, QStringLiteral("ВНИМАНИЕ"),
            QStringLiteral("Внимание! Базите данни ще бъдат презаписани и текущите\rВи данни ще "
                           "бъдат заменени с тези от архива\r\rЖелаете ли да продължите?"),
            kit::Button::No)) // the data are overwritten: Enter keeps them
        return;

    // The guard is built after the confirmation, so a refusal or a No never disables the window;
    // after a restore, reopening is always requested.
    Running running(host, true);
    TfrmArchive window(host.window);
    window.start(TfrmArchive::Operation::Restore);
    const store::ConnectionSpec spec = specOf(host);
    const auto chosen = kit::Messages::openFile(
        host.window, QStringLiteral("Отваряне на архив от бази данни"), archiveFolder(), kOpenFilter);
    // A cancelled open dialog returns with the connection still open; the guard only re-enables
    // the window.
    if (!chosen || chosen->isEmpty()) return;

    running.closeDatabase();
    try {
        // Restore progress only updates the bar; unlike archiving, no events are processed between
        // callbacks.
        archive::restoreBases(spec, *chosen, [&](int percent) { window.setPercent(percent); });
        window.hide();
        showSuccess(host.window, QStringLiteral("Възстановяването на данните от архива е успешно!"));
    } catch (const archive::Error& e) {
        window.hide();
        // A damaged archive says so; only a database in use gets the busy message.
        if (e.kind() == archive::Error::Kind::InUse)
            kit::Messages::show(host.window, QStringLiteral("Внимание"), kInUse, kit::Icon::Warning,
                                detailOf(e));
        else
            kit::Messages::show(host.window, QStringLiteral("Грешка"),
                                QStringLiteral("Грешка при възстановяването!"), kit::Icon::Error,
                                detailOf(e));
    }
}

} // namespace archive::ui
