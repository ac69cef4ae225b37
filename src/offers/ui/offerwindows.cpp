/*
 * Contains the three windows of offer making. TfrmOferta keeps the offer lines in memory, gives
 * each a number from nextRecNo_, and rebuilds its grid from lines_ after every change. addLine
 * builds a line from a model and runs TfrmAddData on it; that dialog edits the texts, price, count
 * and currency, and returns the line through kept() only when it is saved with a non-zero sum.
 * Printing hands the title and a copy of the lines to the shared TfrmIzdOferta through prepare,
 * which must precede each run of that dialog. That dialog gathers the issuer and addressee into an
 * OfferPrint and previews the report built from it.
 */
#include "offers/ui/offerwindows.h"

#include "core/clock.h"
#include "core/formats.h"
#include "kit/dberror.h"
#include "kit/dialogs.h"
#include "kit/grid/grid.h"
#include "kit/help.h"
#include "kit/listwindow.h"
#include "kit/messages.h"
#include "kit/panels.h"
#include "kit/report/report.h"
#include "offers/ui/offerprint.h"
#include "printing/ui/nastrprint.h"
#include "stockops/browse.h"
#include "store/currencies.h"
#include "store/database.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QVBoxLayout>

namespace offers {

namespace {

// A maxLength of 0 or less leaves QLineEdit's default limit in place.
QLineEdit* lineEdit(QWidget* parent, const char* name, int maxLength) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0) e->setMaxLength(maxLength);
    return e;
}

