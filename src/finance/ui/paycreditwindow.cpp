#include "finance/ui/paycreditwindow.h"

#include "core/clock.h"
#include "core/formats.h"
#include "core/money.h"
#include "finance/ui/financeui.h"
#include "kit/grid/grid.h"
#include "kit/help.h"
#include "kit/messages.h"
#include "kit/periodbar.h"
#include "masterdata/partners.h"
#include "store/database.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTreeView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace finance {

namespace {

const QString kMessage = QStringLiteral("Съобщение");

QString totalText(double debt) { return QStringLiteral("Общо задължение:  ") + core::fmt::money(debt) + QStringLiteral(" лв"); }

double amountOf(const QLineEdit* e) { return core::fmt::parseMoney(e->text()).value_or(0.0); }

QLineEdit* readOnlyBox(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setText(core::fmt::money(0));
    return e;
}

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

TfrmPayCredit::TfrmPayCredit(kit::AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(&ctx) {
    setObjectName(QStringLiteral("TfrmPayCredit"));
    setWindowTitle(QStringLiteral("Плащания от лизингови институции"));
    resize(900, 560);
    buildUi();
    kit::Help::bindF1(this, QStringLiteral("pay_credit"));

    const QDate today = core::Clock::today();
    period_->setPeriod(QDate(today.year(), today.month(), 1), today);
    guardedRead(this, [&] {
        for (const masterdata::Creditor& c : masterdata::listCreditors(*ctx_->db)) cmbCreditors_->addItem(c.name, c.id);
    });
    btnRefresh_->setEnabled(cmbCreditors_->count() > 0);
    if (cmbCreditors_->count() > 0) {
        cmbCreditors_->setCurrentIndex(0);
        companyChosen();
    }
    connect(cmbCreditors_, &QComboBox::currentIndexChanged, this, &TfrmPayCredit::companyChosen);
    connect(period_, &kit::PeriodBar::changed, this, &TfrmPayCredit::companyChosen);
    edAmount_->setText(core::fmt::number(0, 2));
    connect(edAmount_, &QLineEdit::textChanged, this, &TfrmPayCredit::amountChanged);
}

void TfrmPayCredit::buildUi() {
    auto* layout = new QVBoxLayout(this);
    top_ = new QWidget(this);
    // Two rows: with the debt shown beside the buttons one row would widen the window past
    // a 1024-wide screen.
    auto* rows = new QVBoxLayout(top_);
    rows->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    auto* second = new QHBoxLayout;
    rows->addLayout(bar);
    rows->addLayout(second);
    period_ = new kit::PeriodBar(QStringLiteral("За периода"), QStringLiteral("до"), top_);
    bar->addWidget(period_);
    cmbCreditors_ = new QComboBox(top_);
    cmbCreditors_->setObjectName(QStringLiteral("cmbCreditors"));
    cmbCreditors_->setMinimumWidth(180);
    bar->addWidget(cmbCreditors_);
    btnRefresh_ = makeButton(QStringLiteral("Обновяване"), "btnRefresh", top_);
    connect(btnRefresh_, &QPushButton::clicked, this, &TfrmPayCredit::btnRefreshClick);
    bar->addWidget(btnRefresh_);
    bar->addStretch(1);
    edTotal_ = new QLineEdit(top_);
    edTotal_->setObjectName(QStringLiteral("edTotal"));
    edTotal_->setReadOnly(true);
    edTotal_->setMinimumWidth(220);
    second->addWidget(edTotal_);
    btnPay_ = makeButton(QStringLiteral("Плащане от лиз. компания"), "btnPay", top_);
    connect(btnPay_, &QPushButton::clicked, this, &TfrmPayCredit::btnPayClick);
    second->addWidget(btnPay_);
    second->addStretch(1);
    auto* print = makeButton(QStringLiteral("Печат"), "btnPrint", top_);
    connect(print, &QPushButton::clicked, this, &TfrmPayCredit::btnPrintClick);
    second->addWidget(print);
    auto* exportButton = makeButton(QStringLiteral("Експорт Excel"), "btnExport", top_);
    connect(exportButton, &QPushButton::clicked, this, &TfrmPayCredit::btnExportClick);
    second->addWidget(exportButton);
    auto* exit = makeButton(QStringLiteral("Изход"), "btnExit", top_);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    second->addWidget(exit);
    layout->addWidget(top_);

    grid_ = new kit::Grid(this);
    grid_->setObjectName(QStringLiteral("grPayCredit"));
    grid_->setColumns({{.field = QStringLiteral("Shop"), .caption = QStringLiteral("Магазин")},
                       {.field = QStringLiteral("Data"), .caption = QStringLiteral("Дата"), .type = kit::ColumnType::Date},
                       {.field = QStringLiteral("Chas"), .caption = QStringLiteral("Час"), .type = kit::ColumnType::Time,
                        .format = QStringLiteral("HH:mm:ss")},
                       {.field = QStringLiteral("Credit"), .caption = QStringLiteral("Дължими"), .type = kit::ColumnType::Money},
                       {.field = QStringLiteral("Debit"), .caption = QStringLiteral("Изплатени"), .type = kit::ColumnType::Money},
                       {.field = QStringLiteral("LeasDog"), .caption = QStringLiteral("Лиз. договор")},
                       {.field = QStringLiteral("Closed"), .caption = QStringLiteral("Отчетен"), .type = kit::ColumnType::Bool},
                       {.field = QStringLiteral("Notes"), .caption = QStringLiteral("Забележка")},
                       {.field = QStringLiteral("Id"), .caption = QStringLiteral("Id"), .type = kit::ColumnType::Int,
                        .visible = false}});
    grid_->setKeyFields({QStringLiteral("Id")});
    grid_->setSort({{QStringLiteral("Data")}, {QStringLiteral("Chas")}});
    // Fitted to the contents after each refresh; the clerk does not resize them.
    grid_->view()->header()->setSectionResizeMode(QHeaderView::Fixed);
    layout->addWidget(grid_, 1);

    const FloatingPanel panel =
        floatingPanel(this, "pPay", QStringLiteral("Въвеждане на сума, изплатена от лизингова компания"));
    pPay_ = panel.frame;
    panel.title->installEventFilter(this);
    QFormLayout* form = panelForm(panel);
    lblAmount_ = new QLabel(pPay_);
    lblAmount_->setObjectName(QStringLiteral("lblAmount"));
    edAmount_ = moneyEdit(pPay_, "edAmount");
    form->addRow(lblAmount_, edAmount_);
    edNote_ = new QLineEdit(pPay_);
    edNote_->setObjectName(QStringLiteral("edNote"));
    edNote_->setMaxLength(kPaymentNoteWidth);
    form->addRow(QStringLiteral("Забележка  (основание за плащане)"), edNote_);
    edCommission_ = readOnlyBox(pPay_, "edCommission");
    form->addRow(QStringLiteral("Комисионна"), edCommission_);
    edCash_ = readOnlyBox(pPay_, "edCash");
    form->addRow(QStringLiteral("Сума за касата"), edCash_);
    auto [save, cancel] = panelButtons(panel, QStringLiteral("Запис"), QStringLiteral("Изход"));
    connect(save, &QPushButton::clicked, this, &TfrmPayCredit::btnSaveClick);
    connect(cancel, &QPushButton::clicked, this, &TfrmPayCredit::btnCancelClick);
    pPay_->adjustSize();
    pPay_->hide();
}

int TfrmPayCredit::creditorId() const { return cmbCreditors_->currentData().toInt(); }

bool TfrmPayCredit::hasContracts() const {
    bool used = false;
    guardedRead(const_cast<TfrmPayCredit*>(this), [&] {
        if (const auto row = ctx_->db->locate(QStringLiteral("creditors"), {{QStringLiteral("Id"), creditorId()}}))
            used = row->value(QStringLiteral("LeasDog")).toBool();
    });
    return used;
}

void TfrmPayCredit::companyChosen() {
    btnRefresh_->setEnabled(cmbCreditors_->count() > 0);
    btnPay_->setEnabled(false);
    edTotal_->hide();
    percent_ = percentOf(*ctx_->db, creditorId());
}

void TfrmPayCredit::btnRefreshClick() {
    if (creditorId() <= 0) return;
    QList<QVariantList> rows;
    const bool read = guardedRead(this, [&] {
        for (const QSqlRecord& r : leasingRows(*ctx_->db, creditorId(), period_->from(), period_->to())) {
            const double suma = r.value(QStringLiteral("Suma")).toDouble();
            rows << QVariantList{r.value(QStringLiteral("Shop")),
                                 r.value(QStringLiteral("Data")),
                                 r.value(QStringLiteral("Chas")),
                                 suma <= 0 ? QVariant(-suma + 0.0) : QVariant(),
                                 suma > 0 ? QVariant(suma) : QVariant(),
                                 r.value(QStringLiteral("LeasDog")),
                                 r.value(QStringLiteral("Closed")).toBool(),
                                 r.value(QStringLiteral("Notes")),
                                 r.value(QStringLiteral("Id"))};
        }
    });
    if (!read) return;
    shownFrom_ = period_->from();
    shownTo_ = period_->to();
    grid_->setRows(rows);
    if (rows.isEmpty()) {
        cmbCreditors_->setFocus();
    } else {
        grid_->selectFirstRow();
        grid_->fitColumns();
    }
    btnRefresh_->setEnabled(false);
    btnPay_->setEnabled(true);
    showTotal();
    grid_->setColumnVisible(QStringLiteral("Closed"), hasContracts());
}

void TfrmPayCredit::showTotal() {
    double debt = 0;
    guardedRead(this, [&] { debt = leasingDebt(*ctx_->db, creditorId()); });
    edTotal_->setText(totalText(debt));
    edTotal_->show();
}

void TfrmPayCredit::amountChanged() {
    const double amount = amountOf(edAmount_);
    const double commission = leasingCommission(amount, percent_);
    edCommission_->setText(core::fmt::money(commission));
    edCash_->setText(core::fmt::money(amount - commission));
}

void TfrmPayCredit::btnPayClick() {
    if (creditorId() <= 0) return;
    if (hasContracts()) {
        TfrmPayByList list(*ctx_, creditorId(), this);
        if (list.exec() == QDialog::Accepted) {
            showTotal();
            grid_->fitColumns();
        }
        return;
    }
    lblAmount_->setText(QStringLiteral("Вноска от ") + cmbCreditors_->currentText() + QStringLiteral(": "));
    edAmount_->setText(core::fmt::number(0, 2));
    edNote_->clear();
    top_->setEnabled(false);
    grid_->setEnabled(false);
    pPay_->adjustSize();
    pPay_->move(32, 88);
    pPay_->show();
    pPay_->raise();
    edAmount_->setFocus();
    edAmount_->selectAll();
}

void TfrmPayCredit::btnSaveClick() {
    const auto amount = core::fmt::parseMoney(edAmount_->text());
    LeasingPaymentResult r;
    const bool done = guardedRead(this, [&] {
        r = payLeasing(*ctx_->db, {.creditorId = creditorId(),
                                    .amount = amount.value_or(0.0),
                                    .note = edNote_->text(),
                                    .clerkId = ctx_->session.userId});
    });
    if (!done) return;
    if (!r.recorded) {
        kit::Messages::show(this, kMessage, r.refusal, kit::Icon::Warning);
        QLineEdit* box = r.field == LeasingPaymentResult::Note ? edNote_ : edAmount_;
        box->setFocus();
        box->selectAll();
        return;
    }
    btnCancelClick();
    showTotal();
    grid_->fitColumns();
}

void TfrmPayCredit::btnCancelClick() {
    top_->setEnabled(true);
    grid_->setEnabled(true);
    pPay_->hide();
}

void TfrmPayCredit::btnPrintClick() {
    if (grid_->rowCount() == 0) return;
    kit::GridPrintOptions p;
    p.headerLines = {cmbCreditors_->currentText()};
    QString dates;
    if (shownFrom_.isValid()) dates += QStringLiteral("От ") + core::fmt::date(shownFrom_);
    if (shownTo_.isValid()) dates += QStringLiteral(" до ") + core::fmt::date(shownTo_);
    if (!dates.isEmpty()) p.headerLines << dates;
    grid_->printPreview(p);
}

void TfrmPayCredit::btnExportClick() {
    if (grid_->rowCount() == 0) return;
    grid_->exportXlsxWithDialog(cmbCreditors_->currentText() + QStringLiteral(".xlsx"), {.rows = kit::GridRows::All});
}

bool TfrmPayCredit::eventFilter(QObject* watched, QEvent* event) {
    if (watched != edAmount_ && dragPanel(pPay_, event, dragFrom_)) return true;
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- TfrmPayByList

TfrmPayByList::TfrmPayByList(kit::AppContext& ctx, int creditorId, QWidget* parent)
    : QDialog(parent), ctx_(&ctx), creditorId_(creditorId) {
    setObjectName(QStringLiteral("TfrmPayByList"));
    setWindowTitle(QStringLiteral("Плащане по списък"));
    resize(640, 480);
    kit::Help::bindF1(this, QStringLiteral("pay_credit"));
    auto* layout = new QVBoxLayout(this);
    grid_ = new kit::Grid(this);
    grid_->setObjectName(QStringLiteral("grList"));
    grid_->setColumns({{.field = QStringLiteral("Payed"), .caption = QStringLiteral("За плащане"), .type = kit::ColumnType::Bool},
                       {.field = QStringLiteral("LeasDog"), .caption = QStringLiteral("Договор")},
                       {.field = QStringLiteral("Data"), .caption = QStringLiteral("Дата"), .type = kit::ColumnType::Date},
                       {.field = QStringLiteral("Suma"), .caption = QStringLiteral("Сума"), .type = kit::ColumnType::Money,
                        .format = QStringLiteral("# ##0.00")},
                       {.field = QStringLiteral("Shop"), .caption = QStringLiteral("Магазин")}});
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
    auto* save = makeButton(QStringLiteral("Запис"), "btnSave", this);
    connect(save, &QPushButton::clicked, this, &TfrmPayByList::btnSaveClick);
    buttons->addWidget(save);
    auto* exit = makeButton(QStringLiteral("Изход"), "btnExit", this);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(exit);
    layout->addLayout(buttons);

    percent_ = percentOf(*ctx_->db, creditorId_);
    QList<OpenContract> open;
    lblInfo_->setText(QStringLiteral("Зареждане на данни, моля изчакайте..."));
    guardedRead(this, [&] { open = openContracts(*ctx_->db, creditorId_); });
    progress_->setRange(0, std::max<int>(1, int(open.size())));
    QList<QVariantList> rows;
    for (const OpenContract& c : open) {
        rows << QVariantList{false, c.leasDog, c.date, c.amount, c.shop};
        progress_->setValue(int(rows.size()));
    }
    grid_->setRows(rows);
    if (rows.isEmpty()) {
        for (QWidget* w : {static_cast<QWidget*>(lblInfo_), static_cast<QWidget*>(progress_), static_cast<QWidget*>(grid_)}) {
            w->setEnabled(false);
            w->hide();
        }
    } else {
        grid_->selectFirstRow();
        grid_->fitColumns();
    }
    lblInfo_->clear();
    connect(grid_, &kit::Grid::lineClicked, this, [this](int row) {
        if (row >= 0) toggle(row);
    });
    grid_->view()->installEventFilter(this);
    recompute();
}

void TfrmPayByList::toggle(int row) {
    grid_->setValue(row, QStringLiteral("Payed"), !grid_->value(row, QStringLiteral("Payed")).toBool());
    recompute();
}

// The marked contracts' sum, the commission and the net amount.
void TfrmPayByList::recompute() {
    double amount = 0;
    for (int r = 0; r < grid_->rowCount(); ++r)
        if (grid_->value(r, QStringLiteral("Payed")).toBool()) amount += grid_->value(r, QStringLiteral("Suma")).toDouble();
    amount = core::roundMoney(amount);
    const double commission = leasingCommission(amount, percent_);
    edAmount_->setText(core::fmt::money(amount));
    edCommission_->setText(core::fmt::money(commission));
    edNet_->setText(core::fmt::money(amount - commission));
}

void TfrmPayByList::btnSaveClick() {
    QStringList marked;
    for (int r = 0; r < grid_->rowCount(); ++r)
        if (grid_->value(r, QStringLiteral("Payed")).toBool()) marked << grid_->value(r, QStringLiteral("LeasDog")).toString();
    if (marked.isEmpty()) {
        kit::Messages::show(this, kMessage, leasingtext::kAmountNotPositive, kit::Icon::Warning);
        return;
    }
    if (!kit::Messages::ask(this, QStringLiteral("Приключване"),
                            QStringLiteral("Желаете ли да приключите операцията?"), kit::Button::Yes))
        return;
    lblInfo_->setText(QStringLiteral("Запис на данните, моля изчакайте .."));
    LeasingPaymentResult r;
    const bool done = guardedRead(this, [&] {
        r = payLeasingByList(*ctx_->db, creditorId_, marked, edNote_->text(), ctx_->session.userId);
    });
    lblInfo_->clear();
    if (!done) return;
    if (!r.recorded) {
        kit::Messages::show(this, kMessage, r.refusal, kit::Icon::Warning);
        return;
    }
    accept();
}

bool TfrmPayByList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_->view() && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        if (grid_->currentRow() >= 0) toggle(grid_->currentRow());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace finance
