/*
 * Lets the clerk record, list and classify entries in one of two books, expenses or income, chosen
 * by the Book passed in. That choice selects the captions, the help topic and the entry and type
 * tables used throughout. The report lists the book's entries in a date period, joined to their
 * shop, type and clerk names, grouped by shop and then type with sum summaries. Two floating
 * panels serve the window: one posts a new entry through postBookEntry, and one browses and edits
 * types through saveType. While either panel is open, setBrowsing(false) disables the criteria
 * bar, the button row and the grid. reject() unwinds the panels on Esc, and eventFilter drags them
 * and opens the types panel on Ctrl+Ins in the type combo.
 */
#include "finance/ui/razhform.h"

#include "core/clock.h"
#include "core/formats.h"
#include "finance/books.h"
#include "kit/dberror.h"
#include "kit/grid/grid.h"
#include "kit/messages.h"
#include "kit/panels.h"
#include "kit/periodbar.h"
#include "store/database.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace finance {

namespace {

// The texts that differ between the two books.
struct ModeTexts {
    // Each member holds UTF-8 text, which u() turns into a QString.
    const char* caption;
    const char* entryTitle;
    const char* typesTitle;
    const char* entryButton;
    const char* typesButton;
    const char* typeLabel;
    const char* missingType;
    const char* help;
};

// Book::Expenses selects the expense texts. Any other Book value gets the income texts.
const ModeTexts& texts(Book book) {
    static const ModeTexts expenses{"Въвеждане на разходи",     "Въвеждане на нов разход",
                                    "Видове разходи",           "Нов разход",
                                    "Нов вид разход",           "Вид на разхода       (Crtl+Ins - нов вид)",
                                    "Въведете вида на разхода", "razhodi"};
    static const ModeTexts income{"Въвеждане на приходи",     "Въвеждане на нов приход",
                                  "Видове приходи",           "Нов приход",
                                  "Нов вид приход",           "Вид на прихода       (Crtl+Ins - нов вид)",
                                  "Въведете вида на прихода", "prihodi"};
    return book == Book::Expenses ? expenses : income;
}

// The ModeTexts literals are UTF-8, so they are decoded as UTF-8 here.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

} // namespace

TRazhForm::TRazhForm(kit::AppContext& ctx, Book book, QWidget* parent)
    : ReportWindow(ctx, parent), book_(book) {
    const ModeTexts& t = texts(book);
    // These table names are spliced into the report statement and its joins below.
    const QString bookName = bookTable(book), types = typeTable(book);
    // The print title and export file name are the same for both books.
    setUp(
        {.name = QStringLiteral("TRazhForm"),
         .title = u(t.caption),
         .helpTopic = u(t.help),
         .printTitle = QStringLiteral("Справка разходи"),
         .exportName = QStringLiteral("Razhodi.xlsx"),
         .columns = {{.field = QStringLiteral("Shop"), .caption = QStringLiteral("За магазин"), .width = 180},
                     {.field = QStringLiteral("Date"),
                      .caption = QStringLiteral("Дата"),
                      .type = kit::ColumnType::Date,
                      .width = 150,
                      .groupable = false},
                     {.field = QStringLiteral("Typ"), .caption = u(t.typesTitle), .width = 200},
                     {.field = QStringLiteral("Sum"),
                      .caption = QStringLiteral("Сума"),
                      .type = kit::ColumnType::Money,
                      .width = 100,
                      .groupable = false},
                     {.field = QStringLiteral("Note"),
                      .caption = QStringLiteral("Забележка"),
                      .width = 260,
                      .groupable = false},
                     {.field = QStringLiteral("Clerk"),
                      .caption = QStringLiteral("Потребител"),
                      .width = 180},
                     {.field = QStringLiteral("Id"),
                      .caption = QStringLiteral("Id"),
                      .type = kit::ColumnType::Int,
                      .visible = false}},
         .keyFields = {QStringLiteral("Id")},
         .statusText = {},
         .statusHint = QStringLiteral("  F1 - помощ  "),
         .criteria = {kit::Criterion::period(QStringLiteral("period"), QStringLiteral("От дата"),
                                             QStringLiteral("До"))},
         .criteriaPlace = kit::CriteriaPlace::Bar,
         .statement =
             [bookName, types](store::Database&, const kit::CriteriaValues& v) {
                 // %1 is the book's table and %2 its type table. The left joins keep entries whose
                 // shop, type or clerk row is missing, leaving those names empty. Both dates are
                 // inclusive and bound in the order from, to.
                 return kit::Statement{
                     QStringLiteral(
                         "select b.{Id}, b.{Date}, b.{Sum}, b.{Note}, s.{Name} as {Shop}, t.{type} as {Typ}, "
                         "c.{Name} as {Clerk} from {%1} b left join {Shops} s on s.{ID} = b.{ShopID} "
                         "left join {%2} t on t.{ID} = b.{TypeID} left join {clerks} c on c.{ID} = "
                         "b.{ClerkID} "
                         "where b.{Date} >= ? and b.{Date} <= ?")
                         .arg(bookName, types),
                     {v.from(QStringLiteral("period")), v.to(QStringLiteral("period"))}};
             },
         .fitColumns = false,
         .groups = kit::GroupsAfterSearch::Expanded,
         .groupSummaries = {{.field = QStringLiteral("Sum"), .format = QStringLiteral("Сума: # ##0.00")}},
         .footers = {{.field = QStringLiteral("Sum"), .format = QStringLiteral("0.00")}},
         .gridName = QStringLiteral("grRazh"),
         .columnsButton = false,
         .gridCommands = false,
         .size = {900, 600},
         .maximizeBelow1024 = false});
    // Creates DateBox_, cmbShop_, cmbType_ and btnNew_, which the following lines use.
    buildUi();

    // A new entry defaults to today.
    DateBox_->setDate(core::Clock::today());
    kit::guarded(this, [&] {
        // Lists every active shop, including those away from the chain, and loads the types into
        // the grid and combo. A failure is shown by kit::guarded, and construction continues.
        fillShopBox(false);
        loadTypes(0);
    });
    // The window opens with the period's rows already shown.
    btnSearchClick();
}

