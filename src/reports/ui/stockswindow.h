#pragma once
#include "kit/reportwindow.h"
#include "reports/stockreport.h"

#include <QDateTime>

class QCheckBox;
class QRadioButton;

namespace reports {

class SerialsPanel;

// Rewrites the HTML export of the stock list in place (its encoding is windows-1251): after
// every line holding "BODY BGCOLOR" the heading "Наличност в магазин: <shop><br>Последна
// актуализация: <date>, <time> ч." in a header span, and the fourth line (the title) becomes
// the title of the shop and the windows-1251 content type; every other line stays as it was.
// The shop's name is HTML-escaped. False with `error` set when the file cannot be rewritten.
bool rewriteStockHtml(const QString& path, const QString& shopText, const QDateTime& now,
                      QString* error = nullptr);

// "Наличности в магазините": the stock of one shop or of all shops the clerk may see,
// grouped by article, with the serial numbers of the current row, labels, print and exports.
class TStocksForm : public kit::ReportWindow {
    Q_OBJECT
public:
    TStocksForm(kit::AppContext& ctx, QWidget* parent = nullptr);

    SerialsPanel* serialsPanel() const { return serials_; }
    // The shop box's text.
    QString shopText() const;

    int search() override;

public Q_SLOTS:
    void btnLabelsClick();
    void btnPrintStockClick();
    void exportHtmlClick();
    void exportExcelClick();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyColumns();
    void rowChanged(int row);
    void placeSerials();
    kit::GridRows exportRows() const;

    SerialsPanel* serials_;
    QRadioButton* rbFull_;
    QRadioButton* rbSelection_;
    QCheckBox* chkSalePrices_;
    QCheckBox* chkDostPrices_;
};

} // namespace reports
