#pragma once
#include "printing/labellist.h"
#include "store/locks.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace store {
class Database;
}

// The delivery document while it is assembled: its header, its lines (one per model, in the
// order they were entered) and the serial numbers captured for them. Nothing here writes the
// stock, price or payment tables; the list lives in memory until the delivery is closed or
// abandoned. The one write is the model's last retail price, stored when a line is saved.
namespace receipt {

namespace dosttext {
inline const QString kShopLocked = store::kShopLockedText;
inline const QString kNoSuppliers = QStringLiteral("Въведете  доставчици!");
inline const QString kInitialLoading = QStringLiteral("Завеждане");
inline const QString kModelInList = QStringLiteral("Този артикул вече е въведен в доставката");
inline const QString kZeroLine = QStringLiteral("Не можете да въвеждате нулеви цени или бройки при доставка");
inline const QString kAskDeleteLine =
    QStringLiteral("Желаете ли да изтриете избрания артикул\rот списъка за доставки?");
inline const QString kAskLeave = QStringLiteral("Желаете ли изход без запис?");
// Refusals of the closing for a list that did not come through the line dialog.
inline const QString kNegativeLine =
    QStringLiteral("Не можете да въвеждате отрицателни цени или бройки при доставка");
inline const QString kSerialTwice = QStringLiteral("Серийният номер %1 на %2 е въведен повече от веднъж!");
inline const QString kTooManySerials =
    QStringLiteral("Серийните номера на %1 са повече от доставяните бройки (%2)!");
inline const QString kEmptySerial = QStringLiteral("Има празен сериен номер на %1!");
} // namespace dosttext

struct DeliveryHeader {
    int shopId = 1; // the receiving shop: the central warehouse
    QString shopName;
    QDate date;
    QString dateText;
    int supplierId = 0; // 0 for an initial loading
    QString supplierName;
    bool initSklad = false;
};

// A line of the list: one model, its count, delivery price and selling prices.
struct DeliveryLine {
    int modelId = 0;
    int count = 1;
    double price = 0; // one unit, in valId
    int valId = 1;
    double sum = 0; // price x count
    double price1 = 0, price2 = 0, price3 = 0;
    int valIdDr = 1; // currency of the selling prices
    bool prnLabel = true;
    // Looked up by the model, for showing and printing.
    int idArt = 0;
    QString artikul, marka, model, info, barkod;
};

// A serial number captured for a line ("idArt" is the model).
struct SerialRow {
    int modelId = 0;
    QString serNo;
    QString note;
    QString sis;
    int num = 0;
    bool operator==(const SerialRow&) const = default;
};

class DeliveryList {
public:
    bool contains(int modelId) const;
    bool isEmpty() const { return lines_.isEmpty(); }
    // Appends a line with the serials captured for it (a model already listed is refused).
    bool add(const DeliveryLine& line, const QList<SerialRow>& serials);
    // Removes a line and its serials.
    void remove(int modelId);
    void clear();
    const QList<DeliveryLine>& lines() const { return lines_; } // in the order entered
    const QList<SerialRow>& serials() const { return serials_; }
    QList<SerialRow> serialsOf(int modelId) const;
    std::optional<DeliveryLine> line(int modelId) const;

private:
    QList<DeliveryLine> lines_;
    QList<SerialRow> serials_;
};

// An earlier delivery of the model, for the box "Предишни доставки".
struct PreviousDelivery {
    QDate date;
    double price = 0;
    QString currency;
    int count = 0;
};

// What the line dialog opens with for a model: the new line's defaults, whether the retail
// price is fixed by an existing stock row, and the information boxes.
struct LineStart {
    DeliveryLine line;
    bool stockRowExists = false;      // P3 and its currency are then read-only
    QList<PreviousDelivery> previous; // newest first
    double midPrice = 0;
    QString midCurrency;
    QVariant lastPrice; // null when the model has none
    QString lastCurrency;
    QString heading;    // the article
    QString subheading; // brand and model joined by one blank
};
LineStart startLine(store::Database& db, int modelId, int shopId);

// The check of "Запис": zero count, zero delivery price or no selling price; and a count or
// price below 0, or one that is not a finite amount within store::check's bounds.
std::optional<QString> lineRefusal(const DeliveryLine& line);

// Everything a delivery must be before it is posted, refused (store::Refusal) with the text
// the window shows: each line as lineRefusal() has it with known currencies and a sum within
// the bounds, the date in the chain's years, the receiving shop and (for a purchase) the
// supplier existing, and with `withSerials` no serial empty, none listed twice for a model and
// no more serials on a line than its count.
void checkDelivery(store::Database& db, const DeliveryHeader& header, const DeliveryList& list,
                   bool withSerials);
// Stores the line's retail price as the model's last price (kept even when the delivery is
// abandoned).
void rememberLastPrice(store::Database& db, int modelId, double price3, int valIdDr);

// Active suppliers in table order, for the supplier choice.
struct SupplierChoice {
    int id = 0;
    QString name;
};
QList<SupplierChoice> activeSuppliers(store::Database& db);
QString shopName(store::Database& db, int shopId);

// One print row per serial (count 1) when serials are shown and the line has them, else one
// row for the line; in the order the lines were entered.
struct PrintRow {
    DeliveryLine line;
    int count = 0;
    QString serNo;
};
QList<PrintRow> printRows(const DeliveryList& list, bool serialsShown);

// The footer texts of the print: for each currency with a total above 0, the total
// ("%11.2f" trimmed), a blank, the currency code and "; ".
struct PrintTotals {
    QString delivery; // price x count by delivery currency
    QString retail;   // P3 x count by selling currency
};
PrintTotals printTotals(const DeliveryList& list);

// The label rows of the lines marked for labels: as many as each line's count.
QList<printing::LabelRow> labelRows(store::Database& db, const DeliveryList& list);

} // namespace receipt