QPushButton* TRazhForm::button(const char* objectName) const {
    // Finds a button anywhere inside this window by its object name, or returns null.
    return findChild<QPushButton*>(QString::fromLatin1(objectName));
}

kit::PeriodBar* TRazhForm::period() const {
    return periodBar(QStringLiteral("period"));
}

void TRazhForm::buildUi() {
    const ModeTexts& t = texts(book_);
    // The types and a new record lead the criteria bar; the export, print and exit buttons
    // stand in the row under it.
    btnTypes_ = kit::makeButton(u(t.typesButton), "btnTypes", criteriaBar());
    btnNew_ = kit::makeButton(u(t.entryButton), "btnNew", criteriaBar());
    auto* sep = new QFrame(criteriaBar());
    sep->setFrameShape(QFrame::VLine);
    for (QWidget* w : std::initializer_list<QWidget*>{btnTypes_, btnNew_, sep})
        addToCriteriaBar(w);
    exportButton()->setText(QStringLiteral("Експорт"));
    connect(btnTypes_, &QPushButton::clicked, this, &TRazhForm::btnTypesClick);
    connect(btnNew_, &QPushButton::clicked, this, &TRazhForm::btnNewClick);
    // "Изход" closes the window as accepted.
    disconnect(exitButton(), &QPushButton::clicked, this, nullptr);
    connect(exitButton(), &QPushButton::clicked, this, &QDialog::accept);

    kit::Grid* g = grid();
    // Entries group by shop and then by type, and within a group run by date and then Id.
    g->setGrouping({{QStringLiteral("Shop")}, {QStringLiteral("Typ")}});
    g->setSort({{QStringLiteral("Date")}, {QStringLiteral("Id")}});
    g->action(kit::GridAction::ExpandSelection)->setText(QStringLiteral("Разгъване сeлекция")); // Latin e
    g->action(kit::GridAction::CollapseSelection)->setText(QStringLiteral("Свиване селекция"));
    QMenu* menu = g->contextMenu();
    menu->addSeparator();
    auto* html = menu->addAction(QStringLiteral("Експорт в HTML")); // does nothing
    html->setObjectName(QStringLiteral("miExportHtml"));
    auto* excel = menu->addAction(QStringLiteral("Експорт в Excel"));
    excel->setObjectName(QStringLiteral("miExportExcel"));
    connect(excel, &QAction::triggered, this, &TRazhForm::btnExportClick);

    // Ctrl+Shift+F12 flips the hidden Id column on and off.
    auto* showId = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12), this);
    showId->setObjectName(QStringLiteral("scShowId"));
    connect(showId, &QShortcut::activated, this, [this] {
        grid()->setColumnVisible(QStringLiteral("Id"), !grid()->isColumnVisible(QStringLiteral("Id")));
    });

    // Both panels are built after the grid and bars, since their signals and sizes refer to the
    // window.
    buildEntryPanel();
    buildTypesPanel();
}

