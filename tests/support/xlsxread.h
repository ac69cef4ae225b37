#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>

namespace vt {

// One file out of a zip archive (stored or deflated); empty when missing or damaged.
QByteArray zipEntry(const QString& zipPath, const QString& entry);

struct XlsxCell {
    QString value; // the text, or the number as written in the file
    bool number = false;
    QString numFmt; // the cell's number format code ("" for General)
    bool bold = false;
};

struct XlsxSheet {
    QHash<QString, XlsxCell> cells; // by reference: "A1"
    QHash<int, int> outlineLevel;   // 1-based row -> outline level (rows without one: absent)
    bool ok = false;
    XlsxCell cell(const QString& ref) const { return cells.value(ref); }
};

// The n-th worksheet (1-based) of an .xlsx file.
XlsxSheet readXlsx(const QString& path, int sheet = 1);

} // namespace vt
