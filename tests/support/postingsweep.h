#pragma once
#include "store/database.h"

#include <QStringList>
#include <functional>
#include <optional>

namespace vt {

// Every row of every table of the schema that the database holds, as sorted text lines
// ("table|value|value..."): two snapshots are equal exactly when no table changed.
QStringList snapshot(store::Database& db);
// The same, each value read in its field's type and written in one form whatever the backend
// (floats with `floatDigits` significant digits, dates and times in ISO form): two databases,
// of one backend or of two, hold the same rows exactly when their lines are equal.
QStringList typedSnapshot(store::Database& db, int floatDigits = 17);

// Runs `posting` once for every statement it runs, making that statement fail through the
// store's failure hook, and checks (QVERIFY) after each failed run that the database is
// exactly as before. Stops at the first run that completes without reaching the armed
// statement (that run's writes stay) and returns the number of statements it ran; -1 when
// a check failed.
int sweepFailures(store::Database& db, const std::function<void()>& posting);

// The text of the refusal (store::Refusal) that `posting` throws; empty when it throws none.
// Any other exception goes on to the caller.
QString refusalOf(const std::function<void()>& posting);
// The refusal itself, with the field it names; empty when `posting` throws none.
std::optional<store::Refusal> refusalFrom(const std::function<void()>& posting);

// The ledger check that ends a posting's test: fails the test naming every fault it finds.
void verifyLedgers(store::Database& db);

// The tables, fields (type, width, required, default) and indexes of the database as the
// backend reports them, one sorted line each: two databases with the same lines have the
// same schema.
QStringList describeSchema(store::Database& db);

} // namespace vt
