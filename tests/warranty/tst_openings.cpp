// The warranty windows reached from the application: the sales window's "Гаранционна карта"
// with the lines of its basket, and the menu's "Издадени гаранции".
#include "core/clock.h"
#include "kit/grid/grid.h"
#include "kit/izbdatewindow.h"
#include "kit/messages.h"
#include "kit/scripteddialogs.h"
#include "sales/salesfixture.h"
#include "sales/ui/directsalewindow.h"
#include "sales/ui/saleswindow.h"
#include "shell/maincommands.h"
#include "shell/mainviews.h"
#include "shell/shellfixture.h"
#include "support/pdftext.h"
#include "warranty/ui/sprwarwindow.h"
#include "warranty/ui/warrcardwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlRecord>
#include <QTemporaryDir>

using sales::TfrmSales;
using warranty::ui::TfrmSprWar;
using warranty::ui::TfrmWarrCard;

namespace {

// One scripted-dialog table is shared by every test and helper in this file. As a function-local
// static it is built on first use. cleanup() clears it after each test, so handlers registered
// with on() or once() do not carry into the next test.
kit::ScriptedDialogs& dialogs() {
    static kit::ScriptedDialogs script;
    return script;
}

// The card's date field is expected to show the sale day, 09.12.2026, not the fixed "today".
// Keeping the two days apart is what makes that check mean something.
const QDate kToday(2026, 12, 10);
const QDate kSaleDay(2026, 12, 9);

// "Продажба" of the main window on `day`, with `drive` acting in the sales window.
bool runSales(shell::TvelMain& w, std::function<void(TfrmSales&)> drive) {
    // Every date picker shown is answered with kSaleDay and confirmed. This handler is added with
    // on(), so it stays until cleanup(). The sales-window handler is removed as soon as the
    // command returns.
    dialogs().on<kit::TIzbDate>([](kit::TIzbDate& d) {
        d.setDate(kSaleDay);
        d.btnYesClick();
    });
    // drive runs inside the sales window once it is shown. Removing it afterwards keeps a later
    // sales window in the same test from being driven again.
    dialogs().on<TfrmSales>(std::move(drive));
    const bool ran = w.views().commands().run("mnSales");
    dialogs().off<TfrmSales>();
    return ran;
}

// Two units of model 1 and the serial SN-2 of model 3 in the basket.
void fillBasket(TfrmSales& s) {
    // A failing QVERIFY here returns only from fillBasket, not from the calling test. The size
    // check at the end still catches a basket left short.
    QVERIFY(s.selectStock(1));
    s.btnSaleClick();
    // setText does not emit editingFinished, so the signal is emitted by hand to commit the count
    // of 2.
    s.countBox()->setText("2");
    emit s.countBox()->editingFinished();
    s.btnSaveClick();
    QVERIFY(s.selectStock(3));
    s.btnSaleClick();
    // Row 1 is picked; cardOfTheBasket expects SN-2 on the card, so the list is taken to show SN-2
    // second.
    s.serialList()->setCurrentRow(1);
    s.btnSaveClick();
    // There are two lines, not three: both units of model 1 share one line, which the card later
    // shows with count 2.
    QCOMPARE(s.basket().lines().size(), 2);
}

} // namespace

class TestOpenings : public QObject {
    Q_OBJECT
private slots:
    // Each test runs once per backend row added here.
    void initTestCase_data() { vt::addBackendRows(); }
    void init() { core::Clock::setFixed(QDateTime(kToday, QTime(11, 0))); }
    void cleanup() {
        core::Clock::reset();
        dialogs().clear();
    }

    void cardOfTheBasket();
    void cardNeedsAnOwnFirm();
    void reportFromTheMenu();
    void onTheDemoChain();
};

