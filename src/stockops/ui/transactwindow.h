#pragma once
#include "kit/appcontext.h"

#include <QDialog>
#include <QList>
#include <QPoint>
#include <memory>

class QAction;
class QCheckBox;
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

namespace store {
class TableWriteLock;
}

namespace stockops {

// "Плащания към доставчици": a supplier's account by currency with its balances, and the
// recording of a payment to the supplier or a loan taken from him, each booked on the
// account and in the cash of a shop. The supplier accounts are write-locked while a
// movement is being entered.
//   TTransactForm w(ctx, parent);
//   w.exec();
class TTransactForm : public QDialog {
    Q_OBJECT
public:
    TTransactForm(kit::AppContext& ctx, QWidget* parent = nullptr);
    ~TTransactForm() override;

    QComboBox* supplierBox() const { return cmbDost_; }
    QCheckBox* periodCheck() const { return chkPeriod_; }
    kit::PeriodBar* period() const { return period_; }
    kit::Grid* grid() const { return grid_; }
    QLineEdit* balanceBox(int currencyId) const; // nullptr for a currency without a slot
    QFrame* transactPanel() const { return pTransact_; }
    QComboBox* kindBox() const { return PayType_; }
    QLineEdit* sumEdit() const { return EditSum_; }
    QComboBox* currencyBox() const { return ValCombo_; }
    QLineEdit* noteEdit() const { return EditNote_; }
    QComboBox* shopBox() const { return cmShops_; }
    QAction* unpaidAction() const { return actNonPayed_; }
    QAction* transactAction() const { return actTransact_; }
    int supplierId() const;
    bool entering() const;
    // The print's header lines.
    QStringList headerLines() const;

public Q_SLOTS:
    void btnTransactClick(); // "На финасови задължения", a double click on the grid
    void btnNonPayedClick(); // "На неизплатени стоки"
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
    void loadLists();
    void loadSuppliers();
    void supplierChosen();
    void refreshList();
    void computeBalances();
    void setBrowsing(bool browsing);
    void closePanel();
    void backToAmount();

    kit::AppContext& ctx_;
    QList<Slot> slots_;
    std::unique_ptr<store::TableWriteLock> lock_;
    QPoint dragFrom_;
    bool filling_ = false;

    QWidget* top_ = nullptr;
    QComboBox* cmbDost_ = nullptr;
    QLabel* lblDost_ = nullptr;
    QCheckBox* chkPeriod_ = nullptr;
    kit::PeriodBar* period_ = nullptr;
    QAction* actNonPayed_ = nullptr;
    QAction* actTransact_ = nullptr;
    QGroupBox* balances_ = nullptr;
    kit::Grid* grid_ = nullptr;
    QFrame* pTransact_ = nullptr;
    QLabel* panelTitle_ = nullptr;
    QComboBox* PayType_ = nullptr;
    QLineEdit* EditSum_ = nullptr;
    QComboBox* ValCombo_ = nullptr;
    QLineEdit* EditNote_ = nullptr;
    QComboBox* cmShops_ = nullptr;
    QPushButton* btnSave_ = nullptr;
};

} // namespace stockops
