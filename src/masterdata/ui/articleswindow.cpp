/*
 * Serves one list window for two kinds of names, articles or brands, chosen by the kind passed in.
 * The constructor picks the table, key and name columns, the query and the input length, then adds
 * an edit panel next to the list. New and Edit fill the panel and switch to edit state. Save trims
 * the text, stores it through saveName, then reloads the list and selects the stored row; Cancel
 * only leaves edit state. While editing_ is set, closing is refused, Esc cancels and Enter in the
 * edit box saves.
 */
#include "masterdata/ui/articleswindow.h"

#include "kit/grid/grid.h"
#include "kit/messages.h"
#include "masterdata/ui/common.h"
#include "store/database.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace masterdata {

using kit::Icon;
using kit::Messages;

NameListWindow::NameListWindow(kit::AppContext& ctx, NameKind kind, QWidget* parent)
    : kit::ListWindow(ctx, parent), kind_(kind) {
    // The kind picks the names once and the query lambda captures them by value, so the query can
    // run after the constructor returns; a brand list, for example, reads select {IDmarka} as
    // {ID}, {Marka} as {Name} from {Marka}.
    const bool articles = kind == NameKind::Article;
    const QString table = articles ? QStringLiteral("Art") : QStringLiteral("Marka");
    const QString id = articles ? QStringLiteral("IDart") : QStringLiteral("IDmarka");
    const QString name = articles ? QStringLiteral("Artikul") : QStringLiteral("Marka");
    setUp({.name = articles ? QStringLiteral("ArticlesWindow") : QStringLiteral("BrandsWindow"),
           .title = articles ? QStringLiteral("Въвеждане/редакция на артикули")
                             : QStringLiteral("Въвеждане/редакция на марки"),
           .helpTopic = articles ? QStringLiteral("editarts") : QStringLiteral("editmarka"),
           .columns = {{.field = QStringLiteral("Name"),
                        .caption = articles ? QStringLiteral("Артикул") : QStringLiteral("Марка"),
                        .width = 320}},
           .query =
               [table, id, name](store::Database& db) {
                   // Ordering by name and then by key keeps rows that share a name in a fixed
                   // order.
                   return db.valueRows(
                       QStringLiteral("select {%2} as {ID}, {%3} as {Name} from {%1} order by {%3}, {%2}")
                           .arg(table, id, name));
               },
           .tables = {table}});

    editPanel_ = new QWidget(this);
    editPanel_->setObjectName(QStringLiteral("editPanel"));
    edName_ = new QLineEdit(editPanel_);
    edName_->setObjectName(QStringLiteral("edName"));
    // Article names take up to 25 characters and brand names 15; only brand names are turned to
    // capitals as they are typed.
    edName_->setMaxLength(articles ? 25 : 15);
    // The filter lets eventFilter turn Enter in this box into saveRecord.
    edName_->installEventFilter(this);
    if (!articles) capitalizeCyrillicWhileTyping(edName_);
    auto* btnSave = kit::makeButton(QStringLiteral("Запис"), "btnSave", editPanel_);
    auto* btnCancel = kit::makeButton(QStringLiteral("Отказ"), "btnCancel", editPanel_);
    connect(btnSave, &QPushButton::clicked, this, &NameListWindow::saveRecord);
    connect(btnCancel, &QPushButton::clicked, this, &NameListWindow::cancelRecord);
    auto* editRow = new QHBoxLayout(editPanel_);
    editRow->setContentsMargins(0, 0, 0, 0);
    editRow->addWidget(new QLabel(QStringLiteral("Въведете:"), editPanel_));
    editRow->addWidget(edName_, 1);
    editRow->addWidget(btnSave);
    editRow->addWidget(btnCancel);
    // The panel goes into the second place of the body layout.
    body()->insertWidget(1, editPanel_);
    resize(380, 460);

    // Starting in browse state hides the panel and shows the list buttons before the first load.
    setEditing(false);
    reload();
}

