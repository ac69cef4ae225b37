/*
 * Three windows for entering a supplier's invoice. TIzborDostForm lists the active suppliers for
 * picking one. TOpisInpF edits one invoice line and recomputes its amounts when a typed box loses
 * focus. TInpFact holds the invoice itself and switches between two modes. In the first, the
 * header is edited and the lines are locked. In the second, the header is stored and the lines are
 * edited. A header must pass headerRefusal and the duplicate check before the lines open. The
 * lines live in lines_ and the grid is rebuilt from it after every change. "Запис и изход" writes
 * header and lines through saveInvoice, and the window closes only through its two exits, which
 * set leaving_.
 */
#include "receipt/ui/inpfactwindows.h"

#include "core/clock.h"
#include "core/formats.h"
#include "kit/dberror.h"
#include "kit/dialogs.h"
#include "kit/grid/grid.h"
#include "kit/help.h"
#include "kit/messages.h"
#include "masterdata/ui/partnerswindows.h"
#include "receipt/delivery.h"
#include "store/database.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSqlRecord>
#include <QVBoxLayout>

namespace receipt {

namespace {

// Money boxes always show two decimals, so a longer stored value appears rounded.
QString moneyText(double v) {
    return core::fmt::number(v, 2);
}

// A width of 0 or less leaves the length unlimited.
QLineEdit* box(const char* name, int width, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    if (width > 0) e->setMaxLength(width);
    return e;
}

// Editable boxes accept up to 10 integer digits and an optional dot or comma with up to 4
// decimals. For example, "12,5" is accepted and "1.23456" is not. Read-only boxes show computed
// values and get no validator.
QLineEdit* numberBox(const char* name, QWidget* parent, bool readOnly = false) {
    auto* e = box(name, 0, parent);
    e->setAlignment(Qt::AlignRight);
    e->setReadOnly(readOnly);
    if (!readOnly)
        e->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9]{0,10}([.,][0-9]{0,4})?")), e));
    return e;
}

} // namespace

// ------------------------------------------------------------------ supplier chooser

TIzborDostForm::TIzborDostForm(kit::AppContext& ctx, QWidget* parent) : ListWindow(ctx, parent) {
    // Only suppliers with Active true are listed, in order of ID, without the record buttons.
    setUp({.name = QStringLiteral("TIzborDostForm"),
           .title = QStringLiteral("Избор на доставчик"),
           .helpTopic = QStringLiteral("inpfact_data"),
           .columns = {{.field = QStringLiteral("ID"),
                        .caption = QStringLiteral("ID"),
                        .type = kit::ColumnType::Int},
                       {.field = QStringLiteral("Name"), .caption = QStringLiteral("Име")},
                       {.field = QStringLiteral("BULSTAT"), .caption = QStringLiteral("Булстат")},
                       {.field = QStringLiteral("DNUM"), .caption = QStringLiteral("Данъчен №")}},
           .query =
               [](store::Database& db) {
                   return db.valueRows(
                       QStringLiteral("select {ID}, {Name}, {BULSTAT}, {DNUM} from {Delivers} "
                                      "where {Active} = ? order by {ID}"),
                       {true});
               },
           .tables = {QStringLiteral("Delivers")},
           .recordButtons = false});
    resize(620, 420);
    // Both "Да" and activating a row accept only when the current ID is positive, so an empty list
    // or no current row keeps the window open.
    QPushButton* yes = addButton(QStringLiteral("Да"), "btnYes", [this] {
        if (currentId() > 0) accept();
    });
    yes->setDefault(true);
    addButton(QStringLiteral("Въвеждане/редакция доставчици"), "btnRegister", [this] { btnRegisterClick(); });
    connect(grid(), &kit::Grid::rowActivated, this, [this] {
        if (currentId() > 0) accept();
    });
    reload();
}

// Reloads after the register closes so suppliers added or changed there appear in the list.
void TIzborDostForm::btnRegisterClick() {
    masterdata::PartnerListWindow::openSuppliers(ctx_, this);
    reload();
}

// ------------------------------------------------------------------ line dialog

