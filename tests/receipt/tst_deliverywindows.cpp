// The delivery through the main window: starting it (date, supplier, the shop's lock row),
// delivery mode, lines through the line dialog, serials, deleting, printing, exporting,
// labels, leaving; the serials of a stock row and the serial look-up.
#include "core/clock.h"
#include "kit/grid/grid.h"
#include "kit/izbdatewindow.h"
#include "kit/messages.h"
#include "kit/scanner/scandispatch.h"
#include "kit/scanner/typedcodes.h"
#include "kit/scripteddialogs.h"
#include "masterdata/ui/partnerswindows.h"
#include "printing/ui/prnlabels.h"
#include "receipt/ui/deliverywindow.h"
#include "receipt/ui/dostwindows.h"
#include "receipt/ui/serialswindow.h"
#include "shell/deliverymode.h"
#include "shell/maincommands.h"
#include "shell/mainviews.h"
#include "shell/shellfixture.h"
#include "store/locks.h"
#include "support/xlsxread.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

using namespace receipt;
using shell::TvelMain;

namespace {

// Works the windows the tests open; cleanup() clears each test's steps.
kit::ScriptedDialogs& dialogs() {
    static kit::ScriptedDialogs script;
    return script;
}

const QDate kToday(2026, 12, 10);

void seed(store::Database& db, int models = 3) {
    db.insert("Art", {{"Artikul", "Телефони"}});
    db.insert("Marka", {{"Marka", "ВЕГА"}});
    for (int i = 1; i <= models; ++i)
        db.insert("Model", {{"IDart", 1},
                            {"IDmarka", 1},
                            {"Model", QStringLiteral("M%1").arg(i, 3, 10, QLatin1Char('0'))},
                            {"Active", true},
                            {"Barkod", QStringLiteral("C%1").arg(i)}});
    db.insert("Stocks", {{"IDmodel", 2}, {"IDshop", 1}, {"Count", 2}, {"Price3", 30.0}, {"CurrencyID", 1}});
    db.insert("Serials", {{"IDshop", 1}, {"IDArt", 2}, {"SerNo", "IN-STOCK"}});
    db.insert("Delivers", {{"ID", 1},
                           {"Name", "Доставчик ООД"},
                           {"BULSTAT", "123456789"},
                           {"DNUM", "1234567890"},
                           {"Active", true}});
    db.insert("MyInfo", {{"ID", 1},
                         {"Name", "Фирма"},
                         {"BULSTAT", "123456789"},
                         {"DNUM", "1234567890"},
                         {"MOL", "М"},
                         {"Adres", "А"}});
}

// Answers the date and supplier windows: today and the first supplier (or the initial loading).
void answerStart(bool initialLoading = false) {
    dialogs().on<kit::TIzbDate>([](kit::TIzbDate& d) {
        d.setDate(kToday);
        d.btnYesClick();
    });
    dialogs().on<TDostForm>([initialLoading](TDostForm& f) {
        (initialLoading ? f.initialLoading() : f.supplierChoice())->setChecked(true);
        f.btnYesClick();
    });
}

TfrmDost* deliveryOf(TvelMain& w) {
    return w.views().deliveryMode()->window();
}

// Adds a model through the nomenclature's "Добавяне в списъка" and the line dialog.
void addLine(TvelMain& w, int model, const QString& count, const QString& price, const QString& p3,
             const QStringList& serials = {}) {
    QVERIFY(w.views().selectModel(model));
    w.views().btnAddClick();
    TDostavka* d = deliveryOf(w)->lineDialog();
    QVERIFY(d);
    QCOMPARE(d->windowModality(), Qt::WindowModal); // the main window waits for it
    QVERIFY(d->isEnabled());
    d->countBox()->setText(count);
    d->priceBox()->setText(price);
    if (!d->price3Box()->isReadOnly()) d->price3Box()->setText(p3);
    if (!serials.isEmpty()) {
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
    QCoreApplication::processEvents();
}

QString pdfText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestDeliveryWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { vt::addBackendRows(); }
    void init() { core::Clock::setFixed(QDateTime(kToday, QTime(10, 0))); }
    void cleanup() {
        core::Clock::reset();
        dialogs().clear();
    }

    // Starting holds the central warehouse's lock row and suspends what a delivery must not
    // meet; leaving gives both back as they were.
    void startAndLeave() {
        vt::TestBases bases(vt::currentBackend());
        seed(*bases.open());
        auto w = st::openMain(bases);
        QVERIFY(w);
        shell::MainCommands& c = w->views().commands();
        const bool settingsBefore = c.action("mnNastr")->isEnabled();
        answerStart();
        QVERIFY(c.run("mnDostavka"));
        TfrmDost* d = deliveryOf(*w);
        QVERIFY(d);
        QCOMPARE(d->header().shopId, 1);
        QCOMPARE(d->header().supplierId, 1);
        QCOMPARE(d->findChild<QLabel*>("lbDost")->text(), QStringLiteral("Доставчик ООД"));
        QCOMPARE(d->findChild<QLabel*>("lbShop")->text(), QStringLiteral("Централен склад"));
        QCOMPARE(d->findChild<QLabel*>("lbDate")->text(), QStringLiteral("10.12.2026"));
        QVERIFY(d->closeButton()->isEnabled());
        QVERIFY(store::isShopLocked(*w->database(), 1));
        QVERIFY(w->views().pickerPanel()->isVisible());
        QVERIFY(!w->views().stockArea()->isVisible());
        QVERIFY(!c.action("mnNastr")->isEnabled());
        QVERIFY(!c.button("btnDostavki")->isEnabled());
        QVERIFY(!c.button("btnSales")->isEnabled());
        QVERIFY(!c.menu("mnOperations")->menuAction()->isEnabled());
        c.run("mnDostavka"); // one delivery at a time
        QCOMPARE(deliveryOf(*w), d);

        kit::ScriptedResponder answers;
        d->btnCancelClick(); // an empty list leaves without a question
        QCoreApplication::processEvents();
        QVERIFY(answers.seen().isEmpty());
        QVERIFY(!deliveryOf(*w));
        QVERIFY(!store::isShopLocked(*w->database(), 1));
        QVERIFY(!w->views().pickerPanel()->isVisible());
        QVERIFY(w->views().stockArea()->isVisible());
        QCOMPARE(c.action("mnNastr")->isEnabled(), settingsBefore);
        QVERIFY(c.menu("mnOperations")->menuAction()->isEnabled());
        QVERIFY(c.button("btnDostavki")->isEnabled());

        // The initial loading has no supplier.
        answerStart(true);
        QVERIFY(c.run("mnDostavka"));
        QCOMPARE(deliveryOf(*w)->header().supplierName, QStringLiteral("Завеждане"));
        QVERIFY(deliveryOf(*w)->header().initSklad);
        QCOMPARE(deliveryOf(*w)->header().supplierId, 0);
    }

    // Another workstation holds the shop: the message, and no delivery.
    void shopLockedElsewhere() {
        vt::TestBases bases(vt::currentBackend());
        seed(*bases.open());
        auto other = bases.open();
        store::WorkstationPresence presence(*other); // the other one is alive: its lock stands
        QVERIFY(store::lockShop(*other, 1).acquired);
        auto w = st::openMain(bases);
        QVERIFY(store::isShopLocked(*w->database(), 1));
        answerStart();
        kit::ScriptedResponder answers;
        w->views().commands().run("mnDostavka");
        QVERIFY(!deliveryOf(*w));
        QCOMPARE(answers.last().title, QStringLiteral("Внимание"));
        QCOMPARE(answers.last().text,
                 QStringLiteral("В момента друг потребител работи с базата данни за избрания "
                                "магазин\rМоля, изчакайте и опитайте отново след няколко минути"));
        store::unlockShop(*other, 1);
        QVERIFY(w->views().commands().run("mnDostavka"));
        QVERIFY(deliveryOf(*w));
    }

    // The supplier window: no active supplier preselects the initial loading; choosing the
    // supplier without one says so.
    void supplierChoiceWithoutSuppliers() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        kit::AppContext ctx;
        ctx.db = db.get();
        TDostForm f(ctx);
        QVERIFY(f.initialLoading()->isChecked());
        QVERIFY(!f.suppliers()->isEnabled());
        f.supplierChoice()->setChecked(true);
        kit::ScriptedResponder answers;
        f.btnYesClick();
        QCOMPARE(answers.last().text, QStringLiteral("Въведете  доставчици!"));
        QVERIFY(!f.choice());
        // A supplier added through the register is selected on return.
        dialogs().once<masterdata::PartnerListWindow>([&](masterdata::PartnerListWindow& list) {
            db->insert("Delivers", {{"ID", 7},
                                    {"Name", "Нов"},
                                    {"BULSTAT", "123456789"},
                                    {"DNUM", "1234567890"},
                                    {"Active", true}});
            list.reload();
            QVERIFY(list.selectId(7));
            list.reject();
        });
        f.btnAddClick();
        QCOMPARE(f.suppliers()->currentData().toInt(), 7);
        f.btnYesClick();
        QCOMPARE(f.choice()->supplierId, 7);
    }

