/*
 * Drives the articles, brands, nomenclature editor and new-model windows through their widgets,
 * found by object name, against fresh bases for each backend. Fixture opens the bases, puts them
 * into an AppContext with the barcode option on, and seeds two articles and two brands. Message
 * boxes are answered by a ScriptedResponder that records each one. Child dialogs opened modally
 * are handed to Runner, whose act callback works the dialog instead of a modal loop and whose
 * opened list records each dialog's object name. Scanned codes go either straight to onScannedCode
 * or through the scanner Dispatch singleton, which chooses the window that gets them.
 */
#include "core/settings.h"
#include "kit/appcontext.h"
#include "kit/grid/grid.h"
#include "kit/help.h"
#include "kit/messages.h"
#include "kit/scanner/scandispatch.h"
#include "kit/scripteddialogs.h"
#include "masterdata/ui/articleswindow.h"
#include "masterdata/ui/common.h"
#include "masterdata/ui/modelswindow.h"
#include "masterdata/ui/nomenclatureeditor.h"
#include "support/tablesspy.h"
#include "support/testenv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace masterdata;
using kit::Button;
using kit::Icon;

namespace {

// Member order matters: bases is built before db, which opens them, and ctx keeps the raw db
// pointer. Each test declares the fixture before its windows, so the windows are destroyed first.
struct Fixture {
    vt::TestBases bases{vt::currentBackend()};
    std::unique_ptr<store::Database> db = bases.open();
    kit::AppContext ctx;
    int tv = 0, ac = 0, orion = 0, akai = 0;
    Fixture() {
        ctx.db = db.get();
        ctx.basesDir = bases.basesDir();
        // With the barcode option on, the editor shows the Barkod column;
        // editorOpensOnTheFirstGroup turns it off to check the hidden case.
        ctx.options.barcode = true;
        tv = saveName(*db, NameKind::Article, 0, QStringLiteral("Телевизори")).id;
        ac = saveName(*db, NameKind::Article, 0, QStringLiteral("Климатици")).id;
        orion = saveName(*db, NameKind::Brand, 0, QStringLiteral("ОРИОН")).id;
        akai = saveName(*db, NameKind::Brand, 0, QStringLiteral("АКАЙ")).id;
    }
    // Saves with code checks off and returns the id without looking at any refusal.
    int addModel(int art, int marka, const QString& name, const QString& code = {}) {
        ModelData m;
        m.idArt = art;
        m.idMarka = marka;
        m.model = name;
        m.barkod = code;
        return saveModelFromEditor(*db, m, false).id;
    }
};

// Looks up a child by object name and stops the run when it is missing, so a renamed widget fails
// at once and is never used as a null pointer.
template <typename T> T* child(QObject* w, const char* name) {
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    if (!c) qFatal("no child %s", name);
    return c;
}

// Child windows are worked here instead of a modal loop.
struct Runner {
    // Called with each dialog the scripted dialogs catch; while it is unset the dialog is only
    // recorded.
    std::function<void(QDialog&)> act;
    QStringList opened;
    kit::ScriptedDialogs dialogs;
    Runner() {
        // Every QDialog the handler receives is recorded by object name before act runs, so a test
        // can check which windows opened even when act does nothing.
        dialogs.on<QDialog>([this](QDialog& d) {
            opened << d.objectName();
            if (act) act(d);
        });
    }
};

// Types text the way a keyboard does (QTest::keyClicks knows only ASCII).
void typeText(QWidget* w, const QString& text) {
    // Each character is sent as a press and a release that carry its text with key code 0, so a
    // widget's input handling sees non-ASCII text as if it were typed.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// The models the grid shows (in open groups), in display order.
QStringList shownModels(const NomenclatureEditor& editor) {
    QStringList out;
    // Walks only the lines of open groups and skips group header lines, reading Model through each
    // row's source index.
    for (const kit::GridLine& line : editor.grid()->lines(kit::GridRows::Expanded))
        if (line.kind == kit::GridLine::Row)
            out << editor.grid()->value(line.sourceRow, QStringLiteral("Model")).toString();
    return out;
}

// If the text is missing, findText returns -1, the combo shows no match, and the comparison fails
// the test.
void choose(QComboBox* combo, const QString& text) {
    combo->setCurrentIndex(combo->findText(text));
    QCOMPARE(combo->currentText(), text);
}

} // namespace

class TestNomenclatureWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { vt::addBackendRows(); }

