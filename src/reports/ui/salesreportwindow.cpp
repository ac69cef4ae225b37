/*
 * Builds the sales report window around a criteria panel with a period, lookups for article, brand
 * and dealer, and texts for model and serial. A search reads the panel into SalesCriteria, trims
 * it, and stops if criteriaRefusal objects. Otherwise it describes the criteria, hides the panel,
 * stores them in shown_, and lets salesQuery produce the rows. Those rows are grouped by date and
 * closed, with the first line selected. The selected row fills the clerk and end-client labels and
 * decides whether the cancel button is enabled. A cancellation is checked, confirmed and posted,
 * and then the same stored criteria are run again.
 */
#include "reports/ui/salesreportwindow.h"

#include "core/clock.h"
#include "kit/dberror.h"
#include "kit/grid/grid.h"
#include "kit/listwindow.h"
#include "kit/messages.h"
#include "kit/periodbar.h"
#include "sales/cancellation.h"
#include "store/database.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace reports {

namespace {

// This is the caption of every information and warning box in this window.
const QString kMessage = QStringLiteral("Съобщение");

// Each criteria text box is limited to kSalesTextWidth characters and rejects any text containing
// the characters listed in the validator.
QLineEdit* criteriaText(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(kSalesTextWidth);
    // Capitals as typed or pasted; the characters the search cannot take are not accepted.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^!#%'*]*")), e));
    // textEdited fires only on user edits and not on setText, so rewriting the text here does not
    // re-enter this handler. The equality check skips text that is already upper case. The cursor
    // is saved and restored because setText moves it to the end; typing "ab" shows "AB" with the
    // cursor still at 2.
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& text) {
        const QString upper = text.toUpper();
        if (upper == text) return;
        const int pos = e->cursorPosition();
        e->setText(upper);
        e->setCursorPosition(pos);
    });
    return e;
}

QComboBox* choiceBox(QWidget* parent, const char* name) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setMinimumWidth(220);
    return c;
}

// Id 0 is the "no choice" entry that fillChoices puts first, and it gives an empty Choice. Any
// other id gives the id with the shown text.
Choice chosen(const QComboBox* c) {
    const int id = c->currentData().toInt();
    return id == 0 ? Choice{} : Choice{id, c->currentText()};
}

} // namespace

