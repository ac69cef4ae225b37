#pragma once
#include <QObject>
#include <QStringList>
#include <functional>

namespace store {
class Database;
}

namespace kit {

// Runs `refresh` (with the tables written) after every posting on `db` that wrote one of
// `tables` (an empty list: any table), for as long as `receiver` lives. Names match
// without regard to letter case.
QMetaObject::Connection watchTables(QObject* receiver, store::Database* db, const QStringList& tables,
                                    std::function<void(const QStringList& written)> refresh);

} // namespace kit
