/*
 * Shows a leasing company's account for a chosen period and records payments received from that
 * company. The company lookup and the period feed the report's rows lambda. That lambda reads
 * leasingRows and splits each amount by its sign into the "owed" and "paid" columns. search() runs
 * only once a company is chosen. It then enables the pay button, shows the company's total debt
 * and shows the Closed column when the company's LeasDog flag is set. For a company with that
 * flag, paying opens TfrmPayByList, where marked open contracts are paid together through
 * payLeasingByList. Otherwise a floating panel takes a free amount, recomputes the commission and
 * cash from percent_ as it is typed, and saves through payLeasing. Refusals tied to a field return
 * focus to that field's box.
 */
#include "finance/ui/paycreditwindow.h"

#include "core/clock.h"
#include "core/formats.h"
#include "core/money.h"
#include "kit/dialogs.h"
#include "kit/grid/grid.h"
#include "kit/help.h"
#include "kit/messages.h"
#include "kit/panels.h"
#include "kit/periodbar.h"
#include "masterdata/partners.h"
#include "store/database.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <optional>

namespace finance {

namespace {

const QString kMessage = QStringLiteral("Съобщение");

// The debt is formatted by core::fmt::money and followed by the "лв" currency suffix.
QString totalText(double debt) {
    return QStringLiteral("Общо задължение:  ") + core::fmt::money(debt) + QStringLiteral(" лв");
}

// Text that does not parse counts as 0.0. The commission and cash boxes then show zero instead of
// keeping the figures of the last amount that parsed.
double amountOf(const QLineEdit* e) {
    return core::fmt::parseMoney(e->text()).value_or(0.0);
}

// The box starts at money(0), so it shows zero before anything recomputes it.
QLineEdit* readOnlyBox(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setText(core::fmt::money(0));
    return e;
}

// Reads Percent from the creditors row whose Id is creditorId. A missing row, or a failure caught
// by kit::guarded (here with no parent widget), leaves the result at 0.
double percentOf(store::Database& db, int creditorId) {
    double percent = 0;
    kit::guarded(nullptr, [&] {
        if (const auto row = db.locate(QStringLiteral("creditors"), {{QStringLiteral("Id"), creditorId}}))
            percent = row->value(QStringLiteral("Percent")).toDouble();
    });
    return percent;
}

} // namespace

// ---------------------------------------------------------------- TfrmPayCredit

TfrmPayCredit::TfrmPayCredit(kit::AppContext& ctx, QWidget* parent) : ReportWindow(ctx, parent) {
    using kit::ColumnType;
    // Each creditor becomes one lookup item made of its id and name. creditorId() later reads that
    // id back from the combo's currentData.
    kit::Criterion companies{.kind = kit::Criterion::Kind::Lookup,
                             .key = QStringLiteral("cmbCreditors"),
                             .items =
                                 [](store::Database& db) {
                                     kit::Criterion::Items items;
                                     for (const masterdata::Creditor& c : masterdata::listCreditors(db))
                                         items.append({c.id, c.name});
                                     return items;
                                 },
                             .minWidth = 180};
    setUp({.name = QStringLiteral("TfrmPayCredit"),
           .title = QStringLiteral("Плащания от лизингови институции"),
           .helpTopic = QStringLiteral("pay_credit"),
           .columns = {{.field = QStringLiteral("Shop"), .caption = QStringLiteral("Магазин")},
                       {.field = QStringLiteral("Data"),
                        .caption = QStringLiteral("Дата"),
                        .type = ColumnType::Date},
                       {.field = QStringLiteral("Chas"),
                        .caption = QStringLiteral("Час"),
                        .type = ColumnType::Time,
                        .format = QStringLiteral("HH:mm:ss")},
                       {.field = QStringLiteral("Credit"),
                        .caption = QStringLiteral("Дължими"),
                        .type = ColumnType::Money},
                       {.field = QStringLiteral("Debit"),
                        .caption = QStringLiteral("Изплатени"),
                        .type = ColumnType::Money},
                       {.field = QStringLiteral("LeasDog"), .caption = QStringLiteral("Лиз. договор")},
                       {.field = QStringLiteral("Closed"),
                        .caption = QStringLiteral("Отчетен"),
                        .type = ColumnType::Bool},
                       {.field = QStringLiteral("Notes"), .caption = QStringLiteral("Забележка")},
                       {.field = QStringLiteral("Id"),
                        .caption = QStringLiteral("Id"),
                        .type = ColumnType::Int,
                        .visible = false}},
           .keyFields = {QStringLiteral("Id")},
           .statusText = {},
           .criteria = {kit::Criterion::period(QStringLiteral("period"), QStringLiteral("За периода"),
                                               QStringLiteral("до")),
                        companies},
           .criteriaPlace = kit::CriteriaPlace::Bar,
           .searchCaption = QStringLiteral("Обновяване"),
           .searchName = QStringLiteral("btnRefresh"),
           // A row owes the company (Дължими) or was paid by it (Изплатени), by the sign of its amount.
           .rows =
               [](store::Database& db, const kit::CriteriaValues& v) {
                   // The same key names the period criterion here, in the criteria list and in
                   // printHeaderLines.
                   const QString period = QStringLiteral("period");
                   // Each QVariantList appended below must keep the order of these nine fields.
                   store::Database::ValueRows out{
                       .fields = {QStringLiteral("Shop"), QStringLiteral("Data"), QStringLiteral("Chas"),
                                  QStringLiteral("Credit"), QStringLiteral("Debit"),
                                  QStringLiteral("LeasDog"), QStringLiteral("Closed"),
                                  QStringLiteral("Notes"), QStringLiteral("Id")},
                       .rows = {}};
                   // Suma's sign picks the column. Suma -120.50 gives Credit 120.50 and an empty
                   // Debit, and Suma 80 gives Debit 80 and an empty Credit. Suma 0 lands in
                   // Credit, where adding 0.0 turns -0.0 into 0.0 so no minus sign shows.
                   for (const QSqlRecord& r :
                        leasingRows(db, v.id(QStringLiteral("cmbCreditors")), v.from(period), v.to(period))) {
                       const double suma = r.value(QStringLiteral("Suma")).toDouble();
                       out.rows << QVariantList{r.value(QStringLiteral("Shop")),
                                                r.value(QStringLiteral("Data")),
                                                r.value(QStringLiteral("Chas")),
                                                suma <= 0 ? QVariant(-suma + 0.0) : QVariant(),
                                                suma > 0 ? QVariant(suma) : QVariant(),
                                                r.value(QStringLiteral("LeasDog")),
                                                r.value(QStringLiteral("Closed")).toBool(),
                                                r.value(QStringLiteral("Notes")),
                                                r.value(QStringLiteral("Id"))};
                   }
                   return out;
               },
           .focusWhenEmpty = QStringLiteral("cmbCreditors"),
           .gridName = QStringLiteral("grPayCredit"),
           .columnsButton = false,
           .groupPanel = false,
           .gridCommands = false,
           .printFooter = {},
           .size = {900, 560},
           .maximizeBelow1024 = false});
    // buildUi creates btnPay_, edTotal_ and edAmount_, which the following lines use, so it must
    // come first.
    buildUi();

    // With no creditors the lookup is empty, companyChosen is not called, and percent_ stays 0.
    if (companyBox()->count() > 0) companyChosen();
    // Another company or another date: the list waits for "Обновяване".
    connect(this, &kit::ReportWindow::criterionChanged, this, &TfrmPayCredit::companyChosen);
    // The text is set before the textChanged connection, so it does not trigger amountChanged. The
    // read-only boxes already show zero.
    edAmount_->setText(core::fmt::number(0, 2));
    connect(edAmount_, &QLineEdit::textChanged, this, &TfrmPayCredit::amountChanged);
}

QComboBox* TfrmPayCredit::companyBox() const {
    return lookupBox(QStringLiteral("cmbCreditors"));
}
kit::PeriodBar* TfrmPayCredit::period() const {
    return periodBar(QStringLiteral("period"));
}

void TfrmPayCredit::buildUi() {
    // Rows are ordered by date, then by time within a date.
    grid()->setSort({{QStringLiteral("Data")}, {QStringLiteral("Chas")}});
    // Fitted to the contents after each refresh; the clerk does not resize them.
    grid()->view()->header()->setSectionResizeMode(QHeaderView::Fixed);

    // Under the criteria (one row would widen the window past a 1024-wide screen once the
    // debt shows): the total debt and the payment.
    edTotal_ = new QLineEdit(this);
    edTotal_->setObjectName(QStringLiteral("edTotal"));
    edTotal_->setReadOnly(true);
    edTotal_->setMinimumWidth(220);
    // The total box sits on the left of the button row and stays hidden until a search succeeds.
    addToButtonRow(edTotal_, Side::Left);
    btnPay_ = addButton(
        QStringLiteral("Плащане от лиз. компания"), "btnPay", [this] { btnPayClick(); }, Side::Left);

    // The payment panel floats inside this window. btnPayClick shows it and btnCancelClick hides
    // it again.
    const kit::FloatingPanel panel = kit::floatingPanel(
        this, "pPay", QStringLiteral("Въвеждане на сума, изплатена от лизингова компания"));
    pPay_ = panel.frame;
    // Its title bar is filtered so that eventFilter can drag the panel by it.
    panel.title->installEventFilter(this);
    QFormLayout* form = kit::panelForm(panel);
    lblAmount_ = new QLabel(pPay_);
    lblAmount_->setObjectName(QStringLiteral("lblAmount"));
    edAmount_ = kit::moneyEdit(pPay_, "edAmount");
    form->addRow(lblAmount_, edAmount_);
    edNote_ = new QLineEdit(pPay_);
    edNote_->setObjectName(QStringLiteral("edNote"));
    // kPaymentNoteWidth caps the note's length; the list dialog uses the same cap.
    edNote_->setMaxLength(kPaymentNoteWidth);
    form->addRow(QStringLiteral("Забележка  (основание за плащане)"), edNote_);
    edCommission_ = readOnlyBox(pPay_, "edCommission");
    form->addRow(QStringLiteral("Комисионна"), edCommission_);
    edCash_ = readOnlyBox(pPay_, "edCash");
    form->addRow(QStringLiteral("Сума за касата"), edCash_);
    auto [save, cancel] = kit::panelButtons(panel, QStringLiteral("Запис"), QStringLiteral("Изход"));
    connect(save, &QPushButton::clicked, this, &TfrmPayCredit::btnSaveClick);
    connect(cancel, &QPushButton::clicked, this, &TfrmPayCredit::btnCancelClick);
    // The panel is sized to its form and then kept hidden until a payment starts.
    pPay_->adjustSize();
    pPay_->hide();
}

// With nothing selected, currentData is an invalid QVariant and toInt gives 0. The callers treat
// any id of 0 or less as "no company".
int TfrmPayCredit::creditorId() const {
    return companyBox()->currentData().toInt();
}

// Returns the LeasDog flag of the current creditor's row. A missing row or a guarded failure
// yields false, which sends btnPayClick to the free-amount panel. The const_cast exists only to
// pass this window to kit::guarded as the parent.
bool TfrmPayCredit::hasContracts() const {
    bool used = false;
    kit::guarded(const_cast<TfrmPayCredit*>(this), [&] {
        if (const auto row =
                ctx_.db->locate(QStringLiteral("creditors"), {{QStringLiteral("Id"), creditorId()}}))
            used = row->value(QStringLiteral("LeasDog")).toBool();
    });
    return used;
}

// Any criterion change disables Pay and hides the total, because both belong to rows not yet
// refreshed. The company's percent is cached for amountChanged.
void TfrmPayCredit::companyChosen() {
    btnPay_->setEnabled(false);
    edTotal_->hide();
    percent_ = percentOf(*ctx_.db, creditorId());
}

void TfrmPayCredit::btnRefreshClick() {
    search();
}

// Returns -1 without querying when no company is chosen. A negative result from the base search is
// passed on and leaves Pay disabled. On success, Pay is enabled, the debt is shown, and the Closed
// column appears only for companies with contracts.
int TfrmPayCredit::search() {
    if (creditorId() <= 0) return -1;
    const int rows = ReportWindow::search();
    if (rows < 0) return rows;
    btnPay_->setEnabled(true);
    showTotal();
    grid()->setColumnVisible(QStringLiteral("Closed"), hasContracts());
    return rows;
}

// If leasingDebt fails inside kit::guarded, debt stays 0 and the box still shows a total of 0.
void TfrmPayCredit::showTotal() {
    double debt = 0;
    kit::guarded(this, [&] { debt = leasingDebt(*ctx_.db, creditorId()); });
    edTotal_->setText(totalText(debt));
    edTotal_->show();
}

// The cash figure is the amount minus the commission. For example, amount 100.00 with commission c
// gives cash 100.00 - c, where c is whatever leasingCommission returns for percent_.
void TfrmPayCredit::amountChanged() {
    const double amount = amountOf(edAmount_);
    const double commission = leasingCommission(amount, percent_);
    edCommission_->setText(core::fmt::money(commission));
    edCash_->setText(core::fmt::money(amount - commission));
}

// Without a chosen company nothing happens.
void TfrmPayCredit::btnPayClick() {
    if (creditorId() <= 0) return;
    if (hasContracts()) {
        // The list dialog runs modally. On acceptance, only the total and the column widths are
        // refreshed here; the grid is not searched again.
        TfrmPayByList list(ctx_, creditorId(), this);
        if (kit::Dialogs::accepted(list)) {
            showTotal();
            grid()->fitColumns();
        }
        return;
    }
    // The label names the company the instalment comes from.
    lblAmount_->setText(QStringLiteral("Вноска от ") + companyBox()->currentText() + QStringLiteral(": "));
    edAmount_->setText(core::fmt::number(0, 2));
    edNote_->clear();
    // Disabling the criteria, button row and grid keeps the clerk inside the panel until Save
    // succeeds or Cancel runs. btnCancelClick re-enables all three.
    criteriaBar()->setEnabled(false);
    buttonRow()->setEnabled(false);
    grid()->setEnabled(false);
    pPay_->adjustSize();
    // The panel opens at a fixed spot in window coordinates, from where it can be dragged.
    pPay_->move(32, 88);
    pPay_->show();
    pPay_->raise();
    edAmount_->setFocus();
    edAmount_->selectAll();
}

// An unparsable amount is passed as 0.0, and payLeasing decides whether to accept it. A Refusal
// that carries a field name is caught here and steered to the matching box. A Refusal without a
// field is rethrown so that kit::guarded reports it and returns false.
void TfrmPayCredit::btnSaveClick() {
    const auto amount = core::fmt::parseMoney(edAmount_->text());
    std::optional<store::Refusal> refused;
    const bool done = kit::guarded(this, [&] {
        try {
            payLeasing(*ctx_.db, {.creditorId = creditorId(),
                                  .amount = amount.value_or(0.0),
                                  .note = edNote_->text(),
                                  .clerkId = ctx_.session.userId});
        } catch (const store::Refusal& r) {
            if (r.field().isEmpty()) throw; // not the panel's: shown as every refusal is
            refused = r;
        }
    });
    // After a guarded failure the panel stays open with what was typed.
    if (!done) return;
    if (refused) {
        kit::Messages::show(this, kMessage, refused->text(), kit::Icon::Warning);
        // A refusal of kNoteField focuses the note. Any other field goes to the amount box.
        QLineEdit* box = refused->field() == leasingtext::kNoteField ? edNote_ : edAmount_;
        box->setFocus();
        box->selectAll();
        return;
    }
    // Success closes the panel and re-enables the window, then refreshes the debt. The grid rows
    // themselves are not re-queried.
    btnCancelClick();
    showTotal();
    grid()->fitColumns();
}

void TfrmPayCredit::btnCancelClick() {
    criteriaBar()->setEnabled(true);
    buttonRow()->setEnabled(true);
    grid()->setEnabled(true);
    pPay_->hide();
}

void TfrmPayCredit::btnPrintClick() {
    printReport();
}

// Dates come from shownCriteria, the period of the rows on screen, not from the date boxes. With
// only a start date the line is "От d". With only an end date it is " до d", including the leading
// space. With neither date, only the company line is printed.
QStringList TfrmPayCredit::printHeaderLines() const {
    QStringList lines{companyBox()->currentText()};
    const QDate from = shownCriteria().from(QStringLiteral("period"));
    const QDate to = shownCriteria().to(QStringLiteral("period"));
    QString dates;
    if (from.isValid()) dates += QStringLiteral("От ") + core::fmt::date(from);
    if (to.isValid()) dates += QStringLiteral(" до ") + core::fmt::date(to);
    if (!dates.isEmpty()) lines << dates;
    return lines;
}

void TfrmPayCredit::btnExportClick() {
    exportReport();
}

QString TfrmPayCredit::exportFileName() const {
    // The export file is named after the company as shown in the lookup.
    return companyBox()->currentText() + QStringLiteral(".xlsx");
}

// Events of any filtered object other than edAmount_ go first to kit::dragPanel with pPay_ and
// dragFrom_. An event it consumes stops there.
bool TfrmPayCredit::eventFilter(QObject* watched, QEvent* event) {
    if (watched != edAmount_ && kit::dragPanel(pPay_, event, dragFrom_)) return true;
    return ReportWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- TfrmPayByList

TfrmPayByList::TfrmPayByList(kit::AppContext& ctx, int creditorId, QWidget* parent)
    : QDialog(parent), ctx_(&ctx), creditorId_(creditorId) {
    // The dialog reads its contracts once, here, for the creditor it was given. Nothing reloads
    // them later.
    setObjectName(QStringLiteral("TfrmPayByList"));
    setWindowTitle(QStringLiteral("Плащане по списък"));
    resize(640, 480);
    kit::Help::bindF1(this, QStringLiteral("pay_credit"));
    auto* layout = new QVBoxLayout(this);
    grid_ = new kit::Grid(this);
    grid_->setObjectName(QStringLiteral("grList"));
    grid_->setColumns(
        {{.field = QStringLiteral("Payed"),
          .caption = QStringLiteral("За плащане"),
          .type = kit::ColumnType::Bool},
         {.field = QStringLiteral("LeasDog"), .caption = QStringLiteral("Договор")},
         {.field = QStringLiteral("Data"), .caption = QStringLiteral("Дата"), .type = kit::ColumnType::Date},
         {.field = QStringLiteral("Suma"),
          .caption = QStringLiteral("Сума"),
          .type = kit::ColumnType::Money,
          .format = QStringLiteral("# ##0.00")},
         {.field = QStringLiteral("Shop"), .caption = QStringLiteral("Магазин")}});
    // LeasDog identifies each row; btnSaveClick sends these values to payLeasingByList.
    grid_->setKeyFields({QStringLiteral("LeasDog")});
    layout->addWidget(grid_, 1);
    lblInfo_ = new QLabel(this);
    lblInfo_->setObjectName(QStringLiteral("lblInfo"));
    layout->addWidget(lblInfo_);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("pbList"));
    layout->addWidget(progress_);
    auto* form = new QFormLayout;
    edNet_ = readOnlyBox(this, "edNet");
    form->addRow(QStringLiteral("Сума по описа"), edNet_);
    edCommission_ = readOnlyBox(this, "edCommission");
    form->addRow(QStringLiteral("Комисионна"), edCommission_);
    edAmount_ = readOnlyBox(this, "edAmount");
    form->addRow(QStringLiteral("Сума по договори"), edAmount_);
    edNote_ = new QLineEdit(this);
    edNote_->setObjectName(QStringLiteral("edNote"));
    edNote_->setMaxLength(kPaymentNoteWidth);
    form->addRow(QStringLiteral("Забележка "), edNote_);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* save = kit::makeButton(QStringLiteral("Запис"), "btnSave", this);
    connect(save, &QPushButton::clicked, this, &TfrmPayByList::btnSaveClick);
    buttons->addWidget(save);
    auto* exit = kit::makeButton(QStringLiteral("Изход"), "btnExit", this);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(exit);
    layout->addLayout(buttons);

    // The same percent as the window's, so the commission is computed the same way in both places.
    percent_ = percentOf(*ctx_->db, creditorId_);
    QList<OpenContract> open;
    // Set before loading so the wait text is in place during the read.
    lblInfo_->setText(QStringLiteral("Зареждане на данни, моля изчакайте..."));
    // If the read fails, open stays empty and the dialog behaves as if the company had no open
    // contracts.
    kit::guarded(this, [&] { open = openContracts(*ctx_->db, creditorId_); });
    // The maximum is at least 1, so the bar keeps a valid range when there are no contracts.
    progress_->setRange(0, std::max<int>(1, int(open.size())));
    QList<QVariantList> rows;
    for (const OpenContract& c : open) {
        // Every contract starts unmarked. The values follow the column order given to setColumns.
        rows << QVariantList{false, c.leasDog, c.date, c.amount, c.shop};
        progress_->setValue(int(rows.size()));
    }
    grid_->setRows(rows);
    // With no contracts, the grid, the label and the bar are hidden. Saving then warns that
    // nothing is marked.
    if (rows.isEmpty()) {
        for (QWidget* w : {static_cast<QWidget*>(lblInfo_), static_cast<QWidget*>(progress_),
                           static_cast<QWidget*>(grid_)}) {
            w->setEnabled(false);
            w->hide();
        }
    } else {
        grid_->selectFirstRow();
        grid_->fitColumns();
    }
    lblInfo_->clear();
    // A click on a real row flips its mark. A negative row, one outside the data, is ignored.
    connect(grid_, &kit::Grid::lineClicked, this, [this](int row) {
        if (row >= 0) toggle(row);
    });
    // The filter lets the space bar toggle the current row; see eventFilter.
    grid_->view()->installEventFilter(this);
    // Fills the three boxes with zeros before anything is marked.
    recompute();
}

void TfrmPayByList::toggle(int row) {
    // The flip is followed by recompute, so the totals always match the marks.
    grid_->setValue(row, QStringLiteral("Payed"), !grid_->value(row, QStringLiteral("Payed")).toBool());
    recompute();
}

// The marked contracts' sum, the commission and the net amount.
void TfrmPayByList::recompute() {
    // Sums Suma over the marked rows and rounds once with core::roundMoney. For example, marks on
    // 10.10 and 20.25 give 30.35. edAmount_ shows that sum, edCommission_ shows the commission on
    // it, and edNet_ shows the sum minus the commission.
    double amount = 0;
    for (int r = 0; r < grid_->rowCount(); ++r)
        if (grid_->value(r, QStringLiteral("Payed")).toBool())
            amount += grid_->value(r, QStringLiteral("Suma")).toDouble();
    amount = core::roundMoney(amount);
    const double commission = leasingCommission(amount, percent_);
    edAmount_->setText(core::fmt::money(amount));
    edCommission_->setText(core::fmt::money(commission));
    edNet_->setText(core::fmt::money(amount - commission));
}

// Collects the LeasDog keys of the marked rows. Without any marks it warns and writes nothing.
void TfrmPayByList::btnSaveClick() {
    QStringList marked;
    for (int r = 0; r < grid_->rowCount(); ++r)
        if (grid_->value(r, QStringLiteral("Payed")).toBool())
            marked << grid_->value(r, QStringLiteral("LeasDog")).toString();
    if (marked.isEmpty()) {
        kit::Messages::show(this, kMessage, leasingtext::kAmountNotPositive, kit::Icon::Warning);
        return;
    }
    // Nothing is written unless the clerk confirms; Yes is the default answer.
    if (!kit::Messages::ask(this, QStringLiteral("Приключване"),
                            QStringLiteral("Желаете ли да приключите операцията?"), kit::Button::Yes))
        return;
    lblInfo_->setText(QStringLiteral("Запис на данните, моля изчакайте .."));
    std::optional<store::Refusal> refused;
    const bool done = kit::guarded(this, [&] {
        try {
            payLeasingByList(*ctx_->db, creditorId_, marked, edNote_->text(), ctx_->session.userId);
        } catch (const store::Refusal& r) {
            // A Refusal without a field is rethrown so kit::guarded reports it and returns false.
            if (r.field().isEmpty()) throw; // not the list's: shown as every refusal is
            refused = r;
        }
    });
    lblInfo_->clear();
    // On a failure or a field refusal the dialog stays open with the marks intact.
    if (!done) return;
    if (refused) {
        kit::Messages::show(this, kMessage, refused->text(), kit::Icon::Warning);
        return;
    }
    // Acceptance tells TfrmPayCredit::btnPayClick to refresh the debt.
    accept();
}

bool TfrmPayByList::eventFilter(QObject* watched, QEvent* event) {
    // Space on the grid view is always consumed, even without a current row, so the view never
    // handles it itself.
    if (watched == grid_->view() && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        if (grid_->currentRow() >= 0) toggle(grid_->currentRow());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace finance