std::optional<InvoiceLine> TOpisInpF::edit(kit::AppContext& ctx, const InvoiceLine& line, QWidget* parent) {
    // Works on a copy; the caller's line changes only if it stores the returned value.
    TOpisInpF w(ctx, line, parent);
    if (!kit::Dialogs::accepted(w)) return std::nullopt;
    return w.line();
}

TOpisInpF::TOpisInpF(kit::AppContext& ctx, const InvoiceLine& line, QWidget* parent)
    : QDialog(parent), ctx_(ctx), line_(line) {
    setObjectName(QStringLiteral("TOpisInpF"));
    setWindowTitle(QStringLiteral("Опис на стоката"));
    cbArt_ = new QComboBox(this);
    cbArt_->setObjectName(QStringLiteral("cbArt"));
    cbArt_->setMaxVisibleItems(12);
    // A read failure is shown and the combo stays empty or partly filled; the window still opens.
    try {
        for (const QSqlRecord& r : ctx_.db->select(QStringLiteral("Art"), {}, {QStringLiteral("Artikul")}))
            cbArt_->addItem(r.value(QStringLiteral("Artikul")).toString(), r.value(QStringLiteral("IDart")));
    } catch (const store::DbError& e) {
        kit::showDbError(this, e, kit::DbAction::Read);
    }
    // findData gives -1 when the article is not listed, for example 0 on a new line, which leaves
    // no selection. readBoxes then stores artId 0 and an empty article.
    cbArt_->setCurrentIndex(cbArt_->findData(line_.artId));
    edStoka_ = box("edStoka", 60, this);
    edCena_ = numberBox("edCena", this);
    edCount_ = box("edCount", 9, this);
    edCount_->setAlignment(Qt::AlignRight);
    // Count takes an optional minus and up to 8 digits, which fits the box's 9 characters.
    edCount_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]{0,8}")), edCount_));
    edNoDds_ = numberBox("edNoDDS", this);
    edSum_ = numberBox("edSumPrice", this, true);
    edDds_ = numberBox("edDDS", this, true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Артикул"), cbArt_);
    form->addRow(QStringLiteral("Описание на стоката"), edStoka_);
    form->addRow(QStringLiteral("Ед.цена с ДДС"), edCena_);
    form->addRow(QStringLiteral("Брой"), edCount_);
    form->addRow(QStringLiteral("Ед.цена без ДДС"), edNoDds_);
    form->addRow(QStringLiteral("Всичко"), edSum_);
    form->addRow(QStringLiteral("ДДС общо"), edDds_);
    auto* save = kit::makeButton(QStringLiteral("Запис"), "btnSave", this);
    auto* cancel = kit::makeButton(QStringLiteral("Отказ"), "btnCancel", this);
    connect(save, &QPushButton::clicked, this, &TOpisInpF::btnSaveClick);
    connect(cancel, &QPushButton::clicked, this, &TOpisInpF::btnCancelClick);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    edStoka_->setText(line_.stoka);
    showValues();
    // Only the three editable number boxes trigger recalculation when they lose focus.
    for (QLineEdit* e : {edCena_, edCount_, edNoDds_})
        e->installEventFilter(this);
    kit::Help::bindF1(this, QStringLiteral("inpfact_stocks"));
    cbArt_->setFocus();
}

void TOpisInpF::showValues() {
    edCena_->setText(moneyText(line_.cena));
    edCount_->setText(QString::number(line_.count));
    edNoDds_->setText(moneyText(line_.noDds));
    edSum_->setText(moneyText(line_.sumPrice));
    edDds_->setText(moneyText(line_.dds));
    // Clearing the modified flags means readBoxes later takes only what was typed since the last
    // display.
    for (QLineEdit* e : {edCena_, edCount_, edNoDds_})
        e->setModified(false);
}

