// Every posting of the master data, the deactivation and the rates, with each of its
// statements made to fail in turn: a failed run leaves the tables exactly as they were, and
// the run that completes does what the posting is for.
#include "masterdata/clerks.h"
#include "masterdata/login.h"
#include "masterdata/nomenclature.h"
#include "masterdata/partners.h"
#include "stockops/browse.h"
#include "store/currencies.h"
#include "support/postingsweep.h"
#include "support/testenv.h"

#include <functional>

using namespace masterdata;
using namespace store;
using store::Database;

namespace {

// A small chain: an article, a brand, a model with stock, a model without, a supplier, an
// end client, a clerk and a second active currency.
void seed(Database& db) {
    // Articles 1 and 2 come out in insert order. Article 2 has no models, and the deleted-article
    // row removes exactly that one.
    db.insert("Art", {{"Artikul", "Телефон"}});
    db.insert("Art", {{"Artikul", "Празен"}});
    db.insert("Marka", {{"Marka", "Вега"}});
    // Model 1 has stock in shop 1 while model 2 has none; the model delete and deactivation rows
    // both work on model 2.
    db.insert("Model", {{"IDart", 1}, {"IDmarka", 1}, {"Model", "С наличност"}, {"Active", true}});
    db.insert("Model", {{"IDart", 1}, {"IDmarka", 1}, {"Model", "Без наличност"}, {"Active", true}});
    db.insert("Stocks", {{"IDmodel", 1}, {"IDshop", 1}, {"Count", 2}});
    // The suppliers are given ids 1 and 2 explicitly, so a new supplier comes out as 3.
    db.insert("Delivers",
              {{"ID", 1}, {"Name", "Доставчик"}, {"BULSTAT", "123456789"}, {"DNUM", "1234567890"}});
    db.insert("Delivers", {{"ID", 2}, {"Name", "Втори"}, {"BULSTAT", "123456789"}, {"DNUM", "1234567890"}});
    db.insert("LClients", {{"ID", 1}, {"Name", "Иван"}, {"EGN", "7501010000"}, {"LK", "640000000"}});
    db.insert("clerks", {{"ID", 1}, {"Name", "Администратор"}, {"Nick", "admin"}, {"Prefs", 4}});
    db.insert("clerks", {{"ID", 2}, {"Name", "Петър"}, {"Nick", "petar"}, {"Prefs", 0}});
    // Turns currency 2 on, so the rates posting has it among its currencies.
    db.update("Currency", {{"Active", true}}, store::Where::eq({{"IDcur", 2}}));
}

// Builds a firm whose bulstat and tax number the record checks accept; isNew together with id
// picks between inserting a new row and updating row id.
Firm supplier(const QString& name, int id, bool isNew) {
    Firm f;
    f.id = id;
    f.isNew = isNew;
    f.name = name;
    f.bulstat = "987654321";
    f.dnum = "0987654321";
    f.mol = "Мария";
    f.adres = "Русе";
    return f;
}

using Posting = std::function<void(Database&)>;
using Check = std::function<bool(Database&)>;

} // namespace

// Posting and Check are used as QTest column types, so they need metatype declarations.
Q_DECLARE_METATYPE(Posting)
Q_DECLARE_METATYPE(Check)