    // Lines through the dialog: defaults, the checks and their messages, the same model
    // twice, deleting a line with its serials, leaving with a question.
    void linesThroughTheDialog() {
        vt::TestBases bases(vt::currentBackend());
        seed(*bases.open());
        auto w = st::openMain(bases);
        answerStart();
        QVERIFY(w->views().commands().run("mnDostavka"));
        TfrmDost* d = deliveryOf(*w);

        // Model 2 is in stock: its retail price and currency are fixed.
        QVERIFY(w->views().selectModel(2));
        w->views().btnAddClick();
        TDostavka* line = d->lineDialog();
        QVERIFY(line);
        QVERIFY(line->price3Box()->isReadOnly());
        QVERIFY(!line->sellingCurrencyBox()->isEnabled());
        QCOMPARE(line->price3Box()->text(), QStringLiteral("30.00"));
        kit::ScriptedResponder answers;
        line->priceBox()->setText("0");
        line->btnSaveClick();
        QCOMPARE(answers.last().title, QStringLiteral("Съобщение"));
        QCOMPARE(answers.last().text,
                 QStringLiteral("Не можете да въвеждате нулеви цени или бройки при доставка"));
        QVERIFY(d->lineDialog());
        line->countBox()->setText("2");
        line->priceBox()->setText("12.50");
        line->btnSaveClick();
        QCoreApplication::processEvents();
        QVERIFY(!d->lineDialog());
        QCOMPARE(d->list().lines().size(), 1);
        QCOMPARE(d->list().lines().first().sum, 25.0);
        // The model's last retail price is stored at once.
        QCOMPARE(w->database()->locate("Model", {{"IDmodel", 2}})->value("LastPrice").toDouble(), 30.0);

        // The same model again.
        answers.clear();
        QVERIFY(w->views().selectModel(2));
        w->views().btnAddClick();
        QVERIFY(!d->lineDialog());
        QCOMPARE(answers.last().text, QStringLiteral("Този артикул вече е въведен в доставката"));

        // A line with serials, then deleted with them.
        addLine(*w, 1, "2", "5", "9", {"A-1", "A-2"});
        QCOMPARE(d->list().serialsOf(1).size(), 2);
        QVERIFY(d->grid()->selectByKey({1}));
        answers.pushButton(kit::Button::Yes);
        d->btnDeleteClick();
        QCOMPARE(answers.last().text,
                 QStringLiteral("Желаете ли да изтриете избрания артикул\rот списъка за доставки?"));
        QCOMPARE(d->list().lines().size(), 1);
        QVERIFY(d->list().serials().isEmpty());

        // Leaving a list that is not empty asks first.
        answers.pushButton(kit::Button::No);
        d->btnCancelClick();
        QVERIFY(deliveryOf(*w));
        QCOMPARE(answers.last().text, QStringLiteral("Желаете ли изход без запис?"));
        answers.pushButton(kit::Button::Yes);
        d->btnCancelClick();
        QCoreApplication::processEvents();
        QVERIFY(!deliveryOf(*w));
        QVERIFY(!store::isShopLocked(*w->database(), 1));
        // Nothing of the list was written.
        QCOMPARE(w->database()->aggregate("count", "Dostavka", "No").toInt(), 0);
    }