// The typed values; a price box that was only passed through keeps its exact value (the box
// shows it rounded to the cent).
void TOpisInpF::readBoxes() {
    // With no article selected, the line gets ID 0 and an empty article name.
    line_.artId = cbArt_->currentIndex() >= 0 ? cbArt_->currentData().toInt() : 0;
    line_.artikul = cbArt_->currentIndex() >= 0 ? cbArt_->currentText() : QString();
    line_.stoka = edStoka_->text();
    // Text that does not parse becomes 0. A count of just "-" also becomes 0 through toInt.
    if (edCena_->isModified()) line_.cena = core::fmt::parseNumber(edCena_->text()).value_or(0);
    if (edNoDds_->isModified()) line_.noDds = core::fmt::parseNumber(edNoDds_->text()).value_or(0);
    if (edCount_->isModified()) line_.count = edCount_->text().toInt();
}

// Each focus-out handler reads the typed values, lets the matching delivery.h function recompute
// the line from the box just left, and redisplays everything, which clears the modified flags
// again.
void TOpisInpF::priceWithTaxLeft() {
    readBoxes();
    taxFromPriceWithTax(line_);
    showValues();
}

void TOpisInpF::priceWithoutTaxLeft() {
    readBoxes();
    taxFromPriceWithoutTax(line_);
    showValues();
}

void TOpisInpF::countLeft() {
    readBoxes();
    recountLine(line_);
    showValues();
}

