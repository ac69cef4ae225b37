/*
 * Reads, checks and stores the partner tables: suppliers, dealers and own firms share one column
 * layout whose table firmTable picks, end clients live in LClients and leasing companies in
 * creditors. Each firm or client save first runs the checks that need no lookup, then opens a
 * posting in which uniqueness is checked and the row is written through storeRow, which finds a
 * free ID for a new row. Deletes count references with countReferences and remove the row inside
 * one posting. Firm and client lists turn each QSqlRecord into the struct through the FromRecord
 * helpers.
 */
#include "masterdata/partners.h"

#include "masterdata/fieldchecks.h"
#include "store/database.h"

#include <QHash>

namespace masterdata {

using store::Database;
using store::DbError;
using store::ErrorKind;
using store::Where;

namespace {

// Column names shared by the firm and client tables; creditors uses its own "Id" column instead.
const QString kId = QStringLiteral("ID");
const QString kName = QStringLiteral("Name");

Where byId(int id) {
    return Where::eq({{kId, id}});
}

// Inside a posting: the proposed number when it is still free, else largest + 1.
int freeId(Database& db, const QString& table, int proposed) {
    // Example: a proposed 7 with no row 7 stored gives 7; if another workstation has stored row 7
    // meanwhile, it falls through to nextId. A proposed 0 or negative number always goes to
    // nextId.
    if (proposed > 0 && !db.locate(table, {{kId, proposed}})) return proposed;
    return db.nextId(table, kId);
}

// Inside a posting: inserts a new row under a free number or updates the existing one.
int storeRow(Database& db, const QString& table, bool isNew, int id, const store::Values& values) {
    // An existing row is updated in place and keeps its ID; `values` carries no ID column, which
    // is added only for an insert.
    if (!isNew) {
        db.update(table, values, byId(id));
        return id;
    }
    // The ID column comes first in the inserted row, followed by the caller's columns.
    const int newId = freeId(db, table, id);
    store::Values row{{kId, newId}};
    row << values;
    db.insert(table, row);
    return newId;
}

} // namespace

int countReferences(Database& db, const QString& table, const QString& field, int id) {
    // Returns 0 before querying, so callers such as deleteFirm and endClientInUse treat an absent
    // table like an empty one.
    if (!db.hasTable(table)) return 0;
    return db.scalar(QStringLiteral("select count(*) from {%1} where {%2} = ?").arg(table, field), {id})
        .toInt();
}

// ------------------------------------------------------------------ firms

QString firmTable(FirmKind kind) {
    // The empty string after the switch is reached only for a value outside the three enumerators.
    switch (kind) {
    case FirmKind::Suppliers:
        return QStringLiteral("Delivers");
    case FirmKind::Dealers:
        return QStringLiteral("Dealers");
    case FirmKind::OwnFirms:
        return QStringLiteral("MyInfo");
    }
    return {};
}

bool firmNumbersValid(const QString& bulstat, const QString& dnum) {
    // The tax number is measured as passed, the BULSTAT after trimming: "1234567890" with "
    // 123456789 " passes, while a BULSTAT of 10 or 11 characters fails.
    const int b = bulstat.trimmed().size();
    return dnum.size() == 10 && (b == 9 || b == 13);
}

std::optional<FirmRefusal> checkFirmRequired(Firm& firm) {
    // Each field is trimmed just before its own check, so when the person is empty the address and
    // the name are left untrimmed.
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
    // The ID is only proposed here; storeRow may give the row another number when it is saved.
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
    for (const QSqlRecord& r : db.select(firmTable(kind), {}, {kId}))
        out << firmFromRecord(r);
    return out;
}

int countFirms(Database& db, FirmKind kind) {
    return db.aggregate(QStringLiteral("count"), firmTable(kind), kId).toInt();
}

FirmSaveResult saveFirm(Database& db, FirmKind kind, Firm firm) {
    // Checks that need no lookup come first and outside any posting, in this order: the numbers,
    // the required fields (trimming `firm` in place), then the column widths.
    if (!firmNumbersValid(firm.bulstat, firm.dnum))
        return {FirmRefusal{FirmField::Bulstat, firmtext::kBadNumbers}, 0};
    if (auto missing = checkFirmRequired(firm)) return {missing, 0};
    const QString table = firmTable(kind);
    // Built after checkFirmRequired, so name, person and address are stored trimmed; BULSTAT is
    // trimmed here, while the tax number is stored as given.
    const store::Values values{{kName, firm.name},
                               {QStringLiteral("BULSTAT"), firm.bulstat.trimmed()},
                               {QStringLiteral("DNUM"), firm.dnum},
                               {QStringLiteral("MOL"), firm.mol},
                               {QStringLiteral("Adres"), firm.adres},
                               {QStringLiteral("Info"), firm.info},
                               {QStringLiteral("DDS"), firm.dds},
                               {QStringLiteral("Active"), firm.active}};
    // firstTooLong names the first column whose text does not fit; a column without an entry in
    // the map below, such as BULSTAT or DNUM, is reported on the name field.
    if (const auto wide = firstTooLong(table, values)) {
        static const QHash<QString, FirmField> fields{{QStringLiteral("Name"), FirmField::Name},
                                                      {QStringLiteral("MOL"), FirmField::Mol},
                                                      {QStringLiteral("Adres"), FirmField::Adres},
                                                      {QStringLiteral("Info"), FirmField::Info}};
        return {FirmRefusal{fields.value(wide->field, FirmField::Name), wide->text}, 0};
    }
    // Every save of the table reads its largest ID and its names: saves queue on the table.
    return db.post(store::PostKeys{{store::HotTableIds, store::rowKey(table)}}, [&]() -> FirmSaveResult {
        // The name is unique: checked here, in the saving posting, so that two workstations
        // can never both pass it.
        const int ownId = firm.isNew ? 0 : firm.id;
        // ownId is 0 for a new firm, so its proposed ID excludes no row from the name check, while
        // an edited firm may keep its own name.
        if (db.first(table, Where{QStringLiteral("{Name} = ? and {ID} <> ?"), {firm.name, ownId}}))
            return {FirmRefusal{FirmField::Name, firmtext::kPostFailed}, 0};
        // storeRow returns the ID actually used, which for a new firm can differ from firm.id.
        return {std::nullopt, storeRow(db, table, firm.isNew, firm.id, values)};
    });
}

QString firmInUseText(FirmKind kind) {
    switch (kind) {
    case FirmKind::Suppliers:
        return firmtext::kSupplierInUse;
    case FirmKind::Dealers:
        return firmtext::kDealerInUse;
    case FirmKind::OwnFirms:
        return firmtext::kOwnFirmInUse;
    }
    return {};
}

FirmDelete deleteFirm(Database& db, FirmKind kind, int id) {
    const QString table = firmTable(kind);
    return db.post([&] {
        // The last-row rule is checked before any reference count, so deleting the only row gives
        // OnlyRow even when documents use it.
        if (countFirms(db, kind) <= 1) return FirmDelete::OnlyRow;
        int refs = 0;
        // Each kind sums two reference tables: suppliers in Dostavka and Payments by DostID, own
        // firms in InFact and OutFact by FirmID.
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
        // Any nonzero sum refuses; otherwise the row is removed in the same posting that counted
        // the references.
        if (refs > 0) return FirmDelete::InUse;
        db.remove(table, byId(id));
        return FirmDelete::Deleted;
    });
}

QList<NamedRow> activeDealers(Database& db) {
    QList<NamedRow> out;
    // Only rows whose Active column is true, ordered by Name.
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
    // Counts rows holding `value` in `field` other than row `ownId`; with ownId 0 every matching
    // row counts.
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
    for (const QSqlRecord& r : db.select(kClients, {}, {kId}))
        out << endClientFromRecord(r);
    return out;
}

QList<NamedRow> endClientNames(Database& db) {
    QList<NamedRow> out;
    // Built from full records through listEndClients, so every column of every client is read just
    // for the names.
    for (const EndClient& c : listEndClients(db))
        out << NamedRow{c.id, c.name};
    return out;
}

std::optional<ClientRefusal> checkEndClient(Database& db, EndClient& c) {
    // ЛК and ЕГН are trimmed before the uniqueness queries, so the typed numbers are compared in
    // the form that gets stored.
    c.lk = c.lk.trimmed();
    c.egn = c.egn.trimmed();
    // A new client has no row yet: its proposed number may belong to a row stored since.
    const int ownId = c.isNew ? 0 : c.id;
    // ЛК length is checked before its uniqueness but ЕГН uniqueness before its length: an ЕГН
    // "123" that no row has gets kBadEgn, while one already stored is reported as taken whatever
    // its length.
    if (c.lk.size() != 9) return ClientRefusal{ClientField::Lk, clienttext::kBadLk};
    if (takenByOther(db, QStringLiteral("LK"), c.lk, ownId))
        return ClientRefusal{ClientField::Lk, clienttext::kLkTaken};
    if (takenByOther(db, QStringLiteral("EGN"), c.egn, ownId))
        return ClientRefusal{ClientField::Egn, clienttext::kEgnTaken};
    if (c.egn.size() != 10) return ClientRefusal{ClientField::Egn, clienttext::kBadEgn};
    // The remaining fields are trimmed one at a time, each just before its check, so a refusal
    // leaves the later ones untrimmed.
    c.adres = c.adres.trimmed();
    if (c.adres.isEmpty()) return ClientRefusal{ClientField::Adres, clienttext::kNoAdres};
    c.phones = c.phones.trimmed();
    if (c.phones.isEmpty()) return ClientRefusal{ClientField::Phones, clienttext::kNoPhones};
    c.name = c.name.trimmed();
    if (c.name.isEmpty()) return ClientRefusal{ClientField::Name, clienttext::kNoName};
    return std::nullopt;
}

ClientSaveResult saveEndClient(Database& db, EndClient client) {
    // A lambda instead of one fixed list, because the values must be taken from the copy after
    // checkEndClient has trimmed it.
    const auto values = [](const EndClient& c) {
        return store::Values{{kName, c.name},
                             {QStringLiteral("EGN"), c.egn},
                             {QStringLiteral("LK"), c.lk},
                             {QStringLiteral("Adres"), c.adres},
                             {QStringLiteral("Phones"), c.phones},
                             {QStringLiteral("Info"), c.info}};
    };
    return db.post(store::PostKeys{{store::HotTableIds, store::rowKey(kClients)}}, [&]() -> ClientSaveResult {
        // ЛК and ЕГН are checked in the saving posting: two workstations can never both
        // store the same number.
        EndClient c = client;
        // The checks work on the copy `c`, so `client` keeps the values as passed in.
        if (auto refusal = checkEndClient(db, c)) return {refusal, 0};
        // Unlike saveFirm, the width check runs after the field checks and inside the posting.
        if (const auto wide = firstTooLong(kClients, values(c))) {
            static const QHash<QString, ClientField> fields{{QStringLiteral("Name"), ClientField::Name},
                                                            {QStringLiteral("Adres"), ClientField::Adres},
                                                            {QStringLiteral("Phones"), ClientField::Phones},
                                                            {QStringLiteral("Info"), ClientField::Info},
                                                            {QStringLiteral("EGN"), ClientField::Egn},
                                                            {QStringLiteral("LK"), ClientField::Lk}};
            return {ClientRefusal{fields.value(wide->field, ClientField::Name), wide->text}, 0};
        }
        return {std::nullopt, storeRow(db, kClients, c.isNew, c.id, values(c))};
    });
}

bool endClientInUse(Database& db, int id) {
    // Leasing sales of the leasing module and the sales of this system keep the client.
    return countReferences(db, QStringLiteral("LSales"), QStringLiteral("IDclient"), id) > 0 ||
           countReferences(db, QStringLiteral("Sales"), QStringLiteral("IdLclient"), id) > 0;
}

bool deleteEndClient(Database& db, int id) {
    return db.post([&] {
        // Returns false without removing anything when LSales or Sales still refer to the client;
        // the check and the removal run in one posting.
        if (endClientInUse(db, id)) return false;
        db.remove(kClients, byId(id));
        return true;
    });
}

// ------------------------------------------------------------------ leasing companies

namespace {
const QString kCreditors = QStringLiteral("creditors");
}

QList<Creditor> listCreditors(Database& db) {
    QList<Creditor> out;
    for (const QSqlRecord& r : db.select(kCreditors, {}, {QStringLiteral("Id")}))
        out << Creditor{r.value(QStringLiteral("id")).toInt(), r.value(QStringLiteral("creditor")).toString(),
                        r.value(QStringLiteral("leasdog")).toBool(),
                        r.value(QStringLiteral("percent")).toDouble()};
    return out;
}

int saveCreditor(Database& db, Creditor c) {
    // Example: a percentage of -2.5 is stored as 0; zero and positive values are kept.
    if (c.percent < 0) c.percent = 0;
    const store::Values values{{QStringLiteral("Creditor"), c.name},
                               {QStringLiteral("LeasDog"), c.leasDog},
                               {QStringLiteral("Percent"), c.percent}};
    return db.post([&] {
        // A new row is inserted first and takes its ID from insert's result; an existing row keeps
        // c.id and is updated through `self`.
        const int id = c.id == 0 ? db.insert(kCreditors, values).toInt() : c.id;
        const Where self = Where::eq({{QStringLiteral("Id"), id}});
        if (c.id != 0) db.update(kCreditors, values, self);
        // The blank-name test comes after the write: a new blank row is inserted and then removed,
        // an existing row renamed to blanks is deleted, and both cases return 0.
        if (c.name.trimmed().isEmpty()) {
            db.remove(kCreditors, self);
            return 0;
        }
        return id;
    });
}

} // namespace masterdata
