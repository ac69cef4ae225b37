#pragma once
#include <QString>

namespace core {

// The logged-in clerk for the whole run.
struct Session {
    int userId = 0;
    QString userName;
    QString nick;
    int role = 0;
    QString rights;     // 66 digits
    int shopFilter = 0; // 0: no restriction; else the only shop the clerk's lists show
    bool admin = false;
};

// The option flags mirrored from the settings store while the application runs.
struct Options {
    bool serials = true;       // "Serials"
    bool opis = true;          // "Opis"
    bool morePrices = true;    // "More prices"
    bool barcode = true;       // "View artcodes"
    bool leasing = false;      // "Start Leasing"
    bool importExport = false; // "import-export"
    bool autoArchive = false;  // "AutoArchive"
};

} // namespace core
