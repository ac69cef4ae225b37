/*
 * Runs the second-hand desk: a grid of devices grouped by shop, read-only side boxes echoing the
 * current row, and menu commands that open the dialogs from snddialogs, post through store
 * functions and reload the grid. Rows come from the filter combo and period, or, while a
 * TfrmSndSearch window is open, from the search statement it stored in searching_; reload runs
 * whichever is set. After each load, showCurrent fills the side boxes and updateCommands enables
 * the commands from the row's Payed and Saled flags. The row commands reread the device from the
 * database before acting. The search window calls the desk's private members directly, and closing
 * it clears the stored statement and gives the filter back.
 */
#include "secondhand/ui/sndhandwindow.h"

#include "core/clock.h"
#include "core/formats.h"
#include "core/paths.h"
#include "finance/ui/nonpayedwindow.h"
#include "kit/dberror.h"
#include "kit/dialogs.h"
#include "kit/grid/grid.h"
#include "kit/listwindow.h"
#include "kit/messages.h"
#include "kit/periodbar.h"
#include "kit/rtf/rtfreader.h"
#include "kit/rtf/templatefill.h"
#include "secondhand/contracts.h"
#include "secondhand/ui/snddialogs.h"
#include "store/database.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

namespace secondhand {

namespace {

// Both the first grid column and the field the grid is grouped by.
const QString kShopName = QStringLiteral("ShopName");
const QString kMessage = QStringLiteral("Съобщение");
// The manual's file name inside the "help" resource directory.
const QString kManual = QStringLiteral("doc_sndhand.html");

// The detail boxes beside the list: objectName, field.
struct DetailBox {
    const char* name;
    const char* field;
    // When set, the box shows its value through core::fmt::money instead of the plain toString
    // text.
    bool money;
};

} // namespace

TfrmSndHand::TfrmSndHand(kit::AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("TfrmSndHand"));
    setWindowTitle(QStringLiteral("Уреди втора употреба"));
    buildUi();
    resize(1100, 640);
    // The first filter, from the first of the month to today.
    const QDate today = core::Clock::today();
    period_->setPeriod(QDate(today.year(), today.month(), 1), today);
    // btnRefreshClick does the first load and sets the period's enabled state itself, so it does
    // not depend on a change signal from this call.
    cbFilter_->setCurrentIndex(0);
    btnRefreshClick();
}

// search_ is a child of the desk. It is deleted here, its connections to the desk dropped first,
// before the base destructor would delete it with the other children.
TfrmSndHand::~TfrmSndHand() {
    if (search_) search_->disconnect(this);
    delete search_;
}

