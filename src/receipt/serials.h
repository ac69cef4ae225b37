#pragma once
#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace store {
class Database;
}

// Serial numbers: the checks of the capture dialog, the generator of consecutive numbers,
// replacing the serials of a stock row, and finding the delivery a serial came with.
namespace receipt {

namespace sntext {
inline const QString kMaxReached = QStringLiteral(
    "Вече сте въвели максималния брой серийни номера\rспоред въведения от Вас брой при доставката");
inline const QString kInStock = QStringLiteral("Този сериен номер вече е въведен за избрания артикул!");
inline const QString kInList = QStringLiteral("Вече има такъв сериен номер");
inline const QString kGeneratedDuplicates = QStringLiteral(
    "Генерирани са серийни номера, които съвпадат с вече въведени\rи налични в момента серийни номера. "
    "Дубираните серийни номера \rса %1 бр. и са изтрити от генерираната поредица");
inline const QString kFewer = QStringLiteral(
    "Въвели сте по-малко серийни номера \rот бройките на доставяния артикул\r\rАко продължите, серийните "
    "номера, които сте въвели\rще бъдат изтрити. Желаете ли да продължите?");
inline const QString kRemoteShop = QStringLiteral(
    "След редакция на серийните номера в отдалечен магазин, задължително\rтрябва да направите пълен "
    "експорт на наличността към този магазин.\rПреди това е необходимо да изискате отчет за продажбите "
    "до момента\rот отдалечения магазин и да ги импортирате\r\rЖелаете ли да продължите с редакцията?");
inline const QString kEmpty = QStringLiteral("Не можете да въвеждате празен сериен номер!");
inline const QString kNoneFound =
    QStringLiteral("Няма намерени серийни номера, започващи\rс въведените от Вас цифри!");
} // namespace sntext

inline constexpr int kSerialWidth = 25;

// The serials of a model in stock, in every shop: the set a new serial is checked against
// (exact, case-sensitive).
QSet<QString> serialsInStock(store::Database& db, int modelId);

// The start number as the generator counts it: its decimal digits without leading zeros
// ("0" for none). Empty when the text holds anything but digits.
QString normalizedNumber(const QString& digits);
// The decimal number one above, in exact text ("999" -> "1000"), whatever its length.
QString nextNumber(const QString& digits);

struct Generated {
    QStringList serials; // kept, in order
    int discarded = 0;   // already in stock or in the list
};
// `count` consecutive numbers from `start`, without those in stock or in the working list.
Generated generateSerials(const QString& start, int count, const QSet<QString>& inStock,
                          const QStringList& inList);

// Replaces the serials of one stock row (shop, model) by `serials` in one posting. A serial
// listed twice, an empty one, or more serials than the stock row's units are refused
// (store::Refusal) with nothing written.
void replaceStockSerials(store::Database& db, int shopId, int modelId, const QStringList& serials);

// Received serials (HistSerials) beginning with `prefix`, a true prefix match of the text as
// typed, with their model's names.
struct FoundSerial {
    QString serNo;
    int modelId = 0;
    QString artikul;
    QString marka;
    QString model;
};
QList<FoundSerial> findReceivedSerials(store::Database& db, const QString& prefix);

// The delivery a serial came with (its first HistSerials row).
struct SerialDelivery {
    QString supplier;
    double price = 0;
    QString currency;
    QString shop;
    QDate date;
};
std::optional<SerialDelivery> deliveryOfSerial(store::Database& db, const QString& serNo);

} // namespace receipt
