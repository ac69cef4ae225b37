/*
 * Lets the user write off goods of the central warehouse. The constructor loads the stock rows of
 * kScrapShop into stock_ once and, when the serials option is on, that shop's serials into
 * serials_. Each line saved from the floating panel goes into lines_ and takes its serial out of
 * serials_; deleting the line puts the serial back. Closing posts lines_ through postScrapping
 * inside kit::closeDocument. open() checks the nomenclature and the stock, takes the shop lock row
 * and a date before the window exists, and releases the lock when it ends. While shown, the window
 * holds the scanner port in place of the main window.
 */
#include "stockops/ui/brakwindow.h"

#include "core/formats.h"
#include "kit/dberror.h"
#include "kit/dialogs.h"
#include "kit/docclose.h"
#include "kit/grid/grid.h"
#include "kit/help.h"
#include "kit/izbdatewindow.h"
#include "kit/listwindow.h"
#include "kit/messages.h"
#include "kit/progress.h"
#include "kit/scanner/goodscodewindow.h"
#include "kit/scanner/scandispatch.h"
#include "kit/scanner/scannerport.h"
#include "stockops/browse.h"
#include "stockops/prices.h"
#include "store/database.h"
#include "store/locks.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace stockops {

namespace {

const QString kShopName = QStringLiteral("Централен склад");

using kit::guarded;

// Both grids share these columns. The hidden Index is the row's position in stock_ or lines_ and
// serves as the grid key, so a row maps back to its item whatever the grouping or sorting. `codes`
// shows the barcode column.
QList<kit::GridColumn> goodsColumns(bool codes) {
    return {
        {.field = QStringLiteral("Barkod"), .caption = QStringLiteral("Код на стока"), .visible = codes},
        {.field = QStringLiteral("Art"), .caption = QStringLiteral("Артикул")},
        {.field = QStringLiteral("Marka"), .caption = QStringLiteral("Марка")},
        {.field = QStringLiteral("Model"), .caption = QStringLiteral("Модел")},
        {.field = QStringLiteral("Count"), .caption = QStringLiteral("Брой"), .type = kit::ColumnType::Int},
        {.field = QStringLiteral("SerNo"), .caption = QStringLiteral("Сериен №")},
        {.field = QStringLiteral("Index"),
         .caption = QStringLiteral("#"),
         .type = kit::ColumnType::Int,
         .visible = false}};
}

} // namespace

