#pragma once
// Small pieces the master data windows build their forms and lists from.
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <functional>
#include <QTableWidget>

namespace masterdata::ui {

// A button that never takes Enter for itself (the windows handle Enter in their fields).
inline QPushButton* makeButton(const QString& text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// The "Нов запис" / "Редакция" / "Изтриване" ... exit row of the list windows; the exit
// button rejects the window.
struct RecordButtons {
    QPushButton* btnNew = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnExit = nullptr;
    QHBoxLayout* row = nullptr;
};

inline RecordButtons recordButtons(QDialog* window, const QString& exitCaption, const std::function<void()>& onNew,
                                   const std::function<void()>& onEdit, const std::function<void()>& onDelete) {
    RecordButtons b;
    b.btnNew = makeButton(QStringLiteral("Нов запис"), "btnNew", window);
    b.btnEdit = makeButton(QStringLiteral("Редакция"), "btnEdit", window);
    b.btnDelete = makeButton(QStringLiteral("Изтриване"), "btnDelete", window);
    b.btnExit = makeButton(exitCaption, "btnExit", window);
    QObject::connect(b.btnNew, &QPushButton::clicked, window, onNew);
    QObject::connect(b.btnEdit, &QPushButton::clicked, window, onEdit);
    QObject::connect(b.btnDelete, &QPushButton::clicked, window, onDelete);
    QObject::connect(b.btnExit, &QPushButton::clicked, window, &QDialog::reject);
    b.row = new QHBoxLayout;
    b.row->addWidget(b.btnNew);
    b.row->addWidget(b.btnEdit);
    b.row->addWidget(b.btnDelete);
    b.row->addStretch();
    b.row->addWidget(b.btnExit);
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
