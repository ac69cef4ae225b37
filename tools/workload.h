#pragma once
// A workstation's day in miniature: a seeded mix of the chain's postings, each taken the way
// its window takes it (the same locks, the same posting function). Used by velora-workload
// (one workstation process), the crash and concurrency suites and the scaling benchmark.
//
// With the same seed, the same clock and the same starting database, the same postings are
// made in the same order: a run can be replayed step by step.
#include <QDateTime>
#include <QRandomGenerator>
#include <QString>
#include <array>

namespace store {
class Database;
}

namespace workload {

enum class Kind { Sale, Delivery, Transfer, Expense, Scrapping, Return, SupplierPayment, DirectSale, Count };
QString kindName(Kind k);

// What the postings of a run did; a refused or skipped step changes nothing.
struct Tally {
    std::array<int, int(Kind::Count)> posted{};
    std::array<int, int(Kind::Count)> refused{}; // the posting said no (stock gone, lock held ...)
    qint64 unitsIn = 0;                          // delivered
    qint64 unitsOut = 0;                         // sold, scrapped, returned
    std::array<double, 9> cash{};                // the change of all registers per currency
    int postings() const;
    QString line() const; // "posted sale=3 delivery=1 ... units +4 -7 cash 1:12.50"
    static Tally parse(const QString& line);
    Tally& operator+=(const Tally& o);
};

class Workload {
public:
    // `tag` makes the serial numbers this run delivers its own (runs at once use different tags).
    Workload(store::Database& db, quint64 seed, const QString& tag);
    // One step: picks a posting and makes it. Returns the kind tried.
    Kind step();
    const Tally& tally() const { return tally_; }

private:
    bool sale();
    bool delivery();
    bool transfer();
    bool expense();
    bool scrapping();
    bool supplierReturn();
    bool supplierPayment();
    bool directSale();
    int pick(int n) { return n <= 0 ? 0 : int(rng_.bounded(n)); }

    store::Database& db_;
    QRandomGenerator rng_;
    QString tag_;
    int steps_ = 0;
    int expenseType_ = 0;
    Tally tally_;
};

// The fixed moment every workload runs at, so that runs can be compared row for row.
QDateTime workloadClock();
// Makes a chain ready for workloads (once, before any runs): the expense type they book and
// the rates of their day.
void prepare(store::Database& db);

} // namespace workload
