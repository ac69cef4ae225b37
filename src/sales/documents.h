#pragma once
#include <QString>

namespace core {
class Settings;
}

// The numbering of the warehouse receipt: a counter of this user on this workstation
// ("Number of document"), created as 0 when missing.
namespace sales {

namespace doctext {
inline const QString kNoRecipient =
    QStringLiteral("Моля въведете клиент преди да отпечатате складовата разписка");
inline const QString kAskPrinted = QStringLiteral("Коректно ли се отпечата стоковата разписка?");
inline const QString kNoPrinter = QStringLiteral("Проверете дали имате инсталиран принтер!");
inline const QString kListingHeader = QStringLiteral("Продажба oт дата ");
} // namespace doctext

// The number the next receipt proposes: the counter + 1.
int proposedReceiptNumber(core::Settings& settings);
// After a print the clerk confirmed: the counter becomes the proposed number, whatever
// number was typed on the receipt.
void confirmReceiptPrinted(core::Settings& settings, int proposed);

} // namespace sales
