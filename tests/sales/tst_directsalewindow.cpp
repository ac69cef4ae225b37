// The direct sale and the leasing payment through the main window: F10 on stock rows, the
// line dialog, "Запис", and later the company's payment by list from the Finance menu.
#include "core/clock.h"
#include "finance/leasing.h"
#include "finance/ledgercheck.h"
#include "finance/ui/paycreditwindow.h"
#include "kit/grid/grid.h"
#include "kit/messages.h"
#include "kit/scripteddialogs.h"
#include "sales/ui/directsalewindow.h"
#include "salesfixture.h"
#include "shell/directsalemode.h"
#include "shell/maincommands.h"
#include "shell/mainviews.h"
#include "shell/shellfixture.h"
#include "support/pdftext.h"
#include "support/postingsweep.h"
#include "support/xlsxread.h"
#include "warranty/ui/warrcardwindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>

using store::Database;

namespace {

// The company inserted in sellThenPayByList, expected as the pay window's current company.
const QString kPlus = QStringLiteral("ЛизингПлюс");

// Returns the first stock-grid row of the given shop, or -1 when the selected model has none
// there.
int stockRowOf(shell::MainViews& v, int shop) {
    for (int r = 0; r < v.stockGrid()->rowCount(); ++r)
        if (v.stockGrid()->value(r, "IDshop").toInt() == shop) return r;
    return -1;
}

// Works the windows the tests open; cleanup() clears each test's steps.
kit::ScriptedDialogs& dialogs() {
    // A function-local static: one script for the whole process, built on first use, so steps left
    // by one test would reach the next without the clear in cleanup().
    static kit::ScriptedDialogs script;
    return script;
}

using vt::verifyLedgers;

// A cell's text shows whole when its column lies inside the viewport and is wide enough for
// the text with the item's margins.
bool shownWhole(const kit::Grid* g, const QString& field, const QString& text) {
    const QTreeView* v = g->view();
    const int c = g->columnIndex(field);
    // Both sides get the focus-frame margin plus one pixel: a metric of 1 needs 4 pixels beyond
    // the text's advance.
    const int margin = 2 * (v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1);
    const int left = v->header()->sectionViewportPosition(c);
    const int width = v->header()->sectionSize(c);
    // A negative position means the section is scrolled out to the left; a right edge past the
    // viewport means it is cut off.
    if (left < 0 || left + width > v->viewport()->width()) return false;
    return width >= v->fontMetrics().horizontalAdvance(text) + margin;
}

} // namespace

class TestDirectSaleWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { vt::addBackendRows(); }
    void cleanup() { dialogs().clear(); }

    void sellThenPayByList() {
        vt::TestBases bases(vt::currentBackend());
        {
            auto db = bases.open();
            vt::seedSales(*db, core::Clock::today());
            // Shop 2 is marked Away and holds four units of model 2, used only for the refusal
            // below.
            db->insert("Shops", {{"ID", 2}, {"Name", "Далечен"}, {"Active", true}, {"Away", true}});
            db->insert("Stocks",
                       {{"IDmodel", 2}, {"IDshop", 2}, {"Count", 4}, {"Price3", 10.0}, {"CurrencyID", 1}});
            db->insert("creditors", {{"Creditor", kPlus}, {"LeasDog", true}, {"Percent", 2.5}});
            db->insert("MyInfo", {{"ID", 1}, {"Name", "Орвани ООД"}, {"MOL", "Петров"}, {"Adres", "София"}});
        }
        auto main = st::openMain(bases);
        QVERIFY(main);
        Database& db = *main->database();
        shell::MainViews& v = main->views();
        auto* mode = v.findChild<shell::DirectSaleMode*>();
        QVERIFY(mode);
        kit::ScriptedResponder answers;

        // An away shop is refused.
        QVERIFY(v.selectModel(2));
        // Selects shop 2's row of model 2 before the direct-sale command.
        QVERIFY(v.stockGrid()->selectRow(stockRowOf(v, 2)));
        QVERIFY(v.commands().run("btnSaleNow"));
        QCOMPARE(answers.last().text, sales::directtext::kAwayShop);
        // No direct-sale window opens for the refused shop.
        QVERIFY(!mode->window());

        // Model 2 of the warehouse, both units at a changed price (asked, confirmed).
        QVERIFY(v.stockGrid()->selectRow(stockRowOf(v, 1)));
        // Queued before the command: Yes answers the changed-price question asked after the line
        // dialog.
        answers.pushButton(kit::Button::Yes);
        dialogs().once<sales::TfrmSaleData>([](sales::TfrmSaleData& d) {
            QVERIFY(!d.serialBox()->isEnabled());
            // The count is capped at the warehouse's two units, and the price is offered at 10.00.
            QCOMPARE(d.countBox()->maximum(), 2);
            QCOMPARE(d.priceEdit()->text(), QStringLiteral("10.00"));
            QVERIFY(d.findChild<QPushButton*>("btnSave")->isDefault());
            d.countBox()->setValue(2);
            // 12 differs from the offered price, which raises the question the queued Yes answers.
            d.priceEdit()->setText("12");
            d.btnSaveClick();
        });
        QVERIFY(v.commands().run("btnSaleNow"));
        QCOMPARE(answers.last().text, sales::directtext::kOtherPrice);
        QCOMPARE(answers.last().defaultButton, kit::Button::No); // Enter never takes a mistyped price
        sales::TfrmDirectSale* w = mode->window();
        QVERIFY(w);
        // The window stays on top and is titled with the shop's name.
        QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(w->windowTitle(), QStringLiteral("Централен склад"));
        // 2 × 12 = 24.00.
        QCOMPARE(w->totalBox()->text(), QStringLiteral("24.00"));
        // While the window is open, Finance and the ordinary sale are disabled, and the
        // direct-sale button stays enabled.
        QVERIFY(!v.commands().menu("mnFinansi")->menuAction()->isEnabled());
        QVERIFY(!main->findChild<QToolButton*>("btnSales")->isEnabled());
        QVERIFY(main->findChild<QToolButton*>("btnSaleNow")->isEnabled());
        QVERIFY(w->warrantyBox()->isEnabled());

        // Nothing of model 2 left to add; model 3 with its serial.
        QVERIFY(v.commands().run("btnSaleNow"));
        QCOMPARE(answers.last().text, sales::directtext::kAllListed);
        QVERIFY(v.selectModel(3));
        QVERIFY(v.stockGrid()->selectRow(stockRowOf(v, 1)));
        dialogs().once<sales::TfrmSaleData>([](sales::TfrmSaleData& d) {
            QVERIFY(d.serialBox()->isEnabled());
            // Model 3's two seeded serials are offered.
            QCOMPARE(d.serialBox()->count(), 2);
            d.serialBox()->setCurrentText("SN-2");
            QTest::keyClick(d.priceEdit(), Qt::Key_Return); // Enter takes the line
        });
        QVERIFY(v.commands().run("btnSaleNow"));
        QCOMPARE(w->lines().size(), 2);
        QCOMPARE(w->lines().last().serial, QStringLiteral("SN-2"));
        // A line with a serial ticks the warranty box.
        QVERIFY(w->warrantyBox()->isChecked());

        // Model 1 is priced in USD (rate 2.0): offered in leva; "Отказ" adds nothing.
        QVERIFY(v.selectModel(1));
        QVERIFY(v.stockGrid()->selectRow(stockRowOf(v, 1)));
        dialogs().once<sales::TfrmSaleData>([](sales::TfrmSaleData& d) {
            // Model 1's 20 USD is offered as 40.00 leva at rate 2.0, with its three units as the
            // maximum.
            QCOMPARE(d.priceEdit()->text(), QStringLiteral("40.00"));
            QCOMPARE(d.countBox()->maximum(), 3);
            d.reject();
        });
        QVERIFY(v.commands().run("btnSaleNow"));
        QCOMPARE(w->lines().size(), 2);

        // Through the leasing company: the cash paid is editable, the contract is required
        // and takes only its characters.
        w->paymentBox()->setCurrentIndex(1);
        QCOMPARE(w->cashEdit()->text(), QStringLiteral("0.00"));
        QVERIFY(w->contractEdit()->isEnabled());
        QTest::keyClicks(w->contractEdit(), "26/1");
        QVERIFY(w->contractHint()->isHidden());
        // The apostrophe and the letter are refused, so the text stays 26/1.
        QTest::keyClicks(w->contractEdit(), "'a");
        QCOMPARE(w->contractEdit()->text(), QStringLiteral("26/1"));
        // A refused key is told, not swallowed; the next key taken ends the hint.
        QVERIFY(!w->contractHint()->isHidden());
        QCOMPARE(w->contractHint()->text(), sales::directtext::kContractKeys);
        QTest::keyClicks(w->contractEdit(), "-2026.01.1");
        QVERIFY(w->contractHint()->isHidden());
        // After 14 characters the field is full: this key is refused and the hint shows again.
        QTest::keyClick(w->contractEdit(), Qt::Key_5); // the 15th character
        QCOMPARE(w->contractEdit()->text(), QStringLiteral("26/1-2026.01.1"));
        QVERIFY(!w->contractHint()->isHidden());
        w->contractEdit()->setText("26/1");
        // The SN-2 line adds 50, making the total 74; cash equal to it is refused under leasing.
        w->cashEdit()->setText("74");
        w->btnSaveClick();
        QCOMPARE(answers.last().text, sales::directtext::kCashEqualsTotal);
        // 14 paid down leaves 60 owed.
        w->cashEdit()->setText("14");
        QPointer<sales::TfrmDirectSale> alive(w);
        // "Печат гаранция" was ticked by the serial line: the card of the sale follows it (the
        // shop's first card asks for its starting number; no template, so nothing prints).
        answers.pushText(QStringLiteral("1"));
        dialogs().once<warranty::ui::TfrmWarrCard>([](warranty::ui::TfrmWarrCard& c) {
            QCOMPARE(c.lines().size(), 2);
            QCOMPARE(c.lines().at(1).serial, QStringLiteral("SN-2"));
            // Only the serial line carries 12 months; the other line has 0.
            QCOMPARE(c.lines().at(1).months, 12);
            QCOMPARE(c.lines().at(0).months, 0);
            c.findChild<QLineEdit*>("edNames")->setText("Иван");
            c.findChild<QLineEdit*>("edAddress")->setText("Варна");
            c.btnPrintClick();
        });
        // This save writes the sale, and then the warranty card scripted above opens.
        w->btnSaveClick();
        // Lets the work queued after the save run before the checks.
        QCoreApplication::processEvents();
        QCOMPARE(answers.last().text, warranty::wartext::kNoTemplate);
        // Both card lines are stored under number 1 of shop 1, even though nothing printed.
        QCOMPARE(db.scalar("select count(*) from {warranties} where {WarNum} = 1 and {IdShop} = 1").toInt(),
                 2);
        QCOMPARE(db.scalar("select {Art} from {warranties} where {Serial} = ?", {"SN-2"}).toString(),
                 QStringLiteral("Телефони ВЕГА C3"));
        QVERIFY(!mode->window());
        // The panel reports two lines and the full total, 74.00, not the cash paid.
        QCOMPARE(main->postedPanel()->text(), QStringLiteral("Записана пряка продажба: 2 реда, 74.00 BGN"));
        QVERIFY(v.commands().menu("mnFinansi")->menuAction()->isEnabled());
        QVERIFY(!db.locate("Stocks", {{"IDmodel", 2}, {"IDshop", 1}}));
        // Two line rows plus the down-payment row; the debt is 74 − 14 = 60, and Kasa holds only
        // the 14 paid.
        QCOMPARE(db.select("PayCreditors").size(), 3);
        QCOMPARE(finance::leasingDebt(db, 1), 60.0);
        QCOMPARE(db.scalar("select {InSum} from {Kasa}").toDouble(), 14.0);
        verifyLedgers(db);

        // The company pays the contract by list from the Finance menu.
        dialogs().once<finance::TfrmPayCredit>([&](finance::TfrmPayCredit& p) {
            QCOMPARE(p.companyBox()->currentText(), kPlus);
            p.btnRefreshClick();
            // The three account rows of the one contract.
            QCOMPARE(p.grid()->rowCount(), 3);
            // With the debt shown the window still fits a 1024-wide screen.
            QCoreApplication::processEvents();
            QVERIFY2(p.minimumSizeHint().width() <= 1024,
                     qPrintable(QString::number(p.minimumSizeHint().width())));
            QVERIFY2(p.width() <= 1024, qPrintable(QString::number(p.width())));
            // Closed shows for a company with contracts.
            QVERIFY(p.grid()->isColumnVisible("Closed"));
            QCOMPARE(p.totalBox()->text(), QStringLiteral("Общо задължение:  60.00 лв"));
            dialogs().once<finance::TfrmPayByList>([&](finance::TfrmPayByList& l) {
                QCOMPARE(l.grid()->rowCount(), 1);
                QCOMPARE(l.grid()->value(0, "LeasDog").toString(), QStringLiteral("26/1"));
                // Ticking the contract fills the amount, 60.00, the commission at 2.5%, 1.50, and
                // the net, 58.50.
                l.toggle(0);
                QCOMPARE(l.amountBox()->text(), QStringLiteral("60.00"));
                QCOMPARE(l.commissionBox()->text(), QStringLiteral("1.50"));
                QCOMPARE(l.netBox()->text(), QStringLiteral("58.50"));
                answers.pushButton(kit::Button::Yes);
                l.btnSaveClick();
            });
            p.btnPayClick();
            // The contract is paid off, so the debt is 0.00.
            QCOMPARE(p.totalBox()->text(), QStringLiteral("Общо задължение:  0.00 лв"));
            p.reject();
        });
        main->findChild<QAction*>("mnPayLeas")->trigger();
        QVERIFY(finance::openContracts(db, 1).isEmpty());
        // Kasa now holds 14 + 58.50 = 72.50, and the 1.50 commission goes to Expenses.
        QCOMPARE(db.scalar("select sum({InSum}) from {Kasa}").toDouble(), 72.5);
        QCOMPARE(db.scalar("select {Sum} from {Expenses}").toDouble(), 1.5);
        verifyLedgers(db);
    }

    // A company without contracts pays on the floating panel.
    void payByPanel() {
        vt::TestBases bases(vt::currentBackend());
        {
            auto db = bases.open();
            // The only company: no contracts, 1% commission.
            db->insert("creditors", {{"Creditor", "Бърз Кредит"}, {"LeasDog", false}, {"Percent", 1.0}});
        }
        auto main = st::openMain(bases);
        QVERIFY(main);
        kit::ScriptedResponder answers;
        // Built directly on the main window's context rather than through the menu.
        finance::TfrmPayCredit p(main->context(), main.get());
        p.btnRefreshClick();
        // Closed is hidden for a company without contracts.
        QVERIFY(!p.grid()->isColumnVisible("Closed"));
        p.btnPayClick();
        QVERIFY(!p.payPanel()->isHidden());
        QCOMPARE(p.amountLabel()->text(), QStringLiteral("Вноска от Бърз Кредит: "));
        // Saving with no amount is refused first.
        p.btnSaveClick();
        QCOMPARE(answers.last().text, QStringLiteral("Въведете положително число!"));
        p.amountEdit()->setText("200.50");
        // 1% of 200.50 is 2.005, shown as 2.00; the cash is 200.50 − 2.00 = 198.50.
        QCOMPARE(p.commissionBox()->text(), QStringLiteral("2.00"));
        QCOMPARE(p.cashBox()->text(), QStringLiteral("198.50"));
        p.btnSaveClick();
        // A note is required next.
        QCOMPARE(answers.last().text, QStringLiteral("Въведете основанието за плащане!"));
        p.noteEdit()->setText("Превод 5");
        p.btnSaveClick();
        QVERIFY(p.payPanel()->isHidden());
        // With no debt, the payment leaves the company at −200.50.
        QCOMPARE(p.totalBox()->text(), QStringLiteral("Общо задължение:  -200.50 лв"));
        QCOMPARE(main->database()->scalar("select {InSum} from {Kasa}").toDouble(), 198.5);
        verifyLedgers(*main->database());

        // The list as refreshed, printed with the company and the period, exported whole.
        p.companyBox()->setCurrentIndex(0); // unchanged: the list stays
        p.btnRefreshClick();
        // The one payment row stays after the refresh.
        QCOMPARE(p.grid()->rowCount(), 1);
        QTemporaryDir dir;
        const QString xlsx = dir.filePath("out.xlsx");
        // The queued path answers the save dialog, which proposes the company's name with .xlsx.
        answers.pushText(xlsx);
        p.btnExportClick();
        QCOMPARE(answers.last().kind, QStringLiteral("saveFile"));
        QCOMPARE(answers.last().title, QStringLiteral("Експорт в Excel"));
        QCOMPARE(answers.last().text, QStringLiteral("Бърз Кредит.xlsx"));
        const vt::XlsxSheet sheet = vt::readXlsx(xlsx);
        QVERIFY(sheet.ok);
        QStringList texts;
        for (const vt::XlsxCell& c : sheet.cells)
            texts << c.value;
        QVERIFY(texts.contains("Превод 5"));
        // The sheet holds the payment's note and the text Изплатени.
        QVERIFY(texts.contains("Изплатени"));
        const QString pdf = dir.filePath("print.pdf");
        // Printing goes to the queued PDF path, whose text must show the company, the note, the
        // amount and the period from the first of the month to today.
        answers.pushText(pdf);
        p.btnPrintClick();
        const QString text = vt::pdfText(pdf);
        const QDate today = core::Clock::today();
        for (const QString& s :
             {QStringLiteral("Бърз Кредит"), QStringLiteral("Превод 5"), QStringLiteral("200.50"),
              QStringLiteral("От ") + QDate(today.year(), today.month(), 1).toString("dd.MM.yyyy") +
                  QStringLiteral(" до ") + today.toString("dd.MM.yyyy")})
            QVERIFY2(text.contains(s), qPrintable(s));
    }
    // The line list shows every price and sum whole, however long the goods' names.
    void moneyShownWhole() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        // A bare context with only the database; the window is built without the main window.
        kit::AppContext ctx;
        ctx.db = db.get();
        sales::TfrmDirectSale w(ctx, 1, QStringLiteral("Централен склад"));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        sales::DirectSaleLine line;
        line.modelId = 1;
        // Names of 40 and 30 characters press on the money columns.
        line.art = QString(40, QChar(u'Ш'));
        line.marka = QStringLiteral("Марка");
        line.model = QString(30, QChar(u'М'));
        line.amnt = 3;
        // Three units at 559 863.97 make 1 679 591.91, checked as text with a space between
        // thousands.
        line.price = 559863.97;
        w.addLine(line, false);
        QVERIFY2(shownWhole(w.grid(), "Price", QStringLiteral("559 863.97")), "price");
        QVERIFY2(shownWhole(w.grid(), "Suma", QStringLiteral("1 679 591.91")), "sum");
        // Narrowed, the name gives way again; widened, it takes its width back.
        w.resize(420, w.height());
        QTRY_VERIFY2(shownWhole(w.grid(), "Suma", QStringLiteral("1 679 591.91")), "sum, narrow");
        QVERIFY2(shownWhole(w.grid(), "Price", QStringLiteral("559 863.97")), "price, narrow");
        w.resize(1600, w.height());
        // Widened to 1600, the name column fits the line's whole text again.
        QTRY_VERIFY2(shownWhole(w.grid(), "Art", line.text()), "name, wide");
    }
};

VELORA_TEST_MAIN(TestDirectSaleWindow)
#include "tst_directsalewindow.moc"
