/*
 * Manages clerks in one window: the list on the left, the selected clerk's form and rights tree on
 * the right, and the buttons below. In browse state, a change of the list's current row loads that
 * clerk through showClerk. New and Edit switch to edit state, which locks the list and the browse
 * buttons and enables Save and Cancel. Rights are a digit string with one digit per tree position:
 * storedRights_ as loaded and editRights_ as edited, drawn onto the tree by renderRights. Save
 * passes a Clerk to saveClerk and reloads the list on the saved ID; closing and Esc are refused
 * while editing.
 */
#include "masterdata/ui/clerkswindow.h"

#include "core/rights.h"
#include "kit/dberror.h"
#include "kit/grid/grid.h"
#include "kit/messages.h"
#include "masterdata/clerks.h"
#include "store/database.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace masterdata {

namespace {

// Each tree item keeps its position in the rights string under this role.
constexpr int kIdRole = Qt::UserRole;

// Status index 0 is kWorking and index 1 is kLeft; showClerk and btnSaveClick map active to index
// 0.
const char* const kWorking = "Работещ";
const char* const kLeft = "Напуснал";

} // namespace

// The order matters. buildUi needs the grid and the buttons from setUp. Shops are loaded before
// the first showClerk so applyRole can find the clerk's shop, and a failed shop read does not stop
// the list from loading. setEditing runs last, once every button exists.
TlistClerks::TlistClerks(kit::AppContext& ctx, QWidget* parent) : kit::ListWindow(ctx, parent) {
    setUp(
        {.name = QStringLiteral("TlistClerks"),
         .title = QStringLiteral("Служители"),
         .helpTopic = QStringLiteral("listClerks"),
         .columns =
             {{.field = QStringLiteral("ID"),
               .caption = QStringLiteral("№"),
               .type = kit::ColumnType::Int,
               .width = 40},
              {.field = QStringLiteral("Name"), .caption = QStringLiteral("Имена"), .width = 200},
              {.field = QStringLiteral("Nick"), .caption = QStringLiteral("Потребителско име"), .width = 130},
              {.field = QStringLiteral("Info"), .caption = QStringLiteral("Информация"), .visible = false}},
         .query =
             [](store::Database& db) {
                 return db.valueRows(QStringLiteral(
                     "select {ID}, {Name}, {Nick}, {Info} from {clerks} order by {Name}, {ID}"));
             },
         .previewField = QStringLiteral("Info"),
         .tables = {QStringLiteral("clerks")}});
    buildUi();
    guarded([&] { loadShops(); }, kit::DbAction::Read);
    loadList(0);
    setEditing(false);
}

