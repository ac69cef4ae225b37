#pragma once
#include "kit/appcontext.h"
#include "sales/directsale.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace kit {
class Grid;
}

namespace sales {

// The line dialog of the direct sale: the serial (when the stock row has serials shown),
// the price (the stock row's retail price) and the count.
class TfrmSaleData : public QDialog {
    Q_OBJECT
public:
    struct Setup {
        double price3 = 0;
        int maxCount = 1;
        QStringList serials{};       // empty: no picker
        QString selectedSerial{};    // preselected
        QStringList listedSerials{}; // already in the sale
    };
    TfrmSaleData(const Setup& setup, QWidget* parent = nullptr);

    QComboBox* serialBox() const { return cmbSerial_; }
    QLineEdit* priceEdit() const { return edPrice_; }
    QSpinBox* countBox() const { return spCount_; }
    double price() const { return price_; }
    int count() const;
    QString serial() const;

public Q_SLOTS:
    void btnSaveClick();

private:
    Setup setup_;
    double price_ = 0;
    QComboBox* cmbSerial_ = nullptr;
    QLineEdit* edPrice_ = nullptr;
    QSpinBox* spCount_ = nullptr;
};

// The direct sale's list: the lines of one shop, the total, the payment in cash or through
// a leasing company, and "Запис". Always on top at the bottom right of the main window;
// lives from the first F10 until "Запис" or "Отказ" (finished() then tells its owner).
class TfrmDirectSale : public QDialog {
    Q_OBJECT
public:
    TfrmDirectSale(kit::AppContext& ctx, int shopId, const QString& shopName, QWidget* parent = nullptr);

    int shopId() const { return shopId_; }
    const QList<DirectSaleLine>& lines() const { return lines_; }
    int listedCount(int modelId) const;
    QStringList listedSerials() const;
    void addLine(const DirectSaleLine& line, bool foreignCurrency);
    void deleteLine(int index);

    kit::Grid* grid() const { return grid_; }
    QLineEdit* totalBox() const { return edTotal_; }
    QComboBox* paymentBox() const { return cmbPay_; }
    QLineEdit* cashEdit() const { return edCash_; }
    QLineEdit* contractEdit() const { return edDog_; }
    QLabel* contractHint() const { return lblDogHint_; } // why a key was refused
    QCheckBox* warrantyBox() const { return chkWarranty_; }
    QLabel* stepLabel() const { return lblStep_; }

public Q_SLOTS:
    void btnSaveClick();
    void btnCancelClick();

Q_SIGNALS:
    // Lines were written: the stock changed.
    void saleWritten();

private:
    void applyPayment();
    void showTotal();
    void cashEdited();

    kit::AppContext* ctx_;
    int shopId_;
    bool foreign_ = false;
    QList<DirectSaleLine> lines_;
    QList<std::pair<int, bool>> creditors_; // id, works with contracts
    kit::Grid* grid_ = nullptr;
    QLineEdit* edTotal_ = nullptr;
    QComboBox* cmbPay_ = nullptr;
    QLineEdit* edCash_ = nullptr;
    QLineEdit* edDog_ = nullptr;
    QLabel* lblDogHint_ = nullptr;
    QCheckBox* chkWarranty_ = nullptr;
    QLabel* lblStep_ = nullptr;
    QPushButton* btnSave_ = nullptr;
};

} // namespace sales