void TfrmSndHand::buildUi() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    menu_ = new QMenuBar(this);
    root->setMenuBar(menu_);
    // The action is parented to where, goes into that menu when where is a QMenu and onto the bar
    // otherwise, and triggers the given member slot.
    auto add = [this](QWidget* where, const QString& caption, const char* name, void (TfrmSndHand::*slot)()) {
        auto* a = new QAction(caption, where);
        a->setObjectName(QString::fromLatin1(name));
        if (auto* m = qobject_cast<QMenu*>(where))
            m->addAction(a);
        else
            menu_->addAction(a);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(menu_, QStringLiteral("Приемане на уред"), "acIntake", &TfrmSndHand::acIntakeClick);
    QAction* sale = add(menu_, QStringLiteral("Продажба   F2"), "acSale", &TfrmSndHand::acSaleClick);
    // WindowShortcut limits F2 to this window; adding the action to the dialog itself is what lets
    // the shortcut fire here.
    sale->setShortcut(QKeySequence(Qt::Key_F2));
    sale->setShortcutContext(Qt::WindowShortcut);
    addAction(sale);
    QMenu* ops = menu_->addMenu(QStringLiteral("Операции"));
    ops->setObjectName(QStringLiteral("mnOperations"));
    add(ops, QStringLiteral("Промяна на цени"), "acPrices", &TfrmSndHand::acPricesClick);
    add(ops, QStringLiteral("Анулиране на продажба"), "acCancel", &TfrmSndHand::acCancelClick);
    add(ops, QStringLiteral("Изплащане"), "acPayOut", &TfrmSndHand::acPayOutClick);
    add(ops, QStringLiteral("Връщане на уред"), "acReturn", &TfrmSndHand::acReturnClick);
    add(ops, QStringLiteral("Повторен печат на договор за консигнация"), "acReprint",
        &TfrmSndHand::acReprintClick);
    add(menu_, QStringLiteral("Търсене"), "acSearch", &TfrmSndHand::acSearchClick);
    add(menu_, QStringLiteral("Видими колони"), "acColumns", &TfrmSndHand::acColumnsClick);
    add(menu_, QStringLiteral("Печат"), "acPrint", &TfrmSndHand::acPrintClick);
    // Built by hand because it connects to accept() rather than to a member slot.
    auto* exit = new QAction(QStringLiteral("Изход "), menu_);
    exit->setObjectName(QStringLiteral("acExit"));
    menu_->addAction(exit);
    connect(exit, &QAction::triggered, this, &QDialog::accept);
    QMenu* system = menu_->addMenu(QStringLiteral("Система"));
    system->setObjectName(QStringLiteral("mnSystem"));
    add(system, QStringLiteral("Упътване за работа"), "acManual", &TfrmSndHand::acManualClick);
    add(system, QStringLiteral("Нулиране на данните"), "acReset", &TfrmSndHand::acResetClick);

    // The filter panel.
    pFilter_ = new QGroupBox(QStringLiteral("Филтри:"), this);
    pFilter_->setObjectName(QStringLiteral("pFilter"));
    auto* filterRow = new QHBoxLayout(pFilter_);
    cbFilter_ = new QComboBox(pFilter_);
    cbFilter_->setObjectName(QStringLiteral("cbFilter"));
    // Each item carries its Filter value as data, which reload, printHeader and the change handler
    // read back.
    for (int f = 0; f < kFilterCount; ++f)
        cbFilter_->addItem(filterText(Filter(f)), f);
    filterRow->addWidget(cbFilter_);
    period_ = new kit::PeriodBar(QStringLiteral("За периода от:"), QStringLiteral("до дата:"), pFilter_);
    filterRow->addWidget(period_);
    btnRefresh_ = kit::makeButton(QStringLiteral("Обновяване"), "btnRefresh", pFilter_);
    filterRow->addWidget(btnRefresh_);
    filterRow->addStretch(1);
    connect(btnRefresh_, &QPushButton::clicked, this, &TfrmSndHand::btnRefreshClick);
    // Changing the filter or the period only re-enables Refresh; the grid is reloaded when that
    // button is pressed.
    connect(cbFilter_, &QComboBox::currentIndexChanged, this, [this] {
        period_->setEnabled(hasPeriod(Filter(cbFilter_->currentData().toInt())));
        btnRefresh_->setEnabled(true);
    });
    connect(period_, &kit::PeriodBar::changed, this, [this] { btnRefresh_->setEnabled(true); });
    root->addWidget(pFilter_);

    auto* body = new QHBoxLayout;
    root->addLayout(body, 1);
    grid_ = new kit::Grid(this);
    grid_->setObjectName(QStringLiteral("grSndHand"));
    const auto money = kit::ColumnType::Money;
    const auto date = kit::ColumnType::Date;
    QList<kit::GridColumn> columns = {
        {.field = kShopName, .caption = QStringLiteral("Магазин")},
        {.field = QStringLiteral("DogNo"),
         .caption = QStringLiteral("№ договор"),
         .type = kit::ColumnType::Int},
        {.field = QStringLiteral("Art"), .caption = QStringLiteral("Артикул")},
        {.field = QStringLiteral("Serial"), .caption = QStringLiteral("Сериен №")},
        {.field = QStringLiteral("DateGet"), .caption = QStringLiteral("Приемане"), .type = date},
        {.field = QStringLiteral("DlvPrice"), .caption = QStringLiteral("Изк.цена"), .type = money},
        {.field = QStringLiteral("Payed"),
         .caption = QStringLiteral("Изплатен"),
         .type = kit::ColumnType::Bool},
        {.field = QStringLiteral("Datepay"), .caption = QStringLiteral("Плащане"), .type = date},
        {.field = QStringLiteral("SalePrice"), .caption = QStringLiteral("Прод.цена"), .type = money},
        {.field = QStringLiteral("Saled"),
         .caption = QStringLiteral("Продаден"),
         .type = kit::ColumnType::Bool},
        {.field = QStringLiteral("Datesale"), .caption = QStringLiteral("Продажба"), .type = date},
    };
    // The rest of the row, for the detail boxes.
    for (const char* hidden : {"Id", "IdShop", "ArtNote", "SaleInfo", "DlvNames", "DlvAdres", "DlvEGN",
                               "DlvLK", "ClientNames", "ClientAdres", "ClientInfo"})
        columns << kit::GridColumn{.field = QString::fromLatin1(hidden),
                                   .caption = QString::fromLatin1(hidden),
                                   .type = QByteArray(hidden).startsWith("Id") ? kit::ColumnType::Int
                                                                               : kit::ColumnType::Text,
                                   .visible = false};
    // The hidden columns whose names start with "Id" are integers and the others text. They stay
    // in each row so showCurrent and currentId can read them by field name.
    grid_->setColumns(columns);
    // Id is the key that selectByKey searches, so the same device is found again after a reload.
    grid_->setKeyFields({QStringLiteral("Id")});
    grid_->groupBy(kShopName);
    body->addWidget(grid_, 1);
    // Moving the current row refreshes both the side boxes and the commands.
    connect(grid_, &kit::Grid::currentRowChanged, this, [this] {
        showCurrent();
        updateCommands();
    });

    auto* side = new QVBoxLayout;
    body->addLayout(side);
    // Each side box keeps its grid field and money flag as dynamic properties, and showCurrent
    // finds boxes by that field property.
    auto group = [&](const QString& title, const char* name,
                     std::initializer_list<std::pair<const char*, DetailBox>> boxes) {
        auto* g = new QGroupBox(title, this);
        g->setObjectName(QString::fromLatin1(name));
        auto* form = new QFormLayout(g);
        for (const auto& [caption, box] : boxes) {
            auto* e = new QLineEdit(g);
            e->setObjectName(QString::fromLatin1(box.name));
            e->setProperty("field", QString::fromLatin1(box.field));
            e->setProperty("money", box.money);
            e->setReadOnly(true);
            // The boxes take focus only by click, so Tab skips them.
            e->setFocusPolicy(Qt::ClickFocus);
            e->setMinimumWidth(220);
            // The captions are UTF-8 narrow literals, hence fromUtf8.
            form->addRow(QString::fromUtf8(caption), e);
        }
        side->addWidget(g);
    };
    group(QStringLiteral("Данни за продажбата"), "pSale",
          {{"Цена продажба", {"edSalePrice", "SalePrice", true}},
           {"За изплащане", {"edDlvPrice", "DlvPrice", true}},
           {"Доп. информация за продажба", {"edSaleInfo", "SaleInfo", false}},
           {"Доп. информация за уреда", {"edArtNote", "ArtNote", false}}});
    group(QStringLiteral("Данни за продавача"), "pSeller",
          {{"Имена", {"edDlvNames", "DlvNames", false}},
           {"Адрес", {"edDlvAdres", "DlvAdres", false}},
           {"ЕГН", {"edDlvEGN", "DlvEGN", false}},
           {"Лична карта", {"edDlvLK", "DlvLK", false}}});
    group(QStringLiteral("Данни за купувача"), "pBuyer",
          {{"Имена", {"edClientNames", "ClientNames", false}},
           {"Адрес", {"edClientAdres", "ClientAdres", false}},
           {"Други данни", {"edClientInfo", "ClientInfo", false}}});
    side->addStretch(1);
}

