/*
 * Reads spreadsheets back for the tests without a spreadsheet library. zipEntry finds one member
 * of a zip archive by walking its central directory, then returns it as stored or inflates it with
 * zlib. readXlsx takes three members through zipEntry in turn: the shared strings, then the
 * styles, then the chosen worksheet. The styles reduce each cell format to a format code and a
 * bold flag, and the worksheet's cells look both lists up by their s index. A missing
 * shared-strings or styles member reads as empty XML, but a missing worksheet returns an empty
 * sheet with ok false.
 */
#include "support/xlsxread.h"

#include <QFile>
#include <QList>
#include <QXmlStreamReader>
#include <zlib.h>

namespace vt {

namespace {
// A read out of range gives 0 instead of failing, so a truncated archive simply fails the
// signature comparisons that follow.
quint32 le32(const QByteArray& b, qsizetype at) {
    if (at < 0 || at + 4 > b.size()) return 0;
    const auto* p = reinterpret_cast<const uchar*>(b.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}
quint16 le16(const QByteArray& b, qsizetype at) {
    if (at < 0 || at + 2 > b.size()) return 0;
    const auto* p = reinterpret_cast<const uchar*>(b.constData() + at);
    return quint16(p[0] | p[1] << 8);
}

// Negative window bits select raw deflate without a zlib header, which is how zip stores members.
// One Z_FINISH call must produce exactly the size the directory declares; a shorter, longer or
// broken stream gives an empty array.
QByteArray inflateRaw(const QByteArray& in, qsizetype expected) {
    QByteArray out(expected, Qt::Uninitialized);
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return {};
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    if (rc != Z_STREAM_END || z.total_out != uLong(expected)) return {};
    return out;
}
} // namespace

QByteArray zipEntry(const QString& zipPath, const QString& entry) {
    QFile f(zipPath);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray zip = f.readAll();
    qsizetype eocd = -1;
    // The end record is at least 22 bytes and may be followed by a comment of up to 65535 bytes,
    // so the backward scan starts 22 bytes from the end and gives up 65535 bytes further back.
    for (qsizetype i = zip.size() - 22; i >= 0 && i >= zip.size() - 22 - 65535; --i)
        if (le32(zip, i) == 0x06054b50) {
            eocd = i;
            break;
        }
    if (eocd < 0) return {};
    // The end record holds the entry count at offset 10 and the directory's start at offset 16.
    const int count = le16(zip, eocd + 10);
    qsizetype at = le32(zip, eocd + 16);
    for (int n = 0; n < count; ++n) {
        if (le32(zip, at) != 0x02014b50) return {};
        const int method = le16(zip, at + 10);
        const quint32 csize = le32(zip, at + 20);
        const quint32 usize = le32(zip, at + 24);
        const int nameLen = le16(zip, at + 28), extraLen = le16(zip, at + 30),
                  commentLen = le16(zip, at + 32);
        const quint32 local = le32(zip, at + 42);
        const QString name = QString::fromUtf8(zip.mid(at + 46, nameLen));
        // The cursor moves past the whole directory record before the name test, so skipped
        // entries keep the walk in step.
        at += 46 + nameLen + extraLen + commentLen;
        if (name != entry) continue;
        if (le32(zip, local) != 0x04034b50) return {};
        // The data starts after the local header's 30 fixed bytes plus that header's own name and
        // extra lengths, which may differ from those in the directory record.
        const qsizetype data = local + 30 + le16(zip, local + 26) + le16(zip, local + 28);
        const QByteArray raw = zip.mid(data, csize);
        // Method 0 is stored and 8 is deflated; any other method yields empty.
        if (method == 0) return raw;
        if (method == 8) return inflateRaw(raw, usize);
        return {};
    }
    return {};
}

XlsxSheet readXlsx(const QString& path, int sheet) {
    XlsxSheet out;
    // Shared strings: the text runs of each <si>.
    QStringList shared;
    {
        // Without this member the reader gets empty input and ends at once, so cells of type "s"
        // later read as empty.
        QXmlStreamReader x(zipEntry(path, QStringLiteral("xl/sharedStrings.xml")));
        QString current;
        bool inSi = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("si")) {
                inSi = true;
                current.clear();
            } else if (x.isEndElement() && x.name() == QLatin1String("si")) {
                inSi = false;
                shared << current;
            } else if (inSi && x.isStartElement() && x.name() == QLatin1String("t")) {
                // Each <t> run inside one <si> is appended, so the pieces of a formatted string
                // join into one value.
                current += x.readElementText();
            }
        }
    }
    // Styles: number format codes and bold fonts of each cell format.
    QList<QString> xfFormat;
    QList<bool> xfBold;
    {
        // Built-in format ids are seeded here; numFmt elements in the file add or replace codes by
        // id.
        QHash<int, QString> codes{{0, QString()},
                                  {1, QStringLiteral("0")},
                                  {2, QStringLiteral("0.00")},
                                  {3, QStringLiteral("#,##0")},
                                  {4, QStringLiteral("#,##0.00")},
                                  {14, QStringLiteral("m/d/yy")}};
        QList<bool> fontBold;
        QXmlStreamReader x(zipEntry(path, QStringLiteral("xl/styles.xml")));
        bool inFonts = false, inXfs = false;
        while (!x.atEnd()) {
            x.readNext();
            const auto n = x.name();
            if (x.isStartElement()) {
                if (n == QLatin1String("numFmt"))
                    codes.insert(x.attributes().value(QLatin1String("numFmtId")).toInt(),
                                 x.attributes().value(QLatin1String("formatCode")).toString());
                else if (n == QLatin1String("fonts"))
                    inFonts = true;
                else if (inFonts && n == QLatin1String("font"))
                    fontBold << false;
                else if (inFonts && n == QLatin1String("b") && !fontBold.isEmpty())
                    fontBold.last() = true;
                else if (n == QLatin1String("cellXfs"))
                    inXfs = true;
                else if (inXfs && n == QLatin1String("xf")) {
                    // The n-th xf under cellXfs serves cells with s = n. An unknown numFmtId gives
                    // "" (General); a missing fontId reads as font 0, and an out-of-range one as
                    // not bold.
                    xfFormat << codes.value(x.attributes().value(QLatin1String("numFmtId")).toInt());
                    xfBold << fontBold.value(x.attributes().value(QLatin1String("fontId")).toInt());
                }
            } else if (x.isEndElement()) {
                if (n == QLatin1String("fonts")) inFonts = false;
                if (n == QLatin1String("cellXfs")) inXfs = false;
            }
        }
    }
    const QByteArray xml = zipEntry(path, QStringLiteral("xl/worksheets/sheet%1.xml").arg(sheet));
    if (xml.isEmpty()) return out;
    QXmlStreamReader x(xml);
    QString ref, type;
    // ref and type stay set after the <c> start so that the <v> or inline <t> inside it can find
    // its cell.
    int style = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("row")) {
            const auto level = x.attributes().value(QLatin1String("outlineLevel"));
            if (!level.isEmpty())
                out.outlineLevel.insert(x.attributes().value(QLatin1String("r")).toInt(), level.toInt());
        } else if (x.isStartElement() && x.name() == QLatin1String("c")) {
            ref = x.attributes().value(QLatin1String("r")).toString();
            type = x.attributes().value(QLatin1String("t")).toString();
            style = x.attributes().value(QLatin1String("s")).toInt();
            XlsxCell cell;
            cell.numFmt = xfFormat.value(style);
            cell.bold = xfBold.value(style);
            // A cell counts as a number when its t attribute is absent or "n".
            cell.number = type.isEmpty() || type == QLatin1String("n");
            out.cells.insert(ref, cell);
        } else if (x.isStartElement() && (x.name() == QLatin1String("v") || x.name() == QLatin1String("t"))) {
            const QString v = x.readElementText();
            XlsxCell& cell = out.cells[ref];
            // A shared-string index beyond the list gives an empty value.
            cell.value = type == QLatin1String("s") ? shared.value(v.toInt()) : v;
        }
    }
    // Errors in the shared strings or styles do not affect ok.
    out.ok = !x.hasError();
    return out;
}

} // namespace vt
