/*
 * Shows a report as a dialog with its criteria controls, a result grid, a row of buttons and a
 * status line. The constructor builds the fixed widgets, and setUp must run before the window is
 * used: it applies the Setup, deletes the buttons the report lacks and builds one control per
 * Criterion in the panel, the bar or the button row. A search checks the controls, gathers their
 * values into a CriteriaValues and hands them to searchWith, which keeps them as shown_ and runs
 * the statement or row function through fill. fill reads into a fresh table, moves it into the
 * grid, and reports the outcome through searched.
 */
#include "kit/reportwindow.h"

#include "core/clock.h"
#include "kit/dberror.h"
#include "kit/grid/grid.h"
#include "kit/help.h"
#include "kit/listwindow.h"
#include "kit/messages.h"
#include "kit/periodbar.h"
#include "kit/progress.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QShortcut>
#include <QTreeView>
#include <QVBoxLayout>

namespace kit {

namespace {

// The title of the box that refuses a text criterion shorter than its minLength in
// checkedCriteria.
const QString kMessage = QStringLiteral("Съобщение");

// A row of controls in a widget of its own, without margins.
QHBoxLayout* rowIn(QWidget* w) {
    // The layout takes w as its parent and lays out its children; zero margins keep the row flush
    // with its neighbours.
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    return row;
}

// Turns a PeriodStart into the period's first date. MonthStart keeps the year and month and sets
// the day to 1, so a today that is the 17th gives the 1st of that month. Open gives an invalid
// date, which buildCriteria allows by setting allowEmpty on the PeriodBar.
QDate periodStart(PeriodStart start) {
    const QDate today = core::Clock::today();
    switch (start) {
    case PeriodStart::Today:
        return today;
    case PeriodStart::Yesterday:
        return today.addDays(-1);
    case PeriodStart::MonthStart:
        return QDate(today.year(), today.month(), 1);
    case PeriodStart::Open:
        return {};
    }
    // Reached only by a value outside the enum's four cases.
    return today;
}

} // namespace

// Builds the fixed skeleton. The criteria panel, description, criteria bar and status hint start
// hidden, and setUp and buildCriteria decide what is shown.
ReportWindow::ReportWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);

    // The panel sits beside main_ rather than inside it, so showCriteria can disable main_ while
    // the panel stays usable.
    criteria_ = new QFrame(this);
    criteria_->setObjectName(QStringLiteral("pnlCriteria"));
    criteria_->setFrameShape(QFrame::StyledPanel);
    criteria_->hide();
    root->addWidget(criteria_);

    main_ = new QWidget(this);
    auto* mainLay = new QVBoxLayout(main_);
    mainLay->setContentsMargins(0, 0, 0, 0);
    root->addWidget(main_, 1);

    description_ = new QLabel(main_);
    description_->setObjectName(QStringLiteral("lblDescription"));
    description_->setWordWrap(true);
    QFont bold = description_->font();
    bold.setBold(true);
    description_->setFont(bold);
    description_->hide();
    mainLay->addWidget(description_);

    top_ = new QVBoxLayout;
    mainLay->addLayout(top_);

    criteriaBar_ = new QWidget(main_);
    criteriaBar_->setObjectName(QStringLiteral("pnlCriteriaBar"));
    criteriaBarRow_ = rowIn(criteriaBar_);
    criteriaBar_->hide();
    mainLay->addWidget(criteriaBar_);

    // left_ holds the criteria and columns buttons and anything added on the left. The stretch
    // pushes print, export and exit to the right edge.
    buttonRow_ = new QWidget(main_);
    buttons_ = rowIn(buttonRow_);
    left_ = new QHBoxLayout;
    btnCriteria_ = makeButton(QStringLiteral("Критерии за справка"), "btnCriteria", buttonRow_);
    btnColumns_ = makeButton(QStringLiteral("Видими колони"), "btnColumns", buttonRow_);
    btnPrint_ = makeButton(QStringLiteral("Печат"), "btnPrint", buttonRow_);
    btnExport_ = makeButton(QStringLiteral("Експорт Excel"), "btnExport", buttonRow_);
    btnExit_ = makeButton(QStringLiteral("Изход"), "btnExit", buttonRow_);
    left_->addWidget(btnCriteria_);
    left_->addWidget(btnColumns_);
    buttons_->addLayout(left_);
    buttons_->addStretch(1);
    buttons_->addWidget(btnPrint_);
    buttons_->addWidget(btnExport_);
    buttons_->addWidget(btnExit_);
    mainLay->addWidget(buttonRow_);

    // The grid's stretch of 1 gives it all spare height.
    body_ = new QVBoxLayout;
    grid_ = new Grid(main_);
    grid_->setObjectName(QStringLiteral("grid"));
    body_->addWidget(grid_, 1);
    mainLay->addLayout(body_, 1);

    auto* statusRow = new QHBoxLayout;
    status_ = new QLabel(main_);
    status_->setObjectName(QStringLiteral("StatusBar"));
    status_->setFrameShape(QFrame::Panel);
    status_->setFrameShadow(QFrame::Sunken);
    statusHint_ = new QLabel(main_);
    statusHint_->setObjectName(QStringLiteral("StatusHint"));
    statusHint_->setFrameShape(QFrame::Panel);
    statusHint_->setFrameShadow(QFrame::Sunken);
    statusHint_->hide();
    statusRow->addWidget(status_, 1);
    statusRow->addWidget(statusHint_);
    mainLay->addLayout(statusRow);

    connect(btnCriteria_, &QPushButton::clicked, this, [this] { showCriteria(true); });
    connect(btnColumns_, &QPushButton::clicked, this,
            [this] { grid_->setColumnChooserVisible(!grid_->isColumnChooserVisible()); });
    connect(btnPrint_, &QPushButton::clicked, this, &ReportWindow::printReport);
    connect(btnExport_, &QPushButton::clicked, this, &ReportWindow::exportReport);
    connect(btnExit_, &QPushButton::clicked, this, &QDialog::reject);
    // Column choices are saved when the chooser closes, so they outlast the window.
    connect(grid_, &Grid::columnChooserClosed, this, [this] { grid_->saveLayout(); });
}

