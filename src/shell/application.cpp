/*
 * Starts the program and guards its event loop. runApplication answers help and version without a
 * window system; otherwise it builds Application, applies the command line and runs Startup.
 * Startup::start takes the per-user instance lock, refuses while the leasing program runs, opens
 * the database, logs the clerk in (a handed-over token first, then the login window) and shows the
 * main window. Application::notify catches whatever escapes an event handler and hands it to
 * reportEscaped, which logs it and shows at most one message at a time on the GUI thread through
 * showGuarded. The lock, the main window and the splash are Startup's members, so runApplication
 * keeps its Startup alive through the message loop.
 */
#include "shell/application.h"

#include "core/logging.h"
#include "core/paths.h"
#include "core/printsetup.h"
#include "core/settings.h"
#include "kit/dberror.h"
#include "kit/messages.h"
#include "kit/progress.h"
#include "masterdata/login.h"
#include "shell/commandline.h"
#include "shell/loginwindow.h"
#include "shell/mainwindow.h"
#include "shell/splash.h"
#include "store/database.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLockFile>
#include <QMetaEnum>
#include <QProgressBar>
#include <QStandardPaths>
#include <QThread>
#include <QTranslator>

#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace shell {

namespace {
const QString kWrongLogin = QStringLiteral("Грешно име и/или парола!");

// The C++ name of the exception's type, for the log.
QString typeName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, or null with a nonzero status on failure; the
    // mangled name is the fallback, and freeing null is harmless.
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    const QString result = QString::fromLatin1(status == 0 && name ? name : type.name());
    std::free(name);
    return result;
}

// True while a message of the last guard is open on the GUI thread.
bool guardShowing = false;

// Shows one message of the last guard on the GUI thread.
void showGuarded(const std::function<void(QWidget*)>& show) {
    // The flag makes showing non-reentrant: a message's own event loop can dispatch a second
    // escaped exception, which is then only logged.
    if (guardShowing) {
        qCWarning(core::lcGuard) << "not shown: another message of the last guard is open";
        return;
    }
    guardShowing = true;
    // Whatever the show throws is caught here so the flag is always cleared below; left set, it
    // would silence every later message.
    try {
        show(QApplication::activeWindow());
    } catch (const std::exception& e) {
        qCCritical(core::lcGuard).noquote()
            << "the message could not be shown:" << typeName(typeid(e)) << e.what();
    } catch (...) {
        qCCritical(core::lcGuard) << "the message could not be shown: an exception of unknown type";
    }
    guardShowing = false;
}
} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    // Read up front: the receiver may be gone once its handler has thrown.
    const QMetaObject* receiverType = receiver ? receiver->metaObject() : nullptr;
    const QEvent::Type eventType = event ? event->type() : QEvent::None;
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // valueToKey gives null for values the enum does not name. A mouse press is logged as
        // "MouseButtonPress", and a user event 1001 is logged as "1001".
        const char* eventName = QMetaEnum::fromType<QEvent::Type>().valueToKey(eventType);
        reportEscaped(std::current_exception(),
                      QStringLiteral("%1, event %2")
                          .arg(QString::fromLatin1(receiverType ? receiverType->className() : "no receiver"),
                               eventName ? QString::fromLatin1(eventName) : QString::number(int(eventType))));
        // False reports the event as unhandled, and dispatch goes on with the next event.
        return false;
    }
}

void reportEscaped(std::exception_ptr error, const QString& where) {
    std::function<void(QWidget*)> show;
    try {
        // Rethrowing lets the catch clauses sort the exception by type, first match winning. Each
        // lambda captures a copy of the exception or its text, because the message may be shown
        // after this catch has ended.
        std::rethrow_exception(error);
    } catch (const store::Refusal& e) {
        qCWarning(core::lcGuard).noquote() << "refusal escaped from" << where << "-" << e.text();
        show = [e](QWidget* parent) { kit::showRefusal(parent, e); };
    } catch (const store::DbError& e) {
        qCWarning(core::lcGuard).noquote() << "store error escaped from" << where << "-" << e.message();
        show = [e](QWidget* parent) { kit::showDbError(parent, e, kit::DbAction::Write); };
    } catch (const std::exception& e) {
        const QString detail = typeName(typeid(e)) + QStringLiteral(": ") + QString::fromLocal8Bit(e.what());
        qCCritical(core::lcGuard).noquote() << "exception escaped from" << where << "-" << detail;
        show = [detail](QWidget* parent) {
            kit::Messages::show(parent, QStringLiteral("Грешка"), kUnexpectedErrorText, kit::Icon::Error,
                                detail);
        };
    } catch (...) {
        const QString detail = QStringLiteral("an exception of unknown type");
        qCCritical(core::lcGuard).noquote() << "exception escaped from" << where << "-" << detail;
        show = [detail](QWidget* parent) {
            kit::Messages::show(parent, QStringLiteral("Грешка"), kUnexpectedErrorText, kit::Icon::Error,
                                detail);
        };
    }
    // With no application object left, the log entry is all that happens.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    // Off the GUI thread the message is queued to the application's thread; the queued lambda
    // holds its own copy of show.
    if (QThread::currentThread() == app->thread())
        showGuarded(show);
    else
        QMetaObject::invokeMethod(
            app, [show] { showGuarded(show); }, Qt::QueuedConnection);
}

