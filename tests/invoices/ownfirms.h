/*
 * Inserts the two MyInfo rows that the invoice suites rely on, with fixed IDs 1 and 2. The suites
 * call it once, right after opening fresh bases.
 */
#pragma once
// The own firms of the invoice suites: 1 "Велора ЕООД" registered for VAT, 2 "Малка фирма" not.
#include "store/database.h"

namespace vt {

// firstAddress lets a suite change only firm 1's address.
inline void seedOwnFirms(store::Database& db,
                         const QString& firstAddress = QStringLiteral("гр. София, бул. Витоша 1")) {
    // DDS true marks firm 1 as a VAT issuer, to match documents built with vatIssuer set for firm
    // 1.
    db.insert("MyInfo", {{"ID", 1},
                         {"Name", "Велора ЕООД"},
                         {"BULSTAT", "204918273"},
                         {"DNUM", "2049182735"},
                         {"MOL", "Петър Петров"},
                         {"Adres", firstAddress},
                         {"DDS", true},
                         {"Active", true}});
    db.insert("MyInfo", {{"ID", 2},
                         {"Name", "Малка фирма"},
                         {"BULSTAT", "111222333"},
                         {"DNUM", "1112223334"},
                         {"MOL", "Мария Иванова"},
                         {"Adres", "Пловдив"},
                         {"DDS", false},
                         {"Active", true}});
}

} // namespace vt
