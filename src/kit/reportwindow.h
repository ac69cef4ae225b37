#pragma once
// kit::ReportWindow: the base of the report windows. A report is its columns, its criteria
// and its statement or row function; the base builds the criteria's controls, refuses a
// text shorter than its minimum, runs the search under the wait message and shows the rows.
//
// A statement report (criteria on the panel shown by "Критерии за справка"):
//
//   setUp({.name = "TsprDost", .title = "Справка за доставки", .helpTopic = "spr_dost",
//          .layoutName = "SprDost", .printTitle = "Доставки", .exportName = "spravka_dostavki.xlsx",
//          .columns = {...}, .keyFields = {"ID"},
//          .criteria = {kit::Criterion::period("period", "От", "до"),
//                       kit::Criterion::lookup("cbDealer", "Доставчик", "select {ID}, {Name} from {Dealers}"
//                                              " order by {Name}", " -- всички --"),
//                       kit::Criterion::text("edModel", "Модел съдържа:", 3, "Въведете поне 3 символа")},
//          .statement = [](store::Database&, const kit::CriteriaValues& v) {
//              return kit::Statement{"select ... where {Data} between ? and ? and ({IDdealer} = ? or ? = 0)",
//                                    {v.from("period"), v.to("period"), v.id("cbDealer"), v.id("cbDealer")}};
//                                    },
//          .preparing = "Изготвяне на справката ...", .filling = "Попълване на таблицата...",
//          .groupFooters = {{.field = "Sum"}}, .footers = {{.field = "Sum"}}});
//   grid()->groupBy("Data");
//   restoreGridLayout();
//   showCriteria(true);                 // "Търсене" on the panel runs search()
//
// A computed-rows report (criteria in a bar above the buttons, "Справка" beside them):
//
//   setUp({..., .criteria = {kit::Criterion::check("chkZero", "С нулеви салда")},
//          .criteriaPlace = kit::CriteriaPlace::Bar, .searchCaption = "Справка", .searchName = "btnSpr",
//          .rows = [](store::Database& db, const kit::CriteriaValues& v) {
//              store::Database::ValueRows out{.fields = {"Shop", "Balance"}};
//              for (const Balance& b : balances(db)) if (b.value != 0 || v.checked("chkZero"))
//                  out.rows << QVariantList{b.shop, b.value};
//              return out; },
//          .footers = {{.field = "Balance"}}});
//   search();
//
// The window: the description line (shown once it has a text), a panel above the buttons
// (top()), the criteria bar, the buttons ("Критерии за справка", "Видими колони", the
// report's own buttons, "Печат", "Експорт Excel", "Изход"; Setup leaves out those a report
// does not have), an optional panel above the grid (body()), the grouping grid with its
// group panel and its layout stored under "Grids/<layoutName>", the status line, and the
// criteria panel that disables the rest of the window while it is shown. The grid's pop-up
// menu carries the expand and collapse commands, "Експорт в Excel" and "Видими колони на
// таблицата". "Печат" and the export do nothing on an empty list; print uses the run's
// print font with the header lines {printTitle, description}; the export proposes
// `exportName` as a real .xlsx file. F1 opens the help topic. Ctrl+Enter and Shift+Enter
// find the next and the previous row that starts with the text searched for in the grid.
//
// After a search the grid has the focus, its first row selected and its columns fitted; an
// empty result gives the focus to the criteria button (or the criteria); a report read again
// on every change of its criteria leaves the focus where it is (`focusAfterSearch` off). A
// store failure shows the database message and leaves the list empty; a refusal shows its
// own text.
#include "kit/appcontext.h"
#include "kit/grid/gridtypes.h"
#include "kit/reportcriteria.h"
#include "store/database.h"

#include <QDialog>
#include <QSize>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kit {

class Grid;
class GridTable;
class PeriodBar;

inline const QString kReportStatusText =
    QStringLiteral("  F1 - помощ;  Търсене: Ctrl+Enter - следващ запис; Shift+Enter - предишен запис");
inline const QString kReportPageFooter = QStringLiteral("Стр. [Page #] от [Total Pages]");

// A select with its bound values.
struct Statement {
    QString sql{};
    QVariantList params{};
};

// Where the criteria's controls stand.
enum class CriteriaPlace {
    Panel, // the panel shown by "Критерии за справка", with "Търсене" and "Нулиране на полетата"
    Bar,   // a row of their own above the buttons, the search button after them
    ButtonRow, // at the left of the buttons' row, the search button after them
};

