/*
 * Keeps the receipt counter in the settings: a proposal reads it plus one, creating it as 0 when
 * missing; only a confirmed print stores and syncs the number.
 */
#include "sales/documents.h"

#include "core/settings.h"

namespace sales {

int proposedReceiptNumber(core::Settings& settings) {
    if (!settings.contains(core::keys::NumberOfDocument)) settings.set(core::keys::NumberOfDocument, 0);
    return settings.integer(core::keys::NumberOfDocument, 0) + 1;
}

void confirmReceiptPrinted(core::Settings& settings, int proposed) {
    settings.set(core::keys::NumberOfDocument, proposed);
    settings.sync();
}

} // namespace sales
