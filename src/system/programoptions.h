#pragma once
#include <QList>
#include <QString>

namespace store {
class Database;
}

namespace sys {

// The options of the page "Настройки" as the settings store keeps them. "More prices" and
// "import-export" can never be switched on from the settings window: saving stores false.
struct ProgramOptions {
    bool serials = true;       // "Serials"
    bool startLeasing = false; // "Start Leasing"
    bool morePrices = false;   // "More prices"
    bool opis = true;          // "Opis"
    bool autoArchive = false;  // "AutoArchive"
    bool artcodes = true;      // "View artcodes"
    bool importExport = false; // "import-export"
    bool operator==(const ProgramOptions&) const = default;
};

// Reads the options, writing "AutoArchive" = false first when it is missing.
ProgramOptions loadOptions();
// Stores every option, the two that cannot be switched on as false.
void saveOptions(const ProgramOptions& options);

// Whether any serial number is stored: the option "Serials" cannot be switched off then.
bool serialsStored(store::Database& db);
extern const QString kSerialsInUse;

// The currencies a workstation may switch on and off: every one but the home currency.
struct CurrencyChoice {
    int id = 0;
    QString code;
    QString name;
    bool active = false;
};
// The seven codes with their names, none active.
QList<CurrencyChoice> currencyList();
// The same with their IDs and marks as stored (ID 0 when the table has no row of the code).
QList<CurrencyChoice> loadCurrencies(store::Database& db);
// Stores each choice's mark in Currency.Active in one posting; the home currency stays active.
void saveCurrencies(store::Database& db, const QList<CurrencyChoice>& choices);

} // namespace sys
