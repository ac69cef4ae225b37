/*
 * Tests paying a supplier's unpaid delivery rows, through the TfmNonPayed window and through
 * payUnpaid, and the second-hand pay-out dialog TfrmPay, once per backend row with a fixed clock.
 * Windows shown by TfmNonPayed::open and openFromMenu are driven by handlers registered on
 * dialogs(): each handler runs when a window of its type appears, and once the open call returns,
 * the test checks the tables. The Fixture seeds currencies, shops, models, suppliers, Dostavka
 * rows and an opening Payments balance. vt::snapshot compares the whole database state to prove
 * that refusals and cancellations write nothing.
 */
#include "core/clock.h"
#include "finance/ledgercheck.h"
#include "finance/ui/nonpayedwindow.h"
#include "finance/unpaid.h"
#include "kit/grid/grid.h"
#include "kit/messages.h"
#include "kit/panels.h"
#include "kit/scripteddialogs.h"
#include "receipt/ui/dostwindows.h"
#include "support/pdftext.h"
#include "support/postingsweep.h"
#include "support/testenv.h"
#include "windowtexts.h"

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

using namespace finance;
using ft::items;

namespace {

// Works the windows the tests open; cleanup() clears each test's steps.
kit::ScriptedDialogs& dialogs() {
    // A single function-local instance is shared by all tests; cleanup clears it so one test's
    // handlers never drive another test's windows.
    static kit::ScriptedDialogs script;
    return script;
}

// Payment dates and cash times are checked against this instant.
const QDateTime kNow(QDate(2026, 3, 10), QTime(10, 15, 30));

// Leva and dollars active. Shops: the warehouse, two called "Варна" (2 and 3), "Бургас"
// away, "Закрит" closed. Suppliers 1 and 2 both show as "Доставчик А" (the second with a
// trailing blank), 3 is "Доставчик Б".
// Supplier 1 owes: row 1 2 × 10.10 лв, row 2 1 × 5.55 USD, row 3 1 × 7 лв (and a paid row 4);
// his account stands at 50 лв. Supplier 2: rows 5..7 of 0.10, 0.20 and 0.30 лв.
struct Fixture {
    explicit Fixture(const QString& backend) : bases(backend), db(bases.open()) {
        // Activating currency 2 makes dollar rows and their total box appear.
        db->update("Currency", {{"Active", true}}, store::Where::eq({{"IDcur", 2}}));
        db->insert("Shops", {{"ID", 2}, {"Name", "Варна"}, {"Active", true}});
        // Two shops share the name "Варна", so tests pick a shop by ID 3 rather than by text.
        db->insert("Shops", {{"ID", 3}, {"Name", "Варна"}, {"Active", true}});
        // The away shop 4 and the closed shop 5 are both left out of the shop box, and payUnpaid
        // refuses them.
        db->insert("Shops", {{"ID", 4}, {"Name", "Бургас"}, {"Active", true}, {"Away", true}});
        db->insert("Shops", {{"ID", 5}, {"Name", "Закрит"}, {"Active", false}});
        db->insert("clerks", {{"ID", 7}, {"Name", "Иван Петров"}, {"Active", true}});
        db->insert("Art", {{"Artikul", "Телевизори"}});
        db->insert("Marka", {{"Marka", "Орион"}});
        // Model 1's note "32 инча" is what the grid shows in its Info column.
        db->insert("Model", {{"IDmarka", 1},
                             {"IDart", 1},
                             {"Model", "T-100"},
                             {"Note", "32 инча"},
                             {"Active", true},
                             {"Barkod", "3800000000017"}});
        db->insert("Model", {{"IDmarka", 1}, {"IDart", 1}, {"Model", "T-200"}, {"Active", true}});
        db->insert("Delivers", {{"ID", 1}, {"Name", "Доставчик А"}, {"Active", true}});
        // The trailing blank keeps the names distinct; openers() picks ID 2 from the chooser.
        db->insert("Delivers", {{"ID", 2}, {"Name", "Доставчик А "}, {"Active", true}}); // names are unique
        db->insert("Delivers", {{"ID", 3}, {"Name", "Доставчик Б"}, {"Active", true}});
        // Rows get No 1 to 7 in insertion order, which paid(no) and the rowNos lists rely on; row
        // 1 totals 2 × 10.10 = 20.20.
        delivery(1, 1, 10.10, 1, 2, QDate(2026, 2, 1), false);
        delivery(1, 2, 5.55, 2, 1, QDate(2026, 2, 3), false);
        delivery(1, 1, 7.0, 1, 1, QDate(2026, 2, 5), false);
        // Row 4 is already paid, so it is not listed, and payUnpaid refuses it in refusals().
        delivery(1, 2, 9.0, 1, 1, QDate(2026, 2, 6), true);
        // Supplier 2's three rows add up in cents to exactly 0.60 leva.
        delivery(2, 1, 0.1, 1, 1, QDate(2026, 3, 1), false);
        delivery(2, 1, 0.2, 1, 1, QDate(2026, 3, 1), false);
        delivery(2, 1, 0.3, 1, 1, QDate(2026, 3, 1), false);
        // Supplier 1's leva account opens at 50 received; paying 20.20 leaves a running balance of
        // 29.8.
        db->insert(
            "Payments",
            {{"Date", QDate(2026, 2, 1)}, {"DostID", 1}, {"Vzel", 50.0}, {"ValID", 1}, {"Natr", 50.0}});
        ctx.db = db.get();
        ctx.session.userId = 7;
    }
    // Every delivery is booked to shop 1 by user 7; only the supplier, model, price, currency,
    // count, date and paid flag vary.
    void delivery(int supplier, int model, double price, int currency, int count, const QDate& date,
                  bool paid) {
        db->insert("Dostavka", {{"DostID", supplier},
                                {"IDmodel", model},
                                {"Price", price},
                                {"ValuteID", currency},
                                {"count", count},
                                {"Data", date},
                                {"ShopID", 1},
                                {"UserID", 7},
                                {"Payed", paid}});
    }
    // locate's result is dereferenced, so the row No must exist.
    bool paid(int no) { return db->locate("Dostavka", {{"No", no}})->value("Payed").toBool(); }
    void verifyLedgers() { vt::verifyLedgers(*db); }
    vt::TestBases bases;
    std::unique_ptr<store::Database> db;
    kit::AppContext ctx;
};

// Finds the grid row whose id equals the delivery No, or -1 if it is absent, so tests need not
// assume the grid's order.
int rowOf(const kit::Grid* g, int no) {
    for (int r = 0; r < g->rowCount(); ++r)
        if (g->value(r, "id").toInt() == no) return r;
    return -1;
}

} // namespace

