/*
 * Runs the window in which a delivery to the central warehouse is assembled and closed. start()
 * asks for the date and supplier, reads the shop's name, takes the shop lock and hands all of it
 * to the constructor. Lines come in through the TDostavka line dialog, whose saved signal adds
 * them to list_ and redraws the grid. Closing asks how to close through TfrmEndDost and posts
 * through closeDelivery under the Stocks and Payments locks. Afterwards, as on cancelling,
 * btnCancelClick releases the shop lock and emits left(), and a posted delivery may leave a preset
 * for takeInvoice().
 */
#include "receipt/ui/deliverywindow.h"

#include "core/clock.h"
#include "core/formats.h"
#include "core/money.h"
#include "kit/dberror.h"
#include "kit/dialogs.h"
#include "kit/docclose.h"
#include "kit/grid/grid.h"
#include "kit/help.h"
#include "kit/izbdatewindow.h"
#include "kit/listwindow.h"
#include "kit/messages.h"
#include "kit/progress.h"
#include "kit/scanner/typedcodes.h"
#include "printing/ui/prnlabels.h"
#include "receipt/closing.h"
#include "receipt/ui/dostwindows.h"
#include "receipt/ui/enddostwindow.h"
#include "store/database.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTreeView>
#include <QVBoxLayout>

namespace receipt {

// Returns nullptr at the first step that is cancelled or fails: an invalid path, no date, no
// supplier, a database error or a lock held elsewhere. The guard is built inside the try because
// building it may throw DbError. An unacquired guard is destroyed on return; only an acquired one
// reaches the window, which keeps it until btnCancelClick releases it.
std::unique_ptr<TfrmDost> TfrmDost::start(kit::AppContext& ctx, QWidget* parent) {
    if (!ctx.checkPath()) return nullptr;
    const std::optional<QDate> date = kit::TIzbDate::choose(ctx, parent);
    if (!date) return nullptr;
    const auto supplier = TDostForm::choose(ctx, parent);
    if (!supplier) return nullptr;
    DeliveryHeader h;
    // The central warehouse receives, always shop 1 named explicitly.
    h.shopId = 1;
    h.date = *date;
    h.dateText = core::fmt::date(*date);
    h.supplierId = supplier->supplierId;
    h.supplierName = supplier->supplierName;
    h.initSklad = supplier->initSklad;
    std::unique_ptr<store::ShopLockGuard> lock;
    try {
        h.shopName = shopName(*ctx.db, h.shopId);
        lock = std::make_unique<store::ShopLockGuard>(*ctx.db, h.shopId);
    } catch (const store::DbError& e) {
        kit::showDbError(parent, e);
        return nullptr;
    }
    if (!lock->acquired()) {
        kit::Messages::show(parent, QStringLiteral("Внимание"), dosttext::kShopLocked, kit::Icon::Warning);
        return nullptr;
    }
    return std::make_unique<TfrmDost>(ctx, h, std::move(lock), parent);
}

TfrmDost::TfrmDost(kit::AppContext& ctx, DeliveryHeader header, std::unique_ptr<store::ShopLockGuard> lock,
                   QWidget* parent)
    : QWidget(parent), ctx_(ctx), header_(std::move(header)), lock_(std::move(lock)) {
    setObjectName(QStringLiteral("TfrmDost"));
    setWindowTitle(QStringLiteral("Доставка"));

    auto* head = new QFormLayout;
    // Makes the bold value label of a header row, named for lookup.
    const auto value = [this](const QString& text, const char* name) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        return l;
    };
    head->addRow(QStringLiteral("За магазин"), value(header_.shopName, "lbShop"));
    head->addRow(QStringLiteral("Дата"), value(header_.dateText, "lbDate"));
    head->addRow(QStringLiteral("Доставчик"), value(header_.supplierName, "lbDost"));

    grid_ = new kit::Grid(this);
    grid_->setObjectName(QStringLiteral("grDost"));
    grid_->setColumns(deliveryColumns(ctx_.options, false));
    // IDModel identifies a row for selectByKey in refill and for currentValue in btnDeleteClick.
    grid_->setKeyFields({QStringLiteral("IDModel")});
    grid_->setSort({{QStringLiteral("Artikul")}, {QStringLiteral("Marka")}, {QStringLiteral("Model")}});
    // The footer shows the summed Count of all rows.
    grid_->setFooterSummaries({{.field = QStringLiteral("Count")}});
    grid_->setFooterVisible(true);
    // A code typed by a scanner on USB while the list has the focus goes where port codes go.
    (new kit::scan::TypedCodeReader(this))->watch(grid_->view());
    lbTotal_ = new QLabel(this);
    lbTotal_->setObjectName(QStringLiteral("lbTotal"));
    QFont totalFont = lbTotal_->font();
    totalFont.setBold(true);
    lbTotal_->setFont(totalFont);

