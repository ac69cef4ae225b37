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

QString GoodsCodeWindow::text() const { return edCode_->text(); }

void GoodsCodeWindow::clear() {
    edCode_->clear();
    pendingCr_ = false;
}

void GoodsCodeWindow::cancel() {
    clear();
    close();
}

void GoodsCodeWindow::confirm() { dispatchCode(edCode_->text(), scan::Origin::Typed); }

void GoodsCodeWindow::receive(const QString& chars) {
    if (dispatching_) {
        // A message box of the code being handled runs its own loop: keep what arrives
        // meanwhile and take it up afterwards, in order.
        queued_ += chars;
        return;
    }
    popUp();
    for (qsizetype i = 0; i < chars.size(); ++i) {
        const QChar c = chars.at(i);
        if (c == QLatin1Char('\r')) {
            pendingCr_ = true;
            continue;
        }
        if (c == QLatin1Char('\n') && pendingCr_) {
            pendingCr_ = false;
            dispatchCode(edCode_->text(), scan::Origin::Port);
            // Characters after CR LF in the same read start the next code.
            const QString rest = chars.mid(i + 1);
            if (!rest.isEmpty()) receive(rest);
            return;
        }
        if (pendingCr_) pendingCr_ = false; // a lone CR is no part of a code
        edCode_->setText(edCode_->text() + c);
    }
}

void GoodsCodeWindow::dispatchCode(const QString& code, scan::Origin origin) {
    dispatching_ = true;
    dispatch_->dispatch(code, origin, this);
    dispatching_ = false;
    if (!queued_.isEmpty()) {
        const QString more = queued_;
        queued_.clear();
        receive(more);
    }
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