ReportWindow::~ReportWindow() = default;

// Called once after construction: it applies the setup to the grid and status line, removes the
// buttons the report lacks, adds the grid's menu commands and shortcuts, builds the criteria and
// sizes the window.
void ReportWindow::setUp(const Setup& setup) {
    setup_ = setup;
    setObjectName(setup.name);
    setWindowTitle(setup.title);
    status_->setText(setup.statusText);
    status_->setVisible(!setup.statusText.isEmpty());
    statusHint_->setText(setup.statusHint);
    statusHint_->setVisible(!setup.statusHint.isEmpty());
    grid_->setObjectName(setup.gridName);
    grid_->setColumns(setup.columns);
    // Empty lists leave the grid's own settings in place.
    if (!setup.keyFields.isEmpty()) grid_->setKeyFields(setup.keyFields);
    grid_->setGroupPanelVisible(setup.groupPanel);
    if (!setup.groupSummaries.isEmpty()) grid_->setGroupSummaries(setup.groupSummaries);
    if (!setup.groupFooters.isEmpty()) grid_->setGroupFooterSummaries(setup.groupFooters);
    // The footer line is shown only when there are footer summaries to put in it.
    if (!setup.footers.isEmpty()) {
        grid_->setFooterSummaries(setup.footers);
        grid_->setFooterVisible(true);
    }
    if (!setup.helpTopic.isEmpty()) Help::bindF1(this, setup.helpTopic);

    // The buttons a report does not have go.
    const bool panel = setup.criteriaPlace == CriteriaPlace::Panel;
    // The criteria button is the only way to reopen the panel, so it is kept only in Panel mode.
    // The pointers are set to null because emptyFocus and the rest of the code test them rather
    // than the widgets.
    if (!setup.criteriaButton || !panel) {
        delete btnCriteria_;
        btnCriteria_ = nullptr;
    }
    if (!setup.columnsButton) {
        delete btnColumns_;
        btnColumns_ = nullptr;
    }
    if (!setup.exportButton) {
        delete btnExport_;
        btnExport_ = nullptr;
    }

    if (setup.gridCommands) {
        grid_->action(GridAction::ExpandSelection)->setText(QStringLiteral("Разгъване сeлекция")); // Latin e
        grid_->action(GridAction::CollapseSelection)->setText(QStringLiteral("Свиване селекция"));
        QMenu* menu = grid_->contextMenu();
        menu->addSeparator();
        QAction* excel = menu->addAction(QStringLiteral("Експорт в Excel"));
        excel->setObjectName(QStringLiteral("miExportExcel"));
        connect(excel, &QAction::triggered, this, &ReportWindow::exportReport);
        QAction* columns = menu->addAction(QStringLiteral("Видими колони на таблицата"));
        columns->setObjectName(QStringLiteral("miColumns"));
        connect(columns, &QAction::triggered, this,
                [this] { grid_->setColumnChooserVisible(!grid_->isColumnChooserVisible()); });
        // The grid's incremental search: the next and the previous row with the text typed.
        auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), grid_);
        auto* prev = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Return), grid_);
        next->setContext(Qt::WidgetWithChildrenShortcut);
        prev->setContext(Qt::WidgetWithChildrenShortcut);
        connect(next, &QShortcut::activated, this,
                [this] { grid_->search(grid_->searchText(), true, true); });
        connect(prev, &QShortcut::activated, this,
                [this] { grid_->search(grid_->searchText(), false, true); });
    }

    // Needs setup_ to be assigned already, since buildCriteria reads it and not the argument.
    buildCriteria();

    if (setup.minimumSize.isValid()) setMinimumSize(setup.minimumSize);
    // The parent's screen is preferred, since the dialog may not be shown yet. On a screen
    // narrower than 1024 pixels the window opens maximized, and setup.size is not applied.
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen();
    if (setup.maximizeBelow1024 && screen && screen->availableGeometry().width() < 1024)
        setWindowState(windowState() | Qt::WindowMaximized);
    else
        resize(setup.size);
}

