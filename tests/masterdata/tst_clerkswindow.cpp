/*
 * Drives the clerks window TlistClerks through its buttons, drop-downs and rights tree on each
 * backend, and checks both what the controls show and what reaches the clerks table. Fixture seeds
 * three clerks and three shops and hands its open Database to the window through AppContext. The
 * helpers find controls by object name, imitate a person's choice or click, and read rows back.
 * kit::ScriptedResponder records every dialog the window raises, and pushButton queues the answer
 * to the next question.
 */
#include "core/password.h"
#include "core/rights.h"
#include "kit/help.h"
#include "kit/messages.h"
#include "masterdata/clerks.h"
#include "masterdata/ui/clerkswindow.h"
#include "support/testenv.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>

#include "kit/grid/grid.h"

using namespace masterdata;

namespace {

// The preset of role 1 with entry 45 denied, so Борис holds rights that match no preset, and a
// re-save shows whether they were kept.
const QString kCustomRights = masterdata::setRight(core::rights::preset(1), 45, false);

// Clerks 1 (the administrator), 2 "Борис" (role 1, shop 3, his own rights) and 3 "Ана"
// (role 2, no rights string yet); shops 2 and 3 active, 4 closed.
struct Fixture {
    // Clerk 3 gets no Preferences, so the window meets a clerk whose rights string is still
    // missing.
    explicit Fixture(const QString& backend) : bases(backend), db(bases.open()) {
        db->insert("clerks", {{"ID", 1},
                              {"Name", "Администратор"},
                              {"Nick", "Administrator"},
                              {"Prefs", 4},
                              {"ShopID", 0},
                              {"Preferences", core::rights::preset(4)}});
        db->insert("clerks", {{"ID", 2},
                              {"Name", "Борис"},
                              {"Nick", "boris"},
                              {"Info", "Касиер"},
                              {"Active", true},
                              {"Prefs", 1},
                              {"ShopID", 3},
                              {"Preferences", kCustomRights}});
        db->insert(
            "clerks",
            {{"ID", 3}, {"Name", "Ана"}, {"Nick", "ana"}, {"Active", false}, {"Prefs", 2}, {"ShopID", 0}});
        db->insert("Shops", {{"ID", 2}, {"Name", "Магазин Б"}, {"Active", true}});
        db->insert("Shops", {{"ID", 3}, {"Name", "Магазин А"}, {"Active", true}});
        db->insert("Shops", {{"ID", 4}, {"Name", "Затворен"}, {"Active", false}});
        // The context only points at db, which Fixture owns, so each window must be destroyed
        // before its Fixture.
        ctx.db = db.get();
    }
    // bases is declared before db because the constructor initialises db from bases.open(), and
    // members are initialised in declaration order.
    vt::TestBases bases;
    std::unique_ptr<store::Database> db;
    kit::AppContext ctx;
};

// Searches all descendants by object name. A missing control ends the run with its name, so a
// renamed control is easy to trace.
template <typename T> T* child(QWidget& w, const char* name) {
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    if (!c) qFatal("no control %s", name);
    return c;
}

// What a person's choice in a drop-down does.
void choose(QComboBox* box, int index) {
    // setCurrentIndex alone does not emit activated. activated is the signal of a user's choice,
    // so emitting it runs the window's reaction to a real choice.
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
}
void chooseText(QComboBox* box, const QString& text) {
    // findText returns -1 for an absent text, which leaves the box with no current item.
    choose(box, box->findText(text));
}

// QTreeWidgetItemIterator walks in pre-order, the same order as the rights string, so the p-th
// item is entry p. Past the end the result is null.
QTreeWidgetItem* rightItem(QWidget& w, int position) {
    auto* tree = child<QTreeWidget>(w, "tvRights");
    QTreeWidgetItemIterator it(tree);
    for (int p = 1; *it; ++it, ++p)
        if (p == position) return *it;
    return nullptr;
}
// A click on an entry's check box.
void click(QWidget& w, int position) {
    QTreeWidgetItem* item = rightItem(w, position);
    // Only toggles between checked and unchecked, so a partly checked item becomes checked, as a
    // click on its box would. The change reaches the window through the tree's itemChanged.
    item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

QSqlRecord clerk(store::Database& db, int id) {
    return *db.locate("clerks", {{"ID", id}});
}

} // namespace

class TestClerksWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { vt::addBackendRows(); }

