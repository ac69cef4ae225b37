/*
 * Runs the price revision of the central warehouse, the shop with id kRevisionShop. TfrmRevision
 * loads the shop's stock rows into a grid grouped by article, showing current prices beside the
 * new ones. TfrmChange edits the three prices and the currency of one row and hands them back
 * through its saved signal. open() refuses an empty nomenclature or a shop without stock, takes
 * the shop lock, runs the window and releases the lock. Saving filters the grid to changed rows,
 * takes a write lock on Stocks, asks for confirmation, writes the rows, then offers printing
 * before the window closes.
 */
#include "stockops/ui/revisionwindow.h"

#include "core/clock.h"
#include "core/formats.h"
#include "core/money.h"
#include "kit/coursewindow.h"
#include "kit/dberror.h"
#include "kit/dialogs.h"
#include "kit/grid/grid.h"
#include "kit/help.h"
#include "kit/listwindow.h"
#include "kit/messages.h"
#include "kit/progress.h"
#include "kit/scanner/scandispatch.h"
#include "store/currencies.h"
#include "store/database.h"
#include "store/locks.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QVBoxLayout>

namespace stockops {

namespace {

// The name appears in the window title and in every print heading; kRevisionShop is the shop id
// used to count, load and save the stock rows.
const QString kShopName = QStringLiteral("Централен склад");
constexpr int kRevisionShop = 1;

using kit::guarded;

// Prefers the code from the loaded active currencies; an id not among them, such as a row priced
// in an inactive currency, falls back to core::currencyCode.
QString currencyCode(const QList<std::pair<int, QString>>& currencies, int id) {
    for (const auto& [cid, code] : currencies)
        if (cid == id) return code;
    return core::currencyCode(id);
}

} // namespace

// ------------------------------------------------------------------ the row dialog

TfrmChange::TfrmChange(const RevisionRow& row, std::optional<store::Rates> rates, QWidget* parent)
    : QDialog(parent), row_(row), rates_(std::move(rates)) {
    setObjectName(QStringLiteral("TfrmChange"));
    setWindowTitle(QStringLiteral("Корекция на цени "));
    auto* form = new QFormLayout;
    // The three price boxes ed_[0..2] accept any sign; a negative price is only refused when
    // saving, through finishChange.
    for (int i = 0; i < 3; ++i) {
        ed_[i] = new kit::PriceBox(this, kit::PriceBox::Sign::Any);
        ed_[i]->setObjectName(QStringLiteral("edP%1").arg(i + 1));
        form->addRow(QStringLiteral("Цена %1").arg(i + 1), ed_[i]);
    }
    cbVal_ = new QComboBox(this);
    cbVal_->setObjectName(QStringLiteral("cbVal"));
    form->addRow(QStringLiteral("Валута"), cbVal_);
    auto* save = kit::makeButton(QStringLiteral("Запис"), "btnSave", this);
    save->setDefault(true);
    auto* cancel = kit::makeButton(QStringLiteral("Отказ"), "btnCancel", this);
    connect(save, &QPushButton::clicked, this, &TfrmChange::btnSaveClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Only the third box has a leave handler: clearing it or setting it to zero brings back the
    // stored retail price.
    connect(ed_[2], &QLineEdit::editingFinished, this, &TfrmChange::price3Left);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(row_.art + QLatin1Char(' ') + row_.marka + QLatin1Char(' ') + row_.model, this);
    layout->addWidget(title);
    layout->addLayout(form);
    layout->addLayout(buttons);
    kit::Help::bindF1(this, QStringLiteral("revision"));

    // The new prices start from the current ones, whatever was entered before.
    const Prices start = startChange(row_);
    const double values[3] = {start.price1, start.price2, start.price3};
    for (int i = 0; i < 3; ++i)
        ed_[i]->setPrice(values[i]);
    // The combo is still empty here; shownCurrency_ records the currency the boxes are in, and
    // setCurrencies later selects that id.
    shownCurrency_ = start.currencyId;
    ed_[0]->setFocus();
    ed_[0]->selectAll();
}

kit::PriceBox* TfrmChange::priceBox(int column) const {
    // Columns are 1-based and clamped, so 0 gives the first box and 5 the third.
    return ed_[qBound(1, column, 3) - 1];
}

void TfrmChange::setCurrencies(const QList<std::pair<int, QString>>& currencies) {
    // Blocked so that clearing and refilling the combo does not fire currencyChanged and convert
    // the prices.
    QSignalBlocker block(cbVal_);
    cbVal_->clear();
    for (const auto& [id, code] : currencies)
        cbVal_->addItem(code, id);
    int i = cbVal_->findData(shownCurrency_);
    // The row's currency may not be among the active ones; it is then appended under its fallback
    // code so the combo can still show it.
    if (i < 0) {
        cbVal_->addItem(core::currencyCode(shownCurrency_), shownCurrency_);
        i = cbVal_->count() - 1;
    }
    cbVal_->setCurrentIndex(i);
    // UniqueConnection keeps a repeated call from connecting twice, which would convert the prices
    // twice per change.
    connect(cbVal_, &QComboBox::currentIndexChanged, this, &TfrmChange::currencyChanged,
            Qt::UniqueConnection);
}

Prices TfrmChange::prices() const {
    // An empty or unreadable box counts as 0.
    const auto num = [](const kit::PriceBox* e) { return e->price().value_or(0.0); };
    return Prices{num(ed_[0]), num(ed_[1]), num(ed_[2]), cbVal_->currentData().toInt()};
}

void TfrmChange::currencyChanged() {
    Prices now = prices();
    // The combo already shows the target currency, so the source is taken from shownCurrency_; for
    // example, prices in currency A with B picked convert from A to B using rates_.
    now.currencyId = shownCurrency_;
    const int to = cbVal_->currentData().toInt();
    const auto converted = convertPrices(now, to, rates_);
    if (!converted) {
        // No rate: the prices and the currency stay as they were.
        kit::Messages::show(this, QStringLiteral("Грешка"), pricetext::kNoRate, kit::Icon::Error);
        // Blocked so that restoring the old selection does not re-enter this handler.
        QSignalBlocker block(cbVal_);
        cbVal_->setCurrentIndex(cbVal_->findData(shownCurrency_));
        return;
    }
    ed_[0]->setPrice(converted->price1);
    ed_[1]->setPrice(converted->price2);
    ed_[2]->setPrice(converted->price3);
    // shownCurrency_ moves only after a successful conversion, so it always names the currency the
    // boxes hold.
    shownCurrency_ = to;
}

void TfrmChange::price3Left() {
    // The current retail price comes back as it is stored.
    const auto p3 = ed_[2]->price();
    if (!p3 || *p3 == 0) ed_[2]->setPrice(row_.current.price3);
}

void TfrmChange::btnSaveClick() {
    Prices next = prices();
    // Only the NegativePrice result stops the save; focus then goes back to the retail price box.
    if (finishChange(row_, next) == ChangeCheck::NegativePrice) {
        kit::Messages::show(this, QStringLiteral("Грешка"), pricetext::kZeroPrice, kit::Icon::Error);
        ed_[2]->setFocus();
        ed_[2]->selectAll();
        return;
    }
    // Emitted before accept, so the owner stores the prices while this dialog still exists.
    Q_EMIT saved(next);
    accept();
}

// ------------------------------------------------------------------ the revision window

TfrmRevision::TfrmRevision(kit::AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("TfrmRevision"));
    setWindowTitle(QStringLiteral("Промяна на цени в магазин ") + kShopName);
    lblSel_ = new QLabel(QStringLiteral("Избор на стока - "), this);
    lblSel_->setObjectName(QStringLiteral("lblSel"));
    grid_ = new kit::Grid(this);
    grid_->setObjectName(QStringLiteral("grRevision"));
    const auto money = kit::ColumnType::Money;
    grid_->setColumns({
        {.field = QStringLiteral("Barkod"),
         .caption = QStringLiteral("Код на стока"),
         .visible = ctx_.options.barcode},
        {.field = QStringLiteral("Art"), .caption = QStringLiteral("Артикул")},
        {.field = QStringLiteral("Marka"), .caption = QStringLiteral("Марка")},
        {.field = QStringLiteral("Model"), .caption = QStringLiteral("Модел")},
        {.field = QStringLiteral("Info"), .caption = QStringLiteral("Инфо"), .visible = false},
        {.field = QStringLiteral("Price1"), .caption = QStringLiteral("Цена 1"), .type = money},
        {.field = QStringLiteral("Price2"), .caption = QStringLiteral("Цена 2"), .type = money},
        {.field = QStringLiteral("Price3"), .caption = QStringLiteral("Цена 3"), .type = money},
        {.field = QStringLiteral("Val"), .caption = QStringLiteral("Валута")},
        {.field = QStringLiteral("p1"), .caption = QStringLiteral("Цена 1"), .type = money},
        {.field = QStringLiteral("p2"), .caption = QStringLiteral("Цена 2"), .type = money},
        {.field = QStringLiteral("p3"), .caption = QStringLiteral("Цена 3"), .type = money},
        {.field = QStringLiteral("npVal"), .caption = QStringLiteral("Валута")},
        {.field = QStringLiteral("Index"),
         .caption = QStringLiteral("#"),
         .type = kit::ColumnType::Int,
         .visible = false},
    });
    // Two header bands split the columns into current values and the pending changes.
    grid_->setBands({{.caption = QStringLiteral("Текущи цени и наличности"),
                      .fields = {QStringLiteral("Barkod"), QStringLiteral("Marka"), QStringLiteral("Model"),
                                 QStringLiteral("Info"), QStringLiteral("Price1"), QStringLiteral("Price2"),
                                 QStringLiteral("Price3"), QStringLiteral("Val")}},
                     {.caption = QStringLiteral("Промени"),
                      .fields = {QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3"),
                                 QStringLiteral("npVal")}}});
    grid_->setKeyFields({QStringLiteral("Index")});
    // Rows are grouped by article and sorted by brand, then model; the constructor collapses the
    // groups after loading.
    grid_->groupBy(QStringLiteral("Art"));
    grid_->setSort({{QStringLiteral("Marka")}, {QStringLiteral("Model")}});
    grid_->action(kit::GridAction::ExpandSelection)->setText(QStringLiteral("Разгъване сeлекция")); // Latin e
    grid_->action(kit::GridAction::CollapseSelection)->setText(QStringLiteral("Свиване селекция"));
    cbInfo_ = new QCheckBox(QStringLiteral("Колона Информация"), this);
    cbInfo_->setObjectName(QStringLiteral("cbInfo"));
    connect(cbInfo_, &QCheckBox::toggled, this,
            [this](bool on) { grid_->setColumnVisible(QStringLiteral("Info"), on); });

    btnChange_ = kit::makeButton(QStringLiteral("Промяна на цени"), "btnChange", this);
    auto* printBlank = kit::makeButton(QStringLiteral("Печат на бланка за ревизия"), "btnPrintBlank", this);
    auto* printChanges = kit::makeButton(QStringLiteral("Печат на промените"), "btnPrintChanges", this);
    btnSave_ = kit::makeButton(QStringLiteral("Запис и изход"), "btnSave", this);
    auto* exit = kit::makeButton(QStringLiteral("Изход без запис"), "btnExit", this);
    connect(btnChange_, &QPushButton::clicked, this, &TfrmRevision::btnChangeClick);
    connect(printBlank, &QPushButton::clicked, this, &TfrmRevision::btnPrintBlankClick);
    connect(printChanges, &QPushButton::clicked, this, &TfrmRevision::btnPrintChangesClick);
    connect(btnSave_, &QPushButton::clicked, this, &TfrmRevision::btnSaveClick);
    connect(exit, &QPushButton::clicked, this, &TfrmRevision::btnExitClick);
    // Activating a row opens the row dialog, just as the button does.
    connect(grid_, &kit::Grid::rowActivated, this, [this] { btnChangeClick(); });
    connect(grid_, &kit::Grid::currentRowChanged, this, [this] { currentChanged(); });

    auto* tools = new QHBoxLayout;
    for (QWidget* b : {static_cast<QWidget*>(btnChange_), static_cast<QWidget*>(printBlank),
                       static_cast<QWidget*>(printChanges)})
        tools->addWidget(b);
    tools->addStretch();
    tools->addWidget(cbInfo_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave_);
    buttons->addWidget(exit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSel_);
    layout->addWidget(grid_, 1);
    layout->addLayout(tools);
    layout->addLayout(buttons);
    kit::Help::bindF1(this, QStringLiteral("revision"));
    // A scanned goods code selects its line.
    kit::scan::Dispatch::instance().add(
        kit::scan::Context::PriceRevision, this, [this] { return isVisible() && !change_; },
        kit::scan::findRevisionLine(
            [this](const QString& code) {
                // Scans are taken only while the window is visible and no row dialog is open; the
                // first row whose barcode equals the code is selected by its Index key, and an
                // empty code never matches.
                for (int i = 0; i < rows_.size(); ++i)
                    if (!code.isEmpty() && rows_.at(i).barkod == code) return grid_->selectByKey({i});
                return false;
            },
            [this] { grid_->setFocus(); }));
    // Screens at least 1024 pixels wide get a fixed 900x690 window; smaller screens, or no screen
    // at all, get a maximized one.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen && screen->size().width() >= 1024)
        resize(900, 690);
    else
        setWindowState(Qt::WindowMaximized);

    // If the block stops before rows_ is assigned, rows_ stays empty, and the check below disables
    // change and save.
    guarded(this, [&] {
        for (const store::CurrencyInfo& c : store::activeCurrencies(*ctx_.db))
            currencies_ << std::pair{c.id, c.code};
        const QDate today = core::Clock::today();
        // Rates are asked for only when today has none and the database says they are needed; they
        // are read again afterwards, so rates_ can still be empty, and then every currency change
        // in TfrmChange is refused.
        if (!store::ratesOn(*ctx_.db, today) && store::ratesNeeded(*ctx_.db))
            kit::TInpCourse::enterRates(ctx_, today, this);
        rates_ = store::ratesOn(*ctx_.db, today);
        kit::TfrmBar& bar = kit::TfrmBar::instance();
        // The bar's maximum is the shop's stock row count, and loadRevision reports each row done.
        bar.start(
            ctx_.db
                ->scalar(QStringLiteral("select count(*) from {Stocks} where {IDshop} = ?"), {kRevisionShop})
                .toInt(),
            this, pricetext::kLoadingRevision);
        // The guard finishes the bar even if loadRevision throws.
        const auto hideBar = qScopeGuard([&bar] { bar.finish(); });
        rows_ = loadRevision(*ctx_.db, kRevisionShop, [&bar](int done) { bar.setPosition(done); });
    });
    // With nothing to revise, only changing and saving are disabled; printing and exit stay
    // available.
    if (rows_.isEmpty()) {
        kit::Messages::show(this, QStringLiteral("Внимание"), pricetext::kNothingToRevise,
                            kit::Icon::Warning);
        btnChange_->setEnabled(false);
        btnSave_->setEnabled(false);
    }
    // Fill, size the columns, collapse the article groups, select the first row and refresh the
    // caption, in that order.
    fillGrid();
    grid_->fitColumns();
    grid_->collapseAll();
    grid_->selectFirst();
    currentChanged();
}

TfrmRevision::~TfrmRevision() = default;

void TfrmRevision::fillGrid() {
    QList<QVariantList> out;
    for (int i = 0; i < rows_.size(); ++i) {
        const RevisionRow& r = rows_.at(i);
        // A row without next prices shows blank change columns; the ternaries inside the call
        // avoid reading an empty next.
        const auto opt = [&](double v) { return r.next ? QVariant(v) : QVariant(); };
        out << QVariantList{r.barkod,
                            r.art,
                            r.marka,
                            r.model,
                            r.info,
                            r.current.price1,
                            r.current.price2,
                            r.current.price3,
                            currencyCode(currencies_, r.current.currencyId),
                            opt(r.next ? r.next->price1 : 0),
                            opt(r.next ? r.next->price2 : 0),
                            opt(r.next ? r.next->price3 : 0),
                            r.next ? QVariant(currencyCode(currencies_, r.next->currencyId)) : QVariant(),
                            i};
    }
    grid_->setRows(out);
}

// Updates only the change columns of the grid row keyed by index; a row hidden by the filter is
// skipped. It needs r.next to be set, and it is called only after saved has stored it.
void TfrmRevision::showRow(int index) {
    const RevisionRow& r = rows_.at(index);
    const int row = grid_->findRow({index});
    if (row < 0) return;
    grid_->setValue(row, QStringLiteral("p1"), r.next->price1);
    grid_->setValue(row, QStringLiteral("p2"), r.next->price2);
    grid_->setValue(row, QStringLiteral("p3"), r.next->price3);
    grid_->setValue(row, QStringLiteral("npVal"), currencyCode(currencies_, r.next->currencyId));
}

void TfrmRevision::currentChanged() {
    const int row = grid_->rowAtCurrent();
    QString text = QStringLiteral("Избор на стока - ");
    // With no current row, the caption keeps only its prefix.
    if (row >= 0)
        text += grid_->value(row, QStringLiteral("Art")).toString() + QLatin1Char(' ') +
                grid_->value(row, QStringLiteral("Marka")).toString() + QLatin1Char(' ') +
                grid_->value(row, QStringLiteral("Model")).toString();
    lblSel_->setText(text);
}

bool TfrmRevision::anyChanged() const {
    return std::any_of(rows_.begin(), rows_.end(), [](const RevisionRow& r) { return r.changed(); });
}

void TfrmRevision::btnChangeClick() {
    // Ignored while a row dialog is open, or when the button was disabled because there are no
    // rows.
    if (change_ || !btnChange_->isEnabled()) return;
    const int row = grid_->currentRow();
    if (row < 0) return;
    // The grid row is mapped to rows_ through the Index column; index is captured by value for the
    // saved handler.
    const int index = grid_->value(row, QStringLiteral("Index")).toInt();
    change_ = new TfrmChange(rows_.at(index), rates_, this);
    // The dialog deletes itself on close; the finished handler clears change_, so no dangling
    // pointer is used.
    change_->setAttribute(Qt::WA_DeleteOnClose);
    change_->setCurrencies(currencies_);
    connect(change_, &TfrmChange::saved, this, [this, index](const Prices& p) {
        rows_[index].next = p;
        showRow(index);
    });
    connect(change_, &QDialog::finished, this, [this] {
        change_ = nullptr;
        grid_->setEnabled(true);
        for (QPushButton* b : findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
            b->setEnabled(true);
        // Once all buttons are re-enabled, change and save drop back to disabled when rows_ is
        // empty, matching the constructor.
        btnChange_->setEnabled(!rows_.isEmpty());
        btnSave_->setEnabled(!rows_.isEmpty());
        grid_->setFocus();
    });
    // The revision waits while the row dialog is open.
    grid_->setEnabled(false);
    // The dialog is shown modelessly, so the window disables its own grid and direct-child buttons
    // instead of blocking.
    for (QPushButton* b : findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        b->setEnabled(false);
    change_->show();
}

// The filter keeps grid rows whose RevisionRow reports changed(); passing nullptr removes it.
void TfrmRevision::onlyChanged(bool on) {
    if (on)
        grid_->setRowFilter([this](int row) {
            return rows_.at(grid_->value(row, QStringLiteral("Index")).toInt()).changed();
        });
    else
        grid_->setRowFilter(nullptr);
}

// Builds the shared page setup: the heading text followed by the shop name, plus right-aligned
// header and footer text.
kit::GridPrintOptions TfrmRevision::printOptions(const QString& heading) const {
    kit::GridPrintOptions p;
    p.headerLines = {heading + kShopName};
    p.headerRight = QStringLiteral("[Date Printed]");
    p.footerRight = QStringLiteral("Стр. [Page #] от [Total Pages]");
    return p;
}

void TfrmRevision::btnPrintBlankClick() {
    kit::GridPrintOptions p = printOptions(QStringLiteral("Бланка за ревизия в магазин "));
    // The blank covers all rows, whatever filter is active.
    p.rows = kit::GridRows::All;
    grid_->printWithDialog(p);
}

void TfrmRevision::printChanges() {
    // Printing does nothing when no row has changed; otherwise only changed rows are shown, all
    // groups are expanded, and the filter is removed after the print dialog.
    if (!anyChanged()) return;
    onlyChanged(true);
    grid_->expandAll();
    grid_->printWithDialog(printOptions(QStringLiteral("Промяна на цени в магазин ")));
    onlyChanged(false);
}

void TfrmRevision::btnPrintChangesClick() {
    printChanges();
}

void TfrmRevision::btnExitClick() {
    // Ignored while a row dialog is open; unsaved changes need a Yes, and ctx_.checkPath() must
    // succeed before the window closes.
    if (change_) return;
    if (anyChanged() &&
        !kit::Messages::ask(this, QStringLiteral("Изход"), pricetext::kAskLeaveRevision, kit::Button::Yes))
        return;
    if (!ctx_.checkPath()) return;
    // leaving_ lets closeEvent pass this close through instead of routing it back here.
    leaving_ = true;
    reject();
}

void TfrmRevision::btnSaveClick() {
    if (change_) return;
    // With no changes, saving behaves exactly like exit.
    if (!anyChanged()) {
        btnExitClick();
        return;
    }
    // The grid shows only the changed rows while the save is confirmed.
    onlyChanged(true);
    if (!ctx_.checkPath()) return;
    std::unique_ptr<store::TableWriteLock> lock;
    // tryAcquire returns no lock when Stocks is held elsewhere; that case is told apart from a
    // database failure, which guarded reports.
    if (!guarded(this,
                 [&] { lock = store::TableWriteLock::tryAcquire(*ctx_.db, QStringLiteral("Stocks")); })) {
        onlyChanged(false);
        return;
    }
    if (!lock) {
        kit::Messages::show(this, QStringLiteral("Внимание"), pricetext::kStocksLocked, kit::Icon::Warning);
        onlyChanged(false);
        return;
    }
    if (!kit::Messages::ask(this, QStringLiteral("Приключване"), pricetext::kAskSaveRevision,
                            kit::Button::Yes)) {
        onlyChanged(false);
        return;
    }
    RevisionSaved saved;
    kit::TfrmBar& bar = kit::TfrmBar::instance();
    // The bar counts changed rows, since those are what saveRevision reports progress on.
    bar.start(
        int(std::count_if(rows_.begin(), rows_.end(), [](const RevisionRow& r) { return r.changed(); })),
        this, pricetext::kSavingRevision);
    try {
        saved = saveRevision(*ctx_.db, kRevisionShop, rows_, [&bar](int done) { bar.setPosition(done); });
        bar.finish();
    } catch (const store::DbError& e) {
        bar.finish();
        kit::showDbError(this, e);
        onlyChanged(false);
        return;
    } catch (const store::Refusal& r) {
        // Nothing was written: the revision stays open with every change, to be mended.
        bar.finish();
        kit::showRefusal(this, r);
        onlyChanged(false);
        return;
    }
    // Models that saveRevision could not find among the shop's stock rows are reported one message
    // each.
    for (int model : saved.missingModels)
        kit::Messages::show(this, QStringLiteral("Грешка"),
                            pricetext::missingStockRowText(model, kRevisionShop), kit::Icon::Error);
    // Printing is offered while the Stocks lock is still held; the lock is released only
    // afterwards, just before the window closes.
    if (kit::Messages::ask(this, QStringLiteral("Печат"), pricetext::kAskPrintChanges, kit::Button::Yes))
        printChanges();
    lock.reset();
    leaving_ = true;
    accept();
}

void TfrmRevision::closeEvent(QCloseEvent* e) {
    // Closes started by btnExitClick or btnSaveClick pass; any other close is turned into the exit
    // path with its question.
    if (leaving_) {
        QDialog::closeEvent(e);
        return;
    }
    e->ignore();
    btnExitClick();
}

void TfrmRevision::keyPressEvent(QKeyEvent* e) {
    // Escape goes through the same exit check rather than the dialog's plain reject.
    if (e->key() == Qt::Key_Escape) {
        btnExitClick();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfrmRevision::open(kit::AppContext& ctx, bool nomenclatureEmpty, QWidget* parent) {
    // Checks run in order: nomenclature, stock in the shop, then the shop lock; each refusal shows
    // a message and opens nothing.
    if (nomenclatureEmpty) {
        kit::Messages::show(parent, QStringLiteral("Внимание"), pricetext::kNoNomenclature,
                            kit::Icon::Warning);
        return;
    }
    bool stock = false;
    if (!guarded(parent, [&] {
            stock = ctx.db
                        ->scalar(QStringLiteral("select count(*) from {Stocks} where {IDshop} = ?"),
                                 {kRevisionShop})
                        .toInt() > 0;
        }))
        return;
    if (!stock) {
        kit::Messages::show(parent, QStringLiteral("Съобщение"), pricetext::kNoStockForRevision,
                            kit::Icon::Warning);
        return;
    }
    std::unique_ptr<store::ShopLockGuard> lock;
    if (!guarded(parent, [&] { lock = std::make_unique<store::ShopLockGuard>(*ctx.db, kRevisionShop); }))
        return;
    // The guard was built but the shop is locked elsewhere.
    if (!lock->acquired()) {
        kit::Messages::show(parent, QStringLiteral("Внимание"), pricetext::kShopLocked, kit::Icon::Warning);
        return;
    }
    {
        // The inner scope destroys the window before the shop lock is released.
        TfrmRevision w(ctx, parent);
        kit::Dialogs::run(w);
    }
    guarded(parent, [&] { lock->release(); });
}

} // namespace stockops
