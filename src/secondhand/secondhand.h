#pragma once
// Second-hand devices taken in on consignment (the table snd_hand): a private seller leaves a
// device under a numbered contract with a buy price and an asking price; the shop sells it
// and pays the seller out, in either order. Each step is one posting that books the cash,
// the income or the expense, the turnover and the profit through the shared ledgers, all in
// the home currency.
//
// The profit of a device is booked once, on the day of whichever of the sale and the pay-out
// comes second; cancelling the sale takes it back from that day.
#include "store/database.h"

#include <QDate>
#include <QString>
#include <optional>

namespace secondhand {

namespace text {
inline const QString kSaleNote = QStringLiteral("Продажба 2-ра употреба");
inline const QString kPayoutNote = QStringLiteral("Изплащане 2-ра употреба");
inline const QString kCancelNote = QStringLiteral("Анулиране продажба 2-ра употреба");
inline const QString kCancelBookNote = QStringLiteral("Анулиране на прод. 2-ра употреба - дог. №");

inline const QString kBadContractNo = QStringLiteral("Въведете коректен номер на договора");
inline const QString kContractTaken = QStringLiteral("Такъв номер на договор вече съществува");
inline const QString kNoArt = QStringLiteral("Въведете уред");
inline const QString kBadBuyPrice = QStringLiteral("Въведете коректна изкупна цена");
inline const QString kSaleNotAboveBuy = QStringLiteral("Въведете по-голяма цена от изкупната");
inline const QString kNoSellerName = QStringLiteral("Въведете имената на продавача");
inline const QString kNoSellerAddress = QStringLiteral("Въведете адреса на продавача");
inline const QString kBadEgn = QStringLiteral("Въведете коректен ЕГН на продавача");

inline const QString kNegativePrice = QStringLiteral("Не може да въвеждате отрицателна цена!");
inline const QString kBelowBuyPrice =
    QStringLiteral("Въвели сте цена, по-ниска от цената за изплащане по договора!\rЖелаете ли да "
                   "продължите с продажбата?");
inline const QString kNoClientName = QStringLiteral("Въведете имената на клиента!");
inline const QString kNoClientAddress = QStringLiteral("Въведете адреса на клиента!");
inline const QString kPositivePrice = QStringLiteral("Въведете положителна цена!");
inline const QString kAboveSalePrice = QStringLiteral("Сумата не може да бъде по-голяма от продажната цена ");
inline const QString kSaleNotAboveBuyChange =
    QStringLiteral("Продажната цена трябва да е по-голяма от изкупната!");
inline const QString kSaleBelowBuyAsk =
    QStringLiteral("Продажната цена  е по-малка от изкупната!\rЖелаете ли да продължите?");
inline const QString kCancelAsk = QStringLiteral("Продажбата ще бъде анулирана!\rЖелаете ли да продължите?");
inline const QString kReturnAsk = QStringLiteral(
    "Моля потвърдете връщането на уреда.\rСлед потвърждение уредът ще бъде изтрит от базата данни");
inline const QString kResetAsk = QStringLiteral(
    "ВНИМАНИЕ! Всички данни за приетите и\rпродадени уреди ще бъдат изтрити!\r\rЖелаете ли да продължите");
inline const QString kNotFound = QStringLiteral("Търсеният текст не е намерен!");

// Refusals of a device another workstation changed since the list was read.
inline const QString kGone = QStringLiteral("Уредът вече не съществува! Списъкът ще бъде зареден отново.");
inline const QString kAlreadySold = QStringLiteral("Уредът вече е продаден!");
inline const QString kNotSold = QStringLiteral("Уредът не е продаден!");
inline const QString kAlreadyPaid = QStringLiteral("Продавачът на уреда вече е изплатен!");
inline const QString kNotReturnable =
    QStringLiteral("Продаден или изплатен уред не може да бъде върнат на продавача!");
inline const QString kSoldNoPriceChange = QStringLiteral("Цените на продаден уред не могат да се променят!");
// A cancelled sale whose turnover or profit row is gone: nothing is changed.
inline const QString kCancelMissing = QStringLiteral("Продажбата не може да бъде анулирана: %1.");
inline const QString kNoTurnover = QStringLiteral("липсва оборотът на магазина за ");
inline const QString kNoProfit = QStringLiteral("липсва печалбата на магазина за ");

// The fields refusals name (store::Refusal::field()), for the window's focus.
inline const QString kFieldDogNo = QStringLiteral("DogNo");
inline const QString kFieldArt = QStringLiteral("Art");
inline const QString kFieldDlvPrice = QStringLiteral("DlvPrice");
inline const QString kFieldSalePrice = QStringLiteral("SalePrice");
inline const QString kFieldDlvNames = QStringLiteral("DlvNames");
inline const QString kFieldDlvAdres = QStringLiteral("DlvAdres");
inline const QString kFieldDlvEGN = QStringLiteral("DlvEGN");
inline const QString kFieldClientNames = QStringLiteral("ClientNames");
inline const QString kFieldClientAdres = QStringLiteral("ClientAdres");
inline const QString kFieldAmount = QStringLiteral("Amount");
} // namespace text

// Every device is taken in for this shop.
inline constexpr int kIntakeShop = 1;
inline constexpr int kCurrency = 1;

struct Device {
    int id = 0;
    QString dlvNames{}, dlvAdres{}, dlvLK{}, dlvEGN{};
    QString art{}, artNote{}, serial{};
    int dogNo = 0;
    bool payed = false;
    bool saled = false;
    QDate dateGet{}, datePay{}, dateSale{};
    QString saleInfo{}, clientNames{}, clientAdres{}, clientInfo{};
    double salePrice = 0;
    double dlvPrice = 0;
    int shopId = kIntakeShop;
};

std::optional<Device> readDevice(store::Database& db, int id);
// The shop's name, empty when there is no such shop.
QString shopName(store::Database& db, int shopId);

// ------------------------------------------------------------------ the list

enum class Filter { InShop, TakenIn, Sold, SoldUnpaid, PaidOut, Unpaid };
inline constexpr int kFilterCount = 6;
// "Само наличните уреди в магазина" ...
QString filterText(Filter filter);
bool hasPeriod(Filter filter);

// The devices the filter chooses (the period's dates bound as dates), with the shop's name
// as "ShopName", by shop and contract number.
store::Database::ValueRows devices(store::Database& db, Filter filter, const QDate& from, const QDate& to);

enum class SearchField { Art, Serial, DlvNames, DlvEGN, ClientNames, ClientInfo };
inline constexpr int kSearchFieldCount = 6;
QString searchCaption(SearchField field); // "Уред", "Сериен номер на уред" ...
enum class SearchWay { StartsWith, Contains };
// The devices whose field starts with or contains the text; every character of the text is
// itself ('%', '_', '\' and quotes too), the letters A-Z without regard to case.
store::Database::ValueRows search(store::Database& db, SearchField field, SearchWay way, const QString& text);

// ------------------------------------------------------------------ postings

// The largest contract number of the shop + 1, or 1.
int nextContractNo(store::Database& db, int shopId);

struct Intake {
    Device device{}; // the fields typed; id, flags and dates are set by the posting
    bool payNow = false;
    int clerkId = 0;
};
// Takes a device in: the checks in the dialog's order (refusals naming their field), the
// contract number checked unused in the shop inside the posting; the row with DateGet today;
// with payNow the row is paid today, then the cash row and the expense. Returns the row's Id.
int takeIn(store::Database& db, const Intake& intake);

struct Sale {
    int deviceId = 0;
    double price = 0;
    QString clientNames{}, clientAdres{}, clientInfo{}, saleInfo{};
    int clerkId = 0;
};
// The sale today: cash in, income, turnover, the profit when the seller is paid already, and
// the device sold (its sale price, the buyer and the date) as the last write.
void sell(store::Database& db, const Sale& sale);

// The highest amount a pay-out may take: the sale price of a sold device, else none (0).
double payoutLimit(const Device& device);
// The seller paid out today: expense, cash out, the profit when the device is sold already,
// and the device paid (its buy price becomes the amount).
void payOut(store::Database& db, int deviceId, double amount, int clerkId);

// The day the profit of a paid and sold device was booked: the later of sale and pay-out.
QDate profitDay(const Device& device);
// Cancels the sale: the device unsold (the buyer's data emptied), cash out and an expense
// today, the turnover of the sale's day and the profit of the day it was booked taken back
// (a profit row left at zero is deleted). A missing turnover or profit row refuses it.
void cancelSale(store::Database& db, int deviceId, int clerkId);

// Both prices of an unsold device; the buy price only while the seller is unpaid. The
// question about a paid device's sale price below its buy price is the window's.
void changePrices(store::Database& db, int deviceId, double buyPrice, double salePrice);

// Deletes an unsold, unpaid device.
void returnDevice(store::Database& db, int deviceId);

// Deletes every device of every shop.
void resetAll(store::Database& db);

} // namespace secondhand
