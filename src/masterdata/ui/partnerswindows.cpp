/*
 * Builds the Qt dialogs for partner master data: list windows and record editors for firms
 * (suppliers, dealers, own firms) and for end clients, two name pickers built on them, and a
 * leasing-company list edited directly in its grid. Each list window hands its columns and query
 * to setUp and then calls reload. New and Edit load a record through guarded database calls and
 * run a modal record dialog. When that dialog is accepted, the list reloads and selects the
 * dialog's savedId. Record dialogs copy widget values into their stored record and call a save
 * function whose refusal names the field to focus. The own-firms list opens only while a table
 * write lock is held, and the leasing window keeps its pending edit in editRow_, with loading_
 * muting grid signals during refills.
 */
#include "masterdata/ui/partnerswindows.h"

#include "core/formats.h"
#include "kit/appcontext.h"
#include "kit/dberror.h"
#include "kit/dialogs.h"
#include "kit/grid/grid.h"
#include "kit/help.h"
#include "kit/messages.h"
#include "masterdata/ui/common.h"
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
#include <QTimer>
#include <QVBoxLayout>

namespace masterdata {

using kit::Button;
using kit::Icon;
using kit::Messages;

namespace {

// Confirmation used by PartnerListWindow::deleteRecord; the question is asked with No as the
// default answer.
const QString kAskDelete = QStringLiteral("Желаете ли да изтриете избрания запис?");
// Warning shown by PartnerRecordWindow::save before a record with Active unchecked is stored; the
// save goes ahead only if the user confirms.
const QString kAskDeactivate = QStringLiteral(
    "Преди да деактивирате избрания контрагент, е желателно да бъдете напълно сигурни,\rче нямате финасови "
    "или "
    "стокови задължения един към друг!\rТова можете да проверите в справките за задължения на клиенти / "
    "задължения към доставчици\r\rЖелаете ли да продължите?");

using kit::makeButton;

// Creates a line edit owned by parent, gives it an object name, and caps typed text at maxLength
// characters.
QLineEdit* makeEdit(const char* name, int maxLength, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    return e;
}

// Makes the checkbox caption show its state as a yes or no word. It runs on every toggle and once
// after the initial setChecked, because setChecked with an unchanged value emits no toggled
// signal.
void setYesNoCaption(QCheckBox* box) {
    box->setText(box->isChecked() ? QStringLiteral("Да") : QStringLiteral("Не"));
}

} // namespace

// ================================================================== partner list

QString PartnerListWindow::captionFor(FirmKind kind) {
    // Window title for each firm kind. The final empty return covers a value outside the three
    // enum cases.
    switch (kind) {
    case FirmKind::Suppliers:
        return QStringLiteral("Въвеждане/редакция на доставчици");
    case FirmKind::Dealers:
        return QStringLiteral("Въвеждане/редакция на дилъри");
    case FirmKind::OwnFirms:
        return QStringLiteral("Въвеждане/редакция на собствени фирми");
    }
    return {};
}

// Help topic key passed to setUp, one for each firm kind.
QString PartnerListWindow::helpTopicFor(FirmKind kind) {
    switch (kind) {
    case FirmKind::Suppliers:
        return QStringLiteral("delivers");
    case FirmKind::Dealers:
        return QStringLiteral("dealers");
    case FirmKind::OwnFirms:
        return QStringLiteral("own_firms");
    }
    return {};
}

PartnerListWindow::PartnerListWindow(kit::AppContext& ctx, FirmKind kind, QWidget* parent)
    : kit::ListWindow(ctx, parent), kind_(kind) {
    // One window class serves all three firm kinds; only the table from firmTable(kind) and the
    // caption differ.
    const QString table = firmTable(kind);
    // col builds a text column with a fixed width, and flag builds a boolean column with the
    // default width.
    auto col = [](const char* field, const char* caption, int width) {
        return kit::GridColumn{
            .field = QString::fromLatin1(field), .caption = QString::fromUtf8(caption), .width = width};
    };
    auto flag = [](const char* field, const char* caption) {
        return kit::GridColumn{.field = QString::fromLatin1(field),
                               .caption = QString::fromUtf8(caption),
                               .type = kit::ColumnType::Bool};
    };
    // The query returns ID as the first value, ahead of the shown columns, and orders rows by ID,
    // so new records appear last.
    setUp({.name = QStringLiteral("PartnerListWindow"),
           .title = captionFor(kind),
           .helpTopic = helpTopicFor(kind),
           .columns = {col("Name", "Име", 200), flag("Active", "Активен"), col("BULSTAT", "Булстат", 100),
                       col("DNUM", "Данъчен № ", 90), col("MOL", "Материално отговорно лице", 170),
                       flag("DDS", "ДДС регистрация"), col("Adres", "Адрес", 200),
                       col("Info", "Информация", 160)},
           .query =
               [table](store::Database& db) {
                   // The kind's table name goes into the query through arg, so each kind reads
                   // only its own table.
                   return db.valueRows(
                       QStringLiteral("select {ID}, {Name}, {Active}, {BULSTAT}, {DNUM}, {MOL}, "
                                      "{DDS}, {Adres}, {Info} from {%1} order by {ID}")
                           .arg(table));
               },
           .exitCaption = QStringLiteral("Изход   (Esc)"),
           .tables = {table}});
    // reload has to follow setUp because it runs the query that setUp stored. Focus then starts on
    // the New button.
    resize(900, 420);
    reload();
    newButton()->setFocus();
}

// Runs the record dialog modally. After an accept it reloads and selects the saved id, so a new or
// edited record becomes the current row. After a cancel it returns false and leaves the grid
// untouched.
bool PartnerListWindow::runRecord(const Firm& firm) {
    PartnerRecordWindow record(ctx_, kind_, firm, windowTitle(), this);
    if (kit::Dialogs::run(record) != QDialog::Accepted) return false;
    reload();
    selectId(record.savedId());
    return true;
}

// newFirm builds the starting record from the database. If guarded reports a failure, no dialog
// opens.
void PartnerListWindow::newRecord() {
    Firm firm;
    if (guarded([&] { firm = newFirm(*ctx_.db, kind_); }, kit::DbAction::Read)) runRecord(firm);
}

// An id of zero or less means no current row. An empty optional means the row is gone from the
// table, so the list is only refreshed.
void PartnerListWindow::editRecord() {
    const int id = currentId();
    if (id <= 0) return;
    std::optional<Firm> firm;
    if (!guarded([&] { firm = loadFirm(*ctx_.db, kind_, id); }, kit::DbAction::Read)) return;
    if (firm)
        runRecord(*firm);
    else
        reload(); // deleted by another workstation meanwhile
}

// Deletion is gated by checkPath and keeps at least one firm of the kind: a count of one is
// refused before the question. deleteFirm can still answer OnlyRow or InUse if the table changed
// in between. reload runs in every case, including refusal or a failed guarded call, so the grid
// matches the table.
void PartnerListWindow::deleteRecord() {
    if (!ctx_.checkPath()) return;
    const int id = currentId();
    if (id <= 0 || rowCount() == 0) return;
    guarded([&] {
        if (countFirms(*ctx_.db, kind_) == 1) {
            Messages::show(this, QStringLiteral("Внимание"), firmtext::kOnlyRow, Icon::Warning);
            return;
        }
        if (!Messages::ask(this, QStringLiteral("Изтриване"), kAskDelete, kit::Button::No)) return;
        switch (deleteFirm(*ctx_.db, kind_, id)) {
        case FirmDelete::Deleted:
            break;
        case FirmDelete::OnlyRow:
            Messages::show(this, QStringLiteral("Внимание"), firmtext::kOnlyRow, Icon::Warning);
            break;
        case FirmDelete::InUse:
            Messages::show(this, QStringLiteral("Внимание"), firmInUseText(kind_), Icon::Warning);
            break;
        }
    });
    reload();
}

// Suppliers open without any lock, unlike own firms.
void PartnerListWindow::openSuppliers(kit::AppContext& ctx, QWidget* parent) {
    PartnerListWindow w(ctx, FirmKind::Suppliers, parent);
    kit::Dialogs::run(w);
}

// tryAcquire returns null when the lock cannot be taken, and the user then gets the locked
// message. A DbError is shown and also yields null. The caller owns the returned lock and must
// keep it alive while the window is open.
std::unique_ptr<store::TableWriteLock> PartnerListWindow::lockOwnFirms(kit::AppContext& ctx,
                                                                       QWidget* parent) {
    std::unique_ptr<store::TableWriteLock> lock;
    try {
        lock = store::TableWriteLock::tryAcquire(*ctx.db, firmTable(FirmKind::OwnFirms));
    } catch (const store::DbError& e) {
        kit::showDbError(parent, e);
        return nullptr;
    }
    if (!lock) Messages::show(parent, QStringLiteral("Съобщение"), firmtext::kOwnFirmsLocked, Icon::Warning);
    return lock;
}

// Returns false without showing the window when the lock was not obtained.
bool PartnerListWindow::openOwnFirms(kit::AppContext& ctx, QWidget* parent) {
    auto lock = lockOwnFirms(ctx, parent);
    if (!lock) return false;
    PartnerListWindow w(ctx, FirmKind::OwnFirms, parent);
    kit::Dialogs::run(w);
    return true; // the lock goes with `lock`
}

// ================================================================== partner record

PartnerRecordWindow::PartnerRecordWindow(kit::AppContext& ctx, FirmKind kind, const Firm& firm,
                                         const QString& caption, QWidget* parent)
    : QDialog(parent), ctx_(ctx), kind_(kind), firm_(firm) {
    setObjectName(QStringLiteral("PartnerRecordWindow"));
    setWindowTitle(caption);
    // Each box's maximum length limits what the user can type into that field.
    edName_ = makeEdit("edName", 30, this);
    edBulstat_ = makeEdit("edBulstat", 13, this);
    edDnum_ = makeEdit("edDnum", 10, this);
    edMol_ = makeEdit("edMol", 35, this);
    edAdres_ = makeEdit("edAdres", 60, this);
    edInfo_ = makeEdit("edInfo", 80, this);
    // Both number boxes get a validator from digitsValidator; their full check happens in save
    // through firmNumbersValid.
    edBulstat_->setValidator(digitsValidator(edBulstat_));
    edDnum_->setValidator(digitsValidator(edDnum_));
    chkDds_ = new QCheckBox(this);
    chkDds_->setObjectName(QStringLiteral("chkDds"));
    chkActive_ = new QCheckBox(this);
    chkActive_->setObjectName(QStringLiteral("chkActive"));
    // The toggle handlers are connected before the boxes are filled, so each later state change
    // keeps the caption in step.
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
    // Enter in any of these boxes reaches eventFilter, not the dialog's default-button handling.
    for (QLineEdit* e : {edName_, edBulstat_, edDnum_, edMol_, edAdres_, edInfo_})
        e->installEventFilter(this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Име на фирмата"), edName_);
    form->addRow(QStringLiteral("Булстат"), edBulstat_);
    form->addRow(QStringLiteral("Данъчен № "), edDnum_);
    form->addRow(QStringLiteral("Материално отговорно лице"), edMol_);
    form->addRow(QStringLiteral("Адрес"), edAdres_);
    form->addRow(QStringLiteral("Информация"), edInfo_);
    form->addRow(QStringLiteral("ДДС регистрация"), chkDds_);
    form->addRow(QStringLiteral("Активен"), chkActive_);
    // Save closes the dialog only after a successful store; Cancel rejects at once.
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

// Return and Enter are consumed in every watched box, even when the name is empty, so they never
// close the dialog. With a name typed they run save. All other events go to the base class.
bool PartnerRecordWindow::eventFilter(QObject* watched, QEvent* event) {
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

// Starts from the firm_ copy, so values not on the form, such as the id, carry through to saveFirm
// unchanged.
Firm PartnerRecordWindow::gather() const {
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

// Field kinds without a case fall back to the name box. selectAll makes the next keystroke replace
// the bad value.
void PartnerRecordWindow::focusField(FirmField field) {
    QLineEdit* edit = edName_;
    switch (field) {
    case FirmField::Bulstat:
        edit = edBulstat_;
        break;
    case FirmField::Mol:
        edit = edMol_;
        break;
    case FirmField::Adres:
        edit = edAdres_;
        break;
    case FirmField::Name:
        edit = edName_;
        break;
    case FirmField::Info:
        edit = edInfo_;
        break;
    }
    edit->setFocus();
    edit->selectAll();
}

// Checks run in a fixed order: the numbers, then confirmation of deactivation, then saveFirm. Each
// failure leaves the dialog open with focus on the field concerned.
void PartnerRecordWindow::save() {
    Firm f = gather();
    if (!firmNumbersValid(f.bulstat, f.dnum)) {
        Messages::show(this, QStringLiteral("Внимание!"), firmtext::kBadNumbers, Icon::Error);
        // The cursor goes to the number that is wrong: the Булстат when it is (or both are),
        // else the tax number.
        if (firmNumbersValid(f.bulstat, QString(10, QLatin1Char('0')))) {
            edDnum_->setFocus();
            edDnum_->selectAll();
        } else {
            focusField(FirmField::Bulstat);
        }
        return;
    }
    // Turning a firm inactive needs an explicit yes. Declining returns focus to the checkbox so
    // the user can tick it again.
    if (!f.active && !Messages::ask(this, QStringLiteral("Деактивиране"), kAskDeactivate, kit::Button::No)) {
        chkActive_->setFocus();
        return;
    }
    try {
        // saveFirm either returns a refusal naming a field and message, or the stored record's id.
        const FirmSaveResult result = saveFirm(*ctx_.db, kind_, f);
        if (result.refusal) {
            // The trimmed texts go back into the boxes, as the record held them.
            checkFirmRequired(f);
            // Only these three boxes are rewritten; the others keep what the user typed.
            edMol_->setText(f.mol);
            edAdres_->setText(f.adres);
            edName_->setText(f.name);
            Messages::show(this, QStringLiteral("Внимание!"), result.refusal->text, Icon::Error);
            focusField(result.refusal->field);
            return;
        }
        // runRecord in the list reads savedId_ to select the stored row.
        savedId_ = result.id;
        accept();
    } catch (const store::DbError& e) {
        kit::showDbError(this, e);
    }
}

// ================================================================== end clients

EndClientListWindow::EndClientListWindow(kit::AppContext& ctx, QWidget* parent)
    : kit::ListWindow(ctx, parent) {
    // Builds text columns with a fixed width for the client list.
    auto col = [](const char* field, const char* caption, int width) {
        return kit::GridColumn{
            .field = QString::fromLatin1(field), .caption = QString::fromUtf8(caption), .width = width};
    };
    // The Info column is hidden in the grid but named as previewField, so its text is not shown as
    // a column.
    setUp({.name = QStringLiteral("EndClientListWindow"),
           .title = QStringLiteral("Въвеждане/редакция на клиенти"),
           .helpTopic = QStringLiteral("clients"),
           .columns = {col("Name", "Имена", 200),
                       col("EGN", "ЕГН", 100),
                       col("LK", "Лична карта", 100),
                       col("Phones", "Телефони", 130),
                       col("Adres", "Адрес", 180),
                       {.field = QStringLiteral("Info"),
                        .caption = QStringLiteral("Информация"),
                        .visible = false}},
           .query =
               [](store::Database& db) {
                   // Clients come from the LClients table, ordered by ID, with ID first as in the
                   // firm list.
                   return db.valueRows(QStringLiteral("select {ID}, {Name}, {EGN}, {LK}, {Phones}, {Adres}, "
                                                      "{Info} from {LClients} order by {ID}"));
               },
           .previewField = QStringLiteral("Info"),
           .exitCaption = QStringLiteral("Изход (Esc)"),
           .tables = {QStringLiteral("LClients")}});
    resize(780, 420);
    reload();
    newButton()->setFocus();
}

// Same flow as PartnerListWindow::runRecord: reload and select the saved id only after an accept.
bool EndClientListWindow::runRecord(const EndClient& client) {
    EndClientRecordWindow record(ctx_, client, this);
    if (kit::Dialogs::run(record) != QDialog::Accepted) return false;
    reload();
    selectId(record.savedId());
    return true;
}

// newEndClient supplies the starting record; its isNew flag later picks the dialog title.
void EndClientListWindow::newRecord() {
    EndClient client;
    if (guarded([&] { client = newEndClient(*ctx_.db); }, kit::DbAction::Read)) runRecord(client);
}

// A client missing from the table only triggers a refresh.
void EndClientListWindow::editRecord() {
    const int id = currentId();
    if (id <= 0) return;
    std::optional<EndClient> client;
    if (!guarded([&] { client = loadEndClient(*ctx_.db, id); }, kit::DbAction::Read)) return;
    if (client)
        runRecord(*client);
    else
        reload();
}

// Unlike the firm list, there is no checkPath gate and no last-row rule here. A client in use is
// refused before the question is asked, and the question defaults to Yes. A false result from
// deleteEndClient gets the same in-use message, and reload runs in every case.
void EndClientListWindow::deleteRecord() {
    const int id = currentId();
    if (id <= 0) return;
    guarded([&] {
        if (endClientInUse(*ctx_.db, id)) {
            Messages::show(this, QStringLiteral("Грешка"), clienttext::kInUse, Icon::Error);
            return;
        }
        if (!Messages::ask(this, QStringLiteral("Изтриване"), clienttext::kAskDelete, kit::Button::Yes))
            return;
        if (!deleteEndClient(*ctx_.db, id))
            Messages::show(this, QStringLiteral("Грешка"), clienttext::kInUse, Icon::Error);
    });
    reload();
}

EndClientRecordWindow::EndClientRecordWindow(kit::AppContext& ctx, const EndClient& client, QWidget* parent)
    : QDialog(parent), ctx_(ctx), client_(client) {
    setObjectName(QStringLiteral("EndClientRecordWindow"));
    // The title depends on client.isNew, which newEndClient and loadEndClient supply.
    setWindowTitle(client.isNew ? QStringLiteral("Въвеждане на нов клиент")
                                : QStringLiteral("Редакция на клиент"));
    edName_ = makeEdit("edName", 30, this);
    edEgn_ = makeEdit("edEgn", 20, this);
    edLk_ = makeEdit("edLk", 20, this);
    edAdres_ = makeEdit("edAdres", 20, this);
    edPhones_ = makeEdit("edPhones", 20, this);
    // A plain text edit has no maxLength, so the textChanged handler below enforces the limit.
    edInfo_ = new QPlainTextEdit(this);
    edInfo_->setObjectName(QStringLiteral("edInfo"));
    edEgn_->setValidator(digitsValidator(edEgn_));
    edLk_->setValidator(digitsValidator(edLk_));
    // The field holds 20 characters: the box takes no more.
    connect(edInfo_, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = edInfo_->toPlainText();
        // For example, pasting 25 characters leaves the first 20 and puts the cursor at the end.
        // The setPlainText call fires textChanged again, but the size is now 20, so the handler
        // returns early and does not loop.
        if (text.size() <= 20) return;
        edInfo_->setPlainText(text.left(20));
        edInfo_->moveCursor(QTextCursor::End);
    });
    edName_->setText(client.name);
    edEgn_->setText(client.egn);
    edLk_->setText(client.lk);
    edAdres_->setText(client.adres);
    edPhones_->setText(client.phones);
    // The length handler is already connected, so stored info longer than 20 characters is cut
    // when the dialog opens.
    edInfo_->setPlainText(client.info);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Имена"), edName_);
    form->addRow(QStringLiteral("ЕГН"), edEgn_);
    form->addRow(QStringLiteral("ЛК"), edLk_);
    form->addRow(QStringLiteral("Адрес"), edAdres_);
    form->addRow(QStringLiteral("Телефони"), edPhones_);
    auto* infoLabel =
        new QLabel(QStringLiteral("Допълнителна информация (не излиза при печат на документи)"), this);
    auto* btnSave = makeButton(QStringLiteral("Запис"), "btnSave", this);
    auto* btnCancel = makeButton(QStringLiteral("Отказ"), "btnCancel", this);
    // Cancel goes through cancel, not reject, so that closing_ is set first.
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

// Builds the record from the client_ copy so the id and isNew carry through. On a refusal, the
// named field gets focus, falling back to the name box.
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
            QWidget* edit = edName_;
            switch (result.refusal->field) {
            case ClientField::Info:
                edit = edInfo_;
                break;
            case ClientField::Lk:
                edit = edLk_;
                break;
            case ClientField::Egn:
                edit = edEgn_;
                break;
            case ClientField::Adres:
                edit = edAdres_;
                break;
            case ClientField::Phones:
                edit = edPhones_;
                break;
            case ClientField::Name:
                edit = edName_;
                break;
            }
            edit->setFocus();
            return;
        }
        savedId_ = result.id;
        // closing_ must be set before done, because closeEvent ignores every close while it is
        // false.
        closing_ = true;
        done(QDialog::Accepted);
    } catch (const store::DbError& e) {
        kit::showDbError(this, e);
    }
}

void EndClientRecordWindow::cancel() {
    closing_ = true;
    done(QDialog::Rejected);
}

// Closes started any other way, such as from the title bar, are ignored, so only Save and Cancel
// end the dialog.
void EndClientRecordWindow::closeEvent(QCloseEvent* e) {
    if (closing_)
        e->accept();
    else
        e->ignore();
}

// ================================================================== pickers

namespace {
// Converts id/name rows into picker choices, keeping the query's order.
QList<kit::NamedChoice> choices(const QList<NamedRow>& rows) {
    QList<kit::NamedChoice> out;
    out.reserve(rows.size());
    for (const NamedRow& r : rows)
        out << kit::NamedChoice{r.id, r.name};
    return out;
}
} // namespace

// rows runs activeDealers again on each call, and both lambdas keep ctx by reference, so ctx must
// outlive the picker. add opens the dealer list modally and returns the id of the row current when
// the list closes. After a save, runRecord has selected that saved row.
DealerPicker::DealerPicker(kit::AppContext& ctx, QWidget* parent)
    : kit::NamePicker(ctx,
                      {.name = QStringLiteral("DealerPicker"),
                       .title = QStringLiteral("Избор на дилър"),
                       .label = QStringLiteral("Дилъри"),
                       .hint = QStringLiteral("Ctrl+Ins - добавяне на нов дилър"),
                       .rows = [&ctx] { return choices(activeDealers(*ctx.db)); },
                       .add =
                           [&ctx, this] {
                               PartnerListWindow list(ctx, FirmKind::Dealers, this);
                               kit::Dialogs::run(list);
                               return list.currentId();
                           }},
                      parent) {}

// Same pattern as DealerPicker, over endClientNames and the client list window.
EndClientPicker::EndClientPicker(kit::AppContext& ctx, QWidget* parent)
    : kit::NamePicker(ctx,
                      {.name = QStringLiteral("EndClientPicker"),
                       .title = QStringLiteral("Избор на клиент"),
                       .label = QStringLiteral("Клиенти"),
                       .hint = QStringLiteral("Ctrl+Ins - добавяне на нов клиент"),
                       .rows = [&ctx] { return choices(endClientNames(*ctx.db)); },
                       .add =
                           [&ctx, this] {
                               EndClientListWindow list(ctx, this);
                               kit::Dialogs::run(list);
                               return list.currentId();
                           }},
                      parent) {}

// ================================================================== leasing companies

LeasingCompaniesWindow::LeasingCompaniesWindow(kit::AppContext& ctx, QWidget* parent)
    : kit::ListWindow(ctx, parent) {
    // There are no record buttons; rows are edited in the grid. Id is the key field, and all three
    // columns are editable but not sortable.
    setUp({.name = QStringLiteral("LeasingCompaniesWindow"),
           .title = QStringLiteral("Лизингови компании"),
           .columns = {{.field = QStringLiteral("Creditor"),
                        .caption = QStringLiteral("Лизингови компании"),
                        .width = 300,
                        .sortable = false,
                        .editable = true},
                       {.field = QStringLiteral("LeasDog"),
                        .caption = QStringLiteral("С договори"),
                        .type = kit::ColumnType::Bool,
                        .sortable = false,
                        .editable = true},
                       {.field = QStringLiteral("Percent"),
                        .caption = QStringLiteral("Процент"),
                        .type = kit::ColumnType::Float,
                        .format = QStringLiteral("0.##"),
                        .sortable = false,
                        .editable = true}},
           .query =
               [](store::Database& db) {
                   return db.valueRows(QStringLiteral(
                       "select {Id}, {Creditor}, {LeasDog}, {Percent} from {creditors} order by {Id}"));
               },
           .keyField = QStringLiteral("Id"),
           .recordButtons = false});
    // Two notes go above the grid, at body positions 0 and 1.
    auto* line1 =
        new QLabel(Messages::displayText(QStringLiteral(
                       "Въведете компании или банки, чрез които осъществявате лизингови продажби\r\nЗа тях "
                       "задължително отбележете изискване за номера на лизингови договори")),
                   this);
    auto* line2 =
        new QLabel(QStringLiteral("Въведете също и компаниите за картовите разплащания - напр. TransCard, "
                                  "EuroLine - те са без изискване за лизингови договри"),
                   this);
    line1->setWordWrap(true);
    line2->setWordWrap(true);
    body()->insertWidget(0, line1);
    body()->insertWidget(1, line2);

    // Navigator buttons: insert a row, post the edited row, and cancel the edit. updateNavigator
    // keeps post and cancel enabled only while a row is being edited.
    btnInsert_ = addButton(QStringLiteral("+"), "btnInsert", [this] { insertRow(); });
    btnInsert_->setToolTip(QStringLiteral("insert"));
    btnPost_ = addButton(QStringLiteral("✓"), "btnPost", [this] { postRow(); });
    btnPost_->setToolTip(QStringLiteral("post"));
    btnCancel_ = addButton(QStringLiteral("✗"), "btnCancel", [this] { cancelRow(); });
    btnCancel_->setToolTip(QStringLiteral("cancel"));
    // The first edit of a cell marks its row as the edited row. Edits that happen while loading_
    // is set come from filling the grid and are ignored.
    connect(grid(), &kit::Grid::valueEdited, this, [this](int sourceRow) {
        if (loading_) return;
        editRow_ = sourceRow;
        updateNavigator();
    });
    connect(grid(), &kit::Grid::currentRowChanged, this,
            [this](int sourceRow) { onCurrentRowChanged(sourceRow); });
    resize(620, 400);
    // Passing 0 selects no particular row after loading.
    reload(0);
}

// loading_ wraps the refill so the row-change and edit signals it fires neither post nor start an
// edit. Clearing editRow_ drops any pending edit, and the selected id is restored before loading_
// is cleared.
void LeasingCompaniesWindow::reload(int selectId) {
    loading_ = true;
    editRow_ = -1;
    ListWindow::reload();
    if (selectId > 0) this->selectId(selectId);
    loading_ = false;
    updateNavigator();
}

// Exit is disabled while a row is edited, matching closeEvent and reject.
void LeasingCompaniesWindow::updateNavigator() {
    btnPost_->setEnabled(isEditing());
    btnCancel_->setEnabled(isEditing());
    exitButton()->setEnabled(!isEditing()); // the window closes only when no row is edited
}

// Moving to another row posts the edited one. For example, editing Id 3 and clicking Id 7 saves
// row 3 and reloads it, then reload(7) puts the cursor where the user clicked. A target without an
// id stays unselected, and a failed post keeps the edit.
void LeasingCompaniesWindow::onCurrentRowChanged(int sourceRow) {
    if (loading_ || !isEditing() || sourceRow == editRow_) return;
    // Leaving the edited row stores it, as a data grid does.
    const int targetId = sourceRow >= 0 ? grid()->value(sourceRow, QStringLiteral("Id")).toInt() : 0;
    if (postRow() && targetId > 0) reload(targetId);
}

// A pending edit is posted first; if that fails, no row is added. The blank row is appended while
// loading_ blocks the handlers, then marked as edited, and its Creditor cell is opened.
void LeasingCompaniesWindow::insertRow() {
    if (isEditing() && !postRow()) return;
    loading_ = true;
    grid()->appendRow({QString(), true, 0.0, 0});
    const int row = grid()->rowCount() - 1;
    grid()->selectRow(row);
    loading_ = false;
    editRow_ = row;
    updateNavigator();
    grid()->editCell(row, QStringLiteral("Creditor"));
}

// Returns true when there is nothing to post. commitEdit runs first so the open cell's text is
// counted. On failure it returns false and the row stays in edit. On success, reload selects the
// id that saveCreditor returned.
bool LeasingCompaniesWindow::postRow() {
    if (!isEditing()) return true;
    // An open cell editor hands its text over first.
    grid()->commitEdit();
    const int row = editRow_;
    Creditor c;
    c.id = grid()->value(row, QStringLiteral("Id")).toInt();
    c.name = grid()->value(row, QStringLiteral("Creditor")).toString();
    c.leasDog = grid()->value(row, QStringLiteral("LeasDog")).toBool();
    c.percent = grid()->value(row, QStringLiteral("Percent")).toDouble();
    int id = 0;
    if (!guarded([&] { id = saveCreditor(*ctx_.db, c); })) return false;
    reload(id);
    return true;
}

// Reloading discards the grid's unsaved values. A row that was never stored has no id, so nothing
// is reselected.
void LeasingCompaniesWindow::cancelRow() {
    if (!isEditing()) return;
    const int id = grid()->value(editRow_, QStringLiteral("Id")).toInt();
    reload(id);
}

// The window cannot be closed while a row is edited; post or cancel first.
void LeasingCompaniesWindow::closeEvent(QCloseEvent* e) {
    if (isEditing())
        e->ignore();
    else
        ListWindow::closeEvent(e);
}

// For example, the first Esc during an edit only cancels it, and a second Esc closes the window.
void LeasingCompaniesWindow::reject() {
    // Esc while a row is edited drops the edit, as in a data grid; otherwise it closes.
    if (isEditing())
        cancelRow();
    else
        ListWindow::reject();
}

} // namespace masterdata
