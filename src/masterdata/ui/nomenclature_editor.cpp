/*
 * Shows every model of the nomenclature in a two-level QTreeView and lets the user add, edit and
 * delete models through ModelWindow. Each article gets one bold group row, with its models as
 * children. reload() rebuilds the QStandardItemModel from listModelRows and then restores the open
 * groups and the selection. Each model row keeps its IDs and active mark in custom data roles on
 * its first cell, and indexOfModel, currentModelId and done() read them back. While a ModelWindow
 * runs, modelWindow_ points to it, so scanned codes go to that form instead of moving the grid's
 * selection.
 */
#include "masterdata/ui/nomenclature_editor.h"

#include "core/settings.h"
#include "kit/appcontext.h"
#include "kit/help.h"
#include "kit/messages.h"
#include "kit/scanner/scandispatch.h"
#include "masterdata/ui/models_window.h"
#include "masterdata/ui/partners_common.h"
#include "store/database.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

namespace masterdata {

using kit::Icon;
using kit::Messages;

namespace {

// The grid groups by article: a group row per article, the models under it.
enum Column { ColGroup, ColCode, ColMarka, ColModel, ColNote, ColActive, ColumnCount };

// The custom roles live on the column-0 item of each row. Group rows carry only the article ID and
// name, so reading kModelIdRole on a group gives 0, which the code treats as no model.
constexpr int kModelIdRole = Qt::UserRole + 1;
constexpr int kArtIdRole = Qt::UserRole + 2;
constexpr int kActiveRole = Qt::UserRole + 3;
constexpr int kArtNameRole = Qt::UserRole + 4;

// With auto-default off, a button that has had focus does not become the dialog's default button,
// which Enter would press.
QPushButton* makeButton(const QString& text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// Every cell is read-only; models change only through ModelWindow.
QStandardItem* cell(const QString& text) {
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    return item;
}

} // namespace

NomenclatureEditor::NomenclatureEditor(kit::AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("NomenclatureEditor"));
    setWindowTitle(QStringLiteral("Редакция/въвеждане на номенклатурата"));

    lblMarka_ = new QLabel(this);
    lblMarka_->setObjectName(QStringLiteral("lblMarka"));
    lblModel_ = new QLabel(this);
    lblModel_->setObjectName(QStringLiteral("lblModel"));
    lblArt_ = new QLabel(this);
    lblArt_->setObjectName(QStringLiteral("lblArt"));
    for (QLabel* l : {lblMarka_, lblModel_, lblArt_}) {
        QFont f = l->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 1.2);
        l->setFont(f);
    }
    auto* header = new QHBoxLayout;
    header->addWidget(lblMarka_);
    header->addSpacing(16);
    header->addWidget(lblModel_, 1);
    header->addSpacing(16);
    header->addWidget(lblArt_);

