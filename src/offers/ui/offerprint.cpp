/*
 * Builds the A4 report for one printed offer from an OfferPrint and the current print setup. The
 * local helpers derive fonts from the setup's size and measure text in millimetres. Every band
 * stacks its rows from those measured line heights. The title band holds the title, issuer, date,
 * addressee and introduction. Detail rows come from named fields per offer line, the summary lays
 * out the totals in band units followed by the closing text and signature, and the footer numbers
 * the pages.
 */
#include "offers/ui/offerprint.h"

#include "core/formats.h"
#include "core/printsetup.h"

#include <QFontMetricsF>
#include <QImage>

namespace offers {

namespace {

using kit::report::Text;

// Each size is the setup's size plus delta, with a floor of 4 points. For example, a setup size of
// 5 with the small delta −2 gives 4, not 3.
QFont printFont(int delta) {
    const core::PrintSetup& p = core::PrintSetup::current();
    QFont f(p.fontName);
    f.setPointSizeF(std::max(4, p.fontSize + delta));
    return f;
}

// Measured on a 72 dpi image: one pixel is one point.
QSizeF textSizeMm(const QFont& font, const QString& text) {
    // The probe image is built once on the first call and reused for every later measurement.
    static QImage probe = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        // 72 dots per inch divided by 0.0254 metres per inch gives about 2835 dots per metre, the
        // unit QImage expects.
        img.setDotsPerMeterX(qRound(72 / 0.0254));
        img.setDotsPerMeterY(qRound(72 / 0.0254));
        return img;
    }();
    const QFontMetricsF fm(font, &probe);
    return {fm.horizontalAdvance(text) * kit::report::kMmPerPoint, fm.height() * kit::report::kMmPerPoint};
}

// The sample only feeds the call, because fm.height() is the font's height whatever the text. The
// result is that height plus 0.8 mm of spacing, and every band spaces its rows by it.
double lineMm(const QFont& font) {
    return textSizeMm(font, QStringLiteral("Ag")).height() + 0.8;
}

} // namespace