// Without criteria nothing is built and btnSearch_ stays null, which is why every later use of
// btnSearch_ tests it first. Panel mode gets a form with reset and search buttons. Bar and
// ButtonRow put labels and controls side by side in a row.
void ReportWindow::buildCriteria() {
    if (setup_.criteria.isEmpty()) return;
    const CriteriaPlace place = setup_.criteriaPlace;
    QWidget* owner = place == CriteriaPlace::Panel ? static_cast<QWidget*>(criteria_)
                     : place == CriteriaPlace::Bar ? criteriaBar_
                                                   : buttonRow_;
    QFormLayout* form = nullptr;
    QHBoxLayout* row = nullptr;
    // In ButtonRow mode the criteria go in at the front of left_, ahead of the criteria and
    // columns buttons. For example, a period takes index 0, a lookup's label 1, its combo 2, and
    // the search button 3.
    int at = 0; // the next place in the buttons' row
    if (place == CriteriaPlace::Panel) {
        auto* lay = new QVBoxLayout(criteria_);
        auto* title = new QLabel(QStringLiteral("Критерии за справки"), criteria_);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        lay->addWidget(title);
        form = new QFormLayout;
        lay->addLayout(form);
        auto* buttons = new QHBoxLayout;
        auto* reset = makeButton(QStringLiteral("Нулиране на полетата"), "btnReset", criteria_);
        connect(reset, &QPushButton::clicked, this, &ReportWindow::resetCriteria);
        // The search button's caption and objectName come from the setup; the name is converted to
        // Latin-1 because makeButton takes a char pointer.
        btnSearch_ = makeButton(setup_.searchCaption, setup_.searchName.toLatin1().constData(), criteria_);
        buttons->addStretch(1);
        buttons->addWidget(reset);
        buttons->addWidget(btnSearch_);
        lay->addLayout(buttons);
    } else {
        row = place == CriteriaPlace::Bar ? criteriaBarRow_ : left_;
        btnSearch_ = makeButton(setup_.searchCaption, setup_.searchName.toLatin1().constData(), owner);
        // In ButtonRow mode the controls live in the button row, which is already visible, so the
        // bar stays hidden.
        criteriaBar_->setVisible(place == CriteriaPlace::Bar);
    }
    // Makes Enter anywhere in the dialog click the search button.
    btnSearch_->setDefault(true);
    connect(btnSearch_, &QPushButton::clicked, this, [this] { search(); });
    // Beside the control in the bar, or as the form's label.
    const auto put = [&](QWidget* label, QWidget* control) {
        if (form) {
            if (label)
                form->addRow(label, control);
            else
                form->addRow(control);
            return;
        }
        for (QWidget* w : {label, control}) {
            if (!w) continue;
            row->insertWidget(place == CriteriaPlace::ButtonRow ? at++ : row->count(), w);
        }
    };

    for (const Criterion& def : setup_.criteria) {
        Control c{.def = def};
        const QString key = def.key;
        // key is copied into the lambda so the handler does not depend on the loop variable.
        // Outside Panel mode each change re-enables or disables search at once; in the panel the
        // button stays enabled and search() itself refuses.
        const auto changed = [this, key] {
            if (btnSearch_ && setup_.criteriaPlace != CriteriaPlace::Panel)
                btnSearch_->setEnabled(canSearch());
            Q_EMIT criterionChanged(key);
        };
        QWidget* label = nullptr;
        switch (def.kind) {
        case Criterion::Kind::Period:
            c.period = new PeriodBar(def.caption, def.toCaption, owner);
            // An Open start yields an invalid from date, so the bar must accept an empty date
            // whatever allowEmpty says.
            c.period->setAllowEmpty(def.allowEmpty || def.start == PeriodStart::Open);
            c.widget = c.period;
            connect(c.period, &PeriodBar::changed, this, changed);
            // The switch takes the label's place, and toggling it also enables or disables the
            // period bar.
            if (!def.switchCaption.isEmpty()) {
                c.periodSwitch = new QCheckBox(def.switchCaption, owner);
                c.periodSwitch->setObjectName(key + QStringLiteral("Switch"));
                connect(c.periodSwitch, &QCheckBox::toggled, c.period, &QWidget::setEnabled);
                connect(c.periodSwitch, &QCheckBox::toggled, this, changed);
                label = c.periodSwitch;
            }
            break;
        case Criterion::Kind::Lookup:
            c.combo = new QComboBox(owner);
            if (def.minWidth > 0) c.combo->setMinimumWidth(def.minWidth);
            if (def.visibleItems > 0) c.combo->setMaxVisibleItems(def.visibleItems);
            c.widget = c.combo;
            connect(c.combo, &QComboBox::currentIndexChanged, this, changed);
            break;
        case Criterion::Kind::Text:
            c.edit = new QLineEdit(owner);
            if (def.maxLength > 0) c.edit->setMaxLength(def.maxLength);
            c.widget = c.edit;
            connect(c.edit, &QLineEdit::textChanged, this, changed);
            // Enter in a text box searches at once, without using the button.
            connect(c.edit, &QLineEdit::returnPressed, this, [this] { search(); });
            break;
        case Criterion::Kind::Check:
            c.check = new QCheckBox(def.caption, owner);
            c.widget = c.check;
            connect(c.check, &QCheckBox::toggled, this, changed);
            break;
        }
        // The criterion's key becomes the control's objectName, as the header promises.
        c.widget->setObjectName(key);
        // Only combos and edits get a separate label. A check box shows its caption itself, a
        // period bar carries its own captions, and a period switch already serves as the label.
        if (!label && !def.caption.isEmpty() && (c.combo || c.edit)) label = new QLabel(def.caption, owner);
        // An unplaced control still joins controls_, so its value reaches criteriaValues; only its
        // unused label is discarded.
        if (def.placed)
            put(label, c.widget);
        else if (label)
            label->deleteLater();
        controls_ << c;
    }
    // The search button goes last, after all criteria in the row.
    if (row) row->insertWidget(place == CriteriaPlace::ButtonRow ? at++ : row->count(), btnSearch_);
    // The stretch keeps the bar's controls packed to the left.
    if (place == CriteriaPlace::Bar) row->addStretch(1);

    guarded(this, [&] {
        for (Control& c : controls_)
            if (c.combo) fillLookup(c);
    });
    // Runs after the lookups are filled, so each combo's first choice and the search button's
    // state are set from real entries.
    resetCriteria();
}

