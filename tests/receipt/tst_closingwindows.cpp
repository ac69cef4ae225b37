// Closing a delivery through the main window (the closing dialog, the locks, the print and
// the labels, the hand-over to the supplier's invoice) and the input invoice window from the
// menu: header checks, lines, totals, saving and leaving.
#include "core/clock.h"
#include "finance/ledgercheck.h"
#include "kit/grid/grid.h"
#include "kit/help.h"
#include "kit/izbdatewindow.h"
#include "kit/messages.h"
#include "kit/scripteddialogs.h"
#include "masterdata/ui/partnerswindows.h"
#include "printing/ui/prnlabels.h"
#include "receipt/closing.h"
#include "receipt/ui/deliverywindow.h"
#include "receipt/ui/dostwindows.h"
#include "receipt/ui/enddostwindow.h"
#include "receipt/ui/inpfactwindows.h"
#include "receipt/ui/serialswindow.h"
#include "shell/deliverymode.h"
#include "shell/maincommands.h"
#include "shell/mainviews.h"
#include "shell/shellfixture.h"
#include "support/postingsweep.h"
#include "support/workstation.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using namespace receipt;
using shell::TvelMain;

namespace {

// Works the windows the tests open; cleanup() clears each test's steps.
kit::ScriptedDialogs& dialogs() {
    // A function-local static, so every test shares one script; handlers added with on() keep
    // answering each later window of that type until off() or clear() removes them, while once()
    // handlers answer a single opening.
    static kit::ScriptedDialogs script;
    return script;
}

// The clock is fixed to this day in init(), and the date dialogs answer with it, so every "today"
// the windows show or store can be compared with kToday.
const QDate kToday(2026, 12, 10);

// The tests rely on these rows: models 1 and 2 are picked for the delivery, supplier 1 fills the
// invoice header, and the single own firm is what the invoice command needs.
void seed(store::Database& db) {
    db.insert("Art", {{"Artikul", "Телефони"}});
    db.insert("Art", {{"Artikul", "Услуги"}});
    db.insert("Marka", {{"Marka", "ВЕГА"}});
    // Three models under article 1 and brand 1, named M1 to M3, so model 1 shows as "ВЕГА M1" on
    // the invoice lines.
    for (int i = 1; i <= 3; ++i)
        db.insert("Model", {{"IDart", 1},
                            {"IDmarka", 1},
                            {"Model", QStringLiteral("M%1").arg(i)},
                            {"Active", true},
                            {"Barkod", QStringLiteral("C%1").arg(i)}});
    // Model 2 already has 2 in shop 1; after the delivery adds 2 more, closeAndEnterInvoice
    // expects a count of 4.
    db.insert("Stocks", {{"IDmodel", 2}, {"IDshop", 1}, {"Count", 2}, {"Price3", 30.0}, {"CurrencyID", 1}});
    // The MOL, DNUM and BULSTAT here are the values the invoice window's supplier boxes and the
    // stored InFact row are checked against.
    db.insert("Delivers", {{"ID", 1},
                           {"Name", "Доставчик ООД"},
                           {"BULSTAT", "123456789"},
                           {"DNUM", "1234567890"},
                           {"MOL", "Иван Петров"},
                           {"Adres", "София"},
                           {"Active", true}});
    // The only own firm; its Name is what the invoice firm box shows, and removing it later makes
    // the invoice command offer the register instead.
    db.insert("MyInfo", {{"ID", 1},
                         {"Name", "Фирма"},
                         {"BULSTAT", "123456789"},
                         {"DNUM", "1234567890"},
                         {"MOL", "М"},
                         {"Adres", "А"}});
}

// Once the delivery mode is left this returns null, and the tests use that to tell whether a
// closing went through.
TfrmDost* deliveryOf(TvelMain& w) {
    return w.views().deliveryMode()->window();
}

// "Избор на доставчик" answers with the supplier `id`, taken with "Да".
void chooseSupplier(int id) {
    // once() so the chooser is answered only for the next opening; the selection must succeed
    // before "Да" is clicked.
    dialogs().once<TIzborDostForm>([id](TIzborDostForm& c) {
        QCOMPARE(c.windowTitle(), QStringLiteral("Избор на доставчик"));
        QVERIFY(c.selectId(id));
        c.findChild<QPushButton*>(QStringLiteral("btnYes"))->click();
    });
}

// A delivery from the supplier with model 1 (3 at 10.00, three serials) and model 2 (2 at 20.00).
TfrmDost* startDelivery(TvelMain& w) {
    // The date dialog and the delivery form are answered by persistent handlers, so any later
    // opening of them in the same test is answered the same way.
    dialogs().on<kit::TIzbDate>([](kit::TIzbDate& d) {
        d.setDate(kToday);
        d.btnYesClick();
    });
    // The supplier choice is ticked; whether the chooser then opens depends on TDostForm and is
    // not answered here.
    dialogs().on<TDostForm>([](TDostForm& f) {
        f.supplierChoice()->setChecked(true);
        f.btnYesClick();
    });
    // The menu command opens the dialogs modally; the handlers above answer them while run() is
    // still on the stack.
    w.views().commands().run("mnDostavka");
    // Adds one delivery line: select the model, open the line dialog, fill count and price, and
    // enter serials when any are given.
    const auto add = [&](int model, const QString& count, const QString& price, const QStringList& serials) {
        w.views().selectModel(model);
        w.views().btnAddClick();
        TDostavka* d = deliveryOf(w)->lineDialog();
        d->countBox()->setText(count);
        d->priceBox()->setText(price);
        // The selling price box is filled only when it accepts input.
        if (!d->price3Box()->isReadOnly()) d->price3Box()->setText("15");
        if (!serials.isEmpty()) {
            // The serial handler is registered just for this line and removed right after, so a
            // later line without serials is never answered by it. It presses "new" only when the
            // window is not already editing.
            dialogs().on<TInpSN>([serials](TInpSN& sn) {
                for (const QString& s : serials) {
                    if (!sn.isEditing()) sn.btnNewClick();
                    sn.serialBox()->setText(s);
                    sn.btnSaveClick();
                }
                sn.close();
            });
            d->btnSNClick();
            dialogs().off<TInpSN>();
        }
        d->btnSaveClick();
        // Lets queued events run, so the saved line reaches the delivery list before the next
        // model is selected.
        QCoreApplication::processEvents();
    };
    // 3 × 10.00 + 2 × 20.00 = 70.00, the total every later check expects.
    add(1, "3", "10", {"S-1", "S-2", "S-3"});
    add(2, "2", "20", {});
    return deliveryOf(w);
}

// The total the closing dialog showed when it was last answered.
QString shownTotal;

// Answers the closing dialog.
void answerClosing(bool payNow, bool print, bool labels, bool invoice) {
    // Captured by value because the handler outlives this call; shownTotal stays empty when the
    // total label is hidden.
    dialogs().on<TfrmEndDost>([=](TfrmEndDost& d) {
        shownTotal = d.totalLabel()->isVisibleTo(&d) ? d.totalLabel()->text() : QString();
        d.payNowBox()->setChecked(payNow);
        d.printListBox()->setChecked(print);
        d.printLabelsBox()->setChecked(labels);
        d.invoiceBox()->setChecked(invoice);
        d.btnCloseClick();
    });
}

} // namespace

