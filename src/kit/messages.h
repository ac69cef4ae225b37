#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;
class QPrinter;

namespace kit {

enum class Icon { None, Information, Warning, Error, Question };
enum class Button { Ok, Cancel, Yes, No };

// What a dialog asked and how it was answered; tests read these back.
struct DialogRecord {
    QString kind; // "message", "question", "input", "openFile", "saveFile", "directory", "print",
                  // "preview"
    QString title;
    QString text; // as the caller gave it ("\r" marks a line break, as in the stored texts)
    Icon icon = Icon::None;
    QList<Button> buttons;
    QString answer;                    // the text or path answered, or the button's name
    QString detail{};                  // the technical text a message shows under "Show Details"
    Button defaultButton = Button::Ok; // the button Enter presses
};

// Answers dialogs instead of a person. Installed by tests; the application has none.
class Responder {
public:
    virtual ~Responder() = default;
    virtual Button button(const DialogRecord& asked) = 0;
    // Text for input boxes and paths for file dialogs; nullopt means Cancel.
    virtual std::optional<QString> text(const DialogRecord& asked) = 0;
};

// Every message box, question, input box, file, folder and print dialog of the
// application goes through here.
class Messages {
public:
    // A message with an OK button; a detail goes under the box's "Show Details".
    static void show(QWidget* parent, const QString& title, const QString& text, Icon icon = Icon::Warning,
                     const QString& detail = {});
    // A question with Yes and No; true on Yes. Every question names the button Enter presses
    // (Yes or No); Escape answers No.
    static bool ask(QWidget* parent, const QString& title, const QString& text, Button defaultButton);
    // A question with the given buttons; returns the one pressed. The default button is one of
    // them (Enter presses it); Escape presses Cancel, or No when there is no Cancel.
    static Button choose(QWidget* parent, const QString& title, const QString& text, Icon icon,
                         const QList<Button>& buttons, Button defaultButton, const QString& detail = {});
    static std::optional<QString> input(QWidget* parent, const QString& title, const QString& label,
                                        const QString& initial = {}, bool password = false);
    static std::optional<QString> openFile(QWidget* parent, const QString& title, const QString& dir,
                                           const QString& filter);
    // With a default suffix a name typed without one gets it before the dialog asks whether
    // to overwrite an existing file.
    static std::optional<QString> saveFile(QWidget* parent, const QString& title, const QString& proposed,
                                           const QString& filter, const QString& defaultSuffix = {});
    static std::optional<QString> directory(QWidget* parent, const QString& title, const QString& dir);
    // The print dialog (objectName "printDialog"); true when the user chose to print. A dialog
    // script with a step for it works it (kit/dialogs.h); otherwise a responder answers it.
    static bool print(QWidget* parent, QPrinter* printer, const QString& title = {});
    // The print preview of a document that `paint` draws onto the printer it is given; the
    // user may print from it. A responder is asked for a text (kind "preview"): a path
    // renders the document into that PDF file, nullopt closes the preview unseen.
    static void preview(QWidget* parent, QPrinter* printer, const std::function<void(QPrinter*)>& paint,
                        const QString& title = {});

    // The text as a message box shows it: "\r" and "\r\n" become line breaks.
    static QString displayText(const QString& text);

    static void setResponder(Responder* responder);
    static Responder* responder();
};

// A responder for tests: answers from queues (Yes/OK when a queue is empty; nullopt for
// texts) and keeps every dialog it saw.
class ScriptedResponder : public Responder {
public:
    ScriptedResponder();
    ~ScriptedResponder() override;
    void pushButton(Button b) { buttons_ << b; }
    void pushText(std::optional<QString> t) { texts_ << t; }
    Button button(const DialogRecord& asked) override;
    std::optional<QString> text(const DialogRecord& asked) override;

    const QList<DialogRecord>& seen() const { return seen_; }
    DialogRecord last() const { return seen_.isEmpty() ? DialogRecord{} : seen_.last(); }
    void clear() { seen_.clear(); }

private:
    QList<Button> buttons_;
    QList<std::optional<QString>> texts_;
    QList<DialogRecord> seen_;
    Responder* previous_;
};

} // namespace kit