TsprSales::TsprSales(kit::AppContext& ctx, QWidget* parent) : ReportWindow(ctx, parent) {
    using kit::ColumnType;
    setUp(
        {.name = QStringLiteral("TsprSales"),
         .title = salestext::kTitle,
         .helpTopic = QStringLiteral("spr_sales"),
         .layoutName = QStringLiteral("SprSales"),
         .printTitle = QStringLiteral("Продажби"),
         .exportName = QStringLiteral("spravka_prodazhbi.xlsx"),
         .columns =
             {{.field = QStringLiteral("Data"), .caption = QStringLiteral("Дата"), .type = ColumnType::Date},
              {.field = QStringLiteral("Barkod"),
               .caption = QStringLiteral("Код на стока"),
               .visible = ctx.options.barcode},
              {.field = QStringLiteral("Artikul"), .caption = QStringLiteral("Артикул")},
              {.field = QStringLiteral("Marka"), .caption = QStringLiteral("Марка")},
              {.field = QStringLiteral("Model"), .caption = QStringLiteral("Модел")},
              {.field = QStringLiteral("Info"), .caption = QStringLiteral("Доп.инфо")},
              {.field = QStringLiteral("Price"),
               .caption = QStringLiteral("Цена"),
               .type = ColumnType::Money},
              {.field = QStringLiteral("count"), .caption = QStringLiteral("Брой"), .type = ColumnType::Int},
              {.field = QStringLiteral("Sum"), .caption = QStringLiteral("Сума"), .type = ColumnType::Money},
              {.field = QStringLiteral("Val"), .caption = QStringLiteral("Валута")},
              {.field = QStringLiteral("memo"), .caption = QStringLiteral("Забележка")},
              {.field = QStringLiteral("SerNo"), .caption = QStringLiteral("Сериен №")},
              {.field = QStringLiteral("Payed"),
               .caption = QStringLiteral("Платено"),
               .type = ColumnType::Bool},
              {.field = QStringLiteral("LeasDog"), .caption = QStringLiteral("Лиз. договор")},
              {.field = QStringLiteral("Creditor"), .caption = QStringLiteral("Лиз.компания")},
              {.field = QStringLiteral("User"), .caption = QStringLiteral("Потребител"), .visible = false},
              {.field = QStringLiteral("LClient"),
               .caption = QStringLiteral("Краен клиент"),
               .visible = false},
              {.field = QStringLiteral("IDSales"),
               .caption = QStringLiteral("No"),
               .type = ColumnType::Int,
               .visible = false}},
         .keyFields = {QStringLiteral("IDSales")}});
    // Sale lines are grouped by date and sorted by brand, then article, within each date.
    kit::Grid* g = grid();
    g->groupBy(QStringLiteral("Data"));
    g->setSort({{QStringLiteral("Marka")}, {QStringLiteral("Artikul")}});
    // Only a grouping by currency sums its rows.
    g->setGroupSummaries({{.field = QStringLiteral("Sum"), .format = QStringLiteral("Сума # ##0.00")}},
                         QStringLiteral("Val"));
    restoreGridLayout();
    // Offered where serial numbers are in use; it does nothing.
    QAction* serials = g->contextMenu()->addAction(QStringLiteral("Съответствия на серийни номера"));
    serials->setObjectName(QStringLiteral("miSerialMatches"));
    serials->setVisible(ctx.options.serials);

    // The clerk and the end client of the selected line.
    auto* info = new QFrame(this);
    info->setObjectName(QStringLiteral("pnlInfo"));
    auto* infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(2, 0, 2, 0);
    lblUser_ = new QLabel(info);
    lblUser_->setObjectName(QStringLiteral("lblUser"));
    lblClient_ = new QLabel(info);
    lblClient_->setObjectName(QStringLiteral("lblClient"));
    infoRow->addWidget(new QLabel(QStringLiteral("Потребител:"), info));
    infoRow->addWidget(lblUser_);
    infoRow->addSpacing(24);
    infoRow->addWidget(new QLabel(QStringLiteral("Краен клиент:"), info));
    infoRow->addWidget(lblClient_);
    infoRow->addStretch(1);
    // Index 0 places the clerk and client row above everything else in the body.
    body()->insertWidget(0, info);

    btnCancelSale_ =
        addButton(QStringLiteral("Анулиране на продажба"), "btnCancelSale", [this] { btnCancelSaleClick(); });
    // The button stays disabled until rowChanged finds a selected line that sales::cancellable
    // accepts.
    btnCancelSale_->setEnabled(false);

    // The criteria panel.
    QFrame* panel = criteriaPanel();
    auto* lay = new QGridLayout(panel);
    auto* title = new QLabel(QStringLiteral("Критерии за справки"), panel);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    lay->addWidget(title, 0, 0, 1, 4);
    chkPeriod_ = new QCheckBox(QStringLiteral("За период"), panel);
    chkPeriod_->setObjectName(QStringLiteral("chkPeriod"));
    period_ = new kit::PeriodBar(QStringLiteral("От"), QStringLiteral("до"), panel);
    period_->setObjectName(QStringLiteral("period"));
    // The period may be left empty. The checkbox enables or disables the bar, and it is connected
    // before setChecked at the end of the constructor so that the starting state is applied.
    period_->setAllowEmpty(true);
    connect(chkPeriod_, &QCheckBox::toggled, period_, &QWidget::setEnabled);
    lay->addWidget(chkPeriod_, 1, 0);
    lay->addWidget(period_, 1, 1, 1, 3);
    cbArt_ = choiceBox(panel, "cbArt");
    cbMarka_ = choiceBox(panel, "cbMarka");
    cbDealer_ = choiceBox(panel, "cbDealer");
    edModel_ = criteriaText(panel, "edModel");
    edSerial_ = criteriaText(panel, "edSerial");
    // Without the serials option the box is disabled, and criteria() then ignores its text, so it
    // never filters.
    edSerial_->setEnabled(ctx.options.serials);
    // textChanged also fires on programmatic clear and setText, so resetting or searching keeps
    // the other criteria enabled or disabled to match.
    connect(edSerial_, &QLineEdit::textChanged, this, &TsprSales::serialChanged);
    lay->addWidget(new QLabel(QStringLiteral("По артикул"), panel), 2, 0);
    lay->addWidget(cbArt_, 2, 1);
    lay->addWidget(new QLabel(QStringLiteral("По марка"), panel), 2, 2);
    lay->addWidget(cbMarka_, 2, 3);
    lay->addWidget(new QLabel(QStringLiteral("Модел съдържа:"), panel), 3, 0);
    lay->addWidget(edModel_, 3, 1);
    lay->addWidget(new QLabel(QStringLiteral("Сериен номер:"), panel), 3, 2);
    lay->addWidget(edSerial_, 3, 3);
    lay->addWidget(new QLabel(QStringLiteral("Дилър"), panel), 4, 0);
    lay->addWidget(cbDealer_, 4, 1);
    auto* buttons = new QHBoxLayout;
    auto* search = kit::makeButton(QStringLiteral("Търсене"), "btnSearch", panel);
    auto* reset = kit::makeButton(QStringLiteral("Нулиране на полетата"), "btnReset", panel);
    // As the default button, Search is pressed by Enter anywhere the panel does not handle it
    // itself.
    search->setDefault(true);
    connect(search, &QPushButton::clicked, this, &TsprSales::btnSearchClick);
    connect(reset, &QPushButton::clicked, this, &TsprSales::resetCriteria);
    buttons->addStretch(1);
    buttons->addWidget(reset);
    buttons->addWidget(search);
    lay->addLayout(buttons, 5, 0, 1, 4);
    // Enter in a box of the panel searches.
    for (QLineEdit* e : {edModel_, edSerial_})
        connect(e, &QLineEdit::returnPressed, this, &TsprSales::btnSearchClick);

    connect(g, &kit::Grid::currentRowChanged, this,
            [this](int row, const QVariantList&) { rowChanged(row); });
    // After a search with no rows there is no line to show, so the labels and the cancel button
    // are cleared. Otherwise they follow the grid's current row.
    connect(this, &kit::ReportWindow::searched, this, [this](int rows) {
        if (rows == 0) {
            btnCancelSale_->setEnabled(false);
            rowChanged(-1);
        } else {
            rowChanged(grid()->currentRow());
        }
    });

    // The order matters: the boxes must hold their items before resetCriteria selects index 0. The
    // reset sets the period from the 1st of the month to today, so on the 15th it runs from day 1
    // to day 15.
    chkPeriod_->setChecked(true);
    fillChoices();
    resetCriteria();
    showCriteria(true);
    period_->fromEdit()->setFocus();
}