void TlistClerks::buildUi() {
    // The list on the left, the clerk's panel and rights on the right, the buttons below.
    auto* body = new QHBoxLayout;
    // The grid leaves the body layout and comes back inside a horizontal row at place 0, with
    // stretch 1.
    ListWindow::body()->removeWidget(grid());
    ListWindow::body()->insertLayout(0, body, 1);
    grid()->setObjectName(QStringLiteral("lvClerks"));
    grid()->setMinimumWidth(380);
    body->addWidget(grid(), 1);
    // Row changes made during edit state or while loadList fills the grid do not reload the panel;
    // loadList shows the clerk once, at its end.
    connect(grid(), &kit::Grid::currentRowChanged, this, [this] {
        if (!editing_ && !loading_) showClerk(currentId());
    });

    auto* right = new QVBoxLayout;
    body->addLayout(right, 1);
    detail_ = new QWidget(this);
    detail_->setObjectName(QStringLiteral("pnlDetail"));
    auto* form = new QFormLayout(detail_);
    form->setContentsMargins(0, 0, 0, 0);
    right->addWidget(detail_);
    auto line = [this](const char* name, int width) {
        auto* e = new QLineEdit(detail_);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(width);
        return e;
    };
    // Maximum lengths are 30 for the name, 15 for the nick, 10 for the password and 60 for the
    // info.
    name_ = line("edtName", 30);
    nick_ = line("edtNick", 15);
    password_ = line("edtPassword", 10);
    // Set-only: a stored password is never shown; empty leaves it as it is.
    password_->setEchoMode(QLineEdit::Password);
    info_ = line("edtInfo", 60);
    status_ = new QComboBox(detail_);
    status_->setObjectName(QStringLiteral("cbStatus"));
    status_->addItems({QString::fromUtf8(kWorking), QString::fromUtf8(kLeft)});
    role_ = new QComboBox(detail_);
    role_->setObjectName(QStringLiteral("cbRole"));
    // A role's number equals both its combo index and its data, so btnSaveClick can take
    // currentIndex() as the role.
    for (int r = 0; r < core::rights::kRoleCount; ++r)
        role_->addItem(core::rights::roleCaption(r), r);
    shop_ = new QComboBox(detail_);
    shop_->setObjectName(QStringLiteral("cbShop"));
    form->addRow(QStringLiteral("Имена"), name_);
    form->addRow(QStringLiteral("Потребителско име"), nick_);
    form->addRow(QStringLiteral("Парола"), password_);
    form->addRow(QStringLiteral("Информация"), info_);
    form->addRow(QStringLiteral("Статус"), status_);
    form->addRow(QStringLiteral("Права за достъп до програмата"), role_);
    form->addRow(QStringLiteral("Магазин"), shop_);
    // activated fires only on a user's choice, not on setCurrentIndex from showClerk, so loading a
    // clerk never swaps his rights for a preset.
    connect(role_, &QComboBox::activated, this, [this](int index) { applyRole(index); });
    connect(shop_, &QComboBox::activated, this, [this] { shopChanged(); });

    // The tree stays usable in browse state (to scroll it); clicks there are undone.
    auto* rightsBox = new QGroupBox(QStringLiteral("Подробно задаване правата на служител"), this);
    auto* rightsLayout = new QVBoxLayout(rightsBox);
    rights_ = new QTreeWidget(rightsBox);
    rights_->setObjectName(QStringLiteral("tvRights"));
    rights_->setHeaderHidden(true);
    rights_->setMinimumHeight(300);
    // Items are created in tree() order. A child finds its parent at index parent - 1 in
    // rightItems_, so every parent must come before its children. renderRights and treeRights
    // treat index i as position i + 1.
    for (const core::rights::Entry& e : core::rights::tree()) {
        auto* item =
            e.parent == 0 ? new QTreeWidgetItem(rights_) : new QTreeWidgetItem(rightItems_[e.parent - 1]);
        item->setText(0, e.caption);
        item->setData(0, kIdRole, e.position);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        rightItems_ << item;
    }
    rights_->expandAll();
    // Everything stays expanded and cannot be collapsed, so every right is always visible.
    rights_->setItemsExpandable(false);
    connect(rights_, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item) { rightsItemChanged(item); });
    rightsLayout->addWidget(rights_);
    right->addWidget(rightsBox, 1);

    // The four ListWindow buttons are kept alongside the two added here, and setEditing switches
    // all six.
    btnNew_ = newButton();
    btnEdit_ = editButton();
    btnDelete_ = deleteButton();
    btnExit_ = exitButton();
    btnSave_ = addButton(QStringLiteral("Запис"), "btnSave", [this] { btnSaveClick(); });
    btnCancel_ = addButton(QStringLiteral("Отказ"), "btnCancel", [this] { btnCancelClick(); });
    resize(900, 640);
}

void TlistClerks::loadShops() {
    shop_->clear();
    // Entry 0, with ID 0, stands for no single shop.
    shop_->addItem(QStringLiteral("Всички магазини"), 0);
    // The shop's ID travels with its name: two shops of one name stay apart.
    for (const QSqlRecord& r :
         ctx_.db->select(QStringLiteral("Shops"), {QStringLiteral("{Active} = ?"), {true}},
                         {QStringLiteral("Name"), QStringLiteral("ID")}))
        shop_->addItem(r.value(QStringLiteral("Name")).toString(), r.value(QStringLiteral("ID")).toInt());
}

void TlistClerks::loadList(int clerkId) {
    // loading_ keeps each row reached while reloading from being shown. If clerkId is not in the
    // list, for example 0, the first row is selected.
    loading_ = true;
    reload();
    if (!selectId(clerkId)) grid()->selectFirstRow();
    loading_ = false;
    showClerk(currentId());
}

bool TlistClerks::selectClerk(int id) {
    return selectId(id);
}

