/*
 * Drives the supplier payments window through its buttons and boxes against a seeded database,
 * once per backend row, and checks the grid, the balance boxes, the printed header, the stored
 * Payments and Kasa rows and the Payments table lock. Each test builds its own Fixture, so every
 * test starts from the same three account rows of supplier 1. init fixes the clock so the default
 * period and each stored date are known; cleanup restores it and drops the dialog handlers.
 * Message boxes and file prompts go to a ScriptedResponder, which records each one and answers
 * with whatever button or text was pushed before the call. Windows that the code under test opens
 * itself are worked by handlers registered on dialogs(); failureSweep calls the posting function
 * directly.
 */
#include "core/clock.h"
#include "finance/ledgercheck.h"
#include "finance/ui/nonpayedwindow.h"
#include "kit/grid/grid.h"
#include "kit/messages.h"
#include "kit/panels.h"
#include "kit/periodbar.h"
#include "kit/scripteddialogs.h"
#include "receipt/ui/dostwindows.h"
#include "shell/maincommands.h"
#include "shell/mainviews.h"
#include "shell/shellfixture.h"
#include "stockops/supplieraccount.h"
#include "stockops/ui/transactwindow.h"
#include "store/locks.h"
#include "support/pdftext.h"
#include "support/postingsweep.h"
#include "support/testenv.h"
#include "support/workstation.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

using namespace stockops;

namespace {

// Works the windows the tests open; cleanup() clears each test's steps.
kit::ScriptedDialogs& dialogs() {
    // Built on first use and shared by all tests, so a handler left registered would also meet the
    // next test's windows.
    static kit::ScriptedDialogs script;
    return script;
}

// The default period runs from the first of this month to this day, and every movement the window
// writes is stored with this day's date.
const QDateTime kNow(QDate(2026, 3, 10), QTime(11, 20, 0));

// Leva and dollars active; shops: the warehouse, "Варна", "Бургас" away. Suppliers 1 and 2
// both show as "Еднакъв" (the second with a trailing blank), 3 is "Доставчик Б". Supplier 1's account: 250 лв
// taken in February (outside this month), 40 USD taken and 10 USD paid this month.
struct Fixture {
    // Members are initialised in declaration order, so bases must stay declared before db, which
    // is opened from it.
    explicit Fixture(const QString& backend) : bases(backend), db(bases.open()) {
        // Activating currency 2 gives the window a second balance box, for USD, beside the BGN
        // one.
        db->update("Currency", {{"Active", true}}, store::Where::eq({{"IDcur", 2}}));
        db->insert("Shops", {{"ID", 2}, {"Name", "Варна"}, {"Active", true}});
        db->insert("Shops", {{"ID", 4}, {"Name", "Бургас"}, {"Active", true}, {"Away", true}});
        db->insert("clerks", {{"ID", 7}, {"Name", "Иван Петров"}, {"Active", true}});
        db->insert("Delivers", {{"ID", 1}, {"Name", "Еднакъв"}, {"Active", true}});
        db->insert("Delivers", {{"ID", 2}, {"Name", "Еднакъв "}, {"Active", false}}); // names are unique
        db->insert("Delivers", {{"ID", 3}, {"Name", "Доставчик Б"}, {"Active", true}});
        // Natr holds the running balance per currency after each row: BGN 250; USD 40 after taking
        // 40, then 40 − 10 = 30 after paying 10.
        account(QDate(2026, 2, 20), 1, 250, 0, 250, "доставка");
        account(QDate(2026, 3, 2), 2, 40, 0, 40, "доставка USD");
        account(QDate(2026, 3, 5), 2, 0, 10, 30, "плащане USD");
        ctx.db = db.get();
        ctx.session.userId = 7;
    }
    // Always for supplier 1 at 9:00. A zero for taken or paid is stored as NULL, so a row has only
    // Vzel or only Dal, which is the shape of the window's own rows. The caller supplies Natr;
    // nothing here computes it.
    void account(const QDate& date, int currency, double taken, double paid, double natr, const char* note) {
        db->insert("Payments", {{"Date", date},
                                {"Time", QTime(9, 0)},
                                {"DostID", 1},
                                {"Vzel", taken > 0 ? QVariant(taken) : QVariant()},
                                {"Dal", paid > 0 ? QVariant(paid) : QVariant()},
                                {"ValID", currency},
                                {"Natr", natr},
                                {"Note", QString::fromUtf8(note)}});
    }
    // Every test that writes ends with this check on the whole database.
    void verifyLedgers() { vt::verifyLedgers(*db); }
    // Tries the Payments write lock from a second connection; success means no one else holds it,
    // the window under test included.
    bool paymentsFree() {
        auto other = bases.open();
        return store::TableWriteLock::tryAcquire(*other, "Payments") != nullptr;
    }
    vt::TestBases bases;
    std::unique_ptr<store::Database> db;
    kit::AppContext ctx;
};

// Collects the text of every group line, such as the per-currency heading with its sums, read from
// the first shown column.
QStringList groupTexts(const kit::Grid* g) {
    QStringList out;
    for (const kit::GridLine& l : g->lines(kit::GridRows::All))
        if (l.kind == kit::GridLine::Group) out << g->lineText(l, g->shownColumns().first());
    return out;
}

// Gives each data row's Note in the order the grid shows the rows, which is how the tests check
// sorting and filtering.
QStringList notes(const kit::Grid* g) {
    QStringList out;
    for (int r : g->rowsInDisplayOrder())
        out << g->value(r, "Note").toString();
    return out;
}

// Kind is the combo index (0 shows "Плащане", 1 shows "Вземане"); currency and shop are ids. A
// failing QVERIFY here returns only from this helper, so the calling test goes on after the
// failure is recorded.
void enter(TTransactForm& w, int kind, const QString& amount, int currency, const QString& note, int shop) {
    w.btnTransactClick();
    QVERIFY(w.entering());
    w.kindBox()->setCurrentIndex(kind);
    w.sumEdit()->setText(amount);
    // selectById gives false when the id is not in the box. This is why amountRules opens the
    // panel without this helper when no shop is active.
    QVERIFY(kit::selectById(w.currencyBox(), currency));
    w.noteEdit()->setText(note);
    QVERIFY(kit::selectById(w.shopBox(), shop));
}

} // namespace

