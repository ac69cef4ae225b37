/*
 * Sends each dialog either to Qt's own exec()/show() or to the one DialogScript kept in a
 * function-local static. While a script is set, run() lets it work the dialog without a modal
 * loop, and show() reports each shown window to it.
 */
#include "kit/dialogs.h"

#include <QDialog>

namespace kit {

namespace {
DialogScript*& current() {
    static DialogScript* s = nullptr;
    return s;
}
} // namespace

int Dialogs::run(QDialog& dialog) {
    if (DialogScript* s = current()) return s->run(dialog);
    return dialog.exec();
}

bool Dialogs::accepted(QDialog& dialog) {
    return run(dialog) == QDialog::Accepted;
}

void Dialogs::show(QDialog& dialog) {
    dialog.show();
    if (DialogScript* s = current()) s->opened(dialog);
}

void Dialogs::setScript(DialogScript* script) {
    current() = script;
}
DialogScript* Dialogs::script() {
    return current();
}

} // namespace kit
