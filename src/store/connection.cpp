/*
 * A non-empty PostgreSQL connection string selects PostgreSQL; an empty one selects SQLite.
 */
#include "store/connection.h"

namespace store {

ConnectionSpec connectionFromSettings(core::Settings& settings) {
    ConnectionSpec spec;
    spec.basesDir = settings.basePath();
    spec.pgConnInfo = settings.postgresConnection();
    spec.backend = spec.pgConnInfo.isEmpty() ? Backend::SQLite : Backend::PostgreSQL;
    return spec;
}

} // namespace store