// Signals are blocked, so clearing and refilling never fires criterionChanged. The "all" entry
// goes first with ID 0. An items function is used in place of sql. Each sql row gives the ID in
// column 0 and the text in column 1. With neither, only the "all" entry (if any) remains.
void ReportWindow::fillLookup(Control& c) {
    const QSignalBlocker block(c.combo);
    c.combo->clear();
    if (!c.def.allText.isEmpty()) c.combo->addItem(c.def.allText, 0);
    if (c.def.items) {
        for (const auto& [id, text] : c.def.items(*ctx_.db))
            c.combo->addItem(text, id);
    } else if (!c.def.sql.isEmpty()) {
        for (const QVariantList& r : ctx_.db->valueRows(c.def.sql, c.def.params).rows)
            c.combo->addItem(r.value(1).toString(), r.value(0).toInt());
    }
}

// Picks the preferred ID if the combo holds it, else the first entry, else nothing (-1). For
// example, preferred returning 7 at index 3 gives 3; returning 99, which is absent, gives 0; an
// empty combo gives -1, which canSearch refuses when there is no "all" entry.
void ReportWindow::chooseFirst(Control& c) {
    const QSignalBlocker block(c.combo);
    const int preferred = c.def.preferred ? c.combo->findData(c.def.preferred()) : -1;
    c.combo->setCurrentIndex(preferred >= 0 ? preferred : c.combo->count() > 0 ? 0 : -1);
}

