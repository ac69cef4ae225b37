/*
 * Drives the stock windows (price change, return to supplier, price revision and scrapping)
 * through their static open commands, with scripted answers in place of a user. A handler
 * registered on dialogs() for a window type is given that window once it opens; the test works its
 * buttons inside the handler, and open returns after the window closes. kit::ScriptedResponder
 * queues button answers and records each message box shown, while ShownTexts records the progress
 * and wait texts. After open returns, the tests check the shop lock row, the stored prices, counts
 * and values, and the ledgers.
 */
#include "core/clock.h"
#include "kit/grid/grid.h"
#include "kit/izbdatewindow.h"
#include "kit/messages.h"
#include "kit/progress.h"
#include "kit/scanner/goodscodewindow.h"
#include "kit/scanner/scandispatch.h"
#include "kit/scanner/scannerport.h"
#include "kit/scripteddialogs.h"
#include "stockfixture.h"
#include "stockops/prices.h"
#include "stockops/supplierreturn.h"
#include "stockops/ui/brakwindow.h"
#include "stockops/ui/revisionwindow.h"
#include "stockops/ui/stockwindows.h"
#include "store/locks.h"
#include "support/pty.h"
#include "support/testenv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>

using namespace stockops;
using namespace sf;

// Works the windows the tests open; cleanup() clears each test's steps.
static kit::ScriptedDialogs& dialogs() {
    // One script for the whole process; cleanup must clear it, or a later test's window would meet
    // an earlier test's handler.
    static kit::ScriptedDialogs script;
    return script;
}

// The date window of the scrapping command answers with today.
void answerDateWithToday() {
    // Setting kNow's date makes the scrapping rows' dates comparable to kNow.date() in the tests.
    dialogs().on<kit::TIzbDate>([](kit::TIzbDate& d) {
        d.setDate(kNow.date());
        d.btnYesClick();
    });
}

// Records what the progress window and the wait message say each time they show.
class ShownTexts : public QObject {
public:
    // It must be constructed before the window opens, or the loading texts shown on the way in are
    // missed.
    ShownTexts() {
        kit::TfrmBar::instance().installEventFilter(this);
        kit::TfmMess::instance().installEventFilter(this);
    }
    // Texts in the order the windows showed them, one entry per Show event.
    QStringList bars, messages;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // Only two objects are filtered, so anything that is not the progress bar is the wait
        // message window.
        if (e->type() == QEvent::Show) {
            if (watched == &kit::TfrmBar::instance())
                bars << kit::TfrmBar::instance().label();
            else
                messages << kit::TfmMess::instance().text();
        }
        // Returning false lets the Show event reach the window as usual.
        return false;
    }
};

// The text of the first group footer under a column.
QString groupFooterText(const kit::Grid* g, const QString& field) {
    // GridRows::All includes lines a collapsed group hides, so the footer is found either way;
    // with no footer the result is an empty string.
    for (const kit::GridLine& l : g->lines(kit::GridRows::All))
        if (l.kind == kit::GridLine::GroupFooter) return g->lineText(l, g->columnIndex(field));
    return {};
}

