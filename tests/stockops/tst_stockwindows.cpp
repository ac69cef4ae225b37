#include "core/clock.h"
#include "kit/messages.h"
#include "stockops/prices.h"
#include "stockops/supplierreturn.h"
#include "stockops/ui/stockwindows.h"
#include "store/locks.h"
#include "support/testenv.h"
#include "stockfixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace stockops;
using namespace sf;

class TestStockWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { vt::addBackendRows(); }
    void init() { core::Clock::setFixed(kNow); }
    void cleanup() {
        core::Clock::reset();
        TfrmChangePrice::setDriver({});
        TfrmBackToDeliver::setDriver({});
    }

    // "Промяна цени": the dialog shows the row under the shop's lock row, refuses a retail
    // price of 0 with its message and keeps what was typed, then saves; the lock goes with it.
    void changePriceDialog() {
        vt::TestBases bases(vt::currentBackend());
        auto db = openChain(bases);
        kit::AppContext ctx;
        ctx.db = db.get();
        kit::ScriptedResponder answers;
        bool lockedMeanwhile = false;
        TfrmChangePrice::setDriver([&](TfrmChangePrice& w) {
            lockedMeanwhile = store::isShopLocked(*db, 1);
            QCOMPARE(w.heading()->text(), QStringLiteral("Промяна в магазин Централен склад"));
            QCOMPARE(w.price3Box()->text(), QStringLiteral("10.00"));
            QCOMPARE(w.currencyBox()->currentText(), QStringLiteral("BGN"));
            w.price3Box()->setText("0");
            w.btnSaveClick();
            QCOMPARE(answers.last().title, QStringLiteral("Грешка"));
            QCOMPARE(answers.last().text, QStringLiteral("Не можете да въвеждате нулева или отрицателна цена!"));
            QCOMPARE(answers.last().icon, kit::Icon::Error);
            QCOMPARE(w.result(), int(QDialog::Rejected));
            QCOMPARE(w.price1Box()->text(), QStringLiteral("8.00"));
            w.price3Box()->setText("6.25");
            w.currencyBox()->setCurrentIndex(w.currencyBox()->findText("USD"));
            w.btnSaveClick();
        });
        QVERIFY(TfrmChangePrice::open(ctx, 1, 1, nullptr));
        QVERIFY(lockedMeanwhile);
        QVERIFY(!store::isShopLocked(*db, 1));
        QCOMPARE(stock(*db, 1, 1).value("Price3").toDouble(), 6.25);
        QCOMPARE(shopValue(*db, 1, 1), 600.0);
        QCOMPARE(shopValue(*db, 1, 2), 47.5);
        verifyLedgers(*db);
    }

    // The command's refusals: a remote shop, a shop another workstation holds.
    void changePriceRefusals() {
        vt::TestBases bases(vt::currentBackend());
        auto db = openChain(bases);
        kit::AppContext ctx;
        ctx.db = db.get();
        kit::ScriptedResponder answers;
        int opened = 0;
        TfrmChangePrice::setDriver([&](TfrmChangePrice&) { ++opened; });
        db->update("Shops", {{"Away", true}}, store::Where::eq({{"ID", 2}}));
        QVERIFY(!TfrmChangePrice::open(ctx, 2, 1, nullptr));
        QCOMPARE(answers.last().title, QStringLiteral("Внимание"));
        QVERIFY(answers.last().text.startsWith("Не можете да променяте цените в отдалечен магазин\r\rЗа да"));
        QVERIFY(answers.last().text.contains("\r\"Операции / Ревизия на цени и наличности\". След приключване\r"));
        QVERIFY(answers.last().text.endsWith("към\rотдалечения магазин"));
        auto other = bases.open();
        store::ShopLockGuard elsewhere(*other, 1);
        QVERIFY(!TfrmChangePrice::open(ctx, 1, 1, nullptr));
        QCOMPARE(answers.last().text, QStringLiteral("В момента друг потребител работи с базата данни за избрания "
                                                     "магазин\rМоля, изчакайте и опитайте отново след няколко минути"));
        QCOMPARE(opened, 0);
    }

    // "Връщане": the suppliers who delivered the model with the last price, a supplier
    // without a delivery disables the button, the confirmation's No keeps everything, Yes
    // returns the chosen serial.
    void backToDeliverDialog() {
        vt::TestBases bases(vt::currentBackend());
        auto db = openChain(bases);
        kit::AppContext ctx;
        ctx.db = db.get();
        kit::ScriptedResponder answers;
        TfrmBackToDeliver::setDriver([&](TfrmBackToDeliver& w) {
            QCOMPARE(w.suppliers()->count(), 1);
            QCOMPARE(w.suppliers()->currentText(), QStringLiteral("Доставчик Б"));
            QCOMPARE(w.priceLabel()->text(), QStringLiteral("150.00 USD"));
            QVERIFY(w.serials()->isEnabled());
            QCOMPARE(w.serials()->currentText(), QStringLiteral("S1"));
            w.serials()->setCurrentIndex(1);
            answers.pushButton(kit::Button::No);
            w.btnBackClick();
            QCOMPARE(answers.last().title, QStringLiteral("Връщане"));
            QVERIFY(answers.last().text.endsWith("към доставчик Доставчик Б\r\rЖелаете ли да продължите?"));
            QCOMPARE(db->select("Payments").size(), 0);
            w.btnBackClick(); // Yes
        });
        QVERIFY(TfrmBackToDeliver::open(ctx, 1, 3, nullptr));
        QCOMPARE(db->select("Serials").size(), 1);
        QCOMPARE(db->select("Serials").first().value("SerNo").toString(), QStringLiteral("S1"));
        QCOMPARE(db->select("Payments").first().value("Natr").toDouble(), -150.0);
        verifyLedgers(*db);

        // A supplier who never delivered the model: no price, no return.
        db->insert("Dostavka", {{"DostID", 3}, {"IDmodel", 1}, {"Price", 1.0}, {"ValuteID", 1}, {"count", 1},
                                {"Data", QDate(2026, 1, 1)}, {"ShopID", 1}});
        TfrmBackToDeliver w(ctx, 1, 1);
        QCOMPARE(w.suppliers()->count(), 2);
        QVERIFY(!w.serials()->isEnabled());
        QCOMPARE(w.priceLabel()->text(), QStringLiteral("12.00 BGN"));
        db->remove("Dostavka", store::Where{"{DostID} = 3", {}});
        w.suppliers()->setCurrentIndex(1);
        QCOMPARE(w.priceLabel()->text(), QStringLiteral("Няма доставка на този артикул от избрания доставчик!"));
        QVERIFY(!w.backButton()->isEnabled());
    }

    // The command's refusals, in its order.
    void backToDeliverRefusals() {
        vt::TestBases bases(vt::currentBackend());
        auto db = openChain(bases);
        kit::AppContext ctx;
        ctx.db = db.get();
        kit::ScriptedResponder answers;
        TfrmBackToDeliver::setDriver([&](TfrmBackToDeliver&) { QFAIL("the dialog must not open"); });
        QVERIFY(!TfrmBackToDeliver::open(ctx, 1, 2, nullptr));
        QCOMPARE(answers.last().text, QStringLiteral("Няма данни за доставчици на тази стока!"));
        db->update("Shops", {{"Away", true}}, store::Where::eq({{"ID", 2}}));
        QVERIFY(!TfrmBackToDeliver::open(ctx, 2, 1, nullptr));
        QCOMPARE(answers.last().text, QStringLiteral("Не може да върнете стока от отдалечен магазин!"));
        db->remove("Delivers", store::Where::all());
        QVERIFY(!TfrmBackToDeliver::open(ctx, 1, 1, nullptr));
        QCOMPARE(answers.last().text, QStringLiteral("Няма въведени доставчици!"));
        QCOMPARE(answers.last().title, QStringLiteral("Съобщение"));
    }
};

VELORA_TEST_MAIN(TestStockWindows)
#include "tst_stockwindows.moc"
