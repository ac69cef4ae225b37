#pragma once
#include "kit/report/report.h"
#include "printing/labellayout.h"
#include "printing/labellist.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

namespace printing::ui {

// The printed labels: one detail cell per row, on sheets laid out by the layout; cells are
// filled across the columns, then down, and as many sheets follow as the rows need.
kit::report::Report buildLabelReport(const LabelLayout& layout, const QList<LabelRow>& rows);

// "Печат на етикет": the label list, where rows can be corrected or removed before printing.
// The caller creates it, appends the rows and shows it modally:
//     TfrmPrnLabels w(options.barcode, this);
//     for (...) w.append(LabelRow::make(...));
//     w.exec();
class TfrmPrnLabels : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPrnLabels(bool viewArtcodes, QWidget* parent = nullptr);

    void append(const LabelRow& row);
    // The rows in the grid's order (article, brand, model).
    QList<LabelRow> rows() const;
    QTableView* grid() const { return grid_; }

    void btnDeleteClick();
    void btnSetupClick();
    void btnPrintClick();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool viewArtcodes_;
    QStandardItemModel* memPrn_;
    QSortFilterProxyModel* sorted_;
    QTableView* grid_;
    QPushButton* btnDelete_;
    QPushButton* btnSetup_;
    QPushButton* btnPrint_;
    QPushButton* btnExit_;
};

} // namespace printing::ui
