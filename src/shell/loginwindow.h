#pragma once
#include "core/session.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace shell {

class TvelMain;

// The login window "Въведете име и парола". "Вход" runs the confirm step against the
// clerks table; on success the main window takes over the login and the window closes
// accepted. "Отказ" closes it rejected (the main window stays cancelled).
class TfrmInput : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHeight = 122;
    explicit TfrmInput(TvelMain& main, QWidget* parent = nullptr);

    QLineEdit* userEdit() const { return eUser_; }
    QLineEdit* passEdit() const { return ePass_; }
    QPushButton* okButton() const { return btnOK_; }
    QPushButton* cancelButton() const { return btnCancel_; }

public Q_SLOTS:
    void btnOKClick();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void backToName();

    TvelMain& main_;
    QLineEdit* eUser_;
    QLineEdit* ePass_;
    QPushButton* btnOK_;
    QPushButton* btnCancel_;
};

} // namespace shell
