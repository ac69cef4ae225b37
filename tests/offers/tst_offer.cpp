// The offer's lines and totals: the sums per currency slot as they are printed, the line sums
// to the cent, the introduction line of each title, the addressee check, and a new line read
// from its model.
#include "offers/offer.h"
#include "offers/ui/offerprint.h"
#include "support/testenv.h"

#include <QSqlRecord>

using namespace offers;

// Registers the list types so they can be QFETCH columns in the data-driven tests below.
Q_DECLARE_METATYPE(QList<offers::OfferLine>)
Q_DECLARE_METATYPE(QList<offers::PrintedTotal>)

namespace {

// Builds a line whose sum comes from lineSum, the same rounding the code under test uses, so
// expected totals follow from price and count alone.
OfferLine line(int valId, double price, int count) {
    OfferLine l;
    l.valId = valId;
    l.price = price;
    l.count = count;
    l.sum = lineSum(price, count);
    return l;
}

} // namespace

class TestOffer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void totalsRow_data() {
        QTest::addColumn<QList<OfferLine>>("lines");
        QTest::addColumn<QList<PrintedTotal>>("expected");
        // Totals come per slot in slot order: slot 1 sums 10 × 2 + 5.5 × 1 = 25.5, slot 4 sums
        // 4.25 × 3 = 12.75.
        QTest::newRow("two currencies, no conversion")
            << QList<OfferLine>{line(1, 10.0, 2), line(4, 4.25, 3), line(1, 5.5, 1)}
            << QList<PrintedTotal>{{1, 25.5, QStringLiteral("Лв.")}, {4, 12.75, QStringLiteral("EUR")}};
        // Slot 1 nets 10 − 10 = 0 and is left out; only the USD line remains.
        QTest::newRow("a currency whose lines cancel is absent")
            << QList<OfferLine>{line(1, 10.0, 1), line(2, 19.99, 1), line(1, 10.0, -1)}
            << QList<PrintedTotal>{{2, 19.99, QStringLiteral("USD")}};
        // 0.1 + 0.2 - 0.3 is not 0 in binary: the total is taken to the cent first.
        QTest::newRow("cancelling to the cent")
            << QList<OfferLine>{line(6, 0.1, 1), line(6, 0.2, 1), line(6, -0.3, 1), line(8, 1.0, 7)}
            << QList<PrintedTotal>{{8, 7.0, QStringLiteral("TRL")}};
        // Only ids 1 to 8 are slots: 0, 9 and −1 are dropped, leaving slot 3 with 2 × 2 = 4.
        QTest::newRow("currencies outside the slots left out")
            << QList<OfferLine>{line(0, 3.0, 1), line(9, 4.0, 1), line(-1, 5.0, 1), line(3, 2.0, 2)}
            << QList<PrintedTotal>{{3, 4.0, QStringLiteral("DEM")}};
        // Each of the eight slots has its fixed label, listed in slot order.
        QTest::newRow("every slot's label")
            << QList<OfferLine>{line(1, 1, 1), line(2, 1, 1), line(3, 1, 1), line(4, 1, 1),
                                line(5, 1, 1), line(6, 1, 1), line(7, 1, 1), line(8, 1, 1)}
            << QList<PrintedTotal>{{1, 1, QStringLiteral("Лв.")}, {2, 1, QStringLiteral("USD")},
                                   {3, 1, QStringLiteral("DEM")}, {4, 1, QStringLiteral("EUR")},
                                   {5, 1, QStringLiteral("CHF")}, {6, 1, QStringLiteral("GBR")},
                                   {7, 1, QStringLiteral("GRD")}, {8, 1, QStringLiteral("TRL")}};
        // No lines give no totals.
        QTest::newRow("no lines") << QList<OfferLine>{} << QList<PrintedTotal>{};
    }
    void totalsRow() {
        QFETCH(QList<OfferLine>, lines);
        QFETCH(QList<PrintedTotal>, expected);
        QCOMPARE(printedTotals(lines), expected);
    }

    // Count × price to the cent, halves to the even cent.
    void lineSums_data() {
        QTest::addColumn<double>("price");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("sum");
        // 0.125 and 0.375 are exact halves in binary, so they test the tie rule: the hundredths
        // digit 2 stays, 7 goes up to 8.
        QTest::newRow("half down to even") << 0.125 << 1 << 0.12;
        QTest::newRow("half up to even") << 0.375 << 1 << 0.38;
        // 0.1 × 3 is slightly above 0.3 in binary; rounding to the cent gives exactly 0.3.
        QTest::newRow("binary noise") << 0.1 << 3 << 0.3;
        // A negative count gives a negative sum: 12.5 × −2 = −25.
        QTest::newRow("negative count") << 12.5 << -2 << -25.0;
        QTest::newRow("zero price") << 0.0 << 5 << 0.0;
    }
    void lineSums() {
        QFETCH(double, price);
        QFETCH(int, count);
        QFETCH(double, sum);
        QCOMPARE(lineSum(price, count), sum);
    }

    void introLine_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("intro");
        QTest::newRow("offer") << "ОФЕРТА"
                               << "Предлагаме на Вашето внимание следните продукти:";
        QTest::newRow("order") << "ПОРЪЧКА"
                               << "Желаем да ни доставите следните продукти:";
        QTest::newRow("pro-forma") << "ПРОФОРМА-ФАКТУРА"
                                   << "Опис на стоките в проформа-фактурата:";
        // Only the three fixed titles have an introduction; any other title, even a lowercase form
        // of one, gets an empty one, so the match is exact and case-sensitive.
        QTest::newRow("typed") << "ЗАЯВКА"
                               << "";
        QTest::newRow("close to one") << "оферта"
                                      << "";
    }
    void introLine() {
        QFETCH(QString, title);
        QFETCH(QString, intro);
        QCOMPARE(introFor(title), intro);
        // The fixed titles come back in this order.
        QCOMPARE(titles(), (QStringList{"ОФЕРТА", "ПОРЪЧКА", "ПРОФОРМА-ФАКТУРА"}));
    }

    void addressee_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("complete");
        QTest::newRow("all given") << "Иван"
                                   << "София"
                                   << "02 123" << true;
        QTest::newRow("no name") << ""
                                 << "София"
                                 << "02 123" << false;
        QTest::newRow("no address") << "Иван"
                                    << ""
                                    << "02 123" << false;
        QTest::newRow("no telephone") << "Иван"
                                      << "София"
                                      << "" << false;
        // A telephone of spaces only counts as missing, the same as an empty one.
        QTest::newRow("spaces only") << "Иван"
                                     << "София"
                                     << "   " << false;
    }
    void addressee() {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(QString, phone);
        QFETCH(bool, complete);
        QCOMPARE(addresseeComplete(name, address, phone), complete);
    }

    // The totals row of the print: "Общо суми:" and each total 60 units wide from 90 units,
    // its label 5 units after it, the next total 10 units after the label.
    void printedRowGeometry() {
        OfferPrint p;
        p.title = kTitleOffer;
        p.lines = {line(1, 10.0, 2), line(4, 4.25, 3)};
        const kit::report::Report r = buildOfferReport(p);
        // One band unit in page units: the printable width between the margins divided by
        // kBandUnits; the positions below are checked in these units.
        const double unit = (r.pageSize.width() - r.margins.left() - r.margins.right()) / kBandUnits;
        QList<const kit::report::Text*> texts;
        // Only the text elements of the summary band are collected; other elements are skipped.
        for (const auto& e : r.summary.elements)
            if (auto* t = dynamic_cast<const kit::report::Text*>(e.get())) texts << t;
        const auto find = [&](const QString& s) -> const kit::report::Text* {
            for (const kit::report::Text* t : texts)
                if (t->text == s) return t;
            return nullptr;
        };
        const kit::report::Text* label = find(QStringLiteral("Общо суми:"));
        // Totals print with two decimals: 10 × 2 = 20.00 in leva and 4.25 × 3 = 12.75 in euro.
        const kit::report::Text* leva = find(QStringLiteral("20.00"));
        const kit::report::Text* levaLabel = find(QStringLiteral("Лв."));
        const kit::report::Text* euro = find(QStringLiteral("12.75"));
        const kit::report::Text* euroLabel = find(QStringLiteral("EUR"));
        QVERIFY(label && leva && levaLabel && euro && euroLabel);
        QCOMPARE(label->rect.left(), 0.0);
        // The 1e-9 tolerance absorbs floating-point error from the unit division.
        QVERIFY(qAbs(leva->rect.left() - 90 * unit) < 1e-9);
        QVERIFY(qAbs(leva->rect.width() - 60 * unit) < 1e-9);
        // The leva total spans 90 to 150 units, so its label starts at 150 + 5 = 155.
        QVERIFY(qAbs(levaLabel->rect.left() - 155 * unit) < 1e-9);
        QVERIFY(qAbs(euro->rect.left() - (levaLabel->rect.right() + 10 * unit)) < 1e-9);
        QVERIFY(qAbs(euroLabel->rect.left() - (euro->rect.right() + 5 * unit)) < 1e-9);
        // All on one row, whose top is a total's text height plus 8 units.
        for (const kit::report::Text* t : {label, leva, levaLabel, euro, euroLabel})
            QCOMPARE(t->rect.top(), leva->rect.top());
        // The row's top equals the total's text height plus 8 units.
        QVERIFY(qAbs(leva->rect.top() - (leva->rect.height() + 8 * unit)) < 1e-9);
    }

    // The signature stands under the whole closing text: its own lines and those a long line
    // wraps into.
    void signatureUnderTheClosingText_data() {
        QTest::addColumn<QString>("closing");
        QTest::newRow("short") << QString(kClosingText);
        QTest::newRow("three lines") << QStringLiteral("Първи ред\nВтори ред\nТрети ред");
        // Thirty copies of the closing text, each followed by a space, make one line long enough
        // to wrap.
        QTest::newRow("one long line wrapped") << QString(kClosingText + QLatin1Char(' ')).repeated(30);
    }
    void signatureUnderTheClosingText() {
        QFETCH(QString, closing);
        OfferPrint p;
        p.title = kTitleOffer;
        p.closing = closing;
        p.lines = {line(1, 10.0, 2)};
        const kit::report::Report r = buildOfferReport(p);
        const kit::report::Text* closingText = nullptr;
        const kit::report::Text* signature = nullptr;
        for (const auto& e : r.summary.elements) {
            if (auto* t = dynamic_cast<const kit::report::Text*>(e.get())) {
                // The closing text is found by exact match, the signature by its prefix.
                if (t->text == closing) closingText = t;
                if (t->text.startsWith(QStringLiteral("Подпис:"))) signature = t;
            }
        }
        QVERIFY(closingText && signature);
        // neededBottom with an empty Scope gives how far down the closing text reaches, its
        // wrapped lines included.
        const double closingBottom = closingText->neededBottom(kit::report::Scope{});
        QVERIFY2(signature->rect.top() >= closingBottom,
                 qPrintable(QStringLiteral("signature at %1 mm, closing text down to %2 mm")
                                .arg(signature->rect.top())
                                .arg(closingBottom)));
        // The summary band must be tall enough to hold the signature.
        QVERIFY(r.summary.height >= signature->rect.bottom());
    }

    // A new line takes the model's names and currency, price 0 and count 1; the currency's
    // code only while it is active.
    void newLineFromModel() {
        // Loops over every backend itself rather than taking data rows; this class defines no
        // initTestCase_data.
        for (const QString& backend : vt::backends()) {
            vt::TestBases bases(backend);
            auto db = bases.open();
            db->insert("Art", {{"Artikul", "Телевизори"}});
            db->insert("Marka", {{"Marka", "ОРИОН"}});
            // Model 1 is active and priced in EUR; model 2 is inactive and priced in leva.
            db->insert("Model",
                       {{"IDart", 1}, {"IDmarka", 1}, {"Model", "T-100"}, {"Active", true}, {"ValID", 4}});
            db->insert("Model",
                       {{"IDart", 1}, {"IDmarka", 1}, {"Model", "T-200"}, {"Active", false}, {"ValID", 1}});
            std::optional<OfferLine> l = newLine(*db, 1);
            QVERIFY(l);
            QCOMPARE(l->art, QStringLiteral("Телевизори"));
            QCOMPARE(l->marka, QStringLiteral("ОРИОН"));
            QCOMPARE(l->model, QStringLiteral("T-100"));
            QCOMPARE(l->valId, 4);
            QCOMPARE(l->val, QString()); // EUR is not active
            QCOMPARE(l->price, 0.0);
            QCOMPARE(l->count, 1);
            QCOMPARE(l->sum, 0.0);
            db->update("Currency", {{"Active", true}}, store::Where::eq({{"IDcur", 4}}));
            // Once EUR is active, its code appears on a new line for model 1.
            QCOMPARE(newLine(*db, 1)->val, QStringLiteral("EUR"));
            // Model 2 still gives a line although the model is inactive, with BGN for leva, which
            // needed no activation here.
            QCOMPARE(newLine(*db, 2)->val, QStringLiteral("BGN"));
            // An unknown model id gives no line.
            QVERIFY(!newLine(*db, 99));
        }
    }
};

VELORA_TEST_MAIN(TestOffer)
#include "tst_offer.moc"
