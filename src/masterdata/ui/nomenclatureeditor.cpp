/*
 * Presents every model of the nomenclature in a kit::ListWindow grid grouped by article, and lets
 * the user add, edit and delete models through ModelWindow. The constructor hands setUp the
 * columns, the SQL query and the key field. It then adds bold header labels that follow the
 * current row and gives each article group a model count. Changes go straight to the database,
 * after which reload() refreshes the list and selects the model concerned. While a ModelWindow
 * runs, modelWindow_ points to it, so scanned codes reach that form instead of the grid.
 */
#include "masterdata/ui/nomenclatureeditor.h"

#include "kit/appcontext.h"
#include "kit/dberror.h"
#include "kit/dialogs.h"
#include "kit/help.h"
#include "kit/listwindow.h"
#include "kit/messages.h"
#include "kit/scanner/scandispatch.h"
#include "kit/tableswatch.h"
#include "masterdata/ui/common.h"
#include "masterdata/ui/modelswindow.h"
#include "store/database.h"

#include "kit/grid/grid.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace masterdata {

using kit::Icon;
using kit::Messages;

namespace {

using kit::makeButton;

// Names the hidden ID column, which is also the list's key field; deleteRecord reads neighbour IDs
// from it by this name.
const QString kIdModel = QStringLiteral("IDmodel");
const QString kBarkod = QStringLiteral("Barkod");

} // namespace

NomenclatureEditor::NomenclatureEditor(kit::AppContext& ctx, QWidget* parent) : kit::ListWindow(ctx, parent) {
    setUp(
        {.name = QStringLiteral("NomenclatureEditor"),
         .title = QStringLiteral("Редакция/въвеждане на номенклатурата"),
         .helpTopic = QStringLiteral("Nomenklatura"),
         .columns = {{.field = kBarkod, .caption = QStringLiteral("Код на стока"), .width = 150},
                     {.field = QStringLiteral("Artikul"), .caption = QStringLiteral("Артикул"), .width = 160},
                     {.field = QStringLiteral("Marka"), .caption = QStringLiteral("Марка"), .width = 130},
                     {.field = QStringLiteral("Model"), .caption = QStringLiteral("Модел"), .width = 220},
                     {.field = QStringLiteral("Note"), .caption = QStringLiteral("Информация"), .width = 150},
                     {.field = QStringLiteral("Active"),
                      .caption = QStringLiteral("Активен"),
                      .type = kit::ColumnType::Bool},
                     {.field = kIdModel,
                      .caption = QStringLiteral("ID"),
                      .type = kit::ColumnType::Int,
                      .visible = false}},
         .query =
             [](store::Database& db) {
                 // Every model, active or not, with its article and brand names.
                 return db.valueRows(QStringLiteral(
                     "select m.{IDmodel}, m.{Barkod}, a.{Artikul} as {Artikul}, k.{Marka} as {Marka}, "
                     "m.{Model}, "
                     "m.{Note}, m.{Active} from {Model} m left join {Art} a on a.{IDart} = m.{IDart} "
                     "left join {Marka} k on k.{IDmarka} = m.{IDmarka} "
                     "order by a.{Artikul}, k.{Marka}, m.{Model}, m.{IDmodel}"));
             },
         .keyField = kIdModel,
         .exitCaption = QStringLiteral("Изход (Esc)"),
         .tables = {QStringLiteral("Model"), QStringLiteral("Art"), QStringLiteral("Marka")}});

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
    // Inserted at position 0 so the labels sit above the grid in the list window's body.
    body()->insertLayout(0, header);

    kit::Grid* g = grid();
    // Groups are built by article name, and models inside a group are sorted by brand, then by
    // model.
    g->groupBy(QStringLiteral("Artikul"));
    g->setSort({{QStringLiteral("Marka")}, {QStringLiteral("Model")}});
    // Each group shows how many models it holds, counted on the Model field and formatted as a
    // whole number.
    g->setGroupSummaries(
        {{.field = QStringLiteral("Model"), .kind = kit::SummaryKind::Count, .format = QStringLiteral("0")}});
    // The layout name is set before the restore below, and it stays set for saveLayout() in
    // done().
    g->setLayoutName(QString::fromLatin1(kLayoutName));
    g->restoreLayoutOrDefaults();
    // The goods-code column always follows the option, whatever the stored layout says.
    g->setColumnVisible(kBarkod, ctx_.options.barcode);
    const QStringList captions{QStringLiteral("Разгъване селекция"), QStringLiteral("Свиване селекция"),
                               QStringLiteral("Пълно разгъване"), QStringLiteral("Пълно свиване")};
    const kit::GridAction actions[] = {kit::GridAction::ExpandSelection, kit::GridAction::CollapseSelection,
                                       kit::GridAction::ExpandAll, kit::GridAction::CollapseAll};
    // Captions and actions pair up by index, so both lists must keep the same four entries in the
    // same order.
    for (int i = 0; i < 4; ++i)
        g->action(actions[i])->setText(captions[i]);
    connect(g, &kit::Grid::currentRowChanged, this, [this] { onCurrentChanged(); });
    // Labels are refreshed after every reload too, since a reload can change the current row's
    // values without changing the row.
    connect(this, &kit::ListWindow::reloaded, this, [this] { onCurrentChanged(); });
    resize(860, 560);

    ListWindow::reload();
    // Opening: every group closed but the first, whose first model is selected.
    g->collapseAll();
    if (rowCount() > 0) {
        g->selectFirstRow();
        g->setFocus();
    } else {
        // With an empty list, focus goes to the New button so the first model can be entered at
        // once.
        newButton()->setFocus();
    }
    // Called directly so the labels and buttons are correct even if no signal fired during the
    // opening.
    onCurrentChanged();

    // Scanned codes select models while the editor is the window the user works in.
    kit::scan::Dispatch::instance().add(
        kit::scan::Context::NomenclatureEditor, this,
        [this] { return isVisible() && !(modelWindow_ && modelWindow_->isVisible()); },
        kit::scan::selectModel([this](const QString& code) { return selectByCode(code); },
                               [this] { grid()->setFocus(); }));
}

