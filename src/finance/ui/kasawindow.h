#pragma once
#include "finance/cashregister.h"
#include "kit/reportwindow.h"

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
// A report of the cash rows (the shop and the period its criteria) with a panel of its own.
//   TfrmKasa w(ctx, parent);
//   w.exec();
class TfrmKasa : public kit::ReportWindow {
    Q_OBJECT
public:
    TfrmKasa(kit::AppContext& ctx, QWidget* parent = nullptr);

    // For tests and the main window.
    QComboBox* shopBox() const;
    kit::PeriodBar* period() const;
    QLineEdit* balanceBox(int currencyId) const; // nullptr for a currency without a slot
    QFrame* transactPanel() const { return pTransact_; }
    QComboBox* kindBox() const { return PayType_; }
    QLineEdit* sumEdit() const { return EditSum_; }
    QComboBox* currencyBox() const { return ValCombo_; }
    QLineEdit* noteEdit() const { return EditNote_; }
    QComboBox* toShopBox() const { return cmbToShops_; }
    QPushButton* saveButton() const { return btnSave_; }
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
    QStringList printHeaderLines() const override;

private:
    struct Slot {
        int currencyId = 0;
        QString code;
        QLineEdit* box = nullptr;
    };

    void buildUi();
    void loadCurrencies();
    void shopChosen();
    void computeBalances();
    void kindChanged();
    void updateSaveEnabled();
    void closePanel();
    void setBrowsing(bool browsing);

    QList<Slot> slots_;
    int shopId_ = 0;
    QPoint dragFrom_;

    QGroupBox* top_ = nullptr;
    QWidget* balances_ = nullptr;
    QLabel* warning_ = nullptr;
    QPushButton* btnTransact_ = nullptr;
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
