#pragma once
#include <QString>
#include <functional>

class QDialog;
class QLineEdit;
class QObject;
class QValidator;

// Small pieces shared by the master-data windows.
namespace masterdata {

// Runs a child window modally and returns its result. Tests replace the runner to drive
// the child without a modal loop; nullptr restores the real one.
int runDialog(QDialog& dialog);
void setDialogRunner(std::function<int(QDialog&)> runner);

// Cyrillic lower-case letters as capitals; everything else unchanged.
QString upperCyrillic(const QString& text);
// Turns Cyrillic lower-case letters into capitals while the user types.
void capitalizeCyrillicWhileTyping(QLineEdit* edit);

QValidator* digitsValidator(QObject* parent);
// The characters a goods code may hold ('0'-'9', 'A'-'Z', 'a'-'z', '-'), at most 13.
QValidator* goodsCodeValidator(QObject* parent);

} // namespace masterdata
