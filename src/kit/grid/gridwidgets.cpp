/*
 * Holds the widgets that surround a grid's tree view, each reading its state from the Grid it is
 * given. GridTreeView paints preview lines and full-width group rows, and turns typed keys into an
 * incremental search held in the grid's search_. It also starts a drag from a header section into
 * the group panel. GroupPanel shows the grouping as chips that can be dragged, dropped, clicked
 * and edited from a menu, and it changes the grouping only through Grid's groupBy, setGrouping and
 * ungroup. FooterBar and BandBar paint under and above the columns, placing their text at the
 * header's section positions so it follows column widths and horizontal scrolling. ColumnChooser
 * lists the columns with check boxes that switch their visibility.
 */
#include "kit/grid/grid_p.h"
#include "kit/grid/gridformat.h"
#include "kit/grid/gridmodel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QResizeEvent>
#include <QStyleOptionFocusRect>
#include <QVBoxLayout>

namespace kit {

// --- GridHeader ---

GridHeader::GridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter); // as a tree view's own header
}

// The key covers everything that can change the header's natural size: font, style, sort
// indicator, and each section's hidden state and caption. Sections are separated by the 0x1f unit,
// so a hidden section still moves the positions of the ones after it.
QString GridHeader::measuredKey() const {
    QString key = font().key();
    key += QLatin1Char('|') + QString::number(quintptr(style()), 16);
    if (isSortIndicatorShown())
        key += QLatin1Char('|') + QString::number(sortIndicatorSection()) + QLatin1Char(':') +
               QString::number(int(sortIndicatorOrder()));
    const QAbstractItemModel* m = model();
    for (int i = 0; i < count(); ++i) {
        key += QChar(0x1f);
        if (isSectionHidden(i)) continue;
        key += QLatin1Char('+');
        if (m) key += m->headerData(i, orientation(), Qt::DisplayRole).toString();
    }
    return key;
}

QSize GridHeader::sizeHint() const {
    const QString key = measuredKey();
    // QHeaderView::sizeHint is recomputed only when the key differs from the one it was measured
    // with.
    if (!hint_.isValid() || key != key_) {
        hint_ = QHeaderView::sizeHint();
        key_ = key;
    }
    return hint_;
}

void GridHeader::changeEvent(QEvent* event) {
    // Clearing the cached size forces a new measurement on the next sizeHint, even if the key
    // looks unchanged.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) hint_ = QSize();
    QHeaderView::changeEvent(event);
}

// --- GridTreeView ---

