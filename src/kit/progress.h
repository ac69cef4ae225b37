#pragma once
#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;

namespace kit {

// The progress window: a title-less box that stays on top, centred over its owner, with
// "Зареждане на данни, моля изчакайте" and a bar whose position shows as a number.
// A window with a long loop calls start() with its count (before a posting begins: it shows
// the window), step() per item and finish(). step() and setPosition() only repaint the bar:
// they dispatch no event, so a posting may report its progress.
class TfrmBar : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBar(QWidget* parent = nullptr);
    // The one created at start-up and shared by every window.
    static TfrmBar& instance();

    // `caption` replaces the loading text for this run (empty: the loading text).
    void start(int count, QWidget* owner = nullptr, const QString& caption = {});
    void step(int by = 1);
    // The number of items done so far.
    void setPosition(int done);
    void finish();
    QProgressBar* bar() const { return bar_; }
    QString label() const;

private:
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
