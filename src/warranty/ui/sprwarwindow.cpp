/*
 * Lists stored warranty cards in a grouped report grid, driven from a folding filter panel with
 * three ways to search: a range of card numbers, an issue-date period, or a text looked for in one
 * chosen field. Each search button builds a Selection and hands it to select. select stores it in
 * selection_ and runs the report search, and the report's row source reads selection_, so the grid
 * shows the last selection searched. A search that goes through renames the panel title after the
 * selection, folds the panel and moves focus to the grid. The reprint button loads the card under
 * the current row and passes it to the card window in reprint mode.
 */
#include "warranty/ui/sprwarwindow.h"

#include "core/clock.h"
#include "kit/dialogs.h"
#include "kit/grid/grid.h"
#include "kit/listwindow.h"
#include "warranty/ui/warrcardwindow.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace warranty::ui {

namespace {
// Fixed heights of the filter panel: folded, it keeps only the head with the fold button and the
// title; open, it also holds the three search rows.
constexpr int kFoldedHeight = 20;
constexpr int kOpenHeight = 145;
// The application's title (the splash window's), not the main window's caption.
const QString kApplicationTitle = QStringLiteral("Магазин");
} // namespace

TfrmSprWar::TfrmSprWar(kit::AppContext& ctx, QWidget* parent) : ReportWindow(ctx, parent) {
    using kit::ColumnType;
    // The row source ignores the criteria values and reads selection_, so each search() shows what
    // select stored just before it; groups come out expanded after every search.
    setUp(
        {.name = QStringLiteral("TfrmSprWar"),
         .title = QStringLiteral("Справка за издадени гаранции"),
         .layoutName = QStringLiteral("SprWar"),
         .printTitle = QStringLiteral("Справка за издадени гаранции"),
         .columns =
             {{.field = QStringLiteral("WarNum"),
               .caption = QStringLiteral("Гар. №"),
               .type = ColumnType::Int},
              {.field = QStringLiteral("ClientNames"), .caption = QStringLiteral("Клиент")},
              {.field = QStringLiteral("ClientAddress"), .caption = QStringLiteral("Адрес")},
              {.field = QStringLiteral("ClientInfo"), .caption = QStringLiteral("Доп. информация")},
              {.field = QStringLiteral("Art"), .caption = QStringLiteral("Гаранционен уред")},
              {.field = QStringLiteral("Serial"), .caption = QStringLiteral("Сериен №")},
              {.field = QStringLiteral("Amnt"), .caption = QStringLiteral("Бр."), .type = ColumnType::Int},
              {.field = QStringLiteral("WarDate"),
               .caption = QStringLiteral("Начало"),
               .type = ColumnType::Date},
              {.field = QStringLiteral("endDate"),
               .caption = QStringLiteral("Край"),
               .type = ColumnType::Date},
              {.field = QStringLiteral("Shop"), .caption = QStringLiteral("От магазин")},
              {.field = QStringLiteral("MoreInfo"), .caption = QStringLiteral("MoreInfo"), .visible = false},
              {.field = QStringLiteral("WarMonths"),
               .caption = QStringLiteral("WarMonths"),
               .type = ColumnType::Int,
               .visible = false},
              {.field = QStringLiteral("IdShop"),
               .caption = QStringLiteral("IdShop"),
               .type = ColumnType::Int,
               .visible = false},
              {.field = QStringLiteral("Id"),
               .caption = QStringLiteral("Id"),
               .type = ColumnType::Int,
               .visible = false}},
         .keyFields = {QStringLiteral("Id")},
         .statusText = QString(),
         .rows = [this](store::Database& db,
                        const kit::CriteriaValues&) { return selectRows(db, selection_); },
         .groups = kit::GroupsAfterSearch::Expanded,
         .criteriaButton = false,
         .exportButton = false});
    // Rows are grouped by shop and sorted by card number within each shop, with the hidden
    // MoreInfo column shown as preview text; these defaults are set before restoreGridLayout runs.
    kit::Grid* g = grid();
    g->groupBy(QStringLiteral("Shop"));
    g->setSort({{QStringLiteral("WarNum")}});
    g->setPreviewField(QStringLiteral("MoreInfo"));
    g->setGroupPanelVisible(true);
    restoreGridLayout();

    // The folding filter panel.
    panel_ = new QFrame(this);
    panel_->setObjectName(QStringLiteral("pnFilter"));
    static_cast<QFrame*>(panel_)->setFrameShape(QFrame::StyledPanel);
    btnFold_ = new QToolButton(panel_);
    btnFold_->setObjectName(QStringLiteral("btnFold"));
    btnFold_->setAutoRaise(true);
    lbTitle_ = new QLabel(QStringLiteral("Справка издадени гаранции"), panel_);
    lbTitle_->setObjectName(QStringLiteral("lbTitle"));
    QFont bold = lbTitle_->font();
    bold.setBold(true);
    lbTitle_->setFont(bold);
    auto* head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    head->addWidget(btnFold_);
    head->addWidget(lbTitle_, 1);

    panelBody_ = new QWidget(panel_);
    auto* body = new QGridLayout(panelBody_);
    spFrom_ = new QSpinBox(panelBody_);
    spFrom_->setObjectName(QStringLiteral("spFrom"));
    // Both bounds run from 1 to kMaxNumber; raising the first one raises the minimum of the last
    // (see the valueChanged connection below), so the range cannot be entered backwards.
    spFrom_->setRange(1, kMaxNumber);
    spTo_ = new QSpinBox(panelBody_);
    spTo_->setObjectName(QStringLiteral("spTo"));
    spTo_->setRange(1, kMaxNumber);
    auto* numSearch = kit::makeButton(QStringLiteral("Търсене"), "btnNumSearch", panelBody_);
    body->addWidget(new QLabel(QStringLiteral("Гаранционнa карта от №"), panelBody_), 0, 0);
    body->addWidget(spFrom_, 0, 1);
    body->addWidget(new QLabel(QStringLiteral("до №"), panelBody_), 0, 2);
    body->addWidget(spTo_, 0, 3);
    body->addWidget(numSearch, 0, 4);

    auto dateBox = [this](const char* name) {
        auto* e = new QDateEdit(panelBody_);
        e->setObjectName(QLatin1String(name));
        e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        e->setCalendarPopup(true);
        return e;
    };
    edFrom_ = dateBox("edFrom");
    edTo_ = dateBox("edTo");
    auto* fromToday = kit::makeButton(QStringLiteral("Днес"), "btnFromToday", panelBody_);
    auto* toToday = kit::makeButton(QStringLiteral("Днес"), "btnToToday", panelBody_);
    btnRefresh_ = kit::makeButton(QStringLiteral("Обновяване"), "btnRefresh", panelBody_);
    auto* fromRow = new QHBoxLayout;
    fromRow->addWidget(edFrom_);
    fromRow->addWidget(fromToday);
    auto* toRow = new QHBoxLayout;
    toRow->addWidget(edTo_);
    toRow->addWidget(toToday);
    body->addWidget(new QLabel(QStringLiteral("Издадени гаранции от"), panelBody_), 1, 0);
    body->addLayout(fromRow, 1, 1);
    body->addWidget(new QLabel(QStringLiteral("до"), panelBody_), 1, 2);
    body->addLayout(toRow, 1, 3);
    body->addWidget(btnRefresh_, 1, 4);

    cbField_ = new QComboBox(panelBody_);
    cbField_->setObjectName(QStringLiteral("cbField"));
    // searchText turns the index of the chosen caption into a TextField, so the order of
    // textFieldCaptions must follow that enum.
    cbField_->addItems(textFieldCaptions());
    edText_ = new QLineEdit(panelBody_);
    edText_->setObjectName(QStringLiteral("edText"));
    edText_->setMaxLength(20);
    auto* textSearch = kit::makeButton(QStringLiteral("Търсене"), "btnTextSearch", panelBody_);
    body->addWidget(cbField_, 2, 0);
    body->addWidget(new QLabel(QStringLiteral("съдържа"), panelBody_), 2, 2);
    body->addWidget(edText_, 2, 1);
    body->addWidget(textSearch, 2, 4);
    // Column 5 takes the spare width, keeping the controls packed to the left.
    body->setColumnStretch(5, 1);

    auto* panelLayout = new QVBoxLayout(panel_);
    panelLayout->setContentsMargins(4, 0, 4, 0);
    panelLayout->setSpacing(0);
    panelLayout->addLayout(head);
    panelLayout->addWidget(panelBody_);
    top()->addWidget(panel_);

    // The column chooser closes before a print.
    disconnect(printButton(), &QPushButton::clicked, this, &ReportWindow::printReport);
    connect(printButton(), &QPushButton::clicked, this, [this] {
        grid()->setColumnChooserVisible(false);
        printReport();
    });
    btnReprint_ =
        addButton(QStringLiteral("Повторен печат на гаранция"), "btnReprint", [this] { btnReprintClick(); });

    connect(btnFold_, &QToolButton::clicked, this, [this] { setPanelFolded(!folded_); });
    // QSpinBox moves a value below a new minimum up to it: with the range 5 to 8, setting the
    // first box to 12 makes the last 12 as well.
    connect(spFrom_, &QSpinBox::valueChanged, this, [this](int v) { spTo_->setMinimum(v); });
    connect(numSearch, &QPushButton::clicked, this, &TfrmSprWar::searchNumbers);
    connect(btnRefresh_, &QPushButton::clicked, this, &TfrmSprWar::searchDates);
    connect(textSearch, &QPushButton::clicked, this, &TfrmSprWar::searchText);
    // Trimming when editing ends keeps leading and trailing spaces out of the searched text.
    connect(edText_, &QLineEdit::editingFinished, this,
            [this] { edText_->setText(edText_->text().trimmed()); });
    // Each date change keeps the period in order and enables "Обновяване"; the flag tells
    // datesChanged which editor moved.
    connect(edFrom_, &QDateEdit::dateChanged, this, [this] { datesChanged(false); });
    connect(edTo_, &QDateEdit::dateChanged, this, [this] { datesChanged(true); });
    connect(fromToday, &QPushButton::clicked, this, [this] { edFrom_->setDate(core::Clock::today()); });
    connect(toToday, &QPushButton::clicked, this, [this] { edTo_->setDate(core::Clock::today()); });

    // The issue period of this month up to today; the panel open; the dates selected.
    const QDate today = core::Clock::today();
    {
        // Blocking both editors keeps datesChanged from enabling "Обновяване" for these first
        // dates; searchDates below runs the first search and leaves the button disabled.
        const QSignalBlocker b1(edFrom_), b2(edTo_);
        edFrom_->setDate(QDate(today.year(), today.month(), 1));
        edTo_->setDate(today);
    }
    cbField_->setCurrentIndex(0);
    setPanelFolded(false);
    searchDates();
}

