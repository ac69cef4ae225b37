#pragma once
// Warranty cards: the lines of a card, its number within the shop, the posting that stores
// its rows in `warranties`, and the reads of the issued-warranties report.
#include "store/database.h"
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace warranty {

namespace wartext {
inline const QString kNoPeriod = QStringLiteral("Без гаранция");
inline const QString kNoNames = QStringLiteral("Не сте въвели имената на клиента!");
inline const QString kNoAddress = QStringLiteral("Не сте въвели адрес на клиента!");
inline const QString kBadNumber =
    QStringLiteral("Номерът на гаранционната карта трябва да е цяло положително число!");
inline const QString kNumberUsed =
    QStringLiteral("Гаранционна карта с този номер вече е издадена от магазина!");
inline const QString kNoLines = QStringLiteral("Няма стоки в описа на гаранционната карта!");
inline const QString kTooManyUnits =
    QStringLiteral("Картата не може да има повече от 1000 реда. Бройките не са разделени на единични.");
inline const QString kBadTemplate = QStringLiteral("Невалиден файл за гаранционната карта!");
inline const QString kNoTemplate = QStringLiteral(
    "Не е намерен файла за печат на гаранционната карта!\r\rТози файл трябва да се намира в директорията, в "
    "която е\rинсталирана програмата и да се казва WARRANTY_CARD.RTF. Няма\rда бъде отпечатана гаранционна "
    "карта, намерете файла и го\rкопирайте в тази директория. След това ще можете да \rотпечатате "
    "гаранционна карта от справките за гаранциите");
inline const QString kStartTitle = QStringLiteral("Стартов номер");
inline const QString kStartLabel = QStringLiteral("Въведете стартов номер на гаранционна карта");
} // namespace wartext

// The template's file name in the bases directory (matched without regard to letter case).
inline const QString kTemplateFile = QStringLiteral("warranty_card.rtf");
// The largest card number the window and the report take (five digits).
inline constexpr int kMaxNumber = 99999;

// One line of a card.
struct CardLine {
    QString art;    // 50
    QString serial; // 25
    int months = 0; // 0: no warranty
    int count = 1;
};

// The periods offered, in order: 0, 3, 6, 9, 12, 18, 24, 36 months.
QList<int> periodMonths();
// "Без гаранция" for 0, else "N месеца".
QString periodText(int months);

// A line of a sale: 12 months with a serial number, none without.
CardLine saleLine(const QString& art, const QString& serial, int count);
// The description of a model on a card: its article, make and model joined by single
// spaces, then its note when there is one.
QString modelText(const QString& art, const QString& marka, const QString& model, const QString& note);
// The lines of sold goods: each model's description read by its ID.
struct SoldItem {
    int modelId = 0;
    QString serial;
    int count = 1;
};
QList<CardLine> linesOfSale(store::Database& db, const QList<SoldItem>& items);
// Every line with a count above 1 as that many lines of one piece, with the same article and
// period and no serial number.
QList<CardLine> toSingleUnits(const QList<CardLine>& lines);
// The most lines a card takes when its counts are split into single units: a card of more is
// neither stored nor printed in reasonable time.
inline constexpr int kMaxCardLines = 1000;

// The number the next card of a shop takes: the largest of the shop + 1; nullopt when the
// shop has issued none (the window asks for a starting number then).
std::optional<int> proposedNumber(store::Database& db, int shopId);
bool numberUsed(store::Database& db, int shopId, int number);
// A number as typed: a whole number from 1 to kMaxNumber, nullopt otherwise.
std::optional<int> parseNumber(const QString& text);

// A card as the window gathers it.
struct Card {
    QString clientNames, clientAddress, clientInfo, moreInfo;
    int shopId = 0;
    QList<CardLine> lines;
};

// Stores a card: one `warranties` row per line, all with one number and today's date, in one
// posting. The card takes `number` unless the shop has issued it meanwhile (another
// workstation), then the shop's largest number + 1; the number stored is returned and is the
// one to print. Refuses (store::Refusal) missing names or address, no lines, a number
// outside 1..kMaxNumber.
int saveCard(store::Database& db, Card card, int number);

// A stored card, as the report reprints it.
struct StoredCard {
    Card card;
    int number = 0;
    QDate date;
    QString shopName;
};
std::optional<StoredCard> loadCard(store::Database& db, int shopId, int number);
QString shopName(store::Database& db, int shopId);

// The last day of the warranty: the issue date plus the months, the day cut back to the
// end of a shorter month.
QDate endDate(const QDate& issued, int months);

// The report's selections.
enum class TextField { ClientNames, ClientAddress, ClientInfo, Art, Serial };
// The entries of the field list, in TextField order.
QStringList textFieldCaptions();

struct Selection {
    enum class Kind { Dates, Numbers, Text } kind = Kind::Dates;
    QDate from, to;
    int first = 1, last = 1;
    TextField field = TextField::ClientNames;
    QString text;
};
// "Издадени гаранции от ... до ...", "Гаранционни карти от №.. до №..", "<field> съдържа <text>".
QString selectionTitle(const Selection& s);

// The report's rows: Id, WarNum, ClientNames, ClientAddress, ClientInfo, Art, Serial, Amnt,
// WarDate, endDate, WarMonths, MoreInfo, IdShop, Shop; by shop and number.
store::Database::ValueRows selectRows(store::Database& db, const Selection& s);

} // namespace warranty