    void listPanelAndTreeShowTheClerks() {
        Fixture f(vt::currentBackend());
        TlistClerks w(f.ctx);
        QCOMPARE(w.windowTitle(), QStringLiteral("Служители"));
        auto* list = child<kit::Grid>(w, "lvClerks");
        QCOMPARE(list->columns().at(0).caption, QStringLiteral("№"));
        QCOMPARE(list->columns().at(1).caption, QStringLiteral("Имена"));
        QCOMPARE(list->columns().at(2).caption, QStringLiteral("Потребителско име"));
        QStringList names;
        const QList<int> order = list->rowsInDisplayOrder();
        for (int r : order)
            names << list->value(r, "Name").toString();
        // The list is ordered by name, not by id.
        QCOMPARE(names, QStringList({"Администратор", "Ана", "Борис"}));
        // Column 0 shows the number, so Борис, third in display order, shows 2.
        QCOMPARE(list->lineText({.sourceRow = order.at(2)}, 0), QStringLiteral("2"));
        // The information is a preview line under its clerk, not a column.
        QCOMPARE(list->previewField(), QStringLiteral("Info"));
        QVERIFY(!list->isColumnShown("Info"));
        QCOMPARE(list->value(order.at(2), "Info").toString(), QStringLiteral("Касиер"));

        auto* shop = child<QComboBox>(w, "cbShop");
        QStringList shops;
        for (int i = 0; i < shop->count(); ++i)
            shops << shop->itemText(i);
        // Closed shop 4 is left out. The open shops follow name order, А before Б, after an
        // all-shops entry and before a central-warehouse entry that the fixture never inserts.
        QCOMPARE(shops, QStringList({"Всички магазини", "Магазин А", "Магазин Б", "Централен склад"}));
        auto* role = child<QComboBox>(w, "cbRole");
        // Five roles, indexed like the presets 0 to 4, with the administrator last.
        QCOMPARE(role->count(), 5);
        QCOMPARE(role->itemText(4), QStringLiteral("Пълни права - администратор"));

        // The tree: the 66 entries in order, fully expanded, first one selected.
        auto* tree = child<QTreeWidget>(w, "tvRights");
        int n = 0;
        for (QTreeWidgetItemIterator it(tree); *it; ++it, ++n) {
            // Item n must match entry n; an entry's parent field is 1-based, and 0 marks a
            // top-level entry.
            const core::rights::Entry& e = core::rights::tree()[n];
            QCOMPARE((*it)->text(0), e.caption);
            QCOMPARE((*it)->parent() ? (*it)->parent()->text(0) : QString(),
                     e.parent ? core::rights::tree()[e.parent - 1].caption : QString());
            if ((*it)->childCount()) QVERIFY((*it)->isExpanded());
        }
        QCOMPARE(n, 66);
        QCOMPARE(tree->currentItem(), rightItem(w, 1));
        // Opening selects the first clerk in display order, the administrator, and shows his
        // preset 4 rights.
        QCOMPARE(w.currentClerkId(), 1);
        QCOMPARE(w.treeRights(), core::rights::preset(4));

        // Борис: role 1 bound to "Магазин А", his own rights, working.
        QVERIFY(w.selectClerk(2));
        QCOMPARE(child<QLineEdit>(w, "edtName")->text(), QStringLiteral("Борис"));
        QCOMPARE(child<QLineEdit>(w, "edtInfo")->text(), QStringLiteral("Касиер"));
        QCOMPARE(role->currentIndex(), 1);
        QCOMPARE(shop->currentText(), QStringLiteral("Магазин А"));
        // isEnabledTo judges the shop box as if the detail panel were enabled, which isolates the
        // role-dependent lock from the panel's own state.
        QVERIFY(shop->isEnabledTo(child<QWidget>(w, "pnlDetail")));
        QCOMPARE(child<QComboBox>(w, "cbStatus")->currentText(), QStringLiteral("Работещ"));
        QCOMPARE(w.treeRights(), kCustomRights);
        QCOMPARE(rightItem(w, 44)->checkState(0), Qt::PartiallyChecked);
        auto* password = child<QLineEdit>(w, "edtPassword");
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QVERIFY(password->text().isEmpty());

        // Ана had no rights yet: showing her stores the preset of her role.
        QVERIFY(w.selectClerk(3));
        QCOMPARE(child<QComboBox>(w, "cbStatus")->currentText(), QStringLiteral("Напуснал"));
        QVERIFY(!shop->isEnabledTo(child<QWidget>(w, "pnlDetail")));
        QCOMPARE(shop->currentIndex(), 0);
        QCOMPARE(w.treeRights(), core::rights::preset(2));
        // The preset is written into her row, not only shown.
        QCOMPARE(clerk(*f.db, 3).value("Preferences").toString(), core::rights::preset(2));

        // Clicks outside editing are undone.
        click(w, 30);
        QCOMPARE(w.treeRights(), core::rights::preset(2));

        QTest::keyClick(&w, Qt::Key_F1);
        QCOMPARE(kit::Help::lastTopic(), QStringLiteral("listClerks"));
    }

