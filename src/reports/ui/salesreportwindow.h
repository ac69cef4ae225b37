#pragma once
#include "kit/reportwindow.h"
#include "reports/salesreport.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kit {
class PeriodBar;
}

namespace reports {

// "Справка за продажби": the sold lines of the criteria grouped by date, the clerk and the
// end client of the selected line, and the cancellation of the selected line.
class TsprSales : public kit::ReportWindow {
    Q_OBJECT
public:
    TsprSales(kit::AppContext& ctx, QWidget* parent = nullptr);

    // The criteria as the panel holds them.
    SalesCriteria criteria() const;
    // "Нулиране на полетата".
    void resetCriteria();

public Q_SLOTS:
    void btnSearchClick();
    void btnCancelSaleClick();

private:
    void fillChoices();
    void serialChanged();
    void rowChanged(int row);
    // Runs the search of the criteria and shows its rows grouped by date, closed.
    void showRows(const SalesCriteria& c);

    QCheckBox* chkPeriod_;
    kit::PeriodBar* period_;
    QComboBox* cbArt_;
    QComboBox* cbMarka_;
    QComboBox* cbDealer_;
    QLineEdit* edModel_;
    QLineEdit* edSerial_;
    QPushButton* btnCancelSale_;
    QLabel* lblUser_;
    QLabel* lblClient_;
    SalesCriteria shown_; // the criteria of the rows shown
};

} // namespace reports
