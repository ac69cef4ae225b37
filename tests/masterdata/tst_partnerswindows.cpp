/*
 * Drives the partner windows on a fresh test database in every slot, and every slot runs once per
 * backend row. These cover the supplier, dealer and own-firm lists with their record windows, the
 * dealer and end-client pickers, the end-client windows and the leasing companies grid. Each test
 * builds a Fixture whose AppContext points at the open database, then a kit::ScriptedResponder:
 * its queued buttons answer the message boxes, and seen()/last() expose title, text, icon and
 * default button for checking. When a Runner is alive, it handles each dialog opened meanwhile:
 * record windows take the next queued name and are saved, and list windows press New while names
 * remain. Widgets are reached by object name through child().
 */
#include "kit/appcontext.h"
#include "kit/help.h"
#include "kit/messages.h"
#include "kit/scripteddialogs.h"
#include "masterdata/ui/common.h"
#include "masterdata/ui/partnerswindows.h"
#include "store/locks.h"
#include "support/testenv.h"
#include "support/workstation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>

#include "kit/grid/grid.h"
#include "kit/grid/gridmodel.h"

using namespace masterdata;
using kit::Button;
using kit::Icon;

namespace {

// Owns the bases and the database for one test. Members are built in declaration order, so bases
// exists before db is opened from it, and destruction in reverse closes db before bases goes away.
struct Fixture {
    vt::TestBases bases{vt::currentBackend()};
    std::unique_ptr<store::Database> db = bases.open();
    kit::AppContext ctx;
    // ctx keeps only a raw pointer into db, so windows built from ctx must not outlive the
    // Fixture.
    Fixture() {
        ctx.db = db.get();
        ctx.basesDir = bases.basesDir();
    }
};

// Looks up a child by type and object name. qFatal ends the whole process instead of failing one
// check, so a renamed widget shows up as an abort that names the missing child.
template <typename T> T* child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    if (!c) qFatal("no child %s", name);
    return c;
}

// Fills the five fields the firm record window checks. The defaults are a nine-digit bulstat and a
// ten-digit tax number, a pair the window accepts, so a caller passes a bulstat only to try a
// different one.
void fillFirm(QWidget* w, const QString& name, const QString& bulstat = QStringLiteral("123456789")) {
    child<QLineEdit>(w, "edName")->setText(name);
    child<QLineEdit>(w, "edBulstat")->setText(bulstat);
    child<QLineEdit>(w, "edDnum")->setText(QStringLiteral("1234567890"));
    child<QLineEdit>(w, "edMol")->setText(QStringLiteral("Иван Петров"));
    child<QLineEdit>(w, "edAdres")->setText(QStringLiteral("София"));
}

// Child windows are worked here instead of a modal loop: a record window is filled with
// the next name of the queue and saved, every other window is left as it is.
struct Runner {
    // Names to type, taken front first by each record window. takeFirst needs a non-empty list, so
    // a test queues one name for every record window it expects to open.
    QStringList names;
    // Each dialog shown, as objectName:windowTitle in opening order, including list windows opened
    // on the way and windows no branch handles.
    QStringList opened;
    kit::ScriptedDialogs dialogs;
    Runner() {
        // Runs for every QDialog shown while the Runner lives, and the branch is chosen by object
        // name alone.
        dialogs.on<QDialog>([this](QDialog& d) {
            opened << d.objectName() + QLatin1Char(':') + d.windowTitle();
            if (d.objectName() == QLatin1String("PartnerRecordWindow")) {
                fillFirm(&d, names.takeFirst());
                child<QPushButton>(&d, "btnSave")->click();
            } else if (d.objectName() == QLatin1String("PartnerListWindow") ||
                       d.objectName() == QLatin1String("EndClientListWindow")) {
                // A list presses New only while names remain, which opens a record window that
                // takes the next name. With an empty queue the list is left untouched for its
                // caller.
                if (!names.isEmpty()) child<QPushButton>(&d, "btnNew")->click();
            } else if (d.objectName() == QLatin1String("EndClientRecordWindow")) {
                // End clients have their own fields: a ten-digit EGN and a nine-digit ID-card
                // number, which endClientRecordWindow shows the window accepts where five digits
                // are refused.
                child<QLineEdit>(&d, "edName")->setText(names.takeFirst());
                child<QLineEdit>(&d, "edEgn")->setText(QStringLiteral("8001011234"));
                child<QLineEdit>(&d, "edLk")->setText(QStringLiteral("123456789"));
                child<QLineEdit>(&d, "edAdres")->setText(QStringLiteral("Русе"));
                child<QLineEdit>(&d, "edPhones")->setText(QStringLiteral("082 111 222"));
                child<QPushButton>(&d, "btnSave")->click();
            }
        });
    }
};