TfrmBrak::TfrmBrak(kit::AppContext& ctx, const QDate& date, QWidget* parent, Scanner scanner)
    : QDialog(parent), ctx_(ctx), date_(date), scanner_(scanner), port_(new kit::ScannerPort(this)) {
    setObjectName(QStringLiteral("TfrmBrak"));
    setWindowTitle(QStringLiteral("Бракуване на стоки"));
    auto* header = new QLabel(kShopName + QStringLiteral("   ") + core::fmt::date(date_), this);
    header->setObjectName(QStringLiteral("lblHeader"));
    grStock_ = new kit::Grid(this);
    grStock_->setObjectName(QStringLiteral("grStock"));
    grStock_->setColumns(goodsColumns(ctx_.options.barcode));
    // The stock grid never shows serials; its rows carry an empty SerNo.
    grStock_->setColumnVisible(QStringLiteral("SerNo"), false);
    grStock_->setKeyFields({QStringLiteral("Index")});
    grStock_->groupBy(QStringLiteral("Art"));
    grStock_->action(kit::GridAction::ExpandSelection)
        ->setText(QStringLiteral("Разгъване сeлекция")); // Latin e
    grStock_->action(kit::GridAction::CollapseSelection)->setText(QStringLiteral("Свиване селекция"));
    grStock_->setLayoutName(QStringLiteral("Sales"));
    grStock_->setSaveLayoutOnClose(true);
    grStock_->restoreLayoutOrDefaults();
    lblInfo_ = new QLabel(this);
    lblInfo_->setObjectName(QStringLiteral("lblInfo"));
    grList_ = new kit::Grid(this);
    grList_->setObjectName(QStringLiteral("grList"));
    grList_->setColumns(goodsColumns(ctx_.options.barcode));
    grList_->setKeyFields({QStringLiteral("Index")});
    grList_->groupBy(QStringLiteral("Art"));
    // Each Art group of the list shows the total count of its lines.
    grList_->setGroupFooterSummaries(
        {{.field = QStringLiteral("Count"), .format = QStringLiteral("Сума: # ##0.00")}});

    auto* brak = kit::makeButton(QStringLiteral("Брак"), "btnBrak", this);
    brak->setDefault(true);
    btnDelete_ = kit::makeButton(QStringLiteral("Изтриване"), "btnDelete", this);
    btnDelete_->setEnabled(false);
    auto* close = kit::makeButton(QStringLiteral("Приключване"), "btnClose", this);
    auto* exit = kit::makeButton(QStringLiteral("Изход"), "btnExit", this);
    connect(brak, &QPushButton::clicked, this, &TfrmBrak::btnBrakClick);
    connect(btnDelete_, &QPushButton::clicked, this, &TfrmBrak::btnDeleteClick);
    connect(close, &QPushButton::clicked, this, &TfrmBrak::btnCloseClick);
    connect(exit, &QPushButton::clicked, this, &TfrmBrak::btnExitClick);
    // Activating a stock row acts the same as pressing "Брак".
    connect(grStock_, &kit::Grid::rowActivated, this, [this] { btnBrakClick(); });
    connect(grStock_, &kit::Grid::currentRowChanged, this, [this] {
        const int i = currentStock();
        lblInfo_->setText(i < 0
                              ? QString()
                              : stock_.at(i).art + QLatin1Char(' ') + stock_.at(i).marka + QLatin1Char(' ') +
                                    stock_.at(i).model + QLatin1Char(' ') + stock_.at(i).info);
    });
    // Delete becomes possible only after a line is clicked; showPanel(false) and each deletion
    // turn it off again.
    connect(grList_, &kit::Grid::lineClicked, this, [this](int row) { btnDelete_->setEnabled(row >= 0); });

    // The line panel "Данни за брака" floats over the window and is dragged by its body or title.
    pLine_ = new QFrame(this);
    pLine_->setObjectName(QStringLiteral("pLine"));
    pLine_->setFrameShape(QFrame::Panel);
    pLine_->setFrameShadow(QFrame::Raised);
    pLine_->setAutoFillBackground(true);
    auto* title = new QLabel(QStringLiteral("Данни за брака"), pLine_);
    lblLineTitle_ = title;
    title->setCursor(Qt::SizeAllCursor);
    pLine_->installEventFilter(this);
    title->installEventFilter(this);
    edCount_ = new QLineEdit(pLine_);
    edCount_->setObjectName(QStringLiteral("edCount"));
    // Zero and negative counts pass the validator; checkScrapCount refuses them at save with
    // kNotPositive.
    edCount_->setValidator(new QIntValidator(-999999, 999999, edCount_));
    lblMax_ = new QLabel(pLine_);
    lblMax_->setObjectName(QStringLiteral("lblMax"));
    // The note box only shows kMemo; it is never read into a line, whose note comes from its
    // serial.
    auto* note = new QLineEdit(scraptext::kMemo, pLine_);
    note->setReadOnly(true);
    lblSerials_ = new QLabel(QStringLiteral("Сериен №"), pLine_);
    lblSerials_->setObjectName(QStringLiteral("lblSerials"));
    lbSerials_ = new QListWidget(pLine_);
    lbSerials_->setObjectName(QStringLiteral("lbSerials"));
    // Sorted, so the panel's order of serials can differ from that of serials_.
    lbSerials_->setSortingEnabled(true);
    auto* lineSave = kit::makeButton(QStringLiteral("Запис"), "btnLineSave", pLine_);
    auto* lineCancel = kit::makeButton(QStringLiteral("Отказ"), "btnLineCancel", pLine_);
    connect(lineSave, &QPushButton::clicked, this, &TfrmBrak::btnLineSaveClick);
    connect(lineCancel, &QPushButton::clicked, this, &TfrmBrak::btnLineCancelClick);
    auto* panel = new QVBoxLayout(pLine_);
    panel->addWidget(title);
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(new QLabel(QStringLiteral("Брой"), pLine_));
    countRow->addWidget(edCount_);
    countRow->addWidget(lblMax_, 1);
    panel->addLayout(countRow);
    auto* noteRow = new QHBoxLayout;
    noteRow->addWidget(new QLabel(QStringLiteral("Забележка"), pLine_));
    noteRow->addWidget(note, 1);
    panel->addLayout(noteRow);
    panel->addWidget(lblSerials_);
    panel->addWidget(lbSerials_);
    auto* panelButtons = new QHBoxLayout;
    panelButtons->addStretch();
    panelButtons->addWidget(lineSave);
    panelButtons->addWidget(lineCancel);
    panel->addLayout(panelButtons);
    pLine_->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(brak);
    buttons->addWidget(btnDelete_);
    buttons->addStretch();
    buttons->addWidget(close);
    buttons->addWidget(exit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(grStock_, 3);
    layout->addWidget(lblInfo_);
    layout->addWidget(grList_, 2);
    layout->addLayout(buttons);
    kit::Help::bindF1(this, QStringLiteral("brakuvane"));
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen && screen->size().width() >= 1024)
        resize(900, 690);
    else
        setWindowState(Qt::WindowMaximized);

    // Registers the scrapping scanner context, active while the window is visible. A scanned code
    // selects a stock row and opens its line, or picks a serial while the panel's list is up.
    kit::scan::Dispatch::instance().add(
        kit::scan::Context::Scrapping, this, [this] { return isVisible(); },
        kit::scan::stockWindow({.linePanelShown = [this] { return !pLine_->isHidden(); },
                                .serialListShown = [this] { return !lbSerials_->isHidden(); },
                                .findStockRow = [this](const QString& code) { return findByCode(code); },
                                .take = [this] { btnBrakClick(); },
                                .findSerial = [this](const QString& s) { return findSerial(s); },
                                .focusStock = [this] { grStock_->setFocus(); }}));

    // The loading runs under guarded; the grids below are filled from whatever stock_ holds
    // afterwards.
    guarded(this, [&] {
        for (const QSqlRecord& r : stockOfShop(*ctx_.db, kScrapShop))
            stock_ << StockItem{
                r.value(QStringLiteral("IDmodel")).toInt(),    r.value(QStringLiteral("Count")).toInt(),
                r.value(QStringLiteral("CurrencyID")).toInt(), r.value(QStringLiteral("Barkod")).toString(),
                r.value(QStringLiteral("Art")).toString(),     r.value(QStringLiteral("Marka")).toString(),
                r.value(QStringLiteral("Model")).toString(),   r.value(QStringLiteral("Note")).toString()};
        if (ctx_.options.serials)
            for (const QSqlRecord& r : ctx_.db->select(
                     QStringLiteral("Serials"), store::Where::eq({{QStringLiteral("IDshop"), kScrapShop}}),
                     {QStringLiteral("SerNo")}))
                serials_ << Serial{
                    r.value(QStringLiteral("IDArt")).toInt(), r.value(QStringLiteral("SerNo")).toString(),
                    r.value(QStringLiteral("Sis")).toString(), r.value(QStringLiteral("Note")).toString(),
                    r.value(QStringLiteral("Num")).toInt()};
    });
    QList<QVariantList> rows;
    for (int i = 0; i < stock_.size(); ++i) {
        const StockItem& s = stock_.at(i);
        // The last value, i, is the stock_ position that currentStock() reads back through Index.
        rows << QVariantList{s.barkod, s.art, s.marka, s.model, s.count, QVariant(), i};
    }
    grStock_->setRows(rows);
    grStock_->collapseAll();
    grStock_->selectFirst();
    grStock_->setFocus();
}