    btnClose_ = kit::makeButton(QStringLiteral("Приключване"), "btnClose", this);
    btnCancel_ = kit::makeButton(QStringLiteral("Отказ"), "btnCancel", this);
    auto* cancel = btnCancel_;
    btnDelete_ =
        kit::makeButton(QStringLiteral("Изтриване на артикул от описа на доставката"), "btnDelete", this);
    btnPrint_ = kit::makeButton(QStringLiteral("Печат на доставката"), "btnPrint", this);
    btnExport_ = kit::makeButton(QStringLiteral("Експорт в Excel"), "btnExport", this);
    connect(btnClose_, &QPushButton::clicked, this, &TfrmDost::btnCloseClick);
    connect(cancel, &QPushButton::clicked, this, &TfrmDost::btnCancelClick);
    connect(btnDelete_, &QPushButton::clicked, this, &TfrmDost::btnDeleteClick);
    connect(btnPrint_, &QPushButton::clicked, this, &TfrmDost::btnPrintClick);
    connect(btnExport_, &QPushButton::clicked, this, &TfrmDost::btnExportClick);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnClose_, cancel, btnDelete_, btnPrint_, btnExport_})
        buttons->addWidget(b);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(grid_, 1);
    layout->addWidget(lbTotal_);
    layout->addLayout(buttons);
    kit::Help::bindF1(this, QStringLiteral("begin_dost"));
    refill(0);
}

// Sums each line's sum by its delivery currency: lines of 100 and 50 in currency 1 and 20 in
// currency 2 give the totals 150 and 20, formatted together.
QString TfrmDost::totalText() const {
    core::PerCurrency sums;
    for (const DeliveryLine& l : list_.lines())
        sums.add(l.valId, l.sum);
    return core::fmt::moneyPerCurrency(sums);
}

// The line dialog's parent is the main window, not this widget, so it is closed here.
TfrmDost::~TfrmDost() {
    if (lineDialog_) lineDialog_->close();
}

// Rebuilds every row from list_, so the grid always mirrors the list; selectModel 0 selects
// nothing. Deleting and exporting are enabled only while the list has lines.
void TfrmDost::refill(int selectModel) {
    QList<QVariantList> rows;
    for (const DeliveryLine& l : list_.lines())
        rows << deliveryRow(l, l.count, {}, false);
    grid_->setRows(rows);
    grid_->expandAll();
    if (selectModel > 0) grid_->selectByKey({selectModel});
    lbTotal_->setText(QStringLiteral("Общо: ") + totalText());
    const bool any = !list_.isEmpty();
    btnDelete_->setEnabled(any);
    btnExport_->setEnabled(any);
}

// Only one line dialog exists at a time, and a second request brings it forward. A model already
// listed is refused before anything is read, and a read error opens no dialog.
void TfrmDost::addLine(int modelId) {
    if (lineDialog_) {
        lineDialog_->raise();
        return;
    }
    if (list_.contains(modelId)) {
        kit::Messages::show(this, QStringLiteral("Съобщение"), dosttext::kModelInList, kit::Icon::Warning);
        return;
    }
    LineStart start;
    try {
        start = startLine(*ctx_.db, modelId, header_.shopId);
    } catch (const store::DbError& e) {
        kit::showDbError(this, e, kit::DbAction::Read);
        return;
    }
    // Beside the main window, which it blocks while it is open (window-modal, not disabled:
    // a disabled main window would disable its child windows too).
    lineDialog_ = new TDostavka(ctx_, start, header_.shopId, window());
    lineDialog_->setWindowModality(Qt::WindowModal);
    // lineDialogClosed runs once the dialog is destroyed, whichever way it closed.
    connect(lineDialog_, &TDostavka::saved, this, &TfrmDost::lineSaved);
    connect(lineDialog_, &QObject::destroyed, this, &TfrmDost::lineDialogClosed);
    lineDialog_->show();
}

// Each serial becomes a SerialRow with only its model and number, while note, sis and num keep
// their defaults. The saved line is then selected.
void TfrmDost::lineSaved(const DeliveryLine& line, const QStringList& serials) {
    QList<SerialRow> rows;
    for (const QString& s : serials) {
        SerialRow r;
        r.modelId = line.modelId;
        r.serNo = s;
        rows << r;
    }
    list_.add(line, rows);
    refill(line.modelId);
}

// A current row without IDModel gives 0, and then nothing happens; the confirmation defaults to
// Yes.
void TfrmDost::btnDeleteClick() {
    const int model = grid_->currentValue(QStringLiteral("IDModel")).toInt();
    if (list_.isEmpty() || model <= 0) return;
    if (!kit::Messages::ask(this, QStringLiteral("Потвърдете"), dosttext::kAskDeleteLine, kit::Button::Yes))
        return;
    list_.remove(model);
    refill(0);
}

// Asks only while lines exist, so the call made after posting, with the list cleared, leaves
// without asking. The line dialog is closed and the shop lock released before left() is emitted.
void TfrmDost::btnCancelClick() {
    if (!list_.isEmpty() &&
        !kit::Messages::ask(this, QStringLiteral("Изход"), dosttext::kAskLeave, kit::Button::Yes))
        return;
    if (!ctx_.checkPath()) return;
    if (lineDialog_) lineDialog_->close();
    try {
        if (lock_) lock_->release();
    } catch (const store::DbError&) {
        // The start-up clean-up removes a lock row that could not be deleted here.
    }
    list_.clear();
    Q_EMIT left();
}