bool TOpisInpF::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::FocusOut) {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        // A box that was only passed through triggers nothing, so its exact unrounded value
        // survives.
        if (edit && edit->isModified()) {
            if (edit == edCena_)
                priceWithTaxLeft();
            else if (edit == edNoDds_)
                priceWithoutTaxLeft();
            else if (edit == edCount_)
                countLeft();
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TOpisInpF::btnSaveClick() {
    readBoxes();
    // Values typed but not yet recalculated by a focus-out are recounted here; readBoxes does not
    // clear the flags, so they still show what was typed.
    if (edCena_->isModified() || edNoDds_->isModified() || edCount_->isModified()) recountLine(line_);
    InvoiceLine l = line_;
    // completeLine gets a copy, but line_ takes it in both outcomes. Whatever completeLine changed
    // is therefore shown even when the line is refused.
    if (!completeLine(l)) {
        line_ = l;
        showValues();
        kit::Messages::show(this, QStringLiteral("Грешка"), facttext::kBadLine, kit::Icon::Warning);
        cbArt_->setFocus();
        return;
    }
    line_ = l;
    accept();
}

void TOpisInpF::btnCancelClick() {
    // The result of checkPath is not used here; the line is dropped either way.
    ctx_.checkPath();
    reject();
}

// ------------------------------------------------------------------ the invoice

void TInpFact::run(kit::AppContext& ctx, const InvoicePreset& preset, QWidget* parent) {
    // The window stores its own result, so the outcome of the run is not passed back.
    TInpFact w(ctx, preset, parent);
    kit::Dialogs::run(w);
}

TInpFact::TInpFact(kit::AppContext& ctx, const InvoicePreset& preset, QWidget* parent)
    : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("TInpFact"));
    setWindowTitle(QStringLiteral("Въвеждане на доставни фактури"));
    resize(860, 640);

    lbShop_ = new QLabel(this);
    lbShop_->setObjectName(QStringLiteral("lbShop"));
    QFont bold = lbShop_->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    lbShop_->setFont(bold);

    // The header.
    auto* pHead = new QGroupBox(QStringLiteral("Фактура"), this);
    pHead->setObjectName(QStringLiteral("pHead"));
    edFactNo_ = box("edFactNo", kFactNoWidth, pHead);
    deDate_ = new QDateEdit(pHead);
    deDate_->setObjectName(QStringLiteral("edDate"));
    deDate_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    deDate_->setCalendarPopup(true);
    edContragent_ = box("edContragent", 60, pHead);
    edAdres_ = box("edAdres", 60, pHead);
    edMol_ = box("edMOL", 50, pHead);
    edBulstat_ = box("edBulstat", 13, pHead);
    edDanNo_ = box("edDanNo", 10, pHead);
    cbFirm_ = new QComboBox(pHead);
    cbFirm_->setObjectName(QStringLiteral("cbFirm"));
    cbPaym_ = new QComboBox(pHead);
    cbPaym_->setObjectName(QStringLiteral("cbPaym"));
    cbPaym_->addItems({facttext::kCash, facttext::kBank});
    chkType_ = new QCheckBox(QStringLiteral("Данъчна фактура"), pHead);
    chkType_->setObjectName(QStringLiteral("chkType"));
    btnChoose_ = kit::makeButton(QStringLiteral("Избор на доставчик от списъка"), "btnChoose", pHead);
    btnSaveHead_ = kit::makeButton(QStringLiteral("Запис"), "btnSaveHead", pHead);
    btnEditHead_ = kit::makeButton(QStringLiteral("Редакция"), "btnEditHead", pHead);
    btnCancelHead_ = kit::makeButton(QStringLiteral("Отказ"), "btnCancelHead", pHead);
    connect(btnChoose_, &QPushButton::clicked, this, &TInpFact::btnChooseSupplierClick);
    connect(btnSaveHead_, &QPushButton::clicked, this, &TInpFact::btnSaveHeaderClick);
    connect(btnEditHead_, &QPushButton::clicked, this, &TInpFact::btnEditHeaderClick);
    connect(btnCancelHead_, &QPushButton::clicked, this, &TInpFact::btnCancelHeaderClick);
    // header_.firmId follows every change of the firm combo, including the fills in the
    // constructor.
    connect(cbFirm_, &QComboBox::currentIndexChanged, this,
            [this] { header_.firmId = cbFirm_->currentData().toInt(); });
    // Enter in the number box pads the number and then tries to store the header straight away.
    connect(edFactNo_, &QLineEdit::returnPressed, this, [this] {
        numberLeft();
        btnSaveHeaderClick();
    });
    edFactNo_->installEventFilter(this);

    auto* head = new QGridLayout(pHead);
    head->addWidget(new QLabel(QStringLiteral("Фактура №"), pHead), 0, 0);
    head->addWidget(edFactNo_, 0, 1);
    head->addWidget(new QLabel(QStringLiteral("Дата"), pHead), 0, 2);
    head->addWidget(deDate_, 0, 3);
    head->addWidget(chkType_, 0, 4);
    head->addWidget(new QLabel(QStringLiteral("Доставчик"), pHead), 1, 0);
    head->addWidget(edContragent_, 1, 1, 1, 3);
    head->addWidget(btnChoose_, 1, 4);
    head->addWidget(new QLabel(QStringLiteral("Адрес"), pHead), 2, 0);
    head->addWidget(edAdres_, 2, 1, 1, 3);
    head->addWidget(new QLabel(QStringLiteral("МОЛ"), pHead), 3, 0);
    head->addWidget(edMol_, 3, 1, 1, 3);
    head->addWidget(new QLabel(QStringLiteral("Булстат"), pHead), 4, 0);
    head->addWidget(edBulstat_, 4, 1);
    head->addWidget(new QLabel(QStringLiteral("Данъчен №"), pHead), 4, 2);
    head->addWidget(edDanNo_, 4, 3);
    head->addWidget(new QLabel(QStringLiteral("За фирма"), pHead), 5, 0);
    head->addWidget(cbFirm_, 5, 1);
    head->addWidget(new QLabel(QStringLiteral("Плащане"), pHead), 5, 2);
    head->addWidget(cbPaym_, 5, 3);
    auto* headButtons = new QHBoxLayout;
    headButtons->addStretch();
    for (QPushButton* b : {btnSaveHead_, btnEditHead_, btnCancelHead_})
        headButtons->addWidget(b);
    head->addLayout(headButtons, 6, 0, 1, 5);

    // The lines.
    pLines_ = new QGroupBox(QStringLiteral("Опис на фактурата"), this);
    pLines_->setObjectName(QStringLiteral("pLines"));
    grid_ = new kit::Grid(pLines_);
    grid_->setObjectName(QStringLiteral("grOpis"));
    grid_->setColumns(
        {{.field = QStringLiteral("Artikul"), .caption = QStringLiteral("Артикул")},
         {.field = QStringLiteral("Stoka"), .caption = QStringLiteral("Описание на стоката/услугата")},
         {.field = QStringLiteral("Count"), .caption = QStringLiteral("Брой"), .type = kit::ColumnType::Int},
         {.field = QStringLiteral("NoDDS"),
          .caption = QStringLiteral("Ед. цена"),
          .type = kit::ColumnType::Money},
         {.field = QStringLiteral("SumNoDDS"),
          .caption = QStringLiteral("Общо"),
          .type = kit::ColumnType::Money},
         {.field = QStringLiteral("Line"),
          .caption = QStringLiteral("№"),
          .type = kit::ColumnType::Int,
          .visible = false}});
    grid_->setKeyFields({QStringLiteral("Line")});
    grid_->setFooterSummaries(
        {{.field = QStringLiteral("SumNoDDS"), .format = QStringLiteral("# ##0.00 лв,")}});
    grid_->setFooterVisible(true);
    btnNewLine_ = kit::makeButton(QStringLiteral("Въвеждане"), "btnNewLine", pLines_);
    btnEditLine_ = kit::makeButton(QStringLiteral("Редакция"), "btnEditLine", pLines_);
    btnDelLine_ = kit::makeButton(QStringLiteral("Изтриване"), "btnDelLine", pLines_);
    btnPrint_ = kit::makeButton(QStringLiteral("Печат на описа"), "btnPrint", pLines_);
    connect(btnNewLine_, &QPushButton::clicked, this, &TInpFact::btnNewLineClick);
    connect(btnEditLine_, &QPushButton::clicked, this, &TInpFact::btnEditLineClick);
    connect(btnDelLine_, &QPushButton::clicked, this, &TInpFact::btnDeleteLineClick);
    connect(btnPrint_, &QPushButton::clicked, this, &TInpFact::btnPrintClick);
    connect(grid_, &kit::Grid::currentRowChanged, this, [this](int row) {
        // Edit and delete need both a current row and at least one line.
        btnEditLine_->setEnabled(row >= 0 && !lines_.isEmpty());
        btnDelLine_->setEnabled(row >= 0 && !lines_.isEmpty());
    });
    connect(grid_, &kit::Grid::rowActivated, this, &TInpFact::btnEditLineClick);
    lbTotal_ = new QLabel(pLines_);
    lbTotal_->setObjectName(QStringLiteral("lbTotal"));
    lbTotal_->setFont(bold);
    auto* lines = new QVBoxLayout(pLines_);
    lines->addWidget(grid_, 1);
    auto* lineButtons = new QHBoxLayout;
    for (QPushButton* b : {btnNewLine_, btnEditLine_, btnDelLine_, btnPrint_})
        lineButtons->addWidget(b);
    lineButtons->addStretch();
    lineButtons->addWidget(new QLabel(QStringLiteral("Всичко (с ДДС) :"), pLines_));
    lineButtons->addWidget(lbTotal_);
    lines->addLayout(lineButtons);

    btnSaveExit_ = kit::makeButton(QStringLiteral("Запис и изход"), "btnSaveExit", this);
    btnExit_ = kit::makeButton(QStringLiteral("Изход без запис"), "btnExit", this);
    connect(btnSaveExit_, &QPushButton::clicked, this, &TInpFact::btnSaveExitClick);
    connect(btnExit_, &QPushButton::clicked, this, &TInpFact::btnExitClick);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnSaveExit_);
    bottom->addWidget(btnExit_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbShop_);
    layout->addWidget(pHead);
    layout->addWidget(pLines_, 1);
    layout->addLayout(bottom);
    // The help topic follows the mode: the lines panel is enabled only while the header is stored
    // and not being edited.
    kit::Help::bindF1(this, [this] {
        return pLines_->isEnabled() ? QStringLiteral("inpfact_stocks") : QStringLiteral("inpfact_data");
    });

    // The new header: the first own firm, the preset shop and date, the supplier's data when
    // a delivery hands it over, and its lines.
    header_.shopId = preset.shopId;
    // A preset without a valid date falls back to today.
    header_.date = preset.date.isValid() ? preset.date : core::Clock::today();
    header_.paym = facttext::kCash;
    lines_ = preset.lines;
    try {
        lbShop_->setText(QStringLiteral("За ") + shopName(*ctx_.db, header_.shopId));
        for (const OwnFirm& f : ownFirms(*ctx_.db))
            cbFirm_->addItem(f.name, f.id);
        // A supplier is filled in only when the preset names one with a positive ID.
        if (preset.supplierId > 0) fillSupplier(*ctx_.db, header_, preset.supplierId);
    } catch (const store::DbError& e) {
        kit::showDbError(this, e, kit::DbAction::Read);
    }
    // The first own firm is preselected. With none, currentData is invalid and firmId becomes 0.
    if (cbFirm_->count() > 0) cbFirm_->setCurrentIndex(0);
    header_.firmId = cbFirm_->currentData().toInt();
    // stored_ is what "Отказ" returns to; before the first store it is this preset header.
    stored_ = header_;
    showHeader();
    refill(-1);
    // Every new invoice starts in header editing with the lines locked.
    setHeaderEditing(true);
    edFactNo_->setFocus();
    edFactNo_->selectAll();
}