GridTreeView::GridTreeView(Grid* grid) : QTreeView(grid), grid_(grid) {
    setHeader(new GridHeader(this));
    setObjectName(QStringLiteral("gridView"));
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setRootIsDecorated(false);
    setItemsExpandable(true);
    setExpandsOnDoubleClick(true);
    setAlternatingRowColors(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

void GridTreeView::commitOpenEditor() {
    if (state() != QAbstractItemView::EditingState) return;
    // Commits and closes each visible direct child of the viewport; open editors sit there.
    for (QWidget* editor : viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!editor->isVisible()) continue;
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void GridTreeView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    const GridModel* m = grid_->model();
    const int node = m->nodeOf(index);
    // A source row with a non-empty value in the preview column takes an extra line below its
    // cells.
    if (node >= 0 && m->kind(node) == GridModel::NodeKind::Row && m->previewColumn() >= 0) {
        const int r = m->nodeSourceRow(node);
        const QString preview = r >= 0 ? m->value(r, m->previewColumn()).toString() : QString();
        if (!preview.isEmpty()) {
            // The row's cells on top, its preview text as a line of its own below them.
            const int lineH = m->previewLineHeight();
            QStyleOptionViewItem top = option;
            // The cells get the row height minus the preview line, and at least 1 pixel.
            top.rect.setHeight(qMax(1, option.rect.height() - lineH));
            QTreeView::drawRow(painter, top, index);
            const QList<int> shown = grid_->shownColumns();
            const int x0 = shown.isEmpty() ? 0 : columnViewportPosition(shown.first());
            // Reaches the viewport's right edge or the end of the columns, whichever is further,
            // so the line spans the full visible width.
            const int right = qMax(viewport()->width(), header()->length() - header()->offset());
            const QRect below(x0, top.rect.bottom() + 1, right - x0, lineH);
            const bool selected = selectionModel() && selectionModel()->isSelected(index);
            const QPalette::ColorGroup cg = hasFocus() ? QPalette::Active : QPalette::Inactive;
            if (selected) painter->fillRect(below, option.palette.color(cg, QPalette::Highlight));
            painter->save();
            painter->setPen(selected ? option.palette.color(cg, QPalette::HighlightedText)
                                     : QColor(Qt::darkBlue));
            const QRect text = below.adjusted(indentation() / 2 + 4, 0, -4, 0);
            painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                              QFontMetrics(option.font).elidedText(preview, Qt::ElideRight, text.width()));
            painter->restore();
            return;
        }
    }
    // Other rows, and any index without a node, are painted by QTreeView as they are.
    if (node < 0 || m->kind(node) != GridModel::NodeKind::Group) {
        QTreeView::drawRow(painter, option, index);
        return;
    }
    // A group row is one text across the whole width, after the tree's branches.
    const QList<int> shown = grid_->shownColumns();
    // With no shown column, the group row is left unpainted.
    if (shown.isEmpty()) return;
    const QHeaderView* h = header();
    const int x0 = columnViewportPosition(shown.first());
    // The branch area is one indentation per level, plus one more when the root is decorated. The
    // fill below starts after the level indentation only, so the branch arrow sits on the coloured
    // band.
    const int indent = (m->level(node) + (rootIsDecorated() ? 1 : 0)) * indentation();
    const int right = qMax(viewport()->width(), h->length() - h->offset());
    const QRect rowRect(x0, option.rect.y(), right - x0, option.rect.height());
    const bool selected = selectionModel() && selectionModel()->isSelected(index);
    const QPalette::ColorGroup cg = hasFocus() ? QPalette::Active : QPalette::Inactive;
    const int levelIndent = m->level(node) * indentation();
    const QRect fill(x0 + levelIndent, rowRect.y(), rowRect.width() - levelIndent, rowRect.height());
    painter->fillRect(fill,
                      selected ? option.palette.color(cg, QPalette::Highlight) : QColor(0xE6, 0xEA, 0xF0));
    drawBranches(painter, QRect(x0, rowRect.y(), indent, rowRect.height()), index);
    QFont f = option.font;
    f.setBold(true);
    painter->save();
    painter->setFont(f);
    painter->setPen(option.palette.color(cg, selected ? QPalette::HighlightedText : QPalette::Text));
    const QRect text(x0 + indent + 4, rowRect.y(), rowRect.right() - (x0 + indent + 4), rowRect.height());
    const QString s = m->groupText(node);
    painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                      QFontMetrics(f).elidedText(s, Qt::ElideRight, text.width()));
    painter->restore();
    // The focus frame is drawn by hand because the default row painting is skipped for group rows.
    if (hasFocus() && currentIndex().internalId() == index.internalId()) {
        QStyleOptionFocusRect o;
        o.initFrom(this);
        o.rect = fill.adjusted(0, 0, -1, -1);
        o.backgroundColor = option.palette.color(cg, selected ? QPalette::Highlight : QPalette::Base);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &o, painter, this);
    }
}

void GridTreeView::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers();
    const int key = event->key();
    // A modifier pressed on its own (Ctrl before Enter) keeps the search text.
    if (key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta ||
        key == Qt::Key_AltGr || key == Qt::Key_CapsLock) {
        QTreeView::keyPressEvent(event);
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && state() != QAbstractItemView::EditingState) {
        // Ctrl+Enter and Shift+Enter repeat the search with the current text. The two calls differ
        // only in their second argument.
        if (mods & Qt::ControlModifier) {
            grid_->search(grid_->search_, true, true);
        } else if (mods & Qt::ShiftModifier) {
            grid_->search(grid_->search_, false, true);
        } else {
            const QModelIndex cur = currentIndex();
            const GridModel* m = grid_->model();
            const int node = m->nodeOf(cur);
            // Plain Enter toggles a group row's expansion, or emits rowActivated with the source
            // row and its key for a data row.
            if (node >= 0 && m->kind(node) == GridModel::NodeKind::Group) {
                setExpanded(m->indexOfNode(node), !isExpanded(m->indexOfNode(node)));
            } else if (node >= 0 && m->kind(node) == GridModel::NodeKind::Row) {
                const int r = m->nodeSourceRow(node);
                Q_EMIT grid_->rowActivated(r, grid_->keyOf(r));
            }
        }
        event->accept();
        return;
    }
    // Backspace drops the last searched character and searches again for what is left. An emptied
    // text is not searched.
    if (key == Qt::Key_Backspace && !grid_->search_.isEmpty()) {
        grid_->search_.chop(1);
        if (!grid_->search_.isEmpty()) grid_->search(grid_->search_);
        event->accept();
        return;
    }
    if (key == Qt::Key_Escape && !grid_->search_.isEmpty()) {
        grid_->search_.clear();
        event->accept();
        return;
    }
    const QString text = event->text();
    // A keystroke counts as typed when it gives a printable character without Ctrl, Alt or Meta.
    // Space counts only after a search has started, so a first Space keeps its usual effect in the
    // view.
    const bool typed = !text.isEmpty() && text.at(0).isPrint() &&
                       !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
                       !(key == Qt::Key_Space && grid_->search_.isEmpty());
    if (typed && state() != QAbstractItemView::EditingState) {
        const QString wanted = grid_->search_ + text;
        // The text grows only when the search finds something. Otherwise the old text stays and
        // the application beeps.
        if (grid_->search(wanted))
            grid_->search_ = wanted;
        else
            QApplication::beep();
        event->accept();
        return;
    }
    // Any other key ends the search and then gets the default handling.
    grid_->search_.clear();
    QTreeView::keyPressEvent(event);
}