class TestPostingSweep : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { vt::addBackendRows(); }

    // Each row pairs a posting with a check that holds only once that posting has completed on the
    // seeded data.
    void sweep_data() {
        QTest::addColumn<Posting>("posting");
        QTest::addColumn<Check>("done");
        auto add = [](const char* name, Posting p, Check c) { QTest::newRow(name) << p << c; };
        add(
            "new supplier", [](Database& db) { saveFirm(db, FirmKind::Suppliers, supplier("Нов", 2, true)); },
            [](Database& db) {
                // Supplier ids 1 and 2 are already seeded, so the new supplier becomes 3 even
                // though id 2 is passed in.
                return db.locate("Delivers", {{"Name", "Нов"}})->value("ID").toInt() == 3;
            });
        add(
            "changed supplier",
            [](Database& db) { saveFirm(db, FirmKind::Suppliers, supplier("Преименуван", 1, false)); },
            [](Database& db) {
                return db.locate("Delivers", {{"ID", 1}})->value("Name").toString() == "Преименуван";
            });
        add(
            "deleted supplier", [](Database& db) { deleteFirm(db, FirmKind::Suppliers, 2); },
            [](Database& db) {
                return !db.locate("Delivers", {{"ID", 2}});
            });
        add(
            "new end client",
            [](Database& db) {
                EndClient c;
                c.id = 1; // taken meanwhile: the next number is used
                c.isNew = true;
                c.name = "Мария";
                c.lk = "640000001";
                c.egn = "7501010001";
                c.adres = "Варна";
                c.phones = "052";
                saveEndClient(db, c);
            },
            [](Database& db) {
                // Client 1 is seeded, so "Мария" ends up as id 2.
                return db.locate("LClients", {{"ID", 2}})->value("Name").toString() == "Мария";
            });
        add(
            "deleted end client", [](Database& db) { deleteEndClient(db, 1); },
            [](Database& db) {
                return !db.locate("LClients", {{"ID", 1}});
            });
        add(
            "leasing company emptied",
            [](Database& db) {
                // A creditor with a blank name is not kept, and the seed has no creditors, so the
                // count stays at zero.
                saveCreditor(db, Creditor{0, "  ", true, 5.0});
            },
            [](Database& db) { return db.aggregate("count", "creditors", "Id").toInt() == 0; });
        add(
            "new clerk",
            [](Database& db) {
                Clerk k;
                k.name = "Гергана";
                k.nick = "gerry";
                // Clerks 1 and 2 are seeded, so "Гергана" gets id 3.
                saveClerk(db, k, 2);
            },
            [](Database& db) {
                return db.locate("clerks", {{"ID", 3}})->value("Name").toString() == "Гергана";
            });
        add(
            "deleted clerk", [](Database& db) { deleteClerk(db, 2); },
            [](Database& db) {
                return !db.locate("clerks", {{"ID", 2}});
            });
        add(
            "rights preset", [](Database& db) { ensureClerkRights(db, 2); },
            [](Database& db) {
                return !db.locate("clerks", {{"ID", 2}})->value("Preferences").toString().isEmpty();
            });
        add(
            "new brand", [](Database& db) { saveName(db, NameKind::Brand, 0, " Орион "); },
            [](Database& db) {
                return db.locate("Marka", {{"Marka", "Орион"}}).has_value();
            });
        add(
            "deleted article", [](Database& db) { deleteName(db, NameKind::Article, 2); },
            [](Database& db) {
                return !db.locate("Art", {{"IDart", 2}});
            });
        add(
            "new model",
            [](Database& db) {
                ModelData m;
                m.idArt = 1;
                m.idMarka = 1;
                m.model = "Нов";
                m.barkod = "ABC-1";
                m.active = true;
                saveModelFromNewWindow(db, m, true);
            },
            [](Database& db) {
                return db.locate("Model", {{"Barkod", "ABC-1"}}).has_value();
            });
        add(
            "deleted model", [](Database& db) { deleteModel(db, 2); },
            [](Database& db) {
                return !db.locate("Model", {{"IDmodel", 2}});
            });
        add(
            "deactivated model", [](Database& db) { stockops::deactivateModel(db, 2); },
            [](Database& db) {
                return !db.locate("Model", {{"IDmodel", 2}})->value("Active").toBool();
            });
        add(
            "rates of a day",
            [](Database& db) {
                // One rate of 1.5 for each currency rateCurrencies returns, all stored under a
                // single date.
                const auto currencies = rateCurrencies(db);
                RateValues rates;
                for (int i = 0; i < currencies.size(); ++i)
                    rates << 1.5;
                storeRates(db, QDate(2026, 12, 1), currencies, rates);
            },
            [](Database& db) {
                return db.locate("ValCourse", {{"Date", QDate(2026, 12, 1)}}).has_value();
            });
        add(
            "leasing hand-over", [](Database& db) { masterdata::login::issueHandover(db, 2); },
            [](Database& db) { return db.aggregate("count", "Handover", "ClerkID").toInt() == 1; });
    }

    void sweep() {
        QFETCH(Posting, posting);
        QFETCH(Check, done);
        // Every row runs on freshly opened bases with the same seed, so rows cannot affect each
        // other.
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        seed(*db);
        // sweepFailures returns a statement count. Requiring at least one keeps a posting that
        // runs no statements from passing unnoticed.
        const int statements = vt::sweepFailures(*db, [&] { posting(*db); });
        QVERIFY(statements > 0);
        // The check runs on the database as sweepFailures left it, so the completed posting's
        // effect must be present.
        QVERIFY(done(*db));
    }
};

VELORA_TEST_MAIN(TestPostingSweep)
#include "tst_postingsweep.moc"
