/*
 * Turns the sales search criteria into a line of text and into one select over Sales. describe()
 * and salesQuery() apply the same rules, so the line matches the filter: dates count only with
 * period set, and a serial text replaces the article, brand, model and dealer conditions. Neither
 * trims nor checks lengths itself; trimmed() and criteriaRefusal() do that for the caller.
 * searchSales() runs the statement salesQuery() builds.
 */
#include "reports/salesreport.h"

#include "core/formats.h"

namespace reports {

namespace {

// The columns of the search in the order the report shows them (a grid takes them as they come).
const QStringList kSalesFields = {QStringLiteral("s.{Data}"),
                                  QStringLiteral("m.{Barkod}"),
                                  QStringLiteral("a.{Artikul}"),
                                  QStringLiteral("b.{Marka}"),
                                  QStringLiteral("m.{Model}"),
                                  QStringLiteral("m.{Note} as {Info}"),
                                  QStringLiteral("s.{Price}"),
                                  QStringLiteral("s.{count}"),
                                  QStringLiteral("s.{Sum}"),
                                  QStringLiteral("v.{Currency} as {Val}"),
                                  QStringLiteral("s.{memo}"),
                                  QStringLiteral("s.{SerNo}"),
                                  QStringLiteral("s.{Payed}"),
                                  QStringLiteral("s.{LeasDog}"),
                                  QStringLiteral("r.{Creditor}"),
                                  QStringLiteral("k.{Name} as {User}"),
                                  QStringLiteral("l.{Name} as {LClient}"),
                                  QStringLiteral("s.{IDSales}")};

// Adds the quotes around the value as it is; quotes inside it are not escaped.
QString quoted(const QString& value) {
    return QLatin1Char('"') + value + QLatin1Char('"');
}

// True only when the period box is on and at least one bound is a valid date, since an invalid
// date means no bound.
bool datesApply(const SalesCriteria& c) {
    return c.period && (c.from.isValid() || c.to.isValid());
}

} // namespace

// Only the model and serial texts are trimmed; the names of the choices are left as they are.
SalesCriteria trimmed(SalesCriteria c) {
    c.model = c.model.trimmed();
    c.serial = c.serial.trimmed();
    return c;
}

// Checks the model before the serial, so when both are too short only the model message comes
// back. Empty texts pass because they add no condition. Example: model "ab" (2) is refused, "abc"
// passes; serial "123" (3) is refused.
std::optional<QString> criteriaRefusal(const SalesCriteria& c) {
    if (!c.model.isEmpty() && c.model.size() < 3) return salestext::kModelTooShort;
    if (!c.serial.isEmpty() && c.serial.size() < 4) return salestext::kSerialTooShort;
    return std::nullopt;
}

QString describe(const SalesCriteria& c) {
    QString out;
    // Each part has its first form and the form that follows an earlier part.
    const auto add = [&out](const QString& first, const QString& later, const QString& value) {
        // The first part added uses `first`; each later part uses `later`, which carries the
        // leading space and the joining word.
        out += (out.isEmpty() ? first : later) + quoted(value);
    };
    // With both dates the line reads Период от "<from>" до "<to>"; with only `to` it starts with
    // "до дата".
    if (c.period) {
        if (c.from.isValid())
            add(QStringLiteral("Период от "), QStringLiteral("Период от "), core::fmt::date(c.from));
        if (c.to.isValid()) add(QStringLiteral("до дата "), QStringLiteral(" до "), core::fmt::date(c.to));
    }
    // A serial ends the line here, as in salesQuery(), where a serial drops the other conditions.
    if (!c.serial.isEmpty()) {
        add(QStringLiteral("Сериен номер съдържа "), QStringLiteral(" и сериен номер съдържа "), c.serial);
        return out;
    }
    // A choice counts only by its ID; ID 0 is the no-choice entry whatever its name says.
    if (c.article.id != 0) add(QStringLiteral("Артикул="), QStringLiteral(" и артикул="), c.article.name);
    if (c.brand.id != 0) add(QStringLiteral("Марка="), QStringLiteral(" и марка="), c.brand.name);
    if (!c.model.isEmpty())
        add(QStringLiteral("Модел съдържа "), QStringLiteral(" и модел съдържа "), c.model);
    if (c.dealer.id != 0) add(QStringLiteral("Дилър="), QStringLiteral(" и дилър="), c.dealer.name);
    return out;
}

SalesQuery salesQuery(store::Database& db, const SalesCriteria& c) {
    QStringList where;
    QVariantList params;
    // Each condition and its value are appended together, so the ? marks and params stay in the
    // same order.
    if (datesApply(c)) {
        if (c.from.isValid()) {
            where << QStringLiteral("s.{Data} >= ?");
            params << c.from;
        }
        if (c.to.isValid()) {
            where << QStringLiteral("s.{Data} <= ?");
            params << c.to;
        }
    }
    // The condition text comes from the database object and the value from containsPattern(); they
    // are added in the same step.
    if (!c.serial.isEmpty()) {
        where << db.containsSql(QStringLiteral("s.{SerNo}"));
        params << store::Database::containsPattern(c.serial);
    } else {
        if (c.article.id != 0) {
            where << QStringLiteral("m.{IDart} = ?");
            params << c.article.id;
        }
        if (c.brand.id != 0) {
            where << QStringLiteral("m.{IDmarka} = ?");
            params << c.brand.id;
        }
        if (!c.model.isEmpty()) {
            where << db.containsSql(QStringLiteral("m.{Model}"));
            params << store::Database::containsPattern(c.model);
        }
        if (c.dealer.id != 0) {
            where << QStringLiteral("s.{clientID} = ?");
            params << c.dealer.id;
        }
    }
    // Left joins keep a sale whose model, currency, clerk, client or creditor row is missing;
    // those names come back null. The columns follow kSalesFields.
    QString sql = QStringLiteral("select ") + kSalesFields.join(QStringLiteral(", ")) + QStringLiteral(" ") +
                  QStringLiteral("from {Sales} s "
                                 "left join {Model} m on m.{IDmodel} = s.{IDModel} "
                                 "left join {Art} a on a.{IDart} = m.{IDart} "
                                 "left join {Marka} b on b.{IDmarka} = m.{IDmarka} "
                                 "left join {Currency} v on v.{IDcur} = s.{ValuteID} "
                                 "left join {clerks} k on k.{ID} = s.{UserID} "
                                 "left join {LClients} l on l.{ID} = s.{IdLclient} "
                                 "left join {creditors} r on r.{Id} = s.{IdCreditor}");
    // With no condition at all (period off and nothing chosen), every sale is returned.
    if (!where.isEmpty()) sql += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
    return {sql, params};
}

// Runs exactly the statement salesQuery() builds, so running that statement bare measures this
// search.
store::Database::ValueRows searchSales(store::Database& db, const SalesCriteria& c) {
    const SalesQuery q = salesQuery(db, c);
    return db.valueRows(q.sql, q.params);
}

} // namespace reports
