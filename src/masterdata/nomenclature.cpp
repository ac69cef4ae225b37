/*
 * Keeps the article and brand name lists and the models that refer to them. nameTable maps each
 * NameKind to its table, key and name column, so the same save, list, use and delete code serves
 * both lists. Model saves validate the goods code before posting. They then check code clashes,
 * missing parts, field widths and stock inside one posting, and write through writeModel. Key or
 * required-field errors from the store become a ModelRefusal instead of an exception. Deletes are
 * refused while other rows still refer to the record.
 */
#include "masterdata/nomenclature.h"

#include "masterdata/fieldchecks.h"
#include "store/database.h"

#include <algorithm>

namespace masterdata {

using store::Database;
using store::DbError;
using store::ErrorKind;
using store::Where;

namespace {

struct NameTable {
    QString table;
    QString idField;
    QString nameField;
};

// Any kind other than Article maps to the brand table.
NameTable nameTable(NameKind kind) {
    if (kind == NameKind::Article)
        return {QStringLiteral("Art"), QStringLiteral("IDart"), QStringLiteral("Artikul")};
    return {QStringLiteral("Marka"), QStringLiteral("IDmarka"), QStringLiteral("Marka")};
}

const QString kModel = QStringLiteral("Model");
const QString kIdModel = QStringLiteral("IDmodel");

} // namespace

// ------------------------------------------------------------------ articles and brands

QList<NamedRow> listNames(Database& db, NameKind kind) {
    const NameTable t = nameTable(kind);
    QList<NamedRow> out;
    for (const QSqlRecord& r : db.select(t.table, {}, {t.nameField, t.idField}))
        out << NamedRow{r.value(t.idField).toInt(), r.value(t.nameField).toString()};
    return out;
}

QList<NamedRow> listArticles(Database& db) {
    return listNames(db, NameKind::Article);
}
QList<NamedRow> listBrands(Database& db) {
    return listNames(db, NameKind::Brand);
}

NameSaveResult saveName(Database& db, NameKind kind, int id, const QString& name) {
    const NameTable t = nameTable(kind);
    NameSaveResult result;
    // The trimmed name is what gets checked and stored, and it is returned for display.
    result.name = name.trimmed();
    result.id = id;
    if (result.name.isEmpty()) {
        result.outcome = NameSave::Empty;
        return result;
    }
    // Width is checked against the schema before posting, so the refusal can quote the field's
    // limit.
    if (const auto wide = firstTooLong(t.table, {{t.nameField, result.name}})) {
        result.outcome = NameSave::TooLong;
        result.message = wide->text;
        return result;
    }
    return db.post([&] {
        NameSaveResult r = result;
        // The name is unique; the check runs in the saving posting and the unique key
        // stands behind it.
        if (db.first(t.table, Where{QStringLiteral("{%1} = ? and {%2} <> ?").arg(t.nameField, t.idField),
                                    {r.name, id}})) {
            r.outcome = NameSave::Duplicate;
            return r;
        }
        if (id == 0)
            r.id = db.insert(t.table, {{t.nameField, r.name}}).toInt();
        else
            db.update(t.table, {{t.nameField, r.name}}, Where::eq({{t.idField, id}}));
        return r;
    });
}

bool nameInUse(Database& db, NameKind kind, int id) {
    const NameTable t = nameTable(kind);
    // Counts Model rows whose column of the same name as the list's ID equals this ID. Any such
    // model counts as a use.
    return db.aggregate(QStringLiteral("count"), kModel, kIdModel, Where::eq({{t.idField, id}})).toInt() > 0;
}

bool deleteName(Database& db, NameKind kind, int id) {
    const NameTable t = nameTable(kind);
    return db.post([&] {
        // A name still used by a model is not deleted, and false is returned.
        if (nameInUse(db, kind, id)) return false;
        db.remove(t.table, Where::eq({{t.idField, id}}));
        return true;
    });
}

// ------------------------------------------------------------------ models

bool isGoodsCodeChar(QChar c) {
    const char16_t u = c.unicode();
    // Only ASCII digits, Latin letters and '-' are accepted, so a letter with an accent is
    // refused.
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'-';
}

bool isValidGoodsCode(const QString& code) {
    if (code.size() > kMaxGoodsCode) return false;
    // An empty code passes, since all_of holds over no characters.
    return std::all_of(code.begin(), code.end(), isGoodsCodeChar);
}

namespace {
ModelData modelFromRecord(const QSqlRecord& r) {
    ModelData m;
    m.id = r.value(QStringLiteral("idmodel")).toInt();
    m.idMarka = r.value(QStringLiteral("idmarka")).toInt();
    m.idArt = r.value(QStringLiteral("idart")).toInt();
    m.model = r.value(QStringLiteral("model")).toString();
    m.note = r.value(QStringLiteral("note")).toString();
    m.barkod = r.value(QStringLiteral("barkod")).toString();
    m.active = r.value(QStringLiteral("active")).toBool();
    return m;
}
} // namespace

std::optional<ModelData> loadModel(Database& db, int id) {
    const auto rec = db.locate(kModel, {{kIdModel, id}});
    if (!rec) return std::nullopt;
    return modelFromRecord(*rec);
}

QList<ModelRow> listModelRows(Database& db) {
    QList<ModelRow> out;
    // Left joins keep models whose article or brand row is missing; those rows get empty names.
    const auto rows = db.rows(QStringLiteral("select m.*, a.{Artikul} as art_name, k.{Marka} as marka_name "
                                             "from {Model} m left join {Art} a on a.{IDart} = m.{IDart} "
                                             "left join {Marka} k on k.{IDmarka} = m.{IDmarka} "
                                             "order by a.{Artikul}, k.{Marka}, m.{Model}, m.{IDmodel}"));
    for (const QSqlRecord& r : rows)
        out << ModelRow{modelFromRecord(r), r.value(QStringLiteral("art_name")).toString(),
                        r.value(QStringLiteral("marka_name")).toString()};
    return out;
}

QList<int> modelsWithCode(Database& db, const QString& code) {
    QList<int> ids;
    // An empty code matches nothing. Empty codes are stored as null anyway (see writeModel).
    if (code.isEmpty()) return ids;
    for (const QSqlRecord& r : db.select(kModel, Where::eq({{QStringLiteral("Barkod"), code}}), {kIdModel}))
        ids << r.value(kIdModel).toInt();
    return ids;
}

std::optional<int> findModelByCode(Database& db, const QString& code) {
    const QList<int> ids = modelsWithCode(db, code);
    if (ids.isEmpty()) return std::nullopt;
    // The select is ordered by IDmodel, so the lowest matching ID is returned.
    return ids.first();
}

bool modelHasStock(Database& db, int id) {
    return db.aggregate(QStringLiteral("count"), QStringLiteral("Stocks"), kIdModel,
                        Where::eq({{kIdModel, id}}))
               .toInt() > 0;
}

bool modelHasDeliveries(Database& db, int id) {
    return countReferences(db, QStringLiteral("Dostavka"), kIdModel, id) > 0;
}

namespace {

std::optional<ModelRefusal> missingParts(ModelData& m) {
    const QString title = QStringLiteral("Съобщение");
    // Checks run brand, then article, then model, and only the first missing part is reported. The
    // model text is trimmed in place, so the caller's copy is trimmed too.
    if (m.idMarka <= 0) return ModelRefusal{ModelField::Brand, title, nomtext::kNoBrand, false};
    if (m.idArt <= 0) return ModelRefusal{ModelField::Article, title, nomtext::kNoArticle, false};
    m.model = m.model.trimmed();
    if (m.model.isEmpty()) return ModelRefusal{ModelField::Model, title, nomtext::kNoModel, false};
    return std::nullopt;
}

// A code the scanner, the labels and the look-ups cannot carry is never stored.
std::optional<ModelRefusal> badCode(const ModelData& m) {
    const QString title = QStringLiteral("Грешка");
    // Length is tested before characters, so an over-long code gets kCodeTooLong even when it also
    // holds bad characters.
    if (m.barkod.size() > kMaxGoodsCode)
        return ModelRefusal{ModelField::Code, title, nomtext::kCodeTooLong, true};
    if (!isValidGoodsCode(m.barkod))
        return ModelRefusal{ModelField::Code, title, nomtext::kCodeBadChars, true};
    return std::nullopt;
}

std::optional<ModelRefusal> tooLongText(const ModelData& m) {
    const auto wide = firstTooLong(kModel, {{kModel, m.model}, {QStringLiteral("Note"), m.note}});
    if (!wide) return std::nullopt;
    // Model is listed before Note, so when both are too wide the refusal names Model.
    return ModelRefusal{wide->field == kModel ? ModelField::Model : ModelField::Note,
                        QStringLiteral("Съобщение"), wide->text, false};
}

ModelRefusal codeExists() {
    return {ModelField::Code, QStringLiteral("Грешка"), nomtext::kCodeExists, true};
}

// Inside the saving posting.
int writeModel(Database& db, const ModelData& m) {
    const store::Values values{
        {QStringLiteral("IDmarka"), m.idMarka},
        {QStringLiteral("IDart"), m.idArt},
        {kModel, m.model},
        {QStringLiteral("Note"), m.note},
        {QStringLiteral("Barkod"), m.barkod.isEmpty() ? QVariant() : QVariant(m.barkod)},
        {QStringLiteral("Active"), m.active}};
    if (m.id == 0) return db.insert(kModel, values).toInt();
    db.update(kModel, values, Where::eq({{kIdModel, m.id}}));
    return m.id;
}

// Runs a model save; a post the store refuses by its keys gives the save's own message.
template <class F> ModelSaveResult postModel(Database& db, F&& posting) {
    try {
        return db.post(posting);
    } catch (const DbError& e) {
        // Only key clashes and missing required values become a refusal; every other DbError
        // propagates.
        if (e.kind() != ErrorKind::KeyClash && e.kind() != ErrorKind::Required) throw;
        return {
            ModelRefusal{ModelField::Model, QStringLiteral("Съобщение"), nomtext::kModelPostFailed, false},
            0};
    }
}

} // namespace

ModelSaveResult saveModelFromEditor(Database& db, ModelData model, bool viewArtcodes) {
    if (auto bad = badCode(model)) return {bad, 0};
    // The code and stock checks run in the saving posting.
    return postModel(db, [&]() -> ModelSaveResult {
        ModelData m = model;
        // Here a code clash is checked only for a new model. An existing model keeps its code even
        // if another model shares it.
        if (viewArtcodes && m.id == 0 && !m.barkod.isEmpty() && !modelsWithCode(db, m.barkod).isEmpty())
            return {codeExists(), 0};
        if (auto missing = missingParts(m)) return {missing, 0};
        if (auto wide = tooLongText(m)) return {wide, 0};
        // An existing model with any Stocks row cannot be made inactive.
        if (!m.active && m.id != 0 && modelHasStock(db, m.id))
            return {ModelRefusal{ModelField::Active, QStringLiteral("Съобщение"), nomtext::kCannotDeactivate,
                                 false},
                    0};
        return {std::nullopt, writeModel(db, m)};
    });
}

ModelSaveResult saveModelFromNewWindow(Database& db, ModelData model, bool viewArtcodes) {
    if (auto bad = badCode(model)) return {bad, 0};
    return postModel(db, [&]() -> ModelSaveResult {
        ModelData m = model;
        if (viewArtcodes && !m.barkod.isEmpty()) {
            const QList<int> ids = modelsWithCode(db, m.barkod);
            // A new model clashes with any holder of the code. An existing one clashes only with
            // others: for model 7 with ids {7} there is no clash, and with {7, 9} there is.
            if (std::any_of(ids.begin(), ids.end(), [&](int id) { return m.id == 0 || id != m.id; }))
                return {codeExists(), 0};
        }
        if (auto missing = missingParts(m)) return {missing, 0};
        if (auto wide = tooLongText(m)) return {wide, 0};
        return {std::nullopt, writeModel(db, m)};
    });
}

void saveModelOpis(Database& db, int id, const QString& opis) {
    // Written directly without a posting; an ID with no row updates nothing.
    db.update(kModel, {{QStringLiteral("Opis"), opis}}, Where::eq({{kIdModel, id}}));
}

bool deleteModel(Database& db, int id) {
    return db.post([&] {
        // Any stock or delivery row keeps the model, and false is returned.
        if (modelHasStock(db, id) || modelHasDeliveries(db, id)) return false;
        db.remove(kModel, Where::eq({{kIdModel, id}}));
        return true;
    });
}

} // namespace masterdata
