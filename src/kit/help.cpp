/*
 * Shows the program's help pages in one shared browser window and binds F1 on a window to a topic.
 * pageFor turns a topic into a page file in the help folder. open remembers the topic, builds or
 * reuses the window and loads that page. Each binding installs a key filter that calls open with
 * whatever topic its function returns at the moment of the key press.
 */
#include "kit/help.h"

#include "core/paths.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QUrl>

namespace kit {

namespace {
QString& lastTopicRef() {
    static QString topic;
    return topic;
}

QString helpDir() {
    return core::paths::resourceDir(QStringLiteral("help"));
}
} // namespace

QString Help::pageFor(const QString& topic) {
    const QDir dir(helpDir());
    // Topic names are our own words; anything that could leave the folder opens the contents.
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_\\-]+$"));
    if (safe.match(topic).hasMatch()) {
        const QString page = dir.filePath(topic + QStringLiteral(".html"));
        if (QFileInfo::exists(page)) return page;
    }
    return dir.filePath(QStringLiteral("index.html"));
}

QString Help::lastTopic() {
    return lastTopicRef();
}

void Help::open(const QString& topic, QWidget* parent) {
    lastTopicRef() = topic;
    // QPointer turns null once WA_DeleteOnClose deletes the closed window, so the next call builds
    // a fresh one; until then every call reuses it.
    static QPointer<QTextBrowser> window;
    if (!window) {
        // No parent: the window is top-level and outlives the widget it was opened from.
        window = new QTextBrowser(nullptr);
        window->setObjectName(QStringLiteral("helpWindow"));
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setOpenLinks(true);
        window->setSearchPaths({helpDir()});
        window->resize(640, 480);
        window->setWindowTitle(QStringLiteral("Помощ"));
    }
    window->setSource(QUrl::fromLocalFile(pageFor(topic)));
    if (parent) window->move(parent->geometry().center() - window->rect().center());
    window->show();
    window->raise();
}

void Help::bindF1(QWidget* window, const QString& topic) {
    bindF1(window, [topic] { return topic; });
}

namespace {
// F1 pressed anywhere in the window reaches the window unless a field takes it for itself.
class HelpKey : public QObject {
public:
    // Parented to the window, so the filter is destroyed together with it.
    HelpKey(QWidget* window, std::function<QString()> topic)
        : QObject(window), window_(window), topic_(std::move(topic)) {
        setObjectName(QStringLiteral("keyHelp"));
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == window_ && e->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(e)->key() == Qt::Key_F1 &&
            static_cast<QKeyEvent*>(e)->modifiers() == Qt::NoModifier) {
            Help::open(topic_(), window_);
            // Consumes the key so the window does not handle it too; only plain F1 counts, and
            // Shift+F1 or Ctrl+F1 pass on.
            return true;
        }
        return false;
    }

private:
    QWidget* window_;
    std::function<QString()> topic_;
};
} // namespace

void Help::bindF1(QWidget* window, std::function<QString()> topic) {
    new HelpKey(window, std::move(topic));
}

} // namespace kit
