/*
 * Sends every dialog through one switch: when a Responder is installed, each call builds a
 * DialogRecord and returns the responder's answer without opening any window; otherwise it opens
 * the matching QMessageBox, QInputDialog, QFileDialog or print dialog. choose is the core for
 * message boxes, with show and ask as thin wrappers, and askText makes the same split for text and
 * path dialogs. ScriptedResponder installs itself when constructed and restores the previous
 * responder when destroyed, so nested responders must be destroyed in reverse order of
 * construction.
 */
#include "kit/messages.h"

#include "kit/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <memory>

namespace kit {

namespace {
// One pointer for the whole process, reached through this function so that setResponder and every
// dialog share it; null means real dialogs are shown.
Responder*& current() {
    static Responder* r = nullptr;
    return r;
}

// These English names are what DialogRecord::answer holds, so tests compare against them.
QString buttonName(Button b) {
    switch (b) {
    case Button::Ok:
        return QStringLiteral("OK");
    case Button::Cancel:
        return QStringLiteral("Cancel");
    case Button::Yes:
        return QStringLiteral("Yes");
    case Button::No:
        return QStringLiteral("No");
    }
    return {};
}

// Icon::Error maps to Critical; the trailing returns cover values outside the enums.
QMessageBox::Icon boxIcon(Icon i) {
    switch (i) {
    case Icon::None:
        return QMessageBox::NoIcon;
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Error:
        return QMessageBox::Critical;
    case Icon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton boxButton(Button b) {
    switch (b) {
    case Button::Ok:
        return QMessageBox::Ok;
    case Button::Cancel:
        return QMessageBox::Cancel;
    case Button::Yes:
        return QMessageBox::Yes;
    case Button::No:
        return QMessageBox::No;
    }
    return QMessageBox::NoButton;
}

// `real` is called, and the real dialog opened, only when no responder is installed; otherwise the
// responder alone decides.
std::optional<QString> askText(DialogRecord rec, const std::function<std::optional<QString>()>& real) {
    if (Responder* r = current()) return r->text(rec);
    return real();
}

// Qt's file dialogs return an empty string on cancel, so empty becomes nullopt, the same as a
// cancelled input box.
std::optional<QString> nonEmpty(const QString& s) {
    return s.isEmpty() ? std::nullopt : std::optional<QString>(s);
}
} // namespace

QString Messages::displayText(const QString& text) {
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

void Messages::setResponder(Responder* responder) {
    current() = responder;
}
Responder* Messages::responder() {
    return current();
}

Button Messages::choose(QWidget* parent, const QString& title, const QString& text, Icon icon,
                        const QList<Button>& buttons, Button defaultButton, const QString& detail) {
    // A default that is not among the buttons falls back to the first one, so Enter always
    // presses a button the box shows.
    const Button preset = buttons.contains(defaultButton) ? defaultButton : buttons.value(0, defaultButton);
    // More than one button makes the record a "question", so show records "message" and ask
    // records "question"; e.g. buttons {Yes, No} with default Cancel record Yes as the default.
    const DialogRecord rec{buttons.size() > 1 ? QStringLiteral("question") : QStringLiteral("message"),
                           title,
                           text,
                           icon,
                           buttons,
                           {},
                           detail,
                           preset};
    if (Responder* r = current()) return r->button(rec);
    // The box starts with no buttons so only the requested ones appear, and the text goes through
    // displayText so "\r" breaks lines.
    QMessageBox box(boxIcon(icon), title, displayText(text), QMessageBox::NoButton, parent);
    if (!detail.isEmpty()) box.setDetailedText(detail);
    for (Button b : buttons)
        box.addButton(boxButton(b));
    if (!buttons.isEmpty()) box.setDefaultButton(boxButton(preset));
    // exec returns the StandardButton value of the pressed button, which is mapped back to a kit
    // Button below.
    const int pressed = box.exec();
    for (Button b : buttons)
        if (pressed == boxButton(b)) return b;
    // If the result matches no listed button, Cancel is returned when listed, else No when listed,
    // else Ok even if Ok was not shown.
    return buttons.contains(Button::Cancel) ? Button::Cancel
                                            : (buttons.contains(Button::No) ? Button::No : Button::Ok);
}

void Messages::show(QWidget* parent, const QString& title, const QString& text, Icon icon,
                    const QString& detail) {
    choose(parent, title, text, icon, {Button::Ok}, Button::Ok, detail);
}

bool Messages::ask(QWidget* parent, const QString& title, const QString& text, Button defaultButton) {
    return choose(parent, title, text, Icon::Question, {Button::Yes, Button::No}, defaultButton) ==
           Button::Yes;
}

std::optional<QString> Messages::input(QWidget* parent, const QString& title, const QString& label,
                                       const QString& initial, bool password) {
    return askText(
        {QStringLiteral("input"), title, label, Icon::None, {Button::Ok, Button::Cancel}, {}}, [&] {
            bool ok = false;
            const QString v = QInputDialog::getText(
                parent, title, label, password ? QLineEdit::Password : QLineEdit::Normal, initial, &ok);
            return ok ? std::optional<QString>(v) : std::nullopt;
        });
}

std::optional<QString> Messages::openFile(QWidget* parent, const QString& title, const QString& dir,
                                          const QString& filter) {
    // For file and folder dialogs the record's text is the start folder or proposed name; the
    // filter is not recorded.
    return askText({QStringLiteral("openFile"), title, dir, Icon::None, {}, {}},
                   [&] { return nonEmpty(QFileDialog::getOpenFileName(parent, title, dir, filter)); });
}

std::optional<QString> Messages::saveFile(QWidget* parent, const QString& title, const QString& proposed,
                                          const QString& filter, const QString& defaultSuffix) {
    return askText({QStringLiteral("saveFile"), title, proposed, Icon::None, {}, {}},
                   [&]() -> std::optional<QString> {
                       if (defaultSuffix.isEmpty())
                           return nonEmpty(QFileDialog::getSaveFileName(parent, title, proposed, filter));
                       // A default suffix needs a dialog instance, because the static
                       // getSaveFileName takes no suffix.
                       QFileDialog dlg(parent, title, proposed, filter);
                       dlg.setAcceptMode(QFileDialog::AcceptSave);
                       dlg.setDefaultSuffix(defaultSuffix);
                       // A rejected dialog, or an accepted one with nothing selected, counts as
                       // cancelled.
                       if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
                           return std::nullopt;
                       return nonEmpty(dlg.selectedFiles().constFirst());
                   });
}

std::optional<QString> Messages::directory(QWidget* parent, const QString& title, const QString& dir) {
    return askText({QStringLiteral("directory"), title, dir, Icon::None, {}, {}},
                   [&] { return nonEmpty(QFileDialog::getExistingDirectory(parent, title, dir)); });
}

bool Messages::print(QWidget* parent, QPrinter* printer, const QString& title) {
    const DialogRecord rec{QStringLiteral("print"), title, {}, Icon::None, {Button::Ok, Button::Cancel}, {}};
    // Built on demand: the script branch and the real branch each create their own instance, and
    // neither is created when a responder answers.
    const auto dialog = [&] {
        auto dlg = std::make_unique<QPrintDialog>(printer, parent);
        dlg->setObjectName(QStringLiteral("printDialog"));
        if (!title.isEmpty()) dlg->setWindowTitle(title);
        return dlg;
    };
    // A dialog script with a step for the print dialog works it (and may point the printer
    // elsewhere); otherwise a responder answers it.
    if (DialogScript* s = Dialogs::script()) {
        const auto dlg = dialog();
        if (s->takes(*dlg)) return s->run(*dlg) == QDialog::Accepted;
    }
    // Only Ok from the responder means print; any other button counts as cancelled.
    if (Responder* r = current()) return r->button(rec) == Button::Ok;
    return Dialogs::accepted(*dialog());
}

void Messages::preview(QWidget* parent, QPrinter* printer, const std::function<void(QPrinter*)>& paint,
                       const QString& title) {
    // With a responder no preview window opens: a returned path switches the printer to PDF output
    // at that path and paints into it, and the printer keeps that format and file name afterwards.
    if (Responder* r = current()) {
        const std::optional<QString> path =
            r->text({QStringLiteral("preview"), title, {}, Icon::None, {Button::Ok, Button::Cancel}, {}});
        if (!path) return;
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(*path);
        paint(printer);
        return;
    }
    QPrintPreviewDialog dlg(printer, parent);
    if (!title.isEmpty()) dlg.setWindowTitle(title);
    // `paint` is captured by reference, which holds because exec blocks until the dialog closes
    // inside this call.
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&paint](QPrinter* p) { paint(p); });
    dlg.exec();
}

ScriptedResponder::ScriptedResponder() : previous_(Messages::responder()) {
    Messages::setResponder(this);
}

ScriptedResponder::~ScriptedResponder() {
    Messages::setResponder(previous_);
}

Button ScriptedResponder::button(const DialogRecord& asked) {
    DialogRecord rec = asked;
    // Without a queued answer, a dialog offering Yes gets Yes and any other gets Ok, so ask
    // returns true; a queued button is used even if the dialog did not offer it.
    Button b = asked.buttons.contains(Button::Yes) ? Button::Yes : Button::Ok;
    if (!buttons_.isEmpty()) b = buttons_.takeFirst();
    rec.answer = buttonName(b);
    seen_ << rec;
    return b;
}

std::optional<QString> ScriptedResponder::text(const DialogRecord& asked) {
    DialogRecord rec = asked;
    std::optional<QString> t;
    if (!texts_.isEmpty()) t = texts_.takeFirst();
    // A queued nullopt, or an empty queue, answers cancel and is recorded as "<cancel>".
    rec.answer = t.value_or(QStringLiteral("<cancel>"));
    seen_ << rec;
    return t;
}

} // namespace kit
