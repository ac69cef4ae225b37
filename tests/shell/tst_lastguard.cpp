/*
 * Tests that an exception escaping a Qt slot is reported as a message, logged, and leaves the
 * application running. The covered kinds are std::invalid_argument, a store refusal, a store
 * database error and a non-std type. Window supplies a button whose slot takes a shop lock and
 * throws, plus a button that counts clicks, so a test can prove that later events are still
 * processed. ActingResponder installs itself as the message responder and runs a step while a
 * message is being answered. That step makes the message fail, re-enters the throwing slot, or
 * notes which thread showed the message. main creates shell::Application before the tests run, and
 * every click and queued call in the tests runs inside its event loop.
 */
#include "core/logging.h"
#include "kit/messages.h"
#include "shell/application.h"
#include "store/locks.h"
#include "support/testenv.h"

#include <QFile>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <stdexcept>

namespace {

// Selects the exception raise throws, giving one data row per kind.
enum class Thrown { InvalidArgument, Refusal, DbError, Unknown };

// Each enumerator throws inside its case; the final throw after the switch covers a value outside
// the enumeration, so control never reaches the end of a [[noreturn]] function.
[[noreturn]] void raise(Thrown what) {
    switch (what) {
    case Thrown::InvalidArgument:
        throw std::invalid_argument("count must be positive");
    case Thrown::Refusal:
        throw store::Refusal(QStringLiteral("Количеството трябва да е поне 1!"));
    case Thrown::DbError:
        throw store::DbError(store::ErrorKind::Sql, QStringLiteral("disk I/O error"));
    case Thrown::Unknown:
        // An int is not a std::exception, so this case exercises the path whose detail reads "an
        // exception of unknown type".
        throw 42;
    }
    throw 0;
}

// A window with a button whose slot takes a shop's lock and then throws, and a button that
// counts its clicks.
struct Window {
    QWidget widget;
    // Both buttons are parented to widget, which deletes them; widget is declared first, so it is
    // constructed before these initializers use its address.
    QPushButton* thrower = new QPushButton(QStringLiteral("Запис"), &widget);
    QPushButton* counter = new QPushButton(QStringLiteral("Брой"), &widget);
    int counted = 0;
    bool lockedInside = false;

