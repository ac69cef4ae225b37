#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace store {

class Database;

enum class FieldType { AutoInc, Integer, Float, Text, Logical, Date, Time, Memo };

struct FieldDef {
    QString name; // as the documents write it ("IDmodel", "1")
    FieldType type = FieldType::Integer;
    int width = 0; // characters, for Text
    bool required = false;
    QString defaultValue; // SQL literal written by code, e.g. "1"
};

struct IndexDef {
    QString name;
    QStringList fields;
    bool unique = false;
    QString where; // partial index condition, code-authored, {Name} identifiers
};

struct TableDef {
    QString name;           // "Stocks" for Stocks.DB
    QList<FieldDef> fields; // in the documented order
    QStringList primaryKey; // empty when the table has none
    QList<IndexDef> indexes;

    const FieldDef* field(const QString& name) const; // case-insensitive
    const FieldDef* autoIncField() const;
};

// One step of the schema's history. Steps are applied in order, each in its own
// transaction, and every step is safe to run on a database that already has its effect.
struct SchemaStep {
    int version;
    QString description;
    std::function<void(Database&)> apply;
};

class Schema {
public:
    static const QList<TableDef>& tables();
    static const TableDef* table(const QString& name); // case-insensitive; "Stocks.DB" works too
    static const QList<SchemaStep>& steps();
    static int latestVersion();
    // Lower-case SQL name of a table or field.
    static QString sqlName(const QString& name);
    // Strips a ".DB"/".db" file extension.
    static QString bareName(const QString& tableName);
};

} // namespace store
