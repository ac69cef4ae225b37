/*
 * Builds the program settings dialog with four tabs: option check marks, currency activation,
 * emptying of tables with deletion of shop imports, and a barcode scanner test page. The options
 * and currency pages each keep a dirty flag, set by their change signals. While either flag is
 * set, the Exit button is disabled and Escape is swallowed, so a change must be saved or cancelled
 * first. A shared filling_ flag is raised around each programmatic change of check marks or of the
 * shop list, so those changes do not mark a page dirty or re-run the clearing rules.
 */
#include "system/ui/settingswindow.h"

#include "kit/appcontext.h"
#include "kit/dberror.h"
#include "kit/help.h"
#include "kit/messages.h"
#include "kit/scanner/scannerpage.h"
#include "store/database.h"
#include "system/tableclearing.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace sys::ui {

namespace {

const QString kClearQuestion =
    QStringLiteral("Ще бъдат изтрити данните от избраните от Вас таблици\rЖелаете ли да продължите?");
const QString kImportsQuestion = QStringLiteral(
    "Ще бъдат изтрити данните за импортите от избрания магазин\rТова се прави само в случай, че в "
    "отдалечения магазин сте\rнулиралите базите данни.\r\rЖелаете ли да продължите?");
const QString kManualTables = QStringLiteral(
    "Базите данни за\r        Магазини\r        Служители\r        Клиенти\r        Доставчици\r        "
    "Видове разходи\rможете да изтриете само ръчно от сътветните прозорци в програмата");
const QString kAdminOnly = QStringLiteral("Само администраторът може да изтрива данните от базите");

QLabel* heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

// setAutoDefault(false) keeps a focused button from becoming the dialog's default, so Enter does
// not press a button just because it has focus.
QPushButton* button(const QString& text, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// Seven options in list order. showOptions and checkedOptions map these row indexes to
// ProgramOptions fields, so inserting or reordering a text shifts every mapping.
const QStringList kOptionTexts = {
    QStringLiteral("Серийни номера на стоките"),     QStringLiteral("Директен старт на модул Лизинг"),
    QStringLiteral("Цени по 3 колони в магазините"), QStringLiteral("Описание на стоките"),
    QStringLiteral("Архивиране при изход"),          QStringLiteral("Използване на кодове на стоки"),
    QStringLiteral("Импорт/експорт към магазини"),
};
// The two options this window never switches on.
constexpr int kMorePrices = 2;
constexpr int kImportExport = 6;

} // namespace

// Help texts in the same order as kOptionTexts, looked up by row; a row past the end gives an
// empty text through value().
const QStringList& TfrmNastr::optionHelp() {
    static const QStringList help = {
        QStringLiteral("Тази опция Ви позволява да въвеждате серийни номера на Вашите артикули.\n\rТова е "
                       "удобно при работа със стоки, които следите за гаранции"),
        QStringLiteral("Старт на модула за лизингови продажби директно от менюто на главната програма. При "
                       "това ще се запазят данните за текущия потребител и няма да е необходимо да се "
                       "въвежда име и парола при старт на модул \"Лизинг\""),
        QStringLiteral("Дава възможност да имате 3 цени на всяка стока във всеки магазин. Ако опцията не е "
                       "избрана, цени по 3 колони ще имате само в ЦЕНТРАЛЕН СКЛАД"),
        QStringLiteral("Изберете дали да се вижда или не описанието на Вашите стоки.\n\rПромяната ще важи и "
                       "при следващите стартирания на програмата"),
        QStringLiteral("При всеки изход от програмата ще Ви бъде задаван въпрос дали искате да направите "
                       "архив на базите данни."),
        QStringLiteral("Тази опция Ви дава възможност да изберете дали да използвате индивидуални кодове за "
                       "всяка стока в номенклатурата."),
        QStringLiteral("Тази опция Ви дава възможност да експортирате наличностите, доставки и прехвърляния "
                       "към отдалечен търговски обект."),
    };
    return help;
}

// The pages are built before the data is loaded. showOptions, loadCurrencyBoxes and fillShops use
// the widgets the build functions create, and the dirty setters also need btnExit_, so this order
// must stay.
TfrmNastr::TfrmNastr(kit::AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("frmNastr"));
    setWindowTitle(QStringLiteral("Настройки на програмата"));
    setModal(true);
    kit::Help::bindF1(this, QStringLiteral("Nastrojki"));

    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("pcNastr"));
    pages_->addTab(buildOptionsPage(), QStringLiteral("Настройки"));
    pages_->addTab(buildCurrencyPage(), QStringLiteral("Валути"));
    pages_->addTab(buildClearPage(), QStringLiteral("Нулиране на базите"));
    scanner_ = new kit::ScannerTestPage(this);
    pages_->addTab(scanner_, QStringLiteral("Баркод четец"));
    pages_->setCurrentIndex(0);

    btnExit_ = button(QStringLiteral("Изход"), QStringLiteral("btnExit"), this);
    connect(btnExit_, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(btnExit_);
    layout->addLayout(row);
    resize(560, 470);

    showOptions(loadOptions());
    loadCurrencyBoxes();
    fillShops();
}

