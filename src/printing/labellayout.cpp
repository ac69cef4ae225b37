/*
 * Builds, measures, stores and loads label sheet layouts. standard() gives the built-in layout,
 * while fitColumns, columnsOnSheet and fitRows derive how many labels fit from the sheet's sizes.
 * encode and decode map a layout to and from one fixed 328-byte little-endian record, and decode
 * refuses any record that withinSheet rejects. save and load move that record to and from a file.
 * loadCurrentLayout picks the file remembered in the settings or falls back to the standard
 * layout, reporting which one it used.
 */
#include "printing/labellayout.h"

#include "core/cp1251.h"
#include "core/money.h"
#include "core/settings.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace printing {

// The sizes fit an A4 sheet exactly: 10 + 5 × 38 = 200, which leaves the 10 mm right margin, and
// fitRows gives (297 − 21.4) / 21.2 = 13 rows.
LabelLayout LabelLayout::standard(bool viewArtcodes) {
    LabelLayout l;
    l.typeface = QStringLiteral("Times New Roman");
    l.typeSize = 6;
    l.labelWidth = 38;
    l.labelHeight = 21.2;
    l.sheetWidth = 210;
    l.sheetHeight = 297;
    l.leftMargin = 10;
    l.rightMargin = 10;
    l.topMargin = 10.7;
    l.bottomMargin = 10.7;
    l.horizontalGap = 0;
    l.verticalGap = 0;
    l.columns = 5;
    l.codeAsBarcode = true;
    l.showCode = viewArtcodes;
    l.showInfo = true;
    l.showDescription = false;
    l.article = {3, 2, 33, 3};
    l.brand = {3, 5.3, 16, 3};
    l.model = {20, 5.3, 16, 3};
    l.code = {3, 12, 33, 7};
    l.info = {3, 8.5, 33, 3};
    l.description = {5, 15, 65, 30};
    return l;
}

// Reuses the const switch; the cast only removes the const that the static_cast added, since this
// object is not const here.
FieldRect& LabelLayout::field(Field f) {
    return const_cast<FieldRect&>(static_cast<const LabelLayout*>(this)->field(f));
}

const FieldRect& LabelLayout::field(Field f) const {
    switch (f) {
    case Field::Article:
        return article;
    case Field::Brand:
        return brand;
    case Field::Model:
        return model;
    case Field::Code:
        return code;
    case Field::Info:
        return info;
    case Field::Description:
        return description;
    }
    // Reached only for a value outside the enum; it then falls back to the article box.
    return article;
}

bool LabelLayout::isShown(Field f) const {
    switch (f) {
    case Field::Code:
        return showCode;
    case Field::Info:
        return showInfo;
    case Field::Description:
        return showDescription;
    default:
        return true;
    }
}

// A zero label size would make the pitch meaningless, so columns and rightMargin are left as they
// were. The right margin is written back so that the margins, labels and gaps add up to the sheet
// width.
void LabelLayout::computeColumns() {
    if (labelWidth == 0 || labelHeight == 0) return;
    const ColumnFit fit = fitColumns(sheetWidth, leftMargin, rightMargin, labelWidth, horizontalGap);
    columns = fit.columns;
    rightMargin = fit.rightMargin;
}

int LabelLayout::rows() const {
    return fitRows(sheetHeight, topMargin, bottomMargin, labelHeight, verticalGap);
}

// Example: sheet 210, left 10, right 0, label 44, gap 0 gives 200 / 44 = 4.55, which rounds to 5.
// That makes the right margin 210 − 220 − 10 = −20, so the loop drops to 4 columns with a right
// margin of 24.
ColumnFit fitColumns(double sheetWidth, double leftMargin, double rightMargin, double labelWidth,
                     double gap) {
    ColumnFit fit;
    const double pitch = labelWidth + gap;
    // With no positive pitch there is nothing to divide by; one column is returned with the margin
    // left over beside one label.
    if (pitch <= 0) return {1, sheetWidth - labelWidth - leftMargin};
    const double n = core::roundHalfEven((sheetWidth - leftMargin - rightMargin + gap) / pitch, 0);
    // A NaN or infinite quotient gives one column, and the clamp keeps a huge quotient from
    // overflowing int.
    fit.columns = std::isfinite(n) ? int(std::clamp(n, 1.0, 10000.0)) : 1;
    // The span of c columns is c labels with c − 1 gaps between them, hence c × pitch − gap.
    auto right = [&](int c) { return sheetWidth - (c * pitch - gap) - leftMargin; };
    fit.rightMargin = right(fit.columns);
    // Rounding up may place the last column past the sheet's edge.
    while (fit.rightMargin < -1e-9 && fit.columns > 1) {
        --fit.columns;
        fit.rightMargin = right(fit.columns);
    }
    return fit;
}