    model_ = new QStandardItemModel(0, ColumnCount, this);
    model_->setHorizontalHeaderLabels({QStringLiteral("Артикул"), QStringLiteral("Код на стока"),
                                       QStringLiteral("Марка"), QStringLiteral("Модел"),
                                       QStringLiteral("Информация"), QStringLiteral("Активен")});
    grid_ = new QTreeView(this);
    grid_->setObjectName(QStringLiteral("grid"));
    grid_->setModel(model_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setUniformRowHeights(true);
    grid_->setAlternatingRowColors(true);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    grid_->header()->setSectionsMovable(true);
    // Any change of the current row, whether by mouse, keyboard or code, refreshes the header
    // labels and the buttons.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { onCurrentChanged(); });
    // A double click on a group row (no valid parent) does nothing; only model rows open for
    // editing.
    connect(grid_, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.parent().isValid()) editRecord();
    });

    menu_ = new QMenu(this);
    // Adds a named context-menu entry bound to a member slot of this editor.
    auto addAction = [this](const QString& text, const char* name, void (NomenclatureEditor::*slot)()) {
        QAction* a = menu_->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
    };
    addAction(QStringLiteral("Разгъване селекция"), "mnExpandSelection", &NomenclatureEditor::expandSelection);
    addAction(QStringLiteral("Свиване селекция"), "mnCollapseSelection", &NomenclatureEditor::collapseSelection);
    menu_->addSeparator();
    addAction(QStringLiteral("Пълно разгъване"), "mnExpandAll", &NomenclatureEditor::expandAll);
    addAction(QStringLiteral("Пълно свиване"), "mnCollapseAll", &NomenclatureEditor::collapseAll);
    // The request position arrives in viewport coordinates, and popup() needs global ones.
    connect(grid_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { menu_->popup(grid_->viewport()->mapToGlobal(at)); });

    btnNew_ = makeButton(QStringLiteral("Нов запис"), "btnNew", this);
    btnEdit_ = makeButton(QStringLiteral("Редакция"), "btnEdit", this);
    btnDelete_ = makeButton(QStringLiteral("Изтриване"), "btnDelete", this);
    btnExit_ = makeButton(QStringLiteral("Изход (Esc)"), "btnExit", this);
    connect(btnNew_, &QPushButton::clicked, this, &NomenclatureEditor::newRecord);
    connect(btnEdit_, &QPushButton::clicked, this, &NomenclatureEditor::editRecord);
    connect(btnDelete_, &QPushButton::clicked, this, &NomenclatureEditor::deleteRecord);
    // Exit rejects the dialog, which still passes through the overridden done(), so the layout is
    // saved and closedOnModel is emitted.
    connect(btnExit_, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnNew_);
    buttons->addWidget(btnEdit_);
    buttons->addWidget(btnDelete_);
    buttons->addStretch();
    buttons->addWidget(btnExit_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(grid_, 1);
    layout->addLayout(buttons);
    resize(860, 560);

    // There is no current item yet, so selectId resolves to 0 and reload falls back to making the
    // first group row current.
    reload();
    // The stored layout first; the goods-code column always follows the option.
    core::Settings settings;
    const QByteArray state = settings.raw().value(QString::fromLatin1(kLayoutKey)).toByteArray();
    // The default widths apply when nothing is stored or restoreState rejects the stored bytes;
    // the Active column keeps Qt's default width.
    if (state.isEmpty() || !grid_->header()->restoreState(state)) {
        grid_->setColumnWidth(ColGroup, 200);
        grid_->setColumnWidth(ColCode, 110);
        grid_->setColumnWidth(ColMarka, 120);
        grid_->setColumnWidth(ColModel, 200);
        grid_->setColumnWidth(ColNote, 130);
    }
    applyCodeColumn();

    // Opening: all groups closed but the first, whose first model is selected.
    grid_->collapseAll();
    // For example, with three articles only the first group is expanded and its first model
    // becomes current, so Edit works at once; with no rows, focus goes to "Нов запис".
    if (model_->rowCount() > 0 && modelCount_ > 0) {
        const QModelIndex first = model_->index(0, 0);
        grid_->expand(first);
        grid_->setCurrentIndex(model_->index(0, 0, first));
        grid_->setFocus();
    } else {
        btnNew_->setFocus();
    }
    // Keeps the labels and buttons correct even when setCurrentIndex did not change the index and
    // so emitted no currentChanged.
    onCurrentChanged();

    // Scanned codes select models while the editor is the window the user works in.
    kit::scan::Dispatch::instance().add(
        kit::scan::Context::NomenclatureEditor, this,
        [this] { return isVisible() && !(modelWindow_ && modelWindow_->isVisible()); },
        kit::scan::selectModel([this](const QString& code) { return selectByCode(code); },
                               [this] { grid_->setFocus(); }));
}

// Hides the goods-code column whenever the barcode option is off, and shows it otherwise.
void NomenclatureEditor::applyCodeColumn() { grid_->setColumnHidden(ColCode, !ctx_.options.barcode); }

