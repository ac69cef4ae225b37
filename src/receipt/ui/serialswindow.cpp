/*
 * Collects the serial numbers of one model up to a required count, in a dialog that switches
 * between a browse panel (grid and list buttons) and an edit panel (one line box). The working
 * list list_ holds the serials; refill rebuilds the grid from it, each row carrying its list index
 * in the hidden "Row" column, and editIndex_ tells which entry the edit panel writes (list_.size()
 * for a new one, -1 while browsing). A save refuses serials found in inStock_, which the
 * constructor reads once, and serials already in the list; TfmGenerate supplies a count and a
 * start for consecutive serials. Closing leaves the list either empty or at the required count,
 * and in StockRow mode writes it over the stock row's serials, keeping the window open if that
 * write fails.
 */
#include "receipt/ui/serialswindow.h"

#include "kit/dberror.h"
#include "kit/dialogs.h"
#include "kit/grid/grid.h"
#include "kit/help.h"
#include "kit/listwindow.h"
#include "kit/messages.h"
#include "kit/scanner/scandispatch.h"
#include "store/database.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace receipt {

// ------------------------------------------------------------------ the generator

TfmGenerate::TfmGenerate(int maximum, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfmGenerate"));
    setWindowTitle(QStringLiteral("Генериране поредни номера"));
    auto* form = new QFormLayout;
    count_ = new QSpinBox(this);
    count_->setObjectName(QStringLiteral("seCount"));
    // With a maximum of zero or below, the box still offers 1; the default is the whole room
    // given.
    count_->setRange(1, std::max(1, maximum));
    count_->setValue(std::max(1, maximum));
    start_ = new QLineEdit(this);
    start_->setObjectName(QStringLiteral("edStart"));
    start_->setMaxLength(kSerialWidth);
    // Only digits up to kSerialWidth characters can be typed as the start.
    start_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), start_));
    form->addRow(QStringLiteral("Брой"), count_);
    form->addRow(QStringLiteral("Стартов номер"), start_);
    auto* ok = kit::makeButton(QStringLiteral("Генерация"), "btnGenerate", this);
    auto* cancel = kit::makeButton(QStringLiteral("Отказ"), "btnCancel", this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

int TfmGenerate::count() const {
    return count_->value();
}
QString TfmGenerate::start() const {
    return start_->text();
}

// ------------------------------------------------------------------ the serial window

TInpSN::TInpSN(kit::AppContext& ctx, Mode mode, int modelId, int required, int shopId, QWidget* parent)
    : QDialog(parent), ctx_(ctx), mode_(mode), modelId_(modelId), required_(required), shopId_(shopId) {
    setObjectName(QStringLiteral("TInpSN"));
    setWindowTitle(QStringLiteral("Серийни номера"));
    resize(360, 420);
    // On a read failure the error is shown and the window still opens with an empty inStock_, so
    // no serial is then refused as being in stock.
    try {
        inStock_ = serialsInStock(*ctx_.db, modelId_);
    } catch (const store::DbError& e) {
        kit::showDbError(this, e, kit::DbAction::Read);
    }

    grid_ = new kit::Grid(this);
    grid_->setObjectName(QStringLiteral("dbgSN"));
    grid_->setColumns({{.field = QStringLiteral("SerNo"), .caption = QStringLiteral("Сериен номер")},
                       {.field = QStringLiteral("Row"),
                        .caption = QStringLiteral("Ред"),
                        .type = kit::ColumnType::Int,
                        .visible = false}});
    // Row is the list index, so selectByKey in refill finds a row by its position in list_.
    grid_->setKeyFields({QStringLiteral("Row")});
    grid_->setColumnWidth(QStringLiteral("SerNo"), 260);
    // Lets eventFilter take "+" on the grid before the view uses the key.
    grid_->view()->installEventFilter(this);
    connect(grid_, &kit::Grid::rowActivated, this, &TInpSN::btnEditClick);

    panels_ = new QStackedWidget(this);
    auto* browse = new QWidget(panels_);
    auto* top = new QVBoxLayout(browse);
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(new QLabel(QStringLiteral("Необходим брой записи:"), browse));
    auto* lbCount = new QLabel(QString::number(required_), browse);
    lbCount->setObjectName(QStringLiteral("lbCount"));
    countRow->addWidget(lbCount);
    countRow->addStretch();
    top->addLayout(countRow);
    auto* buttons = new QHBoxLayout;
    btnNew_ = kit::makeButton(QStringLiteral("Нов запис"), "btnNew", browse);
    auto* btnEdit = kit::makeButton(QStringLiteral("Редакция"), "btnEdit", browse);
    auto* btnDelete = kit::makeButton(QStringLiteral("Изтриване"), "btnDelete", browse);
    auto* btnGenerate =
        kit::makeButton(QStringLiteral("Генериране на поредни номера"), "btnGenerate", browse);
    connect(btnNew_, &QPushButton::clicked, this, &TInpSN::btnNewClick);
    connect(btnEdit, &QPushButton::clicked, this, &TInpSN::btnEditClick);
    connect(btnDelete, &QPushButton::clicked, this, &TInpSN::btnDeleteClick);
    connect(btnGenerate, &QPushButton::clicked, this, &TInpSN::btnGenerateClick);
    for (QPushButton* b : {btnNew_, btnEdit, btnDelete, btnGenerate})
        buttons->addWidget(b);
    top->addLayout(buttons);

    auto* edit = new QWidget(panels_);
    auto* bottom = new QHBoxLayout(edit);
    edSerial_ = new QLineEdit(edit);
    edSerial_->setObjectName(QStringLiteral("edSerNo"));
    edSerial_->setMaxLength(kSerialWidth);
    // Serials are kept in capitals.
    connect(edSerial_, &QLineEdit::textEdited, this, [this](const QString& t) {
        const int pos = edSerial_->cursorPosition();
        if (t != t.toUpper()) {
            edSerial_->setText(t.toUpper());
            edSerial_->setCursorPosition(pos);
        }
    });
    auto* btnSave = kit::makeButton(QStringLiteral("Запис"), "btnSave", edit);
    auto* btnCancel = kit::makeButton(QStringLiteral("Отказ"), "btnCancel", edit);
    connect(btnSave, &QPushButton::clicked, this, &TInpSN::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &TInpSN::btnCancelClick);
    connect(edSerial_, &QLineEdit::returnPressed, this, &TInpSN::btnSaveClick);
    bottom->addWidget(edSerial_, 1);
    bottom->addWidget(btnSave);
    bottom->addWidget(btnCancel);
    // Page 0 is browsing and page 1 editing, the indexes setEditing switches between.
    panels_->addWidget(browse);
    panels_->addWidget(edit);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_, 1);
    layout->addWidget(panels_);
    kit::Help::bindF1(this, QStringLiteral("inp_sn"));
    setEditing(false);

    // A scanned serial: a line being entered is dropped, then the serial is added and saved
    // as "Запис" does, while there is room for it.
    kit::scan::Dispatch::instance().add(
        kit::scan::Context::SerialNumbers, this, [this] { return isVisible(); },
        kit::scan::addSerial([this] { btnCancelClick(); }, [this] { return list_.size() < required_; },
                             [this](const QString& code) {
                                 // If the list is already full, btnNewClick leaves editIndex_ at
                                 // -1 and btnSaveClick then returns without storing the code.
                                 btnNewClick();
                                 edSerial_->setText(code);
                                 btnSaveClick();
                             }));
}

