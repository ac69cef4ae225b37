#pragma once
#include "masterdata/partners.h"

#include <QList>
#include <QString>
#include <optional>

namespace store {
class Database;
}

// The nomenclature: articles, brands and models with their goods codes.
namespace masterdata {

namespace nomtext {
inline const QString kNameExists = QStringLiteral("Такъв запис вече съществува в базата!");
inline const QString kArticleInUse =
    QStringLiteral("Не можете да изтриете избрания артикул, \rзащото има въведени стоки с тази артикул");
inline const QString kBrandInUse =
    QStringLiteral("Не можете да изтриете избраната марка, \rзащото има въведени стоки с тази марка");
inline const QString kAskDelete = QStringLiteral("Желаете ли да изтриете избрания запис?");
inline const QString kModelInUse = QStringLiteral("Не можете да изтриете избрания артикул, защото има\rданни "
                                                  "за него в справките или наличности в магазините");
inline const QString kCodeExists = QStringLiteral("Вече съществува такъв код на стока!");
inline const QString kNoBrand = QStringLiteral("Изберете марка!");
inline const QString kNoArticle = QStringLiteral("Изберете артикул!");
inline const QString kNoModel = QStringLiteral("Въведете модел!");
inline const QString kCannotDeactivate =
    QStringLiteral("Не можете да деактивирате избрания артикул,\rзащото има наличности в магазините");
inline const QString kModelPostFailed = QStringLiteral("Вече е въведен артикул с тези данни");
inline const QString kCodeNotFound = QStringLiteral("Не е намерен артикул с този код!");
inline const QString kCodeNotFoundByHand = QStringLiteral("Не е намерен артикул с този код");
inline const QString kCodeTooLong = QStringLiteral("Кодът може да е с максимална дължина 13 символа!");
inline const QString kCodeBadChars =
    QStringLiteral("Кодът на стоката може да съдържа само цифри, латински букви и тире!");
} // namespace nomtext

// ------------------------------------------------------------------ articles and brands

enum class NameKind { Article, Brand };

QList<NamedRow> listArticles(store::Database& db); // in name order
QList<NamedRow> listBrands(store::Database& db);   // in name order
QList<NamedRow> listNames(store::Database& db, NameKind kind);

enum class NameSave { Saved, Empty, Duplicate, TooLong };
struct NameSaveResult {
    NameSave outcome = NameSave::Saved;
    int id = 0;
    QString name;    // trimmed, as stored
    QString message; // TooLong: what to tell the user
};
// Trims the name and stores it (id 0: a new row). An empty name is not stored; a name that
// another row already has is refused by the store.
NameSaveResult saveName(store::Database& db, NameKind kind, int id, const QString& name);

// False (nothing deleted) while a model uses the article or brand.
bool nameInUse(store::Database& db, NameKind kind, int id);
bool deleteName(store::Database& db, NameKind kind, int id);

// ------------------------------------------------------------------ models

inline constexpr int kMaxGoodsCode = 13;

// At most 13 characters of '0'-'9', 'A'-'Z', 'a'-'z' and '-'.
bool isValidGoodsCode(const QString& code);
// The character may be typed into a goods-code field.
bool isGoodsCodeChar(QChar c);

struct ModelData {
    int id = 0; // 0: a new model
    int idMarka = 0;
    int idArt = 0;
    QString model;
    QString note;
    QString barkod;
    bool active = true;
};

std::optional<ModelData> loadModel(store::Database& db, int id);

// A model with the names of its article and brand, as the nomenclature lists show it.
struct ModelRow {
    ModelData data;
    QString artikul;
    QString marka;
};
// All models, active and inactive, grouped by article (idxGroup: article, brand, model).
QList<ModelRow> listModelRows(store::Database& db);
// The models carrying this code, compared as a whole text.
QList<int> modelsWithCode(store::Database& db, const QString& code);
std::optional<int> findModelByCode(store::Database& db, const QString& code);
bool modelHasStock(store::Database& db, int id);
bool modelHasDeliveries(store::Database& db, int id);

enum class ModelField { Code, Brand, Article, Model, Note, Active };
struct ModelRefusal {
    ModelField field;
    QString title;
    QString text;
    bool error = false; // error icon; otherwise a warning
};
struct ModelSaveResult {
    std::optional<ModelRefusal> refusal;
    int id = 0;
};

// "Запис" of the model window of the nomenclature editor: a new model's code must be
// unused (with goods codes shown), brand, article and name must be given, and a model
// with stock cannot be deactivated.
ModelSaveResult saveModelFromEditor(store::Database& db, ModelData model, bool viewArtcodes);
// "Запис" of the new-model window: the code may belong to no other model (with goods codes
// shown), brand, article and name must be given.
ModelSaveResult saveModelFromNewWindow(store::Database& db, ModelData model, bool viewArtcodes);

// Stores the description edited in the main window's description panel.
void saveModelOpis(store::Database& db, int id, const QString& opis);

// Deleting from the nomenclature editor: refused while the model has stock or delivery lines.
bool deleteModel(store::Database& db, int id);

} // namespace masterdata
