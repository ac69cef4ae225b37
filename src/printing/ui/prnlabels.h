#pragma once
#include "kit/report/report.h"
#include "printing/labellayout.h"
#include "printing/labellist.h"

#include <QDialog>
#include <QList>

class QPushButton;

namespace kit {
class Grid;
}

namespace printing::ui {

// The printed labels: one detail cell per row, on sheets laid out by the layout; cells are
// filled across the columns, then down, and as many sheets follow as the rows need.
kit::report::Report buildLabelReport(const LabelLayout& layout, const QList<LabelRow>& rows);

// "Печат на етикет": the label list, where rows can be corrected or removed before printing.
// The caller creates it, appends the rows and shows it modally:
//     TfrmPrnLabels w(options.barcode, this);
//     w.append(rows);            // or one by one: w.append(LabelRow::make(...))
//     w.exec();
class TfrmPrnLabels : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPrnLabels(bool viewArtcodes, QWidget* parent = nullptr);

    void append(const LabelRow& row);
    void append(const QList<LabelRow>& rows); // one regrouping for the whole list
    // The rows in the grid's order (article, brand, model unless the user sorted otherwise):
    // the order they print in.
    QList<LabelRow> rows() const;
    kit::Grid* grid() const { return grid_; }

    void btnDeleteClick();
    void btnSetupClick();
    void btnPrintClick();

protected:
private:
    bool viewArtcodes_;
    // What the grid does not show of a row: the code (shown only with goods codes) and the
    // description.
    struct Aside {
        QString barkod;
        QString opis;
    };
    kit::Grid* grid_;    // the label list: [code,] article, brand, model, info
    QList<Aside> aside_; // one per source row of the grid
    QPushButton* btnDelete_;
    QPushButton* btnSetup_;
    QPushButton* btnPrint_;
    QPushButton* btnExit_;
};

} // namespace printing::ui
