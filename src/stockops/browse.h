#pragma once
#include "store/database.h"

#include <QList>
#include <QSqlRecord>

// The reads behind the main window: the active nomenclature with its names, the stock of
// one model by shop, the serial numbers of one stock row, and a model's history. Each is
// one query, whatever the number of rows.
namespace stockops {

// IDmodel, Barkod, Art, Marka, Model, Note, MidPrice, ValID, Valute of every active model.
QList<QSqlRecord> activeNomenclature(store::Database& db);
// The same as plain value rows (for the main window's grid of all models).
store::Database::ValueRows activeNomenclatureValues(store::Database& db);
// One model's row of the same shape (also when inactive), or an empty record.
QSqlRecord nomenclatureRow(store::Database& db, int modelId);
// The model's description.
QString modelOpis(store::Database& db, int modelId);

// Id, IDmodel, IDshop, Shop, Count, Price3, Price1, Price2, CurrencyID, Val, LastSale,
// ordered by shop name.
QList<QSqlRecord> stockOfModel(store::Database& db, int modelId);
bool hasStock(store::Database& db, int modelId);

// The stock rows of one shop with their model's names: IDmodel, Count, Price1, Price2, Price3,
// CurrencyID, Barkod, Art, Marka, Model, Note, ordered by article, brand and model.
QList<QSqlRecord> stockOfShop(store::Database& db, int shopId);

// SerNo, Sis, Num, Note of the serials of one stock row, by serial number.
QList<QSqlRecord> serialsOf(store::Database& db, int shopId, int modelId);

// Data, Price, Val, Count, Shop of the model's sales / deliveries, newest first.
QList<QSqlRecord> salesHistory(store::Database& db, int modelId);
QList<QSqlRecord> deliveryHistory(store::Database& db, int modelId);

// The statements behind the reads above, with their parameters as "?" (for measuring the
// bare queries beside the windows that use them).
namespace sql {
QString activeNomenclature(); // one parameter: true
QString stockOfModel();       // the model
QString serialsOf();          // the shop, the model
QString modelOpis();          // the model
} // namespace sql

enum class DeactivateResult { Deactivated, HasStock, NotFound };
// Deactivates a model that no shop holds; the check and the change are one transaction.
DeactivateResult deactivateModel(store::Database& db, int modelId);

} // namespace stockops
