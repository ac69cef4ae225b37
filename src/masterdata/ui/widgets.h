#pragma once
// Small pieces the master data windows build their forms and lists from.
#include <QPushButton>
#include <QTableWidget>

namespace masterdata::ui {

// A button that never takes Enter for itself (the windows handle Enter in their fields).
inline QPushButton* makeButton(const QString& text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// Lists keep each row's ID in the first cell (Qt::UserRole), never resolve rows by name.
inline int idOfCurrentRow(const QTableWidget* list) {
    const int row = list->currentRow();
    if (row < 0 || !list->item(row, 0)) return 0;
    return list->item(row, 0)->data(Qt::UserRole).toInt();
}

inline bool selectRowWithId(QTableWidget* list, int id) {
    if (id <= 0) return false;
    for (int r = 0; r < list->rowCount(); ++r) {
        if (list->item(r, 0) && list->item(r, 0)->data(Qt::UserRole).toInt() == id) {
            list->selectRow(r);
            list->setCurrentCell(r, 0);
            return true;
        }
    }
    return false;
}

} // namespace masterdata::ui