    Window(store::Database& db, Thrown what) {
        auto* layout = new QVBoxLayout(&widget);
        layout->addWidget(thrower);
        layout->addWidget(counter);
        // db is captured by reference, so the Database must outlive the Window; with thrower as
        // context, the connection ends when the button is deleted.
        QObject::connect(thrower, &QPushButton::clicked, thrower, [this, &db, what] {
            store::ShopLockGuard lock(db, 1);
            // Records that the guard held the lock row at the moment of throwing, so a later false
            // from isShopLocked shows that unwinding released it.
            lockedInside = lock.acquired() && store::isShopLocked(db, 1);
            raise(what);
        });
        QObject::connect(counter, &QPushButton::clicked, counter, [this] { ++counted; });
        // The widget must be shown before qWaitForWindowExposed can succeed and mouse clicks can
        // be delivered to it.
        widget.show();
    }
};

// Answers like a person, after running `during` (as the message's own event loop would).
class ActingResponder : public kit::Responder {
public:
    // Saves the current responder before replacing it and restores it in the destructor, so
    // responders must be destroyed in reverse order of creation.
    explicit ActingResponder(std::function<void()> during)
        : during_(std::move(during)), previous_(kit::Messages::responder()) {
        kit::Messages::setResponder(this);
    }
    ~ActingResponder() override { kit::Messages::setResponder(previous_); }
    // The dialog is recorded before during_ runs, so seen counts the message even when during_
    // throws.
    kit::Button button(const kit::DialogRecord& asked) override {
        seen << asked;
        during_();
        return kit::Button::Ok;
    }
    std::optional<QString> text(const kit::DialogRecord&) override { return std::nullopt; }
    QList<kit::DialogRecord> seen;

private:
    std::function<void()> during_;
    kit::Responder* previous_;
};

// Returns an empty array when the file cannot be opened, so a later contains check fails instead
// of aborting.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Needed so QTest::addColumn and QFETCH accept these types.
Q_DECLARE_METATYPE(Thrown)
Q_DECLARE_METATYPE(kit::Icon)

class TestLastGuard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The refusal row expects a warning with its own text and no detail; the store error row
    // expects a log line under the store category rather than the guard's.
    void anEscapedExceptionIsToldAndTheApplicationGoesOn_data() {
        QTest::addColumn<Thrown>("thrown");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<kit::Icon>("icon");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("logged");
        QTest::newRow("std::invalid_argument")
            << Thrown::InvalidArgument << "Грешка" << shell::kUnexpectedErrorText << kit::Icon::Error
            << "std::invalid_argument: count must be positive"
            << "CRITICAL velora.guard: exception escaped from QPushButton, event MouseButtonRelease - "
               "std::invalid_argument: count must be positive";
        QTest::newRow("refusal")
            << Thrown::Refusal << "Внимание"
            << "Количеството трябва да е поне 1!" << kit::Icon::Warning << ""
            << "WARNING velora.guard: refusal escaped from QPushButton, event MouseButtonRelease "
               "- Количеството трябва да е поне 1!";
        QTest::newRow("store error") << Thrown::DbError << "Грешка"
                                     << "Грешка при запис в базата данни" << kit::Icon::Error
                                     << "disk I/O error"
                                     << "WARNING velora.store: write failed: sql - disk I/O error";
        QTest::newRow("unknown") << Thrown::Unknown << "Грешка" << shell::kUnexpectedErrorText
                                 << kit::Icon::Error << "an exception of unknown type"
                                 << "CRITICAL velora.guard: exception escaped from QPushButton, event "
                                    "MouseButtonRelease - an exception of unknown type";
    }
    void anEscapedExceptionIsToldAndTheApplicationGoesOn() {
        QFETCH(Thrown, thrown);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(kit::Icon, icon);
        QFETCH(QString, detail);
        QFETCH(QString, logged);
        // Each row gets a fresh sqlite base and its own log directory.
        vt::TestBases bases(QStringLiteral("sqlite"));
        auto db = bases.open();
        QTemporaryDir logDir;
        core::ScopedLog log(logDir.path());
        // Collects every message the guard shows during this row.
        kit::ScriptedResponder answers;
        Window w(*db, thrown);
        QVERIFY(QTest::qWaitForWindowExposed(&w.widget));

        QTest::mouseClick(w.thrower, Qt::LeftButton);
        QVERIFY(w.lockedInside);
        QCOMPARE(answers.seen().size(), 1);
        QCOMPARE(answers.last().title, title);
        QCOMPARE(answers.last().text, text);
        QCOMPARE(answers.last().icon, icon);
        QCOMPARE(answers.last().detail, detail);
        // The unwinding released the shop's lock row.
        QVERIFY(!store::isShopLocked(*db, 1));
        // The expected line includes the sender's class and the event type, MouseButtonRelease,
        // that QTest::mouseClick delivered.
        QVERIFY(readAll(log.path()).contains(logged.toUtf8()));

        // Later events are processed: a click, a posted timer, and the same slot again.
        QTest::mouseClick(w.counter, Qt::LeftButton);
        QCOMPARE(w.counted, 1);
        bool timed = false;
        // A zero-delay single shot is only queued; QTRY_VERIFY spins the event loop until it
        // fires.
        QTimer::singleShot(0, &w.widget, [&] { timed = true; });
        QTRY_VERIFY(timed);
        // Reset so that the next check proves the slot ran again.
        w.lockedInside = false;
        QTest::mouseClick(w.thrower, Qt::LeftButton);
        QVERIFY(w.lockedInside);
        // A second escape is shown too, not suppressed after the first one.
        QCOMPARE(answers.seen().size(), 2);
        QVERIFY(!store::isShopLocked(*db, 1));
    }