    void newClerkWithRoleShopAndClickedRights() {
        Fixture f(vt::currentBackend());
        // Built before the window so that every dialog from here on is recorded.
        kit::ScriptedResponder answers;
        TlistClerks w(f.ctx);
        w.show();
        w.btnNewClick();
        QVERIFY(w.isEditing());
        // While editing, only Save and Cancel work, and the list is locked so the selection cannot
        // move away from the clerk being edited.
        for (const char* name : {"btnNew", "btnEdit", "btnDelete", "btnExit"})
            QVERIFY2(!child<QPushButton>(w, name)->isEnabled(), name);
        for (const char* name : {"btnSave", "btnCancel"})
            QVERIFY2(child<QPushButton>(w, name)->isEnabled(), name);
        QVERIFY(!child<kit::Grid>(w, "lvClerks")->isEnabled());
        QVERIFY(child<QWidget>(w, "pnlDetail")->isEnabled());
        QCOMPARE(w.focusWidget(), child<QLineEdit>(w, "edtName"));
        QCOMPARE(child<QComboBox>(w, "cbShop")->currentIndex(), 0);
        // The window stays while a clerk is edited.
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());

        // An empty name is not saved and asks nothing.
        w.btnSaveClick();
        QVERIFY(w.isEditing());
        QVERIFY(answers.seen().isEmpty());

        // Role 0 denies all of "Операции със стоки"; one entry makes the group partly allowed.
        QCOMPARE(w.treeRights(), core::rights::preset(0));
        // digit reads a 1-based position. Group 28 is denied under role 0 and becomes partly
        // allowed once entry 29 is clicked.
        QCOMPARE(core::rights::digit(w.treeRights(), 28), QLatin1Char('2'));
        click(w, 29);
        QCOMPARE(core::rights::digit(w.treeRights(), 28), QLatin1Char('3'));
        QCOMPARE(core::rights::digit(w.treeRights(), 29), QLatin1Char('1'));

        // Choosing a role replaces the rights by its preset; then the clerk's own changes.
        chooseText(child<QComboBox>(w, "cbRole"), core::rights::roleCaption(1));
        QCOMPARE(w.treeRights(), core::rights::preset(1));
        click(w, 28); // the partly allowed group becomes wholly allowed
        const QString expected = setRight(core::rights::preset(1), 28, true);
        QCOMPARE(w.treeRights(), expected);
        // Allowing group 28 also checked its entries, such as 36.
        QCOMPARE(rightItem(w, 36)->checkState(0), Qt::Checked);

