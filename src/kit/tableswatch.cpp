/*
 * Connects the database's tablesChanged signal to a callback that runs only when a written table
 * is among the watched ones. The connection ends with the receiver.
 */
#include "kit/tableswatch.h"

#include "store/database.h"

namespace kit {

QMetaObject::Connection watchTables(QObject* receiver, store::Database* db, const QStringList& tables,
                                    std::function<void(const QStringList&)> refresh) {
    // A missing database or receiver yields a default, unconnected connection.
    if (!db || !receiver) return {};
    return QObject::connect(db, &store::Database::tablesChanged, receiver,
                            [tables, refresh = std::move(refresh)](const QStringList& written) {
                                bool hit = tables.isEmpty();
                                for (const QString& t : written)
                                    hit = hit || tables.contains(t, Qt::CaseInsensitive);
                                if (hit) refresh(written);
                            });
}

} // namespace kit