void TfrmSprWar::open(kit::AppContext& ctx, QWidget* parent) {
    TfrmSprWar w(ctx, parent);
    kit::Dialogs::run(w);
}

QString TfrmSprWar::panelTitle() const {
    return lbTitle_->text();
}

// Only the body is hidden; the head stays, and its arrow points the way the next click moves the
// panel.
void TfrmSprWar::setPanelFolded(bool folded) {
    folded_ = folded;
    panelBody_->setVisible(!folded);
    panel_->setFixedHeight(folded ? kFoldedHeight : kOpenHeight);
    btnFold_->setArrowType(folded ? Qt::DownArrow : Qt::UpArrow);
}

// Signals are blocked because the corrections below change the editors and would otherwise call
// this method again. An end after today is pulled back to today, and the start is never left after
// the end. Example: with the end on the 10th, choosing the 15th as start sets the start to the
// 10th; moving the end to the 3rd while the start is the 10th pulls the start to the 3rd.
void TfrmSprWar::datesChanged(bool endChanged) {
    const QSignalBlocker b1(edFrom_), b2(edTo_);
    const QDate today = core::Clock::today();
    if (endChanged && edTo_->date() > today) edTo_->setDate(today);
    if (edFrom_->date() > edTo_->date()) edFrom_->setDate(edTo_->date());
    btnRefresh_->setEnabled(true);
}

