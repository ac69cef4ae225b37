#pragma once
#include "kit/reportwindow.h"

namespace reports {

// "Обща финасова справка": four rows per active shop for a period, grouped by shop with the
// shop's net result per currency as its footer. Computed on "Обновяване", which waits for a
// change of a date after each run.
class TfrmSummary : public kit::ReportWindow {
    Q_OBJECT
public:
    TfrmSummary(kit::AppContext& ctx, QWidget* parent = nullptr);
    int search() override;
};

} // namespace reports
