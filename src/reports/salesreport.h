#pragma once
#include "store/database.h"

#include <QDate>
#include <QString>
#include <optional>

// The sales report: the criteria of its search, the line that tells them in words, and the
// query of the sold lines with the names they show.
namespace reports {

namespace salestext {
inline const QString kTitle = QStringLiteral("Справка за продажби");
inline const QString kNoChoice = QStringLiteral(" -- без избор --");
inline const QString kModelTooShort = QStringLiteral("Въведете поне 3 символа за търсене по модел!");
inline const QString kSerialTooShort = QStringLiteral("Въведете поне 4 символа за търсене по сериен номер!");
inline const QString kPreparing = QStringLiteral("Изготвяне на справката по зададените критерии ...");
inline const QString kFilling = QStringLiteral("Попълване на таблицата...");
} // namespace salestext

inline constexpr int kSalesTextWidth = 25; // the model and serial boxes

// A chosen article, brand or dealer: kept by ID, its name only for the description line.
struct Choice {
    int id = 0; // 0: " -- без избор --"
    QString name{};
};

struct SalesCriteria {
    bool period = true; // "За период"
    QDate from{};       // empty: no lower bound
    QDate to{};         // empty: no upper bound
    Choice article{};
    Choice brand{};
    QString model{};  // "Модел съдържа:"
    QString serial{}; // "Сериен номер:" (when filled the other choices are ignored)
    Choice dealer{};
};

// The criteria with the texts trimmed.
SalesCriteria trimmed(SalesCriteria c);
// The message that stops a search (a model text under 3 or a serial under 4 characters).
std::optional<QString> criteriaRefusal(const SalesCriteria& c);
// The criteria in words, in the order of the search; each value in double quotes.
QString describe(const SalesCriteria& c);

// The sold lines matching the criteria, with the names they show, in the report's column
// order: Data, Barkod, Artikul, Marka, Model, Info (the model's note), Price, count, Sum, Val
// (the currency's code), memo, SerNo, Payed, LeasDog, Creditor, User, LClient, IDSales.
store::Database::ValueRows searchSales(store::Database& db, const SalesCriteria& c);

// The statement searchSales() runs, with its parameters (to measure it bare).
struct SalesQuery {
    QString sql;
    QVariantList params;
};
SalesQuery salesQuery(store::Database& db, const SalesCriteria& c);

} // namespace reports
