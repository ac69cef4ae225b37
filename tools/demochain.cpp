// Fills a bases directory (or a PostgreSQL database) with a realistic chain to measure and
// to show: articles, brands, 50,000 models with codes and descriptions, 20 shops, 300,000
// stock rows, 200,000 serial numbers and a year of deliveries with the supplier accounts,
// sales, turnover, profit, expenses, income, cash and invoices issued and received. The
// numbers can be scaled down for quick looks.
//
//   velora-demo <bases directory> [--pg "<libpq connection string>"] [--scale 0.1] [--seed N]
//               [--sales N]   (sold lines over the year; default 200,000 × scale)
#include "basesargs.h"
#include "core/money.h"
#include "core/paths.h"
#include "finance/books.h"
#include "finance/ledgers.h"
#include "invoices/outfact.h"
#include "receipt/inpfact.h"
#include "store/database.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <tuple>

namespace {

// Article names, inserted in this order, so the article with id k is kArticles[k - 1]; models and
// received invoices draw ids from 1 to articleCount and read names back by that rule.
const char* const kArticles[] = {"Телевизори",
                                 "Хладилници",
                                 "Перални",
                                 "Съдомиялни",
                                 "Фурни",
                                 "Микровълнови",
                                 "Прахосмукачки",
                                 "Климатици",
                                 "Бойлери",
                                 "Лаптопи",
                                 "Настолни компютри",
                                 "Монитори",
                                 "Принтери",
                                 "Скенери",
                                 "Таблети",
                                 "Телефони",
                                 "Слушалки",
                                 "Тонколони",
                                 "Фотоапарати",
                                 "Видеокамери",
                                 "Кафемашини",
                                 "Тостери",
                                 "Миксери",
                                 "Блендери",
                                 "Кухненски роботи",
                                 "Ютии",
                                 "Сешоари",
                                 "Самобръсначки",
                                 "Конзоли",
                                 "Рутери",
                                 "Външни дискове",
                                 "Памет USB",
                                 "Клавиатури",
                                 "Мишки",
                                 "Проектори",
                                 "Навигации",
                                 "Часовници",
                                 "Електрически тротинетки",
                                 "Вентилатори",
                                 "Отоплителни уреди"};

// Twenty stems; brands, model descriptions and brand names all index them modulo 20, so the table
// must keep exactly twenty entries.
const char* const kBrandStems[] = {"Орион",    "Вега", "Сирма", "Балкан", "Тракия", "Рила",   "Пирин",
                                   "Странджа", "Арда", "Искър", "Марица", "Янтра",  "Струма", "Камчия",
                                   "Осъм",     "Вит",  "Лом",   "Огоста", "Тунджа", "Русе"};

// Nineteen towns for the nineteen shops inserted below; the chain counts twenty shops, the one
// more being the shop row with id 1 that a new database already holds.
const char* const kShopTowns[] = {"София Център", "София Люлин", "София Младост",  "Пловдив", "Варна",
                                  "Бургас",       "Русе",        "Стара Загора",   "Плевен",  "Сливен",
                                  "Добрич",       "Шумен",       "Перник",         "Хасково", "Ямбол",
                                  "Пазарджик",    "Благоевград", "Велико Търново", "Враца"};

// Target sizes for one run, all derived from the scale factor except sales, which may be given
// outright.
struct Counts {
    int models, stockRows, serials, deliveries, sales;
};

// Prints the time since the timer started, so each line is cumulative, not the length of its own
// step.
void progress(const char* what, QElapsedTimer& t) {
    std::printf("%-28s %8.1f s\n", what, t.elapsed() / 1000.0);
    std::fflush(stdout);
}

} // namespace

