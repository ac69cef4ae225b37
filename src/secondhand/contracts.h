#pragma once
// The two contracts of a second-hand device: the consignment contract with the seller,
// composed here paragraph by paragraph (a window lays it out in its fonts and prints it), and
// the values of the sale contract's template placeholders.
#include "secondhand/secondhand.h"

#include <QList>
#include <QString>
#include <utility>

namespace store {
class Database;
}

namespace secondhand {

// The own firm the contracts name: the first active own firm.
struct Firm {
    QString name{}, adres{}, mol{}, dnum{}, bulstat{};
};
Firm ownFirm(store::Database& db);

// ------------------------------------------------------------------ the consignment contract

// Normal: Courier New 9, black; title: Courier New 12, bold and underlined, navy; bold:
// Courier New 9, bold, black.
enum class Style { Normal, Title, Bold };

// A piece of a paragraph in one style; kLineBreak inside a text breaks the line.
struct Run {
    QString text{};
    Style style = Style::Normal;
};
inline constexpr QChar kLineBreak = QChar(0x2028);

struct Paragraph {
    QList<Run> runs{};
    bool centred = false;
    bool rule = false; // a horizontal rule in place of text
    QString text() const;
};

// The price as the contract writes it: "%8.2f" ("  150.00").
QString contractPrice(double price);

// The contract of the device, paragraph by paragraph. A value that is missing is empty.
QList<Paragraph> consignmentContract(const Device& device, const Firm& firm, const QString& shop);
// The same, read from the database (the device's shop and the own firm).
QList<Paragraph> consignmentContract(store::Database& db, const Device& device);

// ------------------------------------------------------------------ the sale contract

inline const QString kSaleTemplate = QStringLiteral("salecontract.rtf");
inline const QString kNoSaleTemplate = QStringLiteral("Не е намерен RTF-файла с договора за продажба.");

// What the sale dialog gave, beside the device.
struct SaleTexts {
    QString clientNames{}, clientAdres{}, clientInfo{}, saleInfo{};
    QString price{}; // as the dialog shows it
    double amount = 0;
};

// The placeholders and their values in the order they are replaced ("$date$" first), each
// value cut to 255 characters.
QList<std::pair<QString, QString>> saleContractValues(const Device& device, const Firm& firm,
                                                      const QString& shop, const SaleTexts& sale);

} // namespace secondhand
