#pragma once
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

class QLineEdit;
class QWidget;

namespace kit::scan {

class Dispatch;

// Scanners on USB type a code as keys and end it with Enter. This reader watches the key
// presses of the widgets given to watch(): printable characters that follow each other
// within kMaxGapMs and end in Enter, at least kMinLength of them, are a code. The Enter is
// taken (the widget never sees it, so no line opens for its current row) and the code goes
// to the dispatch as a code from a scanner port, the way a port code goes. Slower typing and
// shorter runs are left to the widgets.
//
//   auto* codes = new kit::scan::TypedCodeReader(this);
//   codes->watch(grid->view(), findBox); // the list's typing goes on in the find box
//   codes->watch(findBox);
// A line edit that a code was typed into gets back the text it had before the code.
class TypedCodeReader : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxGapMs = 50;
    static constexpr int kMinLength = 4;

    explicit TypedCodeReader(QObject* parent, Dispatch* dispatch = nullptr);

    // `typesInto`: the line edit that the widget's typed characters end up in (a line edit
    // itself when not given).
    void watch(QWidget* widget, QLineEdit* typesInto = nullptr);

Q_SIGNALS:
    // A code was read; emitted before it is dispatched.
    void codeRead(const QString& code);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reset();

    Dispatch* dispatch_;
    QString chars_;
    QElapsedTimer last_; // since the last character of the run
    // A line edit the run was typed into, with its text before the run.
    QPointer<QLineEdit> editor_;
    QString editorText_;
    QHash<QObject*, QPointer<QLineEdit>> typesInto_;
};

} // namespace kit::scan
