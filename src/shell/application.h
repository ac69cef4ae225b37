#pragma once
#include <QApplication>
#include <QString>
#include <exception>
#include <functional>
#include <memory>

class QLockFile;

namespace shell {

class SplashWindow;
class TfrmInput;
class TvelMain;

// Per-user lock files: this program holds the first while it runs, the leasing program
// the second while it runs.
inline constexpr const char* kInstanceLock = "velora.lock";
inline constexpr const char* kLeasingLock = "velora-leasing.lock";

// The user's runtime folder, where the lock files live.
QString defaultRuntimeDir();
// True while the leasing program holds its lock in the folder.
bool leasingRunning(const QString& runtimeDir);

struct StartOptions {
    QString runtimeDir; // empty: defaultRuntimeDir()
    // Runs the login window; true when it ended with a login. By default it is modal.
    std::function<bool(TfrmInput&)> runLogin;
    bool showSplash = true;
};

// The start of the application up to its message loop.
class Startup {
public:
    enum class Stage {
        Refused, // another copy, or the leasing program, is running
        Ended,   // the database could not be used or the login was cancelled
        Running  // the main window is shown: run the message loop
    };
    explicit Startup(StartOptions options = {});
    ~Startup();
    Startup(const Startup&) = delete;
    Startup& operator=(const Startup&) = delete;

    Stage start();
    TvelMain* mainWindow() const { return main_.get(); }
    // How far the splash bar went.
    int splashProgress() const { return splashProgress_; }

private:
    bool logIn();
    bool handedOverLogin();
    void advanceSplash();

    StartOptions options_;
    std::unique_ptr<QLockFile> instanceLock_;
    std::unique_ptr<TvelMain> main_;
    std::unique_ptr<SplashWindow> splash_;
    int splashProgress_ = 0;
};

// The application object. Its event dispatch is the last guard: whatever a slot or an event
// handler lets escape is logged and told to the user (see reportEscaped), and the application
// goes on; lock guards on the way up have been released by the unwinding.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The last guard's message for an exception that escaped (`where` names the receiver and the
// event, for the log):
//   store::Refusal   the refusal's own text as a warning (kit::showRefusal);
//   store::DbError   the shared database message (kit::showDbError), its text as the detail;
//   anything else    kUnexpectedErrorText, the technical text as the detail.
// Logged under velora.guard. Called off the GUI thread the message is shown by the GUI thread.
// While one of its messages is open a further escape is logged only: a message that cannot be
// shown, or whose own event loop throws again, never starts another.
void reportEscaped(std::exception_ptr error, const QString& where);
inline const QString kUnexpectedErrorText =
    QStringLiteral("Възникна неочаквана грешка. Операцията е прекратена, програмата продължава работа.");

// The application's names (settings "Orvani"/"Velora", no display name in window titles),
// its version and Qt's Bulgarian translations.
void configureApplication(QCoreApplication& app);

// The process entry: the command line (shell/commandline.h), start-up, the message loop and
// shut-down.
int runApplication(int argc, char** argv);

} // namespace shell
