#include "kit/grid/grid.h"
#include "kit/grid/gridfind.h"
#include "kit/grid/gridmodel.h"
#include "kit/help.h"
#include "kit/messages.h"
#include "kit/scanner/scandispatch.h"
#include "kit/scanner/typedcodes.h"
#include "kit/scripteddialogs.h"
#include "masterdata/ui/nomenclatureeditor.h"
#include "shell/historywindow.h"
#include "shell/mainviews.h"
#include "shellfixture.h"
#include "store/locks.h"

#include "stockops/ui/stockwindows.h"
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>

#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>

using shell::MainViews;
using shell::TvelMain;

namespace {

// Works the windows the tests open; cleanup() clears each test's steps.
kit::ScriptedDialogs& dialogs() {
    static kit::ScriptedDialogs script;
    return script;
}

const QString kAllRights(66, QLatin1Char('1'));

// Two articles, two brands, three models: model 1 in the warehouse and in Варна (remote),
// model 2 only in Варна, model 3 nowhere.
void seed(store::Database& db) {
    db.insert("Art", {{"Artikul", "Телевизори"}});
    db.insert("Art", {{"Artikul", "Хладилници"}});
    db.insert("Marka", {{"Marka", "Орион"}});
    db.insert("Marka", {{"Marka", "Вега"}});
    db.insert("Shops", {{"ID", 2}, {"Name", "Варна"}, {"Active", true}, {"Away", true}});
    db.insert("Model", {{"IDmarka", 1},
                        {"IDart", 1},
                        {"Model", "T-100"},
                        {"Active", true},
                        {"ValID", 1},
                        {"MidPrice", 61.5},
                        {"Opis", "Голям екран"},
                        {"Barkod", "3800000000017"}});
    db.insert("Model", {{"IDmarka", 2}, {"IDart", 1}, {"Model", "A-1"}, {"Active", true}, {"ValID", 1}});
    db.insert("Model", {{"IDmarka", 2}, {"IDart", 2}, {"Model", "X-9"}, {"Active", true}, {"ValID", 1}});
    db.insert("Stocks", {{"IDmodel", 1}, {"IDshop", 1}, {"Count", 3}, {"Price3", 90.0}, {"CurrencyID", 1}});
    db.insert("Stocks", {{"IDmodel", 1}, {"IDshop", 2}, {"Count", 2}, {"Price3", 95.0}, {"CurrencyID", 1}});
    db.insert("Stocks", {{"IDmodel", 2}, {"IDshop", 2}, {"Count", 1}, {"Price3", 40.0}, {"CurrencyID", 1}});
    db.insert("Serials", {{"IDshop", 1}, {"IDArt", 1}, {"SerNo", "SN-B"}});
    db.insert("Serials", {{"IDshop", 1}, {"IDArt", 1}, {"SerNo", "SN-A"}});
    db.insert("Serials", {{"IDshop", 2}, {"IDArt", 1}, {"SerNo", "SN-C"}});
    db.insert("Sales", {{"IDModel", 1},
                        {"Price", 95.0},
                        {"ValuteID", 1},
                        {"count", 1},
                        {"Data", QDate(2026, 1, 5)},
                        {"ShopID", 1}});
    db.insert("Dostavka", {{"IDmodel", 1},
                           {"Price", 60.0},
                           {"ValuteID", 1},
                           {"count", 7},
                           {"Data", QDate(2025, 12, 1)},
                           {"ShopID", 1}});
}

core::Session clerk(const QString& rights) {
    core::Session s;
    s.userId = 1;
    s.userName = QStringLiteral("Администратор");
    s.rights = rights;
    return s;
}

// The main window on a seeded bases directory, logged in and shown.
std::unique_ptr<TvelMain> openMain(const vt::TestBases& bases, const QString& rights = kAllRights,
                                   bool seeded = true, QSize size = QSize(1100, 700)) {
    if (seeded) seed(*bases.open());
    auto w = std::make_unique<TvelMain>();
    w->setScreenWidth([] { return 1920; });
    if (!w->openDatabase()) return nullptr;
    w->applyLogin(clerk(rights));
    w->resize(size);
    w->show();
    QCoreApplication::processEvents();
    return w;
}

template <class T> T* child(const TvelMain& w, const char* name) {
    return w.findChild<T*>(QString::fromLatin1(name));
}

QStringList serials(const MainViews& v) {
    QStringList out;
    for (int r : v.serialsGrid()->rowsInDisplayOrder())
        out << v.serialsGrid()->value(r, "SerNo").toString();
    return out;
}

// The row of the stock grid holding a shop.
int stockRowOf(const MainViews& v, int shop) {
    for (int r = 0; r < v.stockGrid()->rowCount(); ++r)
        if (v.stockGrid()->value(r, "IDshop").toInt() == shop) return r;
    return -1;
}

// Answers like ScriptedResponder and runs a step while the first question is open.
class AnswersWithStep : public kit::ScriptedResponder {
public:
    std::function<void()> duringQuestion;
    kit::Button button(const kit::DialogRecord& asked) override {
        if (asked.kind == QLatin1String("question") && duringQuestion)
            std::exchange(duringQuestion, nullptr)();
        return ScriptedResponder::button(asked);
    }
};

} // namespace

