#pragma once
#include "kit/appcontext.h"
#include "secondhand/contracts.h"
#include "secondhand/secondhand.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QRadioButton;

namespace kit {
class Grid;
class PeriodBar;
} // namespace kit

namespace secondhand {

class TfrmSndSearch;

// "Уреди втора употреба": the second-hand devices chosen by the filter, grouped by shop,
// with the current device's sale, seller and buyer, and the commands that take a device in,
// sell it, pay its seller out, cancel its sale, change its prices, return it, print its
// consignment contract again, search, print the list and empty the table.
//   TfrmSndHand w(ctx, parent);
//   kit::Dialogs::run(w);
class TfrmSndHand : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSndHand(kit::AppContext& ctx, QWidget* parent = nullptr);
    ~TfrmSndHand() override;

    kit::Grid* grid() const { return grid_; }
    QComboBox* filterBox() const { return cbFilter_; }
    kit::PeriodBar* period() const { return period_; }
    QPushButton* refreshButton() const { return btnRefresh_; }
    QGroupBox* filterPanel() const { return pFilter_; }
    QAction* command(const char* name) const;
    QLineEdit* detail(const char* name) const;
    TfrmSndSearch* searchWindow() const { return search_; }
    // The current device's Id, 0 when none (or a group line) is current.
    int currentId() const;
    bool selectId(int id);
    // The page header of the list's print.
    QString printHeader() const;

public Q_SLOTS:
    void btnRefreshClick();
    void acIntakeClick();
    void acSaleClick();
    void acPricesClick();
    void acCancelClick();
    void acPayOutClick();
    void acReturnClick();
    void acReprintClick();
    void acSearchClick();
    void acColumnsClick();
    void acPrintClick();
    void acManualClick();
    void acResetClick();

private:
    friend class TfrmSndSearch;
    void buildUi();
    void loadRows(const store::Database::ValueRows& rows, int keepId);
    void reload(int keepId);
    void showCurrent();
    void updateCommands();
    std::optional<Device> currentDevice();
    void printSaleContract(const Device& device, const SaleTexts& sale);
    void searchClosed();

    kit::AppContext& ctx_;
    QMenuBar* menu_ = nullptr;
    QGroupBox* pFilter_ = nullptr;
    QComboBox* cbFilter_ = nullptr;
    kit::PeriodBar* period_ = nullptr;
    QPushButton* btnRefresh_ = nullptr;
    kit::Grid* grid_ = nullptr;
    QPointer<TfrmSndSearch> search_;
    // The search's last statement: the list shows its rows while the search window is open.
    std::function<store::Database::ValueRows()> searching_;
};

// "Търсене": a small window beside the list that stays on top; the list shows the devices
// whose chosen field starts with or contains the text.
class TfrmSndSearch : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSndSearch(TfrmSndHand& desk);
    QComboBox* fieldBox() const { return cbField_; }
    QLineEdit* textBox() const { return edText_; }
    QRadioButton* startsWith() const { return rbStarts_; }
    QRadioButton* contains() const { return rbContains_; }

public Q_SLOTS:
    void btnSearchClick();

protected:
    void done(int result) override;

private:
    TfrmSndHand& desk_;
    QComboBox* cbField_ = nullptr;
    QLineEdit* edText_ = nullptr;
    QRadioButton* rbStarts_ = nullptr;
    QRadioButton* rbContains_ = nullptr;
};

} // namespace secondhand
