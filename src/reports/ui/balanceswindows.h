#pragma once
#include "kit/reportwindow.h"
#include "reports/balances.h"

#include <QPointer>

namespace reports {

// The stock value of each shop per currency and converted to leva, computed on opening. Its
// button opens the view at the other prices 60 pixels right of and below it (or brings it to
// the front); closing either view closes both. The view at delivery prices is open only to a
// clerk with the purchase-price right.
class BalancesWindow : public kit::ReportWindow {
    Q_OBJECT
public:
    StockPrices prices() const { return prices_; }
    // "По доставни цени" or "По продажни цени".
    QPushButton* otherButton() const { return btnOther_; }
    // The view at the other prices while it is open.
    BalancesWindow* otherView() const { return other_.data(); }

public Q_SLOTS:
    void openOther();

protected:
    BalancesWindow(kit::AppContext& ctx, StockPrices prices, QWidget* parent);
    void done(int result) override;

private:
    StockPrices prices_;
    QPushButton* btnOther_ = nullptr;
    QPointer<BalancesWindow> other_;
};

// "Салда в магазините по продажни цени".
class TsprSalda : public BalancesWindow {
    Q_OBJECT
public:
    TsprSalda(kit::AppContext& ctx, QWidget* parent = nullptr);
};

// "Салда в магазините по доставни цени".
class TsprSaldaDost : public BalancesWindow {
    Q_OBJECT
public:
    TsprSaldaDost(kit::AppContext& ctx, QWidget* parent = nullptr);
};

// The open accounts of the dealers and the suppliers per currency and converted to leva,
// grouped by kind with the sums of each; computed on opening.
class TsprDylg : public kit::ReportWindow {
    Q_OBJECT
public:
    TsprDylg(kit::AppContext& ctx, QWidget* parent = nullptr);
};

} // namespace reports