QLineEdit* TInpFact::supplierBox(const char* name) const {
    // Finds a header box by its object name, for example "edBulstat"; it returns null for an
    // unknown name.
    return findChild<QLineEdit*>(QString::fromLatin1(name));
}

double TInpFact::total() const {
    // The total shown beside "Всичко (с ДДС)" is the stojost field of invoiceTotals over all
    // lines.
    return invoiceTotals(lines_).stojost;
}

QString TInpFact::totalText() const {
    return core::fmt::money(total());
}

QString TInpFact::firmName() const {
    return cbFirm_->currentText();
}

QStringList TInpFact::printHeader() const {
    return {QStringLiteral("Опис на фактура №") + padFactNo(header_.factNo),
            QStringLiteral("За фирма: ") + firmName() + QStringLiteral("От доставчик: ") +
                header_.contragent};
}

void TInpFact::showHeader() {
    edFactNo_->setText(header_.factNo);
    deDate_->setDate(header_.date);
    edContragent_->setText(header_.contragent);
    edAdres_->setText(header_.adres);
    edMol_->setText(header_.mol);
    edBulstat_->setText(header_.bulstat);
    edDanNo_->setText(header_.danNo);
    chkType_->setChecked(header_.type);
    cbPaym_->setCurrentText(header_.paym);
    const int firm = cbFirm_->findData(header_.firmId);
    // A firm ID not in the combo leaves the combo's current firm as it is.
    if (firm >= 0) cbFirm_->setCurrentIndex(firm);
}

