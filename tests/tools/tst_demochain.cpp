// The demo chain passes the application's own checks and its ledgers agree with its rows,
// so that it can stand in for a real chain.
#include "masterdata/partners.h"
#include "support/testenv.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlRecord>

class TestDemoChain : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { vt::addBackendRows(); }

    void consistentAndValid() {
        vt::TestBases bases(vt::currentBackend());
        const QString demo = vt::makeDemoChain(bases);
        QVERIFY2(demo.isEmpty(), qPrintable(demo));
        // The chain has the sample templates of its printed documents.
        for (const char* name : {"warranty_card.rtf", "salecontract.rtf"})
            QVERIFY2(QFileInfo::exists(bases.basesDir() + QLatin1String(name)), name);
        auto db = bases.open();

        // Every supplier and own firm saves unchanged.
        for (auto kind : {masterdata::FirmKind::Suppliers, masterdata::FirmKind::OwnFirms}) {
            const QList<masterdata::Firm> firms = masterdata::listFirms(*db, kind);
            QVERIFY(!firms.isEmpty());
            for (const masterdata::Firm& f : firms) {
                masterdata::FirmSaveResult result;
                try {
                    result = masterdata::saveFirm(*db, kind, f);
                } catch (const store::DbError& e) {
                    QFAIL(qPrintable(f.name + QStringLiteral(": ") + e.message()));
                }
                QVERIFY2(!result.refusal, qPrintable(f.name + QStringLiteral(": ") + result.refusal->text));
            }
        }
        // Each shop's stock value per currency is the sum of its stock rows' count × Price3.
        for (const QSqlRecord& shop : db->select(QStringLiteral("Shops")))
            for (int c = 1; c <= 8; ++c) {
                const double sum =
                    db->scalar(QStringLiteral("select coalesce(sum({Count} * {Price3}), 0) from {Stocks} "
                                              "where {IDshop} = ? and {CurrencyID} = ?"),
                               {shop.value(QStringLiteral("ID")), c})
                        .toDouble();
                QVERIFY(qAbs(shop.value(QString::number(c)).toDouble() - sum) < 0.005);
            }
        // Supplier balances follow their rows: Natr = previous Natr + Vzel − Dal.
        QHash<QString, double> balance;
        int payments = 0;
        for (const QSqlRecord& r :
             db->select(QStringLiteral("Payments"), store::Where::all(), {QStringLiteral("ID")})) {
            const QString key = r.value(QStringLiteral("DostID")).toString() + '/' +
                                r.value(QStringLiteral("ValID")).toString();
            const double expected = balance.value(key) + r.value(QStringLiteral("Vzel")).toDouble() -
                                    r.value(QStringLiteral("Dal")).toDouble();
            QVERIFY(qAbs(r.value(QStringLiteral("Natr")).toDouble() - expected) < 0.005);
            balance[key] = r.value(QStringLiteral("Natr")).toDouble();
            ++payments;
        }
        QVERIFY(payments > 0);
        // Serials within the stock counts; cash rows with one positive amount and no balance.
        QCOMPARE(db->scalar(QStringLiteral(
                                "select count(*) from (select {IDshop} as s, {IDArt} as m, count(*) as n "
                                "from {Serials} group by {IDshop}, {IDArt}) x left join {Stocks} t "
                                "on t.{IDshop} = x.s and t.{IDmodel} = x.m "
                                "where t.{Count} is null or x.n > t.{Count}"))
                     .toInt(),
                 0);
        QCOMPARE(db->scalar(QStringLiteral("select count(*) from {Kasa} where {Nal} is not null or "
                                           "(coalesce({InSum}, 0) > 0) = (coalesce({OutSum}, 0) > 0) or "
                                           "coalesce({InSum}, 0) < 0 or coalesce({OutSum}, 0) < 0"))
                     .toInt(),
                 0);
        QVERIFY(db->scalar(QStringLiteral("select count(*) from {Kasa}")).toInt() > 0);
        // No shop's register holds less than nothing per currency, on any day nor at the end,
        // while deliveries were both paid at once and left unpaid.
        QHash<QString, double> held;
        for (const QSqlRecord& r :
             db->select(QStringLiteral("Kasa"), store::Where::all(),
                        {QStringLiteral("Date"), QStringLiteral("Time"), QStringLiteral("ID")})) {
            const QString key = r.value(QStringLiteral("ShopID")).toString() + '/' +
                                r.value(QStringLiteral("ValID")).toString();
            held[key] +=
                r.value(QStringLiteral("InSum")).toDouble() - r.value(QStringLiteral("OutSum")).toDouble();
            QVERIFY2(held[key] > -0.005, qPrintable(QStringLiteral("shop/currency %1 at %2: %3")
                                                        .arg(key, r.value(QStringLiteral("Date")).toString())
                                                        .arg(held[key], 0, 'f', 2)));
        }
        QVERIFY(!held.isEmpty());
        for (const QSqlRecord& shop : db->select(QStringLiteral("Shops")))
            for (int c = 1; c <= 8; ++c)
                QVERIFY(db->scalar(
                              QStringLiteral(
                                  "select coalesce(sum({InSum}), 0) - coalesce(sum({OutSum}), 0) from {Kasa} "
                                  "where {ShopID} = ? and {ValID} = ?"),
                              {shop.value(QStringLiteral("ID")), c})
                            .toDouble() > -0.005);
        QVERIFY(
            db->scalar(QStringLiteral("select count(*) from {Dostavka} where {Payed} = ?"), {true}).toInt() >
            0);
        QVERIFY(
            db->scalar(QStringLiteral("select count(*) from {Dostavka} where {Payed} = ?"), {false}).toInt() >
            0);
        QCOMPARE(db->scalar(QStringLiteral("select count(*) from {Currency} where coalesce({Temp}, 0) <> 0"))
                     .toInt(),
                 0);

        // Invoices issued and received, each with its lines; an issued invoice's net and VAT
        // make up its total, which is the sum of its lines.
        QVERIFY(db->scalar(QStringLiteral("select count(*) from {InFact}")).toInt() > 0);
        const QList<QSqlRecord> issued = db->rows(QStringLiteral("select * from {OutFact}"));
        QVERIFY(!issued.isEmpty());
        for (const QSqlRecord& r : issued) {
            const double total = r.value(QStringLiteral("Stojost")).toDouble();
            const double lines =
                db->scalar(QStringLiteral("select sum({Sum}) from {OpisOutFact} where {IDfact} = ?"),
                           {r.value(QStringLiteral("RecNo"))})
                    .toDouble();
            QVERIFY(qAbs(lines - total) < 0.005);
            QVERIFY(qAbs(r.value(QStringLiteral("NoDDS")).toDouble() +
                         r.value(QStringLiteral("DDS")).toDouble() - total) < 0.005);
        }
    }
};

VELORA_TEST_MAIN(TestDemoChain)
#include "tst_demochain.moc"
