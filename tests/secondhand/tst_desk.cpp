#include "finance/ui/nonpayedwindow.h"
#include "kit/grid/grid.h"
#include "kit/inputs.h"
#include "kit/messages.h"
#include "kit/periodbar.h"
#include "kit/scripteddialogs.h"
#include "secondhand/ui/snddialogs.h"
#include "secondhand/ui/sndhandwindow.h"
#include "shfixture.h"
#include "support/pdftext.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextEdit>

using namespace secondhand;
using sht::Fixture;

namespace {

kit::ScriptedDialogs& dialogs() {
    static kit::ScriptedDialogs script;
    return script;
}

void type(QLineEdit* box, const QString& text) {
    QVERIFY(box);
    box->setText(text);
}

// Fills the intake dialog with the fixture's device under contract `dogNo`.
void fillIntake(TfrmSndIntake& d, const QString& dogNo) {
    type(d.field("edDogNo"), dogNo);
    type(d.field("edArt"), "Телевизор Орион T-100");
    type(d.field("edSerial"), "");
    type(d.field("edArtNote"), "с дистанционно");
    type(d.field("edDlvNames"), "Patrick O'Neil");
    type(d.field("edDlvAdres"), "Варна, ул. Втора 2");
    type(d.field("edDlvEGN"), "7501010010");
    type(d.field("edDlvLK"), "123456789");
    type(d.field("edDlvPrice"), "100");
    type(d.field("edSalePrice"), "150");
}

// Which of the desk's commands are enabled, as a word of their names.
QString enabled(const TfrmSndHand& w) {
    QStringList on;
    for (const char* name :
         {"acIntake", "acSale", "acPrices", "acCancel", "acPayOut", "acReturn", "acReprint"})
        if (w.command(name)->isEnabled()) on << QString::fromLatin1(name).mid(2);
    return on.join(' ');
}

// The print dialog prints into `pdf` with the copies the test chooses.
void printInto(const QString& pdf, int copies) {
    dialogs().once(QStringLiteral("printDialog"), [pdf, copies](QDialog& d) {
        d.accept(); // the dialog's own settings first
        QPrinter* p = static_cast<QPrintDialog&>(d).printer();
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(pdf);
        p->setCopyCount(copies);
    });
}

} // namespace

