/*
 * Exercises the scanner input path from byte to handler. A pseudo-terminal pair feeds a
 * ScannerPort, and a GoodsCodeWindow attached to it gathers the reads into codes ended by CR LF.
 * Those codes go to a scan::Dispatch, which runs the handler of the first shown context in an
 * order that depends on the origin. The handler helpers (selectModel, fillCode, findRevisionLine,
 * delivery, stockWindow) ask for messages, which ScriptedResponder records instead of showing.
 * Further tests cover PortPause and stored port settings, TypedCodeReader telling fast key runs
 * from typing, and the scanner test page. All tests share one dispatch member, which init empties,
 * along with the stored settings, before each test.
 */
#include "core/settings.h"
#include "kit/messages.h"
#include "kit/scanner/goodscodewindow.h"
#include "kit/scanner/scannerpage.h"
#include "kit/scanner/scannerport.h"
#include "kit/scanner/typedcodes.h"
#include "kit/scripteddialogs.h"
#include "support/pty.h"

#include "support/testenv.h"
#include <QElapsedTimer>
#include <QSignalSpy>

#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

using namespace kit;
using scan::Context;
using scan::Origin;

// Registers scan::Context as a metatype, so that order_data can declare a Context column and order
// can fetch it with QFETCH.
Q_DECLARE_METATYPE(scan::Context)

namespace {
using vt::PtyPair;

// Builds port settings in which only the device path is set and every other field keeps its
// default.
PortSettings settingsFor(const QString& path) {
    PortSettings s;
    s.port = path;
    return s;
}
} // namespace

