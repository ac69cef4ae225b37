#pragma once
#include "core/session.h"
#include "kit/appcontext.h"

#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QTabWidget;
class QTimer;

namespace store {
class Database;
class WorkstationPresence;
} // namespace store

namespace shell {

class MainViews;

inline constexpr const char* kEdition = "Brisa";
// The program the leasing hand-over starts from the application folder.
inline constexpr const char* kLeasingProgram = "velora-leasing";
// The nomenclature panel's width as designed (the default of "PanelWidth").
inline constexpr int kDesignedPanelWidth = 400;

// The main window. It owns the run-time state of the application (kit::AppContext: the
// bases path, the logged-in clerk, the option flags, read by every window through
// context()), the database connection, the status bar, the date
// and clock, and the close steps. The nomenclature, stock and serial views, the menus of
// the work windows and the toolbar buttons are filled into its central area, menu bar and
// toolbar pages by the main-window views.
class TvelMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TvelMain(QWidget* parent = nullptr);
    ~TvelMain() override;

    // ---- start-up, database, login
    // The create step: (re)opens the database and every table the main window uses.
    // Returns false (after its message) when the database cannot be used; the cancelled
    // flag is then set. It can be run again while the application runs.
    bool openDatabase();
    // True while the database is open and every table could be read.
    bool isDatabaseOpen() const { return workTableOpen_; }
    void closeDatabase();
    store::Database* database() const { return db_.get(); }
    // Takes over a successful login.
    void applyLogin(const core::Session& session);
    kit::AppContext& context() { return ctx_; }
    const kit::AppContext& context() const { return ctx_; }
    // "Базата данни не е активна": the database cannot be used.
    void databaseMessage();

    // The path check run before a command touches the tables: false (after its message,
    // with the window closing) when the bases directory cannot be listed.
    bool CheckPathClick();

    // Reads the option flags from the settings store (the show step, and again after the
    // program settings).
    void readOptions();
    // The nomenclature, stock and serial views, the menus and the toolbar buttons.
    MainViews& views() const { return *views_; }

    // ---- parts of the window the main-window views fill
    QWidget* centralArea() const { return central_; }
    QTabWidget* toolbarPages() const { return pages_; }
    QMenu* systemMenu() const { return mnSystem_; }
    QMenu* helpMenu() const { return N38_; }
    QAction* leasingAction() const { return mnLeasing_; }
    QLabel* statusPanel(int index) const; // 0..2
    // The status line's last panel: what the last posting made from this window wrote.
    QLabel* postedPanel() const { return lblPosted_; }
    void showPosted(const QString& text);
    QLabel* dateLabel() const { return lblDate_; }
    QLabel* clockLabel() const { return lblClock_; }
    QTimer* dateTimer() const { return dateTimer_; }

    // Restores the stored grid layouts at every opening; false or an exception means the
    // stored layouts are damaged and are dropped.
    void setLayoutRestore(std::function<bool()> restore) { layoutRestore_ = std::move(restore); }
    // Makes the archive at close (asked when "AutoArchive" is on).
    void setArchiveOffer(std::function<void()> archive) { archiveOffer_ = std::move(archive); }
    // The help topic F1 opens; "function" unless a work window says otherwise.
    void setHelpTopic(std::function<QString()> topic) { helpTopic_ = std::move(topic); }

    // Width of the screen the size rules look at (tests set it).
    void setScreenWidth(std::function<int()> width) { screenWidth_ = std::move(width); }
    // The width of the screen the main window is on (or what a test set).
    int screenWidth() const;
    // The screen's area left to windows (without panels and task bars); tests set it.
    void setScreenArea(std::function<QRect()> area) { screenArea_ = std::move(area); }
    QRect screenArea() const;
    // The leasing program's path (the application folder's "velora-leasing" by default).
    QString leasingProgram() const { return leasingProgram_; }
    void setLeasingProgram(const QString& path) { leasingProgram_ = path; }

    // The "За програмата" window, not yet shown.
    QDialog* createAboutWindow();

public Q_SLOTS:
    void mnExitClick();
    void mnLeasingClick();
    void N39Click();
    void N41Click();
    void helpClick();

Q_SIGNALS:
    // Each table opened and window created on the way up.
    void progressed();
    // The database and tables are open again (also after a re-run).
    void databaseOpened();
    // The show step has read the options and the login is in place: the views apply the
    // clerk's rights and pick their toolbar page here.
    void shownFirst();
    // The database connection is about to close.
    void databaseClosing();
    // The window has closed for good: the application ends.
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWindow();
    void updateClock();
    void showStep();
    bool closeQuery();
    void closeSteps();
    void handOverLogin();
    void startLeasing();

    MainViews* views_ = nullptr;
    std::unique_ptr<store::Database> db_;
    std::unique_ptr<store::WorkstationPresence> presence_;
    kit::AppContext ctx_;
    bool workTableOpen_ = false;
    bool shownOnce_ = false;

    QWidget* central_ = nullptr;
    QTabWidget* pages_ = nullptr;
    QMenu* mnSystem_ = nullptr;
    QMenu* N38_ = nullptr;
    QAction* mnLeasing_ = nullptr;
    QAction* leasingSeparator_ = nullptr;
    QAction* mnExit_ = nullptr;
    QLabel* panels_[3] = {nullptr, nullptr, nullptr};
    QLabel* lblPosted_ = nullptr;
    QLabel* lblDate_ = nullptr;
    QLabel* lblClock_ = nullptr;
    QTimer* dateTimer_ = nullptr;

    std::function<bool()> layoutRestore_;
    std::function<void()> archiveOffer_;
    std::function<QString()> helpTopic_;
    std::function<int()> screenWidth_;
    std::function<QRect()> screenArea_;
    QString leasingProgram_;
};

} // namespace shell