void TlistClerks::showClerk(int id) {
    shownId_ = id;
    isNew_ = false;
    std::optional<Clerk> c;
    // If id is 0 or nothing was loaded, c stays empty and the panel shows a blank Clerk with
    // shownId_ 0, so Edit and Delete then do nothing.
    guarded([&] {
        if (id != 0) c = loadClerk(*ctx_.db, id);
        // A clerk without rights gets his role's preset, stored at once.
        if (c) c->rights = ensureClerkRights(*ctx_.db, id);
    });
    const Clerk clerk = c.value_or(Clerk{});
    if (!c) shownId_ = 0;
    name_->setText(clerk.name);
    nick_->setText(clerk.nick);
    password_->clear();
    info_->setText(clerk.info);
    shopId_ = clerk.shopId;
    // A role outside the known range leaves the role combo with no selection.
    role_->setCurrentIndex(clerk.role >= 0 && clerk.role < core::rights::kRoleCount ? clerk.role : -1);
    // Outside edit state applyRole only sets the shop combo; the rights still come from the loaded
    // clerk.
    applyRole(clerk.role);
    status_->setCurrentIndex(clerk.active ? 0 : 1);
    storedRights_ = clerk.rights;
    editRights_ = clerk.rights;
    renderRights(storedRights_);
    rights_->expandAll();
    if (!rightItems_.isEmpty()) rights_->setCurrentItem(rightItems_.first());
}

void TlistClerks::applyRole(int role) {
    // Only roles 1 and 3 enable the shop combo, and every role first resets it to entry 0. With
    // role 3 and shopId_ 5, for example, the entry carrying 5 is selected if it is listed;
    // otherwise the combo stays on entry 0.
    const bool bound = role == 1 || role == 3;
    shop_->setEnabled(bound);
    shop_->setCurrentIndex(0);
    if (bound && shopId_ != 0) {
        const int at = shop_->findData(shopId_);
        if (at >= 0) shop_->setCurrentIndex(at);
    }
    // In edit state a role choice replaces the edited rights with that role's preset and drops any
    // ticks made before.
    if (editing_) {
        editRights_ = core::rights::preset(role);
        renderRights(editRights_);
    }
}

void TlistClerks::shopChanged() {
    if (!editing_) return;
    // The stored binding is derived from the role and the chosen shop's ID. btnSaveClick calls
    // this again, so the binding follows the final role.
    shopId_ = shopBinding(role_->currentIndex(), shop_->currentData().toInt());
}

// Position p takes digit p of the string: '1' is checked, '3' is partly checked and anything else
// is unchecked. rendering_ keeps the itemChanged signals this raises from being taken as clicks.
void TlistClerks::renderRights(const QString& rights) {
    rendering_ = true;
    for (int p = 1; p <= rightItems_.size(); ++p) {
        const QChar d = core::rights::digit(rights, p);
        rightItems_[p - 1]->setCheckState(0, d == QLatin1Char('1')   ? Qt::Checked
                                             : d == QLatin1Char('3') ? Qt::PartiallyChecked
                                                                     : Qt::Unchecked);
    }
    rendering_ = false;
}

// The reverse of renderRights, with '2' for unchecked: one digit per item, in tree order. For
// example, checked, unchecked and partly checked items give "123".
QString TlistClerks::treeRights() const {
    QString s;
    for (const QTreeWidgetItem* item : rightItems_) {
        const Qt::CheckState st = item->checkState(0);
        s += st == Qt::Checked            ? QLatin1Char('1')
             : st == Qt::PartiallyChecked ? QLatin1Char('3')
                                          : QLatin1Char('2');
    }
    return s;
}

bool TlistClerks::rightsClickable() const {
    // While editing, rights can be clicked for a new clerk or for any clerk other than
    // kAdminClerkId.
    return editing_ && (isNew_ || shownId_ != kAdminClerkId);
}

void TlistClerks::rightsItemChanged(QTreeWidgetItem* item) {
    if (rendering_) return;
    // A click that is not allowed is undone by drawing the tree again from the rights of the
    // current state.
    if (!rightsClickable()) {
        renderRights(editing_ ? editRights_ : storedRights_);
        return;
    }
    const int position = item->data(0, kIdRole).toInt();
    // Only a full check counts as granting. The tree is drawn again from setRight's result rather
    // than left as it was clicked.
    editRights_ = setRight(editRights_, position, item->checkState(0) == Qt::Checked);
    renderRights(editRights_);
}

// role_ and status_ are left alone here; btnSaveClick and btnCancelClick enable them again
// themselves.
void TlistClerks::setEditing(bool on) {
    editing_ = on;
    grid()->setEnabled(!on);
    detail_->setEnabled(on);
    btnNew_->setEnabled(!on);
    btnEdit_->setEnabled(!on);
    btnDelete_->setEnabled(!on);
    btnExit_->setEnabled(!on);
    btnSave_->setEnabled(on);
    btnCancel_->setEnabled(on);
}