// A negative result from search() leaves the title, the panel and the focus as they were, though
// selection_ already holds the new selection.
void TfrmSprWar::select(const Selection& s) {
    selection_ = s;
    if (search() < 0) return;
    lbTitle_->setText(selectionTitle(s));
    setPanelFolded(true);
    grid()->setFocus();
}

// The last number is taken as at least the first, so equal boxes, say 7 and 7, search the single
// card 7.
void TfrmSprWar::searchNumbers() {
    select({.kind = Selection::Kind::Numbers,
            .first = spFrom_->value(),
            .last = std::max(spTo_->value(), spFrom_->value())});
}

// The button is disabled whatever the search gives; the next date change enables it again.
void TfrmSprWar::searchDates() {
    select({.kind = Selection::Kind::Dates, .from = edFrom_->date(), .to = edTo_->date()});
    btnRefresh_->setEnabled(false);
}

void TfrmSprWar::searchText() {
    edText_->setText(edText_->text().trimmed());
    // An index outside 0..4, such as -1 for a box with no current item, is clamped into that range
    // before it becomes a TextField.
    select({.kind = Selection::Kind::Text,
            .field = TextField(std::clamp(cbField_->currentIndex(), 0, 4)),
            .text = edText_->text()});
}

void TfrmSprWar::btnReprintClick() {
    // The current row gives the card's number and, from the hidden IdShop column, its shop.
    // Nothing happens on an empty grid, without a current row, when the path check fails, when the
    // guarded load does not succeed, or when no card is found for that shop and number.
    const int row = grid()->rowAtCurrent();
    if (grid()->rowCount() == 0 || row < 0) return;
    const int number = grid()->value(row, QStringLiteral("WarNum")).toInt();
    const int shop = grid()->value(row, QStringLiteral("IdShop")).toInt();
    std::optional<StoredCard> card;
    if (!ctx_.checkPath()) return;
    if (!kit::guarded(this, [&] { card = loadCard(*ctx_.db, shop, number); })) return;
    if (!card) return;
    TfrmWarrCard::openReprint(ctx_, *card, this);
}

// The printed header names the window and the application, then gives the panel title, which
// select set to describe the current selection.
QStringList TfrmSprWar::printHeaderLines() const {
    return {windowTitle() + QStringLiteral(" - ") + kApplicationTitle, lbTitle_->text()};
}

} // namespace warranty::ui