void TRazhForm::buildEntryPanel() {
    const kit::FloatingPanel panel = kit::floatingPanel(this, "pRazh", u(texts(book_).entryTitle));
    pRazh_ = panel.frame;
    pRazh_->installEventFilter(this); // dragged by its body too
    entryTitle_ = panel.title;
    entryTitle_->installEventFilter(this);
    QFormLayout* form = kit::panelForm(panel);
    editSum_ = kit::moneyEdit(pRazh_, "editSum");
    form->addRow(QStringLiteral("Сума"), editSum_);
    cmbType_ = new QComboBox(pRazh_);
    cmbType_->setObjectName(QStringLiteral("cmbType"));
    // The filter watches for Ctrl+Ins; see eventFilter.
    cmbType_->installEventFilter(this); // Ctrl+Ins
    form->addRow(u(texts(book_).typeLabel), cmbType_);
    EditNote_ = new QLineEdit(pRazh_);
    EditNote_->setObjectName(QStringLiteral("EditNote"));
    // The note is capped at 50 characters, the same cap as a type name.
    EditNote_->setMaxLength(50);
    form->addRow(QStringLiteral("Забележка"), EditNote_);
    cmbShop_ = new QComboBox(pRazh_);
    cmbShop_->setObjectName(QStringLiteral("cmbShop"));
    form->addRow(QStringLiteral("За магазин"), cmbShop_);
    DateBox_ = new QDateEdit(pRazh_);
    DateBox_->setObjectName(QStringLiteral("DateBox"));
    // Dates are shown in the application's common date format.
    DateBox_->setDisplayFormat(QString::fromLatin1(core::fmt::kDateFormat));
    DateBox_->setCalendarPopup(true);
    form->addRow(QStringLiteral("Дата"), DateBox_);
    const auto [save, cancel] = kit::panelButtons(panel, QStringLiteral("Запис"), QStringLiteral("Отказ"));
    connect(save, &QPushButton::clicked, this, &TRazhForm::btnSaveClick);
    connect(cancel, &QPushButton::clicked, this, &TRazhForm::btnCancelClick);
    // Kept so the entry panel can make Save its default button while it is open.
    btnSaveEntry_ = save;
    // The entry panel has a fixed size, which centre() uses.
    pRazh_->setFixedSize(460, 240);
}