// How the groups stand after a search.
enum class GroupsAfterSearch { AsKept, Expanded, Collapsed };

class ReportWindow : public QDialog {
    Q_OBJECT
public:
    struct Setup {
        QString name{}; // objectName of the window
        QString title{};
        QString helpTopic{};
        QString layoutName{}; // "Grids/<layoutName>"
        QString printTitle{}; // the first header line of the print
        QString exportName{}; // the proposed file name of the export
        QList<GridColumn> columns{};
        QStringList keyFields{};
        QString statusText = kReportStatusText; // empty: no status line
        QString statusHint{};                   // at the status line's right end

        // --- the criteria and the search ---
        QList<Criterion> criteria{};
        CriteriaPlace criteriaPlace = CriteriaPlace::Panel;
        QString searchCaption = QStringLiteral("Търсене");
        QString searchName = QStringLiteral("btnSearch");
        // Either the statement of the criteria, or the rows computed from them (fields named
        // as the columns, in any order; a missing field stays empty).
        std::function<Statement(store::Database&, const CriteriaValues&)> statement{};
        std::function<store::Database::ValueRows(store::Database&, const CriteriaValues&)> rows{};
        // The wait message while the search runs and while the grid takes its rows (empty
        // `preparing`: none).
        QString preparing{};
        QString filling{};
        // The criterion whose control takes the focus after an empty result (empty: the
        // criteria button, else the first criterion).
        QString focusWhenEmpty{};
        // False: a search moves the focus nowhere (neither to the grid nor after an empty result).
        bool focusAfterSearch = true;

        // --- what the grid shows after a search ---
        bool fitColumns = true;
        GroupsAfterSearch groups = GroupsAfterSearch::AsKept;
        QList<GridSort> sortOnSearch{};      // the order each search puts back (empty: as kept)
        QList<GridSummary> groupSummaries{}; // in the text of every group line
        QList<GridSummary> groupFooters{};   // a footer line under every group
        QList<GridSummary> footers{};        // the footer of the whole list (shown when given)

        // --- the window's parts ---
        QString gridName = QStringLiteral("grid");
        bool criteriaButton = true; // "Критерии за справка" (Panel only)
        bool columnsButton = true;  // "Видими колони"
        bool exportButton = true;   // "Експорт Excel"
        bool groupPanel = true;
        // The report commands of the grid: "Експорт в Excel" and "Видими колони на таблицата" in
        // its menu, the expand/collapse commands' names, Ctrl+Enter and Shift+Enter.
        bool gridCommands = true;
        QString printFooter = kReportPageFooter; // right of the page footer
        QSize size{980, 690};
        QSize minimumSize{};
        bool maximizeBelow1024 = true; // the whole desktop when it is narrower than 1024 pixels
    };

    explicit ReportWindow(AppContext& ctx, QWidget* parent = nullptr);
    ~ReportWindow() override;

    Grid* grid() const { return grid_; }
    QString description() const;
    QFrame* criteriaPanel() const { return criteria_; }
    bool isCriteriaShown() const;
    QPushButton* criteriaButton() const { return btnCriteria_; } // nullptr when left out
    QPushButton* printButton() const { return btnPrint_; }
    QPushButton* exportButton() const { return btnExport_; } // nullptr when left out
    QPushButton* exitButton() const { return btnExit_; }
    QPushButton* searchButton() const { return btnSearch_; } // nullptr without declared criteria

