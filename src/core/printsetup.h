#pragma once
#include <QString>

namespace core {

class Settings;

// The print font and the page margins of the offer print, for this run. The font comes from
// the settings store ("PrintFont", "PrintSize") and is written back only on request; the
// margins always start at their initial values.
struct PrintSetup {
    static constexpr int kTopMin = 15, kTopMax = 50, kTopInitial = 15;
    static constexpr int kBottomMin = 10, kBottomMax = 40, kBottomInitial = 20;
    static constexpr int kLeftMin = 15, kLeftMax = 30, kLeftInitial = 25;
    static constexpr int kRightMin = 10, kRightMax = 15, kRightInitial = 10;
    static constexpr double kPageWidth = 210, kPageHeight = 297;

    QString fontName = QStringLiteral("Arial");
    int fontSize = 10;
    int top = kTopInitial;
    int bottom = kBottomInitial;
    int left = kLeftInitial;
    int right = kRightInitial;

    // The run's settings, read by every print that uses the print font or margins.
    static PrintSetup& current();

    // At start-up: writes "Arial" and 10 when "PrintFont" is missing, then reads the font
    // into current() and resets the margins.
    static void loadAtStartup(core::Settings& settings);
    // Writes "PrintFont" and "PrintSize" for later runs.
    void saveFont(core::Settings& settings) const;
};

} // namespace core
