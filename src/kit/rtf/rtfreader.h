#pragma once
#include <QByteArray>
#include <QString>
#include <memory>

class QTextDocument;

namespace kit::rtf {

// Bounds of what the reader accepts; larger or deeper files are refused, never read partly.
inline constexpr qsizetype kMaxFileSize = 8 * 1024 * 1024;
inline constexpr int kMaxDepth = 200;

// Reads the rich-text subset our templates use into a new document: code pages (\ansicpg,
// \fcharset) with \'hh, \uN with \ucN fallbacks, paragraphs, line breaks, tabs and tab
// stops, bold, italic, underline, font sizes, the font and colour tables, alignment and
// indents; destinations it does not show (\*, pictures, headers, the style sheet ...) are
// skipped. A file that is not RTF, is truncated, has unbalanced braces, nests deeper than
// kMaxDepth or is larger than kMaxFileSize gives nullptr and the reason in `why`.
std::unique_ptr<QTextDocument> read(const QByteArray& data, QString* why = nullptr);

// The same for a file; a missing, unreadable or oversized file is refused the same way.
std::unique_ptr<QTextDocument> readFile(const QString& path, QString* why = nullptr);

// The path of the file named `name` in `dir`, the name matched without regard to letter case
// (an exact match first); empty when there is none.
QString findFile(const QString& dir, const QString& name);

} // namespace kit::rtf