    // The controls of the declared criteria (nullptr for an unknown key or another kind).
    QWidget* criterionWidget(const QString& key) const;
    PeriodBar* periodBar(const QString& key) const;
    QCheckBox* periodSwitch(const QString& key) const;
    QComboBox* lookupBox(const QString& key) const;
    QLineEdit* textBox(const QString& key) const;
    QCheckBox* checkBox(const QString& key) const;
    // The criteria as the controls hold them (texts trimmed, no check of their length).
    CriteriaValues criteriaValues() const;
    // The criteria of the rows shown (those of the last search that ran).
    const CriteriaValues& shownCriteria() const { return shown_; }
    // True while a search fills the grid (its current row moves then).
    bool isSearching() const { return searching_; }

public Q_SLOTS:
    void printReport();
    void exportReport();
    // Shows or hides the criteria panel; while it is shown the rest of the window is disabled.
    void showCriteria(bool on);
    // Checks the criteria (a text shorter than its minimum is refused with its message and
    // gets the focus), closes the criteria panel and shows the rows of the statement or the
    // row function. Returns the row count, -1 when nothing ran or the store failed. The
    // search button calls it: a report adds its own steps after a search by overriding it.
    virtual int search();
    // The search again with the criteria of the rows shown (the controls may have moved).
    int refresh();
    // The criteria's controls back to their first values.
    void resetCriteria();

Q_SIGNALS:
    // The rows changed (a search ran); the grid's current row follows.
    void searched(int rows);
    // The user changed a criterion's control.
    void criterionChanged(const QString& key);

protected:
    void setUp(const Setup& setup);
    enum class Side { Left, Right };
    // A button of the buttons' row: on the right before "Печат", or on the left after the
    // criteria.
    QPushButton* addButton(const QString& caption, const char* name, std::function<void()> onClick,
                           Side side = Side::Right);
    void addToButtonRow(QWidget* w, Side side);
    // A widget before the criteria in the row they stand in (the criteria bar, or the buttons'
    // row), in the order of the calls; call it after setUp().
    void addToCriteriaBar(QWidget* w);
    // Reads a look-up's entries again and chooses its first one (or the preferred), without a
    // change signal.
    void reloadLookup(const QString& key);
    // The panel above the buttons (insert a group of its own here).
    QVBoxLayout* top() const { return top_; }
    // The rows of the criteria bar and of the buttons (to disable them while a panel is open).
    QWidget* criteriaBar() const { return criteriaBar_; }
    QWidget* buttonRow() const { return buttonRow_; }
    // The column under the buttons: an information panel goes here before the grid
    // (insertWidget(0, ...)).
    QVBoxLayout* body() const { return body_; }
    void setDescription(const QString& text);
    // Runs the select under the wait message (`preparing`, then `filling` while the grid
    // takes the rows, read straight into its store) and shows its rows as search() does.
    // Returns the row count (0 on a failure).
    int runSearch(const QString& sql, const QVariantList& params, const QString& preparing,
                  const QString& filling);
    // The header lines of the print: {printTitle, description} unless overridden.
    virtual QStringList printHeaderLines() const;
    // The proposed name of the export: `exportName` unless overridden.
    virtual QString exportFileName() const;
    // Applies the layout stored under "Grids/<layoutName>" (call it once the default
    // grouping and sorting are set: they are the defaults a broken layout falls back to).
    void restoreGridLayout();
    void done(int result) override;

    AppContext& ctx_;

private:
    struct Control {
        Criterion def;
        QWidget* widget = nullptr; // the control with its label
        PeriodBar* period = nullptr;
        QCheckBox* periodSwitch = nullptr;
        QComboBox* combo = nullptr;
        QLineEdit* edit = nullptr;
        QCheckBox* check = nullptr;
    };
    void buildCriteria();
    void fillLookup(Control& c);
    // The preferred entry of a look-up, else its first one.
    static void chooseFirst(Control& c);
    const Control* control(const QString& key) const;
    // The criteria checked; nullopt after a refusal was shown.
    std::optional<CriteriaValues> checkedCriteria();
    // Whether every look-up without an "all" entry has something chosen.
    bool canSearch() const;
    int searchWith(const CriteriaValues& values);
    // Fills the grid from `read` under the wait message and the store's error handling.
    int fill(const QString& preparing, const QString& filling,
             const std::function<void(GridTable&, const std::function<void()>& rowsCome)>& read);
    QWidget* emptyFocus() const;

    Grid* grid_ = nullptr;
    QLabel* description_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* statusHint_ = nullptr;
    QFrame* criteria_ = nullptr;
    QWidget* main_ = nullptr; // everything but the criteria panel
    QVBoxLayout* top_ = nullptr;
    QWidget* criteriaBar_ = nullptr;
    QHBoxLayout* criteriaBarRow_ = nullptr;
    int criteriaBarLead_ = 0; // the widgets added before the criteria
    QWidget* buttonRow_ = nullptr;
    QHBoxLayout* left_ = nullptr;
    QHBoxLayout* buttons_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    QPushButton* btnCriteria_ = nullptr;
    QPushButton* btnColumns_ = nullptr;
    QPushButton* btnPrint_ = nullptr;
    QPushButton* btnExport_ = nullptr;
    QPushButton* btnExit_ = nullptr;
    QPushButton* btnSearch_ = nullptr;
    QList<Control> controls_;
    CriteriaValues shown_;
    bool searchedOnce_ = false;
    bool searching_ = false;
    Setup setup_;
};

} // namespace kit