    void articlesWindow() {
        Fixture f;
        kit::ScriptedResponder answers;
        vt::TablesSpy names(*f.db, "Art");
        ArticlesWindow w(f.ctx);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("Въвеждане/редакция на артикули"));
        auto* grid = child<kit::Grid>(&w, "grid");
        // The fixture's two articles appear in name order, so Климатици comes first.
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(grid->value(grid->rowsInDisplayOrder().first(), "Name").toString(),
                 QStringLiteral("Климатици"));
        auto* edName = child<QLineEdit>(&w, "edName");

        child<QPushButton>(&w, "btnNew")->click();
        QVERIFY(w.isEditing());
        QVERIFY(child<QWidget>(&w, "editPanel")->isVisible());
        QVERIFY(!child<QPushButton>(&w, "btnNew")->isVisible());
        // close returns false while a name is being edited, so the window stays open.
        QVERIFY(!w.close()); // not while a name is edited
        // A blank name is ignored without any message, and editing goes on.
        edName->setText(QStringLiteral("   "));
        child<QPushButton>(&w, "btnSave")->click();
        QVERIFY(w.isEditing());
        QVERIFY(answers.seen().isEmpty());
        edName->setText(QStringLiteral(" Телевизори "));
        // Return saves as the button does. The trimmed duplicate raises a warning, the field keeps
        // the trimmed text fully selected for correction, and the Art spy records nothing.
        QTest::keyClick(edName, Qt::Key_Return);
        QCOMPARE(answers.last().title, QStringLiteral("Внимание"));
        QCOMPARE(answers.last().text, QStringLiteral("Такъв запис вече съществува в базата!"));
        QCOMPARE(answers.last().icon, Icon::Warning);
        QVERIFY(w.isEditing());
        QCOMPARE(edName->text(), QStringLiteral("Телевизори"));
        QCOMPARE(edName->selectedText(), QStringLiteral("Телевизори"));
        QCOMPARE(names.count(), 0);
        edName->setText(QStringLiteral("Перални "));
        child<QPushButton>(&w, "btnSave")->click();
        QVERIFY(!w.isEditing());
        // The save is recorded once, the grid gains a row, and the new name becomes current
        // without its trailing blank.
        QCOMPARE(names.count(), 1);
        QCOMPARE(grid->rowCount(), 3);
        QCOMPARE(grid->currentValue("Name").toString(), QStringLiteral("Перални"));
        QVERIFY(w.lastSavedId() > 0);

