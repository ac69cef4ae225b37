// The warranty windows reached from the application: the sales window's "Гаранционна карта"
// with the lines of its basket, and the menu's "Издадени гаранции".
#include "core/clock.h"
#include "kit/grid/grid.h"
#include "kit/izbdatewindow.h"
#include "kit/messages.h"
#include "kit/scripteddialogs.h"
#include "sales/salesfixture.h"
#include "sales/ui/saleswindow.h"
#include "shell/maincommands.h"
#include "shell/mainviews.h"
#include "shell/shellfixture.h"
#include "support/pdftext.h"
#include "warranty/ui/sprwarwindow.h"
#include "warranty/ui/warrcardwindow.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

using sales::TfrmSales;
using warranty::ui::TfrmSprWar;
using warranty::ui::TfrmWarrCard;

namespace {

kit::ScriptedDialogs& dialogs() {
    static kit::ScriptedDialogs script;
    return script;
}

const QDate kToday(2026, 12, 10);
const QDate kSaleDay(2026, 12, 9);

// "Продажба" of the main window on `day`, with `drive` acting in the sales window.
bool runSales(shell::TvelMain& w, std::function<void(TfrmSales&)> drive) {
    dialogs().on<kit::TIzbDate>([](kit::TIzbDate& d) {
        d.setDate(kSaleDay);
        d.btnYesClick();
    });
    dialogs().on<TfrmSales>(std::move(drive));
    const bool ran = w.views().commands().run("mnSales");
    dialogs().off<TfrmSales>();
    return ran;
}

// Two units of model 1 and the serial SN-2 of model 3 in the basket.
void fillBasket(TfrmSales& s) {
    QVERIFY(s.selectStock(1));
    s.btnSaleClick();
    s.countBox()->setText("2");
    emit s.countBox()->editingFinished();
    s.btnSaveClick();
    QVERIFY(s.selectStock(3));
    s.btnSaleClick();
    s.serialList()->setCurrentRow(1);
    s.btnSaveClick();
    QCOMPARE(s.basket().lines().size(), 2);
}

} // namespace

class TestOpenings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { vt::addBackendRows(); }
    void init() { core::Clock::setFixed(QDateTime(kToday, QTime(11, 0))); }
    void cleanup() {
        core::Clock::reset();
        dialogs().clear();
    }

    void cardOfTheBasket();
    void cardNeedsAnOwnFirm();
    void reportFromTheMenu();
};

void TestOpenings::cardOfTheBasket() {
    vt::TestBases bases(vt::currentBackend());
    {
        auto db = bases.open();
        vt::seedSales(*db, kSaleDay);
        db->insert("MyInfo", {{"ID", 1}, {"Name", "Орвани ООД"}, {"MOL", "Петров"}, {"Adres", "София"}});
    }
    QVERIFY(QFile::copy(QFINDTESTDATA("../../packaging/templates/warranty_card.rtf"),
                        bases.basesDir() + QStringLiteral("warranty_card.rtf")));
    auto w = st::openMain(bases);
    QVERIFY(w);
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("card.pdf"));
    kit::ScriptedResponder answers;
    QVERIFY(runSales(*w, [&](TfrmSales& s) {
        fillBasket(s);
        answers.pushText(QStringLiteral("100")); // the shop's first card
        answers.pushText(pdf);
        dialogs().once<TfrmWarrCard>([&](TfrmWarrCard& c) {
            QCOMPARE(c.numberBox()->text(), QStringLiteral("100"));
            QCOMPARE(c.findChild<QLineEdit*>("edDate")->text(), QStringLiteral("09.12.2026"));
            QCOMPARE(c.lines().size(), 2);
            QCOMPARE(c.lines().at(0).art, QStringLiteral("Телефони ВЕГА A1"));
            QCOMPARE(c.lines().at(0).count, 2);
            QCOMPARE(c.lines().at(0).months, 0);
            QCOMPARE(c.lines().at(1).art, QStringLiteral("Телефони ВЕГА C3"));
            QCOMPARE(c.lines().at(1).serial, QStringLiteral("SN-2"));
            QCOMPARE(c.lines().at(1).months, 12);
            c.findChild<QLineEdit*>("edNames")->setText("Иван Иванов");
            c.findChild<QLineEdit*>("edAddress")->setText("Русе");
            c.btnPrintClick();
        });
        s.findChild<QPushButton*>("btnWarranty")->click();
        s.reject();
    }));
    QCOMPARE(dialogs().seen().count(QStringLiteral("TfrmWarrCard")), 1);
    store::Database& db = *w->database();
    QCOMPARE(db.scalar("select count(*) from {warranties} where {WarNum} = 100 and {IdShop} = 1").toInt(), 2);
    const QString text = vt::pdfText(pdf);
    for (const QString& s :
         {QStringLiteral("№ 100"), QStringLiteral("09.12.2026"), QStringLiteral("Централен склад"),
          QStringLiteral("Иван Иванов"), QStringLiteral("Телефони ВЕГА C3"), QStringLiteral("SN-2"),
          QStringLiteral("12 месеца")})
        QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" is missing from:\n") + text));
}

void TestOpenings::cardNeedsAnOwnFirm() {
    vt::TestBases bases(vt::currentBackend());
    {
        auto db = bases.open();
        vt::seedSales(*db, kSaleDay);
    }
    auto w = st::openMain(bases);
    QVERIFY(w);
    kit::ScriptedResponder answers;
    QVERIFY(runSales(*w, [&](TfrmSales& s) {
        fillBasket(s);
        answers.pushButton(kit::Button::No);
        s.findChild<QPushButton*>("btnWarranty")->click();
        QCOMPARE(answers.last().text, sales::saletext::kNoOwnFirms);
        s.reject();
    }));
    QVERIFY(!dialogs().seen().contains(QStringLiteral("TfrmWarrCard")));
    QCOMPARE(w->database()->scalar("select count(*) from {warranties}").toInt(), 0);
}

void TestOpenings::reportFromTheMenu() {
    vt::TestBases bases(vt::currentBackend());
    {
        auto db = bases.open();
        warranty::saveCard(*db,
                           {.clientNames = QStringLiteral("Мария"),
                            .clientAddress = QStringLiteral("Русе"),
                            .shopId = 1,
                            .lines = {{.art = QStringLiteral("Пералня")}}},
                           3);
    }
    auto w = st::openMain(bases);
    QVERIFY(w);
    bool shown = false;
    dialogs().once<TfrmSprWar>([&](TfrmSprWar& r) {
        shown = true;
        QCOMPARE(r.windowTitle(), QStringLiteral("Справка за издадени гаранции"));
        QCOMPARE(r.grid()->rowCount(), 1);
        QCOMPARE(r.grid()->value(0, QStringLiteral("ClientNames")).toString(), QStringLiteral("Мария"));
        r.reject();
    });
    QVERIFY(w->views().commands().run("mnWarrCard"));
    QVERIFY(shown);
}

VELORA_TEST_MAIN(TestOpenings)
#include "tst_openings.moc"
