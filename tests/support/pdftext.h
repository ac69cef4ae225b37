#pragma once
#include <QProcess>
#include <QString>

namespace vt {

// The text of a PDF as pdftotext lays it out (empty when it cannot be read).
inline QString pdfText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace vt
