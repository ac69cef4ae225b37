/*
 * Lays out and paints banded reports. build() walks the bands once in millimetres and measures
 * stretching bands through Text::neededBottom on a fixed 1200 dpi image. It breaks to a new page
 * where a row would pass the footer or the bottom margin, and caches the resulting placements.
 * paintPage() then replays one page's placements, converting millimetres to dots for whatever
 * painter it is given, so print(), writePdf() and renderPage() share one layout. Band changes made
 * after a layout need invalidate() before they show.
 */
#include "kit/report/report.h"

#include "core/printsetup.h"

#include "kit/barcode.h"
#include "kit/messages.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace kit::report {

namespace {
constexpr double kEpsilon = 1e-6; // mm: a band that ends exactly at the limit fits

// A function-local static, so the hook exists on first use and preview() and setPreviewHook()
// share one instance.
std::function<void(const Report&)>& previewHook() {
    static std::function<void(const Report&)> hook;
    return hook;
}

// A device of fixed resolution for measuring text before any page is painted.
const QImage& measureDevice() {
    static const QImage img = [] {
        QImage i(1, 1, QImage::Format_Mono);
        // 1200 dots per inch expressed per metre, the unit QImage stores; its logical dpi then
        // reads back as 1200.
        i.setDotsPerMeterX(qRound(1200 / 0.0254));
        i.setDotsPerMeterY(qRound(1200 / 0.0254));
        return i;
    }();
    return img;
}

double dotsPerMm(const QPaintDevice* device, bool x) {
    // Logical dpi divided by 25.4 mm per inch: at 1200 dpi this is about 47.24 dots per mm.
    return (x ? device->logicalDpiX() : device->logicalDpiY()) / 25.4;
}

int textFlags(Qt::Alignment alignment, bool wordWrap) {
    return int(alignment) | (wordWrap ? Qt::TextWordWrap : 0);
}

// Draws text in a rectangle, clipped to its width and to at least one line of height.
void drawClippedText(QPainter& p, const QRectF& r, const QFont& font, const QColor& color,
                     Qt::Alignment align, bool wordWrap, const QString& text) {
    p.save();
    p.setFont(font);
    p.setPen(color);
    const double line = QFontMetricsF(font, p.device()).height();
    // A rectangle lower than one line still shows its first line. Inside a clipped band the clip
    // is intersected, so the text never escapes the band.
    p.setClipRect(QRectF(r.left(), r.top(), r.width(), std::max(r.height(), line)),
                  p.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    p.drawText(r, textFlags(align, wordWrap), text);
    p.restore();
}
} // namespace

QRectF PaintContext::toDevice(const QRectF& mm) const {
    // Element millimetres are band-relative, so the band origin is added before scaling. For
    // example, origin (10, 20) and left 5 at 300 dpi (11.81 dots/mm) give x = 15 × 11.81 ≈ 177.
    return QRectF((originMm.x() + mm.left()) * dotsPerMmX, (originMm.y() + mm.top()) * dotsPerMmY,
                  mm.width() * dotsPerMmX, mm.height() * dotsPerMmY);
}

QPointF PaintContext::toDevice(const QPointF& mm) const {
    return QPointF((originMm.x() + mm.x()) * dotsPerMmX, (originMm.y() + mm.y()) * dotsPerMmY);
}

// ---- Text

std::unique_ptr<Text> Text::field(const QRectF& rectMm, const QString& name) {
    auto t = std::make_unique<Text>(rectMm);
    t->fieldName = name;
    return t;
}

std::unique_ptr<Text> Text::pageNumber(const QRectF& rectMm, const QString& pattern) {
    auto t = std::make_unique<Text>(rectMm);
    // Two chained arg() calls fill %1 and then %2, so for page 2 of 5 "Стр. %1 от %2" becomes
    // "Стр. 2 от 5".
    t->compute = [pattern](const Scope& s) { return pattern.arg(s.page).arg(s.pageCount); };
    return t;
}

QString Text::valueIn(const Scope& scope) const {
    // A compute function wins over a field name, and a field name wins over the literal. A field
    // read outside a detail row is an invalid QVariant, so it gives an empty string unless format
    // handles it.
    if (compute) return compute(scope);
    if (!fieldName.isEmpty()) {
        const QVariant v = scope.field(fieldName);
        return format ? format(v) : v.toString();
    }
    return text;
}

double Text::neededBottom(const Scope& scope) const {
    // Only a wrapping text that may grow is measured; any other text keeps its own bottom.
    if (!(canGrow && wordWrap)) return rect.bottom();
    const QImage& dev = measureDevice();
    const double dx = dotsPerMm(&dev, true), dy = dotsPerMm(&dev, false);
    const QFontMetricsF fm(font, &dev);
    const QRectF bounds =
        fm.boundingRect(QRectF(0, 0, rect.width() * dx, 1e7), textFlags(alignment, true), valueIn(scope));
    return rect.top() + std::max(rect.height(), bounds.height() / dy);
}

void Text::paint(const PaintContext& ctx) const {
    QRectF r = ctx.toDevice(rect);
    if (canGrow && wordWrap) r.setHeight((neededBottom(ctx.scope) - rect.top()) * ctx.dotsPerMmY);
    drawClippedText(*ctx.painter, r, font, color, alignment, wordWrap, valueIn(ctx.scope));
    if (frame) {
        ctx.painter->save();
        ctx.painter->setPen(QPen(color, 0.2 * ctx.dotsPerMmX));
        ctx.painter->setBrush(Qt::NoBrush);
        ctx.painter->drawRect(r);
        ctx.painter->restore();
    }
}

// ---- Line, Frame, Image

void Line::paint(const PaintContext& ctx) const {
    ctx.painter->save();
    ctx.painter->setPen(QPen(Qt::black, penWidth * ctx.dotsPerMmX));
    ctx.painter->drawLine(ctx.toDevice(from), ctx.toDevice(to));
    ctx.painter->restore();
}

void Frame::paint(const PaintContext& ctx) const {
    ctx.painter->save();
    // A width of zero or less draws no outline, so a Frame can be a plain filled box.
    ctx.painter->setPen(penWidth > 0 ? QPen(Qt::black, penWidth * ctx.dotsPerMmX) : QPen(Qt::NoPen));
    ctx.painter->setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
    ctx.painter->drawRect(ctx.toDevice(rect));
    ctx.painter->restore();
}

void Image::paint(const PaintContext& ctx) const {
    if (image.isNull()) return;
    const QRectF r = ctx.toDevice(rect);
    // Fits the image inside the rect with its aspect kept, then centres it in the leftover space.
    // For example, a 200×100 image in a 100×100 rect becomes 100×50, placed 25 below the top.
    QSizeF s = QSizeF(image.size()).scaled(r.size(), Qt::KeepAspectRatio);
    const QRectF target(r.left() + (r.width() - s.width()) / 2, r.top() + (r.height() - s.height()) / 2,
                        s.width(), s.height());
    ctx.painter->save();
    ctx.painter->setRenderHint(QPainter::SmoothPixmapTransform);
    ctx.painter->drawImage(target, image);
    ctx.painter->restore();
}

// ---- Barcode

QString Barcode::valueIn(const Scope& scope) const {
    return fieldName.isEmpty() ? text : scope.field(fieldName).toString();
}

bool Barcode::printsBars(const Scope& scope) const {
    return Code128::encode(valueIn(scope)).has_value();
}

void Barcode::paint(const PaintContext& ctx) const {
    const QString value = valueIn(ctx.scope);
    const QRectF r = ctx.toDevice(rect);
    const auto symbol = Code128::encode(value);
    // A value that Code 128 cannot encode is shown as plain text in the rect instead of bars.
    if (!symbol) {
        drawClippedText(*ctx.painter, r, font, Qt::black, Qt::AlignLeft | Qt::AlignTop, false, value);
        return;
    }
    double textHeight = showText ? QFontMetricsF(font, ctx.painter->device()).height() : 0;
    // The bars keep at least half of the height, the text what is left.
    textHeight = std::min(textHeight, r.height() / 2);
    // For example, a 118-dot rect with a 50-dot text line leaves 68 dots for the bars, while an
    // 80-dot line is cut to 59.
    const QRectF bars(r.left(), r.top(), r.width(), r.height() - textHeight);
    ctx.painter->save();
    ctx.painter->setRenderHint(QPainter::Antialiasing, false);
    Code128::paint(*ctx.painter, *symbol, bars);
    ctx.painter->restore();
    if (showText)
        drawClippedText(*ctx.painter, QRectF(r.left(), bars.bottom(), r.width(), textHeight), font, Qt::black,
                        Qt::AlignHCenter | Qt::AlignTop, false, value);
}

// ---- RichText

void RichText::paint(const PaintContext& ctx) const {
    const QString value = fieldName.isEmpty() ? text : ctx.scope.field(fieldName).toString();
    // An empty value paints nothing, not even an empty document.
    if (value.isEmpty()) return;
    const QRectF r = ctx.toDevice(rect);
    QTextDocument doc;
    // Laying out on the painter's device makes point sizes and the text width resolve in that
    // device's dots.
    doc.documentLayout()->setPaintDevice(ctx.painter->device());
    doc.setDefaultFont(font);
    doc.setDocumentMargin(0);
    // Qt's heuristic decides whether the value is parsed as HTML or kept as plain text.
    if (Qt::mightBeRichText(value))
        doc.setHtml(value);
    else
        doc.setPlainText(value);
    doc.setTextWidth(r.width());
    // The document sets its own clip: keep it within the band's.
    QRectF visible = r;
    if (ctx.painter->hasClipping()) visible &= ctx.painter->clipBoundingRect();
    if (visible.isEmpty()) return;
    ctx.painter->save();
    ctx.painter->translate(r.topLeft());
    // After translating to the rect's corner, the visible part is passed in document coordinates,
    // and drawContents uses it as its clip.
    doc.drawContents(ctx.painter, visible.translated(-r.topLeft()));
    ctx.painter->restore();
}

// ---- Band

double Band::heightIn(const Scope& scope) const {
    // A fixed band keeps its declared height. A stretching band takes the lowest bottom any of its
    // elements needs, so even a non-growing element placed below the height extends it; for
    // example, height 8 with a text growing to 14 gives 14.
    if (!stretch) return height;
    double h = height;
    for (const auto& e : elements)
        h = std::max(h, e->neededBottom(scope));
    return h;
}

// ---- Report

// A report starts in the run's print font.
Report::Report() : font(core::PrintSetup::current().fontName, core::PrintSetup::current().fontSize) {}
Report::~Report() = default;
Report::Report(Report&&) noexcept = default;
Report& Report::operator=(Report&&) noexcept = default;

double Report::cellWidth() const {
    // A fixed column width wins; otherwise the printable width minus the gaps is shared. For
    // example, A4 at 210 mm with margins of 10 and 10 and three columns with 5 mm gaps gives (190
    // − 10) / 3 = 60 mm.
    if (columnWidth > 0) return columnWidth;
    const int n = std::max(1, columns);
    const double printable = pageSize.width() - margins.left() - margins.right();
    return std::max(0.0, (printable - (n - 1) * columnGap) / n);
}

const QList<Placement>& Report::layout() const {
    if (!laidOut_) build();
    return placements_;
}

int Report::pageCount() const {
    // Called for its side effect, since only build() sets pages_.
    layout();
    return pages_;
}

void Report::build() const {
    placements_.clear();
    const double left = margins.left();
    const double width = pageSize.width() - margins.left() - margins.right();
    // The footer sits above the bottom margin on every page; when there is one, its top is the
    // lowest point the other bands may reach.
    const double footerTop = pageSize.height() - margins.bottom() - pageFooter.height;
    const double limit = pageFooter.isEmpty() ? pageSize.height() - margins.bottom() : footerTop;
    int page = 0;
    double y = margins.top();
    bool detailOnPage = false;

    // An x or w below zero means the full printable width from the left margin; detail cells pass
    // their own values.
    auto place = [&](Placement::Kind kind, double h, int row = -1, int column = 0, double x = -1,
                     double w = -1) {
        placements_ << Placement{kind, page, row, column, QRectF(x < 0 ? left : x, y, w < 0 ? width : w, h)};
    };
    // A page started by a detail row repeats the column header; a page started for the summary
    // gets none.
    auto newPage = [&](bool withHeader) {
        ++page;
        y = margins.top();
        detailOnPage = false;
        if (withHeader && !columnHeader.isEmpty()) {
            place(Placement::ColumnHeader, columnHeader.height);
            y += columnHeader.height;
        }
    };

    if (!title.isEmpty()) {
        place(Placement::Title, title.height);
        y += title.height;
    }
    if (!columnHeader.isEmpty()) {
        place(Placement::ColumnHeader, columnHeader.height);
        y += columnHeader.height;
    }

    const int rows = data ? data->rowCount() : 0;
    const int across = std::max(1, columns);
    const double cw = cellWidth();
    for (int first = 0; first < rows; first += across) {
        const int last = std::min(rows, first + across);
        double h = 0;
        for (int r = first; r < last; ++r)
            h = std::max(h, detail.heightIn(Scope{data.get(), r, 1, 1}));
        // A row that does not fit goes to the next page, unless the page holds no row yet
        // (a row taller than a page is printed as it is rather than never).
        if (y + h > limit + kEpsilon && detailOnPage) newPage(true);
        for (int r = first; r < last; ++r) {
            const int c = r - first;
            place(Placement::Detail, h, r, c, left + c * (cw + columnGap), cw);
        }
        y += h;
        detailOnPage = true;
    }

    if (!summary.isEmpty()) {
        // Row -1, so summary fields read as empty.
        const double h = summary.heightIn(Scope{data.get(), -1, 1, 1});
        // The summary stays where it is only on a first page that holds no title and no row, where
        // a new page would give it no more room.
        if (y + h > limit + kEpsilon && (detailOnPage || page > 0 || !title.isEmpty())) newPage(false);
        place(Placement::Summary, h);
        y += h;
    }

    // page is 0-based, so the count is one more; a report without rows still has one page.
    pages_ = page + 1;
    if (!pageFooter.isEmpty()) {
        for (int p = 0; p < pages_; ++p)
            placements_ << Placement{Placement::PageFooter, p, -1, 0,
                                     QRectF(left, footerTop, width, pageFooter.height)};
    }
    laidOut_ = true;
}

void Report::paintPage(QPainter& painter, int pageIndex) const {
    const QList<Placement>& all = layout();
    PaintContext ctx;
    ctx.painter = &painter;
    ctx.dotsPerMmX = dotsPerMm(painter.device(), true);
    ctx.dotsPerMmY = dotsPerMm(painter.device(), false);
    ctx.scope.data = data.get();
    // The scope's page is 1-based, and the page count comes from the finished layout, so
    // page-number texts are correct here.
    ctx.scope.page = pageIndex + 1;
    ctx.scope.pageCount = pages_;
    for (const Placement& p : all) {
        if (p.page != pageIndex) continue;
        const Band* band = nullptr;
        switch (p.kind) {
        case Placement::Title:
            band = &title;
            break;
        case Placement::ColumnHeader:
            band = &columnHeader;
            break;
        case Placement::Detail:
            band = &detail;
            break;
        case Placement::Summary:
            band = &summary;
            break;
        case Placement::PageFooter:
            band = &pageFooter;
            break;
        }
        ctx.originMm = p.rect.topLeft();
        ctx.scope.row = p.row;
        painter.save();
        // With the origin set, a rect from (0, 0) with the placement's size maps to the band's (or
        // cell's) area in dots. save/restore keeps this clip from reaching the next band.
        if (band->clip) painter.setClipRect(ctx.toDevice(QRectF(QPointF(0, 0), p.rect.size())));
        for (const auto& e : band->elements)
            e->paint(ctx);
        painter.restore();
    }
}

void Report::setUpPrinter(QPrinter& printer) const {
    // Full page puts the device origin at the sheet corner, matching paintPage's coordinates.
    printer.setFullPage(true);
    const bool landscape = pageSize.width() > pageSize.height();
    // The size is passed in portrait form with the orientation set separately: 297×210 mm becomes
    // 210×297 in landscape.
    const QSizeF portrait = landscape ? pageSize.transposed() : pageSize;
    printer.setPageLayout(QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                                      landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    if (!documentName.isEmpty()) printer.setDocName(documentName);
}

bool Report::print(QPrinter* printer) const {
    if (!printer) return false;
    const int count = pageCount();
    int from = 0, to = count - 1;
    // Printer pages are 1-based, and a fromPage of 0 means all pages. For example, 5 pages with a
    // range of 2–9 print indices 1 to 4.
    if (printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0) {
        from = std::max(0, printer->fromPage() - 1);
        to = std::min(count - 1, printer->toPage() > 0 ? printer->toPage() - 1 : count - 1);
    }
    QPainter painter;
    if (!painter.begin(printer)) return false;
    for (int p = from; p <= to; ++p) {
        if (p > from && !printer->newPage()) return false;
        paintPage(painter, p);
    }
    return painter.end();
}

bool Report::writePdf(const QString& path, int dpi) const {
    QPdfWriter writer(path);
    // The resolution sets the dots per mm that paintPage reads from the device, so the same
    // millimetre layout appears at any dpi.
    writer.setResolution(dpi);
    writer.setCreator(QStringLiteral("Velora"));
    if (!documentName.isEmpty()) writer.setTitle(documentName);
    const bool landscape = pageSize.width() > pageSize.height();
    const QSizeF portrait = landscape ? pageSize.transposed() : pageSize;
    writer.setPageLayout(QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                                     landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&writer)) return false;
    const int count = pageCount();
    for (int p = 0; p < count; ++p) {
        if (p > 0) writer.newPage();
        paintPage(painter, p);
    }
    return painter.end();
}

QImage Report::renderPage(int pageIndex, int dpi, QImage::Format format) const {
    const double dpmm = dpi / 25.4;
    // Pixels are mm × dpi / 25.4, at least 1 each way; A4 at 96 dpi gives 794 × 1123.
    QImage img(qMax(1, qRound(pageSize.width() * dpmm)), qMax(1, qRound(pageSize.height() * dpmm)), format);
    // The stored resolution makes the image's logical dpi equal dpi, which paintPage turns into
    // dots per mm.
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    // A new QImage's pixels are uninitialised, so the image is filled white before painting.
    img.fill(Qt::white);
    QPainter painter(&img);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintPage(painter, pageIndex);
    painter.end();
    return img;
}

void setPreviewHook(std::function<void(const Report&)> hook) {
    previewHook() = std::move(hook);
}

void preview(const Report& report, QWidget* parent, const QString& title) {
    // While a hook is set, it receives the report and no window opens.
    if (previewHook()) {
        previewHook()(report);
        return;
    }
    // Without a hook, a high-resolution printer set up for this report goes to
    // kit::Messages::preview, whose callback prints through report.print on the printer it is
    // handed.
    QPrinter printer(QPrinter::HighResolution);
    report.setUpPrinter(printer);
    kit::Messages::preview(
        parent, &printer, [&report](QPrinter* p) { report.print(p); }, title);
}

} // namespace kit::report
