#pragma once
#include "kit/listwindow.h"

#include <QList>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace masterdata {

// "Служители": the list of clerks, the detail panel of one clerk and his rights tree.
// Opened modally from the main menu: TlistClerks w(ctx, parent); w.exec();
class TlistClerks : public kit::ListWindow {
    Q_OBJECT
public:
    explicit TlistClerks(kit::AppContext& ctx, QWidget* parent = nullptr);

    bool isEditing() const { return editing_; }
    // The clerk shown in the panel (0 while a new one is entered).
    int currentClerkId() const { return isNew_ ? 0 : shownId_; }
    // The rights string as the tree shows it.
    QString treeRights() const;
    // Selects the clerk in the list (and shows him when no clerk is being edited).
    bool selectClerk(int id);

public Q_SLOTS:
    void btnNewClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnExitClick();
    void newRecord() override;
    void editRecord() override;
    void deleteRecord() override;

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void buildUi();
    void loadShops();
    void loadList(int clerkId);
    void showClerk(int id);
    void applyRole(int role);
    void renderRights(const QString& rights);
    void setEditing(bool on);
    void rightsItemChanged(QTreeWidgetItem* item);
    void shopChanged();
    bool rightsClickable() const;

    bool editing_ = false;
    bool isNew_ = false;
    bool rendering_ = false;
    bool loading_ = false;
    int shownId_ = 0;    // the clerk in the panel
    int proposedId_ = 0; // the number a new clerk was offered
    int shopId_ = 0;     // the clerk's shop binding as edited
    QString storedRights_;
    QString editRights_;

    QWidget* detail_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* nick_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* info_ = nullptr;
    QComboBox* status_ = nullptr;
    QComboBox* role_ = nullptr;
    QComboBox* shop_ = nullptr;
    QTreeWidget* rights_ = nullptr;
    QList<QTreeWidgetItem*> rightItems_; // by position - 1
    QPushButton* btnNew_ = nullptr;
    QPushButton* btnEdit_ = nullptr;
    QPushButton* btnDelete_ = nullptr;
    QPushButton* btnSave_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    QPushButton* btnExit_ = nullptr;
};

} // namespace masterdata