// An empty list is handled as a cancel, with its checks. Otherwise the line dialog is closed
// before TfrmEndDost asks how to close, and no answer leaves the delivery open.
void TfrmDost::btnCloseClick() {
    if (!ctx_.checkPath()) return;
    if (list_.isEmpty()) {
        btnCancelClick();
        return;
    }
    if (lineDialog_) lineDialog_->close();
    const std::optional<TfrmEndDost::Choice> how = TfrmEndDost::ask(header_.initSklad, this, totalText());
    if (!how) return;

    bool invoice = false;
    // An invoice follows only when chosen, not for an initial loading, and only when at least one
    // own firm exists. A failed read of the firms stops the closing before anything is posted.
    if (!kit::guarded(
            this, [&] { invoice = how->invoice && !header_.initSklad && !ownFirms(*ctx_.db).isEmpty(); },
            kit::DbAction::Write))
        return;
    ClosingInput in;
    in.header = header_;
    in.list = list_;
    in.payNow = how->payNow;
    in.withSerials = ctx_.options.serials;
    in.invoice = invoice;
    in.userId = ctx_.session.userId;
    ClosingResult result;
    // Alone on the stock and the supplier payments until the delivery is posted; nothing
    // written leaves the delivery open with everything typed.
    kit::closeDocument({
        .window = this,
        .db = ctx_.db,
        .locks = {{QStringLiteral("Stocks"), closetext::kStocksLocked},
                  {QStringLiteral("Payments"), closetext::kPaymentsLocked}},
        .progress = {{QStringLiteral("Запис на доставка"), int(list_.lines().size())}},
        .beforePosting =
            [&] {
                // Printing and labels run before the posting, from the typed list.
                if (how->printList) btnPrintClick();
                if (how->printLabels) showLabels();
            },
        .posting =
            [&](const kit::Progress& progress) {
                // The buttons are hidden while closeDelivery runs so they cannot be pressed
                // mid-posting; the scope guard shows them again even when it throws.
                const QList<QPushButton*> hidden{btnClose_, btnCancel_, btnExport_, btnPrint_};
                for (QPushButton* b : hidden)
                    b->setVisible(false);
                const auto shown = qScopeGuard([&] {
                    for (QPushButton* b : hidden)
                        b->setVisible(true);
                });
                result = closeDelivery(*ctx_.db, in, progress);
            },
        .posted =
            [&] {
                if (invoice)
                    invoice_ = InvoicePreset{.shopId = header_.shopId,
                                             .date = header_.date,
                                             .supplierId = header_.supplierId,
                                             .lines = result.invoiceLines};
                // The delivery number is the first row's, or a range when the first and last rows
                // differ: rows 120, 121 and 122 give "120-122", and no rows give "0".
                QString number = QString::number(result.deliveryRows.value(0));
                if (result.deliveryRows.size() > 1 &&
                    result.deliveryRows.last() != result.deliveryRows.first())
                    number += QLatin1Char('-') + QString::number(result.deliveryRows.last());
                // The message is built before list_ is cleared, so it reports the posted number of
                // lines and totals.
                ctx_.notePosted(QStringLiteral("Записана доставка № %1: %2 реда, %3")
                                    .arg(number)
                                    .arg(list_.lines().size())
                                    .arg(totalText()));
                // The delivery is in: the window is left without the question of "Отказ".
                list_.clear();
                refill(0);
                // With the list now empty, btnCancelClick asks nothing; it releases the shop lock
                // and emits left().
                btnCancelClick();
            },
    });
}

// Hands the preset out once; later calls return nothing until another delivery is posted with an
// invoice.
std::optional<InvoicePreset> TfrmDost::takeInvoice() {
    return std::exchange(invoice_, std::nullopt);
}

// Runs the print dialog on the current header and list and returns when the dialog closes.
void TfrmDost::btnPrintClick() {
    TfrmDostPrint w(ctx_, header_, list_, this);
    kit::Dialogs::run(w);
}

void TfrmDost::btnExportClick() {
    if (list_.isEmpty()) return;
    grid_->exportXlsxWithDialog(QStringLiteral("Dostavka.xlsx"));
}

// Label rows are read one line at a time through a one-line DeliveryList, so the progress bar
// advances per line. A read error finishes the bar and shows no label dialog.
void TfrmDost::showLabels() {
    printing::ui::TfrmPrnLabels w(ctx_.options.barcode, this);
    kit::TfrmBar& bar = kit::TfrmBar::instance();
    bar.start(int(list_.lines().size()), this);
    try {
        for (const DeliveryLine& l : list_.lines()) {
            DeliveryList one;
            one.add(l, {});
            w.append(labelRows(*ctx_.db, one));
            bar.step();
        }
    } catch (const store::DbError& e) {
        bar.finish();
        kit::showDbError(this, e, kit::DbAction::Read);
        return;
    }
    bar.finish();
    kit::Dialogs::run(w);
}

} // namespace receipt
