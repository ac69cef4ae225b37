// Whole tables through PostgreSQL's copy protocol: a dump loads back equal row by row whatever
// the values hold, a dump is one snapshot, a load lands whole or not at all, and rows streamed
// by code read back exactly as they were given.
#include "store/locks.h"
#include "store/migrate.h"
#include "store/pgcopy.h"
#include "store/schema.h"
#include "support/postingsweep.h"
#include "support/testenv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <cfloat>
#include <climits>
#include <cmath>

using namespace store;

namespace {

bool nullable(const TableDef& t, const FieldDef& f) {
    return !f.required && !t.primaryKey.contains(f.name, Qt::CaseInsensitive);
}

// Row `row` (0..3) of a table: the extremes of each type, texts with every character the
// copy format escapes, NULL wherever the field takes it. Keys differ from row to row.
Values hostileRow(const TableDef& t, int row) {
    static const QStringList texts{QStringLiteral("\tЦена\\N\r\nкрай\\"), QString(), QString(),
                                   QStringLiteral("'\" \\\\ \\t;,|{} ѝЪ")};
    static const QList<double> floats{DBL_MAX, -std::numeric_limits<double>::denorm_min(), 0.1 + 0.2,
                                      -1.0 / 3.0};
    static const QList<QDate> dates{QDate(1, 1, 1), QDate(9999, 12, 31), QDate(2000, 2, 29),
                                    QDate(1999, 12, 31)};
    static const QList<QTime> times{QTime(0, 0), QTime(23, 59, 59, 999), QTime(12, 34, 56, 789),
                                    QTime(1, 2, 3)};
    Values values;
    for (int i = 0; i < t.fields.size(); ++i) {
        const FieldDef& f = t.fields.at(i);
        const bool mayBeNull = nullable(t, f) && row == 1;
        QVariant v;
        switch (f.type) {
        case FieldType::AutoInc:
            v = (row + 1) * 1000 + i;
            break;
        case FieldType::Integer:
            v = mayBeNull ? QVariant() : QVariant(QList<int>{INT_MAX - i, INT_MIN + i, 5 + i, 7 + i}.at(row));
            break;
        case FieldType::Float:
            v = mayBeNull ? QVariant() : QVariant(floats.at(row));
            break;
        case FieldType::Logical:
            v = mayBeNull ? QVariant() : QVariant(row % 2 == 0);
            break;
        case FieldType::Date:
            v = mayBeNull ? QVariant() : QVariant(dates.at(row));
            break;
        case FieldType::Time:
            v = mayBeNull ? QVariant() : QVariant(times.at(row));
            break;
        case FieldType::Text:
        case FieldType::Memo: {
            if (mayBeNull) break;
            // The row's digit first keeps texts of unique indexes apart; row 2 keeps an empty
            // text where the field takes one.
            QString s = row == 2 && nullable(t, f) ? QString("") : QString::number(row) + texts.at(row);
            if (f.type == FieldType::Text) s = s.left(f.width);
            v = s;
            break;
        }
        }
        values << std::pair{f.name, v};
    }
    return values;
}

QStringList lockRowsRemoved(QStringList lines) {
    lines.removeIf([](const QString& l) {
        return l.startsWith(QStringLiteral("Prefs|")) && l.contains(QLatin1String(kShopLockMark));
    });
    return lines;
}

qlonglong nextCashId(Database& db) {
    return db
        .insert(QStringLiteral("Kasa"), {{QStringLiteral("Date"), QDate(2026, 12, 1)},
                                         {QStringLiteral("InSum"), 1.0},
                                         {QStringLiteral("ValID"), 1},
                                         {QStringLiteral("ShopID"), 1}})
        .toLongLong();
}

} // namespace

