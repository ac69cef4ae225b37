#pragma once
// What the finance windows show, as text, for their suites.
#include "kit/grid/grid.h"

#include <QComboBox>
#include <QStringList>

namespace ft {

inline QStringList items(const QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// The notes of the grid's rows in display order.
inline QStringList notesShown(const kit::Grid* g) {
    QStringList out;
    for (int r : g->rowsInDisplayOrder())
        out << g->value(r, "Note").toString();
    return out;
}

// The texts of the group rows, collapsed ones included.
inline QStringList groupTexts(const kit::Grid* g) {
    QStringList out;
    for (const kit::GridLine& l : g->lines(kit::GridRows::All))
        if (l.kind == kit::GridLine::Group) out << g->lineText(l, g->shownColumns().first());
    return out;
}

} // namespace ft
