#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

namespace core {
class Settings;
}

namespace printing {

// A field's place on the label, in mm from the label's top left corner.
struct FieldRect {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    bool operator==(const FieldRect&) const = default;
};

// The label sheet, the label, the typeface and the six fields.
struct LabelLayout {
    enum class Field { Article, Brand, Model, Code, Info, Description };

    QString typeface;
    int typeSize = 6;
    double labelWidth = 0;
    double labelHeight = 0;
    double sheetWidth = 0;
    double sheetHeight = 0;
    double leftMargin = 0;
    double rightMargin = 0;
    double topMargin = 0;
    double bottomMargin = 0;
    double horizontalGap = 0;
    double verticalGap = 0;
    int columns = 1;
    bool codeAsBarcode = true;
    bool showCode = true;
    bool showInfo = true;
    bool showDescription = false;
    FieldRect article, brand, model, code, info, description;

    bool operator==(const LabelLayout&) const = default;

    // The standard layout; the code field follows the goods-codes option.
    static LabelLayout standard(bool viewArtcodes);

    FieldRect& field(Field f);
    const FieldRect& field(Field f) const;
    // Article, brand and model are always shown.
    bool isShown(Field f) const;

    // Columns and right margin from the sheet, margins, gap and label width; rows shown
    // beside them. Only meaningful when the label width and height are not 0.
    void computeColumns();
    int rows() const;
};

// The ".lbs" file: one record of exactly 328 bytes, little-endian, doubles in IEEE 754.
namespace lbs {
inline constexpr int kRecordSize = 328;
inline constexpr int kTypefaceMax = 40;
// The largest sheet side in mm and the largest type size in points a record may hold.
inline constexpr double kMaxSheetMm = 1200;
inline constexpr int kMaxTypeSize = 200;

QByteArray encode(const LabelLayout& layout);
// nullopt for a record of the wrong size or one that fails the checks: every value
// finite and within what a sheet can hold (withinSheet), a typeface of at most 40 bytes.
std::optional<LabelLayout> decode(const QByteArray& record);
// The values fit a sheet: sheet sides up to kMaxSheetMm, a type size of 1..kMaxTypeSize,
// margins and gaps not negative, the label inside the margins, no more columns than labels
// fit across the sheet, field boxes of sizes not negative and no larger than the sheet.
bool withinSheet(const LabelLayout& layout);

// Replaces the file's contents with the record; false when it cannot be written.
bool save(const QString& path, const LabelLayout& layout);
// nullopt when the file cannot be read, is not 328 bytes, or fails the checks.
std::optional<LabelLayout> load(const QString& path);
} // namespace lbs

// Columns that fit: (sheet − left − right + gap) / (label + gap), rounded half to even,
// and the right margin that follows. When the rounded count would run past the sheet's edge
// (negative right margin) one column fewer is used; never fewer than one.
struct ColumnFit {
    int columns = 1;
    double rightMargin = 0;
};
ColumnFit fitColumns(double sheetWidth, double leftMargin, double rightMargin, double labelWidth, double gap);
// Columns that fit on the sheet at the given left margin (for a layout whose stored count
// would run off the sheet); at least one.
int columnsOnSheet(const LabelLayout& layout);
// Rows: (sheet − top − bottom + gap) / (gap + label height), rounded half to even.
int fitRows(double sheetHeight, double topMargin, double bottomMargin, double labelHeight, double gap);

// Where the layout comes from when printing or opening the layout dialog.
enum class LayoutSource {
    Standard,    // no remembered file
    File,        // the remembered file was read
    FileMissing, // the remembered file is gone: the value was removed, standard layout
    FileInvalid  // the remembered file exists but is unreadable or invalid: standard layout
};
struct CurrentLayout {
    LabelLayout layout;
    LayoutSource source = LayoutSource::Standard;
    QString path;
};
// The remembered file ("Label file"), or the standard layout.
CurrentLayout loadCurrentLayout(core::Settings& settings, bool viewArtcodes);

} // namespace printing
