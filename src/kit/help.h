#pragma once
#include <QString>
#include <functional>

class QWidget;

namespace kit {

// The help window: short HTML pages in the program's "help" folder (core::paths::resourceDir),
// one per topic ("Password.html"); a topic without a page opens the contents ("index.html").
class Help {
public:
    static void open(const QString& topic, QWidget* parent = nullptr);
    static QString pageFor(const QString& topic); // the file shown for a topic
    static QString lastTopic();                   // for tests
    // F1 anywhere in the window opens its topic (a function: the topic of the moment).
    static void bindF1(QWidget* window, const QString& topic);
    static void bindF1(QWidget* window, std::function<QString()> topic);
};

} // namespace kit
