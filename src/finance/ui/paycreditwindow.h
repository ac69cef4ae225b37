#pragma once
#include "finance/leasing.h"
#include "kit/reportwindow.h"

#include <QDialog>
#include <QPoint>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace kit {
class Grid;
class PeriodBar;
} // namespace kit

namespace finance {

// "Плащания от лизингови институции": a leasing company's account over a period, its total
// debt, and the recording of a payment received from it: a free amount on the floating panel
// or, for a company with contracts, the contracts marked in "Плащане по списък".
// The company and the period are the criteria of a report of rows computed from the account.
//   TfrmPayCredit w(ctx, parent);
//   w.exec();
class TfrmPayCredit : public kit::ReportWindow {
    Q_OBJECT
public:
    TfrmPayCredit(kit::AppContext& ctx, QWidget* parent = nullptr);

    QComboBox* companyBox() const;
    kit::PeriodBar* period() const;
    QLineEdit* totalBox() const { return edTotal_; }
    QPushButton* refreshButton() const { return searchButton(); }
    QPushButton* payButton() const { return btnPay_; }
    QFrame* payPanel() const { return pPay_; }
    QLabel* amountLabel() const { return lblAmount_; }
    QLineEdit* amountEdit() const { return edAmount_; }
    QLineEdit* noteEdit() const { return edNote_; }
    QLineEdit* commissionBox() const { return edCommission_; }
    QLineEdit* cashBox() const { return edCash_; }
    int creditorId() const;

    // "Обновяване": the rows of the company and the period, then its total debt.
    int search() override;

public Q_SLOTS:
    void btnRefreshClick();
    void btnPayClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnPrintClick();
    void btnExportClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    QStringList printHeaderLines() const override;
    QString exportFileName() const override;

private:
    void buildUi();
    void companyChosen();
    void amountChanged();
    void showTotal();
    bool hasContracts() const;

    double percent_ = 0;
    QPoint dragFrom_;

    QLineEdit* edTotal_ = nullptr;
    QPushButton* btnPay_ = nullptr;
    QFrame* pPay_ = nullptr;
    QLabel* lblAmount_ = nullptr;
    QLineEdit* edAmount_ = nullptr;
    QLineEdit* edNote_ = nullptr;
    QLineEdit* edCommission_ = nullptr;
    QLineEdit* edCash_ = nullptr;
};

// "Плащане по списък": the open contracts of a company; the marked ones are paid together.
class TfrmPayByList : public QDialog {
    Q_OBJECT
public:
    TfrmPayByList(kit::AppContext& ctx, int creditorId, QWidget* parent = nullptr);

    kit::Grid* grid() const { return grid_; }
    QLineEdit* amountBox() const { return edAmount_; }
    QLineEdit* netBox() const { return edNet_; }
    QLineEdit* commissionBox() const { return edCommission_; }
    QLineEdit* noteEdit() const { return edNote_; }
    QLabel* infoLabel() const { return lblInfo_; }
    // Flips the mark of a contract (a click or the space bar).
    void toggle(int row);

public Q_SLOTS:
    void btnSaveClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void recompute();

    kit::AppContext* ctx_;
    int creditorId_;
    double percent_ = 0;
    kit::Grid* grid_ = nullptr;
    QLineEdit* edAmount_ = nullptr;
    QLineEdit* edNet_ = nullptr;
    QLineEdit* edCommission_ = nullptr;
    QLineEdit* edNote_ = nullptr;
    QLabel* lblInfo_ = nullptr;
    QProgressBar* progress_ = nullptr;
};

} // namespace finance
