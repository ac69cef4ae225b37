/*
 * Moves the program options between the settings store and a ProgramOptions value, and the
 * currency marks between a fixed list of seven codes and the Currency table. loadOptions and
 * saveOptions each open their own core::Settings and sync it before returning. The currency
 * functions all start from currencyList: loadCurrencies fills it from the table, and
 * saveCurrencies writes its marks back inside one db.post.
 */
#include "system/programoptions.h"

#include "core/money.h"
#include "core/settings.h"
#include "store/database.h"

namespace sys {

const QString kSerialsInUse = QStringLiteral(
    "Не можете да елиминирате серийните номера, защото\rвече имате въведени стоки със серийни номера");

ProgramOptions loadOptions() {
    core::Settings s;
    // The missing key is written and synced before anything is read, so every later load finds it
    // stored as false.
    if (!s.contains(core::keys::AutoArchive)) {
        s.set(core::keys::AutoArchive, false);
        s.sync();
    }
    ProgramOptions o;
    o.serials = s.flag(core::keys::Serials, true);
    o.startLeasing = s.flag(core::keys::StartLeasing, false);
    o.morePrices = s.flag(core::keys::MorePrices, false);
    o.opis = s.flag(core::keys::Opis, true);
    o.autoArchive = s.flag(core::keys::AutoArchive, false);
    o.artcodes = s.flag(core::keys::ViewArtcodes, true);
    o.importExport = s.flag(core::keys::ImportExport, false);
    return o;
}

void saveOptions(const ProgramOptions& o) {
    core::Settings s;
    s.set(core::keys::Serials, o.serials);
    s.set(core::keys::Opis, o.opis);
    // MorePrices and ImportExport are written as false whatever the passed value holds, so a true
    // read by loadOptions is lost on the next save.
    s.set(core::keys::MorePrices, false);
    s.set(core::keys::StartLeasing, o.startLeasing);
    s.set(core::keys::AutoArchive, o.autoArchive);
    s.set(core::keys::ViewArtcodes, o.artcodes);
    s.set(core::keys::ImportExport, false);
    s.sync();
}

bool serialsStored(store::Database& db) {
    // The call asks for the first row of Serials with an empty condition, so finding any row is
    // enough.
    return db.first(QStringLiteral("Serials"), {}).has_value();
}

QList<CurrencyChoice> currencyList() {
    static const QList<std::pair<const char*, QString>> names = {
        {"USD", QStringLiteral("Американски долар")},
        {"DEM", QStringLiteral("Германска марка")},
        {"EUR", QStringLiteral("Евро")},
        {"CHF", QStringLiteral("Швейцарски франк")},
        {"GBR", QStringLiteral("Английски паунд")},
        {"GRD", QStringLiteral("Гръцка драхма")},
        {"TRL", QStringLiteral("Турска лира")},
    };
    QList<CurrencyChoice> choices;
    for (const auto& [code, name] : names)
        choices << CurrencyChoice{0, QString::fromLatin1(code), name, false};
    return choices;
}

QList<CurrencyChoice> loadCurrencies(store::Database& db) {
    QList<CurrencyChoice> choices = currencyList();
    for (CurrencyChoice& c : choices) {
        // A code with no row in Currency keeps id 0 and active false.
        if (const auto row = db.first(QStringLiteral("Currency"),
                                      store::Where::eq({{QStringLiteral("Currency"), c.code}}))) {
            c.id = row->value(QStringLiteral("IDcur")).toInt();
            c.active = row->value(QStringLiteral("Active")).toBool();
        }
    }
    return choices;
}

void saveCurrencies(store::Database& db, const QList<CurrencyChoice>& choices) {
    db.post([&] {
        for (const CurrencyChoice& c : choices) {
            // The home currency's row is never updated, so its Active mark stays as stored.
            if (c.code == core::currencyCode(core::kHomeCurrency)) continue;
            db.update(QStringLiteral("Currency"), {{QStringLiteral("Active"), c.active}},
                      store::Where::eq({{QStringLiteral("Currency"), c.code}}));
        }
    });
}

} // namespace sys