// Returns null when no action has that objectName; the names used by callers are the ones given in
// buildUi.
QAction* TfrmSndHand::command(const char* name) const {
    return findChild<QAction*>(QString::fromLatin1(name));
}

QLineEdit* TfrmSndHand::detail(const char* name) const {
    return findChild<QLineEdit*>(QString::fromLatin1(name));
}

// 0 means no row is current.
int TfrmSndHand::currentId() const {
    const int row = grid_->currentRow();
    return row < 0 ? 0 : grid_->value(row, QStringLiteral("Id")).toInt();
}

// False when no loaded row has that Id.
bool TfrmSndHand::selectId(int id) {
    return grid_->selectByKey({id});
}

// Returns nullopt when no row is current or the read fails. When the device no longer exists, the
// user is told, the grid is reloaded with nothing kept selected, and the empty result is returned.
std::optional<Device> TfrmSndHand::currentDevice() {
    const int id = currentId();
    if (id == 0) return std::nullopt;
    std::optional<Device> d;
    if (!kit::guarded(this, [&] { d = readDevice(*ctx_.db, id); })) return std::nullopt;
    if (!d) {
        kit::Messages::show(this, kMessage, text::kGone, kit::Icon::Warning);
        reload(0);
    }
    return d;
}

void TfrmSndHand::loadRows(const store::Database::ValueRows& rows, int keepId) {
    grid_->setRows(rows.fields, rows.rows);
    grid_->expandAll();
    // The device keepId stays selected while it is still among the rows; keepId 0 or an id that
    // has disappeared falls back to the first row.
    if (!(keepId != 0 && selectId(keepId))) grid_->selectFirstRow();
    // Called here in any case, so the side boxes and commands follow the new rows.
    showCurrent();
    updateCommands();
}