// Each box is refilled from scratch: first the "no choice" entry with id 0, then (id, name) rows
// in name order. On a read error the message is shown and the loop stops, leaving later boxes
// unfilled.
void TsprSales::fillChoices() {
    struct Source {
        QComboBox* box;
        const char* sql;
    };
    const Source sources[] = {
        {cbArt_, "select {IDart}, {Artikul} from {Art} order by {Artikul}"},
        {cbMarka_, "select {IDmarka}, {Marka} from {Marka} order by {Marka}"},
        {cbDealer_, "select {ID}, {Name} from {Dealers} order by {Name}"},
    };
    for (const Source& s : sources) {
        s.box->clear();
        s.box->addItem(salestext::kNoChoice, 0);
        try {
            for (const QVariantList& r : ctx_.db->valueRows(QString::fromLatin1(s.sql)).rows)
                s.box->addItem(r.value(1).toString(), r.value(0).toInt());
        } catch (const store::DbError& e) {
            kit::showDbError(this, e, kit::DbAction::Read);
            return;
        }
    }
}

void TsprSales::resetCriteria() {
    // Index 0 is the "no choice" entry. Clearing the serial box runs serialChanged, which enables
    // the other criteria again.
    for (QComboBox* c : {cbArt_, cbMarka_, cbDealer_})
        c->setCurrentIndex(0);
    edModel_->clear();
    edSerial_->clear();
    const QDate today = core::Clock::today();
    period_->setPeriod(QDate(today.year(), today.month(), 1), today);
}

void TsprSales::serialChanged() {
    // A serial number is searched alone.
    const bool others = edSerial_->text().trimmed().isEmpty();
    for (QWidget* w : std::initializer_list<QWidget*>{cbArt_, cbMarka_, cbDealer_, edModel_})
        w->setEnabled(others);
}