QString defaultRuntimeDir() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // The runtime location may come back empty, and the temp folder then stands in.
    if (dir.isEmpty()) dir = QDir::tempPath();
    return dir;
}

bool leasingRunning(const QString& runtimeDir) {
    QLockFile probe(QDir(runtimeDir).filePath(QString::fromLatin1(kLeasingLock)));
    // With stale time 0 the probe never takes a lock over on its age.
    probe.setStaleLockTime(0);
    // A zero timeout means no waiting. Getting the lock means nobody held it, so it is released at
    // once.
    if (probe.tryLock(0)) {
        probe.unlock();
        return false;
    }
    // Only LockFailedError (held by another process) counts as running; any other error, such as a
    // permission error, reads as not running.
    return probe.error() == QLockFile::LockFailedError;
}

Startup::Startup(StartOptions options) : options_(std::move(options)) {
    if (options_.runtimeDir.isEmpty()) options_.runtimeDir = defaultRuntimeDir();
    if (!options_.runLogin)
        options_.runLogin = [](TfrmInput& login) { return login.exec() == QDialog::Accepted; };
}

Startup::~Startup() = default;

void Startup::advanceSplash() {
    // Counted even with no splash window, so splashProgress reflects the steps taken.
    ++splashProgress_;
    if (splash_) splash_->advance();
}

Startup::Stage Startup::start() {
    // One copy per user session.
    QDir().mkpath(options_.runtimeDir);
    instanceLock_ =
        std::make_unique<QLockFile>(QDir(options_.runtimeDir).filePath(QString::fromLatin1(kInstanceLock)));
    instanceLock_->setStaleLockTime(0);
    // The lock stays held in instanceLock_ for Startup's lifetime; a held lock here means another
    // copy of this program runs.
    if (!instanceLock_->tryLock(0)) {
        instanceLock_.reset();
        kit::Messages::show(nullptr, QStringLiteral("Съобщение"),
                            QStringLiteral("Програмата \"УПРАВЛЕНИЕ НА ВЕЛОРА\" вече e стартирана!"),
                            kit::Icon::Warning);
        return Stage::Refused;
    }

    core::Settings settings;
    // A pending handover (TmpUser set) means the leasing program started this run on purpose, so
    // it is let through.
    if (leasingRunning(options_.runtimeDir) && !settings.contains(core::keys::TmpUser)) {
        kit::Messages::show(
            nullptr, QStringLiteral("Внимание!"),
            QStringLiteral("Стартирана е програмата за лизингови продажби!\r\rЗа да ползвате "
                           "програмата \"УПРАВЛЕНИЕ НА ВЕЛОРА\",\rпърво затворете програмата за "
                           "лизингови продажби"),
            kit::Icon::Warning);
        // The instance lock is released before refusing, so a later start is not blocked by this
        // run.
        instanceLock_.reset();
        return Stage::Refused;
    }

    // The print font of this run: the stored one ("Arial", 10 written when missing).
    core::PrintSetup::loadAtStartup(settings);

    splash_ = std::make_unique<SplashWindow>();
    if (options_.showSplash) splash_->show();

    main_ = std::make_unique<TvelMain>();
    // Each progressed signal from the main window, including those during openDatabase, moves the
    // splash bar.
    QObject::connect(main_.get(), &TvelMain::progressed, main_.get(), [this] { advanceSplash(); });
    // Both the result and the open state are checked, and the database is closed on either
    // failure.
    if (!main_->openDatabase() || !main_->isDatabaseOpen()) {
        main_->closeDatabase();
        splash_.reset();
        return Stage::Ended;
    }
    const store::ConnectionSpec& spec = main_->database()->spec();
    qCInfo(core::lcStart).noquote()
        << QStringLiteral("version %1 started on %2, help from %3")
               .arg(core::paths::version(),
                    spec.backend == store::Backend::PostgreSQL
                        ? QStringLiteral("PostgreSQL \"%1\"").arg(spec.pgConnInfo)
                        : QStringLiteral("the bases directory %1").arg(spec.basesDir),
                    core::paths::resourceDir(QStringLiteral("help")));

    if (!logIn()) {
        main_->closeDatabase();
        splash_.reset();
        return Stage::Ended;
    }

    // The windows that live for the whole run.
    kit::TfrmBar::instance();
    advanceSplash();
    kit::TfmMess::instance();
    advanceSplash();

    main_->show();
    splash_.reset();
    // A main window that did not become visible ends the start instead of running an empty loop.
    return main_->isVisible() ? Stage::Running : Stage::Ended;
}

