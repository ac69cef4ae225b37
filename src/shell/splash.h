#pragma once
#include <QWidget>

class QLabel;
class QProgressBar;

namespace shell {

// The splash window shown while the application starts: a shaped window with the edition
// label and a bar that advances per table opened and window created.
class SplashWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSteps = 74;
    explicit SplashWindow(QWidget* parent = nullptr);
    QProgressBar* bar() const { return bar_; }

public Q_SLOTS:
    void advance();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QProgressBar* bar_;
};

} // namespace shell