        child<QLineEdit>(w, "edtName")->setText("Веселин");
        child<QLineEdit>(w, "edtNick")->setText("ves");
        child<QLineEdit>(w, "edtPassword")->setText("Tajna1");
        chooseText(child<QComboBox>(w, "cbShop"), "Магазин Б");
        w.btnSaveClick();
        QVERIFY(answers.seen().isEmpty());
        QVERIFY(!w.isEditing());
        // The new clerk gets 4, one past the three seeded ids.
        QCOMPARE(w.currentClerkId(), 4);
        const QSqlRecord r = clerk(*f.db, 4);
        QCOMPARE(r.value("Name").toString(), QStringLiteral("Веселин"));
        QCOMPARE(r.value("Nick").toString(), QStringLiteral("ves"));
        QCOMPARE(r.value("Prefs").toInt(), 1);
        // Магазин Б is shop 2, so the shop is stored by id and not by its position in the box.
        QCOMPARE(r.value("ShopID").toInt(), 2);
        QCOMPARE(r.value("Active").toBool(), true);
        QCOMPARE(r.value("Preferences").toString(), expected);
        QVERIFY(core::password::verify(r.value("Password").toString(), "Tajna1"));
        QVERIFY(child<QLineEdit>(w, "edtPassword")->text().isEmpty());
        QCOMPARE(child<kit::Grid>(w, "lvClerks")->rowCount(), 4);
        QVERIFY(w.close());
    }

    void roleChangeReplacesRightsAndDropsTheShop() {
        Fixture f(vt::currentBackend());
        TlistClerks w(f.ctx);
        QVERIFY(w.selectClerk(2));
        // An unchanged role keeps the rights already stored.
        w.btnEditClick();
        child<QLineEdit>(w, "edtInfo")->setText("Старши касиер");
        w.btnSaveClick();
        // An info-only edit keeps the custom rights and shop 3, because the role did not change.
        QCOMPARE(clerk(*f.db, 2).value("Preferences").toString(), kCustomRights);
        QCOMPARE(clerk(*f.db, 2).value("ShopID").toInt(), 3);

        w.btnEditClick();
        auto* shop = child<QComboBox>(w, "cbShop");
        QCOMPARE(shop->currentText(), QStringLiteral("Магазин А"));
        chooseText(child<QComboBox>(w, "cbRole"), core::rights::roleCaption(2));
        QVERIFY(!shop->isEnabled());
        QCOMPARE(w.treeRights(), core::rights::preset(2));
        w.btnSaveClick();
        const QSqlRecord r = clerk(*f.db, 2);
        QCOMPARE(r.value("Prefs").toInt(), 2);
        // The shop is dropped and the rights replaced, while the earlier info edit stays.
        QCOMPARE(r.value("ShopID").toInt(), 0);
        QCOMPARE(r.value("Preferences").toString(), core::rights::preset(2));
        QCOMPARE(r.value("Info").toString(), QStringLiteral("Старши касиер"));

        // Cancel leaves the stored clerk as he was.
        w.btnEditClick();
        chooseText(child<QComboBox>(w, "cbRole"), core::rights::roleCaption(0));
        child<QLineEdit>(w, "edtName")->setText("Друг");
        w.btnCancelClick();
        QVERIFY(!w.isEditing());
        QCOMPARE(child<QLineEdit>(w, "edtName")->text(), QStringLiteral("Борис"));
        // Cancel restores the name and the tree from the stored clerk, so the role-0 preset chosen
        // before it is gone and Prefs is still 2.
        QCOMPARE(w.treeRights(), core::rights::preset(2));
        QCOMPARE(clerk(*f.db, 2).value("Prefs").toInt(), 2);
    }

    void administratorIsFixed() {
        Fixture f(vt::currentBackend());
        kit::ScriptedResponder answers;
        TlistClerks w(f.ctx);
        QVERIFY(w.selectClerk(1));
        w.btnDeleteClick();
        // Deleting the administrator asks no question and only warns.
        QCOMPARE(answers.seen().size(), 1);
        QCOMPARE(answers.last().title, QStringLiteral("Внимание"));
        QCOMPARE(answers.last().text, QStringLiteral("Не можете да изтриете администратора на програмата!"));
        QCOMPARE(answers.last().icon, kit::Icon::Warning);

        w.btnEditClick();
        QVERIFY(!child<QComboBox>(w, "cbRole")->isEnabled());
        QVERIFY(!child<QComboBox>(w, "cbStatus")->isEnabled());
        // Role and status are locked, and clicks on entries 2 and 19 leave the preset 4 rights
        // unchanged.
        click(w, 2);
        click(w, 19);
        QCOMPARE(w.treeRights(), core::rights::preset(4));
        child<QLineEdit>(w, "edtName")->setText("Шеф");
        w.btnSaveClick();
        QVERIFY(!w.isEditing());
        // The role box is enabled again in itself, so the lock lasts only while the administrator
        // is being edited.
        QVERIFY(child<QComboBox>(w, "cbRole")->isEnabledTo(child<QWidget>(w, "pnlDetail")));
        const QSqlRecord r = clerk(*f.db, 1);
        QCOMPARE(r.value("Name").toString(), QStringLiteral("Шеф"));
        QCOMPARE(r.value("Preferences").toString(), core::rights::preset(4));
        QCOMPARE(r.value("Prefs").toInt(), 4);
    }

    void duplicateNameIsReported() {
        Fixture f(vt::currentBackend());
        kit::ScriptedResponder answers;
        TlistClerks w(f.ctx);
        w.show();
        w.btnNewClick();
        child<QLineEdit>(w, "edtName")->setText("Ана");
        w.btnSaveClick();
        QCOMPARE(answers.seen().size(), 1);
        // The duplicate warning's title ends in an exclamation mark, unlike the delete warnings.
        QCOMPARE(answers.last().title, QStringLiteral("Внимание!"));
        QCOMPARE(answers.last().text, QStringLiteral("Вече има въведен служител с такова име!"));
        QVERIFY(w.isEditing());
        // The window stays in editing with the name selected for retyping, and nothing is
        // inserted.
        QVERIFY(child<QLineEdit>(w, "edtName")->hasSelectedText());
        QCOMPARE(f.db->aggregate("count", "clerks", "ID").toInt(), 3);
        // Corrected, it is saved.
        child<QLineEdit>(w, "edtName")->setText("Ана Петрова");
        w.btnSaveClick();
        QVERIFY(!w.isEditing());
        QCOMPARE(f.db->aggregate("count", "clerks", "ID").toInt(), 4);
    }

    void deleteAsksAndIsRefusedForClerksInTheCashLedger() {
        Fixture f(vt::currentBackend());
        // A ledger row for UserID 2 makes Борис undeletable.
        f.db->insert(
            "Kasa",
            {{"Date", QDate(2026, 3, 1)}, {"InSum", 5.0}, {"ValID", 1}, {"UserID", 2}, {"ShopID", 1}});
        kit::ScriptedResponder answers;
        TlistClerks w(f.ctx);
        QVERIFY(w.selectClerk(2));
        w.btnDeleteClick();
        // Two dialogs are recorded: the Yes/No question, which is answered Yes without a script,
        // and then the refusal warning.
        QCOMPARE(answers.seen().size(), 2);
        const kit::DialogRecord question = answers.seen().at(0);
        QCOMPARE(question.title, QStringLiteral("Внимание"));
        QCOMPARE(question.text,
                 QStringLiteral("Служителят Борис ще бъде изтрит!\rЖелаете ли да продължите?"));
        QCOMPARE(question.buttons, QList<kit::Button>({kit::Button::Yes, kit::Button::No}));
        QCOMPARE(answers.last().text,
                 QStringLiteral("Не можете да изтриете този служител - има данни за него в справките!"));
        QCOMPARE(answers.last().icon, kit::Icon::Warning);
        QVERIFY(f.db->locate("clerks", {{"ID", 2}}));

        QVERIFY(w.selectClerk(3));
        answers.clear();
        // A queued No stops the delete after one question.
        answers.pushButton(kit::Button::No);
        w.btnDeleteClick();
        QCOMPARE(answers.seen().size(), 1);
        QVERIFY(f.db->locate("clerks", {{"ID", 3}}));
        // The queued No is used up, so this question is answered Yes and clerk 3 is removed.
        w.btnDeleteClick(); // Yes
        QVERIFY(!f.db->locate("clerks", {{"ID", 3}}));
        // The list no longer shows the deleted clerk.
        QCOMPARE(child<kit::Grid>(w, "lvClerks")->rowCount(), 2);
    }
};

// Supplies main; the moc include provides the Q_OBJECT code for a class declared in a .cpp file.
VELORA_TEST_MAIN(TestClerksWindow)
#include "tst_clerkswindow.moc"