// Only ever lowers the stored count, keeping at least one column; the 1e-9 tolerance keeps an
// exact fit from being lost to floating-point noise.
int columnsOnSheet(const LabelLayout& l) {
    const double pitch = l.labelWidth + l.horizontalGap;
    int c = std::max(1, l.columns);
    while (c > 1 && l.sheetWidth - (c * pitch - l.horizontalGap) - l.leftMargin < -1e-9)
        --c;
    return c;
}

// Unlike columns, rows may come out as 0, both for a non-positive pitch and for a non-finite
// quotient.
int fitRows(double sheetHeight, double topMargin, double bottomMargin, double labelHeight, double gap) {
    const double pitch = labelHeight + gap;
    if (pitch <= 0) return 0;
    const double n = core::roundHalfEven((sheetHeight - topMargin - bottomMargin + gap) / pitch, 0);
    return std::isfinite(n) ? int(std::clamp(n, 0.0, 10000.0)) : 0;
}

namespace lbs {

namespace {
// Field order of the record: article, brand, model, code, description, info; each as
// top, left, width, height.
constexpr LabelLayout::Field kFileFields[] = {LabelLayout::Field::Article,     LabelLayout::Field::Brand,
                                              LabelLayout::Field::Model,       LabelLayout::Field::Code,
                                              LabelLayout::Field::Description, LabelLayout::Field::Info};

// These helpers do no bounds checks; every caller passes an offset that leaves room for the value
// inside the 328-byte record.
void putDouble(QByteArray& b, int at, double v) {
    qToLittleEndian<double>(v, b.data() + at);
}
void putInt(QByteArray& b, int at, qint32 v) {
    qToLittleEndian<qint32>(v, b.data() + at);
}
double getDouble(const QByteArray& b, int at) {
    return qFromLittleEndian<double>(b.constData() + at);
}
qint32 getInt(const QByteArray& b, int at) {
    return qFromLittleEndian<qint32>(b.constData() + at);
}
} // namespace

// Layout: 0–63 hold the eight sheet and label doubles; 64–255 hold six fields × 4 doubles; 256 and
// 264 the gaps; 272 columns and 276 type size as int32; 280 the typeface length; 281–320 the
// typeface; 321–324 the flags. Bytes 325–327 stay zero.
QByteArray encode(const LabelLayout& l) {
    QByteArray b(kRecordSize, '\0');
    const double head[] = {l.labelWidth, l.labelHeight, l.sheetWidth, l.sheetHeight,
                           l.leftMargin, l.rightMargin, l.topMargin,  l.bottomMargin};
    for (int i = 0; i < 8; ++i)
        putDouble(b, i * 8, head[i]);
    int at = 64;
    for (LabelLayout::Field f : kFileFields) {
        const FieldRect& r = l.field(f);
        // The record order is top, left, width, height, not the struct's left, top order; decode
        // reads it back the same way.
        for (double v : {r.top, r.left, r.width, r.height}) {
            putDouble(b, at, v);
            at += 8;
        }
    }
    putDouble(b, 256, l.horizontalGap);
    putDouble(b, 264, l.verticalGap);
    putInt(b, 272, l.columns);
    putInt(b, 276, l.typeSize);
    // The record holds 40 bytes of typeface; a longer name is cut there.
    const QByteArray face = core::cp1251::encode(l.typeface).left(kTypefaceMax);
    // The length fits one byte because the face was cut to 40.
    b[280] = char(face.size());
    std::memcpy(b.data() + 281, face.constData(), size_t(face.size()));
    b[321] = l.codeAsBarcode ? 1 : 0;
    b[322] = l.showCode ? 1 : 0;
    b[323] = l.showInfo ? 1 : 0;
    b[324] = l.showDescription ? 1 : 0;
    return b;
}

bool withinSheet(const LabelLayout& l) {
    const auto in = [](double v, double lo, double hi) { return v >= lo && v <= hi; };
    if (!in(l.sheetWidth, 1, kMaxSheetMm) || !in(l.sheetHeight, 1, kMaxSheetMm)) return false;
    if (!in(l.typeSize, 1, kMaxTypeSize)) return false;
    // Margins and gaps are distances on the sheet; the label fits inside the margins.
    for (double d : {l.leftMargin, l.rightMargin, l.topMargin, l.bottomMargin})
        if (!in(d, 0, l.sheetWidth + l.sheetHeight)) return false;
    if (!in(l.horizontalGap, 0, l.sheetWidth) || !in(l.verticalGap, 0, l.sheetHeight)) return false;
    if (l.labelWidth <= 0 || l.labelHeight <= 0 || l.leftMargin + l.labelWidth > l.sheetWidth ||
        l.topMargin + l.labelHeight > l.sheetHeight)
        return false;
    // No more columns than labels fit side by side on the sheet.
    if (l.columns < 1 || l.columns > int(std::floor(l.sheetWidth / l.labelWidth)) + 1) return false;
    for (LabelLayout::Field f : kFileFields) {
        const FieldRect& r = l.field(f);
        if (!in(r.width, 0, l.sheetWidth) || !in(r.height, 0, l.sheetHeight) ||
            !in(r.left, -l.sheetWidth, l.sheetWidth) || !in(r.top, -l.sheetHeight, l.sheetHeight))
            return false;
    }
    return true;
}

// Offsets 0–271 are exactly the 34 doubles; NaN and infinity are refused before any value is used.
// The two int32 values are range-checked by withinSheet.
std::optional<LabelLayout> decode(const QByteArray& b) {
    if (b.size() != kRecordSize) return std::nullopt;
    for (int at = 0; at < 272; at += 8)
        if (!std::isfinite(getDouble(b, at))) return std::nullopt;
    LabelLayout l;
    l.labelWidth = getDouble(b, 0);
    l.labelHeight = getDouble(b, 8);
    l.sheetWidth = getDouble(b, 16);
    l.sheetHeight = getDouble(b, 24);
    l.leftMargin = getDouble(b, 32);
    l.rightMargin = getDouble(b, 40);
    l.topMargin = getDouble(b, 48);
    l.bottomMargin = getDouble(b, 56);
    int at = 64;
    for (LabelLayout::Field f : kFileFields) {
        FieldRect& r = l.field(f);
        r.top = getDouble(b, at);
        r.left = getDouble(b, at + 8);
        r.width = getDouble(b, at + 16);
        r.height = getDouble(b, at + 24);
        at += 32;
    }
    l.horizontalGap = getDouble(b, 256);
    l.verticalGap = getDouble(b, 264);
    l.columns = getInt(b, 272);
    l.typeSize = getInt(b, 276);
    // The typeface is decoded only after the length and every other value have passed their
    // checks.
    const int faceLength = quint8(b[280]);
    if (!withinSheet(l) || faceLength > kTypefaceMax) return std::nullopt;
    l.typeface = core::cp1251::decode(b.mid(281, faceLength));
    // Any nonzero byte counts as true, not only 1.
    l.codeAsBarcode = b[321] != 0;
    l.showCode = b[322] != 0;
    l.showInfo = b[323] != 0;
    l.showDescription = b[324] != 0;
    return l;
}

// With QSaveFile the old file stays untouched until commit; a short write is cancelled, leaving
// the previous contents in place.
bool save(const QString& path, const LabelLayout& layout) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    const QByteArray record = encode(layout);
    if (f.write(record) != record.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

std::optional<LabelLayout> load(const QString& path) {
    QFile f(path);
    // The size is checked first so that a large or special file is never read whole.
    if (!QFileInfo(path).isFile() || f.size() != kRecordSize || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Asking for one byte more than a record means a file that grew after the size check reads as
    // 329 bytes, and decode refuses it.
    return decode(f.read(kRecordSize + 1));
}

} // namespace lbs

// When no key is stored, the standard layout comes back with an empty path. A file that is present
// but invalid keeps its key and its path but yields the standard layout.
CurrentLayout loadCurrentLayout(core::Settings& settings, bool viewArtcodes) {
    CurrentLayout c{LabelLayout::standard(viewArtcodes), LayoutSource::Standard, {}};
    if (!settings.contains(core::keys::LabelFile)) return c;
    c.path = settings.text(core::keys::LabelFile);
    if (c.path.isEmpty() || !QFileInfo::exists(c.path)) {
        settings.remove(core::keys::LabelFile);
        c.source = LayoutSource::FileMissing;
        return c;
    }
    if (auto l = lbs::load(c.path)) {
        c.layout = *l;
        c.source = LayoutSource::File;
    } else {
        c.source = LayoutSource::FileInvalid;
    }
    return c;
}

} // namespace printing
