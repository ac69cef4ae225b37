#pragma once
#include "core/session.h"

#include <QString>
#include <functional>

class QWidget;

namespace store {
class Database;
}

namespace kit {

// The run-time state of the application, one for the run, read by every window: the open
// database, the logged-in clerk, the options, the bases directory and the path check. The
// main window owns it and keeps it current; nothing holds a copy.
struct AppContext {
    store::Database* db = nullptr;
    core::Session session;        // the logged-in clerk (rights, shop filter, administrator flag)
    core::Options options;        // mirrored from the settings store
    QString basesDir;             // "error" after a failed path check
    bool cancelled = true;        // set until a login succeeds: closing is then silent and saves nothing
    bool leasingHandover = false; // the leasing hand-over is under way
    QString version;              // the version text
    QString prFilter;             // the shop number typed for the lock clean-up button
    int panelWidth = 0;           // the nomenclature panel's width
    // The path check run before a command touches the tables. False means the bases
    // directory is gone and the application is closing: the caller stops.
    std::function<bool()> checkPath = [] { return true; };
    // Tells the main window's status line what a posting wrote ("Записана продажба: ...").
    std::function<void(const QString&)> notePosted = [](const QString&) {};
    // The end-client picker ("Избор на клиент") of the master data, set by the main window for
    // the windows of other areas: the ID of the client chosen, 0 when none was.
    std::function<int(QWidget*)> chooseEndClient = [](QWidget*) { return 0; };
};

} // namespace kit
