#pragma once
#include "kit/scanner/scandispatch.h"

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace kit {

class ScannerPort;

// The goods-code window "Код на стока": collects the characters a scanner sends, lets the
// user type or correct a code, and hands a complete code to the dispatch. Not modal; the
// application creates one and every port feeds it (attach()).
//
// A code is complete when CR LF has arrived; the two characters end the code and are not
// part of it. Characters before them, from as many reads as it takes, make the code. Codes
// are handled whole and in the order they arrived, also when characters come in while a
// code is being handled. More than 25 characters without CR LF are no code: they are
// dispatched at once as the over-long input they are (the window shows its refusal) and the
// rest of that read is dropped.
//
// Wiring in the main window (created once at start-up):
//     port_.loadSettings();            // the group "ComPort"
//     codeWindow_ = new kit::GoodsCodeWindow(nullptr, this);
//     codeWindow_->attach(&port_);
//     port_.open();                    // at the end of the show step; a failure is ignored
// and around a command that closes the port (see kit::PortPause):
//     { kit::PortPause pause(&port_); dlg.exec(); }
// The sales basket and the scrapping window attach their own ScannerPort to the same window.
class GoodsCodeWindow : public QWidget {
    Q_OBJECT
public:
    explicit GoodsCodeWindow(scan::Dispatch* dispatch = nullptr, QWidget* parent = nullptr);

    // Feeds this window from a port.
    void attach(ScannerPort* port);

    // Characters received from a port: the window is shown; once the event loop runs they
    // are appended to the field and each complete code is dispatched.
    void receive(const QString& chars);
    // "Да": dispatches the field's text as a typed code.
    void confirm();
    // "Отказ": clears the field and closes.
    void cancel();
    // Empties the field; the rest of an over-long read is no longer waited for, so the next
    // characters start a new code.
    void clear();

    QString text() const;
    QLineEdit* field() const { return edCode_; }

protected:
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void popUp();
    void dispatchCode(const QString& code, scan::Origin origin);
    // Works through the characters received so far: fills the field, dispatches each code
    // completed by CR LF and refuses a read longer than any code.
    void takePending();
    void adoptModalOwner();

    scan::Dispatch* dispatch_;
    QLineEdit* edCode_;
    QPushButton* btnYes_;
    QPushButton* btnCancel_;
    bool pendingCr_ = false;
    bool dispatching_ = false;
    bool takeScheduled_ = false;
    bool discarding_ = false; // the rest of a read that was too long is dropped up to its CR LF
    QString pending_;         // received characters not yet worked through, in arrival order
    QPointer<QWidget> homeParent_;
    QPointer<QWidget> modalOwner_;
};

} // namespace kit