void TfrmNastr::keyPressEvent(QKeyEvent* e) {
    // Escape is accepted and ignored while either page has unsaved changes; other keys, and Escape
    // with nothing pending, go to QDialog, where Escape rejects the dialog.
    if (e->matches(QKeySequence::Cancel) && changesPending()) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// ------------------------------------------------------------------ the options

QWidget* TfrmNastr::buildOptionsPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsOptions"));
    clbOptions_ = new QListWidget(page);
    clbOptions_->setObjectName(QStringLiteral("clbOptions"));
    for (const QString& text : kOptionTexts)
        clbOptions_->addItem(text);
    lblHelp_ = new QLabel(page);
    lblHelp_->setObjectName(QStringLiteral("lblHelp"));
    lblHelp_->setWordWrap(true);
    lblHelp_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblHelp_->setMinimumHeight(70);
    btnSaveOpt_ = button(QStringLiteral("Запис"), QStringLiteral("btnSaveOpt"), page);
    btnCancelOpt_ = button(QStringLiteral("Отказ"), QStringLiteral("btnCancelOpt"), page);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(heading(QStringLiteral("Настройване на вида на стоките и прозорци"), page));
    layout->addWidget(clbOptions_, 1);
    layout->addWidget(lblHelp_);
    auto* row = new QHBoxLayout;
    row->addWidget(btnSaveOpt_);
    row->addWidget(btnCancelOpt_);
    row->addStretch(1);
    layout->addLayout(row);

    connect(clbOptions_, &QListWidget::currentRowChanged, this, [this](int row) {
        // The stored texts break lines with "\n\r".
        lblHelp_->setText(row >= 0 ? QString(optionHelp().value(row)).remove(QLatin1Char('\r')) : QString());
    });
    // Programmatic check changes arrive with filling_ set and do not count as edits.
    connect(clbOptions_, &QListWidget::itemChanged, this, [this] {
        if (!filling_) setOptionsDirty(true);
    });
    connect(btnSaveOpt_, &QPushButton::clicked, this, &TfrmNastr::btnSaveOptClick);
    connect(btnCancelOpt_, &QPushButton::clicked, this, &TfrmNastr::btnCancelOptClick);
    return page;
}

void TfrmNastr::showOptions(const ProgramOptions& o) {
    // The marks list has one entry per option text. Indexes 2 and 6 are always false, and their
    // items lose the enabled and checkable flags, so they show unchecked and greyed.
    filling_ = true;
    const QList<bool> marks = {o.serials, o.startLeasing, false, o.opis, o.autoArchive, o.artcodes, false};
    for (int i = 0; i < clbOptions_->count(); ++i) {
        QListWidgetItem* item = clbOptions_->item(i);
        item->setCheckState(marks.at(i) ? Qt::Checked : Qt::Unchecked);
        if (i == kMorePrices || i == kImportExport)
            item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable));
        else
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    }
    filling_ = false;
    // Selecting row 0 shows its help. Dirty is cleared last, so Save and Cancel start disabled and
    // Exit depends only on the currency page.
    clbOptions_->setCurrentRow(0);
    setOptionsDirty(false);
}

