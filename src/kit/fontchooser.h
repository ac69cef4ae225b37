#pragma once
#include <QFont>
#include <functional>
#include <optional>

class QWidget;

namespace kit {

// The font dialog. Tests set a chooser that answers instead of a person.
class FontChooser {
public:
    using Fn = std::function<std::optional<QFont>(QWidget* parent, const QFont& initial)>;
    static std::optional<QFont> choose(QWidget* parent, const QFont& initial);
    static void setChooser(Fn fn);
};

} // namespace kit