void NomenclatureEditor::reload(int selectId) {
    ListWindow::reload(); // keeps the open groups and the current model
    // Only a positive ID moves the selection; otherwise the row kept by ListWindow::reload stays
    // current.
    if (selectId > 0) selectModel(selectId);
    onCurrentChanged();
}

bool NomenclatureEditor::selectModel(int id) {
    return selectId(id);
}

int NomenclatureEditor::currentModelId() const {
    return currentId();
}

void NomenclatureEditor::onCurrentChanged() {
    // A row below 0 means there is no current row, and all three labels are cleared.
    const int row = grid()->currentRow();
    lblMarka_->setText(row >= 0 ? grid()->value(row, QStringLiteral("Marka")).toString() : QString());
    lblModel_->setText(row >= 0 ? grid()->value(row, QStringLiteral("Model")).toString() : QString());
    lblArt_->setText(row >= 0 ? grid()->value(row, QStringLiteral("Artikul")).toString() : QString());
    // Edit and Delete depend only on the list having rows; editRecord and deleteRecord return
    // early when no model ID is current.
    editButton()->setEnabled(rowCount() > 0);
    deleteButton()->setEnabled(rowCount() > 0);
}

// The window lives on the stack for the modal run. modelWindow_ is set only for that span and
// cleared before the window is destroyed, so the scanner predicate never sees a dangling pointer.
void NomenclatureEditor::runModelWindow(const ModelData& data) {
    ModelWindow window(ctx_, data, this);
    modelWindow_ = &window;
    const int result = kit::Dialogs::run(window);
    modelWindow_ = nullptr;
    // Only an accepted window carries a saved ID; the list is then reloaded and that model
    // selected.
    if (result == QDialog::Accepted) reload(window.savedId());
    grid()->setFocus();
}

void NomenclatureEditor::newRecord() {
    grid()->expandCurrent();
    runModelWindow(ModelData{});
}

