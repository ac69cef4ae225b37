// Printing of the grid: the lines as grouped and expanded on screen, page header and
// footer lines with placeholders on every page, the column header on every page, the
// columns fitted to the page width (cut texts get the room first).
#include "core/clock.h"
#include "core/formats.h"
#include "core/printsetup.h"
#include "kit/grid/grid_p.h"
#include "kit/grid/gridformat.h"
#include "kit/grid/gridmodel.h"
#include "kit/messages.h"

#include <QHeaderView>
#include <QPainter>
#include <QPrinter>
#include <QTreeView>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace kit {

// Reads the clock once per call, so the date and the time in one text agree. Each header or footer
// text of each page is expanded separately, with the current page and the page count. Placeholders
// it does not know are left as they are.
QString Grid::expandPlaceholders(const QString& text, int page, int totalPages) {
    // A text without '[' cannot hold a placeholder, so it is returned without reading the clock.
    if (!text.contains(QLatin1Char('['))) return text;
    const QDateTime now = core::Clock::now();
    const QString date = core::fmt::date(now.date());
    const QString time = now.time().toString(QStringLiteral("HH:mm"));
    QString t = text;
    t.replace(QLatin1String("[Date & Time Printed]"), date + QLatin1Char(' ') + time);
    t.replace(QLatin1String("[Date Printed]"), date);
    t.replace(QLatin1String("[Time Printed]"), time);
    t.replace(QLatin1String("[Page #]"), QString::number(page));
    t.replace(QLatin1String("[Total Pages]"), QString::number(totalPages));
    return t;
}

namespace {

// The least width wantedWidths gives a column, and the least width fitToWidth gives a column whose
// text is cut; units are 96 dpi screen pixels.
constexpr double kLeast = 20;  // the narrowest printed column
// Data rows start at grouping depth × kIndent. A group line of level L starts at L × kIndent.
constexpr double kIndent = 14; // a group level's indent

// The fonts of a print, in units of a 96 dpi screen.
struct PrintFonts {
    QFont font, bold, title;
    // Each value is taken from the options first, then from the run's print setup, then from the
    // Arial/10 default. Points become 96 dpi pixels: a size of 10 gives round(13.33) = 13 px, with
    // the body font never below 6 px. The title is two points larger: 12 gives 16 px.
    explicit PrintFonts(const GridPrintOptions& options) {
        QString family = options.fontFamily;
        int size = options.fontSize;
        // The run's print font (loaded at start-up, changed by the print settings for this run).
        if (family.isEmpty()) family = core::PrintSetup::current().fontName;
        if (size <= 0) size = core::PrintSetup::current().fontSize;
        if (family.isEmpty()) family = QStringLiteral("Arial");
        if (size <= 0) size = 10;
        font = QFont(family);
        font.setPixelSize(qMax(6, qRound(size * 96.0 / 72.0)));
        bold = font;
        bold.setBold(true);
        title = bold;
        title.setPixelSize(qRound((size + 2) * 96.0 / 72.0));
    }
};

// Used for the printer margins in setupPrinter and for the portrait width in printOrientation, so
// the two stay in step.
constexpr double kLeftRightMm = 10;

// A4 with the chosen orientation. The top margin comes from the options; left, right and bottom
// are fixed, all in millimetres.
void setupPrinter(QPrinter& printer, const GridPrintOptions& options, QPageLayout::Orientation orientation) {
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(orientation);
    printer.setPageMargins(QMarginsF(kLeftRightMm, options.topMargin, kLeftRightMm, 10),
                           QPageLayout::Millimeter);
}

} // namespace

// A column's wanted width is the widest of its bold caption and its texts on every non-group line,
// each plus kPad, and never less than kLeast. Footer lines and bold columns are measured in bold,
// matching what drawCells paints.
QList<double> Grid::wantedWidths(const QList<GridLine>& ls, const QList<int>& cols, const QFontMetricsF& fm,
                                 const QFontMetricsF& bfm) const {
    constexpr double kPad = 8; // the cell's inner margins and a little air
    const int n = int(cols.size());
    QList<double> want(n, kLeast);
    for (int i = 0; i < n; ++i) {
        const int c = cols.at(i);
        // The caption is measured in bold because the column header is printed in bold.
        double w = bfm.horizontalAdvance(columns().at(c).caption) + kPad;
        const bool bold = columns().at(c).bold;
        for (const GridLine& line : ls) {
            // A group line's text runs across the whole table width rather than one column, so it
            // does not widen any column.
            if (line.kind == GridLine::Group) continue;
            const QString text = lineText(line, c);
            if (text.isEmpty()) continue;
            const bool strong = line.kind != GridLine::Row || bold;
            w = qMax(w, (strong ? bfm : fm).horizontalAdvance(text) + kPad);
        }
        want[i] = qMax(kLeast, w);
    }
    return want;
}