    // A message that cannot be shown is logged and dropped; the application goes on.
    void aMessageThatThrowsIsNotShownAgain() {
        vt::TestBases bases(QStringLiteral("sqlite"));
        auto db = bases.open();
        QTemporaryDir logDir;
        core::ScopedLog log(logDir.path());
        // The responder throws while answering, so showing the message itself fails.
        ActingResponder failing([] { throw std::runtime_error("no screen"); });
        Window w(*db, Thrown::InvalidArgument);
        QVERIFY(QTest::qWaitForWindowExposed(&w.widget));
        QTest::mouseClick(w.thrower, Qt::LeftButton);
        QCOMPARE(failing.seen.size(), 1);
        QVERIFY(!store::isShopLocked(*db, 1));
        QVERIFY(readAll(log.path()).contains("the message could not be shown: std::runtime_error no screen"));
        QTest::mouseClick(w.counter, Qt::LeftButton);
        QCOMPARE(w.counted, 1);
    }

    // While the guard's message is open, its event loop meets another escape: that one is
    // logged only, not stacked as a second message.
    void anEscapeWhileTheMessageIsOpenIsLoggedOnly() {
        vt::TestBases bases(QStringLiteral("sqlite"));
        auto db = bases.open();
        QTemporaryDir logDir;
        core::ScopedLog log(logDir.path());
        Window w(*db, Thrown::InvalidArgument);
        // Clicking inside the responder re-enters the throwing slot while the first message is
        // still being answered.
        ActingResponder clicking([&] { QTest::mouseClick(w.thrower, Qt::LeftButton); });
        QVERIFY(QTest::qWaitForWindowExposed(&w.widget));
        QTest::mouseClick(w.thrower, Qt::LeftButton);
        QCOMPARE(clicking.seen.size(), 1);
        const QByteArray file = readAll(log.path());
        // Both escapes are logged, but only one message was shown, and one line notes the one that
        // was dropped.
        QCOMPARE(file.count("exception escaped from QPushButton"), 2);
        QCOMPARE(file.count("not shown: another message of the last guard is open"), 1);
        QVERIFY(!store::isShopLocked(*db, 1));
        // The next escape is shown again.
        kit::ScriptedResponder answers;
        QTest::mouseClick(w.thrower, Qt::LeftButton);
        QCOMPARE(answers.seen().size(), 1);
        QCOMPARE(answers.last().text, shell::kUnexpectedErrorText);
    }

    // An escape on a worker thread is told by the GUI thread; the worker goes on.
    void anEscapeOnAWorkerThreadIsToldByTheGuiThread() {
        QThread thread;
        // The worker is deleted by deleteLater when the thread finishes.
        auto* worker = new QObject;
        worker->moveToThread(&thread);
        QObject::connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
        thread.start();
        QThread* toldOn = nullptr;
        ActingResponder noting([&] { toldOn = QThread::currentThread(); });
        // A queued call runs the lambda in the worker thread's event loop, so the refusal escapes
        // there rather than on the GUI thread.
        QMetaObject::invokeMethod(
            worker, [] { raise(Thrown::Refusal); }, Qt::QueuedConnection);
        // QTRY_COMPARE spins the GUI loop so a message handed over from the worker can be shown.
        QTRY_COMPARE(noting.seen.size(), 1);
        QCOMPARE(noting.seen.first().text, QStringLiteral("Количеството трябва да е поне 1!"));
        // The message is answered on the GUI thread, not the worker's.
        QCOMPARE(toldOn, QThread::currentThread());
        bool ran = false;
        // A blocking queued call returns only after the worker has run the lambda, which proves
        // its event loop survived the escape.
        QMetaObject::invokeMethod(
            worker, [&] { ran = true; }, Qt::BlockingQueuedConnection);
        QVERIFY(ran);
        thread.quit();
        // Waits up to ten seconds for the worker thread to stop after quit.
        QVERIFY(thread.wait(10000));
    }
};

int main(int argc, char** argv) {
    // Prepares the test environment before the application is constructed.
    vt::prepareEnvironment();
    shell::Application app(argc, argv);
    TestLastGuard tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_lastguard.moc"
