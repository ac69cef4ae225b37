// The program settings window: the options with their two that stay off and the serial
// numbers that cannot be switched off while any is stored, "Отказ" reading every option
// again, the currencies and the main window following them, and the emptying of tables
// with its rules, question, refusals and messages, down to a demo chain emptied through the
// main window's command and worked on afterwards.
#include "../shell/shellfixture.h"
#include "core/settings.h"
#include "finance/ui/kasawindow.h"
#include "kit/appcontext.h"
#include "kit/grid/grid.h"
#include "kit/messages.h"
#include "kit/scripteddialogs.h"
#include "shell/maincommands.h"
#include "shell/mainviews.h"
#include "store/locks.h"
#include "support/postingsweep.h"
#include "support/testenv.h"
#include "support/workstation.h"
#include "system/tableclearing.h"
#include "system/ui/settingswindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

using sys::ui::TfrmNastr;

namespace {

kit::ScriptedDialogs& dialogs() {
    static kit::ScriptedDialogs script;
    return script;
}

int count(store::Database& db, const QString& table) {
    return db.scalar(QStringLiteral("select count(*) from {%1}").arg(table)).toInt();
}

// The window on a test's database, the administrator logged in.
struct Fixture {
    vt::TestBases bases{vt::currentBackend()};
    std::unique_ptr<store::Database> db = bases.open();
    kit::AppContext ctx;
    std::unique_ptr<TfrmNastr> w;
    Fixture() {
        core::Settings s;
        s.raw().clear();
        s.sync();
        ctx.db = db.get();
        ctx.basesDir = bases.basesDir();
        ctx.session.admin = true;
    }
    TfrmNastr& open() {
        w = std::make_unique<TfrmNastr>(ctx);
        w->show();
        return *w;
    }
    template <class T> T* child(const char* name) const {
        return w->findChild<T*>(QString::fromLatin1(name));
    }
    QListWidgetItem* option(int i) const { return child<QListWidget>("clbOptions")->item(i); }
    QListWidgetItem* table(int i) const { return child<QListWidget>("clbTables")->item(i); }
    void click(const char* name) const {
        QPushButton* b = child<QPushButton>(name);
        QVERIFY(b->isEnabled());
        b->click();
    }
    bool enabled(const char* name) const { return child<QPushButton>(name)->isEnabled(); }
};

bool checked(QListWidgetItem* item) {
    return item->checkState() == Qt::Checked;
}
bool editable(QListWidgetItem* item) {
    return item->flags().testFlag(Qt::ItemIsEnabled);
}

} // namespace

class TestSettingsWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { vt::addBackendRows(); }
    void cleanup() { dialogs().clear(); }

    // Stored on, the two options that may not be used still show off and cannot be changed;
    // a change enables "Запис" and "Отказ" and holds "Изход" until it is saved.
    void optionsPage() {
        Fixture f;
        {
            core::Settings s;
            s.set(core::keys::MorePrices, true);
            s.set(core::keys::ImportExport, true);
            s.set(core::keys::Opis, true);
            s.sync();
        }
        f.open();
        QCOMPARE(f.child<QTabWidget>("pcNastr")->currentIndex(), 0);
        QCOMPARE(
            f.child<QLabel>("lblHelp")->text(),
            QStringLiteral("Тази опция Ви позволява да въвеждате серийни номера на Вашите артикули.\nТова е "
                           "удобно при работа със стоки, които следите за гаранции"));
        QVERIFY(core::Settings().contains(core::keys::AutoArchive));
        for (int i : {2, 6}) {
            QVERIFY(!checked(f.option(i)));
            QVERIFY(!editable(f.option(i)));
        }
        QVERIFY(checked(f.option(3)));
        QVERIFY(!f.enabled("btnSaveOpt") && !f.enabled("btnCancelOpt") && f.enabled("btnExit"));
        f.option(3)->setCheckState(Qt::Unchecked);
        QVERIFY(f.enabled("btnSaveOpt") && f.enabled("btnCancelOpt") && !f.enabled("btnExit"));
        f.click("btnSaveOpt");
        QVERIFY(!f.enabled("btnSaveOpt") && f.enabled("btnExit"));
        core::Settings s;
        QCOMPARE(s.flag(core::keys::Opis, true), false);
        QCOMPARE(s.flag(core::keys::MorePrices, true), false);
        QCOMPARE(s.flag(core::keys::ImportExport, true), false);
        QCOMPARE(f.ctx.options.opis, false);
        QCOMPARE(f.ctx.options.morePrices, false);
    }

    void serialsCannotBeSwitchedOff_data() {
        QTest::addColumn<bool>("serialStored");
        QTest::newRow("serial stored") << true;
        QTest::newRow("no serial") << false;
    }
    void serialsCannotBeSwitchedOff() {
        QFETCH(bool, serialStored);
        Fixture f;
        if (serialStored) f.db->insert("Serials", {{"IDshop", 1}, {"IDArt", 1}, {"SerNo", "SN-1"}});
        f.open();
        kit::ScriptedResponder answers;
        f.option(0)->setCheckState(Qt::Unchecked);
        f.option(4)->setCheckState(Qt::Checked);
        f.click("btnSaveOpt");
        core::Settings s;
        QCOMPARE(s.flag(core::keys::Serials, !serialStored), serialStored);
        QCOMPARE(checked(f.option(0)), serialStored);
        // The other marks stand as they were set and are stored.
        QVERIFY(checked(f.option(4)));
        QCOMPARE(s.flag(core::keys::AutoArchive, false), true);
        if (serialStored) {
            QCOMPARE(answers.seen().size(), 1);
            QCOMPARE(answers.last().title, QStringLiteral("Внимание"));
            QCOMPARE(answers.last().text, sys::kSerialsInUse);
            QCOMPARE(answers.last().icon, kit::Icon::Warning);
        } else {
            QVERIFY(answers.seen().isEmpty());
        }
    }

    // "Отказ" reads every option back: a cancelled change never reaches a later "Запис".
    void cancelReloadsEveryOption() {
        Fixture f;
        f.open();
        f.option(1)->setCheckState(Qt::Checked); // "Директен старт на модул Лизинг"
        f.option(5)->setCheckState(Qt::Unchecked);
        f.click("btnCancelOpt");
        QVERIFY(!checked(f.option(1)));
        QVERIFY(checked(f.option(5)));
        QVERIFY(!f.enabled("btnSaveOpt") && f.enabled("btnExit"));
        f.option(4)->setCheckState(Qt::Checked);
        f.click("btnSaveOpt");
        core::Settings s;
        QCOMPARE(s.flag(core::keys::StartLeasing, true), false);
        QCOMPARE(s.flag(core::keys::ViewArtcodes, false), true);
        QCOMPARE(s.flag(core::keys::AutoArchive, false), true);
    }

    void currencies() {
        Fixture f;
        f.open();
        auto* usd = f.child<QCheckBox>("cbUSD");
        auto* eur = f.child<QCheckBox>("cbEUR");
        QVERIFY(!usd->isChecked());
        QCOMPARE(usd->text(), QStringLiteral("USD  Американски долар"));
        usd->setChecked(true);
        eur->setChecked(true);
        QVERIFY(f.enabled("btnSaveVal") && !f.enabled("btnExit"));
        f.click("btnCancelVal");
        QVERIFY(!usd->isChecked() && !eur->isChecked());
        QVERIFY(f.enabled("btnExit"));
        usd->setChecked(true);
        f.click("btnSaveVal");
        QVERIFY(f.db->scalar("select {Active} from {Currency} where {Currency} = 'USD'").toBool());
        QVERIFY(!f.db->scalar("select {Active} from {Currency} where {Currency} = 'EUR'").toBool());
        QVERIFY(f.db->scalar("select {Active} from {Currency} where {Currency} = 'BGN'").toBool());
        QVERIFY(!f.enabled("btnSaveVal") && f.enabled("btnExit"));
    }

    // While a page holds unsaved changes Escape does not leave, as "Изход" does not; once they
    // are cancelled it leaves again.
    void leavingWaitsForChanges_data() {
        QTest::addColumn<QString>("page");
        QTest::newRow("options") << QStringLiteral("options");
        QTest::newRow("currencies") << QStringLiteral("currencies");
    }
    void leavingWaitsForChanges() {
        QFETCH(QString, page);
        Fixture f;
        f.open();
        QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
        const bool options = page == QLatin1String("options");
        if (options)
            f.option(3)->setCheckState(Qt::Unchecked);
        else
            f.child<QCheckBox>("cbUSD")->setChecked(true);
        QVERIFY(!f.enabled("btnExit"));
        QTest::keyClick(f.w.get(), Qt::Key_Escape);
        QVERIFY(f.w->isVisible());
        f.click(options ? "btnCancelOpt" : "btnCancelVal");
        QTest::keyClick(f.w.get(), Qt::Key_Escape);
        QVERIFY(!f.w->isVisible());
    }

    // Saved from the main window's command, the cash window opened next has the currency's
    // balance; switched off again, it has not.
    void currenciesFollowedByTheMainWindow() {
        vt::TestBases bases(vt::currentBackend());
        auto w = st::openMain(bases);
        QVERIFY(w);
        shell::MainCommands& commands = w->views().commands();
        bool shown = false;
        auto cash = [&] {
            dialogs().once<finance::TfrmKasa>([&](finance::TfrmKasa& k) {
                shown = k.balanceBox(2) != nullptr;
                static_cast<QDialog&>(k).reject();
            });
            QVERIFY(commands.run("mnKasa"));
        };
        for (bool on : {true, false}) {
            dialogs().once<TfrmNastr>([on](TfrmNastr& n) {
                n.findChild<QCheckBox*>("cbUSD")->setChecked(on);
                n.btnSaveValClick();
                n.findChild<QPushButton*>("btnExit")->click();
            });
            QVERIFY(commands.run("mnNastr"));
            cash();
            QCOMPARE(shown, on);
        }
        QVERIFY(dialogs().missed().isEmpty());
    }

    // Saved from the main window's command, the options show there once the window closes:
    // the description panel, the goods-code column and the leasing command.
    void optionsFollowedByTheMainWindow() {
        vt::TestBases bases(vt::currentBackend());
        auto w = st::openMain(bases);
        QVERIFY(w);
        QVERIFY(w->views().opisPanel()->isVisible());
        QVERIFY(w->views().nomenclatureGrid()->isColumnShown("Barkod"));
        QVERIFY(!w->findChild<QAction*>("mnLeasing")->isVisible());
        dialogs().once<TfrmNastr>([](TfrmNastr& n) {
            QListWidget* list = n.findChild<QListWidget*>("clbOptions");
            list->item(1)->setCheckState(Qt::Checked);
            list->item(3)->setCheckState(Qt::Unchecked);
            list->item(5)->setCheckState(Qt::Unchecked);
            n.btnSaveOptClick();
            n.findChild<QPushButton*>("btnExit")->click();
        });
        QVERIFY(w->views().commands().run("mnNastr"));
        QVERIFY(!w->views().opisPanel()->isVisible());
        QVERIFY(!w->views().nomenclatureGrid()->isColumnShown("Barkod"));
        QVERIFY(w->findChild<QAction*>("mnLeasing")->isVisible());
        QVERIFY(w->context().options.leasing);
        QVERIFY(dialogs().missed().isEmpty());
    }

    // The list in the window: the rules lock what a checked item needs and release it again;
    // "Всички бази" checks and locks everything, and clears the list when unchecked.
    void clearListRules() {
        Fixture f;
        f.open();
        QVERIFY(!f.enabled("btnDelete"));
        f.table(sys::ItemModel)->setCheckState(Qt::Checked);
        for (int i :
             {sys::ItemStocks, sys::ItemDostavka, sys::ItemSales, sys::ItemMoving, sys::ItemSerials}) {
            QVERIFY(checked(f.table(i)));
            QVERIFY(!editable(f.table(i)));
        }
        QVERIFY(editable(f.table(sys::ItemModel)) && !checked(f.table(sys::ItemKasa)));
        QVERIFY(f.enabled("btnDelete"));
        f.table(sys::ItemModel)->setCheckState(Qt::Unchecked);
        QVERIFY(checked(f.table(sys::ItemDostavka)) && editable(f.table(sys::ItemDostavka)));
        QVERIFY(!editable(f.table(sys::ItemSerials)));

        auto* all = f.child<QCheckBox>("cbAll");
        all->setChecked(true);
        for (int i = 0; i < sys::kClearItemCount; ++i)
            QVERIFY(checked(f.table(i)) && !editable(f.table(i)));
        QVERIFY(!f.child<QListWidget>("clbTables")->isEnabled());
        all->setChecked(false);
        for (int i = 0; i < sys::kClearItemCount; ++i)
            QVERIFY(!checked(f.table(i)) && editable(f.table(i)));
        QVERIFY(f.child<QListWidget>("clbTables")->isEnabled());
    }

    // "Изтриване": a clerk who is not the administrator, a "No", another workstation and a
    // "Yes", each as the user sees it.
    void deleteButton() {
        Fixture f;
        f.db->insert("Sales", {{"IDModel", 1},
                               {"Price", 2.0},
                               {"ValuteID", 1},
                               {"count", 1},
                               {"Data", QDate(2026, 1, 5)},
                               {"ShopID", 1}});
        f.db->insert("Kasa", {{"Date", QDate(2026, 1, 5)}, {"InSum", 2.0}, {"ValID", 1}, {"ShopID", 1}});
        f.open();
        f.table(sys::ItemSales)->setCheckState(Qt::Checked);
        kit::ScriptedResponder answers;

        f.ctx.session.admin = false;
        f.click("btnDelete");
        QCOMPARE(answers.seen().size(), 1);
        QCOMPARE(answers.last().icon, kit::Icon::Error);
        QCOMPARE(count(*f.db, "Sales"), 1);
        f.ctx.session.admin = true;

        answers.clear();
        answers.pushButton(kit::Button::No);
        f.click("btnDelete");
        QCOMPARE(answers.last().title, QStringLiteral("ВНИМАНИЕ!"));
        QCOMPARE(answers.last().text,
                 QStringLiteral(
                     "Ще бъдат изтрити данните от избраните от Вас таблици\rЖелаете ли да продължите?"));
        QCOMPARE(answers.last().defaultButton, kit::Button::No);
        QCOMPARE(count(*f.db, "Sales"), 1);

        {
            vt::Workstation other(QStringLiteral("helper_store"), f.bases, {QStringLiteral("presence")});
            QCOMPARE(other.answer(), QStringLiteral("ready"));
            answers.clear();
            f.click("btnDelete");
            QCOMPARE(answers.seen().size(), 1);
            QCOMPARE(answers.last().title, QStringLiteral("Съобщение"));
            QCOMPARE(answers.last().text, sys::kOthersConnected);
            QCOMPARE(answers.last().icon, kit::Icon::Error);
            QCOMPARE(count(*f.db, "Sales"), 1);
        }
        QTRY_COMPARE_WITH_TIMEOUT(sys::otherWorkstations(*f.db), 0, 10000);

        answers.clear();
        f.click("btnDelete");
        QCOMPARE(answers.seen().size(), 1); // the question only: no message for some items
        QCOMPARE(count(*f.db, "Sales"), 0);
        QCOMPARE(count(*f.db, "Kasa"), 1);
        QVERIFY(!f.child<QProgressBar>("pbClear")->isVisible());
        QVERIFY(f.child<QPushButton>("btnExit")->isVisible());
        QVERIFY(!f.enabled("btnDelete"));
        QVERIFY(!checked(f.table(sys::ItemSales)));
    }

    // A store failure half way: the user is told, nothing is emptied, and the window is back
    // as it was before the press with the list still checked for another try.
    void failureHalfWay() {
        auto seed = [](store::Database& db) {
            db.insert("Sales", {{"IDModel", 1},
                                {"Price", 2.0},
                                {"ValuteID", 1},
                                {"count", 1},
                                {"Data", QDate(2026, 1, 5)},
                                {"ShopID", 1}});
            db.insert("Kasa", {{"Date", QDate(2026, 1, 5)}, {"InSum", 2.0}, {"ValID", 1}, {"ShopID", 1}});
        };
        // The run's last statement, after the sales and the cash rows are deleted.
        int last = 0;
        {
            Fixture probe;
            seed(*probe.db);
            probe.db->failStatementAt(1000000);
            sys::clearTables(*probe.db, sys::allItems().checked);
            last = probe.db->statementsCounted();
        }
        Fixture f;
        seed(*f.db);
        f.open();
        f.child<QCheckBox>("cbAll")->setChecked(true);
        const QStringList before = vt::snapshot(*f.db);
        kit::ScriptedResponder answers;
        f.db->failStatementAt(last);
        f.click("btnDelete");
        QVERIFY(f.db->failureFired());
        f.db->failStatementAt(0);
        QCOMPARE(answers.seen().size(), 2); // the question, then the failure
        QCOMPARE(answers.last().icon, kit::Icon::Error);
        QVERIFY(!answers.last().detail.isEmpty());
        QCOMPARE(vt::snapshot(*f.db), before);
        QVERIFY(f.child<QTabWidget>("pcNastr")->isEnabled());
        QVERIFY(f.child<QPushButton>("btnExit")->isVisible());
        QVERIFY(!f.child<QProgressBar>("pbClear")->isVisible());
        QVERIFY(f.child<QCheckBox>("cbAll")->isChecked() && checked(f.table(sys::ItemKasa)));
    }

    // The imports of the shop chosen, by its ID though two shops share the name.
    void importsOfOneShop() {
        Fixture f;
        f.db->insert("Shops", {{"ID", 2}, {"Name", "Варна"}, {"Active", true}});
        f.db->insert("Shops", {{"ID", 3}, {"Name", "Варна"}, {"Active", true}});
        for (int shop : {1, 2, 3})
            f.db->insert("Imports", {{"IdShop", shop}, {"ImpNo", 7}});
        f.open();
        auto* shops = f.child<QComboBox>("cbShops");
        QCOMPARE(shops->count(), 3);
        QCOMPARE(shops->currentIndex(), 0);
        QVERIFY(!f.enabled("btnDelImports"));
        shops->setCurrentIndex(2);
        kit::ScriptedResponder answers;
        f.click("btnDelImports");
        QCOMPARE(answers.last().title, QStringLiteral("ВНИМАНИЕ!"));
        QVERIFY(answers.last().text.startsWith(QStringLiteral("Ще бъдат изтрити данните за импортите")));
        QCOMPARE(count(*f.db, "Imports"), 2);
        QVERIFY(!f.db->first("Imports", store::Where::eq({{"IdShop", 3}})));
        QVERIFY(!f.enabled("btnDelImports"));
    }

    // On a demo chain, through the main window's command: "Модели" and then "Всички бази";
    // the tables the window cannot empty stay, the ledgers agree, and the main window works
    // on the emptied chain.
    void demoChainEmptied() {
        vt::TestBases bases(vt::currentBackend());
        const QString demo = vt::makeDemoChain(bases);
        QVERIFY2(demo.isEmpty(), qPrintable(demo));
        auto w = st::openMain(bases);
        QVERIFY(w);
        w->context().session.admin = true;
        store::Database& before = *w->database();
        const int shops = count(before, "Shops"), clerks = count(before, "clerks"),
                  suppliers = count(before, "Delivers"), arts = count(before, "Art");
        QVERIFY(count(before, "Model") > 0 && count(before, "Kasa") > 0 && count(before, "Stocks") > 0);
        shell::MainCommands& commands = w->views().commands();
        kit::ScriptedResponder answers;

        dialogs().once<TfrmNastr>([](TfrmNastr& n) {
            n.findChild<QListWidget*>("clbTables")->item(sys::ItemModel)->setCheckState(Qt::Checked);
            n.btnDeleteClick();
            n.findChild<QPushButton*>("btnExit")->click();
        });
        QVERIFY(commands.run("mnNastr"));
        store::Database& db = *w->database();
        for (const char* t : {"Model", "Stocks", "Dostavka", "HistSerials", "Sales", "Moving", "Serials"})
            QVERIFY2(count(db, t) == 0, t);
        QCOMPARE(count(db, "Art"), arts);
        QVERIFY(count(db, "Kasa") > 0);
        QCOMPARE(db.scalar("select count(*) from {Shops} where {1} <> 0").toInt(), 0);
        vt::verifyLedgers(db);

        dialogs().once<TfrmNastr>([](TfrmNastr& n) {
            n.findChild<QCheckBox*>("cbAll")->setChecked(true);
            n.btnDeleteClick();
            n.findChild<QPushButton*>("btnExit")->click();
        });
        answers.clear();
        QVERIFY(commands.run("mnNastr"));
        QCOMPARE(answers.last().icon, kit::Icon::Warning);
        QVERIFY(answers.last().text.startsWith(QStringLiteral("Базите данни за\r        Магазини")));
        store::Database& emptied = *w->database();
        for (const sys::ClearItem& item : sys::clearItems())
            for (const sys::ClearStep& step : item.steps)
                if (step.kind == sys::ClearStep::EmptyTable)
                    QVERIFY2(count(emptied, step.table) == 0, qPrintable(step.table));
        QCOMPARE(count(emptied, "Shops"), shops);
        QCOMPARE(count(emptied, "clerks"), clerks);
        QCOMPARE(count(emptied, "Delivers"), suppliers);
        vt::verifyLedgers(emptied);

        // The application goes on: a main window opened again on the emptied chain shows an
        // empty nomenclature, the cash window opens and the sale is refused for the empty
        // nomenclature.
        w.reset();
        auto again = st::openMain(bases);
        QVERIFY(again);
        QCOMPARE(again->views().nomenclatureGrid()->rowCount(), 0);
        shell::MainCommands& next = again->views().commands();
        dialogs().once<finance::TfrmKasa>([](finance::TfrmKasa& k) { static_cast<QDialog&>(k).reject(); });
        QVERIFY(next.run("mnKasa"));
        QVERIFY(!next.run("mnSales"));
        QCOMPARE(answers.last().text, QStringLiteral("Няма въведени стоки в номенклатурата!"));
        QVERIFY(dialogs().missed().isEmpty());
    }
};

VELORA_TEST_MAIN(TestSettingsWindow)
#include "tst_settingswindow.moc"