void NomenclatureEditor::reload(int selectId) {
    // Without an explicit ID, the selected model stays selected after the rebuild; a group row or
    // no selection gives 0.
    if (selectId <= 0) selectId = currentModelId();
    // Groups open before stay open.
    QSet<int> open;
    // Open groups are recorded by article ID, not by row number, because rows shift when articles
    // appear or disappear.
    for (int r = 0; r < model_->rowCount(); ++r) {
        const QModelIndex g = model_->index(r, 0);
        if (grid_->isExpanded(g)) open.insert(g.data(kArtIdRole).toInt());
    }
    QList<ModelRow> rows;
    try {
        rows = listModelRows(*ctx_.db);
    } catch (const store::DbError& e) {
        // On a database error the message is shown and rows stays empty. The grid is then cleared
        // and modelCount_ becomes 0, which disables Edit and Delete.
        showDbError(this, e);
    }
    model_->removeRows(0, model_->rowCount());
    modelCount_ = int(rows.size());
    QStandardItem* group = nullptr;
    int groupArt = -1;
    for (const ModelRow& r : rows) {
        // A new group starts whenever the article ID differs from the previous row's. Each article
        // therefore gets a single group only if listModelRows returns its models next to each
        // other.
        if (!group || r.data.idArt != groupArt) {
            groupArt = r.data.idArt;
            group = cell(r.artikul);
            group->setData(groupArt, kArtIdRole);
            group->setData(r.artikul, kArtNameRole);
            QFont f = group->font();
            f.setBold(true);
            group->setFont(f);
            QList<QStandardItem*> groupRow{group};
            for (int c = 1; c < ColumnCount; ++c) groupRow << cell(QString());
            model_->appendRow(groupRow);
            // Spanning lets the article text with its count run across the empty cells of the
            // group row.
            grid_->setFirstColumnSpanned(model_->rowCount() - 1, QModelIndex(), true);
        }
        auto* first = cell(QString());
        first->setData(r.data.id, kModelIdRole);
        first->setData(r.data.idArt, kArtIdRole);
        // The active mark is kept as a role so that done() can report it without reading the check
        // column.
        first->setData(r.data.active, kActiveRole);
        first->setData(r.artikul, kArtNameRole);
        auto* active = cell(QString());
        // The check mark is display-only: the cell is not checkable and only shows a state through
        // CheckStateRole.
        active->setCheckable(false);
        active->setData(r.data.active ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        group->appendRow({first, cell(r.data.barkod), cell(r.marka), cell(r.data.model), cell(r.data.note), active});
        // The label is rewritten after each child, so it ends with the final count; an article "A"
        // with three models reads "A  (3)".
        group->setText(QStringLiteral("%1  (%2)").arg(r.artikul).arg(group->rowCount()));
    }
    for (int r = 0; r < model_->rowCount(); ++r) {
        const QModelIndex g = model_->index(r, 0);
        if (open.contains(g.data(kArtIdRole).toInt())) grid_->expand(g);
    }
    // If the wanted model is not in the grid (deleted, or never listed), the first group row
    // becomes current rather than leaving no selection.
    if (!selectModel(selectId) && model_->rowCount() > 0) grid_->setCurrentIndex(model_->index(0, 0));
    onCurrentChanged();
}

// A linear search over every group's children that compares the model ID stored in column 0. It
// returns an invalid index for id <= 0 or when the ID is not shown.
QModelIndex NomenclatureEditor::indexOfModel(int id) const {
    if (id <= 0) return {};
    for (int g = 0; g < model_->rowCount(); ++g) {
        const QModelIndex group = model_->index(g, 0);
        for (int r = 0; r < model_->rowCount(group); ++r) {
            const QModelIndex m = model_->index(r, 0, group);
            if (m.data(kModelIdRole).toInt() == id) return m;
        }
    }
    return {};
}

// Maps any cell to its group: a model row yields its parent group, a group row yields itself, and
// an invalid index yields an invalid one.
QModelIndex NomenclatureEditor::groupIndex(const QModelIndex& index) const {
    if (!index.isValid()) return {};
    const QModelIndex first = index.sibling(index.row(), 0);
    return first.parent().isValid() ? first.parent() : first;
}

bool NomenclatureEditor::selectModel(int id) {
    const QModelIndex m = indexOfModel(id);
    if (!m.isValid()) return false;
    // The parent group is expanded first, so the row is visible when it becomes current and is
    // scrolled into view.
    grid_->expand(m.parent());
    grid_->setCurrentIndex(m);
    grid_->scrollTo(m);
    return true;
}

int NomenclatureEditor::currentModelId() const {
    const QModelIndex cur = grid_->currentIndex();
    // Group rows and an empty selection both give 0, which the callers treat as no model.
    if (!cur.isValid() || !cur.parent().isValid()) return 0;
    return cur.sibling(cur.row(), 0).data(kModelIdRole).toInt();
}

void NomenclatureEditor::onCurrentChanged() {
    const QModelIndex cur = grid_->currentIndex();
    const bool onModel = cur.isValid() && cur.parent().isValid();
    lblMarka_->setText(onModel ? cur.sibling(cur.row(), ColMarka).data().toString() : QString());
    lblModel_->setText(onModel ? cur.sibling(cur.row(), ColModel).data().toString() : QString());
    lblArt_->setText(cur.isValid() ? cur.sibling(cur.row(), 0).data(kArtNameRole).toString() : QString());
    // Edit and Delete depend only on whether any model exists, not on the current row; editRecord
    // and deleteRecord return early when a group row is current.
    btnEdit_->setEnabled(modelCount_ > 0);
    btnDelete_->setEnabled(modelCount_ > 0);
}

// The window lives on the stack for the modal run. modelWindow_ is set only for that span, so the
// scanner predicate and onScannedCode reach the form, and it is cleared before the window is
// destroyed.
void NomenclatureEditor::runModelWindow(const ModelData& data) {
    ModelWindow window(ctx_, data, this);
    modelWindow_ = &window;
    const int result = runDialog(window);
    modelWindow_ = nullptr;
    // After a save the grid is rebuilt and the stored model selected, whether it was new or
    // edited.
    if (result == QDialog::Accepted) reload(window.savedId());
    grid_->setFocus();
}

void NomenclatureEditor::newRecord() {
    const QModelIndex group = groupIndex(grid_->currentIndex());
    if (group.isValid()) grid_->expand(group);
    runModelWindow(ModelData{});
}

void NomenclatureEditor::editRecord() {
    const int id = currentModelId();
    if (id <= 0) return;
    try {
        // An empty result means the model was removed after the grid was read, so the grid is
        // refreshed instead of opening a form.
        if (const auto data = loadModel(*ctx_.db, id)) runModelWindow(*data);
        else reload();
    } catch (const store::DbError& e) {
        showDbError(this, e);
    }
}

void NomenclatureEditor::deleteRecord() {
    // Nothing is deleted unless checkPath() passes.
    if (!ctx_.checkPath()) return;
    const int id = currentModelId();
    if (id <= 0) return;
    try {
        // Models with stock or deliveries are refused before the user is asked. A false result
        // from deleteModel is reported with the same in-use message.
        if (modelHasStock(*ctx_.db, id) || modelHasDeliveries(*ctx_.db, id)) {
            Messages::show(this, QStringLiteral("Изтриване"), nomtext::kModelInUse, Icon::Warning);
            return;
        }
        if (!Messages::ask(this, QStringLiteral("Изтриване"), nomtext::kAskDelete)) return;
        if (!deleteModel(*ctx_.db, id)) {
            Messages::show(this, QStringLiteral("Изтриване"), nomtext::kModelInUse, Icon::Warning);
            return;
        }
        // The neighbour takes the selection.
        const QModelIndex cur = grid_->currentIndex();
        // The neighbour is taken within the same group: the next model, otherwise the previous
        // one. Deleting the last of three models selects the second; deleting a group's only model
        // leaves next invalid and nextId 0.
        const QModelIndex next = cur.sibling(cur.row() + 1, 0).isValid() ? cur.sibling(cur.row() + 1, 0)
                                                                         : cur.sibling(cur.row() - 1, 0);
        const int nextId = next.isValid() ? next.data(kModelIdRole).toInt() : 0;
        reload(nextId);
        // When the deleted model had no neighbour in its group, the first group row ends up
        // current.
        if (nextId == 0 && model_->rowCount() > 0) grid_->setCurrentIndex(model_->index(0, 0));
        // The notifier is given 0, so no particular model is named as changed.
        Q_EMIT NomenclatureNotifier::instance().modelsChanged(0);
    } catch (const store::DbError& e) {
        showDbError(this, e);
    }
}

// Looks the code up in the database, not in the grid, so models the grid does not show yet are
// found too. On a database error the message is shown and false returned.
bool NomenclatureEditor::selectByCode(const QString& code) {
    std::optional<int> found;
    try {
        found = findModelByCode(*ctx_.db, code);
    } catch (const store::DbError& e) {
        showDbError(this, e);
        return false;
    }
    if (!found) return false;
    if (selectModel(*found)) return true;
    reload(*found); // stored by another workstation since the grid was read
    return selectModel(*found);
}

void NomenclatureEditor::onScannedCode(const QString& code, bool byHand) {
    // While a ModelWindow is open, the code goes to that form, which takes it as the model's goods
    // code.
    if (modelWindow_) {
        modelWindow_->onScannedCode(code, byHand);
        return;
    }
    // Codes longer than kMaxGoodsCode are refused without a lookup; byHand picks the message text
    // for a code typed by hand.
    if (code.size() > kMaxGoodsCode || !selectByCode(code))
        Messages::show(this, QStringLiteral("Грешка"), byHand ? nomtext::kCodeNotFoundByHand : nomtext::kCodeNotFound,
                       Icon::Warning);
    grid_->setFocus();
}

void NomenclatureEditor::expandSelection() {
    const QModelIndex group = groupIndex(grid_->currentIndex());
    // Groups hold a single level, so this opens just the current article's group.
    if (group.isValid()) grid_->expandRecursively(group);
}

void NomenclatureEditor::collapseSelection() {
    const QModelIndex group = groupIndex(grid_->currentIndex());
    if (!group.isValid()) return;
    grid_->collapse(group);
    // The current index moves to the group row because a collapsed model row would be hidden.
    grid_->setCurrentIndex(group);
}

void NomenclatureEditor::expandAll() { grid_->expandAll(); }

void NomenclatureEditor::collapseAll() {
    // The group is taken before collapsing so that it can stay current afterwards.
    const QModelIndex group = groupIndex(grid_->currentIndex());
    grid_->collapseAll();
    if (group.isValid()) grid_->setCurrentIndex(group);
}

void NomenclatureEditor::done(int r) {
    // Closing goes on whatever checkPath() returns.
    ctx_.checkPath();
    core::Settings settings;
    // saveState holds the column order, widths and hidden state, and the constructor restores it
    // from the same key.
    settings.raw().setValue(QString::fromLatin1(kLayoutKey), grid_->header()->saveState());
    const QModelIndex cur = grid_->currentIndex();
    const int id = currentModelId();
    // The ID and active mark are read before QDialog::done, so the signals carry the row that was
    // current at closing; a group row gives id 0 and active false.
    const bool active = id > 0 && cur.sibling(cur.row(), 0).data(kActiveRole).toBool();
    QDialog::done(r);
    Q_EMIT closedOnModel(id, active);
    // The application-wide notifier receives the same ID that closedOnModel carries.
    Q_EMIT NomenclatureNotifier::instance().modelsChanged(id);
}

void NomenclatureEditor::keyPressEvent(QKeyEvent* e) {
    // F1 opens the "Nomenklatura" help topic; every other key, Esc included, goes to QDialog's own
    // handling.
    if (e->key() == Qt::Key_F1) {
        kit::Help::open(QStringLiteral("Nomenklatura"), this);
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace masterdata
