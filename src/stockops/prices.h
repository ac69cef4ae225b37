#pragma once
#include "store/locks.h"
#include "store/rates.h"

#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <optional>

namespace store {
class Database;
}

// Selling prices of goods in stock: the change of one stock row (which moves the shop's stock
// value between its currency columns) and the revision of the central warehouse (a list of
// new prices saved at once). Neither keeps a price history nor books a profit; the model's
// last retail price follows the new retail price.
namespace stockops {

namespace pricetext {
inline const QString kShopLocked = store::kShopLockedText;
inline const QString kStocksLocked = QStringLiteral(
    "В момента друг потребител работи с базата данни за наличностите\rМоля, изчакайте и опитайте "
    "отново след няколко минути");
inline const QString kRemoteShop = QStringLiteral(
    "Не можете да променяте цените в отдалечен магазин\r\rЗа да променяте цени в отдалечен магазин, първо "
    "изискайте\rот магазина да направят отчет на продажбите до момента,\rзаредете отчета и едва след това "
    "изберете от "
    "менюто\r\"Операции / Ревизия на цени и наличности\". След приключване\rна промените, изпратете пълен "
    "експорт на "
    "наличностите към\rотдалечения магазин");
inline const QString kZeroPrice = QStringLiteral("Не можете да въвеждате нулева или отрицателна цена!");
inline const QString kNoNomenclature = QStringLiteral("Няма въведени стоки в номенклатурата!");
inline const QString kNoStockForRevision =
    QStringLiteral("Няма наличности в магазина, в който желаете да правите ревизия");
inline const QString kNothingToRevise = QStringLiteral("Няма налични стоки за ревизия в избрания магазин");
inline const QString kAskLeaveRevision =
    QStringLiteral("Желаете ли изход без запис на въведените от Вас данни?");
inline const QString kAskSaveRevision =
    QStringLiteral("Желаете ли да приключите с промените и новите цени и наличности да бъдат записани?");
inline const QString kAskPrintChanges = QStringLiteral("Желаете ли да отпечатате документ за промените?");
// The progress window while the revision is read and while it is saved.
inline const QString kLoadingRevision = QStringLiteral("Зареждане на данни, моля изчакайте ...");
inline const QString kSavingRevision = QStringLiteral("Запис на промените, моля изчакайте ...");
// A rate the conversion needs is missing or 0 on today's rates row.
inline const QString kNoRate =
    QStringLiteral("Няма въведен курс за избраната валута към днешна дата!\rЦените не са променени.");
QString missingStockRowText(int modelId, int shopId); // "Error: idModel=..."
// The fields a price change's refusals name (store::Refusal::field()): the retail price, the
// stock row.
inline const QString kPriceField = QStringLiteral("Price3");
inline const QString kStockRowField = QStringLiteral("Stocks");
} // namespace pricetext

// Price1, Price2, Price3 in one currency.
struct Prices {
    double price1 = 0, price2 = 0, price3 = 0;
    int currencyId = 1;
    bool operator==(const Prices&) const = default;
};

// ------------------------------------------------------------------ one stock row

struct StockRow {
    int shopId = 0;
    int modelId = 0;
    int count = 0;
    Prices prices;
};
std::optional<StockRow> stockRow(store::Database& db, int shopId, int modelId);

// Stores the new prices in the stock row of (shop, model), makes them the model's last retail
// price and moves the shop's stock value: old Price3 × Count out of the old currency's column,
// Count × new Price3 into the new one. One posting. Prices that are not finite amounts of
// 0 or more, or an unknown currency, are refused (store::Refusal); so are, with nothing
// written, a retail price of 0 or less (kZeroPrice, naming kPriceField) and a stock row that
// no longer exists (missingStockRowText(), naming kStockRowField).
void changeStockPrices(store::Database& db, int shopId, int modelId, const Prices& prices);

// ------------------------------------------------------------------ the revision

struct RevisionRow {
    int modelId = 0;
    Prices current;
    std::optional<Prices> next; // the new prices; empty while the row is unchanged
    // Shown beside the prices.
    QString barkod, art, marka, model, info;
    bool changed() const { return next.has_value(); }
};

// Every stock row of the shop with its model's names, by article, brand and model.
// `progress` is told the number of rows read so far.
QList<RevisionRow> loadRevision(store::Database& db, int shopId,
                                const std::function<void(int done)>& progress = {});

// The new prices a row dialog opens with: the current ones rounded to the cent.
Prices startChange(const RevisionRow& row);
// The three prices converted from their currency to `toCurrency` at the given rates, each
// rounded to the cent. Empty when a rate the conversion needs is missing or 0.
std::optional<Prices> convertPrices(const Prices& prices, int toCurrency,
                                    const std::optional<store::Rates>& rates);

enum class ChangeCheck { Ok, NegativePrice };
// "Запис" of the row dialog: an empty (0) retail price falls back to the current one; a
// negative one is refused.
ChangeCheck finishChange(const RevisionRow& row, Prices& next);

struct RevisionSaved {
    int written = 0;
    QList<int> missingModels; // changed rows whose stock row vanished meanwhile
};
// Writes the new prices of every changed row into the shop's stock rows and the models' last
// retail prices, in one posting. The shop's stock value is not moved. Before anything is
// written a changed row is refused (store::Refusal, naming the model) when a price is not a
// finite amount of 0 or more, its currency is unknown, or its retail price is 0 or less
// (unless it is the row's own retail price of 0, left as it was). `progress` is told the
// number of changed rows written so far (it only reports: it runs inside the posting).
RevisionSaved saveRevision(store::Database& db, int shopId, const QList<RevisionRow>& rows,
                           const std::function<void(int done)>& progress = {});

} // namespace stockops
