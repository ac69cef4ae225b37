/*
 * Empties the tables behind the items of the data-clearing page. clearItems lists the items, each
 * with the steps that clear it, and applyClearRules widens a selection with the items that depend
 * on it. clearTables runs the steps of the widened selection inside one db.post, after refusing
 * when another workstation is live; clearImports makes the same check before removing one shop's
 * imports. An item's position in clearItems is its index in the checked and locked arrays, so the
 * list's order must match the Item constants.
 */
#include "system/tableclearing.h"

#include "finance/ledgers.h"
#include "store/database.h"
#include "store/locks.h"

namespace sys {

const QString kOthersConnected = QStringLiteral(
    "В момента и друг потребител ползва базата данни.\rНе можете да изтривате данните, ако базата данни\rсе "
    "ползва не само от Вас");

namespace {

// The table name is converted with fromLatin1, so it must be plain ASCII; the caption is UTF-8.
ClearStep table(const char* name, const char* caption) {
    return {ClearStep::EmptyTable, QString::fromLatin1(name), QString::fromUtf8(caption)};
}

// A reset step names no table; clearTables runs it by its kind.
ClearStep reset(ClearStep::Kind kind, const char* caption) {
    return {kind, {}, QString::fromUtf8(caption)};
}

// count(*) gives 0 for an empty table, which clearTables reads as nothing to do.
int rowCount(store::Database& db, const QString& table) {
    // The table's name is one of the list's own, never a value.
    return db.scalar(QStringLiteral("select count(*) from {%1}").arg(table)).toInt();
}

} // namespace

const QList<ClearItem>& clearItems() {
    // Built once on first call. The steps of an item run in the order listed; for example, Stocks
    // is emptied before the shop values are cleared.
    static const QList<ClearItem> items = {
        {QStringLiteral("Артикули"), {table("Art", "Изтриване на АРТИКУЛИ")}},
        {QStringLiteral("Марки"), {table("Marka", "Изтриване на МАРКИ")}},
        {QStringLiteral("Модели"), {table("Model", "Изтриване на МОДЕЛИ")}},
        {QStringLiteral("Наличности в магазините"),
         {table("Stocks", "Изтриване на НАЛИЧНОСТИТЕ В МАГАЗИНИТЕ"),
          reset(ClearStep::ShopValues, "Изтриване на САЛДАТА В МАГАЗИНИТЕ")}},
        {QStringLiteral("Наличности по фактури"),
         {table("StocksFact", "Изтриване на ФАКТУРНИТЕ НАЛИЧНОСТИ")}},
        {QStringLiteral("Доставки"),
         {table("Dostavka", "Изтриване на ДОСТАВКИТЕ"),
          table("HistSerials", "Изтриване на СПРАВКА СЕРИЙНИ НОМЕРА ПРИ ДОСТАВКА"),
          reset(ClearStep::AveragePrices, "Изтриване на СРЕДНО ПРЕТЕГЛЕНИ ЦЕНИ")}},
        {QStringLiteral("Продажби"), {table("Sales", "Изтриване на ПРОДАЖБИТЕ")}},
        {QStringLiteral("Прехвърляне на стоки"), {table("Moving", "Изтриване на ПРЕХВЪРЛЯНИЯ НА СТОКИ")}},
        {QStringLiteral("Входящи фактури"),
         {table("InFact", "Изтриване на ВХОДЯЩИ ФАКТУРИ"),
          table("OpisInpFact", "Изтриване на ОПИСА НА ВХОДЯЩИТЕ ФАКТУРИ")}},
        {QStringLiteral("Изходящи фактури"),
         {table("OutFact", "Изтриване на ИЗХОДЯЩИ ФАКТУРИ"),
          table("OpisOutFact", "Изтриване на ОПИСА НА ИЗХОДЯЩИТЕ ФАКТУРИ")}},
        {QStringLiteral("Печалби "), {table("Pech", "Изтриване на СПРАВКА ПЕЧАЛБИ")}},
        {QStringLiteral("Разходи"), {table("Expenses", "Изтриване на СПРАВКА РАЗХОДИ")}},
        {QStringLiteral("Транзакции и задължения"),
         {table("Payments", "Изтриване на СПРАВКА ТРАНЗАКЦИИ И ЗАДЪЛЖЕНИЯ"),
          table("PayDeal", "Изтриване на СПРАВКА ТРАНЗАКЦИИ И ЗАДЪЛЖЕНИЯ")}},
        {QStringLiteral("База данни серийни номера"), {table("Serials", "Изтриване на СЕРИЙНИ НОМЕРА")}},
        {QStringLiteral("Справка валутни курсове"),
         {table("ValCourse", "Изтриване на СПРАВКА ВАЛУТНИ КУРСОВЕ")}},
        {QStringLiteral("Обороти"), {table("Oborot", "Изтриване на ОБОРОТИ")}},
        {QStringLiteral("Каса"), {table("Kasa", "Изтриване на НАЛИЧНОСТИ В КАСАТА")}},
        {QStringLiteral("Приходи"), {table("Prihod", "Изтриване на СПРАВКА ПРИХОДИ")}},
    };
    return items;
}

ClearList applyClearRules(const QList<bool>& checked) {
    ClearList r;
    // Entries past kClearItemCount are ignored, and items the list does not reach keep ClearList's
    // defaults.
    for (int i = 0; i < kClearItemCount && i < checked.size(); ++i)
        r.checked[i] = checked.at(i);
    // Until nothing more changes: a forced item may force others in turn.
    bool changed = true;
    // changed is set only when an item is newly checked; a lock can still be added to an item that
    // was already checked. Locks are only ever set, never cleared.
    auto force = [&](int item, bool lock) {
        if (!r.checked[item]) {
            r.checked[item] = true;
            changed = true;
        }
        if (lock) r.locked[item] = true;
    };
    // Checking only Marka: the first pass forces Model, whose rule forces Stocks, Dostavka, Sales
    // and Moving, and Stocks forces Serials, all locked. The second pass changes nothing, so the
    // loop ends. It always ends, because items only ever turn on.
    while (changed) {
        changed = false;
        if (r.checked[ItemArt]) {
            force(ItemStocksFact, true);
            // Moving stays unlocked here, but Art also forces Model, whose rule locks Moving in
            // the same pass.
            force(ItemMoving, false);
        }
        if (r.checked[ItemArt] || r.checked[ItemMarka]) force(ItemModel, true);
        if (r.checked[ItemModel]) {
            force(ItemStocks, true);
            force(ItemDostavka, true);
            force(ItemSales, true);
            force(ItemMoving, true);
        }
        if (r.checked[ItemStocks]) force(ItemSerials, true);
    }
    return r;
}

ClearList allItems() {
    // Everything is checked and locked directly, without the rules.
    ClearList r;
    r.checked.fill(true);
    r.locked.fill(true);
    return r;
}

int otherWorkstations(store::Database& db) {
    // This workstation counts itself while its presence is registered.
    const int live = store::WorkstationPresence::liveCount(db);
    // With a workstation name, one live entry is taken to be this one: 3 live gives 2 others.
    // Without a name, all 3 count.
    return db.workstation().isEmpty() ? live : live - 1;
}

ClearedRows clearTables(store::Database& db, const QList<bool>& checked, const ClearProgress& progress) {
    // The rules are applied again here, so callers may pass the raw checks.
    const ClearList list = applyClearRules(checked);
    auto started = [&](const QString& caption, int rows) {
        if (progress.started) progress.started(caption, rows);
    };
    auto finished = [&](int done) {
        if (progress.finished) progress.finished(done);
    };
    return db.post([&] {
        // The refusal comes before any table is touched.
        if (otherWorkstations(db) > 0) throw store::Refusal(kOthersConnected);
        ClearedRows cleared;
        const QList<ClearItem>& items = clearItems();
        for (int i = 0; i < kClearItemCount; ++i) {
            if (!list.checked.at(i)) continue;
            for (const ClearStep& step : items.at(i).steps) {
                switch (step.kind) {
                case ClearStep::EmptyTable: {
                    // Progress is reported only for tables with rows, but every EmptyTable step
                    // records its count in cleared, 0 included.
                    const int rows = rowCount(db, step.table);
                    if (rows > 0) {
                        started(step.caption, rows);
                        db.empty(step.table);
                        finished(rows);
                    }
                    cleared[step.table] = rows;
                    break;
                }
                case ClearStep::ShopValues: {
                    // Unlike EmptyTable, this step reports progress even when there are no shops.
                    const int shops = rowCount(db, QStringLiteral("Shops"));
                    started(step.caption, shops);
                    finance::clearStockValues(db);
                    finished(shops);
                    break;
                }
                case ClearStep::AveragePrices: {
                    // The averages stand while stock they were computed for remains.
                    if (rowCount(db, QStringLiteral("Stocks")) > 0) break;
                    const int models = rowCount(db, QStringLiteral("Model"));
                    if (models == 0) break;
                    started(step.caption, models);
                    db.update(QStringLiteral("Model"),
                              {{QStringLiteral("MidPrice"), 0.0}, {QStringLiteral("LastPrice"), 0.0}},
                              store::Where::all());
                    finished(models);
                    break;
                }
                }
            }
        }
        return cleared;
    });
}

// Only rows of Imports whose IdShop equals shopId are removed, and the result of db.remove is
// passed back.
int clearImports(store::Database& db, int shopId) {
    return db.post([&] {
        if (otherWorkstations(db) > 0) throw store::Refusal(kOthersConnected);
        return db.remove(QStringLiteral("Imports"), store::Where::eq({{QStringLiteral("IdShop"), shopId}}));
    });
}

} // namespace sys
