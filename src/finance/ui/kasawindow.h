#pragma once
#include "finance/cashregister.h"
#include "kit/appcontext.h"

#include <QDate>
#include <QDialog>
#include <QList>

class QComboBox;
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

// "Наличности в каса": the balances of a shop in every active currency, its cash movements
// of a period, and the recording of a withdrawal, a deposit or a transfer to another shop.
//   TfrmKasa w(ctx, parent);
//   w.exec();
class TfrmKasa : public QDialog {
    Q_OBJECT
public:
    TfrmKasa(kit::AppContext& ctx, QWidget* parent = nullptr);

    // For tests and the main window.
    QComboBox* shopBox() const { return cmbShops_; }
    kit::PeriodBar* period() const { return period_; }
    kit::Grid* grid() const { return grid_; }
    QLineEdit* balanceBox(int currencyId) const; // nullptr for a currency without a slot
    QFrame* transactPanel() const { return pTransact_; }
    QComboBox* kindBox() const { return PayType_; }
    QLineEdit* sumEdit() const { return EditSum_; }
    QComboBox* currencyBox() const { return ValCombo_; }
    QLineEdit* noteEdit() const { return EditNote_; }
    QComboBox* toShopBox() const { return cmbToShops_; }
    QPushButton* saveButton() const { return btnSave_; }
    QPushButton* searchButton() const { return btnSpr_; }
    QLabel* sumLabel() const { return lblSum_; }
    QLabel* noteLabel() const { return lblNote_; }
    int currentShopId() const { return shopId_; }

public Q_SLOTS:
    void btnSprClick();
    void btnTransactClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnPrintClick();

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Slot {
        int currencyId = 0;
        QString code;
        QLineEdit* box = nullptr;
    };

    void buildUi();
    void loadCurrencies();
    void loadShops();
    void shopChosen();
    void computeBalances();
    // The movements of the shop from `from` to `to`, the first row selected, groups open.
    void showList(const QDate& from, const QDate& to);
    void kindChanged();
    void updateSaveEnabled();
    void closePanel();
    void setBrowsing(bool browsing);

    kit::AppContext* ctx_;
    QList<Slot> slots_;
    int shopId_ = 0;
    bool filling_ = false;
    QDate shownFrom_, shownTo_; // the period of the last refresh
    QPoint dragFrom_;

    QGroupBox* top_ = nullptr;
    QComboBox* cmbShops_ = nullptr;
    QWidget* balances_ = nullptr;
    QWidget* bar_ = nullptr;
    kit::PeriodBar* period_ = nullptr;
    QPushButton* btnSpr_ = nullptr;
    QPushButton* btnTransact_ = nullptr;
    kit::Grid* grid_ = nullptr;
    QFrame* pTransact_ = nullptr;
    QLabel* panelTitle_ = nullptr;
    QComboBox* PayType_ = nullptr;
    QLabel* lblSum_ = nullptr;
    QLineEdit* EditSum_ = nullptr;
    QComboBox* ValCombo_ = nullptr;
    QLabel* lblNote_ = nullptr;
    QLineEdit* EditNote_ = nullptr;
    QComboBox* cmbToShops_ = nullptr;
    QPushButton* btnSave_ = nullptr;
};

} // namespace finance
