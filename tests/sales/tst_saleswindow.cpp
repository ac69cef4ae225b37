// The sale through the windows: "Продажба" of the main window (date, stock, the shop's lock
// row), lines with their checks, prices, currencies, discounts and serials, deleting,
// closing, leaving, and the warehouse receipt.
#include "core/clock.h"
#include "core/settings.h"
#include "finance/ledgercheck.h"
#include "kit/grid/grid.h"
#include "kit/grid/gridfind.h"
#include "kit/izbdatewindow.h"
#include "kit/messages.h"
#include "kit/scanner/scandispatch.h"
#include "kit/scanner/typedcodes.h"
#include "kit/scripteddialogs.h"
#include "printing/ui/nastrprint.h"
#include "sales/closing.h"
#include "sales/ui/docwindows.h"
#include "sales/ui/saleswindow.h"
#include "salesfixture.h"
#include "shell/maincommands.h"
#include "shell/mainviews.h"
#include "shell/shellfixture.h"
#include "store/locks.h"
#include "support/pdftext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>

using namespace sales;
using shell::TvelMain;

namespace {

// Works the windows the tests open; cleanup() clears each test's steps.
kit::ScriptedDialogs& dialogs() {
    static kit::ScriptedDialogs script;
    return script;
}

const QDate kToday(2026, 12, 10);

core::Session admin() {
    core::Session s;
    s.userId = 1;
    s.userName = QStringLiteral("Администратор");
    s.rights = QString(66, '1');
    return s;
}

std::unique_ptr<TvelMain> openMain(const vt::TestBases& bases) {
    st::useBases(bases);
    auto w = std::make_unique<TvelMain>();
    w->setScreenWidth([] { return 1920; });
    if (!w->openDatabase()) return nullptr;
    w->applyLogin(admin());
    w->resize(1100, 700);
    w->show();
    QCoreApplication::processEvents();
    return w;
}

void answerDate() {
    dialogs().on<kit::TIzbDate>([](kit::TIzbDate& d) {
        d.setDate(kToday);
        d.btnYesClick();
    });
}

// Runs "Продажба" of the main window with `drive` acting in the sales window.
bool runSales(TvelMain& w, std::function<void(TfrmSales&)> drive) {
    answerDate();
    dialogs().on<TfrmSales>(std::move(drive));
    const bool ran = w.views().commands().run("mnSales");
    dialogs().off<TfrmSales>();
    return ran;
}

// Starts a line of the model and types the count (when the box takes one) and the price.
void startLine(TfrmSales& s, int model, const QString& count = {}, const QString& price = {}) {
    QVERIFY(s.selectStock(model));
    s.btnSaleClick();
    QVERIFY(s.entering());
    if (!count.isEmpty()) {
        s.countBox()->setText(count);
        emit s.countBox()->editingFinished();
    }
    if (!price.isEmpty()) {
        s.priceBox()->setText(price);
        emit s.priceBox()->editingFinished();
    }
}

} // namespace

class TestSalesWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { vt::addBackendRows(); }
    void init() { core::Clock::setFixed(QDateTime(kToday, QTime(11, 0))); }
    void cleanup() {
        core::Clock::reset();
        dialogs().clear();
    }

    // A sale from the main window to the posting: a line in USD, a serial line, the closing
    // question and its progress; the window closes, the shop's lock row goes, the stock
    // browser shows what is left.
    void sellsEndToEnd() {
        vt::TestBases bases(vt::currentBackend());
        {
            auto db = bases.open();
            vt::seedSales(*db, kToday);
            db->insert("LClients", {{"ID", 4}, {"Name", "Иван Иванов"}, {"Adres", "Русе"}});
        }
        auto w = openMain(bases);
        QVERIFY(w);
        QVERIFY(w->views().commands().button("btnSales")->isEnabled());
        kit::ScriptedResponder answers;
        bool shown = false;
        QVERIFY(runSales(*w, [&](TfrmSales& s) {
            shown = true;
            QCOMPARE(s.windowTitle(), QStringLiteral("Продажби"));
            QCOMPARE(s.width(), 980); // beside the main window on a wide screen
            QCOMPARE(s.height(), w->height());
            QVERIFY(store::isShopLocked(*w->database(), 1));
            QCOMPARE(s.stockGrid()->rowCount(), 3);
            QVERIFY(s.invoiceButton()->isEnabled());
            // Model 1 at its currency price ("Валутна/едрова цена 2"): 19.00 USD.
            startLine(s, 1, "2");
            QVERIFY(s.countBox()->isEnabled());
            QCOMPARE(s.panel()->width(), 336);
            s.colona()->setCurrentIndex(1);
            s.applyColona();
            QCOMPARE(s.priceBox()->text(), QStringLiteral("19.00"));
            QCOMPARE(s.currencyBox()->currentText(), QStringLiteral("USD"));
            QCOMPARE(s.sumBox()->text(), QStringLiteral("38.00"));
            s.btnSaveClick();
            QVERIFY(!s.entering());
            // The serial model: the panel with the list, count fixed at 1, the second serial.
            startLine(s, 3);
            QCOMPARE(s.panel()->width(), 540);
            QVERIFY(!s.countBox()->isEnabled());
            QCOMPARE(s.serialList()->count(), 2);
            s.serialList()->setCurrentRow(1);
            s.memoBox()->setText("за Иван");
            // The client of the line from the main window's picker.
            dialogs().once(QStringLiteral("EndClientPicker"), [](QDialog& p) {
                auto* names = p.findChild<QComboBox*>(QStringLiteral("cbNames"));
                names->setCurrentIndex(names->findData(4));
                p.findChild<QPushButton*>(QStringLiteral("btnYes"))->click();
            });
            s.clientButton()->click();
            QCOMPARE(s.clientButton()->text(), QStringLiteral("Нулиране клиент"));
            s.btnSaveClick();
            QCOMPARE(s.basket().lines().size(), 2);
            QCOMPARE(s.basket().lines().at(1).serNo, QStringLiteral("SN-2"));
            QCOMPARE(s.basket().lines().at(1).price, 50.0);
            QCOMPARE(s.basketGrid()->rowCount(), 2);
            QVERIFY(s.totalLabel()->isVisibleTo(&s));
            QCOMPARE(s.totalLabel()->text(), QStringLiteral("За плащане: 50.00 BGN, 38.00 USD"));
            answers.clear();
            s.btnEndClick();
            QCOMPARE(answers.seen().value(0).title, QStringLiteral("Приключване на продажба"));
            QCOMPARE(answers.seen().value(0).text,
                     QStringLiteral("Желаете ли да приключите текущата продажба?"));
            QVERIFY(s.basket().isEmpty());
        }));
        QVERIFY(shown);
        store::Database& db = *w->database();
        QVERIFY(!store::isShopLocked(db, 1));
        QCOMPARE(w->postedPanel()->text(), QStringLiteral("Записана продажба: 2 реда, 50.00 BGN, 38.00 USD"));
        QCOMPARE(db.select("Sales").size(), 2);
        QCOMPARE(db.locate("Stocks", {{"IDmodel", 1}, {"IDshop", 1}})->value("Count").toInt(), 1);
        QCOMPARE(db.select("Serials", store::Where::eq({{"IDArt", 3}})).size(), 1);
        QCOMPARE(db.scalar("select {InSum} from {Kasa} where {ValID} = 2").toDouble(), 38.0);
        QCOMPARE(db.scalar("select {InSum} from {Kasa} where {ValID} = 1").toDouble(), 50.0);
        QCOMPARE(db.scalar("select {memo} from {Sales} where {IDModel} = 3").toString(),
                 QStringLiteral("за Иван"));
        QCOMPARE(db.scalar("select {IdLclient} from {Sales} where {IDModel} = 3").toInt(), 4);
        QCOMPARE(db.scalar("select {IdLclient} from {Sales} where {IDModel} = 1").toInt(), 0);
        QVERIFY(finance::checkLedgers(db).ok());
    }

    // The checks of "Продажба" and "Запис", the currency, the discount, the average price
    // question, deleting a serial line, and leaving with a basket.
    void lineChecks() {
        vt::TestBases bases(vt::currentBackend());
        vt::seedSales(*bases.open(), kToday);
        auto w = openMain(bases);
        QVERIFY(w);
        kit::ScriptedResponder answers;
        QVERIFY(runSales(*w, [&](TfrmSales& s) {
            // Too many, then none, then no price: each refused with its message.
            startLine(s, 2, "3");
            s.btnSaveClick();
            QCOMPARE(answers.last().text, saletext::kCountTooBig);
            QCOMPARE(s.countBox()->text(), QStringLiteral("1"));
            s.countBox()->setText("0");
            s.btnSaveClick();
            QCOMPARE(answers.last().text, saletext::kCountNotPositive);
            s.priceBox()->setText("");
            s.btnSaveClick();
            QCOMPARE(answers.last().text, saletext::kPriceNotPositive);
            QVERIFY(s.entering());
            QVERIFY(!s.close()); // no leaving while a line is entered
            // 10.00 leva to USD at 2.0, then a discount of 10 applied twice.
            s.priceBox()->setText("10");
            s.currencyBox()->setCurrentIndex(s.currencyBox()->findText("USD"));
            s.currencyChanged();
            QCOMPARE(s.priceBox()->text(), QStringLiteral("5.00"));
            s.currencyBox()->setCurrentIndex(s.currencyBox()->findText("BGN"));
            s.currencyChanged();
            QCOMPARE(s.priceBox()->text(), QStringLiteral("10.00"));
            s.priceBox()->setText("100");
            s.discountBox()->setChecked(true);
            QVERIFY(s.percentBox()->isEnabled());
            s.percentBox()->setText("10");
            s.applyDiscount();
            QCOMPARE(s.priceBox()->text(), QStringLiteral("90.00"));
            s.applyDiscount();
            QCOMPARE(s.priceBox()->text(), QStringLiteral("81.00"));
            s.discountBox()->setChecked(false);
            QCOMPARE(s.percentBox()->text(), QStringLiteral("0"));
            QCOMPARE(s.priceBox()->text(), QStringLiteral("81.00")); // not restored
            // Below the average of 5.00: asked; No keeps the line open.
            s.priceBox()->setText("4.99");
            answers.pushButton(kit::Button::No);
            s.btnSaveClick();
            QCOMPARE(answers.last().text, saletext::kBelowAverage);
            QVERIFY(s.entering());
            answers.pushButton(kit::Button::Yes);
            s.btnSaveClick();
            QVERIFY(!s.entering());
            // The second unit is the last: then nothing is left to start.
            startLine(s, 2);
            s.btnSaveClick();
            answers.clear();
            QVERIFY(s.selectStock(2));
            s.btnSaleClick();
            QVERIFY(!s.entering());
            QCOMPARE(answers.last().title, QStringLiteral("Наличност"));
            QCOMPARE(answers.last().text, saletext::kAllTaken);
            // A serial line deleted gives its serial back.
            startLine(s, 3);
            s.btnSaveClick();
            startLine(s, 3);
            QCOMPARE(s.serialList()->count(), 1);
            s.btnCancelClick();
            const int last = int(s.basket().lines().size()) - 1;
            QVERIFY(s.basketGrid()->selectByKey({last}));
            QVERIFY(s.deleteButton()->isEnabled());
            s.btnDeleteClick();
            startLine(s, 3);
            QCOMPARE(s.serialList()->count(), 2);
            s.btnCancelClick();
            // No own firm: the receipt offers to enter one.
            answers.pushButton(kit::Button::No);
            s.btnDocumentClick();
            QCOMPARE(answers.last().text, saletext::kNoOwnFirms);
            // Leaving with a basket asks; No stays.
            answers.pushButton(kit::Button::No);
            s.btnExitClick();
            QCOMPARE(answers.last().title, QStringLiteral("Изход без запис"));
            QCOMPARE(answers.last().text, saletext::kAskLeave);
            QVERIFY(!s.basket().isEmpty());
            answers.pushButton(kit::Button::Yes);
            s.btnExitClick();
        }));
        QCOMPARE(w->database()->select("Sales").size(), 0);
        QVERIFY(!store::isShopLocked(*w->database(), 1));
    }

    // The shop locked by another window, and the Stocks table held at the closing: messages,
    // nothing written.
    void locksRefuse() {
        vt::TestBases bases(vt::currentBackend());
        vt::seedSales(*bases.open(), kToday);
        auto w = openMain(bases);
        QVERIFY(w);
        kit::ScriptedResponder answers;
        QVERIFY(store::lockShop(*w->database(), 1).acquired);
        bool shown = false;
        runSales(*w, [&](TfrmSales&) { shown = true; });
        QVERIFY(!shown);
        QCOMPARE(answers.last().text, saletext::kShopLocked);
        QCOMPARE(answers.last().title, QStringLiteral("Внимание"));
        store::unlockShop(*w->database(), 1);

        auto other = bases.open();
        runSales(*w, [&](TfrmSales& s) {
            startLine(s, 2, "1", "12");
            s.btnSaveClick();
            auto held = store::TableWriteLock::tryAcquire(*other, "Stocks");
            QVERIFY(held);
            s.btnEndClick();
            QCOMPARE(answers.last().text, saletext::kStocksLocked);
            held.reset();
            answers.pushButton(kit::Button::No);
            s.btnEndClick(); // declined
            QCOMPARE(s.basket().lines().size(), 1);
            answers.pushButton(kit::Button::Yes);
            s.btnExitClick();
        });
        QCOMPARE(w->database()->select("Sales").size(), 0);
    }

    // An empty nomenclature, and a warehouse without stock: the window does not open.
    void nothingToSell() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        auto w = openMain(bases);
        QVERIFY(w);
        kit::ScriptedResponder answers;
        bool shown = false;
        QVERIFY(!runSales(*w, [&](TfrmSales&) { shown = true; }));
        QCOMPARE(answers.last().text, saletext::kNoModels);
        vt::seedSales(*db, kToday);
        db->remove("Stocks", store::Where::all());
        w.reset();
        w = openMain(bases);
        runSales(*w, [&](TfrmSales&) { shown = true; });
        QVERIFY(!shown);
        QCOMPARE(answers.last().title, QStringLiteral("Съобщение"));
        QCOMPARE(answers.last().text, saletext::kNoStock);
        QVERIFY(!store::isShopLocked(*db, 1));
    }

    // A scanned goods code starts a line; a serial scanned while the line is entered
    // chooses it; an unknown one says so.
    void scannedCodes() {
        vt::TestBases bases(vt::currentBackend());
        vt::seedSales(*bases.open(), kToday);
        auto w = openMain(bases);
        QVERIFY(w);
        kit::ScriptedResponder answers;
        runSales(*w, [&](TfrmSales& s) {
            s.show();
            kit::scan::Dispatch::instance().dispatch("333", kit::scan::Origin::Port, nullptr);
            QVERIFY(s.entering());
            QCOMPARE(s.currentLine().modelId, 3);
            kit::scan::Dispatch::instance().dispatch("SN-2", kit::scan::Origin::Port, nullptr);
            QCOMPARE(s.serialList()->currentItem()->text(), QStringLiteral("SN-2"));
            kit::scan::Dispatch::instance().dispatch("SN-7", kit::scan::Origin::Port, nullptr);
            QCOMPARE(answers.last().text, saletext::kSerialNotFound);
            QCOMPARE(answers.last().icon, kit::Icon::Error);
            s.btnCancelClick();
            s.basketGrid()->setFocus();
            kit::scan::Dispatch::instance().dispatch("999", kit::scan::Origin::Port, nullptr);
            QCOMPARE(answers.last().text, saletext::kCodeNotFound);
            QCOMPARE(answers.last().icon, kit::Icon::Error);
            QCOMPARE(s.focusWidget(), s.stockGrid()->view());
            QVERIFY(!s.entering());
            s.btnExitClick();
        });
    }

    // The stock list's find box filters as the clerk types (a brand in lower case finds its
    // capitals; an empty box shows every model). A code typed fast and ended by Enter, as a
    // USB scanner types it, starts a line of its model, not of the highlighted row; an
    // unknown one says so and starts none.
    void findBoxAndTypedCodes() {
        vt::TestBases bases(vt::currentBackend());
        {
            auto db = bases.open();
            vt::seedSales(*db, kToday);
            db->update("Model", {{"Barkod", "3330001"}}, store::Where::eq({{"IDmodel", 3}}));
        }
        auto w = openMain(bases);
        QVERIFY(w);
        kit::ScriptedResponder answers;
        runSales(*w, [&](TfrmSales& s) {
            s.show();
            kit::Grid* stock = s.stockGrid();
            kit::GridFind* find = s.stockFind();
            find->setText(QStringLiteral("вега b2"));
            find->apply();
            QCOMPARE(stock->rowsInDisplayOrder().size(), 1);
            QCOMPARE(stock->value(stock->rowsInDisplayOrder().first(), "IDmodel").toInt(), 2);
            find->setText(QStringLiteral("вега"));
            find->apply();
            QCOMPARE(stock->rowsInDisplayOrder().size(), 3);
            find->clear();
            find->apply();

            QVERIFY(s.selectStock(1));
            stock->view()->setFocus();
            QTest::qWait(kit::scan::TypedCodeReader::kMaxGapMs + 10);
            QTest::keyClicks(stock->view(), "9999999");
            QTest::keyClick(stock->view(), Qt::Key_Return);
            QCOMPARE(answers.last().text, saletext::kCodeNotFound);
            QVERIFY(!s.entering());
            QCOMPARE(find->text(), QString());

            QVERIFY(s.selectStock(1));
            QTest::qWait(kit::scan::TypedCodeReader::kMaxGapMs + 10);
            QTest::keyClicks(stock->view(), "3330001");
            QTest::keyClick(stock->view(), Qt::Key_Return);
            QVERIFY(s.entering());
            QCOMPARE(s.currentLine().modelId, 3);
            s.btnCancelClick();
            s.btnExitClick();
        });
    }

    // "Документ за превоз": the recipient is required; the receipt prints the lines and the
    // totals of the currencies used only; a confirmed print moves the counter on.
    void warehouseReceipt() {
        vt::TestBases bases(vt::currentBackend());
        {
            auto db = bases.open();
            vt::seedSales(*db, kToday);
            db->insert("MyInfo", {{"ID", 1},
                                  {"Name", "Издател ООД"},
                                  {"BULSTAT", "123456789"},
                                  {"DNUM", "1234567890"},
                                  {"MOL", "М"},
                                  {"Adres", "София, ул. Първа 1"}});
            db->insert("LClients", {{"ID", 1}, {"Name", "Петър Петров"}, {"Adres", "Пловдив"}});
        }
        core::Settings().remove(core::keys::NumberOfDocument);
        auto w = openMain(bases);
        QVERIFY(w);
        kit::ScriptedResponder answers;
        QTemporaryDir dir;
        const QString pdf = dir.filePath("razpiska.pdf");
        const QString listing = dir.filePath("opis.pdf");
        runSales(*w, [&](TfrmSales& s) {
            startLine(s, 2, "2", "12.50");
            s.btnSaveClick();
            startLine(s, 1, "1");
            s.colona()->setCurrentIndex(2);
            s.applyColona(); // 18.00 USD
            s.btnSaveClick();
            TfrmDocData d(w->context(), s.saleDate(), s.basket().lines(), QString(), &s);
            QCOMPARE(d.numberBox()->text(), QStringLiteral("1"));
            QCOMPARE(d.issuerBox()->currentText(), QStringLiteral("Издател ООД"));
            // "Настройки печат" opens the print settings over the window.
            bool settingsSeen = false;
            dialogs().once<printing::ui::TfrmNastrPrint>([&](printing::ui::TfrmNastrPrint& n) {
                settingsSeen = n.parentWidget() == &d;
                n.reject();
            });
            d.findChild<QPushButton*>(QStringLiteral("btnNastr"))->click();
            QVERIFY(settingsSeen);
            d.btnPrintClick();
            QCOMPARE(answers.last().title, QStringLiteral("Няма избран клиент"));
            QCOMPARE(answers.last().icon, kit::Icon::Error);
            // The main window's client picker, client 1 chosen in it.
            dialogs().once(QStringLiteral("EndClientPicker"), [](QDialog& p) {
                QCOMPARE(p.windowTitle(), QStringLiteral("Избор на клиент"));
                auto* names = p.findChild<QComboBox*>(QStringLiteral("cbNames"));
                names->setCurrentIndex(names->findData(1));
                p.findChild<QPushButton*>(QStringLiteral("btnYes"))->click();
            });
            d.btnClientClick();
            QCOMPARE(d.addressBox()->text(), QStringLiteral("Пловдив"));
            d.numberBox()->setText("77");
            answers.pushText(pdf);
            answers.pushButton(kit::Button::Yes);
            d.btnPrintClick();
            QCOMPARE(answers.last().text, QStringLiteral("Коректно ли се отпечата стоковата разписка?"));
            // The sales listing: the basket grid under the sale date.
            answers.pushText(listing);
            s.mnOpisClick();
            answers.pushButton(kit::Button::Yes);
            s.btnExitClick();
        });
        const QString printed = vt::pdfText(listing);
        QVERIFY2(printed.contains(QStringLiteral("Продажба o") + QStringLiteral("т дата 10.12.2026")),
                 qPrintable(printed));
        QVERIFY(printed.contains(QStringLiteral("Сума: 25.00")));
        const QString text = vt::pdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("Складова разписка № 77")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("10.12.2026")));
        QVERIFY(text.contains(QStringLiteral("Издател ООД")));
        QVERIFY(text.contains(QStringLiteral("Петър Петров")));
        QVERIFY(text.contains(QStringLiteral("25.00")));
        QVERIFY(text.contains(QStringLiteral("BGN")));
        QVERIFY(text.contains(QStringLiteral("USD")));
        QVERIFY(!text.contains(QStringLiteral("EUR")));
        QVERIFY(text.contains(QStringLiteral("Издал: Администратор")));
        core::Settings settings;
        QCOMPARE(settings.integer(core::keys::NumberOfDocument), 1); // moved on by one, not to 77
    }
};

VELORA_TEST_MAIN(TestSalesWindow)
#include "tst_saleswindow.moc"