// Signals of the switch, edit and check box are blocked, so one reset does not fire
// criterionChanged per control; the search button is updated once at the end instead. Signals from
// the PeriodBar itself are not blocked here.
void ReportWindow::resetCriteria() {
    for (Control& c : controls_) {
        const Criterion& def = c.def;
        if (c.period) {
            const QSignalBlocker block(c.periodSwitch);
            c.period->setPeriod(periodStart(def.start), core::Clock::today());
            if (c.periodSwitch) {
                c.periodSwitch->setChecked(true);
                c.period->setEnabled(true);
            }
        } else if (c.combo) {
            chooseFirst(c);
        } else if (c.edit) {
            const QSignalBlocker block(c.edit);
            c.edit->clear();
        } else if (c.check) {
            const QSignalBlocker block(c.check);
            c.check->setChecked(def.checked);
        }
    }
    if (btnSearch_ && setup_.criteriaPlace != CriteriaPlace::Panel) btnSearch_->setEnabled(canSearch());
}

// A linear search by key that returns the first match, or null for an unknown key. The pointer
// points into controls_.
const ReportWindow::Control* ReportWindow::control(const QString& key) const {
    for (const Control& c : controls_)
        if (c.def.key == key) return &c;
    return nullptr;
}

// Like the accessors below, this returns null for an unknown key or when the criterion is of
// another kind.
QWidget* ReportWindow::criterionWidget(const QString& key) const {
    const Control* c = control(key);
    return c ? c->widget : nullptr;
}
PeriodBar* ReportWindow::periodBar(const QString& key) const {
    const Control* c = control(key);
    return c ? c->period : nullptr;
}
QCheckBox* ReportWindow::periodSwitch(const QString& key) const {
    const Control* c = control(key);
    return c ? c->periodSwitch : nullptr;
}
QComboBox* ReportWindow::lookupBox(const QString& key) const {
    const Control* c = control(key);
    return c ? c->combo : nullptr;
}
QLineEdit* ReportWindow::textBox(const QString& key) const {
    const Control* c = control(key);
    return c ? c->edit : nullptr;
}
QCheckBox* ReportWindow::checkBox(const QString& key) const {
    const Control* c = control(key);
    return c ? c->check : nullptr;
}

