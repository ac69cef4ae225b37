// Issuing invoices through the windows: "Издаване на фактури" of the main menu and "Фактура"
// of the sales window, the data panel's checks, the line, discount and notice dialogs, the
// 25-line limit, saving with its failures and clashes, the preview and the two printed
// copies read back from the PDF, and printing a stored invoice again.
#include "../sales/salesfixture.h"
#include "core/clock.h"
#include "core/settings.h"
#include "invoices/outfact.h"
#include "invoices/ui/outfactwindows.h"
#include "invoices/ui/printoutf.h"
#include "kit/grid/grid.h"
#include "kit/help.h"
#include "kit/izbdatewindow.h"
#include "kit/messages.h"
#include "kit/scripteddialogs.h"
#include "ownfirms.h"
#include "sales/ui/saleswindow.h"
#include "shell/maincommands.h"
#include "shell/mainviews.h"
#include "shell/shellfixture.h"
#include "support/pdftext.h"
#include "support/postingsweep.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSqlRecord>
#include <QTemporaryDir>

using namespace invoices;
using store::Database;
using store::Where;

namespace {

// Works the windows the tests open; cleanup() clears each test's steps.
kit::ScriptedDialogs& dialogs() {
    // One scripted-dialog registry lives for the whole run, so a handler set in one test would
    // still answer in the next; cleanup() clears it after each test.
    static kit::ScriptedDialogs script;
    return script;
}

// The clock is fixed to this day in init(), so every default date and the date printed on the
// invoices come from it.
const QDate kToday(2026, 12, 10);

// The two own firms; end client 1; goods bought on invoice.
void seed(Database& db) {
    // Own firm 1 issues with VAT and own firm 2 without it, as the issuer-switch tests below rely
    // on through vatIssuer().
    vt::seedOwnFirms(db);
    // Client 1 is the one the end-client picker chooses in invoiceFromMenu; its EGN and LK fields
    // are expected to land in the tax-number and BULSTAT boxes.
    db.insert("LClients", {{"ID", 1},
                           {"Name", "Иван Иванов"},
                           {"EGN", "7501011234"},
                           {"LK", "123456789"},
                           {"Adres", "гр. Русе, Дунав 5"},
                           {"Phones", "0888"}});
}

// An invoice of own firm 1 stored as another workstation would: one line.
bool storeInvoice(Database& db, const QString& number, int count, double price) {
    // The invoice is saved through saveInvoice directly, bypassing any window, so a number can be
    // taken "meanwhile" while a test's window still holds it.
    OutInvoice doc;
    doc.factNo = number;
    doc.firmId = 1;
    doc.date = kToday;
    doc.client = {"Клиент ООД", "Варна", "Георги Георгиев", "987654321", "1234567890"};
    FactLine l;
    l.stoka = "Стока";
    l.count = count;
    l.price = price;
    // A positive recNo is taken as success; storing number "1" makes the next free number
    // 0000000002 in the windows opened afterwards.
    return saveInvoice(db, doc, {l}).recNo > 0;
}

// The client's boxes of the panel.
void typeClient(TOutFact& f) {
    // Valid values for every client box, so the data panel's checks pass unless a test overwrites
    // one of them.
    f.box("edContragent")->setText("Клиент ООД");
    f.box("edAdres")->setText("гр. Варна, ул. Морска 2");
    f.box("edMOL")->setText("Георги Георгиев");
    // setText does not emit editingFinished, so the signal is emitted by hand, as a clerk leaving
    // the box would.
    emit f.box("edMOL")->editingFinished();
    f.box("edDanNo")->setText("1234567890");
    f.box("edBulstat")->setText("987654321");
}

// The line dialog answered with these values (the gross price typed when `gross`).
std::function<void(TOpisOutF&)> typeLine(const QString& stoka, const QString& count, const QString& price,
                                         bool gross = false) {
    // The returned driver fills the line dialog and presses Save; `count` and `price` are strings
    // because they are typed into boxes.
    return [=](TOpisOutF& d) {
        d.descriptionBox()->setText(stoka);
        d.countBox()->setText(count);
        // When `gross` is false the price goes into the net box, so for a VAT issuer "1" becomes
        // 1.20 with VAT.
        QLineEdit* box = gross ? d.grossBox() : d.netBox();
        box->setText(price);
        // QLineEdit::setText clears the modified flag, so it is set again to make the box count as
        // edited by hand.
        box->setModified(true);
        d.btnSaveClick();
    };
}

void addLine(TOutFact& f, const std::function<void(TOpisOutF&)>& driver) {
    // The handler is removed right after the dialog closes, so it answers only the dialog this one
    // click opens.
    dialogs().on<TOpisOutF>(driver);
    f.btnNewClick();
    dialogs().off<TOpisOutF>();
}

// The print dialog confirmed (its OK writes its own choices into the printer), then the
// printer pointed at a PDF file.
void printTo(const QString& pdf) {
    // Registered with `on`, so every print dialog opened until cleanup is confirmed and sent to
    // this file; a later `once` handler can still override it for one opening.
    dialogs().on(QStringLiteral("printDialog"), [pdf](QDialog& d) {
        d.accept();
        QPrinter* p = static_cast<QPrintDialog&>(d).printer();
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(pdf);
    });
}

// The remembered place, author and bank data.
void remember() {
    // Written before each test (and again after the main window opens) so the data panel starts
    // with a known place, author and bank data.
    core::Settings s;
    s.set(core::keys::FactPlace, "София");
    s.set(core::keys::FactSystavil, "Анна Петрова");
    s.set(core::keys::Smetka, "BG80BNBG96611020345678");
    s.set(core::keys::Kod, "BNBGBGSD");
    s.set(core::keys::Banka, "Банка ДСК");
}

int pages(const QString& pdfText) {
    // Counts the form feeds pdfText puts with the pages; the tests read this count as the number
    // of pages.
    return int(pdfText.count(QLatin1Char('\f')));
}

} // namespace

class TestOutFactWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt's global test data: each row added here makes every test below run once per database
    // backend.
    void initTestCase_data() { vt::addBackendRows(); }
    void init() {
        // Fixing the clock before anything opens keeps the proposed date and the printed date
        // stable.
        core::Clock::setFixed(QDateTime(kToday, QTime(11, 0)));
        remember();
    }
    void cleanup() {
        // The clock and the scripted dialogs are reset so nothing leaks into the next test or
        // backend row.
        core::Clock::reset();
        dialogs().clear();
    }

    // From the main menu: the panel's defaults and checks, the client from the list, the bank
    // data, lines through their dialog with its refusals, the 25-line limit, one discount,
    // the preview, saving and the two printed copies.
    void invoiceFromMenu() {
        // The seed goes through a separate handle before the main window opens its own connection
        // to the same bases.
        vt::TestBases bases(vt::currentBackend());
        seed(*bases.open());
        auto w = st::openMain(bases);
        QVERIFY(w);
        remember();
        // The menu command must be enabled before it is run at the end of the test; the handler
        // below does all the work while the window is open.
        QVERIFY(w->views().commands().action("mnIzdFact")->isEnabled());
        Database& db = *w->database();
        QTemporaryDir dir;
        // The preview and the printed copies go to different files so each can be read back and
        // counted on its own.
        const QString preview = dir.filePath("preview.pdf"), printed = dir.filePath("printed.pdf");
        bool ran = false;
        // Runs when the invoice window opens from the menu; `ran` proves afterwards that it did
        // open.
        dialogs().on<TOutFact>([&](TOutFact& f) {
            ran = true;
            // Records every message box shown while it lives and answers them; answers queued with
            // pushButton are used in order.
            kit::ScriptedResponder answers;
            QCOMPARE(f.windowTitle(), QStringLiteral("Издаване на фактури"));
            QVERIFY(f.panelOpen());
            QCOMPARE(f.firmBox()->currentText(), QStringLiteral("Велора ЕООД"));
            QCOMPARE(f.kindBox()->currentText(), QStringLiteral("Данъчна фактура"));
            // Three kinds of document are offered; index 1 is used as the credit notice in
            // creditNotice.
            QCOMPARE(f.kindBox()->count(), 3);
            // The first free number is padded to 10 digits with leading zeros, as "1" becomes
            // 0000000001.
            QCOMPARE(f.numberBox()->text(), QStringLiteral("0000000001"));
            QCOMPARE(f.dateBox()->date(), kToday);
            QCOMPARE(f.box("edDanNo")->text(), QString());
            // The BULSTAT box starts as nine zeros while the tax number starts empty;
            // badDataNamesTheField shows both are refused as they stand.
            QCOMPARE(f.box("edBulstat")->text(), QStringLiteral("000000000"));
            QCOMPARE(f.box("edPlace")->text(), QStringLiteral("София"));
            QCOMPARE(f.box("edSystavil")->text(), QStringLiteral("Анна Петрова"));
            QCOMPARE(f.box("edOtgFirm")->text(), QStringLiteral("Петър Петров"));
            QCOMPARE(f.paymentBox()->currentText(), QStringLiteral("в брой"));
            // Payment starts as cash, so the bank group stays hidden until payment by account is
            // chosen.
            QVERIFY(f.bankBox()->isHidden());
            // Save and print stays disabled while the data panel is open.
            QVERIFY(!f.button("btnSavePrint")->isEnabled());
            // F1 opens help on the panel's topic; after the panel closes the same key gives the
            // goods topic.
            QTest::keyClick(&f, Qt::Key_F1);
            QCOMPARE(kit::Help::lastTopic(), QStringLiteral("outfact_data"));

            // The number takes digits only, pasted text included.
            f.numberBox()->clear();
            // The mixed paste is refused as a whole rather than cut down to its digits, so the box
            // stays empty.
            f.numberBox()->insert("12a4");
            QCOMPARE(f.numberBox()->text(), QString());
            f.numberBox()->setText("1");
            // No client yet.
            f.btnSaveDataClick();
            QCOMPARE(answers.last().title, QStringLiteral("Проблем"));
            QCOMPARE(answers.last().text,
                     QStringLiteral("Грешно въведени данни\rПолучател: въведете име на получателя"));
            QCOMPARE(answers.last().icon, kit::Icon::Warning);
            QVERIFY(f.panelOpen());
            // The client from the list: name, address, personal number and ID card.
            // The main window's client picker, client 1 chosen in it.
            dialogs().once(QStringLiteral("EndClientPicker"), [](QDialog& p) {
                auto* names = p.findChild<QComboBox*>(QStringLiteral("cbNames"));
                // The picker's combo holds client IDs as item data, so ID 1 from seed() is looked
                // up rather than a row index.
                names->setCurrentIndex(names->findData(1));
                p.findChild<QPushButton*>(QStringLiteral("btnYes"))->click();
            });
            f.btnClientsClick();
            QCOMPARE(f.box("edContragent")->text(), QStringLiteral("Иван Иванов"));
            QCOMPARE(f.box("edAdres")->text(), QStringLiteral("гр. Русе, Дунав 5"));
            QCOMPARE(f.box("edDanNo")->text(), QStringLiteral("7501011234"));
            QCOMPARE(f.box("edBulstat")->text(), QStringLiteral("123456789"));
            // Picking a client also fills the receiver and the delivered-to boxes with the
            // client's name.
            QCOMPARE(f.box("edPoluchil")->text(), QStringLiteral("Иван Иванов"));
            QCOMPARE(f.box("edOtgClient")->text(), QStringLiteral("Иван Иванов"));
            // Payment by account shows the remembered bank data.
            f.paymentBox()->setCurrentIndex(1);
            QVERIFY(!f.bankBox()->isHidden());
            QCOMPARE(f.box("edSmetka")->text(), QStringLiteral("BG80BNBG96611020345678"));
            f.box("edBanka")->setText("Пощенска банка");
            // With every check passing, Save closes the panel and writes the edited bank name back
            // to the settings.
            f.btnSaveDataClick();
            QVERIFY(!f.panelOpen());
            QCOMPARE(core::Settings().text(core::keys::Banka), QStringLiteral("Пощенска банка"));
            QCOMPARE(f.numberBox()->text(), QStringLiteral("0000000001"));
            QTest::keyClick(&f, Qt::Key_F1);
            QCOMPARE(kit::Help::lastTopic(), QStringLiteral("outfact_stocks"));
            // The discount button stays disabled while the invoice has no lines.
            QVERIFY(!f.button("btnOtst")->isEnabled());

            // The line dialog: its three refusals, then 3 units at 12.00 with VAT.
            int lineDialogs = 0;
            // Every refusal is driven inside one opening of the dialog; the counter shows the
            // refusals do not close or reopen it.
            dialogs().on<TOpisOutF>([&](TOpisOutF& d) {
                ++lineDialogs;
                QCOMPARE(d.windowTitle(), QStringLiteral("Въвждане на стоки в описа на фактурата"));
                QVERIFY(d.netBox()->isEnabled());
                // Each refusal is a message box, checked in turn: empty description first, then
                // zero count, then zero price.
                d.btnSaveClick();
                QCOMPARE(answers.last().text, QStringLiteral("ВНИМАНИЕ - не сте въвели описание на стоката"));
                QCOMPARE(answers.last().title, QStringLiteral("Внимание"));
                // The surrounding spaces are trimmed when the line is stored, as the check of the
                // stored description shows.
                d.descriptionBox()->setText("  Телефон ВЕГА А1  ");
                d.countBox()->setText("0");
                d.btnSaveClick();
                QCOMPARE(answers.last().text, QStringLiteral("ВНИМАНИЕ - въвели сте нулев брой"));
                d.countBox()->setText("3");
                d.btnSaveClick();
                QCOMPARE(answers.last().text, QStringLiteral("ВНИМАНИЕ - въвели сте нулева цена"));
                d.grossBox()->setText("12");
                // Leaving the gross box derives the rest: 12.00 with VAT gives 10.00 net, 3 ×
                // 10.00 = 30.00 net sum and 36.00 with VAT.
                d.prices().grossLeft();
                QCOMPARE(d.netBox()->text(), QStringLiteral("10.00"));
                QCOMPARE(d.sumBox()->text(), QStringLiteral("30.00"));
                QCOMPARE(d.valueBox()->text(), QStringLiteral("36.00"));
                d.btnSaveClick();
                QCOMPARE(d.result(), int(QDialog::Accepted));
            });
            f.btnNewClick();
            QCOMPARE(lineDialogs, 1);
            QCOMPARE(f.lines().size(), 1);
            QCOMPARE(f.lines().at(0).stoka, QStringLiteral("Телефон ВЕГА А1"));
            // The line keeps the net price, 10.00, not the 12.00 typed with VAT.
            QCOMPARE(f.lines().at(0).price, 10.0);
            QCOMPARE(f.totalLabel()->text(), QStringLiteral("Oбща стойност:   36.00 лв"));
            // Once a line exists the document kind can no longer be changed.
            QVERIFY(!f.kindBox()->isEnabled());
            // 24 services at 1.00 without VAT make 25 lines; a 26th line and a discount are refused.
            for (int i = 1; i <= 24; ++i)
                addLine(f, typeLine(QStringLiteral("Услуга %1").arg(i), "1", "1"));
            // 1 phone line plus 24 services: the comparison proves kMaxLines is 25.
            QCOMPARE(f.lines().size(), kMaxLines);
            // Each service typed as 1 net is 1.20 with VAT: 36.00 + 24 × 1.20 = 64.80.
            QCOMPARE(f.total(), 36.0 + 24 * 1.2);
            answers.clear();
            // The driver fails the test if a line dialog opens at all; the refusal must come
            // before it.
            addLine(f, [](TOpisOutF&) { QFAIL("no dialog for a 26th line"); });
            QCOMPARE(answers.last().text,
                     QStringLiteral("Не можете да въвеждате повече от 25 позиции в една фактура"));
            // A discount takes a line of its own, so at 25 lines it is refused with the same
            // message and its dialog never opens.
            dialogs().on<TOutFotst>([](TOutFotst&) { QFAIL("no discount at 25 lines"); });
            f.btnOtstClick();
            QCOMPARE(answers.last().text,
                     QStringLiteral("Не можете да въвеждате повече от 25 позиции в една фактура"));
            // Deleting the last two services makes room for a discount of 12.00 with VAT and a
            // second one that is refused for being the second.
            QVERIFY(f.selectLine(24));
            // The first deletion is answered No at the confirmation and removes nothing.
            answers.pushButton(kit::Button::No);
            f.btnDeleteClick();
            QCOMPARE(answers.last().title, QStringLiteral("Потвърдете"));
            QCOMPARE(f.lines().size(), kMaxLines);
            // With no answer queued this confirmation goes through, removing the last service.
            f.btnDeleteClick();
            QCOMPARE(f.lines().size(), kMaxLines - 1);
            // Index 23 is now the last line, the 23rd service; deleting it leaves 23 lines and
            // room for the discount.
            QVERIFY(f.selectLine(23));
            f.btnDeleteClick();
            dialogs().on<TOutFotst>([](TOutFotst& d) {
                QCOMPARE(d.windowTitle(), QStringLiteral("Въвеждане на отстъпка"));
                // The discount is typed as 12.00 with VAT and stored as a negative net line of
                // −10.00.
                d.grossBox()->setText("12");
                d.grossBox()->setModified(true);
                d.btnSaveClick();
            });
            f.btnOtstClick();
            QCOMPARE(f.lines().last().stoka, QStringLiteral("Отстъпка"));
            QCOMPARE(f.lines().last().price, -10.0);
            // 36.00 + 22 × 1.20 − 12.00 = 50.40, the total stored and printed later.
            QCOMPARE(f.totalLabel()->text(), QStringLiteral("Oбща стойност:   50.40 лв"));
            // Only one discount per invoice: the second click is refused with a message instead of
            // a dialog.
            f.btnOtstClick();
            QCOMPARE(answers.last().text, QStringLiteral("Вече сте въвели отстъпка за тази фактура!"));
            QCOMPARE(answers.last().title, QStringLiteral("Съобщение"));
            // With a discount no line is edited.
            QVERIFY(f.selectLine(0));
            // Editing is refused outright once a discount exists; the handler fails the test if
            // the line dialog opens.
            dialogs().on<TOpisOutF>([](TOpisOutF&) { QFAIL("no editing beside a discount"); });
            f.btnEditClick();
            dialogs().off<TOpisOutF>();

            // The preview, then saving and both copies.
            answers.pushText(preview);
            f.btnPreviewClick();
            // The window is enabled again once the preview is done.
            QVERIFY(f.isEnabled());
            printTo(printed);
            answers.clear();
            // No answers are queued: the data-correctness question and the warning after it are
            // both answered by default, and exactly these two boxes appear.
            f.btnSavePrintClick();
            QCOMPARE(answers.seen().at(0).title, QStringLiteral("Коректност на данните"));
            QCOMPARE(answers.seen().at(1).title, QStringLiteral("ВНИМАНИЕ!"));
            QCOMPARE(answers.seen().size(), 2);
            // The print dialog is the last dialog shown, after the save itself.
            QCOMPARE(dialogs().seen().last(), QStringLiteral("printDialog"));
            QVERIFY(f.savedRecNo() > 0);
            // A saved and printed invoice closes the window as accepted.
            QCOMPARE(f.result(), int(QDialog::Accepted));
        });
        // run() returns only after the invoice window closes, so the checks below see the saved
        // data.
        QVERIFY(w->views().commands().run("mnIzdFact"));
        QVERIFY(ran);

        // The only header row; its net and VAT split 42.00 + 8.40 = 50.40 follows from 30 + 22 −
        // 10 = 42 net.
        const QSqlRecord h = db.select("OutFact").value(0);
        QCOMPARE(h.value("FactNo").toString(), QStringLiteral("0000000001"));
        QCOMPARE(h.value("Contragent").toString(), QStringLiteral("Иван Иванов"));
        QCOMPARE(h.value("Paym").toString(), QStringLiteral("по сметка"));
        QCOMPARE(h.value("Stojost").toDouble(), 50.4);
        QCOMPARE(h.value("NoDDS").toDouble(), 42.0);
        QCOMPARE(h.value("DDS").toDouble(), 8.4);
        // 23 goods lines plus the discount: 24 stored description lines.
        QCOMPARE(db.select("OpisOutFact").size(), kMaxLines - 1);

        const QString seen = vt::pdfText(preview);
        // The preview's single page is marked as a preview; the text is shown on failure.
        QVERIFY2(seen.contains("Преглед"), qPrintable(seen));
        QCOMPARE(pages(seen), 1);
        const QString text = vt::pdfText(printed);
        QCOMPARE(pages(text), 2); // the copy and the original, one page each
        // The printed file holds two pages: the copy first, the original second, marked ОРИГИНАЛ.
        const QStringList copies = text.split(QLatin1Char('\f'));
        QVERIFY(!copies.at(0).contains("ОРИГИНАЛ"));
        QVERIFY(copies.at(1).contains("ОРИГИНАЛ"));
        // Both pages must carry the same header, client, issuer, lines, totals, amount in words
        // and bank data.
        for (const QString& page : copies.mid(0, 2)) {
            for (const char* expected : {"Данъчна фактура",
                                         "№ 0000000001",
                                         "10.12.2026",
                                         "ПОЛУЧАТЕЛ:",
                                         "ИЗПЪЛНИТЕЛ:",
                                         "Иван Иванов",
                                         "Велора ЕООД",
                                         "2049182735",
                                         "Телефон ВЕГА А1",
                                         "Услуга 22",
                                         "Отстъпка",
                                         "42.00",
                                         "8.40",
                                         "50.40",
                                         "Петдесет лв. 40 ст.",
                                         "BG80BNBG96611020345678",
                                         "Пощенска банка",
                                         "по сметка",
                                         "Анна Петрова",
                                         "София",
                                         "Печат"})
                QVERIFY2(page.contains(QString::fromUtf8(expected)), expected);
        }
        // The 23rd service was deleted before saving and is not printed.
        QVERIFY(!copies.at(0).contains("Услуга 23"));
    }

    // The data panel names the field at fault and puts the cursor in it with its text
    // selected; the tax number starts empty and is asked for.
    void badDataNamesTheField_data() {
        // Each row names a box, the value put into it over typeClient's valid one, and the line
        // the message must show.
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("line");
        // An empty tax number is refused, so a client with no tax number cannot pass the panel as
        // it starts.
        QTest::newRow("tax number left empty") << "edDanNo"
                                               << ""
                                               << "Данъчен №: въведете 10 цифри";
        QTest::newRow("tax number of nine zeros") << "edDanNo"
                                                  << "000000000"
                                                  << "Данъчен №: въведете 10 цифри";
        // BULSTAT takes 9 or 13 digits; 10 digits fail.
        QTest::newRow("BULSTAT of 10") << "edBulstat"
                                       << "1234567890"
                                       << "БУЛСТАТ: въведете 9 или 13 цифри";
        // A single space counts as no name.
        QTest::newRow("no name") << "edContragent"
                                 << " "
                                 << "Получател: въведете име на получателя";
        QTest::newRow("no address") << "edAdres"
                                    << ""
                                    << "Адрес: въведете адрес на получателя";
        QTest::newRow("no person") << "edMOL"
                                   << ""
                                   << "МОЛ: въведете материално отговорно лице";
        // The number box is padded to 10 digits, so "0" is refused as ten zeros.
        QTest::newRow("number zero") << "edFactNo"
                                     << "0"
                                     << "Фактура №: номерът не може да бъде 0000000000";
    }
    void badDataNamesTheField() {
        QFETCH(QString, box);
        QFETCH(QString, value);
        QFETCH(QString, line);
        // The window is built directly on the database, without the main window, as the tests
        // below all do.
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        kit::AppContext ctx;
        ctx.db = db.get();
        kit::ScriptedResponder answers;
        TOutFact f(ctx);
        f.show();
        typeClient(f);
        // box() takes a C string name, hence the Latin-1 conversion of the row's box name.
        f.box(box.toLatin1().constData())->setText(value);
        f.btnSaveDataClick();
        QVERIFY(f.panelOpen());
        QCOMPARE(answers.last().title, QStringLiteral("Проблем"));
        // The message is the common first line, a carriage return, then the line naming the faulty
        // box.
        QCOMPARE(answers.last().text, QStringLiteral("Грешно въведени данни\r") + line);
        // The cursor is put in the faulty box with its whole text selected, so typing replaces it.
        QCOMPARE(f.focusWidget(), f.box(box.toLatin1().constData()));
        QCOMPARE(f.box(box.toLatin1().constData())->selectedText(),
                 f.box(box.toLatin1().constData())->text());
    }

    // Lines handed over by a sale keep the prices they were sold at (99.99 stays 99.99, not
    // 99.98): across issuers, through the line dialog, in what is stored and printed; a new
    // price typed in the dialog makes the line a typed one.
    void saleLinesKeepTheirPrices() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        kit::AppContext ctx;
        ctx.db = db.get();
        kit::ScriptedResponder answers;
        // A sale's line carries the gross price it was sold at in saleGross as well as in price.
        const auto sold = [](const char* stoka, int count, double gross) {
            FactLine l;
            l.stoka = stoka;
            l.count = count;
            l.price = gross;
            l.saleGross = gross;
            return l;
        };
        // Three sale lines with VAT totals 99.99, 3 × 33.33 = 99.99 and 7 × 0.03 = 0.21, together
        // 200.19.
        TOutFact f(ctx, {sold("Телефон", 1, 99.99), sold("Калъф", 3, 33.33), sold("Кабел", 7, 0.03)});
        // Own firm 1 is the default issuer and charges VAT, so the line prices are taken down to
        // net.
        QVERIFY(f.vatIssuer());
        const double saleTotal = 99.99 + 99.99 + 0.21;
        QCOMPARE(f.total(), saleTotal);
        QCOMPARE(f.lines().at(0).price, withoutVat(99.99));
        // Switching to the firm without VAT shows the sold gross price again, and switching back
        // restores the total exactly, without rounding drift.
        f.firmBox()->setCurrentIndex(1);
        QCOMPARE(f.lines().at(0).price, 99.99);
        f.firmBox()->setCurrentIndex(0);
        QCOMPARE(f.total(), saleTotal);
        typeClient(f);
        f.btnSaveDataClick();
        QVERIFY(!f.panelOpen());

        // The dialog shows the price sold at; saved unchanged, the line stays the sale's.
        QVERIFY(f.selectLine(0));
        // Opening the dialog on a sale line shows the gross price sold at; Save without a change
        // keeps it a sale line.
        dialogs().on<TOpisOutF>([](TOpisOutF& d) {
            QCOMPARE(d.grossBox()->text(), QStringLiteral("99.99"));
            QCOMPARE(d.valueBox()->text(), QStringLiteral("99.99"));
            d.btnSaveClick();
        });
        f.btnEditClick();
        // saleGross survives the edit, so the line still totals from the sale's price.
        QCOMPARE(f.lines().at(0).saleGross, std::optional(99.99));
        QCOMPARE(f.total(), saleTotal);
        QCOMPARE(f.totalLabel()->text(), QStringLiteral("Oбща стойност:   200.19 лв"));
        // A new price is the clerk's: made from the price without VAT as any typed line.
        QVERIFY(f.selectLine(2));
        // Retyping the cable at 0.09 with VAT makes it a typed line: 0.09 / 1.20 rounds to 0.08
        // net, and 0.08 with VAT is 0.10, so 7 × 0.10 = 0.70.
        dialogs().on<TOpisOutF>(typeLine("Кабел", "7", "0.09", true));
        f.btnEditClick();
        dialogs().off<TOpisOutF>();
        // A new price clears saleGross, so the line is now priced from its net price as any typed
        // line.
        QVERIFY(!f.lines().at(2).saleGross);
        QCOMPARE(f.lines().at(2).price, 0.08);
        QCOMPARE(f.total(), 99.99 + 99.99 + 7 * 0.10);
        QVERIFY(f.selectLine(2));
        // The cable line is deleted, leaving the two sale lines at 99.99 each.
        f.btnDeleteClick();
        const double kept = 99.99 + 99.99;
        // The print data use the same total as the window.
        QCOMPARE(f.printData().total, kept);

        QTemporaryDir dir;
        printTo(dir.filePath("sale.pdf"));
        // The print dialog goes to the file; no answers are queued here, so the questions before
        // printing take their defaults.
        f.btnSavePrintClick();
        QVERIFY(f.savedRecNo() > 0);
        const QSqlRecord h = db->select("OutFact").value(0);
        // 199.98 with VAT splits into 166.65 net and 33.33 VAT.
        QCOMPARE(h.value("Stojost").toDouble(), 199.98);
        QCOMPARE(h.value("NoDDS").toDouble(), 166.65);
        QCOMPARE(h.value("DDS").toDouble(), 33.33);
        // Ordered by ID so the stored lines come back in the invoice's order.
        const QList<QSqlRecord> stored = db->select("OpisOutFact", {}, {"ID"});
        QCOMPARE(stored.size(), 2);
        // The stored gross price and line sum keep the sold values: 1 × 99.99 and 3 × 33.33 =
        // 99.99.
        QCOMPARE(stored.at(0).value("CenaDDS").toDouble(), 99.99);
        QCOMPARE(stored.at(0).value("Sum").toDouble(), 99.99);
        QCOMPARE(stored.at(1).value("CenaDDS").toDouble(), 33.33);
        QCOMPARE(stored.at(1).value("Sum").toDouble(), 99.99);
        const QString text = vt::pdfText(dir.filePath("sale.pdf"));
        // The PDF shows the same net, VAT and total, and the total in words.
        for (const char* expected : {"166.65", "33.33", "199.98", "Сто деветдесет и девет лв. 98 ст."})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
    }

    // A credit notice to the earlier invoice: the notice dialog's checks, one line and no line
    // buttons; cancelling the dialog closes the window.
    void creditNotice() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        // Stores invoice 0000000001 with 3 × 10.00, the invoice the notice refers to, which also
        // takes the first number.
        QVERIFY(storeInvoice(*db, "1", 3, 10));
        kit::AppContext ctx;
        ctx.db = db.get();
        kit::ScriptedResponder answers;
        {
            TOutFact f(ctx);
            // Kind index 1 is the credit notice; the number moves on to 0000000002 because number
            // 1 is taken.
            f.kindBox()->setCurrentIndex(1);
            QCOMPARE(f.numberBox()->text(), QStringLiteral("0000000002"));
            typeClient(f);
            // Rejecting the notice dialog rejects the whole invoice window, leaving no lines.
            dialogs().on<TIzvestieForm>([](TIzvestieForm& d) { d.reject(); });
            f.btnSaveDataClick();
            QCOMPARE(f.result(), int(QDialog::Rejected));
            QVERIFY(f.lines().isEmpty());
        }
        TOutFact f(ctx);
        f.kindBox()->setCurrentIndex(1);
        typeClient(f);
        // The notice dialog opens when the data panel is saved for this kind.
        dialogs().on<TIzvestieForm>([&](TIzvestieForm& d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("Известие"));
            // Saving with no number refused first; the refusal is read from the responder.
            d.btnSaveClick();
            QCOMPARE(answers.last().text, QStringLiteral("Въведете номер на коректен фактура!"));
            QCOMPARE(answers.last().title, QStringLiteral("Внимание"));
            d.numberBox()->setText("1");
            // Leaving the number box pads it to 10 digits and builds the notice's single line
            // referring to that invoice.
            d.numberLeft();
            QCOMPARE(d.numberBox()->text(), QStringLiteral("0000000001"));
            QCOMPARE(d.line().stoka,
                     QStringLiteral("Увеличаване стойността на сделката по фактура 0000000001"));
            // A number alone is not enough: the value must be positive.
            d.btnSaveClick();
            QCOMPARE(answers.last().text, QStringLiteral("Въведете положителна стойност"));
            QCOMPARE(answers.last().title, QStringLiteral("ВНИМАНИЕ"));
            // 6.00 with VAT gives 5.00 net and 1.00 VAT.
            d.grossBox()->setText("6");
            d.grossBox()->setModified(true);
            d.btnSaveClick();
            QCOMPARE(d.netBox()->text(), QStringLiteral("5.00"));
        });
        f.btnSaveDataClick();
        QVERIFY(!f.panelOpen());
        // The notice is the invoice's only line, and the buttons that would add or change lines or
        // data are hidden or disabled.
        QCOMPARE(f.lines().size(), 1);
        QCOMPARE(f.total(), 6.0);
        QVERIFY(f.button("btnNew")->isHidden());
        QVERIFY(!f.button("btnData")->isEnabled());
        // Yes at the correctness question, then No when asked to print now, so nothing prints
        // here.
        answers.pushButton(kit::Button::Yes);
        answers.pushButton(kit::Button::No); // no print now
        f.btnSavePrintClick();
        QVERIFY(f.savedRecNo() > 0);
        // locate returns the row found by RecNo, dereferenced as present.
        const QSqlRecord h = *db->locate("OutFact", {{"RecNo", f.savedRecNo()}});
        QCOMPARE(h.value("FactNo").toString(), QStringLiteral("0000000002"));
        QCOMPARE(h.value("Izvestie").toString(), QStringLiteral("Кредедитно"));
        QCOMPARE(h.value("Stojost").toDouble(), 6.0);

        // Printed again later, as the register does it.
        QTemporaryDir dir;
        printTo(dir.filePath("again.pdf"));
        // The reprint takes its own author and place instead of those remembered in the settings.
        ReprintData extra;
        extra.systavil = "Администратор";
        extra.place = "София";
        // Printed again from the stored record alone, through the print dialog handler set above.
        QVERIFY(reprintInvoice(ctx, f.savedRecNo(), extra, nullptr));
        const QString text = vt::pdfText(dir.filePath("again.pdf"));
        // The reprint also gives the copy and the original, one page each.
        QCOMPARE(pages(text), 2);
        for (const char* expected :
             {"Данъчнo", "Кредедитно", "№ 0000000002", "Увеличаване стойността на сделката", "5.00", "1.00",
              "6.00", "Шест лв. 00 ст.", "ОРИГИНАЛ", "Администратор"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
    }

    // Switching between an issuer without VAT and one with it moves the lines' prices across
    // VAT: 12.00 with VAT is 10.00 without. Leaving the window.
    void issuerSwitchAndLeaving() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        kit::AppContext ctx;
        ctx.db = db.get();
        FactLine basket;
        basket.stoka = "Телефон";
        basket.count = 2;
        // A basket hands lines over with VAT, unlike lines typed in the window.
        basket.price = 12; // with VAT, as a basket hands it over
        TOutFact f(ctx, {basket});
        QVERIFY(f.vatIssuer());
        // With the VAT issuer the 12.00 gross becomes 10.00 net, and 2 × 12.00 = 24.00 total.
        QCOMPARE(f.lines().at(0).price, 10.0);
        QCOMPARE(f.total(), 24.0);
        // The firm without VAT takes the gross price as the price and switches the kind to a
        // simplified invoice; the total is unchanged.
        f.firmBox()->setCurrentIndex(1);
        QVERIFY(!f.vatIssuer());
        QCOMPARE(f.kindBox()->currentText(), QStringLiteral("Опростена фактура"));
        QCOMPARE(f.lines().at(0).price, 12.0);
        QCOMPARE(f.total(), 24.0);
        f.firmBox()->setCurrentIndex(0);
        QCOMPARE(f.lines().at(0).price, 10.0);
        // Switching back to the VAT issuer does not reopen the kind box.
        QVERIFY(!f.kindBox()->isEnabled()); // the kind stays an invoice while lines exist

        // Leaving: not while the panel is open; with lines only after the question.
        kit::ScriptedResponder answers;
        f.show();
        // While the data panel is open close() is refused and the window stays visible.
        QVERIFY(!f.close());
        QVERIFY(f.isVisible());
        // Cancelling the panel closes it without the checks.
        f.btnCancelDataClick();
        QVERIFY(!f.panelOpen());
        // With lines present leaving asks first; No keeps the window open.
        answers.pushButton(kit::Button::No);
        QVERIFY(!f.close());
        QCOMPARE(answers.last().title, QStringLiteral("Изход"));
        QCOMPARE(answers.last().text, QStringLiteral("Желаете ли да излезете без запис на данните?"));
        QVERIFY(f.isVisible());
        // The exit button closes the window and nothing is stored.
        f.btnExitClick();
        QVERIFY(!f.isVisible());
        QVERIFY(db->select("OutFact").isEmpty());
    }

    // Saving: an empty document offers to leave, a negative total and a total without words
    // are refused, a failed write leaves nothing and keeps the window open, a number taken
    // meanwhile by another workstation proposes the next one.
    void savingRefusalsAndFailures() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        kit::AppContext ctx;
        ctx.db = db.get();
        kit::ScriptedResponder answers;
        // The window is shown so the visibility checks below mean something.
        TOutFact f(ctx);
        f.show();
        typeClient(f);
        f.btnSaveDataClick();
        QVERIFY(!f.panelOpen());
        // With no lines, saving offers to leave without saving; No keeps the window.
        answers.pushButton(kit::Button::No);
        f.btnSavePrintClick();
        QCOMPARE(answers.last().title, QStringLiteral("Изход"));
        QCOMPARE(answers.last().text,
                 QStringLiteral("Няма въведени данни в описа за стоки\rЖелаете ли изход без запис?"));
        QVERIFY(f.isVisible());

        // Each price is accepted by the line dialog, but the total is too large to be written in
        // words, so saving is refused.
        addLine(f, typeLine("Стока", "2", "500000000")); // each price within the bound, the total past words
        f.btnSavePrintClick();
        QCOMPARE(answers.last().text, outtext::kTooLarge);
        QVERIFY(f.selectLine(0));
        f.btnDeleteClick();
        // A 10.00 net line and a 20.00 net discount give a negative total, 12.00 − 24.00 with VAT,
        // which saving refuses as an error.
        addLine(f, typeLine("Стока", "1", "10"));
        dialogs().on<TOutFotst>([](TOutFotst& d) {
            d.netBox()->setText("20");
            d.netBox()->setModified(true);
            d.btnSaveClick();
        });
        f.btnOtstClick();
        f.btnSavePrintClick();
        QCOMPARE(answers.last().title, QStringLiteral("Грешка"));
        QCOMPARE(answers.last().text,
                 QStringLiteral("Не може стойността на фактурата да е отрицателно число!"));
        QCOMPARE(answers.last().icon, kit::Icon::Error);
        // Deleting the discount at index 1 leaves the single 10.00 line for the saves below.
        QVERIFY(f.selectLine(1));
        f.btnDeleteClick();

        // The second statement of the posting fails: nothing stored, the window stays.
        const QStringList before = vt::snapshot(*db);
        // The failure is set for this save only and turned off with 0 right after, so later saves
        // write.
        db->failStatementAt(2);
        answers.clear();
        f.btnSavePrintClick();
        db->failStatementAt(0);
        // The failure message carries a detail text besides the main line.
        QCOMPARE(answers.last().text, QStringLiteral("Фактурата НЕ е записана!"));
        QVERIFY(!answers.last().detail.isEmpty());
        // savedRecNo stays 0 after the failed write, and the window stays open.
        QCOMPARE(f.savedRecNo(), 0);
        QCOMPARE(vt::snapshot(*db), before);
        // The warning shown after a good save never appears when the write fails.
        QVERIFY(std::none_of(answers.seen().begin(), answers.seen().end(), [](const kit::DialogRecord& r) {
            return r.title == QStringLiteral("ВНИМАНИЕ!");
        }));

        // Another workstation takes the number first.
        QVERIFY(storeInvoice(*db, "1", 1, 1));
        f.btnSavePrintClick();
        QCOMPARE(answers.last().text, QStringLiteral("Има издадена фактура с този номер"));
        QCOMPARE(answers.last().title, QStringLiteral("Проблем"));
        // The clash reopens the data panel with the next free number already proposed.
        QVERIFY(f.panelOpen());
        QCOMPARE(f.numberBox()->text(), QStringLiteral("0000000002"));
        // Closing the panel again keeps the proposed number for the save below.
        f.btnSaveDataClick();
        // Saved; the print dialog is cancelled: nothing printed.
        QTemporaryDir dir;
        printTo(dir.filePath("never.pdf"));
        // The `once` handler answers this one print dialog by rejecting it, ahead of printTo's
        // handler.
        dialogs().once(QStringLiteral("printDialog"), [](QDialog& d) { d.reject(); });
        // Yes to the correctness question and Yes to printing, so the print dialog does open.
        answers.pushButton(kit::Button::Yes);
        answers.pushButton(kit::Button::Yes);
        f.btnSavePrintClick();
        QVERIFY(f.savedRecNo() > 0);
        QCOMPARE(dialogs().seen().last(), QStringLiteral("printDialog"));
        // A cancelled print dialog writes no file, but the invoice stays saved: two headers now.
        QVERIFY(!QFile::exists(dir.filePath("never.pdf")));
        QCOMPARE(db->select("OutFact").size(), 2);

        // Saved, then the printer fails: the document stays saved and the message says so.
        TOutFact g(ctx);
        typeClient(g);
        g.btnSaveDataClick();
        addLine(g, typeLine("Стока", "1", "10"));
        // The printer is pointed into a folder that does not exist, so printing fails after the
        // save.
        printTo(dir.filePath("no-such-folder/x.pdf"));
        g.btnSavePrintClick();
        QVERIFY(g.savedRecNo() > 0);
        // The error message says the invoice is saved though not printed, and the header is kept.
        QCOMPARE(answers.last().text, outtext::kPrintFailedSaved);
        QCOMPARE(answers.last().icon, kit::Icon::Error);
        QCOMPARE(db->select("OutFact").size(), 3);
    }

    // "Фактура" of the sales window: refused without goods bought on invoice, then the
    // window, not modal, with the basket's lines in leva; saved and printed.
    void fromSalesWindow() {
        vt::TestBases bases(vt::currentBackend());
        {
            auto db = bases.open();
            vt::seedSales(*db, kToday);
            seed(*db);
        }
        auto w = st::openMain(bases);
        QVERIFY(w);
        Database& db = *w->database();
        QTemporaryDir dir;
        const QString printed = dir.filePath("sale.pdf");
        // The sales window first asks for a date; it is answered with the fixed day.
        dialogs().on<kit::TIzbDate>([](kit::TIzbDate& d) {
            d.setDate(kToday);
            d.btnYesClick();
        });
        bool issued = false;
        dialogs().on<sales::TfrmSales>([&](sales::TfrmSales& s) {
            kit::ScriptedResponder answers;
            // The invoice button is enabled even with no invoice stock; the refusal comes as a
            // message.
            QVERIFY(s.invoiceButton()->isEnabled());
            s.btnInvoiceClick();
            QCOMPARE(answers.last().text, QStringLiteral("Няма фактурни наличности"));
            QCOMPARE(answers.last().title, QStringLiteral("Съобщение"));
            // A row of invoice stock is added while the sales window is open; the next click is
            // refused for an empty basket instead.
            db.insert("StocksFact",
                      {{"IDShop", 1}, {"IDArt", 1}, {"Stoka", "Телефони"}, {"Count", 5}, {"Price", 10.0}});
            s.btnInvoiceClick();
            QCOMPARE(answers.last().text, QStringLiteral("Няма описани стоки за продажба"));
            // Two units of B2 at 10.00 leva and one of A1 at its final price of 20.00 leva.
            QVERIFY(s.selectStock(2));
            s.btnSaleClick();
            s.countBox()->setText("2");
            // editingFinished is emitted by hand, since setText alone does not emit it.
            emit s.countBox()->editingFinished();
            s.btnSaveClick();
            QVERIFY(s.selectStock(1));
            s.btnSaleClick();
            s.btnSaveClick();
            QCOMPARE(s.basket().lines().size(), 2);
            // The invoice window opens not modal and already visible, with the basket's two lines.
            dialogs().on<TOutFact>([&](TOutFact& f) {
                issued = true;
                QVERIFY(!f.isModal());
                QVERIFY(f.isVisible());
                QCOMPARE(f.lines().size(), 2);
                QCOMPARE(f.lines().at(0).stoka, QStringLiteral("Телефони ВЕГА B2"));
                QCOMPARE(f.lines().at(0).count, 2);
                // Gross 10.00 becomes 8.33 net and 20.00 becomes 16.67 net, while the total keeps
                // the basket's 2 × 10.00 + 20.00 = 40.00.
                QCOMPARE(f.lines().at(0).price, 8.33);
                QCOMPARE(f.lines().at(1).price, 16.67);
                QCOMPARE(f.total(), 40.0);
                typeClient(f);
                f.btnSaveDataClick();
                printTo(printed);
                f.btnSavePrintClick();
                QVERIFY(f.savedRecNo() > 0);
            });
            s.btnInvoiceClick();
            dialogs().off<TOutFact>();
            // The invoice window is not modal, so pending events are processed before the sales
            // window is used again.
            QCoreApplication::processEvents();
            // The sale itself is still open.
            QCOMPARE(s.basket().lines().size(), 2);
            // Yes answers the question on leaving the sales window.
            answers.pushButton(kit::Button::Yes);
            s.btnExitClick();
        });
        QVERIFY(w->views().commands().run("mnSales"));
        QVERIFY(issued);
        QCOMPARE(db.select("OutFact").value(0).value("Stojost").toDouble(), 40.0);
        const QString text = vt::pdfText(printed);
        QCOMPARE(pages(text), 2);
        // Printed net sums 2 × 8.33 = 16.66 and 16.67 make 33.33 net and 6.67 VAT, 40.00 in all.
        for (const char* expected :
             {"Телефони ВЕГА B2", "Телефони ВЕГА A1", "8.33", "16.66", "16.67", "33.33", "6.67", "40.00",
              "Четиридесет лв. 00 ст.", "Клиент ООД", "Георги Георгиев"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
    }

    // An invoice begun from the sales window outlives it: the sale is closed first, the
    // invoice stays open over the main window with what was typed, and is saved afterwards.
    void invoiceOutlivesTheSalesWindow() {
        vt::TestBases bases(vt::currentBackend());
        {
            auto db = bases.open();
            vt::seedSales(*db, kToday);
            seed(*db);
            db->insert("StocksFact",
                       {{"IDShop", 1}, {"IDArt", 1}, {"Stoka", "Телефони"}, {"Count", 5}, {"Price", 10.0}});
        }
        auto w = st::openMain(bases);
        QVERIFY(w);
        Database& db = *w->database();
        dialogs().on<kit::TIzbDate>([](kit::TIzbDate& d) {
            d.setDate(kToday);
            d.btnYesClick();
        });
        // A QPointer turns null when the window is deleted, which the last check uses.
        QPointer<TOutFact> invoice;
        bool closed = false;
        dialogs().on<sales::TfrmSales>([&](sales::TfrmSales& s) {
            kit::ScriptedResponder answers;
            QVERIFY(s.selectStock(2));
            s.btnSaleClick();
            s.btnSaveClick();
            // The invoice is only opened and partly filled here; it is saved after the sales
            // window is gone.
            dialogs().on<TOutFact>([&](TOutFact& f) {
                invoice = &f;
                typeClient(f);
            });
            s.btnInvoiceClick();
            dialogs().off<TOutFact>();
            QVERIFY(invoice);
            answers.pushButton(kit::Button::Yes);
            // The sale is ended with Yes, storing it and closing the sales window as accepted
            // while the invoice stays open.
            s.btnEndClick();
            closed = s.result() == QDialog::Accepted;
        });
        QVERIFY(w->views().commands().run("mnSales"));
        QVERIFY(closed);
        QCOMPARE(db.select("Sales").size(), 1);
        // Lets the sales window finish closing before the invoice is inspected.
        QCoreApplication::processEvents();
        // The sales window is gone; the invoice is not.
        QVERIFY(invoice);
        QVERIFY(invoice->isVisible());
        // The invoice is a top-level window, parented to the main window rather than to the sales
        // window that opened it.
        QVERIFY(invoice->isWindow());
        QVERIFY(invoice->parentWidget());
        QCOMPARE(invoice->parentWidget()->window(), static_cast<QWidget*>(w.get()));
        // What was typed before the sales window closed is kept.
        QCOMPARE(invoice->box("edContragent")->text(), QStringLiteral("Клиент ООД"));
        QCOMPARE(invoice->lines().size(), 1);
        kit::ScriptedResponder answers;
        invoice->btnSaveDataClick();
        QVERIFY(!invoice->panelOpen());
        answers.pushButton(kit::Button::Yes);
        // Yes at the correctness question, No to printing.
        answers.pushButton(kit::Button::No); // no print
        invoice->btnSavePrintClick();
        QCOMPARE(db.select("OutFact").size(), 1);
        QCOMPARE(db.select("OutFact").value(0).value("Stojost").toDouble(), 10.0);
        QCoreApplication::processEvents();
        // Deferred deletion is not run by processEvents alone, so the posted deleteLater events
        // are sent out explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!invoice); // closed after saving, it deletes itself
    }
};

VELORA_TEST_MAIN(TestOutFactWindow)
#include "tst_outfactwindow.moc"