// The basket of one sale becomes one card of shop 1, numbered from the prompt, stored line by line
// and printed to PDF.
void TestOpenings::cardOfTheBasket() {
    vt::TestBases bases(vt::currentBackend());
    {
        auto db = bases.open();
        vt::seedSales(*db, kSaleDay);
        // This MyInfo row gives the base an own firm; cardNeedsAnOwnFirm shows the question asked
        // when none exists.
        db->insert("MyInfo", {{"ID", 1}, {"Name", "Орвани ООД"}, {"MOL", "Петров"}, {"Adres", "София"}});
    }
    // QFile::copy returns false when the target already exists, so this also checks the bases
    // directory starts without a template.
    QVERIFY(QFile::copy(QFINDTESTDATA("../../packaging/templates/warranty_card.rtf"),
                        bases.basesDir() + QStringLiteral("warranty_card.rtf")));
    auto w = st::openMain(bases);
    QVERIFY(w);
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("card.pdf"));
    // The responder answers prompts in the order they were pushed and records each one in seen().
    kit::ScriptedResponder answers;
    QVERIFY(runSales(*w, [&](TfrmSales& s) {
        // With own firms an empty basket opens no card.
        s.findChild<QPushButton*>("btnWarranty")->click();
        // With an empty basket no prompt is asked and no card window opens.
        QVERIFY(answers.seen().isEmpty());
        QVERIFY(!dialogs().seen().contains(QStringLiteral("TfrmWarrCard")));
        fillBasket(s);
        // Shop 1 has no card yet, so the first text answer supplies its starting number, 100. The
        // second text answer is the PDF path asked for by printing.
        answers.pushText(QStringLiteral("100")); // the shop's first card
        answers.pushText(pdf);
        // once() handles only the next card window. The model 1 line comes with 0 months and the
        // serial line of model 3 with 12.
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
    // One warranties row is stored per card line, so the two basket lines under number 100 give 2.
    QCOMPARE(db.scalar("select count(*) from {warranties} where {WarNum} = 100 and {IdShop} = 1").toInt(), 2);
    const QString text = vt::pdfText(pdf);
    for (const QString& s :
         {QStringLiteral("№ 100"), QStringLiteral("09.12.2026"), QStringLiteral("Централен склад"),
          QStringLiteral("Иван Иванов"), QStringLiteral("Телефони ВЕГА C3"), QStringLiteral("SN-2"),
          QStringLiteral("12 месеца")})
        QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" is missing from:\n") + text));
}

// Without an own firm the warranty button asks about own firms, and answering No opens no card.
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
        // The own firms are asked for before the basket is looked at.
        answers.pushButton(kit::Button::No);
        s.findChild<QPushButton*>("btnWarranty")->click();
        QCOMPARE(answers.seen().size(), 1);
        QCOMPARE(answers.last().text, sales::saletext::kNoOwnFirms);
        fillBasket(s);
        answers.pushButton(kit::Button::No);
        s.findChild<QPushButton*>("btnWarranty")->click();
        QCOMPARE(answers.seen().size(), 2);
        QCOMPARE(answers.last().text, sales::saletext::kNoOwnFirms);
        s.reject();
    }));
    QVERIFY(!dialogs().seen().contains(QStringLiteral("TfrmWarrCard")));
    // Nothing was stored by either press.
    QCOMPARE(w->database()->scalar("select count(*) from {warranties}").toInt(), 0);
}

