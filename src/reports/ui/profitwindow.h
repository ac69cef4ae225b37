#pragma once
#include "kit/reportwindow.h"

namespace reports {

// "Справка печалби": the profit of a period for one shop or all of them, grouped by currency
// and date with the sum of each group; every change of the shop or a date runs it again.
class TsprPech : public kit::ReportWindow {
    Q_OBJECT
public:
    TsprPech(kit::AppContext& ctx, QWidget* parent = nullptr);

public Q_SLOTS:
    // The rows of the expanded groups, also of an empty list.
    void exportHtmlClick();
    void exportExcelClick();

private:
    void criterionChangedTo(const QString& key);
};

} // namespace reports