void TfrmSndHand::reload(int keepId) {
    store::Database::ValueRows rows;
    const bool ok = kit::guarded(this, [&] {
        // While a search is open, its stored statement is rerun, so the grid keeps showing search
        // results after a posting.
        if (searching_)
            rows = searching_();
        else
            rows =
                devices(*ctx_.db, Filter(cbFilter_->currentData().toInt()), period_->from(), period_->to());
    });
    // After a failed read an empty set is loaded, which clears the grid instead of leaving old
    // rows.
    if (!ok) rows = {};
    loadRows(rows, keepId);
}

void TfrmSndHand::btnRefreshClick() {
    period_->setEnabled(hasPeriod(Filter(cbFilter_->currentData().toInt())));
    reload(currentId());
    // Stays disabled until the filter or period changes again.
    btnRefresh_->setEnabled(false);
}

void TfrmSndHand::showCurrent() {
    const int row = grid_->currentRow();
    for (QLineEdit* e : findChildren<QLineEdit*>()) {
        const QString field = e->property("field").toString();
        // Dialogs opened with this window as parent also have line edits, and findChildren
        // searches recursively. Any box without a field property is therefore skipped.
        if (field.isEmpty()) continue;
        // With no current row, every side box is emptied.
        const QVariant v = row < 0 ? QVariant() : grid_->value(row, field);
        e->setText(v.isNull()                      ? QString()
                   : e->property("money").toBool() ? core::fmt::money(v.toDouble())
                                                   : v.toString());
        // Shows the start of a long value rather than its end.
        e->setCursorPosition(0);
    }
}

// A paid but unsold device, for example, gets Payout and Return disabled, Sale and Prices enabled,
// and Cancel disabled.
void TfrmSndHand::updateCommands() {
    const int row = grid_->currentRow();
    const bool any = row >= 0;
    const bool paid = any && grid_->value(row, QStringLiteral("Payed")).toBool();
    const bool sold = any && grid_->value(row, QStringLiteral("Saled")).toBool();
    command("acPayOut")->setEnabled(any && !paid);
    command("acReturn")->setEnabled(any && !paid && !sold);
    command("acSale")->setEnabled(any && !sold);
    command("acPrices")->setEnabled(any && !sold);
    command("acCancel")->setEnabled(any && sold);
    command("acReprint")->setEnabled(any);
    // Intake stays disabled while a search window is open.
    command("acIntake")->setEnabled(!search_);
}