void TRazhForm::buildTypesPanel() {
    const QString title = u(texts(book_).typesTitle);
    const kit::FloatingPanel panel = kit::floatingPanel(this, "pType", title);
    pType_ = panel.frame;
    typesTitle_ = panel.title;
    // Both the title and the group box are filtered so the panel can be dragged by either.
    typesTitle_->installEventFilter(this);
    typesFrame_ = new QGroupBox(title, pType_);
    typesFrame_->setObjectName(QStringLiteral("gbTypes"));
    typesFrame_->installEventFilter(this);
    auto* inner = new QVBoxLayout(typesFrame_);
    typesGrid_ = new kit::Grid(typesFrame_);
    typesGrid_->setObjectName(QStringLiteral("grTypes"));
    typesGrid_->setColumns({
        {.field = QStringLiteral("type"), .caption = title, .width = 260},
        {.field = QStringLiteral("ID"),
         .caption = QStringLiteral("ID"),
         .type = kit::ColumnType::Int,
         .width = 50},
    });
    // Types are keyed by ID, so loadTypes can reselect a type by its id.
    typesGrid_->setKeyFields({QStringLiteral("ID")});
    typesGrid_->setSort({{QStringLiteral("type")}});
    inner->addWidget(typesGrid_, 1);
    typeName_ = new QLineEdit(typesFrame_);
    typeName_->setObjectName(QStringLiteral("edtType"));
    typeName_->setMaxLength(50);
    inner->addWidget(typeName_);
    auto* buttons = new QHBoxLayout;
    btnNewType_ = kit::makeButton(QStringLiteral("Нов вид"), "btnNewType", typesFrame_);
    btnSaveType_ = kit::makeButton(QStringLiteral("Запис"), "btnSaveType", typesFrame_);
    btnCancelType_ = kit::makeButton(QStringLiteral("Отказ"), "btnCancelType", typesFrame_);
    btnEditType_ = kit::makeButton(QStringLiteral("Редакция"), "btnEditType", typesFrame_);
    btnExitTypes_ = kit::makeButton(QStringLiteral("Изход (Esc)"), "btnExitTypes", typesFrame_);
    for (QPushButton* b : {btnNewType_, btnSaveType_, btnCancelType_, btnEditType_, btnExitTypes_})
        buttons->addWidget(b);
    inner->addLayout(buttons);
    panel.body->addWidget(typesFrame_, 1);
    connect(btnNewType_, &QPushButton::clicked, this, &TRazhForm::btnNewTypeClick);
    connect(btnSaveType_, &QPushButton::clicked, this, &TRazhForm::btnSaveTypeClick);
    connect(btnCancelType_, &QPushButton::clicked, this, &TRazhForm::btnCancelTypeClick);
    connect(btnEditType_, &QPushButton::clicked, this, &TRazhForm::btnEditTypeClick);
    connect(btnExitTypes_, &QPushButton::clicked, this, &TRazhForm::btnExitTypesClick);
    // Moving through the grid copies the type's name into the edit box, except while editing, so
    // that typed text is never overwritten.
    connect(typesGrid_, &kit::Grid::currentRowChanged, this, [this](int row) {
        if (!typeEditing_)
            typeName_->setText(row >= 0 ? typesGrid_->value(row, QStringLiteral("type")).toString()
                                        : QString());
    });
    pType_->setFixedSize(480, 380);
    // The panel starts in browse mode, with the name box disabled.
    setTypeEditing(false);
}

// ---------------------------------------------------------------- lists

void TRazhForm::fillShopBox(bool notAway) {
    // Fills the combo from kit::activeShops using the session's shop filter. notAway=true leaves
    // out shops away from the chain. The combo then has no current item, so the clerk must pick a
    // shop before btnSaveClick accepts the entry.
    cmbShop_->clear();
    for (const kit::ShopChoice& s : kit::activeShops(*ctx_.db, ctx_.session.shopFilter, notAway))
        cmbShop_->addItem(s.name, s.id);
    cmbShop_->setCurrentIndex(-1);
}

void TRazhForm::loadTypes(int selectId) {
    // Types come back ordered by name. The same list feeds both the types grid and the entry
    // combo.
    const QList<QSqlRecord> types = ctx_.db->select(typeTable(book_), {}, {QStringLiteral("type")});
    typesGrid_->setRecords(types);
    // If no row has selectId as its key, the first row is selected instead.
    if (!typesGrid_->selectByKey({selectId})) typesGrid_->selectFirstRow();
    // The combo keeps its previous choice by id across the reload. If that id is gone, the combo
    // is left with nothing chosen.
    const int chosen = cmbType_->currentData().toInt();
    cmbType_->clear();
    for (const QSqlRecord& r : types)
        cmbType_->addItem(r.value(QStringLiteral("type")).toString(), r.value(QStringLiteral("ID")).toInt());
    if (!kit::selectById(cmbType_, chosen)) cmbType_->setCurrentIndex(-1);
    // A new entry is allowed only when at least one type exists.
    btnNew_->setEnabled(!types.isEmpty());
}

void TRazhForm::btnSearchClick() {
    search();
}

int TRazhForm::search() {
    // When checkPath fails, returns -1 without querying.
    if (!ctx_.checkPath()) return -1;
    const int rows = ReportWindow::search();
    // Focus goes to the period's start date, unless the entry panel is still open.
    if (rows >= 0 && !pRazh_->isVisible()) period()->fromEdit()->setFocus();
    return rows;
}

// ---------------------------------------------------------------- entry

void TRazhForm::setBrowsing(bool browsing) {
    // Turns the whole browsing area off while a panel is open and back on afterwards.
    criteriaBar()->setEnabled(browsing);
    buttonRow()->setEnabled(browsing);
    grid()->setEnabled(browsing);
}

void TRazhForm::centre(QWidget* panel) {
    // Centres the panel, clamped at 0 when it is larger than the window. For example, a 900x600
    // window with the 460x240 entry panel puts the panel at (220, 180).
    panel->move(std::max(0, (width() - panel->width()) / 2), std::max(0, (height() - panel->height()) / 2));
    panel->raise();
    panel->show();
}

