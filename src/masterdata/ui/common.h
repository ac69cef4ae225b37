#pragma once
#include <QString>

class QLineEdit;
class QObject;
class QValidator;

// Small pieces shared by the master-data windows.
namespace masterdata {

// Cyrillic lower-case letters as capitals; everything else unchanged.
QString upperCyrillic(const QString& text);
// Turns Cyrillic lower-case letters into capitals while the user types.
void capitalizeCyrillicWhileTyping(QLineEdit* edit);

QValidator* digitsValidator(QObject* parent);
// The characters a goods code may hold ('0'-'9', 'A'-'Z', 'a'-'z', '-'), at most 13.
QValidator* goodsCodeValidator(QObject* parent);

} // namespace masterdata