// Browse and edit state swap the panel for the four list buttons. The grid is disabled while
// editing, so the current row cannot change under an edit.
void NameListWindow::setEditing(bool on) {
    editing_ = on;
    editPanel_->setVisible(on);
    for (QPushButton* b : {newButton(), editButton(), deleteButton(), exitButton()})
        b->setVisible(!on);
    grid()->setEnabled(!on);
    if (on) {
        edName_->setFocus();
        edName_->selectAll();
    } else {
        grid()->setFocus();
    }
}

void NameListWindow::newRecord() {
    // An editId_ of 0 tells saveName to add a name; a positive one names the row whose name is
    // replaced.
    editId_ = 0;
    edName_->clear();
    setEditing(true);
}

void NameListWindow::editRecord() {
    const int id = currentId();
    // Nothing happens without a positive current row, for example on an empty list.
    if (id <= 0) return;
    editId_ = id;
    edName_->setText(grid()->currentValue(QStringLiteral("Name")).toString());
    setEditing(true);
}

void NameListWindow::saveRecord() {
    if (!editing_) return;
    const QString trimmed = edName_->text().trimmed();
    // The trimmed text is written back so the box shows what will be stored. An all-blank name is
    // refused with no message and keeps the focus.
    edName_->setText(trimmed);
    // If checkPath fails, the save ends and the panel stays open.
    if (!ctx_.checkPath()) return;
    if (trimmed.isEmpty()) {
        edName_->selectAll();
        edName_->setFocus();
        return;
    }
    NameSaveResult result;
    // A false result from guarded ends the save in edit state.
    if (!guarded([&] { result = saveName(*ctx_.db, kind_, editId_, trimmed); })) return;
    // Duplicate and TooLong keep the panel open with the text selected. TooLong shows the result's
    // own message and Duplicate the shared kNameExists text; any other outcome counts as stored.
    if (result.outcome == NameSave::Duplicate || result.outcome == NameSave::TooLong) {
        Messages::show(this, QStringLiteral("Внимание"),
                       result.outcome == NameSave::TooLong ? result.message : nomtext::kNameExists,
                       Icon::Warning);
        edName_->selectAll();
        edName_->setFocus();
        return;
    }
    // lastSavedId_ outlives the edit, so an opener such as ModelFormBase::addBrand can pick the
    // new row once the window is closed.
    lastSavedId_ = result.id;
    setEditing(false);
    reload();
    // The reload comes first so that the stored row is present when selectId looks for it.
    selectId(result.id);
}

void NameListWindow::cancelRecord() {
    if (!editing_) return;
    setEditing(false);
}

void NameListWindow::deleteRecord() {
    if (!ctx_.checkPath()) return;
    const int id = currentId();
    if (id <= 0) return;
    // One in-use text serves both cases: when nameInUse reports a use and when deleteName returns
    // false.
    const QString inUse = kind_ == NameKind::Article ? nomtext::kArticleInUse : nomtext::kBrandInUse;
    bool used = false;
    // Use is checked before the question, so a name in use is never offered for deletion.
    if (!guarded([&] { used = nameInUse(*ctx_.db, kind_, id); }, kit::DbAction::Read)) return;
    if (used) {
        Messages::show(this, QStringLiteral("Изтриване"), inUse, Icon::Warning);
        return;
    }
    if (!Messages::ask(this, QStringLiteral("Изтриване"), nomtext::kAskDelete, kit::Button::Yes)) return;
    bool deleted = false;
    if (guarded([&] { deleted = deleteName(*ctx_.db, kind_, id); }) && !deleted)
        Messages::show(this, QStringLiteral("Изтриване"), inUse, Icon::Warning);
    // The list is read again after every attempt, including a refused or failed one.
    reload();
}

void NameListWindow::closeEvent(QCloseEvent* e) {
    if (editing_)
        e->ignore();
    else
        ListWindow::closeEvent(e);
}

void NameListWindow::reject() {
    // Esc while a name is edited is "Отказ"; the window itself stays.
    if (editing_)
        cancelRecord();
    else
        ListWindow::reject();
}

bool NameListWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edName_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Both the main and the keypad Enter save. Returning true stops the key from going on to
        // the dialog's own Enter handling.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            saveRecord();
            return true;
        }
    }
    return ListWindow::eventFilter(watched, event);
}

} // namespace masterdata
