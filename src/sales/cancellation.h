#pragma once
#include <QDate>
#include <QString>
#include <optional>

namespace store {
class Database;
}

// Cancelling one sold line from the sales report: the line goes back into the stock of its
// shop with its serial number, and the shop's stock value, the day's turnover and profit,
// the cash of the central warehouse and the leasing records lose what its sale gave them.
// One posting: it lands whole or not at all.
namespace sales {

namespace canceltext {
inline const QString kScrapping = QStringLiteral("Не можете да анулирате бракуване!");
inline const QString kLeasingMemo = QStringLiteral("Не можете да анулирате лизингова продажба!");
inline const QString kLeasingRowsMissing =
    QStringLiteral("Не може да бъдат намерени данни в плащанията чрез лизингови компании");
// "бъдe" and "aнулирана" carry a Latin e and a Latin a.
inline const QString kLeasingPaid =
    QStringLiteral("Не може да бъдe aнулирана продажбата,\rзащото вече е постъпило плащане от ");
inline const QString kAsk = QStringLiteral("ВНИМАНИЕ! Ще бъде анулирана маркираната от Вас продажба!\r\r"
                                           "Желаете ли да продължите?");
inline const QString kAskCaption = QStringLiteral("Анулиране");
inline const QString kStockLine =
    QStringLiteral("Наличността в магазина е увеличена с бройките от анулираната продажба");
inline const QString kSerialLine =
    QStringLiteral("Добавен е серийният номер на върнатия артикул в базата данни с наличностите");
inline const QString kNoContractLine =
    QStringLiteral("Задължението на %1 не е променено, парите са върнати касово");
inline const QString kCashNote = QStringLiteral("От анулирана продажба");
// Refusals of the reversal itself: nothing is written.
inline const QString kGone = QStringLiteral("Продажбата вече е анулирана от друг потребител.");
inline const QString kContractShared = QStringLiteral(
    "Лизингов договор %1 / %2 покрива и други продадени артикули.\r"
    "Анулирането на един от тях би изтрило плащанията и на останалите.\rПродажбата не е анулирана.");
inline const QString kMissing = QStringLiteral("Продажбата не може да бъде анулирана: %1.");
// The unit would come back as a second piece with a serial number that a shop holds already
// (received again after the sale): %1 the serial number, %2 the shop's name.
inline const QString kSerialInStock =
    QStringLiteral("Серийният номер %1 отново е в наличност в магазин \"%2\".\r"
                   "Един артикул не може да бъде два пъти в наличност.\rПродажбата не е анулирана.");
// The unit would go back to a model no window shows: %1 its brand and model.
inline const QString kModelInactive =
    QStringLiteral("Артикулът %1 е деактивиран в номенклатурата.\r"
                   "Активирайте го и опитайте отново.\rПродажбата не е анулирана.");
} // namespace canceltext

// Whether the sales report offers the cancellation for a line sold on `saleDate`: within
// the last 45 days always, older lines only with a serial number.
bool cancellable(const QDate& saleDate, bool hasSerial, const QDate& today);

// The refusals a line meets before the question is asked (a scrapping, a line marked as
// leasing, a leasing contract without rows or already paid, a contract other lines share,
// a model deactivated since the sale, a serial number that is in stock again); nothing when
// it may be cancelled. An unknown IDSales is refused with kGone.
std::optional<QString> cancelRefusal(store::Database& db, int idSales);

// Reverses the line in one posting after checking again everything cancelRefusal() checks
// (another workstation may have cancelled it or changed its contract meanwhile) and every
// row and rate the reversal needs, before anything is written; returns the lines of what
// was done, each ended by '\r'. What it finds wrong is refused (store::Refusal, with the
// text cancelRefusal() gives, kGone, kMissing, kSerialInStock or kModelInactive) with
// nothing written.
QString cancelSale(store::Database& db, int idSales, int userId);

} // namespace sales
