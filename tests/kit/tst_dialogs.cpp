// The dialog service: a script works each dialog a window opens (by class or by name), its
// result comes back without a modal loop, a dialog with no step fails the test at once, and
// with no script the dialog runs for a person.
#include "kit/dialogs.h"
#include "kit/messages.h"
#include "kit/scripteddialogs.h"

#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A window's child dialog asking for a name.
class NameDialog : public QDialog {
public:
    explicit NameDialog(QWidget* parent = nullptr) : QDialog(parent) {
        auto* lay = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        lay->addWidget(edit);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        ok = buttons->button(QDialogButtonBox::Ok);
        lay->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    }
    QLineEdit* edit;
    QPushButton* ok;
};

// As a window asks: the name typed when accepted.
std::optional<QString> askName(const QString& objectName = {}) {
    NameDialog d;
    d.setObjectName(objectName);
    if (!kit::Dialogs::accepted(d)) return std::nullopt;
    return d.edit->text();
}

} // namespace

class TestDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Typed and accepted by its OK button: the window gets the value; the dialog was shown
    // while the step worked it and is hidden afterwards.
    void acceptedWithAValue() {
        kit::ScriptedDialogs dialogs;
        bool shown = false;
        NameDialog* worked = nullptr;
        dialogs.on<NameDialog>([&](NameDialog& d) {
            shown = d.isVisible();
            worked = &d;
            QTest::keyClicks(d.edit, QStringLiteral("Vega"));
            QTest::mouseClick(d.ok, Qt::LeftButton);
        });
        QCOMPARE(askName(), std::optional<QString>(QStringLiteral("Vega")));
        QVERIFY(shown);
        QVERIFY(worked);
        QCOMPARE(dialogs.seen(), QStringList{QStringLiteral("QDialog")});
        QVERIFY(dialogs.missed().isEmpty());
    }

    // A step by name rejects; a queued step answers once, before the standing one; off()
    // takes a standing step away.
    void rejectedAndQueued() {
        kit::ScriptedDialogs dialogs;
        dialogs.on(QStringLiteral("dlgName"), [](QDialog& d) { d.reject(); });
        dialogs.once<NameDialog>([](NameDialog& d) {
            d.edit->setText(QStringLiteral("Орион"));
            d.accept();
        });
        QCOMPARE(askName(QStringLiteral("dlgName")), std::optional<QString>(QStringLiteral("Орион")));
        QCOMPARE(askName(QStringLiteral("dlgName")), std::nullopt);
        QCOMPARE(askName(QStringLiteral("dlgName")), std::nullopt);
        QCOMPARE(dialogs.seen().size(), 3);

        // A step that leaves its dialog open: hidden, with the result it had (rejected).
        dialogs.on<NameDialog>([](NameDialog& d) { d.edit->setText(QStringLiteral("Вега")); });
        QCOMPARE(askName(), std::nullopt);
        dialogs.off<NameDialog>();
        QVERIFY(!dialogs.takes(NameDialog()));
    }

    // A dialog the step opens goes through the script in turn.
    void nestedDialogs() {
        kit::ScriptedDialogs dialogs;
        std::optional<QString> inner;
        dialogs.on(QStringLiteral("outer"), [&](QDialog& d) {
            inner = askName(QStringLiteral("inner"));
            d.accept();
        });
        dialogs.on(QStringLiteral("inner"), [](QDialog& d) {
            static_cast<NameDialog&>(d).edit->setText(QStringLiteral("Мира"));
            d.accept();
        });
        QCOMPARE(askName(QStringLiteral("outer")), std::optional<QString>(QString()));
        QCOMPARE(inner, std::optional<QString>(QStringLiteral("Мира")));
        QCOMPARE(dialogs.seen(), (QStringList{QStringLiteral("outer"), QStringLiteral("inner")}));
    }

    // A window that is not waited for: its step works it as it opens and it stays open; with
    // no step it only opens.
    void shownWithoutWaiting() {
        kit::ScriptedDialogs dialogs;
        NameDialog d;
        d.setObjectName(QStringLiteral("free"));
        kit::Dialogs::show(d);
        QVERIFY(d.isVisible());
        QVERIFY(dialogs.missed().isEmpty());
        d.hide();
        dialogs.on(QStringLiteral("free"),
                   [](QDialog& w) { static_cast<NameDialog&>(w).edit->setText(QStringLiteral("Вега")); });
        kit::Dialogs::show(d);
        QVERIFY(d.isVisible());
        QCOMPARE(d.edit->text(), QStringLiteral("Вега"));
        QCOMPARE(dialogs.seen(), QStringList{QStringLiteral("free")});
    }

    // A dialog with no step fails the test and comes back rejected at once; the deadline only
    // ends the dialog should it wait for a person.
    void noStepIsAFailureNotAHang() {
        kit::ScriptedDialogs dialogs;
        dialogs.on(QStringLiteral("other"), [](QDialog& d) { d.accept(); });
        NameDialog d;
        d.setObjectName(QStringLiteral("forgotten"));
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &d, [&d] { d.done(42); });
        deadline.start(5000);
        QElapsedTimer clock;
        clock.start();
        QEXPECT_FAIL("", "a dialog with no step is a test failure", Continue);
        const int result = kit::Dialogs::run(d);
        QVERIFY(clock.elapsed() < 2000);
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(!d.isVisible());
        QCOMPARE(dialogs.missed(), QStringList{QStringLiteral("forgotten")});
    }

    // With no script the dialog runs its modal loop (ended here by a timer); a script gone
    // out of scope gives the one before it back.
    void withoutAScriptItIsExec() {
        {
            kit::ScriptedDialogs outer;
            {
                kit::ScriptedDialogs inner;
                QCOMPARE(kit::Dialogs::script(), &inner);
            }
            QCOMPARE(kit::Dialogs::script(), &outer);
        }
        QCOMPARE(kit::Dialogs::script(), nullptr);
        NameDialog d;
        bool modal = false;
        QTimer::singleShot(0, &d, [&] {
            modal = d.isVisible() && d.isModal();
            d.edit->setText(QStringLiteral("Вега"));
            d.accept();
        });
        QTimer::singleShot(5000, &d, [&d] { d.done(42); });
        QCOMPARE(kit::Dialogs::run(d), int(QDialog::Accepted));
        QVERIFY(modal);
    }

    // The print dialog: a step points the printer at a file and confirms; without a step for
    // it the responder answers, as for every other message.
    void printDialog() {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("p.pdf"));
        kit::ScriptedResponder answers;
        kit::ScriptedDialogs dialogs;
        QPrinter printer;
        dialogs.once(QStringLiteral("printDialog"), [&](QDialog&) {});
        QVERIFY(!kit::Messages::print(nullptr, &printer));
        // Confirmed first: the dialog's OK writes its own choices into the printer.
        dialogs.once(QStringLiteral("printDialog"), [&](QDialog& d) {
            d.accept();
            auto* p = static_cast<QPrintDialog&>(d).printer();
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(pdf);
        });
        QVERIFY(kit::Messages::print(nullptr, &printer, QStringLiteral("Печат")));
        QCOMPARE(printer.outputFileName(), pdf);
        QVERIFY(answers.seen().isEmpty());

        answers.pushButton(kit::Button::Cancel);
        QVERIFY(!kit::Messages::print(nullptr, &printer));
        QCOMPARE(answers.last().kind, QStringLiteral("print"));
        QCOMPARE(dialogs.seen().size(), 2); // the responder answered the last one
        QVERIFY(dialogs.missed().isEmpty());
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
