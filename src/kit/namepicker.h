#pragma once
// A name chosen from a drop-down list ("Избор на дилър", "Избор на клиент"): "Да" takes the
// name shown, "Добавяне" (Ctrl+Ins in the list) opens the register where new names are
// written and comes back with the one handed over. The rows and the register are the
// caller's; the picker reads the rows when it is shown, under the path check.
//
//   kit::NamePicker p(ctx, {.name = "EndClientPicker", .title = "Избор на клиент", .label = "Клиенти",
//                           .hint = "Ctrl+Ins - добавяне на нов клиент",
//                           .rows = [&] { return clientRows(*ctx.db); },
//                           .add = [&] { return openClientsRegister(); }}, parent);
//   if (p.exec() == QDialog::Accepted) use(p.chosenId(), p.chosenName());
#include "kit/appcontext.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <functional>

class QComboBox;
class QPushButton;

namespace kit {

struct NamedChoice {
    int id = 0;
    QString name;
};

class NamePicker : public QDialog {
    Q_OBJECT
public:
    struct Setup {
        QString name{}; // objectName
        QString title{};
        QString label{}; // above the list
        QString hint{};  // beside the buttons
        std::function<QList<NamedChoice>()> rows{};
        // Opens the register; the ID of the row it hands back, 0 for none.
        std::function<int()> add{};
    };

    NamePicker(AppContext& ctx, Setup setup, QWidget* parent = nullptr);
    int chosenId() const { return chosenId_; }
    QString chosenName() const { return chosenName_; }
    // Re-reads the names, selecting `selectId` when it is among them; false when the path
    // check fails (the picker then closes). A store failure is shown and leaves the list empty.
    bool reload(int selectId = 0);

public Q_SLOTS:
    void add();
    void choose();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppContext& ctx_;
    Setup setup_;
    QComboBox* cbNames_;
    QPushButton* btnYes_;
    QPushButton* btnAdd_;
    int chosenId_ = 0;
    QString chosenName_;
};

} // namespace kit