    // A price left as the dialog shows it keeps the decimals it is stored with (the average
    // price of a model never delivered); a typed price takes up to four decimals.
    void pricesKeepTheirDecimals() {
        vt::TestBases bases(vt::currentBackend());
        {
            auto db = bases.open();
            seed(*db);
            db->update("Model", {{"MidPrice", 12.3456}, {"ValID", 1}}, store::Where::eq({{"IDmodel", 3}}));
        }
        auto w = st::openMain(bases);
        answerStart();
        QVERIFY(w->views().commands().run("mnDostavka"));
        TfrmDost* d = deliveryOf(*w);

        QVERIFY(w->views().selectModel(3));
        w->views().btnAddClick();
        TDostavka* line = d->lineDialog();
        QVERIFY(line);
        QCOMPARE(line->priceBox()->text(), QStringLiteral("12.35"));
        line->countBox()->setText("2");
        line->price3Box()->clear();
        QTest::keyClicks(line->price3Box(), "20.12345"); // the fifth decimal is refused
        QCOMPARE(line->price3Box()->text(), QStringLiteral("20.1234"));
        line->price1Box()->clear();
        QTest::keyClicks(line->price1Box(), "7,3333");
        line->btnSaveClick();
        QCoreApplication::processEvents();
        QVERIFY(!d->lineDialog());
        const DeliveryLine kept = d->list().lines().first();
        QCOMPARE(kept.price, 12.3456);
        QCOMPARE(kept.sum, 12.3456 * 2);
        QCOMPARE(kept.price3, 20.1234);
        QCOMPARE(kept.price1, 7.3333);

        QVERIFY(w->views().selectModel(1));
        w->views().btnAddClick();
        TDostavka* second = d->lineDialog();
        QVERIFY(second);
        second->priceBox()->clear();
        QTest::keyClicks(second->priceBox(), "4.125");
        second->price3Box()->setText("9");
        second->btnSaveClick();
        QCoreApplication::processEvents();
        QCOMPARE(d->list().line(1)->price, 4.125);

        // The print's pop-up menu names its commands as this window does.
        TfrmDostPrint print(w->context(), d->header(), d->list());
        QCOMPARE(print.grid()->action(kit::GridAction::ExpandSelection)->text(),
                 QStringLiteral("Разгъване селекция"));
        QCOMPARE(print.grid()->action(kit::GridAction::CollapseSelection)->text(),
                 QStringLiteral("Свиване селекция"));
        kit::ScriptedResponder answers;
        answers.pushButton(kit::Button::Yes);
        d->btnCancelClick();
    }

