#pragma once
#include "store/database.h"

#include <QString>
#include <optional>

namespace masterdata {

// A text wider than its field, found before a save so that the refusal names the field and
// its limit instead of a failed post.
struct TooLong {
    QString field; // as the schema writes it ("Name", "MOL")
    int width = 0;
    QString text; // the message for the user
};

inline const QString kTooLongText =
    QStringLiteral("Текстът е твърде дълъг: полето приема най-много %1 знака!");

inline std::optional<TooLong> firstTooLong(const QString& table, const store::Values& values) {
    const store::TableDef* def = store::Schema::table(table);
    if (!def) return std::nullopt;
    for (const auto& [name, value] : values) {
        const store::FieldDef* f = def->field(name);
        if (f && f->type == store::FieldType::Text && !value.isNull() && value.toString().size() > f->width)
            return TooLong{f->name, f->width, kTooLongText.arg(f->width)};
    }
    return std::nullopt;
}

} // namespace masterdata