TfrmBrak::~TfrmBrak() = default;

int TfrmBrak::currentStock() const {
    const int row = grStock_->currentRow();
    // −1 when the grid has no current row.
    return row < 0 ? -1 : grStock_->value(row, QStringLiteral("Index")).toInt();
}

bool TfrmBrak::selectModel(int modelId) {
    // The first stock row of the model is selected; false when there is none or the grid cannot
    // select it.
    for (int i = 0; i < stock_.size(); ++i)
        if (stock_.at(i).modelId == modelId) return grStock_->selectByKey({i});
    return false;
}

QList<TfrmBrak::Serial> TfrmBrak::serialsOf(int modelId) const {
    QList<Serial> out;
    for (const Serial& s : serials_)
        if (s.modelId == modelId) out << s;
    return out;
}

bool TfrmBrak::findByCode(const QString& code) {
    for (int i = 0; i < stock_.size(); ++i)
        if (!code.isEmpty() && stock_.at(i).barkod == code) return grStock_->selectByKey({i});
    return false;
}

bool TfrmBrak::findSerial(const QString& serial) {
    // Only the serials now in the panel's list are searched, by exact text.
    const auto found = lbSerials_->findItems(serial, Qt::MatchExactly);
    if (found.isEmpty()) return false;
    lbSerials_->setCurrentItem(found.first());
    return true;
}