void GridTreeView::mousePressEvent(QMouseEvent* event) {
    grid_->search_.clear();
    QTreeView::mousePressEvent(event);
}

bool GridTreeView::viewportEvent(QEvent* event) {
    const bool done = QTreeView::viewportEvent(event);
    // yieldToView is called only after the base class has handled the resize.
    if (event->type() == QEvent::Resize) grid_->yieldToView();
    return done;
}

bool GridTreeView::eventFilter(QObject* watched, QEvent* event) {
    // draggingOut_ keeps the synthetic events sent by dragHeaderToPanel out of this filter.
    if (watched == header()->viewport() && !draggingOut_) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() == Qt::LeftButton) {
                pressPos_ = me->position().toPoint();
                pressSection_ = header()->logicalIndexAt(pressPos_);
            }
            break;
        }
        case QEvent::MouseMove: {
            auto* me = static_cast<QMouseEvent*>(event);
            const int y = me->position().toPoint().y();
            // A drag out needs a left press on a section, a visible group panel and a groupable
            // column, and the pointer must be more than 6 pixels above or below the header.
            // Returning true keeps the header from seeing that move.
            if (pressSection_ >= 0 && (me->buttons() & Qt::LeftButton) && grid_->isGroupPanelVisible() &&
                grid_->columns().at(pressSection_).groupable && (y < -6 || y > header()->height() + 6)) {
                dragHeaderToPanel(pressSection_);
                return true;
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            pressSection_ = -1;
            break;
        default:
            break;
        }
    }
    return QTreeView::eventFilter(watched, event);
}

void GridTreeView::dragHeaderToPanel(int logical) {
    // pressSection_ is reset so the rest of this press cannot start a second drag.
    draggingOut_ = true;
    pressSection_ = -1;
    // End the header's own press where it started, so that it neither moves nor sorts.
    QWidget* hv = header()->viewport();
    const QPointF at(pressPos_);
    const QPointF global(hv->mapToGlobal(pressPos_));
    QMouseEvent move(QEvent::MouseMove, at, global, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(hv, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(hv, &release);

    const QString field = grid_->columns().at(logical).field;
    auto* mime = new QMimeData;
    // The field name travels as UTF-8 under kGridFieldMime, the format GroupPanel accepts.
    mime->setData(QLatin1String(kGridFieldMime), field.toUtf8());
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    const QRect section(header()->sectionViewportPosition(logical), 0, header()->sectionSize(logical),
                        header()->height());
    drag->setPixmap(hv->grab(section));
    // exec blocks until the drop ends, so draggingOut_ stays set for the whole drag.
    drag->exec(Qt::MoveAction);
    draggingOut_ = false;
    // Called after the header has received the synthetic release.
    grid_->updateSortIndicator();
}

// --- GroupPanel ---

GroupPanel::GroupPanel(Grid* grid) : QFrame(grid), grid_(grid) {
    setObjectName(QStringLiteral("groupPanel"));
    setAcceptDrops(true);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xD8, 0xDC, 0xE4));
    setPalette(p);
}

QString GroupPanel::hintText() {
    return QStringLiteral("Плъзнете заглавие на колона тук, за да групирате по нея");
}

