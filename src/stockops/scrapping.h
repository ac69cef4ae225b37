#pragma once
#include "store/rates.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace store {
class Database;
}

// Writing goods of the central warehouse off: the list of lines gathered in the scrap window
// and the posting that closes it (a sales row at price 0 per line, the stock and its value,
// the serials, and the lost average delivery value booked as a negative profit).
namespace stockops {

inline constexpr int kScrapShop = 1;

namespace scraptext {
inline const QString kMemo = QStringLiteral("Бракуване");
inline const QString kNoStock = QStringLiteral("Няма наличности в избрания магазин");
inline const QString kWholeCountListed =
    QStringLiteral("Вече сте въвели цялото налично количество от този артикул в описа за бракуване!");
inline const QString kTooMany = QStringLiteral("Въвели сте по-голям брой за продажба от текущата наличност");
inline const QString kNotPositive = QStringLiteral("Не можете да въведете отрицателни или нулеви количества");
inline const QString kAskLeave = QStringLiteral("Желаете ли да излезете без запис на брака?");
inline const QString kAskClose = QStringLiteral("Желаете ли да приключите текущата операция?");
inline const QString kSerialNotFound = QStringLiteral("Не е намерен такъв сериен номер");
inline const QString kCodeNotFound = QStringLiteral("Не е намерен артикул с този код");
// The progress window of the closing, and the wait message while the window opens.
inline const QString kClosingProgress = QStringLiteral("Запис на справки за брака");
inline const QString kLoadingStock = QStringLiteral("Зареждане на наличностите, моля изчакайте ....");
// The stock changed under the list since it was gathered (the list stays for a new try).
inline const QString kStockChanged = QStringLiteral(
    "Наличността на артикул от описа за бракуване е променена!\rПроверете описа и опитайте отново.");
} // namespace scraptext

// A line of the scrap list.
struct ScrapLine {
    int modelId = 0;
    int count = 1;
    int currencyId = 1; // the stock row's currency
    QString serNo{};    // the serial scrapped, or empty
    QString sis{};
    int num = 0;
    QString note{};
};

// What is left of the stock row's count once the listed lines of the model are taken out.
int remainingCount(int stockCount, const QList<ScrapLine>& lines, int modelId);

enum class LineCheck { Ok, TooMany, NotPositive };
LineCheck checkScrapCount(int count, int remaining);

// The loss per unit of a line sold at `price` in `lineCurrency`, in the model's currency:
// price − MidPrice, through the rates when the currencies differ. Empty when a rate that is
// needed is missing or 0 (a price of 0 needs none: the loss is −MidPrice).
std::optional<double> lossPerUnit(double price, int lineCurrency, double midPrice, int modelCurrency,
                                  const std::optional<store::Rates>& rates);

struct ScrapRequest {
    QDate date;
    int userId = 0;
    QList<ScrapLine> lines{}; // in the order entered
};

// Closes a scrapping as one posting; nothing is written unless every line can be. A line
// whose stock row or serial is no longer there refuses the whole list (store::Refusal,
// kStockChanged). `progress` is told the number of lines written so far (it only reports:
// it runs inside the posting).
void postScrapping(store::Database& db, const ScrapRequest& request,
                   const std::function<void(int done)>& progress = {});

} // namespace stockops