bool Startup::handedOverLogin() {
    core::Settings settings;
    const QString nick = settings.text(core::keys::TmpUser);
    const QString token = settings.text(core::keys::TmpPass);
    // Single use: the values go whatever the outcome.
    settings.remove(core::keys::TmpUser);
    settings.remove(core::keys::TmpPass);
    settings.sync();
    masterdata::login::Result r;
    try {
        r = masterdata::login::acceptHandover(*main_->database(), nick, token);
    } catch (const store::DbError&) {
        r.outcome = masterdata::login::Outcome::Refused;
    }
    if (r.outcome != masterdata::login::Outcome::Accepted) {
        kit::Messages::show(nullptr, QStringLiteral("Грешка"), kWrongLogin, kit::Icon::Error);
        // Even on refusal the handed-over nick is saved as the user setting.
        if (!nick.isEmpty()) settings.set(core::keys::User, nick);
        return false;
    }
    settings.set(core::keys::User, nick);
    main_->applyLogin(r.session);
    return true;
}

bool Startup::logIn() {
    core::Settings settings;
    // A clerk handed over by the leasing program logs in without the window; a token
    // that is refused leaves the ordinary login.
    if (settings.contains(core::keys::TmpUser) && handedOverLogin()) return true;

    TfrmInput login(*main_);
    advanceSplash();
    if (splash_) splash_->hide();
    qCInfo(core::lcStart) << "the login window is shown";
    // A login the context marks as cancelled ends the start even when runLogin returned true.
    if (!options_.runLogin(login) || main_->context().cancelled) return false;
    if (splash_ && options_.showSplash) splash_->show();
    return true;
}

void configureApplication(QCoreApplication& app) {
    QCoreApplication::setOrganizationName(QStringLiteral("Orvani"));
    QCoreApplication::setApplicationName(QStringLiteral("Velora"));
    QCoreApplication::setApplicationVersion(core::paths::version());
    // The cast fails for the plain QCoreApplication of the help and version path; the display name
    // and desktop file belong to QGuiApplication.
    if (qobject_cast<QGuiApplication*>(&app)) {
        // Window titles are exactly the windows' own: no display name is appended to them.
        QGuiApplication::setApplicationDisplayName(QString());
        // The desktop entry the windows belong to (bg.orvani.velora.desktop).
        QGuiApplication::setDesktopFileName(QStringLiteral("bg.orvani.velora"));
    }
    // Qt's own dialogs and standard buttons in Bulgarian ("Да", "Не", "Отказ" ...).
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // qtbase_bg is tried before qt_bg. The first that both loads and installs stays; each failed
    // translator is deleted, and with none Qt's texts stay English.
    for (const char* name : {"qtbase_bg", "qt_bg"}) {
        auto* translator = new QTranslator(&app);
        if (translator->load(QString::fromLatin1(name), dir) &&
            QCoreApplication::installTranslator(translator))
            break;
        delete translator;
    }
}

int runApplication(int argc, char** argv) {
    // The help and the version need no window system: they are answered without one.
    if (asksForTextOnly(argc, argv)) {
        QCoreApplication app(argc, argv);
        configureApplication(app);
        return printAnswer(parseCommandLine(QCoreApplication::arguments()));
    }

    // The log scope is opened before the application object, so it covers the whole run.
    core::ScopedLog log;
    Application app(argc, argv);
    configureApplication(app);
    const CommandLine line = parseCommandLine(QCoreApplication::arguments());
    // Any action other than Run, such as help or an error, is printed and ends the process.
    if (line.action != CommandLine::Action::Run) return printAnswer(line);
    if (const QString error = applyCommandLine(line); !error.isEmpty())
        return printAnswer({CommandLine::Action::Error, error, {}});

    Startup startup;
    // Refused and Ended both end the process with 0, after any message has been shown.
    if (startup.start() != Startup::Stage::Running) return 0;
    // Queued, so quit comes only after the closed signal's other handlers have run.
    QObject::connect(startup.mainWindow(), &TvelMain::closed, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    return app.exec();
}

} // namespace shell