void TfrmBrak::showPanel(bool on) {
    if (on) {
        pLine_->adjustSize();
        // The panel is centred over the stock grid each time it opens, until the user has dragged
        // it; after that it reopens where it was left.
        if (!panelPlaced_) {
            const QRect area = grStock_->geometry();
            pLine_->move(area.center() - QPoint(pLine_->width() / 2, pLine_->height() / 2));
        }
        pLine_->raise();
    }
    pLine_->setVisible(on);
    // Enter confirms what is in front: the line's "Запис" while the panel is up, else "Брак".
    findChild<QPushButton*>(QString::fromLatin1(on ? "btnLineSave" : "btnBrak"))->setDefault(true);
    // Everything behind the panel is disabled, so the only way out of it is Запис or Отказ.
    grStock_->setEnabled(!on);
    grList_->setEnabled(!on);
    for (const char* name : {"btnBrak", "btnDelete", "btnClose", "btnExit"})
        findChild<QPushButton*>(QString::fromLatin1(name))->setEnabled(!on);
    if (!on) {
        btnDelete_->setEnabled(false);
        grStock_->setFocus();
    }
}

void TfrmBrak::btnBrakClick() {
    // Ignored while a line is open; scanning and row activation also arrive here.
    if (!pLine_->isHidden()) return;
    const int i = currentStock();
    if (i < 0) return;
    const StockItem& s = stock_.at(i);
    // For example, a row of 5 with lines of 3 and 2 for the model leaves 0 and gives the warning;
    // with one line of 3 the maximum shown is 2.
    const int left = remainingCount(s.count, lines_, s.modelId);
    lblMax_->setText(QStringLiteral("Максимално количество: ") + QString::number(left));
    if (left <= 0) {
        kit::Messages::show(this, QStringLiteral("Наличност"), scraptext::kWholeCountListed,
                            kit::Icon::Warning);
        grStock_->setFocus();
        return;
    }
    lineStock_ = i;
    edCount_->setText(QStringLiteral("1"));
    lbSerials_->clear();
    // serials_ already lacks the serials of listed lines, so none can be listed twice.
    for (const Serial& ser : serialsOf(s.modelId))
        lbSerials_->addItem(ser.serNo);
    const bool withSerials = lbSerials_->count() > 0;
    lbSerials_->setVisible(withSerials);
    lblSerials_->setVisible(withSerials);
    // A row with serials scraps one unit per line; the count stays at 1.
    edCount_->setEnabled(!withSerials);
    showPanel(true);
    if (withSerials) {
        lbSerials_->setCurrentRow(0);
        lbSerials_->setFocus();
    } else {
        edCount_->setFocus();
        edCount_->selectAll();
    }
}

