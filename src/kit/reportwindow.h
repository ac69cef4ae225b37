#pragma once
// kit::ReportWindow: the base of the report windows. A report is its criteria panel, its
// query and a few lines of configuration:
//
//   class SalesReport : public kit::ReportWindow {
//   public:
//       SalesReport(kit::AppContext& ctx, QWidget* parent) : ReportWindow(ctx, parent) {
//           setUp({.name = "TsprSales", .title = "Справка за продажби", .helpTopic = "spr_sales",
//                  .layoutName = "SprSales", .printTitle = "Продажби",
//                  .exportName = "spravka_prodazhbi.xlsx", .columns = {...}, .keyFields = {"IDSales"}});
//           auto* form = new QFormLayout(criteriaPanel());   // the criteria controls
//           ...
//           addButton("Анулиране на продажба", "btnCancelSale", [this] { ... });
//           showCriteria(true);
//       }
//       // "Търсене": runs the query under the wait message and shows its rows.
//       void search() {
//           const reports::SalesQuery q = reports::salesQuery(db, criteria);
//           runSearch(q.sql, q.params, preparing, filling);
//       }
//   };
//
// The window: the description line and the buttons on top ("Критерии за справка", "Видими
// колони", the report's own buttons, "Печат", "Експорт Excel", "Изход"), an optional panel
// above the grid (body()), the grouping grid with its group panel and its layout stored
// under "Grids/<layoutName>", the status line, and the criteria panel that disables the rest
// of the window while it is shown. The grid's pop-up menu carries the expand and collapse
// commands, "Експорт в Excel" and "Видими колони на таблицата". "Печат" and the export do
// nothing on an empty list; print uses the run's print font with the header lines
// {printTitle, description}; the export proposes `exportName` as a real .xlsx file. F1 opens
// the help topic. Ctrl+Enter and Shift+Enter find the next and the previous row that starts
// with the text searched for in the grid.
#include "kit/appcontext.h"
#include "kit/grid/gridtypes.h"
#include "store/database.h"

#include <QDialog>
#include <functional>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kit {

class Grid;

inline const QString kReportStatusText =
    QStringLiteral("  F1 - помощ;  Търсене: Ctrl+Enter - следващ запис; Shift+Enter - предишен запис");

class ReportWindow : public QDialog {
    Q_OBJECT
public:
    struct Setup {
        QString name{};       // objectName of the window
        QString title{};
        QString helpTopic{};
        QString layoutName{}; // "Grids/<layoutName>"
        QString printTitle{}; // the first header line of the print
        QString exportName{}; // the proposed file name of the export
        QList<GridColumn> columns{};
        QStringList keyFields{};
        QString statusText = kReportStatusText;
    };

    explicit ReportWindow(AppContext& ctx, QWidget* parent = nullptr);
    ~ReportWindow() override;

    Grid* grid() const { return grid_; }
    QString description() const;
    QFrame* criteriaPanel() const { return criteria_; }
    bool isCriteriaShown() const;
    QPushButton* criteriaButton() const { return btnCriteria_; }
    QPushButton* printButton() const { return btnPrint_; }
    QPushButton* exportButton() const { return btnExport_; }
    QPushButton* exitButton() const { return btnExit_; }

public Q_SLOTS:
    void printReport();
    void exportReport();
    // Shows or hides the criteria panel; while it is shown the rest of the window is disabled.
    void showCriteria(bool on);

Q_SIGNALS:
    // The rows changed (a search ran); the grid's current row follows.
    void searched(int rows);

protected:
    void setUp(const Setup& setup);
    // A button of the top row, placed before "Печат".
    QPushButton* addButton(const QString& caption, const char* name, std::function<void()> onClick);
    // The column under the buttons: an information panel goes here before the grid
    // (insertWidget(0, ...)).
    QVBoxLayout* body() const { return body_; }
    void setDescription(const QString& text);
    // Runs the select under the wait message (`preparing`, then `filling` while the grid
    // takes the rows, read straight into its store) and shows its rows: the grid gets the
    // focus, its first row is selected and the columns are fitted; an empty result gives the
    // criteria button the focus. A store failure shows the database message and leaves the
    // list empty. Returns the row count.
    int runSearch(const QString& sql, const QVariantList& params, const QString& preparing, const QString& filling);
    // The header lines of the print: {printTitle, description} unless overridden.
    virtual QStringList printHeaderLines() const;
    // Applies the layout stored under "Grids/<layoutName>" (call it once the default
    // grouping and sorting are set: they are the defaults a broken layout falls back to).
    void restoreGridLayout();
    void done(int result) override;

    AppContext& ctx_;

private:
    Grid* grid_ = nullptr;
    QLabel* description_ = nullptr;
    QLabel* status_ = nullptr;
    QFrame* criteria_ = nullptr;
    QWidget* main_ = nullptr; // everything but the criteria panel
    QHBoxLayout* buttons_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    QPushButton* btnCriteria_ = nullptr;
    QPushButton* btnColumns_ = nullptr;
    QPushButton* btnPrint_ = nullptr;
    QPushButton* btnExport_ = nullptr;
    QPushButton* btnExit_ = nullptr;
    Setup setup_;
};

} // namespace kit