// ------------------------------------------------------------------ commands

void TfrmSndHand::acIntakeClick() {
    // Taking a device in is refused while a search window is open.
    if (search_) return;
    TfrmSndIntake dialog(ctx_, this);
    if (kit::Dialogs::run(dialog) != QDialog::Accepted) return;
    const int id = dialog.deviceId();
    ctx_.notePosted(QStringLiteral("Приет уред втора употреба"));
    // The contract is built from the device reread by its new id; if that read fails, no contract
    // window opens.
    if (dialog.printContract()) {
        std::optional<Device> d;
        kit::guarded(this, [&] { d = readDevice(*ctx_.db, id); });
        if (d) {
            TfrmDogKons contract(ctx_, *d, this);
            kit::Dialogs::run(contract);
        }
    }
    reload(id);
    selectId(id);
}

void TfrmSndHand::acSaleClick() {
    // The slot does nothing while its action is disabled, whatever invoked it.
    if (!command("acSale")->isEnabled()) return;
    const auto d = currentDevice();
    if (!d) return;
    TfrmSndSale dialog(ctx_, *d, this);
    if (kit::Dialogs::run(dialog) != QDialog::Accepted) return;
    ctx_.notePosted(QStringLiteral("Продаден уред втора употреба"));
    // Reloaded before printing, so the grid already shows the sale.
    reload(d->id);
    if (dialog.printContract()) {
        std::optional<Device> sold;
        // The reread device carries the sold state; if the read fails, the device as it was before
        // the sale is used.
        kit::guarded(this, [&] { sold = readDevice(*ctx_.db, d->id); });
        printSaleContract(sold ? *sold : *d, dialog.saleTexts());
    }
}

void TfrmSndHand::acPricesClick() {
    if (!command("acPrices")->isEnabled()) return;
    const auto d = currentDevice();
    if (!d) return;
    TfrmSndPrices dialog(ctx_, *d, this);
    if (kit::Dialogs::run(dialog) == QDialog::Accepted) reload(d->id);
}

void TfrmSndHand::acCancelClick() {
    if (!command("acCancel")->isEnabled()) return;
    const auto d = currentDevice();
    if (!d) return;
    if (!kit::Messages::ask(this, QStringLiteral("Анулиране"), text::kCancelAsk, kit::Button::No)) return;
    // The posting is noted only when guarded reports success; the grid is reloaded either way.
    if (kit::guarded(
            this, [&] { cancelSale(*ctx_.db, d->id, ctx_.session.userId); }, kit::DbAction::Write))
        ctx_.notePosted(QStringLiteral("Анулирана продажба на уред втора употреба"));
    reload(d->id);
}

void TfrmSndHand::acPayOutClick() {
    if (!command("acPayOut")->isEnabled()) return;
    const auto d = currentDevice();
    if (!d) return;
    // Copied out of d and ctx_ so the payout callback captures plain values and the database
    // reference.
    const int id = d->id;
    const int clerk = ctx_.session.userId;
    store::Database& db = *ctx_.db;
    // TfrmPay receives the contract data and payoutLimit(*d); the callback posts the amount chosen
    // in it.
    finance::TfrmPay dialog(ctx_,
                            {.shopId = d->shopId,
                             .contractNo = QString::number(d->dogNo),
                             .article = d->art,
                             .purchasePrice = d->dlvPrice,
                             .limit = payoutLimit(*d)},
                            this, [&db, id, clerk](double amount) { payOut(db, id, amount, clerk); });
    if (kit::Dialogs::run(dialog) == QDialog::Accepted)
        ctx_.notePosted(QStringLiteral("Изплатен уред втора употреба"));
    reload(id);
}

