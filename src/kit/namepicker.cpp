/*
 * Implements the drop-down name chooser. The constructor builds the list, a hint and the
 * Да/Отказ/Добавяне buttons, and reads no names. showEvent calls reload, which runs the caller's
 * rows function and fills the combo with each name, keeping its ID as item data. add runs the
 * caller's register function and reloads, selecting the ID it hands back. choose copies the
 * current item's ID and text into chosenId_/chosenName_ before accepting; otherwise they stay 0
 * and empty.
 */
#include "kit/namepicker.h"

#include "kit/dberror.h"
#include "kit/listwindow.h"
#include "store/database.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kit {

NamePicker::NamePicker(AppContext& ctx, Setup setup, QWidget* parent)
    : QDialog(parent), ctx_(ctx), setup_(std::move(setup)) {
    setObjectName(setup_.name);
    setWindowTitle(setup_.title);
    cbNames_ = new QComboBox(this);
    cbNames_->setObjectName(QStringLiteral("cbNames"));
    cbNames_->setMinimumWidth(280);
    // The filter sees Ctrl+Ins typed in the combo before the combo handles it, so the key can open
    // the register.
    cbNames_->installEventFilter(this);
    auto* label = new QLabel(setup_.label, this);
    auto* hint = new QLabel(setup_.hint, this);
    hint->setObjectName(QStringLiteral("lblHint"));
    btnYes_ = makeButton(QStringLiteral("Да"), "btnYes", this);
    auto* btnCancel = makeButton(QStringLiteral("Отказ"), "btnCancel", this);
    btnAdd_ = makeButton(QStringLiteral("Добавяне"), "btnAdd", this);
    // Да is made the default by hand (makeButton turns auto-default off), so Enter in the list
    // chooses.
    btnYes_->setDefault(true);
    connect(btnYes_, &QPushButton::clicked, this, &NamePicker::choose);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnAdd_, &QPushButton::clicked, this, &NamePicker::add);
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

void NamePicker::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A failed path check closes the picker; the reject is posted through the event loop, so it
    // runs after the show event has finished.
    if (!reload()) QTimer::singleShot(0, this, &QDialog::reject);
}

bool NamePicker::reload(int selectId) {
    if (!ctx_.checkPath()) return false;
    cbNames_->clear();
    QList<NamedChoice> rows;
    if (setup_.rows) {
        try {
            rows = setup_.rows();
        } catch (const store::DbError& e) {
            showDbError(this, e);
        }
    }
    for (const NamedChoice& r : rows)
        cbNames_->addItem(r.name, r.id);
    // With no names only Добавяне can go on, so it takes the focus.
    if (rows.isEmpty()) {
        btnYes_->setEnabled(false);
        btnAdd_->setFocus();
        return true;
    }
    // A selectId of 0, or one not in the list, selects the first name; e.g. add returning 17
    // selects the item whose data is 17.
    const int at = selectId > 0 ? cbNames_->findData(selectId) : -1;
    cbNames_->setCurrentIndex(at >= 0 ? at : 0);
    btnYes_->setEnabled(true);
    cbNames_->setFocus();
    return true;
}

void NamePicker::add() {
    const int handed = setup_.add ? setup_.add() : 0;
    // reload fails only on the path check, and then the picker closes, as it does on show.
    if (!reload(handed)) reject();
}

void NamePicker::choose() {
    const int at = cbNames_->currentIndex();
    if (at < 0) return;
    chosenId_ = cbNames_->itemData(at).toInt();
    chosenName_ = cbNames_->itemText(at);
    accept();
}

bool NamePicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == cbNames_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Insert && (key->modifiers() & Qt::ControlModifier)) {
            add();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kit