void TInpFact::readHeader() {
    // The number is padded and the other texts are trimmed, so stored values can differ from what
    // was typed until showHeader redisplays them.
    header_.factNo = padFactNo(edFactNo_->text().trimmed());
    header_.date = deDate_->date();
    header_.contragent = edContragent_->text().trimmed();
    header_.adres = edAdres_->text().trimmed();
    header_.mol = edMol_->text().trimmed();
    header_.bulstat = edBulstat_->text().trimmed();
    header_.danNo = edDanNo_->text().trimmed();
    header_.type = chkType_->isChecked();
    header_.paym = cbPaym_->currentText();
    header_.firmId = cbFirm_->currentData().toInt();
}

void TInpFact::setHeaderEditing(bool editing) {
    editingHeader_ = editing;
    // Boxes being edited are white; a stored header takes the colour of the menu.
    const QString look =
        editing ? QStringLiteral("background: white;") : QStringLiteral("background: palette(button);");
    for (QWidget* w : std::initializer_list<QWidget*>{edFactNo_, deDate_, edContragent_, edAdres_, edMol_,
                                                      edBulstat_, edDanNo_, cbFirm_, cbPaym_}) {
        w->setEnabled(editing);
        w->setStyleSheet(look);
    }
    chkType_->setEnabled(editing);
    btnChoose_->setEnabled(editing);
    btnSaveHead_->setEnabled(editing);
    btnCancelHead_->setEnabled(editing);
    btnEditHead_->setEnabled(!editing);
    // The header and the lines are never editable at the same time. Save-and-exit also needs a
    // header stored at least once.
    pLines_->setEnabled(!editing);
    btnSaveExit_->setEnabled(!editing && headerStored_);
}

