#pragma once
#include <QFrame>
#include <QPoint>
#include <QStringList>

class QLabel;
class QListWidget;
class QToolButton;

namespace reports {

// The small panel of a report that lists the serial numbers of its current row: a title
// bar (white on dark blue), optionally "X" to hide it, and the numbers without a header. A
// draggable panel moves inside its parent while the mouse drags its title.
class SerialsPanel : public QFrame {
    Q_OBJECT
public:
    SerialsPanel(const QString& title, bool closeButton, bool draggable, QWidget* parent);

    // Shows the numbers; an empty list hides the panel.
    void setSerials(const QStringList& serials);
    QStringList serials() const;
    QListWidget* list() const { return list_; }
    QToolButton* closeButton() const { return close_; }
    // True once the user dragged it: the window then leaves its place alone.
    bool wasMoved() const { return moved_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* title_;
    QListWidget* list_;
    QToolButton* close_ = nullptr;
    bool draggable_;
    bool moved_ = false;
    QPoint pressedAt_;
    bool pressed_ = false;
};

} // namespace reports
