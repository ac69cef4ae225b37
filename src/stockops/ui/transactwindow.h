#pragma once
#include "kit/reportwindow.h"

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
// movement is being entered. A report of the account rows (the supplier and the period its
// criteria, read again on every change) with the balances and the movement panel.
//   TTransactForm w(ctx, parent);
//   w.exec();
class TTransactForm : public kit::ReportWindow {
    Q_OBJECT
public:
    TTransactForm(kit::AppContext& ctx, QWidget* parent = nullptr);
    ~TTransactForm() override;

    QComboBox* supplierBox() const;
    QCheckBox* periodCheck() const;
    kit::PeriodBar* period() const;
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
    // The supplier's rows (none when no supplier is left); the columns grow to their texts.
    int search() override;

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QStringList printHeaderLines() const override { return headerLines(); }

private:
    struct Slot {
        int currencyId = 0;
        QString code;
        QLineEdit* box = nullptr;
    };

    void buildUi();
    void loadLists();
    void supplierChosen();
    void computeBalances();
    void setBrowsing(bool browsing);
    void closePanel();
    void backToAmount();

    QList<Slot> slots_;
    std::unique_ptr<store::TableWriteLock> lock_;
    QPoint dragFrom_;

    QAction* actNonPayed_ = nullptr;
    QAction* actTransact_ = nullptr;
    QGroupBox* balances_ = nullptr;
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
