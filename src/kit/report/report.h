#pragma once
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPaintDevice;
class QPrinter;
class QWidget;

// The banded report renderer: pages laid out in millimetres from the sheet's top left
// corner, painted with QPainter onto a printer, a PDF file or an image.
//
// A report has a title (first page), a column header (every page), a detail band (one per
// data row, optionally in several columns filled across and then down), a summary (after the
// last row) and a page footer (at the bottom of every page). Elements sit in a band at
// millimetre positions relative to the band's (or the detail cell's) top left corner.
namespace kit::report {

// The rows that the detail band prints.
class DataSource {
public:
    virtual ~DataSource() = default;
    virtual int rowCount() const = 0;
    virtual QVariant value(int row, const QString& field) const = 0;
};

// Rows held as field maps.
class MapRows : public DataSource {
public:
    MapRows() = default;
    explicit MapRows(QList<QVariantMap> rows) : rows_(std::move(rows)) {}
    void append(const QVariantMap& row) { rows_ << row; }
    int rowCount() const override { return int(rows_.size()); }
    QVariant value(int row, const QString& field) const override { return rows_.value(row).value(field); }

private:
    QList<QVariantMap> rows_;
};

// Where a band is being measured or painted: its data row and the page numbers.
struct Scope {
    const DataSource* data = nullptr;
    int row = -1; // the detail row, -1 in the other bands
    int page = 1; // 1-based
    int pageCount = 1;
    QVariant field(const QString& name) const {
        return data && row >= 0 ? data->value(row, name) : QVariant();
    }
};

struct PaintContext {
    QPainter* painter = nullptr;
    double dotsPerMmX = 1;
    double dotsPerMmY = 1;
    QPointF originMm; // the band's top left corner on the page
    Scope scope;
    QRectF toDevice(const QRectF& mm) const;
    QPointF toDevice(const QPointF& mm) const;
};

class Element {
public:
    explicit Element(const QRectF& rectMm) : rect(rectMm) {}
    virtual ~Element() = default;
    virtual void paint(const PaintContext& ctx) const = 0;
    // The lowest point (mm from the band's top) this element needs in a stretching band.
    virtual double neededBottom(const Scope&) const { return rect.bottom(); }
    QRectF rect; // mm
};

// A text: literal, a field of the row, or computed (page numbers and the like).
class Text : public Element {
public:
    explicit Text(const QRectF& rectMm, const QString& literal = {}) : Element(rectMm), text(literal) {}
    static std::unique_ptr<Text> field(const QRectF& rectMm, const QString& fieldName);
    // "Стр. %1 от %2": %1 the page, %2 the page count.
    static std::unique_ptr<Text> pageNumber(const QRectF& rectMm, const QString& pattern);

    QString valueIn(const Scope& scope) const;
    void paint(const PaintContext& ctx) const override;
    double neededBottom(const Scope& scope) const override;

    QString text;
    QString fieldName;
    std::function<QString(const Scope&)> compute;
    std::function<QString(const QVariant&)> format; // for field values; default toString()
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = false;
    bool canGrow = false; // with wordWrap: the band grows to show every line
    bool frame = false;
    QColor color = Qt::black;
};

class Line : public Element {
public:
    Line(const QPointF& fromMm, const QPointF& toMm, double widthMm = 0.2)
        : Element(QRectF(fromMm, toMm).normalized()), from(fromMm), to(toMm), penWidth(widthMm) {}
    void paint(const PaintContext& ctx) const override;
    QPointF from, to;
    double penWidth;
};

class Frame : public Element {
public:
    explicit Frame(const QRectF& rectMm, double widthMm = 0.2) : Element(rectMm), penWidth(widthMm) {}
    void paint(const PaintContext& ctx) const override;
    double penWidth;
    QColor fill; // invalid: no fill
};

class Image : public Element {
public:
    Image(const QRectF& rectMm, const QImage& img) : Element(rectMm), image(img) {}
    void paint(const PaintContext& ctx) const override; // scaled to fit, aspect kept, centred
    QImage image;
};

// A Code 128 barcode with its text under the bars. A value that Code 128 cannot carry
// (empty, or characters beyond printable ASCII) is printed as text instead.
class Barcode : public Element {
public:
    explicit Barcode(const QRectF& rectMm, const QString& literal = {}) : Element(rectMm), text(literal) {}
    QString valueIn(const Scope& scope) const;
    // True when this scope's value prints as bars.
    bool printsBars(const Scope& scope) const;
    void paint(const PaintContext& ctx) const override;
    QString text;
    QString fieldName;
    QFont font;
    bool showText = true;
};

// Formatted text (HTML, or plain text shown as it is), clipped to its rectangle.
class RichText : public Element {
public:
    explicit RichText(const QRectF& rectMm, const QString& literal = {}) : Element(rectMm), text(literal) {}
    void paint(const PaintContext& ctx) const override;
    QString text;
    QString fieldName;
    QFont font;
};

class Band {
public:
    double height = 0;    // mm
    bool stretch = false; // grows to the lowest element's needs (Text with canGrow)
    bool clip = false;    // nothing of its elements is painted outside the band (or cell)
    std::vector<std::unique_ptr<Element>> elements;

