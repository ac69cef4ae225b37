/*
 * Test helpers that turn a database's contents and schema into sorted text lines, so tests can
 * compare states as plain string lists. snapshot and typedSnapshot flatten every schema table into
 * "table|value|..." lines. sweepFailures takes a snapshot before each run in which the store's
 * failure hook fails one statement, then checks that no transaction is left open and that the
 * snapshot taken after is equal. describeSchema reads the backend's own catalog the same way,
 * refusalOf and refusalFrom capture a store::Refusal a posting throws, and verifyLedgers reports
 * every ledger problem in one failure message.
 */
#include "support/postingsweep.h"

#include "finance/ledgercheck.h"

#include <QSqlRecord>
#include <QTest>

namespace vt {

void verifyLedgers(store::Database& db) {
    const finance::LedgerReport report = finance::checkLedgers(db);
    QStringList faults;
    for (const finance::LedgerProblem& p : report.problems)
        faults << p.text;
    // The message puts each problem's text on its own line; QVERIFY2 returns from this function
    // when the report is not ok.
    QVERIFY2(report.ok(), qPrintable(faults.join(QLatin1Char('\n'))));
}

QStringList snapshot(store::Database& db) {
    QStringList lines;
    for (const store::TableDef& def : store::Schema::tables()) {
        // Tables the schema lists but this database does not hold are skipped rather than queried.
        if (!db.hasTable(def.name)) continue;
        for (const QSqlRecord& r : db.rows(QStringLiteral("select * from {%1}").arg(def.name))) {
            QStringList values{def.name};
            for (int i = 0; i < r.count(); ++i)
                values << (r.isNull(i) ? QStringLiteral("<null>") : r.value(i).toString());
            lines << values.join(QLatin1Char('|'));
        }
    }
    // Sorting makes the result independent of the order in which the backend returns rows. Equal
    // lists therefore mean equal row sets, and duplicate rows still count.
    lines.sort();
    return lines;
}

// Unlike snapshot, this has no hasTable check: every schema table is queried.
QStringList typedSnapshot(store::Database& db, int floatDigits) {
    QStringList lines;
    for (const store::TableDef& t : store::Schema::tables())
        for (const QSqlRecord& r : db.rows(QStringLiteral("select * from {%1}").arg(t.name))) {
            QStringList values{t.name};
            // Values are looked up by each field's sqlName in the schema's field order, not by
            // result column position. Column order and any columns the schema does not list leave
            // the line unchanged.
            for (const store::FieldDef& f : t.fields) {
                const QVariant v = r.value(store::Schema::sqlName(f.name));
                // For example, a float 0.1 gives "0.10000000000000001" with the default 17 digits
                // and "0.1" with 15, and a logical true gives "T" whatever form the backend
                // returns.
                if (v.isNull())
                    values << QStringLiteral("<null>");
                else if (f.type == store::FieldType::Logical)
                    values << (v.toBool() ? QStringLiteral("T") : QStringLiteral("F"));
                else if (f.type == store::FieldType::Float)
                    values << QString::number(v.toDouble(), 'g', floatDigits);
                else if (f.type == store::FieldType::Date)
                    values << v.toDate().toString(Qt::ISODate);
                else if (f.type == store::FieldType::Time)
                    values << v.toTime().toString(Qt::ISODateWithMs);
                else
                    values << v.toString();
            }
            lines << values.join(QLatin1Char('|'));
        }
    lines.sort();
    return lines;
}

// Arms statement n = 1, 2, 3 and so on in turn, rerunning the whole posting each time. A posting
// of three statements fails at n = 1, 2 and 3, then runs through at n = 4, and the sweep returns
// 3.
int sweepFailures(store::Database& db, const std::function<void()>& posting) {
    for (int n = 1;; ++n) {
        const QStringList before = snapshot(db);
        db.failStatementAt(n);
        QString error;
        // Only store::DbError is caught here; any other exception the posting throws leaves
        // sweepFailures.
        try {
            posting();
        } catch (const store::DbError& e) {
            // The injected failure, or what the posting made of it.
            error = e.message();
        }
        const bool fired = db.failureFired();
        const int ran = db.statementsCounted();
        // Disarming comes before the checks so the snapshot and transaction queries that follow
        // run without an armed failure.
        db.failStatementAt(0);
        // If the hook did not fire, the posting ran fewer than n statements, so every statement
        // has been tried and the sweep ends.
        if (!fired) {
            // A DbError without the hook firing is the posting's own error, not the injected one,
            // and fails the test.
            if (error.isEmpty()) return ran;
            QTest::qFail(qPrintable(QStringLiteral("the posting failed on its own: ") + error), __FILE__,
                         __LINE__);
            return -1;
        }
        if (db.inTransaction()) {
            QTest::qFail(qPrintable(QStringLiteral("statement %1 failed and left a transaction open").arg(n)),
                         __FILE__, __LINE__);
            return -1;
        }
        const QStringList after = snapshot(db);
        // The message lists lines only in after as "+" and lines only in before as "-", cut to the
        // first 20. Because contains ignores counts, a changed number of identical rows shows no
        // diff line.
        if (after != before) {
            QStringList diff;
            for (const QString& l : after)
                if (!before.contains(l)) diff << QStringLiteral("+ ") + l;
            for (const QString& l : before)
                if (!after.contains(l)) diff << QStringLiteral("- ") + l;
            QTest::qFail(qPrintable(QStringLiteral("statement %1 failed and the posting left changes:\n%2")
                                        .arg(n)
                                        .arg(diff.mid(0, 20).join(QLatin1Char('\n')))),
                         __FILE__, __LINE__);
            return -1;
        }
    }
}

// The SQLite and PostgreSQL lines use different forms (notnull versus nullable, with or without
// width), so equal results are only meaningful between databases of one backend.
QStringList describeSchema(store::Database& db) {
    QStringList lines;
    if (db.backend() == store::Backend::SQLite) {
        for (const QSqlRecord& t : db.rows(QStringLiteral(
                 "select name from sqlite_master where type = 'table' and name not like 'sqlite_%'"))) {
            const QString table = t.value(0).toString();
            for (const QSqlRecord& c :
                 db.rows(QStringLiteral("select name, type, \"notnull\", dflt_value, pk "
                                        "from pragma_table_info(?)"),
                         {table}))
                lines << QStringLiteral("column %1.%2 %3 notnull=%4 default=%5 pk=%6")
                             .arg(table, c.value(0).toString(), c.value(1).toString().toLower(),
                                  c.value(2).toString(), c.value(3).toString(), c.value(4).toString());
        }
        // Indexes with no SQL text get an empty string through coalesce, and simplified collapses
        // whitespace so layout differences in the stored statement do not show.
        for (const QSqlRecord& i : db.rows(QStringLiteral(
                 "select tbl_name, name, coalesce(sql, '') from sqlite_master where type = 'index'")))
            lines << QStringLiteral("index %1.%2 %3")
                         .arg(i.value(0).toString(), i.value(1).toString(),
                              i.value(2).toString().simplified());
    } else {
        for (const QSqlRecord& c : db.rows(QStringLiteral(
                 "select table_name, column_name, data_type, coalesce(character_maximum_length, 0), "
                 "is_nullable, coalesce(column_default, ''), is_identity from information_schema.columns "
                 "where table_schema = current_schema()")))
            lines << QStringLiteral("column %1.%2 %3(%4) nullable=%5 default=%6 identity=%7")
                         .arg(c.value(0).toString(), c.value(1).toString(), c.value(2).toString(),
                              c.value(3).toString(), c.value(4).toString(), c.value(5).toString(),
                              c.value(6).toString());
        for (const QSqlRecord& i : db.rows(QStringLiteral("select tablename, indexname, indexdef from "
                                                          "pg_indexes where schemaname = current_schema()")))
            lines << QStringLiteral("index %1.%2 %3")
                         .arg(i.value(0).toString(), i.value(1).toString(), i.value(2).toString());
    }
    lines.sort();
    return lines;
}

// An empty result cannot tell "no refusal" from a refusal with empty text; refusalFrom keeps that
// difference.
QString refusalOf(const std::function<void()>& posting) {
    try {
        posting();
    } catch (const store::Refusal& r) {
        return r.text();
    }
    return {};
}

std::optional<store::Refusal> refusalFrom(const std::function<void()>& posting) {
    try {
        posting();
    } catch (const store::Refusal& r) {
        return r;
    }
    return std::nullopt;
}

} // namespace vt
