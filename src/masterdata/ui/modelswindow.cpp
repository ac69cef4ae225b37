/*
 * Builds the edit form for one goods model: brand and article drop-downs with add buttons, model,
 * note, code and an active flag. ModelFormBase holds the flow. The constructor fills the fields
 * from the given ModelData; save gathers them and passes them to the subclass's post, then either
 * focuses the refused field or closes with Accepted. ModelWindow edits through
 * saveModelFromEditor. NewModelWindow is opened without blocking through start, can lock the code
 * and the active flag, and refuses to close until save or cancel has run. Both register with the
 * scanner dispatch, so a scan fills the code while they are visible.
 */
#include "masterdata/ui/modelswindow.h"

#include "kit/appcontext.h"
#include "kit/dberror.h"
#include "kit/dialogs.h"
#include "kit/help.h"
#include "kit/listwindow.h"
#include "kit/messages.h"
#include "kit/scanner/scandispatch.h"
#include "masterdata/ui/articleswindow.h"
#include "masterdata/ui/common.h"
#include "store/database.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace masterdata {

using kit::Icon;
using kit::Messages;

namespace {

using kit::makeButton;

// Typed text never adds an entry, so a name not in the list maps to ID 0 through lookupId;
// completion ignores case.
QComboBox* makeLookup(const char* name, QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->completer()->setCompletionMode(QCompleter::PopupCompletion);
    c->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    capitalizeCyrillicWhileTyping(c->lineEdit());
    return c;
}

// The ID of the drop-down's entry whose text is the typed one (names are unique).
int lookupId(const QComboBox* c) {
    const QString text = c->currentText();
    // If the current entry's text matches, its ID is used. Otherwise an exact, case-sensitive
    // search runs: typing "ABC" while only "Abc" exists gives 0.
    if (c->currentIndex() >= 0 && c->itemText(c->currentIndex()) == text) return c->currentData().toInt();
    const int at = c->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    return at >= 0 ? c->itemData(at).toInt() : 0;
}

} // namespace

