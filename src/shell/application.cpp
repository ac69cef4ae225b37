#include "shell/application.h"

#include "core/login.h"
#include "core/settings.h"
#include "kit/messages.h"
#include "kit/progress.h"
#include "printing/printsetup.h"
#include "shell/loginwindow.h"
#include "shell/mainwindow.h"
#include "shell/splash.h"
#include "store/database.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLockFile>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTranslator>

namespace shell {

namespace {
const QString kWrongLogin = QStringLiteral("Грешно име и/или парола!");
}

QString defaultRuntimeDir() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    return dir;
}

bool leasingRunning(const QString& runtimeDir) {
    QLockFile probe(QDir(runtimeDir).filePath(QString::fromLatin1(kLeasingLock)));
    probe.setStaleLockTime(0);
    if (probe.tryLock(0)) {
        probe.unlock();
        return false;
    }
    return probe.error() == QLockFile::LockFailedError;
}

Startup::Startup(StartOptions options) : options_(std::move(options)) {
    if (options_.runtimeDir.isEmpty()) options_.runtimeDir = defaultRuntimeDir();
    if (!options_.runLogin)
        options_.runLogin = [](TfrmInput& login) { return login.exec() == QDialog::Accepted; };
}

Startup::~Startup() = default;

void Startup::advanceSplash() {
    ++splashProgress_;
    if (splash_) splash_->advance();
}

Startup::Stage Startup::start() {
    // One copy per user session.
    QDir().mkpath(options_.runtimeDir);
    instanceLock_ =
        std::make_unique<QLockFile>(QDir(options_.runtimeDir).filePath(QString::fromLatin1(kInstanceLock)));
    instanceLock_->setStaleLockTime(0);
    if (!instanceLock_->tryLock(0)) {
        instanceLock_.reset();
        kit::Messages::show(nullptr, QStringLiteral("Съобщение"),
                            QStringLiteral("Програмата \"УПРАВЛЕНИЕ НА ВЕЛОРА\" вече e стартирана!"),
                            kit::Icon::Warning);
        return Stage::Refused;
    }

    core::Settings settings;
    if (leasingRunning(options_.runtimeDir) && !settings.contains(core::keys::TmpUser)) {
        kit::Messages::show(
            nullptr, QStringLiteral("Внимание!"),
            QStringLiteral("Стартирана е програмата за лизингови продажби!\r\rЗа да ползвате "
                           "програмата \"УПРАВЛЕНИЕ НА ВЕЛОРА\",\rпърво затворете програмата за "
                           "лизингови продажби"),
            kit::Icon::Warning);
        instanceLock_.reset();
        return Stage::Refused;
    }

    // The print font of this run: the stored one ("Arial", 10 written when missing).
    printing::PrintSetup::loadAtStartup(settings);

    splash_ = std::make_unique<SplashWindow>();
    if (options_.showSplash) splash_->show();

    main_ = std::make_unique<TvelMain>();
    QObject::connect(main_.get(), &TvelMain::progressed, main_.get(), [this] { advanceSplash(); });
    if (!main_->openDatabase() || !main_->isDatabaseOpen()) {
        main_->closeDatabase();
        splash_.reset();
        return Stage::Ended;
    }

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
    core::login::Result r;
    try {
        r = core::login::acceptHandover(*main_->database(), nick, token);
    } catch (const store::DbError&) {
        r.outcome = core::login::Outcome::Refused;
    }
    if (r.outcome != core::login::Outcome::Accepted) {
        kit::Messages::show(nullptr, QStringLiteral("Грешка"), kWrongLogin, kit::Icon::Error);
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
    if (!options_.runLogin(login) || main_->context().cancelled) return false;
    if (splash_ && options_.showSplash) splash_->show();
    return true;
}

void configureApplication(QApplication& app) {
    QApplication::setOrganizationName(QStringLiteral("Orvani"));
    QApplication::setApplicationName(QStringLiteral("Velora"));
    // Window titles are exactly the windows' own: no display name is appended to them.
    QApplication::setApplicationDisplayName(QString());
    // Qt's own dialogs and standard buttons in Bulgarian ("Да", "Не", "Отказ" ...).
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* name : {"qtbase_bg", "qt_bg"}) {
        auto* translator = new QTranslator(&app);
        if (translator->load(QString::fromLatin1(name), dir) && QApplication::installTranslator(translator)) break;
        delete translator;
    }
}

int runApplication(int argc, char** argv) {
    QApplication app(argc, argv);
    configureApplication(app);

    Startup startup;
    if (startup.start() != Startup::Stage::Running) return 0;
    QObject::connect(startup.mainWindow(), &TvelMain::closed, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    return app.exec();
}

} // namespace shell
