// Writes the files an installation carries that the build makes: the icon in its PNG sizes
// (the shapes of velora.svg) and the sample label layouts.
//
//   velora-artwork <output folder>
//
// makes <folder>/icons/<n>x<n>/velora.png and <folder>/labels/*.lbs; exit status 1 when a file
// cannot be written or a layout does not fit its sheet.

#include "printing/labellayout.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRectF>

#include <cstdio>

namespace {

const QColor kBlue(0x1d, 0x5f, 0x7a);
const QColor kSky(0x9f, 0xd3, 0xe6);
const QColor kAmber(0xf2, 0xb1, 0x34);
const QColor kRed(0xe4, 0x57, 0x2e);

// The icon drawn in the 256-unit square of velora.svg.
QImage icon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 256.0, size / 256.0);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(16, 16, 224, 224), 40, 40);
    p.fillRect(QRectF(60, 112, 136, 92), Qt::white);
    p.fillRect(QRectF(74, 130, 30, 30), kSky);
    p.fillRect(QRectF(152, 130, 30, 30), kSky);
    p.fillRect(QRectF(113, 144, 30, 60), kBlue);
    for (int i = 0; i < 4; ++i) {
        const QColor stripe = i % 2 == 0 ? kAmber : kRed;
        const double x = 48 + 40 * i;
        p.fillRect(QRectF(x, 56, 40, 44), stripe);
        p.setBrush(stripe);
        p.drawPie(QRectF(x, 80, 40, 40), 180 * 16, 180 * 16);
    }
    return image;
}

printing::LabelLayout sheetOf(double labelWidth, double labelHeight, double left, double top, int typeSize) {
    printing::LabelLayout l = printing::LabelLayout::standard(true);
    l.typeface = QStringLiteral("DejaVu Sans");
    l.typeSize = typeSize;
    l.labelWidth = labelWidth;
    l.labelHeight = labelHeight;
    l.leftMargin = left;
    l.rightMargin = left;
    l.topMargin = top;
    l.bottomMargin = top;
    l.computeColumns();
    return l;
}

// 3 x 8 labels of 70 x 37 mm on A4.
printing::LabelLayout a4ThreeByEight() {
    printing::LabelLayout l = sheetOf(70, 37, 0, 0.5, 9);
    l.article = {4, 3, 62, 5};
    l.brand = {4, 9, 30, 5};
    l.model = {36, 9, 30, 5};
    l.info = {4, 15, 62, 5};
    l.code = {4, 21, 62, 13};
    l.description = {4, 3, 62, 31};
    return l;
}

// 4 x 10 labels of 48.5 x 25.4 mm on A4.
printing::LabelLayout a4FourByTen() {
    printing::LabelLayout l = sheetOf(48.5, 25.4, 8, 21.5, 7);
    l.article = {2, 1.5, 44.5, 3.5};
    l.brand = {2, 5, 21, 3.5};
    l.model = {24.5, 5, 21, 3.5};
    l.info = {2, 8.5, 44.5, 3.5};
    l.code = {2, 12.5, 44.5, 11};
    l.description = {2, 1.5, 44.5, 22};
    return l;
}

bool writeLayout(const QDir& dir, const QString& name, const printing::LabelLayout& layout) {
    if (!printing::lbs::withinSheet(layout)) {
        std::fprintf(stderr, "%s does not fit its sheet\n", qPrintable(name));
        return false;
    }
    return printing::lbs::save(dir.filePath(name), layout);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velora-artwork <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    bool ok = true;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString folder = QStringLiteral("icons/%1x%1").arg(size);
        ok =
            out.mkpath(folder) && icon(size).save(out.filePath(folder + QStringLiteral("/velora.png"))) && ok;
    }
    ok = out.mkpath(QStringLiteral("labels")) && ok;
    const QDir labels(out.filePath(QStringLiteral("labels")));
    ok = writeLayout(labels, QStringLiteral("Etiket.lbs"), printing::LabelLayout::standard(true)) && ok;
    ok = writeLayout(labels, QStringLiteral("Etiket-A4-3x8.lbs"), a4ThreeByEight()) && ok;
    ok = writeLayout(labels, QStringLiteral("Etiket-A4-4x10.lbs"), a4FourByTen()) && ok;
    if (!ok) std::fprintf(stderr, "velora-artwork: not every file could be written into %s\n", argv[1]);
    return ok ? 0 : 1;
}
