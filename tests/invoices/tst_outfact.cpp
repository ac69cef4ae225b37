// Issued invoices without windows: the amount in words, the VAT arithmetic, the numbering per
// firm, the posting of a document with its lines (refusals, clashes, failures) and two
// workstations issuing for one firm at once.
#include "core/money.h"
#include "invoices/amountwords.h"
#include "invoices/outfact.h"
#include "ownfirms.h"
#include "sales/basket.h"
#include "store/rates.h"
#include "support/postingsweep.h"
#include "support/testenv.h"
#include "support/workstation.h"

#include <QDateTime>
#include <QSqlRecord>
#include <functional>

using namespace invoices;
using store::Database;
using store::Where;

namespace {

const QDate kDate(2026, 12, 10);

OutInvoice document(int firm, const QString& number, DocKind kind = DocKind::Invoice) {
    OutInvoice d;
    d.factNo = number;
    d.firmId = firm;
    d.vatIssuer = firm == 1;
    d.kind = kind;
    d.date = kDate;
    d.client = {"Клиент ООД", "София, ул. Шипка 3", "Иван Иванов", "123456789", "1234567890"};
    return d;
}

FactLine line(const QString& stoka, int count, double price) {
    FactLine l;
    l.stoka = stoka;
    l.count = count;
    l.price = price;
    return l;
}

QSqlRecord header(Database& db, int recNo) {
    return *db.locate("OutFact", {{"RecNo", recNo}});
}

// A line as a sale hands it over: its unit price with VAT kept.
FactLine saleLine(const QString& stoka, int count, double gross) {
    FactLine l = line(stoka, count, gross);
    l.saleGross = gross;
    return l;
}

// The prices of a clerk's day in leva with VAT, with a count for each.
const QList<std::pair<double, int>> kDayPrices{{99.99, 1}, {0.03, 7},  {33.33, 3},  {12.49, 2},  {249.99, 1},
                                               {19.99, 4}, {4.59, 10}, {129.90, 1}, {64.87, 2},  {0.99, 12},
                                               {15.69, 3}, {89.99, 1}, {7.77, 5},   {399.00, 1}, {2.63, 6}};

using Spoil = std::function<void(OutInvoice&)>;

} // namespace

Q_DECLARE_METATYPE(Spoil)
Q_DECLARE_METATYPE(invoices::BadField)