ProgramOptions TfrmNastr::checkedOptions() const {
    // Row indexes follow kOptionTexts; morePrices and importExport are written as false whatever
    // the disabled rows show.
    auto on = [this](int i) { return clbOptions_->item(i)->checkState() == Qt::Checked; };
    ProgramOptions o;
    o.serials = on(0);
    o.startLeasing = on(1);
    o.morePrices = false;
    o.opis = on(3);
    o.autoArchive = on(4);
    o.artcodes = on(5);
    o.importExport = false;
    return o;
}

void TfrmNastr::setOptionsDirty(bool dirty) {
    // Exit depends on both pages, so a pending change on either one keeps it disabled.
    optionsDirty_ = dirty;
    btnSaveOpt_->setEnabled(dirty);
    btnCancelOpt_->setEnabled(dirty);
    btnExit_->setEnabled(!optionsDirty_ && !currenciesDirty_);
}

void TfrmNastr::btnSaveOptClick() {
    // When checkPath fails, the marks and the dirty state stay as they are.
    if (!ctx_.checkPath()) return;
    // Unchecking serial numbers is refused while serials are stored. Without a database, stored
    // stays true and the mark is put back; a failed query returns without saving. The mark is
    // restored with filling_ set, so it is not a new edit, and the save goes on with serials on.
    if (clbOptions_->item(0)->checkState() != Qt::Checked) {
        bool stored = true;
        if (ctx_.db && !kit::guarded(this, [&] { stored = serialsStored(*ctx_.db); })) return;
        if (stored) {
            kit::Messages::show(this, QStringLiteral("Внимание"), kSerialsInUse, kit::Icon::Warning);
            filling_ = true;
            clbOptions_->item(0)->setCheckState(Qt::Checked);
            filling_ = false;
        }
    }
    const ProgramOptions o = checkedOptions();
    // saveOptions stores the marks, and the assignments below copy them into the running context,
    // with artcodes going to barcode and startLeasing to leasing.
    saveOptions(o);
    // The running application follows at once.
    ctx_.options.serials = o.serials;
    ctx_.options.opis = o.opis;
    ctx_.options.morePrices = o.morePrices;
    ctx_.options.barcode = o.artcodes;
    ctx_.options.leasing = o.startLeasing;
    ctx_.options.importExport = o.importExport;
    ctx_.options.autoArchive = o.autoArchive;
    setOptionsDirty(false);
}

void TfrmNastr::btnCancelOptClick() {
    // Every mark as stored: a cancelled change never reaches a later "Запис".
    showOptions(loadOptions());
}

// ------------------------------------------------------------------ the currencies

QWidget* TfrmNastr::buildCurrencyPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsValuti"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(heading(QStringLiteral("Активиране на валутите, с които ще работите"), page));
    btnSaveVal_ = button(QStringLiteral("Запис"), QStringLiteral("btnSaveVal"), page);
    btnCancelVal_ = button(QStringLiteral("Отказ"), QStringLiteral("btnCancelVal"), page);
    for (const CurrencyChoice& c : currencyList()) {
        // Each box's object name is "cb" followed by the currency code; loadCurrencyBoxes and
        // btnSaveValClick recover the code with mid(2).
        auto* box = new QCheckBox(c.code + QStringLiteral("  ") + c.name, page);
        box->setObjectName(QStringLiteral("cb") + c.code);
        connect(box, &QCheckBox::toggled, this, [this] {
            if (!filling_) setCurrenciesDirty(true);
        });
        currencyBoxes_ << box;
        layout->addWidget(box);
    }
    layout->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addWidget(btnSaveVal_);
    row->addWidget(btnCancelVal_);
    row->addStretch(1);
    layout->addLayout(row);
    connect(btnSaveVal_, &QPushButton::clicked, this, &TfrmNastr::btnSaveValClick);
    connect(btnCancelVal_, &QPushButton::clicked, this, &TfrmNastr::btnCancelValClick);
    return page;
}

