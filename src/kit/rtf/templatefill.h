#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

class QTextDocument;

namespace kit::rtf {

// Values longer than this are cut before they go into a template.
inline constexpr int kMaxValueLength = 255;

using Values = QList<std::pair<QString, QString>>; // placeholder ("$name$") and its value

// Replaces every occurrence of the placeholders in one forward pass over the document: each
// occurrence found in the template's own text takes its value (cut to kMaxValueLength) in
// the character format of the placeholder's first character, and the search goes on after
// the inserted value, so a value is never searched again (a value holding a placeholder
// prints as it stands). Returns the number of occurrences replaced.
int fill(QTextDocument& document, const Values& values);

// Lays out a table of lines at the first occurrence of `placeholder`: the characters that
// follow it in its paragraph (one per further column, a tab in our templates) separate the
// columns. Line 1 takes the placeholder's place; each further line becomes a paragraph of
// its own, formatted like the first, with copies of the same separators, so the template's
// text after the separators stays after the last line. Every later occurrence of the
// placeholder takes the first line's first column; with no lines the placeholders are
// removed and the separators stay. Values are cut to kMaxValueLength and never searched
// again. Returns false when the placeholder does not occur.
bool fillLines(QTextDocument& document, const QString& placeholder, const QList<QStringList>& lines);

} // namespace kit::rtf
