#pragma once
#include "kit/appcontext.h"
#include "sales/basket.h"
#include "store/locks.h"

#include <QDate>
#include <QDialog>
#include <QPoint>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QSplitter;

namespace kit {
class Grid;
class GridFind;
} // namespace kit

namespace sales {

// "Продажби": the sale being assembled from the central warehouse's stock. The window
// holds the shop's lock row while it is open; the basket lives in memory until the sale is
// closed ("Приключване") or the window is left.
class TfrmSales : public QDialog {
    Q_OBJECT
public:
    TfrmSales(kit::AppContext& ctx, const QDate& date, std::unique_ptr<store::ShopLockGuard> lock,
              QWidget* parent = nullptr);
    ~TfrmSales() override;

    // "Продажба" of the main window: date, stock, the shop's lock row, then the window
    // (modal) beside the main window on a screen of 1024 pixels or more, else maximized.
    // Returns true when the window was shown.
    static bool btnSalesClick(kit::AppContext& ctx, QWidget* parent, int screenWidth);

    const Basket& basket() const { return basket_; }
    QDate saleDate() const { return date_; }
    bool entering() const { return entering_; }
    // The line being entered, as the panel holds it.
    const BasketLine& currentLine() const { return line_; }

    kit::Grid* stockGrid() const { return grStock_; }
    kit::GridFind* stockFind() const { return edFind_; }
    kit::Grid* basketGrid() const { return grSales_; }
    // The basket's amount per currency, shown under the basket.
    QLabel* totalLabel() const { return lbTotal_; }
    QGroupBox* panel() const { return pnlData_; }
    QComboBox* colona() const { return cbColona_; }
    QComboBox* currencyBox() const { return cbVal_; }
    QLineEdit* priceBox() const { return edPrice_; }
    QLineEdit* countBox() const { return edCount_; }
    QLineEdit* sumBox() const { return edSum_; }
    QCheckBox* discountBox() const { return chkOtst_; }
    QLineEdit* percentBox() const { return edOtst_; }
    QLineEdit* memoBox() const { return edMemo_; }
    QListWidget* serialList() const { return lstSN_; }
    QPushButton* clientButton() const { return btnClient_; }
    QPushButton* deleteButton() const { return btnDelete_; }
    QPushButton* invoiceButton() const { return btnInvoice_; }
    QPushButton* documentButton() const { return btnDocument_; }
    QMenu* documentsMenu() const { return mnDocs_; }
    bool selectStock(int modelId);

public Q_SLOTS:
    void btnSaleClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnDeleteClick();
    void btnEndClick();
    void btnExitClick();
    void btnClientClick();
    void btnDocumentClick();
    void btnWarrantyClick();
    void btnInvoiceClick();
    void mnOpisClick();
    void applyColona();
    void currencyChanged();
    void discountToggled(bool on);
    void applyDiscount();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildPanel();
    void refillStock();
    void refillBasket();
    void stockChanged();
    void openPanel(bool withSerials);
    void closePanel();
    void placePanel();
    void recomputeSum(bool fillEmpty);
    const StockRow* currentStock() const;
    std::optional<int> currentBasketIndex() const;
    bool findByCode(const QString& code);
    bool findSerial(const QString& serial);
    const store::Rates& rates();

    kit::AppContext& ctx_;
    QDate date_;
    std::unique_ptr<store::ShopLockGuard> lock_;
    QList<StockRow> stock_;
    SerialList serials_;
    std::optional<store::Rates> rates_;
    Basket basket_;
    BasketLine line_;
    int eMax_ = 0;
    int remembered_ = 1;
    bool entering_ = false;
    bool serialsShown_ = false;
    QPoint dragFrom_;

    QLabel* lbDate_;
    QSplitter* splitter_;
    QWidget* mainArea_;
    kit::Grid* grStock_;
    kit::GridFind* edFind_;
    kit::Grid* grSales_;
    QLabel* lbPrice3_;
    QLabel* lbPrice1_;
    QLabel* lbPrice2_;
    QLabel* lbVal_;
    QLabel* lbTotal_;
    QGroupBox* pnlData_ = nullptr;
    QComboBox* cbColona_ = nullptr;
    QComboBox* cbVal_ = nullptr;
    QLineEdit* edPrice_ = nullptr;
    QLineEdit* edCount_ = nullptr;
    QLineEdit* edSum_ = nullptr;
    QCheckBox* chkOtst_ = nullptr;
    QLineEdit* edOtst_ = nullptr;
    QLineEdit* edMemo_ = nullptr;
    QListWidget* lstSN_ = nullptr;
    QLabel* lbSN_ = nullptr;
    QPushButton* btnClient_ = nullptr;
    QPushButton* btnSale_;
    QPushButton* btnDelete_;
    QPushButton* btnEnd_;
    QPushButton* btnExit_;
    QPushButton* btnInvoice_;
    QPushButton* btnDocument_;
    QPushButton* btnWarranty_;
    QPushButton* btnDocs_;
    QMenu* mnDocs_;
};

} // namespace sales