void TfrmNastr::loadCurrencyBoxes() {
    // The list is cleared first, so with no database or a failed load it stays empty and every box
    // ends unchecked and disabled.
    currencies_.clear();
    if (ctx_.db) kit::guarded(this, [&] { currencies_ = loadCurrencies(*ctx_.db); });
    filling_ = true;
    for (QCheckBox* box : std::as_const(currencyBoxes_)) {
        const QString code = box->objectName().mid(2);
        auto it = std::find_if(currencies_.cbegin(), currencies_.cend(),
                               [&](const CurrencyChoice& c) { return c.code == code; });
        // A box is enabled only for a code loaded with an id above 0; currencies in currencyList
        // with no such row stay unchecked and cannot be changed.
        const bool known = it != currencies_.cend() && it->id > 0;
        box->setChecked(known && it->active);
        box->setEnabled(known);
    }
    filling_ = false;
    setCurrenciesDirty(false);
}

void TfrmNastr::setCurrenciesDirty(bool dirty) {
    currenciesDirty_ = dirty;
    btnSaveVal_->setEnabled(dirty);
    btnCancelVal_->setEnabled(dirty);
    btnExit_->setEnabled(!optionsDirty_ && !currenciesDirty_);
}

void TfrmNastr::btnSaveValClick() {
    if (!ctx_.checkPath() || !ctx_.db) return;
    // Only loaded currencies are written, each taking the mark of its box, so disabled boxes never
    // enter the list.
    QList<CurrencyChoice> choices = currencies_;
    for (CurrencyChoice& c : choices)
        for (QCheckBox* box : std::as_const(currencyBoxes_))
            if (box->objectName().mid(2) == c.code) c.active = box->isChecked();
    // On a failed write, currencies_ keeps the old values and the page stays dirty, so the user
    // can try again or cancel.
    if (!kit::guarded(
            this, [&] { saveCurrencies(*ctx_.db, choices); }, kit::DbAction::Write))
        return;
    currencies_ = choices;
    setCurrenciesDirty(false);
}

void TfrmNastr::btnCancelValClick() {
    // Cancel reloads from the database and drops every unsaved mark.
    loadCurrencyBoxes();
}

// ------------------------------------------------------------------ emptying tables

