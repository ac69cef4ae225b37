#pragma once
#include <QList>
#include <QRectF>
#include <QString>
#include <optional>

class QPainter;

namespace kit {

// Code 128 symbols from libzint, as vector bars.
class Code128 {
public:
    // The bars of one symbol, the check character and the start and stop patterns included,
    // with a quiet zone of ten modules on each side. Coordinates are in modules: the symbol
    // is `width` modules wide and 1 high.
    struct Symbol {
        QList<QRectF> bars;
        double width = 0;
    };

    // True when the text can be printed as a barcode that reads back as the same text:
    // not empty, printable ASCII only (32..126).
    static bool canCarry(const QString& text);
    // nullopt when the text cannot be carried or the generator refuses it.
    static std::optional<Symbol> encode(const QString& text);
    // Paints the bars black, scaled to fill `target` (device coordinates), without text.
    static void paint(QPainter& painter, const Symbol& symbol, const QRectF& target);
};

} // namespace kit
