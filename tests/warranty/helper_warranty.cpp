// A second workstation for the warranty tests: opens the bases named on the command line and,
// from an agreed moment on, stores cards of one shop, each proposing the number the shop's
// cards give at that moment.
//   helper_warranty <backend> <bases> <conninfo|-> cards <shop> <cards> <start at msecs>
// Prints the numbers stored ("numbers 3 5 8") or "error ...".
#include "support/testenv.h"
#include "warranty/warranties.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const store::ConnectionSpec spec = vt::TestBases::specFromArgs(args, 1);
    using vt::say;
    if (args.value(4) != QLatin1String("cards")) {
        say(QStringLiteral("unknown command"));
        return 2;
    }
    const int shop = args.value(5).toInt();
    const int cards = args.value(6).toInt();
    const qint64 startAt = args.value(7).toLongLong();
    try {
        store::Database db(spec);
        db.open();
        warranty::Card card{
            .clientNames = QStringLiteral("Клиент"),
            .clientAddress = QStringLiteral("Адрес"),
            .shopId = shop,
            .lines = {{.art = QStringLiteral("Уред"), .serial = QStringLiteral("S1"), .months = 12},
                      {.art = QStringLiteral("Кабел"), .count = 2}}};
        vt::waitUntil(startAt);
        QStringList numbers;
        for (int i = 0; i < cards; ++i) {
            const int proposed = warranty::proposedNumber(db, shop).value_or(1);
            numbers << QString::number(warranty::saveCard(db, card, proposed));
        }
        say(QStringLiteral("numbers ") + numbers.join(u' '));
        return 0;
    } catch (const store::DbError& e) {
        say(QStringLiteral("error ") + e.message());
        return 1;
    } catch (const store::Refusal& e) {
        say(QStringLiteral("error ") + e.text());
        return 1;
    }
}
