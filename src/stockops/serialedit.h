#pragma once
#include "store/database.h"
#include "store/locks.h"

#include <QStringList>
#include <memory>

// Editing the serial numbers of one stock row from the main window: the shop's lock row is
// taken for as long as the serial-number window is open, and the window gets the stock
// count and the serials the row holds now.
namespace stockops {

// The shop is remote ("Away"): editing there needs a full stock export afterwards.
bool shopIsRemote(store::Database& db, int shopId);

struct SerialEditSession {
    std::unique_ptr<store::ShopLockGuard> lock; // released by finish() or when the session goes
    int shopId = 0;
    int modelId = 0;
    int stockCount = 0;   // how many serials may be entered
    QStringList existing; // the serials of (shop, model) now
    bool locked() const { return !lock || !lock->acquired(); }
    // Gives the shop lock row back.
    void finish();
};

// Takes the shop lock row of `shopId` and reads the stock row of (model, shop) and its
// serials. When another workstation holds the shop, locked() is true and nothing was read.
SerialEditSession beginSerialEdit(store::Database& db, int shopId, int modelId);

} // namespace stockops