    template <typename T> T& add(std::unique_ptr<T> e) {
        T& ref = *e;
        elements.push_back(std::move(e));
        return ref;
    }
    template <typename T, typename... Args> T& add(Args&&... args) {
        return add(std::make_unique<T>(std::forward<Args>(args)...));
    }
    // A literal in a font, by default one line centred on its height.
    Text& addText(const QRectF& rectMm, const QString& literal, const QFont& font,
                  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter, bool wrap = false) {
        Text& t = add<Text>(rectMm, literal);
        t.font = font;
        t.alignment = align;
        t.wordWrap = wrap;
        return t;
    }
    bool isEmpty() const { return height <= 0 && elements.empty(); }
    double heightIn(const Scope& scope) const;
};

// One band placed on a page.
struct Placement {
    enum Kind { Title, ColumnHeader, Detail, Summary, PageFooter };
    Kind kind;
    int page = 0; // 0-based
    int row = -1; // detail row
    int column = 0;
    QRectF rect; // mm on the sheet
};

class Report {
public:
    Report();
    ~Report();
    Report(Report&&) noexcept;
    Report& operator=(Report&&) noexcept;

    QString documentName;
    QSizeF pageSize{210, 297};         // mm
    QMarginsF margins{10, 10, 10, 10}; // mm: left, top, right, bottom
    QFont font;                        // the report's typeface; elements keep their own

    Band title;
    Band columnHeader;
    Band detail;
    Band summary;
    Band pageFooter;
    int columns = 1;        // detail cells across; filled across, then down
    double columnGap = 0;   // mm between detail cells
    double columnWidth = 0; // mm; 0 shares the printable width between the columns

    std::shared_ptr<DataSource> data;

    // The placements of every band on every page (computed on demand, cached until the
    // next change through invalidate()).
    const QList<Placement>& layout() const;
    void invalidate() const { laidOut_ = false; }
    int pageCount() const;
    double cellWidth() const;

    // Prepares a printer for this report: page size and orientation, no printer margins.
    void setUpPrinter(QPrinter& printer) const;
    // Prints every page (or the printer's chosen page range). False when painting failed.
    bool print(QPrinter* printer) const;
    bool writePdf(const QString& path, int dpi = 1200) const;
    // One page as a white image at the given resolution.
    QImage renderPage(int pageIndex, int dpi, QImage::Format format = QImage::Format_RGB32) const;
    // Paints one page onto an open painter (device coordinates, origin at the sheet corner).
    void paintPage(QPainter& painter, int pageIndex) const;

private:
    void build() const;
    mutable bool laidOut_ = false;
    mutable QList<Placement> placements_;
    mutable int pages_ = 1;
};

// Shows the report in the print preview of kit::Messages (with printer selection and
// printing) and returns when it is closed; a responder may take it as a PDF file instead.
void preview(const Report& report, QWidget* parent, const QString& title = {});
// While a hook is set (tests), preview() hands it the report instead of showing a window.
void setPreviewHook(std::function<void(const Report&)> hook);

// Millimetres per typographic point.
inline constexpr double kMmPerPoint = 25.4 / 72.0;

} // namespace kit::report
