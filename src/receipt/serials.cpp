/*
 * Checks and generates serial numbers of delivered models and queries the received-serial history.
 * normalizedNumber and nextNumber treat a serial as a decimal number held in text, so numbers of
 * any length count up. generateSerials combines them with the stock set from serialsInStock and
 * the working list to drop numbers already used. replaceStockSerials rewrites one shop's serials
 * of a model in one posting.
 */
#include "receipt/serials.h"

#include "store/database.h"

#include <QSqlRecord>

namespace receipt {

using store::Database;
using store::Where;

// Filters only on IDArt, so a serial held in any shop counts.
QSet<QString> serialsInStock(Database& db, int modelId) {
    QSet<QString> out;
    for (const QSqlRecord& r :
         db.rows(QStringLiteral("select {SerNo} from {Serials} where {IDArt} = ?"), {modelId}))
        out.insert(r.value(0).toString());
    return out;
}

// Only ASCII digits pass, after trimming. "007" gives "7", and "000" gives "0" because the last
// digit is never stripped. "12a" or blank text gives an empty string.
QString normalizedNumber(const QString& digits) {
    const QString t = digits.trimmed();
    if (t.isEmpty() || !std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return {};
    qsizetype first = 0;
    while (first < t.size() - 1 && t[first] == u'0')
        ++first;
    return t.mid(first);
}

// Adds one from the right, turning each 9 into 0 as the carry moves left, so "199" becomes "200".
// When every digit was 9, a "1" is prepended.
QString nextNumber(const QString& digits) {
    QString n = digits;
    for (qsizetype i = n.size() - 1; i >= 0; --i) {
        if (n[i] != u'9') {
            n[i] = QChar(n[i].unicode() + 1);
            return n;
        }
        n[i] = u'0';
    }
    return QLatin1Char('1') + n;
}

// count is the number of values tried, not kept. For example, start "0098" with count 3 and "99"
// in stock gives "98" and "100" with discarded 1. Numbers longer than kSerialWidth are also
// discarded, and an unusable start yields nothing.
Generated generateSerials(const QString& start, int count, const QSet<QString>& inStock,
                          const QStringList& inList) {
    Generated g;
    QString n = normalizedNumber(start);
    if (n.isEmpty()) return g;
    for (int i = 0; i < count; ++i, n = nextNumber(n)) {
        if (n.size() > kSerialWidth || inStock.contains(n) || inList.contains(n)) {
            ++g.discarded;
            continue;
        }
        g.serials << n;
    }
    return g;
}

// Duplicates are found by comparing the set's size with the list's size, before the test for
// blanks, so two blank entries are refused with kInList.
void replaceStockSerials(Database& db, int shopId, int modelId, const QStringList& serials) {
    const QSet<QString> distinct(serials.cbegin(), serials.cend());
    if (distinct.size() != serials.size()) throw store::Refusal(sntext::kInList);
    if (std::any_of(serials.cbegin(), serials.cend(), [](const QString& s) { return s.trimmed().isEmpty(); }))
        throw store::Refusal(sntext::kEmpty);
    db.post([&] {
        // No more serials than the units of the stock row, counted in the same posting.
        const int units =
            db.scalar(QStringLiteral("select {Count} from {Stocks} where {IDshop} = ? and {IDmodel} = ?"),
                      {shopId, modelId})
                .toInt();
        if (serials.size() > units) throw store::Refusal(sntext::kMaxReached);
        // Removes every serial of the shop and model before inserting, so the rows end up as
        // exactly the given list; an empty list just clears them.
        db.remove(QStringLiteral("Serials"),
                  Where::eq({{QStringLiteral("IDshop"), shopId}, {QStringLiteral("IDArt"), modelId}}));
        for (const QString& s : serials)
            db.insert(QStringLiteral("Serials"), {{QStringLiteral("IDshop"), shopId},
                                                  {QStringLiteral("IDArt"), modelId},
                                                  {QStringLiteral("SerNo"), s}});
    });
}

QList<FoundSerial> findReceivedSerials(Database& db, const QString& prefix) {
    const QString text = prefix.trimmed();
    QList<FoundSerial> out;
    // A prefix compared as text: no pattern characters, the same on both backends.
    const auto rows = db.rows(
        QStringLiteral(
            "select distinct h.{SerNo}, h.{IDmodel}, a.{Artikul}, b.{Marka}, m.{Model} from {HistSerials} h "
            "left join {Model} m on m.{IDmodel} = h.{IDmodel} left join {Art} a on a.{IDart} = m.{IDart} "
            "left join {Marka} b on b.{IDmarka} = m.{IDmarka} "
            "where substr(h.{SerNo}, 1, ?) = ? order by a.{Artikul}, h.{SerNo}"),
        {int(text.size()), text});
    for (const QSqlRecord& r : rows)
        out << FoundSerial{r.value(0).toString(), r.value(1).toInt(), r.value(2).toString(),
                           r.value(3).toString(), r.value(4).toString()};
    return out;
}

std::optional<SerialDelivery> deliveryOfSerial(Database& db, const QString& serNo) {
    // The inner join skips history rows without a Dostavka row. The ordering with limit 1 picks
    // the lowest-numbered delivery.
    const auto rows = db.rows(
        QStringLiteral(
            "select f.{Name}, d.{Price}, c.{Currency}, s.{Name}, d.{Data} from {HistSerials} h "
            "join {Dostavka} d on d.{No} = h.{NoDost} left join {Delivers} f on f.{ID} = d.{DostID} "
            "left join {Currency} c on c.{IDcur} = d.{ValuteID} left join {Shops} s on s.{ID} = d.{ShopID} "
            "where h.{SerNo} = ? order by d.{No} limit 1"),
        {serNo});
    if (rows.isEmpty()) return std::nullopt;
    const QSqlRecord& r = rows.first();
    return SerialDelivery{r.value(0).toString(), r.value(1).toDouble(), r.value(2).toString(),
                          r.value(3).toString(), r.value(4).toDate()};
}

} // namespace receipt
