/*
 * Builds warranty cards, stores them and reads them back. Sale items become card lines through
 * linesOfSale and saleLine, and toSingleUnits splits their counts. proposedNumber and parseNumber
 * supply the card's number, and saveCard writes one `warranties` row per line inside a single
 * db.post. loadCard gathers a shop's rows of one number into a StoredCard for a reprint.
 * selectRows feeds the report and adds an endDate column computed from WarDate and WarMonths.
 */
#include "warranty/warranties.h"

#include "core/clock.h"
#include "core/formats.h"

#include <QHash>

namespace warranty {

QList<int> periodMonths() {
    // 0 comes first and is the entry periodText shows as no warranty.
    return {0, 3, 6, 9, 12, 18, 24, 36};
}

QString periodText(int months) {
    // Any months at or below 0, negatives included, read as no warranty; 12 gives "12 месеца".
    return months <= 0 ? wartext::kNoPeriod : QStringLiteral("%1 месеца").arg(months);
}

CardLine saleLine(const QString& art, const QString& serial, int count) {
    // The article is cut to 50 characters and the serial to 25. A line with a serial gets 12
    // months and one without gets 0; the count passes unchanged.
    return {
        .art = art.left(50), .serial = serial.left(25), .months = serial.isEmpty() ? 0 : 12, .count = count};
}

QString modelText(const QString& art, const QString& marka, const QString& model, const QString& note) {
    // An empty make or model still leaves its separating space; the note and its space are added
    // only when the note is non-empty.
    QString text = art + u' ' + marka + u' ' + model;
    if (!note.isEmpty()) text += u' ' + note;
    return text;
}

QList<CardLine> linesOfSale(store::Database& db, const QList<SoldItem>& items) {
    // Caches each model's description by modelId, so a model sold on several items is queried
    // once; the output keeps the items' order, one line per item.
    QHash<int, QString> texts;
    QList<CardLine> out;
    for (const SoldItem& item : items) {
        auto it = texts.find(item.modelId);
        if (it == texts.end()) {
            const QList<QSqlRecord> rows = db.rows(
                QStringLiteral("select a.{Artikul}, k.{Marka}, m.{Model}, m.{Note} from {Model} m"
                               " left join {Art} a on a.{IDart} = m.{IDart}"
                               " left join {Marka} k on k.{IDmarka} = m.{IDmarka} where m.{IDmodel} = ?"),
                {item.modelId});
            QString text;
            // A model ID with no row gets an empty description, which is cached like any other, so
            // its line is still produced.
            if (!rows.isEmpty())
                text = modelText(rows[0].value(0).toString(), rows[0].value(1).toString(),
                                 rows[0].value(2).toString(), rows[0].value(3).toString());
            // insert returns an iterator to the new entry, so the next line dereferences it
            // exactly as it would a found one.
            it = texts.insert(item.modelId, text);
        }
        out << saleLine(*it, item.serial, item.count);
    }
    return out;
}

QList<CardLine> toSingleUnits(const QList<CardLine>& lines) {
    QList<CardLine> out;
    for (const CardLine& l : lines) {
        // Counts of 1, 0 or below pass unchanged with their serial. A count of 3 becomes three
        // lines of count 1 with an empty serial, the same article and the same months.
        if (l.count <= 1) {
            out << l;
            continue;
        }
        for (int i = 0; i < l.count; ++i)
            out << CardLine{.art = l.art, .serial = QString(), .months = l.months, .count = 1};
    }
    return out;
}

namespace {
int largestNumber(store::Database& db, int shopId) {
    // max() over no rows gives NULL, which toInt reads as 0, so a shop without cards yields 0.
    return db.scalar(QStringLiteral("select max({WarNum}) from {warranties} where {IdShop} = ?"), {shopId})
        .toInt();
}
} // namespace

std::optional<int> proposedNumber(store::Database& db, int shopId) {
    const int largest = largestNumber(db, shopId);
    // A largest of 0 means the shop has no card yet, and nullopt lets the caller ask for a
    // starting number; with largest 41 the proposal is 42.
    if (largest <= 0) return std::nullopt;
    return largest + 1;
}

bool numberUsed(store::Database& db, int shopId, int number) {
    return db.scalar(QStringLiteral("select count(*) from {warranties} where {IdShop} = ? and {WarNum} = ?"),
                     {shopId, number})
               .toInt() > 0;
}

std::optional<int> parseNumber(const QString& text) {
    const QString t = text.trimmed();
    // Only ASCII digits count, at most five of them after trimming, so signs, inner spaces and
    // digits of other scripts fail.
    if (t.isEmpty() || t.size() > 5) return std::nullopt;
    for (QChar c : t)
        if (c < u'0' || c > u'9') return std::nullopt;
    const int n = t.toInt();
    // "0" or "00000" pass the digit checks but give 0, which is refused here; 99999 is the top.
    if (n < 1 || n > kMaxNumber) return std::nullopt;
    return n;
}

int saveCard(store::Database& db, Card card, int number) {
    // card is taken by value, so the trimmed names and address are both the ones checked and the
    // ones stored. Every refusal comes before any write and names the field concerned where there
    // is one.
    card.clientNames = card.clientNames.trimmed();
    card.clientAddress = card.clientAddress.trimmed();
    if (card.clientNames.isEmpty()) throw store::Refusal(wartext::kNoNames, QStringLiteral("ClientNames"));
    if (card.clientAddress.isEmpty())
        throw store::Refusal(wartext::kNoAddress, QStringLiteral("ClientAddress"));
    if (card.lines.isEmpty()) throw store::Refusal(wartext::kNoLines);
    if (number < 1 || number > kMaxNumber)
        throw store::Refusal(wartext::kBadNumber, QStringLiteral("WarNum"));
    // The date is read once, before posting, so every row of the card gets the same WarDate.
    const QDate today = core::Clock::today();
    // The lambda runs inside db.post, and its return value becomes saveCard's result.
    return db.post(store::PostKeys{{store::HotTableIds, store::rowKey(QStringLiteral("warranties"))}}, [&] {
        int n = number;
        // When the requested number is already taken at posting time, the card moves to the shop's
        // largest + 1. For example, 42 taken with a largest of 57 gives 58, and the caller must
        // print that returned number.
        if (numberUsed(db, card.shopId, n)) n = largestNumber(db, card.shopId) + 1;
        // Each line becomes one row that repeats the client fields, number, date and shop; only
        // Art, WarMonths, Serial and Amnt vary from row to row.
        for (const CardLine& l : card.lines)
            db.insert(QStringLiteral("warranties"), {{QStringLiteral("ClientNames"), card.clientNames},
                                                     {QStringLiteral("ClientAddress"), card.clientAddress},
                                                     {QStringLiteral("ClientInfo"), card.clientInfo},
                                                     {QStringLiteral("WarNum"), n},
                                                     {QStringLiteral("Art"), l.art},
                                                     {QStringLiteral("WarMonths"), l.months},
                                                     {QStringLiteral("WarDate"), today},
                                                     {QStringLiteral("IdShop"), card.shopId},
                                                     {QStringLiteral("MoreInfo"), card.moreInfo},
                                                     {QStringLiteral("Serial"), l.serial},
                                                     {QStringLiteral("Amnt"), l.count}});
        return n;
    });
}

QString shopName(store::Database& db, int shopId) {
    return db.scalar(QStringLiteral("select {Name} from {Shops} where {ID} = ?"), {shopId}).toString();
}

std::optional<StoredCard> loadCard(store::Database& db, int shopId, int number) {
    // Rows are matched on number and shop and ordered by Id. The client fields and date are then
    // taken from the first row, because saveCard writes them alike on every row.
    const QList<QSqlRecord> rows =
        db.select(QStringLiteral("warranties"),
                  store::Where::eq({{QStringLiteral("WarNum"), number}, {QStringLiteral("IdShop"), shopId}}),
                  {QStringLiteral("Id")});
    // No matching row gives nullopt rather than an empty card.
    if (rows.isEmpty()) return std::nullopt;
    StoredCard out;
    const QSqlRecord& first = rows.first();
    auto text = [](const QSqlRecord& r, const char* f) { return r.value(QLatin1String(f)).toString(); };
    out.card.clientNames = text(first, "ClientNames");
    out.card.clientAddress = text(first, "ClientAddress");
    out.card.clientInfo = text(first, "ClientInfo");
    out.card.moreInfo = text(first, "MoreInfo");
    out.card.shopId = shopId;
    out.number = number;
    out.date = first.value(QStringLiteral("WarDate")).toDate();
    out.shopName = shopName(db, shopId);
    for (const QSqlRecord& r : rows)
        out.card.lines << CardLine{.art = text(r, "Art"),
                                   .serial = text(r, "Serial"),
                                   .months = r.value(QStringLiteral("WarMonths")).toInt(),
                                   .count = r.value(QStringLiteral("Amnt")).toInt()};
    return out;
}

QDate endDate(const QDate& issued, int months) {
    // An invalid issue date gives an invalid end date. With a valid one, 31 January plus 1 month
    // lands on the last day of February.
    if (!issued.isValid()) return {};
    // QDate::addMonths keeps the day where the target month has it and cuts it to the
    // month's last day otherwise.
    return issued.addMonths(months);
}

QStringList textFieldCaptions() {
    // The order must follow TextField, because selectionTitle indexes this list by int(s.field).
    return {QStringLiteral("Име на клиент"), QStringLiteral("Адрес на клиент"),
            QStringLiteral("Информация на клиент"), QStringLiteral("Наименование на уред"),
            QStringLiteral("Сериен номер на уред")};
}

namespace {
QString fieldSql(TextField f) {
    switch (f) {
    case TextField::ClientNames:
        return QStringLiteral("w.{ClientNames}");
    case TextField::ClientAddress:
        return QStringLiteral("w.{ClientAddress}");
    case TextField::ClientInfo:
        return QStringLiteral("w.{ClientInfo}");
    case TextField::Art:
        return QStringLiteral("w.{Art}");
    case TextField::Serial:
        return QStringLiteral("w.{Serial}");
    }
    // Reached only for a value outside the enum, which falls back to the ClientNames column.
    return QStringLiteral("w.{ClientNames}");
}
} // namespace

QString selectionTitle(const Selection& s) {
    switch (s.kind) {
    case Selection::Kind::Dates:
        return QStringLiteral("Издадени гаранции от ") + core::fmt::date(s.from) + QStringLiteral(" до ") +
               core::fmt::date(s.to);
    case Selection::Kind::Numbers:
        return QStringLiteral("Гаранционни карти от №%1 до №%2").arg(s.first).arg(s.last);
    case Selection::Kind::Text:
        return textFieldCaptions().value(int(s.field)) + QStringLiteral(" съдържа ") + s.text;
    }
    // Reached only for a kind outside the enum.
    return {};
}

store::Database::ValueRows selectRows(store::Database& db, const Selection& s) {
    QString where;
    QVariantList params;
    // Chooses the WHERE clause and its parameters by kind; the date and number ranges include both
    // ends.
    switch (s.kind) {
    case Selection::Kind::Dates:
        where = QStringLiteral("w.{WarDate} >= ? and w.{WarDate} <= ?");
        params = {s.from, s.to};
        break;
    case Selection::Kind::Numbers:
        where = QStringLiteral("w.{WarNum} >= ? and w.{WarNum} <= ?");
        params = {s.first, s.last};
        break;
    case Selection::Kind::Text:
        where = db.containsSql(fieldSql(s.field));
        params = {store::Database::containsPattern(s.text)};
        break;
    }
    // Ordering by shop name, then shop ID, number and Id keeps each card's rows together and in Id
    // order.
    store::Database::ValueRows read = db.valueRows(
        QStringLiteral(
            "select w.{Id}, w.{WarNum}, w.{ClientNames}, w.{ClientAddress}, w.{ClientInfo}, w.{Art},"
            " w.{Serial}, w.{Amnt}, w.{WarDate}, w.{WarMonths}, w.{MoreInfo}, w.{IdShop}, s.{Name}"
            " from {warranties} w left join {Shops} s on s.{ID} = w.{IdShop} where ") +
            where + QStringLiteral(" order by s.{Name}, w.{IdShop}, w.{WarNum}, w.{Id}"),
        params);
    store::Database::ValueRows out;
    // Lists 14 fields against the query's 13 columns, because endDate is inserted after WarDate.
    // Every read column from WarMonths on therefore sits one place later in the output.
    out.fields = {QStringLiteral("Id"),          QStringLiteral("WarNum"),
                  QStringLiteral("ClientNames"), QStringLiteral("ClientAddress"),
                  QStringLiteral("ClientInfo"),  QStringLiteral("Art"),
                  QStringLiteral("Serial"),      QStringLiteral("Amnt"),
                  QStringLiteral("WarDate"),     QStringLiteral("endDate"),
                  QStringLiteral("WarMonths"),   QStringLiteral("MoreInfo"),
                  QStringLiteral("IdShop"),      QStringLiteral("Shop")};
    out.rows.reserve(read.rows.size());
    for (const QVariantList& r : read.rows) {
        // Index 8 is WarDate and 9 is WarMonths by the select's column order; changing the select
        // means changing these indexes.
        const QDate issued = r.value(8).toDate();
        out.rows << QVariantList{
            r.value(0), r.value(1),  r.value(2),  r.value(3), r.value(4),
            r.value(5), r.value(6),  r.value(7),  issued,     endDate(issued, r.value(9).toInt()),
            r.value(9), r.value(10), r.value(11), r.value(12)};
    }
    return out;
}

} // namespace warranty
