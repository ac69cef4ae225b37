#include "masterdata/ui/clerkswindow.h"

#include "core/rights.h"
#include "kit/help.h"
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

constexpr int kIdRole = Qt::UserRole;
constexpr int kPreviewRole = Qt::UserRole + 1;

const char* const kWorking = "Работещ";
const char* const kLeft = "Напуснал";

void showDbError(QWidget* parent, const store::DbError& e) {
    kit::Messages::show(parent, QStringLiteral("Грешка"), e.message(), kit::Icon::Error);
}

QPushButton* button(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

TlistClerks::TlistClerks(kit::AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(&ctx) {
    setObjectName(QStringLiteral("TlistClerks"));
    setWindowTitle(QStringLiteral("Служители"));
    buildUi();
    try {
        loadShops();
        loadList(0);
    } catch (const store::DbError& e) {
        showDbError(this, e);
    }
    setEditing(false);
}

void TlistClerks::buildUi() {
    auto* root = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    root->addLayout(body, 1);

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("lvClerks"));
    list_->setColumnCount(3);
    list_->setHeaderLabels({QStringLiteral("№"), QStringLiteral("Имена"), QStringLiteral("Потребителско име")});
    list_->setRootIsDecorated(false);
    list_->setIndentation(0);
    list_->setItemsExpandable(false);
    list_->setUniformRowHeights(false);
    list_->header()->setStretchLastSection(true);
    list_->setColumnWidth(0, 40);
    list_->setColumnWidth(1, 200);
    list_->setMinimumWidth(380);
    body->addWidget(list_, 1);
    connect(list_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // The preview line under a clerk belongs to that clerk.
        if (item && item->parent()) {
            list_->setCurrentItem(item->parent());
            return;
        }
        if (!editing_ && item) showClerk(item->data(0, kIdRole).toInt());
    });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { btnEditClick(); });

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
    for (int r = 0; r < core::rights::kRoleCount; ++r) role_->addItem(core::rights::roleCaption(r), r);
    shop_ = new QComboBox(detail_);
    shop_->setObjectName(QStringLiteral("cbShop"));
    form->addRow(QStringLiteral("Имена"), name_);
    form->addRow(QStringLiteral("Потребителско име"), nick_);
    form->addRow(QStringLiteral("Парола"), password_);
    form->addRow(QStringLiteral("Информация"), info_);
    form->addRow(QStringLiteral("Статус"), status_);
    form->addRow(QStringLiteral("Права за достъп до програмата"), role_);
    form->addRow(QStringLiteral("Магазин"), shop_);
    connect(role_, &QComboBox::activated, this, [this](int index) { applyRole(index); });
    connect(shop_, &QComboBox::activated, this, [this] { shopChanged(); });

    // The tree stays usable in browse state (to scroll it); clicks there are undone.
    auto* rightsBox = new QGroupBox(QStringLiteral("Подробно задаване правата на служител"), this);
    auto* rightsLayout = new QVBoxLayout(rightsBox);
    rights_ = new QTreeWidget(rightsBox);
    rights_->setObjectName(QStringLiteral("tvRights"));
    rights_->setHeaderHidden(true);
    rights_->setMinimumHeight(300);
    for (const core::rights::Entry& e : core::rights::tree()) {
        auto* item = e.parent == 0 ? new QTreeWidgetItem(rights_) : new QTreeWidgetItem(rightItems_[e.parent - 1]);
        item->setText(0, e.caption);
        item->setData(0, kIdRole, e.position);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        rightItems_ << item;
    }
    rights_->expandAll();
    rights_->setItemsExpandable(false);
    connect(rights_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { rightsItemChanged(item); });
    rightsLayout->addWidget(rights_);
    right->addWidget(rightsBox, 1);

    auto* buttons = new QHBoxLayout;
    btnNew_ = button(this, "btnNew", "Нов запис");
    btnEdit_ = button(this, "btnEdit", "Редакция");
    btnDelete_ = button(this, "btnDelete", "Изтриване");
    btnSave_ = button(this, "btnSave", "Запис");
    btnCancel_ = button(this, "btnCancel", "Отказ");
    btnExit_ = button(this, "btnExit", "Изход");
    for (QPushButton* b : {btnNew_, btnEdit_, btnDelete_, btnSave_, btnCancel_}) buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnExit_);
    root->addLayout(buttons);
    connect(btnNew_, &QPushButton::clicked, this, &TlistClerks::btnNewClick);
    connect(btnEdit_, &QPushButton::clicked, this, &TlistClerks::btnEditClick);
    connect(btnDelete_, &QPushButton::clicked, this, &TlistClerks::btnDeleteClick);
    connect(btnSave_, &QPushButton::clicked, this, &TlistClerks::btnSaveClick);
    connect(btnCancel_, &QPushButton::clicked, this, &TlistClerks::btnCancelClick);
    connect(btnExit_, &QPushButton::clicked, this, &TlistClerks::btnExitClick);

    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [this] { kit::Help::open(QStringLiteral("listClerks"), this); });
    resize(900, 640);
}

