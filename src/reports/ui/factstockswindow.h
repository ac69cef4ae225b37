#pragma once
#include "kit/reportwindow.h"
#include "reports/stockreport.h"

class QRadioButton;

namespace reports {

// "Фактурни наличности": the invoiced stock of one shop, grouped by article, with its
// prices with and without tax; descriptions, counts and prices are corrected in place and
// rows deleted, each a posting.
class TFStocksForm : public kit::ReportWindow {
    Q_OBJECT
public:
    TFStocksForm(kit::AppContext& ctx, QWidget* parent = nullptr);

    QString shopText() const;

public Q_SLOTS:
    void exportHtmlClick();
    void exportExcelClick();
    // Deletes the selected rows after the question.
    void deleteRowsClick();

protected:
    QStringList printHeaderLines() const override;
    void done(int result) override;

private:
    void valueEdited(int row, const QString& field);
    kit::GridRows exportRows() const;

    QRadioButton* rbFull_;
    QRadioButton* rbSelection_;
};

} // namespace reports