QSize GroupPanel::sizeHint() const {
    const int h = fontMetrics().height();
    const int levels = qMax(1, int(grid_->grouping().size()));
    // Each grouping level after the first adds 6 pixels, matching the 6-pixel step of each chip in
    // chipRect.
    return {200, h + 16 + (levels - 1) * 6};
}

QRect GroupPanel::chipRect(int n) const {
    const QList<GridSort> groups = grid_->grouping();
    const QFontMetrics fm(font());
    int x = 6;
    // Chips run left to right, each 6 pixels lower than the one before. A caption 50 pixels wide
    // gives w = 80, so chip 0 sits at x = 6 and chip 1 at x = 96. The 30 extra pixels leave room
    // for the text inset and the order triangle.
    for (int i = 0; i < groups.size(); ++i) {
        const int c = grid_->columnIndex(groups.at(i).field);
        const QString caption = c >= 0 ? grid_->columns().at(c).caption : groups.at(i).field;
        const int w = fm.horizontalAdvance(caption) + 30;
        const QRect r(x, 4 + i * 6, w, fm.height() + 6);
        if (i == n) return r;
        x += w + 10;
    }
    // A chip index out of range gives an empty rectangle.
    return {};
}

int GroupPanel::chipAt(const QPoint& pos) const {
    for (int i = 0; i < grid_->grouping().size(); ++i)
        if (chipRect(i).contains(pos)) return i;
    return -1;
}

// The insertion index is the number of chips whose centre lies left of x. With chip centres at 46
// and 136, x = 100 gives 1.
int GroupPanel::positionAt(int x) const {
    int pos = 0;
    for (int i = 0; i < grid_->grouping().size(); ++i)
        if (chipRect(i).center().x() < x) pos = i + 1;
    return pos;
}

void GroupPanel::dropField(const QString& field, int position) {
    const int c = grid_->columnIndex(field);
    if (c < 0) return;
    Qt::SortOrder order = Qt::AscendingOrder;
    bool grouped = false;
    for (const GridSort& g : grid_->grouping())
        if (g.field.compare(field, Qt::CaseInsensitive) == 0) {
            order = g.order;
            grouped = true;
        }
    // A column not yet grouped is added only if it is groupable; one already grouped may move
    // either way.
    if (!grouped && !grid_->columns().at(c).groupable) return;
    grid_->groupBy(field, order, position);
}

void GroupPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter p(this);
    const QList<GridSort> groups = grid_->grouping();
    if (groups.isEmpty()) {
        p.setPen(palette().color(QPalette::Disabled, QPalette::Text));
        p.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, hintText());
        return;
    }
    for (int i = 0; i < groups.size(); ++i) {
        const QRect r = chipRect(i);
        if (i > 0) {
            // Connectors run from the previous chip's middle to this chip, then down to this
            // chip's middle 4 pixels left of it, drawing the staircase of levels.
            const QRect prev = chipRect(i - 1);
            p.setPen(palette().color(QPalette::Dark));
            p.drawLine(prev.right(), prev.center().y(), r.left(), prev.center().y());
            p.drawLine(r.left() - 4, prev.center().y(), r.left() - 4, r.center().y());
        }
        p.fillRect(r, palette().color(QPalette::Button));
        p.setPen(palette().color(QPalette::Dark));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        const int c = grid_->columnIndex(groups.at(i).field);
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawText(r.adjusted(6, 0, -20, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   c >= 0 ? grid_->columns().at(c).caption : groups.at(i).field);
        // The group order: a small triangle pointing up (ascending) or down.
        const QPoint tip(r.right() - 10, r.center().y());
        QPolygon tri;
        if (groups.at(i).order == Qt::AscendingOrder)
            tri << QPoint(tip.x() - 4, tip.y() + 2) << QPoint(tip.x() + 4, tip.y() + 2)
                << QPoint(tip.x(), tip.y() - 3);
        else
            tri << QPoint(tip.x() - 4, tip.y() - 2) << QPoint(tip.x() + 4, tip.y() - 2)
                << QPoint(tip.x(), tip.y() + 3);
        p.setBrush(palette().color(QPalette::ButtonText));
        p.drawPolygon(tri);
        p.setBrush(Qt::NoBrush);
    }
}

