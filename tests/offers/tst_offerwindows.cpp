// The offer through the main window: the commands suspended while it is open and given back
// after "Изход", the line window (a sum of 0 dropped, the stock by shop, the average price),
// deleting, the Excel export, and the print through the issuer dialog: its checks, what it
// keeps for the run, and the PDF read back.
#include "core/clock.h"
#include "kit/grid/grid.h"
#include "kit/messages.h"
#include "kit/scripteddialogs.h"
#include "offers/ui/offerwindows.h"
#include "shell/maincommands.h"
#include "shell/mainviews.h"
#include "shell/offermode.h"
#include "shell/shellfixture.h"
#include "support/pdftext.h"
#include "support/xlsxread.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

using namespace offers;
using shell::TvelMain;

namespace {

// One script for the whole run; cleanup() clears it after each test so once-handlers a test left
// unused do not answer windows in the next.
kit::ScriptedDialogs& dialogs() {
    static kit::ScriptedDialogs script;
    return script;
}

// The fixed today: init() sets the clock to 10:00 on it, and the issuer dialog's proposed date
// follows from it.
const QDate kToday(2026, 12, 10);

// Three models: two in leva (the second with stock in two shops), one in euro.
void seed(store::Database& db, bool ownFirm = true) {
    // Activates EUR (id 4) so lines in euro carry its code; leva needs no activation.
    db.update("Currency", {{"Active", true}}, store::Where::eq({{"IDcur", 4}}));
    db.insert("Art", {{"Artikul", "Телефони"}});
    db.insert("Marka", {{"Marka", "ВЕГА"}});
    // The models take ids 1, 2 and 3 in insertion order, and the tests pick them by these numbers.
    db.insert("Model", {{"IDart", 1}, {"IDmarka", 1}, {"Model", "M001"}, {"Active", true}, {"ValID", 1}});
    db.insert("Model", {{"IDart", 1},
                        {"IDmarka", 1},
                        {"Model", "M002"},
                        {"Active", true},
                        {"ValID", 1},
                        {"MidPrice", 21.5}});
    db.insert("Model", {{"IDart", 1}, {"IDmarka", 1}, {"Model", "M003"}, {"Active", true}, {"ValID", 4}});
    db.insert("Shops", {{"ID", 2}, {"Name", "Магазин Център"}, {"Active", true}, {"Away", false}});
    // Two stock rows for model 2, one per shop, which the line window's stock grid lists as two
    // rows.
    db.insert("Stocks", {{"IDmodel", 2}, {"IDshop", 1}, {"Count", 2}, {"Price3", 30.0}, {"CurrencyID", 1}});
    db.insert("Stocks", {{"IDmodel", 2}, {"IDshop", 2}, {"Count", 5}, {"Price3", 31.0}, {"CurrencyID", 1}});
    if (ownFirm)
        db.insert("MyInfo", {{"ID", 1},
                             {"Name", "Фирма Алфа"},
                             {"BULSTAT", "123456789"},
                             {"DNUM", "1234567890"},
                             {"MOL", "М"},
                             {"Adres", "София, ул. Първа 1"},
                             {"Info", "02 111 222"}});
}

// Looks up the offer mode among the views' children; null if there is none.
shell::OfferMode* modeOf(TvelMain& w) {
    return w.views().findChild<shell::OfferMode*>();
}

// A pick from the nomenclature, with the line window answered by `fill`.
void pick(TvelMain& w, int model, std::function<void(TfrmAddData&)> fill) {
    // On failure QVERIFY returns from pick only: the failure is recorded, but the calling test
    // goes on.
    QVERIFY(w.views().selectModel(model));
    // once answers only the next line window, so each pick registers its own answer before the Add
    // click opens the window.
    dialogs().once<TfrmAddData>(std::move(fill));
    w.views().btnAddClick();
}

std::function<void(TfrmAddData&)> save(const QString& price, const QString& count) {
    // Captures the strings by value, so the answer stays valid after save returns.
    return [=](TfrmAddData& d) {
        d.priceBox()->setText(price);
        d.countBox()->setText(count);
        d.btnSaveClick();
    };
}

// The issuer dialog filled with an addressee and printed.
std::function<void(TfrmIzdOferta&)> printTo(const QString& name, const QString& address,
                                            const QString& phone) {
    // Captures by value like save, fills the addressee and presses Print, leaving the issuer
    // fields and the closing text as they are.
    return [=](TfrmIzdOferta& d) {
        d.nameBox()->setText(name);
        d.addressBox()->setText(address);
        d.phoneBox()->setText(phone);
        d.btnPrintClick();
    };
}

} // namespace

class TestOfferWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { vt::addBackendRows(); }
    void init() { core::Clock::setFixed(QDateTime(kToday, QTime(10, 0))); }
    void cleanup() {
        core::Clock::reset();
        // Drops the scripted handlers left from the test so none carries into the next one.
        dialogs().clear();
    }

    // The issuer dialog's texts as they stand, the Latin "T" of the issuer's telephone and the
    // doubled colon included.
    void issuerDialogTexts() {
        // A default context with no database, so only the dialog's fixed texts are checked.
        kit::AppContext ctx;
        TfrmIzdOferta d(ctx);
        QStringList labels;
        for (const QLabel* l : d.findChildren<QLabel*>())
            labels << l->text();
        QStringList groups;
        for (const QGroupBox* g : d.findChildren<QGroupBox*>())
            groups << g->title();
        // The label starts with a Latin T rather than a Cyrillic one; the counts below require
        // each spelling exactly once.
        const QString latinT = QStringLiteral("Tелефон, факс");
        QCOMPARE(latinT.at(0), QLatin1Char('T'));
        for (const QString& text :
             {latinT, QStringLiteral("Телефон, факс"), QStringLiteral("Адрес"),
              QStringLiteral("Начален текст::"), QStringLiteral("Допълнение след списъка:")})
            QVERIFY2(labels.contains(text), qPrintable(text));
        QCOMPARE(labels.count(latinT), 1);
        QCOMPARE(labels.count(QStringLiteral("Телефон, факс")), 1);
        QCOMPARE(groups, (QStringList{"Фирма - издател", "На вниманието на:"}));
        QStringList buttons;
        for (const QPushButton* b : d.findChildren<QPushButton*>())
            buttons << b->text();
        for (const QString& text : {"Настройки печат", "Печат", "Отказ"})
            QVERIFY2(buttons.contains(text), qPrintable(text));
    }

    // "Оферта" suspends what an offer must not meet and shows the picker; "Изход" gives it
    // back as it was and discards the list; the next offer starts empty with "ОФЕРТА".
    void openAndLeave() {
        vt::TestBases bases(vt::currentBackend());
        seed(*bases.open());
        auto w = st::openMain(bases);
        QVERIFY(w);
        shell::MainCommands& c = w->views().commands();
        QVERIFY(c.action("mnOferta")->isEnabled());
        QVERIFY(c.button("btnDostavki")->isEnabled());
        QVERIFY(c.menu("mnOperations")->menuAction()->isEnabled());
        QVERIFY(w->views().stockArea()->isVisible());
        // Recorded rather than assumed, since the check after Изход is that leasing returns to
        // this state.
        const bool leasingBefore = w->findChild<QAction*>("mnLeasing")->isEnabled();
        QVERIFY(c.run("mnOferta"));
        TfrmOferta* o = modeOf(*w)->window();
        QVERIFY(o);
        QVERIFY(o->isVisible());
        QCOMPARE(o->windowTitle(), QStringLiteral("Данни за офертата"));
        QCOMPARE(o->titleBox()->currentText(), QStringLiteral("ОФЕРТА"));
        QVERIFY(!o->deleteButton()->isEnabled());
        QVERIFY(w->views().pickerPanel()->isVisible());
        QVERIFY(!w->views().stockArea()->isVisible());
        QVERIFY(!c.action("mnOferta")->isEnabled());
        QVERIFY(!c.action("mnDostavka")->isEnabled());
        QVERIFY(!c.button("btnDostavki")->isEnabled());
        QVERIFY(!c.menu("mnOperations")->menuAction()->isEnabled());
        QVERIFY(!w->findChild<QAction*>("mnLeasing")->isEnabled());
        // run returns false for a disabled command, so neither a delivery nor a second offer can
        // start.
        QVERIFY(!c.run("mnDostavka")); // no delivery while the offer is open
        QVERIFY(!c.run("mnOferta"));

        pick(*w, 1, save("10", "1"));
        // A changed title must not carry into the next offer, which starts with ОФЕРТА again.
        o->titleBox()->setCurrentText(QStringLiteral("ПОРЪЧКА"));
        QCOMPARE(o->lines().size(), 1);
        o->btnExitClick();
        // Lets queued events run so the closed offer window is gone before the checks.
        QCoreApplication::processEvents();
        QVERIFY(!modeOf(*w)->window());
        QVERIFY(!w->views().pickerPanel()->isVisible());
        QVERIFY(w->views().stockArea()->isVisible());
        QVERIFY(c.action("mnOferta")->isEnabled());
        QVERIFY(c.action("mnDostavka")->isEnabled());
        QVERIFY(c.button("btnDostavki")->isEnabled());
        QVERIFY(c.menu("mnOperations")->menuAction()->isEnabled());
        QCOMPARE(w->findChild<QAction*>("mnLeasing")->isEnabled(), leasingBefore);

        QVERIFY(c.run("mnOferta"));
        // The list is discarded on Изход: the reopened offer has no lines.
        QVERIFY(modeOf(*w)->window()->lines().isEmpty());
        QCOMPARE(modeOf(*w)->window()->titleBox()->currentText(), QStringLiteral("ОФЕРТА"));
    }

    // Without an own firm the question, and no offer; without goods the warning.
    void guards() {
        vt::TestBases bases(vt::currentBackend());
        {
            // Opened inside a block so this connection is released before the main window opens
            // the bases.
            auto db = bases.open();
            db->insert("Art", {{"Artikul", "Телефони"}});
        }
        auto w = st::openMain(bases);
        QVERIFY(w);
        kit::ScriptedResponder answers;
        // Answers the question with No, so no firm is entered and the command fails.
        answers.pushButton(kit::Button::No);
        QVERIFY(!w->views().commands().run("mnOferta"));
        QCOMPARE(answers.last().title, QStringLiteral("Внимание"));
        QCOMPARE(answers.last().text,
                 QStringLiteral("Няма въведени собствени фирми!\rЖелаете ли да въведете фирми?"));
        QVERIFY(!modeOf(*w)->window());

        // A firm now exists, but the nomenclature holds only an article and no models, so the
        // second check fires.
        w->database()->insert("MyInfo", {{"ID", 1},
                                         {"Name", "Фирма"},
                                         {"BULSTAT", "123456789"},
                                         {"DNUM", "1234567890"},
                                         {"MOL", "М"},
                                         {"Adres", "А"}});
        QVERIFY(!w->views().commands().run("mnOferta"));
        QCOMPARE(answers.last().text, QStringLiteral("Няма въведени стоки в номенклатурата!"));
        QVERIFY(!modeOf(*w)->window());
    }

    // The line window: the focus in the price, the stock by shop, the average price; a sum of
    // 0 is dropped, "Отказ" drops, a number it cannot read keeps the window open.
    void lineWindow() {
        vt::TestBases bases(vt::currentBackend());
        seed(*bases.open());
        auto w = st::openMain(bases);
        QVERIFY(w);
        QVERIFY(w->views().commands().run("mnOferta"));
        TfrmOferta* o = modeOf(*w)->window();

        pick(*w, 2, [](TfrmAddData& d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("Данни за офертата / поръчката"));
            // The proposed price is 0.00 and selected, so typing replaces it.
            QCOMPARE(d.priceBox()->text(), QStringLiteral("0.00"));
            QCOMPARE(d.priceBox()->selectedText(), QStringLiteral("0.00"));
            QCOMPARE(d.countBox()->text(), QStringLiteral("1"));
            QCOMPARE(d.currencyBox()->currentText(), QStringLiteral("BGN"));
            QCOMPARE(d.modelBox()->text(), QStringLiteral("M002"));
            // One stock row per shop, with all groups expanded.
            QCOMPARE(d.stockGrid()->rowCount(), 2);
            QVERIFY(d.stockGrid()->isAllExpanded());
            QCOMPARE(d.midPriceLabel()->text(), QStringLiteral("21.50 BGN"));
            // Saving at price 0 gives a sum of 0, which is dropped with no line added.
            d.btnSaveClick(); // the proposed price 0
        });
        QVERIFY(o->lines().isEmpty());

        pick(*w, 2, [](TfrmAddData& d) {
            d.priceBox()->setText("5");
            d.btnCancelClick();
        });
        QVERIFY(o->lines().isEmpty());

        kit::ScriptedResponder answers;
        pick(*w, 2, [&](TfrmAddData& d) {
            // The comma in "12,5" is read as the decimal point; "abc" is not a number.
            d.priceBox()->setText("12,5");
            d.countBox()->setText("abc");
            d.btnSaveClick();
            QCOMPARE(answers.last().text, QStringLiteral("Невалидно число!"));
            QVERIFY(d.isVisible());
            d.countBox()->setText("3");
            // Edits made in the window go into the line: the article text and the currency
            // switched to EUR (id 4).
            d.artBox()->setText("Смартфони");
            d.currencyBox()->setCurrentIndex(d.currencyBox()->findText("EUR"));
            d.btnSaveClick();
        });
        QCOMPARE(o->lines().size(), 1);
        const OfferLine l = o->lines().first();
        QCOMPARE(l.price, 12.5);
        QCOMPARE(l.count, 3);
        // 12.5 × 3 = 37.5, also shown in the grid's Sum column.
        QCOMPARE(l.sum, 37.5);
        QCOMPARE(l.valId, 4);
        QCOMPARE(l.val, QStringLiteral("EUR"));
        QCOMPARE(l.art, QStringLiteral("Смартфони"));
        QCOMPARE(o->grid()->value(0, "Sum").toDouble(), 37.5);

        // A count whose sum is beyond the largest amount is no number.
        pick(*w, 1, [&](TfrmAddData& d) {
            // 999999999 × 999999 is about 1e15, beyond the largest amount, so it is refused the
            // same way as text.
            d.priceBox()->setText("999999999");
            d.countBox()->setText("999999");
            d.btnSaveClick();
            QCOMPARE(answers.last().text, QStringLiteral("Невалидно число!"));
            d.btnCancelClick();
        });
        // The refused pick added nothing.
        QCOMPARE(o->lines().size(), 1);
    }

    // Deleting the selected line; the button follows whether lines remain. The Excel export
    // writes every line.
    void deleteAndExport() {
        vt::TestBases bases(vt::currentBackend());
        seed(*bases.open());
        auto w = st::openMain(bases);
        QVERIFY(w);
        QVERIFY(w->views().commands().run("mnOferta"));
        TfrmOferta* o = modeOf(*w)->window();
        kit::ScriptedResponder answers;
        // With no lines the export asks nothing.
        o->btnExportClick(); // nothing for an empty list
        QVERIFY(answers.seen().isEmpty());

        pick(*w, 1, save("10", "2"));
        pick(*w, 3, save("7.25", "4"));
        pick(*w, 1, save("3", "1")); // the same model again: a line of its own
        QCOMPARE(o->lines().size(), 3);
        QVERIFY(o->deleteButton()->isEnabled());

        QTemporaryDir dir;
        const QString file = dir.filePath("Oferta.xlsx");
        // Queues the file path as the answer to the save question, whose suggested name is checked
        // next.
        answers.pushText(file);
        o->btnExportClick();
        QCOMPARE(answers.last().kind, QStringLiteral("saveFile"));
        QCOMPARE(answers.last().text, QStringLiteral("Oferta.xlsx"));
        const vt::XlsxSheet sheet = vt::readXlsx(file);
        QVERIFY(sheet.ok);
        // Row 1 holds the headings and rows 2 to 4 the lines in order; an empty A5 shows nothing
        // was written past the third line.
        QCOMPARE(sheet.cell("A1").value, QStringLiteral("Артикул"));
        // C3 is the second line, model M003, and C4 the third, M001 again.
        QCOMPARE(sheet.cell("C3").value, QStringLiteral("M003"));
        QCOMPARE(sheet.cell("C4").value, QStringLiteral("M001"));
        QVERIFY(sheet.cell("A5").value.isEmpty());

        // Key 2 selects the second line, 7.25 × 4; deleting it leaves 10 × 2 = 20 and 3 × 1 = 3.
        QVERIFY(o->grid()->selectByKey({2}));
        o->btnDeleteClick();
        QCOMPARE(o->lines().size(), 2);
        QCOMPARE(o->lines().at(0).sum, 20.0);
        QCOMPARE(o->lines().at(1).sum, 3.0);
        // Lines remain, so Delete stays enabled; two more deletes of the first row empty the list
        // and disable it.
        QVERIFY(o->deleteButton()->isEnabled());
        o->grid()->selectFirstRow();
        o->btnDeleteClick();
        o->grid()->selectFirstRow();
        o->btnDeleteClick();
        QVERIFY(o->lines().isEmpty());
        QVERIFY(!o->deleteButton()->isEnabled());
    }

    // The issuer dialog refuses an incomplete addressee and stays; printed, the offer of two
    // currencies reads back from the PDF with its introduction line and one total per
    // currency; a second print keeps the addressee and the closing text, and sets the date and
    // the introduction line again.
    void issuerAndPrint() {
        vt::TestBases bases(vt::currentBackend());
        seed(*bases.open());
        auto w = st::openMain(bases);
        QVERIFY(w);
        QVERIFY(w->views().commands().run("mnOferta"));
        TfrmOferta* o = modeOf(*w)->window();
        kit::ScriptedResponder answers;
        o->btnPrintClick(); // nothing for an empty list
        // No lines, so no issuer dialog came up.
        QVERIFY(dialogs().seen().isEmpty());

        pick(*w, 1, save("10", "2"));
        pick(*w, 2, save("5.5", "1"));
        pick(*w, 3, save("4.25", "3"));
        // A line of −1 in EUR lowers that currency's total.
        pick(*w, 3, save("-1", "1"));
        // The pro-forma title decides the introduction the dialog proposes.
        o->titleBox()->setCurrentText(QStringLiteral("ПРОФОРМА-ФАКТУРА"));

        QTemporaryDir dir;
        const QString pdf = dir.filePath("oferta.pdf");
        dialogs().once<TfrmIzdOferta>([&](TfrmIzdOferta& d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("Данни за офертата"));
            QCOMPARE(d.dateBox()->date(), kToday);
            QCOMPARE(d.introBox()->text(), QStringLiteral("Опис на стоките в проформа-фактурата:"));
            QCOMPARE(d.firmBox()->currentText(), QStringLiteral("Фирма Алфа"));
            QCOMPARE(d.issuerAddressBox()->text(), QStringLiteral("София, ул. Първа 1"));
            QCOMPARE(d.issuerPhoneBox()->text(), QStringLiteral("02 111 222"));
            QVERIFY(!d.firmBox()->isEditable());
            // The closing text the dialog proposes by default.
            QCOMPARE(d.closingBox()->toPlainText(), QStringLiteral("Посочените цени включват ДДС"));
            // A date after today goes back to today.
            d.dateBox()->setDate(kToday.addDays(3));
            QCOMPARE(d.dateBox()->date(), kToday);
            // Yesterday, 09.12.2026, is the date the PDF must show.
            d.dateBox()->setDate(kToday.addDays(-1));
            // No telephone: refused, the focus in the name with its text selected.
            d.nameBox()->setText("Иван Петров");
            d.addressBox()->setText("Пловдив");
            // The telephone is still empty, so Print is refused.
            d.btnPrintClick();
            QCOMPARE(answers.last().title, QStringLiteral("Грешка"));
            QCOMPARE(answers.last().text, QStringLiteral("Непълно въведени данни!"));
            QCOMPARE(answers.last().icon, kit::Icon::Error);
            QCOMPARE(d.nameBox()->selectedText(), QStringLiteral("Иван Петров"));
            QVERIFY(d.isVisible());
            // Refused, the dialog is neither accepted nor closed.
            QCOMPARE(d.result(), int(QDialog::Rejected));
            d.closingBox()->setPlainText("Срок на доставка: 5 дни");
            // Queues the PDF path as the answer to printing's file question; the print ends in a
            // preview.
            answers.pushText(pdf);
            printTo("Иван Петров", "Пловдив", "032 555")(d);
            QCOMPARE(answers.last().kind, QStringLiteral("preview"));
        });
        o->btnPrintClick();
        // Every scripted window came up, so the handler above ran.
        QVERIFY(dialogs().missed().isEmpty());
        const QString text = vt::pdfText(pdf);
        QVERIFY2(text.contains("ПРОФОРМА-ФАКТУРА"), qPrintable(text));
        QVERIFY(text.contains("Опис на стоките в проформа-фактурата:"));
        QVERIFY(text.contains("Фирма Алфа"));
        QVERIFY(text.contains("02 111 222"));
        QVERIFY(text.contains("На вниманието на:"));
        QVERIFY(text.contains("Иван Петров"));
        QVERIFY(text.contains("09.12.2026"));
        QVERIFY(text.contains("Ед. цена"));
        QVERIFY(text.contains("Срок на доставка: 5 дни"));
        QVERIFY(text.contains("Стр. 1"));
        QVERIFY(text.contains("Подпис:"));
        // The text after "Общо суми:" up to the end of that line holds the totals row.
        const QString totals = text.section(QStringLiteral("Общо суми:"), 1).section(QLatin1Char('\n'), 0, 0);
        // Leva: 10 × 2 + 5.5 = 25.50; euro: 4.25 × 3 − 1 = 11.75.
        QVERIFY2(totals.contains(QRegularExpression("25\\.50\\s+Лв\\.\\s+11\\.75\\s+EUR")),
                 qPrintable(totals));

        // The second print: the addressee and the closing text kept, the rest set again.
        o->titleBox()->setCurrentText(QStringLiteral("ПОРЪЧКА"));
        // The clock moves a day so the dialog's date can be seen to reset to the new today rather
        // than keep 09.12.
        core::Clock::setFixed(QDateTime(kToday.addDays(1), QTime(9, 0)));
        dialogs().once<TfrmIzdOferta>([&](TfrmIzdOferta& d) {
            QCOMPARE(d.nameBox()->text(), QStringLiteral("Иван Петров"));
            QCOMPARE(d.addressBox()->text(), QStringLiteral("Пловдив"));
            QCOMPARE(d.phoneBox()->text(), QStringLiteral("032 555"));
            QCOMPARE(d.closingBox()->toPlainText(), QStringLiteral("Срок на доставка: 5 дни"));
            QCOMPARE(d.introBox()->text(), QStringLiteral("Желаем да ни доставите следните продукти:"));
            QCOMPARE(d.dateBox()->date(), kToday.addDays(1));
            // Rejecting prints nothing.
            d.reject();
        });
        o->btnPrintClick();
        // Leaving the offer and opening another keeps the issuer dialog of the run.
        TfrmIzdOferta* issuer = modeOf(*w)->issuer();
        o->btnExitClick();
        QCoreApplication::processEvents();
        QVERIFY(w->views().commands().run("mnOferta"));
        QCOMPARE(modeOf(*w)->issuer(), issuer);
        QCOMPARE(issuer->nameBox()->text(), QStringLiteral("Иван Петров"));
    }

    // Another firm refills the issuer's address and telephone (empty without its "Info"); the
    // firm chosen stays chosen for the next print.
    void firmChoice() {
        vt::TestBases bases(vt::currentBackend());
        {
            auto db = bases.open();
            seed(*db);
            db->insert("MyInfo", {{"ID", 2},
                                  {"Name", "Бета ЕООД"},
                                  {"BULSTAT", "987654321"},
                                  {"DNUM", "0987654321"},
                                  {"MOL", "Б"},
                                  {"Adres", "Варна"}});
        }
        auto w = st::openMain(bases);
        QVERIFY(w);
        QVERIFY(w->views().commands().run("mnOferta"));
        TfrmOferta* o = modeOf(*w)->window();
        pick(*w, 1, save("1", "1"));
        dialogs().once<TfrmIzdOferta>([](TfrmIzdOferta& d) {
            QCOMPARE(d.firmBox()->count(), 2);
            const int beta = d.firmBox()->findText("Бета ЕООД");
            d.firmBox()->setCurrentIndex(beta);
            // setCurrentIndex alone does not emit activated, which QComboBox raises only on a
            // user's choice, so the test emits it to run the refill.
            Q_EMIT d.firmBox()->activated(beta);
            QCOMPARE(d.issuerAddressBox()->text(), QStringLiteral("Варна"));
            // Бета has no Info, so the telephone is empty.
            QCOMPARE(d.issuerPhoneBox()->text(), QString());
            d.reject();
        });
        o->btnPrintClick();
        dialogs().once<TfrmIzdOferta>([](TfrmIzdOferta& d) {
            // The second dialog starts on the firm chosen before.
            QCOMPARE(d.firmBox()->currentText(), QStringLiteral("Бета ЕООД"));
            QCOMPARE(d.issuerAddressBox()->text(), QStringLiteral("Варна"));
            d.reject();
        });
        o->btnPrintClick();
        QVERIFY(dialogs().missed().isEmpty());
    }

    // A title typed by hand prints as typed, with an empty introduction line; a line in a
    // currency outside the eight slots prints without a total, beside the one total in leva.
    void typedTitle() {
        vt::TestBases bases(vt::currentBackend());
        seed(*bases.open());
        auto w = st::openMain(bases);
        QVERIFY(w);
        QVERIFY(w->views().commands().run("mnOferta"));
        TfrmOferta* o = modeOf(*w)->window();
        // A model in currency 9, outside the eight slots; the nomenclature is reloaded so the
        // picker can select it as model 4.
        w->database()->insert(
            "Model", {{"IDart", 1}, {"IDmarka", 1}, {"Model", "M009"}, {"Active", true}, {"ValID", 9}});
        w->views().reloadNomenclature();
        pick(*w, 1, save("1234.5", "2"));
        pick(*w, 4, [](TfrmAddData& d) {
            // No currency entry matches id 9, so the box shows no selection.
            QCOMPARE(d.currencyBox()->currentIndex(), -1);
            d.priceBox()->setText("50");
            d.btnSaveClick();
        });
        QCOMPARE(o->lines().size(), 2);
        // The line keeps valId 9 although the box had no selection.
        QCOMPARE(o->lines().at(1).valId, 9);
        o->titleBox()->setCurrentText(QStringLiteral("ЗАЯВКА ЗА ЦЕНИ"));
        kit::ScriptedResponder answers;
        QTemporaryDir dir;
        const QString pdf = dir.filePath("z.pdf");
        dialogs().once<TfrmIzdOferta>([&](TfrmIzdOferta& d) {
            // A typed title gets an empty introduction.
            QVERIFY(d.introBox()->text().isEmpty());
            answers.pushText(pdf);
            printTo("Фирма Бета", "Варна", "052 000")(d);
        });
        o->btnPrintClick();
        const QString text = vt::pdfText(pdf);
        QVERIFY2(text.contains("ЗАЯВКА ЗА ЦЕНИ"), qPrintable(text));
        QVERIFY(text.contains("M009"));
        const QString totals = text.section(QStringLiteral("Общо суми:"), 1).section(QLatin1Char('\n'), 0, 0);
        // Only leva gets a total: 1234.5 × 2 = 2 469.00, with the thousands set off by a space;
        // the M009 line adds none.
        QCOMPARE(totals.simplified(), QStringLiteral("2 469.00 Лв."));
    }

    // On a demo chain, from the menu: goods in leva and in dollars printed to a PDF with their
    // totals; the main window's commands come back after the offer.
    void demoChain() {
        vt::TestBases bases(vt::currentBackend());
        const QString demo = vt::makeDemoChain(bases);
        // makeDemoChain returns an error text, empty on success.
        QVERIFY2(demo.isEmpty(), qPrintable(demo));
        auto w = st::openMain(bases);
        QVERIFY(w);
        // The lowest id of an active model priced in the given currency.
        const auto modelIn = [&](int currency) {
            return w->database()
                ->scalar(
                    QStringLiteral("select min({IDmodel}) from {Model} where {Active} = ? and {ValID} = ?"),
                    {true, currency})
                .toInt();
        };
        const int leva = modelIn(1), dollars = modelIn(2);
        // The demo must hold an active model in leva and one in dollars.
        QVERIFY(leva > 0 && dollars > 0);

        shell::MainCommands& c = w->views().commands();
        QAction* item = c.action("mnOferta");
        QVERIFY(item->isEnabled());
        // The offer is started through the menu action rather than MainCommands::run.
        item->trigger();
        TfrmOferta* o = modeOf(*w)->window();
        QVERIFY(o);
        QVERIFY(!c.button("btnDostavki")->isEnabled());
        pick(*w, leva, save("100", "2"));
        pick(*w, dollars, save("19.99", "3"));
        // Two leva lines and one dollar line.
        pick(*w, leva, save("0.5", "1"));
        QCOMPARE(o->lines().size(), 3);

        kit::ScriptedResponder answers;
        QTemporaryDir dir;
        const QString pdf = dir.filePath("demo.pdf");
        dialogs().once<TfrmIzdOferta>([&](TfrmIzdOferta& d) {
            QVERIFY(d.firmBox()->count() > 0);
            answers.pushText(pdf);
            printTo("Клиент", "Русе", "082 000")(d);
        });
        o->btnPrintClick();
        const QString text = vt::pdfText(pdf);
        const QString totals = text.section(QStringLiteral("Общо суми:"), 1).section(QLatin1Char('\n'), 0, 0);
        // 100 × 2 + 0.5 = 200.50 leva and 19.99 × 3 = 59.97 dollars.
        QVERIFY2(totals.contains(QRegularExpression("200\\.50\\s+Лв\\.\\s+59\\.97\\s+USD")),
                 qPrintable(text));

        o->btnExitClick();
        QCoreApplication::processEvents();
        QVERIFY(!modeOf(*w)->window());
        // After Изход the menu item, the deliveries button and the operations menu are enabled
        // again.
        QVERIFY(item->isEnabled());
        QVERIFY(c.button("btnDostavki")->isEnabled());
        QVERIFY(c.menu("mnOperations")->menuAction()->isEnabled());
    }
};

VELORA_TEST_MAIN(TestOfferWindows)
#include "tst_offerwindows.moc"