QWidget* TfrmNastr::buildClearPage() {
    clearPage_ = new QWidget(this);
    QWidget* page = clearPage_;
    page->setObjectName(QStringLiteral("tsNulirane"));
    clbTables_ = new QListWidget(page);
    clbTables_->setObjectName(QStringLiteral("clbTables"));
    // One row per clear item, in the same order as the indexes that applyClearRules and
    // clearTables use.
    for (const ClearItem& item : clearItems()) {
        auto* row = new QListWidgetItem(item.text, clbTables_);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(Qt::Unchecked);
    }
    cbAll_ = new QCheckBox(QStringLiteral("Всички бази"), page);
    cbAll_->setObjectName(QStringLiteral("cbAll"));
    btnDelete_ = button(QStringLiteral("Изтриване"), QStringLiteral("btnDelete"), page);
    // Delete stays disabled until the list or Всички бази changes.
    btnDelete_->setEnabled(false);
    cbShops_ = new QComboBox(page);
    cbShops_->setObjectName(QStringLiteral("cbShops"));
    btnDelImports_ = button(QStringLiteral("Изтриване"), QStringLiteral("btnDelImports"), page);
    // Deleting imports stays disabled until the user picks a shop, because fillShops selects the
    // first shop with filling_ set.
    btnDelImports_->setEnabled(false);
    lblCaption_ = new QLabel(page);
    lblCaption_->setObjectName(QStringLiteral("lblCaption"));
    pbClear_ = new QProgressBar(page);
    pbClear_->setObjectName(QStringLiteral("pbClear"));
    lblCaption_->hide();
    pbClear_->hide();

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(heading(QStringLiteral("Изтриване на базите с данни"), page));
    layout->addWidget(clbTables_, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(cbAll_);
    row->addStretch(1);
    row->addWidget(btnDelete_);
    layout->addLayout(row);
    layout->addWidget(lblCaption_);
    layout->addWidget(pbClear_);
    layout->addWidget(
        new QLabel(QStringLiteral("Изтриване на данните за импортите от отдалечените магазини"), page));
    auto* imports = new QHBoxLayout;
    imports->addWidget(cbShops_, 1);
    imports->addWidget(btnDelImports_);
    layout->addLayout(imports);

    // showClearList redisplays the list with filling_ set, so its own check changes do not re-run
    // the rules through itemChanged.
    connect(clbTables_, &QListWidget::itemChanged, this, [this] {
        if (!filling_) clearListChanged();
    });
    connect(cbAll_, &QCheckBox::toggled, this, &TfrmNastr::allToggled);
    connect(btnDelete_, &QPushButton::clicked, this, &TfrmNastr::btnDeleteClick);
    connect(cbShops_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) btnDelImports_->setEnabled(true);
    });
    connect(btnDelImports_, &QPushButton::clicked, this, &TfrmNastr::btnDelImportsClick);
    return page;
}

void TfrmNastr::fillShops() {
    filling_ = true;
    cbShops_->clear();
    if (ctx_.db)
        kit::guarded(this, [&] {
            // Each shop adds its name, with its ID as item data; btnDelImportsClick reads the ID
            // back.
            for (const QSqlRecord& r : ctx_.db->select(QStringLiteral("Shops"), {}, {QStringLiteral("ID")}))
                cbShops_->addItem(r.value(QStringLiteral("Name")).toString(), r.value(QStringLiteral("ID")));
        });
    // An empty list leaves no current shop, so currentData is invalid and the ID later reads as 0.
    cbShops_->setCurrentIndex(cbShops_->count() > 0 ? 0 : -1);
    filling_ = false;
}

void TfrmNastr::showClearList(const QList<bool>& checked, const QList<bool>& locked) {
    filling_ = true;
    for (int i = 0; i < clbTables_->count(); ++i) {
        QListWidgetItem* item = clbTables_->item(i);
        // value() gives false past the end, so a shorter list leaves the remaining rows unchecked
        // and unlocked. A locked row loses only its enabled flag and keeps its mark.
        item->setCheckState(checked.value(i) ? Qt::Checked : Qt::Unchecked);
        item->setFlags(locked.value(i) ? item->flags() & ~Qt::ItemIsEnabled
                                       : item->flags() | Qt::ItemIsEnabled);
    }
    filling_ = false;
}

void TfrmNastr::clearListChanged() {
    // The marks are read after the user's change, passed through applyClearRules and redisplayed
    // with the rules' locks. Delete is enabled after any change, even when every row ends up
    // unchecked.
    QList<bool> checked;
    for (int i = 0; i < clbTables_->count(); ++i)
        checked << (clbTables_->item(i)->checkState() == Qt::Checked);
    const ClearList list = applyClearRules(checked);
    showClearList(list.checked, list.locked);
    btnDelete_->setEnabled(true);
}

void TfrmNastr::allToggled(bool on) {
    if (on) {
        // On: every row is checked and locked and the whole list is disabled. Off: every row is
        // cleared and unlocked, and Delete is disabled until a new change.
        const ClearList all = allItems();
        showClearList(all.checked, all.locked);
    } else {
        showClearList(QList<bool>(kClearItemCount, false), QList<bool>(kClearItemCount, false));
    }
    clbTables_->setEnabled(!on);
    btnDelete_->setEnabled(on);
}

