/*
 * Fills a QTextDocument template in place. fill() swaps named placeholders for their values in one
 * case-insensitive regular-expression pass. fillLines() expands one placeholder into a table of
 * lines, copying the separator characters that follow it. Both pass values through cut(), so no
 * value can split a paragraph, and both give inserted text the format of the character it
 * replaces. Each search resumes after the text just inserted.
 */
#include "kit/rtf/templatefill.h"

#include <QHash>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace kit::rtf {

namespace {

// A value as it goes into the document: cut, and kept within its paragraph.
QString cut(const QString& value) {
    // CR LF is replaced before a lone CR or LF, so one Windows line end becomes a single U+2028
    // line break inside the block rather than two breaks or a new paragraph.
    QString v = value.left(kMaxValueLength);
    v.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    v.replace(u'\r', QChar::LineSeparator);
    v.replace(u'\n', QChar::LineSeparator);
    return v;
}

// The format of the character at `position` (the one after it).
QTextCharFormat formatAt(QTextDocument& document, int position) {
    QTextCursor c(&document);
    c.setPosition(position);
    // Selecting one character forward makes charFormat() report the format of the character at
    // `position`, not of the one before it.
    c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    return c.charFormat();
}

} // namespace

int fill(QTextDocument& document, const Values& values) {
    QHash<QString, QString> byName;
    QStringList names;
    for (const auto& [name, value] : values) {
        // Keys are lower-cased, so of names differing only in letter case the first listed wins;
        // skipping empty names keeps the pattern from matching empty text.
        if (name.isEmpty() || byName.contains(name.toLower())) continue;
        byName.insert(name.toLower(), cut(value));
        names << name;
    }
    if (names.isEmpty()) return 0;
    // The longest first, so that of two placeholders starting alike the whole one is taken.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QStringList alternatives;
    for (const QString& n : names)
        alternatives << QRegularExpression::escape(n);
    const QRegularExpression re(alternatives.join(u'|'), QRegularExpression::CaseInsensitiveOption);

    int replaced = 0;
    int from = 0;
    for (;;) {
        QTextCursor found = document.find(re, from);
        if (found.isNull()) break;
        const QTextCharFormat format = formatAt(document, found.selectionStart());
        // The match is case-insensitive, so the matched text lower-cased is always a key of
        // byName; after insertText the cursor stands at the value's end, where the next search
        // begins.
        found.insertText(byName.value(found.selectedText().toLower()), format);
        from = found.position();
        ++replaced;
    }
    return replaced;
}

bool fillLines(QTextDocument& document, const QString& placeholder, const QList<QStringList>& lines) {
    if (placeholder.isEmpty()) return false;
    QTextCursor cursor = document.find(placeholder, 0);
    if (cursor.isNull()) return false;
    const QTextCharFormat format = formatAt(document, cursor.selectionStart());

    qsizetype columns = 1;
    for (const QStringList& line : lines)
        columns = std::max(columns, line.size());

    // The separators standing after the placeholder in its paragraph, one per further column.
    struct Separator {
        QString text;
        QTextCharFormat format;
    };
    QList<Separator> separators;
    {
        const QTextBlock block = cursor.block();
        const int end = cursor.selectionEnd();
        const int blockEnd = block.position() + block.length() - 1; // before the paragraph mark
        // Any character counts as a separator; if the paragraph ends first, the missing columns
        // get a tab in the placeholder's format.
        for (int p = end; p < blockEnd && separators.size() < columns - 1; ++p) {
            QTextCursor c(&document);
            c.setPosition(p);
            c.setPosition(p + 1, QTextCursor::KeepAnchor);
            separators.append({c.selectedText(), c.charFormat()});
        }
    }
    const QString first = lines.isEmpty() || lines.first().isEmpty() ? QString() : cut(lines.first().first());

    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList& line = lines[i];
        if (i == 0) {
            cursor.insertText(first, format);
        } else {
            // Splitting the paragraph at the cursor carries the template text still after it into
            // the new paragraph, so that text stays behind the last line.
            cursor.insertBlock();
            cursor.insertText(line.isEmpty() ? QString() : cut(line.first()), format);
        }
        for (qsizetype col = 1; col < columns; ++col) {
            const qsizetype s = col - 1;
            if (i == 0 && s < separators.size()) {
                // On the first line the template's own separators are kept: the cursor steps over
                // each one instead of copying it.
                cursor.movePosition(QTextCursor::NextCharacter);
            } else if (s < separators.size()) {
                cursor.insertText(separators[s].text, separators[s].format);
            } else {
                cursor.insertText(QStringLiteral("\t"), format);
            }
            cursor.insertText(col < line.size() ? cut(line[col]) : QString(), format);
        }
    }
    // With no lines the placeholder is still selected, and inserting empty text deletes it.
    if (lines.isEmpty()) cursor.insertText(QString(), format);

    // Later occurrences take the first line's first column.
    int from = cursor.position();
    for (;;) {
        QTextCursor found = document.find(placeholder, from);
        if (found.isNull()) break;
        found.insertText(first, formatAt(document, found.selectionStart()));
        from = found.position();
    }
    return true;
}

} // namespace kit::rtf
