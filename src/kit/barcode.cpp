/*
 * Turns printable-ASCII text into Code 128 bars through libzint's vector output and paints them
 * into a rectangle. canCarry gates encode. encode builds a zint symbol and renders it as vectors.
 * It then measures the span of the dark bars to find the size of one module and rescales every
 * bar: x into modules, y into a fraction of the symbol height. paint maps those units onto the
 * target, x by the target width over the symbol width and y by the target height.
 */
#include "kit/barcode.h"

#include <QPainter>
#include <zint.h>

#include <algorithm>
#include <memory>

namespace kit {

bool Code128::canCarry(const QString& text) {
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (c.unicode() < 32 || c.unicode() > 126) return false;
    return true;
}

std::optional<Code128::Symbol> Code128::encode(const QString& text) {
    if (!canCarry(text)) return std::nullopt;
    // The deleter frees the zint symbol on every early return as well as on success.
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> sym(ZBarcode_Create(), ZBarcode_Delete);
    if (!sym) return std::nullopt;
    sym->symbology = BARCODE_CODE128;
    sym->show_hrt = 0;
    sym->output_options |= BARCODE_QUIET_ZONES;
    // The conversion loses nothing, because canCarry has already limited the text to codes
    // 32..126.
    const QByteArray data = text.toLatin1();
    if (ZBarcode_Encode(sym.get(), reinterpret_cast<const unsigned char*>(data.constData()),
                        int(data.size())) >= ZINT_ERROR)
        return std::nullopt;
    if (ZBarcode_Buffer_Vector(sym.get(), 0) >= ZINT_ERROR || !sym->vector || sym->vector->width <= 0 ||
        sym->vector->height <= 0)
        return std::nullopt;
    // The vector is in the generator's own units. A Code 128 symbol begins and ends with a bar,
    // so the bars span exactly the symbol's modules; that gives the unit of one module.
    const zint_vector* v = sym->vector;
    double minX = 0, maxX = 0;
    bool any = false;
    for (const zint_vector_rect* r = v->rectangles; r; r = r->next) {
        if (r->colour > 0 && r->colour != 7) continue; // only foreground (black) bars
        minX = any ? std::min<double>(minX, r->x) : r->x;
        maxX = any ? std::max<double>(maxX, r->x + r->width) : r->x + r->width;
        any = true;
    }
    if (!any || sym->width <= 0 || maxX <= minX) return std::nullopt;
    // Units per module: bars spanning x 20..130 in a 55-module symbol give 110 / 55 = 2, so a
    // vector 150 wide becomes a width of 75 modules.
    const double unit = (maxX - minX) / sym->width;
    Symbol s;
    s.width = v->width / unit;
    for (const zint_vector_rect* r = v->rectangles; r; r = r->next) {
        if (r->colour > 0 && r->colour != 7) continue;
        // Dividing by the vector height puts y and the bar height in 0..1, which paint later
        // multiplies by the target height.
        s.bars << QRectF(r->x / unit, r->y / v->height, r->width / unit, r->height / v->height);
    }
    if (s.bars.isEmpty()) return std::nullopt;
    return s;
}

void Code128::paint(QPainter& painter, const Symbol& symbol, const QRectF& target) {
    // An empty symbol or target draws nothing, which also keeps the division below from using a
    // zero width.
    if (symbol.width <= 0 || target.width() <= 0 || target.height() <= 0) return;
    const double sx = target.width() / symbol.width;
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const QRectF& b : symbol.bars)
        painter.drawRect(QRectF(target.left() + b.left() * sx, target.top() + b.top() * target.height(),
                                b.width() * sx, b.height() * target.height()));
    painter.restore();
}

} // namespace kit
