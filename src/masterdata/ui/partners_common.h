#pragma once
#include <QObject>
#include <QString>
#include <functional>

class QDialog;
class QLineEdit;
class QValidator;
class QWidget;

namespace store {
class DbError;
}

// Small pieces shared by the master-data windows.
namespace masterdata {

// Runs a child window modally and returns its result. Tests replace the runner to drive
// the child without a modal loop; nullptr restores the real one.
int runDialog(QDialog& dialog);
void setDialogRunner(std::function<int(QDialog&)> runner);

// A failure of the store that no check of the window foresaw.
void showDbError(QWidget* parent, const store::DbError& e);

// Cyrillic lower-case letters as capitals; everything else unchanged.
QString upperCyrillic(const QString& text);
// Turns Cyrillic lower-case letters into capitals while the user types.
void capitalizeCyrillicWhileTyping(QLineEdit* edit);

QValidator* digitsValidator(QObject* parent);
QValidator* goodsCodeValidator(QObject* parent);

// Tells the main window that names or models it shows have changed.
class NomenclatureNotifier : public QObject {
    Q_OBJECT
public:
    static NomenclatureNotifier& instance();

Q_SIGNALS:
    // Articles or brands were added, renamed or deleted.
    void namesChanged();
    // Models were added, edited or deleted; `modelId` is the one worked on last (0: none).
    void modelsChanged(int modelId);
};

} // namespace masterdata