void TfrmSndHand::acReturnClick() {
    if (!command("acReturn")->isEnabled()) return;
    const auto d = currentDevice();
    if (!d) return;
    if (!kit::Messages::ask(this, QStringLiteral("Връщане на уред"), text::kReturnAsk, kit::Button::No))
        return;
    kit::guarded(
        this, [&] { returnDevice(*ctx_.db, d->id); }, kit::DbAction::Write);
    // Nothing is kept selected, so the first row becomes current.
    reload(0);
}

void TfrmSndHand::acReprintClick() {
    const auto d = currentDevice();
    if (!d) return;
    // The contract is composed afresh from the database each time the window opens.
    TfrmDogKons contract(ctx_, *d, this);
    kit::Dialogs::run(contract);
}

void TfrmSndHand::acSearchClick() {
    // At most one search window exists; a second click brings the open one forward.
    if (search_) {
        search_->raise();
        search_->activateWindow();
        return;
    }
    search_ = new TfrmSndSearch(*this);
    // While the search window supplies the rows, the filter panel is disabled.
    pFilter_->setEnabled(false);
    updateCommands();
    kit::Dialogs::show(*search_);
}

void TfrmSndHand::searchClosed() {
    searching_ = nullptr;
    // deleteLater is used because this is called from inside the search window's done(); deleting
    // the window at once would destroy the object whose method is still running.
    if (search_) search_->deleteLater();
    search_ = nullptr;
    pFilter_->setEnabled(true);
    // searching_ is cleared first, so this reload uses the filter again.
    reload(currentId());
}

void TfrmSndHand::acColumnsClick() {
    grid_->setColumnChooserVisible(true);
}

// For a filter with a period this gives the filter text followed by " от ", the from date, " до "
// and the to date; for other filters it gives the filter text alone.
QString TfrmSndHand::printHeader() const {
    const Filter f = Filter(cbFilter_->currentData().toInt());
    QString header = filterText(f);
    if (hasPeriod(f))
        header += QStringLiteral(" от ") + core::fmt::date(period_->from()) + QStringLiteral(" до ") +
                  core::fmt::date(period_->to());
    return header;
}

void TfrmSndHand::acPrintClick() {
    // Printed without the grouping by shop.
    const QList<kit::GridSort> grouping = grid_->grouping();
    const int keep = currentId();
    grid_->setGrouping({});
    kit::GridPrintOptions options;
    options.headerLines = {printHeader()};
    options.rows = kit::GridRows::All;
    grid_->printPreview(options);
    // The grouping, the expanded groups and the selected device are restored after the preview.
    grid_->setGrouping(grouping);
    grid_->expandAll();
    if (keep != 0) selectId(keep);
}

void TfrmSndHand::acManualClick() {
    const QString path = core::paths::resourceDir(QStringLiteral("help")) + QLatin1Char('/') + kManual;
    // A message with the path is shown when the file is missing or the system cannot open it.
    if (!QFileInfo::exists(path) || !QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        kit::Messages::show(this, kMessage,
                            QStringLiteral("Упътването за работа не може да бъде отворено: ") + path,
                            kit::Icon::Warning);
}

void TfrmSndHand::acResetClick() {
    // Only an admin session may reset; for any other user nothing happens.
    if (!ctx_.session.admin) return;
    if (!kit::Messages::ask(this, QStringLiteral("Изтриване"), text::kResetAsk, kit::Button::No)) return;
    kit::guarded(
        this, [&] { resetAll(*ctx_.db); }, kit::DbAction::Write);
    reload(0);
}

void TfrmSndHand::printSaleContract(const Device& device, const SaleTexts& sale) {
    // A template in basesDir comes before the one in the templates resource directory.
    QString path = kit::rtf::findFile(ctx_.basesDir, kSaleTemplate);
    if (path.isEmpty())
        path = kit::rtf::findFile(core::paths::resourceDir(QStringLiteral("templates")), kSaleTemplate);
    std::unique_ptr<QTextDocument> doc;
    QString why;
    if (!path.isEmpty()) doc = kit::rtf::readFile(path, &why);
    if (!doc) {
        // why is whatever readFile reported, and stays empty when no file was found.
        kit::Messages::show(this, kMessage, kNoSaleTemplate, kit::Icon::Error, why);
        return;
    }
    Firm firm;
    QString shop;
    // If these reads fail, firm and shop keep their default values and the contract is filled with
    // them.
    kit::guarded(this, [&] {
        firm = ownFirm(*ctx_.db);
        shop = shopName(*ctx_.db, device.shopId);
    });
    kit::rtf::fill(*doc, saleContractValues(device, firm, shop, sale));
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("SaleContract"));
    // The preview prints the filled document through QTextDocument::print.
    kit::Messages::preview(
        this, &printer, [&doc](QPrinter* p) { doc->print(p); }, QStringLiteral("Договор за продажба"));
}

