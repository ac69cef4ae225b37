/*
 * Builds the delivery report's statement and reads the serial numbers of one delivery row.
 * deliveryQuery() only returns the text and the two bound dates, for the caller to run. It joins
 * each Dostavka row to its names with left joins, so a row whose supplier, shop, clerk, currency
 * or model is missing still appears, with empty names. deliverySerials() runs its select at once.
 */
#include "reports/deliveryreport.h"

namespace reports {

using store::Database;

ReportQuery deliveryQuery(Database& db, const QDate& from, const QDate& to) {
    Q_UNUSED(db);
    // The first serial of a row: the smallest one recorded with its number and its model.
    const auto first = [](const char* field) {
        // The alias repeats the field name, so the row gets SerNo and Note columns, both from the
        // entry with the smallest SerNo. They come back null when the row has no recorded serial.
        return QStringLiteral(
                   "(select h.{%1} from {HistSerials} h where h.{NoDost} = d.{No} and h.{IDmodel} = "
                   "d.{IDmodel} order by h.{SerNo} limit 1) as {%1}")
            .arg(QLatin1String(field));
    };
    // The two dates fill the two placeholders in order, and both bounds are inclusive.
    return {QStringLiteral(
                "select d.{No}, d.{DostID}, d.{IDmodel}, d.{Price}, d.{ValuteID}, d.{count}, d.{Data}, "
                "d.{ShopID}, d.{UserID}, d.{Payed}, d.{Price} * d.{count} as {Sum}, f.{Name} as {Dost}, "
                "s.{Name} as {Shop}, k.{Name} as {User}, v.{Currency} as {Val}, a.{Artikul}, b.{Marka}, "
                "m.{Model}, m.{Barkod} as {Barcode}, ") +
                first("SerNo") + QStringLiteral(", ") + first("Note") +
                QStringLiteral(" from {Dostavka} d "
                               "left join {Delivers} f on f.{ID} = d.{DostID} "
                               "left join {Shops} s on s.{ID} = d.{ShopID} "
                               "left join {clerks} k on k.{ID} = d.{UserID} "
                               "left join {Currency} v on v.{IDcur} = d.{ValuteID} "
                               "left join {Model} m on m.{IDmodel} = d.{IDmodel} "
                               "left join {Art} a on a.{IDart} = m.{IDart} "
                               "left join {Marka} b on b.{IDmarka} = m.{IDmarka} "
                               "where d.{Data} >= ? and d.{Data} <= ?"),
            {from, to}};
}

// Uses the same HistSerials match and order as the first() subquery, so the first entry here is
// the report's SerNo column.
QStringList deliverySerials(Database& db, int deliveryNo, int modelId) {
    QStringList out;
    for (const QVariantList& r :
         db.valueRows(QStringLiteral("select {SerNo} from {HistSerials} where {NoDost} = ? and {IDmodel} = ? "
                                     "order by {SerNo}"),
                      {deliveryNo, modelId})
             .rows)
        out << r.value(0).toString();
    return out;
}

} // namespace reports