ModelFormBase::ModelFormBase(kit::AppContext& ctx, const ModelData& model, const QString& title,
                             QWidget* parent)
    : QDialog(parent), ctx_(ctx), model_(model) {
    setWindowTitle(title);
    cbMarka_ = makeLookup("cbMarka", this);
    cbArt_ = makeLookup("cbArt", this);
    for (QComboBox* c : {cbMarka_, cbArt_}) {
        // The filter sits on both the combo and its line edit, because while typing the keys go to
        // the line edit.
        c->installEventFilter(this);
        c->lineEdit()->installEventFilter(this);
    }
    auto* btnAddMarka = makeButton(QStringLiteral("( + )"), "btnAddMarka", this);
    auto* btnAddArt = makeButton(QStringLiteral("( + )"), "btnAddArt", this);
    btnAddMarka->setToolTip(QStringLiteral("Добавяне - Ctrl+Ins"));
    btnAddArt->setToolTip(QStringLiteral("Добавяне - Ctrl+Ins"));
    connect(btnAddMarka, &QPushButton::clicked, this, &ModelFormBase::addBrand);
    connect(btnAddArt, &QPushButton::clicked, this, &ModelFormBase::addArticle);
    edModel_ = new QLineEdit(this);
    edModel_->setObjectName(QStringLiteral("edModel"));
    edModel_->setMaxLength(40);
    edNote_ = new QLineEdit(this);
    edNote_->setObjectName(QStringLiteral("edNote"));
    edNote_->setMaxLength(20);
    edBarkod_ = new QLineEdit(this);
    edBarkod_->setObjectName(QStringLiteral("edBarkod"));
    // The length cap and the validator both follow kMaxGoodsCode.
    edBarkod_->setMaxLength(kMaxGoodsCode);
    edBarkod_->setValidator(goodsCodeValidator(edBarkod_));
    chkActive_ = new QCheckBox(QStringLiteral("Активен артикул"), this);
    chkActive_->setObjectName(QStringLiteral("chkActive"));
    auto* btnSave = makeButton(QStringLiteral("Запис"), "btnSave", this);
    auto* btnCancel = makeButton(QStringLiteral("Отказ"), "btnCancel", this);
    connect(btnSave, &QPushButton::clicked, this, &ModelFormBase::save);
    connect(btnCancel, &QPushButton::clicked, this, &ModelFormBase::cancel);

    auto* marka = new QHBoxLayout;
    marka->addWidget(cbMarka_, 1);
    marka->addWidget(btnAddMarka);
    auto* art = new QHBoxLayout;
    art->addWidget(cbArt_, 1);
    art->addWidget(btnAddArt);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Марка"), marka);
    form->addRow(QStringLiteral("Артикул"), art);
    form->addRow(QStringLiteral("Модел"), edModel_);
    form->addRow(QStringLiteral("Информация"), edNote_);
    form->addRow(QStringLiteral("Код на стока"), edBarkod_);
    form->addRow(QString(), chkActive_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(460, 260);
    kit::Help::bindF1(this, QStringLiteral("AddArt"));

    edModel_->setText(model.model);
    edNote_->setText(model.note);
    edBarkod_->setText(model.barkod);
    chkActive_->setChecked(model.active);
    // With the combos still empty, reloadLists takes both IDs from the model.
    reloadLists(); // selects the model's brand and article
}

void ModelFormBase::fillCombo(QComboBox* combo, const QList<NamedRow>& rows, int selectId) {
    // Blocking signals keeps the clearing and filling from acting as a user's choice.
    const QSignalBlocker block(combo);
    combo->clear();
    for (const NamedRow& r : rows)
        combo->addItem(r.name, r.id);
    // An ID of 0 or less, or one not in the list, leaves no selection and an empty edit text.
    const int at = selectId > 0 ? combo->findData(selectId) : -1;
    combo->setCurrentIndex(at);
    if (at < 0) combo->setEditText(QString());
}

void ModelFormBase::reloadLists() {
    // Before the first fill the IDs come from model_; after it they come from the typed text, so a
    // reload after an add keeps the user's current choice.
    const int marka = cbMarka_->count() ? lookupId(cbMarka_) : model_.idMarka;
    const int art = cbArt_->count() ? lookupId(cbArt_) : model_.idArt;
    try {
        fillCombo(cbMarka_, listBrands(*ctx_.db), marka);
        fillCombo(cbArt_, listArticles(*ctx_.db), art);
    } catch (const store::DbError& e) {
        // A read error is reported and the form stays open with the entries already filled.
        kit::showDbError(this, e, kit::DbAction::Read);
    }
}

ModelData ModelFormBase::gather() const {
    // Starting from model_ carries over fields the form does not show, such as id.
    ModelData m = model_;
    m.idMarka = lookupId(cbMarka_);
    m.idArt = lookupId(cbArt_);
    m.model = edModel_->text();
    m.note = edNote_->text();
    m.barkod = edBarkod_->text();
    m.active = chkActive_->isChecked();
    return m;
}

void ModelFormBase::applyRefusal(const ModelRefusal& refusal) {
    Messages::show(this, refusal.title, refusal.text, refusal.error ? Icon::Error : Icon::Warning);
    switch (refusal.field) {
    case ModelField::Code:
        edBarkod_->setFocus();
        edBarkod_->selectAll();
        break;
    case ModelField::Brand:
        cbMarka_->setFocus();
        break;
    case ModelField::Article:
        cbArt_->setFocus();
        break;
    case ModelField::Model:
        edModel_->setFocus();
        break;
    case ModelField::Note:
        edNote_->setFocus();
        break;
    // An Active refusal ticks the box again and moves the focus to the article.
    case ModelField::Active:
        chkActive_->setChecked(true);
        cbArt_->setFocus();
        break;
    }
}

void ModelFormBase::save() {
    try {
        // post is the subclass's store step; a refusal leaves the dialog open.
        const ModelSaveResult result = post(gather());
        if (result.refusal) {
            applyRefusal(*result.refusal);
            return;
        }
        savedId_ = result.id;
        // model_ then holds the stored data under the ID that post returned.
        model_ = gather();
        model_.id = result.id;
        // finished_ lets NewModelWindow::closeEvent accept the close that done() sends.
        finished_ = true;
        done(QDialog::Accepted);
    } catch (const store::DbError& e) {
        kit::showDbError(this, e);
    }
}

void ModelFormBase::cancel() {
    finished_ = true;
    done(QDialog::Rejected);
}

void ModelFormBase::addBrand() {
    BrandsWindow list(ctx_, this);
    // After the list closes, both combos are read again. A positive lastSavedId selects the brand
    // just stored; otherwise the typed choice stays.
    kit::Dialogs::run(list);
    reloadLists();
    if (list.lastSavedId() > 0) cbMarka_->setCurrentIndex(cbMarka_->findData(list.lastSavedId()));
    cbMarka_->setFocus();
}

void ModelFormBase::addArticle() {
    ArticlesWindow list(ctx_, this);
    kit::Dialogs::run(list);
    reloadLists();
    if (list.lastSavedId() > 0) cbArt_->setCurrentIndex(cbArt_->findData(list.lastSavedId()));
    cbArt_->setFocus();
}

void ModelFormBase::onScannedCode(const QString& code, bool byHand) {
    // A code that is too long is reported as an error when typed by hand and as a warning when
    // scanned; the field keeps its old text.
    if (code.size() > kMaxGoodsCode) {
        Messages::show(this, QStringLiteral("Грешка"), nomtext::kCodeTooLong,
                       byHand ? Icon::Error : Icon::Warning);
        return;
    }
    setScannedCode(code);
}

void ModelFormBase::setScannedCode(const QString& code) {
    // A scanned code passes the field's own filter, as a typed one does.
    if (!isValidGoodsCode(code)) {
        Messages::show(this, QStringLiteral("Грешка"), nomtext::kCodeBadChars, Icon::Warning);
        return;
    }
    edBarkod_->setText(code);
}

bool ModelFormBase::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool plus = key->key() == Qt::Key_Plus;
        // Plus or Ctrl+Ins in either combo opens that field's list; returning true also keeps '+'
        // out of the text.
        const bool ctrlIns = key->key() == Qt::Key_Insert && (key->modifiers() & Qt::ControlModifier);
        if (plus || ctrlIns) {
            if (watched == cbMarka_ || watched == cbMarka_->lineEdit()) {
                addBrand();
                return true;
            }
            if (watched == cbArt_ || watched == cbArt_->lineEdit()) {
                addArticle();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ------------------------------------------------------------------ model window

ModelWindow::ModelWindow(kit::AppContext& ctx, const ModelData& model, QWidget* parent)
    : ModelFormBase(ctx, model, QStringLiteral("Въвеждане / редакция на стока"), parent) {
    setObjectName(QStringLiteral("ModelWindow"));
    // The code can be edited only when the barcode option is on.
    edBarkod_->setEnabled(ctx.options.barcode);
    edModel_->setFocus();
    kit::scan::Dispatch::instance().add(
        kit::scan::Context::ModelWindow, this, [this] { return isVisible(); },
        kit::scan::fillCode([this](const QString& code) { setScannedCode(code); }));
}

ModelSaveResult ModelWindow::post(const ModelData& model) {
    return saveModelFromEditor(*ctx_.db, model, ctx_.options.barcode);
}

// ------------------------------------------------------------------ new-model window

NewModelWindow::NewModelWindow(kit::AppContext& ctx, const ModelData& model, bool codeLocked, QWidget* parent)
    : ModelFormBase(ctx, model, QStringLiteral("Въвеждане на нов артикул"), parent) {
    setObjectName(QStringLiteral("NewModelWindow"));
    chkActive_->setEnabled(false);
    // A new model, with id 0, starts as active; the box is disabled, so this cannot be changed.
    if (model.id == 0) chkActive_->setChecked(true);
    // The code is locked either by the caller or by the barcode option being off.
    edBarkod_->setEnabled(!codeLocked && ctx.options.barcode);
    kit::scan::Dispatch::instance().add(
        kit::scan::Context::NewModelWindow, this, [this] { return isVisible(); },
        kit::scan::fillCode([this](const QString& code) { setScannedCode(code); },
                            [this] { return edBarkod_->isEnabled(); }));
}

NewModelWindow* NewModelWindow::start(kit::AppContext& ctx, QWidget* mainWindow, const ModelData& model,
                                      bool codeLocked) {
    auto* w = new NewModelWindow(ctx, model, codeLocked, mainWindow);
    // The window deletes itself once closed, so the returned pointer is good only until then.
    // Being window-modal, it blocks its parent window while start returns at once.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowModality(Qt::WindowModal);
    w->show();
    return w;
}

ModelSaveResult NewModelWindow::post(const ModelData& model) {
    return saveModelFromNewWindow(*ctx_.db, model, ctx_.options.barcode);
}

void NewModelWindow::onScannedCode(const QString& code, bool byHand) {
    // With the code field off, the code is only dropped.
    if (edBarkod_->isEnabled()) ModelFormBase::onScannedCode(code, byHand);
}

void NewModelWindow::showEvent(QShowEvent* e) {
    ModelFormBase::showEvent(e);
    // The model field gets the focus by default, but a missing brand or, failing that, a missing
    // article takes it instead: a known brand with article 0 focuses the article combo.
    edModel_->setFocus();
    edModel_->selectAll();
    if (lookupId(cbMarka_) <= 0)
        cbMarka_->setFocus();
    else if (lookupId(cbArt_) <= 0)
        cbArt_->setFocus();
}

void NewModelWindow::closeEvent(QCloseEvent* e) {
    // A close from outside is ignored until save or cancel has set finished_.
    if (finished_)
        e->accept();
    else
        e->ignore();
}

} // namespace masterdata
