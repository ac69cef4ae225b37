#pragma once
#include "store/database.h"

#include <QObject>
#include <QStringList>

namespace vt {

// Counts the postings on a database that wrote a table (the store's tables-changed notice).
class TablesSpy : public QObject {
public:
    TablesSpy(store::Database& db, const QString& table) : table_(table) {
        connect(&db, &store::Database::tablesChanged, this, [this](const QStringList& tables) {
            all_ << tables;
            if (tables.contains(table_, Qt::CaseInsensitive)) ++count_;
        });
    }
    int count() const { return count_; }
    // Every notice seen, in order.
    const QList<QStringList>& notices() const { return all_; }

private:
    QString table_;
    int count_ = 0;
    QList<QStringList> all_;
};

} // namespace vt