// Stores periods under key/from and key/to, and lookups under key (the ID) and key/text. A
// switched-off period gives invalid dates. A combo with nothing chosen gives ID 0, the same as the
// "all" entry.
CriteriaValues ReportWindow::criteriaValues() const {
    CriteriaValues v;
    for (const Control& c : controls_) {
        const QString& key = c.def.key;
        if (c.period) {
            const bool on = !c.periodSwitch || c.periodSwitch->isChecked();
            v.set(key + QStringLiteral("/from"), on ? c.period->from() : QDate());
            v.set(key + QStringLiteral("/to"), on ? c.period->to() : QDate());
        } else if (c.combo) {
            v.set(key, c.combo->currentIndex() >= 0 ? c.combo->currentData().toInt() : 0);
            v.set(key + QStringLiteral("/text"), c.combo->currentText());
        } else if (c.edit) {
            v.set(key, c.edit->text().trimmed());
        } else if (c.check) {
            v.set(key, c.check->isChecked());
        }
    }
    return v;
}

// Writes each trimmed text back into its edit. An empty text always passes. A non-empty one
// shorter than minLength is refused: the first such edit gets focus and nothing is returned. With
// minLength 3, "ab" is refused, an empty text passes, and " abc " passes as "abc".
std::optional<CriteriaValues> ReportWindow::checkedCriteria() {
    const CriteriaValues v = criteriaValues();
    for (const Control& c : controls_) {
        if (!c.edit) continue;
        const QString text = v.text(c.def.key);
        c.edit->setText(text);
        if (!text.isEmpty() && text.size() < c.def.minLength) {
            Messages::show(this, kMessage, c.def.tooShort, Icon::Information);
            c.edit->setFocus();
            return std::nullopt;
        }
    }
    return v;
}

// False while any lookup without an "all" entry has nothing chosen.
bool ReportWindow::canSearch() const {
    for (const Control& c : controls_)
        if (c.combo && c.def.allText.isEmpty() && c.combo->currentIndex() < 0) return false;
    return true;
}

// Returns -1 when the report has nothing to run, a required lookup is empty, or a text is too
// short. In Panel mode the panel closes before reading.
int ReportWindow::search() {
    if (!setup_.statement && !setup_.rows) return -1;
    if (!canSearch()) return -1;
    const std::optional<CriteriaValues> values = checkedCriteria();
    if (!values) return -1;
    if (setup_.criteriaPlace == CriteriaPlace::Panel) showCriteria(false);
    return searchWith(*values);
}

// Reruns the last shown values, ignoring edits made since; before any search it acts as search().
int ReportWindow::refresh() {
    return searchedOnce_ ? searchWith(shown_) : search();
}

// shown_ and searchedOnce_ are set before reading, so a failed read still counts as the shown
// search for refresh. A statement takes precedence over a row function.
int ReportWindow::searchWith(const CriteriaValues& values) {
    shown_ = values;
    searchedOnce_ = true;
    int rows = -1;
    if (setup_.statement) {
        rows = fill(setup_.preparing, setup_.filling,
                    [&](GridTable& table, const std::function<void()>& rowsCome) {
                        // The statement is built inside the read, so a DbError or Refusal it
                        // throws is caught and reported by fill.
                        const Statement st = setup_.statement(*ctx_.db, values);
                        QList<int> from;
                        ctx_.db->eachRow(
                            st.sql, st.params,
                            [&](const QStringList& fields) {
                                // Once the field names are known, from maps each grid column to
                                // its field's index, or to a negative value for a column with no
                                // field, which gets a null value.
                                from = grid_->fieldColumns(fields);
                                rowsCome();
                            },
                            [&](const QSqlQuery& q) {
                                if (table.rowCount() == 0 && q.size() > 0) table.reserve(q.size());
                                table.appendRowWith([&](int c) {
                                    return from.at(c) >= 0 ? q.value(from.at(c)) : QVariant();
                                });
                            });
                    });
    } else if (setup_.rows) {
        rows = fill(setup_.preparing, setup_.filling,
                    [&](GridTable& table, const std::function<void()>& rowsCome) {
                        // The row function returns the whole result at once, so the wait text
                        // switches before the rows are mapped.
                        const store::Database::ValueRows read = setup_.rows(*ctx_.db, values);
                        rowsCome();
                        const QList<int> from = grid_->fieldColumns(read.fields);
                        table.reserve(int(read.rows.size()));
                        for (const QVariantList& row : read.rows)
                            table.appendRowWith(
                                [&](int c) { return from.at(c) >= 0 ? row.value(from.at(c)) : QVariant(); });
                    });
    }
    // The search button waits for a change of the criteria (refresh() may show older ones).
    if (rows >= 0 && btnSearch_ && setup_.criteriaPlace != CriteriaPlace::Panel)
        btnSearch_->setEnabled(canSearch() && criteriaValues() != shown_);
    return rows;
}

