#pragma once
// The parts of kit::Grid: the tree view, the group panel, the footer bar and the column
// chooser. Only grid.cpp builds them; tests reach them through Grid's accessors.
#include "kit/grid/grid.h"

#include <QFrame>
#include <QHeaderView>
#include <QTreeView>

class QListWidget;

namespace kit {

inline constexpr const char* kGridFieldMime = "application/x-velora-grid-field";

// The header measures its sections once per set of captions: QHeaderView forgets its size
// hint on every model reset, and measuring every caption again after each refill of a
// small grid costs more than the refill itself.
class GridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit GridHeader(QWidget* parent);
    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    // What the measured size depends on.
    QString measuredKey() const;
    mutable QString key_;
    mutable QSize hint_;
};

class GridTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit GridTreeView(Grid* grid);
    bool draggingOut() const { return draggingOut_; }
    // An open cell editor hands its value over and closes.
    void commitOpenEditor();

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // The viewport's width changes with the window and with the vertical scroll bar.
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dragHeaderToPanel(int logical);
    Grid* grid_;
    int pressSection_ = -1;
    QPoint pressPos_;
    bool draggingOut_ = false;
};

// The strip above the header that holds the grouped columns.
class GroupPanel : public QFrame {
    Q_OBJECT
public:
    explicit GroupPanel(Grid* grid);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // What a drop does: groups by the field at the position (0 = outermost), or moves it
    // there when it is grouped already.
    void dropField(const QString& field, int position);
    // The group position a drop at x lands on.
    int positionAt(int x) const;
    // The rectangle of the n-th grouped column.
    QRect chipRect(int n) const;
    static QString hintText();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    int chipAt(const QPoint& pos) const;
    Grid* grid_;
    int pressed_ = -1;
    QPoint pressPos_;
    bool droppedInside_ = false;
};

// The summary row under the list, painted in line with the header's sections.
class FooterBar : public QWidget {
    Q_OBJECT
public:
    explicit FooterBar(Grid* grid);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Grid* grid_;
};

// The row of band captions above the header, painted in line with the header's sections.
class BandBar : public QWidget {
    Q_OBJECT
public:
    explicit BandBar(Grid* grid);
    QSize sizeHint() const override;
    QList<std::pair<QString, QRect>> runs() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Grid* grid_;
};

class ColumnChooser : public QWidget {
    Q_OBJECT
public:
    explicit ColumnChooser(Grid* grid);
    void refresh();
    QListWidget* list() const { return list_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Grid* grid_;
    QListWidget* list_;
    bool filling_ = false;
    bool applying_ = false; // a check box of the list is changing the grid
};

} // namespace kit
