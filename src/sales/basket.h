#pragma once
#include "core/money.h"
#include "store/locks.h"
#include "store/rates.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace store {
class Database;
}

// The sales basket while a sale is assembled: the selling shop's stock as it was read when
// the window opened, the serial numbers of that stock, and the lines of the sale in the
// order they were entered. Nothing here writes the shared tables; closing the sale does
// (sales/closing.h).
namespace sales {

namespace saletext {
inline const QString kNoModels = QStringLiteral("Няма въведени стоки в номенклатурата!");
inline const QString kNoStock =
    QStringLiteral("Няма наличности в магазина, от който желаете да продавате стоки");
inline const QString kShopLocked = store::kShopLockedText;
inline const QString kAllTaken =
    QStringLiteral("Вече сте въвели цялото налично количество от този артикул в описа за продажба!");
inline const QString kCountTooBig =
    QStringLiteral("Въвели сте по-голям брой за продажба от текущата наличност");
inline const QString kCountNotPositive =
    QStringLiteral("Не можете да въведете отрицателни или нулеви количества за продажба");
inline const QString kPriceNotPositive = QStringLiteral("Не можете да въведете отрицателна или нулева цена");
inline const QString kBelowAverage = QStringLiteral(
    "ВНИАМНИЕ! Цената, която сте въвели като продажна\rе по-малка от средната доставна цена за тази "
    "стока\r\rЖелаете ли да запишете продажбата с въведената от Вас цена?");
inline const QString kAskLeave = QStringLiteral("Желаете ли да излезете без запис на прoдажбите?");
inline const QString kNoOwnFirms =
    QStringLiteral("Няма въведени собствени фирми!\rЖелаете ли да въведете фирми?");
inline const QString kNoInvoiceStock = QStringLiteral("Няма фактурни наличности");
inline const QString kEmptyBasket = QStringLiteral("Няма описани стоки за продажба");
inline const QString kCodeNotFound = QStringLiteral("Не е намерен артикул с този код");
inline const QString kSerialNotFound = QStringLiteral("Не е намерен такъв сериен номер");
inline const QString kCentralShop = QStringLiteral("_Централен склад");
} // namespace saletext

inline constexpr int kSellingShop = 1;

// A stock row of the selling shop with its model's names.
struct StockRow {
    int modelId = 0;
    int count = 0;
    double price1 = 0, price2 = 0, price3 = 0;
    int currencyId = 1;
    QString art, marka, model, info, barkod;
};

// A serial number in the selling shop's stock.
struct SerialEntry {
    int modelId = 0;
    QString serNo;
    QString sis;
    int num = 0;
    QString note;
    bool operator==(const SerialEntry&) const = default;
};

// One line of the sale.
struct BasketLine {
    int modelId = 0;
    double price = 0; // one unit, in valId
    int valId = 1;
    int count = 1;
    double sum = 0;    // RoundMoney(price × count)
    QString memo;      // the clerk's note, 35
    int idLClient = 0; // 0: none
    int idClient = 0;  // wholesale client: stays 0 here
    QString serNo;
    QString note; // the note kept with the serial
    QString sis;
    int num = 0;
    // Shown only.
    QString art, marka, model, barkod, info, client;
};

// The stock rows of a shop with their models' names, and the serials of that shop.
QList<StockRow> loadStock(store::Database& db, int shopId);
QList<SerialEntry> loadSerials(store::Database& db, int shopId);
bool hasModels(store::Database& db);

// The three price columns of the chooser "Colona".
enum class PriceColumn { Retail = 0, Price2 = 1, Price1 = 2 };
QStringList priceColumnTexts();

struct UnitPrice {
    double price = 0;
    int valId = 1;
};
// The unit price and currency a price column gives for a stock row.
UnitPrice priceFor(const StockRow& stock, PriceColumn column);

// A unit price moved from one currency to another through the rates of the sale date,
// computed in double and rounded to the cent.
double convertPrice(double price, const store::Rates& rates, int fromCurrency, int toCurrency);
// The discount of `percent` off a unit price, rounded to the cent.
double discounted(double price, double percent);
double lineSum(double price, int count);

// Why a line cannot be saved, and which box gets the focus.
struct LineRefusal {
    enum Field { Count, Price };
    QString text;
    Field field;
    bool resetCount; // the count goes back to 1
};
std::optional<LineRefusal> lineRefusal(int count, double price, int remaining);

// True when the price is below the model's average delivery price converted into the
// line's currency. The comparison is made in single precision: an average such as 10.10,
// which a float holds as slightly more, asks even for the same price.
bool belowAveragePrice(store::Database& db, int modelId, double price, int valId, const store::Rates& rates);

class Basket {
public:
    const QList<BasketLine>& lines() const { return lines_; }
    bool isEmpty() const { return lines_.isEmpty(); }
    int countOf(int modelId) const;
    // The stock count less what the basket already holds of the model.
    int remaining(const StockRow& stock) const { return stock.count - countOf(stock.modelId); }
    bool hasSerial(int modelId, const QString& serNo) const;
    void append(const BasketLine& line) { lines_ << line; }
    // Removes a line; the serial it carried (if any) comes back.
    std::optional<SerialEntry> removeAt(int index);
    void clear() { lines_.clear(); }

private:
    QList<BasketLine> lines_;
};

// The serials of the shop minus those in the basket, kept in the order read.
class SerialList {
public:
    void setAll(QList<SerialEntry> all) { rows_ = std::move(all); }
    QList<SerialEntry> of(int modelId) const;
    void take(int modelId, const QString& serNo);
    void putBack(const SerialEntry& s) { rows_ << s; }
    bool isEmpty() const { return rows_.isEmpty(); }

private:
    QList<SerialEntry> rows_;
};

// The totals of the warehouse receipt: the basket's sums per currency.
core::PerCurrency totalsByCurrency(const QList<BasketLine>& lines);

} // namespace sales