// ------------------------------------------------------------------ search

TfrmSndSearch::TfrmSndSearch(TfrmSndHand& desk)
    : QDialog(&desk, Qt::Tool | Qt::WindowStaysOnTopHint), desk_(desk) {
    setObjectName(QStringLiteral("TfrmSndSearch"));
    setWindowTitle(QStringLiteral("Търсене"));
    // Deletion is left to the desk's searchClosed, which calls deleteLater.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* root = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    root->addLayout(form);
    cbField_ = new QComboBox(this);
    cbField_->setObjectName(QStringLiteral("cbField"));
    for (int f = 0; f < kSearchFieldCount; ++f)
        cbField_->addItem(searchCaption(SearchField(f)), f);
    form->addRow(QStringLiteral("Поле"), cbField_);
    auto* ways = new QHBoxLayout;
    rbStarts_ = new QRadioButton(QStringLiteral("Започва с"), this);
    rbStarts_->setObjectName(QStringLiteral("rbStarts"));
    rbContains_ = new QRadioButton(QStringLiteral("Съдържа"), this);
    rbContains_->setObjectName(QStringLiteral("rbContains"));
    rbContains_->setChecked(true);
    ways->addWidget(rbStarts_);
    ways->addWidget(rbContains_);
    form->addRow(ways);
    edText_ = new QLineEdit(this);
    edText_->setObjectName(QStringLiteral("edText"));
    edText_->setMaxLength(50);
    form->addRow(QStringLiteral("Текст"), edText_);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* btnSearch = kit::makeButton(QStringLiteral("Търсене"), "btnSearch", this);
    btnSearch->setDefault(true);
    auto* btnClose = kit::makeButton(QStringLiteral("Затваряне"), "btnClose", this);
    row->addWidget(btnSearch);
    row->addWidget(btnClose);
    root->addLayout(row);
    connect(btnSearch, &QPushButton::clicked, this, &TfrmSndSearch::btnSearchClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Beside the list.
    move(desk.mapToGlobal(QPoint(desk.width() - 340, 60)));
    edText_->setFocus();
}

void TfrmSndSearch::btnSearchClick() {
    const SearchField field = SearchField(cbField_->currentData().toInt());
    const SearchWay way = rbStarts_->isChecked() ? SearchWay::StartsWith : SearchWay::Contains;
    const QString text = edText_->text();
    store::Database& db = *desk_.ctx_.db;
    // The criteria are captured by value, so the desk can rerun the same search on later reloads
    // even after the form has changed.
    auto statement = [&db, field, way, text] { return search(db, field, way, text); };
    store::Database::ValueRows rows;
    if (!kit::guarded(this, [&] { rows = statement(); })) return;
    // With no match, the message is shown and the desk keeps its current rows.
    if (rows.rows.isEmpty()) {
        kit::Messages::show(this, kMessage, text::kNotFound, kit::Icon::Warning);
        return;
    }
    // The statement is stored only when it found rows; loadRows with keepId 0 then selects the
    // first one.
    desk_.searching_ = statement;
    desk_.loadRows(rows, 0);
}

void TfrmSndSearch::done(int result) {
    // Close, Esc and the window's close button all go through reject and so through done, and the
    // desk's searchClosed then runs after the base done.
    QDialog::done(result);
    desk_.searchClosed();
}

} // namespace secondhand
