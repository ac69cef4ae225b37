/*
 * Tests the print settings window and PrintSetup. The font is loaded once at start-up, and a
 * chosen font holds only for the run unless it is saved after a Yes. Margin spin boxes keep to
 * their limits, and the preview draws the printable area from them. init empties the settings and
 * reloads PrintSetup, so each test begins as a first start. cleanup removes any replacement font
 * chooser a test installed.
 */
#include "core/printsetup.h"
#include "core/settings.h"
#include "kit/fontchooser.h"
#include "kit/messages.h"
#include "printing/ui/nastrprint.h"
#include "support/testenv.h"

#include <QPushButton>
#include <QSpinBox>

using core::PrintSetup;
using printing::ui::PageMarginsPreview;
using printing::ui::TfrmNastrPrint;

class TestPrintSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each test is a fresh first start: no settings, the print setup loaded as start-up does.
    void init() {
        core::Settings s;
        s.raw().clear();
        PrintSetup::loadAtStartup(s);
    }
    void cleanup() { kit::FontChooser::setChooser({}); }

    // The stored font is read at start-up ("Arial", 10 written first when missing), not when
    // the window opens: a window opened later shows the run's font.
    void firstStartAndStoredFont() {
        // The first start wrote the defaults into the empty settings.
        QCOMPARE(core::Settings().text(core::keys::PrintFont), QStringLiteral("Arial"));
        QCOMPARE(core::Settings().integer(core::keys::PrintSize), 10);
        // Changed after start-up, so the window opened next must still show the run's font.
        core::Settings().set(core::keys::PrintFont, QStringLiteral("DejaVu Serif"));
        core::Settings().set(core::keys::PrintSize, 12);
        {
            TfrmNastrPrint w;
            QCOMPARE(w.fontButtonText(), QStringLiteral("Arial - размер 10"));
            QCOMPARE(PrintSetup::current().fontName, QStringLiteral("Arial"));
        }
        core::Settings s;
        // Loading again stands for a restart and picks up the values written above.
        PrintSetup::loadAtStartup(s); // the next run
        TfrmNastrPrint w;
        QCOMPARE(PrintSetup::current().fontName, QStringLiteral("DejaVu Serif"));
        QCOMPARE(PrintSetup::current().fontSize, 12);
        QCOMPARE(w.fontButtonText(), QStringLiteral("DejaVu Serif - размер 12"));
    }

    // A chosen font holds for the run; only "Запиши шрифта" with Yes keeps it for later runs.
    void fontForTheRun() {
        kit::ScriptedResponder answers;
        TfrmNastrPrint w;
        // Replaces the font dialog with one that returns a fixed font, so the click needs no user.
        kit::FontChooser::setChooser(
            [](QWidget*, const QFont&) { return QFont(QStringLiteral("DejaVu Sans"), 14); });
        w.findChild<QPushButton*>(QStringLiteral("btnFont"))->click();
        QCOMPARE(w.fontButtonText(), QStringLiteral("DejaVu Sans - размер 14"));
        QCOMPARE(PrintSetup::current().fontName, QStringLiteral("DejaVu Sans"));
        // Choosing a font changes only the run's setup, not the stored setting.
        QCOMPARE(core::Settings().text(core::keys::PrintFont), QStringLiteral("Arial"));

        answers.pushButton(kit::Button::No);
        // Called directly here. The Yes case below goes through the button, so both ways are
        // covered.
        w.btnSaveFontClick();
        QCOMPARE(answers.last().text, QStringLiteral("Желаете ли избрания шрифт и размер да бъдат "
                                                     "записани\rза следващите стартирания на програмата?"));
        QCOMPARE(answers.last().buttons, (QList<kit::Button>{kit::Button::Yes, kit::Button::No}));
        QCOMPARE(core::Settings().text(core::keys::PrintFont), QStringLiteral("Arial"));

        answers.pushButton(kit::Button::Yes);
        w.findChild<QPushButton*>(QStringLiteral("btnSaveFont"))->click();
        QCOMPARE(core::Settings().text(core::keys::PrintFont), QStringLiteral("DejaVu Sans"));
        QCOMPARE(core::Settings().integer(core::keys::PrintSize), 14);
    }

    // Margins within their limits, the printable area drawn from them, back to the initial
    // values at the next start.
    void margins() {
        {
            TfrmNastrPrint w;
            auto* top = w.findChild<QSpinBox*>(QStringLiteral("seTop"));
            auto* bottom = w.findChild<QSpinBox*>(QStringLiteral("seBottom"));
            auto* left = w.findChild<QSpinBox*>(QStringLiteral("seLeft"));
            auto* right = w.findChild<QSpinBox*>(QStringLiteral("seRight"));
            QCOMPARE(top->value(), 15);
            QCOMPARE(bottom->value(), 20);
            QCOMPARE(left->value(), 25);
            QCOMPARE(right->value(), 10);
            auto* page = w.findChild<PageMarginsPreview*>();
            // On A4, the area is 210 − 25 − 10 = 175 mm wide and 297 − 15 − 20 = 262 mm high.
            QCOMPARE(page->printableArea(), QRectF(25, 15, 175, 262));

            // The top of 60 is held to its limit of 50, and the bottom of 5 is raised to 10. The
            // area becomes 166 × 237 mm.
            top->setValue(60);
            bottom->setValue(5);
            left->setValue(30);
            right->setValue(14);
            QCOMPARE(PrintSetup::current().top, 50);
            QCOMPARE(PrintSetup::current().bottom, 10);
            QCOMPARE(page->printableArea(), QRectF(30, 50, 166, 237));
        }
        core::Settings s;
        // Margins are not stored, so a new start returns to the initial values.
        PrintSetup::loadAtStartup(s);
        QCOMPARE(PrintSetup::current().top, 15);
        QCOMPARE(PrintSetup::current().bottom, 20);
        QCOMPARE(PrintSetup::current().left, 25);
        QCOMPARE(PrintSetup::current().right, 10);
    }
};

VELORA_TEST_MAIN(TestPrintSettings)
#include "tst_printsettings.moc"
