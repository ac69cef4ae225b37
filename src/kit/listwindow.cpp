/*
 * Builds the shared list dialog: the constructor lays out a grid above a button row that holds
 * only a stretch, and setUp, which a subclass calls once, adds the columns, key, help, record
 * buttons and exit button, then subscribes to table changes. reload runs the saved query through
 * guarded, refills the grid, returns to the previous key if it is still there, and resets the
 * buttons. Activating a row leads to editRecord only when the edit button is usable. setUp must
 * run before reload, because reload reads the query and key field that setUp saves.
 */
#include "kit/listwindow.h"

#include "kit/grid/grid.h"
#include "kit/help.h"
#include "kit/tableswatch.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kit {

QPushButton* makeButton(const QString& caption, const char* name, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

ListWindow::ListWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    body_ = new QVBoxLayout(this);
    grid_ = new Grid(this);
    grid_->setObjectName(QStringLiteral("grid"));
    body_->addWidget(grid_, 1);
    buttons_ = new QHBoxLayout;
    buttons_->addStretch();
    body_->addLayout(buttons_);
    // Activation is tied to the edit button's state, so a window without record buttons, or one
    // whose edit button updateButtons has disabled or hidden, ignores it.
    connect(grid_, &Grid::rowActivated, this, [this] {
        if (btnEdit_ && btnEdit_->isEnabled() && btnEdit_->isVisible()) editRecord();
    });
}

void ListWindow::setUp(const Setup& setup) {
    setup_ = setup;
    if (!setup.name.isEmpty()) setObjectName(setup.name);
    setWindowTitle(setup.title);
    QList<GridColumn> columns = setup.columns;
    // currentId and selectId read the key from the grid, so a hidden key column is added when no
    // column names it (compared case-insensitively); e.g. columns {Name} with key ID become {Name,
    // ID hidden}.
    bool hasKey = false;
    for (const GridColumn& c : columns)
        hasKey = hasKey || c.field.compare(setup.keyField, Qt::CaseInsensitive) == 0;
    if (!hasKey)
        columns << GridColumn{
            .field = setup.keyField, .caption = setup.keyField, .type = ColumnType::Int, .visible = false};
    grid_->setColumns(columns);
    grid_->setKeyFields({setup.keyField});
    if (!setup.previewField.isEmpty()) grid_->setPreviewField(setup.previewField);
    if (!setup.helpTopic.isEmpty()) Help::bindF1(this, setup.helpTopic);

    if (setup.recordButtons) {
        btnNew_ = makeButton(QStringLiteral("Нов запис"), "btnNew", this);
        btnEdit_ = makeButton(QStringLiteral("Редакция"), "btnEdit", this);
        btnDelete_ = makeButton(QStringLiteral("Изтриване"), "btnDelete", this);
        connect(btnNew_, &QPushButton::clicked, this, [this] { newRecord(); });
        connect(btnEdit_, &QPushButton::clicked, this, [this] { editRecord(); });
        connect(btnDelete_, &QPushButton::clicked, this, [this] { deleteRecord(); });
        // Inserted at 0..2, before the stretch the constructor added, so the record buttons sit at
        // the left.
        buttons_->insertWidget(0, btnNew_);
        buttons_->insertWidget(1, btnEdit_);
        buttons_->insertWidget(2, btnDelete_);
    }
    btnExit_ = makeButton(setup.exitCaption, "btnExit", this);
    connect(btnExit_, &QPushButton::clicked, this, &QDialog::reject);
    buttons_->addWidget(btnExit_);

    // Any change to a listed table reloads the whole list; the list of changed tables is ignored.
    if (!setup.tables.isEmpty())
        watchTables(this, ctx_.db, setup.tables, [this](const QStringList&) { reload(); });
}

QPushButton* ListWindow::addButton(const QString& caption, const char* name, std::function<void()> onClick) {
    QPushButton* b = makeButton(caption, name, this);
    connect(b, &QPushButton::clicked, this, std::move(onClick));
    // Extra buttons go just before the stretch; e.g. with the three record buttons and Exit the
    // row holds 5 items, so the new button lands at index 3, after Изтриване.
    buttons_->insertWidget(buttons_->count() - (btnExit_ ? 2 : 1), b);
    return b;
}

int ListWindow::currentId() const {
    return grid_->currentValue(setup_.keyField).toInt();
}

bool ListWindow::selectId(int id) {
    return id > 0 && grid_->selectByKey({id});
}

int ListWindow::rowCount() const {
    return grid_->rowCount();
}

void ListWindow::reload() {
    // The key is taken before the refill; if it is gone, or was 0 (which selectId rejects), the
    // first row is selected.
    const int keep = currentId();
    store::Database::ValueRows read;
    // With no database, no query, or a failure that guarded reports, `read` stays empty and the
    // grid is emptied.
    if (ctx_.db && setup_.query) guarded([&] { read = setup_.query(*ctx_.db); }, DbAction::Read);
    grid_->setRows(read.fields, std::move(read.rows));
    if (!selectId(keep)) grid_->selectFirstRow();
    updateButtons();
    Q_EMIT reloaded();
}

void ListWindow::updateButtons() {
    const bool any = grid_->rowCount() > 0;
    if (btnEdit_) btnEdit_->setEnabled(any);
    if (btnDelete_) btnDelete_->setEnabled(any);
}

bool ListWindow::guarded(const std::function<void()>& call, DbAction action) {
    return kit::guarded(this, call, action);
}

} // namespace kit
