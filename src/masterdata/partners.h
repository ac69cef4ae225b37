#pragma once
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <optional>

namespace store {
class Database;
}

// Partners: suppliers, dealers and own firms (one layout), end clients and leasing companies.
// Every function here that writes runs as one posting and throws store::DbError on a failure
// of the store that is not one of the refusals it reports.
namespace masterdata {

// A row of a list offered for choosing: the ID travels with the name, so that two rows
// with the same name can never be confused.
struct NamedRow {
    int id = 0;
    QString name;
};

// ------------------------------------------------------------------ firms

enum class FirmKind { Suppliers, Dealers, OwnFirms };

QString firmTable(FirmKind kind); // "Delivers", "Dealers", "MyInfo"

struct Firm {
    int id = 0;
    bool isNew = false; // id is only the proposed one until the row is stored
    QString name;
    QString bulstat;
    QString dnum;
    QString mol;
    QString adres;
    QString info;
    bool dds = true;
    bool active = true;
};

enum class FirmField { Bulstat, Mol, Adres, Name, Info };

struct FirmRefusal {
    FirmField field;
    QString text; // shown with the title "Внимание!" and the error icon
};

namespace firmtext {
inline const QString kBadNumbers = QStringLiteral("Грешно въведен БУЛСТАТ или данъчен номер");
inline const QString kNoMol = QStringLiteral("Не сте въведели материално отговорно лице!");
inline const QString kNoAdres = QStringLiteral("Не сте въведели адреса на фирмата!");
inline const QString kNoName = QStringLiteral("Не сте въведели име на фирмата!");
inline const QString kPostFailed =
    QStringLiteral("Не сте въведели име на фирмата или такава фирма вече е въведена!");
inline const QString kOnlyRow = QStringLiteral("Не можете да изтриете всички записи в тази база данни");
inline const QString kSupplierInUse =
    QStringLiteral("Не можете да изтриете този доставчик,\rзащото има данни за него в справките");
inline const QString kDealerInUse =
    QStringLiteral("Не можете да изтриете този дилър,\rзащото има данни за него в справките");
inline const QString kOwnFirmInUse =
    QStringLiteral("Не можете да изтриете този фирма,\rзащото има данни за нея в справките");
inline const QString kOwnFirmsLocked =
    QStringLiteral("За да въвеждате или коригирате данните за собствените фирми,\rтрябва да няма друг "
                   "потребител на базите данни в този момент");
} // namespace firmtext

// The tax number has exactly 10 characters and the trimmed BULSTAT 9 or 13.
bool firmNumbersValid(const QString& bulstat, const QString& dnum);
// Trims the responsible person, the address and the name in place and names the first of
// them (in that order) that is empty.
std::optional<FirmRefusal> checkFirmRequired(Firm& firm);

// A new firm: the proposed ID (largest + 1), VAT registered and active.
Firm newFirm(store::Database& db, FirmKind kind);
Firm firmFromRecord(const QSqlRecord& rec);
std::optional<Firm> loadFirm(store::Database& db, FirmKind kind, int id);
QList<Firm> listFirms(store::Database& db, FirmKind kind); // in ID order
int countFirms(store::Database& db, FirmKind kind);

struct FirmSaveResult {
    std::optional<FirmRefusal> refusal;
    int id = 0; // the stored row's ID when there is no refusal
};

// Checks the numbers and the required fields, then stores the firm. A new firm whose
// proposed ID another workstation has taken in the meantime gets the next free number.
FirmSaveResult saveFirm(store::Database& db, FirmKind kind, Firm firm);

enum class FirmDelete { Deleted, OnlyRow, InUse };
// The last row of a firm table is never deleted, nor a firm that documents refer to.
FirmDelete deleteFirm(store::Database& db, FirmKind kind, int id);
QString firmInUseText(FirmKind kind);

// Active dealers in name order, for the dealer picker.
QList<NamedRow> activeDealers(store::Database& db);

// ------------------------------------------------------------------ end clients

struct EndClient {
    int id = 0;
    bool isNew = false;
    QString name;
    QString egn; // personal number, 10 digits
    QString lk;  // identity card number, 9 digits
    QString adres;
    QString phones;
    QString info;
};

enum class ClientField { Lk, Egn, Adres, Phones, Name, Info };

struct ClientRefusal {
    ClientField field;
    QString text; // shown with the title "Грешка" and the error icon
};

namespace clienttext {
inline const QString kBadLk = QStringLiteral("Грешен номер на лична карта!");
inline const QString kLkTaken = QStringLiteral("Такъв номер на лична карта вече е въведен!");
inline const QString kEgnTaken = QStringLiteral("Този ЕГН вече е въведен!");
// The "e" after "Греш" is a Latin letter.
inline const QString kBadEgn = QStringLiteral("Грешeн единен граждански номер!");
inline const QString kNoAdres = QStringLiteral("Не сте въвели адрес на клиента!");
inline const QString kNoPhones = QStringLiteral("Не сте въвели телефони за контакт!");
inline const QString kNoName = QStringLiteral("Не сте въвели името на клиента!");
inline const QString kInUse =
    QStringLiteral("Не можете да изтриете този клиент, защото\rима данни за него в справките за продажаби!");
inline const QString kAskDelete = QStringLiteral("Наистина ли желаете да изтриете избрания клиент?");
} // namespace clienttext

EndClient newEndClient(store::Database& db);
EndClient endClientFromRecord(const QSqlRecord& rec);
std::optional<EndClient> loadEndClient(store::Database& db, int id);
QList<EndClient> listEndClients(store::Database& db); // in ID order
QList<NamedRow> endClientNames(store::Database& db);  // all, in ID order

// The checks of the end-client record in their order (the fields are trimmed in place);
// another client with the same ЛК or ЕГН is refused, the client's own row does not count.
std::optional<ClientRefusal> checkEndClient(store::Database& db, EndClient& client);

struct ClientSaveResult {
    std::optional<ClientRefusal> refusal;
    int id = 0;
};
ClientSaveResult saveEndClient(store::Database& db, EndClient client);

// False (and nothing deleted) when sales refer to the client.
bool endClientInUse(store::Database& db, int id);
bool deleteEndClient(store::Database& db, int id);

// ------------------------------------------------------------------ leasing companies

struct Creditor {
    int id = 0; // 0: a new row
    QString name;
    bool leasDog = true;
    double percent = 0.0;
};

QList<Creditor> listCreditors(store::Database& db); // in ID order
// Stores a row by the rules of the leasing-companies window: a negative percentage is
// stored as 0, and a row whose trimmed name is empty is deleted again. Returns the row's
// ID, or 0 when the row is gone.
int saveCreditor(store::Database& db, Creditor creditor);

// ------------------------------------------------------------------ shared

// Number of rows of `table` whose `field` holds `id`; a table this bases directory does
// not have yet holds none.
int countReferences(store::Database& db, const QString& table, const QString& field, int id);

} // namespace masterdata