class TestUnpaid : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every test runs once per backend row.
    void initTestCase_data() { vt::addBackendRows(); }
    void init() { core::Clock::setFixed(kNow); }
    void cleanup() {
        core::Clock::reset();
        // Drops the handlers registered by the test that just ran.
        dialogs().clear();
    }

    // Two of three rows in two currencies paid from the second "Варна": the shop panel's
    // "Отказ" first writes nothing and keeps the marks; "Избор" marks the rows paid and
    // writes per currency (ID order) an account row with the running balance and a cash row.
    void paysTwoOfThreeRows() {
        Fixture f(vt::currentBackend());
        kit::ScriptedResponder answers;
        bool driven = false;
        // The handler runs while open() shows the window; driven proves it ran at all.
        dialogs().on<TfmNonPayed>([&](TfmNonPayed& w) {
            driven = true;
            QCOMPARE(w.windowTitle(), QStringLiteral("Неплатени стоки към доставчик Доставчик А"));
            kit::Grid* g = w.grid();
            QCOMPARE(g->rowCount(), 3);
            // Suma is count × price: 2 × 10.10 = 20.2.
            QCOMPARE(g->value(rowOf(g, 1), "Suma").toDouble(), 20.2);
            QCOMPARE(g->value(rowOf(g, 1), "Art").toString(), QStringLiteral("Телевизори"));
            QCOMPARE(g->value(rowOf(g, 1), "Info").toString(), QStringLiteral("32 инча"));
            QCOMPARE(g->value(rowOf(g, 2), "Val").toString(), QStringLiteral("USD"));
            // Total boxes show for leva (1) and dollars (2), and the one for currency 4 stays
            // hidden.
            QVERIFY(!w.totalBox(1)->isHidden());
            QVERIFY(!w.totalBox(2)->isHidden());
            QVERIFY(w.totalBox(4)->isHidden());
            QVERIFY(!w.saveButton()->isEnabled());
            // Rows are marked in two ways: toggleRow by index, or selecting a row and pressing the
            // toggle button.
            w.toggleRow(rowOf(g, 1));
            w.grid()->selectRow(rowOf(g, 2));
            w.btnToggleClick();
            // Totals are kept per currency, each shown with its own sign.
            QCOMPARE(w.totalBox(1)->text(), QStringLiteral("20.20 лв."));
            QCOMPARE(w.totalBox(2)->text(), QStringLiteral("5.55 USD"));
            QVERIFY(w.saveButton()->isEnabled());

            // The print: the caption as its header, without the marks' column.
            QTemporaryDir dir;
            const QString pdf = dir.filePath("nonpayed.pdf");
            answers.pushText(pdf);
            w.btnPrintClick();
            // Printing goes through a preview, which the queued path answers.
            QCOMPARE(answers.last().kind, QStringLiteral("preview"));
            const QString text = vt::pdfText(pdf);
            for (const char* s : {"Неплатени стоки към доставчик Доставчик А", "T-100", "20.20", "5.55"})
                QVERIFY2(text.contains(QString::fromUtf8(s)), s);
            // The print leaves out the marks column, yet the grid still shows it after printing.
            QVERIFY(!text.contains(QStringLiteral("За плащане")));
            QVERIFY(w.grid()->isColumnShown("Payed"));

            // "Приключване" answered No: nothing happens.
            answers.pushButton(kit::Button::No);
            w.btnSaveClick();
            QCOMPARE(answers.last().title, QStringLiteral("Приключване"));
            QCOMPARE(answers.last().text,
                     QStringLiteral("Желаете ли да приключите и сумите да бъдат записани?"));
            QVERIFY(w.shopPanel()->isHidden());

            const QStringList before = vt::snapshot(*f.db);
            w.btnSaveClick();
            QVERIFY(!w.shopPanel()->isHidden());
            QVERIFY(!w.grid()->isEnabled());
            // The shop box offers both "Варна" shops and the warehouse, but not the away or closed
            // shops.
            QCOMPARE(items(w.shopBox()), (QStringList{"Варна", "Варна", "Централен склад"}));
            // Cancelling the shop panel unlocks the grid, writes nothing and keeps the marked
            // total.
            w.btnShopCancelClick();
            QVERIFY(w.shopPanel()->isHidden());
            QVERIFY(w.grid()->isEnabled());
            QCOMPARE(vt::snapshot(*f.db), before);
            QCOMPARE(w.totalBox(1)->text(), QStringLiteral("20.20 лв."));

            w.btnSaveClick();
            // The second "Варна" is chosen by its ID, since the two names are identical.
            QVERIFY(kit::selectById(w.shopBox(), 3));
            w.btnChooseClick();
            QCOMPARE(w.result(), int(QDialog::Accepted));
        });
        QVERIFY(TfmNonPayed::open(f.ctx, 1, QStringLiteral("Доставчик А"), nullptr));
        QVERIFY(driven);

        // Only the marked rows 1 and 2 become paid; row 3 stays unpaid.
        QVERIFY(f.paid(1));
        QVERIFY(f.paid(2));
        QVERIFY(!f.paid(3));
        const auto pay = f.db->select("Payments", {}, {"ID"});
        // The opening row plus one row per paid currency, written in currency ID order, so leva
        // comes before dollars.
        QCOMPARE(pay.size(), 3);
        QCOMPARE(pay.at(1).value("ValID").toInt(), 1);
        QCOMPARE(pay.at(1).value("Dal").toDouble(), 20.2);
        QVERIFY(pay.at(1).isNull("Vzel"));
        // The running balance is 50 − 20.2 = 29.8.
        QCOMPARE(pay.at(1).value("Natr").toDouble(), 29.8);
        QCOMPARE(pay.at(1).value("DostID").toInt(), 1);
        QCOMPARE(pay.at(1).value("Date").toDate(), kNow.date());
        QCOMPARE(pay.at(1).value("Note").toString(), QStringLiteral("Изплащане на консигнационни стоки"));
        QCOMPARE(pay.at(2).value("ValID").toInt(), 2);
        QCOMPARE(pay.at(2).value("Dal").toDouble(), 5.55);
        // There is no earlier dollar row, so the balance starts at 0 and drops to −5.55.
        QCOMPARE(pay.at(2).value("Natr").toDouble(), -5.55); // the first row in dollars
        const auto cash = f.db->select("Kasa", {}, {"Id"});
        QCOMPARE(cash.size(), 2);
        // One cash-out row per currency, from shop 3, by user 7, at the fixed time, with the
        // supplier's name in the note.
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(cash.at(i).value("ShopID").toInt(), 3);
            QCOMPARE(cash.at(i).value("UserID").toInt(), 7);
            QCOMPARE(cash.at(i).value("ValID").toInt(), i + 1);
            QVERIFY(cash.at(i).isNull("InSum"));
            QCOMPARE(cash.at(i).value("Note").toString(), QStringLiteral("Плащане към Доставчик А"));
            QCOMPARE(cash.at(i).value("Time").toTime(), kNow.time());
        }
        QCOMPARE(cash.at(0).value("OutSum").toDouble(), 20.2);
        QCOMPARE(cash.at(1).value("OutSum").toDouble(), 5.55);
        // The payment, account and cash rows must agree across the ledgers.
        f.verifyLedgers();
    }

    // Marking and unmarking leaves 0.00 and "Запис" enabled; the payment then writes
    // nothing. Totals are the cents of the rows: 0.1 + 0.2 + 0.3 pays exactly 0.60.
    void noResiduePayment() {
        Fixture f(vt::currentBackend());
        kit::ScriptedResponder answers;
        const QStringList before = vt::snapshot(*f.db);
        dialogs().on<TfmNonPayed>([&](TfmNonPayed& w) {
            QCOMPARE(w.supplierId(), 2);
            // Selecting all of supplier 2's rows totals 0.1 + 0.2 + 0.3 = 0.60.
            w.btnSelectAllClick();
            QCOMPARE(w.totalBox(1)->text(), QStringLiteral("0.60 лв."));
            // Unmarking every row brings the total back to 0.00, yet "Запис" stays enabled.
            for (int r = 0; r < w.grid()->rowCount(); ++r)
                w.toggleRow(r);
            QCOMPARE(w.totalBox(1)->text(), QStringLiteral("0.00 лв."));
            QCOMPARE(w.totals()[1], 0.0);
            QVERIFY(w.saveButton()->isEnabled());
            // Saving and choosing a shop with nothing marked still accepts the window, but it
            // writes nothing, as the snapshot after open() shows.
            w.btnSaveClick();
            w.btnChooseClick();
            QCOMPARE(w.result(), int(QDialog::Accepted));
        });
        QVERIFY(TfmNonPayed::open(f.ctx, 2, QStringLiteral("Доставчик А"), nullptr));
        QCOMPARE(vt::snapshot(*f.db), before);

        // "Деселекция всички" disables "Запис" again.
        dialogs().on<TfmNonPayed>([&](TfmNonPayed& w) {
            w.btnSelectAllClick();
            // Deselecting all disables "Запис", unlike unmarking the rows one by one.
            w.btnDeselectAllClick();
            QVERIFY(!w.saveButton()->isEnabled());
            QCOMPARE(w.totalBox(1)->text(), QStringLiteral("0.00 лв."));
        });
        QVERIFY(TfmNonPayed::open(f.ctx, 2, QStringLiteral("Доставчик А"), nullptr));

        // Calls payUnpaid directly; all three rows are in leva, so one currency is reported.
        const UnpaidResult r =
            payUnpaid(*f.db, {.supplierId = 2, .shopId = 2, .rowNos = {5, 6, 7}, .userId = 7});
        QCOMPARE(r.currencies, QList<int>{1});
        const auto pay = f.db->select("Payments", store::Where::eq({{"DostID", 2}}));
        QCOMPARE(pay.size(), 1);
        // == is used instead of QCOMPARE, whose fuzzy double comparison would hide a residue;
        // totals built from cents give exactly 0.6.
        QVERIFY(pay.first().value("Dal").toDouble() == 0.6);
        QVERIFY(pay.first().value("Natr").toDouble() == -0.6);
        QVERIFY(f.db->first("Kasa", {})->value("OutSum").toDouble() == 0.6);
        f.verifyLedgers();
    }

    // The openers: no unpaid rows gives the message instead of the window; the menu's
    // chooser offers suppliers only and the window opens for the one chosen by its ID.
    void openers() {
        Fixture f(vt::currentBackend());
        kit::ScriptedResponder answers;
        int opened = 0;
        dialogs().on<TfmNonPayed>([&](TfmNonPayed& w) {
            ++opened;
            // Supplier 3 has no unpaid rows, so any window this handler sees must be for supplier
            // 2.
            QCOMPARE(w.supplierId(), 2);
            QCOMPARE(w.grid()->rowCount(), 3);
        });
        // With nothing owed, open() returns false and shows the warning instead of the window, so
        // the handler never runs.
        QVERIFY(!TfmNonPayed::open(f.ctx, 3, QStringLiteral("Доставчик Б"), nullptr));
        QCOMPARE(answers.last().title, QStringLiteral("Съобщение"));
        QCOMPARE(answers.last().text, QStringLiteral("Нямате задължения към този доставчик!"));
        QCOMPARE(answers.last().icon, kit::Icon::Warning);
        QCOMPARE(opened, 0);

        // The supplier chooser opens with the supplier choice checked and the loading indicator
        // hidden.
        dialogs().on<receipt::TDostForm>([](receipt::TDostForm& d) {
            QVERIFY(d.initialLoading()->isHidden());
            QVERIFY(d.supplierChoice()->isChecked());
            QVERIFY(kit::selectById(d.suppliers(), 2)); // the second "Доставчик А"
            d.btnYesClick();
        });
        // Confirming the chooser opens the unpaid window for the supplier chosen by ID, here 2.
        TfmNonPayed::openFromMenu(f.ctx, nullptr);
        QCOMPARE(opened, 1);
        // Rejecting the chooser opens no window, so the count stays at 1.
        dialogs().on<receipt::TDostForm>([](receipt::TDostForm& d) { d.reject(); });
        TfmNonPayed::openFromMenu(f.ctx, nullptr);
        QCOMPARE(opened, 1);
    }

    // Refusals write nothing: a row paid meanwhile elsewhere, a row of another supplier, a
    // shop away or closed; and the window says so. An empty shop list refuses "Избор".
    void refusals() {
        Fixture f(vt::currentBackend());
        const QStringList before = vt::snapshot(*f.db);
        // Each case lists a payUnpaid call for supplier 1 and the refusal text and field it must
        // raise.
        const struct {
            int shopId;
            QList<int> rowNos;
            QString text, field;
        } refused[] = {{2, {1, 4}, unpaidtext::kRowsChanged, unpaidtext::kRowsField},
                       {2, {1, 5}, unpaidtext::kRowsChanged, unpaidtext::kRowsField},
                       {4, {1}, unpaidtext::kNoShop, unpaidtext::kShopField},
                       {5, {1}, unpaidtext::kNoShop, unpaidtext::kShopField}};
        for (const auto& c : refused) {
            // refusalFrom yields a value that is true when the call was refused, with the
            // refusal's text and field.
            const auto refusal = vt::refusalFrom([&] {
                payUnpaid(*f.db, {.supplierId = 1, .shopId = c.shopId, .rowNos = c.rowNos, .userId = 7});
            });
            QVERIFY(refusal);
            QCOMPARE(refusal->text(), c.text);
            QCOMPARE(refusal->field(), c.field);
        }
        QCOMPARE(unpaidtext::kNoShop,
                 QStringLiteral("Няма избран магазин, от чиято каса да бъдат изтеглени сумите!"));
        QCOMPARE(unpaidtext::kRowsChanged,
                 QStringLiteral("Някои от избраните стоки вече са платени или изтрити от друг "
                                "потребител!\rСписъкът ще бъде зареден отново."));
        // None of the four refused calls changed the database.
        QCOMPARE(vt::snapshot(*f.db), before);

        kit::ScriptedResponder answers;
        dialogs().on<TfmNonPayed>([&](TfmNonPayed& w) {
            w.toggleRow(rowOf(w.grid(), 1));
            // Saving with row 1 marked opens the shop panel, with "Варна" as the first shop.
            w.btnSaveClick();
            // Another workstation pays the row while the panel is open.
            f.db->update("Dostavka", {{"Payed", true}}, store::Where::eq({{"No", 1}}));
            const QStringList held = vt::snapshot(*f.db);
            // Choosing now finds row 1 already paid: the window warns, writes nothing and closes
            // the panel.
            w.btnChooseClick();
            QCOMPARE(answers.last().text, unpaidtext::kRowsChanged);
            QCOMPARE(answers.last().title, QStringLiteral("Внимание"));
            QCOMPARE(answers.last().icon, kit::Icon::Warning);
            QCOMPARE(vt::snapshot(*f.db), held);
            QVERIFY(w.shopPanel()->isHidden());
            // The reload drops the paid row, leaving rows 2 and 3 unmarked with a total of 0.00.
            QCOMPARE(w.grid()->rowCount(), 2); // reloaded without it
            QCOMPARE(w.totalBox(1)->text(), QStringLiteral("0.00 лв."));

            // Deactivating every shop leaves the shop box empty.
            f.db->update("Shops", {{"Active", false}}, store::Where::all());
            const QStringList noShops = vt::snapshot(*f.db);
            w.toggleRow(0);
            w.btnSaveClick();
            QCOMPARE(w.shopBox()->count(), 0);
            // "Избор" with no shop warns and keeps the panel open without writing.
            w.btnChooseClick();
            QCOMPARE(answers.last().text, unpaidtext::kNoShop);
            QCOMPARE(answers.last().title, QStringLiteral("Внимание"));
            QCOMPARE(answers.last().icon, kit::Icon::Warning);
            QVERIFY(!w.shopPanel()->isHidden());
            QCOMPARE(vt::snapshot(*f.db), noShops);
            w.btnShopCancelClick();
        });
        QVERIFY(TfmNonPayed::open(f.ctx, 1, QStringLiteral("Доставчик А"), nullptr));
    }

    // Each statement of the payment failing in turn leaves the tables as they were.
    void failureSweep() {
        Fixture f(vt::currentBackend());
        UnpaidResult r;
        // sweepFailures fails each statement of the payment in turn and reports how many there
        // were, at least 7 here.
        QVERIFY(vt::sweepFailures(*f.db, [&] {
                    r = payUnpaid(*f.db, {.supplierId = 1, .shopId = 2, .rowNos = {1, 2, 3}, .userId = 7});
                }) >= 7);
        // The run that got through paid rows 1 to 3: 20.2 + 7 = 27.2 leva and 5.55 dollars.
        QCOMPARE(r.totals, (QList<double>{27.2, 5.55}));
        QVERIFY(f.paid(3));
        // One cash row per paid currency.
        QCOMPARE(f.db->aggregate("count", "Kasa", "Id").toInt(), 2);
        f.verifyLedgers();
    }

    // The pay-out of a second-hand item: amounts not above 0 are refused and the purchase
    // price comes back; a sold item's sale price is the limit; the expense row is booked
    // under its type (added once), without a cash row.
    void payout() {
        Fixture f(vt::currentBackend());
        kit::ScriptedResponder answers;
        // The purchase price 40 is the starting amount, and limit 60 is the highest amount
        // accepted.
        TfrmPay::Item item{.shopId = 2,
                           .contractNo = "12",
                           .article = "Телевизор Орион",
                           .purchasePrice = 40.0,
                           .limit = 60.0};
        {
            TfrmPay dlg(f.ctx, item);
            QCOMPARE(dlg.windowTitle(), QStringLiteral("Изплащане на уред"));
            QCOMPARE(dlg.amountBox()->text(), QStringLiteral("40.00"));
            // Zero, a negative number and non-numeric text each give the same error and put the
            // amount back to 40.00.
            for (const char* typed : {"0", "-5", "абв"}) {
                dlg.amountBox()->setText(typed);
                dlg.btnSaveClick();
                QCOMPARE(answers.last().title, QStringLiteral("Грешка"));
                QCOMPARE(answers.last().text, QStringLiteral("Въведете положителна цена!"));
                QCOMPARE(answers.last().icon, kit::Icon::Error);
                QCOMPARE(dlg.amountBox()->text(), QStringLiteral("40.00"));
            }
            // 60.01 is above the limit 60: refused, and nothing is booked.
            dlg.amountBox()->setText("60.01");
            dlg.btnSaveClick();
            QCOMPARE(answers.last().title, QStringLiteral("Грешка"));
            QCOMPARE(f.db->aggregate("count", "Expenses", "Id").toInt(), 0);
            dlg.amountBox()->setText("55");
            dlg.btnSaveClick();
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QCOMPARE(dlg.amount(), 55.0);
        }
        // A limit of 0 sets no upper bound, so 900 is accepted.
        item.limit = 0;
        {
            TfrmPay dlg(f.ctx, item);
            dlg.amountBox()->setText("900");
            dlg.btnSaveClick();
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
        }
        // Two pay-outs add the expense type only once and share it.
        QCOMPARE(f.db->aggregate("count", "TypeExpense", "ID").toInt(), 1);
        const int type =
            f.db->locate("TypeExpense", {{"type", "Изплащане 2-ра употреба"}})->value("ID").toInt();
        const auto rows = f.db->select("Expenses", {}, {"Id"});
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).value("Sum").toDouble(), 55.0);
        QCOMPARE(rows.at(1).value("Sum").toDouble(), 900.0);
        QCOMPARE(rows.at(0).value("TypeID").toInt(), type);
        QCOMPARE(rows.at(0).value("ShopID").toInt(), 2);
        QCOMPARE(rows.at(0).value("ClerkID").toInt(), 7);
        QCOMPARE(rows.at(0).value("Date").toDate(), kNow.date());
        // The note is "По договор №" followed by the contract number, " - " and the article.
        QCOMPARE(rows.at(0).value("Note").toString(), QStringLiteral("По договор №12 - Телевизор Орион"));
        // Pay-outs book the expense row only and write no cash row.
        QCOMPARE(f.db->aggregate("count", "Kasa", "Id").toInt(), 0);
        // A long article is cut to the note's 50 characters.
        QCOMPARE(payoutNote("7", QString(60, QChar(u'я'))).size(), 50);
    }
};

VELORA_TEST_MAIN(TestUnpaid)
#include "tst_unpaid.moc"
