#pragma once
#include "finance/ledgers.h"
#include "kit/reportwindow.h"

class QComboBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kit {
class Grid;
class PeriodBar;
} // namespace kit

namespace finance {

// "Въвеждане на разходи" / "Въвеждане на приходи": the book of expenses or of income of a
// period, the entry of a new record (which also moves the shop's cash) and the types.
// A report of the book's rows (the period its criterion) with the entry and types panels.
//   TRazhForm w(ctx, Book::Expenses, parent);
//   w.exec();
class TRazhForm : public kit::ReportWindow {
    Q_OBJECT
public:
    TRazhForm(kit::AppContext& ctx, Book book, QWidget* parent = nullptr);

    Book book() const { return book_; }
    // For tests.
    kit::PeriodBar* period() const;
    QPushButton* entryButton() const { return btnNew_; }
    QPushButton* typesButton() const { return btnTypes_; }
    QFrame* entryPanel() const { return pRazh_; }
    QLineEdit* sumEdit() const { return editSum_; }
    QComboBox* typeBox() const { return cmbType_; }
    QLineEdit* noteEdit() const { return EditNote_; }
    QComboBox* shopBox() const { return cmbShop_; }
    QDateEdit* dateBox() const { return DateBox_; }
    QFrame* typesPanel() const { return pType_; }
    kit::Grid* typesGrid() const { return typesGrid_; }
    QLineEdit* typeNameEdit() const { return typeName_; }
    QPushButton* button(const char* objectName) const;

public Q_SLOTS:
    void btnSearchClick();
    void btnNewClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnTypesClick();
    void btnNewTypeClick();
    void btnEditTypeClick();
    void btnSaveTypeClick();
    void btnCancelTypeClick();
    void btnExitTypesClick();
    void btnExportClick();
    void btnPrintClick();

    // The search of the period's rows; the date boxes keep the focus after it.
    int search() override;

protected:
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QStringList printHeaderLines() const override;

private:
    void buildUi();
    void buildEntryPanel();
    void buildTypesPanel();
    void loadTypes(int selectId);
    void fillShopBox(bool notAway);
    void setBrowsing(bool browsing);
    void setTypeEditing(bool editing);
    void closeEntry();
    void centre(QWidget* panel);

    Book book_;
    int editedTypeId_ = 0; // the type being edited; 0 for a new one
    bool typeEditing_ = false;
    QPoint dragFrom_;

    QPushButton* btnTypes_ = nullptr;
    QPushButton* btnNew_ = nullptr;
    QPushButton* btnSaveEntry_ = nullptr; // the entry panel's "Запис"

    QFrame* pRazh_ = nullptr;
    QLabel* entryTitle_ = nullptr;
    QLineEdit* editSum_ = nullptr;
    QComboBox* cmbType_ = nullptr;
    QLineEdit* EditNote_ = nullptr;
    QComboBox* cmbShop_ = nullptr;
    QDateEdit* DateBox_ = nullptr;

    QFrame* pType_ = nullptr;
    QLabel* typesTitle_ = nullptr;
    QGroupBox* typesFrame_ = nullptr;
    kit::Grid* typesGrid_ = nullptr;
    QLineEdit* typeName_ = nullptr;
    QPushButton* btnNewType_ = nullptr;
    QPushButton* btnSaveType_ = nullptr;
    QPushButton* btnCancelType_ = nullptr;
    QPushButton* btnEditType_ = nullptr;
    QPushButton* btnExitTypes_ = nullptr;
};

} // namespace finance