void TInpSN::setSerials(const QStringList& serials) {
    list_ = serials;
    // The first serial is selected, or nothing when the list is empty.
    refill(list_.isEmpty() ? -1 : 0);
}

bool TInpSN::isEditing() const {
    return editIndex_ >= 0;
}

int TInpSN::currentIndex() const {
    const int row = grid_->currentRow();
    // Maps the grid's current row to its list index; -1 when no row is current.
    return row < 0 ? -1 : grid_->value(row, QStringLiteral("Row")).toInt();
}

void TInpSN::refill(int current) {
    QList<QVariantList> rows;
    for (int i = 0; i < list_.size(); ++i)
        rows << QVariantList{list_.at(i), i};
    grid_->setRows(rows);
    // A current outside the list, such as -1, leaves no row selected.
    if (current >= 0 && current < list_.size()) grid_->selectByKey({current});
}

void TInpSN::setEditing(bool on) {
    panels_->setCurrentIndex(on ? 1 : 0);
    // The grid is disabled while editing so the current row cannot change under editIndex_.
    grid_->setEnabled(!on);
    if (on) {
        edSerial_->setFocus();
        edSerial_->selectAll();
    } else {
        // Clearing editIndex_ is what makes isEditing false again.
        editIndex_ = -1;
        btnNew_->setFocus();
    }
}

void TInpSN::run() {
    // An empty list opens straight into a new entry.
    if (list_.isEmpty()) btnNewClick();
    kit::Dialogs::run(*this);
}

void TInpSN::btnNewClick() {
    if (isEditing()) return;
    // For example, with required 3 and three serials listed, no new entry is started.
    if (list_.size() >= required_) {
        kit::Messages::show(this, QStringLiteral("Съобщение"), sntext::kMaxReached, kit::Icon::Warning);
        return;
    }
    // An index equal to the list size marks an entry that btnSaveClick appends.
    editIndex_ = int(list_.size());
    edSerial_->clear();
    setEditing(true);
}

void TInpSN::btnEditClick() {
    const int i = currentIndex();
    if (isEditing() || i < 0) return;
    editIndex_ = i;
    edSerial_->setText(list_.at(i));
    setEditing(true);
}

void TInpSN::btnDeleteClick() {
    const int i = currentIndex();
    if (isEditing() || i < 0) return;
    list_.removeAt(i);
    // Selects the row that moved into the deleted place, or the new last row; deleting the only
    // row gives refill(-1).
    refill(std::min<int>(i, int(list_.size()) - 1));
}

