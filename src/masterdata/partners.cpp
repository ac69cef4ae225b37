#include "masterdata/partners.h"

#include "store/database.h"

#include <algorithm>
#include <functional>

namespace masterdata {

using store::Database;
using store::DbError;
using store::ErrorKind;
using store::PostingScope;
using store::Where;

namespace {

// How often a new row tries the next free number when other workstations keep taking it.
constexpr int kIdAttempts = 20;

const QString kId = QStringLiteral("ID");
const QString kName = QStringLiteral("Name");

Where byId(int id) { return Where::eq({{kId, id}}); }

// Inserts a row whose integer key is "largest + 1". `proposed` is the number the window
// got when the record was started; when another workstation stored a row with it in the
// meantime, the next free number is taken. `otherClash` tells whether a clash of keys was
// caused by another unique field (then it is not retried and the DbError is rethrown).
int insertWithNextId(Database& db, const QString& table, int proposed, const store::Values& values,
                     const std::function<bool()>& otherClash) {
    int id = proposed > 0 ? proposed : db.nextId(table, kId);
    for (int attempt = 1;; ++attempt) {
        try {
            PostingScope scope(db);
            store::Values row{{kId, id}};
            row << values;
            db.insert(table, row);
            scope.commit();
            return id;
        } catch (const DbError& e) {
            if (e.kind() != ErrorKind::KeyClash || attempt >= kIdAttempts || otherClash()) throw;
            id = std::max(id + 1, db.nextId(table, kId));
        }
    }
}

} // namespace

int countReferences(Database& db, const QString& table, const QString& field, int id) {
    if (!db.hasTable(table)) return 0;
    return db.scalar(QStringLiteral("select count(*) from {%1} where {%2} = ?").arg(table, field), {id}).toInt();
}

// ------------------------------------------------------------------ firms

QString firmTable(FirmKind kind) {
    switch (kind) {
    case FirmKind::Suppliers: return QStringLiteral("Delivers");
    case FirmKind::Dealers: return QStringLiteral("Dealers");
    case FirmKind::OwnFirms: return QStringLiteral("MyInfo");
    }
    return {};
}

bool firmNumbersValid(const QString& bulstat, const QString& dnum) {
    const int b = bulstat.trimmed().size();
    return dnum.size() == 10 && (b == 9 || b == 13);
}

std::optional<FirmRefusal> checkFirmRequired(Firm& firm) {
    firm.mol = firm.mol.trimmed();
    if (firm.mol.isEmpty()) return FirmRefusal{FirmField::Mol, firmtext::kNoMol};
    firm.adres = firm.adres.trimmed();
    if (firm.adres.isEmpty()) return FirmRefusal{FirmField::Adres, firmtext::kNoAdres};
    firm.name = firm.name.trimmed();
    if (firm.name.isEmpty()) return FirmRefusal{FirmField::Name, firmtext::kNoName};
    return std::nullopt;
}

Firm newFirm(Database& db, FirmKind kind) {
    Firm f;
    f.id = db.nextId(firmTable(kind), kId);
    f.isNew = true;
    return f;
}

Firm firmFromRecord(const QSqlRecord& rec) {
    Firm f;
    f.id = rec.value(QStringLiteral("id")).toInt();
    f.name = rec.value(QStringLiteral("name")).toString();
    f.bulstat = rec.value(QStringLiteral("bulstat")).toString();
    f.dnum = rec.value(QStringLiteral("dnum")).toString();
    f.mol = rec.value(QStringLiteral("mol")).toString();
    f.adres = rec.value(QStringLiteral("adres")).toString();
    f.info = rec.value(QStringLiteral("info")).toString();
    f.dds = rec.value(QStringLiteral("dds")).toBool();
    f.active = rec.value(QStringLiteral("active")).toBool();
    return f;
}

std::optional<Firm> loadFirm(Database& db, FirmKind kind, int id) {
    const auto rec = db.locate(firmTable(kind), {{kId, id}});
    if (!rec) return std::nullopt;
    return firmFromRecord(*rec);
}

QList<Firm> listFirms(Database& db, FirmKind kind) {
    QList<Firm> out;
    for (const QSqlRecord& r : db.select(firmTable(kind), {}, {kId})) out << firmFromRecord(r);
    return out;
}

int countFirms(Database& db, FirmKind kind) {
    return db.aggregate(QStringLiteral("count"), firmTable(kind), kId).toInt();
}

FirmSaveResult saveFirm(Database& db, FirmKind kind, Firm firm) {
    if (!firmNumbersValid(firm.bulstat, firm.dnum)) return {FirmRefusal{FirmField::Bulstat, firmtext::kBadNumbers}, 0};
    if (auto missing = checkFirmRequired(firm)) return {missing, 0};
    const QString table = firmTable(kind);
    const store::Values values{{kName, firm.name},         {QStringLiteral("BULSTAT"), firm.bulstat.trimmed()},
                               {QStringLiteral("DNUM"), firm.dnum}, {QStringLiteral("MOL"), firm.mol},
                               {QStringLiteral("Adres"), firm.adres}, {QStringLiteral("Info"), firm.info},
                               {QStringLiteral("DDS"), firm.dds},  {QStringLiteral("Active"), firm.active}};
    const FirmSaveResult postFailed{FirmRefusal{FirmField::Name, firmtext::kPostFailed}, 0};
    try {
        if (firm.isNew) {
            const int id = insertWithNextId(db, table, firm.id, values, [&] {
                return db.locate(table, {{kName, firm.name}}).has_value();
            });
            return {std::nullopt, id};
        }
        PostingScope scope(db);
        db.update(table, values, byId(firm.id));
        scope.commit();
        return {std::nullopt, firm.id};
    } catch (const DbError& e) {
        if (e.kind() == ErrorKind::KeyClash || e.kind() == ErrorKind::Required || e.kind() == ErrorKind::TooLong)
            return postFailed;
        throw;
    }
}

QString firmInUseText(FirmKind kind) {
    switch (kind) {
    case FirmKind::Suppliers: return firmtext::kSupplierInUse;
    case FirmKind::Dealers: return firmtext::kDealerInUse;
    case FirmKind::OwnFirms: return firmtext::kOwnFirmInUse;
    }
    return {};
}

FirmDelete deleteFirm(Database& db, FirmKind kind, int id) {
    const QString table = firmTable(kind);
    PostingScope scope(db);
    if (countFirms(db, kind) <= 1) return FirmDelete::OnlyRow;
    int refs = 0;
    switch (kind) {
    case FirmKind::Suppliers:
        refs = countReferences(db, QStringLiteral("Dostavka"), QStringLiteral("DostID"), id) +
               countReferences(db, QStringLiteral("Payments"), QStringLiteral("DostID"), id);
        break;
    case FirmKind::Dealers:
        // The dealer's account, and the sales lines made out to the dealer.
        refs = countReferences(db, QStringLiteral("PayDeal"), QStringLiteral("DostID"), id) +
               countReferences(db, QStringLiteral("Sales"), QStringLiteral("clientID"), id);
        break;
    case FirmKind::OwnFirms:
        refs = countReferences(db, QStringLiteral("InFact"), QStringLiteral("FirmID"), id) +
               countReferences(db, QStringLiteral("OutFact"), QStringLiteral("FirmID"), id);
        break;
    }
    if (refs > 0) return FirmDelete::InUse;
    db.remove(table, byId(id));
    scope.commit();
    return FirmDelete::Deleted;
}

QList<NamedRow> activeDealers(Database& db) {
    QList<NamedRow> out;
    for (const QSqlRecord& r :
         db.select(firmTable(FirmKind::Dealers), Where{QStringLiteral("{Active} = ?"), {true}}, {kName}))
        out << NamedRow{r.value(QStringLiteral("id")).toInt(), r.value(QStringLiteral("name")).toString()};
    return out;
}

// ------------------------------------------------------------------ end clients

namespace {
const QString kClients = QStringLiteral("LClients");

// Another client (not `ownId`) with this value in `field`.
bool takenByOther(Database& db, const QString& field, const QString& value, int ownId) {
    return db.aggregate(QStringLiteral("count"), kClients, kId,
                        Where{QStringLiteral("{%1} = ? and {ID} <> ?").arg(field), {value, ownId}})
               .toInt() > 0;
}
} // namespace

EndClient newEndClient(Database& db) {
    EndClient c;
    c.id = db.nextId(kClients, kId);
    c.isNew = true;
    return c;
}

EndClient endClientFromRecord(const QSqlRecord& rec) {
    EndClient c;
    c.id = rec.value(QStringLiteral("id")).toInt();
    c.name = rec.value(QStringLiteral("name")).toString();
    c.egn = rec.value(QStringLiteral("egn")).toString();
    c.lk = rec.value(QStringLiteral("lk")).toString();
    c.adres = rec.value(QStringLiteral("adres")).toString();
    c.phones = rec.value(QStringLiteral("phones")).toString();
    c.info = rec.value(QStringLiteral("info")).toString();
    return c;
}

std::optional<EndClient> loadEndClient(Database& db, int id) {
    const auto rec = db.locate(kClients, {{kId, id}});
    if (!rec) return std::nullopt;
    return endClientFromRecord(*rec);
}

QList<EndClient> listEndClients(Database& db) {
    QList<EndClient> out;
    for (const QSqlRecord& r : db.select(kClients, {}, {kId})) out << endClientFromRecord(r);
    return out;
}

QList<NamedRow> endClientNames(Database& db) {
    QList<NamedRow> out;
    for (const EndClient& c : listEndClients(db)) out << NamedRow{c.id, c.name};
    return out;
}

std::optional<ClientRefusal> checkEndClient(Database& db, EndClient& c) {
    c.lk = c.lk.trimmed();
    c.egn = c.egn.trimmed();
    // A new client has no row yet: its proposed number may belong to a row stored since.
    const int ownId = c.isNew ? 0 : c.id;
    if (c.lk.size() != 9) return ClientRefusal{ClientField::Lk, clienttext::kBadLk};
    if (takenByOther(db, QStringLiteral("LK"), c.lk, ownId)) return ClientRefusal{ClientField::Lk, clienttext::kLkTaken};
    if (takenByOther(db, QStringLiteral("EGN"), c.egn, ownId))
        return ClientRefusal{ClientField::Egn, clienttext::kEgnTaken};
    if (c.egn.size() != 10) return ClientRefusal{ClientField::Egn, clienttext::kBadEgn};
    c.adres = c.adres.trimmed();
    if (c.adres.isEmpty()) return ClientRefusal{ClientField::Adres, clienttext::kNoAdres};
    c.phones = c.phones.trimmed();
    if (c.phones.isEmpty()) return ClientRefusal{ClientField::Phones, clienttext::kNoPhones};
    c.name = c.name.trimmed();
    if (c.name.isEmpty()) return ClientRefusal{ClientField::Name, clienttext::kNoName};
    return std::nullopt;
}

ClientSaveResult saveEndClient(Database& db, EndClient client) {
    if (auto refusal = checkEndClient(db, client)) return {refusal, 0};
    const store::Values values{{kName, client.name},
                               {QStringLiteral("EGN"), client.egn},
                               {QStringLiteral("LK"), client.lk},
                               {QStringLiteral("Adres"), client.adres},
                               {QStringLiteral("Phones"), client.phones},
                               {QStringLiteral("Info"), client.info}};
    if (client.isNew) return {std::nullopt, insertWithNextId(db, kClients, client.id, values, [] { return false; })};
    PostingScope scope(db);
    db.update(kClients, values, byId(client.id));
    scope.commit();
    return {std::nullopt, client.id};
}

bool endClientInUse(Database& db, int id) {
    // Leasing sales of the leasing module and the sales of this system keep the client.
    return countReferences(db, QStringLiteral("LSales"), QStringLiteral("IDclient"), id) > 0 ||
           countReferences(db, QStringLiteral("Sales"), QStringLiteral("IdLclient"), id) > 0;
}

bool deleteEndClient(Database& db, int id) {
    PostingScope scope(db);
    if (endClientInUse(db, id)) return false;
    db.remove(kClients, byId(id));
    scope.commit();
    return true;
}

// ------------------------------------------------------------------ leasing companies

namespace {
const QString kCreditors = QStringLiteral("creditors");
}

QList<Creditor> listCreditors(Database& db) {
    QList<Creditor> out;
    for (const QSqlRecord& r : db.select(kCreditors, {}, {QStringLiteral("Id")}))
        out << Creditor{r.value(QStringLiteral("id")).toInt(), r.value(QStringLiteral("creditor")).toString(),
                        r.value(QStringLiteral("leasdog")).toBool(), r.value(QStringLiteral("percent")).toDouble()};
    return out;
}

int saveCreditor(Database& db, Creditor c) {
    if (c.percent < 0) c.percent = 0;
    const store::Values values{{QStringLiteral("Creditor"), c.name},
                               {QStringLiteral("LeasDog"), c.leasDog},
                               {QStringLiteral("Percent"), c.percent}};
    PostingScope scope(db);
    const Where self = Where::eq({{QStringLiteral("Id"), c.id}});
    if (c.id == 0) c.id = db.insert(kCreditors, values).toInt();
    else db.update(kCreditors, values, self);
    int result = c.id;
    if (c.name.trimmed().isEmpty()) {
        db.remove(kCreditors, Where::eq({{QStringLiteral("Id"), c.id}}));
        result = 0;
    }
    scope.commit();
    return result;
}

} // namespace masterdata
