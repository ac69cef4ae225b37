#pragma once
// The direct sale: goods of one shop sold at the counter, dated today, in leva, paid in cash
// or financed by a leasing company with the client's down payment. Writing it is one
// posting built on the sale closing's goods part (sales/closing.h): the stock rows and
// serials are read again inside it, and a count another workstation sold meanwhile refuses
// the whole sale.
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace store {
class Database;
}

namespace sales {

namespace directtext {
inline const QString kOtherShop = QStringLiteral("Започната е продажба от магазин ");
inline const QString kOtherShop2 = QStringLiteral("a Вие се опитвате да продададете стока от ");
inline const QString kFinishFirst = QStringLiteral("Първо завършете започната продажба!");
inline const QString kAwayShop = QStringLiteral("Не можете да продавате стоки от отдалечен магазин");
inline const QString kAllListed = QStringLiteral("Вече сте въвели цялата наличност в описа за придажба!");
inline const QString kOtherPrice =
    QStringLiteral("Въвели сте различна цена от обявената!\rЖелаете ли да продължите?");
inline const QString kSerialListed = QStringLiteral("Този сериен номер вече е въведен в описа за продажба!");
inline const QString kCashEqualsTotal = QStringLiteral(
    "Не може да продавате стоки през лизингови компании и\rклиентската вноска да е равна на общата сума!");
inline const QString kNoContract = QStringLiteral("Въведете номер на лизингов договор!");
inline const QString kCashNote = QStringLiteral("Продажба - плащане в брой");
inline const QString kDownPaymentCashNote = QStringLiteral("Клиентска вноска при продажба чрез ");
inline const QString kNoContractText = QStringLiteral("Без договор");
inline const QString kPayCash = QStringLiteral("Плащане в брой");
inline const QString kCashOutside =
    QStringLiteral("Платената в брой сума трябва да е между 0 и общата сума!");
// Shown beside the contract number when it refuses a key.
inline const QString kContractKeys =
    QStringLiteral("Номерът на договора е до 14 знака: цифри и знаците \"-\", \".\", \"/\"");
} // namespace directtext

inline constexpr int kContractMaxLength = 14;

// The characters a contract number may hold: "-", ".", "/" and the digits.
bool contractCharAllowed(QChar c);

struct DirectSaleLine {
    int modelId = 0;
    QString art, marka, model; // the model's names
    int amnt = 1;
    double price = 0; // one unit, leva
    QString serial{};
    // "Art Marka Model"
    QString text() const;
    double suma() const;
};

struct DirectSale {
    int shopId = 0;
    int userId = 0;
    QDate date; // today
    QList<DirectSaleLine> lines;
    double cashPaid = 0;       // the cash taken now (all of it for a cash sale)
    int creditorId = 0;        // 0: paid in cash
    bool contractUsed = false; // the company works with contract numbers
    QString contract{};        // the contract number as typed
};

// What F10 reads of the selected stock row: its shop, its count and price, its model.
struct DirectStockRow {
    QString shopName;
    bool away = false;
    int count = 0;
    double price3 = 0;
    int currencyId = 1; // the stock row's prices
    int valId = 1;      // the model's currency
    QString art, marka, model;
};
std::optional<DirectStockRow> directStockRow(store::Database& db, int shopId, int modelId);

double directSaleTotal(const QList<DirectSaleLine>& lines);

// "Клиентска вноска " + ("по дог. " + number + "; ") + "предния запис" / "предните N записa",
// cut to the account's note.
QString downPaymentNote(const QString& contract, int lines);

struct DirectSaleResult {
    bool written = false;
    enum Field { None, CashPaid, Contract } field = None; // where a refusal points
    QString refusal{}; // empty with written false: nothing to write (a total of 0)
};

// The refusals that need no database, in the window's order: a total of 0 (nothing to
// write, no message), a leasing sale paid whole in cash, a missing contract number.
std::optional<DirectSaleResult> directSaleRefusal(const DirectSale& sale);

// Checks and writes the sale in one posting: the goods (closing.h), the cash row of the
// cash paid, and for a leasing company the account rows of its lines and the down
// payment. A sale whose total is 0 writes nothing. A line whose count, price or sum is not
// positive (or not a finite amount within store::check's bound), cash paid outside 0..the
// total, a date outside store::check's years, a company that does not exist or goods another
// workstation sold meanwhile (as closeSale() refuses them) is refused (store::Refusal) with
// nothing written.
DirectSaleResult writeDirectSale(store::Database& db, const DirectSale& sale);

} // namespace sales