// The dates are read even when the period is unchecked; c.period carries the checkbox so the query
// can ignore them. A disabled serial box contributes an empty serial.
SalesCriteria TsprSales::criteria() const {
    SalesCriteria c;
    c.period = chkPeriod_->isChecked();
    c.from = period_->from();
    c.to = period_->to();
    c.article = chosen(cbArt_);
    c.brand = chosen(cbMarka_);
    c.dealer = chosen(cbDealer_);
    c.model = edModel_->text();
    c.serial = edSerial_->isEnabled() ? edSerial_->text() : QString();
    return trimmed(c);
}

void TsprSales::btnSearchClick() {
    const SalesCriteria c = criteria();
    // The trimmed texts are written back so the panel shows exactly what was searched. Writing the
    // serial also runs serialChanged.
    edModel_->setText(c.model);
    edSerial_->setText(c.serial);
    // On refusal the panel stays open with the message, focus goes to the model box, and shown_
    // keeps the previous criteria.
    if (const auto refusal = criteriaRefusal(c)) {
        kit::Messages::show(this, kMessage, *refusal, kit::Icon::Information);
        edModel_->setFocus();
        return;
    }
    setDescription(describe(c));
    showCriteria(false);
    // shown_ is stored before the rows are loaded, because a later cancellation refreshes from it.
    shown_ = c;
    showRows(c);
}

void TsprSales::showRows(const SalesCriteria& c) {
    const SalesQuery q = salesQuery(*ctx_.db, c);
    // runSearch returns the row count. With zero rows there is nothing to collapse or select, and
    // the searched handler has already cleared the labels.
    if (runSearch(q.sql, q.params, salestext::kPreparing, salestext::kFilling) == 0) return;
    // The groups closed: the line shown selected is the first date's, not a sale hidden in it.
    grid()->collapseAll();
    grid()->selectFirst();
}

void TsprSales::rowChanged(int row) {
    // A group line is no sale: it shows no clerk and cannot be cancelled.
    if (row < 0) {
        lblUser_->clear();
        lblClient_->clear();
        btnCancelSale_->setEnabled(false);
        return;
    }
    lblUser_->setText(grid()->value(row, QStringLiteral("User")).toString());
    lblClient_->setText(grid()->value(row, QStringLiteral("LClient")).toString());
    // Whether a line can be cancelled depends on its date, whether it has a serial number, and
    // today's date.
    btnCancelSale_->setEnabled(sales::cancellable(
        grid()->value(row, QStringLiteral("Data")).toDate(),
        !grid()->value(row, QStringLiteral("SerNo")).toString().isEmpty(), core::Clock::today()));
}

void TsprSales::btnCancelSaleClick() {
    const int row = grid()->currentRow();
    // The enabled check repeats the rowChanged rule, so triggering this slot any other way does
    // nothing for a line that cannot be cancelled.
    if (row < 0 || !btnCancelSale_->isEnabled()) return;
    const int id = grid()->value(row, QStringLiteral("IDSales")).toInt();
    try {
        // The database is asked again before confirming; its refusal is shown as a warning and
        // nothing is changed.
        if (const auto refusal = sales::cancelRefusal(*ctx_.db, id)) {
            kit::Messages::show(this, kMessage, *refusal, kit::Icon::Warning);
            return;
        }
    } catch (const store::DbError& e) {
        kit::showDbError(this, e, kit::DbAction::Read);
        return;
    }
    // The question defaults to No, so only an explicit Yes cancels the sale.
    if (kit::Messages::choose(this, sales::canceltext::kAskCaption, sales::canceltext::kAsk,
                              kit::Icon::Warning, {kit::Button::Yes, kit::Button::No},
                              kit::Button::No) != kit::Button::Yes)
        return;
    QString done;
    try {
        // cancelSale returns the text shown on success. A database error or a store::Refusal
        // leaves the shown rows as they were.
        done = sales::cancelSale(*ctx_.db, id, ctx_.session.userId);
    } catch (const store::DbError& e) {
        kit::showDbError(this, e);
        return;
    } catch (const store::Refusal& refused) {
        kit::Messages::show(this, kMessage, refused.text(), kit::Icon::Warning);
        return;
    }
    kit::Messages::show(this, kMessage, done, kit::Icon::Information);
    // The stored criteria are run again so the cancelled line is shown as it now stands; the
    // criteria panel stays hidden.
    const SalesCriteria c = shown_;
    showRows(c);
}

} // namespace reports