class TestPgCopy : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        if (qEnvironmentVariableIsEmpty("VELORA_TEST_PG"))
            QSKIP("needs a PostgreSQL server (VELORA_TEST_PG)");
    }

    void everyTableRoundTripsHostileValues() {
        vt::TestBases source(QStringLiteral("postgresql"));
        auto from = source.open();
        from->empty(QStringLiteral("Currency"));
        from->empty(QStringLiteral("Shops"));
        for (const TableDef& t : Schema::tables())
            for (int row = 0; row < 4; ++row)
                from->insert(t.name, hostileRow(t, row));
        lockShop(*from, 7); // a running workstation's mark: not part of the copy
        const QStringList expected = lockRowsRemoved(vt::typedSnapshot(*from));
        QVERIFY(expected.size() >= Schema::tables().size() * 4);

        QTemporaryDir dir;
        QList<int> steps;
        const QStringList files = pgcopy::dumpTables(*from, dir.path(), [&](int done, int total) {
            QCOMPARE(total, Schema::tables().size());
            steps << done;
        });
        QCOMPARE(files.size(), Schema::tables().size());
        for (int i = 0; i < files.size(); ++i)
            QCOMPARE(QFileInfo(files.at(i)).fileName(),
                     Schema::tables().at(i).name + QStringLiteral(".copy"));
        QCOMPARE(steps.size(), files.size());
        QCOMPARE(steps.last(), files.size());

        // Into a database that holds rows of its own (the start rows, one more cash row).
        vt::TestBases target(QStringLiteral("postgresql"));
        auto to = target.open();
        nextCashId(*to);
        QStringList reversed = files; // the order of the files does not matter
        std::reverse(reversed.begin(), reversed.end());
        pgcopy::loadTables(*to, reversed);
        QCOMPARE(vt::typedSnapshot(*to), expected);
        // Identity columns continue after the loaded numbers.
        const qlonglong lastCash = to->scalar(QStringLiteral("select max({Id}) from {Kasa}")).toLongLong();
        QCOMPARE(nextCashId(*to), lastCash + 1);
    }

    // Migrating streams the same values out of SQLite: every table arrives equal row by row.
    void migrateCarriesHostileValuesOfEveryTable() {
        vt::TestBases source(QStringLiteral("sqlite"));
        auto from = source.open();
        from->empty(QStringLiteral("Currency"));
        from->empty(QStringLiteral("Shops"));
        for (const TableDef& t : Schema::tables())
            for (int row = 0; row < 4; ++row)
                from->insert(t.name, hostileRow(t, row));
        const QStringList expected = vt::typedSnapshot(*from);
        vt::TestBases target(QStringLiteral("postgresql"));
        auto to = target.open();
        migrate(*from, *to);
        QCOMPARE(vt::typedSnapshot(*to), expected);
        const qlonglong lastCash = to->scalar(QStringLiteral("select max({Id}) from {Kasa}")).toLongLong();
        QCOMPARE(nextCashId(*to), lastCash + 1);
    }

    // A posting of another workstation between two tables of the dump is seen in none of them.
    void dumpIsOneSnapshot() {
        vt::TestBases source(QStringLiteral("postgresql"));
        auto from = source.open();
        auto other = source.open();
        nextCashId(*from);
        const QStringList before = vt::typedSnapshot(*from);
        bool posted = false;
        QTemporaryDir dir;
        const QStringList files = pgcopy::dumpTables(*from, dir.path(), [&](int done, int) {
            if (done != 1) return;
            // The first table (Art) is written already, Kasa and Currency are not.
            other->post([&] {
                other->insert(QStringLiteral("Art"), {{QStringLiteral("Artikul"), QStringLiteral("Нов")}});
                nextCashId(*other);
                other->update(QStringLiteral("Currency"), {{QStringLiteral("Temp"), 2.5}}, Where::all());
            });
            posted = true;
        });
        QVERIFY(posted);
        QVERIFY(vt::typedSnapshot(*other) != before);
        vt::TestBases target(QStringLiteral("postgresql"));
        auto to = target.open();
        pgcopy::loadTables(*to, files);
        QCOMPARE(vt::typedSnapshot(*to), before);
    }

    // A load meeting a dump in progress on another connection waits for it as long as a posting
    // waits for a lock, then gives up with nothing changed; the dump goes on unharmed.
    void loadWaitsForADumpThenGivesUp() {
        vt::TestBases bases(QStringLiteral("postgresql"));
        auto archiving = bases.open();
        auto restoring = bases.open();
        nextCashId(*archiving);
        QTemporaryDir old, now;
        const QStringList files = pgcopy::dumpTables(*archiving, old.path());
        nextCashId(*archiving);
        const QStringList before = vt::typedSnapshot(*archiving);
        QElapsedTimer waited;
        bool refused = false;
        const QStringList dumped = pgcopy::dumpTables(*archiving, now.path(), [&](int done, int) {
            if (done != 1) return;
            waited.start();
            try {
                pgcopy::loadTables(*restoring, files);
            } catch (const DbError& e) {
                refused = e.kind() == ErrorKind::Busy;
            }
        });
        QVERIFY(refused);
        QVERIFY(waited.elapsed() >= (kLockWaitSeconds - 1) * 1000);
        QCOMPARE(vt::typedSnapshot(*restoring), before);
        vt::TestBases copy(QStringLiteral("postgresql"));
        auto to = copy.open();
        pgcopy::loadTables(*to, dumped);
        QCOMPARE(vt::typedSnapshot(*to), before);
    }

    // A dump meeting a table another connection holds exclusively waits as long as a posting
    // waits for a lock, then gives up and leaves no file behind.
    void dumpGivesUpOnATableHeldAndLeavesNoFiles() {
        vt::TestBases bases(QStringLiteral("postgresql"));
        auto archiving = bases.open();
        auto holding = bases.open();
        holding->begin();
        holding->exec(QStringLiteral("lock table {Kasa} in access exclusive mode"));
        QTemporaryDir dir;
        QFile mine(QDir(dir.path()).filePath(QStringLiteral("notes.txt")));
        QVERIFY(mine.open(QIODevice::WriteOnly));
        mine.close();
        int written = 0;
        QElapsedTimer waited;
        waited.start();
        try {
            pgcopy::dumpTables(*archiving, dir.path(), [&](int done, int) { written = done; });
            QFAIL("the dump read a table held exclusively");
        } catch (const DbError& e) {
            QCOMPARE(e.kind(), ErrorKind::Busy);
        }
        holding->rollback();
        QVERIFY(waited.elapsed() >= (kLockWaitSeconds - 1) * 1000);
        QVERIFY(written > 0); // tables before Kasa had been written
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("notes.txt")});
    }

    // A load that fails anywhere leaves every table and every sequence as it was.
    void failedLoadChangesNothing_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("kind");
        // The last table of the schema is loaded last: everything before it has been replaced.
        const TableDef& last = Schema::tables().last();
        const int fields = last.fields.size();
        QTest::newRow("too few columns") << last.name << QByteArray("1\t2\n") << int(ErrorKind::Sql);
        QTest::newRow("too many columns")
            << last.name << QByteArray("1").append(QByteArray("\t1").repeated(fields)).append('\n')
            << int(ErrorKind::Sql);
        QTest::newRow("text over its width")
            << QStringLiteral("Currency") << QByteArray("77\tEURO\tt\t1\n") << int(ErrorKind::TooLong);
        QTest::newRow("key twice") << QStringLiteral("Currency") << QByteArray("1\tXXX\tt\t1\n")
                                   << int(ErrorKind::KeyClash);
        QTest::newRow("not a date") << QStringLiteral("Kasa")
                                    << QByteArray("99\t2026-02-30\t\\N\t1\t0\t0\t1\t\\N\t1\t1\n")
                                    << int(ErrorKind::Sql);
        // The server would take the line for the end of the rows and drop the rest unseen.
        QTest::newRow("end mark before rows")
            << QStringLiteral("Currency") << QByteArray("\\.\n77\tEUR\tt\t1\n") << int(ErrorKind::BadValue);
        QTest::newRow("end mark at the end")
            << QStringLiteral("Currency") << QByteArray("\\.\r\n") << int(ErrorKind::BadValue);
        QTest::newRow("unknown table")
            << QStringLiteral("Nowhere") << QByteArray("1\n") << int(ErrorKind::UnknownName);
    }
    void failedLoadChangesNothing() {
        QFETCH(QString, table);
        QFETCH(QByteArray, line);
        QFETCH(int, kind);
        vt::TestBases source(QStringLiteral("postgresql"));
        auto from = source.open();
        for (int i = 0; i < 5; ++i)
            nextCashId(*from);
        QTemporaryDir dir;
        QStringList files = pgcopy::dumpTables(*from, dir.path());
        const QString damaged = QDir(dir.path()).filePath(table + QStringLiteral(".copy"));
        QFile file(damaged);
        QVERIFY(file.open(QIODevice::Append));
        file.write(line);
        file.close();
        if (!files.contains(damaged)) files << damaged;

        vt::TestBases target(QStringLiteral("postgresql"));
        auto to = target.open();
        nextCashId(*to);
        const QStringList before = vt::typedSnapshot(*to);
        try {
            pgcopy::loadTables(*to, files);
            QFAIL("the damaged file was loaded");
        } catch (const DbError& e) {
            QCOMPARE(int(e.kind()), kind);
        }
        QVERIFY(!to->inTransaction());
        QCOMPARE(vt::typedSnapshot(*to), before);
        // The cash sequence was not moved to the loaded rows' numbers (6) and back.
        QCOMPARE(nextCashId(*to), 2);
    }

    // Each statement of a load failing in turn changes nothing; the load that runs through
    // gives the source's rows and books that agree.
    void loadStatementsFailInTurn() {
        vt::TestBases source(QStringLiteral("postgresql"));
        const QString demo = vt::makeDemoChain(source, QStringLiteral("0.002"));
        QVERIFY2(demo.isEmpty(), qPrintable(demo));
        auto from = source.open();
        QTemporaryDir dir;
        const QStringList files = pgcopy::dumpTables(*from, dir.path());

        vt::TestBases target(QStringLiteral("postgresql"));
        auto to = target.open();
        const int statements = vt::sweepFailures(*to, [&] { pgcopy::loadTables(*to, files); });
        QVERIFY(statements >= files.size() * 2);
        QCOMPARE(vt::typedSnapshot(*to), vt::typedSnapshot(*from));
        vt::verifyLedgers(*to);
    }

    // Values streamed by code are read back by the server exactly as given.
    void streamedValuesReadBackExactly_data() {
        QTest::addColumn<int>("field"); // of Kasa: 1 date, 2 time, 3 float, 7 text
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("stored"); // as the server writes it back (date style ISO)
        QTest::newRow("text escapes")
            << 7 << QVariant(QStringLiteral("a\tb\nc\rd\\e\\N")) << QStringLiteral("a\tb\nc\rd\\e\\N");
        QTest::newRow("text looking like null")
            << 7 << QVariant(QStringLiteral("\\N")) << QStringLiteral("\\N");
        QTest::newRow("empty text") << 7 << QVariant(QString("")) << QString("");
        QTest::newRow("cyrillic") << 7 << QVariant(QStringLiteral("Ѝ ъ „кавички“"))
                                  << QStringLiteral("Ѝ ъ „кавички“");
        QTest::newRow("null") << 7 << QVariant() << QStringLiteral("<null>");
        QTest::newRow("largest double")
            << 3 << QVariant(DBL_MAX) << QStringLiteral("1.7976931348623157e+308");
        QTest::newRow("smallest double")
            << 3 << QVariant(std::numeric_limits<double>::denorm_min()) << QStringLiteral("5e-324");
        QTest::newRow("tenths") << 3 << QVariant(0.1 + 0.2) << QStringLiteral("0.30000000000000004");
        QTest::newRow("negative zero") << 3 << QVariant(-0.0) << QStringLiteral("-0");
        QTest::newRow("infinity") << 3 << QVariant(-INFINITY) << QStringLiteral("-Infinity");
        QTest::newRow("not a number") << 3 << QVariant(NAN) << QStringLiteral("NaN");
        QTest::newRow("float from text") << 3 << QVariant(QStringLiteral("12.5")) << QStringLiteral("12.5");
        QTest::newRow("first date") << 1 << QVariant(QDate(1, 1, 1)) << QStringLiteral("0001-01-01");
        QTest::newRow("before the era")
            << 1 << QVariant(QDate(-44, 3, 15)) << QStringLiteral("0044-03-15 BC");
        QTest::newRow("last date") << 1 << QVariant(QDate(9999, 12, 31)) << QStringLiteral("9999-12-31");
        QTest::newRow("date as text")
            << 1 << QVariant(QStringLiteral("2024-02-29")) << QStringLiteral("2024-02-29");
        QTest::newRow("time") << 2 << QVariant(QTime(23, 59, 59, 999)) << QStringLiteral("23:59:59.999");
        QTest::newRow("time as text")
            << 2 << QVariant(QStringLiteral("07:08:09")) << QStringLiteral("07:08:09");
    }
    void streamedValuesReadBackExactly() {
        QFETCH(int, field);
        QFETCH(QVariant, value);
        QFETCH(QString, stored);
        vt::TestBases bases(QStringLiteral("postgresql"));
        auto db = bases.open();
        const TableDef& kasa = db->tableDef(QStringLiteral("Kasa"));
        QVariantList row{42, QDate(2026, 1, 2), QVariant(), 0.0, 0.0, 0.0, 1, QStringLiteral("x"), 1, 1};
        row[field] = value;
        {
            PostingScope scope(*db);
            pgcopy::CopyIn in(*db, kasa);
            in.add(row);
            QCOMPARE(in.finish(), qint64(1));
            scope.commit();
        }
        db->exec(QStringLiteral("set datestyle = 'ISO, YMD'"));
        db->exec(QStringLiteral("set extra_float_digits = 1"));
        const QVariant back = db->scalar(QStringLiteral("select %1::text from {Kasa} where {Id} = 42")
                                             .arg(db->quote(kasa.fields.at(field).name)));
        QCOMPARE(back.isNull() ? QStringLiteral("<null>") : back.toString(), stored);
    }

    void streamedValuesTheFieldCannotHoldAreRefused_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("integer from words") << 6 << QVariant(QStringLiteral("twelve"));
        QTest::newRow("integer with a fraction") << 6 << QVariant(1.5);
        QTest::newRow("date from words") << 1 << QVariant(QStringLiteral("вчера"));
        QTest::newRow("float from words") << 3 << QVariant(QStringLiteral("1,5"));
        QTest::newRow("text with NUL") << 7 << QVariant(QStringLiteral("a") + QChar(0));
    }
    void streamedValuesTheFieldCannotHoldAreRefused() {
        QFETCH(int, field);
        QFETCH(QVariant, value);
        vt::TestBases bases(QStringLiteral("postgresql"));
        auto db = bases.open();
        const TableDef& kasa = db->tableDef(QStringLiteral("Kasa"));
        QVariantList row{42, QDate(2026, 1, 2), QVariant(), 0.0, 0.0, 0.0, 1, QStringLiteral("x"), 1, 1};
        row[field] = value;
        {
            PostingScope scope(*db);
            pgcopy::CopyIn in(*db, kasa);
            in.add({43, QDate(2026, 1, 2), QVariant(), 0.0, 0.0, 0.0, 1, QStringLiteral("y"), 1, 1});
            try {
                in.add(row);
                QFAIL("the value was taken");
            } catch (const DbError& e) {
                QCOMPARE(e.kind(), ErrorKind::BadValue);
            }
        }
        // The connection takes statements again and nothing of the stream landed.
        QCOMPARE(db->scalar(QStringLiteral("select count(*) from {Kasa}")).toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(TestPgCopy)
#include "tst_pgcopy.moc"
