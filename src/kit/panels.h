#pragma once
// Pieces the statement and document windows share: the shop lists, the amount box, and the
// floating panels with a title bar to drag them by.
#include "kit/dberror.h"
#include "kit/listwindow.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <functional>
#include <utility>

class QComboBox;
class QFormLayout;
class QFrame;
class QPushButton;
class QVBoxLayout;
class QEvent;
class QLabel;
class QLineEdit;
class QWidget;

namespace store {
class Database;
}

namespace kit {

struct ShopChoice {
    int id = 0;
    QString name;
};

// Active shops by name; only `shopFilter` when it is set (a clerk bound to one shop); only
// those not marked as away when `notAway`.
QList<ShopChoice> activeShops(store::Database& db, int shopFilter, bool notAway);

// Selects the item whose data is `id`; false when there is none.
bool selectById(QComboBox* box, int id);

// An amount box: right-aligned, two decimals when it loses the focus.
QLineEdit* moneyEdit(QWidget* parent, const char* name);

// A panel floating over its window, hidden until shown: a raised frame, a title bar (the
// window drags the panel by it, see dragPanel) and a body for its fields.
struct FloatingPanel {
    QFrame* frame = nullptr;
    QLabel* title = nullptr;
    QVBoxLayout* body = nullptr;
};
FloatingPanel floatingPanel(QWidget* window, const char* name, const QString& title);
// A form in the panel's body.
QFormLayout* panelForm(const FloatingPanel& panel);
// The two buttons at the panel's bottom right ("btnSave" and "btnCancel").
std::pair<QPushButton*, QPushButton*> panelButtons(const FloatingPanel& panel, const QString& saveCaption,
                                                   const QString& cancelCaption);
// Moves `panel` inside its parent while the mouse drags its title bar (watched through an
// event filter); true when the event was a drag step.
bool dragPanel(QWidget* panel, QEvent* event, QPoint& pressedAt);

} // namespace kit