void TRazhForm::btnNewClick() {
    // The early return keeps a disabled button (no types) from opening the panel.
    if (!btnNew_->isEnabled()) return;
    setBrowsing(false);
    // Shops away from the chain cannot be chosen for a new record.
    if (!kit::guarded(this, [&] { fillShopBox(true); })) {
        setBrowsing(true);
        return;
    }
    centre(pRazh_);
    // Enter records the entry while the panel is open.
    btnSaveEntry_->setDefault(true);
    // The amount, type and note are reset. The date keeps its last value, and the shop combo was
    // cleared by fillShopBox.
    editSum_->setText(core::fmt::number(0, 2));
    cmbType_->setCurrentIndex(-1);
    EditNote_->clear();
    editSum_->setFocus();
    editSum_->selectAll();
}

void TRazhForm::btnSaveClick() {
    // The checks run in a fixed order: path, type, shop, amount. Each failure focuses its field.
    if (!ctx_.checkPath()) return;
    if (cmbType_->currentIndex() < 0) {
        kit::Messages::show(this, QStringLiteral("Съобщение"), u(texts(book_).missingType));
        cmbType_->setFocus();
        return;
    }
    if (cmbShop_->currentIndex() < 0) {
        kit::Messages::show(this, QStringLiteral("Съобщение"), QStringLiteral("Изберете магазин"));
        cmbShop_->setFocus();
        return;
    }
    const double amount = core::fmt::parseMoney(editSum_->text()).value_or(0.0);
    // Written as !(amount > 0.0), so zero, negative and NaN values are all refused. Text that does
    // not parse has already become 0.0.
    if (!(amount > 0.0)) {
        kit::Messages::show(this, QStringLiteral("Съобщение"), QStringLiteral("Въведете положително число"));
        editSum_->setFocus();
        return;
    }
    try {
        postBookEntry(*ctx_.db, {.book = book_,
                                 .date = DateBox_->date(),
                                 .shopId = cmbShop_->currentData().toInt(),
                                 .typeId = cmbType_->currentData().toInt(),
                                 .amount = amount,
                                 .note = EditNote_->text(),
                                 .clerkId = ctx_.session.userId});
    } catch (const store::DbError& e) {
        // The panel stays open with what the clerk typed.
        kit::showDbError(this, e);
        return;
    } catch (const store::Refusal& r) {
        kit::showRefusal(this, r);
        return;
    }
    // After a successful post the panel closes and the list is searched again so the new entry
    // appears.
    closeEntry();
    btnSearchClick();
}

void TRazhForm::closeEntry() {
    // Closing clears Save's default flag so Enter stops posting. Browsing comes back, and the shop
    // list is refilled with every shop.
    pRazh_->hide();
    btnSaveEntry_->setDefault(false);
    setBrowsing(true);
    kit::guarded(this, [&] { fillShopBox(false); });
}

void TRazhForm::btnCancelClick() {
    closeEntry();
}

// ---------------------------------------------------------------- types

void TRazhForm::setTypeEditing(bool editing) {
    // In browse mode the name box takes the window's colour, so it looks read-only. The button
    // sets swap: Save and Cancel are enabled only while editing, and New, Edit, Exit and the grid
    // only while browsing.
    typeEditing_ = editing;
    typeName_->setEnabled(editing);
    QPalette p = typeName_->palette();
    p.setColor(QPalette::Base, palette().color(editing ? QPalette::Base : QPalette::Window));
    typeName_->setPalette(p);
    btnSaveType_->setEnabled(editing);
    btnCancelType_->setEnabled(editing);
    btnNewType_->setEnabled(!editing);
    btnEditType_->setEnabled(!editing);
    btnExitTypes_->setEnabled(!editing);
    typesGrid_->setEnabled(!editing);
}

void TRazhForm::btnTypesClick() {
    // The entry panel is disabled too, since it may be open when Ctrl+Ins brought up the types
    // panel.
    setBrowsing(false);
    pRazh_->setEnabled(false);
    centre(pType_);
    // The panel opens ready to type a new type.
    btnNewTypeClick();
}

void TRazhForm::btnNewTypeClick() {
    // Id 0 tells saveType to create a type rather than rename one.
    editedTypeId_ = 0;
    typeName_->clear();
    setTypeEditing(true);
    typeName_->setFocus();
}