        // Deleting: an article in use stays; a free one goes after the question.
        f.addModel(f.tv, f.orion, QStringLiteral("T1"));
        // The tv article now has a model, so deleting it brings a single refusal and no question.
        QVERIFY(w.selectId(f.tv));
        answers.clear();
        child<QPushButton>(&w, "btnDelete")->click();
        QCOMPARE(answers.last().title, QStringLiteral("Изтриване"));
        QCOMPARE(answers.last().text,
                 QStringLiteral(
                     "Не можете да изтриете избрания артикул, \rзащото има въведени стоки с тази артикул"));
        QCOMPARE(answers.seen().size(), 1);
        QVERIFY(w.selectId(f.ac));
        // Yes is queued before the click so that the delete question is answered.
        answers.pushButton(Button::Yes);
        child<QPushButton>(&w, "btnDelete")->click();
        QCOMPARE(answers.last().text, QStringLiteral("Желаете ли да изтриете избрания запис?"));
        // The free article is gone from the grid, and the spy records the delete as a second
        // change.
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(names.count(), 2);
        // F1 opens help on this window's topic.
        QTest::keyClick(&w, Qt::Key_F1);
        QCOMPARE(kit::Help::lastTopic(), QStringLiteral("editarts"));
        QVERIFY(w.close());
    }

    void brandsWindow() {
        Fixture f;
        kit::ScriptedResponder answers;
        BrandsWindow w(f.ctx);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("Въвеждане/редакция на марки"));
        // A model that uses the brand is added after the window opened, and the delete check still
        // sees it.
        f.addModel(f.tv, f.akai, QStringLiteral("A1"));
        QVERIFY(w.selectId(f.akai));
        child<QPushButton>(&w, "btnDelete")->click();
        QCOMPARE(answers.last().text,
                 QStringLiteral(
                     "Не можете да изтриете избраната марка, \rзащото има въведени стоки с тази марка"));
        child<QPushButton>(&w, "btnNew")->click();
        auto* edName = child<QLineEdit>(&w, "edName");
        // Typed Cyrillic is turned into capitals while the Latin x stays lower case, and the field
        // holds at most 15 characters.
        typeText(edName, QStringLiteral("самсо x"));
        QCOMPARE(edName->text(), QStringLiteral("САМСО x"));
        QCOMPARE(edName->maxLength(), 15);
        QTest::keyClick(edName, Qt::Key_Escape); // Esc drops the edit, the window stays
        QVERIFY(!w.isEditing());
        QVERIFY(w.isVisible());
        // The escaped edit stored nothing, so only the fixture's two brands remain.
        QCOMPARE(listBrands(*f.db).size(), 2);
        // Emptying the list disables editing and deleting.
        f.db->remove("Model", store::Where::all());
        for (int i = 0; i < 2; ++i)
            child<QPushButton>(&w, "btnDelete")->click();
        QVERIFY(listBrands(*f.db).isEmpty());
        // Once the list is empty, Edit and Delete are disabled.
        QVERIFY(!child<QPushButton>(&w, "btnEdit")->isEnabled());
        QVERIFY(!child<QPushButton>(&w, "btnDelete")->isEnabled());
    }

    void editorOpensOnTheFirstGroup() {
        Fixture f;
        f.addModel(f.tv, f.orion, QStringLiteral("T2"), QStringLiteral("111"));
        f.addModel(f.tv, f.akai, QStringLiteral("T1"));
        const int k = f.addModel(f.ac, f.orion, QStringLiteral("K1"));
        ModelData inactive = *loadModel(*f.db, k);
        inactive.active = false;
        // K1 is made inactive through the editor save path, and the editor still lists it.
        QVERIFY(!saveModelFromEditor(*f.db, inactive, true).refusal);

        NomenclatureEditor editor(f.ctx);
        QCOMPARE(editor.windowTitle(), QStringLiteral("Редакция/въвеждане на номенклатурата"));
        kit::Grid* grid = editor.grid();
        QCOMPARE(grid->rowCount(), 3); // inactive models are listed too
        // The grid groups by Artikul first. Климатици sorts before Телевизори, so its group is the
        // one opened, and K1 becomes the current model.
        QCOMPARE(grid->grouping().first().field, QStringLiteral("Artikul"));
        // Only the first group is open, on its first model.
        QCOMPARE(shownModels(editor), QStringList{QStringLiteral("K1")});
        QCOMPARE(editor.currentModelId(), k);
        QCOMPARE(child<QLabel>(&editor, "lblModel")->text(), QStringLiteral("K1"));
        QCOMPARE(child<QLabel>(&editor, "lblMarka")->text(), QStringLiteral("ОРИОН"));
        QCOMPARE(child<QLabel>(&editor, "lblArt")->text(), QStringLiteral("Климатици"));
        QVERIFY(grid->isColumnShown(QStringLiteral("Barkod")));
        // The Active column shows the stored false for K1.
        QVERIFY(!grid->value(grid->findRow({k}), QStringLiteral("Active")).toBool());
        QVERIFY(child<QPushButton>(&editor, "btnEdit")->isEnabled());

        // Brand, then model order inside a group; a reload keeps the open groups.
        // A model stored by a posting elsewhere on this workstation appears in the open editor.
        const int t0 = f.addModel(f.tv, f.orion, QStringLiteral("T0"));
        QVERIFY(editor.selectModel(t0));
        editor.expandAll();
        editor.reload();
        // In the Телевизори group АКАЙ's T1 comes first, then ОРИОН's T0 before T2 by model name.
        QCOMPARE(shownModels(editor), (QStringList{"K1", "T1", "T0", "T2"}));
        QVERIFY(editor.selectModel(t0));
        // Collapsing the selection closes the group holding T0 and leaves K1 shown.
        // expandSelection then reopens it, and collapseAll hides every row.
        editor.collapseSelection();
        QCOMPARE(shownModels(editor), QStringList{QStringLiteral("K1")});
        editor.expandSelection();
        editor.collapseAll();
        QVERIFY(shownModels(editor).isEmpty());
        editor.expandAll();
        QCOMPARE(shownModels(editor).size(), 4);
        // The captions of the grid's grouping actions are checked as literal texts.
        QCOMPARE(grid->action(kit::GridAction::ExpandSelection)->text(),
                 QStringLiteral("Разгъване селекция"));
        QCOMPARE(grid->action(kit::GridAction::CollapseSelection)->text(),
                 QStringLiteral("Свиване селекция"));
        QCOMPARE(grid->action(kit::GridAction::ExpandAll)->text(), QStringLiteral("Пълно разгъване"));
        QCOMPARE(grid->action(kit::GridAction::CollapseAll)->text(), QStringLiteral("Пълно свиване"));

        // A new editor reads the option when it is built; the first editor is not affected.
        f.ctx.options.barcode = false;
        NomenclatureEditor hidden(f.ctx);
        QVERIFY(!hidden.grid()->isColumnShown(QStringLiteral("Barkod")));
    }

    void editorOnAnEmptyNomenclature() {
        Fixture f;
        NomenclatureEditor editor(f.ctx);
        // With no models there is no current id (0) and nothing to edit or delete.
        QCOMPARE(editor.currentModelId(), 0);
        QVERIFY(!child<QPushButton>(&editor, "btnEdit")->isEnabled());
        QVERIFY(!child<QPushButton>(&editor, "btnDelete")->isEnabled());
    }

    void newAndEditedModelsThroughTheModelWindow() {
        Fixture f;
        kit::ScriptedResponder answers;
        Runner runner;
        f.addModel(f.tv, f.orion, QStringLiteral("T1"), QStringLiteral("111"));
        NomenclatureEditor editor(f.ctx);
        // The spy is attached after the fixture's model, so it counts only what the model window
        // stores.
        vt::TablesSpy models(*f.db, "Model");

        // A new model whose code is taken: refused, the window stays; then saved with another.
        runner.act = [&](QDialog& d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("Въвеждане / редакция на стока"));
            choose(child<QComboBox>(&d, "cbMarka"), QStringLiteral("АКАЙ"));
            choose(child<QComboBox>(&d, "cbArt"), QStringLiteral("Климатици"));
            child<QLineEdit>(&d, "edModel")->setText(QStringLiteral("K7"));
            child<QLineEdit>(&d, "edBarkod")->setText(QStringLiteral("111"));
            child<QPushButton>(&d, "btnSave")->click();
            QCOMPARE(answers.last().title, QStringLiteral("Грешка"));
            QCOMPARE(answers.last().icon, Icon::Error);
            QCOMPARE(answers.last().text, QStringLiteral("Вече съществува такъв код на стока!"));
            // The refused dialog is still open; its result stays Rejected because it has not been
            // accepted.
            QCOMPARE(d.result(), int(QDialog::Rejected));
            // A scanned code while the model window is open fills its code field.
            editor.onScannedCode(QStringLiteral("222-B"));
            QCOMPARE(child<QLineEdit>(&d, "edBarkod")->text(), QStringLiteral("222-B"));
            // A 14-character scan brings a warning and leaves the field at 222-B, which the final
            // save stores.
            editor.onScannedCode(QStringLiteral("12345678901234"));
            QCOMPARE(answers.last().text, QStringLiteral("Кодът може да е с максимална дължина 13 символа!"));
            QCOMPARE(answers.last().icon, Icon::Warning);
            child<QPushButton>(&d, "btnSave")->click();
        };
        child<QPushButton>(&editor, "btnNew")->click();
        // Only one dialog opened, and after the save the editor's current model is the stored one.
        QCOMPARE(runner.opened, QStringList{QStringLiteral("ModelWindow")});
        const auto stored = findModelByCode(*f.db, QStringLiteral("222-B"));
        QVERIFY(stored);
        QCOMPARE(editor.currentModelId(), *stored);
        QCOMPARE(loadModel(*f.db, *stored)->model, QStringLiteral("K7"));
        // The spy counts one change although Save was clicked twice, because the refused save
        // wrote nothing.
        QCOMPARE(models.count(), 1);

        // Cancelling a new model stores nothing.
        runner.act = [](QDialog& d) {
            child<QLineEdit>(&d, "edModel")->setText(QStringLiteral("нищо"));
            child<QPushButton>(&d, "btnCancel")->click();
        };
        child<QPushButton>(&editor, "btnNew")->click();
        // Still only the two models.
        QCOMPARE(listModelRows(*f.db).size(), 2);

        // Editing: unchecking "Активен артикул" of a model with stock is refused and undone.
        f.db->insert("Stocks", {{"IDmodel", *stored}, {"IDshop", 1}, {"Count", 3}});
        runner.act = [&](QDialog& d) {
            QCOMPARE(child<QComboBox>(&d, "cbMarka")->currentText(), QStringLiteral("АКАЙ"));
            QCOMPARE(child<QLineEdit>(&d, "edModel")->text(), QStringLiteral("K7"));
            auto* active = child<QCheckBox>(&d, "chkActive");
            QVERIFY(active->isEnabled());
            active->setChecked(false);
            child<QPushButton>(&d, "btnSave")->click();
            QCOMPARE(answers.last().title, QStringLiteral("Съобщение"));
            QCOMPARE(answers.last().text,
                     QStringLiteral(
                         "Не можете да деактивирате избрания артикул,\rзащото има наличности в магазините"));
            // The refusal ticks the box again, so the second save keeps the model active and
            // stores only the note.
            QVERIFY(active->isChecked());
            child<QLineEdit>(&d, "edNote")->setText(QStringLiteral("инвертор"));
            child<QPushButton>(&d, "btnSave")->click();
        };
        // btnEdit opens the model window on the editor's current model, the one stored above.
        child<QPushButton>(&editor, "btnEdit")->click();
        QCOMPARE(loadModel(*f.db, *stored)->note, QStringLiteral("инвертор"));
        QVERIFY(loadModel(*f.db, *stored)->active);
    }

    void deletingFromTheEditor() {
        Fixture f;
        kit::ScriptedResponder answers;
        const int stocked = f.addModel(f.tv, f.orion, QStringLiteral("T1"));
        const int free = f.addModel(f.tv, f.orion, QStringLiteral("T2"));
        f.db->insert("Stocks", {{"IDmodel", stocked}, {"IDshop", 2}, {"Count", 1}});
        NomenclatureEditor editor(f.ctx);
        QVERIFY(editor.selectModel(stocked));
        // A model with stock brings a warning and no delete question.
        child<QPushButton>(&editor, "btnDelete")->click();
        QCOMPARE(answers.last().title, QStringLiteral("Изтриване"));
        QCOMPARE(answers.last().text,
                 QStringLiteral("Не можете да изтриете избрания артикул, защото има\rданни за него "
                                "в справките или наличности в магазините"));
        QCOMPARE(answers.last().icon, Icon::Warning);
        QVERIFY(editor.selectModel(free));
        // No keeps the model. The second click, with no answer queued, does delete it.
        answers.pushButton(Button::No);
        child<QPushButton>(&editor, "btnDelete")->click();
        QCOMPARE(answers.last().text, QStringLiteral("Желаете ли да изтриете избрания запис?"));
        QVERIFY(loadModel(*f.db, free));
        child<QPushButton>(&editor, "btnDelete")->click();
        QVERIFY(!loadModel(*f.db, free));
        // After the delete the editor moves to the remaining model.
        QCOMPARE(editor.currentModelId(), stocked);
    }

    void scannedCodesSelectModels() {
        Fixture f;
        kit::ScriptedResponder answers;
        f.addModel(f.ac, f.orion, QStringLiteral("K1"));
        const int coded = f.addModel(f.tv, f.akai, QStringLiteral("T1"), QStringLiteral("3800012345678"));
        NomenclatureEditor editor(f.ctx);
        QVERIFY(editor.currentModelId() != coded);
        // An exact code makes the coded model current without any message.
        editor.onScannedCode(QStringLiteral("3800012345678"));
        QCOMPARE(editor.currentModelId(), coded);
        QVERIFY(answers.seen().isEmpty());
        // A prefix of the code is not found and is reported as an error.
        editor.onScannedCode(QStringLiteral("380001234567"));
        QCOMPARE(answers.last().title, QStringLiteral("Грешка"));
        QCOMPARE(answers.last().text, QStringLiteral("Не е намерен артикул с този код!"));
        // With the second argument true the not-found text has no exclamation mark, and this is
        // only the second message.
        editor.onScannedCode(QStringLiteral("38000123456789"), true);
        QCOMPARE(answers.last().text, QStringLiteral("Не е намерен артикул с този код"));
        QCOMPARE(answers.seen().size(), 2);
        // A model stored by another workstation since the editor read its list.
        const int late = f.addModel(f.tv, f.akai, QStringLiteral("T5"), QStringLiteral("999"));
        // The lookup sees a model stored after the editor read its list, selects it without a
        // reload, and shows no message.
        editor.onScannedCode(QStringLiteral("999"));
        QCOMPARE(editor.currentModelId(), late);
        QCOMPARE(answers.seen().size(), 2);
    }

    void scannerDispatchReachesTheEditorAndItsWindows() {
        using kit::scan::Context;
        using kit::scan::Dispatch;
        using kit::scan::Origin;
        Fixture f;
        kit::ScriptedResponder answers;
        Runner runner;
        f.addModel(f.ac, f.orion, QStringLiteral("K1"));
        const int coded = f.addModel(f.tv, f.akai, QStringLiteral("T1"), QStringLiteral("4711"));
        NomenclatureEditor editor(f.ctx);
        editor.show();
        // A Port scan while the editor is shown goes to the editor, and dispatch returns the
        // context it chose.
        QCOMPARE(Dispatch::instance().dispatch(QStringLiteral("4711"), Origin::Port, nullptr),
                 std::optional<Context>(Context::NomenclatureEditor));
        QCOMPARE(editor.currentModelId(), coded);
        QVERIFY(answers.seen().isEmpty());
        // An unknown code sent through dispatch gives the same not-found error as a direct call.
        Dispatch::instance().dispatch(QStringLiteral("4712"), Origin::Port, nullptr);
        QCOMPARE(answers.last().text, QStringLiteral("Не е намерен артикул с този код!"));

        // While the model window is shown the code goes into its code field.
        runner.act = [&](QDialog& d) {
            // The dialog is shown so that dispatch finds the model window as the visible target.
            d.show();
            QCOMPARE(Dispatch::instance().dispatch(QStringLiteral("99-X"), Origin::Port, nullptr),
                     std::optional<Context>(Context::ModelWindow));
            QCOMPARE(child<QLineEdit>(&d, "edBarkod")->text(), QStringLiteral("99-X"));
            child<QPushButton>(&d, "btnSave")->click();
        };
        // btnEdit opens the model window on the coded model, and the scanned code is saved onto
        // it.
        child<QPushButton>(&editor, "btnEdit")->click();
        QCOMPARE(loadModel(*f.db, coded)->barkod, QStringLiteral("99-X"));
        // The editor is hidden so that the next dispatch reaches only the new-model window.
        editor.hide();

        // The new-model window with a scanned code keeps it.
        ModelData scanned;
        scanned.barkod = QStringLiteral("123");
        // The third argument true locks the code field to the scanned code. A Typed scan is still
        // routed to this window, yet 123 stays in the field.
        NewModelWindow locked(f.ctx, scanned, true);
        locked.show();
        QCOMPARE(Dispatch::instance().dispatch(QStringLiteral("456"), Origin::Typed, nullptr),
                 std::optional<Context>(Context::NewModelWindow));
        QCOMPARE(child<QLineEdit>(&locked, "edBarkod")->text(), QStringLiteral("123"));
    }

    void closingHandsTheModelBackAndKeepsTheLayout() {
        Fixture f;
        const int active = f.addModel(f.tv, f.orion, QStringLiteral("T1"));
        {
            NomenclatureEditor editor(f.ctx);
            editor.grid()->setColumnWidth(QStringLiteral("Model"), 321);
            QVERIFY(editor.selectModel(active));
            QSignalSpy closed(&editor, &NomenclatureEditor::closedOnModel);
            // Exit emits closedOnModel once, with the current model id and true.
            child<QPushButton>(&editor, "btnExit")->click();
            QCOMPARE(closed.count(), 1);
            QCOMPARE(closed.first().at(0).toInt(), active);
            QCOMPARE(closed.first().at(1).toBool(), true);
        }
        core::Settings settings;
        QVERIFY(settings.raw().contains(QStringLiteral("Grids/Nom/Columns")));
        // A new editor restores the stored column width.
        NomenclatureEditor again(f.ctx);
        QCOMPARE(again.grid()->columnWidth(QStringLiteral("Model")), 321);
    }

    void newModelWindow() {
        Fixture f;
        kit::ScriptedResponder answers;
        Runner runner;
        vt::TablesSpy models(*f.db, "Model");
        NewModelWindow w(f.ctx, ModelData{});
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("Въвеждане на нов артикул"));
        auto* active = child<QCheckBox>(&w, "chkActive");
        // For a new model the active box is ticked and cannot be changed, while the code field is
        // editable.
        QVERIFY(!active->isEnabled());
        QVERIFY(active->isChecked());
        QVERIFY(child<QLineEdit>(&w, "edBarkod")->isEnabled());
        QCOMPARE(child<QComboBox>(&w, "cbMarka")->currentText(), QString());
        // Only "Запис" and "Отказ" close it.
        QVERIFY(!w.close());
        // Escape does not close it either.
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(w.isVisible());

        // With no brand chosen, Save is refused with the brand message under the title Съобщение.
        child<QPushButton>(&w, "btnSave")->click();
        QCOMPARE(answers.last().text, QStringLiteral("Изберете марка!"));
        QCOMPARE(answers.last().title, QStringLiteral("Съобщение"));

        // '+' in the brand drop-down opens the brands window; a brand added there is chosen.
        runner.act = [](QDialog& d) {
            QCOMPARE(d.objectName(), QStringLiteral("BrandsWindow"));
            child<QPushButton>(&d, "btnNew")->click();
            child<QLineEdit>(&d, "edName")->setText(QStringLiteral("НОВА"));
            child<QPushButton>(&d, "btnSave")->click();
        };
        // A plus key typed in the brand combo's line edit opens the brands window, and the brand
        // saved there becomes the combo's choice.
        QTest::keyClick(child<QComboBox>(&w, "cbMarka")->lineEdit(), Qt::Key_Plus);
        QCOMPARE(runner.opened, QStringList{QStringLiteral("BrandsWindow")});
        QCOMPARE(child<QComboBox>(&w, "cbMarka")->currentText(), QStringLiteral("НОВА"));
        runner.act = [](QDialog& d) { QCOMPARE(d.objectName(), QStringLiteral("ArticlesWindow")); };
        // Ctrl+Insert on the article combo opens the articles window.
        QTest::keyClick(child<QComboBox>(&w, "cbArt"), Qt::Key_Insert, Qt::ControlModifier);
        QCOMPARE(runner.opened.last(), QStringLiteral("ArticlesWindow"));
        // Typing in a drop-down turns Cyrillic lower case into capitals.
        auto* art = child<QComboBox>(&w, "cbArt");
        art->lineEdit()->clear();
        typeText(art->lineEdit(), QStringLiteral("кли"));
        QVERIFY(art->currentText().startsWith(QStringLiteral("КЛИ")));
        choose(art, QStringLiteral("Климатици"));

        // With the second argument true, a too-long code is reported with the error icon.
        w.onScannedCode(QStringLiteral("12345678901234"), true);
        QCOMPARE(answers.last().text, QStringLiteral("Кодът може да е с максимална дължина 13 символа!"));
        QCOMPARE(answers.last().icon, Icon::Error);
        // A scanned code passes the field's character filter, as typing does.
        for (const char* bad : {"%", "12 34", "АБВ"}) {
            w.onScannedCode(QString::fromUtf8(bad));
            QCOMPARE(answers.last().text,
                     QStringLiteral("Кодът на стоката може да съдържа само цифри, латински букви и тире!"));
            // Each refused scan leaves the code field empty.
            QCOMPARE(child<QLineEdit>(&w, "edBarkod")->text(), QString());
        }
        w.onScannedCode(QStringLiteral("ABC"));
        child<QLineEdit>(&w, "edModel")->setText(QStringLiteral("Нов модел"));
        child<QPushButton>(&w, "btnSave")->click();
        // With brand НОВА, article Климатици, code ABC and a name, Save closes the dialog as
        // accepted, and savedId gives the stored model, which is active.
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Accepted));
        const ModelData stored = *loadModel(*f.db, w.savedId());
        QCOMPARE(stored.barkod, QStringLiteral("ABC"));
        QCOMPARE(stored.idArt, f.ac);
        QVERIFY(stored.active);
        QVERIFY(models.count() > 0);
    }

    void newModelWindowWithAScannedCode() {
        Fixture f;
        kit::ScriptedResponder answers;
        ModelData scanned;
        scanned.barkod = QStringLiteral("555");
        scanned.idArt = f.tv;
        // Opened with scanned data and the lock flag: the code field is disabled and keeps 555
        // when a later scan arrives, no message appears, and the article from the data is
        // preselected.
        NewModelWindow w(f.ctx, scanned, true);
        w.show();
        auto* code = child<QLineEdit>(&w, "edBarkod");
        QVERIFY(!code->isEnabled());
        QCOMPARE(code->text(), QStringLiteral("555"));
        w.onScannedCode(QStringLiteral("777"));
        QCOMPARE(code->text(), QStringLiteral("555"));
        QVERIFY(answers.seen().isEmpty());
        QCOMPARE(child<QComboBox>(&w, "cbArt")->currentText(), QStringLiteral("Телевизори"));

        // Editing an existing model from the main window: another model's code is refused.
        const int other = f.addModel(f.tv, f.orion, QStringLiteral("Друг"), QStringLiteral("888"));
        const int mine = f.addModel(f.tv, f.orion, QStringLiteral("Мой"), QStringLiteral("123"));
        // Opened on an existing model without the lock flag. Taking another model's code is
        // refused, and the field text is selected for correction.
        NewModelWindow edit(f.ctx, *loadModel(*f.db, mine));
        child<QLineEdit>(&edit, "edBarkod")->setText(QStringLiteral("888"));
        child<QPushButton>(&edit, "btnSave")->click();
        QCOMPARE(answers.last().text, QStringLiteral("Вече съществува такъв код на стока!"));
        QCOMPARE(child<QLineEdit>(&edit, "edBarkod")->selectedText(), QStringLiteral("888"));
        // Cancelling after the refusal leaves both stored codes as they were.
        child<QPushButton>(&edit, "btnCancel")->click();
        QCOMPARE(loadModel(*f.db, mine)->barkod, QStringLiteral("123"));
        QCOMPARE(loadModel(*f.db, other)->barkod, QStringLiteral("888"));
    }
};

VELORA_TEST_MAIN(TestNomenclatureWindows)
#include "tst_nomenclaturewindows.moc"