    // Scanned codes: into the delivery (the model's line dialog, or the offer of a new model)
    // and into an open serial window.
    void scannerFeedsDeliveryAndSerials() {
        vt::TestBases bases(vt::currentBackend());
        seed(*bases.open());
        auto w = st::openMain(bases);
        answerStart();
        QVERIFY(w->views().commands().run("mnDostavka"));
        TfrmDost* d = deliveryOf(*w);
        using kit::scan::Dispatch;
        QCOMPARE(Dispatch::instance().dispatch("C3", kit::scan::Origin::Port, nullptr),
                 kit::scan::Context::Delivery);
        QVERIFY(d->lineDialog());
        QCOMPARE(d->lineDialog()->findChild<QLabel*>("lbModel")->text(), QStringLiteral("ВЕГА M003"));
        dialogs().on<TInpSN>([](TInpSN& sn) {
            sn.btnCancelClick(); // the window starts a row of its own
            QCOMPARE(Dispatch::instance().dispatch("SCAN-1", kit::scan::Origin::Port, nullptr),
                     kit::scan::Context::SerialNumbers);
            QCOMPARE(sn.serials(), QStringList{"SCAN-1"});
            Dispatch::instance().dispatch("SCAN-2", kit::scan::Origin::Port, nullptr); // no room: count 1
            QCOMPARE(sn.serials(), QStringList{"SCAN-1"});
            sn.close();
        });
        d->lineDialog()->priceBox()->setText("3");
        d->lineDialog()->price3Box()->setText("4");
        d->lineDialog()->btnSNClick();
        d->lineDialog()->btnSaveClick();
        QCoreApplication::processEvents();
        QCOMPARE(d->list().serialsOf(3).size(), 1);
        kit::ScriptedResponder answers;
        answers.pushButton(kit::Button::No);
        Dispatch::instance().dispatch("NOPE", kit::scan::Origin::Port, nullptr);
        QCOMPARE(answers.last().text,
                 QStringLiteral(
                     "Не е намерен артикул с такъв код!\rЖелаете ли да въведете нов артикул с този код?"));
        QVERIFY(!d->lineDialog());
    }

