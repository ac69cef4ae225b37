#include "kit/progress.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace kit {

namespace {

const QString kLoading = QStringLiteral("Зареждане на данни, моля изчакайте");

constexpr Qt::WindowFlags kBoxFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;

void centreOver(QWidget* box, QWidget* owner) {
    box->adjustSize();
    QRect area;
    if (owner && owner->isVisible()) {
        area = owner->frameGeometry();
    } else if (QScreen* s = QGuiApplication::primaryScreen()) {
        area = s->availableGeometry();
    }
    if (area.isValid()) box->move(area.center() - box->rect().center());
}

// The boxed frame both windows draw in; returns the layout to fill with a label.
QVBoxLayout* boxedContent(QDialog* box, const QString& text, QLabel*& label) {
    auto* frame = new QFrame(box);
    frame->setFrameShape(QFrame::Box);
    auto* outer = new QVBoxLayout(box);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    auto* layout = new QVBoxLayout(frame);
    label = new QLabel(text, frame);
    label->setObjectName(QStringLiteral("Label1"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return layout;
}

// Shows a window just opened without letting the user act meanwhile. Codes from the scanner
// port (socket notifiers) wait in the port until the work is done.
void paintNow() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
}

// Paints a new position at once without dispatching a single event: a step is reported from
// inside a posting, where no timer, port or dialog may run.
void repaintNow(QWidget* w) {
    if (w->isVisible()) w->repaint();
}

} // namespace

TfrmBar::TfrmBar(QWidget* parent) : QDialog(parent, kBoxFlags) {
    setObjectName(QStringLiteral("TfrmBar"));
    setWindowTitle(kLoading);
    QVBoxLayout* layout = boxedContent(this, kLoading, label_);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("ProgressBar1"));
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->setFormat(QStringLiteral("%v"));
    bar_->setTextVisible(true);
    bar_->setMinimumWidth(320);
    layout->addWidget(bar_);
}

TfrmBar& TfrmBar::instance() {
    static QPointer<TfrmBar> shared;
    if (!shared) shared = new TfrmBar();
    return *shared;
}

QString TfrmBar::label() const {
    return label_->text();
}

void TfrmBar::start(int count, QWidget* owner, const QString& caption) {
    const QString text = caption.isEmpty() ? kLoading : caption;
    label_->setText(text);
    setWindowTitle(text);
    bar_->setRange(0, qMax(count, 1));
    bar_->setValue(0);
    centreOver(this, owner);
    show();
    raise();
    paintNow();
}

void TfrmBar::step(int by) {
    bar_->setValue(qMin(bar_->value() + by, bar_->maximum()));
    repaintNow(bar_);
}

void TfrmBar::setPosition(int done) {
    bar_->setValue(qBound(0, done, bar_->maximum()));
    repaintNow(bar_);
}

void TfrmBar::finish() {
    hide();
}

TfmMess::TfmMess(QWidget* parent) : QDialog(parent, kBoxFlags) {
    setObjectName(QStringLiteral("TfmMess"));
    QVBoxLayout* layout = boxedContent(this, QString::fromUtf8(kDefaultText), label_);
    QFont f = label_->font();
    f.setBold(true);
    label_->setFont(f);
    layout->setContentsMargins(24, 16, 24, 16);
}

TfmMess& TfmMess::instance() {
    static QPointer<TfmMess> shared;
    if (!shared) shared = new TfmMess();
    return *shared;
}

void TfmMess::setText(const QString& text) {
    label_->setText(text);
}

QString TfmMess::text() const {
    return label_->text();
}

void TfmMess::showOver(QWidget* owner) {
    centreOver(this, owner);
    show();
    raise();
    paintNow();
}

} // namespace kit
