#pragma once
#include "kit/appcontext.h"
#include "kit/inputs.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The dialogs of the stock operations opened on the stock row selected in the main window:
// the price change of that row and the return of one unit to a supplier. Each has an open()
// that runs the command's checks first; tests set a driver that answers the dialog instead
// of a person.
namespace stockops {

// "Промяна на цени": the prices and currency of one stock row, under the shop's lock row.
class TfrmChangePrice : public QDialog {
    Q_OBJECT
public:
    TfrmChangePrice(kit::AppContext& ctx, int shopId, int modelId, QWidget* parent = nullptr);

    // The command: a remote shop and a shop locked elsewhere are refused; otherwise the
    // shop's lock row is held while the dialog is open. True when prices were changed.
    static bool open(kit::AppContext& ctx, int shopId, int modelId, QWidget* parent);

    QLabel* heading() const { return lblHeading_; }
    kit::PriceBox* price1Box() const { return edP1_; }
    kit::PriceBox* price2Box() const { return edP2_; }
    kit::PriceBox* price3Box() const { return edP3_; }
    QComboBox* currencyBox() const { return cbCurrency_; }

public Q_SLOTS:
    void btnSaveClick();

private:
    kit::AppContext& ctx_;
    int shopId_;
    int modelId_;
    QLabel* lblHeading_;
    kit::PriceBox* edP1_;
    kit::PriceBox* edP2_;
    kit::PriceBox* edP3_;
    QComboBox* cbCurrency_;
};

// "Връщане на стока към доставчик": one unit of the stock row back to a supplier who
// delivered the model.
class TfrmBackToDeliver : public QDialog {
    Q_OBJECT
public:
    TfrmBackToDeliver(kit::AppContext& ctx, int shopId, int modelId, QWidget* parent = nullptr);

    // The command's checks (no suppliers, a remote shop, nobody delivered the model), then
    // the dialog. True when a unit was returned.
    static bool open(kit::AppContext& ctx, int shopId, int modelId, QWidget* parent);

    QComboBox* suppliers() const { return cbDost_; }
    QComboBox* serials() const { return cbSerNo_; }
    QLabel* priceLabel() const { return lblPrice_; }
    QPushButton* backButton() const { return btnBack_; }

public Q_SLOTS:
    void btnBackClick();

private:
    void supplierChanged();

    kit::AppContext& ctx_;
    int shopId_;
    int modelId_;
    QString shopName_;
    QComboBox* cbDost_;
    QComboBox* cbSerNo_;
    QLabel* lblPrice_;
    QPushButton* btnBack_;
};

} // namespace stockops
