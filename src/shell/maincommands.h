#pragma once
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>

class QAbstractButton;
class QAction;
class QMenu;
class QToolButton;
class QWidget;

namespace shell {

class TvelMain;

// What a command does with the scanner port around its window.
enum class PortUse {
    Open,  // the port stays open, nothing else is done
    Close, // closed before the window opens, reopened afterwards (failures ignored)
    Scan,  // stays open: the window gets scanned codes through the main window's dispatch
    Own    // the window takes the port over itself
};

// One command of the main window: the step a menu item or a toolbar button runs.
struct CommandDef {
    const char* name;    // the objectName of its menu item (or of its button when it has no item)
    const char* caption; // empty for a command without a menu item
    const char* menu;    // the objectName of the menu it sits in; empty: toolbar only
    bool pathCheck;      // the path check runs first
    PortUse port;
    int right; // position in the rights string that shows the item; 0: not governed
};

// A toolbar button running a command.
struct ButtonDef {
    const char* name;
    const char* caption;
    int page; // toolbar page 0..3
    const char* command;
    int right; // 0: not governed
};

// A menu of the menu bar, or a submenu.
struct MenuDef {
    const char* name;
    const char* caption;
    const char* parent; // empty: on the menu bar
    int right;
    bool groupRule; // hidden only by "2" (else shown only by "1")
};

const QList<MenuDef>& menuTable();
const QList<CommandDef>& commandTable();
const QList<ButtonDef>& buttonTable();

// How commands close and reopen the scanner port. The scanner component plugs in here;
// without it the calls do nothing.
struct ScannerHooks {
    std::function<void()> close;
    std::function<void(bool reloadSettings)> reopen;
};

// The menus, toolbar buttons and commands of the main window. A command opens its window
// through the opener registered for it; a command without one is disabled (its window
// comes later). Every run goes through run(): path check, scanner port, guards, window,
// and the focus back on the nomenclature.
class MainCommands : public QObject {
    Q_OBJECT
public:
    explicit MainCommands(TvelMain& main);

    // The window of a command (the command name as in the tables). Enables its menu item
    // and buttons; an empty function disables them again.
    void setOpener(const QString& command, std::function<void()> open);
    bool hasOpener(const QString& command) const;
    void setScannerHooks(ScannerHooks hooks) { scanner_ = std::move(hooks); }

    // Checks run before a command's window opens; each returns false to stop the command.
    struct Guards {
        std::function<bool()> nomenclatureEmpty;
        std::function<bool()> ownFirmsEmpty;
        std::function<bool()> suppliersEmpty;
    };
    void setGuards(Guards guards) { guards_ = std::move(guards); }
    // What runs after every command whose window has closed (refresh, focus).
    void setAfterCommand(std::function<void(const QString& command)> after) { after_ = std::move(after); }
    // Runs before the settings window opens and after it closes (re-opening the database).
    void setAroundSettings(std::function<void()> before, std::function<void()> after) {
        beforeSettings_ = std::move(before);
        afterSettings_ = std::move(after);
    }
    // Runs before an archive is made or restored.
    void setBeforeArchive(std::function<void()> before) { beforeArchive_ = std::move(before); }

    // Runs a command as its menu item or button does. Returns false when it did not open
    // its window (disabled, path check failed, a guard stopped it).
    bool run(const QString& command);

    // Shows and hides the governed items from a rights string.
    void applyRights(const QString& rights);

    QAction* action(const QString& name) const { return actions_.value(name); }
    QMenu* menu(const QString& name) const { return menus_.value(name); }
    QToolButton* button(const QString& name) const { return buttons_.value(name); }
    // Enables or disables the items of a command beyond having an opener (e.g. the direct
    // sale without stock); a command without an opener stays disabled.
    void setAllowed(const QString& command, bool allowed);
    // Items a running document disables for its time (a delivery): commands, toolbar buttons,
    // menus and other actions of the window, by name. Lifting it gives back what the openers,
    // the rights and setAllowed() say.
    void setSuspended(const QStringList& names, bool suspended);
    bool isSuspended(const QString& name) const { return suspended_.contains(name); }
    // A button elsewhere in the window that runs a command: enabled with it, shown by the
    // right at `right`.
    void attach(const QString& command, QAbstractButton* button, int right);
    // Any other item the rights govern ("shown only by 1").
    void govern(int right, std::function<void(bool shown)> setShown);

private:
    void build();
    void updateEnabled(const QString& command);

    TvelMain& main_;
    QHash<QString, QMenu*> menus_;
    QSet<QString> suspended_;
    QHash<QString, QAction*> actions_;
    QHash<QString, QToolButton*> buttons_;
    struct Attached {
        QString command;
        QAbstractButton* button;
        int right;
    };
    QList<Attached> attached_;
    QList<std::pair<int, std::function<void(bool)>>> governed_;
    QHash<QString, std::function<void()>> openers_;
    QHash<QString, bool> allowed_;
    ScannerHooks scanner_;
    Guards guards_;
    std::function<void(const QString&)> after_;
    std::function<void()> beforeSettings_;
    std::function<void()> afterSettings_;
    std::function<void()> beforeArchive_;
};

} // namespace shell
