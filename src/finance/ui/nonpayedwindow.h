#pragma once
#include "core/money.h"
#include "finance/unpaid.h"
#include "kit/appcontext.h"

#include <QDialog>
#include <QPoint>
#include <array>
#include <functional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace kit {
class Grid;
}

namespace finance {

// "Неплатени стоки към доставчик ...": the supplier's unpaid delivery rows; the rows marked
// for payment are paid from the cash of a chosen shop.
//   TfmNonPayed::open(ctx, supplierId, supplierName, parent);
class TfmNonPayed : public QDialog {
    Q_OBJECT
public:
    TfmNonPayed(kit::AppContext& ctx, int supplierId, const QString& supplierName, QWidget* parent = nullptr);

    // Opens the window for the supplier, or says that nothing is owed. Returns true when the
    // window was shown.
    static bool open(kit::AppContext& ctx, int supplierId, const QString& supplierName, QWidget* parent);
    // "Неплатени стоки" → "Към доставчици": the supplier chooser, then the window.
    static void openFromMenu(kit::AppContext& ctx, QWidget* parent);

    int supplierId() const { return supplierId_; }
    kit::Grid* grid() const { return grid_; }
    QLineEdit* totalBox(int currencyId) const; // IDs 1..8
    QPushButton* saveButton() const { return btnSave_; }
    QFrame* shopPanel() const { return pShops_; }
    QComboBox* shopBox() const { return cmbShops_; }
    // Marks or unmarks a row (source row number).
    void toggleRow(int row);
    // The marked rows' totals per currency, rounded to the cent.
    core::PerCurrency totals() const;

public Q_SLOTS:
    void btnToggleClick();
    void btnSelectAllClick();
    void btnDeselectAllClick();
    void btnPrintClick();
    void btnSaveClick();
    void btnChooseClick();
    void btnShopCancelClick();

protected:
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void loadRows();
    void showTotals();
    void setPanelShown(bool shown);

    kit::AppContext& ctx_;
    int supplierId_;
    QString supplierName_;
    kit::Grid* grid_ = nullptr;
    QWidget* top_ = nullptr;
    QWidget* bottom_ = nullptr;
    std::array<QLineEdit*, core::kCurrencyCount + 1> totals_{}; // by currency ID
    QPushButton* btnSave_ = nullptr;
    QFrame* pShops_ = nullptr;
    QLabel* panelTitle_ = nullptr;
    QComboBox* cmbShops_ = nullptr;
    QPoint dragFrom_;
};

// "Изплащане на уред": the amount paid to the owner of a second-hand item. "Запис" refuses
// an amount not greater than 0 or above the limit, then books it: by default the expense
// row alone (the caller writes the cash row); a caller that posts the whole pay-out in one
// posting gives its own booking.
class TfrmPay : public QDialog {
    Q_OBJECT
public:
    struct Item {
        int shopId = 0;
        QString contractNo{};
        QString article{};
        double purchasePrice = 0; // proposed
        double limit = 0;         // the sale price of a sold item; 0: no limit
    };
    using Booking = std::function<void(double amount)>; // runs the posting; throws DbError on failure
    TfrmPay(kit::AppContext& ctx, const Item& item, QWidget* parent = nullptr, Booking booking = {});
    QLineEdit* amountBox() const { return edPrice_; }
    double amount() const { return amount_; }

public Q_SLOTS:
    void btnSaveClick();

private:
    kit::AppContext& ctx_;
    Item item_;
    Booking booking_;
    QLineEdit* edPrice_;
    double amount_ = 0;
};

} // namespace finance