class TestMainViews : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { vt::addBackendRows(); }

    // The nomenclature grouped by article and sorted by brand and model; a model's stock by
    // shop, its description and the serials of its first stock row; status bar texts.
    void browsing() {
        vt::TestBases bases(vt::currentBackend());
        st::useBases(bases);
        auto w = openMain(bases);
        QVERIFY(w);
        MainViews& v = w->views();
        kit::Grid* nom = v.nomenclatureGrid();
        QCOMPARE(nom->grouping().value(0).field, QStringLiteral("Art"));
        QStringList order;
        for (int r : nom->rowsInDisplayOrder())
            order << nom->value(r, "Model").toString();
        QCOMPARE(order, (QStringList{"A-1", "T-100", "X-9"})); // Вега before Орион within Телевизори
        QCOMPARE(w->toolbarPages()->currentIndex(), 1);
        // Shown first: the first group's first model.
        QCOMPARE(v.currentModelId(), 2);

        QVERIFY(v.selectModel(1));
        QCOMPARE(w->statusPanel(0)->text(), QStringLiteral("Телевизори"));
        QCOMPARE(w->statusPanel(1)->text(), QStringLiteral("Орион"));
        QCOMPARE(v.stockGrid()->rowCount(), 2);
        QCOMPARE(v.stockGrid()->grouping().value(0).field, QStringLiteral("Shop"));
        QCOMPARE(v.stockGrid()->footerText("Count"), QStringLiteral("5"));
        QVERIFY(v.noStockPanel()->isHidden());
        QTRY_COMPARE(v.opisText()->toPlainText(), QStringLiteral("Голям екран"));
        // The first stock row in display order is Варна (by shop name); its serials show.
        QCOMPARE(v.currentShopId(), 2);
        QCOMPARE(serials(v), QStringList{"SN-C"});
        QVERIFY(v.stockGrid()->selectRow(stockRowOf(v, 1)));
        QCOMPARE(v.currentShopId(), 1);
        QCOMPARE(serials(v), (QStringList{"SN-A", "SN-B"}));

        // A scanned goods code selects its model.
        QVERIFY(v.selectModel(3));
        auto handled =
            kit::scan::Dispatch::instance().dispatch("3800000000017", kit::scan::Origin::Typed, nullptr);
        QCOMPARE(handled, std::optional(kit::scan::Context::MainWindow));
        QCOMPARE(v.currentModelId(), 1);

        // "View artcodes" off hides the code column; "X" hides the description for this run.
        QVERIFY(nom->isColumnShown("Barkod"));
        core::Settings().set(core::keys::ViewArtcodes, false);
        auto w2 = openMain(bases, kAllRights, false);
        QVERIFY(!w2->views().nomenclatureGrid()->isColumnShown("Barkod"));
        QVERIFY(w2->views().opisPanel()->isVisible());
        child<QToolButton>(*w2, "btnHideOpis")->click();
        QVERIFY(!w2->views().opisPanel()->isVisible());
        QVERIFY(core::Settings().flag(core::keys::Opis, false));
    }

    // The find box filters the nomenclature as the clerk types in the list (a Cyrillic brand
    // in lower case finds its capitals); a code typed fast and ended by Enter, as a USB
    // scanner types it, selects its model like a port code, also one the find text hides,
    // and an unknown one says so and leaves the selection.
    void findBoxAndTypedCodes() {
        vt::TestBases bases(vt::currentBackend());
        st::useBases(bases);
        auto w = openMain(bases);
        QVERIFY(w);
        MainViews& v = w->views();
        kit::Grid* nom = v.nomenclatureGrid();
        kit::GridFind* find = v.nomenclatureFind();
        kit::ScriptedResponder answers;
        const auto shownModels = [&] {
            QList<int> out;
            for (int r : nom->rowsInDisplayOrder())
                out << nom->value(r, "IDmodel").toInt();
            std::sort(out.begin(), out.end());
            return out;
        };
        QVERIFY(v.selectModel(3));
        nom->view()->setFocus();
        for (QChar c : QStringLiteral("вега")) // keyClicks takes Latin-1 only
            QTest::sendKeyEvent(QTest::Click, nom->view(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        QCOMPARE(find->text(), QStringLiteral("вега"));
        QTRY_COMPARE(shownModels(), (QList<int>{2, 3}));
        find->clear();
        QTRY_COMPARE(shownModels(), (QList<int>{1, 2, 3}));

        find->setText(QStringLiteral("вега"));
        find->apply();
        QVERIFY(v.selectModel(3));
        QTest::keyClicks(nom->view(), "3800000000017");
        QTest::keyClick(nom->view(), Qt::Key_Return);
        QCOMPARE(v.currentModelId(), 1);
        QCOMPARE(find->text(), QString()); // the code's model was hidden by the find text
        QCOMPARE(shownModels(), (QList<int>{1, 2, 3}));
        QVERIFY(answers.seen().isEmpty());

        find->setText(QStringLiteral("орион"));
        find->apply();
        QTest::qWait(kit::scan::TypedCodeReader::kMaxGapMs + 10); // a run of its own
        QTest::keyClicks(find, "1111111111116");
        QTest::keyClick(find, Qt::Key_Return);
        QCOMPARE(answers.seen().size(), 1);
        QCOMPARE(answers.last().text, QStringLiteral("Не е намерен артикул с този код"));
        QCOMPARE(find->text(), QStringLiteral("орион")); // the box has its own text back
        QTest::qWait(kit::GridFind::kPauseMs + 20);
        QCOMPARE(shownModels(), QList<int>{1});
        QCOMPARE(v.currentModelId(), 1);
        QCOMPARE(nom->currentKey(), QVariantList{1});
    }

    // A model without stock: "Няма наличности" centred over the stock area, 24 pixels low,
    // also after a resize; the direct sale disabled even with its window in place.
    void modelWithoutStock() {
        vt::TestBases bases(vt::currentBackend());
        st::useBases(bases);
        auto w = openMain(bases);
        MainViews& v = w->views();
        int sales = 0;
        v.commands().setOpener("btnSaleNow", [&] { ++sales; });
        QToolButton* saleNow = child<QToolButton>(*w, "btnSaleNow");
        QCOMPARE(saleNow->text(), QStringLiteral("Пряка продажба   F10"));

        QVERIFY(v.selectModel(1));
        QVERIFY(saleNow->isEnabled());
        QVERIFY(v.selectModel(3));
        QVERIFY(!saleNow->isEnabled());
        QLabel* panel = v.noStockPanel();
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->text(), QStringLiteral("Няма наличности"));
        QCOMPARE(panel->parentWidget(), v.stockArea());
        auto centred = [&] {
            const QSize area = v.stockArea()->size();
            return QPoint((area.width() - panel->width()) / 2, (area.height() - panel->height()) / 2 + 24);
        };
        QCOMPARE(panel->pos(), centred());
        QCOMPARE(v.stockGrid()->rowCount(), 0);
        QVERIFY(v.serialsGrid()->rowCount() == 0);
        w->resize(1300, 820);
        QCoreApplication::processEvents();
        QCOMPARE(panel->pos(), centred());
        QVERIFY(panel->pos().x() > 0);
        v.saleNowKey(); // F10 does nothing either
        QCOMPARE(sales, 0);

        QVERIFY(v.selectModel(2));
        QVERIFY(panel->isHidden());
        QVERIFY(saleNow->isEnabled());
        v.saleNowKey();
        QCOMPARE(sales, 1);
    }

    void deactivating() {
        vt::TestBases bases(vt::currentBackend());
        st::useBases(bases);
        auto w = openMain(bases);
        MainViews& v = w->views();
        store::Database& db = *w->database();
        AnswersWithStep answers;
        QAction* deactivate = v.contextMenu()->findChild<QAction*>("pmnDeactivate");
        QCOMPARE(deactivate->text(), QStringLiteral("Деактивиране"));

        // Stock in any shop refuses, without a question.
        QVERIFY(v.selectModel(2));
        deactivate->trigger();
        QCOMPARE(answers.seen().size(), 1);
        QCOMPARE(answers.last().title, QStringLiteral("Съобщение"));
        QCOMPARE(
            answers.last().text,
            QStringLiteral("Не можете да деактивирате артикул, \rот който има наличности в магазините!"));
        QCOMPARE(answers.last().icon, kit::Icon::Warning);
        QVERIFY(db.locate("Model", {{"IDmodel", 2}})->value("Active").toBool());

        // Without stock: the question; No keeps it, Yes takes it out of the nomenclature.
        QVERIFY(v.selectModel(3));
        answers.clear();
        answers.pushButton(kit::Button::No);
        deactivate->trigger();
        QCOMPARE(answers.last().title, QStringLiteral("Деактивиране"));
        QCOMPARE(answers.last().text,
                 QStringLiteral("Избраният артикул ще бъде деактивиран!\rЖелаете ли да продължите?"));
        QCOMPARE(answers.last().buttons, (QList<kit::Button>{kit::Button::Yes, kit::Button::No}));
        QVERIFY(v.nomenclatureGrid()->findRow({3}) >= 0);
        answers.pushButton(kit::Button::Yes);
        deactivate->trigger();
        QCOMPARE(v.nomenclatureGrid()->findRow({3}), -1);
        QCOMPARE(v.nomenclatureGrid()->rowCount(), 2);
        QVERIFY(!db.locate("Model", {{"IDmodel", 3}})->value("Active").toBool());
        QVERIFY(v.currentModelId() != 3);
        QCOMPARE(answers.seen().size(), 2);

        // Goods that arrive between the question and the answer keep the model active.
        QVERIFY(v.selectModel(1));
        db.remove("Stocks", store::Where::eq({{"IDmodel", 1}}));
        v.refreshStock();
        answers.clear();
        answers.pushButton(kit::Button::Yes);
        answers.duringQuestion = [&] {
            db.insert("Stocks",
                      {{"IDmodel", 1}, {"IDshop", 2}, {"Count", 1}, {"Price3", 1.0}, {"CurrencyID", 1}});
        };
        deactivate->trigger();
        QCOMPARE(answers.seen().size(), 2);
        QCOMPARE(answers.last().title, QStringLiteral("Съобщение"));
        QVERIFY(db.locate("Model", {{"IDmodel", 1}})->value("Active").toBool());
        QVERIFY(v.nomenclatureGrid()->findRow({1}) >= 0);
    }

    // With "Serials" off the serials panel is hidden and stock rows never read the serials:
    // the table is dropped, and only the run with the option on runs into it.
    void serialsOption_data() {
        QTest::addColumn<bool>("serialsOn");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void serialsOption() {
        QFETCH(bool, serialsOn);
        vt::TestBases bases(vt::currentBackend());
        st::useBases(bases);
        core::Settings().set(core::keys::Serials, serialsOn);
        auto w = openMain(bases);
        MainViews& v = w->views();
        QCOMPARE(v.serialsPanel()->isVisible(), serialsOn);
        w->database()->exec("drop table {Serials}");
        kit::ScriptedResponder answers;
        QVERIFY(v.selectModel(1));
        QVERIFY(v.stockGrid()->selectRow(stockRowOf(v, 1)));
        QVERIFY(v.stockGrid()->selectRow(stockRowOf(v, 2)));
        QCOMPARE(v.currentShopId(), 2);
        if (serialsOn) {
            QVERIFY(!answers.seen().isEmpty());
            QCOMPARE(answers.last().title, QStringLiteral("Грешка"));
        } else {
            QVERIFY(answers.seen().isEmpty());
        }
    }

    // The nomenclature panel starts at "PanelWidth" and stays within 250 pixels and 3/5 of
    // the window, whatever the window's width and the splitter ask.
    void panelWidth_data() {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("asked");
        QTest::newRow("wide, dragged wide") << 1400 << 5000;
        QTest::newRow("wide, dragged narrow") << 1400 << 10;
        QTest::newRow("medium, dragged wide") << 900 << 5000;
        QTest::newRow("small, dragged wide") << 600 << 5000;
        QTest::newRow("small, dragged narrow") << 600 << 10;
    }
    void panelWidth() {
        QFETCH(int, windowWidth);
        QFETCH(int, asked);
        vt::TestBases bases(vt::currentBackend());
        st::useBases(bases);
        core::Settings().set(core::keys::PanelWidth, 320);
        auto w = openMain(bases, kAllRights, true, QSize(1200, 700));
        QWidget* panel = w->views().nomenclaturePanel();
        QCOMPARE(panel->width(), 320);
        auto* split = child<QSplitter>(*w, "Splitter1");
        for (int width : {windowWidth, 1600, windowWidth}) {
            w->resize(width, 700);
            QCoreApplication::processEvents();
            split->setSizes({asked, 2000});
            QCoreApplication::processEvents();
            QVERIFY2(panel->width() <= width * 3 / 5, qPrintable(QString::number(panel->width())));
            QVERIFY2(panel->width() >= 250, qPrintable(QString::number(panel->width())));
        }
        // The width the user ends with is what the close stores.
        w->context().panelWidth = 0;
        split->setSizes({300, 2000});
        Q_EMIT split->splitterMoved(300, 1);
        QCOMPARE(w->context().panelWidth, panel->width());
    }

    // "2" hides a group menu, "3" shows it with only its "1" commands; other items need "1";
    // position 3 governs both the label and the print settings; unconsulted items stay.
    void rights_data() {
        QTest::addColumn<QString>("changes"); // "position=digit ..."
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("hidden");
        QTest::newRow("37=2") << "37=2" << QStringList{"mnSpravkiItem", "mnNomItem", "mnDocuments/mnIzdFact"}
                              << QStringList{"mnDocumentsItem"};
        QTest::newRow("37=3") << "37=3 39=2 41=3 42=2"
                              << QStringList{"mnDocumentsItem", "mnIzdFact", "mnSprIzdFact"}
                              << QStringList{"mnInpFact", "mnSprInpFact", "mnOferta"};
        QTest::newRow("3=2") << "3=2" << QStringList{"mnNastr"} << QStringList{"mnLabels", "mnNastrPrint"};
        QTest::newRow("3=1 4=2") << "4=2" << QStringList{"mnLabels", "mnNastrPrint"} << QStringList{};
        QTest::newRow("27=3 28=3 5=3")
            << "27=3 28=3 5=3 29=2 53=3"
            << QStringList{"mnOperationsItem", "mnArchivesItem", "mnSales", "mnSpravkiItem"}
            << QStringList{"mnNomItem",   "btnArt",    "pmnDeactivate", "mnDostavka",
                           "btnDostavki", "btnEditSN", "mnNonPayedItem"};
        QTest::newRow("toolbar") << "30=2 49=2 66=2 65=1 64=2 34=2"
                                 << QStringList{"mnSaldoP3", "TBItem1", "mnSprDost"}
                                 << QStringList{"btnSaleNow",  "btnSales", "mnSndHand", "tbFinNal",
                                                "mnSaldoDost", "tbPrihod", "tbRazhod",  "mnPrihod",
                                                "mnRazh",      "N13",      "mnRevision"};
        QTest::newRow("unconsulted") << "1=2 4=2 8=2 22=2 31=2 43=2 47=2 54=2 55=2 58=2"
                                     << QStringList{"mnSystem",
                                                    "mnExit",
                                                    "N34",
                                                    "mnVCourse",
                                                    "mnNonPayedDelivers",
                                                    "N38",
                                                    "mnKartotekaItem",
                                                    "mnOperationsItem"}
                                     << QStringList{"mnLeasing"};
    }
    void rights() {
        QFETCH(QString, changes);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        QString rights = kAllRights;
        for (const QString& c : changes.split(' ', Qt::SkipEmptyParts))
            rights[c.section('=', 0, 0).toInt() - 1] = c.section('=', 1).at(0);
        vt::TestBases bases(vt::currentBackend());
        st::useBases(bases);
        auto w = openMain(bases, rights);
        // Visible as the user meets it: the item itself (not the menu it sits in).
        auto visible = [&](const QString& name) -> std::optional<bool> {
            const QString item = name.section('/', -1);
            if (auto* a = w->findChild<QAction*>(item)) return a->isVisible();
            if (auto* m = w->findChild<QMenu*>(item)) return m->menuAction()->isVisible();
            if (auto* b = w->findChild<QAbstractButton*>(item)) return !b->isHidden();
            return std::nullopt;
        };
        for (const QString& name : shown)
            QVERIFY2(visible(name) == std::optional(true), qPrintable(name));
        for (const QString& name : hidden)
            QVERIFY2(visible(name) == std::optional(false), qPrintable(name));
    }

    // Each command: the path check (P) first, the scanner port closed around its window (C)
    // or left open (S, T, -); a command without its window is disabled.
    void commands_data() {
        QTest::addColumn<QString>("trigger"); // a menu item or a toolbar button
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("pathCheck");
        QTest::addColumn<bool>("closesPort");
        QTest::newRow("mnClerks C") << "mnClerks"
                                    << "mnClerks" << false << true;
        QTest::newRow("mnClients P,C") << "mnClients"
                                       << "mnClients" << true << true;
        QTest::newRow("TBItem5 P,C") << "TBItem5"
                                     << "mnClients" << true << true;
        QTest::newRow("mnModels P,S") << "mnModels"
                                      << "mnModels" << true << false;
        QTest::newRow("mnSales P,T") << "mnSales"
                                     << "mnSales" << true << false;
        QTest::newRow("mnKasa -") << "mnKasa"
                                  << "mnKasa" << false << false;
        QTest::newRow("tbFinNal P,C") << "tbFinNal"
                                      << "mnSaldoP3" << true << true;
        QTest::newRow("mnSndHand -") << "mnSndHand"
                                     << "mnSndHand" << false << false;
        QTest::newRow("N13 P,C") << "N13"
                                 << "N13" << true << true;
        QTest::newRow("N41 P,C") << "N41"
                                 << "N41" << true << true; // "За програмата"
    }
    void commands() {
        QFETCH(QString, trigger);
        QFETCH(QString, command);
        QFETCH(bool, pathCheck);
        QFETCH(bool, closesPort);
        vt::TestBases bases(vt::currentBackend());
        st::useBases(bases);
        auto w = openMain(bases);
        MainViews& v = w->views();
        QStringList events;
        v.commands().setScannerHooks(
            {.close = [&] { events << "close"; }, .reopen = [&](bool) { events << "reopen"; }});
        auto run = [&] {
            if (auto* a = w->findChild<QAction*>(trigger)) {
                QVERIFY(a->isEnabled());
                a->trigger();
            } else {
                auto* b = w->findChild<QAbstractButton*>(trigger);
                QVERIFY(b && b->isEnabled());
                b->click();
            }
        };
        auto* item = w->findChild<QAction*>(trigger);
        auto* button = w->findChild<QAbstractButton*>(trigger);
        QVERIFY(item || button);
        // Disabled until its window is there.
        if (!v.commands().hasOpener(command) && v.commands().action(command))
            QVERIFY(item ? !item->isEnabled() : !button->isEnabled());
        v.commands().setOpener(command, [&] { events << "open"; });
        run();
        QCOMPARE(events, closesPort ? QStringList({"close", "open", "reopen"}) : QStringList({"open"}));

        // The bases directory is gone: a command with the path check stops there.
        events.clear();
        kit::ScriptedResponder answers;
        QVERIFY(QDir(bases.basesDir()).removeRecursively());
        run();
        QCOMPARE(events.contains("open"), !pathCheck);
        QCOMPARE(answers.seen().isEmpty(), !pathCheck);
        w->context().cancelled = true;
    }

    // The commands whose windows exist are enabled, the others wait for theirs; the
    // nomenclature editor hands its last model back to the main window.
    void windowsInPlace() {
        vt::TestBases bases(vt::currentBackend());
        st::useBases(bases);
        auto w = openMain(bases);
        MainViews& v = w->views();
        for (const char* name : {"mnClerks",    "mnDelivers",   "mnClients",     "mnLeasingComp",
                                 "mnMyFirms",   "mnArticles",   "mnMarki",       "mnModels",
                                 "mnLabels",    "mnNastrPrint", "mnKasa",        "mnRazh",
                                 "mnPrihod",    "mnPayLeas",    "mnDostavka",    "mnSales",
                                 "mnBackToDlv", "mnRevision",   "mnBrak",        "mnIzdFact",
                                 "mnSprSales",  "mnSprDost",    "mnPayDelivers", "mnNonPayedDelivers",
                                 "mnOborot",    "N34",          "mnVCourse",     "mnSaldoP3",
                                 "mnSaldoDost", "mnSprDylg",    "mnPechalba",    "mnFSpravka"})
            QVERIFY2(child<QAction>(*w, name)->isEnabled(), name);
        for (const char* name : {"btnArt", "TBItem1", "tbDelivers", "TBItem5", "btnNewArt", "btnEditArt",
                                 "tbKasa", "tbRazhod", "tbPrihod", "btnDostavki", "btnEditSN", "btnSales",
                                 "N13", "btnSaleNow", "tbSprSales", "tbPayDost", "tbFinNal", "mnSndHand"})
            QVERIFY2(child<QAbstractButton>(*w, name)->isEnabled(), name);
        // The second-hand desk opens from its toolbar button.
        QString desk;
        dialogs().once<QDialog>([&](QDialog& d) {
            desk = d.windowTitle();
            d.close();
        });
        child<QAbstractButton>(*w, "mnSndHand")->click();
        QCOMPARE(desk, QStringLiteral("Уреди втора употреба"));
        for (const char* name : {"mnCreateAr", "mnRestoreAr"})
            QVERIFY2(child<QAction>(*w, name)->isEnabled(), name);
        // The cash register, the two books, the print and label settings, "За програмата" and
        // the program settings open from their commands.
        for (const auto& [command, caption] :
             {std::pair{"mnKasa", "Наличности в каса"}, std::pair{"mnRazh", "Въвеждане на разходи"},
              std::pair{"mnPrihod", "Въвеждане на приходи"}, std::pair{"mnLabels", "Печат на етикети"},
              std::pair{"mnNastrPrint", "Настройки на печата"}, std::pair{"N41", "За програмата"},
              std::pair{"mnNastr", "Настройки на програмата"}}) {
            QString seen;
            dialogs().once<QDialog>([&](QDialog& d) {
                seen = d.windowTitle();
                d.close();
            });
            child<QAction>(*w, command)->trigger();
            QCOMPARE(seen, QString::fromUtf8(caption));
        }

        QVERIFY(v.selectModel(1));
        v.N6Click();
        bool editorSeen = false;
        dialogs().once<masterdata::NomenclatureEditor>([&](masterdata::NomenclatureEditor& editor) {
            editorSeen = editor.selectModel(3);
            editor.reject();
        });
        child<QAction>(*w, "mnModels")->trigger();
        QVERIFY(editorSeen);
        QCOMPARE(v.currentModelId(), 3);
        // Collapsed, with the group of the model open.
        const kit::GridModel* m = v.nomenclatureGrid()->model();
        int open = 0;
        for (int node : m->roots())
            open += v.nomenclatureGrid()->view()->isExpanded(m->indexOfNode(node));
        QCOMPARE(open, 1);
    }

    // Commands that need own firms, models or suppliers stop with their messages.
    void commandGuards() {
        vt::TestBases bases(vt::currentBackend());
        st::useBases(bases);
        auto w = openMain(bases, kAllRights, false);
        MainViews& v = w->views();
        QCOMPARE(w->toolbarPages()->currentIndex(), 0); // nothing in the nomenclature
        QStringList opened;
        for (const char* c : {"mnIzdFact", "mnSprInpFact", "mnMyFirms", "mnSales", "mnPayDelivers"})
            v.commands().setOpener(c, [&opened, c] { opened << c; });
        kit::ScriptedResponder answers;
        answers.pushButton(kit::Button::No);
        QVERIFY(!v.commands().run("mnIzdFact"));
        QCOMPARE(answers.last().title, QStringLiteral("Внимание"));
        QCOMPARE(answers.last().text,
                 QStringLiteral("Няма въведени собствени фирми!\rЖелаете ли да въведете фирми?"));
        QVERIFY(opened.isEmpty());
        answers.pushButton(kit::Button::Yes);
        QVERIFY(!v.commands().run("mnIzdFact"));
        QCOMPARE(opened, QStringList{"mnMyFirms"});
        QVERIFY(!v.commands().run("mnSprInpFact"));
        QCOMPARE(answers.last().text, QStringLiteral("Няма въведени собствени фирми!"));
        QCOMPARE(answers.last().icon, kit::Icon::Warning);
        QVERIFY(!v.commands().run("mnSales"));
        QCOMPARE(answers.last().text, QStringLiteral("Няма въведени стоки в номенклатурата!"));
        QVERIFY(!v.commands().run("mnPayDelivers"));
        QCOMPARE(answers.last().title, QStringLiteral("Съобщение"));
        QCOMPARE(answers.last().text, QStringLiteral("Няма въведени доставчици!"));
        QCOMPARE(opened, QStringList{"mnMyFirms"});

        w->database()->insert("MyInfo",
                              {{"ID", 1}, {"Name", "Фирма"}, {"MOL", "Иванов"}, {"Adres", "София"}});
        QVERIFY(v.commands().run("mnIzdFact"));
        QCOMPARE(opened.last(), QStringLiteral("mnIzdFact"));
    }

    // Serial editing holds the shop's lock while its window is open; another workstation's
    // lock refuses; a remote shop asks first, with No as the default.
    // "Промяна цени" and "Връщане на стока към доставчик" open on the selected stock row and
    // the stock shows what they wrote.
    void stockRowCommands() {
        vt::TestBases bases(vt::currentBackend());
        st::useBases(bases);
        auto w = openMain(bases);
        MainViews& v = w->views();
        w->database()->insert("Delivers", {{"ID", 5}, {"Name", "Доставчик"}, {"Active", true}});
        w->database()->insert("Dostavka", {{"DostID", 5},
                                           {"IDmodel", 1},
                                           {"Price", 62.0},
                                           {"ValuteID", 1},
                                           {"count", 1},
                                           {"Data", QDate(2026, 2, 1)},
                                           {"ShopID", 1}});
        QVERIFY(v.selectModel(1));
        QVERIFY(v.stockGrid()->selectRow(stockRowOf(v, 1)));
        kit::ScriptedResponder answers;
        QList<int> shops;
        dialogs().on<stockops::TfrmChangePrice>([&](stockops::TfrmChangePrice& d) {
            shops << v.currentShopId();
            d.price3Box()->setText("99.50");
            d.btnSaveClick();
        });
        child<QPushButton>(*w, "N13")->click();
        dialogs().off<stockops::TfrmChangePrice>();
        QCOMPARE(shops, QList<int>{1});
        QCOMPARE(v.stockGrid()->value(stockRowOf(v, 1), "Price3").toDouble(), 99.5);

        dialogs().on<stockops::TfrmBackToDeliver>([&](stockops::TfrmBackToDeliver& d) { d.btnBackClick(); });
        QVERIFY(v.commands().run("mnBackToDlv"));
        dialogs().off<stockops::TfrmBackToDeliver>();
        QCOMPARE(answers.last().title, QStringLiteral("Връщане"));
        QCOMPARE(v.stockGrid()->value(stockRowOf(v, 1), "Count").toInt(), 2);
        QCOMPARE(serials(v).size(), 1);
        QCOMPARE(w->database()->select("Payments").first().value("Dal").toDouble(), 62.0);
        w->context().cancelled = true;
    }

    void serialEditing() {
        vt::TestBases bases(vt::currentBackend());
        st::useBases(bases);
        auto w = openMain(bases);
        MainViews& v = w->views();
        QPushButton* edit = child<QPushButton>(*w, "btnEditSN");
        QCOMPARE(edit->text(), QStringLiteral("Редакция / въвеждане"));
        QVERIFY(edit->isEnabled()); // the serial window of the stock row
        QList<shell::SerialEdit> opened;
        bool lockedMeanwhile = false;
        v.setSerialWindow([&](const shell::SerialEdit& e) {
            opened << e;
            lockedMeanwhile = store::isShopLocked(*w->database(), e.shopId);
            w->database()->insert("Serials", {{"IDshop", e.shopId}, {"IDArt", e.modelId}, {"SerNo", "SN-0"}});
        });
        QVERIFY(edit->isEnabled());

        QVERIFY(v.selectModel(1));
        QVERIFY(v.stockGrid()->selectRow(stockRowOf(v, 1)));
        kit::ScriptedResponder answers;
        edit->click();
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0].shopId, 1);
        QCOMPARE(opened[0].modelId, 1);
        QCOMPARE(opened[0].stockCount, 3);
        QCOMPARE(opened[0].existing, (QStringList{"SN-A", "SN-B"}));
        QVERIFY(lockedMeanwhile);
        QVERIFY(!store::isShopLocked(*w->database(), 1));
        QCOMPARE(serials(v), (QStringList{"SN-0", "SN-A", "SN-B"}));
        QVERIFY(answers.seen().isEmpty());

        // Another workstation has a stock window open for the warehouse.
        auto other = bases.open();
        QVERIFY(store::lockShop(*other, 1).acquired);
        edit->click();
        QCOMPARE(opened.size(), 1);
        QCOMPARE(answers.last().title, QStringLiteral("Внимание"));
        QCOMPARE(answers.last().text,
                 QStringLiteral("В момента друг потребител работи с базата данни за избрания "
                                "магазин\rМоля, изчакайте и опитайте отново след няколко минути"));
        QCOMPARE(answers.last().icon, kit::Icon::Warning);

        // The remote shop: the question, with No as its default.
        QVERIFY(v.stockGrid()->selectRow(stockRowOf(v, 2)));
        answers.clear();
        answers.pushButton(kit::Button::No);
        edit->click();
        QCOMPARE(opened.size(), 1);
        QCOMPARE(answers.last().title, QStringLiteral("Внимание"));
        QVERIFY(answers.last().text.startsWith(
            "След редакция на серийните номера в отдалечен магазин, задължително\r"));
        QVERIFY(answers.last().text.endsWith("\r\rЖелаете ли да продължите с редакцията?"));
        QCOMPARE(answers.last().defaultButton, kit::Button::No);
        answers.pushButton(kit::Button::Yes);
        edit->click();
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened[1].shopId, 2);

        // Nothing happens for a model without stock.
        QVERIFY(v.selectModel(3));
        answers.clear();
        edit->click();
        QCOMPARE(opened.size(), 2);
        QVERIFY(answers.seen().isEmpty());
    }

    // Context menu, history window, service panel with the lock clean-up, picker, F1.
    // The description is edited in its panel; what was typed is stored when another model
    // is selected (and when the database closes), for the model it was typed for.
    void descriptionEditedInThePanel() {
        vt::TestBases bases(vt::currentBackend());
        st::useBases(bases);
        auto w = openMain(bases);
        MainViews& v = w->views();
        QVERIFY(v.selectModel(1));
        v.flushDescription();
        QCOMPARE(v.opisText()->toPlainText(), QStringLiteral("Голям екран"));
        QVERIFY(!v.opisText()->isReadOnly());
        v.opisText()->setFocus();
        v.opisText()->moveCursor(QTextCursor::End);
        QTest::keyClicks(v.opisText(), " 55");
        auto stored = [&](int id) {
            return w->database()->scalar("select {Opis} from {Model} where {IDmodel} = ?", {id}).toString();
        };
        QCOMPARE(stored(1), QStringLiteral("Голям екран")); // not yet
        QVERIFY(v.selectModel(2));
        QCOMPARE(stored(1), QStringLiteral("Голям екран 55"));
        QCOMPARE(stored(2), QString());
        v.flushDescription();
        QCOMPARE(v.opisText()->toPlainText(), QString());
        // Only typing edits: showing a model stores nothing.
        QVERIFY(v.selectModel(1));
        v.flushDescription();
        QCOMPARE(v.opisText()->toPlainText(), QStringLiteral("Голям екран 55"));
        QTest::keyClicks(v.opisText(), "!");
        w->closeDatabase();
        QCOMPARE(
            bases.open()->scalar("select {Opis} from {Model} where {IDmodel} = ?", {1}).toString().count('!'),
            1);
        w->context().cancelled = true;
    }

    // A posting in another window of this workstation refreshes the main window from the
    // store's notice: new names and models in the nomenclature, moved goods in the stock.
    void refreshedAfterPostings() {
        vt::TestBases bases(vt::currentBackend());
        st::useBases(bases);
        auto w = openMain(bases);
        MainViews& v = w->views();
        store::Database& db = *w->database();
        QCOMPARE(v.nomenclatureGrid()->columns().at(0).caption, QStringLiteral("Код на стока"));
        QVERIFY(v.selectModel(1));
        // A brand renamed in the brands window (a posting of its own).
        db.post([&] { db.update("Marka", {{"Marka", "Орион Нова"}}, store::Where::eq({{"IDmarka", 1}})); });
        const int row = v.nomenclatureGrid()->findRow({1});
        QCOMPARE(v.nomenclatureGrid()->value(row, "Marka").toString(), QStringLiteral("Орион Нова"));
        QCOMPARE(v.currentModelId(), 1);
        // A new model from the nomenclature editor.
        db.post([&] {
            db.insert("Model",
                      {{"IDmarka", 2}, {"IDart", 2}, {"Model", "X-10"}, {"Active", true}, {"ValID", 1}});
        });
        QCOMPARE(v.nomenclatureGrid()->rowCount(), 4);
        // Goods moved by a posting: the stock of the shown model follows.
        db.post([&] {
            db.update("Stocks", {{"Count", 7}}, store::Where::eq({{"IDmodel", 1}, {"IDshop", 1}}));
        });
        QCOMPARE(v.stockGrid()->value(stockRowOf(v, 1), "Count").toInt(), 7);
        QCOMPARE(v.stockGrid()->footerText("Count"), QStringLiteral("9"));
        w->context().cancelled = true;
    }

    void windowCommands() {
        vt::TestBases bases(vt::currentBackend());
        st::useBases(bases);
        auto w = openMain(bases);
        MainViews& v = w->views();
        QStringList captions;
        QStringList names;
        for (QAction* a : v.contextMenu()->actions())
            if (!a->isSeparator()) {
                captions << a->text();
                names << a->objectName();
            }
        QCOMPARE(names, (QStringList{"N1", "N3", "N4", "N6", "N7", "pmnDeactivate"}));
        QCOMPARE(captions,
                 (QStringList{"Справка продажби и доставки", "Разгъване на селекцията",
                              "Свиване на селекцията", "Пълно разгъване", "Пълно свиване", "Деактивиране"}));

        // The history follows the selected model while it is shown.
        QVERIFY(v.selectModel(1));
        v.N1Click();
        shell::TfrmHistory* h = v.historyWindow();
        QVERIFY(h && h->isVisible());
        QCOMPARE(h->windowTitle(), QStringLiteral("Справка"));
        QCOMPARE(h->salesGrid()->rowCount(), 1);
        QCOMPARE(h->deliveriesGrid()->rowCount(), 1);
        QCOMPARE(h->midPriceLabel()->text(), QStringLiteral("61.50 BGN"));
        QVERIFY(v.selectModel(2));
        QCOMPARE(h->modelId(), 2);
        QCOMPARE(h->salesGrid()->rowCount(), 0);
        w->closeDatabase();
        QVERIFY(!v.historyWindow() || !v.historyWindow()->isVisible());
        QVERIFY(w->openDatabase());

        // Ctrl+Shift+F11: the state fields and "delAfterDost" for the shop typed in.
        QVERIFY(v.servicePanel()->isHidden());
        v.toggleServicePanel();
        QVERIFY(v.servicePanel()->isVisible());
        QVERIFY(child<QLabel>(*w, "lblState")->text().contains("UserID=1"));
        auto other = bases.open();
        QVERIFY(store::lockShop(*other, 2).acquired);
        child<QLineEdit>(*w, "prFilter")->setText("1");
        child<QPushButton>(*w, "btnDelAfterDost")->click();
        QVERIFY(store::isShopLocked(*w->database(), 2));
        child<QLineEdit>(*w, "prFilter")->setText("2");
        QCOMPARE(w->context().prFilter, QStringLiteral("2"));
        child<QPushButton>(*w, "btnDelAfterDost")->click();
        QVERIFY(!store::isShopLocked(*w->database(), 2));
        v.toggleServicePanel();
        QVERIFY(v.servicePanel()->isHidden());

        // A delivery uses the nomenclature as its picker.
        QVERIFY(v.pickerPanel()->isHidden());
        v.setPickerVisible(true);
        QVERIFY(v.pickerPanel()->isVisible());
        QList<int> added;
        bool deliveryShown = true;
        v.setDeliveryClient({.shown = [&] { return deliveryShown; },
                             .contains = [](int model) { return model == 1; },
                             .add = [&](int model) { added << model; }});
        kit::ScriptedResponder answers;
        QVERIFY(v.selectModel(1));
        child<QPushButton>(*w, "btnAdd")->click();
        QCOMPARE(answers.last().title, QStringLiteral("Съобщение"));
        QCOMPARE(answers.last().text, QStringLiteral("Този артикул вече е въведен в доставката"));
        QVERIFY(v.selectModel(2));
        Q_EMIT v.nomenclatureGrid()->rowActivated(v.nomenclatureGrid()->findRow({2}), {2});
        QCOMPARE(added, QList<int>{2});
        w->helpClick();
        QCOMPARE(kit::Help::lastTopic(), QStringLiteral("begin_dost"));
        deliveryShown = false;
        w->helpClick();
        QCOMPARE(kit::Help::lastTopic(), QStringLiteral("function"));
    }
};

VELORA_TEST_MAIN(TestMainViews)
#include "tst_mainviews.moc"