bool TfrmNastr::mayClear() {
    // Only an admin session passes; every other user gets the kAdminOnly message.
    if (ctx_.session.admin) return true;
    kit::Messages::show(this, QStringLiteral("Съобщение"), kAdminOnly, kit::Icon::Error);
    return false;
}

bool TfrmNastr::readyToClear() {
    // The count of other workstations is read before the confirmation is asked; a failed read
    // returns false, and any other workstation stops the action with kOthersConnected.
    if (!mayClear() || !ctx_.checkPath() || !ctx_.db) return false;
    int others = 0;
    if (!kit::guarded(this, [&] { others = otherWorkstations(*ctx_.db); })) return false;
    if (others > 0) {
        kit::Messages::show(this, QStringLiteral("Съобщение"), kOthersConnected, kit::Icon::Error);
        return false;
    }
    return true;
}

void TfrmNastr::showProgress(bool on) {
    // While a run is on, the pages are disabled and Exit is hidden, so the dialog cannot be left;
    // afterwards the caption and bar are cleared for the next run.
    pages_->setEnabled(!on);
    lblCaption_->setVisible(on);
    pbClear_->setVisible(on);
    btnExit_->setVisible(!on);
    if (!on) {
        lblCaption_->clear();
        pbClear_->reset();
    }
}

void TfrmNastr::btnDeleteClick() {
    if (!readyToClear()) return;
    if (!kit::Messages::ask(this, QStringLiteral("ВНИМАНИЕ!"), kClearQuestion, kit::Button::No)) return;
    // The marks are read after the confirmation, and all records whether Всички бази was used,
    // because cbAll_ is reset below.
    QList<bool> checked;
    for (int i = 0; i < clbTables_->count(); ++i)
        checked << (clbTables_->item(i)->checkState() == Qt::Checked);
    const bool all = cbAll_->isChecked();

    showProgress(true);
    const ClearProgress progress{
        .started =
            [this](const QString& caption, int rows) {
                lblCaption_->setText(caption);
                // A step with 0 rows gets the range 0..1, and finished then sets 1, so the bar
                // fills instead of staying empty; for 250 rows the range is 0..250. repaint draws
                // at once, because clearTables runs without returning to the event loop.
                pbClear_->setRange(0, std::max(rows, 1));
                pbClear_->setValue(0);
                lblCaption_->repaint();
                pbClear_->repaint();
            },
        .finished =
            [this](int done) {
                pbClear_->setValue(std::max(done, 1));
                pbClear_->repaint();
            },
    };
    const bool done = kit::guarded(
        this, [&] { clearTables(*ctx_.db, checked, progress); }, kit::DbAction::Write);
    // The progress display is removed before the result is checked, so the pages are enabled again
    // after a failed posting too.
    showProgress(false);
    if (!done) return;
    // The note about tables that must be emptied by hand is shown only after a run started from
    // Всички бази. Then the list returns to all unchecked and unlocked, and Delete is disabled.
    if (all) kit::Messages::show(this, QStringLiteral("Съобщение"), kManualTables, kit::Icon::Warning);
    cbAll_->setChecked(false);
    allToggled(false);
    btnDelete_->setEnabled(false);
}

void TfrmNastr::btnDelImportsClick() {
    if (!readyToClear()) return;
    if (!kit::Messages::ask(this, QStringLiteral("ВНИМАНИЕ!"), kImportsQuestion, kit::Button::No)) return;
    // The shop ID is checked only after the confirmation; 0 or less, as when there is no shop,
    // ends without a message.
    const int shopId = cbShops_->currentData().toInt();
    if (shopId <= 0) return;
    if (!kit::guarded(
            this, [&] { clearImports(*ctx_.db, shopId); }, kit::DbAction::Write))
        return;
    // After a successful delete, the button stays disabled until another shop is selected.
    btnDelImports_->setEnabled(false);
}

} // namespace sys::ui