void GroupPanel::mousePressEvent(QMouseEvent* event) {
    // A press that is not a left press, or not on a chip, leaves pressed_ at -1, so neither a drag
    // nor an order toggle follows.
    pressed_ = event->button() == Qt::LeftButton ? chipAt(event->position().toPoint()) : -1;
    pressPos_ = event->position().toPoint();
}

void GroupPanel::mouseMoveEvent(QMouseEvent* event) {
    if (pressed_ < 0 || !(event->buttons() & Qt::LeftButton)) return;
    // No drag starts until the pointer has moved the platform's drag distance.
    if ((event->position().toPoint() - pressPos_).manhattanLength() < QApplication::startDragDistance())
        return;
    const QList<GridSort> groups = grid_->grouping();
    if (pressed_ >= groups.size()) return;
    const QString field = groups.at(pressed_).field;
    const QRect chip = chipRect(pressed_);
    // pressed_ is cleared before the blocking drag, so the release that ends it does not also
    // toggle the order.
    pressed_ = -1;
    auto* mime = new QMimeData;
    mime->setData(QLatin1String(kGridFieldMime), field.toUtf8());
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(grab(chip));
    // dropEvent sets droppedInside_ when the drop lands back on this panel.
    droppedInside_ = false;
    drag->exec(Qt::MoveAction);
    // Dropped anywhere but on the panel: the column leaves the grouping.
    if (!droppedInside_) grid_->ungroup(field);
}

void GroupPanel::mouseReleaseEvent(QMouseEvent* event) {
    const int chip = chipAt(event->position().toPoint());
    // A click is a press and release on the same chip with no drag between them, and it reverses
    // that level's order.
    if (pressed_ >= 0 && chip == pressed_) {
        QList<GridSort> groups = grid_->grouping();
        groups[chip].order =
            groups.at(chip).order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        grid_->setGrouping(groups);
    }
    pressed_ = -1;
}

void GroupPanel::contextMenuEvent(QContextMenuEvent* event) {
    const int chip = chipAt(event->pos());
    const QList<GridSort> groups = grid_->grouping();
    QMenu menu(this);
    if (chip >= 0) {
        const QString field = groups.at(chip).field;
        // The actions keep only the chip index and read the grouping again when triggered.
        menu.addAction(QStringLiteral("Възходящ ред"), this, [this, chip] {
            QList<GridSort> g = grid_->grouping();
            g[chip].order = Qt::AscendingOrder;
            grid_->setGrouping(g);
        });
        menu.addAction(QStringLiteral("Низходящ ред"), this, [this, chip] {
            QList<GridSort> g = grid_->grouping();
            g[chip].order = Qt::DescendingOrder;
            grid_->setGrouping(g);
        });
        menu.addAction(QStringLiteral("Премахване от групирането"), this,
                       [this, field] { grid_->ungroup(field); });
    }
    if (!groups.isEmpty())
        menu.addAction(QStringLiteral("Премахване на групирането"), this, [this] { grid_->setGrouping({}); });
    // The menu opens only when there is a grouping to act on.
    if (!menu.isEmpty()) menu.exec(event->globalPos());
}

void GroupPanel::dragEnterEvent(QDragEnterEvent* event) {
    // Only drags carrying a grid field are accepted, from the header or from a chip.
    if (event->mimeData()->hasFormat(QLatin1String(kGridFieldMime))) event->acceptProposedAction();
}

void GroupPanel::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasFormat(QLatin1String(kGridFieldMime))) event->acceptProposedAction();
}

void GroupPanel::dropEvent(QDropEvent* event) {
    const QString field = QString::fromUtf8(event->mimeData()->data(QLatin1String(kGridFieldMime)));
    if (field.isEmpty()) return;
    if (event->source() == this) droppedInside_ = true;
    // The drop's x chooses the insertion index, and dropField decides whether the field may be
    // grouped at all.
    dropField(field, positionAt(event->position().toPoint().x()));
    event->acceptProposedAction();
}

// --- FooterBar ---

FooterBar::FooterBar(Grid* grid) : QWidget(grid), grid_(grid) {
    setObjectName(QStringLiteral("gridFooter"));
    setAutoFillBackground(true);
}

QSize FooterBar::sizeHint() const {
    return {200, fontMetrics().height() + 8};
}

void FooterBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0xEE, 0xEE, 0xE8));
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(0, 0, width(), 0);
    const QTreeView* view = grid_->view();
    const QHeaderView* h = view->header();
    // dx moves header section positions, which are viewport coordinates, into this bar's
    // coordinates, so footers follow horizontal scrolling.
    const int dx = view->viewport()->mapTo(grid_, QPoint(0, 0)).x() - x();
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(palette().color(QPalette::Text));
    for (int c : grid_->shownColumns()) {
        // -1 is the same node GridLine uses for the grid's footer.
        const QString text = grid_->model()->footerText(-1, c);
        if (text.isEmpty()) continue;
        // A 4-pixel inset on each side; the text keeps the column's horizontal alignment, centred
        // vertically.
        const QRect r(h->sectionViewportPosition(c) + dx + 4, 0, h->sectionSize(c) - 8, height());
        const Qt::Alignment a = gridfmt::effectiveAlignment(grid_->columns().at(c));
        p.drawText(r, int((a & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter), text);
    }
}

// --- BandBar ---

BandBar::BandBar(Grid* grid) : QWidget(grid), grid_(grid) {
    setObjectName(QStringLiteral("gridBands"));
    setAutoFillBackground(true);
}

QSize BandBar::sizeHint() const {
    return {200, fontMetrics().height() + 8};
}

// Merges neighbouring shown columns with the same non-empty band caption into one rectangle. A
// column with no band ends a run. If A and B are in band X, C in none and D in X, the result is
// two runs of X. When a field is listed in several bands, the last one wins.
QList<std::pair<QString, QRect>> BandBar::runs() const {
    QList<std::pair<QString, QRect>> out;
    const QTreeView* view = grid_->view();
    const QHeaderView* h = view->header();
    const int dx = view->viewport()->mapTo(grid_, QPoint(0, 0)).x() - x();
    QString current;
    bool open = false;
    for (int c : grid_->shownColumns()) {
        QString band;
        const QString& field = grid_->columns().at(c).field;
        for (const GridBand& b : grid_->bands())
            if (b.fields.contains(field, Qt::CaseInsensitive)) band = b.caption;
        const QRect r(h->sectionViewportPosition(c) + dx, 0, h->sectionSize(c), height());
        if (open && band == current && !band.isEmpty()) {
            out.last().second = out.last().second.united(r);
            continue;
        }
        open = !band.isEmpty();
        current = band;
        if (open) out.append({band, r});
    }
    return out;
}

void BandBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    for (const auto& [caption, r] : runs()) {
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(palette().color(QPalette::ButtonText));
        // The caption is elided to the run's width less the 4-pixel insets on both sides.
        p.drawText(r.adjusted(4, 0, -4, 0), int(Qt::AlignCenter),
                   fontMetrics().elidedText(caption, Qt::ElideRight, r.width() - 8));
    }
}

// --- ColumnChooser ---

ColumnChooser::ColumnChooser(Grid* grid)
    : QWidget(grid, Qt::Tool), grid_(grid), list_(new QListWidget(this)) {
    setObjectName(QStringLiteral("columnChooser"));
    setWindowTitle(QStringLiteral("Избор на колони"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->addWidget(list_);
    resize(220, 300);
    connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // filling_ keeps refresh's own check-state changes from being applied back to the grid.
        if (filling_) return;
        // applying_ makes refresh ignore any call that comes while this visibility change is being
        // applied.
        applying_ = true;
        grid_->setColumnVisible(item->data(Qt::UserRole).toString(), item->checkState() == Qt::Checked);
        applying_ = false;
    });
}

void ColumnChooser::refresh() {
    if (applying_) return;
    filling_ = true;
    list_->clear();
    QSet<QString> grouped;
    for (const GridSort& g : grid_->grouping())
        grouped.insert(g.field.toLower());
    for (const QString& field : grid_->columnOrder()) {
        const GridColumn& c = grid_->columns().at(grid_->columnIndex(field));
        auto* item = new QListWidgetItem(c.caption.isEmpty() ? c.field : c.caption, list_);
        item->setData(Qt::UserRole, c.field);
        // A grouped column's item gets no ItemIsEnabled flag, so its visibility cannot be toggled
        // here.
        item->setFlags(Qt::ItemIsUserCheckable |
                       (grouped.contains(c.field.toLower()) ? Qt::NoItemFlags : Qt::ItemIsEnabled));
        item->setCheckState(grid_->isColumnVisible(c.field) ? Qt::Checked : Qt::Unchecked);
    }
    filling_ = false;
}

void ColumnChooser::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // The signal is emitted after the base close handling, each time the window closes.
    Q_EMIT grid_->columnChooserClosed();
}

} // namespace kit