class TestOutFact : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ------------------------------------------------------------------ without a database

    void amountInWords_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("words");
        const auto row = [](double a, const char* w) {
            QTest::addRow("%.2f", a) << a << QString::fromUtf8(w);
        };
        row(1234.5, "Хиляда двеста тридесет и четири лв. 50 ст.");
        row(2000, "Две хиляди лв. 00 ст.");
        row(1005, "Хиляда и пет лв. 00 ст.");
        row(125, "Сто двадесет и пет лв. 00 ст.");
        row(120, "Сто и двадесет лв. 00 ст.");
        row(0.07, "Нула лв. 07 ст.");
        row(22000, "Двадесет и две хиляди лв. 00 ст.");
        row(1000000, "Един милион лв. 00 ст.");
        // The groups and their joints.
        row(0, "Нула лв. 00 ст.");
        row(0.5, "Нула лв. 50 ст.");
        row(1.999, "Един лв. 99 ст."); // stotinki are cut, not rounded
        row(10, "Десет лв. 00 ст.");
        row(36, "Тридесет и шест лв. 00 ст.");
        row(101, "Сто и един лв. 00 ст.");
        row(110, "Сто и десет лв. 00 ст.");
        row(999, "Деветстотин деветдесет и девет лв. 00 ст.");
        row(1000, "Хиляда лв. 00 ст.");
        row(1001, "Хиляда и един лв. 00 ст.");
        row(1100, "Хиляда сто лв. 00 ст.");
        row(12000, "Дванадесет хиляди лв. 00 ст.");
        row(32000, "Тридесет и две хиляди лв. 00 ст.");
        row(212000, "Двеста и дванадесет хиляди лв. 00 ст.");
        row(999999.99, "Деветстотин деветдесет и девет хиляди деветстотин деветдесет и девет лв. 99 ст.");
        row(1000001, "Един милион и един лв. 00 ст.");
        row(2000000, "Два милиона лв. 00 ст.");
        row(2002002, "Два милиона две хиляди и два лв. 00 ст.");
        row(999999999.99, "Деветстотин деветдесет и девет милиона деветстотин деветдесет и девет хиляди "
                          "деветстотин деветдесет и девет лв. 99 ст.");
        row(-12, "Минус дванадесет лв. 00 ст.");
        // A thousand million has no words: the caller refuses it.
        row(1e9, "");
        row(1234567890.12, "");
    }
    void amountInWords() {
        QFETCH(double, amount);
        QFETCH(QString, words);
        QCOMPARE(invoices::amountInWords(amount), words);
    }

    // A price with VAT divided by 1.2 lands on a half cent for these: the half goes to the
    // even cent.
    void vatHalves_data() {
        QTest::addColumn<double>("gross");
        QTest::addColumn<double>("net");
        QTest::newRow("0.03") << 0.03 << 0.02;
        QTest::newRow("0.09") << 0.09 << 0.08;
        QTest::newRow("0.15") << 0.15 << 0.12;
        QTest::newRow("0.21") << 0.21 << 0.18;
        QTest::newRow("0.39") << 0.39 << 0.32;
        QTest::newRow("12.00") << 12.0 << 10.0;
    }
    void vatHalves() {
        QFETCH(double, gross);
        QFETCH(double, net);
        QCOMPARE(withoutVat(gross), net);
        // The document totals split the same way.
        const Totals t = documentTotals(gross, true);
        QCOMPARE(t.stojost, gross);
        QCOMPARE(t.noDds, net);
        QCOMPARE(t.dds, core::roundMoney(gross - net));
        QCOMPARE(documentTotals(gross, false).noDds, 0.0);
    }

    // The stored line of a VAT issuer and of one without VAT.
    void lineArithmetic_data() {
        QTest::addColumn<bool>("vat");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("cena");
        QTest::addColumn<double>("cenaDds");
        QTest::addColumn<double>("dds");
        QTest::addColumn<double>("sum");
        QTest::newRow("VAT: 3 at 10.00") << true << 3 << 10.0 << 10.0 << 12.0 << 6.0 << 36.0;
        QTest::newRow("VAT: 8.33 rounds up to 10.00") << true << 1 << 8.33 << 8.33 << 10.0 << 1.67 << 10.0;
        QTest::newRow("VAT: 5 at 0.04") << true << 5 << 0.04 << 0.04 << 0.05 << 0.05 << 0.25;
        QTest::newRow("VAT: a discount of 10.00") << true << 1 << -10.0 << -10.0 << -12.0 << -2.0 << -12.0;
        QTest::newRow("no VAT: 3 at 12.00") << false << 3 << 12.0 << 0.0 << 12.0 << 0.0 << 36.0;
    }
    void lineArithmetic() {
        QFETCH(bool, vat);
        QFETCH(int, count);
        QFETCH(double, price);
        const StoredLine s = storedLine(line("x", count, price), vat);
        QTEST(s.cena, "cena");
        QTEST(s.cenaDds, "cenaDds");
        QTEST(s.dds, "dds");
        QTEST(s.sum, "sum");
        QTEST(lineValue(line("x", count, price), vat), "sum");
    }

    // A discount comes off the total; switching the issuer moves the prices across VAT and
    // keeps the total the value with VAT.
    void totalsAndConversion() {
        QList<FactLine> lines{line("Стока", 3, 10.0)};
        QCOMPARE(documentTotal(lines, true), 36.0);
        lines << line(outtext::kDiscount, 1, -10.0);
        QVERIFY(hasDiscount(lines));
        QCOMPARE(documentTotal(lines, true), 24.0);
        convertPrices(lines, false);
        QCOMPARE(lines.at(0).price, 12.0);
        QCOMPARE(lines.at(1).price, -12.0);
        QCOMPARE(documentTotal(lines, false), 24.0);
        convertPrices(lines, true);
        QCOMPARE(lines.at(0).price, 10.0);
        QCOMPARE(lines.at(0).suma(), 30.0);
    }

    void kindsAndData() {
        QCOMPARE(kindTexts(true).at(1), QStringLiteral("Данъчно кредитно известие"));
        QCOMPARE(kindTexts(false).at(0), QStringLiteral("Опростена фактура"));
        QCOMPARE(izvestieText(DocKind::Credit), QStringLiteral("Кредедитно"));
        QCOMPARE(izvestieText(DocKind::Invoice), QString());
        QCOMPARE(padNumber("42"), QStringLiteral("0000000042"));
        OutInvoice d = document(1, "1");
        QVERIFY(!badData(d));
        d.client.bulstat = "1234567890123";
        QVERIFY(!badData(d));
        for (const auto& spoil : std::initializer_list<std::function<void(OutInvoice&)>>{
                 [](OutInvoice& x) { x.client.bulstat = "12345678"; },
                 [](OutInvoice& x) { x.client.bulstat = "1234567890"; },
                 [](OutInvoice& x) { x.client.danNo = "123456789"; },
                 [](OutInvoice& x) { x.client.name = "  "; }, [](OutInvoice& x) { x.client.adres.clear(); },
                 [](OutInvoice& x) { x.client.mol.clear(); }, [](OutInvoice& x) { x.factNo = "0"; }}) {
            OutInvoice bad = document(1, "1");
            spoil(bad);
            QVERIFY(badData(bad));
        }
    }

    // The refusal names the first field at fault, in the order the data panel checks them.
    void badFieldNamed_data() {
        QTest::addColumn<Spoil>("spoil");
        QTest::addColumn<BadField>("field");
        QTest::addColumn<QString>("text");
        QTest::newRow("no name") << Spoil([](OutInvoice& x) {
            x.client.name = " ";
            x.client.danNo.clear();
        }) << BadField::Name << "Грешно въведени данни\rПолучател: въведете име на получателя";
        QTest::newRow("BULSTAT of 10")
            << Spoil([](OutInvoice& x) { x.client.bulstat = "1234567890"; }) << BadField::Bulstat
            << "Грешно въведени данни\rБУЛСТАТ: въведете 9 или 13 цифри";
        QTest::newRow("empty tax number")
            << Spoil([](OutInvoice& x) { x.client.danNo.clear(); }) << BadField::DanNo
            << "Грешно въведени данни\rДанъчен №: въведете 10 цифри";
        QTest::newRow("nine zeros") << Spoil([](OutInvoice& x) { x.client.danNo = outtext::kZeroId; })
                                    << BadField::DanNo
                                    << "Грешно въведени данни\rДанъчен №: въведете 10 цифри";
        QTest::newRow("no address") << Spoil([](OutInvoice& x) { x.client.adres.clear(); }) << BadField::Adres
                                    << "Грешно въведени данни\rАдрес: въведете адрес на получателя";
        QTest::newRow("no person") << Spoil([](OutInvoice& x) { x.client.mol = "  "; }) << BadField::Mol
                                   << "Грешно въведени данни\rМОЛ: въведете материално отговорно лице";
        QTest::newRow("number zero") << Spoil([](OutInvoice& x) {
            x.factNo = "0";
        }) << BadField::Number << "Грешно въведени данни\rФактура №: номерът не може да бъде 0000000000";
        QTest::newRow("all in order")
            << Spoil([](OutInvoice&) {}) << BadField::None << "Грешно въведени данни";
    }
    void badFieldNamed() {
        QFETCH(Spoil, spoil);
        QFETCH(BadField, field);
        OutInvoice d = document(1, "1");
        spoil(d);
        QCOMPARE(badField(d), field);
        QCOMPARE(badData(d), field != BadField::None);
        QTEST(badDataText(field), "text");
    }

    // A sale's line keeps the price it was sold at: its value is count × that price, and
    // what is stored splits it into a price without VAT and the VAT that add up to it. A
    // line typed with the same price without VAT lands a cent off on these prices.
    void saleLineKeepsItsPrice_data() {
        QTest::addColumn<double>("gross");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("typed"); // what the price without VAT makes again
        QTest::newRow("99.99") << 99.99 << 1 << 99.98;
        QTest::newRow("7 at 0.03") << 0.03 << 7 << 0.02;
        QTest::newRow("3 at 33.33") << 33.33 << 3 << 33.34;
        QTest::newRow("12.00 moves nothing") << 12.0 << 2 << 12.0;
    }
    void saleLineKeepsItsPrice() {
        QFETCH(double, gross);
        QFETCH(int, count);
        QFETCH(double, typed);
        QCOMPARE(withVat(withoutVat(gross)), typed);
        const FactLine sold = saleLine("Стока", count, gross);
        const double value = core::roundMoney(count * gross);
        for (bool vat : {true, false}) {
            QCOMPARE(unitWithVat(sold, vat), gross);
            QCOMPARE(core::roundMoney(lineValue(sold, vat)), value);
            const StoredLine s = storedLine(sold, vat);
            QCOMPARE(s.cenaDds, gross);
            QCOMPARE(s.sum, value);
            QCOMPARE(s.cena, vat ? withoutVat(gross) : 0.0);
            QCOMPARE(core::roundMoney(count * s.cena + s.dds), vat ? value : count * s.cena);
        }
        // Across VAT and back: the price without VAT comes from the price sold at each time.
        QList<FactLine> lines{sold};
        convertPrices(lines, true);
        QCOMPARE(lines.at(0).price, withoutVat(gross));
        convertPrices(lines, false);
        QCOMPARE(lines.at(0).price, gross);
        convertPrices(lines, true);
        QCOMPARE(core::roundMoney(documentTotal(lines, true)), value);
    }

    // The basket's lines in leva with VAT: one line per model and price, at most 25.
    void basketLines() {
        store::Rates rates;
        rates.date = kDate;
        rates.byCurrency.fill(0);
        rates.byCurrency[1] = 1;
        rates.byCurrency[2] = 1.8;
        QList<sales::BasketLine> basket;
        const auto add = [&](int model, int count, double price, int val) {
            sales::BasketLine b;
            b.modelId = model;
            b.count = count;
            b.price = price;
            b.valId = val;
            b.art = "Телефони";
            b.marka = "ВЕГА";
            b.model = QStringLiteral("M%1").arg(model);
            basket << b;
        };
        add(1, 1, 50, 1);
        add(1, 1, 50, 1); // a second unit with its serial: the same line
        add(2, 2, 10.555, 2);
        add(1, 1, 45, 1); // the same model at another price: a line of its own
        bool cut = true;
        QList<FactLine> lines = invoices::basketLines(basket, rates, &cut);
        QVERIFY(!cut);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0).stoka, QStringLiteral("Телефони ВЕГА M1"));
        QCOMPARE(lines.at(0).count, 2);
        QCOMPARE(lines.at(0).price, 50.0);
        QCOMPARE(lines.at(0).saleGross, std::optional(50.0));
        QCOMPARE(lines.at(1).price, 19.0); // 10.555 USD × 1.8 = 18.999 leva
        QCOMPARE(lines.at(1).saleGross, std::optional(19.0));
        QCOMPARE(lines.at(2).price, 45.0);
        for (int m = 10; m < 40; ++m)
            add(m, 1, 1, 1);
        lines = invoices::basketLines(basket, rates, &cut);
        QVERIFY(cut);
        QCOMPARE(lines.size(), kMaxLines);
    }

    // ------------------------------------------------------------------ with a database

    void initTestCase_data() { vt::addBackendRows(); }

    // An invoice of a day's sale for a VAT issuer: the document's value is the sale's total to
    // the cent, and its value without VAT and its VAT add up to it, in the header and on every
    // line; the lines typed from the same prices without VAT would not.
    void saleInvoiceIsTheSaleTotal() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        vt::seedOwnFirms(*db);
        store::Rates rates;
        rates.date = kDate;
        rates.byCurrency.fill(0);
        rates.byCurrency[1] = 1;
        QList<sales::BasketLine> basket;
        double saleTotal = 0;
        for (int i = 0; i < kDayPrices.size(); ++i) {
            sales::BasketLine b;
            b.modelId = i + 1;
            b.price = kDayPrices.at(i).first;
            b.count = kDayPrices.at(i).second;
            b.valId = 1;
            b.model = QStringLiteral("M%1").arg(i + 1);
            basket << b;
            saleTotal += b.price * b.count;
        }
        saleTotal = core::roundMoney(saleTotal);
        const QList<FactLine> lines = invoices::basketLines(basket, rates);
        QList<FactLine> typed = lines;
        for (FactLine& l : typed) {
            l.saleGross.reset();
            l.price = withoutVat(l.price);
        }
        QVERIFY(core::roundMoney(documentTotal(typed, true)) != saleTotal); // the fixture shows the drift

        const SaveResult r = saveInvoice(*db, document(1, "1"), lines);
        const QSqlRecord h = header(*db, r.recNo);
        QCOMPARE(h.value("Stojost").toDouble(), saleTotal);
        QCOMPARE(h.value("NoDDS").toDouble(), withoutVat(saleTotal));
        QCOMPARE(core::roundMoney(h.value("NoDDS").toDouble() + h.value("DDS").toDouble()), saleTotal);
        const std::optional<StoredInvoice> back = loadInvoice(*db, r.recNo);
        QCOMPARE(back->lines.size(), kDayPrices.size());
        double sum = 0;
        for (int i = 0; i < kDayPrices.size(); ++i) {
            const StoredLine& s = back->lines.at(i);
            const auto [gross, count] = kDayPrices.at(i);
            QCOMPARE(s.cenaDds, gross);
            QCOMPARE(s.sum, core::roundMoney(gross * count));
            QCOMPARE(core::roundMoney(s.count * s.cena + s.dds), s.sum);
            sum += s.sum;
        }
        QCOMPARE(core::roundMoney(sum), saleTotal);
    }

    // Each firm numbers its own documents: the first is 0000000001, after 0000000041 comes
    // 0000000042, another firm's numbers do not count.
    void numbering() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        vt::seedOwnFirms(*db);
        QCOMPARE(nextNumber(*db, 1), QStringLiteral("0000000001"));
        QVERIFY_THROWS_NO_EXCEPTION(saveInvoice(*db, document(1, "41"), {line("Стока", 1, 10)}));
        QVERIFY_THROWS_NO_EXCEPTION(saveInvoice(*db, document(2, "7"), {line("Стока", 1, 10)}));
        QCOMPARE(nextNumber(*db, 1), QStringLiteral("0000000042"));
        QCOMPARE(nextNumber(*db, 2), QStringLiteral("0000000008"));
        QVERIFY(numberTaken(*db, 1, "0000000041"));
        QVERIFY(!numberTaken(*db, 2, "0000000041"));
        // The same number in another firm is no clash.
        QVERIFY_THROWS_NO_EXCEPTION(saveInvoice(*db, document(2, "41"), {line("Стока", 1, 10)}));
    }

    // A VAT issuer's invoice with a discount, then an issuer without VAT: the header's
    // totals and every line as stored; the stored invoice reads back whole.
    void savesDocumentAndLines() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        vt::seedOwnFirms(*db);
        const SaveResult r =
            saveInvoice(*db, document(1, "1"), {line("Стока", 3, 10.0), line(outtext::kDiscount, 1, -10.0)});
        QSqlRecord h = header(*db, r.recNo);
        QCOMPARE(h.value("FactNo").toString(), QStringLiteral("0000000001"));
        QCOMPARE(h.value("Contragent").toString(), QStringLiteral("Клиент ООД"));
        QCOMPARE(h.value("Bulstat").toString(), QStringLiteral("123456789"));
        QCOMPARE(h.value("DanNo").toString(), QStringLiteral("1234567890"));
        QCOMPARE(h.value("Type").toBool(), true);
        QCOMPARE(h.value("Izvestie").toString(), QString());
        QCOMPARE(h.value("Paym").toString(), QStringLiteral("в брой"));
        QCOMPARE(h.value("Date").toDate(), kDate);
        QCOMPARE(h.value("Stojost").toDouble(), 24.0);
        QCOMPARE(h.value("NoDDS").toDouble(), 20.0);
        QCOMPARE(h.value("DDS").toDouble(), 4.0);
        const std::optional<StoredInvoice> back = loadInvoice(*db, r.recNo);
        QVERIFY(back);
        QCOMPARE(back->lines.size(), 2);
        QCOMPARE(back->lines.at(0).stoka, QStringLiteral("Стока"));
        QCOMPARE(back->lines.at(0).cenaDds, 12.0);
        QCOMPARE(back->lines.at(0).dds, 6.0);
        QCOMPARE(back->lines.at(0).sum, 36.0);
        QCOMPARE(back->lines.at(1).stoka, QStringLiteral("Отстъпка"));
        QCOMPARE(back->lines.at(1).sum, -12.0);
        QCOMPARE(back->totals.stojost, 24.0);

        OutInvoice simple = document(2, "1");
        simple.paym = outtext::kBank;
        const SaveResult s = saveInvoice(*db, simple, {line("Услуга", 3, 12.0)});
        h = header(*db, s.recNo);
        QCOMPARE(h.value("Type").toBool(), false);
        QCOMPARE(h.value("Paym").toString(), QStringLiteral("по сметка"));
        QCOMPARE(h.value("Stojost").toDouble(), 36.0);
        QCOMPARE(h.value("NoDDS").toDouble(), 0.0);
        QCOMPARE(h.value("DDS").toDouble(), 0.0);
        const QSqlRecord l = db->select("OpisOutFact", Where::eq({{"IDfact", s.recNo}})).value(0);
        QCOMPARE(l.value("Cena").toDouble(), 0.0);
        QCOMPARE(l.value("CenaDDS").toDouble(), 12.0);
        QCOMPARE(l.value("DDS").toDouble(), 0.0);
        QCOMPARE(l.value("Sum").toDouble(), 36.0);
        QVERIFY(!loadInvoice(*db, 999));
    }

    // A credit notice to an earlier invoice: its own number, the "Кредедитно" mark, one line
    // naming the invoice.
    void creditNotice() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        vt::seedOwnFirms(*db);
        QVERIFY_THROWS_NO_EXCEPTION(saveInvoice(*db, document(1, "1"), {line("Стока", 3, 10.0)}));
        const QString number = nextNumber(*db, 1);
        QCOMPARE(number, QStringLiteral("0000000002"));
        const FactLine notice = line(outtext::kCreditLine + outtext::kToInvoice + "0000000001", 1, 5.0);
        const SaveResult r = saveInvoice(*db, document(1, number, DocKind::Credit), {notice});
        const QSqlRecord h = header(*db, r.recNo);
        QCOMPARE(h.value("Izvestie").toString(), QStringLiteral("Кредедитно"));
        QCOMPARE(h.value("Stojost").toDouble(), 6.0);
        QCOMPARE(loadInvoice(*db, r.recNo)->lines.at(0).stoka,
                 QStringLiteral("Увеличаване стойността на сделката по фактура 0000000001"));
    }

    // What the posting refuses leaves the tables as they were: a number the firm has used
    // (with the next one proposed), no lines, a 26th line, a negative total, malformed client
    // data, a total without words.
    void refusals() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        vt::seedOwnFirms(*db);
        QVERIFY_THROWS_NO_EXCEPTION(saveInvoice(*db, document(1, "5"), {line("Стока", 1, 10)}));
        const QStringList before = vt::snapshot(*db);
        const auto duplicate =
            vt::refusalFrom([&] { saveInvoice(*db, document(1, "0000000005"), {line("Стока", 1, 10)}); });
        QVERIFY(duplicate);
        QCOMPARE(duplicate->text(), QStringLiteral("Има издадена фактура с този номер"));
        QCOMPARE(duplicate->field(), outtext::kFactNoField);
        QCOMPARE(nextNumber(*db, 1), QStringLiteral("0000000006"));
        QList<FactLine> many;
        for (int i = 0; i < kMaxLines + 1; ++i)
            many << line("Стока", 1, 1);
        OutInvoice badClient = document(1, "6");
        badClient.client.danNo = "123";
        struct Refused {
            OutInvoice doc;
            QList<FactLine> lines;
            QString text;
        };
        for (const Refused& c : std::initializer_list<Refused>{
                 {document(1, "6"), {}, QStringLiteral("Грешно въведени данни")},
                 {document(1, "6"), many,
                  QStringLiteral("Не можете да въвеждате повече от 25 позиции в една фактура")},
                 {document(1, "6"),
                  {line("Стока", 1, 10), line(outtext::kDiscount, 1, -20)},
                  QStringLiteral("Не може стойността на фактурата да е отрицателно число!")},
                 {badClient,
                  {line("Стока", 1, 10)},
                  QStringLiteral("Грешно въведени данни\rДанъчен №: въведете 10 цифри")},
                 {document(2, "6"),
                  {line("Стока", 1, 1e9)},
                  QStringLiteral(
                      "Стойността на фактурата е твърде голяма - не може да бъде изписана словом!")}})
            QCOMPARE(vt::refusalOf([&] { saveInvoice(*db, c.doc, c.lines); }), c.text);
        QCOMPARE(vt::snapshot(*db), before);
        // 25 lines are allowed.
        many.removeLast();
        QVERIFY_THROWS_NO_EXCEPTION(saveInvoice(*db, document(1, "6"), many));
    }

    // Texts that look like SQL or the store's own syntax are stored as typed; a text the
    // store cannot keep is refused and leaves nothing behind.
    void hostileTexts() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        vt::seedOwnFirms(*db);
        OutInvoice doc = document(1, "1");
        doc.client.name = "x'); delete from OutFact; --";
        doc.client.adres = "' or '1'='1 {OpisOutFact} ? :a $1";
        const FactLine odd = line("100% _под_ [a-z]* C:\\Bases\\ \"Ко\"", 1, 10);
        const SaveResult r = saveInvoice(*db, doc, {odd});
        const std::optional<StoredInvoice> back = loadInvoice(*db, r.recNo);
        QCOMPARE(back->client.name, doc.client.name);
        QCOMPARE(back->client.adres, doc.client.adres);
        QCOMPARE(back->lines.at(0).stoka, odd.stoka);
        const QStringList before = vt::snapshot(*db);
        QVERIFY_THROWS_EXCEPTION(
            store::DbError,
            saveInvoice(*db, document(1, "2"), {line(QStringLiteral("a") + QChar(0) + "b", 1, 1)}));
        QCOMPARE(vt::snapshot(*db), before);
    }

    // The header and its lines land together or not at all.
    void failureSweep() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        vt::seedOwnFirms(*db);
        const int statements = vt::sweepFailures(*db, [&] {
            saveInvoice(*db, document(1, "1"), {line("Стока", 3, 10.0), line("Услуга", 1, 5.0)});
        });
        QVERIFY(statements >= 4); // the check, the header, two lines
        QCOMPARE(db->select("OutFact").size(), 1);
        QCOMPARE(db->select("OpisOutFact").size(), 2);
    }

    // Two workstations: the same number at the same moment is stored once, the other is told
    // and offered the next; then both issue with the next number as fast as they can and
    // every number is used exactly once.
    void twoWorkstations() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        vt::seedOwnFirms(*db);
        {
            const QString startAt = QString::number(QDateTime::currentMSecsSinceEpoch() + 1500);
            vt::Workstation a("helper_invoices", bases, {"same", "0000000100", startAt});
            vt::Workstation b("helper_invoices", bases, {"same", "0000000100", startAt});
            const QStringList answers{a.answer(60000), b.answer(60000)};
            QVERIFY2(answers.contains("saved") && answers.contains("duplicate 0000000101"),
                     qPrintable(answers.join(" / ")));
        }
        db->remove("OpisOutFact", Where::all());
        db->remove("OutFact", Where::all());
        const int each = 8;
        {
            const QString startAt = QString::number(QDateTime::currentMSecsSinceEpoch() + 1500);
            vt::Workstation a("helper_invoices", bases, {"issue", QString::number(each), startAt});
            vt::Workstation b("helper_invoices", bases, {"issue", QString::number(each), startAt});
            QVERIFY2(a.answer(120000).startsWith("done"), qPrintable(a.answer()));
            QVERIFY2(b.answer(120000).startsWith("done"), qPrintable(b.answer()));
        }
        QStringList numbers;
        for (const QSqlRecord& r : db->select("OutFact", {}, {"FactNo"}))
            numbers << r.value("FactNo").toString();
        QStringList expected;
        for (int i = 1; i <= 2 * each; ++i)
            expected << padNumber(QString::number(i));
        QCOMPARE(numbers, expected);
        QCOMPARE(db->select("OpisOutFact").size(), 2 * each);
    }
};

VELORA_TEST_MAIN(TestOutFact)
#include "tst_outfact.moc"