void TfrmBrak::btnLineSaveClick() {
    if (lineStock_ < 0) return;
    const StockItem& s = stock_.at(lineStock_);
    // Text that does not parse becomes 0 and is refused as not positive.
    const int count = core::fmt::parseInteger(edCount_->text()).value_or(0);
    // The remainder is counted again from lines_ at save time.
    const LineCheck check = checkScrapCount(count, remainingCount(s.count, lines_, s.modelId));
    if (check != LineCheck::Ok) {
        kit::Messages::show(this, QStringLiteral("Внимание"),
                            check == LineCheck::TooMany ? scraptext::kTooMany : scraptext::kNotPositive,
                            kit::Icon::Warning);
        edCount_->setText(QStringLiteral("1"));
        edCount_->setFocus();
        edCount_->selectAll();
        return;
    }
    ScrapLine line{.modelId = s.modelId, .count = count, .currencyId = s.currencyId};
    // The chosen serial leaves serials_ and hands its Sis, Num and note to the line;
    // btnDeleteClick returns them.
    if (!lbSerials_->isHidden() && lbSerials_->currentItem()) {
        const QString serNo = lbSerials_->currentItem()->text();
        for (qsizetype k = 0; k < serials_.size(); ++k)
            if (serials_.at(k).modelId == s.modelId && serials_.at(k).serNo == serNo) {
                line.serNo = serNo;
                line.sis = serials_.at(k).sis;
                line.num = serials_.at(k).num;
                line.note = serials_.at(k).note;
                serials_.removeAt(k);
                break;
            }
    }
    lines_ << line;
    lineStock_ = -1;
    fillList();
    showPanel(false);
}

void TfrmBrak::btnLineCancelClick() {
    lineStock_ = -1;
    showPanel(false);
}

void TfrmBrak::fillList() {
    QList<QVariantList> rows;
    for (int i = 0; i < lines_.size(); ++i) {
        const ScrapLine& l = lines_.at(i);
        StockItem s;
        for (const StockItem& item : stock_)
            if (item.modelId == l.modelId) s = item;
        rows << QVariantList{s.barkod, s.art, s.marka, s.model, l.count, l.serNo, i};
    }
    grList_->setRows(rows);
    grList_->expandAll();
}

void TfrmBrak::btnDeleteClick() {
    const int row = grList_->currentRow();
    if (row < 0) return;
    const int i = grList_->value(row, QStringLiteral("Index")).toInt();
    // takeAt shifts the later positions, so the list is rebuilt at once to renumber Index.
    const ScrapLine l = lines_.takeAt(i);
    // The serial goes back at the end of serials_; the sorted panel list hides the change of
    // order.
    if (!l.serNo.isEmpty()) serials_ << Serial{l.modelId, l.serNo, l.sis, l.note, l.num};
    fillList();
    btnDelete_->setEnabled(false);
}

void TfrmBrak::btnCloseClick() {
    // Nothing to post, or a line still open, makes Приключване do nothing.
    if (lines_.isEmpty() || !pLine_->isHidden()) return;
    if (!ctx_.checkPath()) return;
    // The posting runs under the Stocks lock of closeDocument, with one progress step per line.
    // When postScrapping refuses the list, lines_ is left as it was.
    kit::closeDocument({
        .window = this,
        .db = ctx_.db,
        .locks = {{QStringLiteral("Stocks"), pricetext::kStocksLocked}},
        .question = {{QStringLiteral("Приключване"), scraptext::kAskClose, kit::Button::Yes}},
        .progress = {{scraptext::kClosingProgress, int(lines_.size())}},
        .posting =
            [&](const kit::Progress& progress) {
                postScrapping(*ctx_.db, {date_, ctx_.session.userId, lines_}, progress);
            },
        .posted =
            [&] {
                // For example, lines of 2 and 3 units note "2 реда, 5 бр.".
                int units = 0;
                for (const ScrapLine& l : lines_)
                    units += l.count;
                ctx_.notePosted(
                    QStringLiteral("Записан брак: %1 реда, %2 бр.").arg(lines_.size()).arg(units));
                // Set before accept(), so closeEvent lets the window go without asking.
                leaving_ = true;
                accept();
            },
    });
}

void TfrmBrak::btnExitClick() {
    if (!pLine_->isHidden()) return;
    // The question comes only when lines are listed; an empty list leaves without asking.
    if (!lines_.isEmpty() &&
        !kit::Messages::ask(this, QStringLiteral("Изход без запис"), scraptext::kAskLeave, kit::Button::Yes))
        return;
    if (!ctx_.checkPath()) return;
    leaving_ = true;
    reject();
}

