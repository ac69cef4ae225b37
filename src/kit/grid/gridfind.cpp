/*
 * Filters a Grid's rows by the words typed into a line edit. Each text change restarts a
 * single-shot timer whose timeout runs apply(), which case-folds and splits the text into words_
 * and installs accepts() as the grid's row filter, or removes the filter when no words remain.
 * accepts() reads the listed fields of one source row through the grid and requires every word to
 * occur in at least one of them. An event filter on the grid's view moves printable keys into the
 * box, and keyPressEvent hands Esc, Enter and Down back to the list.
 */
#include "kit/grid/gridfind.h"

#include "kit/grid/grid.h"

#include <QKeyEvent>
#include <QShortcut>
#include <QTimer>
#include <QTreeView>

namespace kit {

GridFind::GridFind(Grid* grid, QStringList fields, QWidget* window, QWidget* parent)
    : QLineEdit(parent), grid_(grid), fields_(std::move(fields)) {
    setObjectName(QStringLiteral("edFind"));
    setPlaceholderText(QStringLiteral("Търсене (Ctrl+F)"));
    setClearButtonEnabled(true);
    // The filter follows the text once typing pauses: a code that a scanner types (keys a few
    // milliseconds apart) and takes back out on its Enter never filters the list.
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setInterval(kPauseMs);
    connect(timer_, &QTimer::timeout, this, &GridFind::apply);
    // Every textChanged restarts the timer, so apply() runs kPauseMs after the last change;
    // qOverload picks the argument-less start() so the interval set above is kept.
    connect(this, &QLineEdit::textChanged, timer_, qOverload<>(&QTimer::start));
    // Without a window, the shortcut's parent falls back to the box itself.
    auto* key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), window ? window : this);
    key->setObjectName(QStringLiteral("keyFind"));
    connect(key, &QShortcut::activated, this, [this] {
        setFocus(Qt::ShortcutFocusReason);
        // Selecting the old text lets the next keystroke replace it.
        selectAll();
    });
    // Routes the view's key presses through eventFilter() below.
    if (grid_) grid_->view()->installEventFilter(this);
}

bool GridFind::accepts(int sourceRow) const {
    // No words means no filtering, so every row passes.
    if (words_.isEmpty() || !grid_) return true;
    QStringList texts;
    texts.reserve(fields_.size());
    // Fields are folded once per row, not once per word. With the words "ab 12", a row passes when
    // "ab" occurs in one field and "12" in the same field or another.
    for (const QString& f : fields_)
        texts << grid_->value(sourceRow, f).toString().toCaseFolded();
    for (const QString& w : words_) {
        bool found = false;
        for (const QString& t : texts)
            if (t.contains(w)) {
                found = true;
                break;
            }
        if (!found) return false;
    }
    return true;
}

void GridFind::reveal(const QVariantList& key) {
    // Flushes any pending text first, so words_ matches what the box shows.
    apply();
    if (words_.isEmpty() || !grid_) return;
    const int row = grid_->findRow(key);
    // A negative row means the key was not found, so there is nothing to reveal; a row that
    // already passes stays as it is.
    if (row < 0 || accepts(row)) return;
    // clear() restarts the timer through textChanged; apply() at once stops it and removes the
    // filter.
    clear();
    apply();
}

void GridFind::apply() {
    // Stopping the timer keeps a pending timeout from running apply() a second time.
    timer_->stop();
    if (!grid_) return;
    // Runs of spaces give no empty words: "  ab  cd " becomes ["ab", "cd"].
    const QStringList words = text().toCaseFolded().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // An unchanged word list, such as after typing a trailing space, leaves the grid's filter
    // alone.
    if (words == words_) return;
    words_ = words;
    if (words_.isEmpty())
        grid_->setRowFilter(nullptr);
    else
        grid_->setRowFilter([this](int row) { return accepts(row); });
}

// Printable keys typed in the list go on in the box; the list keeps the other keys.
bool GridFind::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses on the grid's own view are handled; everything else goes on as usual.
    if (event->type() != QEvent::KeyPress || !grid_ || watched != grid_->view()) return false;
    auto* k = static_cast<QKeyEvent*>(event);
    const QString text = k->text();
    // Space into an empty box is left to the list, as are keys with Ctrl, Alt or Meta.
    const bool typed = !text.isEmpty() && text.at(0).isPrint() &&
                       !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
                       !(k->key() == Qt::Key_Space && this->text().isEmpty());
    // (An open cell editor has the keys itself: they do not come here.)
    if (!typed || !isVisible() || !isEnabled()) return false;
    setFocus(Qt::OtherFocusReason);
    // Dropping the selection and moving the cursor to the end makes the key append to the text
    // instead of replacing it.
    deselect();
    end(false);
    insert(text);
    // Returning true keeps the view from acting on the key as well.
    return true;
}

void GridFind::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        // With text, Esc clears it and removes the filter at once; with an empty box it goes on to
        // QLineEdit's handler.
        if (!text().isEmpty()) {
            clear();
            apply();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        // Applies the final text before focus leaves, so the list is already filtered when it gets
        // the keys.
        apply();
        if (grid_) {
            // The first row is selected only when nothing is current and a group line is not
            // current either.
            if (grid_->currentRow() < 0 && !grid_->isGroupCurrent()) grid_->selectFirstRow();
            grid_->view()->setFocus(Qt::OtherFocusReason);
        }
        event->accept();
        return;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace kit