// Without a layout name, the grid keeps the columns set in setUp.
void ReportWindow::restoreGridLayout() {
    if (setup_.layoutName.isEmpty()) return;
    grid_->setLayoutName(setup_.layoutName);
    grid_->restoreLayoutOrDefaults();
}

QString ReportWindow::description() const {
    return description_->text();
}

// An empty description hides the label; the text also heads the printout.
void ReportWindow::setDescription(const QString& text) {
    description_->setText(text);
    description_->setVisible(!text.isEmpty());
}

// Tests isHidden, which reflects the panel's own state even while the dialog is not yet shown.
bool ReportWindow::isCriteriaShown() const {
    return !criteria_->isHidden();
}

// The click handler is moved into the lambda that the button's connection keeps.
QPushButton* ReportWindow::addButton(const QString& caption, const char* name, std::function<void()> onClick,
                                     Side side) {
    QPushButton* b = makeButton(caption, name, buttonRow_);
    addToButtonRow(b, side);
    connect(b, &QPushButton::clicked, this, [f = std::move(onClick)] { f(); });
    return b;
}

// Right-side widgets go just before the print button, so print, export and exit stay last.
void ReportWindow::addToButtonRow(QWidget* w, Side side) {
    if (side == Side::Left)
        left_->addWidget(w);
    else
        buttons_->insertWidget(buttons_->indexOf(btnPrint_), w);
}

// Each call inserts at criteriaBarLead_ and advances it, so widgets added in turn keep their
// order. In ButtonRow mode they go to left_.
void ReportWindow::addToCriteriaBar(QWidget* w) {
    QHBoxLayout* row = setup_.criteriaPlace == CriteriaPlace::ButtonRow ? left_ : criteriaBarRow_;
    row->insertWidget(criteriaBarLead_++, w);
}

// Refills and re-chooses every combo with that key, then updates the search button, since the
// choice may now be empty.
void ReportWindow::reloadLookup(const QString& key) {
    for (Control& c : controls_) {
        if (c.def.key != key || !c.combo) continue;
        fillLookup(c);
        chooseFirst(c);
    }
    if (btnSearch_ && setup_.criteriaPlace != CriteriaPlace::Panel) btnSearch_->setEnabled(canSearch());
}

// While the panel is open, the results area is disabled. Focus goes to the first widget after the
// panel in the focus chain, but only if that widget lies inside the panel.
void ReportWindow::showCriteria(bool on) {
    criteria_->setVisible(on);
    main_->setEnabled(!on);
    if (on) {
        criteria_->setFocus();
        if (QWidget* first = criteria_->nextInFocusChain(); first && criteria_->isAncestorOf(first))
            first->setFocus();
    }
}

// Fills the grid from a report's own query without touching shown_. A failed read returns 0, not
// -1.
int ReportWindow::runSearch(const QString& sql, const QVariantList& params, const QString& preparing,
                            const QString& filling) {
    // The rows go straight into the grid's store as they are read.
    const int rows = fill(preparing, filling, [&](GridTable& table, const std::function<void()>& rowsCome) {
        QList<int> from;
        ctx_.db->eachRow(
            sql, params,
            [&](const QStringList& fields) {
                from = grid_->fieldColumns(fields);
                rowsCome();
            },
            [&](const QSqlQuery& q) {
                // A store that knows the row count up front (PostgreSQL) spares the columns' regrowth.
                if (table.rowCount() == 0 && q.size() > 0) table.reserve(q.size());
                table.appendRowWith(
                    [&](int c) { return from.at(c) >= 0 ? q.value(from.at(c)) : QVariant(); });
            });
    });
    return std::max(0, rows);
}

