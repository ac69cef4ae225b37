/*
 * Builds the master-data dialogs for firms (suppliers, dealers, own firms), end clients, a picker
 * that chooses a dealer or client, and leasing companies. Each list window reads its rows from the
 * store through ctx.db and keeps each record's id in the Qt::UserRole data of its first column. It
 * opens a record window through runDialog; when that window is accepted, the list reloads and
 * selects its savedId. Store failures are caught as store::DbError and shown with showDbError. The
 * leasing window edits rows in place and stores one edited row at a time, tracked by editRow_ with
 * loading_ as a guard.
 */
#include "masterdata/ui/partners_windows.h"

#include "masterdata/ui/widgets.h"

#include "kit/appcontext.h"
#include "kit/help.h"
#include "kit/messages.h"
#include "masterdata/ui/partners_common.h"
#include "store/database.h"
#include "store/locks.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace masterdata {

using kit::Button;
using kit::Icon;
using kit::Messages;

namespace {

const QString kAskDelete = QStringLiteral("Желаете ли да изтриете избрания запис?");
const QString kAskDeactivate = QStringLiteral(
    "Преди да деактивирате избрания контрагент, е желателно да бъдете напълно сигурни,\rче нямате финасови или "
    "стокови задължения един към друг!\rТова можете да проверите в справките за задължения на клиенти / "
    "задължения към доставчици\r\rЖелаете ли да продължите?");

using ui::makeButton;

// The object name lets findChild find the box, and maxLength caps how much can be typed into it.
QLineEdit* makeEdit(const char* name, int maxLength, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    return e;
}

// A question whose default answer is No.
bool askNoDefault(QWidget* parent, const QString& title, const QString& text) {
    // Only an explicit Yes returns true. Any other button the box returns counts as No.
    return Messages::choose(parent, title, text, Icon::Question, {Button::No, Button::Yes}) == Button::Yes;
}

// Without Qt::ItemIsEditable the cell can be selected but not edited in place.
QTableWidgetItem* readOnlyItem(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

// Without Qt::ItemIsUserCheckable the box shows the flag, but the user cannot toggle it in the
// grid.
QTableWidgetItem* flagItem(bool on) {
    auto* item = new QTableWidgetItem();
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    return item;
}

// A table whose open cell editor can be made to hand its text over.
class EditGrid : public QTableWidget {
public:
    using QTableWidget::QTableWidget;
    // Does nothing unless the view is in EditingState. Each visible direct child of the viewport
    // is taken as an open editor: commitData writes its text into the item, then closeEditor with
    // NoHint closes it without moving to another cell.
    void commitOpenEditor() {
        if (state() != QAbstractItemView::EditingState) return;
        for (QWidget* editor : viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!editor->isVisible()) continue;
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
};

void setYesNoCaption(QCheckBox* box) {
    // Called on every toggle and once after loading, so the caption always matches the state.
    box->setText(box->isChecked() ? QStringLiteral("Да") : QStringLiteral("Не"));
}

} // namespace

// ================================================================== partner list

QString PartnerListWindow::captionFor(FirmKind kind) {
    // Every FirmKind has a case here. The empty return after the switch is reached only for a
    // value outside the enum.
    switch (kind) {
    case FirmKind::Suppliers: return QStringLiteral("Въвеждане/редакция на доставчици");
    case FirmKind::Dealers: return QStringLiteral("Въвеждане/редакция на дилъри");
    case FirmKind::OwnFirms: return QStringLiteral("Въвеждане/редакция на собствени фирми");
    }
    return {};
}

// The topic names passed to kit::Help::open when F1 is pressed.
QString PartnerListWindow::helpTopicFor(FirmKind kind) {
    switch (kind) {
    case FirmKind::Suppliers: return QStringLiteral("delivers");
    case FirmKind::Dealers: return QStringLiteral("dealers");
    case FirmKind::OwnFirms: return QStringLiteral("own_firms");
    }
    return {};
}

PartnerListWindow::PartnerListWindow(kit::AppContext& ctx, FirmKind kind, QWidget* parent)
    : QDialog(parent), ctx_(ctx), kind_(kind) {
    setObjectName(QStringLiteral("PartnerListWindow"));
    setWindowTitle(captionFor(kind));
    // Eight columns, all read-only. A double click on any cell opens the current firm in the
    // record window.
    grid_ = new QTableWidget(0, 8, this);
    grid_->setObjectName(QStringLiteral("grid"));
    grid_->setHorizontalHeaderLabels({QStringLiteral("Име"), QStringLiteral("Активен"), QStringLiteral("Булстат"),
                                      QStringLiteral("Данъчен № "), QStringLiteral("Материално отговорно лице"),
                                      QStringLiteral("ДДС регистрация"), QStringLiteral("Адрес"),
                                      QStringLiteral("Информация")});
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    // NoEditTriggers leaves every change to the record window.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this] { editRecord(); });

    const ui::RecordButtons rb = ui::recordButtons(
        this, QStringLiteral("Изход   (Esc)"), [this] { newRecord(); }, [this] { editRecord(); }, [this] { deleteRecord(); });
    btnNew_ = rb.btnNew;
    btnEdit_ = rb.btnEdit;
    btnDelete_ = rb.btnDelete;
    btnExit_ = rb.btnExit;
    QHBoxLayout* buttons = rb.row;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    layout->addLayout(buttons);
    resize(900, 420);

    // The list is read once the grid and buttons exist, because reload also sets the state of Edit
    // and Delete.
    reload();
    if (grid_->rowCount() > 0) grid_->selectRow(0);
    btnNew_->setFocus();
}

void PartnerListWindow::reload() {
    // The current id is remembered before the rows are cleared. After reloading, the same firm is
    // selected again, or the first row if that firm is gone.
    const int keep = currentId();
    grid_->setRowCount(0);
    QList<Firm> firms;
    try {
        firms = listFirms(*ctx_.db, kind_);
    } catch (const store::DbError& e) {
        showDbError(this, e);
    }
    grid_->setRowCount(int(firms.size()));
    for (int r = 0; r < firms.size(); ++r) {
        const Firm& f = firms[r];
        auto* name = readOnlyItem(f.name);
        // Each row is identified by the firm id, kept as Qt::UserRole data of its name cell.
        name->setData(Qt::UserRole, f.id);
        grid_->setItem(r, 0, name);
        grid_->setItem(r, 1, flagItem(f.active));
        grid_->setItem(r, 2, readOnlyItem(f.bulstat));
        grid_->setItem(r, 3, readOnlyItem(f.dnum));
        grid_->setItem(r, 4, readOnlyItem(f.mol));
        grid_->setItem(r, 5, flagItem(f.dds));
        grid_->setItem(r, 6, readOnlyItem(f.adres));
        grid_->setItem(r, 7, readOnlyItem(f.info));
    }
    grid_->resizeColumnsToContents();
    if (!selectId(keep) && grid_->rowCount() > 0) grid_->selectRow(0);
    updateButtons();
}

int PartnerListWindow::currentId() const { return ui::idOfCurrentRow(grid_); }

bool PartnerListWindow::selectId(int id) { return ui::selectRowWithId(grid_, id); }

// Edit and Delete need a row. New stays enabled even when the list is empty.
void PartnerListWindow::updateButtons() {
    const bool any = grid_->rowCount() > 0;
    btnEdit_->setEnabled(any);
    btnDelete_->setEnabled(any);
}

// Returns false when the record window is cancelled, leaving the grid untouched. On accept the
// grid is reloaded and the saved firm is selected; for a new firm this is the id the store gave
// it.
bool PartnerListWindow::runRecord(const Firm& firm) {
    PartnerRecordWindow record(ctx_, kind_, firm, windowTitle(), this);
    if (runDialog(record) != QDialog::Accepted) return false;
    reload();
    selectId(record.savedId());
    return true;
}

void PartnerListWindow::newRecord() {
    try {
        // Building the blank firm and running the record window both sit inside the try, so a
        // store error from either is shown here.
        runRecord(newFirm(*ctx_.db, kind_));
    } catch (const store::DbError& e) {
        showDbError(this, e);
    }
}

void PartnerListWindow::editRecord() {
    const int id = currentId();
    // An id of 0 or less means no current row, so nothing opens.
    if (id <= 0) return;
    try {
        if (const auto firm = loadFirm(*ctx_.db, kind_, id)) runRecord(*firm);
        else reload(); // deleted by another workstation meanwhile
    } catch (const store::DbError& e) {
        showDbError(this, e);
    }
}

void PartnerListWindow::deleteRecord() {
    // When checkPath fails, nothing is asked and nothing is deleted.
    if (!ctx_.checkPath()) return;
    const int id = currentId();
    if (id <= 0 || grid_->rowCount() == 0) return;
    try {
        // The last remaining firm of a kind cannot be deleted, and this is checked before asking.
        // deleteFirm may still answer OnlyRow, which shows the same warning.
        if (countFirms(*ctx_.db, kind_) == 1) {
            Messages::show(this, QStringLiteral("Внимание"), firmtext::kOnlyRow, Icon::Warning);
            return;
        }
        if (!askNoDefault(this, QStringLiteral("Изтриване"), kAskDelete)) return;
        // InUse gets a text chosen by kind from firmInUseText. Deleted needs no message because
        // the reload below removes the row.
        switch (deleteFirm(*ctx_.db, kind_, id)) {
        case FirmDelete::Deleted: break;
        case FirmDelete::OnlyRow:
            Messages::show(this, QStringLiteral("Внимание"), firmtext::kOnlyRow, Icon::Warning);
            break;
        case FirmDelete::InUse:
            Messages::show(this, QStringLiteral("Внимание"), firmInUseText(kind_), Icon::Warning);
            break;
        }
    } catch (const store::DbError& e) {
        showDbError(this, e);
    }
    // Reloads in every case, even after a refusal, a No or a store error, so the grid shows what
    // the store holds.
    reload();
}

void PartnerListWindow::keyPressEvent(QKeyEvent* e) {
    // F1 opens the help topic for this kind. Every other key keeps the dialog's own handling, so
    // Esc still closes.
    if (e->key() == Qt::Key_F1) {
        kit::Help::open(helpTopicFor(kind_), this);
        return;
    }
    QDialog::keyPressEvent(e);
}

void PartnerListWindow::openSuppliers(kit::AppContext& ctx, QWidget* parent) {
    // Suppliers open without a lock, unlike own firms below.
    PartnerListWindow w(ctx, FirmKind::Suppliers, parent);
    runDialog(w);
}

// Returns the write lock on the own-firms table. It returns nullptr when the store fails or
// tryAcquire gets no lock, and in both cases the user has already been told why.
std::unique_ptr<store::TableWriteLock> PartnerListWindow::lockOwnFirms(kit::AppContext& ctx, QWidget* parent) {
    std::unique_ptr<store::TableWriteLock> lock;
    try {
        lock = store::TableWriteLock::tryAcquire(*ctx.db, firmTable(FirmKind::OwnFirms));
    } catch (const store::DbError& e) {
        showDbError(parent, e);
        return nullptr;
    }
    if (!lock) Messages::show(parent, QStringLiteral("Съобщение"), firmtext::kOwnFirmsLocked, Icon::Warning);
    return lock;
}

bool PartnerListWindow::openOwnFirms(kit::AppContext& ctx, QWidget* parent) {
    // The lock lives until this function returns, which is the whole time the window is open. A
    // false result tells the caller that the window never opened.
    auto lock = lockOwnFirms(ctx, parent);
    if (!lock) return false;
    PartnerListWindow w(ctx, FirmKind::OwnFirms, parent);
    runDialog(w);
    return true; // the lock goes with `lock`
}

// ================================================================== partner record

PartnerRecordWindow::PartnerRecordWindow(kit::AppContext& ctx, FirmKind kind, const Firm& firm,
                                         const QString& caption, QWidget* parent)
    : QDialog(parent), ctx_(ctx), kind_(kind), firm_(firm) {
    setObjectName(QStringLiteral("PartnerRecordWindow"));
    setWindowTitle(caption);
    // Typing is capped at 30 characters for the name, 13 for Bulstat, 10 for the tax number, and
    // 35, 60 and 80 for the other fields. Bulstat and the tax number accept only digits.
    edName_ = makeEdit("edName", 30, this);
    edBulstat_ = makeEdit("edBulstat", 13, this);
    edDnum_ = makeEdit("edDnum", 10, this);
    edMol_ = makeEdit("edMol", 35, this);
    edAdres_ = makeEdit("edAdres", 60, this);
    edInfo_ = makeEdit("edInfo", 80, this);
    edBulstat_->setValidator(digitsValidator(edBulstat_));
    edDnum_->setValidator(digitsValidator(edDnum_));
    chkDds_ = new QCheckBox(this);
    chkDds_->setObjectName(QStringLiteral("chkDds"));
    chkActive_ = new QCheckBox(this);
    chkActive_->setObjectName(QStringLiteral("chkActive"));
    // Each check box shows Да or Не as its caption, kept in step with its state.
    for (QCheckBox* box : {chkDds_, chkActive_})
        connect(box, &QCheckBox::toggled, this, [box] { setYesNoCaption(box); });

    edName_->setText(firm.name);
    edBulstat_->setText(firm.bulstat);
    edDnum_->setText(firm.dnum);
    edMol_->setText(firm.mol);
    edAdres_->setText(firm.adres);
    edInfo_->setText(firm.info);
    chkDds_->setChecked(firm.dds);
    chkActive_->setChecked(firm.active);
    setYesNoCaption(chkDds_);
    setYesNoCaption(chkActive_);
    // With the filter on every line edit, Enter in any of them goes through eventFilter.
    for (QLineEdit* e : {edName_, edBulstat_, edDnum_, edMol_, edAdres_, edInfo_}) e->installEventFilter(this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Име на фирмата"), edName_);
    form->addRow(QStringLiteral("Булстат"), edBulstat_);
    form->addRow(QStringLiteral("Данъчен № "), edDnum_);
    form->addRow(QStringLiteral("Материално отговорно лице"), edMol_);
    form->addRow(QStringLiteral("Адрес"), edAdres_);
    form->addRow(QStringLiteral("Информация"), edInfo_);
    form->addRow(QStringLiteral("ДДС регистрация"), chkDds_);
    form->addRow(QStringLiteral("Активен"), chkActive_);
    auto* btnSave = makeButton(QStringLiteral("Запис"), "btnSave", this);
    auto* btnCancel = makeButton(QStringLiteral("Отказ"), "btnCancel", this);
    connect(btnSave, &QPushButton::clicked, this, &PartnerRecordWindow::save);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(520, 320);
    edName_->setFocus();
}

bool PartnerRecordWindow::eventFilter(QObject* watched, QEvent* event) {
    // Enter is swallowed even when the name is empty, so then it neither saves nor reaches the
    // dialog's own key handling.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter saves once a firm name has been typed.
            if (!edName_->text().trimmed().isEmpty()) save();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

Firm PartnerRecordWindow::gather() const {
    // Starts from the firm as it was loaded, so any fields the window does not show keep their
    // values.
    Firm f = firm_;
    f.name = edName_->text();
    f.bulstat = edBulstat_->text();
    f.dnum = edDnum_->text();
    f.mol = edMol_->text();
    f.adres = edAdres_->text();
    f.info = edInfo_->text();
    f.dds = chkDds_->isChecked();
    f.active = chkActive_->isChecked();
    return f;
}

void PartnerRecordWindow::focusField(FirmField field) {
    // Any field without a case of its own falls back to the name box.
    QLineEdit* edit = edName_;
    switch (field) {
    case FirmField::Bulstat: edit = edBulstat_; break;
    case FirmField::Mol: edit = edMol_; break;
    case FirmField::Adres: edit = edAdres_; break;
    case FirmField::Name: edit = edName_; break;
    case FirmField::Info: edit = edInfo_; break;
    }
    edit->setFocus();
    edit->selectAll();
}

// Checks run in order: the format of the numbers, a confirmation when deactivating, then the
// store's own checks in saveFirm. A refusal leaves the window open with focus on the field to
// correct. Success stores the id and accepts.
void PartnerRecordWindow::save() {
    Firm f = gather();
    if (!firmNumbersValid(f.bulstat, f.dnum)) {
        Messages::show(this, QStringLiteral("Внимание!"), firmtext::kBadNumbers, Icon::Error);
        // A bad number puts focus on Bulstat even when only the tax number is wrong.
        focusField(FirmField::Bulstat);
        return;
    }
    // Only an inactive firm triggers the question. Answering No returns focus to the Active box
    // and saves nothing.
    if (!f.active && !askNoDefault(this, QStringLiteral("Деактивиране"), kAskDeactivate)) {
        chkActive_->setFocus();
        return;
    }
    try {
        const FirmSaveResult result = saveFirm(*ctx_.db, kind_, f);
        if (result.refusal) {
            // The trimmed texts go back into the boxes, as the record held them.
            checkFirmRequired(f);
            edMol_->setText(f.mol);
            edAdres_->setText(f.adres);
            edName_->setText(f.name);
            Messages::show(this, QStringLiteral("Внимание!"), result.refusal->text, Icon::Error);
            focusField(result.refusal->field);
            return;
        }
        // savedId_ is set before accept, so runRecord can read it after runDialog returns.
        savedId_ = result.id;
        accept();
    } catch (const store::DbError& e) {
        showDbError(this, e);
    }
}

// ================================================================== end clients

EndClientListWindow::EndClientListWindow(kit::AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("EndClientListWindow"));
    setWindowTitle(QStringLiteral("Въвеждане/редакция на клиенти"));
    // A tree is used so that a client's further information can appear as an italic line beneath
    // it. Items cannot be collapsed, and reload expands them all.
    grid_ = new QTreeWidget(this);
    grid_->setObjectName(QStringLiteral("grid"));
    grid_->setColumnCount(5);
    grid_->setHeaderLabels({QStringLiteral("Имена"), QStringLiteral("ЕГН"), QStringLiteral("Лична карта"),
                            QStringLiteral("Телефони"), QStringLiteral("Адрес")});
    grid_->setRootIsDecorated(false);
    grid_->setItemsExpandable(false);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(grid_, &QTreeWidget::itemDoubleClicked, this, [this] { editRecord(); });

    const ui::RecordButtons rb = ui::recordButtons(
        this, QStringLiteral("Изход (Esc)"), [this] { newRecord(); }, [this] { editRecord(); }, [this] { deleteRecord(); });
    btnNew_ = rb.btnNew;
    btnEdit_ = rb.btnEdit;
    btnDelete_ = rb.btnDelete;
    btnExit_ = rb.btnExit;
    QHBoxLayout* buttons = rb.row;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    layout->addLayout(buttons);
    resize(780, 420);
    reload();
    btnNew_->setFocus();
}

void EndClientListWindow::reload() {
    // As with firms, the current id is kept across the reload.
    const int keep = currentId();
    grid_->clear();
    QList<EndClient> clients;
    try {
        clients = listEndClients(*ctx_.db);
    } catch (const store::DbError& e) {
        showDbError(this, e);
    }
    for (const EndClient& c : clients) {
        auto* item = new QTreeWidgetItem(grid_, {c.name, c.egn, c.lk, c.phones, c.adres});
        item->setData(0, Qt::UserRole, c.id);
        if (!c.info.isEmpty()) {
            // The further information as a preview line under the client.
            auto* preview = new QTreeWidgetItem(item, {c.info});
            // Preview lines carry the client id too. When a preview line is current, currentId
            // still returns its client.
            preview->setData(0, Qt::UserRole, c.id);
            preview->setForeground(0, QColor(0x33, 0x33, 0x99));
            QFont f = preview->font(0);
            f.setItalic(true);
            preview->setFont(0, f);
            preview->setFirstColumnSpanned(true);
        }
    }
    grid_->expandAll();
    // selectId searches only the top-level items, so after a reload the client row becomes
    // current, not its preview.
    if (!selectId(keep) && grid_->topLevelItemCount() > 0) grid_->setCurrentItem(grid_->topLevelItem(0));
    fitColumns();
    updateButtons();
}

void EndClientListWindow::fitColumns() {
    for (int c = 0; c < grid_->columnCount(); ++c) grid_->resizeColumnToContents(c);
}

int EndClientListWindow::currentId() const {
    const QTreeWidgetItem* item = grid_->currentItem();
    // Returns 0 when nothing is current.
    return item ? item->data(0, Qt::UserRole).toInt() : 0;
}

bool EndClientListWindow::selectId(int id) {
    // Ids of 0 or less are never looked up, so a blank selection falls back to the first client.
    if (id <= 0) return false;
    for (int i = 0; i < grid_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = grid_->topLevelItem(i);
        if (item->data(0, Qt::UserRole).toInt() == id) {
            grid_->setCurrentItem(item);
            return true;
        }
    }
    return false;
}

void EndClientListWindow::updateButtons() {
    // Counts only clients, because preview lines are children.
    const bool any = grid_->topLevelItemCount() > 0;
    btnEdit_->setEnabled(any);
    btnDelete_->setEnabled(any);
}

// Works like the firm list's runRecord: a cancel changes nothing, and on accept the list reloads
// and selects the saved client.
bool EndClientListWindow::runRecord(const EndClient& client) {
    EndClientRecordWindow record(ctx_, client, this);
    if (runDialog(record) != QDialog::Accepted) return false;
    reload();
    selectId(record.savedId());
    return true;
}

void EndClientListWindow::newRecord() {
    try {
        runRecord(newEndClient(*ctx_.db));
    } catch (const store::DbError& e) {
        showDbError(this, e);
    }
}

void EndClientListWindow::editRecord() {
    const int id = currentId();
    if (id <= 0) return;
    try {
        // A client that can no longer be loaded is dropped from view by reloading.
        if (const auto client = loadEndClient(*ctx_.db, id)) runRecord(*client);
        else reload();
    } catch (const store::DbError& e) {
        showDbError(this, e);
    }
}

void EndClientListWindow::deleteRecord() {
    const int id = currentId();
    if (id <= 0) return;
    try {
        // A client still in use is refused before any question is asked. deleteEndClient can still
        // refuse, and that shows the same in-use text.
        if (endClientInUse(*ctx_.db, id)) {
            Messages::show(this, QStringLiteral("Грешка"), clienttext::kInUse, Icon::Error);
            return;
        }
        if (!Messages::ask(this, QStringLiteral("Изтриване"), clienttext::kAskDelete)) return;
        if (!deleteEndClient(*ctx_.db, id))
            Messages::show(this, QStringLiteral("Грешка"), clienttext::kInUse, Icon::Error);
    } catch (const store::DbError& e) {
        showDbError(this, e);
    }
    // Reloads after every outcome, as the firm list does.
    reload();
}

void EndClientListWindow::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        kit::Help::open(QStringLiteral("clients"), this);
        return;
    }
    QDialog::keyPressEvent(e);
}

EndClientRecordWindow::EndClientRecordWindow(kit::AppContext& ctx, const EndClient& client, QWidget* parent)
    : QDialog(parent), ctx_(ctx), client_(client) {
    setObjectName(QStringLiteral("EndClientRecordWindow"));
    // client.isNew chooses between the title for entering a new client and the title for editing
    // one.
    setWindowTitle(client.isNew ? QStringLiteral("Въвеждане на нов клиент") : QStringLiteral("Редакция на клиент"));
    // The name takes 30 characters and the other boxes 20. ЕГН and ЛК accept only digits.
    edName_ = makeEdit("edName", 30, this);
    edEgn_ = makeEdit("edEgn", 20, this);
    edLk_ = makeEdit("edLk", 20, this);
    edAdres_ = makeEdit("edAdres", 20, this);
    edPhones_ = makeEdit("edPhones", 20, this);
    edInfo_ = new QPlainTextEdit(this);
    edInfo_->setObjectName(QStringLiteral("edInfo"));
    edEgn_->setValidator(digitsValidator(edEgn_));
    edLk_->setValidator(digitsValidator(edLk_));
    // The field holds 20 characters: the box takes no more.
    connect(edInfo_, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = edInfo_->toPlainText();
        if (text.size() <= 20) return;
        // Cutting the text emits textChanged again, but by then it is 20 characters long, so the
        // handler returns at once. The cursor is moved to the end after the text is replaced.
        edInfo_->setPlainText(text.left(20));
        edInfo_->moveCursor(QTextCursor::End);
    });
    edName_->setText(client.name);
    edEgn_->setText(client.egn);
    edLk_->setText(client.lk);
    edAdres_->setText(client.adres);
    edPhones_->setText(client.phones);
    edInfo_->setPlainText(client.info);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Имена"), edName_);
    form->addRow(QStringLiteral("ЕГН"), edEgn_);
    form->addRow(QStringLiteral("ЛК"), edLk_);
    form->addRow(QStringLiteral("Адрес"), edAdres_);
    form->addRow(QStringLiteral("Телефони"), edPhones_);
    auto* infoLabel = new QLabel(QStringLiteral("Допълнителна информация (не излиза при печат на документи)"), this);
    auto* btnSave = makeButton(QStringLiteral("Запис"), "btnSave", this);
    auto* btnCancel = makeButton(QStringLiteral("Отказ"), "btnCancel", this);
    connect(btnSave, &QPushButton::clicked, this, &EndClientRecordWindow::save);
    connect(btnCancel, &QPushButton::clicked, this, &EndClientRecordWindow::cancel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(infoLabel);
    layout->addWidget(edInfo_);
    layout->addLayout(buttons);
    resize(460, 340);
    edName_->setFocus();
}

// Unlike the firm window, this window leaves every check to saveEndClient. A refusal names the
// field that gets focus.
void EndClientRecordWindow::save() {
    EndClient c = client_;
    c.name = edName_->text();
    c.egn = edEgn_->text();
    c.lk = edLk_->text();
    c.adres = edAdres_->text();
    c.phones = edPhones_->text();
    c.info = edInfo_->toPlainText();
    try {
        const ClientSaveResult result = saveEndClient(*ctx_.db, c);
        if (result.refusal) {
            Messages::show(this, QStringLiteral("Грешка"), result.refusal->text, Icon::Error);
            // Any field without a case of its own focuses the name box.
            QWidget* edit = edName_;
            switch (result.refusal->field) {
            case ClientField::Info: edit = edInfo_; break;
            case ClientField::Lk: edit = edLk_; break;
            case ClientField::Egn: edit = edEgn_; break;
            case ClientField::Adres: edit = edAdres_; break;
            case ClientField::Phones: edit = edPhones_; break;
            case ClientField::Name: edit = edName_; break;
            }
            edit->setFocus();
            return;
        }
        savedId_ = result.id;
        // closing_ is set before done, so closeEvent lets this close through.
        closing_ = true;
        done(QDialog::Accepted);
    } catch (const store::DbError& e) {
        showDbError(this, e);
    }
}

void EndClientRecordWindow::cancel() {
    // Cancel closes by the same route as save, with closing_ raised first.
    closing_ = true;
    done(QDialog::Rejected);
}

void EndClientRecordWindow::closeEvent(QCloseEvent* e) {
    // A close request that does not come from save or cancel is ignored, and the window stays
    // open.
    if (closing_) e->accept();
    else e->ignore();
}

// ================================================================== pickers

PartnerPicker::PartnerPicker(kit::AppContext& ctx, Kind kind, QWidget* parent) : QDialog(parent), ctx_(ctx), kind_(kind) {
    // One dialog serves both kinds. Kind chooses the titles, the rows that are read and the list
    // window opened for adding.
    const bool dealers = kind == Kind::Dealers;
    setObjectName(dealers ? QStringLiteral("DealerPicker") : QStringLiteral("EndClientPicker"));
    setWindowTitle(dealers ? QStringLiteral("Избор на дилър") : QStringLiteral("Избор на клиент"));
    cbNames_ = new QComboBox(this);
    cbNames_->setObjectName(QStringLiteral("cbNames"));
    cbNames_->setMinimumWidth(280);
    // The filter catches Ctrl+Ins in the names box.
    cbNames_->installEventFilter(this);
    auto* label = new QLabel(dealers ? QStringLiteral("Дилъри") : QStringLiteral("Клиенти"), this);
    auto* hint = new QLabel(dealers ? QStringLiteral("Ctrl+Ins - добавяне на нов дилър")
                                    : QStringLiteral("Ctrl+Ins - добавяне на нов клиент"),
                            this);
    hint->setObjectName(QStringLiteral("lblHint"));
    btnYes_ = makeButton(QStringLiteral("Да"), "btnYes", this);
    auto* btnCancel = makeButton(QStringLiteral("Отказ"), "btnCancel", this);
    btnAdd_ = makeButton(QStringLiteral("Добавяне"), "btnAdd", this);
    // Yes is the default button, so Enter chooses the current name.
    btnYes_->setDefault(true);
    connect(btnYes_, &QPushButton::clicked, this, &PartnerPicker::choose);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnAdd_, &QPushButton::clicked, this, &PartnerPicker::add);
    auto* row = new QHBoxLayout;
    row->addWidget(cbNames_, 1);
    row->addWidget(btnAdd_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(hint);
    buttons->addStretch();
    buttons->addWidget(btnYes_);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(row);
    layout->addLayout(buttons);
}

void PartnerPicker::showEvent(QShowEvent* e) {
    // The rows are read each time the picker is shown. If reading is refused, the dialog rejects
    // on the next pass of the event loop, after the show has finished.
    QDialog::showEvent(e);
    if (!reload()) QTimer::singleShot(0, this, &QDialog::reject);
}

bool PartnerPicker::reload(int selectId) {
    // Returns false only when checkPath fails. A store error still returns true, with an empty
    // list.
    if (!ctx_.checkPath()) return false;
    cbNames_->clear();
    QList<NamedRow> rows;
    try {
        rows = kind_ == Kind::Dealers ? activeDealers(*ctx_.db) : endClientNames(*ctx_.db);
    } catch (const store::DbError& e) {
        showDbError(this, e);
    }
    for (const NamedRow& r : rows) cbNames_->addItem(r.name, r.id);
    // With no names, Yes is disabled and focus goes to Add so that a first record can be made.
    if (rows.isEmpty()) {
        btnYes_->setEnabled(false);
        btnAdd_->setFocus();
        return true;
    }
    // findData gives -1 when the id is not listed, such as a dealer who is not among the active
    // ones. In that case the first name is selected.
    const int at = selectId > 0 ? cbNames_->findData(selectId) : -1;
    cbNames_->setCurrentIndex(at >= 0 ? at : 0);
    btnYes_->setEnabled(true);
    cbNames_->setFocus();
    return true;
}

// Opens the full list window. Whatever row is current when it closes is handed back and selected
// in the picker, whether or not it was just added.
void PartnerPicker::add() {
    int handed = 0;
    if (kind_ == Kind::Dealers) {
        PartnerListWindow list(ctx_, FirmKind::Dealers, this);
        runDialog(list);
        handed = list.currentId();
    } else {
        EndClientListWindow list(ctx_, this);
        runDialog(list);
        handed = list.currentId();
    }
    // If the path check fails after the list closes, the picker is rejected.
    if (!reload(handed)) reject();
}

void PartnerPicker::choose() {
    const int at = cbNames_->currentIndex();
    // An empty box has index -1, so nothing is chosen.
    if (at < 0) return;
    chosenId_ = cbNames_->itemData(at).toInt();
    chosenName_ = cbNames_->itemText(at);
    accept();
}

bool PartnerPicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == cbNames_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl+Ins in the names box does what the Add button does.
        if (key->key() == Qt::Key_Insert && (key->modifiers() & Qt::ControlModifier)) {
            add();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ================================================================== leasing companies

LeasingCompaniesWindow::LeasingCompaniesWindow(kit::AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    // The grid is edited in place: names and percents are typed into cells, and the box in column
    // 1 can be toggled by the user. Any cell change marks its row as edited, and moving to another
    // row stores it.
    setObjectName(QStringLiteral("LeasingCompaniesWindow"));
    setWindowTitle(QStringLiteral("Лизингови компании"));
    auto* line1 = new QLabel(Messages::displayText(QStringLiteral(
                                 "Въведете компании или банки, чрез които осъществявате лизингови продажби\r\nЗа тях "
                                 "задължително отбележете изискване за номера на лизингови договори")),
                             this);
    auto* line2 = new QLabel(QStringLiteral("Въведете също и компаниите за картовите разплащания - напр. TransCard, "
                                            "EuroLine - те са без изискване за лизингови договри"),
                             this);
    line1->setWordWrap(true);
    line2->setWordWrap(true);
    grid_ = new EditGrid(0, 3, this);
    grid_->setObjectName(QStringLiteral("grid"));
    grid_->setHorizontalHeaderLabels(
        {QStringLiteral("Лизингови компании"), QStringLiteral("С договори"), QStringLiteral("Процент")});
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    connect(grid_, &QTableWidget::cellChanged, this, &LeasingCompaniesWindow::onCellChanged);
    connect(grid_, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int previousRow, int) { onCurrentRowChanged(row, previousRow); });

    btnInsert_ = makeButton(QStringLiteral("+"), "btnInsert", this);
    btnInsert_->setToolTip(QStringLiteral("insert"));
    btnPost_ = makeButton(QStringLiteral("✓"), "btnPost", this);
    btnPost_->setToolTip(QStringLiteral("post"));
    btnCancel_ = makeButton(QStringLiteral("✗"), "btnCancel", this);
    btnCancel_->setToolTip(QStringLiteral("cancel"));
    btnExit_ = makeButton(QStringLiteral("Изход"), "btnExit", this);
    connect(btnInsert_, &QPushButton::clicked, this, &LeasingCompaniesWindow::insertRow);
    connect(btnPost_, &QPushButton::clicked, this, &LeasingCompaniesWindow::postRow);
    connect(btnCancel_, &QPushButton::clicked, this, &LeasingCompaniesWindow::cancelRow);
    // Exit goes through close, so closeEvent can refuse while a row is being edited.
    connect(btnExit_, &QPushButton::clicked, this, &QDialog::close);
    auto* nav = new QHBoxLayout;
    nav->addWidget(btnInsert_);
    nav->addSpacing(12);
    nav->addWidget(btnPost_);
    nav->addWidget(btnCancel_);
    nav->addStretch();
    nav->addWidget(btnExit_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(line1);
    layout->addWidget(line2);
    layout->addWidget(grid_);
    layout->addLayout(nav);
    resize(620, 400);
    reload();
}

void LeasingCompaniesWindow::reload(int selectId) {
    // loading_ stays raised while the grid is filled, so the cellChanged signals from filling mark
    // no row as edited, and moving the current cell posts nothing.
    loading_ = true;
    grid_->setRowCount(0);
    QList<Creditor> rows;
    try {
        rows = listCreditors(*ctx_.db);
    } catch (const store::DbError& e) {
        showDbError(this, e);
    }
    grid_->setRowCount(int(rows.size()));
    int select = rows.isEmpty() ? -1 : 0;
    for (int r = 0; r < rows.size(); ++r) {
        auto* name = new QTableWidgetItem(rows[r].name);
        name->setData(Qt::UserRole, rows[r].id);
        grid_->setItem(r, 0, name);
        auto* dog = new QTableWidgetItem();
        dog->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        dog->setCheckState(rows[r].leasDog ? Qt::Checked : Qt::Unchecked);
        grid_->setItem(r, 1, dog);
        // The 'g' format with 10 digits prints 2.5 as "2.5" and 12 as "12", with no trailing
        // zeros.
        grid_->setItem(r, 2, new QTableWidgetItem(QString::number(rows[r].percent, 'g', 10)));
        if (rows[r].id == selectId) select = r;
    }
    // editRow_ of -1 ends any edit. The row with selectId is selected, or the first row when that
    // id is not present.
    editRow_ = -1;
    if (select >= 0) grid_->setCurrentCell(select, 0);
    loading_ = false;
    updateNavigator();
}

void LeasingCompaniesWindow::updateNavigator() {
    // Post and Cancel are enabled only while a row is being edited.
    btnPost_->setEnabled(isEditing());
    btnCancel_->setEnabled(isEditing());
}

void LeasingCompaniesWindow::onCellChanged(int row, int) {
    // Outside a reload, any change to a cell marks its row as the edited one, including a toggle
    // of the check box.
    if (loading_) return;
    editRow_ = row;
    updateNavigator();
}

void LeasingCompaniesWindow::onCurrentRowChanged(int row, int previousRow) {
    // Acts only when the cursor leaves the edited row for another row. postRow reloads onto the
    // posted row, and the second reload then moves to the row that was clicked. If that row has no
    // stored id, such as one just inserted, the posted row stays selected.
    if (loading_ || !isEditing() || row == previousRow || previousRow != editRow_) return;
    // Leaving the edited row stores it, as a data grid does.
    const QTableWidgetItem* target = row >= 0 ? grid_->item(row, 0) : nullptr;
    const int targetId = target ? target->data(Qt::UserRole).toInt() : 0;
    if (postRow() && targetId > 0) reload(targetId);
}

void LeasingCompaniesWindow::insertRow() {
    // An edited row is posted first. If that fails, no new row is added.
    if (isEditing() && !postRow()) return;
    // loading_ keeps the item fills and the move to the new row from marking or posting anything,
    // so editRow_ is set by hand afterwards.
    loading_ = true;
    const int row = grid_->rowCount();
    grid_->insertRow(row);
    auto* name = new QTableWidgetItem();
    name->setData(Qt::UserRole, 0);
    grid_->setItem(row, 0, name);
    auto* dog = new QTableWidgetItem();
    dog->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    // A new row starts with contracts required, a percent of 0 and id 0, and its name cell opens
    // for typing.
    dog->setCheckState(Qt::Checked);
    grid_->setItem(row, 1, dog);
    grid_->setItem(row, 2, new QTableWidgetItem(QStringLiteral("0")));
    grid_->setCurrentCell(row, 0);
    loading_ = false;
    editRow_ = row;
    updateNavigator();
    grid_->setFocus();
    grid_->editItem(name);
}

bool LeasingCompaniesWindow::postRow() {
    // Returns true when there is nothing to post or the store took the row. It returns false on a
    // store error, and the row stays edited.
    if (!isEditing()) return true;
    // An open cell editor hands its text over first.
    static_cast<EditGrid*>(grid_)->commitOpenEditor();
    const int row = editRow_;
    Creditor c;
    // A row added by insertRow carries id 0. saveCreditor returns the id under which the row is
    // stored, and reload selects that id.
    c.id = grid_->item(row, 0)->data(Qt::UserRole).toInt();
    c.name = grid_->item(row, 0)->text();
    c.leasDog = grid_->item(row, 1)->checkState() == Qt::Checked;
    QString percent = grid_->item(row, 2)->text().trimmed();
    // A comma is read as the decimal point: "12,5" becomes "12.5", which the C locale parses as
    // 12.5. Text that is not a number gives 0.
    percent.replace(QLatin1Char(','), QLatin1Char('.'));
    c.percent = QLocale::c().toDouble(percent);
    try {
        const int id = saveCreditor(*ctx_.db, c);
        // The reload also clears editRow_, which ends the edit.
        reload(id);
        return true;
    } catch (const store::DbError& e) {
        showDbError(this, e);
        return false;
    }
}

void LeasingCompaniesWindow::cancelRow() {
    // Drops the typed values by reloading from the store while keeping the row selected. An
    // inserted row with id 0 is not found, so it vanishes and the first row is selected instead.
    if (!isEditing()) return;
    const int id = grid_->item(editRow_, 0)->data(Qt::UserRole).toInt();
    reload(id);
}

void LeasingCompaniesWindow::closeEvent(QCloseEvent* e) {
    // Refuses to close while a row is being edited. The edit must first be posted or cancelled.
    if (isEditing()) e->ignore();
    else QDialog::closeEvent(e);
}

void LeasingCompaniesWindow::reject() {
    // Esc while a row is edited drops the edit, as in a data grid; otherwise it closes.
    if (isEditing()) cancelRow();
    else QDialog::reject();
}

} // namespace masterdata
