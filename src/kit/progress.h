#pragma once
#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;

namespace kit {

// The progress window: a title-less box that stays on top, centred over its owner, with
// "Зареждане на данни, моля изчакайте" and a bar whose position shows as a number.
// A window with a long loop calls start() with its count, step() per item and finish().
class TfrmBar : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBar(QWidget* parent = nullptr);
    // The one created at start-up and shared by every window.
    static TfrmBar& instance();

    void start(int count, QWidget* owner = nullptr);
    // The same with a text of the window's own in place of the usual one (for this run only).
    void start(int count, QWidget* owner, const QString& text);
    void step(int by = 1);
    void finish();
    QProgressBar* bar() const { return bar_; }
    QString label() const;

private:
    void begin(int count, QWidget* owner);
    QLabel* label_;
    QProgressBar* bar_;
};

// The wait message: one bold line in a title-less box that stays on top. The window
// that shows it closes it when its loading is done.
class TfmMess : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kDefaultText = "Зареждане на наличностите, моля изчакайте ....";
    explicit TfmMess(QWidget* parent = nullptr);
    static TfmMess& instance();

    void setText(const QString& text);
    QString text() const;
    // Shows the message centred over the owner and paints it at once.
    void showOver(QWidget* owner = nullptr);

private:
    QLabel* label_;
};

} // namespace kit
