#pragma once
#include "kit/reportwindow.h"
#include "reports/deliveryreport.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace reports {

class SerialsPanel;

// "Справка на доставки": the delivery rows of a period grouped by supplier and date, the
// serial numbers of the selected row in a floating panel, the look-up of deliveries by the
// beginning of a serial number, and print and exports of the whole list or of the expanded
// groups.
class TsprDost : public kit::ReportWindow {
    Q_OBJECT
public:
    TsprDost(kit::AppContext& ctx, QWidget* parent = nullptr);

    SerialsPanel* serialsPanel() const { return serials_; }
    QLineEdit* serialBox() const { return edSerial_; }

public Q_SLOTS:
    void btnSerialSearchClick();
    void exportHtmlClick();
    void exportExcelClick();

protected:
    QStringList printHeaderLines() const override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rowChanged(int row);
    void placeSerials();
    kit::GridRows exportRows() const;

    SerialsPanel* serials_;
    QWidget* serialBar_;
    QLineEdit* edSerial_;
    QRadioButton* rbFull_;
    QRadioButton* rbSelection_;
};

} // namespace reports