kit::report::Report buildOfferReport(const OfferPrint& offer) {
    const core::PrintSetup& setup = core::PrintSetup::current();
    kit::report::Report r;
    r.documentName = offer.title;
    r.pageSize = {210, 297};
    r.margins = QMarginsF(setup.left, setup.top, setup.right, setup.bottom);
    const QFont normal = printFont(0), title = printFont(8), big = printFont(4), mid = printFont(2),
                small = printFont(-2);
    r.font = normal;
    // This is the printable width between the side margins. For example, 210 mm with 15 mm margins
    // on each side gives w = 180 and half = 90.
    const double w = r.pageSize.width() - r.margins.left() - r.margins.right();
    const double half = w / 2;

    // The title band: the title, the issuer on the right half, the addressee under it on the
    // left, the introduction line indented under both.
    auto& t = r.title;
    // y runs down the title band. Each helper below places its row at y and then advances y, so
    // the order of the calls is the order on paper.
    double y = 0;
    t.addText({0, y, w, lineMm(title)}, offer.title, title, Qt::AlignCenter);
    y += lineMm(title) + 2;
    // The lambda captures y by reference, so the issuer rows and the later left-hand rows share
    // one running position.
    const auto right = [&](const QString& s, const QFont& f) {
        t.addText({half, y, half, lineMm(f)}, s, f);
        y += lineMm(f);
    };
    right(offer.issuerName, big);
    right(offer.issuerAddress, mid);
    right(offer.issuerPhone, mid);
    y += 3;
    right(core::fmt::date(offer.date), big);
    y += 3;
    const auto left = [&](const QString& s, const QFont& f) {
        t.addText({0, y, half, lineMm(f)}, s, f);
        y += lineMm(f);
    };
    left(QStringLiteral("На вниманието на:"), normal);
    left(offer.addresseeName, big);
    left(offer.addresseeAddress, mid);
    left(offer.addresseePhone, mid);
    y += 3;
    // The introduction is indented 10 mm, and its width is shortened by the same amount so it
    // still ends at the right margin.
    t.addText({10, y, w - 10, lineMm(normal)}, offer.intro, normal);
    y += lineMm(normal) + 2;
    // The band's height is wherever y ended, so adding or removing a row above changes it with no
    // further edits.
    t.height = y;

    // Columns: article, brand, model, unit price, currency, count, sum.
    const QList<std::pair<double, double>> share = {{0, 0.22},    {0.22, 0.16}, {0.38, 0.24}, {0.62, 0.12},
                                                    {0.74, 0.08}, {0.82, 0.06}, {0.88, 0.12}};
    const QStringList heads = {QStringLiteral("Артикул"),  QStringLiteral("Марка"),  QStringLiteral("Модел"),
                               QStringLiteral("Ед. цена"), QStringLiteral("Валута"), QStringLiteral("Брой"),
                               QStringLiteral("Сума")};
    // These names must match the keys written into each MapRows row below. heads, fields and share
    // are indexed together and must keep the same length.
    const QStringList fields = {QStringLiteral("Art"),   QStringLiteral("Marka"), QStringLiteral("Model"),
                                QStringLiteral("Price"), QStringLiteral("Val"),   QStringLiteral("Count"),
                                QStringLiteral("Sum")};
    const double rowH = lineMm(normal) + 0.5;
    r.columnHeader.height = rowH + 1;
    r.detail.height = rowH;
    for (int i = 0; i < heads.size(); ++i) {
        // Columns 3, 5 and 6 (price, count and sum) are right-aligned. Price and sum are also
        // formatted as money below.
        const bool toRight = i == 3 || i == 5 || i == 6;
        const Qt::Alignment align = (toRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        // Each cell loses 1.5 mm of width as a gap before the next column. For example, with w =
        // 180 the model column starts at 68.4 mm and is 41.7 mm wide.
        const QRectF cell(share[i].first * w, 0, share[i].second * w - 1.5, rowH);
        r.columnHeader.addText(cell, heads[i], normal, align);
        Text& d = r.detail.add(Text::field(cell, fields[i]));
        d.font = normal;
        d.alignment = align;
        if (i == 3 || i == 6) d.format = [](const QVariant& v) { return core::fmt::money(v.toDouble()); };
    }
    // The rule sits 0.5 mm below the text, inside the extra 1 mm the header band has over a detail
    // row.
    r.columnHeader.add<kit::report::Line>(QPointF(0, rowH + 0.5), QPointF(w, rowH + 0.5));

    // There is one map per offer line, in list order, keyed by the same names as fields above.
    auto rows = std::make_shared<kit::report::MapRows>();
    for (const OfferLine& l : offer.lines)
        rows->append({{QStringLiteral("Art"), l.art},
                      {QStringLiteral("Marka"), l.marka},
                      {QStringLiteral("Model"), l.model},
                      {QStringLiteral("Price"), l.price},
                      {QStringLiteral("Val"), l.val},
                      {QStringLiteral("Count"), l.count},
                      {QStringLiteral("Sum"), l.sum}});
    r.data = rows;

    // The summary: "Общо суми:" and the totals row laid out in band units (681 across).
    const double unit = w / kBandUnits;
    auto& s = r.summary;
    s.add<kit::report::Line>(QPointF(0, 0.5), QPointF(w, 0.5));
    const double textH = lineMm(normal);
    // The totals row sits one text line plus 8 units below the top of the summary, leaving room
    // under the rule.
    const double rowTop = textH + 8 * unit;
    s.addText({0, rowTop, 90 * unit, textH}, QStringLiteral("Общо суми:"), normal);
    // x counts in units, not millimetres. Each total takes a 60-unit right-aligned amount, a
    // 5-unit gap, its label's measured width plus 2 units, and then 10 units before the next
    // total.
    double x = 90;
    for (const PrintedTotal& total : printedTotals(offer.lines)) {
        s.addText({x * unit, rowTop, 60 * unit, textH}, core::fmt::money(total.amount), normal,
                  Qt::AlignRight | Qt::AlignVCenter);
        x += 60 + 5;
        // The label's millimetre width is turned back into units. For example, an 8 mm label at
        // 0.264 mm per unit is about 30.3 units, plus 2 gives about 32.3.
        const double labelUnits = textSizeMm(normal, total.label).width() / unit + 2;
        s.addText({x * unit, rowTop, labelUnits * unit, textH}, total.label, normal);
        x += labelUnits + 10;
    }
    y = rowTop + textH + 4;
    // The closing text may wrap and grow downward, which is why the signature's position below is
    // asked of it rather than taken from textH.
    Text& closing = s.addText({0, y, w, textH}, offer.closing, normal, Qt::AlignLeft | Qt::AlignTop);
    closing.wordWrap = true;
    closing.canGrow = true;
    // The signature goes under every line of the closing text, the wrapped ones included.
    y = closing.neededBottom(kit::report::Scope{}) + 6;
    s.addText({half, y, half, textH}, QStringLiteral("Подпис: .................................."), normal,
              Qt::AlignRight | Qt::AlignVCenter);
    // The summary's height ends 2 mm below the signature line.
    s.height = y + textH + 2;
    s.stretch = true;

    r.pageFooter.height = lineMm(small) + 2;
    Text& page = r.pageFooter.add<Text>(QRectF(0, 1, w, lineMm(small)));
    // The text is computed when each page is rendered, so every footer shows its own page number.
    page.compute = [](const kit::report::Scope& scope) {
        return QStringLiteral("Стр. ") + QString::number(scope.page);
    };
    page.font = small;
    page.alignment = Qt::AlignRight | Qt::AlignVCenter;
    return r;
}

} // namespace offers
