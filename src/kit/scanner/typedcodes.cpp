/*
 * Recognises a scanner that types codes as keys. An event filter on each watched widget collects a
 * run of fast printable key presses; an Enter that arrives in time ends the run as a code, which
 * is emitted and then dispatched as a port code.
 */
#include "kit/scanner/typedcodes.h"

#include "kit/scanner/scandispatch.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

namespace kit::scan {

TypedCodeReader::TypedCodeReader(QObject* parent, Dispatch* dispatch)
    : QObject(parent), dispatch_(dispatch ? dispatch : &Dispatch::instance()) {}

void TypedCodeReader::watch(QWidget* widget, QLineEdit* typesInto) {
    if (!widget) return;
    // A line edit watched on its own is its own target; any other widget without one gets none.
    if (!typesInto) typesInto = qobject_cast<QLineEdit*>(widget);
    typesInto_.insert(widget, typesInto);
    // Drops the entry when the widget is destroyed, so the hash keeps no dead key.
    connect(widget, &QObject::destroyed, this, [this, widget] { typesInto_.remove(widget); });
    widget->installEventFilter(this);
}

void TypedCodeReader::reset() {
    chars_.clear();
    last_.invalidate();
    editor_.clear();
}

bool TypedCodeReader::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(event);
    const int key = k->key();
    // Scanners hold Shift for capitals: a modifier on its own neither counts nor breaks a run.
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
        key == Qt::Key_AltGr || key == Qt::Key_CapsLock)
        return false;
    // Measured from the previous character, before anything resets the timer.
    const bool inTime = last_.isValid() && last_.elapsed() < kMaxGapMs;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !(k->modifiers() & ~Qt::KeypadModifier)) {
        // A run that is too slow or too short, such as three characters, is dropped and the widget
        // gets the Enter as usual.
        if (!inTime || chars_.size() < kMinLength) {
            reset();
            return false;
        }
        const QString code = chars_;
        // Puts back the line edit's text from before the run, taking the code's characters out of
        // it.
        if (editor_) editor_->setText(editorText_);
        reset();
        // A codeRead handler may destroy the reader, in which case dispatch_ is not touched.
        QPointer<TypedCodeReader> alive(this);
        Q_EMIT codeRead(code);
        if (alive) dispatch_->dispatch(code, Origin::Port, nullptr);
        return true;
    }
    const QString text = k->text();
    const bool printable = text.size() == 1 && text.at(0).isPrint() &&
                           !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // Any other key, such as Backspace or an arrow, ends the run and reaches the widget.
    if (!printable) {
        reset();
        return false;
    }
    if (!inTime) {
        reset();
        // A run typed into a line edit is taken back out of it when it turns out to be a code.
        editor_ = typesInto_.value(watched);
        // The filter runs before the widget handles the key, so this is the text from before the
        // run: with "ab" in the find box, a scanned code leaves "ab" there after Enter.
        if (editor_) editorText_ = editor_->text();
    }
    chars_ += text;
    last_.restart();
    // The character still reaches the widget.
    return false;
}

} // namespace kit::scan