void TInpFact::numberLeft() {
    edFactNo_->setText(padFactNo(edFactNo_->text().trimmed()));
}

bool TInpFact::eventFilter(QObject* watched, QEvent* e) {
    // Padding runs only while the box is enabled, so a stored header's number is not rewritten.
    if (watched == edFactNo_ && e->type() == QEvent::FocusOut && edFactNo_->isEnabled()) numberLeft();
    return QDialog::eventFilter(watched, e);
}

void TInpFact::takeSupplier(int supplierId) {
    if (supplierId <= 0) return;
    // The header is read first so texts typed in other boxes survive the showHeader that follows.
    // On a read failure header_ holds those texts, but the boxes are left as they were.
    readHeader();
    try {
        fillSupplier(*ctx_.db, header_, supplierId);
    } catch (const store::DbError& e) {
        kit::showDbError(this, e, kit::DbAction::Read);
        return;
    }
    showHeader();
}

void TInpFact::btnChooseSupplierClick() {
    TIzborDostForm w(ctx_, this);
    // A cancelled chooser passes 0, which takeSupplier ignores.
    takeSupplier(kit::Dialogs::accepted(w) ? w.currentId() : 0);
}

void TInpFact::reopenNumber() {
    setHeaderEditing(true);
    edFactNo_->setFocus();
    edFactNo_->selectAll();
}

void TInpFact::btnSaveHeaderClick() {
    if (!editingHeader_) return;
    readHeader();
    // The normalised values are shown before checking, so a refusal points at the padded, trimmed
    // text.
    showHeader();
    if (const auto refusal = headerRefusal(header_)) {
        kit::Messages::show(this, refusal->title, refusal->text, kit::Icon::Warning);
        // Only a refused number puts the focus back into the number box; other refusals leave the
        // focus where it was.
        if (refusal->text == facttext::kBadNumber) reopenNumber();
        return;
    }
    bool duplicate = false;
    try {
        // A header counts as a duplicate when the same number already exists for the same Bulstat.
        duplicate = invoiceExists(*ctx_.db, header_.factNo, header_.bulstat);
    } catch (const store::DbError& e) {
        kit::showDbError(this, e, kit::DbAction::Read);
        return;
    }
    if (duplicate) {
        kit::Messages::show(this, QStringLiteral("Информация"), facttext::kDuplicate, kit::Icon::Warning);
        reopenNumber();
        return;
    }
    // The checked header becomes the new baseline for "Отказ", and headerStored_ unlocks
    // save-and-exit.
    stored_ = header_;
    headerStored_ = true;
    setHeaderEditing(false);
    // Nothing is selected after storing, so edit and delete stay disabled until a row is picked.
    refill(-1);
    btnNewLine_->setFocus();
}

void TInpFact::btnEditHeaderClick() {
    if (editingHeader_) return;
    reopenNumber();
}

void TInpFact::btnCancelHeaderClick() {
    if (!editingHeader_) return;
    header_ = stored_;
    showHeader();
    // Before any header is stored there is nothing to go back to, so the window stays in header
    // editing.
    if (headerStored_) setHeaderEditing(false);
}

void TInpFact::refill(int select) {
    QList<QVariantList> rows;
    for (int i = 0; i < lines_.size(); ++i) {
        const InvoiceLine& l = lines_.at(i);
        rows << QVariantList{l.artikul, l.stoka, l.count, l.noDds, l.sumNoDds(), i};
    }
    grid_->setRows(rows);
    if (select >= 0) grid_->selectByKey({select});
    const bool picked = select >= 0 && !lines_.isEmpty();
    btnEditLine_->setEnabled(picked);
    btnDelLine_->setEnabled(picked);
    btnPrint_->setEnabled(!lines_.isEmpty());
    // The selection is restored by key, so the line just added or edited stays current.
    lbTotal_->setText(totalText());
}

void TInpFact::btnNewLineClick() {
    if (editingHeader_) return;
    InvoiceLine fresh;
    fresh.count = 1;
    if (const auto line = TOpisInpF::edit(ctx_, fresh, this)) {
        lines_ << *line;
        // A new line is appended, and the last index selects it.
        refill(int(lines_.size()) - 1);
    }
}