void TfrmBrak::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // pause_ marks the port as already taken over, so a repeated show does nothing.
    if (pause_) return;
    // The main window's port closes; this window's own port opens (a failure is ignored).
    pause_ = std::make_unique<kit::PortPause>(scanner_.mainPort);
    // The window's port copies the main port's settings when there is one, else it loads its own.
    if (scanner_.mainPort)
        port_->setSettings(scanner_.mainPort->settings());
    else
        port_->loadSettings();
    if (scanner_.codes) scanner_.codes->attach(port_);
    port_->open();
}

void TfrmBrak::hideEvent(QHideEvent* e) {
    QDialog::hideEvent(e);
    // Only a show that took the port over is undone here.
    if (!pause_) return;
    port_->close();
    if (scanner_.codes) disconnect(port_, nullptr, scanner_.codes, nullptr);
    pause_.reset(); // the main window's port opens again
}

bool TfrmBrak::eventFilter(QObject* watched, QEvent* e) {
    if (watched == pLine_ || watched == lblLineTitle_) {
        auto* m = static_cast<QMouseEvent*>(e);
        switch (e->type()) {
        case QEvent::MouseButtonPress:
            if (m->button() != Qt::LeftButton) break;
            // The offset of the cursor from the panel's corner, kept for the move.
            dragOffset_ = m->globalPosition().toPoint() - pLine_->pos();
            return true;
        case QEvent::MouseMove:
            if (!dragOffset_) break;
            {
                // Kept inside the window so that it can always be reached again.
                const QPoint to = m->globalPosition().toPoint() - *dragOffset_;
                // For example, a window 900 wide and a panel 300 wide keep x within 0..600; qMax
                // keeps the bound at 0 when the panel is wider.
                pLine_->move(qBound(0, to.x(), qMax(0, width() - pLine_->width())),
                             qBound(0, to.y(), qMax(0, height() - pLine_->height())));
                // From now on showPanel keeps this place instead of centring.
                panelPlaced_ = true;
            }
            return true;
        case QEvent::MouseButtonRelease:
            if (!dragOffset_) break;
            dragOffset_.reset();
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TfrmBrak::closeEvent(QCloseEvent* e) {
    if (leaving_) {
        QDialog::closeEvent(e);
        return;
    }
    // A close from the title bar goes through btnExitClick, so an open line blocks it and a listed
    // one asks first.
    e->ignore();
    btnExitClick();
}

void TfrmBrak::open(kit::AppContext& ctx, bool nomenclatureEmpty, QWidget* parent, Scanner scanner) {
    if (nomenclatureEmpty) {
        kit::Messages::show(parent, QStringLiteral("Внимание"), pricetext::kNoNomenclature,
                            kit::Icon::Warning);
        return;
    }
    // The window opens only when the shop holds at least one stock row.
    bool stock = false;
    if (!guarded(parent, [&] {
            stock =
                ctx.db
                    ->scalar(QStringLiteral("select count(*) from {Stocks} where {IDshop} = ?"), {kScrapShop})
                    .toInt() > 0;
        }))
        return;
    if (!stock) {
        kit::Messages::show(parent, QStringLiteral("Съобщение"), scraptext::kNoStock, kit::Icon::Warning);
        return;
    }
    std::unique_ptr<store::ShopLockGuard> lock;
    // The guard holds the shop lock row for as long as the window runs, so no other workstation
    // opens a sale or scrapping on the shop meanwhile.
    if (!guarded(parent, [&] { lock = std::make_unique<store::ShopLockGuard>(*ctx.db, kScrapShop); })) return;
    if (!lock->acquired()) {
        kit::Messages::show(parent, QStringLiteral("Внимание"), pricetext::kShopLocked, kit::Icon::Warning);
        return;
    }
    // A cancelled date opens no window; the lock is still released below.
    if (const std::optional<QDate> date = kit::TIzbDate::choose(ctx, parent)) {
        // The wait message covers the constructor, which loads the stock before the window shows.
        kit::TfmMess& wait = kit::TfmMess::instance();
        wait.setText(scraptext::kLoadingStock);
        wait.showOver(parent);
        TfrmBrak w(ctx, *date, parent, scanner);
        wait.hide();
        kit::Dialogs::run(w);
    }
    guarded(parent, [&] { lock->release(); });
}

} // namespace stockops