// Builds the whole chain inside one posting scope and commits only after the invoices, so the
// counts printed at the end are printed only after the commit succeeded.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Fills a bases directory with a demo chain."));
    parser.addHelpOption();
    tools::addBasesArguments(parser, QStringLiteral("bases directory (created when missing)"));
    QCommandLineOption scale(QStringLiteral("scale"), QStringLiteral("size factor (1 = full chain)"),
                             QStringLiteral("f"), QStringLiteral("1"));
    QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("random seed"), QStringLiteral("n"),
                            QStringLiteral("20261212"));
    QCommandLineOption salesOpt(QStringLiteral("sales"),
                                QStringLiteral("sold lines (default 200000 x scale)"), QStringLiteral("n"));
    parser.addOptions({scale, seed, salesOpt});
    parser.process(app);
    const store::ConnectionSpec spec = tools::basesSpec(parser);

    // The factor is clamped to 0.001..10; at 0.1 the chain has 5,000 models, 30,000 stock rows,
    // 20,000 serials, 10,000 deliveries and 20,000 sales.
    const double f = std::clamp(parser.value(scale).toDouble(), 0.001, 10.0);
    // An explicit --sales wins over the scale and is clamped to 0..20,000,000; otherwise sales
    // follow 200,000 × factor.
    const int salesCount =
        parser.isSet(salesOpt) ? std::clamp(parser.value(salesOpt).toInt(), 0, 20000000) : int(200000 * f);
    const Counts n{int(50000 * f), int(300000 * f), int(200000 * f), int(100000 * f), salesCount};

    // The directory is created first so the templates and the SQLite file have somewhere to go.
    QDir().mkpath(spec.basesDir);
    // The sample templates (the warranty card, the sale contract) go with the chain.
    core::paths::copyMissing(core::paths::resourceDir(QStringLiteral("templates")), spec.basesDir,
                             {QStringLiteral("*.rtf")});
    // A seed that is not a number reads as 0, which still gives a fixed, repeatable chain.
    std::mt19937 rng(parser.value(seed).toUInt());
    // Both bounds are inclusive, so pick(1, 20) yields 1 through 20.
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };

    QElapsedTimer timer;
    timer.start();
    try {
        store::Database db(spec);
        db.open();
        // Refuses a directory that already has models, since every id below is assigned from 1 and
        // would collide with existing rows.
        if (db.aggregate(QStringLiteral("count"), QStringLiteral("Model"), QStringLiteral("IDmodel"))
                .toInt() > 0) {
            std::fprintf(stderr, "%s already holds a nomenclature; choose an empty directory\n",
                         qPrintable(spec.basesDir));
            return 1;
        }
        // Everything written from here on belongs to this scope and is committed once, near the
        // end.
        store::PostingScope scope(db);

        // Currencies: leva, dollars and euro in use; a rates row for every day of the year.
        db.update(QStringLiteral("Currency"), {{QStringLiteral("Active"), true}},
                  {QStringLiteral("{IDcur} in (1, 2, 4)"), {}});
        // The year is the 365 days from first to last inclusive: first lies 364 days before last.
        const QDate last = QDate(2026, 12, 11);
        const QDate first = last.addDays(-364);
        {
            // One rate row per day; column "1" is always 1.0, column "2" swings between 1.55 and
            // 1.85 with the sine of the day of the year, and column "4" stays at 1.95583.
            store::BulkInsert rates(db, QStringLiteral("ValCourse"), {"Date", "1", "2", "4"});
            for (QDate d = first; d <= last; d = d.addDays(1))
                rates.add(
                    {d, 1.0, core::roundHalfEven(1.70 + 0.15 * std::sin(d.dayOfYear() / 30.0), 4), 1.95583});
        }

        // Article ids run from 1 to this count because the articles are the first rows inserted
        // into Art here.
        const int articleCount = int(std::size(kArticles));
        for (const char* a : kArticles)
            db.insert(QStringLiteral("Art"), {{QStringLiteral("Artikul"), QString::fromUtf8(a)}});
        // Brand b is stem b % 20 followed by b / 20 + 1, so b = 45 gives stem index 5 with suffix
        // 3, and 200 brands give ten of each stem.
        const int brandCount = 200;
        for (int b = 0; b < brandCount; ++b)
            db.insert(
                QStringLiteral("Marka"),
                {{QStringLiteral("Marka"),
                  QStringLiteral("%1 %2").arg(QString::fromUtf8(kBrandStems[b % 20])).arg(b / 20 + 1)}});
        // Shops get ids after the shop row already there, with addresses numbered from 2, so the
        // new shops are expected to be ids 2 to 20.
        for (int s = 0; s < 19; ++s)
            db.insert(
                QStringLiteral("Shops"),
                {{QStringLiteral("Name"), QStringLiteral("Магазин ") + QString::fromUtf8(kShopTowns[s])},
                 {QStringLiteral("Active"), true},
                 {QStringLiteral("Address"), QStringLiteral("ул. Търговска %1").arg(s + 2)},
                 {QStringLiteral("Away"), false}});
        // Shop ids 1 to 20 are used by stock, sales, deliveries and the per-shop arrays sized
        // shopCount + 1.
        const int shopCount = 20;
        // Suppliers and an own firm that pass the application's own checks: a 9-digit
        // Булстат, a 10-digit tax number, МОЛ, address and a name within its field.
        for (int d = 1; d <= 30; ++d)
            db.insert(QStringLiteral("Delivers"),
                      {{QStringLiteral("ID"), d},
                       {QStringLiteral("Name"), QStringLiteral("Доставчик %1 ООД").arg(d)},
                       {QStringLiteral("BULSTAT"), QString::number(100000000 + d * 7919)},
                       {QStringLiteral("DNUM"), QString::number(1000000000LL + d * 104729)},
                       {QStringLiteral("MOL"), QStringLiteral("Управител %1").arg(d)},
                       {QStringLiteral("Adres"), QStringLiteral("гр. София, ул. Индустриална %1").arg(d)},
                       {QStringLiteral("Info"), QString()},
                       {QStringLiteral("DDS"), true},
                       {QStringLiteral("Active"), true}});
        // The supplier numbers above stay within their widths up to d = 30 (100237570 and
        // 1003141870, 9 and 10 digits); the own firm gets id 1, the firmId every invoice below
        // uses.
        db.insert(QStringLiteral("MyInfo"),
                  {{QStringLiteral("ID"), 1},
                   {QStringLiteral("Name"), QStringLiteral("Велора Търговия ЕООД")},
                   {QStringLiteral("BULSTAT"), QStringLiteral("204918273")},
                   {QStringLiteral("DNUM"), QStringLiteral("2049182735")},
                   {QStringLiteral("MOL"), QStringLiteral("Петър Петров")},
                   {QStringLiteral("Adres"), QStringLiteral("гр. София, бул. Витоша 1")},
                   {QStringLiteral("DDS"), true},
                   {QStringLiteral("Active"), true}});
        // Leasing companies: one that works with contract numbers, one without.
        db.insert(QStringLiteral("creditors"),
                  {{QStringLiteral("Creditor"), QStringLiteral("Лизинг Кредит АД")},
                   {QStringLiteral("LeasDog"), true},
                   {QStringLiteral("Percent"), 2.5}});
        // The second leasing company has no contract numbers and a zero percent.
        db.insert(QStringLiteral("creditors"),
                  {{QStringLiteral("Creditor"), QStringLiteral("Бърз Лизинг ООД")},
                   {QStringLiteral("LeasDog"), false},
                   {QStringLiteral("Percent"), 0.0}});
        // Masters are in: currencies, rates, articles, brands, shops, suppliers, own firm,
        // creditors.
        progress("masters", timer);

        // Models: price in leva, dollars or euro; a 13-digit goods code for most.
        std::vector<double> midPrice(n.models + 1);
        // Both vectors are indexed by model id from 1; slot 0 is unused so deliveries, stock and
        // sales can look up a model's price and currency directly.
        std::vector<int> valId(n.models + 1);
        {
            // Model ids are given explicitly as 1..models so the vectors above line up with the
            // rows.
            store::BulkInsert models(db, QStringLiteral("Model"),
                                     {"IDmodel", "IDmarka", "IDart", "Model", "Note", "Active", "MidPrice",
                                      "ValID", "Opis", "LastPrice", "LpID", "Barkod"});
            for (int m = 1; m <= n.models; ++m) {
                const int art = pick(1, articleCount);
                const int brand = pick(1, brandCount);
                // About 70% of models are priced in currency 1 and about 15% each in 2 and 4.
                valId[m] = chance(0.7) ? 1 : (chance(0.5) ? 2 : 4);
                // The exponent of a uniform 2.0..7.5 spreads prices from about 7.39 to about 1808,
                // with far more cheap models than dear ones.
                midPrice[m] =
                    core::roundMoney(std::exp(std::uniform_real_distribution<double>(2.0, 7.5)(rng)));
                // Model 27 of article 3 is named "B-27N": 'A' + 27 % 26 and 'K' + 3 % 10.
                const QString name =
                    QStringLiteral("%1-%2%3").arg(QChar(u'A' + m % 26)).arg(m).arg(QChar(u'K' + art % 10));
                // The code is "38" and the model id padded to eleven digits, thirteen characters
                // in all; model 27 gets 3800000000027, and about one model in ten gets none and a
                // null Barkod.
                const QString code =
                    chance(0.9) ? QStringLiteral("38%1").arg(m, 11, 10, QLatin1Char('0')) : QString();
                // The last price is 1.3 × the mid price in the model's own currency; about 2% of
                // models are inactive.
                models.add({m, brand, art, name,
                            chance(0.3) ? QStringLiteral("гаранция %1 м.").arg(pick(6, 36)) : QString(),
                            !chance(0.02), midPrice[m], valId[m],
                            QStringLiteral("%1 %2\nМодел %3 за дома и офиса.\nЦвят: %4.")
                                .arg(QString::fromUtf8(kArticles[art - 1]),
                                     QString::fromUtf8(kBrandStems[brand % 20]), name,
                                     chance(0.5) ? QStringLiteral("черен") : QStringLiteral("бял")),
                            core::roundMoney(midPrice[m] * 1.3), valId[m],
                            code.isEmpty() ? QVariant() : QVariant(code)});
            }
        }
        // Models done; the mid prices and currencies stay in memory for stock, sales and
        // deliveries.
        progress("models", timer);

        // Stock: distinct (model, shop) pairs; serial numbers only within the counts.
        std::vector<std::array<double, 9>> shopValue(shopCount + 1);
        {
            // Three prices per row from p3 = 1.35 × mid price: a mid price of 100 gives 135,
            // 128.25 and 121.50.
            store::BulkInsert stocks(
                db, QStringLiteral("Stocks"),
                {"IDmodel", "Count", "Price1", "Price2", "Price3", "IDshop", "CurrencyID", "LastSale"});
            store::BulkInsert serials(db, QStringLiteral("Serials"), {"IDshop", "IDArt", "SerNo", "Note"});
            // Keys are model × 100 + shop, unique because shops never exceed 20; a repeated pair
            // is drawn again without counting a row.
            QSet<qint64> used;
            int serialsLeft = n.serials;
            int rowsLeft = n.stockRows;
            // Shop 1 takes a quarter of the draws plus its share of the rest, so it holds the most
            // stock.
            while (rowsLeft > 0) {
                const int m = pick(1, n.models);
                const int s = chance(0.25) ? 1 : pick(2, shopCount);
                if (used.contains(qint64(m) * 100 + s)) continue;
                used.insert(qint64(m) * 100 + s);
                const int count = pick(1, 12);
                const double p3 = core::roundMoney(midPrice[m] * 1.35);
                stocks.add({m, count, core::roundMoney(p3 * 0.95), core::roundMoney(p3 * 0.9), p3, s,
                            valId[m], chance(0.8) ? QVariant(last.addDays(-pick(0, 364))) : QVariant()});
                // Stock value per shop and currency, at the p3 price, summed for the shops'
                // columns below.
                shopValue[s][valId[m]] += count * p3;
                // About two serials per row on average, never more than the count.
                const int want =
                    std::min(count, serialsLeft * 2 / std::max(rowsLeft, 1) + (chance(0.5) ? 1 : 0));
                // Serial numbers read SN<model>-<shop>-<k>, which the unique pairs keep distinct;
                // about 5% carry a note.
                for (int k = 0; k < want && serialsLeft > 0; ++k, --serialsLeft)
                    serials.add({s, m, QStringLiteral("SN%1-%2-%3").arg(m).arg(s).arg(k + 1),
                                 chance(0.05) ? QStringLiteral("витрина") : QString()});
                --rowsLeft;
            }
        }
        // Each shop's stock value goes into its columns "1", "2" and "4", one per currency in use.
        for (int s = 1; s <= shopCount; ++s) {
            store::Values v;
            for (int c : {1, 2, 4})
                v << std::pair{QString::number(c), core::roundMoney(shopValue[s][c])};
            db.update(QStringLiteral("Shops"), v, store::Where::eq({{QStringLiteral("ID"), s}}));
        }
        // Stock and serials done.
        progress("stock and serials", timer);

        // A year of deliveries, sales, expenses and income with the supplier accounts, turnover,
        // profit and cash. Each shop keeps its cash as a real shop does: the register opens with
        // a deposit, takes the day's sales in the evening, pays a delivery at once only when it
        // holds the money (otherwise the delivery stays on the supplier's account, unpaid), and
        // the owner brings money in before an expense the register cannot cover. No register
        // goes below zero on any day.
        struct Delivery {
            // The delivery's day, drawn from the year.
            QDate date;
            // Supplier 1..30, a model, a count of 1..20 and the receiving shop, which is shop 1
            // for about 60% of deliveries.
            int supplier, model, count, shop;
            // About 30% of deliveries ask to be paid at once; cash decides later whether they are.
            bool wantsPay;
        };
        // Drawn up front so their payments can be replayed later in order with the takings and
        // expenses.
        std::vector<Delivery> deliveries(n.deliveries);
        for (Delivery& d : deliveries)
            d = {first.addDays(pick(0, 364)),          pick(1, 30), pick(1, n.models), pick(1, 20),
                 chance(0.6) ? 1 : pick(2, shopCount), chance(0.3)};
        // Each shop's takings per day and currency.
        QHash<QPair<QDate, int>, std::array<double, 9>> oborot;
        {
            // Every sale is marked paid, at 1.35 × the mid price, by user 1, on a random day and
            // shop.
            store::BulkInsert sales(
                db, QStringLiteral("Sales"),
                {"IDModel", "Price", "ValuteID", "count", "Sum", "Data", "ShopID", "UserID", "Payed"});
            // Profit per shop, currency and day; the ordered map writes the Pech rows sorted by
            // that key.
            std::map<std::tuple<int, int, QDate>, double> pech;
            for (int i = 0; i < n.sales; ++i) {
                const int m = pick(1, n.models);
                const int s = pick(1, shopCount);
                // About 90% of lines sell one unit, the rest 2 to 4.
                const int count = chance(0.9) ? 1 : pick(2, 4);
                const double price = core::roundMoney(midPrice[m] * 1.35);
                const QDate day = first.addDays(pick(0, 364));
                sales.add({m, price, valId[m], count, core::roundMoney(price * count), day, s, 1, true});
                // The takings are kept unrounded until the Oborot rows and the cash rows are
                // written.
                oborot[{day, s}][valId[m]] += price * count;
                // The margin is price minus mid price, 0.35 × mid price per unit: a model at 100
                // sold twice adds 70.
                pech[{s, valId[m], day}] += (price - midPrice[m]) * count;
            }
            // One Oborot row per shop and day that had sales; days without sales get none.
            store::BulkInsert ob(db, QStringLiteral("Oborot"), {"Date", "IDshop", "1", "2", "4"});
            for (auto it = oborot.cbegin(); it != oborot.cend(); ++it)
                ob.add({it.key().first, it.key().second, core::roundMoney(it.value()[1]),
                        core::roundMoney(it.value()[2]), core::roundMoney(it.value()[4])});
            store::BulkInsert pe(db, QStringLiteral("Pech"), {"ShopID", "Pech", "ValID", "Date"});
            for (const auto& [key, profit] : pech)
                pe.add({std::get<0>(key), core::roundMoney(profit), std::get<1>(key), std::get<2>(key)});
        }
        // Monthly rent, utilities and wages, some consumables; services and a shop window let
        // out as income. All in leva.
        struct Entry {
            // The day, checked against the year when the entry is drawn.
            QDate date;
            // A time between 9:00 and 18:59, before the evening takings of the same day.
            QTime time;
            // Expenses or income; the book decides the table and the direction of cash.
            finance::Book book;
            // The type's id, looked up once per kind by its name.
            int typeId;
            QString type;
            // The shop paying or receiving; all amounts are in currency 1.
            int shop;
            double sum;
            // The month the entry belongs to, as MM.yyyy.
            QString note;
        };
        // Expense and income entries for every shop and month, kept to be replayed in cash order.
        std::vector<Entry> entries;
        {
            // One recurring expense or income: its book, type name, day of month, amount range and
            // monthly chance.
            struct Kind {
                finance::Book book;
                const char* type;
                int day;       // 0: any day
                double lo, hi; // the amount's range
                double chance; // per shop and month
            };
            // Rent, utilities and wages come every month on fixed days; the shop-window rent is
            // always exactly 100, since its range is 100..100.
            const Kind kinds[] = {{finance::Book::Expenses, "Наем", 1, 600, 2500, 1.0},
                                  {finance::Book::Expenses, "Ток и вода", 15, 80, 400, 1.0},
                                  {finance::Book::Expenses, "Заплати", 25, 1800, 6000, 1.0},
                                  {finance::Book::Expenses, "Консумативи", 0, 10, 150, 0.8},
                                  {finance::Book::Income, "Сервизни услуги", 0, 20, 300, 0.6},
                                  {finance::Book::Income, "Наем на витрина", 5, 100, 100, 0.2}};
            // The type id comes from the books by name, so each kind costs one lookup, not one per
            // entry.
            for (const Kind& k : kinds) {
                const QString type = QString::fromUtf8(k.type);
                const int typeId = finance::typeIdFor(db, k.book, type);
                // Months start on the 1st of first's month, so a fixed day in that first month may
                // fall before the year and is dropped by the check below.
                for (QDate month(first.year(), first.month(), 1); month <= last; month = month.addMonths(1))
                    for (int s = 1; s <= shopCount; ++s) {
                        // The draw happens per shop and month even for kinds whose chance is 1.0,
                        // keeping the number of draws the same whatever the chances.
                        if (!chance(k.chance)) continue;
                        // Random days stop at the 28th so every month has them.
                        const QDate day = month.addDays((k.day ? k.day : pick(1, 28)) - 1);
                        // Also drops days after last in the final partial month.
                        if (day < first || day > last) continue;
                        const double sum =
                            core::roundMoney(std::uniform_real_distribution<double>(k.lo, k.hi)(rng));
                        entries.push_back({day, QTime(pick(9, 18), pick(0, 59)), k.book, typeId, type, s, sum,
                                           month.toString(QStringLiteral("MM.yyyy"))});
                    }
            }
        }
        {
            // Everything that moves cash, in the order of the days and hours.
            enum Kind { Paying, Booking, Takings };
            // A point at which some shop's cash changes, referring back to a delivery or an entry
            // by index.
            struct Event {
                QDate date;
                QTime time;
                // The enum order breaks ties at the same time: a payment before a booking before
                // the takings.
                Kind kind;
                // Index into deliveries or entries; unused for takings, which are looked up by day
                // and shop.
                std::size_t index;
                int shop;
            };
            // One event per delivery, per entry and per shop-day with sales.
            std::vector<Event> events;
            // Deliveries are paid at 11:00 on their day.
            for (std::size_t i = 0; i < deliveries.size(); ++i)
                events.push_back({deliveries[i].date, QTime(11, 0), Paying, i, deliveries[i].shop});
            for (std::size_t i = 0; i < entries.size(); ++i)
                events.push_back({entries[i].date, entries[i].time, Booking, i, entries[i].shop});
            // Takings are booked at 19:00, after every delivery and entry of the day.
            for (auto it = oborot.cbegin(); it != oborot.cend(); ++it)
                events.push_back({it.key().first, QTime(19, 0), Takings, 0, it.key().second});
            // Sorting by day, time, kind and shop orders the replay; the stable sort keeps
            // generation order among exact ties, so a given seed replays identically.
            std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
                return std::tie(a.date, a.time, a.kind, a.shop) < std::tie(b.date, b.time, b.kind, b.shop);
            });

            // Each delivery is booked as paid or unpaid, depending on the cash held when its event
            // comes up.
            store::BulkInsert dost(
                db, QStringLiteral("Dostavka"),
                {"DostID", "IDmodel", "Price", "ValuteID", "count", "Data", "ShopID", "UserID", "Payed"});
            // Each supplier's account per currency as a running balance, in the order of the days.
            store::BulkInsert pay(db, QStringLiteral("Payments"),
                                  {"Date", "Time", "DostID", "Vzel", "Dal", "ValID", "Natr", "Note"});
            // Expense and income rows carry clerk 1 and the month in the note.
            store::BulkInsert expenses(db, QStringLiteral("Expenses"),
                                       {"Date", "ShopID", "TypeID", "ClerkID", "Sum", "Note"});
            // Income goes to the Prihod table with the same columns as expenses.
            store::BulkInsert income(db, QStringLiteral("Prihod"),
                                     {"Date", "ShopID", "TypeID", "ClerkID", "Sum", "Note"});
            // The cash ledger: one amount per row, no balance column.
            store::BulkInsert kasa(db, QStringLiteral("Kasa"),
                                   {"Date", "Time", "InSum", "OutSum", "ValID", "Note", "UserID", "ShopID"});
            // Cash per shop and currency id, in step with the rows written to Kasa, so payments
            // can test it.
            std::vector<std::array<double, 9>> held(shopCount + 1);
            // A zero amount is written as null, so each row shows only its in or its out; the
            // running cash is rounded after each row.
            auto book = [&](QDate date, QTime time, int shop, int currency, double in, double out,
                            const QString& note) {
                kasa.add({date, time, in > 0 ? QVariant(in) : QVariant(),
                          out > 0 ? QVariant(out) : QVariant(), currency, note, 1, shop});
                held[shop][currency] = core::roundMoney(held[shop][currency] + in - out);
            };
            // The opening deposit: more in the central warehouse, which takes most deliveries.
            for (int s = 1; s <= shopCount; ++s)
                for (int c : {1, 2, 4})
                    book(first, QTime(8, 0), s, c,
                         c == 1 ? (s == 1 ? 200000.0 : 20000.0) : (s == 1 ? 50000.0 : 5000.0), 0,
                         QStringLiteral("Начална наличност"));

            // Each supplier's balance per currency; each Payments row carries it as Natr after
            // that row.
            std::map<std::pair<int, int>, double> owed;
            for (const Event& e : events) {
                // A delivery first raises the supplier's balance, then, if paid, lowers it again
                // and takes the cash out of the shop.
                if (e.kind == Paying) {
                    // Deliveries are read by index; the vector is not changed after the events
                    // were built.
                    const Delivery& d = deliveries[e.index];
                    // The delivery is priced and paid in the model's own currency.
                    const int c = valId[d.model];
                    // The total is at the mid price: 12 units of a 50.00 model make 600.00.
                    const double total = core::roundMoney(midPrice[d.model] * d.count);
                    // Paid only if asked and the shop holds the whole total in that currency;
                    // otherwise the amount stays owed.
                    const bool payed = d.wantsPay && held[d.shop][c] >= total;
                    // Written at the unrounded mid price, with the paid flag just decided.
                    dost.add({d.supplier, d.model, midPrice[d.model], c, d.count, d.date, d.shop, 1, payed});
                    // A missing key starts at zero.
                    double& balance = owed[{d.supplier, c}];
                    balance = core::roundMoney(balance + total);
                    // The Vzel row records the delivered amount with the balance after it.
                    pay.add({d.date, e.time, d.supplier, total, QVariant(), c, balance,
                             QStringLiteral("От доставка")});
                    // Unpaid deliveries keep their balance and touch no cash.
                    if (!payed) continue;
                    // Paying brings the balance back to what it was before this delivery.
                    balance = core::roundMoney(balance - total);
                    pay.add({d.date, e.time, d.supplier, QVariant(), total, c, balance,
                             QStringLiteral("Плащане на доставка")});
                    // Cash leaves the receiving shop only when the delivery is paid.
                    book(d.date, e.time, d.shop, c, 0, total,
                         finance::cashNote(QStringLiteral("Плащане доставка към "),
                                           QStringLiteral("Доставчик %1 ООД").arg(d.supplier)));
                } else if (e.kind == Booking) {
                    // Entries are read by index, as the deliveries are.
                    const Entry& x = entries[e.index];
                    const bool out = x.book == finance::Book::Expenses;
                    // The owner brings in just enough to leave 500 after the expense: 300 held
                    // against 1,000 brings in 1,200, leaving 500.
                    if (out && held[x.shop][1] < x.sum)
                        book(x.date, x.time, x.shop, 1, core::roundMoney(x.sum - held[x.shop][1] + 500), 0,
                             QStringLiteral("Внесени собствени средства"));
                    (out ? expenses : income).add({x.date, x.shop, x.typeId, 1, x.sum, x.note});
                    // Expenses take the sum out of cash and income adds it, both in currency 1.
                    book(x.date, x.time, x.shop, 1, out ? 0 : x.sum, out ? x.sum : 0,
                         finance::bookCashNote(x.book, x.type));
                } else {
                    // One cash row per currency with the day's takings.
                    const std::array<double, 9>& day = oborot.value({e.date, e.shop});
                    // Only the currencies in use; the array's other slots stay zero.
                    for (int c : {1, 2, 4}) {
                        // Rounded here because the sums were kept unrounded during the sales.
                        const double in = core::roundMoney(day[c]);
                        // A currency with no takings that day writes no cash row.
                        if (in == 0.0) continue;
                        book(e.date, e.time, e.shop, c, in, 0,
                             QStringLiteral("Приход от продажби oт ") +
                                 e.date.toString(QStringLiteral("dd.MM.yyyy")));
                    }
                }
            }
        }
        // Sales, turnover, profit, deliveries, supplier accounts, expenses, income and cash done.
        progress("sales, turnover, expenses, cash", timer);
        // Invoices through their own postings: each week the own firm issues three to its
        // clients and records two received from its suppliers, so both registers show a year.
        {
            // Running invoice numbers, one sequence per direction.
            int issued = 0, received = 0;
            // Weeks start on first and step by seven days; the last week may reach past last,
            // which the dates below cap.
            for (QDate week = first; week <= last; week = week.addDays(7)) {
                // Issued on the week's days 0, 2 and 4, never after last.
                for (int k = 0; k < 3; ++k) {
                    invoices::OutInvoice doc;
                    // The numbers go 1, 2, 3 and on across the whole year.
                    doc.factNo = QString::number(++issued);
                    // Issued by the own firm inserted as id 1.
                    doc.firmId = 1;
                    doc.vatIssuer = true;
                    doc.date = std::min(last, week.addDays(2 * k));
                    // The forty clients exist only on the invoices; their numbers follow the
                    // suppliers' scheme with a different base.
                    const int client = pick(1, 40);
                    doc.client = {QStringLiteral("Клиент %1 ООД").arg(client),
                                  QStringLiteral("гр. Пловдив, ул. Пазарна %1").arg(client),
                                  QStringLiteral("Управител на клиент %1").arg(client),
                                  QString::number(300000000 + client * 7919),
                                  QString::number(3000000000LL + client * 104729)};
                    // About half are paid in cash, half by bank.
                    doc.paym = chance(0.5) ? invoices::outtext::kCash : invoices::outtext::kBank;
                    QList<invoices::FactLine> lines;
                    // One to three lines, each a named article with a random model number.
                    for (int l = pick(1, 3); l > 0; --l) {
                        invoices::FactLine line;
                        line.stoka = QString::fromUtf8(kArticles[pick(0, articleCount - 1)]) +
                                     QStringLiteral(" модел %1").arg(pick(100, 999));
                        line.count = pick(1, 4);
                        // Prices run from 20.00 to 1500.00 in whole cents.
                        line.price = pick(2000, 150000) / 100.0;
                        lines << line;
                    }
                    // Saved through the invoices module's own posting, not by direct inserts.
                    invoices::saveInvoice(db, doc, lines);
                }
                // Two received invoices per week, on the week's days 1 and 4, from random
                // suppliers.
                for (int k = 0; k < 2; ++k) {
                    const int supplier = pick(1, 30);
                    receipt::InvoiceHeader h;
                    // The number is padded before it is saved, so the received numbers keep one
                    // form.
                    h.factNo = receipt::padFactNo(QString::number(++received));
                    // The supplier's details come from the supplier rows inserted above.
                    receipt::fillSupplier(db, h, supplier);
                    h.date = std::min(last, week.addDays(1 + 3 * k));
                    // Received into shop 1 for the own firm.
                    h.shopId = 1;
                    h.firmId = 1;
                    QList<receipt::InvoiceLine> lines;
                    for (int l = pick(1, 3); l > 0; --l) {
                        const int art = pick(1, articleCount);
                        receipt::InvoiceLine line;
                        // The article id and name are taken together, so the line names the
                        // article its id points to.
                        line.artId = art;
                        line.artikul = QString::fromUtf8(kArticles[art - 1]);
                        line.stoka = line.artikul + QStringLiteral(" партида %1").arg(pick(1, 99));
                        line.count = pick(1, 10);
                        // Prices run from 10.00 to 900.00.
                        line.cena = pick(1000, 90000) / 100.0;
                        // Each line is completed before it is added and the invoice saved.
                        receipt::completeLine(line);
                        lines << line;
                    }
                    // Saved through the receiving module's own posting.
                    receipt::saveInvoice(db, h, lines);
                }
            }
            // Invoices done.
            progress("invoices", timer);
        }
        // The per-currency scratch sums rest at zero.
        db.update(QStringLiteral("Currency"), {{QStringLiteral("Temp"), 0.0}}, store::Where::all());
        // Nothing is committed before this point.
        scope.commit();
        // The time printed includes the commit.
        progress("committed", timer);
    } catch (const store::DbError& e) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(e.message()));
        return 1;
    }
    // Prints the counts asked for; these are the planned sizes, not rows counted back from the
    // database.
    std::printf("demo chain in %s: %d models, %d stock rows, %d serials, %d deliveries, %d sales\n",
                qPrintable(spec.basesDir), n.models, n.stockRows, n.serials, n.deliveries, n.sales);
    return 0;
}