void TInpFact::btnEditLineClick() {
    // No current row gives a null value, which is read as -1.
    const int row = grid_->currentValue(QStringLiteral("Line")).isNull()
                        ? -1
                        : grid_->currentValue(QStringLiteral("Line")).toInt();
    // The index is checked against lines_ so a stale grid key cannot reach past the list.
    if (editingHeader_ || row < 0 || row >= lines_.size()) return;
    if (const auto line = TOpisInpF::edit(ctx_, lines_.at(row), this)) {
        lines_[row] = *line;
        refill(row);
    }
}

void TInpFact::btnDeleteLineClick() {
    const QVariant v = grid_->currentValue(QStringLiteral("Line"));
    const int row = v.isNull() ? -1 : v.toInt();
    if (editingHeader_ || row < 0 || row >= lines_.size()) return;
    if (!kit::Messages::ask(this, QStringLiteral("Внимание"), facttext::kAskDeleteLine, kit::Button::Yes))
        return;
    lines_.removeAt(row);
    refill(-1);
}

void TInpFact::btnPrintClick() {
    if (lines_.isEmpty()) return;
    kit::GridPrintOptions p;
    p.headerLines = printHeader();
    p.footerRight = QStringLiteral("Стр. [Page #] от [Total Pages]");
    grid_->printPreview(p);
}

void TInpFact::btnSaveExitClick() {
    if (editingHeader_ || !headerStored_) return;
    // An invoice without lines is not saved: after the question, the window just closes.
    if (lines_.isEmpty()) {
        if (!kit::Messages::ask(this, QStringLiteral("Изход"), facttext::kAskLeaveEmpty, kit::Button::Yes))
            return;
        leaving_ = true;
        QDialog::reject();
        return;
    }
    if (!kit::Messages::ask(this, QStringLiteral("Приключване"), facttext::kAskFinish, kit::Button::Yes))
        return;
    // Without the bases directory, the window closes without saving.
    if (!ctx_.checkPath()) {
        leaving_ = true;
        QDialog::reject();
        return;
    }
    // Checked again here because the stored number could still be the padded empty value.
    if (padFactNo(header_.factNo) == kEmptyFactNo) {
        kit::Messages::show(this, QStringLiteral("Внимание"), facttext::kBadNumber, kit::Icon::Warning);
        reopenNumber();
        return;
    }
    try {
        // On success the record number returned by saveInvoice goes into the header. A database
        // error keeps the window open with everything typed.
        header_.recNo = saveInvoice(*ctx_.db, header_, lines_);
    } catch (const store::DbError& e) {
        kit::showDbError(this, e);
        return;
    } catch (const store::Refusal& r) {
        // A number stored meanwhile, or a header that is no longer complete.
        kit::Messages::show(this, QStringLiteral("Информация"), r.text(), kit::Icon::Warning);
        reopenNumber();
        return;
    }
    leaving_ = true;
    accept();
}

void TInpFact::btnExitClick() {
    // Without the bases directory the application is closing: the window goes with it.
    const bool pathOk = ctx_.checkPath();
    // The question is asked only when lines were typed and the path is present. Without the path,
    // the window closes unasked.
    if (pathOk && !lines_.isEmpty() &&
        !kit::Messages::ask(this, QStringLiteral("Изход"), facttext::kAskLeaveTyped, kit::Button::Yes))
        return;
    leaving_ = true;
    // QDialog::reject is called directly, because this class's reject() calls btnExitClick and
    // would loop.
    QDialog::reject();
}

// Escape leaves the way "Изход без запис" does.
void TInpFact::reject() {
    btnExitClick();
}

void TInpFact::closeEvent(QCloseEvent* e) {
    // Escape is handled by reject(), and accept and reject only hide the window. This event is the
    // title-bar close, refused until one of the exits has set leaving_.
    if (leaving_) {
        QDialog::closeEvent(e);
        return;
    }
    // The window closes only through its two exits.
    e->ignore();
}

} // namespace receipt