// read fills a table separate from the grid. Only on success does the table replace the grid's
// rows. The scope guard clears searching_ on every exit, including exceptions other than the two
// caught here.
int ReportWindow::fill(const QString& preparing, const QString& filling,
                       const std::function<void(GridTable&, const std::function<void()>&)>& read) {
    TfmMess* wait = preparing.isEmpty() ? nullptr : &TfmMess::instance();
    if (wait) {
        wait->setText(preparing);
        wait->showOver(this);
    }
    // Switches the wait box to the filling text once the fields are known; it does nothing without
    // a wait box or a filling text.
    const auto rowsCome = [&] {
        if (!wait || filling.isEmpty()) return;
        wait->setText(filling);
        wait->showOver(this);
    };
    searching_ = true;
    const auto ended = qScopeGuard([this] { searching_ = false; });
    GridTable table = grid_->newTable();
    // On failure, the wait box is hidden, the grid is emptied, and searching_ is cleared before
    // the message box opens. Listeners then get searched(0), and the caller gets -1.
    const auto failed = [&](const std::function<void()>& tell) {
        if (wait) wait->hide();
        grid_->clearRows();
        searching_ = false;
        tell();
        if (QWidget* w = emptyFocus(); w && setup_.focusAfterSearch) w->setFocus();
        Q_EMIT searched(0);
        return -1;
    };
    try {
        read(table, rowsCome);
    } catch (const store::DbError& e) {
        return failed([&] { showDbError(this, e, DbAction::Read); });
    } catch (const store::Refusal& r) {
        return failed([&] { showRefusal(this, r); });
    }
    // The sort order is applied after the table is in the grid.
    grid_->setTable(std::move(table));
    if (!setup_.sortOnSearch.isEmpty()) grid_->setSort(setup_.sortOnSearch);
    if (wait) wait->hide();
    const int rows = grid_->rowCount();
    // An empty result moves focus to emptyFocus, so the user can change the criteria.
    if (rows == 0) {
        if (QWidget* w = emptyFocus(); w && setup_.focusAfterSearch) w->setFocus();
    } else {
        if (setup_.focusAfterSearch) grid_->setFocus();
        // The groups mode decides what is selected after a search; in every case the first visible
        // line is selected.
        switch (setup_.groups) {
        case GroupsAfterSearch::AsKept:
            grid_->selectFirstRow();
            break;
        case GroupsAfterSearch::Expanded:
            grid_->expandAll();
            grid_->selectFirstRow();
            grid_->view()->scrollToTop(); // the group lines above the first row stay in sight
            break;
        case GroupsAfterSearch::Collapsed:
            // The line shown selected is the first group's, not a row hidden in it.
            grid_->collapseAll();
            grid_->selectFirst();
            break;
        }
        if (setup_.fitColumns) grid_->fitColumns();
    }
    searching_ = false;
    Q_EMIT searched(rows);
    return rows;
}

// The order of preference is the criteria button, then the criterion named by focusWhenEmpty, then
// the first criterion's control, then the grid.
QWidget* ReportWindow::emptyFocus() const {
    if (btnCriteria_) return btnCriteria_;
    if (!setup_.focusWhenEmpty.isEmpty())
        if (QWidget* w = criterionWidget(setup_.focusWhenEmpty)) return w;
    if (!controls_.isEmpty()) return controls_.first().widget;
    return grid_;
}

// The print title, then the description; either may be empty.
QStringList ReportWindow::printHeaderLines() const {
    return {setup_.printTitle, description()};
}

QString ReportWindow::exportFileName() const {
    return setup_.exportName;
}

// Printing and export do nothing while the grid has no rows.
void ReportWindow::printReport() {
    if (grid_->rowCount() == 0) return;
    GridPrintOptions p;
    p.headerLines = printHeaderLines();
    p.footerRight = setup_.printFooter;
    grid_->printPreview(p);
}

void ReportWindow::exportReport() {
    if (grid_->rowCount() == 0) return;
    grid_->exportXlsxWithDialog(exportFileName());
}

// accept, reject and the exit button all end here, so the grid is tidied on every close.
void ReportWindow::done(int result) {
    // The grid's own filter goes and the column chooser closes with the window.
    grid_->clearColumnFilters();
    grid_->setColumnChooserVisible(false);
    QDialog::done(result);
}

} // namespace kit
