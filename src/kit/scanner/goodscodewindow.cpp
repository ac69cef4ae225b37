#include "kit/scanner/goodscodewindow.h"

#include "kit/scanner/scannerport.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QVBoxLayout>

namespace kit {

GoodsCodeWindow::GoodsCodeWindow(scan::Dispatch* dispatch, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint),
      dispatch_(dispatch ? dispatch : &scan::Dispatch::instance()), homeParent_(parent) {
    setObjectName(QStringLiteral("frmGoodsCode"));
    setWindowTitle(QStringLiteral("Код на стока"));

    edCode_ = new QLineEdit(this);
    edCode_->setObjectName(QStringLiteral("edCode"));
    // Typed input takes digits, Latin letters and '-' only; Backspace works as always.
    edCode_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Za-z\\-]*")), edCode_));
    btnYes_ = new QPushButton(QStringLiteral("Да"), this);
    btnYes_->setObjectName(QStringLiteral("btnYes"));
    btnYes_->setDefault(true);
    btnCancel_ = new QPushButton(QStringLiteral("Отказ"), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnYes_);
    buttons->addWidget(btnCancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edCode_);
    layout->addLayout(buttons);

    connect(btnYes_, &QPushButton::clicked, this, &GoodsCodeWindow::confirm);
    connect(edCode_, &QLineEdit::returnPressed, this, &GoodsCodeWindow::confirm);
    connect(btnCancel_, &QPushButton::clicked, this, &GoodsCodeWindow::cancel);
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, &GoodsCodeWindow::cancel);
}

void GoodsCodeWindow::attach(ScannerPort* port) {
    if (port) connect(port, &ScannerPort::received, this, &GoodsCodeWindow::receive);
}

QString GoodsCodeWindow::text() const {
    return edCode_->text();
}

void GoodsCodeWindow::clear() {
    edCode_->clear();
    pendingCr_ = false;
    // A cleared window starts afresh: what comes next is a new code, not the rest of an
    // over-long read.
    discarding_ = false;
}

void GoodsCodeWindow::cancel() {
    clear();
    close();
}

void GoodsCodeWindow::confirm() {
    dispatchCode(edCode_->text(), scan::Origin::Typed);
    takePending();
}

void GoodsCodeWindow::receive(const QString& chars) {
    pending_ += chars;
    popUp();
    // Worked through once the port's own signal has returned, so that the port keeps
    // reading while a code is being handled (a message box runs its own loop). What
    // arrives meanwhile waits behind the rest of the earlier reads, in order.
    if (dispatching_ || takeScheduled_) return;
    takeScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            takeScheduled_ = false;
            takePending();
        },
        Qt::QueuedConnection);
}

void GoodsCodeWindow::takePending() {
    while (!pending_.isEmpty() && !dispatching_) {
        popUp();
        QString text = edCode_->text();
        bool complete = false;
        bool overlong = false;
        qsizetype i = 0;
        for (; i < pending_.size(); ++i) {
            const QChar c = pending_.at(i);
            if (c == QLatin1Char('\r')) {
                pendingCr_ = true;
                continue;
            }
            if (c == QLatin1Char('\n') && pendingCr_) {
                pendingCr_ = false;
                complete = true;
                ++i;
                break;
            }
            pendingCr_ = false; // a lone CR is no part of a code
            if (discarding_) continue;
            text += c;
            if (text.size() > scan::kMaxSerialNumber) {
                overlong = true;
                ++i;
                break;
            }
        }
        pending_.remove(0, i);
        if (complete && discarding_) {
            // The end of a read that was too long: its rest is dropped, the next read starts fresh.
            discarding_ = false;
            clear();
            continue;
        }
        edCode_->setText(text);
        if (overlong) {
            // No code is this long: the read is refused at once (each window says so in its
            // own words) and the rest of it, up to its CR LF, is dropped unread.
            dispatchCode(text, scan::Origin::Port);
            clear();
            discarding_ = true;
            continue;
        }
        if (complete) dispatchCode(text, scan::Origin::Port);
    }
}

void GoodsCodeWindow::dispatchCode(const QString& code, scan::Origin origin) {
    dispatching_ = true;
    dispatch_->dispatch(code, origin, this);
    dispatching_ = false;
}

void GoodsCodeWindow::popUp() {
    adoptModalOwner();
    if (!isVisible()) show();
    raise();
    activateWindow();
    edCode_->setFocus();
    edCode_->selectAll();
}

// A modal window blocks input to every other window but its own children, so while one is
// open this window becomes its child; it returns to its own parent when that window hides.
void GoodsCodeWindow::adoptModalOwner() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == this || modal == parentWidget()) return;
    if (modalOwner_) modalOwner_->removeEventFilter(this);
    setParent(modal, windowFlags());
    modalOwner_ = modal;
    modal->installEventFilter(this);
}

bool GoodsCodeWindow::eventFilter(QObject* watched, QEvent* e) {
    if (watched == modalOwner_ && (e->type() == QEvent::Hide || e->type() == QEvent::Close)) {
        modalOwner_->removeEventFilter(this);
        modalOwner_.clear();
        hide();
        setParent(homeParent_, windowFlags());
    }
    return QWidget::eventFilter(watched, e);
}

void GoodsCodeWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    edCode_->setFocus();
    edCode_->selectAll();
}

void GoodsCodeWindow::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) {
        edCode_->setFocus();
        edCode_->selectAll();
    }
}

} // namespace kit