// Only a portrait request with landscapeWhenWide set can turn into landscape; every other request
// is returned as given. The needed width is the group indents plus the wanted widths of the shown
// columns.
QPageLayout::Orientation Grid::printOrientation(const GridPrintOptions& options) const {
    if (options.orientation != QPageLayout::Portrait || !options.landscapeWhenWide)
        return options.orientation;
    const PrintFonts fonts(options);
    const QList<GridLine> ls = lines(options.rows);
    double need = kIndent * double(grouping().size());
    for (const double w :
         wantedWidths(ls, shownColumns(), QFontMetricsF(fonts.font), QFontMetricsF(fonts.bold)))
        need += w;
    // A4 portrait room in 96 dpi units: (210 − 20) mm / 25.4 × 96 ≈ 718. A table needing more than
    // this prints in landscape.
    const double portraitRoom =
        (QPageSize(QPageSize::A4).size(QPageSize::Millimeter).width() - 2 * kLeftRightMm) / 25.4 * 96;
    return need > portraitRoom ? QPageLayout::Landscape : QPageLayout::Portrait;
}

// Returns one width per entry of cols, in the same order. When the total can be cut to the room,
// the result fills the room exactly. When even kLeast per column is too much, the sum exceeds
// room, and print() then lowers its scale.
QList<double> Grid::fitToWidth(const QList<GridLine>& ls, const QList<int>& cols, const QFontMetricsF& fm,
                               const QFontMetricsF& bfm, double room) const {
    const int n = int(cols.size());
    QList<double> want = wantedWidths(ls, cols, fm, bfm);
    // With no columns the total would be zero, and the scaling below would divide by it.
    if (n == 0) return want;
    double total = 0;
    for (double w : want)
        total += w;
    if (total <= room) {
        // Everything fits whole: the rest of the page is shared in proportion.
        const double k = room / total;
        for (double& w : want)
            w *= k;
        return want;
    }
    // Too wide: the columns needing least keep their texts whole, the rest share what is left.
    QList<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Ascending by wanted width, so the columns that are easiest to satisfy are settled first.
    std::sort(order.begin(), order.end(), [&](int a, int b) { return want.at(a) < want.at(b); });
    QList<double> out(n, kLeast);
    double left = room;
    // Example: room 300 and wanted widths 50, 100 and 200. Share 100 keeps 50, leaving 250. Share
    // 125 keeps 100, leaving 150. Share 150 is below 200, so that column gets 150, giving 50, 100,
    // 150.
    for (int k = 0; k < n; ++k) {
        const double share = left / (n - k);
        const int i = order.at(k);
        if (want.at(i) <= share) {
            out[i] = want.at(i);
            left -= want.at(i);
            continue;
        }
        // The columns are sorted, so every column not yet settled wants at least as much as this
        // one. All of them therefore get the same equal share, with kLeast as the lowest.
        for (int j = k; j < n; ++j)
            out[order.at(j)] = qMax(kLeast, share);
        break;
    }
    return out;
}

