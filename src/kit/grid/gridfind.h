#pragma once
#include <QLineEdit>
#include <QPointer>
#include <QStringList>

class QTimer;

namespace kit {

class Grid;

// A find box over a grid: as the text changes (once typing pauses for kPauseMs), the grid shows only the rows
// in which every word of it occurs in one of `fields` (letter case ignored, Cyrillic included); an empty box
// shows every row. Ctrl+F in `window` puts the cursor in it, and printable keys typed in the grid's list go
// into it. Esc empties it; Enter or Down moves to the list.
//
//   auto* find = new kit::GridFind(grid, {"Barkod", "Art", "Marka", "Model"}, this, box);
//   layout->addWidget(find);
//   layout->addWidget(grid);
//
// The filter is the grid's row filter (Grid::setRowFilter), which the find box owns.
class GridFind : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int kPauseMs = 80;

    GridFind(Grid* grid, QStringList fields, QWidget* window, QWidget* parent = nullptr);

    // True when the row of the grid matches the find text (always with an empty box).
    bool accepts(int sourceRow) const;
    // The grid filtered by the box's text now, without waiting for a pause.
    void apply();
    // Empties the box when it hides the row with this key, so that the row can be selected.
    void reveal(const QVariantList& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<Grid> grid_;
    QTimer* timer_;
    QStringList fields_;
    QStringList words_; // the find text's words, case-folded
};

} // namespace kit
