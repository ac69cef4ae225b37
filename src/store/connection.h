#pragma once
#include "core/settings.h"
#include "store/database.h"

namespace store {

// The connection the settings name: PostgreSQL when "PostgreSQL" holds a connection
// string, otherwise the SQLite file in "BasePath".
ConnectionSpec connectionFromSettings(core::Settings& settings);

} // namespace store