// Stores a firm directly through newFirm and saveFirm, with no window, so a test can start with
// rows in place. It returns the id saveFirm reports, which tests use to select or delete that row.
int addFirm(store::Database& db, FirmKind kind, const QString& name) {
    Firm f = newFirm(db, kind);
    f.name = name;
    f.bulstat = QStringLiteral("123456789");
    f.dnum = QStringLiteral("1234567890");
    f.mol = QStringLiteral("М");
    f.adres = QStringLiteral("А");
    return saveFirm(db, kind, f).id;
}

} // namespace

class TestPartnersWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { vt::addBackendRows(); }

    void supplierThroughTheWindows() {
        Fixture f;
        kit::ScriptedResponder answers;
        Runner runner;
        // Two names for the two New clicks below; each click opens a record window that the Runner
        // fills and saves.
        runner.names << QStringLiteral("Алфа") << QStringLiteral("Бета");
        PartnerListWindow list(f.ctx, FirmKind::Suppliers);
        QCOMPARE(list.windowTitle(), QStringLiteral("Въвеждане/редакция на доставчици"));
        // Edit is disabled while the list is empty and nothing is selected.
        QVERIFY(!child<QPushButton>(&list, "btnEdit")->isEnabled());
        child<QPushButton>(&list, "btnNew")->click();
        child<QPushButton>(&list, "btnNew")->click();
        // No message box at all, so both records passed validation.
        QVERIFY(answers.seen().isEmpty());
        // The record window reuses the list's caption as its title.
        QCOMPARE(runner.opened.first(),
                 QStringLiteral("PartnerRecordWindow:Въвеждане/редакция на доставчици"));
        auto* grid = child<kit::Grid>(&list, "grid");
        QCOMPARE(grid->rowCount(), 2);
        // On a fresh database ids start at 1, so the second saved supplier is id 2.
        QCOMPARE(list.currentId(), 2); // the new row is selected
        QVERIFY(child<QPushButton>(&list, "btnEdit")->isEnabled());
        // Captions are compared verbatim, including the trailing space.
        QCOMPARE(grid->columns().at(3).caption, QStringLiteral("Данъчен № "));
        // F1 asks for help, and kit::Help::lastTopic reports the topic asked for; helpTopicFor
        // shows that the topic depends on the FirmKind.
        QTest::keyClick(&list, Qt::Key_F1);
        QCOMPARE(kit::Help::lastTopic(), QStringLiteral("delivers"));
        QCOMPARE(PartnerListWindow::helpTopicFor(FirmKind::OwnFirms), QStringLiteral("own_firms"));
    }

    void partnerRecordRefusals() {
        Fixture f;
        kit::ScriptedResponder answers;
        PartnerRecordWindow w(f.ctx, FirmKind::Dealers, newFirm(*f.db, FirmKind::Dealers),
                              PartnerListWindow::captionFor(FirmKind::Dealers));
        QCOMPARE(w.windowTitle(), QStringLiteral("Въвеждане/редакция на дилъри"));
        auto* bulstat = child<QLineEdit>(&w, "edBulstat");
        // The bulstat field keeps only digits as they are typed: from "12a-34 5" only 1, 2, 3, 4
        // and 5 remain, giving "12345".
        QTest::keyClicks(bulstat, QStringLiteral("12a-34 5"));
        QCOMPARE(bulstat->text(), QStringLiteral("12345"));
        // Enter saves only once a firm name is typed.
        QTest::keyClick(bulstat, Qt::Key_Return);
        // With no firm name, Enter neither saves nor shows a message.
        QVERIFY(answers.seen().isEmpty());
        // A ten-digit bulstat is refused, so this first real save ends in the error box.
        fillFirm(&w, QStringLiteral("Дилър"), QStringLiteral("1234567890"));
        QTest::keyClick(bulstat, Qt::Key_Return);
        QCOMPARE(answers.seen().size(), 1);
        QCOMPARE(answers.last().title, QStringLiteral("Внимание!"));
        QCOMPARE(answers.last().text, QStringLiteral("Грешно въведен БУЛСТАТ или данъчен номер"));
        QCOMPARE(answers.last().icon, Icon::Error);
        QVERIFY(w.result() != QDialog::Accepted);
        // After the refusal, focus goes back to the bulstat field and the dialog stays open.
        QCOMPARE(w.focusWidget(), bulstat);

        // The cursor goes to the number that is wrong.
        auto* dnum = child<QLineEdit>(&w, "edDnum");
        // Each case pairs a bulstat and a tax number with the field that should get focus. A bad
        // tax number only takes focus when the bulstat is fine, so with both wrong, as in the last
        // case, focus goes to the bulstat field.
        const struct {
            const char* bulstat;
            const char* dnum;
            QLineEdit* focus;
        } cases[] = {{"123456789", "", dnum},
                     {"123456789", "123", dnum},
                     {"1234", "1234567890", bulstat},
                     {"1234", "", bulstat}};
        for (const auto& c : cases) {
            bulstat->setText(QString::fromLatin1(c.bulstat));
            dnum->setText(QString::fromLatin1(c.dnum));
            child<QPushButton>(&w, "btnSave")->click();
            QCOMPARE(answers.last().text, QStringLiteral("Грешно въведен БУЛСТАТ или данъчен номер"));
            QCOMPARE(w.focusWidget(), c.focus);
        }
        // Restore a valid pair, so the next save gets past the number checks to the MOL check.
        dnum->setText(QStringLiteral("1234567890"));

        bulstat->setText(QStringLiteral("123456789"));
        // An MOL of only spaces is refused just like an empty one.
        child<QLineEdit>(&w, "edMol")->setText(QStringLiteral("  "));
        child<QPushButton>(&w, "btnSave")->click();
        QCOMPARE(answers.last().text, QStringLiteral("Не сте въведели материално отговорно лице!"));
        child<QLineEdit>(&w, "edMol")->setText(QStringLiteral("Мол"));

        // Deactivating asks first, with No as the default answer.
        auto* active = child<QCheckBox>(&w, "chkActive");
        // The checkbox caption follows its state: "Да" while checked, "Не" once cleared.
        QCOMPARE(active->text(), QStringLiteral("Да"));
        active->setChecked(false);
        QCOMPARE(active->text(), QStringLiteral("Не"));
        answers.clear();
        // Answer No to the deactivation question. The window then stores nothing, which savedId 0
        // and the zero dealer count confirm.
        answers.pushButton(Button::No);
        child<QPushButton>(&w, "btnSave")->click();
        QCOMPARE(answers.last().title, QStringLiteral("Деактивиране"));
        QVERIFY(answers.last().text.startsWith(
            QStringLiteral("Преди да деактивирате избрания контрагент, е желателно да бъдете напълно "
                           "сигурни,\rче нямате финасови")));
        QCOMPARE(answers.last().defaultButton, Button::No);
        QCOMPARE(w.savedId(), 0);
        QCOMPARE(countFirms(*f.db, FirmKind::Dealers), 0);
        // With Yes, the same save goes through, accepts the dialog and stores the firm as
        // inactive.
        answers.pushButton(Button::Yes);
        child<QPushButton>(&w, "btnSave")->click();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QVERIFY(!loadFirm(*f.db, FirmKind::Dealers, w.savedId())->active);
    }

    void duplicateFirmKeepsTheRecordOpen() {
        Fixture f;
        kit::ScriptedResponder answers;
        addFirm(*f.db, FirmKind::OwnFirms, QStringLiteral("Моята фирма"));
        PartnerRecordWindow w(f.ctx, FirmKind::OwnFirms, newFirm(*f.db, FirmKind::OwnFirms),
                              QStringLiteral("x"));
        // The trailing spaces do not hide the duplicate: the stored name matches after trimming.
        // The field then holds the trimmed name, all selected, ready to be retyped.
        fillFirm(&w, QStringLiteral("Моята фирма   "));
        child<QPushButton>(&w, "btnSave")->click();
        QCOMPARE(answers.last().text,
                 QStringLiteral("Не сте въведели име на фирмата или такава фирма вече е въведена!"));
        QCOMPARE(answers.last().title, QStringLiteral("Внимание!"));
        QVERIFY(w.result() != QDialog::Accepted);
        QCOMPARE(child<QLineEdit>(&w, "edName")->text(), QStringLiteral("Моята фирма"));
        QCOMPARE(child<QLineEdit>(&w, "edName")->selectedText(), QStringLiteral("Моята фирма"));
    }

    void deletingFromTheList() {
        Fixture f;
        kit::ScriptedResponder answers;
        const int first = addFirm(*f.db, FirmKind::Suppliers, QStringLiteral("Първи"));
        PartnerListWindow list(f.ctx, FirmKind::Suppliers);
        // With a single supplier, delete is refused by a plain message of kind "message" and
        // nothing is asked: the last record cannot be removed.
        child<QPushButton>(&list, "btnDelete")->click();
        QCOMPARE(answers.last().title, QStringLiteral("Внимание"));
        QCOMPARE(answers.last().text,
                 QStringLiteral("Не можете да изтриете всички записи в тази база данни"));
        QCOMPARE(answers.last().kind, QStringLiteral("message"));

        const int second = addFirm(*f.db, FirmKind::Suppliers, QStringLiteral("Втори"));
        // A Dostavka row that names the second supplier makes it undeletable. reload() brings the
        // newly added firm into the grid.
        f.db->insert("Dostavka", {{"DostID", second}, {"ShopID", 1}});
        list.reload();
        QVERIFY(list.selectId(second));
        answers.clear();
        answers.pushButton(Button::No);
        child<QPushButton>(&list, "btnDelete")->click();
        // Exactly one box is shown: with No, delete stops right after the question.
        QCOMPARE(answers.seen().size(), 1);
        QCOMPARE(answers.last().title, QStringLiteral("Изтриване"));
        QCOMPARE(answers.last().text, QStringLiteral("Желаете ли да изтриете избрания запис?"));
        QCOMPARE(answers.last().defaultButton, Button::No);
        // This second click ends in the refusal for a supplier with Dostavka data, so both
        // suppliers remain.
        child<QPushButton>(&list, "btnDelete")->click();
        QCOMPARE(
            answers.last().text,
            QStringLiteral("Не можете да изтриете този доставчик,\rзащото има данни за него в справките"));
        QCOMPARE(countFirms(*f.db, FirmKind::Suppliers), 2);

        // The first supplier has no references, so it is deleted and the grid drops to one row.
        QVERIFY(list.selectId(first));
        child<QPushButton>(&list, "btnDelete")->click();
        QCOMPARE(countFirms(*f.db, FirmKind::Suppliers), 1);
        QCOMPARE(child<kit::Grid>(&list, "grid")->rowCount(), 1);

        // A failing path check stops before anything is asked.
        answers.clear();
        // checkPath is checked before anything is asked; when it returns false, delete stops and
        // the responder sees no box.
        f.ctx.checkPath = [] { return false; };
        child<QPushButton>(&list, "btnDelete")->click();
        QVERIFY(answers.seen().isEmpty());
    }

    void ownFirmsWaitForTheOtherWorkstation() {
        Fixture f;
        kit::ScriptedResponder answers;
        Runner runner;
        {
            // A helper process on the same bases takes the table lock on MyInfo and replies
            // "acquired". While it lives, openOwnFirms refuses with a warning and opens no window.
            vt::Workstation other(QStringLiteral("helper_store"), f.bases,
                                  {QStringLiteral("tablelock"), QStringLiteral("MyInfo")});
            QCOMPARE(other.answer(), QStringLiteral("acquired"));
            QVERIFY(!PartnerListWindow::openOwnFirms(f.ctx, nullptr));
            QCOMPARE(answers.last().title, QStringLiteral("Съобщение"));
            QCOMPARE(answers.last().text,
                     QStringLiteral(
                         "За да въвеждате или коригирате данните за собствените фирми,\rтрябва да няма друг "
                         "потребител на базите данни в този момент"));
            QCOMPARE(answers.last().icon, Icon::Warning);
            QVERIFY(runner.opened.isEmpty());
        }
        // Once the other workstation is gone (the server may take a moment to notice).
        QElapsedTimer t;
        t.start();
        bool opened = false;
        // Try for up to ten seconds, 100 ms apart, clearing the answers each time, because the
        // lock may outlast the helper for a while.
        while (!opened && t.elapsed() < 10000) {
            answers.clear();
            opened = PartnerListWindow::openOwnFirms(f.ctx, nullptr);
            if (!opened) QTest::qWait(100);
        }
        QVERIFY(opened);
        // Only the own-firm list was opened: the Runner had no names queued, so it pressed nothing
        // there.
        QCOMPARE(runner.opened,
                 QStringList{QStringLiteral("PartnerListWindow:Въвеждане/редакция на собствени фирми")});
        // The lock went with the window.
        QVERIFY(store::TableWriteLock::tryAcquire(*f.db, "MyInfo"));
    }

    void dealerPickerAddsOnTheWay() {
        Fixture f;
        kit::ScriptedResponder answers;
        Runner runner;
        // With no dealers the combo is empty and Yes is disabled.
        DealerPicker empty(f.ctx);
        empty.show();
        QVERIFY(!child<QPushButton>(&empty, "btnYes")->isEnabled());
        QCOMPARE(child<QComboBox>(&empty, "cbNames")->count(), 0);

        addFirm(*f.db, FirmKind::Dealers, QStringLiteral("Аз"));
        addFirm(*f.db, FirmKind::Dealers, QStringLiteral("Яков"));
        DealerPicker picker(f.ctx);
        QCOMPARE(picker.windowTitle(), QStringLiteral("Избор на дилър"));
        picker.show();
        auto* names = child<QComboBox>(&picker, "cbNames");
        QCOMPARE(names->count(), 2);
        QCOMPARE(names->currentText(), QStringLiteral("Аз"));
        runner.names << QStringLiteral("Мартин");
        // Ctrl+Insert in the names combo opens the dealer list. There the Runner presses New and
        // saves "Мартин", and the picker comes back holding the new dealer as current.
        QTest::keyClick(names, Qt::Key_Insert, Qt::ControlModifier);
        QCOMPARE(runner.opened.first(), QStringLiteral("PartnerListWindow:Въвеждане/редакция на дилъри"));
        QCOMPARE(names->count(), 3);
        QCOMPARE(names->currentText(), QStringLiteral("Мартин"));
        child<QPushButton>(&picker, "btnYes")->click();
        QCOMPARE(picker.result(), int(QDialog::Accepted));
        QCOMPARE(picker.chosenName(), QStringLiteral("Мартин"));
        // The two dealers added earlier took ids 1 and 2, so the one added from the picker is 3.
        QCOMPARE(picker.chosenId(), 3);
        QVERIFY(answers.seen().isEmpty());
    }

    void endClientPickerAndList() {
        Fixture f;
        kit::ScriptedResponder answers;
        Runner runner;
        EndClientPicker picker(f.ctx);
        QCOMPARE(picker.windowTitle(), QStringLiteral("Избор на клиент"));
        picker.show();
        runner.names << QStringLiteral("Нов клиент");
        // Add leads to the record window as the second dialog opened, after a window whose New the
        // Runner pressed.
        child<QPushButton>(&picker, "btnAdd")->click();
        QCOMPARE(runner.opened.at(1), QStringLiteral("EndClientRecordWindow:Въвеждане на нов клиент"));
        QCOMPARE(child<QComboBox>(&picker, "cbNames")->currentText(), QStringLiteral("Нов клиент"));
        child<QPushButton>(&picker, "btnYes")->click();
        QCOMPARE(picker.chosenId(), 1);

        // The further information shows as a line under its client.
        EndClient c = *loadEndClient(*f.db, 1);
        c.info = QStringLiteral("стар клиент");
        QVERIFY(!saveEndClient(*f.db, c).refusal);
        EndClientListWindow list(f.ctx);
        auto* grid = child<kit::Grid>(&list, "grid");
        QCOMPARE(grid->rowCount(), 1);
        // Info is the grid's preview field, shown as an extra line under its row.
        QCOMPARE(grid->previewField(), QStringLiteral("Info"));
        QCOMPARE(grid->value(0, "Info").toString(), QStringLiteral("стар клиент"));
        // The row with a preview line is two lines tall.
        const int tall = grid->view()->visualRect(grid->view()->model()->index(0, 0)).height();
        QVERIFY2(tall >= 2 * grid->view()->fontMetrics().height(), qPrintable(QString::number(tall)));
        // A sale that names client 1 makes that client undeletable. Sales is emptied again below
        // so the delete itself can be tested.
        f.db->insert("Sales", {{"IDModel", 1},
                               {"Price", 1.0},
                               {"ValuteID", 1},
                               {"count", 1},
                               {"Data", QDate(2026, 3, 1)},
                               {"ShopID", 1},
                               {"IdLclient", 1}});
        child<QPushButton>(&list, "btnDelete")->click();
        QCOMPARE(answers.last().title, QStringLiteral("Грешка"));
        QCOMPARE(
            answers.last().text,
            QStringLiteral(
                "Не можете да изтриете този клиент, защото\rима данни за него в справките за продажаби!"));
        QCOMPARE(answers.last().icon, Icon::Error);
        f.db->remove("Sales", store::Where::all());
        // No keeps the client. The following click deletes it, and Edit is disabled once the grid
        // is empty.
        answers.pushButton(Button::No);
        child<QPushButton>(&list, "btnDelete")->click();
        QCOMPARE(answers.last().title, QStringLiteral("Изтриване"));
        QCOMPARE(answers.last().text, QStringLiteral("Наистина ли желаете да изтриете избрания клиент?"));
        QCOMPARE(listEndClients(*f.db).size(), 1);
        child<QPushButton>(&list, "btnDelete")->click();
        QCOMPARE(listEndClients(*f.db).size(), 0);
        QVERIFY(!child<QPushButton>(&list, "btnEdit")->isEnabled());
    }

    void endClientRecordWindow() {
        Fixture f;
        kit::ScriptedResponder answers;
        EndClientRecordWindow w(f.ctx, newEndClient(*f.db));
        w.show();
        auto* egn = child<QLineEdit>(&w, "edEgn");
        // The EGN field keeps only digits: "80a01.011234" becomes "8001011234".
        QTest::keyClicks(egn, QStringLiteral("80a01.011234"));
        QCOMPARE(egn->text(), QStringLiteral("8001011234"));
        // A five-digit ID-card number is refused with an error box.
        child<QLineEdit>(&w, "edLk")->setText(QStringLiteral("12345"));
        child<QPushButton>(&w, "btnSave")->click();
        QCOMPARE(answers.last().title, QStringLiteral("Грешка"));
        QCOMPARE(answers.last().text, QStringLiteral("Грешен номер на лична карта!"));
        QCOMPARE(answers.last().icon, Icon::Error);
        // Only its buttons close it.
        QVERIFY(!w.close());
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(w.isVisible());
        child<QPushButton>(&w, "btnCancel")->click();
        QVERIFY(!w.isVisible());
        QCOMPARE(listEndClients(*f.db).size(), 0);

        EndClient existing = newEndClient(*f.db);
        existing.name = QStringLiteral("Стефан");
        existing.egn = QStringLiteral("8001011234");
        existing.lk = QStringLiteral("123456789");
        existing.adres = QStringLiteral("Бургас");
        existing.phones = QStringLiteral("056");
        existing.id = saveEndClient(*f.db, existing).id;
        // With isNew false, the window opens with the edit title and saves over the stored id.
        existing.isNew = false;
        EndClientRecordWindow edit(f.ctx, existing);
        QCOMPARE(edit.windowTitle(), QStringLiteral("Редакция на клиент"));
        child<QLineEdit>(&edit, "edPhones")->setText(QStringLiteral("056 123"));
        child<QPlainTextEdit>(&edit, "edInfo")->setPlainText(QString(30, QLatin1Char('x')));
        // Info is capped at 20 characters, so 30 x's come back as 20.
        QCOMPARE(child<QPlainTextEdit>(&edit, "edInfo")->toPlainText().size(), 20);
        child<QPushButton>(&edit, "btnSave")->click();
        QCOMPARE(edit.result(), int(QDialog::Accepted));
        QCOMPARE(loadEndClient(*f.db, existing.id)->phones, QStringLiteral("056 123"));
    }

    void leasingCompaniesGrid() {
        Fixture f;
        kit::ScriptedResponder answers;
        LeasingCompaniesWindow w(f.ctx);
        w.show();
        auto* grid = child<kit::Grid>(&w, "grid");
        // Typing into a cell, as the grid's editor hands it over.
        auto type = [&](int row, const char* field, const QVariant& value) {
            QAbstractItemModel* m = grid->view()->model();
            const int node = grid->model()->nodeOfSourceRow(row);
            QVERIFY(m->setData(grid->model()->indexOfNode(node, grid->columnIndex(field)), value));
        };
        QCOMPARE(grid->columns().at(0).caption, QStringLiteral("Лизингови компании"));
        child<QPushButton>(&w, "btnInsert")->click();
        QVERIFY(w.isEditing());
        // A new row starts with LeasDog true and Percent 0.
        QCOMPARE(grid->value(0, "LeasDog").toBool(), true);
        QCOMPARE(grid->value(0, "Percent").toDouble(), 0.0);
        QVERIFY(!w.close()); // not while a row is edited
        type(0, "Creditor", QStringLiteral("Лизинг АД"));
        // A negative percent is stored, and shown, as 0.
        type(0, "Percent", -4.5);
        child<QPushButton>(&w, "btnPost")->click();
        QVERIFY(!w.isEditing());
        QCOMPARE(listCreditors(*f.db).size(), 1);
        QCOMPARE(listCreditors(*f.db).first().percent, 0.0);
        QCOMPARE(grid->value(0, "Percent").toDouble(), 0.0);

        // Another row; leaving it stores it, and a row with an empty name disappears.
        child<QPushButton>(&w, "btnInsert")->click();
        type(1, "Creditor", QStringLiteral("EuroLine"));
        type(1, "LeasDog", false);
        type(1, "Percent", 1.75);
        // Moving the selection to another row posts the edited row without pressing Post.
        grid->selectRow(0);
        QVERIFY(!w.isEditing());
        QCOMPARE(listCreditors(*f.db).last().name, QStringLiteral("EuroLine"));
        QCOMPARE(listCreditors(*f.db).last().percent, 1.75);
        QVERIFY(!listCreditors(*f.db).last().leasDog);
        // Blanking the name and posting removes that row from both the table and the grid.
        type(1, "Creditor", QStringLiteral("  "));
        child<QPushButton>(&w, "btnPost")->click();
        QCOMPARE(listCreditors(*f.db).size(), 1);
        QCOMPARE(grid->rowCount(), 1);

        // Cancel drops the edit.
        type(0, "Creditor", QStringLiteral("Промяна"));
        // Typing alone puts the window into editing.
        QVERIFY(w.isEditing());
        child<QPushButton>(&w, "btnCancel")->click();
        QCOMPARE(grid->value(0, "Creditor").toString(), QStringLiteral("Лизинг АД"));
        // With no edit pending the window closes, and no message box was shown during the whole
        // test.
        QVERIFY(w.close());
        QVERIFY(answers.seen().isEmpty());
    }
};

VELORA_TEST_MAIN(TestPartnersWindows)
#include "tst_partnerswindows.moc"