// Returns the number of pages printed. It returns 0, with lastError_ set, when the painter cannot
// start on the printer.
int Grid::print(QPrinter* printer, const GridPrintOptions& options) const {
    // Everything is laid out in units of a 96 dpi screen and scaled onto the page.
    const PrintFonts fonts(options);
    const QFont& font = fonts.font;
    const QFont& bold = fonts.bold;
    const QFont& titleFont = fonts.title;
    const QFontMetricsF fm(font);
    const QFontMetricsF bfm(bold);

    const QList<GridLine> ls = lines(options.rows);
    const QList<int> cols = shownColumns();
    const int depth = int(grouping().size());
    const double indentW = kIndent;
    const double rowsX = indentW * depth;
    QPainter p;
    if (!p.begin(printer)) {
        lastError_ = QStringLiteral("Принтерът не може да започне печат");
        return 0;
    }
    const double devW = printer->width();
    const double devH = printer->height();
    // Device pixels per layout unit; for example, a 600 dpi printer gives s = 6.25.
    double s = printer->logicalDpiX() / 96.0;
    // The table spans the page's width: each column first gets the room its texts need; what
    // is left is shared in proportion; when the texts need more than the page has, the
    // narrow columns keep their texts whole and the widest share the rest equally.
    const QList<double> widths = fitToWidth(ls, cols, fm, bfm, devW / s - rowsX);
    double tableW = rowsX;
    for (double w : widths)
        tableW += w;
    // Shrinking the scale makes the table fill the page width exactly. W and H below then grow, so
    // more lines fit on each page.
    if (tableW * s > devW) s = devW / tableW; // not even the narrowest widths fit: smaller
    p.scale(s, s);
    const double W = devW / s;
    const double H = devH / s;
    const double lineH = fm.height() + 4;

    // When only the left or right header text is set, one header line is still reserved for it. A
    // half-line gap follows the headers whenever there are any.
    int headerCount = int(options.headerLines.size());
    if (headerCount == 0 && (!options.headerLeft.isEmpty() || !options.headerRight.isEmpty()))
        headerCount = 1;
    const double headerH = headerCount * lineH + (headerCount ? lineH / 2 : 0);
    // The title takes room only on the first page, which is why per1 is computed apart from perN.
    const double titleH = options.title.isEmpty() ? 0 : QFontMetricsF(titleFont).height() + lineH / 2;
    const bool hasFooter =
        !options.footerLeft.isEmpty() || !options.footerCenter.isEmpty() || !options.footerRight.isEmpty();
    // A footer text may hold several lines ("\n"); the footer takes as many as its longest.
    const int footerLines = int(std::max({options.footerLeft.count(QLatin1Char('\n')),
                                          options.footerCenter.count(QLatin1Char('\n')),
                                          options.footerRight.count(QLatin1Char('\n'))})) +
                            1;
    // Example: a left footer of "a\nb" gives two footer lines, so footerH is 2.5 line heights.
    const double footerH = hasFooter ? lineH * (footerLines + 0.5) : 0;
    // Takes away the page header, the repeated column header line and the page footer. Each page
    // keeps at least one line even when the room is smaller.
    const double availN = H - headerH - lineH - footerH;
    const int perN = qMax(1, int(std::floor(availN / lineH)));
    const int per1 = qMax(1, int(std::floor((availN - titleH) / lineH)));
    const int n = int(ls.size());
    // Example: 100 lines with per1 = 40 and perN = 45 give 1 + (60 + 44) / 45 = 3 pages (40, 45
    // and 15 lines). No lines still give one page, holding only the headers.
    const int total = n <= per1 ? 1 : 1 + (n - per1 + perN - 1) / perN;

    const QColor grid(0xB0, 0xB0, 0xB0);
    const QColor groupFill(0xE6, 0xEA, 0xF0);
    const QColor footFill(0xEE, 0xEE, 0xE8);
    // Cells are inset by 3 units on each side; the width is clamped at zero so very narrow columns
    // never get a negative rect.
    auto cellRect = [&](double x, double y, double w) { return QRectF(x + 3, y, qMax(0.0, w - 6), lineH); };
    // Footer lines pass strong and are all bold. Data rows are bold or coloured only when their
    // column says so. Texts too long for their cell end in an ellipsis.
    auto drawCells = [&](double y, const GridLine& line, bool strong) {
        double x = rowsX;
        for (int i = 0; i < cols.size(); ++i) {
            const int c = cols.at(i);
            const GridColumn& col = columns().at(c);
            const QString text = lineText(line, c);
            if (!text.isEmpty()) {
                QFont f = strong || (line.kind == GridLine::Row && col.bold) ? bold : font;
                p.setFont(f);
                p.setPen(line.kind == GridLine::Row && col.color.isValid() ? col.color : QColor(Qt::black));
                const QRectF r = cellRect(x, y, widths.at(i));
                const QFontMetricsF m(f);
                p.drawText(
                    r, int((gridfmt::effectiveAlignment(col) & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter),
                    m.elidedText(text, Qt::ElideRight, r.width()));
            }
            x += widths.at(i);
        }
    };

    // Index into ls of the next line to print; it runs on across pages.
    int at = 0;
    for (int page = 1; page <= total; ++page) {
        if (page > 1) printer->newPage();
        double y = 0;
        p.setFont(font);
        p.setPen(Qt::black);
        // Centred texts come from headerLines. The left and right header texts go only on the
        // first header line.
        for (int i = 0; i < headerCount; ++i) {
            const QRectF r(0, y, W, lineH);
            if (i < options.headerLines.size())
                p.drawText(r, Qt::AlignHCenter | Qt::AlignVCenter,
                           expandPlaceholders(options.headerLines.at(i), page, total));
            if (i == 0) {
                p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                           expandPlaceholders(options.headerLeft, page, total));
                p.drawText(r, Qt::AlignRight | Qt::AlignVCenter,
                           expandPlaceholders(options.headerRight, page, total));
            }
            y += lineH;
        }
        if (headerCount) y += lineH / 2;
        if (page == 1 && !options.title.isEmpty()) {
            p.setFont(titleFont);
            p.drawText(QRectF(0, y, W, titleH), Qt::AlignHCenter | Qt::AlignTop, options.title);
            y += titleH;
        }
        // Column header.
        p.fillRect(QRectF(0, y, tableW, lineH), QColor(0xD8, 0xD8, 0xD8));
        p.setFont(bold);
        p.setPen(Qt::black);
        double x = rowsX;
        for (int i = 0; i < cols.size(); ++i) {
            const QRectF r = cellRect(x, y, widths.at(i));
            const GridColumn& col = columns().at(cols.at(i));
            p.drawText(r,
                       int((gridfmt::effectiveAlignment(col) & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter),
                       bfm.elidedText(col.caption, Qt::ElideRight, r.width()));
            x += widths.at(i);
        }
        p.setPen(grid);
        p.drawRect(QRectF(0, y, tableW, lineH));
        y += lineH;

        const int count = page == 1 ? per1 : perN;
        for (int k = 0; k < count && at < n; ++k, ++at) {
            const GridLine& line = ls.at(at);
            switch (line.kind) {
            // Indented by its level and filled to the table's right edge. Its text is cut only at
            // that edge, not at column borders.
            case GridLine::Group: {
                const double gx = line.level * indentW;
                p.fillRect(QRectF(gx, y, tableW - gx, lineH), groupFill);
                p.setFont(bold);
                p.setPen(Qt::black);
                const QRectF r(gx + 3, y, tableW - gx - 6, lineH);
                p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                           bfm.elidedText(model_->groupText(line.node), Qt::ElideRight, r.width()));
                break;
            }
            case GridLine::Row:
                drawCells(y, line, false);
                break;
            case GridLine::GroupFooter:
                p.fillRect(QRectF(rowsX, y, tableW - rowsX, lineH), footFill);
                drawCells(y, line, true);
                break;
            // A thicker rule separates the footer of the whole list from the lines above it.
            case GridLine::Footer:
                p.setPen(QPen(Qt::black, 1.5));
                p.drawLine(QPointF(0, y), QPointF(tableW, y));
                drawCells(y, line, true);
                break;
            }
            // Every printed line gets a rule under it; a group line's rule starts at its indent.
            p.setPen(grid);
            p.drawLine(QPointF(line.kind == GridLine::Group ? line.level * indentW : rowsX, y + lineH),
                       QPointF(tableW, y + lineH));
            y += lineH;
        }

        // Bottom-aligned at the page's foot, so a text of several lines ends at the same baseline
        // as a text of one line.
        if (hasFooter) {
            p.setFont(font);
            p.setPen(Qt::black);
            const QRectF r(0, H - lineH * footerLines, W, lineH * footerLines);
            p.drawText(r, Qt::AlignLeft | Qt::AlignBottom,
                       expandPlaceholders(options.footerLeft, page, total));
            p.drawText(r, Qt::AlignHCenter | Qt::AlignBottom,
                       expandPlaceholders(options.footerCenter, page, total));
            p.drawText(r, Qt::AlignRight | Qt::AlignBottom,
                       expandPlaceholders(options.footerRight, page, total));
        }
    }
    p.end();
    return total;
}

// The orientation is chosen before the dialog opens. This returns false when the dialog is
// cancelled or when print produced no pages.
bool Grid::printWithDialog(const GridPrintOptions& options) {
    QPrinter printer(QPrinter::HighResolution);
    setupPrinter(printer, options, printOrientation(options));
    if (!Messages::print(this, &printer)) return false;
    return print(&printer, options) > 0;
}

// The preview calls print with its own printer whenever it needs pages; the page count that print
// returns is not used here.
void Grid::printPreview(const GridPrintOptions& options) {
    QPrinter printer(QPrinter::HighResolution);
    setupPrinter(printer, options, printOrientation(options));
    Messages::preview(
        this, &printer, [this, &options](QPrinter* pr) { print(pr, options); },
        QStringLiteral("Преглед преди печат"));
}

} // namespace kit