class TestTransact : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each test runs once for each backend row added here, and each Fixture opens the current
    // row's backend.
    void initTestCase_data() { vt::addBackendRows(); }
    // The clock must be fixed before any window is built, since the period bar takes its default
    // range from it.
    void init() { core::Clock::setFixed(kNow); }
    void cleanup() {
        // Runs even after a failed test, so neither the fixed clock nor a handler carries over.
        core::Clock::reset();
        dialogs().clear();
    }

    // Opening on the first supplier by name: this month's rows grouped by currency with
    // their sums, the balances over all dates; without the period every row; the print's
    // header.
    void browsing() {
        Fixture f(vt::currentBackend());
        kit::ScriptedResponder answers;
        TTransactForm w(f.ctx);
        // With no rows in the grid, printing asks nothing, not even for a file.
        w.btnPrintClick(); // an empty list prints nothing
        QVERIFY(answers.seen().isEmpty());
        QCOMPARE(w.windowTitle(), QStringLiteral("Плащания към доставчици"));
        QCOMPARE(w.minimumSize(), QSize(693, 495));
        // All three suppliers are listed, including the inactive supplier 2.
        QCOMPARE(w.supplierBox()->count(), 3);
        // The box opens on the first name in order: "Доставчик Б" comes before both "Еднакъв",
        // since Д precedes Е.
        QCOMPARE(w.supplierBox()->currentText(), QStringLiteral("Доставчик Б"));
        QCOMPARE(w.period()->from(), QDate(2026, 3, 1));
        QCOMPARE(w.period()->to(), kNow.date());
        QCOMPARE(w.grid()->rowCount(), 0);
        // Supplier 3 has no rows, so each currency's balance shows zero.
        QCOMPARE(w.balanceBox(1)->text(), QStringLiteral("0.00 BGN"));
        QCOMPARE(w.balanceBox(2)->text(), QStringLiteral("0.00 USD"));
        // The first box sits at x 5 and is 100 wide; with a 4-pixel gap the second starts at 109.
        QCOMPARE(w.balanceBox(2)->geometry(), QRect(5 + 104, 16, 100, w.balanceBox(2)->height()));
        // An id without a box gives null.
        QVERIFY(!w.balanceBox(4));

        QVERIFY(kit::selectById(w.supplierBox(), 1));
        // Only this month's rows are shown, newest first. The USD payment precedes the earlier USD
        // taking, and last month's BGN row falls outside the period.
        QCOMPARE(notes(w.grid()), (QStringList{"плащане USD", "доставка USD"}));
        QCOMPARE(groupTexts(w.grid()), QStringList{"Валута: USD (Взети 40.00, Изплатени 10.00)"});
        // Balances ignore the period: BGN 250 comes from last month's row, and USD 30 is the last
        // USD Natr.
        QCOMPARE(w.balanceBox(1)->text(), QStringLiteral("250.00 BGN"));
        QCOMPARE(w.balanceBox(2)->text(), QStringLiteral("30.00 USD"));
        QCOMPARE(w.headerLines(), (QStringList{"Тарнзакции - Еднакъв", "От 01.03.2026 до 10.03.2026"}));
        QTemporaryDir dir;
        const QString pdf = dir.filePath("transact.pdf");
        // The file prompt is answered with this path, so the preview writes the PDF there for
        // pdfText to read back.
        answers.pushText(pdf);
        w.btnPrintClick();
        QCOMPARE(answers.last().kind, QStringLiteral("preview"));
        const QString text = vt::pdfText(pdf);
        for (const char* s : {"Тарнзакции - Еднакъв", "От 01.03.2026 до 10.03.2026", "Стр. 1 от 1",
                              "плащане USD", "Взети 40.00, Изплатени 10.00"})
            QVERIFY2(text.contains(QString::fromUtf8(s)), s);

        // Unchecking disables the period bar and drops the date filter. The BGN row then comes
        // first, its group ahead of the USD group, and the header's date line is left empty.
        w.periodCheck()->setChecked(false);
        QVERIFY(!w.period()->isEnabled());
        QCOMPARE(notes(w.grid()), (QStringList{"доставка", "плащане USD", "доставка USD"}));
        QCOMPARE(w.headerLines(), (QStringList{"Тарнзакции - Еднакъв", ""}));
        // The other "Еднакъв" has nothing.
        QVERIFY(kit::selectById(w.supplierBox(), 2));
        QCOMPARE(w.grid()->rowCount(), 0);
        QCOMPARE(w.balanceBox(1)->text(), QStringLiteral("0.00 BGN"));
    }

    // A payment and a loan: the account rows with their running balances, the cash rows
    // of the shop chosen, the balances shown; the lock held while the panel is open.
    void paymentAndLoan() {
        Fixture f(vt::currentBackend());
        kit::ScriptedResponder answers;
        TTransactForm w(f.ctx);
        QVERIFY(kit::selectById(w.supplierBox(), 1));
        // Before the panel opens, nobody holds the lock.
        QVERIFY(f.paymentsFree());
        enter(w, 0, "100", 1, "в брой", 2);
        QCOMPARE(w.kindBox()->currentText(), QStringLiteral("Плащане"));
        // Opening the panel takes the lock and disables the supplier choice, so the supplier
        // cannot change during the entry.
        QVERIFY(!f.paymentsFree());
        QVERIFY(!w.supplierBox()->isEnabled());
        // Closing is refused while the movement is entered.
        QCloseEvent close;
        // A QCloseEvent starts out accepted; the window clears that while a movement is being
        // entered.
        QApplication::sendEvent(&w, &close);
        QVERIFY(!close.isAccepted());
        // No button is pushed for the confirmation, and the save still goes through.
        w.btnSaveClick();
        QCOMPARE(answers.last().title, QStringLiteral("Внимание"));
        QCOMPARE(answers.last().text, QStringLiteral("ВНИМАНИЕ!  След запис няма да можете да изтриете\r"
                                                     "транзакцията! Желаете ли сумата да бъде записана?"));
        QVERIFY(!w.entering());
        QVERIFY(f.paymentsFree());
        // A payment lowers the balance: 250 − 100 = 150.
        QCOMPARE(w.balanceBox(1)->text(), QStringLiteral("150.00 BGN"));

        // Kind 1 is taken from the supplier and raises the USD balance, 30 + 100 = 130, while BGN
        // stays at 150.
        enter(w, 1, "100", 2, "заем", 2);
        QCOMPARE(w.kindBox()->currentText(), QStringLiteral("Вземане"));
        w.btnSaveClick();
        QCOMPARE(w.balanceBox(2)->text(), QStringLiteral("130.00 USD"));
        QCOMPARE(w.balanceBox(1)->text(), QStringLiteral("150.00 BGN"));

        const auto pay = f.db->select("Payments", {}, {"ID"});
        // Rows are ordered by ID: the three fixture rows, then index 3 for the payment and 4 for
        // the loan.
        QCOMPARE(pay.size(), 5);
        QCOMPARE(pay.at(3).value("Dal").toDouble(), 100.0);
        QVERIFY(pay.at(3).isNull("Vzel"));
        // Natr on the new row is the balance after it, the same number the box shows.
        QCOMPARE(pay.at(3).value("Natr").toDouble(), 150.0);
        QCOMPARE(pay.at(3).value("Note").toString(), QStringLiteral("в брой"));
        QCOMPARE(pay.at(3).value("Date").toDate(), kNow.date());
        QCOMPARE(pay.at(4).value("Vzel").toDouble(), 100.0);
        QCOMPARE(pay.at(4).value("Natr").toDouble(), 130.0);
        QCOMPARE(pay.at(4).value("ValID").toInt(), 2);
        // Each movement also books a cash row for shop 2: the payment as money out (OutSum), the
        // loan as money in (InSum). Each carries the clerk's user id and a note naming the
        // supplier.
        const auto cash = f.db->select("Kasa", {}, {"Id"});
        QCOMPARE(cash.size(), 2);
        QCOMPARE(cash.at(0).value("OutSum").toDouble(), 100.0);
        QCOMPARE(cash.at(0).value("ShopID").toInt(), 2);
        QCOMPARE(cash.at(0).value("ValID").toInt(), 1);
        QCOMPARE(cash.at(0).value("UserID").toInt(), 7);
        QCOMPARE(cash.at(0).value("Note").toString(), QStringLiteral("Плащане към доставчик Еднакъв"));
        QCOMPARE(cash.at(1).value("InSum").toDouble(), 100.0);
        QCOMPARE(cash.at(1).value("ValID").toInt(), 2);
        QCOMPARE(cash.at(1).value("Note").toString(), QStringLiteral("Заем към доставчик Еднакъв"));
        // This month's rows by currency, newest first.
        QCOMPARE(notes(w.grid()), (QStringList{"в брой", "заем", "плащане USD", "доставка USD"}));
        f.verifyLedgers();
    }

    // A balance is never cut: its box grows to the amount and the boxes after it move on, back
    // to 100 pixels for small amounts. The note takes what the account's note holds and the
    // account row keeps all of it.
    void balancesAndNoteWhole() {
        Fixture f(vt::currentBackend());
        // A BGN row whose balance, 250 + 559613.97 = 559863.97, is far wider than a 100-pixel box.
        f.account(QDate(2026, 3, 6), 1, 559613.97, 0, 559863.97, "голяма доставка");
        kit::ScriptedResponder answers;
        TTransactForm w(f.ctx);
        QVERIFY(kit::selectById(w.supplierBox(), 1));
        QLineEdit* bgn = w.balanceBox(1);
        QLineEdit* usd = w.balanceBox(2);
        // Amounts use a blank as the thousands separator and show two decimals.
        QCOMPARE(bgn->text(), QStringLiteral("559 863.97 BGN"));
        // The text with the box's border and the two pixels QLineEdit keeps on each side.
        QVERIFY2(bgn->width() >= bgn->fontMetrics().horizontalAdvance(bgn->text()) + 6,
                 qPrintable(QString::number(bgn->width())));
        // QRect::right() is left + width − 1, so + 1 reaches the box's edge and + 4 is the same
        // gap as between small boxes.
        QCOMPARE(usd->geometry(), QRect(bgn->geometry().right() + 1 + 4, 16, 100, usd->height()));
        // The balances group widens past the moved box.
        QVERIFY(w.findChild<QWidget*>("gbBalances")->minimumWidth() > usd->geometry().right());
        // Supplier 2 has no rows, so both boxes go back to width 100 at x 5 and 109.
        QVERIFY(kit::selectById(w.supplierBox(), 2));
        QCOMPARE(bgn->geometry(), QRect(5, 16, 100, bgn->height()));
        QCOMPARE(usd->geometry(), QRect(5 + 104, 16, 100, usd->height()));
        // The account's columns grow to their amounts, the bold balance's included.
        f.db->insert("Payments", {{"Date", QDate(2026, 3, 7)},
                                  {"Time", QTime(9, 0)},
                                  {"DostID", 3},
                                  {"Vzel", 999999000.0},
                                  {"ValID", 1},
                                  {"Natr", 999999000.0},
                                  {"Note", "заем"}});
        QVERIFY(kit::selectById(w.supplierBox(), 3));
        // Natr's width is checked against a bold copy of the view's font, Vzel's against the plain
        // font.
        QFont bold = w.grid()->view()->font();
        bold.setBold(true);
        QVERIFY(w.grid()->columnWidth("Natr") >=
                QFontMetrics(bold).horizontalAdvance(QStringLiteral("999 999 000.00")) + 12);
        QVERIFY(w.grid()->columnWidth("Vzel") >=
                w.grid()->view()->fontMetrics().horizontalAdvance(QStringLiteral("999 999 000.00")) + 12);
        // Note keeps a fixed 260 pixels whatever its contents.
        QCOMPARE(w.grid()->columnWidth("Note"), 260);

        QVERIFY(kit::selectById(w.supplierBox(), 1));
        enter(w, 0, "10", 1, "", 2);
        const QString note = QStringLiteral("Плащане по фактури 101, 102 и 103 от март, в брой.");
        // 50 characters, the most the note field holds.
        QCOMPARE(note.size(), 50);
        w.noteEdit()->insert(note + QStringLiteral("!")); // as typed: the box stops at the field's width
        // The 51st character, the "!", is dropped.
        QCOMPARE(w.noteEdit()->text(), note);
        w.btnSaveClick(); // the confirmation: Yes
        QVERIFY(!w.entering());
        // The stored note is the full 50 characters, not cut any further.
        QCOMPARE(f.db->select("Payments", {}, {"ID"}).last().value("Note").toString(), note);
        f.verifyLedgers();
    }

    // Zero is refused and the panel (with its lock) stays; a negative amount only after
    // the question, booked with the cash on the other side; No to a question writes nothing;
    // "Отказ" releases the lock; no shop to pay from refuses the save.
    void amountRules() {
        Fixture f(vt::currentBackend());
        kit::ScriptedResponder answers;
        TTransactForm w(f.ctx);
        QVERIFY(kit::selectById(w.supplierBox(), 1));
        // The snapshot of all tables lets the later checks prove that refused saves write nothing.
        const QStringList before = vt::snapshot(*f.db);
        enter(w, 0, "0", 1, "", 2);
        w.btnSaveClick();
        QCOMPARE(answers.last().title, QStringLiteral("Грешка"));
        QCOMPARE(answers.last().text, QStringLiteral("Не можете да въвеждате нулеви стойности!"));
        QCOMPARE(answers.last().icon, kit::Icon::Error);
        // A refused amount leaves the panel open and the lock held, so the user can correct the
        // amount.
        QVERIFY(w.entering());
        QVERIFY(!f.paymentsFree());
        // Negative zero still counts as zero.
        w.sumEdit()->setText("-0.00");
        w.btnSaveClick();
        QCOMPARE(answers.last().text, QStringLiteral("Не можете да въвеждате нулеви стойности!"));
        // Three decimals, exponent form and an amount of 10^15 are each reported as invalid.
        for (const char* bad : {"0.004", "5e-3", "1e15"}) { // no plain amount to the cent
            w.sumEdit()->setText(bad);
            w.btnSaveClick();
            QCOMPARE(answers.last().text, QStringLiteral("Невалидно число!"));
        }

        w.sumEdit()->setText("-20");
        // Only one button is pushed: No to the negative-amount question ends the save before the
        // confirmation.
        answers.pushButton(kit::Button::No);
        w.btnSaveClick();
        QCOMPARE(answers.last().text,
                 QStringLiteral("ВНИМАНИЕ! Въвели сте отрицателна стойност!\rЖелаете ли да продължите?"));
        // Two answers, used in order: Yes to the negative-amount question, then No to the
        // confirmation. The panel stays open and nothing is written.
        answers.pushButton(kit::Button::Yes);
        answers.pushButton(kit::Button::No);
        w.btnSaveClick();
        QVERIFY(w.entering());
        QCOMPARE(vt::snapshot(*f.db), before);

        // Cancel closes the panel and frees the lock without writing.
        w.btnCancelClick();
        QVERIFY(!w.entering());
        QVERIFY(f.paymentsFree());
        QCOMPARE(vt::snapshot(*f.db), before);

        enter(w, 0, "-20", 1, "корекция", 2);
        w.btnSaveClick(); // Yes, Yes
        const QSqlRecord last = f.db->select("Payments", {}, {"ID"}).last();
        // A negative payment is stored as it stands, so the balance becomes 250 − (−20) = 270.
        QCOMPARE(last.value("Dal").toDouble(), -20.0);
        QCOMPARE(last.value("Natr").toDouble(), 270.0);
        // The cash side flips: the negative payment brings 20 into the shop's cash as InSum and
        // leaves OutSum null. It is the only Kasa row in this test.
        const auto cash = f.db->first("Kasa", {});
        QCOMPARE(cash->value("InSum").toDouble(), 20.0);
        QVERIFY(cash->isNull("OutSum"));
        f.verifyLedgers();

        // No shop left to pay from.
        f.db->update("Shops", {{"Active", false}}, store::Where::all());
        TTransactForm empty(f.ctx);
        QVERIFY(kit::selectById(empty.supplierBox(), 1));
        empty.btnTransactClick();
        QCOMPARE(empty.shopBox()->count(), 0);
        empty.sumEdit()->setText("5");
        const QStringList held = vt::snapshot(*f.db);
        empty.btnSaveClick();
        QCOMPARE(answers.last().text, accounttext::kNoShop);
        // The refusal keeps the panel open and writes nothing.
        QVERIFY(empty.entering());
        QCOMPARE(vt::snapshot(*f.db), held);
        // Cancel releases this window's lock, so the next window can take it.
        empty.btnCancelClick();

        // A supplier deleted meanwhile on another workstation: nothing written, the list
        // of suppliers read again.
        f.db->update("Shops", {{"Active", true}}, store::Where::all());
        f.db->insert("Delivers", {{"ID", 9}, {"Name", "Изтрит"}, {"Active", true}});
        TTransactForm gone(f.ctx);
        QVERIFY(kit::selectById(gone.supplierBox(), 9));
        enter(gone, 0, "5", 1, "", 2);
        // The supplier is removed through the test's own connection after the panel opened, while
        // the window still lists it.
        f.db->remove("Delivers", store::Where::eq({{"ID", 9}}));
        const QStringList withoutIt = vt::snapshot(*f.db);
        gone.btnSaveClick();
        QCOMPARE(answers.last().text, accounttext::kNoSupplier);
        // Unlike a bad amount, a missing supplier closes the panel, and the list is read again
        // without id 9.
        QVERIFY(!gone.entering());
        QCOMPARE(gone.supplierBox()->findData(9), -1);
        QCOMPARE(vt::snapshot(*f.db), withoutIt);
        // This refusal also releases the lock.
        QVERIFY(f.paymentsFree());
    }

    // Shown, the window has the focus on the supplier box and no default button; reading the
    // list again on a change of the supplier or the period leaves the focus where it was. While
    // a movement is entered "Запис" is the default button.
    void focusAndDefaultButton() {
        Fixture f(vt::currentBackend());
        kit::ScriptedResponder answers;
        TTransactForm w(f.ctx);
        w.show();
        // The focus checks need the window shown and active.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(QApplication::focusWidget(), w.supplierBox());
        for (const QPushButton* b : w.findChildren<QPushButton*>())
            QVERIFY2(!b->isDefault(), qPrintable(b->objectName()));
        QVERIFY(kit::selectById(w.supplierBox(), 1));
        // Supplier 1 has two rows this month. The reload after the choice leaves the focus on the
        // supplier box.
        QCOMPARE(w.grid()->rowCount(), 2);
        QCOMPARE(QApplication::focusWidget(), w.supplierBox());
        // The focus is moved first, so the check after the reload shows that it stayed on the
        // check box.
        w.periodCheck()->setFocus();
        w.periodCheck()->setChecked(false);
        QCOMPARE(w.grid()->rowCount(), 3);
        QCOMPARE(QApplication::focusWidget(), w.periodCheck());

        enter(w, 0, "10", 1, "", 2);
        // While a movement is entered, Save is the default button, so Return in the amount field
        // saves.
        QVERIFY(w.transactPanel()->findChild<QPushButton*>("btnSave")->isDefault());
        QTest::keyClick(w.sumEdit(), Qt::Key_Return); // the confirmation: Yes
        QCOMPARE(answers.last().text, accounttext::kConfirm);
        QVERIFY(!w.entering());
        // The saved payment lowers the balance: 250 − 10 = 240.
        QCOMPARE(w.balanceBox(1)->text(), QStringLiteral("240.00 BGN"));
        f.verifyLedgers();
    }

    // The last supplier deleted meanwhile: the movement is refused, the list and the balances
    // of the supplier gone are no longer shown.
    void lastSupplierDeleted() {
        Fixture f(vt::currentBackend());
        kit::ScriptedResponder answers;
        TTransactForm w(f.ctx);
        QVERIFY(kit::selectById(w.supplierBox(), 1));
        QCOMPARE(w.grid()->rowCount(), 2);
        enter(w, 0, "5", 1, "", 2);
        // Every supplier is removed after the panel opened, so the list read again after the
        // refusal is empty.
        f.db->remove("Delivers", store::Where::all());
        const QStringList before = vt::snapshot(*f.db);
        w.btnSaveClick();
        QCOMPARE(answers.last().text, accounttext::kNoSupplier);
        QVERIFY(!w.entering());
        // With no supplier left, the grid is emptied and both balances fall back to zero.
        QCOMPARE(w.supplierBox()->count(), 0);
        QCOMPARE(w.grid()->rowCount(), 0);
        QCOMPARE(w.balanceBox(1)->text(), QStringLiteral("0.00 BGN"));
        QCOMPARE(w.balanceBox(2)->text(), QStringLiteral("0.00 USD"));
        QCOMPARE(vt::snapshot(*f.db), before);
        QVERIFY(f.paymentsFree());
    }

    // Another process holds the supplier accounts: the panel does not open; once that
    // process is killed, it does.
    void lockHeldElsewhere() {
        Fixture f(vt::currentBackend());
        kit::ScriptedResponder answers;
        TTransactForm w(f.ctx);
        {
            // A helper process on its own connection holds the Payments lock. answer() reports
            // "acquired" once it holds it, and only then does the window try.
            vt::Workstation other("helper_store", f.bases, {"tablelock", "Payments"});
            QCOMPARE(other.answer(), QStringLiteral("acquired"));
            // The panel refuses to open while the lock is held elsewhere, and shows the warning
            // below.
            w.btnTransactClick();
            QVERIFY(!w.entering());
            QCOMPARE(answers.last().title, QStringLiteral("Внимание"));
            QCOMPARE(answers.last().text,
                     QStringLiteral("В момента друг потребител работи с тази базата данни\r"
                                    "Моля, изчакайте и опитайте отново след няколко минути"));
            QCOMPARE(answers.last().icon, kit::Icon::Warning);
            // Killed inside the scope, so the Workstation object is gone before the retries start.
            other.kill();
        }
        // The server may take a moment to end the killed workstation's session and its lock.
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Each try clicks again. A try that still finds the lock shows the warning again,
                // and answers records it; the tries stop after 10 seconds.
                w.btnTransactClick();
                return w.entering();
            },
            10000));
        // Leaving the panel releases the lock before the fixture goes.
        w.btnCancelClick();
    }

    // Two suppliers of one name: the movement books to the one chosen, by its ID.
    void duplicateNames() {
        Fixture f(vt::currentBackend());
        kit::ScriptedResponder answers;
        TTransactForm w(f.ctx);
        // Supplier 2, the inactive one with the trailing blank, can still be chosen and booked to.
        QVERIFY(kit::selectById(w.supplierBox(), 2));
        enter(w, 1, "12.5", 1, "", 2);
        w.btnSaveClick();
        const QSqlRecord last = f.db->select("Payments", {}, {"ID"}).last();
        QCOMPARE(last.value("DostID").toInt(), 2);
        // With no earlier rows for supplier 2, Natr is just the loan: 12.5.
        QCOMPARE(last.value("Natr").toDouble(), 12.5);
        QCOMPARE(w.balanceBox(1)->text(), QStringLiteral("12.50 BGN"));
        f.verifyLedgers();
    }

    // "На неизплатени стоки": the window for the supplier chosen, or the message; the
    // balances show the payment made there.
    void jumpToUnpaidGoods() {
        Fixture f(vt::currentBackend());
        kit::ScriptedResponder answers;
        f.db->insert("Art", {{"Artikul", "Телевизори"}});
        f.db->insert("Marka", {{"Marka", "Орион"}});
        f.db->insert("Model", {{"IDmarka", 1}, {"IDart", 1}, {"Model", "T-100"}, {"Active", true}});
        // One unpaid consignment for supplier 1: 2 units at 25 BGN, 50 in all.
        f.db->insert("Dostavka", {{"DostID", 1},
                                  {"IDmodel", 1},
                                  {"Price", 25.0},
                                  {"ValuteID", 1},
                                  {"count", 2},
                                  {"Data", QDate(2026, 3, 1)},
                                  {"ShopID", 1},
                                  {"Payed", false}});
        TTransactForm w(f.ctx);
        int opened = 0;
        // Runs each time the window opens the unpaid-goods dialog. It checks the supplier passed
        // in, selects every delivery, saves and pays from shop 2.
        dialogs().on<finance::TfmNonPayed>([&](finance::TfmNonPayed& n) {
            ++opened;
            QCOMPARE(n.supplierId(), 1);
            n.btnSelectAllClick();
            n.btnSaveClick();
            QVERIFY(kit::selectById(n.shopBox(), 2));
            n.btnChooseClick();
        });
        // Supplier 3 has no unpaid deliveries, so the action only shows the message and the
        // handler never runs.
        QVERIFY(kit::selectById(w.supplierBox(), 3));
        w.unpaidAction()->trigger();
        QCOMPARE(answers.last().text, QStringLiteral("Нямате задължения към този доставчик!"));
        QCOMPARE(opened, 0);
        QVERIFY(kit::selectById(w.supplierBox(), 1));
        w.unpaidAction()->trigger();
        QCOMPARE(opened, 1);
        // Paying the goods posts to the account: 250 − 50 = 200, shown as the newest row.
        QCOMPARE(w.balanceBox(1)->text(), QStringLiteral("200.00 BGN"));
        QCOMPARE(notes(w.grid()).first(), QStringLiteral("Изплащане на консигнационни стоки"));
        f.verifyLedgers();
    }

    // From the main window's menu: the consignment goods paid, then a payment and a loan on
    // the account; the balances show them.
    void fromTheMenu() {
        Fixture f(vt::currentBackend());
        f.db->insert("Art", {{"Artikul", "Телевизори"}});
        f.db->insert("Marka", {{"Marka", "Орион"}});
        f.db->insert("Model", {{"IDmarka", 1}, {"IDart", 1}, {"Model", "T-100"}, {"Active", true}});
        f.db->insert("Dostavka", {{"DostID", 1},
                                  {"IDmodel", 1},
                                  {"Price", 25.0},
                                  {"ValuteID", 1},
                                  {"count", 2},
                                  {"Data", QDate(2026, 3, 1)},
                                  {"ShopID", 1},
                                  {"Payed", false}});
        kit::ScriptedResponder answers;
        // Opens the full main window on the same bases, so its commands see the seeded tables.
        auto main = st::openMain(f.bases);
        QVERIFY(main);
        shell::MainCommands& commands = main->views().commands();

        // The supplier picker the menu command shows first: choose supplier 1 and confirm.
        dialogs().on<receipt::TDostForm>([](receipt::TDostForm& d) {
            QVERIFY(kit::selectById(d.suppliers(), 1));
            d.btnYesClick();
        });
        dialogs().on<finance::TfmNonPayed>([](finance::TfmNonPayed& n) {
            n.btnSelectAllClick();
            n.btnSaveClick();
            QVERIFY(kit::selectById(n.shopBox(), 2));
            n.btnChooseClick();
        });
        QVERIFY(commands.action("mnNonPayedDelivers")->isEnabled());
        commands.action("mnNonPayedDelivers")->trigger();
        // The delivery is marked paid after the unpaid-goods dialog saves.
        QCOMPARE(f.db->first("Dostavka", {})->value("Payed").toBool(), true);

        QStringList balances;
        // Handles the payments window that the menu opens. The checks after trigger() read what it
        // gathered in balances.
        dialogs().once<TTransactForm>([&](TTransactForm& w) {
            kit::selectById(w.supplierBox(), 1);
            enter(w, 0, "30", 1, "", 2);
            w.btnSaveClick();
            enter(w, 1, "15", 2, "", 2);
            w.btnSaveClick();
            // Read inside the handler, while the window still exists.
            balances << w.balanceBox(1)->text() << w.balanceBox(2)->text();
            w.close();
        });
        QVERIFY(commands.button("tbPayDost")->isEnabled());
        commands.action("mnPayDelivers")->trigger();
        QCOMPARE(balances, (QStringList{"170.00 BGN", "45.00 USD"})); // 250 − 50 − 30; 30 + 15
        const auto cash = f.db->select("Kasa", {}, {"Id"});
        QCOMPARE(cash.size(), 3);
        // The unpaid-goods payment is also cash out of shop 2, booked before the two movements.
        QCOMPARE(cash.at(0).value("OutSum").toDouble(), 50.0);
        QCOMPARE(cash.at(1).value("OutSum").toDouble(), 30.0);
        QCOMPARE(cash.at(2).value("InSum").toDouble(), 15.0);
        f.verifyLedgers();
    }

    // Each statement of a movement failing in turn leaves the tables as they were.
    void failureSweep() {
        Fixture f(vt::currentBackend());
        // r holds the last run's result. 30 − 7.25 = 22.75 USD shows that one payment stayed
        // booked on top of the fixture's balance.
        MovementResult r;
        // sweepFailures gives the number of statements it made fail; a movement must have issued
        // at least three.
        QVERIFY(vt::sweepFailures(*f.db, [&] {
                    r = postAccountMovement(*f.db, {.kind = AccountKind::Payment,
                                                    .supplierId = 1,
                                                    .currencyId = 2,
                                                    .amount = 7.25,
                                                    .note = "x",
                                                    .shopId = 2,
                                                    .userId = 7});
                }) >= 3);
        QCOMPARE(r.balance, 22.75);
        const QStringList before = vt::snapshot(*f.db);
        // refusalFrom captures the refusal the call produces, or gives none.
        const auto noShop = vt::refusalFrom([&] {
            // Shop 4 is the away shop; choosing it is refused with the same text as having no
            // shop.
            postAccountMovement(*f.db, {.supplierId = 1, .currencyId = 1, .amount = 1, .shopId = 4});
        });
        QVERIFY(noShop);
        QCOMPARE(noShop->text(),
                 QStringLiteral("Няма избран магазин, от чиято каса да бъде направена транзакцията!"));
        // The refusal names the field at fault, so the window can point at it.
        QCOMPARE(noShop->field(), accounttext::kShopField);
        const auto noSupplier = vt::refusalFrom([&] {
            // No supplier with id 9 exists in this fixture.
            postAccountMovement(*f.db, {.supplierId = 9, .currencyId = 1, .amount = 1, .shopId = 2});
        });
        QVERIFY(noSupplier);
        QCOMPARE(noSupplier->text(), QStringLiteral("Избраният доставчик вече не съществува!"));
        QCOMPARE(noSupplier->field(), accounttext::kSupplierField);
        // Neither refusal wrote anything.
        QCOMPARE(vt::snapshot(*f.db), before);
        f.verifyLedgers();
    }
};

VELORA_TEST_MAIN(TestTransact)
#include "tst_transact.moc"
