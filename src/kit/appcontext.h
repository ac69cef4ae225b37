#pragma once
#include "core/session.h"

#include <QString>
#include <functional>

namespace store {
class Database;
}

namespace kit {

// What every window of the application gets from the main window: the open database,
// the logged-in clerk, the options and the path check.
struct AppContext {
    store::Database* db = nullptr;
    core::Session session;
    core::Options options;
    QString basesDir;
    // The path check run before a command touches the tables. False means the bases
    // directory is gone and the application is closing: the caller stops.
    std::function<bool()> checkPath = [] { return true; };
};

} // namespace kit
