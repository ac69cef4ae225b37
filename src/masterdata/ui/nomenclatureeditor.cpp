#include "masterdata/ui/nomenclatureeditor.h"

#include "kit/appcontext.h"
#include "kit/dberror.h"
#include "kit/listwindow.h"
#include "kit/tableswatch.h"
#include "kit/help.h"
#include "kit/messages.h"
#include "kit/scanner/scandispatch.h"
#include "masterdata/ui/modelswindow.h"
#include "masterdata/ui/common.h"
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

const QString kIdModel = QStringLiteral("IDmodel");
const QString kBarkod = QStringLiteral("Barkod");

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

    grid_ = new kit::Grid(this);
    grid_->setObjectName(QStringLiteral("grid"));
    grid_->setColumns({
        {.field = kBarkod, .caption = QStringLiteral("Код на стока"), .width = 150},
        {.field = QStringLiteral("Artikul"), .caption = QStringLiteral("Артикул"), .width = 160},
        {.field = QStringLiteral("Marka"), .caption = QStringLiteral("Марка"), .width = 130},
        {.field = QStringLiteral("Model"), .caption = QStringLiteral("Модел"), .width = 220},
        {.field = QStringLiteral("Note"), .caption = QStringLiteral("Информация"), .width = 150},
        {.field = QStringLiteral("Active"), .caption = QStringLiteral("Активен"), .type = kit::ColumnType::Bool},
        {.field = kIdModel, .caption = QStringLiteral("ID"), .type = kit::ColumnType::Int, .visible = false},
    });
    grid_->setKeyFields({kIdModel});
    grid_->groupBy(QStringLiteral("Artikul"));
    grid_->setSort({{QStringLiteral("Marka")}, {QStringLiteral("Model")}});
    grid_->setGroupSummaries({{.field = QStringLiteral("Model"), .kind = kit::SummaryKind::Count, .format = QStringLiteral("0")}});
    grid_->setLayoutName(QString::fromLatin1(kLayoutName));
    grid_->restoreLayoutOrDefaults();
    // The goods-code column always follows the option, whatever the stored layout says.
    grid_->setColumnVisible(kBarkod, ctx_.options.barcode);
    const QStringList captions{QStringLiteral("Разгъване селекция"), QStringLiteral("Свиване селекция"),
                               QStringLiteral("Пълно разгъване"), QStringLiteral("Пълно свиване")};
    const kit::GridAction actions[] = {kit::GridAction::ExpandSelection, kit::GridAction::CollapseSelection,
                                       kit::GridAction::ExpandAll, kit::GridAction::CollapseAll};
    for (int i = 0; i < 4; ++i) grid_->action(actions[i])->setText(captions[i]);
    connect(grid_, &kit::Grid::currentRowChanged, this, [this] { onCurrentChanged(); });
    connect(grid_, &kit::Grid::rowActivated, this, [this] { editRecord(); });

    btnNew_ = makeButton(QStringLiteral("Нов запис"), "btnNew", this);
    btnEdit_ = makeButton(QStringLiteral("Редакция"), "btnEdit", this);
    btnDelete_ = makeButton(QStringLiteral("Изтриване"), "btnDelete", this);
    btnExit_ = makeButton(QStringLiteral("Изход (Esc)"), "btnExit", this);
    connect(btnNew_, &QPushButton::clicked, this, &NomenclatureEditor::newRecord);
    connect(btnEdit_, &QPushButton::clicked, this, &NomenclatureEditor::editRecord);
    connect(btnDelete_, &QPushButton::clicked, this, &NomenclatureEditor::deleteRecord);
    connect(btnExit_, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnNew_, btnEdit_, btnDelete_}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnExit_);
    kit::Help::bindF1(this, QStringLiteral("Nomenklatura"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(grid_, 1);
    layout->addLayout(buttons);
    resize(860, 560);

    reload();
    // Opening: every group closed but the first, whose first model is selected.
    grid_->collapseAll();
    if (modelCount_ > 0) {
        grid_->selectFirstRow();
        grid_->setFocus();
    } else {
        btnNew_->setFocus();
    }
    onCurrentChanged();

    // Postings of this workstation's other windows that touch the models refill the grid.
    kit::watchTables(this, ctx_.db, {QStringLiteral("Model"), QStringLiteral("Art"), QStringLiteral("Marka")},
                     [this](const QStringList&) { reload(); });

    // Scanned codes select models while the editor is the window the user works in.
    kit::scan::Dispatch::instance().add(
        kit::scan::Context::NomenclatureEditor, this,
        [this] { return isVisible() && !(modelWindow_ && modelWindow_->isVisible()); },
        kit::scan::selectModel([this](const QString& code) { return selectByCode(code); },
                               [this] { grid_->setFocus(); }));
}

void NomenclatureEditor::reload(int selectId) {
    QList<ModelRow> rows;
    try {
        rows = listModelRows(*ctx_.db);
    } catch (const store::DbError& e) {
        kit::showDbError(this, e, kit::DbAction::Read);
    }
    QList<QVariantList> values;
    values.reserve(rows.size());
    for (const ModelRow& r : rows)
        values << QVariantList{r.data.barkod, r.artikul, r.marka, r.data.model, r.data.note, r.data.active, r.data.id};
    modelCount_ = int(rows.size());
    grid_->setRows(values); // keeps the open groups and the current model
    if (selectId > 0) selectModel(selectId);
    onCurrentChanged();
}

bool NomenclatureEditor::selectModel(int id) { return id > 0 && grid_->selectByKey({id}); }

int NomenclatureEditor::currentModelId() const {
    const int row = grid_->currentRow();
    return row < 0 ? 0 : grid_->value(row, kIdModel).toInt();
}

void NomenclatureEditor::onCurrentChanged() {
    const int row = grid_->currentRow();
    lblMarka_->setText(row >= 0 ? grid_->value(row, QStringLiteral("Marka")).toString() : QString());
    lblModel_->setText(row >= 0 ? grid_->value(row, QStringLiteral("Model")).toString() : QString());
    lblArt_->setText(row >= 0 ? grid_->value(row, QStringLiteral("Artikul")).toString() : QString());
    btnEdit_->setEnabled(modelCount_ > 0);
    btnDelete_->setEnabled(modelCount_ > 0);
}

void NomenclatureEditor::runModelWindow(const ModelData& data) {
    ModelWindow window(ctx_, data, this);
    modelWindow_ = &window;
    const int result = runDialog(window);
    modelWindow_ = nullptr;
    if (result == QDialog::Accepted) reload(window.savedId());
    grid_->setFocus();
}

void NomenclatureEditor::newRecord() {
    grid_->expandCurrent();
    runModelWindow(ModelData{});
}

void NomenclatureEditor::editRecord() {
    const int id = currentModelId();
    if (id <= 0) return;
    try {
        if (const auto data = loadModel(*ctx_.db, id)) runModelWindow(*data);
        else reload();
    } catch (const store::DbError& e) {
        kit::showDbError(this, e);
    }
}

void NomenclatureEditor::deleteRecord() {
    if (!ctx_.checkPath()) return;
    const int id = currentModelId();
    if (id <= 0) return;
    try {
        if (modelHasStock(*ctx_.db, id) || modelHasDeliveries(*ctx_.db, id)) {
            Messages::show(this, QStringLiteral("Изтриване"), nomtext::kModelInUse, Icon::Warning);
            return;
        }
        if (!Messages::ask(this, QStringLiteral("Изтриване"), nomtext::kAskDelete)) return;
        if (!deleteModel(*ctx_.db, id)) {
            Messages::show(this, QStringLiteral("Изтриване"), nomtext::kModelInUse, Icon::Warning);
            return;
        }
        // The next model in the grid (or the one before) takes the selection.
        const QList<int> order = grid_->rowsInDisplayOrder();
        const int at = int(order.indexOf(grid_->currentRow()));
        int nextId = 0;
        if (at + 1 < order.size()) nextId = grid_->value(order[at + 1], kIdModel).toInt();
        else if (at > 0) nextId = grid_->value(order[at - 1], kIdModel).toInt();
        reload(nextId);
    } catch (const store::DbError& e) {
        kit::showDbError(this, e);
    }
}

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
    if (modelWindow_) {
        modelWindow_->onScannedCode(code, byHand);
        return;
    }
    if (code.size() > kMaxGoodsCode || !selectByCode(code))
        Messages::show(this, QStringLiteral("Грешка"), byHand ? nomtext::kCodeNotFoundByHand : nomtext::kCodeNotFound,
                       Icon::Warning);
    grid_->setFocus();
}

void NomenclatureEditor::expandSelection() { grid_->expandCurrent(); }
void NomenclatureEditor::collapseSelection() { grid_->collapseCurrent(); }
void NomenclatureEditor::expandAll() { grid_->expandAll(); }
void NomenclatureEditor::collapseAll() { grid_->collapseAll(); }

void NomenclatureEditor::done(int r) {
    ctx_.checkPath();
    grid_->saveLayout();
    const int id = currentModelId();
    const bool active = id > 0 && grid_->value(grid_->currentRow(), QStringLiteral("Active")).toBool();
    QDialog::done(r);
    Q_EMIT closedOnModel(id, active);
}

} // namespace masterdata
