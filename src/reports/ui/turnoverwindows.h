#pragma once
#include "kit/reportwindow.h"

namespace kit {
class PeriodBar;
}

namespace reports {

// "Справка обороти": the daily turnover of a period per shop, grouped by shop, with the sums
// of each shop (and of each date when grouped by it) and of the whole list per currency.
// Every change of a date runs it again; only the active currencies show.
class TsprOborot : public kit::ReportWindow {
    Q_OBJECT
public:
    TsprOborot(kit::AppContext& ctx, QWidget* parent = nullptr);
    kit::PeriodBar* period() const;

public Q_SLOTS:
    // "Eкспорт в Excel" of the pop-up menu.
    void exportTurnover();

private:
    void periodChanged();
};

// "Справка за валутните курсове": every day's rates, newest first, the active currencies'
// columns with four decimals.
class TsprCourse : public kit::ReportWindow {
    Q_OBJECT
public:
    TsprCourse(kit::AppContext& ctx, QWidget* parent = nullptr);
};

} // namespace reports