void TlistClerks::loadShops() {
    shop_->clear();
    shop_->addItem(QStringLiteral("Всички магазини"), 0);
    // The shop's ID travels with its name: two shops of one name stay apart.
    for (const QSqlRecord& r :
         ctx_->db->select(QStringLiteral("Shops"), {QStringLiteral("{Active} = ?"), {true}},
                          {QStringLiteral("Name"), QStringLiteral("ID")}))
        shop_->addItem(r.value(QStringLiteral("Name")).toString(), r.value(QStringLiteral("ID")).toInt());
}

void TlistClerks::loadList(int selectId) {
    const QSignalBlocker block(list_);
    list_->clear();
    QTreeWidgetItem* select = nullptr;
    for (const Clerk& c : listClerks(*ctx_->db)) {
        auto* item = new QTreeWidgetItem(list_, {QString::number(c.id), c.name, c.nick});
        item->setData(0, kIdRole, c.id);
        if (!c.info.isEmpty()) {
            auto* preview = new QTreeWidgetItem(item, {c.info});
            preview->setData(0, kIdRole, c.id);
            preview->setData(0, kPreviewRole, true);
            preview->setFlags(Qt::ItemIsEnabled);
            preview->setForeground(0, QBrush(Qt::darkBlue));
            preview->setFirstColumnSpanned(true);
        }
        if (c.id == selectId || !select) select = item;
    }
    list_->expandAll();
    if (select) list_->setCurrentItem(select);
    showClerk(select ? select->data(0, kIdRole).toInt() : 0);
}

int TlistClerks::selectedListId() const {
    const QTreeWidgetItem* item = list_->currentItem();
    return item ? item->data(0, kIdRole).toInt() : 0;
}

bool TlistClerks::selectClerk(int id) {
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list_->topLevelItem(i);
        if (item->data(0, kIdRole).toInt() == id) {
            list_->setCurrentItem(item);
            return true;
        }
    }
    return false;
}

void TlistClerks::showClerk(int id) {
    shownId_ = id;
    isNew_ = false;
    std::optional<Clerk> c;
    try {
        if (id != 0) c = loadClerk(*ctx_->db, id);
        // A clerk without rights gets his role's preset, stored at once.
        if (c) c->rights = ensureClerkRights(*ctx_->db, id);
    } catch (const store::DbError& e) {
        showDbError(this, e);
    }
    const Clerk clerk = c.value_or(Clerk{});
    if (!c) shownId_ = 0;
    name_->setText(clerk.name);
    nick_->setText(clerk.nick);
    password_->clear();
    info_->setText(clerk.info);
    shopId_ = clerk.shopId;
    role_->setCurrentIndex(clerk.role >= 0 && clerk.role < core::rights::kRoleCount ? clerk.role : -1);
    applyRole(clerk.role);
    status_->setCurrentIndex(clerk.active ? 0 : 1);
    storedRights_ = clerk.rights;
    editRights_ = clerk.rights;
    renderRights(storedRights_);
    rights_->expandAll();
    if (!rightItems_.isEmpty()) rights_->setCurrentItem(rightItems_.first());
}

void TlistClerks::applyRole(int role) {
    const bool bound = role == 1 || role == 3;
    shop_->setEnabled(bound);
    shop_->setCurrentIndex(0);
    if (bound && shopId_ != 0) {
        const int at = shop_->findData(shopId_);
        if (at >= 0) shop_->setCurrentIndex(at);
    }
    if (editing_) {
        editRights_ = core::rights::preset(role);
        renderRights(editRights_);
    }
}

void TlistClerks::shopChanged() {
    if (!editing_) return;
    shopId_ = shopBinding(role_->currentIndex(), shop_->currentData().toInt());
}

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

QString TlistClerks::treeRights() const {
    QString s;
    for (const QTreeWidgetItem* item : rightItems_) {
        const Qt::CheckState st = item->checkState(0);
        s += st == Qt::Checked ? QLatin1Char('1') : st == Qt::PartiallyChecked ? QLatin1Char('3') : QLatin1Char('2');
    }
    return s;
}

