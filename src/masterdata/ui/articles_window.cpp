/*
 * Dialog listing either articles or brands, as kind_ selects, in a one-column grid whose items
 * carry the row ID under Qt::UserRole. "Нов запис" and "Редакция" open an inline edit panel that
 * hides the list buttons and disables the grid while editing_ is set; "Запис" sends the trimmed
 * text to saveName, then reloads, reselects the saved row and emits namesChanged. Deleting checks
 * nameInUse, asks, then calls deleteName. The editing_ flag also turns Esc into "Отказ" and keeps
 * the window from closing.
 */
#include "masterdata/ui/articles_window.h"

#include "masterdata/ui/widgets.h"

#include "kit/appcontext.h"
#include "kit/help.h"
#include "kit/messages.h"
#include "masterdata/ui/partners_common.h"
#include "store/database.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace masterdata {

using kit::Icon;
using kit::Messages;

namespace {
using ui::makeButton;
} // namespace

NameListWindow::NameListWindow(kit::AppContext& ctx, NameKind kind, QWidget* parent)
    : QDialog(parent), ctx_(ctx), kind_(kind) {
    const bool articles = kind == NameKind::Article;
    setObjectName(articles ? QStringLiteral("ArticlesWindow") : QStringLiteral("BrandsWindow"));
    setWindowTitle(articles ? QStringLiteral("Въвеждане/редакция на артикули")
                            : QStringLiteral("Въвеждане/редакция на марки"));
    grid_ = new QTableWidget(0, 1, this);
    grid_->setObjectName(QStringLiteral("grid"));
    grid_->setHorizontalHeaderLabels({articles ? QStringLiteral("Артикул") : QStringLiteral("Марка")});
    grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grid_->verticalHeader()->hide();
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this] { editRecord(); });

    btnNew_ = makeButton(QStringLiteral("Нов запис"), "btnNew", this);
    btnEdit_ = makeButton(QStringLiteral("Редакция"), "btnEdit", this);
    btnDelete_ = makeButton(QStringLiteral("Изтриване"), "btnDelete", this);
    btnExit_ = makeButton(QStringLiteral("Изход"), "btnExit", this);
    connect(btnNew_, &QPushButton::clicked, this, &NameListWindow::newRecord);
    connect(btnEdit_, &QPushButton::clicked, this, &NameListWindow::editRecord);
    connect(btnDelete_, &QPushButton::clicked, this, &NameListWindow::deleteRecord);
    connect(btnExit_, &QPushButton::clicked, this, &QDialog::close);

    editPanel_ = new QWidget(this);
    editPanel_->setObjectName(QStringLiteral("editPanel"));
    edName_ = new QLineEdit(editPanel_);
    edName_->setObjectName(QStringLiteral("edName"));
    // Typing stops at 25 characters for articles and 15 for brands; saveName can still answer
    // TooLong.
    edName_->setMaxLength(articles ? 25 : 15);
    // The filter catches Enter in the field so that it saves the name instead of reaching the
    // dialog's own key handling.
    edName_->installEventFilter(this);
    // Only brand names pass through capitalizeCyrillicWhileTyping.
    if (!articles) capitalizeCyrillicWhileTyping(edName_);
    auto* btnSave = makeButton(QStringLiteral("Запис"), "btnSave", editPanel_);
    auto* btnCancel = makeButton(QStringLiteral("Отказ"), "btnCancel", editPanel_);
    connect(btnSave, &QPushButton::clicked, this, &NameListWindow::saveRecord);
    connect(btnCancel, &QPushButton::clicked, this, &NameListWindow::cancelRecord);
    auto* editRow = new QHBoxLayout(editPanel_);
    editRow->setContentsMargins(0, 0, 0, 0);
    editRow->addWidget(new QLabel(QStringLiteral("Въведете:"), editPanel_));
    editRow->addWidget(edName_, 1);
    editRow->addWidget(btnSave);
    editRow->addWidget(btnCancel);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnNew_);
    buttons->addWidget(btnEdit_);
    buttons->addWidget(btnDelete_);
    buttons->addStretch();
    buttons->addWidget(btnExit_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    layout->addWidget(editPanel_);
    layout->addLayout(buttons);
    resize(380, 460);

    // Hides the edit panel before the first load; with nothing selected yet, reload falls back to
    // the first row.
    setEditing(false);
    reload();
    if (grid_->rowCount() > 0) grid_->selectRow(0);
}

void NameListWindow::reload() {
    // The current ID is read before the grid is cleared, so the same row can be selected again
    // after the refresh.
    const int keep = currentId();
    grid_->setRowCount(0);
    QList<NamedRow> rows;
    try {
        rows = listNames(*ctx_.db, kind_);
    } catch (const store::DbError& e) {
        showDbError(this, e);
    }
    grid_->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        auto* item = new QTableWidgetItem(rows[r].name);
        item->setData(Qt::UserRole, rows[r].id);
        grid_->setItem(r, 0, item);
    }
    // When the kept row is gone, after a delete for example, the selection falls back to the first
    // row.
    if (!selectId(keep) && grid_->rowCount() > 0) grid_->selectRow(0);
    updateButtons();
}