// Every slot runs against the shared dispatch member, so a test that registers a context for a
// context number beyond MainWindow must remove it itself, because init's loop stops at MainWindow.
class TestScanner : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init before each test function. The loop removes the registrations for context
    // numbers 0 through MainWindow. Clearing the raw settings store means writeDefaultsIfMissing
    // sees a missing group, and the test page has to write the ComPort group itself.
    void init() {
        for (int c = 0; c <= int(Context::MainWindow); ++c)
            dispatch.remove(Context(c));
        core::Settings().raw().clear();
    }

    // A code that arrives in two reads is handled once, without its CR LF; a 14-character code in
    // the main window gives the message and leaves an empty buffer for the next scan.
    void portCodes() {
        // pty.reader is the device path that the port opens, and pty.send writes bytes that the
        // port then reads.
        PtyPair pty;
        ScannerPort port;
        port.setSettings(settingsFor(pty.reader));
        QVERIFY(port.open());
        // The window is given the dispatch it hands finished codes to, and attach makes it take
        // the port's reads.
        GoodsCodeWindow window(&dispatch);
        window.attach(&port);
        QStringList selected;
        QObject owner;
        // The registration lives as long as owner and is always shown. The lookup records every
        // code it is asked for but accepts only "1234567890", so any other code ends in the
        // window's not-found message.
        dispatch.add(
            Context::MainWindow, &owner, [] { return true; },
            scan::selectModel(
                [&](const QString& code) {
                    selected << code;
                    return code == QLatin1String("1234567890");
                },
                {}));
        // answers records each message that is asked for, so seen() counts them and last() gives
        // the most recent one's title, text and icon.
        ScriptedResponder answers;

        // Without CR LF the five characters only fill the window's buffer. The window shows, but
        // nothing is dispatched yet.
        pty.send("12345");
        QTRY_COMPARE(window.text(), QStringLiteral("12345"));
        QVERIFY(window.isVisible());
        QVERIFY(selected.isEmpty());
        // The second read finishes the code: "12345" + "67890" is looked up once as "1234567890".
        // Because the lookup succeeds, the buffer is emptied, the window hides and no message is
        // raised.
        pty.send("67890\r\n");
        QTRY_COMPARE(selected, QStringList{QStringLiteral("1234567890")});
        QCOMPARE(window.text(), QString());
        QVERIFY(!window.isVisible());
        QVERIFY(answers.seen().isEmpty());

        // A 14-character code raises the message without any lookup, since selected stays at one
        // entry, and the buffer is still left empty.
        pty.send("12345678901234\r\n");
        QTRY_COMPARE(answers.seen().size(), 1);
        QCOMPARE(answers.last().title, QStringLiteral("Грешка"));
        QCOMPARE(answers.last().text, QStringLiteral("Не е намерен артикул с този код"));
        QCOMPARE(answers.last().icon, Icon::Warning);
        QCOMPARE(selected.size(), 1); // too long to look up
        QCOMPARE(window.text(), QString());

        // CR and LF in separate reads still end the code; two codes in one read are two codes.
        pty.send("ABC-1\r");
        // A lone CR does not end the code. The text stays buffered until the LF arrives in the
        // next read.
        QTRY_COMPARE(window.text(), QStringLiteral("ABC-1"));
        pty.send("\n");
        QTRY_COMPARE(selected.size(), 2);
        // The trace here is: "111" and "222" are dispatched, which brings selected to four
        // entries, and "33" has no terminator, so it stays in the buffer as the start of the next
        // code.
        pty.send("111\r\n222\r\n33");
        QTRY_COMPARE(selected.size(), 4);
        QCOMPARE(selected.mid(1),
                 (QStringList{QStringLiteral("ABC-1"), QStringLiteral("111"), QStringLiteral("222")}));
        QTRY_COMPARE(window.text(), QStringLiteral("33"));
    }

    // Codes come out whole and in the order the scanner sent them, also when characters
    // arrive while a code is being handled (its message open); text without CR LF longer than
    // any code is refused at once with the window's message and the rest of it dropped.
    void portCodesWholeAndInOrder() {
        PtyPair pty;
        ScannerPort port;
        port.setSettings(settingsFor(pty.reader));
        QVERIFY(port.open());
        GoodsCodeWindow window(&dispatch);
        window.attach(&port);
        // reads counts each received emission, which lets the step below wait until the port has
        // really delivered its bytes.
        QSignalSpy reads(&port, &ScannerPort::received);
        QStringList selected;
        QObject owner;
        // Every lookup fails, so each code opens a message. That open message is the moment at
        // which WhileOpen injects more input.
        dispatch.add(
            Context::MainWindow, &owner, [] { return true; },
            scan::selectModel(
                [&](const QString& code) {
                    selected << code;
                    return false; // each code gives the "not found" message
                },
                {}));
        // button() is called when a message asks for its answer, that is, while a code is still
        // being handled. The injected step runs at that point, before the responder answers.
        struct WhileOpen : ScriptedResponder {
            std::function<void()> step;
            Button button(const kit::DialogRecord& asked) override {
                // std::exchange clears step before calling it, so the step runs only once, even
                // though later messages call button() again.
                if (step) std::exchange(step, nullptr)();
                return ScriptedResponder::button(asked);
            }
        } answers;
        // While 111's message is open, the pty sends "22\r\n". The step then waits until the port
        // has emitted it, so those bytes arrive in the middle of the handling.
        answers.step = [&] {
            const qsizetype before = reads.size();
            pty.send("22\r\n");
            QTRY_VERIFY(reads.size() > before); // received while 111 is being handled
        };
        // The "22" at the end of this read stays buffered. The "22\r\n" injected during 111's
        // handling has to be appended after it, giving "2222", and not dispatched separately or
        // out of order.
        pty.send("111\r\n22");
        QTRY_COMPARE(selected.size(), 2);
        pty.send("333\r\n");
        QTRY_COMPARE(selected.size(), 3);
        // The three codes match the order of the bytes: "111", then the buffered "22" joined to
        // the injected "22", then "333".
        QCOMPARE(selected, (QStringList{"111", "2222", "333"}));

        // 40,000 characters of junk: one message at once, nothing kept, the next scan works.
        answers.clear();
        // clock checks below that the whole 40,000-character flood, and the scan that follows it,
        // take less than five seconds.
        selected.clear();
        QElapsedTimer clock;
        clock.start();
        // 40 pieces of 1000 '7's, with a 2 ms wait between them, are never ended by a CR LF, so
        // they add up far beyond any code length.
        for (int i = 0; i < 40; ++i) { // in pieces the terminal's buffer takes
            pty.send(QByteArray(1000, '7'));
            QTest::qWait(2);
        }
        // The flood as a whole raises exactly one message. The later pieces are dropped without
        // raising more.
        QTRY_COMPARE(answers.seen().size(), 1);
        QCOMPARE(answers.last().text, QStringLiteral("Не е намерен артикул с този код"));
        QTRY_VERIFY(window.text().isEmpty());
        QVERIFY(selected.isEmpty()); // too long to be looked up
        // The "\r\n" ends the dropped text, and "555" after it is then read as a fresh code.
        pty.send("\r\n555\r\n");
        QTRY_COMPARE(selected, QStringList{QStringLiteral("555")});
        // The count is two: one message for the flood and one for "555", whose lookup fails.
        QCOMPARE(answers.seen().size(), 2); // 555 is not found either; the junk said so once
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    }

    // PortPause closes the port for its own scope and reopens it at the end only when no outer
    // pause is still alive. While the port is paused, open() fails.
    void portPauseAndSettings() {
        PtyPair pty;
        ScannerPort port;
        port.setSettings(settingsFor(pty.reader));
        QVERIFY(port.open());
        {
            // The outer pause closes the port right away.
            PortPause outer(&port);
            QVERIFY(!port.isOpen());
            { PortPause inner(&port); }
            // The end of the inner pause does not reopen the port, because the outer one still
            // holds it closed, and a direct open() is refused as well.
            QVERIFY(!port.isOpen()); // still inside the outer window
            QVERIFY(!port.open());
        }
        // Only the end of the outermost pause reopens the port.
        QVERIFY(port.isOpen());

        // A port that cannot be opened is not an error.
        port.close();
        // The path names a file inside the pty's directory that does not exist. The pause's
        // attempt to reopen then fails without any error, and the port stays closed.
        port.setSettings(settingsFor(pty.dir.filePath(QStringLiteral("gone"))));
        { PortPause pause(&port); }
        QVERIFY(!port.isOpen());
        // A pause on a null port is accepted and does nothing.
        PortPause none(nullptr);

        // After the program settings the port settings are read again before reopening.
        settingsFor(pty.reader).save(core::Settings().raw());
        { PortPause pause(&port, true); }
        // The second argument makes the pause reload the port settings from the store before
        // reopening. The port then takes the saved pty path in place of "gone" and opens.
        QCOMPARE(port.settings().port, pty.reader);
        QVERIFY(port.isOpen());
    }

    // Defaults are written only into an empty store and are kept as strings under the ComPort
    // group. A value that cannot be read falls back to its default when the settings are loaded.
    void storedSettings() {
        core::Settings s;
        // init cleared the store, so the defaults are written and the call returns true.
        QVERIFY(PortSettings::writeDefaultsIfMissing(s.raw()));
        QCOMPARE(s.raw().value(QStringLiteral("ComPort/Port")).toString(), QStringLiteral("/dev/ttyS0"));
        QCOMPARE(s.raw().value(QStringLiteral("ComPort/BaudRate")).toString(), QStringLiteral("9600"));
        QCOMPARE(s.raw().value(QStringLiteral("ComPort/DataBits")).toString(), QStringLiteral("8"));
        QCOMPARE(s.raw().value(QStringLiteral("ComPort/Parity")).toString(), QStringLiteral("None"));
        QCOMPARE(s.raw().value(QStringLiteral("ComPort/StopBits")).toString(), QStringLiteral("1"));
        QCOMPARE(s.raw().value(QStringLiteral("ComPort/FlowControl")).toString(), QStringLiteral("None"));

        s.raw().setValue(QStringLiteral("ComPort/Port"), QStringLiteral("/dev/ttyUSB0"));
        s.raw().setValue(QStringLiteral("ComPort/BaudRate"), QStringLiteral("19200"));
        s.raw().setValue(QStringLiteral("ComPort/Parity"), QStringLiteral("Even"));
        s.raw().setValue(QStringLiteral("ComPort/StopBits"), QStringLiteral("2"));
        s.raw().setValue(QStringLiteral("ComPort/DataBits"), QStringLiteral("eight"));
        // With all ComPort values now present, the call returns false.
        QVERIFY(!PortSettings::writeDefaultsIfMissing(s.raw()));
        const PortSettings p = PortSettings::load(s.raw());
        QCOMPARE(p.port, QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(p.baudRate, 19200);
        QCOMPARE(p.parity, QSerialPort::EvenParity);
        QCOMPARE(p.stopBits, QSerialPort::TwoStop);
        QCOMPARE(p.dataBits, QSerialPort::Data8); // unreadable: the default

        // The setup dialog shows the loaded settings and gives them back unchanged through
        // settings().
        ScannerSetupDialog dlg(p);
        QCOMPARE(dlg.settings(), p);
    }

    // The first shown context in the order of the origin handles the code.
    void order_data() {
        // The origin is kept as an int and turned back into Origin inside order.
        QTest::addColumn<QList<Context>>("shown");
        QTest::addColumn<int>("origin");
        QTest::addColumn<Context>("handler");
        // These are all ten built-in contexts. The "all shown" row expects DeliveryReport to come
        // first in the port order.
        const QList<Context> all{Context::DeliveryReport,     Context::PriceRevision,
                                 Context::NomenclatureEditor, Context::ModelWindow,
                                 Context::NewModelWindow,     Context::SalesBasket,
                                 Context::Scrapping,          Context::SerialNumbers,
                                 Context::Delivery,           Context::MainWindow};
        // Each row lists the contexts shown, the origin of the code, and the one context expected
        // to take it.
        QTest::newRow("all shown") << all << int(Origin::Port) << Context::DeliveryReport;
        QTest::newRow("main window only")
            << QList<Context>{Context::MainWindow} << int(Origin::Port) << Context::MainWindow;
        QTest::newRow("editor before main")
            << QList<Context>{Context::MainWindow, Context::NomenclatureEditor} << int(Origin::Typed)
            << Context::NomenclatureEditor;
        QTest::newRow("model window over editor") << QList<Context>{Context::ModelWindow, Context::MainWindow}
                                                  << int(Origin::Port) << Context::ModelWindow;
        // These two rows show the same windows with different origins: the port order puts
        // SerialNumbers before SalesBasket, and the typed order reverses them.
        QTest::newRow("port: serials before basket")
            << QList<Context>{Context::SalesBasket, Context::SerialNumbers, Context::Delivery,
                              Context::MainWindow}
            << int(Origin::Port) << Context::SerialNumbers;
        QTest::newRow("typed: basket before serials")
            << QList<Context>{Context::SalesBasket, Context::SerialNumbers, Context::Delivery,
                              Context::MainWindow}
            << int(Origin::Typed) << Context::SalesBasket;
        QTest::newRow("typed: scrapping before delivery")
            << QList<Context>{Context::Scrapping, Context::Delivery} << int(Origin::Typed)
            << Context::Scrapping;
        QTest::newRow("delivery before main") << QList<Context>{Context::Delivery, Context::MainWindow}
                                              << int(Origin::Typed) << Context::Delivery;
    }
    // A handler is registered for every built-in context, but it counts as shown only when its
    // context is in the row's list. The test checks that dispatch returns the expected context and
    // that only that context's handler ran.
    void order() {
        QFETCH(QList<Context>, shown);
        QFETCH(int, origin);
        QFETCH(Context, handler);
        QList<Context> ran;
        for (int c = 0; c <= int(Context::MainWindow); ++c) {
            const Context ctx = Context(c);
            // shown and ctx are copied into the predicate, because dispatch calls it after this
            // loop iteration has ended.
            dispatch.add(
                ctx, nullptr, [shown, ctx] { return shown.contains(ctx); },
                [&ran](scan::Event& e) { ran << e.context; });
        }
        GoodsCodeWindow window(&dispatch);
        // A single character is enough here, since none of these handlers looks at the code.
        QCOMPARE(dispatch.dispatch(QStringLiteral("1"), Origin(origin), &window),
                 std::optional<Context>(handler));
        QCOMPARE(ran, QList<Context>{handler});
    }

    // A window of another area joins the dispatch with a context of its own, placed among
    // the known ones; kit needs no change for it.
    void contextDefinedByAnArea() {
        // The test shows that the second argument is the context that Offer directly precedes in
        // the port order, and the third is the one it directly precedes in the typed order.
        const Context offer =
            scan::Dispatch::defineContext(QStringLiteral("Offer"), Context::MainWindow, Context::Delivery);
        // Defining the same name again returns the same context, not a second one.
        QCOMPARE(
            scan::Dispatch::defineContext(QStringLiteral("Offer"), Context::MainWindow, Context::Delivery),
            offer);
        QCOMPARE(scan::Dispatch::contextName(offer), QStringLiteral("Offer"));
        const QList<Context>& port = scan::Dispatch::order(Origin::Port);
        QCOMPARE(port.indexOf(offer) + 1, port.indexOf(Context::MainWindow));
        const QList<Context>& typed = scan::Dispatch::order(Origin::Typed);
        QCOMPARE(typed.indexOf(offer) + 1, typed.indexOf(Context::Delivery));
        QStringList ran;
        QObject owner;
        // MainWindow is registered and shown as well, but Offer comes before it in the port order.
        // Offer's handler takes the code and clears and closes the window, and MainWindow's
        // handler never runs.
        dispatch.add(
            Context::MainWindow, &owner, [] { return true; }, [&](scan::Event&) { ran << "main"; });
        dispatch.add(
            offer, &owner, [] { return true; },
            [&](scan::Event& e) {
                ran << "offer:" + e.code;
                e.clearAndClose();
            });
        GoodsCodeWindow window(&dispatch);
        QCOMPARE(dispatch.dispatch(QStringLiteral("42"), Origin::Port, &window),
                 std::optional<Context>(offer));
        QCOMPARE(ran, QStringList{"offer:42"});
        // The test removes its own context's registration instead of relying on init.
        dispatch.remove(offer);
    }

    // A registration is tied to its owner object and disappears when that object is deleted.
    void registrationEndsWithItsWindow() {
        GoodsCodeWindow window(&dispatch);
        auto* owner = new QObject;
        int calls = 0;
        dispatch.add(
            Context::Delivery, owner, [] { return true; }, [&](scan::Event&) { ++calls; });
        QVERIFY(dispatch.has(Context::Delivery));
        // Deleting the owner is enough to remove the Delivery registration, with no call to
        // remove.
        delete owner;
        QVERIFY(!dispatch.has(Context::Delivery));
        window.field()->setText(QStringLiteral("99"));
        // With no context registered, dispatch returns nullopt, the handler is not called, and the
        // window's text is cleared.
        QCOMPARE(dispatch.dispatch(QStringLiteral("99"), Origin::Port, &window), std::nullopt);
        QCOMPARE(calls, 0);
        QCOMPARE(window.text(), QString()); // nobody took it: the buffer starts fresh
    }

    // The messages of the windows' branches, for port and typed codes.
    void branches() {
        GoodsCodeWindow window(&dispatch);
        ScriptedResponder answers;
        // run registers h under context c as always shown, puts the code into the window's field,
        // and dispatches it with origin o. It then removes the registration and returns the text
        // of the last message, or an empty string when no message was asked for.
        auto run = [&](Context c, const scan::Handler& h, const QString& code, Origin o) {
            answers.clear();
            dispatch.add(
                c, nullptr, [] { return true; }, h);
            window.field()->setText(code);
            dispatch.dispatch(code, o, &window);
            dispatch.remove(c);
            return answers.seen().isEmpty() ? QString() : answers.last().text;
        };
        // fourteen is one character longer than the 13-character limit given in fillCode's
        // message.
        const QString fourteen = QStringLiteral("ABCDEFGHIJKLMN");
        const auto notFound = scan::selectModel([](const QString&) { return false; }, {});
        // For the same failed lookup, NomenclatureEditor ends its message with "!" for a port code
        // but not for a typed code.
        QCOMPARE(run(Context::NomenclatureEditor, notFound, QStringLiteral("1"), Origin::Port),
                 QStringLiteral("Не е намерен артикул с този код!"));
        QCOMPARE(run(Context::NomenclatureEditor, notFound, QStringLiteral("1"), Origin::Typed),
                 QStringLiteral("Не е намерен артикул с този код"));
        // MainWindow uses the text without "!" even for a port code.
        QCOMPARE(run(Context::MainWindow, notFound, QStringLiteral("1"), Origin::Port),
                 QStringLiteral("Не е намерен артикул с този код"));

        QString filled;
        const auto fill = scan::fillCode([&](const QString& c) { filled = c; });
        // A 13-character port code is handed to fillCode's callback, and no message is raised.
        QCOMPARE(run(Context::ModelWindow, fill, QStringLiteral("3800123456789"), Origin::Port), QString());
        QCOMPARE(filled, QStringLiteral("3800123456789"));
        // For a 14-character code the message text is the same for both origins, but a typed code
        // gets the Error icon and a port code the Warning icon. In neither case is the callback
        // called.
        QCOMPARE(run(Context::ModelWindow, fill, fourteen, Origin::Typed),
                 QStringLiteral("Кодът може да е с максимална дължина 13 символа!"));
        QCOMPARE(answers.last().icon, Icon::Error);
        QCOMPARE(run(Context::ModelWindow, fill, fourteen, Origin::Port),
                 QStringLiteral("Кодът може да е с максимална дължина 13 символа!"));
        QCOMPARE(answers.last().icon, Icon::Warning);
        QCOMPARE(filled, QStringLiteral("3800123456789"));
        // When the second predicate returns false, the code is neither filled in nor reported, and
        // the window is still cleared.
        const auto locked = scan::fillCode([&](const QString& c) { filled = c; }, [] { return false; });
        QCOMPARE(run(Context::NewModelWindow, locked, QStringLiteral("42"), Origin::Port), QString());
        QCOMPARE(filled, QStringLiteral("3800123456789"));
        QCOMPARE(window.text(), QString());

        // A failed revision lookup of a short code gives this context's own message. A
        // 14-character code gives the not-found text with "!" instead.
        const auto revision = scan::findRevisionLine([](const QString&) { return false; }, {});
        QCOMPARE(run(Context::PriceRevision, revision, QStringLiteral("5"), Origin::Port),
                 QStringLiteral("Този код не е намерен"));
        QCOMPARE(run(Context::PriceRevision, revision, fourteen, Origin::Port),
                 QStringLiteral("Не е намерен артикул с този код!"));

        // Delivery: an unknown code offers a new model with it; Yes creates it.
        QString created;
        // The four members are: a predicate that knows only "777", an action for a known code, a
        // creator for an unknown one, and an empty last member.
        bool added = false;
        const auto delivery = scan::delivery({[](const QString& c) { return c == QLatin1String("777"); },
                                              [&] { added = true; },
                                              [&](const QString& c) { created = c; },
                                              {}});
        // The responder answers the next question with Yes. The unknown "555" is then passed to
        // the creator, the window is cleared, and the known-code action stays uncalled.
        answers.pushButton(Button::Yes);
        QCOMPARE(run(Context::Delivery, delivery, QStringLiteral("555"), Origin::Port),
                 QStringLiteral(
                     "Не е намерен артикул с такъв код!\rЖелаете ли да въведете нов артикул с този код?"));
        QCOMPARE(answers.last().title, QStringLiteral("Съобщение"));
        QCOMPARE(created, QStringLiteral("555"));
        QCOMPARE(window.text(), QString());
        QVERIFY(!added);
        // The known code "777" runs the known-code action without any message.
        QCOMPARE(run(Context::Delivery, delivery, QStringLiteral("777"), Origin::Port), QString());
        QVERIFY(added);

        // Sales basket with its serial list shown: a serial it does not list.
        const auto basket = scan::stockWindow(
            {[] { return true; }, [] { return true; }, {}, {}, [](const QString&) { return false; }});
        // The first two predicates return true and the last lookup fails, so a typed code is
        // reported as an unknown serial number with the Error icon.
        QCOMPARE(run(Context::SalesBasket, basket, QStringLiteral("SN-1"), Origin::Typed),
                 QStringLiteral("Не е намерен такъв сериен номер"));
        QCOMPARE(answers.last().icon, Icon::Error);

        // With no line entered: an unknown code is an error, one too long for a goods code a
        // warning; either way the stock grid takes the focus again.
        int focused = 0;
        // With no line panel shown and no stock row found, the code is reported as not found, and
        // focusStock is called after every failure.
        const auto stock = scan::stockWindow({.linePanelShown = [] { return false; },
                                              .findStockRow = [](const QString&) { return false; },
                                              .focusStock = [&] { ++focused; }});
        // "42" gets the Error icon and the 14-character code the Warning icon, and each of them
        // calls focusStock once, which is why focused ends at two.
        for (const auto& [code, icon] :
             {std::pair{QStringLiteral("42"), Icon::Error}, std::pair{fourteen, Icon::Warning}}) {
            QCOMPARE(run(Context::SalesBasket, stock, code, Origin::Port),
                     QStringLiteral("Не е намерен артикул с този код"));
            QCOMPARE(answers.last().icon, icon);
        }
        QCOMPARE(focused, 2);
    }

    // Typed input into the goods-code window accepts only some characters. The buttons either
    // dispatch the text with Typed origin or drop it, and the window moves under an active modal
    // dialog.
    void typedInput() {
        GoodsCodeWindow window(&dispatch);
        QStringList handled;
        dispatch.add(
            Context::MainWindow, nullptr, [] { return true; },
            [&](scan::Event& e) {
                handled << (e.origin == Origin::Typed ? QStringLiteral("typed:") : QStringLiteral("port:")) +
                               e.code;
                e.clearAndClose();
            });
        window.show();
        // The space and the '+' are refused, so only "ab-12" gets into the field.
        QTest::keyClicks(window.field(), QStringLiteral("ab-12 +"));
        // A key event that carries the Cyrillic letter as its text is refused too, while the "z"
        // after it is accepted.
        QKeyEvent cyrillic(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("Ж"));
        QApplication::sendEvent(window.field(), &cyrillic);
        QTest::keyClicks(window.field(), QStringLiteral("z"));
        QCOMPARE(window.text(), QStringLiteral("ab-12z"));
        // Backspace removes the "z" again, so that btnYes dispatches "ab-12".
        QTest::keyClick(window.field(), Qt::Key_Backspace);
        // btnYes dispatches the field's text with Typed origin. Because the handler clears and
        // closes the window, the window is hidden afterwards.
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("btnYes")), Qt::LeftButton);
        QCOMPARE(handled, QStringList{QStringLiteral("typed:ab-12")});
        QVERIFY(!window.isVisible());

        // receive takes text as if the port had read it. The text has no CR LF, so the window only
        // shows with "77" buffered.
        window.receive(QStringLiteral("77"));
        QVERIFY(window.isVisible());
        // btnCancel empties the buffer and hides the window without dispatching anything, so
        // handled keeps its single entry.
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
        QCOMPARE(window.text(), QString());
        QVERIFY(!window.isVisible());
        QCOMPARE(handled.size(), 1);

        // Shown over a modal window, the goods-code window is not blocked by it.
        QDialog modal;
        // The modal dialog is shown for real, and QTRY waits until Qt reports it as the active
        // modal widget before any input arrives.
        modal.setModal(true);
        modal.show();
        QTRY_COMPARE(QApplication::activeModalWidget(), &modal);
        window.receive(QStringLiteral("8"));
        QVERIFY(window.isVisible());
        // When it receives input while a modal dialog is active, the window becomes a child of
        // that dialog, so its input is not blocked.
        QCOMPARE(window.parentWidget(), &modal); // a child of the modal window takes input
        modal.hide();
        // Once the modal dialog hides, the window is detached from it again.
        QVERIFY(window.parentWidget() == nullptr);
    }

    // After an over-long read its rest is dropped up to its CR LF; once the window has been
    // cleared nothing more is dropped and the next code is delivered whole.
    void clearEndsTheDropOfAnOverlongRead() {
        // The handler takes every code, including over-long ones, and clears and closes the window
        // after each.
        GoodsCodeWindow window(&dispatch);
        QStringList handled;
        dispatch.add(
            Context::MainWindow, nullptr, [] { return true; },
            [&](scan::Event& e) {
                handled << e.code;
                e.clearAndClose();
            });
        // overlong is one character past kMaxSerialNumber. Appending "777" without CR LF makes the
        // read too long.
        const QString overlong(scan::kMaxSerialNumber + 1, QLatin1Char('7'));

        // The first kMaxSerialNumber + 1 characters are dispatched at once as overlong, and the
        // trailing "777" is dropped.
        window.receive(overlong + QStringLiteral("777"));
        QTRY_COMPARE(handled, QStringList{overlong});
        // The drop goes on into the next read: "rest" is discarded up to its CR LF, and only "111"
        // arrives as a code.
        window.receive(QStringLiteral("rest\r\n111\r\n"));
        QTRY_COMPARE(handled, (QStringList{overlong, QStringLiteral("111")}));

        handled.clear();
        window.receive(overlong + QStringLiteral("777"));
        QTRY_COMPARE(handled, QStringList{overlong});
        // clear() ends the drop, so "222\r\n" is delivered whole, and is not taken as the rest of
        // the dropped read.
        window.clear();
        window.receive(QStringLiteral("222\r\n"));
        QTRY_COMPARE(handled, (QStringList{overlong, QStringLiteral("222")}));
        QCOMPARE(window.text(), QString());
    }

    // Keys that follow each other within 50 ms and end in Enter, at least four of them, are a
    // code from a scanner on USB: it goes to the dispatch as a port code and the widget never
    // sees its Enter. Slower or shorter typing stays the widget's.
    void typedFastIsACode_data() {
        // The data columns are the keys typed, the delay between keys, the delay before Return,
        // and whether the run should count as a code.
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("keyDelay");
        QTest::addColumn<int>("enterDelay");
        QTest::addColumn<bool>("code");
        QTest::newRow("a scanner") << "4006381333931" << 0 << 0 << true;
        QTest::newRow("four characters") << "A-12" << 0 << 0 << true;
        QTest::newRow("three characters") << "123" << 0 << 0 << false;
        // With 80 ms between keys the gaps are too long, and with a 120 ms pause before Return the
        // run ends before its Enter. In both rows the typing stays the widget's.
        QTest::newRow("typed by hand") << "40063" << 80 << 0 << false;
        QTest::newRow("Enter after a pause") << "4006381333931" << 0 << 120 << false;
    }
    // The box already holds text with its cursor at the end, so the test can check that only the
    // code's own characters are taken back out of it.
    void typedFastIsACode() {
        QFETCH(QString, keys);
        QFETCH(int, keyDelay);
        QFETCH(int, enterDelay);
        QFETCH(bool, code);
        QStringList handled;
        dispatch.add(
            Context::MainWindow, nullptr, [] { return true; },
            [&](scan::Event& e) {
                handled << (e.origin == Origin::Port ? QStringLiteral("port:") : QStringLiteral("typed:")) +
                               e.code;
            });
        QLineEdit box;
        box.setText(QStringLiteral("марка"));
        box.show();
        box.setFocus();
        box.end(false);
        // The reader watches the box's keys and sends any run that it judges to be a code to the
        // shared dispatch.
        scan::TypedCodeReader reader(nullptr, &dispatch);
        reader.watch(&box);
        QSignalSpy enter(&box, &QLineEdit::returnPressed);
        QTest::qWait(scan::TypedCodeReader::kMaxGapMs + 10); // no run going on from before
        // The keys go to the box with keyDelay milliseconds between them, and Return follows after
        // enterDelay.
        QTest::keyClicks(&box, keys, Qt::NoModifier, keyDelay);
        QTest::keyClick(&box, Qt::Key_Return, Qt::NoModifier, enterDelay);
        // A code reaches the dispatch with Port origin, returnPressed never fires, and the box is
        // back to "марка". Otherwise nothing is dispatched, Enter reaches the box, and the keys
        // remain in its text.
        if (code) {
            QCOMPARE(handled, QStringList{QStringLiteral("port:") + keys});
            QCOMPARE(enter.count(), 0);
            QCOMPARE(box.text(), QStringLiteral("марка")); // the code's characters are taken back
        } else {
            QCOMPARE(handled, QStringList());
            QCOMPARE(enter.count(), 1);
            QCOMPARE(box.text(), QStringLiteral("марка") + keys);
        }
    }

    // A run begun in a list whose typing goes on in a find box gives the box its text back;
    // a key that is no character (an arrow) ends the run.
    void typedCodeFromAList() {
        QStringList handled;
        dispatch.add(
            Context::MainWindow, nullptr, [] { return true; }, [&](scan::Event& e) { handled << e.code; });
        QWidget list;
        list.setFocusPolicy(Qt::StrongFocus);
        QLineEdit box;
        box.setText(QStringLiteral("sony"));
        // The list hands its characters to the box, as a grid's find box takes them.
        struct Forward : QObject {
            // This is the box that receives the characters typed into the list.
            QLineEdit* box;
            // Only key presses whose text begins with a printable character are moved into the box
            // and consumed. Every other event, arrows and Enter included, passes on to the list.
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() != QEvent::KeyPress) return false;
                const QString t = static_cast<QKeyEvent*>(e)->text();
                if (t.isEmpty() || !t.at(0).isPrint()) return false;
                box->insert(t);
                return true;
            }
        } forward;
        forward.box = &box;
        list.installEventFilter(&forward);
        scan::TypedCodeReader reader(nullptr, &dispatch);
        // The list is watched with the box as the place its characters end up, and the box is also
        // watched on its own, so one run can continue from one widget into the other.
        reader.watch(&list, &box);
        reader.watch(&box);
        // "12" typed into the list lands in the box, and "345" typed into the box itself continues
        // the same run.
        QTest::keyClicks(&list, "12");
        QTest::keyClicks(&box, "345");
        QCOMPARE(box.text(), QStringLiteral("sony12345"));
        // Enter on the list ends the five-key run. "12345" is dispatched, and the box gets back
        // the "sony" it held before the run began.
        QTest::keyClick(&list, Qt::Key_Enter);
        QCOMPARE(handled, QStringList{QStringLiteral("12345")});
        QCOMPARE(box.text(), QStringLiteral("sony"));

        // The Down arrow ends the run of "678", so "9" followed by Return is a run of only one key
        // and is not dispatched.
        QTest::keyClicks(&list, "678");
        QTest::keyClick(&list, Qt::Key_Down);
        QTest::keyClicks(&list, "9");
        QTest::keyClick(&list, Qt::Key_Return);
        QCOMPARE(handled.size(), 1);
    }

    // Setup changes to the stored settings only on OK. The page opens its port while shown, shows
    // scanned codes in its test text, and closes the port when hidden.
    void testPage() {
        PtyPair pty;
        ScannerTestPage page;
        // init cleared the store, so the ComPort group found here must have been written by the
        // page itself.
        QVERIFY(core::Settings().raw().childGroups().contains(QStringLiteral("ComPort")));
        const PortSettings before = PortSettings::load(core::Settings().raw());
        // "Настройка на четеца": the port typed and cancelled stores nothing; "OK" stores it.
        kit::ScriptedDialogs dialogs;
        auto* setup = page.findChild<QPushButton*>(QStringLiteral("btnSetup"));
        // The first pass cancels the dialog and the second accepts it, both with the pty path
        // entered.
        for (const bool ok : {false, true}) {
            // once intercepts the next ScannerSetupDialog. The dialog has to open with the stored
            // settings before the handler changes them and closes it.
            dialogs.once<ScannerSetupDialog>([&](ScannerSetupDialog& d) {
                QCOMPARE(d.settings(), before);
                d.setSettings(settingsFor(pty.reader));
                ok ? d.accept() : d.reject();
            });
            setup->click();
            // The stored port changes only after OK. After the cancelled pass it is still the one
            // loaded before.
            QCOMPARE(PortSettings::load(core::Settings().raw()).port, ok ? pty.reader : before.port);
        }
        // Each click opened one dialog, and the dialogs are recorded by their object name.
        QCOMPARE(dialogs.seen(), QStringList({"dlgPortSetup", "dlgPortSetup"}));
        page.show();
        // Showing the page opens its port. The second dialog pass stored the pty path, so the page
        // reads from the pty.
        QVERIFY(page.port()->isOpen());
        pty.send("4006381333931\r\n");
        // The scanned code appears in the page's test text without its CR, ended by a single
        // newline.
        QTRY_COMPARE(page.testText(), QStringLiteral("4006381333931\n"));
        // Applying new setup settings empties the test text.
        page.applySetup(settingsFor(pty.reader));
        QCOMPARE(page.testText(), QString());
        // Hiding the page closes its port.
        page.hide();
        QVERIFY(!page.port()->isOpen());
    }

private:
    // This is the single dispatch that every window, reader and registration in these tests works
    // against. init empties it before each test.
    scan::Dispatch dispatch;
};

VELORA_TEST_MAIN(TestScanner)
#include "tst_scanner.moc"
