/*
 * Supplies the stale-goods periods and builds, without running them, the two statements of the
 * search for a limit date. The caller gets the limit from staleLimit(). The count statement binds
 * it only against Stocks, and the main statement also binds it against each model's latest sale
 * and delivery.
 */
#include "reports/stalegoods.h"

namespace reports {

const QList<StalePeriod>& stalePeriods() {
    static const QList<StalePeriod> periods = {
        {QStringLiteral("1 месец"), 30}, {QStringLiteral("2 месеца"), 60}, {QStringLiteral("6 месеца"), 180}};
    return periods;
}

// Subtracts whole days, so 30 days is not always one calendar month back.
QDate staleLimit(const QDate& today, int days) {
    return today.addDays(-days);
}

// The inner joins drop stock rows whose model was never sold or never delivered. The three bound
// limits fill the ? marks in order: the row's own LastSale and the latest sale on or before the
// limit, and the latest delivery strictly before it.
ReportQuery staleGoodsQuery(const QDate& limit) {
    // The latest sale and delivery of each model are read once per model (the indexes on
    // model and date serve both), never once per stock row.
    return {QStringLiteral(
                "select st.{Id}, st.{IDmodel} as {idModel}, st.{IDshop}, ls.{LastSale}, ld.{LastDost}, "
                "m.{Barkod} as {BarCode}, a.{Artikul} as {Art}, b.{Marka}, m.{Model}, m.{Note} as {Info} "
                "from {Stocks} st "
                "join (select {IDModel} as {IDmodel}, max({Data}) as {LastSale} from {Sales} group by "
                "{IDModel}) ls "
                "on ls.{IDmodel} = st.{IDmodel} "
                "join (select {IDmodel}, max({Data}) as {LastDost} from {Dostavka} group by {IDmodel}) ld "
                "on ld.{IDmodel} = st.{IDmodel} "
                "left join {Model} m on m.{IDmodel} = st.{IDmodel} "
                "left join {Art} a on a.{IDart} = m.{IDart} "
                "left join {Marka} b on b.{IDmarka} = m.{IDmarka} "
                "where st.{LastSale} <= ? and ls.{LastSale} <= ? and ld.{LastDost} < ?"),
            {limit, limit, limit}};
}

// Tests only the stock row's own LastSale, so the count can exceed the rows the main statement
// returns.
ReportQuery staleCandidatesQuery(const QDate& limit) {
    return {QStringLiteral("select count(*) from {Stocks} where {LastSale} <= ?"), {limit}};
}

} // namespace reports
