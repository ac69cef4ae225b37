#pragma once
#include "kit/appcontext.h"
#include "kit/grid/gridtypes.h"
#include "kit/inputs.h"
#include "receipt/delivery.h"
#include "receipt/serials.h"

#include <QDialog>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kit {
class Grid;
}

namespace receipt {

// The columns of the delivery list (the delivery window) and of its print, which adds the
// serial number and the info; the model's ID is the last, hidden column of both.
QList<kit::GridColumn> deliveryColumns(const core::Options& options, bool forPrint);
// A line as a row of those columns.
QVariantList deliveryRow(const DeliveryLine& line, int count, const QString& serNo, bool forPrint);

// "Избор на доставчик": a supplier from the active ones, or the initial loading of the shop.
class TDostForm : public QDialog {
    Q_OBJECT
public:
    explicit TDostForm(kit::AppContext& ctx, QWidget* parent = nullptr);

    struct Choice {
        int supplierId = 0;
        QString supplierName; // "Завеждане" for an initial loading
        bool initSklad = false;
    };
    std::optional<Choice> choice() const { return choice_; }

    // Asks; nullopt when cancelled.
    // Without `offerInitialLoading` only a supplier can be chosen.
    static std::optional<Choice> choose(kit::AppContext& ctx, QWidget* parent,
                                        bool offerInitialLoading = true);

    QComboBox* suppliers() const { return cbDost_; }
    QRadioButton* supplierChoice() const { return rbDost_; }
    QRadioButton* initialLoading() const { return rbInit_; }

public Q_SLOTS:
    void btnYesClick();
    // Opens the suppliers' register (Ctrl+Ins); the supplier current there on return is
    // selected.
    void btnAddClick();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void fillSuppliers(int select);
    void updateEnabled();

    kit::AppContext& ctx_;
    QRadioButton* rbDost_;
    QRadioButton* rbInit_;
    QComboBox* cbDost_;
    QPushButton* btnAdd_;
    std::optional<Choice> choice_;
};

// "Доставка - въвеждайте цени с включен ДДС": one line of the delivery, opened beside the
// main window (not modal). "Запис" hands the line and its serials over through saved().
class TDostavka : public QDialog {
    Q_OBJECT
public:
    TDostavka(kit::AppContext& ctx, const LineStart& start, int shopId, QWidget* parent = nullptr);

    DeliveryLine line() const; // as the boxes hold it
    QStringList serials() const { return serials_; }

    QLineEdit* countBox() const { return edCount_; }
    kit::PriceBox* priceBox() const { return edPrice_; }
    QLineEdit* sumBox() const { return edSum_; }
    kit::PriceBox* price1Box() const { return edP1_; }
    kit::PriceBox* price2Box() const { return edP2_; }
    kit::PriceBox* price3Box() const { return edP3_; }
    QComboBox* currencyBox() const { return cbVal_; }
    QComboBox* sellingCurrencyBox() const { return cbValDr_; }
    QPushButton* serialsButton() const { return btnSN_; }
    kit::Grid* previousGrid() const { return grPrev_; }

Q_SIGNALS:
    void saved(const receipt::DeliveryLine& line, const QStringList& serials);
    void cancelled();

public Q_SLOTS:
    void btnSaveClick();
    void btnCancelClick();
    void btnSNClick();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void countLeft();
    void priceLeft();
    void currencyChanged();
    static double number(const kit::PriceBox* box);

    kit::AppContext& ctx_;
    DeliveryLine line_;
    bool stockRowExists_;
    int shopId_;
    QStringList serials_;
    bool done_ = false;
    QLineEdit* edCount_;
    kit::PriceBox* edPrice_;
    QLineEdit* edSum_;
    kit::PriceBox* edP1_;
    kit::PriceBox* edP2_;
    kit::PriceBox* edP3_;
    QComboBox* cbVal_;
    QComboBox* cbValDr_;
    QCheckBox* chkLabel_;
    QPushButton* btnSN_;
    QPushButton* btnSave_;
    QPushButton* btnCancel_;
    kit::Grid* grPrev_;
};

// "Печат на доставка": the list as it prints, one row per serial, with the totals per
// currency in the footer.
class TfrmDostPrint : public QDialog {
    Q_OBJECT
public:
    TfrmDostPrint(kit::AppContext& ctx, const DeliveryHeader& header, const DeliveryList& list,
                  QWidget* parent = nullptr);
    kit::Grid* grid() const { return grid_; }
    QCheckBox* deliveryPrices() const { return chkDost_; }
    QCheckBox* retailTotals() const { return chkRetail_; }
    // The print's header and footer lines, as "Печат" sends them.
    QStringList headerLines() const;
    QString footerLeft() const;

public Q_SLOTS:
    void btnPrintClick();

private:
    void updateColumns();

    kit::AppContext& ctx_;
    DeliveryHeader header_;
    PrintTotals totals_;
    kit::Grid* grid_;
    QCheckBox* chkDost_;
    QCheckBox* chkRetail_;
};

// "Справка доставки по сериен номер": the received serials beginning with a text, and the
// delivery each came with.
class TfmListSN : public QDialog {
    Q_OBJECT
public:
    TfmListSN(kit::AppContext& ctx, const QList<FoundSerial>& found, const QString& searched,
              QWidget* parent = nullptr);
    // Trims the text, finds the serials and shows the window, or the message that there are
    // none. Returns false when nothing was found.
    static bool open(kit::AppContext& ctx, const QString& text, QWidget* parent);
    kit::Grid* grid() const { return grid_; }
    QString detail(const char* name) const;

private:
    void showDelivery();

    kit::AppContext& ctx_;
    kit::Grid* grid_;
    QLabel* lbDost_;
    QLabel* lbPrice_;
    QLabel* lbShop_;
    QLabel* lbDate_;
};

} // namespace receipt
