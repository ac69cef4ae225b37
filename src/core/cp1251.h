#pragma once
#include <QByteArray>
#include <QString>

// Code page 1251 (Windows Cyrillic), the byte form of the texts in the files other installations
// read and write: label layouts and archives. One table of our own, so that a file reads the same
// whatever the platform's converters hold.
namespace core::cp1251 {

// The character of a byte; the one unassigned byte (0x98) reads as U+FFFD.
QChar toUnicode(unsigned char byte);
QString decode(const QByteArray& bytes);
// A character the code page lacks becomes '?', and `complete` (when given) is set to false.
QByteArray encode(const QString& text, bool* complete = nullptr);

} // namespace core::cp1251