// Each slot runs once per backend row; the windows work on the connection set in kit::AppContext.
class TestStockWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { vt::addBackendRows(); }
    void init() { core::Clock::setFixed(kNow); }
    void cleanup() {
        core::Clock::reset();
        // Clearing the handlers keeps one test's scripted answers from reaching the next test's
        // windows.
        dialogs().clear();
    }

    // The grid is keyed by the index into rows(), so a model is selected through its row's
    // position; false if the model has no row or the selection fails.
    static bool selectModel(TfrmRevision& w, int modelId) {
        for (int i = 0; i < w.rows().size(); ++i)
            if (w.rows().at(i).modelId == modelId) return w.grid()->selectByKey({i});
        return false;
    }

    // "Промяна цени": the dialog shows the row under the shop's lock row, refuses a retail
    // price of 0 with its message and keeps what was typed, then saves; the lock goes with it.
    void changePriceDialog() {
        vt::TestBases bases(vt::currentBackend());
        auto db = openChain(bases);
        kit::AppContext ctx;
        ctx.db = db.get();
        kit::ScriptedResponder answers;
        // Read inside the handler, to prove the shop's lock row is held while the dialog is open.
        bool lockedMeanwhile = false;
        dialogs().on<TfrmChangePrice>([&](TfrmChangePrice& w) {
            lockedMeanwhile = store::isShopLocked(*db, 1);
            QCOMPARE(w.heading()->text(), QStringLiteral("Промяна в магазин Централен склад"));
            QCOMPARE(w.price3Box()->text(), QStringLiteral("10.00"));
            QCOMPARE(w.currencyBox()->currentText(), QStringLiteral("BGN"));
            // A retail price of 0 must be refused with an error box, leaving the dialog open
            // (result still Rejected) and the other boxes as typed.
            w.price3Box()->setText("0");
            w.btnSaveClick();
            QCOMPARE(answers.last().title, QStringLiteral("Грешка"));
            QCOMPARE(answers.last().text,
                     QStringLiteral("Не можете да въвеждате нулева или отрицателна цена!"));
            QCOMPARE(answers.last().icon, kit::Icon::Error);
            QCOMPARE(w.result(), int(QDialog::Rejected));
            QCOMPARE(w.price1Box()->text(), QStringLiteral("8.00"));
            // Retail 6.25 in USD gives the same values as the posting test: 600 in leva and 47.5
            // in dollars.
            w.price3Box()->setText("6.25");
            w.currencyBox()->setCurrentIndex(w.currencyBox()->findText("USD"));
            w.btnSaveClick();
        });
        QVERIFY(TfrmChangePrice::open(ctx, 1, 1, nullptr));
        QVERIFY(lockedMeanwhile);
        // The lock row goes when the dialog closes after saving.
        QVERIFY(!store::isShopLocked(*db, 1));
        QCOMPARE(stock(*db, 1, 1).value("Price3").toDouble(), 6.25);
        QCOMPARE(shopValue(*db, 1, 1), 600.0);
        QCOMPARE(shopValue(*db, 1, 2), 47.5);
        verifyLedgers(*db);
    }

    // Only the retail price edited: the other prices keep the decimals they are stored with,
    // and a typed price keeps its own (up to four).
    void changePriceKeepsUneditedPrices() {
        vt::TestBases bases(vt::currentBackend());
        auto db = openChain(bases);
        kit::AppContext ctx;
        ctx.db = db.get();
        dialogs().on<TfrmChangePrice>([&](TfrmChangePrice& w) {
            // Price 1 is stored as 5.375 but shown rounded to 5.38.
            QCOMPARE(w.price1Box()->text(), QStringLiteral("5.38"));
            w.price3Box()->clear();
            // Typed key by key, so the box's own input handling takes the four-decimal value.
            QTest::keyClicks(w.price3Box(), "8.125");
            w.btnSaveClick();
        });
        QVERIFY(TfrmChangePrice::open(ctx, 1, 2, nullptr));
        // Unedited prices keep their stored 5.375 and 6.125 and are not rewritten from the rounded
        // text.
        QCOMPARE(stock(*db, 1, 2).value("Price1").toDouble(), 5.375);
        QCOMPARE(stock(*db, 1, 2).value("Price2").toDouble(), 6.125);
        QCOMPARE(stock(*db, 1, 2).value("Price3").toDouble(), 8.125);
        // The row's old value 3 × 7.5 = 22.5 is replaced by 3 × 8.125 = 24.375, held as 24.38.
        QCOMPARE(shopValue(*db, 1, 2), 24.38); // 3 × 8.125, the stock value kept in cents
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
        // Counts openings; both refusals below must come before the dialog opens.
        dialogs().on<TfrmChangePrice>([&](TfrmChangePrice&) { ++opened; });
        // Shop 2 marked as away makes the command refuse it.
        db->update("Shops", {{"Away", true}}, store::Where::eq({{"ID", 2}}));
        QVERIFY(!TfrmChangePrice::open(ctx, 2, 1, nullptr));
        QCOMPARE(answers.last().title, QStringLiteral("Внимание"));
        // The message is split by carriage returns, so only its start, a middle line and its end
        // are checked.
        QVERIFY(answers.last().text.startsWith("Не можете да променяте цените в отдалечен магазин\r\rЗа да"));
        QVERIFY(answers.last().text.contains(
            "\r\"Операции / Ревизия на цени и наличности\". След приключване\r"));
        QVERIFY(answers.last().text.endsWith("към\rотдалечения магазин"));
        auto other = bases.open();
        // Shop 1's lock row held by another connection refuses the command with the busy message.
        store::ShopLockGuard elsewhere(*other, 1);
        QVERIFY(!TfrmChangePrice::open(ctx, 1, 1, nullptr));
        QCOMPARE(answers.last().text,
                 QStringLiteral("В момента друг потребител работи с базата данни за избрания "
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
        dialogs().on<TfrmBackToDeliver>([&](TfrmBackToDeliver& w) {
            // For model 3 only supplier Б delivered, at 150 USD.
            QCOMPARE(w.suppliers()->count(), 1);
            QCOMPARE(w.suppliers()->currentText(), QStringLiteral("Доставчик Б"));
            QCOMPARE(w.priceLabel()->text(), QStringLiteral("150.00 USD"));
            QVERIFY(w.serials()->isEnabled());
            QCOMPARE(w.serials()->currentText(), QStringLiteral("S1"));
            // Index 1 chooses S2.
            w.serials()->setCurrentIndex(1);
            // The queued No answers the confirmation, so nothing is written and the dialog stays.
            answers.pushButton(kit::Button::No);
            w.btnBackClick();
            QCOMPARE(answers.last().title, QStringLiteral("Връщане"));
            QVERIFY(answers.last().text.endsWith("към доставчик Доставчик Б\r\rЖелаете ли да продължите?"));
            QCOMPARE(db->select("Payments").size(), 0);
            // With no button queued, the second confirmation goes on with the return, as the
            // Payments row after open shows.
            w.btnBackClick(); // Yes
        });
        QVERIFY(TfrmBackToDeliver::open(ctx, 1, 3, nullptr));
        QCOMPARE(db->select("Serials").size(), 1);
        QCOMPARE(db->select("Serials").first().value("SerNo").toString(), QStringLiteral("S1"));
        // The return leaves −150 as the supplier's balance, since there were no earlier payments.
        QCOMPARE(db->select("Payments").first().value("Natr").toDouble(), -150.0);
        verifyLedgers(*db);

        // A supplier who never delivered the model: no price, no return.
        db->insert("Dostavka", {{"DostID", 3},
                                {"IDmodel", 1},
                                {"Price", 1.0},
                                {"ValuteID", 1},
                                {"count", 1},
                                {"Data", QDate(2026, 1, 1)},
                                {"ShopID", 1}});
        // Built directly rather than through open, so no handler runs and no lock is taken.
        TfrmBackToDeliver w(ctx, 1, 1);
        QCOMPARE(w.suppliers()->count(), 2);
        // Model 1 has no serials, so the serial list is disabled.
        QVERIFY(!w.serials()->isEnabled());
        QCOMPARE(w.priceLabel()->text(), QStringLiteral("12.00 BGN"));
        // Removing the delivery after the list was built leaves supplier 3 listed, but the price
        // is looked up again when the supplier is selected.
        db->remove("Dostavka", store::Where{"{DostID} = 3", {}});
        w.suppliers()->setCurrentIndex(1);
        QCOMPARE(w.priceLabel()->text(),
                 QStringLiteral("Няма доставка на този артикул от избрания доставчик!"));
        // Without a delivery price the return button stays disabled.
        QVERIFY(!w.backButton()->isEnabled());
    }

    // The command's refusals, in its order.
    void backToDeliverRefusals() {
        vt::TestBases bases(vt::currentBackend());
        auto db = openChain(bases);
        kit::AppContext ctx;
        ctx.db = db.get();
        kit::ScriptedResponder answers;
        // Every case below must be refused before the dialog opens.
        dialogs().on<TfrmBackToDeliver>([&](TfrmBackToDeliver&) { QFAIL("the dialog must not open"); });
        // Model 2 has no delivery from any supplier.
        QVERIFY(!TfrmBackToDeliver::open(ctx, 1, 2, nullptr));
        QCOMPARE(answers.last().text, QStringLiteral("Няма данни за доставчици на тази стока!"));
        db->update("Shops", {{"Away", true}}, store::Where::eq({{"ID", 2}}));
        QVERIFY(!TfrmBackToDeliver::open(ctx, 2, 1, nullptr));
        QCOMPARE(answers.last().text, QStringLiteral("Не може да върнете стока от отдалечен магазин!"));
        db->remove("Delivers", store::Where::all());
        // With no suppliers at all this check comes first, even for model 1, which has deliveries.
        QVERIFY(!TfrmBackToDeliver::open(ctx, 1, 1, nullptr));
        QCOMPARE(answers.last().text, QStringLiteral("Няма въведени доставчици!"));
        QCOMPARE(answers.last().title, QStringLiteral("Съобщение"));
    }

    // The revision under the warehouse's lock row: a row converted to leva and back, a
    // negative retail price refused, the save under the stock lock with its two questions;
    // the stock value stays.
    void revisionWindow() {
        vt::TestBases bases(vt::currentBackend());
        auto db = openChain(bases);
        kit::AppContext ctx;
        ctx.db = db.get();
        kit::ScriptedResponder answers;
        // Installed before open so the loading bar's text is recorded.
        ShownTexts shown;
        bool ran = false;
        dialogs().on<TfrmRevision>([&](TfrmRevision& w) {
            ran = true;
            // By the time the handler runs, the loading bar has shown once and is hidden again.
            QCOMPARE(shown.bars, QStringList{"Зареждане на данни, моля изчакайте ..."});
            QVERIFY(!kit::TfrmBar::instance().isVisible());
            // Both action texts are compared character for character.
            QCOMPARE(w.grid()->action(kit::GridAction::ExpandSelection)->text(),
                     QStringLiteral("Разгъване сeлекция"));
            QCOMPARE(w.grid()->action(kit::GridAction::CollapseSelection)->text(),
                     QStringLiteral("Свиване селекция"));
            int finished = 0;
            connect(&w, &QDialog::finished, &w, [&] { ++finished; });
            QVERIFY(store::isShopLocked(*db, 1));
            QCOMPARE(w.windowTitle(), QStringLiteral("Промяна на цени в магазин Централен склад"));
            // One grid row per stock row of the warehouse.
            QCOMPARE(w.grid()->rowCount(), 3);
            QVERIFY(!w.grid()->isColumnVisible("Info"));
            w.infoColumn()->setChecked(true);
            QVERIFY(w.grid()->isColumnVisible("Info"));
            // Band captions are read while the window is shown, and it is hidden again before the
            // next part.
            w.show();
            QStringList bands;
            for (const auto& [caption, rect] : w.grid()->bandRuns())
                bands << caption;
            QCOMPARE(bands, QStringList({"Текущи цени и наличности", "Промени"}));
            w.hide();

            // A scanned goods code selects its line; an unknown one gives the message.
            w.show();
            kit::GoodsCodeWindow codes;
            auto& dispatch = kit::scan::Dispatch::instance();
            // With the revision window shown, a port scan is routed to the price revision and
            // selects the scanned model's line.
            QCOMPARE(dispatch.dispatch("3800000000017", kit::scan::Origin::Port, &codes),
                     std::optional(kit::scan::Context::PriceRevision));
            QCOMPARE(w.selection()->text(), QStringLiteral("Избор на стока - Телевизори Орион T-100"));
            // An unknown code leaves the selection and only shows the message.
            dispatch.dispatch("3800000000099", kit::scan::Origin::Port, &codes);
            QCOMPARE(answers.last().text, QStringLiteral("Този код не е намерен"));
            w.hide();

            QVERIFY(selectModel(w, 2));
            QCOMPARE(w.selection()->text(), QStringLiteral("Избор на стока - Телевизори Вега A-1"));
            // While the change dialog is open, the grid is disabled.
            w.btnChangeClick();
            TfrmChange* c = w.changeDialog();
            QVERIFY(c);
            QVERIFY(!w.grid()->isEnabled());
            QCOMPARE(c->priceBox(1)->text(), QStringLiteral("5.38"));
            // Switching to BGN converts through today's rates: 5.38 × 2 = 10.76 and 7.5 × 2 =
            // 15.00.
            c->currencyBox()->setCurrentIndex(c->currencyBox()->findText("BGN"));
            QCOMPARE(c->priceBox(1)->text(), QStringLiteral("10.76"));
            QCOMPARE(c->priceBox(3)->text(), QStringLiteral("15.00"));
            c->priceBox(3)->setText("-1");
            // A negative retail price is refused and the change dialog stays open.
            c->btnSaveClick();
            QCOMPARE(answers.last().text,
                     QStringLiteral("Не можете да въвеждате нулева или отрицателна цена!"));
            QVERIFY(w.changeDialog());
            c->priceBox(3)->setText("16");
            // A valid save closes the change dialog, re-enables the grid and shows the new values
            // in the row.
            c->btnSaveClick();
            QVERIFY(!w.changeDialog());
            QVERIFY(w.grid()->isEnabled());
            QCOMPARE(w.grid()->currentValue("p3").toDouble(), 16.0);
            QCOMPARE(w.grid()->currentValue("npVal").toString(), QStringLiteral("BGN"));

            // The Stocks lock held elsewhere: the message, the window and its changes stay.
            auto other = bases.open();
            {
                // The Stocks write lock held on another connection must refuse the save with the
                // window and its changes kept.
                auto lock = store::TableWriteLock::tryAcquire(*other, "Stocks");
                QVERIFY(lock);
                w.btnSaveClick();
                QCOMPARE(answers.last().text,
                         QStringLiteral("В момента друг потребител работи с базата данни за "
                                        "наличностите\rМоля, изчакайте и опитайте отново след "
                                        "няколко минути"));
                QCOMPARE(finished, 0);
                // The refused save wrote nothing, so the stored retail price is still 7.5.
                QCOMPARE(stock(*db, 1, 2).value("Price3").toDouble(), 7.5);
            }
            // Answering No to the exit question keeps the window open.
            answers.pushButton(kit::Button::No); // leave without saving? No
            w.btnExitClick();
            QCOMPARE(answers.last().title, QStringLiteral("Изход"));
            QCOMPARE(finished, 0);
            // The two answers are consumed in order: the save question, then the print question.
            answers.pushButton(kit::Button::Yes); // save
            answers.pushButton(kit::Button::No);  // print
            w.btnSaveClick();
            // The save question is the second-last box shown, just before the print question.
            QCOMPARE(
                answers.seen().at(answers.seen().size() - 2).text,
                QStringLiteral(
                    "Желаете ли да приключите с промените и новите цени и наличности да бъдат записани?"));
            QCOMPARE(answers.last().title, QStringLiteral("Печат"));
            QCOMPARE(w.result(), int(QDialog::Accepted));
            QCOMPARE(finished, 1);
        });
        TfrmRevision::open(ctx, false, nullptr);
        QVERIFY(ran);
        // The save shows its own progress text after the loading one.
        QCOMPARE(shown.bars, (QStringList{"Зареждане на данни, моля изчакайте ...",
                                          "Запис на промените, моля изчакайте ..."}));
        QVERIFY(!kit::TfrmBar::instance().isVisible());
        QVERIFY(!store::isShopLocked(*db, 1));
        QCOMPARE(stock(*db, 1, 2).value("Price3").toDouble(), 16.0);
        // The converted leva prices are written with the new currency id.
        QCOMPARE(stock(*db, 1, 2).value("Price1").toDouble(), 10.76);
        QCOMPARE(stock(*db, 1, 2).value("CurrencyID").toInt(), 1);
        // Untouched rows are not changed by the save.
        QCOMPARE(stock(*db, 1, 1).value("Price3").toDouble(), 10.0);
        QCOMPARE(model(*db, 2).value("LastPrice").toDouble(), 16.0);
        QCOMPARE(shopValue(*db, 1, 2), 22.5); // as written: the revision moves no stock value
        verifyLedgers(*db);
    }

    // A retail price left at 0 in the row dialog comes back as it is stored, not as shown.
    void revisionRetailFallsBackAsStored() {
        vt::TestBases bases(vt::currentBackend());
        auto db = openChain(bases);
        // A retail price with more decimals than the box shows.
        db->update("Stocks", {{"Price3", 10.125}}, store::Where::eq({{"IDshop", 1}, {"IDmodel", 1}}));
        kit::AppContext ctx;
        ctx.db = db.get();
        kit::ScriptedResponder answers;
        bool ran = false;
        dialogs().on<TfrmRevision>([&](TfrmRevision& w) {
            ran = true;
            QVERIFY(selectModel(w, 1));
            w.btnChangeClick();
            TfrmChange* c = w.changeDialog();
            QVERIFY(c);
            c->priceBox(3)->setText("0");
            // Emitting editingFinished makes the box take back the current retail price in place
            // of the 0.
            Q_EMIT c->priceBox(3)->editingFinished();
            QVERIFY(c->priceBox(3)->text() != QStringLiteral("0"));
            c->btnSaveClick();
            // The Index column maps the grid row to rows(), and the saved value is the stored
            // 10.125, not the 10.13 the box shows.
            QCOMPARE(w.rows().at(w.grid()->currentValue("Index").toInt()).next->price3, 10.125);
            // Yes to leaving without saving, so nothing is written.
            answers.pushButton(kit::Button::Yes); // leave without saving
            w.btnExitClick();
        });
        TfrmRevision::open(ctx, false, nullptr);
        QVERIFY(ran);
    }

    // A warehouse row delivered with only its first price (a retail price of 0): its other
    // prices are revised and saved with the rest, its retail price stays 0 as it was, no
    // error is shown and the shop's lock row goes with the window.
    void revisionKeepsAnUnchangedZeroRetailPrice() {
        vt::TestBases bases(vt::currentBackend());
        auto db = openChain(bases);
        // A warehouse row with a price 1 but a retail price of 0.
        db->update("Stocks", {{"Price1", 120.0}, {"Price3", 0.0}},
                   store::Where::eq({{"IDshop", 1}, {"IDmodel", 3}}));
        kit::AppContext ctx;
        ctx.db = db.get();
        kit::ScriptedResponder answers;
        bool ran = false;
        dialogs().on<TfrmRevision>([&](TfrmRevision& w) {
            ran = true;
            QVERIFY(selectModel(w, 3));
            w.btnChangeClick();
            // The zero retail price is shown as it is.
            QCOMPARE(w.changeDialog()->priceBox(3)->text(), QStringLiteral("0.00"));
            w.changeDialog()->priceBox(1)->setText("150");
            w.changeDialog()->btnSaveClick();
            QVERIFY(selectModel(w, 1));
            w.btnChangeClick();
            w.changeDialog()->priceBox(3)->setText("12");
            w.changeDialog()->btnSaveClick();
            // Save question Yes, print question No.
            answers.pushButton(kit::Button::Yes); // save
            answers.pushButton(kit::Button::No);  // print
            w.btnSaveClick();
            QCOMPARE(w.result(), int(QDialog::Accepted));
        });
        TfrmRevision::open(ctx, false, nullptr);
        QVERIFY(ran);
        // No error or warning box may have been shown during the whole run.
        for (const kit::DialogRecord& d : answers.seen())
            QVERIFY2(d.icon != kit::Icon::Error && d.icon != kit::Icon::Warning, qPrintable(d.text));
        QVERIFY(!store::isShopLocked(*db, 1));
        QCOMPARE(stock(*db, 1, 3).value("Price1").toDouble(), 150.0);
        // The row's retail price of 0 is saved unchanged alongside its new price 1.
        QCOMPARE(stock(*db, 1, 3).value("Price3").toDouble(), 0.0);
        QCOMPARE(stock(*db, 1, 1).value("Price3").toDouble(), 12.0);
        verifyLedgers(*db);
    }

    // A changed row whose stored prices no posting may write (a negative price 2) refuses the
    // save with a warning naming the model: nothing is written, the window stays open with
    // its changes, and leaving it releases the shop's lock row.
    void revisionRefusesABrokenRowAndGoesOn() {
        vt::TestBases bases(vt::currentBackend());
        auto db = openChain(bases);
        // A stored price 2 of −5 that the row dialog never edits.
        db->update("Stocks", {{"Price2", -5.0}}, store::Where::eq({{"IDshop", 1}, {"IDmodel", 2}}));
        kit::AppContext ctx;
        ctx.db = db.get();
        kit::ScriptedResponder answers;
        bool ran = false;
        dialogs().on<TfrmRevision>([&](TfrmRevision& w) {
            ran = true;
            int finished = 0;
            connect(&w, &QDialog::finished, &w, [&] { ++finished; });
            // Both rows are changed, so the save must handle the broken one among valid ones.
            for (const int m : {1, 2}) {
                QVERIFY(selectModel(w, m));
                w.btnChangeClick();
                w.changeDialog()->priceBox(3)->setText("20");
                w.changeDialog()->btnSaveClick();
            }
            const QStringList before = vt::snapshot(*db);
            answers.pushButton(kit::Button::Yes); // save
            w.btnSaveClick();
            // The warning names only model 2's row, after a carriage return.
            QCOMPARE(answers.last().icon, kit::Icon::Warning);
            QCOMPARE(answers.last().text,
                     QStringLiteral("Цената трябва да е число от 0 до 999 999 999.99!\rТелевизори Вега A-1"));
            QCOMPARE(finished, 0);
            // The grid shows all three rows again after the refused save.
            QCOMPARE(w.grid()->rowCount(), 3); // all rows shown again, the changes kept
            QVERIFY(selectModel(w, 1));
            QCOMPARE(w.grid()->currentValue("p3").toDouble(), 20.0);
            // Nothing was written, model 1's change included.
            QCOMPARE(vt::snapshot(*db), before);
            auto other = bases.open();
            // Acquiring the Stocks lock from another connection shows the refused save released
            // it.
            QVERIFY(store::TableWriteLock::tryAcquire(*other, "Stocks")); // the save's lock went
            answers.pushButton(kit::Button::Yes);                         // leave without saving
            // Leaving after Yes closes the window once, and open then releases the shop's lock
            // row.
            w.btnExitClick();
            QCOMPARE(finished, 1);
        });
        TfrmRevision::open(ctx, false, nullptr);
        QVERIFY(ran);
        QVERIFY(!store::isShopLocked(*db, 1));
        // Model 1's retail price stays 10 because the save was refused.
        QCOMPARE(stock(*db, 1, 1).value("Price3").toDouble(), 10.0);
        verifyLedgers(*db);
    }

    // Without today's rates a currency change is refused and the prices stay; a retail
    // price left at 0 falls back to the current one.
    void revisionRowWithoutRates() {
        kit::ScriptedResponder answers;
        RevisionRow row;
        row.modelId = 2;
        row.current = {5.375, 6.125, 7.5, 2};
        // Built with no rates, as on a day without a rates row.
        TfrmChange c(row, std::nullopt);
        c.setCurrencies({{1, "BGN"}, {2, "USD"}});
        // Choosing BGN needs a rate; the refusal puts the box back to USD and leaves the prices as
        // they were.
        c.currencyBox()->setCurrentIndex(0);
        QCOMPARE(answers.last().title, QStringLiteral("Грешка"));
        QCOMPARE(c.currencyBox()->currentText(), QStringLiteral("USD"));
        QCOMPARE(c.priceBox(1)->text(), QStringLiteral("5.38"));
        Prices saved;
        // The saved signal carries the prices the dialog accepts.
        connect(&c, &TfrmChange::saved, this, [&](const Prices& p) { saved = p; });
        c.priceBox(3)->setText("0");
        c.btnSaveClick();
        // The retail 0 falls back to 7.5 and the others keep their rounded start values.
        QCOMPARE(saved, (Prices{5.38, 6.12, 7.5, 2}));
    }

    // The command's refusals before the window opens.
    void revisionRefusals() {
        vt::TestBases bases(vt::currentBackend());
        auto db = openChain(bases);
        kit::AppContext ctx;
        ctx.db = db.get();
        kit::ScriptedResponder answers;
        // Each refusal below must come before the window opens.
        dialogs().on<TfrmRevision>([&](TfrmRevision&) { QFAIL("the window must not open"); });
        // Opened with true, the command refuses with the no-goods message.
        TfrmRevision::open(ctx, true, nullptr);
        QCOMPARE(answers.last().text, QStringLiteral("Няма въведени стоки в номенклатурата!"));
        auto other = bases.open();
        {
            store::ShopLockGuard elsewhere(*other, 1);
            TfrmRevision::open(ctx, false, nullptr);
            // Only the start of the busy message is compared.
            QCOMPARE(answers.last().text.left(30), QStringLiteral("В момента друг потребител рабо"));
        }
        // Serials are cleared before shop 1's stock rows are removed.
        db->remove("Serials", store::Where::all());
        db->remove("Stocks", store::Where::eq({{"IDshop", 1}}));
        TfrmRevision::open(ctx, false, nullptr);
        QCOMPARE(answers.last().text,
                 QStringLiteral("Няма наличности в магазина, в който желаете да правите ревизия"));
        QCOMPARE(answers.last().title, QStringLiteral("Съобщение"));
    }

    // Scrapping through the window: the date, the warehouse's lock row, lines by count with
    // the remaining-count checks, a serial line, a deleted line giving its serial back,
    // scanned codes, the Stocks lock held elsewhere, and the posting.
    void brakWindow() {
        vt::TestBases bases(vt::currentBackend());
        auto db = openChain(bases);
        kit::AppContext ctx;
        ctx.db = db.get();
        // The user id is written into each scrapping Sales row.
        ctx.session.userId = 7;
        kit::ScriptedResponder answers;
        answerDateWithToday();
        ShownTexts shown;
        bool ran = false;
        dialogs().on<TfrmBrak>([&](TfrmBrak& w) {
            ran = true;
            int finished = 0;
            connect(&w, &QDialog::finished, &w, [&] { ++finished; });
            // The stock loading message showed once and is hidden before the handler runs.
            QCOMPARE(shown.messages, QStringList{"Зареждане на наличностите, моля изчакайте ...."});
            QVERIFY(!kit::TfmMess::instance().isVisible());
            QCOMPARE(w.stockGrid()->action(kit::GridAction::ExpandSelection)->text(),
                     QStringLiteral("Разгъване сeлекция"));
            QCOMPARE(w.stockGrid()->action(kit::GridAction::CollapseSelection)->text(),
                     QStringLiteral("Свиване селекция"));
            QVERIFY(store::isShopLocked(*db, 1));
            QVERIFY(w.selectModel(1));
            // Enter presses Brak while no line panel is open.
            QVERIFY(w.findChild<QPushButton*>("btnBrak")->isDefault());
            w.btnBrakClick();
            QVERIFY(!w.linePanel()->isHidden());
            // The maximum is model 1's full stock of 4, since no lines exist yet.
            QCOMPARE(w.maxLabel()->text(), QStringLiteral("Максимално количество: 4"));
            // Enter confirms the line panel's "Запис" while it is up, "Брак" again after it.
            QVERIFY(w.findChild<QPushButton*>("btnLineSave")->isDefault());
            QVERIFY(!w.findChild<QPushButton*>("btnBrak")->isDefault());
            // A counted model has no serial list.
            QVERIFY(w.serialList()->isHidden());
            // Too many, zero and negative counts are each refused with their message; the count
            // box goes back to 1 and the panel stays open.
            for (const auto& [typed, message] :
                 {std::pair{"5", "Въвели сте по-голям брой за продажба от текущата наличност"},
                  std::pair{"0", "Не можете да въведете отрицателни или нулеви количества"},
                  std::pair{"-2", "Не можете да въведете отрицателни или нулеви количества"}}) {
                w.countBox()->setText(typed);
                w.btnLineSaveClick();
                QCOMPARE(answers.last().text, QString::fromUtf8(message));
                QCOMPARE(w.countBox()->text(), QStringLiteral("1"));
                QVERIFY(!w.linePanel()->isHidden());
            }
            w.countBox()->setText("3");
            w.btnLineSaveClick();
            QVERIFY(w.linePanel()->isHidden());
            QVERIFY(w.findChild<QPushButton*>("btnBrak")->isDefault());
            QVERIFY(!w.findChild<QPushButton*>("btnLineSave")->isDefault());
            // The list's group footer sums the line counts.
            QCOMPARE(groupFooterText(w.listGrid(), "Count"), QStringLiteral("Сума: 3.00"));
            w.btnBrakClick();
            // 4 − 3 leaves a maximum of 1.
            QCOMPARE(w.maxLabel()->text(), QStringLiteral("Максимално количество: 1"));
            // Saving with the box's default count of 1 lists model 1's last unit.
            w.btnLineSaveClick(); // 1
            // With the whole stock already listed, Brak shows the message instead of opening the
            // panel.
            w.btnBrakClick();
            QCOMPARE(answers.last().title, QStringLiteral("Наличност"));
            QCOMPARE(answers.last().text,
                     QStringLiteral(
                         "Вече сте въвели цялото налично количество от този артикул в описа за бракуване!"));
            QVERIFY(w.linePanel()->isHidden());

            // A serial model: one unit per line, the chosen serial leaves the list.
            QVERIFY(w.selectModel(3));
            w.btnBrakClick();
            QVERIFY(!w.serialList()->isHidden());
            QVERIFY(!w.serialCaption()->isHidden());
            QCOMPARE(w.serialCaption()->text(), QStringLiteral("Сериен №"));
            // For a serial model the count is fixed at one unit per line.
            QVERIFY(!w.countBox()->isEnabled());
            QCOMPARE(w.serialList()->count(), 2);
            w.serialList()->setCurrentRow(1);
            w.btnLineSaveClick();
            QCOMPARE(w.lines().last().serNo, QStringLiteral("S2"));
            w.btnBrakClick();
            // S2 is already on a line, so only S1 is left to choose.
            QCOMPARE(w.serialList()->count(), 1);
            w.btnLineCancelClick();
            // Deleting the serial line gives S2 back.
            QVERIFY(w.listGrid()->selectByKey({2}));
            w.btnDeleteClick();
            QCOMPARE(w.lines().size(), 2);
            w.btnBrakClick();
            // Deleting the line gives S2 back to the list.
            QCOMPARE(w.serialList()->count(), 2);
            w.serialList()->setCurrentRow(0);
            w.btnLineSaveClick();
            QCOMPARE(w.lines().last().serNo, QStringLiteral("S1"));
            // Num comes from the serial's own record, as the posting test's line with serial S1
            // shows.
            QCOMPARE(w.lines().last().num, 4);

            // Scanned codes: a listed-out model, an unknown code.
            w.show();
            kit::GoodsCodeWindow codes;
            auto& dispatch = kit::scan::Dispatch::instance();
            // A scan of model 1's code reaches the scrapping window, but the model is already
            // fully listed, so the stock message shows.
            QCOMPARE(dispatch.dispatch("3800000000017", kit::scan::Origin::Port, &codes),
                     std::optional(kit::scan::Context::Scrapping));
            QCOMPARE(answers.last().title, QStringLiteral("Наличност"));
            w.listGrid()->setFocus();
            dispatch.dispatch("3800000000099", kit::scan::Origin::Port, &codes);
            QCOMPARE(answers.last().text, QStringLiteral("Не е намерен артикул с този код"));
            QCOMPARE(answers.last().icon, kit::Icon::Error);
            // After the unknown code's error, focus moves from the list grid to the stock grid,
            // and no line panel opens.
            QCOMPARE(w.focusWidget(), w.stockGrid()->view());
            QVERIFY(w.linePanel()->isHidden());

            // Answering No to leaving without saving keeps the window open.
            answers.pushButton(kit::Button::No);
            w.btnExitClick();
            QCOMPARE(answers.last().title, QStringLiteral("Изход без запис"));
            QCOMPARE(finished, 0);
            {
                auto other = bases.open();
                // With Stocks locked elsewhere, closing is refused with the busy message and
                // nothing is posted.
                auto lock = store::TableWriteLock::tryAcquire(*other, "Stocks");
                QVERIFY(lock);
                w.btnCloseClick();
                QVERIFY(answers.last().text.startsWith(
                    "В момента друг потребител работи с базата данни за наличностите\r"));
                QCOMPARE(finished, 0);
            }
            // With the lock gone, closing asks to finish; with no button queued, the posting goes
            // through.
            w.btnCloseClick();
            QCOMPARE(answers.last().title, QStringLiteral("Приключване"));
            QCOMPARE(answers.last().text, QStringLiteral("Желаете ли да приключите текущата операция?"));
            QCOMPARE(finished, 1);
            QCOMPARE(shown.bars, QStringList{"Запис на справки за брака"});
            // The progress bar ends at 3, one step per line.
            QCOMPARE(kit::TfrmBar::instance().bar()->value(), 3); // every line counted
            QVERIFY(!kit::TfrmBar::instance().isVisible());
            w.hide();
        });
        QString posted;
        ctx.notePosted = [&](const QString& text) { posted = text; };
        TfrmBrak::open(ctx, false, nullptr);
        QVERIFY(ran);
        // 3 lines of 3, 1 and 1 units make 5 units.
        QCOMPARE(posted, QStringLiteral("Записан брак: 3 реда, 5 бр."));
        QVERIFY(!store::isShopLocked(*db, 1));
        QVERIFY(stock(*db, 1, 1).isEmpty());
        QCOMPARE(stock(*db, 1, 3).value("Count").toInt(), 1);
        QCOMPARE(db->select("Serials").size(), 1);
        QCOMPARE(db->select("Serials").first().value("SerNo").toString(), QStringLiteral("S2"));
        const auto sales = db->select("Sales", {}, {"IDSales"});
        QCOMPARE(sales.size(), 3);
        QCOMPARE(sales.last().value("UserID").toInt(), 7);
        QCOMPARE(sales.last().value("Data").toDate(), kNow.date());
        // 640 − 4 × 10 − 300 for model 3's scrapped serial unit.
        QCOMPARE(shopValue(*db, 1, 1), 300.0);
        verifyLedgers(*db);
    }

    // The scrapping window reads the scanner through its own port while the main window's port
    // is closed; its line panel is dragged by the mouse and holds the window open.
    void brakScannerAndPanel() {
        // The pty pair is used only for the sqlite row, since the port does not vary by backend.
        if (vt::currentBackend() != QStringLiteral("sqlite"))
            QSKIP("the window's own port does not depend on the backend");
        vt::TestBases bases(vt::currentBackend());
        auto db = openChain(bases);
        kit::AppContext ctx;
        ctx.db = db.get();
        kit::ScriptedResponder answers;
        vt::PtyPair pty;
        kit::PortSettings settings;
        settings.port = pty.reader;
        kit::ScannerPort mainPort;
        mainPort.setSettings(settings);
        // The main window's port reads from the pty until the scrapping window takes over.
        QVERIFY(mainPort.open());
        kit::GoodsCodeWindow codes;
        answerDateWithToday();
        bool ran = false;
        dialogs().on<TfrmBrak>([&](TfrmBrak& w) {
            ran = true;
            w.show();
            // While the window is open, the main port is closed and the window reads through its
            // own port.
            QVERIFY(!mainPort.isOpen());
            QVERIFY(w.ownPort()->isOpen());
            // The code arrives asynchronously through the pty, so QTRY_VERIFY waits for the line
            // panel it opens.
            pty.send("3800000000017\r\n");
            QTRY_VERIFY(!w.linePanel()->isHidden());
            QCOMPARE(w.maxLabel()->text(), QStringLiteral("Максимално количество: 4"));

            // Dragged by its title; a later line opens it where it was left.
            QWidget* title = w.linePanelTitle();
            const QPoint from = w.linePanel()->pos();
            // The grab point lies inside the title, 5 pixels from its corner.
            const QPoint grab = title->mapToGlobal(QPoint(5, 5));
            auto mouse = [&](QEvent::Type type, const QPoint& global, Qt::MouseButtons held) {
                QMouseEvent e(type, QPointF(title->mapFromGlobal(global)), QPointF(global), Qt::LeftButton,
                              held, Qt::NoModifier);
                QApplication::sendEvent(title, &e);
            };
            mouse(QEvent::MouseButtonPress, grab, Qt::LeftButton);
            mouse(QEvent::MouseMove, grab + QPoint(-40, 30), Qt::LeftButton);
            mouse(QEvent::MouseButtonRelease, grab + QPoint(-40, 30), Qt::NoButton);
            // The panel moves by exactly the mouse's offset of (−40, 30).
            QCOMPARE(w.linePanel()->pos(), from + QPoint(-40, 30));
            // Closing is ignored while the line panel is up.
            w.close();
            QVERIFY(w.isVisible());
            w.btnLineCancelClick();
            w.btnBrakClick();
            // A new line opens the panel where it was dragged to.
            QCOMPARE(w.linePanel()->pos(), from + QPoint(-40, 30));
            w.btnLineCancelClick();
            w.btnExitClick();
            QVERIFY(!w.isVisible());
            // Exiting closes the window's own port, and open then reopens the main port.
            QVERIFY(!w.ownPort()->isOpen());
        });
        TfrmBrak::open(ctx, false, nullptr, {.mainPort = &mainPort, .codes = &codes});
        QVERIFY(ran);
        QVERIFY(mainPort.isOpen());
    }

    // The command's refusals before the date window, and a cancelled date giving the lock back.
    void brakRefusals() {
        vt::TestBases bases(vt::currentBackend());
        auto db = openChain(bases);
        kit::AppContext ctx;
        ctx.db = db.get();
        kit::ScriptedResponder answers;
        dialogs().on<TfrmBrak>([&](TfrmBrak&) { QFAIL("the window must not open"); });
        bool lockedAtDate = false;
        // Cancelling the date closes the command before the window opens.
        dialogs().on<kit::TIzbDate>([&](kit::TIzbDate& d) {
            lockedAtDate = store::isShopLocked(*db, 1);
            d.btnCancelClick();
        });
        TfrmBrak::open(ctx, false, nullptr);
        // The lock row is already held while the date window is open, and the cancel gives it
        // back.
        QVERIFY(lockedAtDate);
        QVERIFY(!store::isShopLocked(*db, 1));
        // Opened with true, the command refuses with the no-goods message.
        TfrmBrak::open(ctx, true, nullptr);
        QCOMPARE(answers.last().text, QStringLiteral("Няма въведени стоки в номенклатурата!"));
        auto other = bases.open();
        {
            // The warehouse's lock row held elsewhere gives the busy warning.
            store::ShopLockGuard elsewhere(*other, 1);
            TfrmBrak::open(ctx, false, nullptr);
            QCOMPARE(answers.last().title, QStringLiteral("Внимание"));
            QVERIFY(answers.last().text.endsWith("Моля, изчакайте и опитайте отново след няколко минути"));
        }
        // Serials are cleared before shop 1's stock rows are removed.
        db->remove("Serials", store::Where::all());
        db->remove("Stocks", store::Where::eq({{"IDshop", 1}}));
        TfrmBrak::open(ctx, false, nullptr);
        QCOMPARE(answers.last().text, QStringLiteral("Няма наличности в избрания магазин"));
        QCOMPARE(answers.last().title, QStringLiteral("Съобщение"));
    }
};

VELORA_TEST_MAIN(TestStockWindows)
#include "tst_stockwindows.moc"