    // A code typed fast and ended by Enter, as a USB scanner types it, in the delivery's list
    // or in the nomenclature beside it goes where a port code goes: the line dialog of its
    // model opens, never one of the highlighted row; an unknown code offers a new model.
    void typedCodes() {
        vt::TestBases bases(vt::currentBackend());
        {
            auto db = bases.open();
            seed(*db);
            db->update("Model", {{"Barkod", "C3000"}}, store::Where::eq({{"IDmodel", 3}}));
        }
        auto w = st::openMain(bases);
        answerStart();
        QVERIFY(w->views().commands().run("mnDostavka"));
        TfrmDost* d = deliveryOf(*w);
        addLine(*w, 1, "1", "2", "3");
        QVERIFY(d->contains(1));
        kit::Grid* nom = w->views().nomenclatureGrid();
        for (QWidget* list : {static_cast<QWidget*>(d->grid()->view()), static_cast<QWidget*>(nom->view())}) {
            QVERIFY(w->views().selectModel(2));
            QVERIFY(d->grid()->selectByKey({1}));
            list->setFocus();
            QTest::qWait(kit::scan::TypedCodeReader::kMaxGapMs + 10);
            QTest::keyClicks(list, "C3000");
            QTest::keyClick(list, Qt::Key_Return);
            QVERIFY(d->lineDialog());
            QCOMPARE(d->lineDialog()->findChild<QLabel*>("lbModel")->text(), QStringLiteral("ВЕГА M003"));
            d->lineDialog()->btnCancelClick();
            QCoreApplication::processEvents();
            QVERIFY(!d->lineDialog());
        }
        kit::ScriptedResponder answers;
        answers.pushButton(kit::Button::No);
        QTest::qWait(kit::scan::TypedCodeReader::kMaxGapMs + 10);
        QTest::keyClicks(d->grid()->view(), "NOPE1");
        QTest::keyClick(d->grid()->view(), Qt::Key_Return);
        QCOMPARE(answers.last().text,
                 QStringLiteral(
                     "Не е намерен артикул с такъв код!\rЖелаете ли да въведете нов артикул с този код?"));
        QVERIFY(!d->lineDialog());
        QCOMPARE(d->list().lines().size(), 1);
    }

