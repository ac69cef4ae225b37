/*
 * A raised frame made of a coloured title bar above a read-only list of serial numbers. setSerials
 * refills the list, shows the panel for a non-empty list and hides it for an empty one. When
 * draggable, the panel filters mouse events on its title bar and label. A press records the grip
 * offset, each move repositions the panel inside its parent and marks it moved, and a release ends
 * the drag.
 */
#include "reports/ui/serialspanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace reports {

SerialsPanel::SerialsPanel(const QString& title, bool closeButton, bool draggable, QWidget* parent)
    : QFrame(parent), draggable_(draggable) {
    setObjectName(QStringLiteral("pnlSerials"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(1, 1, 1, 1);
    lay->setSpacing(0);
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("pnlSerialsTitle"));
    bar->setAutoFillBackground(true);
    bar->setStyleSheet(QStringLiteral("background-color: #000080; color: white;"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 1, 1, 1);
    title_ = new QLabel(title, bar);
    title_->setObjectName(QStringLiteral("lblSerialsTitle"));
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    row->addWidget(title_, 1);
    if (closeButton) {
        close_ = new QToolButton(bar);
        close_->setObjectName(QStringLiteral("btnCloseSerials"));
        close_->setText(QStringLiteral("X"));
        close_->setAutoRaise(true);
        // The X button only hides the panel; the list keeps its numbers until the next setSerials.
        connect(close_, &QToolButton::clicked, this, &QWidget::hide);
        row->addWidget(close_);
    }
    lay->addWidget(bar);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("lstSerials"));
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lay->addWidget(list_, 1);
    resize(200, 150);
    if (draggable_) {
        bar->installEventFilter(this);
        title_->installEventFilter(this);
        bar->setCursor(Qt::SizeAllCursor);
    }
    // The panel starts hidden and appears only when setSerials is given at least one number.
    hide();
}

void SerialsPanel::setSerials(const QStringList& serials) {
    list_->clear();
    list_->addItems(serials);
    if (serials.isEmpty()) {
        hide();
        return;
    }
    // The first number is selected, and raise keeps the panel above its sibling widgets.
    list_->setCurrentRow(0);
    show();
    raise();
}

QStringList SerialsPanel::serials() const {
    QStringList out;
    for (int i = 0; i < list_->count(); ++i)
        out << list_->item(i)->text();
    return out;
}

bool SerialsPanel::eventFilter(QObject* watched, QEvent* event) {
    if (!draggable_) return QFrame::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        // Presses with other buttons fall through to the default handling and do not start a drag.
        if (e->button() != Qt::LeftButton) break;
        pressed_ = true;
        // The offset keeps the grip point under the mouse. With the panel at (100,50) and a press
        // at (130,60) the offset is (30,10), so a move to (150,70) places the panel at (120,60).
        pressedAt_ = e->globalPosition().toPoint() - pos();
        return true;
    }
    case QEvent::MouseMove: {
        if (!pressed_) break;
        auto* e = static_cast<QMouseEvent*>(event);
        QPoint to = e->globalPosition().toPoint() - pressedAt_;
        if (QWidget* p = parentWidget()) {
            // Clamping keeps the panel inside its parent. With a parent 400 wide and a panel 200
            // wide, x stays within 0..200. qMax keeps the range at 0 when the panel is larger than
            // its parent.
            to.setX(qBound(0, to.x(), qMax(0, p->width() - width())));
            to.setY(qBound(0, to.y(), qMax(0, p->height() - height())));
        }
        move(to);
        moved_ = true;
        return true;
    }
    case QEvent::MouseButtonRelease:
        pressed_ = false;
        break;
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace reports
