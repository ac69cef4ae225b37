#pragma once
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

namespace store {
class Database;
}

namespace sys {

// The emptying of the shared tables from the program settings: the list of items, the rules
// that tie them together, and the one posting that empties what is checked.

inline constexpr int kClearItemCount = 18;
enum ClearItemIndex : int {
    ItemArt = 0,
    ItemMarka = 1,
    ItemModel = 2,
    ItemStocks = 3,
    ItemStocksFact = 4,
    ItemDostavka = 5,
    ItemSales = 6,
    ItemMoving = 7,
    ItemInFact = 8,
    ItemOutFact = 9,
    ItemPech = 10,
    ItemExpenses = 11,
    ItemPayments = 12,
    ItemSerials = 13,
    ItemValCourse = 14,
    ItemOborot = 15,
    ItemKasa = 16,
    ItemPrihod = 17,
};

// One step of an item: a table emptied, or one of the two resets that follow the stock and
// the deliveries.
struct ClearStep {
    enum Kind { EmptyTable, ShopValues, AveragePrices };
    Kind kind = EmptyTable;
    QString table; // EmptyTable only
    QString caption;
};

struct ClearItem {
    QString text;
    QList<ClearStep> steps;
};

// The 18 items in list order.
const QList<ClearItem>& clearItems();

// The check marks of the list and which of them the rules hold.
struct ClearList {
    QList<bool> checked = QList<bool>(kClearItemCount, false);
    QList<bool> locked = QList<bool>(kClearItemCount, false);
    bool operator==(const ClearList&) const = default;
};

// The rules after a change of the list: what is checked stays checked, the items a checked
// item needs are checked too, and those the rules force are locked. An item the rules no
// longer hold is unlocked and keeps its mark.
ClearList applyClearRules(const QList<bool>& checked);
// "Всички бази": every item checked and locked.
ClearList allItems();

// Workstations connected to the tables other than this one.
int otherWorkstations(store::Database& db);

extern const QString kOthersConnected;

// Told of each step as it starts (its caption and the rows it works on) and when it is done.
struct ClearProgress {
    std::function<void(const QString& caption, int rows)> started;
    std::function<void(int done)> finished;
};

// What a run emptied: the rows deleted per table.
using ClearedRows = QMap<QString, int>;

// Empties the checked items' tables in list order with their resets, as one posting: the
// shop values when the stock is emptied, the models' average and last prices when the
// deliveries are emptied and the stock is empty by then. Refused (store::Refusal,
// kOthersConnected) while another workstation is connected, checked inside the posting.
ClearedRows clearTables(store::Database& db, const QList<bool>& checked, const ClearProgress& progress = {});

// Deletes the import rows of one shop, by its ID, under the same refusal. Returns the rows
// deleted.
int clearImports(store::Database& db, int shopId);

} // namespace sys