    // The serial window: duplicates against stock (exact text) and within the list, the
    // maximum, the generator and closing with fewer serials.
    void serialWindowRules() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        kit::AppContext ctx;
        ctx.db = db.get();
        TInpSN sn(ctx, TInpSN::Mode::DeliveryLine, 2, 4);
        sn.show();
        kit::ScriptedResponder answers;
        sn.btnNewClick();
        sn.serialBox()->setText("IN-STOCK");
        sn.btnSaveClick();
        QCOMPARE(answers.last().text,
                 QStringLiteral("Този сериен номер вече е въведен за избрания артикул!"));
        QCOMPARE(answers.last().title, QStringLiteral("Грешка"));
        QVERIFY(sn.isEditing());
        sn.serialBox()->setText("  S1 ");
        sn.btnSaveClick();
        QCOMPARE(sn.serials(), QStringList{"S1"});
        sn.btnNewClick();
        sn.serialBox()->setText("S1");
        sn.btnSaveClick();
        QCOMPARE(answers.last().text, QStringLiteral("Вече има такъв сериен номер"));
        QCOMPARE(sn.serials(), QStringList{"S1"});
        QVERIFY(sn.isEditing()); // a new row in its place
        sn.btnCancelClick();
        // The generator: from 7, as many as there is room for, without those present.
        sn.setSerials({"S1", "8"});
        dialogs().on<TfmGenerate>([](TfmGenerate& g) {
            g.startBox()->setText(QStringLiteral("007"));
            g.accept();
        });
        sn.btnGenerateClick();
        QCOMPARE(sn.serials(), QStringList({"S1", "8", "7"}));
        QCOMPARE(answers.last().text,
                 QStringLiteral("Генерирани са серийни номера, които съвпадат с вече въведени\rи "
                                "налични в момента серийни номера. Дубираните серийни номера \rса 1 "
                                "бр. и са изтрити от генерираната поредица"));
        sn.btnNewClick();
        sn.serialBox()->setText("S4");
        sn.btnSaveClick();
        answers.clear();
        sn.btnNewClick();
        QCOMPARE(answers.last().text,
                 QStringLiteral("Вече сте въвели максималния брой серийни номера\rспоред въведения "
                                "от Вас брой при доставката"));
        // Closing with fewer serials: No keeps them (also Enter's answer), Yes drops them all.
        sn.btnDeleteClick();
        answers.pushButton(kit::Button::No);
        sn.close();
        QVERIFY(sn.isVisible());
        QCOMPARE(answers.last().title, QStringLiteral("ВНИМАНИЕ!"));
        QCOMPARE(answers.last().defaultButton, kit::Button::No);
        answers.pushButton(kit::Button::Yes);
        sn.close();
        QVERIFY(!sn.isVisible());
        QVERIFY(sn.serials().isEmpty());
    }

    // The serials of a stock row from the main window: under the shop's lock row, replaced
    // when the window closes.
    void stockRowSerials() {
        vt::TestBases bases(vt::currentBackend());
        seed(*bases.open());
        auto w = st::openMain(bases);
        QVERIFY(w->views().selectModel(2));
        bool lockedMeanwhile = false;
        dialogs().on<TInpSN>([&](TInpSN& sn) {
            lockedMeanwhile = store::isShopLocked(*w->database(), 1);
            QCOMPARE(sn.serials(), QStringList{"IN-STOCK"});
            sn.btnNewClick();
            sn.serialBox()->setText("NEW-1");
            sn.btnSaveClick();
            sn.close();
        });
        w->views().btnEditSNClick();
        QVERIFY(lockedMeanwhile);
        QVERIFY(!store::isShopLocked(*w->database(), 1));
        const auto rows =
            w->database()->rows("select {SerNo} from {Serials} where {IDshop} = 1 and {IDArt} = 2 "
                                "order by {SerNo}");
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).value(0).toString(), QStringLiteral("IN-STOCK"));
        QCOMPARE(rows.at(1).value(0).toString(), QStringLiteral("NEW-1"));
    }

    // A delivery of 100 lines with serials printed to PDF (a row per serial, the totals in the
    // footer), exported and read back, and its labels.
    void hundredLinesPrintedAndExported() {
        vt::TestBases bases(vt::currentBackend());
        seed(*bases.open(), 100);
        auto w = st::openMain(bases);
        answerStart();
        QVERIFY(w->views().commands().run("mnDostavka"));
        TfrmDost* d = deliveryOf(*w);
        for (int m = 1; m <= 100; ++m) {
            if (m == 2) continue; // in stock: P3 fixed
            addLine(*w, m, "2", "10", "15",
                    m <= 3 ? QStringList{QStringLiteral("SN%1A").arg(m), QStringLiteral("SN%1B").arg(m)}
                           : QStringList{});
        }
        QCOMPARE(d->list().lines().size(), 99);
        QCOMPARE(d->list().serials().size(), 4);

        QTemporaryDir dir;
        TfrmDostPrint print(w->context(), d->header(), d->list());
        QCOMPARE(print.grid()->rowCount(), 99 + 2); // two lines print a row per serial
        QVERIFY(!print.grid()->isColumnShown("Price"));
        print.deliveryPrices()->setChecked(true);
        QVERIFY(print.grid()->isColumnShown("Price"));
        QCOMPARE(print.headerLines(),
                 QStringList({"Доставка за магазин Централен склад", "10.12.2026, доставчик Доставчик ООД"}));
        QCOMPARE(print.footerLeft(),
                 QStringLiteral("Суми по доставни цени: 1980.00 BGN; \nСуми по цени III колона: "
                                "2970.00 BGN; "));
        kit::ScriptedResponder answers;
        const QString pdf = dir.filePath("dost.pdf");
        answers.pushText(pdf);
        print.btnPrintClick();
        const QString text = pdfText(pdf);
        QVERIFY(text.contains("Доставка за магазин Централен склад"));
        QVERIFY(text.contains("SN3B"));
        QVERIFY(text.contains("Суми по доставни цени: 1980.00 BGN;"));
        QVERIFY(text.contains("Суми по цени III колона: 2970.00 BGN;"));
        QVERIFY(text.contains("Стр. 1 от"));

        // The labels: one row per unit of every line (all are marked).
        int labels = -1;
        dialogs().once<printing::ui::TfrmPrnLabels>([&](printing::ui::TfrmPrnLabels& win) {
            labels = int(win.rows().size());
            win.close();
        });
        d->showLabels();
        QCOMPARE(labels, 99 * 2);

        const QString xlsx = dir.filePath("Dostavka.xlsx");
        answers.pushText(xlsx);
        d->btnExportClick();
        QCOMPARE(answers.last().kind, QStringLiteral("saveFile"));
        QCOMPARE(answers.last().answer, xlsx);
        const vt::XlsxSheet sheet = vt::readXlsx(xlsx);
        QVERIFY(sheet.ok);
        QStringList models;
        for (int r = 1; r <= 101; ++r)
            for (const char* col : {"A", "B", "C", "D"})
                if (sheet.cell(QLatin1String(col) + QString::number(r)).value == QLatin1String("M100"))
                    models << col;
        QCOMPARE(models.size(), 1);
    }

    // The look-up of a received serial and its delivery.
    void serialLookupWindow() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        const int no = db->insert("Dostavka", {{"DostID", 1},
                                               {"IDmodel", 1},
                                               {"Price", 4.5},
                                               {"ValuteID", 1},
                                               {"count", 1},
                                               {"Data", kToday},
                                               {"ShopID", 1}})
                           .toInt();
        db->insert("HistSerials", {{"NoDost", no}, {"IDmodel", 1}, {"SerNo", "XY100"}});
        db->insert("HistSerials", {{"NoDost", no}, {"IDmodel", 1}, {"SerNo", "XY101"}});
        kit::AppContext ctx;
        ctx.db = db.get();
        kit::ScriptedResponder answers;
        QVERIFY(!TfmListSN::open(ctx, " ZZ ", nullptr));
        QCOMPARE(answers.last().text,
                 QStringLiteral("Няма намерени серийни номера, започващи\rс въведените от Вас цифри!"));
        TfmListSN w(ctx, findReceivedSerials(*db, "XY1"), "XY101");
        QCOMPARE(w.grid()->rowCount(), 2);
        QCOMPARE(w.grid()->currentValue("SerNo").toString(), QStringLiteral("XY101"));
        QCOMPARE(w.detail("lbDost"), QStringLiteral("Доставчик ООД"));
        QCOMPARE(w.detail("lbPrice"), QStringLiteral("4.50 BGN"));
        QCOMPARE(w.detail("lbDate"), QStringLiteral("10.12.2026"));
    }
};

VELORA_TEST_MAIN(TestDeliveryWindows)
#include "tst_deliverywindows.moc"