void TlistClerks::btnNewClick() {
    if (editing_) return;
    // The number is proposed before anything is cleared; if the read fails, the window stays in
    // browse state.
    if (!guarded([&] { proposedId_ = proposeClerkId(*ctx_.db); }, kit::DbAction::Read)) return;
    shownId_ = 0;
    isNew_ = true;
    shopId_ = 0;
    name_->clear();
    nick_->clear();
    password_->clear();
    info_->clear();
    status_->setCurrentIndex(0);
    status_->setEnabled(true);
    role_->setEnabled(true);
    role_->setCurrentIndex(0);
    setEditing(true);
    // This call comes after setEditing, so editing_ is already true and the role-0 preset becomes
    // editRights_; called earlier, it would leave the previous clerk's rights in place.
    applyRole(0);
    shop_->setCurrentIndex(0);
    name_->setFocus();
}

void TlistClerks::btnEditClick() {
    if (editing_ || shownId_ == 0) return;
    isNew_ = false;
    // Edit starts from the stored rights, so nothing from an earlier cancelled edit carries over.
    editRights_ = storedRights_;
    // For the admin clerk, role and status stay locked, and rightsClickable also blocks his
    // rights.
    const bool admin = shownId_ == kAdminClerkId;
    role_->setEnabled(!admin);
    status_->setEnabled(!admin);
    setEditing(true);
    name_->selectAll();
    name_->setFocus();
}

void TlistClerks::btnSaveClick() {
    if (!editing_) return;
    // Reading the shop again makes shopId_ match the final role and shop, even if the shop was
    // never chosen after a role change.
    shopChanged();
    if (name_->text().trimmed().isEmpty()) {
        name_->selectAll();
        name_->setFocus();
        return;
    }
    Clerk c;
    // A new clerk goes in with id 0, and only then is proposedId_ passed as the number to use.
    c.id = isNew_ ? 0 : shownId_;
    c.name = name_->text();
    c.nick = nick_->text();
    c.info = info_->text();
    c.password = password_->text();
    c.role = role_->currentIndex();
    c.active = status_->currentIndex() == 0;
    c.shopId = shopId_;
    c.rights = treeRights();
    int savedId = 0;
    // Exceptions are caught here instead of through guarded because a Refusal keeps edit state and
    // puts the focus back on the name.
    try {
        savedId = saveClerk(*ctx_.db, c, isNew_ ? proposedId_ : 0);
    } catch (const store::DbError& e) {
        kit::showDbError(this, e);
        return;
    } catch (const store::Refusal& refused) {
        // Only the name is refused: it takes the focus again.
        kit::Messages::show(this, QStringLiteral("Внимание!"), refused.text(), kit::Icon::Warning);
        name_->selectAll();
        name_->setFocus();
        return;
    }
    setEditing(false);
    role_->setEnabled(true);
    status_->setEnabled(true);
    // Reloading on the saved ID selects and shows the clerk just stored.
    loadList(savedId);
}

void TlistClerks::btnCancelClick() {
    if (!editing_) return;
    setEditing(false);
    role_->setEnabled(true);
    status_->setEnabled(true);
    // The panel is read again from the current row, which did not change because the grid was
    // disabled; this drops every edit.
    showClerk(currentId());
    grid()->setFocus();
}

void TlistClerks::btnDeleteClick() {
    if (editing_ || shownId_ == 0) return;
    // The admin clerk cannot be deleted; a message explains why.
    if (shownId_ == kAdminClerkId) {
        kit::Messages::show(this, QStringLiteral("Внимание"), clerktext::kAdministrator, kit::Icon::Warning);
        return;
    }
    const QString name = grid()->currentValue(QStringLiteral("Name")).toString();
    if (!kit::Messages::ask(this, QStringLiteral("Внимание"),
                            QStringLiteral("Служителят ") + name +
                                QStringLiteral(" ще бъде изтрит!\rЖелаете ли да продължите?"),
                            kit::Button::Yes))
        return;
    // A clerk deleted elsewhere meanwhile is gone all the same: the list is read again.
    if (!guarded([&] { deleteClerk(*ctx_.db, shownId_); })) return;
    loadList(0);
}

void TlistClerks::btnExitClick() {
    if (editing_) return;
    // Exit closes the window with Accepted.
    done(QDialog::Accepted);
}

// The list window's generic commands go through the same handlers, so their state checks apply
// here too.
void TlistClerks::newRecord() {
    btnNewClick();
}
void TlistClerks::editRecord() {
    btnEditClick();
}
void TlistClerks::deleteRecord() {
    btnDeleteClick();
}

void TlistClerks::closeEvent(QCloseEvent* e) {
    if (editing_) {
        e->ignore();
        return;
    }
    ListWindow::closeEvent(e);
}

void TlistClerks::reject() {
    if (editing_) return; // Esc while a clerk is edited keeps him
    ListWindow::reject();
}

} // namespace masterdata
