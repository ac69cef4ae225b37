#pragma once
#include "printing/labellist.h"
#include "reports/reportquery.h"
#include "store/database.h"

#include <QList>
#include <QString>
#include <QVariantList>

// The stock of the shops and the invoiced stock: the shops a clerk may choose, the
// statements of the two lists, the labels of the stock list, and the corrections of the
// invoiced stock (postings).
namespace reports {

namespace stocktext {
inline const QString kStocksTitle = QStringLiteral("Наличности в магазините");
inline const QString kFactTitle = QStringLiteral("Фактурни наличности");
inline const QString kAllShops = QStringLiteral("Всички магазини");
inline const QString kLoading = QStringLiteral("Зареждане на данни, моля изчакайте ...");
inline const QString kRowGone = QStringLiteral("Записът вече е изтрит от друг потребител!");
inline const QString kNegativeCount = QStringLiteral("Не можете да въведете отрицателно количество!");
inline const QString kBadPrice = QStringLiteral("Не можете да въведете отрицателна цена!");
inline const QString kEmptyName = QStringLiteral("Въведете описание на стоката!");
inline const QString kNameTooLong = QStringLiteral("Описанието на стоката е по-дълго от 60 символа!");
} // namespace stocktext

inline constexpr int kStokaWidth = 60; // StocksFact.Stoka

struct ShopItem {
    int id = 0;
    QString name;
};

// The active shops in name order that a clerk sees: only his own shop when he is bound to
// one (shopFilter > 0).
QList<ShopItem> visibleShops(store::Database& db, int shopFilter);

// The stock rows of one shop (shopId > 0) or of every shop the clerk may see (shopId 0: all
// shops, or only his own when shopFilter > 0), with the names they show: Barcode, Artikul,
// Marka, Model, Info, Price3, Count, Price1, Price2, Valute, DostPrice, DostVal, IDmodel,
// IDshop, CurrencyID, Id. The delivery prices (DostPrice, DostVal) are read only when
// `deliveryPrices` is set (administrators); otherwise they stay empty.
ReportQuery stockQuery(store::Database& db, int shopId, int shopFilter, bool deliveryPrices);

// The serial numbers in stock of a model in a shop, in order.
QStringList stockSerials(store::Database& db, int shopId, int modelId);

// A stock row as the label command takes it from the grid.
struct StockLabelSource {
    int modelId = 0;
    int count = 0;
    QString barkod, artikul, marka, model, info;
};
// One label per unit of each row, in the order of the rows (none for a count of 0 or less);
// each takes its model's description (read once per model).
QList<printing::LabelRow> stockLabels(store::Database& db, const QList<StockLabelSource>& rows);

// The invoiced stock of a shop: ID, IDShop, IDArt, Artikul, Shop, Stoka, Count, Price and
// NoDDS (the price without tax, Price / 1.2).
ReportQuery invoicedStockQuery(store::Database& db, int shopId);

// Corrects an invoiced-stock row (a posting). Refused: the row deleted meanwhile, an empty
// or too long description, a negative count or price.
void updateInvoicedStock(store::Database& db, int id, const QString& stoka, int count, double price);
// Deletes the rows (one posting); refused when one of them is gone already.
void deleteInvoicedStock(store::Database& db, const QList<int>& ids);

} // namespace reports