bool TlistClerks::rightsClickable() const { return editing_ && (isNew_ || shownId_ != kAdminClerkId); }

void TlistClerks::rightsItemChanged(QTreeWidgetItem* item) {
    if (rendering_) return;
    if (!rightsClickable()) {
        renderRights(editing_ ? editRights_ : storedRights_);
        return;
    }
    const int position = item->data(0, kIdRole).toInt();
    editRights_ = setRight(editRights_, position, item->checkState(0) == Qt::Checked);
    renderRights(editRights_);
}

void TlistClerks::setEditing(bool on) {
    editing_ = on;
    list_->setEnabled(!on);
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
    try {
        proposedId_ = proposeClerkId(*ctx_->db);
    } catch (const store::DbError& e) {
        showDbError(this, e);
        return;
    }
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
    applyRole(0);
    shop_->setCurrentIndex(0);
    name_->setFocus();
}

void TlistClerks::btnEditClick() {
    if (editing_ || shownId_ == 0) return;
    isNew_ = false;
    editRights_ = storedRights_;
    const bool admin = shownId_ == kAdminClerkId;
    role_->setEnabled(!admin);
    status_->setEnabled(!admin);
    setEditing(true);
    name_->selectAll();
    name_->setFocus();
}

void TlistClerks::btnSaveClick() {
    if (!editing_) return;
    shopChanged();
    if (name_->text().trimmed().isEmpty()) {
        name_->selectAll();
        name_->setFocus();
        return;
    }
    Clerk c;
    c.id = isNew_ ? 0 : shownId_;
    c.name = name_->text();
    c.nick = nick_->text();
    c.info = info_->text();
    c.password = password_->text();
    c.role = role_->currentIndex();
    c.active = status_->currentIndex() == 0;
    c.shopId = shopId_;
    c.rights = treeRights();
    SaveClerkResult result;
    try {
        result = saveClerk(*ctx_->db, c, isNew_ ? proposedId_ : 0);
    } catch (const store::DbError& e) {
        showDbError(this, e);
        return;
    }
    if (result.status == SaveClerkStatus::DuplicateName) {
        kit::Messages::show(this, QStringLiteral("Внимание!"), QStringLiteral("Вече има въведен служител с такова име!"),
                            kit::Icon::Warning);
        name_->selectAll();
        name_->setFocus();
        return;
    }
    if (result.status != SaveClerkStatus::Saved) return;
    setEditing(false);
    role_->setEnabled(true);
    status_->setEnabled(true);
    try {
        loadList(result.id);
    } catch (const store::DbError& e) {
        showDbError(this, e);
    }
}

void TlistClerks::btnCancelClick() {
    if (!editing_) return;
    setEditing(false);
    role_->setEnabled(true);
    status_->setEnabled(true);
    showClerk(selectedListId());
    list_->setFocus();
}

void TlistClerks::btnDeleteClick() {
    if (editing_ || shownId_ == 0) return;
    if (shownId_ == kAdminClerkId) {
        kit::Messages::show(this, QStringLiteral("Внимание"),
                            QStringLiteral("Не можете да изтриете администратора на програмата!"), kit::Icon::Warning);
        return;
    }
    const QTreeWidgetItem* item = list_->currentItem();
    const QString name = item ? item->text(1) : name_->text();
    if (!kit::Messages::ask(this, QStringLiteral("Внимание"),
                            QStringLiteral("Служителят ") + name + QStringLiteral(" ще бъде изтрит!\rЖелаете ли да продължите?")))
        return;
    try {
        switch (deleteClerk(*ctx_->db, shownId_)) {
        case DeleteClerkStatus::InCashLedger:
            kit::Messages::show(this, QStringLiteral("Внимание"),
                                QStringLiteral("Не можете да изтриете този служител - има данни за него в справките!"),
                                kit::Icon::Warning);
            return;
        case DeleteClerkStatus::Administrator: return;
        case DeleteClerkStatus::Deleted:
        case DeleteClerkStatus::Missing: break;
        }
        loadList(0);
    } catch (const store::DbError& e) {
        showDbError(this, e);
    }
}

void TlistClerks::btnExitClick() {
    if (editing_) return;
    done(QDialog::Accepted);
}

void TlistClerks::closeEvent(QCloseEvent* e) {
    if (editing_) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void TlistClerks::reject() {
    if (editing_) return; // Esc while a clerk is edited keeps him
    QDialog::reject();
}

} // namespace masterdata
