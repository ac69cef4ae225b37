/*
 * Picks a font through a chooser function set with setChooser, kept in a static, or else through
 * QFontDialog. A cancelled dialog gives nullopt.
 */
#include "kit/fontchooser.h"

#include <QFontDialog>

namespace kit {

namespace {
FontChooser::Fn& chooser() {
    static FontChooser::Fn fn;
    return fn;
}
} // namespace

std::optional<QFont> FontChooser::choose(QWidget* parent, const QFont& initial) {
    if (chooser()) return chooser()(parent, initial);
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, initial, parent);
    return ok ? std::optional<QFont>(f) : std::nullopt;
}

void FontChooser::setChooser(Fn fn) {
    chooser() = std::move(fn);
}

} // namespace kit
