// Moving a chain from its bases directory to PostgreSQL: the copy is whole (every row, every
// value in its type), a failed copy leaves the target as it was, and a target holding data or
// a source with running workstations is refused.
#include "finance/ledgercheck.h"
#include "store/locks.h"
#include "store/migrate.h"
#include "store/schema.h"
#include "support/postingsweep.h"
#include "support/testenv.h"

#include <QDir>
#include <QProcess>
#include <QSqlRecord>
#include <QTest>

namespace {} // namespace

class TestMigrate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void demoChainToPostgres() {
        if (qEnvironmentVariableIsEmpty("VELORA_TEST_PG"))
            QSKIP("needs a PostgreSQL server (VELORA_TEST_PG)");
        vt::TestBases source(QStringLiteral("sqlite"));
        QProcess demo;
        demo.start(vt::toolPath(QStringLiteral("velora-demo")),
                   {source.basesDir(), QStringLiteral("--scale"), QStringLiteral("0.004")});
        QVERIFY(demo.waitForFinished(120000));
        QVERIFY2(demo.exitCode() == 0, demo.readAllStandardError().constData());
        vt::TestBases target(QStringLiteral("postgresql"));
        auto from = source.open();
        store::lockShop(*from, 2); // a lock row left by a workstation that stopped
        // Texts with every character the copy stream escapes, an empty text and a missing one.
        const QList<QVariant> notes{QStringLiteral("\tкаса\\N\r\n\\"), QStringLiteral("\\N"), QString(""),
                                    QVariant(), QStringLiteral("'\"; ѝ")};
        const QList<QSqlRecord> cash = from->rows(QStringLiteral("select {Id} from {Kasa} order by {Id}"));
        QVERIFY(cash.size() >= notes.size());
        for (int i = 0; i < notes.size(); ++i)
            from->exec(QStringLiteral("update {Kasa} set {Note} = ? where {Id} = ?"),
                       {notes.at(i), cash.at(i).value(0)});
        const QStringList sourceRows = vt::typedSnapshot(*from, 15);
        QStringList expected = sourceRows;
        expected.removeIf([](const QString& l) {
            return l.startsWith(QStringLiteral("Prefs|")) && l.contains(QStringLiteral("|ABCDEF"));
        });
        auto to = target.open();
        const store::RowCounts fresh = store::rowCounts(*to);

        // A running workstation on the source: refused before anything is read.
        {
            store::WorkstationPresence running(*from);
            QVERIFY_THROWS_EXCEPTION(store::MigrationRefused, store::migrate(*from, *to));
        }
        // A value the target's field cannot hold, met in the middle of a table's stream: the
        // server's refusal leaves the target as it was.
        const QString lastNote =
            from->scalar(QStringLiteral("select {Note} from {Kasa} where {Id} = ?"), {cash.last().value(0)})
                .toString();
        from->exec(QStringLiteral("update {Kasa} set {Note} = ? where {Id} = ?"),
                   {QString(60, QLatin1Char('x')), cash.last().value(0)});
        try {
            store::migrate(*from, *to);
            QFAIL("a text over its width was copied");
        } catch (const store::DbError& e) {
            QCOMPARE(e.kind(), store::ErrorKind::TooLong);
        }
        QCOMPARE(store::rowCounts(*to), fresh);
        from->exec(QStringLiteral("update {Kasa} set {Note} = ? where {Id} = ?"),
                   {lastNote, cash.last().value(0)});

        // Each statement on the target failing in turn leaves it as it was; the run that goes
        // through copies everything.
        {
            vt::TestBases swept(QStringLiteral("postgresql"));
            auto into = swept.open();
            const int statements = vt::sweepFailures(*into, [&] { store::migrate(*from, *into); });
            QVERIFY(statements > store::Schema::tables().size());
            QCOMPARE(vt::typedSnapshot(*into, 15), expected);
        }

        // The command: copied, counted and checked on both sides.
        QProcess admin;
        admin.start(vt::toolPath(QStringLiteral("velora-admin")),
                    {QStringLiteral("migrate"), source.basesDir(), target.spec().pgConnInfo});
        QVERIFY(admin.waitForFinished(120000));
        const QString out = QString::fromUtf8(admin.readAllStandardOutput());
        QVERIFY2(admin.exitCode() == 0, qPrintable(out + QString::fromUtf8(admin.readAllStandardError())));
        QVERIFY(out.contains(QStringLiteral("Ledger check: source in order, target in order.")));
        QVERIFY(out.contains(QStringLiteral("Sales")));
        from = source.open();
        to = target.open();
        QVERIFY(!store::isShopLocked(*to, 2));
        QVERIFY(!store::isShopLocked(*from, 2)); // cleared as a start does, so the two sides match
        QCOMPARE(vt::typedSnapshot(*to, 15), expected);
        QVERIFY(finance::checkLedgers(*to).ok());
        // Identity columns go on after the copied numbers.
        const qint64 lastCash = to->scalar(QStringLiteral("select max({Id}) from {Kasa}")).toLongLong();
        QVERIFY(lastCash > 0);
        const QVariant id = to->insert(QStringLiteral("Kasa"), {{QStringLiteral("Date"), QDate(2026, 12, 1)},
                                                                {QStringLiteral("InSum"), 1.0},
                                                                {QStringLiteral("ValID"), 1},
                                                                {QStringLiteral("ShopID"), 1}});
        QCOMPARE(id.toLongLong(), lastCash + 1);

        // A second run meets a target that holds data.
        QProcess again;
        again.start(vt::toolPath(QStringLiteral("velora-admin")),
                    {QStringLiteral("migrate"), source.basesDir(), target.spec().pgConnInfo});
        QVERIFY(again.waitForFinished(60000));
        QCOMPARE(again.exitCode(), 1);
        QVERIFY(
            QString::fromUtf8(again.readAllStandardError()).contains(QStringLiteral("already holds data")));
    }
};

QTEST_GUILESS_MAIN(TestMigrate)
#include "tst_migrate.moc"