void TRazhForm::btnEditTypeClick() {
    const int row = typesGrid_->currentRow();
    // Without a current row there is nothing to edit.
    if (row < 0) return;
    // The id of the type being renamed is kept for saveType.
    editedTypeId_ = typesGrid_->value(row, QStringLiteral("ID")).toInt();
    typeName_->setText(typesGrid_->value(row, QStringLiteral("type")).toString());
    setTypeEditing(true);
    typeName_->setFocus();
}

void TRazhForm::btnCancelTypeClick() {
    if (!ctx_.checkPath()) return;
    // Leaves editing and shows the current row's name again, discarding what was typed.
    setTypeEditing(false);
    const int row = typesGrid_->currentRow();
    typeName_->setText(row >= 0 ? typesGrid_->value(row, QStringLiteral("type")).toString() : QString());
}

void TRazhForm::btnSaveTypeClick() {
    if (!ctx_.checkPath()) return;
    TypeSaveResult r;
    try {
        // Both exceptions leave editing mode on, so the typed name can be corrected.
        r = saveType(*ctx_.db, book_, editedTypeId_, typeName_->text());
    } catch (const store::DbError& e) {
        // Only a name another type holds is "already entered"; anything else says what it is.
        kit::showDbError(this, e);
        return;
    } catch (const store::Refusal& refused) {
        kit::Messages::show(this, QStringLiteral("Съобщение"), refused.text());
        typeName_->setFocus();
        typeName_->selectAll();
        return;
    }
    setTypeEditing(false);
    // The reload selects the saved type by the id saveType returned, and also rebuilds the entry
    // combo.
    kit::guarded(this, [&] { loadTypes(r.typeId); });
    const int row = typesGrid_->currentRow();
    typeName_->setText(row >= 0 ? typesGrid_->value(row, QStringLiteral("type")).toString() : QString());
}

void TRazhForm::btnExitTypesClick() {
    pType_->hide();
    // Reached from the entry panel: re-enables it and copies the type chosen in the grid into the
    // combo. Browsing stays off because the entry panel is still open.
    if (pRazh_->isVisible()) {
        pRazh_->setEnabled(true);
        const int row = typesGrid_->currentRow();
        if (row >= 0) kit::selectById(cmbType_, typesGrid_->value(row, QStringLiteral("ID")).toInt());
        cmbType_->setFocus();
        return;
    }
    // Reached from the criteria bar: browsing returns.
    pRazh_->setEnabled(true);
    setBrowsing(true);
}

// ---------------------------------------------------------------- export, print, keys

void TRazhForm::btnExportClick() {
    exportReport();
}

void TRazhForm::btnPrintClick() {
    printReport();
}

QStringList TRazhForm::printHeaderLines() const {
    // The period of the rows shown (the date boxes may have moved since).
    const QString period = QStringLiteral("period");
    // The heading is the expense title even for the income book.
    return {QStringLiteral("Справка разходи"),
            QStringLiteral("От ") + core::fmt::date(shownCriteria().from(period)) + QStringLiteral(" до ") +
                core::fmt::date(shownCriteria().to(period))};
}

void TRazhForm::reject() {
    // Esc leaves the types panel while browsing it and cancels a new record; typing a type
    // name keeps the panel.
    if (pType_->isVisible()) {
        // While a type name is being edited, Esc does nothing; the clerk must save or cancel
        // first.
        if (!typeEditing_) btnExitTypesClick();
        return;
    }
    if (pRazh_->isVisible()) {
        btnCancelClick();
        return;
    }
    // Without an open panel, Esc closes the window the usual way.
    ReportWindow::reject();
}

bool TRazhForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == cmbType_ && event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        // Ctrl+Ins in the type combo opens the types panel, and the key is consumed.
        if (k->key() == Qt::Key_Insert && (k->modifiers() & Qt::ControlModifier)) {
            btnTypesClick();
            return true;
        }
    }
    if (watched == entryTitle_ || watched == pRazh_) {
        // Both panels share one dragFrom_, which holds only one drag at a time.
        if (kit::dragPanel(pRazh_, event, dragFrom_)) return true;
    }
    if (watched == typesTitle_ || watched == typesFrame_) {
        if (kit::dragPanel(pType_, event, dragFrom_)) return true;
    }
    return ReportWindow::eventFilter(watched, event);
}

} // namespace finance