int NameListWindow::currentId() const { return ui::idOfCurrentRow(grid_); }

bool NameListWindow::selectId(int id) { return ui::selectRowWithId(grid_, id); }

void NameListWindow::updateButtons() {
    // Only edit and delete need a row; new and exit stay enabled on an empty list.
    const bool any = grid_->rowCount() > 0;
    btnEdit_->setEnabled(any);
    btnDelete_->setEnabled(any);
}

void NameListWindow::setEditing(bool on) {
    editing_ = on;
    editPanel_->setVisible(on);
    // The four list buttons are hidden, not just disabled, while the panel is up, so no other
    // action can start mid-edit.
    for (QPushButton* b : {btnNew_, btnEdit_, btnDelete_, btnExit_}) b->setVisible(!on);
    grid_->setEnabled(!on);
    if (on) {
        edName_->setFocus();
        edName_->selectAll();
    } else {
        grid_->setFocus();
    }
}

void NameListWindow::newRecord() {
    editId_ = 0;
    edName_->clear();
    setEditing(true);
}

void NameListWindow::editRecord() {
    const int id = currentId();
    // An ID of 0 or less means no row is selected, so there is nothing to edit.
    if (id <= 0) return;
    editId_ = id;
    edName_->setText(grid_->item(grid_->currentRow(), 0)->text());
    setEditing(true);
}

void NameListWindow::saveRecord() {
    if (!editing_) return;
    const QString trimmed = edName_->text().trimmed();
    // The trimmed text is written back so the field shows exactly what will be stored.
    edName_->setText(trimmed);
    // checkPath runs before the empty check; when it refuses, the panel stays open with the
    // trimmed text.
    if (!ctx_.checkPath()) return;
    // An empty name keeps the panel open without a message.
    if (trimmed.isEmpty()) {
        edName_->selectAll();
        edName_->setFocus();
        return;
    }
    try {
        const NameSaveResult result = saveName(*ctx_.db, kind_, editId_, trimmed);
        // Duplicate and TooLong keep the panel open with the text selected; TooLong brings its own
        // message, a duplicate gets kNameExists.
        if (result.outcome == NameSave::Duplicate || result.outcome == NameSave::TooLong) {
            Messages::show(this, QStringLiteral("Внимание"),
                           result.outcome == NameSave::TooLong ? result.message : nomtext::kNameExists, Icon::Warning);
            edName_->selectAll();
            edName_->setFocus();
            return;
        }
        lastSavedId_ = result.id;
        // The panel closes before reload, and selectId then replaces reload's choice with the row
        // just saved.
        setEditing(false);
        reload();
        selectId(result.id);
        Q_EMIT NomenclatureNotifier::instance().namesChanged();
    } catch (const store::DbError& e) {
        showDbError(this, e);
    }
}

void NameListWindow::cancelRecord() {
    if (!editing_) return;
    setEditing(false);
}

void NameListWindow::deleteRecord() {
    if (!ctx_.checkPath()) return;
    const int id = currentId();
    if (id <= 0) return;
    const QString inUse = kind_ == NameKind::Article ? nomtext::kArticleInUse : nomtext::kBrandInUse;
    try {
        // The in-use test runs before the question; deleteName refuses again if a model was added
        // meanwhile, and the same warning is shown.
        if (nameInUse(*ctx_.db, kind_, id)) {
            Messages::show(this, QStringLiteral("Изтриване"), inUse, Icon::Warning);
            return;
        }
        if (!Messages::ask(this, QStringLiteral("Изтриване"), nomtext::kAskDelete)) return;
        if (!deleteName(*ctx_.db, kind_, id)) Messages::show(this, QStringLiteral("Изтриване"), inUse, Icon::Warning);
        else Q_EMIT NomenclatureNotifier::instance().namesChanged();
    } catch (const store::DbError& e) {
        showDbError(this, e);
    }
    // Reloads on every path, including a refusal or a store error, so the grid shows the rows as
    // stored.
    reload();
}

void NameListWindow::closeEvent(QCloseEvent* e) {
    // While a name is edited, closing the window is ignored; the user must save or cancel first.
    if (editing_) e->ignore();
    else QDialog::closeEvent(e);
}

void NameListWindow::reject() {
    // Esc while a name is edited is "Отказ"; the window itself stays.
    if (editing_) cancelRecord();
    else QDialog::reject();
}

void NameListWindow::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        // F1 opens the help topic for the kind the window was built for.
        kit::Help::open(kind_ == NameKind::Article ? QStringLiteral("editarts") : QStringLiteral("editmarka"), this);
        return;
    }
    QDialog::keyPressEvent(e);
}

bool NameListWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edName_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            saveRecord();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace masterdata
