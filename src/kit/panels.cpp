/*
 * Helpers shared by statement and document windows: a shop query, a combo lookup by item data, an
 * amount box that reformats when it loses focus, and a floating panel assembled in steps.
 * floatingPanel creates the hidden frame and its title bar; panelForm and panelButtons then append
 * to its body in the order they are called, so the form must be added first to sit above the
 * buttons. dragPanel belongs in the window's event filter for the title bar, and keeps the grab
 * offset in the caller's QPoint from one event to the next.
 */
#include "kit/panels.h"

#include "core/formats.h"
#include "kit/dberror.h"
#include "store/database.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace kit {

QList<ShopChoice> activeShops(store::Database& db, int shopFilter, bool notAway) {
    // Each filter appends its parameter in the same order as its placeholder; e.g. shopFilter 3
    // with notAway gives params {true, 3, false}.
    QString sql = QStringLiteral("select {ID}, {Name} from {Shops} where {Active} = ?");
    QVariantList params{true};
    if (shopFilter > 0) {
        sql += QStringLiteral(" and {ID} = ?");
        params << shopFilter;
    }
    if (notAway) {
        // A null Away counts as not away.
        sql += QStringLiteral(" and ({Away} is null or {Away} = ?)");
        params << false;
    }
    QList<ShopChoice> out;
    // Ordering by ID after Name keeps shops with equal names in a fixed order.
    for (const QVariantList& r : db.valueRows(sql + QStringLiteral(" order by {Name}, {ID}"), params).rows)
        out << ShopChoice{r.at(0).toInt(), r.at(1).toString()};
    return out;
}

bool selectById(QComboBox* box, int id) {
    const int i = box->findData(id);
    if (i < 0) return false;
    box->setCurrentIndex(i);
    return true;
}

namespace {

class MoneyEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void focusOutEvent(QFocusEvent* e) override {
        // Text that does not parse as money is left as typed; text that parses is rewritten with
        // two decimals.
        if (const auto v = core::fmt::parseMoney(text())) setText(core::fmt::number(*v, 2));
        QLineEdit::focusOutEvent(e);
    }
};

} // namespace

QLineEdit* moneyEdit(QWidget* parent, const char* name) {
    auto* e = new MoneyEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setMaxLength(15);
    e->setText(core::fmt::number(0, 2));
    return e;
}

FloatingPanel floatingPanel(QWidget* window, const char* name, const QString& title) {
    FloatingPanel p;
    p.frame = new QFrame(window);
    p.frame->setObjectName(QString::fromLatin1(name));
    p.frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    p.frame->setLineWidth(2);
    p.frame->setAutoFillBackground(true);
    p.frame->hide();
    p.body = new QVBoxLayout(p.frame);
    // No top or side margins, so the title bar spans the frame's full width and top; the bottom
    // keeps 8 pixels.
    p.body->setContentsMargins(0, 0, 0, 8);
    p.title = new QLabel(title, p.frame);
    p.title->setObjectName(QStringLiteral("lblPanelTitle"));
    p.title->setStyleSheet(
        QStringLiteral("QLabel { background-color: #0a246a; color: white; font-weight: bold; "
                       "padding: 3px 6px; }"));
    p.title->setCursor(Qt::SizeAllCursor);
    p.body->addWidget(p.title);
    return p;
}

QFormLayout* panelForm(const FloatingPanel& panel) {
    auto* form = new QFormLayout;
    form->setContentsMargins(10, 6, 10, 6);
    panel.body->addLayout(form);
    return form;
}

std::pair<QPushButton*, QPushButton*> panelButtons(const FloatingPanel& panel, const QString& saveCaption,
                                                   const QString& cancelCaption) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(10, 0, 10, 0);
    auto* save = makeButton(saveCaption, "btnSave", panel.frame);
    auto* cancel = makeButton(cancelCaption, "btnCancel", panel.frame);
    row->addStretch();
    row->addWidget(save);
    row->addWidget(cancel);
    panel.body->addLayout(row);
    return {save, cancel};
}

bool dragPanel(QWidget* panel, QEvent* event, QPoint& pressedAt) {
    // The cast happens first, but m is used only after the type is checked to be a press or a
    // move.
    auto* m = static_cast<QMouseEvent*>(event);
    if (event->type() == QEvent::MouseButtonPress && m->button() == Qt::LeftButton) {
        // Storing global position minus panel position makes each move the position at press plus
        // the mouse's travel; e.g. pressing at (500,300) with the panel at (100,50) stores
        // (400,250), and moving to (520,310) puts the panel at (120,60).
        pressedAt = m->globalPosition().toPoint() - panel->pos();
        return true;
    }
    if (event->type() == QEvent::MouseMove && (m->buttons() & Qt::LeftButton)) {
        const QWidget* area = panel->parentWidget();
        QPoint to = m->globalPosition().toPoint() - pressedAt;
        // Kept inside the window.
        to.setX(std::clamp(to.x(), 0, std::max(0, area->width() - panel->width())));
        to.setY(std::clamp(to.y(), 0, std::max(0, area->height() - panel->height())));
        panel->move(to);
        return true;
    }
    // Any other event, such as a press of another button or a move without the left button held,
    // is left to normal handling.
    return false;
}

} // namespace kit