class TestDesk : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { vt::addBackendRows(); }
    void init() { sht::setDay(sht::kDay1); }
    void cleanup() {
        core::Clock::reset();
        dialogs().clear();
    }

    // On an empty table: the first filter, the period from the first of the month to today
    // (disabled), only the intake enabled; a period filter enables the dates and "Обновяване".
    void opensEmpty() {
        Fixture f(vt::currentBackend());
        TfrmSndHand w(f.ctx);
        QCOMPARE(w.windowTitle(), QStringLiteral("Уреди втора употреба"));
        QCOMPARE(w.filterBox()->currentText(), QStringLiteral("Само наличните уреди в магазина"));
        QCOMPARE(w.filterBox()->count(), 6);
        QCOMPARE(w.period()->from(), QDate(2026, 3, 1));
        QCOMPARE(w.period()->to(), sht::kDay1);
        QVERIFY(!w.period()->isEnabled());
        QVERIFY(!w.refreshButton()->isEnabled());
        QCOMPARE(w.grid()->rowCount(), 0);
        QCOMPARE(enabled(w), QStringLiteral("Intake"));
        w.filterBox()->setCurrentIndex(2);
        QVERIFY(w.period()->isEnabled());
        QVERIFY(w.refreshButton()->isEnabled());
        w.btnRefreshClick();
        QVERIFY(!w.refreshButton()->isEnabled());
        QCOMPARE(w.printHeader(),
                 QStringLiteral("Само продадените уреди за период от 01.03.2026 до 10.03.2026"));
        // F2 on an empty list opens nothing.
        w.acSaleClick();
        QVERIFY(dialogs().seen().isEmpty());
    }

    // The whole life of a device from the desk: taken in with its consignment contract
    // printed in the copies chosen, sold with its sale contract, paid out on another day and
    // the sale cancelled, the commands following its state and the ledgers in order after
    // each step.
    void deviceLife() {
        Fixture f(vt::currentBackend());
        QFile::copy(QFINDTESTDATA("../../packaging/templates/salecontract.rtf"),
                    f.bases.basesDir() + "salecontract.rtf");
        f.ctx.basesDir = f.bases.basesDir();
        QTemporaryDir dir;
        kit::ScriptedResponder answers;
        TfrmSndHand w(f.ctx);
        // All devices taken in this month: the device stays in the list when sold.
        w.filterBox()->setCurrentIndex(int(Filter::TakenIn));
        w.btnRefreshClick();

        QString contractText;
        dialogs().once<TfrmSndIntake>([&](TfrmSndIntake& d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("Приемане на уред"));
            QCOMPARE(d.field("edDogNo")->text(), QStringLiteral("1"));
            fillIntake(d, "1");
            d.printBox()->setChecked(true);
            d.btnOkClick();
        });
        dialogs().once<TfrmDogKons>([&](TfrmDogKons& k) {
            QCOMPARE(k.windowTitle(), QStringLiteral("Преглед и печат на договор за консигнация"));
            QVERIFY(k.view()->isReadOnly());
            contractText = k.view()->toPlainText();
            QCOMPARE(k.copiesBox()->value(), 2);
            printInto(dir.filePath("contract.pdf"), 3);
            k.btnPrintClick();
            QCOMPARE(k.copiesBox()->value(), 3);
            k.accept();
        });
        w.acIntakeClick();
        QVERIFY(contractText.startsWith(
            QStringLiteral("Договор за консигнация №1\n \n        Днес, 10.03.2026")));
        QVERIFY(contractText.contains(QStringLiteral("      Сериен номер: \n")));
        const QString pdf = vt::pdfText(dir.filePath("contract.pdf"));
        QCOMPARE(pdf.count(QStringLiteral("Договор за консигнация №1")), 3);
        QVERIFY(pdf.contains(QStringLiteral("Сто и петдесет лв. 00 ст.")));
        QCOMPARE(w.grid()->rowCount(), 1);
        QCOMPARE(w.detail("edDlvNames")->text(), QStringLiteral("Patrick O'Neil"));
        QCOMPARE(w.detail("edSalePrice")->text(), QStringLiteral("150.00"));
        QCOMPARE(enabled(w), QStringLiteral("Intake Sale Prices PayOut Return Reprint"));
        vt::verifyLedgers(*f.db);

        // The sale: a price below the buy price asks first (No goes back to the price), the
        // buyer is required; the sale contract is filled from the bases' template.
        const int id = w.currentId();
        answers.pushButton(kit::Button::No);
        dialogs().once<TfrmSndSale>([&](TfrmSndSale& d) {
            QCOMPARE(d.field("edSalePrice")->text(), QStringLiteral("150.00"));
            QCOMPARE(d.field("edArt")->text(), QStringLiteral("Телевизор Орион T-100"));
            type(d.field("edSalePrice"), "90");
            d.btnOkClick();
            QCOMPARE(answers.last().title, QStringLiteral("Съобщение"));
            QCOMPARE(answers.last().text, text::kBelowBuyPrice);
            QCOMPARE(answers.last().defaultButton, kit::Button::No);
            QCOMPARE(f.read(id).salePrice, 150.0); // nothing written before the whole sale
            type(d.field("edSalePrice"), "160");
            d.btnOkClick();
            QCOMPARE(answers.last().text, text::kNoClientName);
            QCOMPARE(answers.last().icon, kit::Icon::Error);
            QCOMPARE(d.focusWidget(), d.field("edClientNames"));
            type(d.field("edClientNames"), "Мария Колева");
            type(d.field("edClientAdres"), "Бургас");
            type(d.field("edClientInfo"), "0888 123 456");
            type(d.field("edSaleInfo"), "без кутия");
            d.printBox()->setChecked(true);
            answers.pushText(dir.filePath("sale.pdf"));
            d.btnOkClick();
        });
        w.acSaleClick();
        QCOMPARE(answers.last().kind, QStringLiteral("preview"));
        const QString sale = vt::pdfText(dir.filePath("sale.pdf"));
        for (const char* s :
             {"Мария Колева", "Бургас", "0888 123 456", "160.00", "Сто и шестдесет лв. 00 ст.",
              "Patrick O'Neil", "Орвани ООД", "10.03.2026", "без кутия", "7501010010"})
            QVERIFY2(sale.contains(QString::fromUtf8(s)), s);
        QVERIFY(!sale.contains(QLatin1Char('$')));
        QCOMPARE(f.income().size(), 1);
        QCOMPARE(f.turnover(), QStringList{"10.03 shop1 160"});
        QCOMPARE(w.detail("edClientNames")->text(), QStringLiteral("Мария Колева"));
        QCOMPARE(enabled(w), QStringLiteral("Intake Cancel PayOut Reprint"));
        vt::verifyLedgers(*f.db);

        // The pay-out on another day through the unpaid goods' pay-out dialog: capped by the
        // sale price, then the profit on the pay-out's day.
        sht::setDay(sht::kDay2);
        dialogs().once<finance::TfrmPay>([&](finance::TfrmPay& p) {
            QCOMPARE(p.amountBox()->text(), QStringLiteral("100.00"));
            type(p.amountBox(), "170");
            p.btnSaveClick();
            QCOMPARE(answers.last().icon, kit::Icon::Error);
            QVERIFY(p.isVisible());
            type(p.amountBox(), "100");
            p.btnSaveClick();
        });
        w.acPayOutClick();
        QCOMPARE(f.profit(), QStringList{"12.03 shop1 val1 60"});
        QCOMPARE(f.cash().last(), QStringLiteral("12.03 out 100 Изплащане 2-ра употреба shop1 user7 val1"));
        QCOMPARE(enabled(w), QStringLiteral("Intake Cancel Reprint"));
        vt::verifyLedgers(*f.db);

        // The cancel, asked with No by default.
        sht::setDay(sht::kDay3);
        answers.pushButton(kit::Button::No);
        w.acCancelClick();
        QCOMPARE(answers.last().title, QStringLiteral("Анулиране"));
        QCOMPARE(answers.last().defaultButton, kit::Button::No);
        QVERIFY(f.read(id).saled);
        w.acCancelClick();
        QVERIFY(!f.read(id).saled);
        QVERIFY(f.profit().isEmpty());
        QCOMPARE(f.turnover(), QStringList{"10.03 shop1 0"});
        QCOMPARE(w.detail("edClientNames")->text(), QString());
        QCOMPARE(enabled(w), QStringLiteral("Intake Sale Prices Reprint"));
        vt::verifyLedgers(*f.db);
    }

    // The intake dialog keeps its refusals open with an error named "Грешка" and the field
    // focused; "Отказ" writes nothing; a missing sale template leaves the sale recorded.
    void intakeDialogAndMissingTemplate() {
        Fixture f(vt::currentBackend());
        f.ctx.basesDir = f.bases.basesDir();
        const int id = f.takeIn(false, 4);
        kit::ScriptedResponder answers;
        TfrmSndHand w(f.ctx);
        const QStringList before = vt::snapshot(*f.db);
        dialogs().once<TfrmSndIntake>([&](TfrmSndIntake& d) {
            QCOMPARE(d.field("edDogNo")->text(), QStringLiteral("5"));
            fillIntake(d, "4");
            d.btnOkClick();
            QCOMPARE(answers.last().title, QStringLiteral("Грешка"));
            QCOMPARE(answers.last().icon, kit::Icon::Error);
            QCOMPARE(answers.last().text, text::kContractTaken);
            QCOMPARE(d.focusWidget(), d.field("edDogNo"));
            type(d.field("edDogNo"), "");
            d.btnOkClick();
            QCOMPARE(answers.last().text, text::kBadContractNo);
            type(d.field("edDogNo"), "5");
            type(d.field("edDlvEGN"), "12345");
            d.btnOkClick();
            QCOMPARE(answers.last().text, text::kBadEgn);
            QCOMPARE(d.focusWidget(), d.field("edDlvEGN"));
            QVERIFY(d.isVisible());
            d.reject();
        });
        w.acIntakeClick();
        QCOMPARE(vt::snapshot(*f.db), before);

        // The sale with its contract asked for and no template anywhere.
        w.grid()->selectFirstRow();
        dialogs().once<TfrmSndSale>([&](TfrmSndSale& d) {
            type(d.field("edClientNames"), "Мария Колева");
            type(d.field("edClientAdres"), "Бургас");
            d.printBox()->setChecked(true);
            d.btnOkClick();
        });
        w.acSaleClick();
        QCOMPARE(answers.last().title, QStringLiteral("Съобщение"));
        QCOMPARE(answers.last().text, kNoSaleTemplate);
        QCOMPARE(answers.last().icon, kit::Icon::Error);
        QVERIFY(f.read(id).saled);
        QCOMPARE(w.grid()->rowCount(), 0); // sold: no longer in the shop
    }

    // The search window: the filter panel and the intake disabled while it is open, the
    // text bound as it stands (an apostrophe, '%'), a text not found named, the filter's list
    // back when it closes.
    void searchWindow() {
        Fixture f(vt::currentBackend());
        Device d = Fixture::device(1);
        d.dlvNames = "Patrick O'Neil";
        takeIn(*f.db, {.device = d});
        d = Fixture::device(2);
        d.art = "Орион 100% ново";
        takeIn(*f.db, {.device = d});
        takeIn(*f.db, {.device = Fixture::device(3)});
        kit::ScriptedResponder answers;
        TfrmSndHand w(f.ctx);
        QCOMPARE(w.grid()->rowCount(), 3);
        w.acSearchClick();
        TfrmSndSearch* s = w.searchWindow();
        QVERIFY(s);
        QVERIFY(s->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(s->contains()->isChecked());
        QVERIFY(!w.filterPanel()->isEnabled());
        QVERIFY(!w.command("acIntake")->isEnabled());
        s->fieldBox()->setCurrentIndex(int(SearchField::DlvNames));
        s->textBox()->setText("o'neil");
        s->btnSearchClick();
        QCOMPARE(w.grid()->rowCount(), 1);
        QCOMPARE(w.detail("edDlvNames")->text(), QStringLiteral("Patrick O'Neil"));
        s->fieldBox()->setCurrentIndex(int(SearchField::Art));
        s->textBox()->setText("%");
        s->btnSearchClick();
        QCOMPARE(w.grid()->rowCount(), 1);
        QCOMPARE(w.grid()->value(w.grid()->currentRow(), "DogNo").toInt(), 2);
        s->startsWith()->setChecked(true);
        s->textBox()->setText("100%");
        s->btnSearchClick();
        QCOMPARE(answers.last().text, text::kNotFound);
        QCOMPARE(answers.last().title, QStringLiteral("Съобщение"));
        QCOMPARE(answers.last().icon, kit::Icon::Warning);
        QCOMPARE(w.grid()->rowCount(), 1); // the last rows found stay
        s->reject();
        QVERIFY(w.filterPanel()->isEnabled());
        QVERIFY(w.command("acIntake")->isEnabled());
        QCOMPARE(w.grid()->rowCount(), 3);
    }

    // Price changes from the desk: a paid device keeps its buy price and asks before a sale
    // price below it; the list is printed without its grouping under the filter's header.
    void pricesAndPrint() {
        Fixture f(vt::currentBackend());
        const int paid = f.takeIn(true, 1);
        kit::ScriptedResponder answers;
        TfrmSndHand w(f.ctx);
        QVERIFY(w.selectId(paid));
        dialogs().once<TfrmSndPrices>([&](TfrmSndPrices& d) {
            QVERIFY(!d.buyBox()->isEnabled());
            d.saleBox()->setText("80");
            answers.pushButton(kit::Button::No);
            d.btnSaveClick();
            QCOMPARE(answers.last().text, text::kSaleBelowBuyAsk);
            QCOMPARE(answers.last().title, QStringLiteral("Съобщение"));
            QCOMPARE(f.read(paid).salePrice, 150.0);
            d.btnSaveClick();
        });
        w.acPricesClick();
        QCOMPARE(f.read(paid).salePrice, 80.0);
        QCOMPARE(f.read(paid).dlvPrice, 100.0);
        QCOMPARE(w.detail("edSalePrice")->text(), QStringLiteral("80.00"));

        QTemporaryDir dir;
        answers.pushText(dir.filePath("list.pdf"));
        w.acPrintClick();
        QCOMPARE(answers.last().kind, QStringLiteral("preview"));
        const QString text = vt::pdfText(dir.filePath("list.pdf"));
        QVERIFY(text.contains(QStringLiteral("Само наличните уреди в магазина")));
        QVERIFY(text.contains(QStringLiteral("Телевизор Орион T-100")));
        QCOMPARE(w.grid()->grouping().size(), 1);
    }

    // "Нулиране на данните": nothing for a clerk who is not an administrator; otherwise asked
    // with No by default, Yes empties the table.
    void reset() {
        Fixture f(vt::currentBackend());
        f.takeIn(false, 1);
        kit::ScriptedResponder answers;
        f.ctx.session.admin = false;
        TfrmSndHand w(f.ctx);
        w.acResetClick();
        QVERIFY(answers.seen().isEmpty());
        f.ctx.session.admin = true;
        answers.pushButton(kit::Button::No);
        w.acResetClick();
        QCOMPARE(answers.last().title, QStringLiteral("Изтриване"));
        QCOMPARE(answers.last().text, text::kResetAsk);
        QCOMPARE(answers.last().defaultButton, kit::Button::No);
        QCOMPARE(w.grid()->rowCount(), 1);
        w.acResetClick();
        QCOMPARE(w.grid()->rowCount(), 0);
        QCOMPARE(f.db->aggregate("count", "snd_hand", "Id").toInt(), 0);
    }

    // "Упътване за работа" without the manual beside the program names the file it looked
    // for instead of opening nothing.
    void manualMissing() {
        Fixture f(vt::currentBackend());
        kit::ScriptedResponder answers;
        TfrmSndHand w(f.ctx);
        QVERIFY(!QFile::exists(QCoreApplication::applicationDirPath() + "/help/doc_sndhand.html"));
        w.command("acManual")->trigger();
        QCOMPARE(answers.last().title, QStringLiteral("Съобщение"));
        QVERIFY(answers.last().text.endsWith(QStringLiteral("/help/doc_sndhand.html")));
    }

    // Returning a device: asked, then deleted; the list follows.
    void returnDevice() {
        Fixture f(vt::currentBackend());
        f.takeIn(false, 1);
        kit::ScriptedResponder answers;
        TfrmSndHand w(f.ctx);
        w.acReturnClick();
        QCOMPARE(answers.last().title, QStringLiteral("Връщане на уред"));
        QCOMPARE(answers.last().text, text::kReturnAsk);
        QCOMPARE(w.grid()->rowCount(), 0);
        QCOMPARE(enabled(w), QStringLiteral("Intake"));
    }
    // On the demo chain: a device taken in with its consignment contract printed, sold with
    // its sale contract, paid out and the sale cancelled, each from the desk, with the
    // ledgers in order after each step.
    void onDemoChain() {
        vt::TestBases bases(vt::currentBackend());
        const QString demo = vt::makeDemoChain(bases);
        QVERIFY2(demo.isEmpty(), qPrintable(demo));
        // The generator gives its chain the sample templates, as a new installation does.
        QVERIFY(QFile::exists(bases.basesDir() + "salecontract.rtf"));
        auto db = bases.open();
        vt::verifyLedgers(*db);
        kit::AppContext ctx;
        ctx.db = db.get();
        ctx.basesDir = bases.basesDir();
        ctx.session.userId = 1;
        ctx.session.admin = true;
        QTemporaryDir dir;
        kit::ScriptedResponder answers;
        TfrmSndHand w(ctx);
        w.filterBox()->setCurrentIndex(int(Filter::TakenIn));
        w.btnRefreshClick();

        dialogs().once<TfrmSndIntake>([&](TfrmSndIntake& d) {
            fillIntake(d, d.field("edDogNo")->text());
            d.printBox()->setChecked(true);
            d.btnOkClick();
        });
        dialogs().once<TfrmDogKons>([&](TfrmDogKons& k) {
            printInto(dir.filePath("contract.pdf"), 2);
            k.btnPrintClick();
            k.accept();
        });
        w.acIntakeClick();
        const int id = w.currentId();
        QVERIFY(id > 0);
        QCOMPARE(vt::pdfText(dir.filePath("contract.pdf")).count(QStringLiteral("ДЕКЛАРАЦИЯ")), 2);
        vt::verifyLedgers(*db);

        dialogs().once<TfrmSndSale>([&](TfrmSndSale& d) {
            type(d.field("edClientNames"), "Мария Колева");
            type(d.field("edClientAdres"), "Бургас");
            d.printBox()->setChecked(true);
            answers.pushText(dir.filePath("sale.pdf"));
            d.btnOkClick();
        });
        w.acSaleClick();
        QVERIFY(vt::pdfText(dir.filePath("sale.pdf")).contains(QStringLiteral("Мария Колева")));
        QVERIFY(readDevice(*db, id)->saled);
        vt::verifyLedgers(*db);

        sht::setDay(sht::kDay2);
        dialogs().once<finance::TfrmPay>([&](finance::TfrmPay& p) { p.btnSaveClick(); });
        w.acPayOutClick();
        QVERIFY(readDevice(*db, id)->payed);
        vt::verifyLedgers(*db);

        sht::setDay(sht::kDay3);
        answers.pushButton(kit::Button::Yes);
        w.acCancelClick();
        QVERIFY(!readDevice(*db, id)->saled);
        vt::verifyLedgers(*db);
    }
};

VELORA_TEST_MAIN(TestDesk)
#include "tst_desk.moc"
