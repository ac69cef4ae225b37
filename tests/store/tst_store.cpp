/*
 * Qt Test suite for the store layer, run once for each backend row. It covers schema creation and
 * upgrade, record round trips, value checks and their error kinds, postings with savepoints and
 * change notices, currency rates, lock waits, reconnection and settings defaults. Each test builds
 * fresh bases through vt::TestBases for the current backend and opens Database handles on them. A
 * second handle opened on the same bases acts as another workstation. Tests check both the DbError
 * kind that is thrown and what is left in the tables afterwards, and some skip unless the backend
 * is PostgreSQL or SQLite.
 */
#include "core/settings.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/locks.h"
#include "store/rates.h"
#include "support/postingsweep.h"
#include "support/testenv.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

using namespace store;

// Each private slot is a QtTest test function. QtTest repeats all of them for every global data
// row that initTestCase_data adds.
class TestStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows added by the initTestCase data function are global, so every test below runs once per
    // row. vt::currentBackend then names the backend of the running row.
    void initTestCase_data() { vt::addBackendRows(); }

    void newBasesHoldTheWholeSchema() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        // Fresh bases are created directly at the latest schema version, with no upgrade steps
        // left to run.
        QCOMPARE(db->schemaVersion(), Schema::latestVersion());
        for (const TableDef& t : Schema::tables()) {
            QVERIFY2(db->hasTable(t.name), qPrintable(t.name));
            QStringList expected;
            // fieldNames reports names in lower case, so the expected list is lowered too, and it
            // must match the schema's field order exactly.
            for (const FieldDef& f : t.fields)
                expected << f.name.toLower();
            QCOMPARE(db->fieldNames(t.name), expected);
        }
        // A few tables spelled out field by field, in their documented order.
        QCOMPARE(db->fieldNames(QStringLiteral("Stocks.DB")),
                 QStringList({"idmodel", "count", "price1", "price2", "price3", "idshop", "currencyid",
                              "lastsale", "id"}));
        QCOMPARE(db->fieldNames(QStringLiteral("Serials")),
                 QStringList({"idshop", "idart", "serno", "sis", "num", "note"}));
        QCOMPARE(db->fieldNames(QStringLiteral("kasa")),
                 QStringList(
                     {"id", "date", "time", "insum", "outsum", "nal", "valid", "note", "userid", "shopid"}));
        // Fields whose names are bare digits ("1" to "8") are kept as written and need quoting on
        // both backends.
        QCOMPARE(db->fieldNames(QStringLiteral("Shops")),
                 QStringList({"id", "name", "active", "address", "shopphone", "1", "2", "3", "4", "5", "6",
                              "7", "8", "expno", "away"}));
        QCOMPARE(db->fieldNames(QStringLiteral("Moving.DB")),
                 QStringList({"date", "fromshopid", "toshopid", "idmodel", "count", "serno", "price1",
                              "price2", "price3", "valid"}));
        QCOMPARE(db->fieldNames(QStringLiteral("Imports.db")), QStringList({"idshop", "impno"}));
        // The currencies and the central warehouse are there from the start.
        QCOMPARE(db->select(QStringLiteral("Currency"), {}, {QStringLiteral("IDcur")}).size(), 8);
        // locate returns an optional-like row that is dereferenced at once, so the seeded rows
        // must exist or this test crashes rather than failing.
        QCOMPARE(db->locate(QStringLiteral("Currency"), {{"IDcur", 8}})->value("Currency").toString(),
                 QStringLiteral("TRL"));
        QCOMPARE(db->locate(QStringLiteral("Shops"), {{"ID", 1}})->value("Name").toString(),
                 QStringLiteral("Централен склад"));
    }

    // Opening existing bases again must not seed them a second time: one article, eight currencies
    // and the single seeded shop remain.
    void reopeningChangesNothing() {
        vt::TestBases bases(vt::currentBackend());
        {
            // The inner block destroys the first handle before the second open, so the reopen
            // starts from closed bases.
            auto db = bases.open();
            db->insert(QStringLiteral("Art"), {{"Artikul", QStringLiteral("Телевизори")}});
        }
        auto db = bases.open();
        QCOMPARE(db->aggregate("count", "Art", "IDart").toInt(), 1);
        QCOMPARE(db->aggregate("count", "Currency", "IDcur").toInt(), 8);
        QCOMPARE(db->aggregate("count", "Shops", "ID").toInt(), 1);
    }

    void olderVersionIsUpgraded() {
        vt::TestBases bases(vt::currentBackend());
        {
            // open(1) creates bases at schema version 1, which lacks the Moving table. The later
            // plain open() upgrades them in place.
            auto db = bases.open(1);
            QCOMPARE(db->schemaVersion(), 1);
            QVERIFY(!db->hasTable(QStringLiteral("Moving")));
            db->insert(QStringLiteral("Marka"), {{"Marka", QStringLiteral("Орион")}});
        }
        auto db = bases.open();
        QCOMPARE(db->schemaVersion(), Schema::latestVersion());
        QVERIFY(db->hasTable(QStringLiteral("Moving")));
        QVERIFY(db->hasTable(QStringLiteral("Imports")));
        // The row inserted before the upgrade survives it with key 1. The lower-case "marka" shows
        // that field names in conditions ignore case.
        QCOMPARE(db->locate(QStringLiteral("Marka"), {{"marka", QStringLiteral("Орион")}})
                     ->value("IDmarka")
                     .toInt(),
                 1);
    }

    void recordsRoundTrip() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        // insert returns the new row's generated key, which is 1 in an empty table.
        const QVariant id =
            db->insert(QStringLiteral("Kasa.DB"), {{"Date", QDate(2026, 12, 1)},
                                                   {"Time", QTime(9, 30, 15)},
                                                   {"InSum", 125.5},
                                                   {"ValID", 1},
                                                   {"Note", QStringLiteral("Приход от продажби")},
                                                   {"UserID", 1},
                                                   {"ShopID", 1}});
        QCOMPARE(id.toInt(), 1);
        const auto row = db->locate(QStringLiteral("kasa"), {{"ID", id}});
        QVERIFY(row);
        QCOMPARE(row->value("date").toDate(), QDate(2026, 12, 1));
        QCOMPARE(row->value("Time").toTime().toString("hh:mm:ss"), QStringLiteral("09:30:15"));
        QCOMPARE(row->value("insum").toDouble(), 125.5);
        // A field left out of the insert reads back as null, not as zero.
        QVERIFY(row->value("OutSum").isNull());
        // Dates are compared as dates.
        QCOMPARE(db->select("Kasa", {"{Date} >= ? and {Date} < ?", {QDate(2026, 11, 30), QDate(2026, 12, 2)}})
                     .size(),
                 1);
        QCOMPARE(db->select("Kasa", {"{Date} > ?", {QDate(2026, 12, 1)}}).size(), 0);
        // Logical fields filter as true/false; an empty one counts as false.
        db->insert("Model", {{"IDmarka", 1}, {"IDart", 1}, {"Model", "A"}, {"Active", true}});
        db->insert("Model", {{"IDmarka", 1}, {"IDart", 1}, {"Model", "B"}, {"Active", false}});
        db->insert("Model", {{"IDmarka", 1}, {"IDart", 1}, {"Model", "C"}});
        QCOMPARE(db->select("Model", {"{Active} = ?", {true}}).size(), 1);
        QCOMPARE(db->select("Model", {"coalesce({Active}, ?) = ?", {false, false}}, {"Model"}).size(), 2);
        // Update, aggregate, order, delete of one of two twins, empty.
        QCOMPARE(db->update("Model", {{"Note", "x"}}, Where::eq({{"Model", "C"}})), 1);
        QCOMPARE(db->aggregate("max", "Model", "IDmodel").toInt(), 3);
        // nextId on an empty table gives 1.
        QCOMPARE(db->nextId("clerks", "ID"), 1);
        // The third argument of select orders the rows, so model A comes first.
        const auto ordered = db->select("Model", {}, {"Model"});
        QCOMPARE(ordered.first().value("model").toString(), QStringLiteral("A"));
        // Two identical Serials rows. removeOne deletes just one of them, so one row is left.
        db->insert("Serials", {{"IDshop", 1}, {"IDArt", 1}, {"SerNo", "SN1"}});
        db->insert("Serials", {{"IDshop", 1}, {"IDArt", 1}, {"SerNo", "SN1"}});
        QVERIFY(db->removeOne("Serials", Where::eq({{"SerNo", "SN1"}})));
        QCOMPARE(db->aggregate("count", "Serials", "SerNo").toInt(), 1);
        // empty clears the whole table; the suffixed name resolves as elsewhere.
        db->empty("Model.DB");
        QCOMPARE(db->aggregate("count", "Model", "IDmodel").toInt(), 0);
    }

    void requiredAndWidthAreEnforced() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        // Runs the callable and returns the kind of the DbError it throws. When nothing is thrown
        // it returns Open, which none of these calls produce.
        auto kindOf = [&](auto&& f) {
            try {
                f();
            } catch (const DbError& e) {
                return e.kind();
            }
            return ErrorKind::Open; // "no error" marker: Open never comes from these calls
        };
        QCOMPARE(kindOf([&] { db->insert("Art", {}); }), ErrorKind::Required);
        // A null string counts as missing, the same as leaving the field out.
        QCOMPARE(kindOf([&] { db->insert("Art", {{"Artikul", QString()}}); }), ErrorKind::Required);
        // Artikul is limited to 25 characters. The next case passes 25 copies of a character
        // outside ASCII, which take more than 25 bytes in UTF-8, and is accepted, so the width
        // counts characters.
        QCOMPARE(kindOf([&] { db->insert("Art", {{"Artikul", QString(26, 'x')}}); }), ErrorKind::TooLong);
        QCOMPARE(kindOf([&] {
                     db->insert("Art", {{"Artikul", QString(25, QChar(0x0416))}});
                 }),
                 ErrorKind::Open);
        // Unknown field and table names are refused before anything reaches the server.
        QCOMPARE(kindOf([&] { db->insert("Art", {{"Nosuch", 1}}); }), ErrorKind::UnknownName);
        QCOMPARE(kindOf([&] { db->select("NoSuchTable"); }), ErrorKind::UnknownName);
        // The required check also applies to update, and "" counts as empty there.
        QCOMPARE(kindOf([&] { db->update("Art", {{"Artikul", ""}}, Where::all()); }), ErrorKind::Required);
        // A second Stocks row with the same IDmodel and IDshop clashes on the key. The sum still
        // being 1 shows the failed insert wrote nothing.
        db->insert("Stocks", {{"IDmodel", 1}, {"IDshop", 2}, {"Count", 1}});
        QCOMPARE(kindOf([&] {
                     db->insert("Stocks", {{"IDmodel", 1}, {"IDshop", 2}, {"Count", 5}});
                 }),
                 ErrorKind::KeyClash);
        QCOMPARE(db->aggregate("sum", "Stocks", "Count").toInt(), 1);
    }

    void hostileTextsRoundTrip() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        // Quotes, SQL fragments, LIKE wildcards, braces, a ? and a named placeholder inside values
        // must all be stored and found verbatim.
        const QStringList texts = {QStringLiteral("O'Brien \"x\""),
                                   QStringLiteral("100% 50%_"),
                                   QStringLiteral("'; drop table art; --"),
                                   QStringLiteral("x' or '1'='1"),
                                   QStringLiteral("{Artikul}"),
                                   QStringLiteral("a\\b ? :name")};
        for (const QString& t : texts)
            db->insert("Art", {{"Artikul", t}});
        for (const QString& t : texts) {
            // Where::eq matches each text exactly once, so values are bound and never pasted into
            // the statement or rewritten as placeholders.
            const auto rows = db->select("Art", Where::eq({{"Artikul", t}}));
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows.first().value("Artikul").toString(), t);
        }
        QCOMPARE(db->aggregate("count", "Art", "IDart").toInt(), texts.size());
        // A text that only starts like a stored one finds nothing.
        QVERIFY(!db->locate("Art", {{"Artikul", QStringLiteral("x' or '1'='1' --")}}));
    }

    // Reads keep their statements prepared between calls; a table that another workstation
    // re-created or widened meanwhile is read again without an error.
    void keptStatementsFollowTheSchema() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        db->insert("Marka", {{"Marka", "Орион"}});
        const QString sql = QStringLiteral("select {Marka} from {Marka} where {IDmarka} = ?");
        // scalar returns the first column of the first row; rows returns every row, here none for
        // key 2.
        QCOMPARE(db->scalar(sql, {1}).toString(), QStringLiteral("Орион"));
        QCOMPARE(db->rows(sql, {2}).size(), 0);
        auto other = bases.open();
        // The other connection drops and re-creates Marka, so its key counter restarts and the new
        // row takes key 1 again. The first handle's kept statement must read the new table.
        other->exec(QStringLiteral("drop table {Marka}"));
        other->createTable(*store::Schema::table("Marka"));
        other->insert("Marka", {{"Marka", "Вега"}});
        QCOMPARE(db->scalar(sql, {1}).toString(), QStringLiteral("Вега"));
        QCOMPARE(db->rows(sql, {1}).value(0).value(0).toString(), QStringLiteral("Вега"));
        // After the field is widened to 30, the kept statement still reads the second new row.
        other->widenText("Marka", "Marka", 30);
        other->insert("Marka", {{"Marka", "Рила"}});
        QCOMPARE(db->rows(sql, {2}).value(0).value(0).toString(), QStringLiteral("Рила"));
    }

    // Rows handed over one by one: the names first, each row as read; a reader that gives up
    // half way leaves the kept statement ready for the next run; a bad statement throws.
    void rowsReadOneByOne() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        for (const char* name : {"Орион", "Вега", "Рила"})
            db->insert("Marka", {{"Marka", QString::fromUtf8(name)}});
        const QString sql =
            QStringLiteral("select {IDmarka}, {Marka} from {Marka} where {IDmarka} >= ? order by {IDmarka}");
        QStringList names;
        QStringList read;
        // eachRow gives the field names to the third callback first, then every row to the fourth,
        // and returns the number of rows read.
        const auto all = [&] {
            read.clear();
            return db->eachRow(
                sql, {1}, [&](const QStringList& f) { names = f; },
                [&](const QSqlQuery& q) { read << q.value(1).toString(); });
        };
        QCOMPARE(all(), 3);
        // The names passed to the header callback are the same as the fields of valueRows for the
        // same statement.
        QCOMPARE(names, db->valueRows(sql, {1}).fields);
        QCOMPARE(read, QStringList({"Орион", "Вега", "Рила"}));
        // A local exception type, so aborting in the row callback cannot be confused with a store
        // error; eachRow lets it through unchanged.
        struct Enough {};
        bool stopped = false;
        try {
            db->eachRow(sql, {1}, {}, [&](const QSqlQuery&) { throw Enough{}; });
        } catch (const Enough&) {
            stopped = true;
        }
        QVERIFY(stopped);
        // After the aborted read, the same statement runs again in full and returns all three
        // rows.
        QCOMPARE(all(), 3);
        QCOMPARE(db->valueRows(sql, {2}).rows.size(), 2);
        QVERIFY_THROWS_EXCEPTION(DbError,
                                 db->eachRow("select 1 from no_such_table", {}, {}, [](const QSqlQuery&) {}));
    }

    void postingScopeIsAllOrNothing() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        try {
            // PostingScope opens a transaction. If it is destroyed without commit, because the
            // failing insert throws, every write inside it is undone.
            PostingScope scope(*db);
            db->insert("Art", {{"Artikul", "first"}});
            db->update("Currency", {{"Temp", 99.0}}, Where::all());
            db->insert("Art", {{"Artikul", QString()}}); // fails half-way
            scope.commit();
            QFAIL("the posting should have failed");
        } catch (const DbError& e) {
            QCOMPARE(e.kind(), ErrorKind::Required);
        }
        // Both the first article and the Currency update are rolled back: no articles, and the
        // Temp total is 0.
        QCOMPARE(db->aggregate("count", "Art", "IDart").toInt(), 0);
        QCOMPARE(db->aggregate("sum", "Currency", "Temp").toDouble(), 0.0);
        // A committed posting is visible to another connection at once.
        db->post([&] { db->insert("Art", {{"Artikul", "kept"}}); });
        auto other = bases.open();
        QCOMPARE(other->aggregate("count", "Art", "IDart").toInt(), 1);
    }

    // An inner posting is a savepoint: its failure undoes its own writes only, and the caller
    // decides; the notice after the commit names what the posting wrote and nothing else.
    void innerPostingsAreSavepoints() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        // The spy records each tablesChanged emission; argument 0 is the list of table names
        // written.
        QSignalSpy changed(db.get(), &Database::tablesChanged);
        // post returns whatever the lambda returns.
        const int kept = db->post([&] {
            db->insert("Art", {{"Artikul", "outer"}});
            bool refused = false;
            try {
                // A nested post becomes a savepoint. Inserting the Artikul "outer" again clashes
                // with the unique article, so the savepoint rolls back the Marka row as well.
                db->post([&] {
                    db->insert("Marka", {{"Marka", "inner"}});
                    db->insert("Art", {{"Artikul", "outer"}}); // a key clash: a real server error
                });
            } catch (const DbError& e) {
                refused = e.kind() == ErrorKind::KeyClash;
            }
            // If the inner posting had succeeded, this throw fails the whole outer posting, and
            // the checks below catch that.
            if (!refused) throw DbError(ErrorKind::Sql, "the inner posting should have failed");
            // The transaction goes on after the server's error.
            db->post([&] { db->insert("Art", {{"Artikul", "second"}}); });
            {
                // A nested scope left without commit undoes only its own Shops row. The single
                // seeded shop remains.
                PostingScope early(*db); // left without commit: only its writes go
                db->insert("Shops", {{"Name", "never"}});
            }
            // Two articles, "outer" and "second", are visible inside the transaction.
            return db->aggregate("count", "Art", "IDart").toInt();
        });
        QCOMPARE(kept, 2);
        QCOMPARE(db->aggregate("count", "Art", "IDart").toInt(), 2);
        QCOMPARE(db->aggregate("count", "Marka", "IDmarka").toInt(), 0);
        QCOMPARE(db->aggregate("count", "Shops", "ID").toInt(), 1);
        QVERIFY(!db->inTransaction());
        // One notice for the whole outer posting, naming only Art. Tables whose writes were rolled
        // back are not named.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toStringList(), QStringList{"Art"});
        // A write outside a posting is a posting of its own, and is announced too.
        db->update("Currency", {{"Temp", 0.0}}, Where::eq({{"IDcur", 1}}));
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed.at(1).at(0).toStringList(), QStringList{"Currency"});
        // A posting that fails announces nothing.
        QVERIFY_THROWS_EXCEPTION(DbError, db->post([&] {
            db->insert("Art", {{"Artikul", "third"}});
            db->insert("Art", {{"Artikul", QString()}});
        }));
        QCOMPARE(changed.size(), 2);
    }

    // The failure hook fails each statement of a posting in turn; every failed run leaves
    // the tables as they were.
    void failureHookSweep() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        db->insert("Art", {{"Artikul", "base"}});
        // sweepFailures runs the callable again and again, failing each statement in turn, and
        // returns how many statements it found. The checks after it expect the writes of a
        // completed run.
        const int statements = vt::sweepFailures(*db, [&] {
            db->post([&] {
                const int id = db->nextId("Marka", "IDmarka");
                db->insert("Marka", {{"IDmarka", id}, {"Marka", "Вега"}});
                db->update("Art", {{"Artikul", "changed"}}, Where::eq({{"IDart", 1}}));
                db->remove("Currency", Where::eq({{"IDcur", 8}}));
            });
        });
        // nextId, insert, update and remove give at least four statements.
        QVERIFY(statements >= 4);
        QCOMPARE(db->locate("Art", {{"IDart", 1}})->value("Artikul").toString(), QStringLiteral("changed"));
        QVERIFY(!db->locate("Currency", {{"IDcur", 8}}));
    }

    // Texts the backends cannot keep alike are refused the same way on both; so is a change
    // of every row that does not say so.
    void storeRefusesWhatItCannotKeep() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        // An embedded NUL and an unpaired high surrogate cannot be stored alike on both backends,
        // so both are refused with BadValue.
        const struct {
            const char* name;
            QString text;
        } bad[] = {{"nul", QStringLiteral("ab") + QChar(0) + QStringLiteral("cd")},
                   {"lone surrogate", QStringLiteral("x") + QChar(0xD800)}};
        for (const auto& b : bad) {
            try {
                db->insert("Art", {{"Artikul", b.text}});
                QFAIL(b.name);
            } catch (const DbError& e) {
                QCOMPARE(e.kind(), ErrorKind::BadValue);
            }
            try {
                // The same texts are refused as bound values of a raw query too, not only by
                // insert.
                db->rows("select * from {Art} where {Artikul} = ?", {b.text});
                QFAIL(b.name);
            } catch (const DbError& e) {
                QCOMPARE(e.kind(), ErrorKind::BadValue);
            }
        }
        // A field given twice is refused by both (SQLite alone would keep one of them).
        QVERIFY_THROWS_EXCEPTION(DbError, db->insert("Art", {{"Artikul", "x"}, {"artikul", "y"}}));
        QCOMPARE(db->aggregate("count", "Art", "IDart").toInt(), 0);
        // Quote, backslash, percent and underscore are matched as plain text by Where::eq.
        db->insert("Art", {{"Artikul", "a'b\\c%_"}}); // quotes and wildcards are plain text
        QCOMPARE(db->first("Art", Where::eq({{"Artikul", "a'b\\c%_"}}))->value("IDart").toInt(), 1);
        // An empty condition is refused for update and remove. Where::all() must be given to touch
        // every row, and then the update changes all eight currencies.
        QVERIFY_THROWS_EXCEPTION(DbError, db->update("Currency", {{"Temp", 1.0}}, {}));
        QVERIFY_THROWS_EXCEPTION(DbError, db->remove("Art", {}));
        QCOMPARE(db->aggregate("count", "Art", "IDart").toInt(), 1);
        QCOMPARE(db->update("Currency", {{"Temp", 0.0}}, Where::all()), 8);
        db->empty("Art");
        QCOMPARE(db->aggregate("count", "Art", "IDart").toInt(), 0);
    }

    // A failed statement inside a posting leaves no prepared statement behind on the server
    // and nothing on the console.
    void failedStatementsAreFreed() {
        // Only PostgreSQL keeps prepared statements on the server. pg_prepared_statements lists
        // them for the current session.
        if (vt::currentBackend() != QLatin1String("postgresql"))
            QSKIP("PostgreSQL keeps server-side statements");
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        db->insert("Art", {{"Artikul", "taken"}});
        // The handler is a captureless lambda, because qInstallMessageHandler takes a plain
        // function pointer, so the list it fills must be static.
        static QStringList warnings;
        warnings.clear();
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
                // Debug and info messages are ignored; warnings and anything worse are collected.
                if (type != QtDebugMsg && type != QtInfoMsg) warnings << m;
            });
        const auto serverStatements = [&] {
            return db->scalar("select count(*) from pg_prepared_statements").toInt();
        };
        const int before = serverStatements();
        // Each of 100 rounds runs two failing duplicate inserts, one in a savepoint and one in the
        // outer posting. If failed statements stayed on the server, the count would grow by about
        // 200; at most 2 extra are allowed.
        for (int i = 0; i < 100; ++i) {
            try {
                db->post([&] {
                    try {
                        db->post([&] {
                            db->exec("insert into {Art} ({Artikul}) values (?)", {QStringLiteral("taken")});
                        });
                    } catch (const DbError&) {
                    }
                    db->exec("insert into {Art} ({Artikul}) values (?)", {QStringLiteral("taken")});
                });
            } catch (const DbError&) {
            }
        }
        const int after = serverStatements();
        // The previous handler is restored before the checks, so later messages go where they went
        // before the test.
        qInstallMessageHandler(previous);
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
        QVERIFY2(after - before <= 2, qPrintable(QStringLiteral("%1 statements left").arg(after - before)));
    }

    // A database written by a newer program is refused at open with a clear message.
    void newerDatabaseIsRefused() {
        vt::TestBases bases(vt::currentBackend());
        // The stored schema version is raised past the latest one through raw SQL on a handle that
        // is discarded at once.
        bases.open()->exec(
            QStringLiteral("update velora_schema set version = %1").arg(Schema::latestVersion() + 1));
        try {
            // The next open must throw TooNew, with a message containing the expected phrase.
            bases.open();
            QFAIL("a newer database opened");
        } catch (const DbError& e) {
            QCOMPARE(e.kind(), ErrorKind::TooNew);
            QVERIFY(e.message().contains(QStringLiteral("по-нова версия")));
        }
    }

    // Upgrading a database of every older version gives exactly the tables, fields and
    // indexes of a new one.
    void upgradeMatchesNewDatabase_data() {
        // One data row per older version, from 0 up to latest − 1.
        QTest::addColumn<int>("from");
        for (int v = 0; v < Schema::latestVersion(); ++v)
            QTest::addRow("from %d", v) << v;
    }
    void upgradeMatchesNewDatabase() {
        QFETCH(int, from);
        vt::TestBases fresh(vt::currentBackend());
        // The schema of fresh bases is the reference. Checking in both directions finds lines that
        // are missing and lines that are extra, in any order.
        const QStringList expected = vt::describeSchema(*fresh.open());
        vt::TestBases old(vt::currentBackend());
        // open(from) creates the old bases at that version; the plain open that follows upgrades
        // them.
        QCOMPARE(old.open(from)->schemaVersion(), from);
        auto upgraded = old.open();
        QCOMPARE(upgraded->schemaVersion(), Schema::latestVersion());
        const QStringList got = vt::describeSchema(*upgraded);
        for (const QString& line : expected)
            QVERIFY2(got.contains(line), qPrintable("missing: " + line));
        for (const QString& line : got)
            QVERIFY2(expected.contains(line), qPrintable("extra: " + line));
    }

    // The seeded shop was written with explicit ID 1, yet the key counter was moved past it, so
    // the next shop gets 2.
    void explicitKeysKeepTheCounterAhead() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        // Shop 1 was written with its ID; the next shop still gets a fresh one.
        QCOMPARE(db->insert("Shops", {{"Name", "Магазин 2"}}).toInt(), 2);
    }

    void rates() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        const QDate day(2026, 12, 10);
        // No ValCourse row for the day yet, so ratesOn gives nothing.
        QVERIFY(!ratesOn(*db, day));
        // Rate fields are named after currency IDs. Field "1" is left out here and takes its
        // default of 1.
        db->insert("ValCourse", {{"Date", day}, {"2", 1.8}, {"4", 1.95583}});
        const Rates r = requireRatesOn(*db, day);
        QCOMPARE(r.rate(1), 1.0);
        // convert(amount, from, to) works out amount × rate(from) / rate(to): 100 × 1.8 / 1 = 180,
        // and 195.583 × 1 / 1.95583 = 100.
        QCOMPARE(r.convert(100.0, 2, 1), 180.0);
        QCOMPARE(r.convert(195.583, 1, 4), 100.0);
        QCOMPARE(r.convert(10.0, 2, 4), 10.0 * 1.8 / 1.95583);
        // A currency with no rate on that day, or an ID outside the eight currencies, throws
        // Refusal instead of using zero.
        QVERIFY_THROWS_EXCEPTION(Refusal, r.rate(3));            // missing rate
        QVERIFY_THROWS_EXCEPTION(Refusal, r.convert(1.0, 1, 5)); // missing target rate
        QVERIFY_THROWS_EXCEPTION(Refusal, r.rate(9));
        // requireRatesOn throws when the day has no row, here the following day.
        QVERIFY_THROWS_EXCEPTION(Refusal, requireRatesOn(*db, day.addDays(1)));
        // Column "1" holds 1 by default.
        QCOMPARE(db->locate("ValCourse", {{"Date", day}})->value("1").toDouble(), 1.0);
    }

    // A window refreshing after a posting may fail: the posting has committed, runs once and
    // is reported as done.
    void noticeComesAfterThePosting() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        int refreshes = 0;
        QObject receiver;
        // The first slot throws from inside the change notice. The second slot checks that the
        // transaction has already ended when the notice is sent.
        connect(db.get(), &Database::tablesChanged, &receiver, [&](const QStringList&) {
            ++refreshes;
            throw DbError(ErrorKind::Busy, "the refresh met another workstation"); // taken for a conflict
        });
        connect(db.get(), &Database::tablesChanged, &receiver,
                [&](const QStringList&) { QVERIFY(!db->inTransaction()); });
        int runs = 0;
        const int id = db->post([&] {
            ++runs;
            return db->insert("Art", {{"Artikul", "once"}}).toInt();
        });
        // The failing slot does not make post fail or run again: one run, one refresh, a valid key
        // and the row kept.
        QCOMPARE(runs, 1);
        QCOMPARE(refreshes, 1);
        QVERIFY(id > 0);
        QCOMPARE(db->aggregate("count", "Art", "IDart").toInt(), 1);
        // An error marked as a conflict and thrown from a slot still leaves the posting run once
        // and committed.
        DbError conflict(ErrorKind::Busy, "x");
        conflict.markConflict();
        runs = 0;
        connect(db.get(), &Database::tablesChanged, &receiver, [&](const QStringList&) { throw conflict; });
        db->post([&] {
            ++runs;
            db->insert("Art", {{"Artikul", "twice?"}});
        });
        QCOMPARE(runs, 1);
        QCOMPARE(db->aggregate("count", "Art", "IDart").toInt(), 2);
    }

    // The backend ends the whole transaction under a savepoint (SQLite after a full disk, a
    // lost connection): nothing throws from a destructor, the caller's later statements fail,
    // nothing lands, and the next posting works.
    void transactionEndedUnderASavepoint() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        bool innerFailed = false;
        try {
            db->post([&] {
                db->insert("Art", {{"Artikul", "outer"}});
                try {
                    db->post([&] {
                        db->insert("Marka", {{"Marka", "inner"}});
                        // A raw rollback on the underlying connection ends the whole transaction
                        // beneath the savepoint, without the store knowing.
                        QSqlQuery(db->connection()).exec("rollback"); // the backend gives up
                        throw DbError(ErrorKind::Sql, "disk full");
                    });
                } catch (const DbError&) {
                    innerFailed = true;
                }
                // This insert, after the savepoint's failure is caught, must fail and not be
                // committed on its own outside a transaction.
                db->insert("Art", {{"Artikul", "after"}}); // must not run outside the transaction
            });
            QFAIL("the posting reported success");
        } catch (const DbError& e) {
            QVERIFY(innerFailed);
            // The outer post throws, saying the transaction was ended by the database. Nothing
            // lands, and the next posting runs normally.
            QVERIFY(e.message().contains("ended by the database"));
        }
        QVERIFY(!db->inTransaction());
        QCOMPARE(db->aggregate("count", "Art", "IDart").toInt(), 0);
        QCOMPARE(db->aggregate("count", "Marka", "IDmarka").toInt(), 0);
        db->post([&] { db->insert("Art", {{"Artikul", "next"}}); });
        QCOMPARE(db->aggregate("count", "Art", "IDart").toInt(), 1);
    }

    // A full disk on SQLite inside a nested posting: a store error, never an abort.
    void fullDiskInsideANestedPosting() {
        // SQLite only. The page limit is set two pages above the current count, so the database
        // runs out of space as on a full disk.
        if (vt::currentBackend() != "sqlite") QSKIP("SQLite's page limit stands for a full disk");
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        const int pages = db->scalar("pragma page_count").toInt();
        db->exec(QStringLiteral("pragma max_page_count = %1").arg(pages + 2));
        // Wide texts in two fields over 2000 rows are sure to overflow the page limit.
        const QString wide(60, QChar(0x0416));
        for (int round = 0; round < 5; ++round) {
            try {
                db->post([&] {
                    db->insert("Art", {{"Artikul", QStringLiteral("a%1").arg(round)}});
                    db->post([&] {
                        for (int i = 0; i < 2000; ++i)
                            db->insert("Clients",
                                       {{"Name", QString::number(i)}, {"Info", wide}, {"Adres", wide}});
                    });
                });
                QFAIL("the disk never filled");
            } catch (const DbError&) {
            }
            // Every one of five rounds must fail with a DbError and leave no transaction open; no
            // client or article row lands.
            QVERIFY(!db->inTransaction());
        }
        QCOMPARE(db->aggregate("count", "Clients", "ID").toInt(), 0);
        QCOMPARE(db->aggregate("count", "Art", "IDart").toInt(), 0);
    }

    void nonUtf8DatabaseIsRefused() {
        // PostgreSQL only. A separate admin connection creates a database with the SQL_ASCII
        // encoding for the store to refuse.
        if (vt::currentBackend() != "postgresql") QSKIP("a PostgreSQL server's encoding");
        const QString name =
            QStringLiteral("velora_t_ascii_") + QString::number(QCoreApplication::applicationPid());
        // The inner braces destroy the QSqlDatabase and QSqlQuery before removeDatabase, which Qt
        // requires for a connection still in use.
        auto admin = [](const QString& sql) {
            {
                QSqlDatabase a = QSqlDatabase::addDatabase("QPSQL", "encoding-admin");
                a.setConnectOptions(qEnvironmentVariable("VELORA_TEST_PG"));
                QVERIFY2(a.open(), qPrintable(a.lastError().text()));
                QSqlQuery q(a);
                QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
            }
            QSqlDatabase::removeDatabase("encoding-admin");
        };
        admin(QStringLiteral("drop database if exists %1").arg(name));
        admin(QStringLiteral(
                  "create database %1 template template0 encoding 'SQL_ASCII' lc_collate 'C' lc_ctype 'C'")
                  .arg(name));
        ConnectionSpec spec;
        spec.backend = Backend::PostgreSQL;
        QTemporaryDir dir;
        spec.basesDir = dir.path();
        spec.pgConnInfo = qEnvironmentVariable("VELORA_TEST_PG") + QStringLiteral(" dbname=") + name;
        {
            Database db(spec);
            try {
                // Opening must fail with kind Open, and the message names the encoding and the
                // createdb command to use instead; the handle stays closed.
                db.open();
                QFAIL("a SQL_ASCII database was opened");
            } catch (const DbError& e) {
                QCOMPARE(e.kind(), ErrorKind::Open);
                QVERIFY2(e.message().contains("SQL_ASCII") && e.message().contains("createdb -E UTF8"),
                         qPrintable(e.message()));
            }
            QVERIFY(!db.isOpen());
        }
        admin(QStringLiteral("drop database %1").arg(name));
        // The databases the project makes are UTF-8 whatever the server's default.
        QVERIFY(createDatabaseSql("velora_x").contains("template template0 encoding 'UTF8'"));
        QVERIFY_THROWS_EXCEPTION(DbError, createDatabaseSql("x; drop table y"));
        vt::TestBases bases(vt::currentBackend());
        QCOMPARE(bases.open()->scalar("show server_encoding").toString(), QStringLiteral("UTF8"));
    }

    // A lock held by another workstation is waited for once, for a few seconds: the posting
    // fails as busy and is not run again.
    void lockWaitEndsOnce() {
        // PostgreSQL only. The other connection holds a row lock in an open transaction, so this
        // update waits for it.
        if (vt::currentBackend() != "postgresql") QSKIP("SQLite's busy wait is the driver's timeout");
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        auto other = bases.open();
        db->insert("Art", {{"Artikul", "hot"}});
        other->begin();
        other->exec("update {Art} set {Artikul} = ? where {Artikul} = ?", {"held", "hot"});
        int runs = 0;
        QElapsedTimer t;
        t.start();
        try {
            db->post([&] {
                ++runs;
                db->exec("update {Art} set {Artikul} = ? where {Artikul} = ?", {"mine", "hot"});
            });
            QFAIL("the posting did not wait for the lock");
        } catch (const DbError& e) {
            // The wait ends once with Busy, not marked as a conflict, and the posting body ran
            // only once.
            QCOMPARE(e.kind(), ErrorKind::Busy);
            QVERIFY(!e.conflict());
        }
        other->rollback();
        QCOMPARE(runs, 1);
        // The elapsed time must lie between kLockWaitSeconds − 1 and kLockWaitSeconds + 10
        // seconds.
        QVERIFY(t.elapsed() >= (kLockWaitSeconds - 1) * 1000);
        QVERIFY(t.elapsed() < (kLockWaitSeconds + 10) * 1000);
    }

    // The server ends the session: the posting that finds it fails with nothing written, the
    // next one runs on a new session, and the workstation counts again.
    void reconnectsAfterTheServerEndsTheSession() {
        if (vt::currentBackend() != "postgresql") QSKIP("a server session");
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        auto admin = bases.open();
        // Registers this workstation's presence; the other handle counts one live workstation.
        WorkstationPresence me(*db);
        QCOMPARE(WorkstationPresence::liveCount(*admin), 1);
        auto artLock = TableWriteLock::tryAcquire(*db, "Art");
        auto markaLock = TableWriteLock::tryAcquire(*db, "Marka");
        QVERIFY(artLock && markaLock);
        int reconnects = 0;
        connect(db.get(), &Database::reconnected, this, [&] { ++reconnects; });
        // Ends db's server session from the admin connection, then waits up to 10 s until the
        // session is gone from pg_stat_activity.
        auto terminate = [&] {
            const int pid = db->scalar("select pg_backend_pid()").toInt();
            QVERIFY(admin->scalar("select pg_terminate_backend(?)", {pid}).toBool());
            QTRY_VERIFY_WITH_TIMEOUT(
                admin->scalar("select count(*) from pg_stat_activity where pid = ?", {pid}).toInt() == 0,
                10000);
        };
        terminate();
        // Another workstation takes one of the write locks while this one is away.
        auto taken = TableWriteLock::tryAcquire(*admin, "Marka");
        QVERIFY(taken);
        // The first posting after the session ends fails with nothing written and marks the
        // connection as lost. The next posting reconnects and is announced once.
        QVERIFY_THROWS_EXCEPTION(DbError, db->post([&] { db->insert("Art", {{"Artikul", "lost"}}); }));
        QVERIFY(db->connectionLost());
        db->post([&] { db->insert("Art", {{"Artikul", "after"}}); });
        QCOMPARE(reconnects, 1);
        QCOMPARE(admin->aggregate("count", "Art", "IDart").toInt(), 1);
        // After reconnecting, presence is registered again, so one live workstation is counted.
        QCOMPARE(WorkstationPresence::liveCount(*admin), 1);
        // The lock nobody took is this workstation's again; the other one is not.
        QVERIFY(artLock->held());
        QVERIFY(!TableWriteLock::tryAcquire(*admin, "Art"));
        QVERIFY(!markaLock->held());
        markaLock.reset(); // releases nothing of the other workstation's
        QVERIFY(!TableWriteLock::tryAcquire(*bases.open(), "Marka"));
        taken.reset();
        // Inside a nested posting: the whole posting fails, nothing of it lands.
        QVERIFY_THROWS_EXCEPTION(DbError, db->post([&] {
            db->insert("Art", {{"Artikul", "outer"}});
            try {
                db->post([&] {
                    terminate();
                    db->insert("Marka", {{"Marka", "inner"}});
                });
            } catch (const DbError&) {
            }
            db->insert("Art", {{"Artikul", "later"}});
        }));
        QVERIFY(!db->inTransaction());
        QCOMPARE(admin->aggregate("count", "Art", "IDart").toInt(), 1);
        QCOMPARE(db->aggregate("count", "Art", "IDart").toInt(), 1);
        // By the end of these checks a second reconnection has been announced.
        QCOMPARE(reconnects, 2);
    }

    void settingsDefaults() {
        core::Settings s;
        // Clears every stored value so that only defaults show; the test clears them again at its
        // end.
        s.raw().clear();
        QVERIFY(!s.hasBasePath());
        const QString base = s.basePath();
        // With no base path stored, the default is the application folder plus "Bases/", and
        // text() for the key reports the same value.
        QCOMPARE(base, core::Settings::applicationFolder() + QStringLiteral("Bases/"));
        QCOMPARE(s.text(core::keys::BasePath), base);
        s.set(core::keys::BasePath, QStringLiteral("/srv/velora"));
        // A stored base path gets a trailing slash added.
        QCOMPARE(s.basePath(), QStringLiteral("/srv/velora/"));
        // writeOptionDefaults stores the defaults, with 300 as the panel width. Running it a
        // second time keeps the value already stored for Opis.
        s.writeOptionDefaults(300);
        QCOMPARE(s.flag(core::keys::Serials), true);
        QCOMPARE(s.flag(core::keys::StartLeasing, true), false);
        QCOMPARE(s.integer(core::keys::PanelWidth), 300);
        s.set(core::keys::Opis, false);
        s.writeOptionDefaults(300);
        QCOMPARE(s.flag(core::keys::Opis, true), false); // an existing value is kept
        QCOMPARE(s.tablePassword(), QStringLiteral("384962"));
        // The main window width is not among the defaults written here.
        QVERIFY(!s.contains(core::keys::MainWidth)); // written only at close
        const ConnectionSpec spec = connectionFromSettings(s);
        // The backend is SQLite unless a PostgreSQL connection string is stored.
        QCOMPARE(spec.backend, Backend::SQLite);
        s.set(core::keys::PostgreSQL, QStringLiteral("host=db dbname=velora"));
        QCOMPARE(connectionFromSettings(s).backend, Backend::PostgreSQL);
        s.raw().clear();
    }
};

VELORA_TEST_MAIN(TestStore)
#include "tst_store.moc"