void TInpSN::btnSaveClick() {
    if (!isEditing()) return;
    const QString serial = edSerial_->text().trimmed();
    // The trimmed text is written back so the box shows what is stored; an empty serial keeps the
    // edit panel open.
    edSerial_->setText(serial);
    if (serial.isEmpty()) {
        edSerial_->setFocus();
        return;
    }
    if (inStock_.contains(serial)) {
        kit::Messages::show(this, QStringLiteral("Грешка"), sntext::kInStock, kit::Icon::Error);
        edSerial_->setFocus();
        edSerial_->selectAll();
        return;
    }
    // An edit that started on an existing row overwrites that row; otherwise the serial is
    // appended.
    const bool isNew = editIndex_ >= list_.size();
    const int stored = isNew ? int(list_.size()) : editIndex_;
    if (isNew)
        list_ << serial;
    else
        list_[stored] = serial;
    // Another row of the list with the same serial: the row just stored goes, and a new
    // row is started in its place.
    for (int i = 0; i < list_.size(); ++i) {
        if (i == stored || list_.at(i) != serial) continue;
        // For example, list [A, B] with row 1 edited to A: list_[1] becomes A, the match at 0
        // removes row 1 leaving [A], and a new entry opens with editIndex_ 1, so row 1's earlier
        // serial B is gone too.
        list_.removeAt(stored);
        refill(-1);
        kit::Messages::show(this, QStringLiteral("Грешка"), sntext::kInList, kit::Icon::Error);
        editIndex_ = int(list_.size());
        edSerial_->clear();
        setEditing(true);
        return;
    }
    // Selects the saved row and returns to browsing.
    refill(stored);
    setEditing(false);
}

void TInpSN::btnCancelClick() {
    if (!isEditing()) return;
    setEditing(false);
    // Nothing is appended until a save, so a cancelled new entry leaves list_ as it was; the grid
    // is redrawn keeping its current row.
    refill(currentIndex());
}

void TInpSN::btnGenerateClick() {
    if (isEditing()) return;
    // room is how many serials are still needed.
    const int room = required_ - int(list_.size());
    if (room <= 0) {
        kit::Messages::show(this, QStringLiteral("Съобщение"), sntext::kMaxReached, kit::Icon::Warning);
        return;
    }
    TfmGenerate dialog(room, this);
    std::optional<std::pair<int, QString>> answer;
    if (kit::Dialogs::accepted(dialog)) answer = std::pair{dialog.count(), dialog.start()};
    // Nothing happens when the dialog is cancelled or normalizedNumber reduces the start to empty.
    if (!answer || normalizedNumber(answer->second).isEmpty()) return;
    // The count is capped at room once more; g.discarded is reported as a warning when above zero.
    const Generated g = generateSerials(answer->second, std::min(answer->first, room), inStock_, list_);
    if (g.discarded > 0)
        kit::Messages::show(this, QStringLiteral("Съобщение"), sntext::kGeneratedDuplicates.arg(g.discarded),
                            kit::Icon::Warning);
    list_ << g.serials;
    // Selects the last appended serial.
    refill(int(list_.size()) - 1);
}

void TInpSN::closeEvent(QCloseEvent* e) {
    // The window cannot close while a serial is being edited.
    if (isEditing()) {
        e->ignore();
        return;
    }
    // For example, required 5 with 3 serials listed: only "Yes" lets it close, and the list is
    // cleared, so an empty list is what is written or returned.
    if (!list_.isEmpty() && list_.size() != required_) {
        if (kit::Messages::choose(this, QStringLiteral("ВНИМАНИЕ!"), sntext::kFewer, kit::Icon::Question,
                                  {kit::Button::Yes, kit::Button::No}, kit::Button::No) != kit::Button::Yes) {
            e->ignore();
            return;
        }
        list_.clear();
    }
    // Only StockRow writes anything; in DeliveryLine mode the caller reads serials() afterwards.
    if (mode_ == Mode::StockRow) {
        try {
            replaceStockSerials(*ctx_.db, shopId_, modelId_, list_);
        } catch (const store::DbError& err) {
            kit::showDbError(this, err);
            // On a failed write the window stays open with the list kept.
            e->ignore();
            return;
        } catch (const store::Refusal& r) {
            kit::showRefusal(this, r);
            e->ignore();
            return;
        }
    }
    e->accept();
    QDialog::closeEvent(e);
}

void TInpSN::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        // A first Escape cancels an edit; one while browsing goes through close() so closeEvent
        // runs its checks.
        if (isEditing())
            btnCancelClick();
        else
            close();
        return;
    }
    // A "+" that reaches the dialog starts a new entry only while browsing.
    if (e->text() == QLatin1String("+") && !isEditing()) {
        btnNewClick();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TInpSN::eventFilter(QObject* watched, QEvent* e) {
    // Installed on the grid's view only; consuming "+" keeps the view from using it, and
    // btnNewClick itself ignores it during an edit.
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->text() == QLatin1String("+")) {
        btnNewClick();
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

} // namespace receipt
