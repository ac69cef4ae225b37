/*
 * Builds and draws the startup splash: a fixed 460×240 frameless window whose rounded gradient is
 * painted in paintEvent and clipped to the same rounded shape by a window mask in resizeEvent,
 * both using kRadius. The constructor lays out three centred labels above a progress bar ranged
 * 0..kSteps. Each advance() call moves the bar one step and lets pending non-input events, such as
 * the repaint, run before startup work goes on.
 */
#include "shell/splash.h"

#include "core/paths.h"
#include "shell/mainwindow.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace shell {

namespace {
constexpr int kRadius = 28;
}

SplashWindow::SplashWindow(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmSplash"));
    setWindowTitle(QStringLiteral("Магазин"));
    setFixedSize(460, 240);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(36, 28, 36, 28);
    auto* title = new QLabel(QStringLiteral("Магазин"), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 2.4);
    big.setBold(true);
    title->setFont(big);
    auto* edition = new QLabel(QString::fromLatin1(kEdition), this);
    edition->setObjectName(QStringLiteral("lblEdition"));
    QFont ed = edition->font();
    ed.setPointSizeF(ed.pointSizeF() * 1.6);
    ed.setItalic(true);
    edition->setFont(ed);
    // The version label takes the common white, transparent style from the loop below, so the
    // painted gradient shows through all three labels.
    auto* version = new QLabel(QStringLiteral("версия ") + core::paths::version(), this);
    for (QLabel* l : {title, edition, version}) {
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    }
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("pbLoad"));
    bar_->setRange(0, kSteps);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(14);
    layout->addWidget(title);
    layout->addWidget(edition);
    layout->addWidget(version);
    layout->addStretch();
    layout->addWidget(bar_);
    // With no primary screen the window keeps its default position.
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void SplashWindow::advance() {
    // Clamped to the maximum: with kSteps 74, a 75th call leaves the bar at 74.
    bar_->setValue(qMin(bar_->value() + 1, bar_->maximum()));
    // User input is held back so clicks during startup are not handled; a hidden splash skips the
    // event pass.
    if (isVisible()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void SplashWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, QColor(0x1f, 0x4e, 0x79));
    g.setColorAt(1, QColor(0x2e, 0x8b, 0x57));
    QPainterPath path;
    // The half-pixel inset keeps the antialiased edge of the rounded fill inside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    p.fillPath(path, g);
}

void SplashWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Platforms without window masks (offscreen) keep the rounded painting only.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    // The mask is rebuilt from the current rect on each resize so it always matches what
    // paintEvent fills.
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

} // namespace shell