// initTestCase_data adds one row per backend, so each test below runs once for every backend and
// reads it through vt::currentBackend().
class TestClosingWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { vt::addBackendRows(); }
    void init() {
        // Fixed at 10:00 on kToday, so default dates in the windows equal kToday.
        core::Clock::setFixed(QDateTime(kToday, QTime(10, 0)));
        // TfrmEndDost remembers its print choices between instances (closingDialog shows this), so
        // they are reset here to keep an earlier test from changing the defaults.
        TfrmEndDost::resetRemembered();
    }
    void cleanup() {
        core::Clock::reset();
        // Drops every handler the test registered, including persistent on() handlers.
        dialogs().clear();
    }

    // The dialog's texts follow the payment box; an initial loading pays nothing and has no
    // invoice; the print choices last from one closing to the next, payment and invoice not.
    void closingDialog() {
        // With false the dialog is a normal closing; with true (below) it is an initial loading of
        // a shop.
        TfrmEndDost d(false);
        QCOMPARE(d.windowTitle(), QStringLiteral("Приключване на доставка"));
        QVERIFY(d.payNowBox()->isChecked());
        QCOMPARE(d.payNowBox()->text(), QStringLiteral("Плащане на доставката"));
        QCOMPARE(d.explanation(),
                 QStringLiteral("Сумите на доставката се изваждат от касата, \nВ справки задължения към "
                                "доставчици сумите се записват като изплатени веднага"));
        // Unticking the payment box switches both the box text and the explanation.
        d.payNowBox()->setChecked(false);
        QCOMPARE(d.payNowBox()->text(), QStringLiteral("Доставка с отложено плащане"));
        QCOMPARE(d.explanation(),
                 QStringLiteral("В справки задължения към доставчици сумите се записват като "
                                "задължение към съответния доставчик"));
        QVERIFY(d.printListBox()->isChecked());
        QVERIFY(!d.printLabelsBox()->isChecked());
        QVERIFY(!d.invoiceBox()->isChecked());
        QVERIFY(d.invoiceBox()->isEnabled());
        d.printListBox()->setChecked(false);
        d.printLabelsBox()->setChecked(true);
        d.invoiceBox()->setChecked(true);
        // Accepting stores the print choices that the next instance starts with.
        d.btnCloseClick();
        QCOMPARE(d.result(), int(QDialog::Accepted));

        // The list and label choices carry over, the invoice choice does not, and initial loading
        // locks payment off and the invoice box disabled.
        TfrmEndDost again(true);
        QVERIFY(!again.printListBox()->isChecked());
        QVERIFY(again.printLabelsBox()->isChecked());
        QVERIFY(!again.invoiceBox()->isChecked());
        QVERIFY(!again.invoiceBox()->isEnabled());
        QVERIFY(!again.payNowBox()->isEnabled());
        QVERIFY(!again.payNowBox()->isChecked());
        QCOMPARE(again.payNowBox()->text(), QStringLiteral("Начално зареждане на магазин"));
        QCOMPARE(again.explanation(),
                 QStringLiteral("Стоките от доставката ще бъдат записани само в справка доставки\n"
                                "Няма да бъдат извадени сумите на доставката от касата"));
        QVERIFY(!again.choice().payNow);
        again.reject();
        // Even after a rejected dialog, a new normal dialog still labels its payment box.
        QVERIFY(!TfrmEndDost(false).payNowBox()->text().isEmpty());
    }

    // The whole path: the list and the labels printed first, the delivery paid in cash, the
    // delivery mode left, then the supplier's invoice with the lines in leva, stored.
    void closeAndEnterInvoice() {
        // A fresh store for the current backend, seeded before the main window opens, so the
        // window reads the seeded rows.
        vt::TestBases bases(vt::currentBackend());
        seed(*bases.open());
        auto w = st::openMain(bases);
        QVERIFY(w);
        TfrmDost* d = startDelivery(*w);
        QVERIFY(d);
        QCOMPARE(d->list().lines().size(), 2);
        QVERIFY(d->closeButton()->isEnabled());
        QCOMPARE(d->totalLabel()->text(), QStringLiteral("Общо: 70.00 BGN"));

        // Pay now, print the list, print labels and go on to the invoice: every branch of the
        // closing is taken.
        answerClosing(true, true, true, true);
        QStringList modals;
        int labels = 0;
        // The print window is matched by class name; each modal that shows up is recorded so their
        // order can be checked.
        dialogs().on(QStringLiteral("TfrmDostPrint"), [&](QDialog& m) {
            modals << m.objectName();
            m.close();
        });
        // Labels are counted one per unit: 3 of model 1 plus 2 of model 2 gives 5.
        dialogs().on<printing::ui::TfrmPrnLabels>([&](printing::ui::TfrmPrnLabels& l) {
            modals << l.objectName();
            labels = int(l.rows().size());
            l.close();
        });
        bool invoiceShown = false;
        // This handler runs inside btnCloseClick, after the prints, so it can check that the
        // delivery mode is already gone.
        dialogs().on<TInpFact>([&](TInpFact& f) {
            invoiceShown = true;
            // Preset from the delivery: its shop, date, supplier and lines in leva.
            QCOMPARE(f.findChild<QLabel*>("lbShop")->text(), QStringLiteral("За Централен склад"));
            QCOMPARE(f.header().date, kToday);
            QCOMPARE(f.header().contragent, QStringLiteral("Доставчик ООД"));
            QCOMPARE(f.header().bulstat, QStringLiteral("123456789"));
            QCOMPARE(f.lines().size(), 2);
            QCOMPARE(f.lines().first().stoka, QStringLiteral("ВЕГА M1"));
            QCOMPARE(f.lines().first().cena, 10.0);
            QCOMPARE(f.totalText(), QStringLiteral("70.00"));
            // The header is edited first; the lines area stays disabled until the header is saved.
            QVERIFY(f.editingHeader());
            QVERIFY(!f.linesArea()->isEnabled());
            QVERIFY(!deliveryOf(*w)); // the delivery mode is left first
            // Typed as 77 and stored zero-padded to ten digits as 0000000077.
            f.numberBox()->setText("77");
            f.btnSaveHeaderClick();
            QVERIFY(f.linesArea()->isEnabled());
            // The responder records the confirmation that save-and-exit asks for.
            kit::ScriptedResponder yes;
            f.btnSaveExitClick();
            QCOMPARE(yes.last().title, QStringLiteral("Приключване"));
            QCOMPARE(f.result(), int(QDialog::Accepted));
        });
        d->btnCloseClick();
        QCoreApplication::processEvents();
        QVERIFY(invoiceShown);
        // The list is printed before the labels.
        QCOMPARE(modals, QStringList({"TfrmDostPrint", "frmPrnLabels"}));
        QCOMPARE(labels, 5);
        QVERIFY(!deliveryOf(*w));
        QCOMPARE(shownTotal, QStringLiteral("Сума на доставката: 70.00 BGN"));
        QCOMPARE(w->postedPanel()->text(), QStringLiteral("Записана доставка № 1-2: 2 реда, 70.00 BGN"));

        store::Database& db = *w->database();
        // One Dostavka row per delivery line; the three serials are stored against article 1.
        QCOMPARE(db.select("Dostavka").size(), 2);
        QCOMPARE(db.select("Serials", store::Where::eq({{"IDArt", 1}})).size(), 3);
        QCOMPARE(db.scalar("select {Count} from {Stocks} where {IDmodel} = 2 and {IDshop} = 1").toInt(), 4);
        // Paid now, so one cash row takes 70.00 out and the supplier owes nothing.
        const auto cash = db.select("Kasa");
        QCOMPARE(cash.size(), 1);
        QCOMPARE(cash.first().value("OutSum").toDouble(), 70.0);
        QCOMPARE(finance::supplierBalance(db, 1, 1), 0.0);
        const auto fact = db.select("InFact");
        QCOMPARE(fact.size(), 1);
        QCOMPARE(fact.first().value("FactNo").toString(), QStringLiteral("0000000077"));
        QCOMPARE(fact.first().value("Stojost").toDouble(), 70.0);
        QCOMPARE(db.select("StocksFact").size(), 2);
        QVERIFY(finance::checkLedgers(db).ok());
    }

    // The stock table held by another workstation: the message, nothing written, the
    // delivery still open. A failure half-way: the store's message, nothing written, still
    // open; closing again then succeeds.
    void refusedAndFailedClosings() {
        vt::TestBases bases(vt::currentBackend());
        seed(*bases.open());
        auto w = st::openMain(bases);
        TfrmDost* d = startDelivery(*w);
        store::Database& db = *w->database();
        // Taken before closing, so that the refused and the failed closing can both be shown to
        // change nothing.
        const QStringList before = vt::snapshot(db);
        // Deferred payment, no prints and no invoice, so only the write itself is exercised.
        answerClosing(false, false, false, false);
        kit::ScriptedResponder answers;
        {
            // Another workstation holds a table lock on Stocks for the length of this block; the
            // closing is refused with the locked message and the window stays on the same
            // delivery.
            vt::Workstation other("helper_store", bases, {"tablelock", "Stocks"});
            QCOMPARE(other.answer(), QStringLiteral("acquired"));
            d->btnCloseClick();
            QCOMPARE(answers.last().title, QStringLiteral("Внимание"));
            QCOMPARE(answers.last().text, closetext::kStocksLocked);
            QCOMPARE(vt::snapshot(db), before);
            QCOMPARE(deliveryOf(*w), d);
        }
        // The server lets go of a killed workstation's lock when it notices the session end.
        QTRY_VERIFY_WITH_TIMEOUT(!takeClosingLocks(db)->refusal, 10000);

        // Makes a statement partway through the closing's write fail; failureFired() proves the
        // closing reached it, and 0 turns the injection off so the retry runs normally.
        db.failStatementAt(9);
        d->btnCloseClick();
        QVERIFY(db.failureFired());
        db.failStatementAt(0);
        QCOMPARE(answers.last().kind, QStringLiteral("message"));
        // The message carries the store's detail; its text is printed if it does not.
        QVERIFY2(!answers.last().detail.isEmpty(), qPrintable(answers.last().text));
        QCOMPARE(vt::snapshot(db), before);
        QCOMPARE(deliveryOf(*w), d);
        QCOMPARE(d->list().lines().size(), 2);
        QVERIFY(d->closeButton()->isVisible());
        QVERIFY(finance::checkLedgers(db).ok());
        QVERIFY(w->postedPanel()->text().isEmpty()); // nothing written, nothing said

        // The retry succeeds; with deferred payment the supplier's balance is 70.00 and no cash
        // row is written.
        d->btnCloseClick();
        QCoreApplication::processEvents();
        QVERIFY(!deliveryOf(*w));
        QCOMPARE(finance::supplierBalance(db, 1, 1), 70.0); // on credit
        QVERIFY(db.select("Kasa").isEmpty());
        QVERIFY(finance::checkLedgers(db).ok());
    }

    // From the menu: shop 1, today, no supplier; the header checks and their messages, the
    // supplier from the chooser, lines with the tax arithmetic and the running total,
    // deleting, F1, printing, leaving without saving, and saving.
    void invoiceFromMenu() {
        vt::TestBases bases(vt::currentBackend());
        seed(*bases.open());
        auto w = st::openMain(bases);
        // Enabled because the seeded MyInfo row gives an own firm.
        QVERIFY(w->views().commands().action("mnInpFact")->isEnabled());
        store::Database& db = *w->database();
        int runs = 0;
        dialogs().on<TInpFact>([&](TInpFact& f) {
            ++runs;
            kit::ScriptedResponder answers;
            QCOMPARE(f.windowTitle(), QStringLiteral("Въвеждане на доставни фактури"));
            QCOMPARE(f.header().shopId, 1);
            QCOMPARE(f.dateBox()->date(), kToday);
            QCOMPARE(f.firmBox()->currentText(), QStringLiteral("Фирма"));
            QCOMPARE(f.paymentBox()->currentText(), QStringLiteral("в брой"));
            QVERIFY(f.lines().isEmpty());
            QCOMPARE(f.numberBox()->text(), QStringLiteral("0000000000"));
            // The help topic depends on the stage: "inpfact_data" while the header is edited,
            // "inpfact_stocks" once the lines are open.
            QTest::keyClick(&f, Qt::Key_F1);
            QCOMPARE(kit::Help::lastTopic(), QStringLiteral("inpfact_data"));

            // The all-zero number is refused first; with a number but no supplier the header is
            // refused with a different message.
            f.btnSaveHeaderClick();
            QCOMPARE(answers.last().text, QStringLiteral("Грешно въведен номер на фактура"));
            QCOMPARE(answers.last().title, QStringLiteral("Информация"));
            f.numberBox()->setText("123");
            f.btnSaveHeaderClick();
            QCOMPARE(answers.last().text, QStringLiteral("Грешно въведени данни"));
            QVERIFY(f.editingHeader());
            // The chooser's handler is registered before the button that opens it.
            chooseSupplier(1);
            f.btnChooseSupplierClick();
            QCOMPARE(f.supplierBox("edMOL")->text(), QStringLiteral("Иван Петров"));
            QCOMPARE(f.supplierBox("edDanNo")->text(), QStringLiteral("1234567890"));
            f.btnSaveHeaderClick();
            QVERIFY(!f.editingHeader());
            // Saving the header pads 123 to ten digits.
            QCOMPARE(f.numberBox()->text(), QStringLiteral("0000000123"));
            QVERIFY(f.linesArea()->isEnabled());
            QTest::keyClick(&f, Qt::Key_F1);
            QCOMPARE(kit::Help::lastTopic(), QStringLiteral("inpfact_stocks"));

            // Lines: an incomplete one is refused; 12.00 with tax, 3 units.
            dialogs().on<TOpisInpF>([&](TOpisInpF& l) {
                QCOMPARE(l.windowTitle(), QStringLiteral("Опис на стоката"));
                QCOMPARE(l.countBox()->text(), QStringLiteral("1"));
                // Saving with only the default count of 1 is refused.
                l.btnSaveClick();
                QCOMPARE(answers.last().text, QStringLiteral("Неправилно въведени данни"));
                QCOMPARE(answers.last().title, QStringLiteral("Грешка"));
                l.articleBox()->setCurrentIndex(l.articleBox()->findText("Телефони"));
                l.descriptionBox()->setText(" ВЕГА M1 ");
                // The boxes are marked modified as typing would mark them before the leave
                // handlers are called.
                l.priceWithTaxBox()->setText("12");
                l.priceWithTaxBox()->setModified(true);
                l.priceWithTaxLeft();
                // 12.00 with tax gives 10.00 without; with 3 units the sum is 36.00 and the tax
                // 36.00 − 30.00 = 6.00.
                QCOMPARE(l.priceWithoutTaxBox()->text(), QStringLiteral("10.00"));
                l.countBox()->setText("3");
                l.countBox()->setModified(true);
                l.countLeft();
                QCOMPARE(l.sumBox()->text(), QStringLiteral("36.00"));
                QCOMPARE(l.taxBox()->text(), QStringLiteral("6.00"));
                l.btnSaveClick();
            });
            f.btnNewLineClick();
            // 10.00 with tax: passing through the box without tax keeps the exact price.
            dialogs().on<TOpisInpF>([&](TOpisInpF& l) {
                l.articleBox()->setCurrentIndex(l.articleBox()->findText("Услуги"));
                l.descriptionBox()->setText("Монтаж");
                l.priceWithTaxBox()->setText("10");
                l.priceWithTaxBox()->setModified(true);
                l.priceWithTaxLeft();
                // 10.00 with tax shows 8.33 without, but the line keeps 10.0 rather than 8.33
                // taken back through the tax.
                QCOMPARE(l.priceWithoutTaxBox()->text(), QStringLiteral("8.33"));
                l.btnSaveClick();
                QCOMPARE(l.line().cena, 10.0);
            });
            f.btnNewLineClick();
            QCOMPARE(f.lines().size(), 2);
            QCOMPARE(f.lines().first().stoka, QStringLiteral("ВЕГА M1"));
            // 36.00 + 10.00 = 46.00.
            QCOMPARE(f.totalText(), QStringLiteral("46.00"));
            QCOMPARE(f.grid()->rowCount(), 2);

            QCOMPARE(f.printHeader(), QStringList({"Опис на фактура №0000000123",
                                                   "За фирма: ФирмаОт доставчик: Доставчик ООД"}));
            // Key 1 is the 10.00 line, as the total falling from 46.00 to 36.00 after the delete
            // shows; the first attempt is answered "No" and keeps both lines.
            f.grid()->selectByKey({1});
            answers.pushButton(kit::Button::No);
            f.btnDeleteLineClick();
            QCOMPARE(answers.last().text,
                     QStringLiteral("Желаете ли да изтриете избрания запис от описа на фактурата?"));
            QCOMPARE(f.lines().size(), 2);
            f.grid()->selectByKey({1});
            f.btnDeleteLineClick();
            QCOMPARE(f.lines().size(), 1);
            QCOMPARE(f.totalText(), QStringLiteral("36.00"));

            // Leaving without saving asks first; "No" keeps the window.
            answers.pushButton(kit::Button::No);
            f.btnExitClick();
            QCOMPARE(answers.last().text,
                     QStringLiteral("Въведените данни няма да бъдат записани!\rЖелаете ли изход без запис?"));
            QCOMPARE(f.result(), 0);
            QVERIFY(!f.close()); // the window closes only through its exits

            // Two "Yes" answers are queued for the questions save-and-exit asks.
            answers.pushButton(kit::Button::Yes);
            answers.pushButton(kit::Button::Yes);
            f.btnSaveExitClick();
            QCOMPARE(f.result(), int(QDialog::Accepted));
        });
        QVERIFY(w->views().commands().run("mnInpFact"));
        QCOMPARE(runs, 1);
        const auto head = db.select("InFact");
        QCOMPARE(head.size(), 1);
        QCOMPARE(head.first().value("Bulstat").toString(), QStringLiteral("123456789"));
        QCOMPARE(head.first().value("FirmID").toInt(), 1);
        QCOMPARE(head.first().value("Date").toDate(), kToday);
        QCOMPARE(db.select("OpisInpFact").size(), 1);
        // The Телефони line of 3 units is the one saved line, stored under article 1.
        QCOMPARE(db.scalar("select {Count} from {StocksFact} where {IDArt} = 1").toInt(), 3);

        // The same number from the same supplier: refused at "Запис" of the header. Leaving
        // without lines asks nothing and leaves nothing.
        dialogs().on<TInpFact>([&](TInpFact& f) {
            kit::ScriptedResponder answers;
            chooseSupplier(1);
            f.btnChooseSupplierClick();
            f.numberBox()->setText("123");
            f.btnSaveHeaderClick();
            QCOMPARE(answers.last().text,
                     QStringLiteral("Съществува запис на фактура с този номер и от този доставчик"));
            QVERIFY(f.editingHeader());
            QCOMPARE(f.numberBox()->selectedText(), QStringLiteral("0000000123"));
            answers.clear();
            // With no lines, leaving asks nothing and the window is rejected.
            f.btnExitClick();
            QVERIFY(answers.seen().isEmpty());
            QCOMPARE(f.result(), int(QDialog::Rejected));
        });
        const QStringList before = vt::snapshot(db);
        QVERIFY(w->views().commands().run("mnInpFact"));
        // The refused run writes nothing.
        QCOMPARE(vt::snapshot(db), before);

        // Without own firms the command offers the own-firms register instead.
        db.remove("MyInfo", store::Where::all());
        runs = 0;
        dialogs().on<TInpFact>([&](TInpFact&) { ++runs; });
        kit::ScriptedResponder answers;
        answers.pushButton(kit::Button::No);
        w->views().commands().run("mnInpFact");
        QCOMPARE(runs, 0);
        QCOMPARE(answers.last().title, QStringLiteral("Внимание"));
        QCOMPARE(answers.last().text,
                 QStringLiteral("Няма въведени собствени фирми!\rЖелаете ли да въведете фирми?"));
    }

    // The supplier chooser lists the active suppliers; "Да" takes the current one.
    void supplierChooser() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        // The inactive supplier 2 is not listed, so only 1 and 3 count at first.
        db->insert("Delivers", {{"ID", 2}, {"Name", "Спрял ООД"}, {"Active", false}});
        db->insert("Delivers",
                   {{"ID", 3}, {"Name", "Трети ЕООД"}, {"BULSTAT", "987654321"}, {"Active", true}});
        kit::AppContext ctx;
        ctx.db = db.get();
        TIzborDostForm f(ctx);
        QCOMPARE(f.windowTitle(), QStringLiteral("Избор на доставчик"));
        QCOMPARE(f.rowCount(), 2);
        int registers = 0;
        // The supplier register activates supplier 2 while it is open; on return the chooser reads
        // the list again and shows 3 rows.
        dialogs().once<masterdata::PartnerListWindow>([&](masterdata::PartnerListWindow& list) {
            ++registers;
            QCOMPARE(list.kind(), masterdata::FirmKind::Suppliers);
            db->update("Delivers", {{"Active", true}}, store::Where::eq({{"ID", 2}}));
            list.reject();
        });
        f.btnRegisterClick();
        QCOMPARE(registers, 1);
        QCOMPARE(f.rowCount(), 3); // read again after the register
        // Selecting 3 and pressing "Да" accepts with 3 as the current id.
        QVERIFY(f.selectId(3));
        f.findChild<QPushButton*>("btnYes")->click();
        QCOMPARE(f.result(), int(QDialog::Accepted));
        QCOMPARE(f.currentId(), 3);
    }
};

VELORA_TEST_MAIN(TestClosingWindows)
#include "tst_closingwindows.moc"
