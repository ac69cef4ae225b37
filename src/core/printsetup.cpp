/*
 * Holds one process-wide PrintSetup that is filled at start-up from the settings store, with the
 * default font written back when its key is missing.
 */
#include "core/printsetup.h"

#include "core/settings.h"

namespace core {

PrintSetup& PrintSetup::current() {
    static PrintSetup setup;
    return setup;
}

void PrintSetup::loadAtStartup(core::Settings& settings) {
    if (!settings.contains(core::keys::PrintFont)) {
        settings.set(core::keys::PrintFont, QStringLiteral("Arial"));
        settings.set(core::keys::PrintSize, 10);
    }
    PrintSetup s;
    s.fontName = settings.text(core::keys::PrintFont, s.fontName);
    const int size = settings.integer(core::keys::PrintSize, s.fontSize);
    // A stored size of 0 or less keeps the default of 10 rather than printing at an unusable size.
    if (size > 0) s.fontSize = size;
    current() = s;
}

void PrintSetup::saveFont(core::Settings& settings) const {
    settings.set(core::keys::PrintFont, fontName);
    settings.set(core::keys::PrintSize, fontSize);
    settings.sync();
}

} // namespace core