void TestOpenings::reportFromTheMenu() {
    vt::TestBases bases(vt::currentBackend());
    {
        auto db = bases.open();
        // The card is stored while init() holds the clock at kToday, inside the month the report
        // opens on, which makes it the report's one row.
        warranty::saveCard(*db,
                           {.clientNames = QStringLiteral("Мария"),
                            .clientAddress = QStringLiteral("Русе"),
                            .shopId = 1,
                            .lines = {{.art = QStringLiteral("Пералня")}}},
                           3);
    }
    auto w = st::openMain(bases);
    QVERIFY(w);
    // shown proves the handler ran, since a once() handler runs only if the window actually
    // appears.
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

// On a demo chain: a sale with a serial number, its card printed from the chain's own template
// and stored, the sale closed; the report finds the card by number, date and client and
// reprints it; a direct sale prints its card.
void TestOpenings::onTheDemoChain() {
    vt::TestBases bases(vt::currentBackend());
    const QString demo = vt::makeDemoChain(bases);
    // makeDemoChain returns an error text; an empty text means the chain was built.
    QVERIFY2(demo.isEmpty(), qPrintable(demo));
    QVERIFY(QFileInfo::exists(bases.basesDir() + QStringLiteral("warranty_card.rtf")));
    // The chain's last day with exchange rates is "today".
    const QDate today = bases.open()->scalar("select max({Date}) from {ValCourse}").toDate();
    QVERIFY(today.isValid());
    core::Clock::setFixed(QDateTime(today, QTime(11, 0)));

    // A model of the warehouse in leva with two serial numbers in stock.
    int model = 0;
    QStringList serials;
    {
        auto db = bases.open();
        QMap<int, QStringList> byModel;
        // Serials of shop 1 are taken whose model has at least two units in stock in currency 1.
        // They are ordered so the choice below is the same on every run.
        for (const QSqlRecord& r : db->rows(
                 "select s.{IDArt}, s.{SerNo} from {Serials} s join {Stocks} t on t.{IDmodel} = s.{IDArt}"
                 " and t.{IDshop} = s.{IDshop} where s.{IDshop} = 1 and t.{Count} >= 2 and t.{CurrencyID} = 1"
                 " order by s.{IDArt}, s.{SerNo}"))
            byModel[r.value(0).toInt()] << r.value(1).toString();
        // The first model, in key order, with at least two serials is chosen, and the loop stops
        // once model is non-zero. For example, {4: [A], 7: [B, C]} picks 7 with serials B and C.
        for (auto it = byModel.cbegin(); it != byModel.cend() && !model; ++it)
            if (it.value().size() >= 2) {
                model = it.key();
                serials = it.value();
            }
    }
    QVERIFY2(model > 0, "the demo chain has no model with two serial numbers in the warehouse");

    auto w = st::openMain(bases);
    QVERIFY(w);
    store::Database& db = *w->database();
    QTemporaryDir out;
    kit::ScriptedResponder answers;
    // The date picker of the sale is answered with the chain's today.
    dialogs().on<kit::TIzbDate>([&](kit::TIzbDate& d) {
        d.setDate(today);
        d.btnYesClick();
    });
    int number = 0;
    QString sold;
    dialogs().once<TfrmSales>([&](TfrmSales& s) {
        QVERIFY(s.selectStock(model));
        s.btnSaleClick();
        QVERIFY(s.serialList()->count() >= 1);
        s.serialList()->setCurrentRow(0);
        s.btnSaveClick();
        QCOMPARE(s.basket().lines().size(), 1);
        // sold is the serial actually taken from row 0, used later to find the sale, the card and
        // the report row.
        sold = s.basket().lines().at(0).serNo;
        // The warehouse has no card yet, so the prompt sets the starting number, 1000.
        answers.pushText(QStringLiteral("1000")); // the warehouse's first card
        answers.pushText(out.filePath(QStringLiteral("sale.pdf")));
        dialogs().once<TfrmWarrCard>([&](TfrmWarrCard& c) {
            QCOMPARE(c.lines().size(), 1);
            QCOMPARE(c.lines().at(0).months, 12);
            c.findChild<QLineEdit*>("edNames")->setText("Петър Демов");
            c.findChild<QLineEdit*>("edAddress")->setText("Бургас");
            c.btnPrintClick();
            // storedNumber is read after printing, once the card has been stored.
            number = c.storedNumber();
        });
        s.findChild<QPushButton*>("btnWarranty")->click();
        // Ending the sale must empty the basket; the Sales row with this serial is checked after
        // the command returns.
        s.btnEndClick();
        QVERIFY(s.basket().isEmpty());
    });
    QVERIFY(w->views().commands().run("mnSales"));
    QCOMPARE(number, 1000);
    QVERIFY(db.scalar("select count(*) from {Sales} where {SerNo} = ?", {sold}).toInt() >= 1);
    QVERIFY(vt::pdfText(out.filePath(QStringLiteral("sale.pdf"))).contains(sold));

    // The report finds it by number, by date and by the client's name, and reprints it.
    dialogs().once<TfrmSprWar>([&](TfrmSprWar& r) {
        // The report opens on this month, where the one card has one line.
        QCOMPARE(r.grid()->rowCount(), 1); // this month's cards
        r.firstBox()->setValue(1000);
        r.lastBox()->setValue(1000);
        r.searchNumbers();
        QCOMPARE(r.grid()->rowCount(), 1);
        // Index 0 of the field box is the client's name, the default seen in tst_sprwar.
        r.fieldBox()->setCurrentIndex(0);
        r.textBox()->setText(QStringLiteral("Демов"));
        r.searchText();
        QCOMPARE(r.grid()->rowCount(), 1);
        QCOMPARE(r.grid()->value(r.grid()->currentRow(), QStringLiteral("Serial")).toString(), sold);
        answers.pushText(out.filePath(QStringLiteral("again.pdf")));
        // Reprint opens the card window again, and printing it writes a second PDF.
        dialogs().once<TfrmWarrCard>([](TfrmWarrCard& c) { c.btnPrintClick(); });
        r.findChild<QPushButton*>(QStringLiteral("btnReprint"))->click();
        r.reject();
    });
    QVERIFY(w->views().commands().run("mnWarrCard"));
    // There is still a single warranties row, so the reprint stored nothing.
    QCOMPARE(db.scalar("select count(*) from {warranties}").toInt(), 1);
    const QString again = vt::pdfText(out.filePath(QStringLiteral("again.pdf")));
    QVERIFY2(again.contains(QStringLiteral("№ 1000")) && again.contains(QStringLiteral("Петър Демов")),
             qPrintable(again));

    // A direct sale of the other serial number prints its card, the shop's next.
    const QString second = serials.at(serials.indexOf(sold) == 0 ? 1 : 0);
    // The article, brand and model names of the chosen model fill the direct-sale line.
    const QSqlRecord names =
        db.rows(
              "select a.{Artikul}, k.{Marka}, m.{Model} from {Model} m join {Art} a on a.{IDart} = m.{IDart}"
              " join {Marka} k on k.{IDmarka} = m.{IDmarka} where m.{IDmodel} = ?",
              {model})
            .value(0);
    auto* direct = new sales::TfrmDirectSale(w->context(), 1, warranty::shopName(db, 1));
    direct->addLine({.modelId = model,
                     .art = names.value(0).toString(),
                     .marka = names.value(1).toString(),
                     .model = names.value(2).toString(),
                     .amnt = 1,
                     .price = 10.0,
                     .serial = second},
                    false);
    // After this serial line is added the warranty box must be checked, so that saving leads to
    // the card window.
    QVERIFY(direct->warrantyBox()->isChecked());
    answers.pushText(out.filePath(QStringLiteral("direct.pdf")));
    dialogs().once<TfrmWarrCard>([](TfrmWarrCard& c) {
        // No starting number is pushed this time; the card gets 1001, the number after the
        // warehouse's 1000.
        QCOMPARE(c.numberBox()->text(), QStringLiteral("1001"));
        c.findChild<QLineEdit*>("edNames")->setText("Анна Пряка");
        c.findChild<QLineEdit*>("edAddress")->setText("Шумен");
        c.btnPrintClick();
    });
    direct->btnSaveClick();
    // Pending events are processed so that work queued by the save has run before the database is
    // checked.
    QCoreApplication::processEvents();
    // Card 1001 holds exactly one line, carrying the second serial.
    QCOMPARE(db.scalar("select count(*) from {warranties} where {WarNum} = 1001 and {Serial} = ?", {second})
                 .toInt(),
             1);
    const QString printed = vt::pdfText(out.filePath(QStringLiteral("direct.pdf")));
    QVERIFY2(printed.contains(second) && printed.contains(QStringLiteral("Анна Пряка")), qPrintable(printed));
}

VELORA_TEST_MAIN(TestOpenings)
#include "tst_openings.moc"