void NomenclatureEditor::editRecord() {
    const int id = currentModelId();
    if (id <= 0) return;
    try {
        // An empty result means the model no longer exists, so the list is refreshed instead of
        // opening a form.
        if (const auto data = loadModel(*ctx_.db, id))
            runModelWindow(*data);
        else
            reload();
    } catch (const store::DbError& e) {
        kit::showDbError(this, e);
    }
}

void NomenclatureEditor::deleteRecord() {
    // Nothing is deleted unless checkPath() passes.
    if (!ctx_.checkPath()) return;
    const int id = currentModelId();
    if (id <= 0) return;
    try {
        // Models in use are refused before the confirmation. A false result from deleteModel is
        // reported with the same message.
        if (modelHasStock(*ctx_.db, id) || modelHasDeliveries(*ctx_.db, id)) {
            Messages::show(this, QStringLiteral("Изтриване"), nomtext::kModelInUse, Icon::Warning);
            return;
        }
        if (!Messages::ask(this, QStringLiteral("Изтриване"), nomtext::kAskDelete, kit::Button::Yes)) return;
        if (!deleteModel(*ctx_.db, id)) {
            Messages::show(this, QStringLiteral("Изтриване"), nomtext::kModelInUse, Icon::Warning);
            return;
        }
        // The next model in the grid (or the one before) takes the selection.
        const QList<int> order = grid()->rowsInDisplayOrder();
        const int at = int(order.indexOf(grid()->currentRow()));
        int nextId = 0;
        if (at + 1 < order.size())
            nextId = grid()->value(order[at + 1], kIdModel).toInt();
        else if (at > 0)
            nextId = grid()->value(order[at - 1], kIdModel).toInt();
        // A nextId of 0 leaves the selection to ListWindow::reload.
        reload(nextId);
    } catch (const store::DbError& e) {
        kit::showDbError(this, e);
    }
}

// Looks the code up in the database rather than the list, so a model stored after the last reload
// is still found and then shown by reloading once.
bool NomenclatureEditor::selectByCode(const QString& code) {
    std::optional<int> found;
    try {
        found = findModelByCode(*ctx_.db, code);
    } catch (const store::DbError& e) {
        kit::showDbError(this, e);
        return false;
    }
    if (!found) return false;
    if (selectModel(*found)) return true;
    reload(*found); // stored by another workstation since the grid was read
    return selectModel(*found);
}

void NomenclatureEditor::onScannedCode(const QString& code, bool byHand) {
    // While a ModelWindow is open, the code is handed to it as the model's goods code.
    if (modelWindow_) {
        modelWindow_->onScannedCode(code, byHand);
        return;
    }
    // Codes longer than kMaxGoodsCode are refused without a database lookup; byHand chooses the
    // message for a code typed by hand.
    if (code.size() > kMaxGoodsCode || !selectByCode(code))
        Messages::show(this, QStringLiteral("Грешка"),
                       byHand ? nomtext::kCodeNotFoundByHand : nomtext::kCodeNotFound, Icon::Warning);
    grid()->setFocus();
}

void NomenclatureEditor::expandSelection() {
    grid()->expandCurrent();
}
void NomenclatureEditor::collapseSelection() {
    grid()->collapseCurrent();
}
void NomenclatureEditor::expandAll() {
    grid()->expandAll();
}
void NomenclatureEditor::collapseAll() {
    grid()->collapseAll();
}

void NomenclatureEditor::done(int r) {
    // Closing goes on whatever checkPath() returns.
    ctx_.checkPath();
    grid()->saveLayout();
    const int id = currentModelId();
    // The ID and active mark are read before QDialog::done, so closedOnModel reports the row that
    // was current at closing. With no model ID, active is false and the row is not read.
    const bool active = id > 0 && grid()->value(grid()->currentRow(), QStringLiteral("Active")).toBool();
    QDialog::done(r);
    Q_EMIT closedOnModel(id, active);
}

} // namespace masterdata