QLabel* heading(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

// ------------------------------------------------------------------ the line window

TfrmAddData::TfrmAddData(kit::AppContext& ctx, int modelId, const OfferLine& line, QWidget* parent)
    : QDialog(parent), ctx_(ctx), line_(line) {
    setObjectName(QStringLiteral("TfrmAddData"));
    setWindowTitle(QStringLiteral("Данни за офертата / поръчката"));
    setModal(true);

    // The maximum lengths match the widths newLine cuts to, so the texts copied from the model fit
    // unchanged.
    edArt_ = lineEdit(this, "edArt", kArtWidth);
    edArt_->setText(line.art);
    edModel_ = lineEdit(this, "edModel", kModelWidth);
    edModel_->setText(line.model);
    edMarka_ = lineEdit(this, "edMarka", kMarkaWidth);
    edMarka_->setText(line.marka);
    edPrice_ = kit::moneyEdit(this, "edPrice");
    edPrice_->setText(core::fmt::number(line.price, 2));
    edCount_ = lineEdit(this, "edCount", 8);
    edCount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The validator limits typing to ±kMaxCount, and a length of 8 leaves room for "-999999".
    // updateSum checks the same range again on the parsed text.
    edCount_->setValidator(new QIntValidator(-kMaxCount, kMaxCount, edCount_));
    edCount_->setText(QString::number(line.count));
    cbVal_ = new QComboBox(this);
    cbVal_->setObjectName(QStringLiteral("cbVal"));
    // The sum is read-only because only updateSum writes it, from price × count.
    edSum_ = lineEdit(this, "edSum", 0);
    edSum_->setReadOnly(true);
    edSum_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edSum_->setText(core::fmt::money(line.sum));

    grStocks_ = new kit::Grid(this);
    grStocks_->setObjectName(QStringLiteral("grStocks"));
    grStocks_->setColumns({
        {.field = QStringLiteral("Shop"), .caption = QStringLiteral("Магазин")},
        {.field = QStringLiteral("Count"), .caption = QStringLiteral("Брой"), .type = kit::ColumnType::Int},
        {.field = QStringLiteral("Price1"),
         .caption = QStringLiteral("Цена 1"),
         .type = kit::ColumnType::Money},
        {.field = QStringLiteral("Price2"),
         .caption = QStringLiteral("Цена 2"),
         .type = kit::ColumnType::Money},
        {.field = QStringLiteral("Price3"),
         .caption = QStringLiteral("Цена 3"),
         .type = kit::ColumnType::Money},
        {.field = QStringLiteral("Val"), .caption = QStringLiteral("Валута")},
        {.field = QStringLiteral("Id"),
         .caption = QStringLiteral("Id"),
         .type = kit::ColumnType::Int,
         .visible = false},
    });
    grStocks_->setKeyFields({QStringLiteral("Id")});
    // Stock rows are grouped by shop and expanded after loading, so every shop's rows are visible
    // at once.
    grStocks_->groupBy(QStringLiteral("Shop"));
    lblMid_ = new QLabel(this);
    lblMid_->setObjectName(QStringLiteral("lblMid"));

    // The currency list, the stock grid and the average price are filled only when a database is
    // open. On a read error the message is shown and the dialog still opens with whatever was
    // filled before the error.
    try {
        if (ctx_.db) {
            for (const store::CurrencyInfo& c : store::activeCurrencies(*ctx_.db))
                cbVal_->addItem(c.code, c.id);
            grStocks_->setRecords(stockops::stockOfModel(*ctx_.db, modelId));
            grStocks_->expandAll();
            const QSqlRecord m = stockops::nomenclatureRow(*ctx_.db, modelId);
            // When the model is gone, the average-price label stays empty.
            if (!m.isEmpty())
                lblMid_->setText(core::fmt::money(m.value(QStringLiteral("MidPrice")).toDouble()) +
                                 QLatin1Char(' ') + m.value(QStringLiteral("Valute")).toString());
        }
    } catch (const store::DbError& e) {
        kit::showDbError(this, e, kit::DbAction::Read);
    }
    // A currency no longer active leaves the choice empty; the line keeps its own.
    cbVal_->setCurrentIndex(cbVal_->findData(line.valId));

    // The sum is recomputed when either field finishes editing. Invalid input leaves the previous
    // sum on screen and line_ unchanged.
    connect(edPrice_, &QLineEdit::editingFinished, this, [this] { updateSum(); });
    connect(edCount_, &QLineEdit::editingFinished, this, [this] { updateSum(); });

    btnSave_ = kit::makeButton(QStringLiteral("Запис"), "btnSave", this);
    btnSave_->setDefault(true);
    auto* cancel = kit::makeButton(QStringLiteral("Отказ"), "btnCancel", this);
    connect(btnSave_, &QPushButton::clicked, this, &TfrmAddData::btnSaveClick);
    connect(cancel, &QPushButton::clicked, this, &TfrmAddData::btnCancelClick);

    auto* goods = new QGroupBox(QStringLiteral("Данни за стоката"), this);
    auto* form = new QFormLayout(goods);
    form->addRow(QStringLiteral("Артикул"), edArt_);
    form->addRow(QStringLiteral("Модел"), edModel_);
    form->addRow(QStringLiteral("Марка"), edMarka_);
    form->addRow(QStringLiteral("Цена"), edPrice_);
    form->addRow(QStringLiteral("Брой"), edCount_);
    form->addRow(QStringLiteral("Валута"), cbVal_);
    form->addRow(QStringLiteral("Сума общо"), edSum_);
    auto* stock = new QGroupBox(QStringLiteral("Информация за текущите наличности"), this);
    auto* stockLayout = new QVBoxLayout(stock);
    stockLayout->addWidget(grStocks_, 1);
    auto* mid = new QHBoxLayout;
    mid->addWidget(new QLabel(QStringLiteral("Усреднена цена:"), stock));
    mid->addWidget(lblMid_, 1);
    stockLayout->addLayout(mid);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(goods);
    top->addWidget(stock, 1);
    layout->addLayout(top, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave_);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(760, 340);
    kit::Help::bindF1(this, QStringLiteral("AddToOferta"));

    // A new line starts at price 0, so focus goes to the price with its text selected, ready to be
    // overwritten.
    edPrice_->setFocus();
    edPrice_->selectAll();
}

// Checks the price, then the count, then their product. Only when all three pass does it store
// price, count and sum in line_ and show the sum. For example, 12.50 × 4 stores 50.00. On a
// failure it sets bad to the field to correct and changes nothing else.
bool TfrmAddData::updateSum(QLineEdit** bad) {
    const std::optional<double> price = core::fmt::parseMoney(edPrice_->text());
    if (!price) {
        if (bad) *bad = edPrice_;
        return false;
    }
    const std::optional<qlonglong> count = core::fmt::parseInteger(edCount_->text());
    if (!count || *count < -kMaxCount || *count > kMaxCount) {
        if (bad) *bad = edCount_;
        return false;
    }
    const double sum = lineSum(*price, int(*count));
    // A product beyond kMaxAmount is blamed on the count, since the price has already passed on
    // its own.
    if (std::abs(sum) > core::fmt::kMaxAmount) {
        if (bad) *bad = edCount_;
        return false;
    }
    line_.price = *price;
    line_.count = int(*count);
    line_.sum = sum;
    edSum_->setText(core::fmt::money(sum));
    return true;
}

void TfrmAddData::btnSaveClick() {
    // Taking focus first ends any edit in progress, so editingFinished fires before the values are
    // read.
    btnSave_->setFocus();
    // If checkPath fails, the dialog closes as rejected without touching kept_.
    if (!ctx_.checkPath()) {
        reject();
        return;
    }
    QLineEdit* bad = nullptr;
    if (!updateSum(&bad)) {
        kit::Messages::show(this, QStringLiteral("Грешка"), core::fmt::kBadNumber, kit::Icon::Error);
        // Every failing branch of updateSum sets bad, so it is not null here.
        bad->setFocus();
        bad->selectAll();
        return;
    }
    line_.art = edArt_->text();
    line_.model = edModel_->text();
    line_.marka = edMarka_->text();
    // With no currency chosen, as when the model's currency is inactive, the line keeps the valId
    // and val it arrived with.
    if (cbVal_->currentIndex() >= 0) {
        line_.valId = cbVal_->currentData().toInt();
        line_.val = cbVal_->currentText();
    }
    // The sum is already rounded to the cent, so the exact comparison is enough. A line left at
    // its starting price of 0 is therefore not kept.
    if (line_.sum != 0.0) {
        kept_ = line_;
        accept();
    } else {
        kept_.reset(); // a line of sum 0 is dropped without a word
        reject();
    }
}

void TfrmAddData::btnCancelClick() {
    // Clearing kept_ means the caller sees no line even if an earlier save had set one.
    kept_.reset();
    reject();
}

// ------------------------------------------------------------------ the issuer dialog

TfrmIzdOferta::TfrmIzdOferta(kit::AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("TfrmIzdOferta"));
    setWindowTitle(QStringLiteral("Данни за офертата"));
    setModal(true);

    cbFirm_ = new QComboBox(this);
    cbFirm_->setObjectName(QStringLiteral("cbFirm"));
    cbFirm_->setEditable(false);
    cbFirm_->view()->setMinimumWidth(500);
    edIzdAdres_ = lineEdit(this, "edIzdAdres", 0);
    edIzdTel_ = lineEdit(this, "edIzdTel", 0);
    edName_ = lineEdit(this, "edName", 0);
    edAdres_ = lineEdit(this, "edAdres", 0);
    edTel_ = lineEdit(this, "edTel", 0);
    deDate_ = new QDateEdit(this);
    deDate_->setObjectName(QStringLiteral("deDate"));
    deDate_->setDisplayFormat(QString::fromLatin1(core::fmt::kDateFormat));
    deDate_->setCalendarPopup(true);
    // The date starts at today. prepare sets it to today again on every run.
    deDate_->setDate(core::Clock::today());
    auto* today = kit::makeButton(QStringLiteral("Днес"), "btnToday", this);
    edIntro_ = lineEdit(this, "edIntro", 0);
    // Only the constructor sets the closing text, and prepare does not reset it or the addressee
    // fields, so edits to them carry over to the next print.
    meClosing_ = new QPlainTextEdit(kClosingText, this);
    meClosing_->setObjectName(QStringLiteral("meClosing"));
    meClosing_->setTabChangesFocus(true);

    // activated fires only on a choice made by the user. prepare sets the index from code, so it
    // calls firmChosen itself.
    connect(cbFirm_, &QComboBox::activated, this, [this] { firmChosen(); });
    // Any change of date, whether typed or picked, passes through dateChosen, which keeps it from
    // lying in the future.
    connect(deDate_, &QDateEdit::dateChanged, this, [this] { dateChosen(); });
    connect(today, &QPushButton::clicked, this, &TfrmIzdOferta::btnTodayClick);

    auto* nastr = kit::makeButton(QStringLiteral("Настройки печат"), "btnNastr", this);
    auto* print = kit::makeButton(QStringLiteral("Печат"), "btnPrint", this);
    auto* cancel = kit::makeButton(QStringLiteral("Отказ"), "btnCancel", this);
    print->setDefault(true);
    connect(nastr, &QPushButton::clicked, this, &TfrmIzdOferta::btnNastrClick);
    connect(print, &QPushButton::clicked, this, &TfrmIzdOferta::btnPrintClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* issuer = new QGroupBox(QStringLiteral("Фирма - издател"), this);
    auto* issuerForm = new QFormLayout(issuer);
    issuerForm->addRow(cbFirm_);
    issuerForm->addRow(QStringLiteral("Адрес"), edIzdAdres_);
    issuerForm->addRow(QStringLiteral("Tелефон, факс"), edIzdTel_); // a Latin T, as the form always had
    auto* addressee = new QGroupBox(QStringLiteral("На вниманието на:"), this);
    auto* addresseeForm = new QFormLayout(addressee);
    addresseeForm->addRow(edName_);
    addresseeForm->addRow(QStringLiteral("Адрес"), edAdres_);
    addresseeForm->addRow(QStringLiteral("Телефон, факс"), edTel_);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(deDate_);
    dateRow->addWidget(today);
    dateRow->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(issuer);
    layout->addWidget(addressee);
    layout->addLayout(dateRow);
    layout->addWidget(new QLabel(QStringLiteral("Начален текст::"), this));
    layout->addWidget(edIntro_);
    layout->addWidget(new QLabel(QStringLiteral("Допълнение след списъка:"), this));
    layout->addWidget(meClosing_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(nastr);
    buttons->addStretch();
    buttons->addWidget(print);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(560, 560);
    kit::Help::bindF1(this, QStringLiteral("oferta"));
}

// Call this before each run of the shared dialog. It resets the title, lines, date and
// introduction, refills the firm list, and chooses again the firm that was chosen before when its
// ID is still present.
void TfrmIzdOferta::prepare(const QString& title, const QList<OfferLine>& lines) {
    title_ = title;
    lines_ = lines;
    deDate_->setDate(core::Clock::today());
    edIntro_->setText(introFor(title));
    // The previous choice is read before clear() removes it.
    const QVariant previous = cbFirm_->currentData();
    cbFirm_->clear();
    try {
        if (ctx_.db)
            for (const QSqlRecord& f :
                 ctx_.db->select(QStringLiteral("MyInfo"), {}, {QStringLiteral("Name")}))
                cbFirm_->addItem(f.value(QStringLiteral("Name")).toString(), f.value(QStringLiteral("ID")));
    } catch (const store::DbError& e) {
        kit::showDbError(this, e, kit::DbAction::Read);
    }
    const int at = cbFirm_->findData(previous);
    // For example, if the previous ID is no longer present, the first firm is chosen. With an
    // empty table the index is -1, and firmChosen then only clears the issuer fields.
    cbFirm_->setCurrentIndex(at >= 0 ? at : (cbFirm_->count() > 0 ? 0 : -1));
    firmChosen();
    cbFirm_->setFocus();
}

void TfrmIzdOferta::firmChosen() {
    // The fields are cleared first, so a missing firm or a read error leaves them empty rather
    // than showing the previous firm's data.
    edIzdAdres_->clear();
    edIzdTel_->clear();
    if (!ctx_.db || cbFirm_->currentIndex() < 0) return;
    try {
        if (const auto f =
                ctx_.db->locate(QStringLiteral("MyInfo"), {{QStringLiteral("ID"), cbFirm_->currentData()}})) {
            edIzdAdres_->setText(f->value(QStringLiteral("Adres")).toString());
            edIzdTel_->setText(f->value(QStringLiteral("Info")).toString());
        }
    } catch (const store::DbError& e) {
        kit::showDbError(this, e, kit::DbAction::Read);
    }
}

void TfrmIzdOferta::dateChosen() {
    // A future date is pulled back to today. The second dateChanged this causes finds today and
    // stops.
    if (deDate_->date() > core::Clock::today()) deDate_->setDate(core::Clock::today());
}

void TfrmIzdOferta::btnTodayClick() {
    deDate_->setDate(core::Clock::today());
}

// Print settings are read through PrintSetup::current when the report is built, so changes made
// here apply to the next print.
void TfrmIzdOferta::btnNastrClick() {
    printing::ui::TfrmNastrPrint w(this);
    kit::Dialogs::run(w);
}

OfferPrint TfrmIzdOferta::document() const {
    OfferPrint d;
    d.title = title_;
    // The issuer's name is the shown text of the combo, not a value read again from the table.
    d.issuerName = cbFirm_->currentText();
    d.issuerAddress = edIzdAdres_->text();
    d.issuerPhone = edIzdTel_->text();
    d.date = deDate_->date();
    d.addresseeName = edName_->text();
    d.addresseeAddress = edAdres_->text();
    d.addresseePhone = edTel_->text();
    d.intro = edIntro_->text();
    d.closing = meClosing_->toPlainText();
    d.lines = lines_;
    return d;
}

void TfrmIzdOferta::btnPrintClick() {
    // Only the addressee's three fields are required; the issuer fields may be empty.
    if (!addresseeComplete(edName_->text(), edAdres_->text(), edTel_->text())) {
        kit::Messages::show(this, QStringLiteral("Грешка"), kIncomplete, kit::Icon::Error);
        edName_->setFocus();
        edName_->selectAll();
        return;
    }
    // Any std::exception from building or previewing the report is reported with the kNoPrinter
    // message.
    try {
        const kit::report::Report report = buildOfferReport(document());
        kit::report::preview(report, this, title_);
    } catch (const std::exception&) {
        kit::Messages::show(this, QStringLiteral("Грешка"), kNoPrinter, kit::Icon::Error);
    }
    // The dialog is accepted after the preview attempt, whether or not the preview succeeded.
    accept();
}

// ------------------------------------------------------------------ the offer window

TfrmOferta::TfrmOferta(kit::AppContext& ctx, TfrmIzdOferta& issuer, QWidget* parent)
    : QWidget(parent), ctx_(ctx), issuer_(issuer) {
    setObjectName(QStringLiteral("TfrmOferta"));
    setWindowTitle(QStringLiteral("Данни за офертата"));

    cmbTitle_ = new QComboBox(this);
    cmbTitle_->setObjectName(QStringLiteral("cmbTitle"));
    // The title is editable with NoInsert, so a typed title is used through currentText without
    // being added to the list.
    cmbTitle_->setEditable(true);
    cmbTitle_->setInsertPolicy(QComboBox::NoInsert);
    cmbTitle_->addItems(titles());
    cmbTitle_->setCurrentIndex(0);
    btnExport_ = kit::makeButton(QStringLiteral("Експорт в Excel"), "btnExport", this);

    grid_ = new kit::Grid(this);
    grid_->setObjectName(QStringLiteral("grOferta"));
    grid_->setColumns({
        {.field = QStringLiteral("Art"), .caption = QStringLiteral("Артикул"), .width = 140},
        {.field = QStringLiteral("Marka"), .caption = QStringLiteral("Марка"), .width = 110},
        {.field = QStringLiteral("Model"), .caption = QStringLiteral("Модел"), .width = 160},
        {.field = QStringLiteral("Count"),
         .caption = QStringLiteral("Брой"),
         .type = kit::ColumnType::Int,
         .width = 60},
        {.field = QStringLiteral("Price"),
         .caption = QStringLiteral("Цена"),
         .type = kit::ColumnType::Money,
         .width = 90},
        {.field = QStringLiteral("Val"), .caption = QStringLiteral("Валута"), .width = 60},
        {.field = QStringLiteral("Sum"),
         .caption = QStringLiteral("Сума"),
         .type = kit::ColumnType::Money,
         .width = 100},
        {.field = QStringLiteral("RecNo"),
         .caption = QStringLiteral("№"),
         .type = kit::ColumnType::Int,
         .visible = false},
    });
    // RecNo is the key used to select a line again after refill, and it is kept hidden from the
    // user.
    grid_->setKeyFields({QStringLiteral("RecNo")});
    grid_->setLayoutName(QStringLiteral("Oferta"));
    connect(grid_, &kit::Grid::lineClicked, this, [this] { updateDelete(); });

    btnDelete_ = kit::makeButton(QStringLiteral("Изтриване"), "btnDelete", this);
    btnPrint_ = kit::makeButton(QStringLiteral("Печат"), "btnPrint", this);
    btnExit_ = kit::makeButton(QStringLiteral("Изход"), "btnExit", this);
    connect(btnDelete_, &QPushButton::clicked, this, &TfrmOferta::btnDeleteClick);
    connect(btnExport_, &QPushButton::clicked, this, &TfrmOferta::btnExportClick);
    connect(btnPrint_, &QPushButton::clicked, this, &TfrmOferta::btnPrintClick);
    connect(btnExit_, &QPushButton::clicked, this, &TfrmOferta::btnExitClick);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading(QStringLiteral("Изготвяне на оферта / заявка"), this));
    auto* top = new QHBoxLayout;
    top->addWidget(cmbTitle_, 1);
    top->addWidget(btnExport_);
    layout->addLayout(top);
    layout->addWidget(grid_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnDelete_);
    buttons->addWidget(btnPrint_);
    buttons->addWidget(btnExit_);
    buttons->addStretch();
    buttons->addWidget(new QLabel(QStringLiteral("  F1 - помощ  "), this));
    layout->addLayout(buttons);
    btnDelete_->setEnabled(false);
}

// Does nothing without a valid path or database, or when the model is gone. A line is appended
// only when the dialog kept it.
void TfrmOferta::addLine(int modelId) {
    if (!ctx_.checkPath() || !ctx_.db) return;
    std::optional<OfferLine> line;
    try {
        line = newLine(*ctx_.db, modelId);
    } catch (const store::DbError& e) {
        kit::showDbError(this, e, kit::DbAction::Read);
        return;
    }
    if (!line) return;
    // The dialog is parented to the top-level window, so it stays modal over that window.
    TfrmAddData w(ctx_, modelId, *line, window());
    kit::Dialogs::run(w);
    if (!w.kept()) return;
    OfferLine kept = *w.kept();
    // nextRecNo_ only grows, so a number is not given out again after its line is deleted or the
    // list is cleared.
    kept.recNo = nextRecNo_++;
    lines_.append(kept);
    refill(kept.recNo);
}

// Each row's values must follow the grid's column order: Art, Marka, Model, Count, Price, Val,
// Sum, RecNo. Changing one order means changing the other.
void TfrmOferta::refill(int selectRecNo) {
    QList<QVariantList> rows;
    for (const OfferLine& l : lines_)
        rows.append({l.art, l.marka, l.model, l.count, l.price, l.val, l.sum, l.recNo});
    grid_->setRows(std::move(rows));
    // A selectRecNo of 0 or less leaves the selection to setRows.
    if (selectRecNo > 0) grid_->selectByKey({selectRecNo});
    updateDelete();
}

void TfrmOferta::updateDelete() {
    // The button depends only on whether lines exist. When no row is current, btnDeleteClick
    // removes nothing and just refreshes.
    btnDelete_->setEnabled(!lines_.isEmpty());
}

void TfrmOferta::btnDeleteClick() {
    const int row = grid_->currentRow();
    if (row >= 0) {
        // Lines are removed by RecNo rather than by row index, so the grid's row order does not
        // need to match lines_.
        const int recNo = grid_->value(row, QStringLiteral("RecNo")).toInt();
        lines_.removeIf([recNo](const OfferLine& l) { return l.recNo == recNo; });
    }
    // After removal the first remaining row becomes current, so a repeated delete keeps working
    // down the list.
    refill(0);
    if (grid_->rowCount() > 0) grid_->selectFirstRow();
    grid_->setFocus();
}

void TfrmOferta::btnExportClick() {
    // With no lines, nothing is exported.
    if (lines_.isEmpty()) return;
    grid_->exportXlsxWithDialog(QStringLiteral("Oferta.xlsx"));
}

void TfrmOferta::btnPrintClick() {
    if (lines_.isEmpty()) return;
    // The issuer dialog receives a copy of the lines, so later edits to this list do not affect a
    // print already prepared.
    issuer_.prepare(cmbTitle_->currentText(), lines_);
    kit::Dialogs::run(issuer_);
}

void TfrmOferta::btnExitClick() {
    // Clears the list and the grid, then tells the owner through left(). nextRecNo_ keeps counting
    // from where it was.
    lines_.clear();
    grid_->clearRows();
    Q_EMIT left();
}

} // namespace offers
