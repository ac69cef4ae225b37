#pragma once

class QDialog;

namespace kit {

// Works a dialog instead of a person. Installed by tests (kit/scripteddialogs.h); the
// application has none.
class DialogScript {
public:
    virtual ~DialogScript() = default;
    // Whether the script has an answer for this dialog.
    virtual bool takes(const QDialog& dialog) const = 0;
    // Works the dialog without a modal loop and returns its result (QDialog::DialogCode or the
    // value given to done()).
    virtual int run(QDialog& dialog) = 0;
    // A window that does not wait for its answer has just been shown: the script works it if
    // it has a step for it, and leaves it open.
    virtual void opened(QDialog& dialog) = 0;
};

// Every dialog a window opens for an answer (its own child windows, the print dialog) goes
// through here in place of exec(); message boxes and file dialogs go through kit::Messages.
class Dialogs {
public:
    // exec() while no script is installed; otherwise the script works the dialog.
    static int run(QDialog& dialog);
    // True when the dialog was accepted.
    static bool accepted(QDialog& dialog);
    // Shows a window that is not waited for (not modal); a script sees it as it opens.
    static void show(QDialog& dialog);

    static void setScript(DialogScript* script);
    static DialogScript* script();
};

} // namespace kit
