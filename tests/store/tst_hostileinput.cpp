// Hostile texts typed or pasted into the fields that reach the store or a search: quotes,
// pattern characters, backslashes, SQL fragments, the store's own {Name} syntax, control
// characters, very long texts and texts the store cannot keep. Each is either stored exactly
// (read back equal) or refused with its reason; no search changes meaning and nothing else in
// the database moves.
#include "core/clock.h"
#include "finance/books.h"
#include "finance/cashregister.h"
#include "finance/leasing.h"
#include "finance/ledgercheck.h"
#include "finance/unpaid.h"
#include "masterdata/nomenclature.h"
#include "masterdata/partners.h"
#include "receipt/closing.h"
#include "receipt/serials.h"
#include "reports/salesreport.h"
#include "sales/closing.h"
#include "sales/directsale.h"
#include "sales/salesfixture.h"
#include "stockops/browse.h"
#include "stockops/prices.h"
#include "stockops/supplieraccount.h"
#include "store/currencies.h"
#include "store/database.h"
#include "store/schema.h"
#include "support/postingsweep.h"
#include "support/testenv.h"

#include <QRegularExpression>
#include <QTest>
#include <limits>

using namespace masterdata;

namespace {

// One hostile text with a label. The label goes into failure messages as "field / label"; the text
// is what a field stores or a search receives.
struct Hostile {
    const char* name;
    QString text;
};

// Builds the list fresh on each call. Only the last two entries fail storable(). The
// 10000-character text is one character repeated, so any field with a width below 10000 must
// refuse it.
QList<Hostile> hostileTexts() {
    // The zero character is built as a QChar and joined on, so the "NUL" text really holds it
    // between 'a' and 'b' and has size 3.
    const QChar nul(0);
    return {
        {"quotes", QStringLiteral("O'Brien \"Ко\" `x`")},
        {"statement", QStringLiteral("x'); delete from Stocks; --")},
        {"always true", QStringLiteral("' or '1'='1")},
        {"patterns", QStringLiteral("100% _под_ [a-z]*")},
        {"backslashes", QStringLiteral("C:\\Bases\\\\n\\'")},
        {"placeholders", QStringLiteral("{Stocks} {Sales}?")},
        {"parameter marks", QStringLiteral("? :a $1 ?")},
        {"control", QStringLiteral("a\tb\x01\x1b[31mc\x7f")},
        {"line breaks", QStringLiteral("ред 1\r\nред 2")},
        {"outside the BMP", QStringLiteral("Магазин 😀")},
        {"10000 characters", QString(10000, QChar(0x42F))},
        {"NUL", QStringLiteral("a") + nul + QStringLiteral("b")},
        {"broken UTF-16", QStringLiteral("x") + QChar(0xD800) + QStringLiteral("y")},
    };
}

// Decides which texts the store is expected to keep. It returns false for any NUL and for any
// surrogate half without its partner. Control characters and paired characters outside the BMP
// count as storable. Example: for "x", 0xD800, "y", index 1 is a high surrogate followed by 'y',
// so the result is false. "Магазин 😀" has a whole pair and passes both checks.
bool storable(const QString& text) {
    if (text.contains(QChar(0))) return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A high surrogate must be followed by a low one. Testing i + 1 == size first keeps at(i +
        // 1) in range when the high surrogate is the last character.
        if (c.isHighSurrogate() && (i + 1 == text.size() || !text.at(i + 1).isLowSurrogate())) return false;
        // The mirror rule: a low surrogate needs a high one just before it. The i == 0 test keeps
        // at(i - 1) in range.
        if (c.isLowSurrogate() && (i == 0 || !text.at(i - 1).isHighSurrogate())) return false;
    }
    return true;
}

// Takes a column's width from store::Schema, so the expectations follow the schema. Both lookups
// are dereferenced directly, so the table and the field must exist there.
int width(const char* table, const char* field) {
    return store::Schema::table(QString::fromLatin1(table))->field(QString::fromLatin1(field))->width;
}

// What one field did with a text: stored (with the text read back) or refused (with why).
struct Outcome {
    // When stored is true, text is what was read back. When it is false, text is the reason, which
    // the test requires to be non-empty.
    bool stored = false;
    QString text;
};

// Shorthand for a refused outcome that carries its reason in text.
Outcome refused(const QString& why) {
    return {false, why};
}

// ------------------------------------------------------------------ postings called directly

const QDate kToday(2026, 6, 1);
// NaN and infinity serve as amounts, prices and rates that every posting must refuse.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The sales fixture's warehouse (models 1..3, serials SN-1 and SN-2 of model 3, rates of
// today) with a supplier and one unpaid delivery row of his, a leasing company, an expense
// type and a second shop.
void seedPostings(store::Database& db) {
    // The ids seeded here are the ones the cases use. The cases that name something missing use
    // 99, 9 or 0 instead.
    vt::seedSales(db, kToday);
    db.insert("Shops", {{"ID", 2}, {"Name", "Варна"}, {"Active", true}});
    db.insert("Delivers", {{"ID", 1}, {"Name", "Доставчик ООД"}, {"Active", true}});
    // One unpaid delivery row of supplier 1 for model 2. It gives payUnpaid a real row, so only
    // the supplier id 99 is wrong in that case.
    db.insert("Dostavka", {{"DostID", 1},
                           {"IDmodel", 2},
                           {"Price", 4.0},
                           {"ValuteID", 1},
                           {"count", 1},
                           {"Data", kToday},
                           {"ShopID", 1},
                           {"Payed", false}});
    // Creditor 1 is the leasing company the leasing cases pay. Creditor 99 is never seeded.
    db.insert("creditors", {{"Id", 1}, {"Creditor", "Лизинг"}, {"LeasDog", false}, {"Percent", 1.0}});
    db.insert("TypeExpense", {{"ID", 1}, {"type", "Наем"}});
}

receipt::DeliveryLine deliveryLine(int model, int count, double price, double p3 = 10.0) {
    receipt::DeliveryLine l;
    l.modelId = model;
    l.count = count;
    l.price = price;
    l.sum = price * count;
    l.price3 = p3;
    l.marka = QStringLiteral("ВЕГА");
    l.model = QStringLiteral("M%1").arg(model);
    return l;
}

// A delivery of the given line from supplier 1, with its serials.
QString deliver(store::Database& db, const receipt::DeliveryLine& l, const QStringList& serials = {},
                int supplier = 1, QDate date = kToday) {
    // Builds a closing input with one line and its serial rows for the given supplier and date.
    receipt::ClosingInput in;
    in.header.date = date;
    in.header.supplierId = supplier;
    QList<receipt::SerialRow> rows;
    // Each serial becomes a SerialRow with only serNo set. Duplicates and blanks are passed
    // through exactly as given.
    for (const QString& s : serials)
        rows << receipt::SerialRow{.serNo = s};
    in.list.add(l, rows);
    // Nothing is returned as a refusal here, so an empty string with no exception is what the test
    // reports as "was accepted".
    receipt::closeDelivery(db, in); // a refusal is thrown
    return {};
}

// Always sells model 2, the model that has seeded stock and a delivery row.
QString sell(store::Database& db, int count, double price, QDate date = kToday, int currency = 1) {
    sales::Sale sale;
    sale.date = date;
    sale.lines << vt::saleLine(2, count, price, currency);
    sale.lines.last().sum = price * count; // as a caller other than the window may hand it
    sales::closeSale(db, sale);            // a refusal is thrown
    return {};
}

// Each pair is (units, price) for a line of model 2 at shop 1. Unlike most helpers,
// writeDirectSale hands its refusal back in its result, and that result is returned as it is.
QString sellDirect(store::Database& db, QList<std::pair<int, double>> lines, double cash = 0,
                   int creditor = 0) {
    sales::DirectSale sale;
    sale.shopId = 1;
    sale.date = kToday;
    for (const auto& [amnt, price] : lines)
        sale.lines << sales::DirectSaleLine{
            .modelId = 2, .art = "Телефони", .marka = "ВЕГА", .model = "B2", .amnt = amnt, .price = price};
    sale.cashPaid = cash;
    sale.creditorId = creditor;
    return sales::writeDirectSale(db, sale).refusal;
}

// Loads the revision rows of shop 1 and replaces the next prices only of the row for the given
// model. If no row matches, saveRevision gets the rows unchanged.
QString revise(store::Database& db, int model, const stockops::Prices& next) {
    QList<stockops::RevisionRow> rows = stockops::loadRevision(db, 1);
    for (stockops::RevisionRow& r : rows)
        if (r.modelId == model) r.next = next;
    stockops::saveRevision(db, 1, rows);
    return {};
}

// A cash movement from shop 1. The default target, shop 2, is seeded; shop 99 is not.
QString cash(store::Database& db, finance::CashKind kind, double amount, int currency = 1, int toShop = 2) {
    finance::postCashMovement(db, {.kind = kind,
                                   .shopId = 1,
                                   .toShopId = toShop,
                                   .currencyId = currency,
                                   .amount = amount,
                                   .note = "бележка",
                                   .userId = 1});
    return {};
}

// An expense entry of seeded type 1. Date and shop can be varied to reach the out-of-range cases.
QString book(store::Database& db, double amount, QDate date = kToday, int shop = 1) {
    finance::postBookEntry(db, {.book = finance::Book::Expenses,
                                .date = date,
                                .shopId = shop,
                                .typeId = 1,
                                .amount = amount,
                                .note = "x",
                                .clerkId = 1});
    return {};
}

// A payment to supplier 1. Only the amount and the currency vary between cases.
QString account(store::Database& db, double amount, int currency = 1) {
    stockops::postAccountMovement(db, {.kind = stockops::AccountKind::Payment,
                                       .supplierId = 1,
                                       .currencyId = currency,
                                       .amount = amount,
                                       .note = "x",
                                       .shopId = 1,
                                       .userId = 1});
    return {};
}

// Stores rates for currency ids 2 and 4, with 1.8 for the first and the given rate for the second.
// The default date is the day after kToday. Any status other than Stored becomes "status N", where
// N is the enum's integer.
QString rates(store::Database& db, double rate, QDate date = kToday.addDays(1)) {
    const auto status = store::storeRates(db, date, {{2, "USD"}, {4, "EUR"}}, {1.8, rate});
    return status == store::StoreRatesStatus::Stored ? QString()
                                                     : QStringLiteral("status %1").arg(int(status));
}

// name labels failures. post runs one posting against the seeded database and returns its refusal
// text or throws it.
struct PostingCase {
    const char* name;
    std::function<QString(store::Database&)> post; // a refusal it returns, when it has one
};

// Every input here breaks a ledger or a rule of the stored data; no window lets it through,
// but a posting must not rely on that.
QList<PostingCase> badPostings() {
    using namespace receipt;
    using finance::CashKind;
    // A factory for cases that deliver count units of model 2 at 4.0 with the given serials. It
    // captures by value, so the lists outlive this call.
    const auto twoSerials = [](int count, const QStringList& serials) {
        return [=](store::Database& db) { return deliver(db, deliveryLine(2, count, 4.0), serials); };
    };
    // The cases run in order against one seeded database. Each must leave the database unchanged,
    // so none of them alters what the later cases see.
    return {
        {"delivery of -5 units", [](auto& db) { return deliver(db, deliveryLine(2, -5, 4.0)); }},
        {"delivery of 0 units", [](auto& db) { return deliver(db, deliveryLine(2, 0, 4.0)); }},
        {"delivery price -5", [](auto& db) { return deliver(db, deliveryLine(2, 1, -5.0)); }},
        {"delivery price NaN", [](auto& db) { return deliver(db, deliveryLine(2, 1, kNaN)); }},
        {"delivery price 1e300", [](auto& db) { return deliver(db, deliveryLine(2, 1, 1e300)); }},
        {"delivery retail price infinite",
         [](auto& db) { return deliver(db, deliveryLine(2, 1, 4.0, kInf)); }},
        {"delivery retail price -1", [](auto& db) { return deliver(db, deliveryLine(2, 1, 4.0, -1.0)); }},
        {"delivery with a serial twice", twoSerials(2, {"N-1", "N-1"})},
        {"delivery with more serials than units", twoSerials(1, {"N-1", "N-2"})},
        {"delivery with an empty serial", twoSerials(1, {" "})},
        {"delivery from a supplier that does not exist",
         [](auto& db) { return deliver(db, deliveryLine(2, 1, 4.0), {}, 99); }},
        {"delivery dated year 1",
         [](auto& db) { return deliver(db, deliveryLine(2, 1, 4.0), {}, 1, QDate(1, 1, 1)); }},
        {"delivery dated 9999",
         [](auto& db) { return deliver(db, deliveryLine(2, 1, 4.0), {}, 1, QDate(9999, 1, 1)); }},
        {"delivery in currency 9",
         [](auto& db) {
             // Only the line's currency is bad. Currency 9 is not created by the seed.
             DeliveryLine l = deliveryLine(2, 1, 4.0);
             l.valId = 9;
             return deliver(db, l);
         }},
        {"sale of 0 units", [](auto& db) { return sell(db, 0, 10.0); }},
        {"sale of -1 units", [](auto& db) { return sell(db, -1, 10.0); }},
        {"sale at -5", [](auto& db) { return sell(db, 1, -5.0); }},
        {"sale at infinity", [](auto& db) { return sell(db, 1, kInf); }},
        {"sale at 1e300", [](auto& db) { return sell(db, 1, 1e300); }},
        {"sale at NaN", [](auto& db) { return sell(db, 1, kNaN); }},
        {"sale dated 9999", [](auto& db) { return sell(db, 1, 10.0, QDate(9999, 12, 31)); }},
        {"sale in currency 0", [](auto& db) { return sell(db, 1, 10.0, kToday, 0); }},
        {"direct sale of -1 units",
         [](auto& db) {
             return sellDirect(db, {{-1, 10.0}});
         }},
        {"direct sale with a line of 0 units",
         [](auto& db) {
             return sellDirect(db, {{1, 10.0}, {0, 10.0}});
         }},
        {"direct sale at -5",
         [](auto& db) {
             return sellDirect(db, {{1, -5.0}});
         }},
        {"direct sale at 1e300",
         [](auto& db) {
             return sellDirect(db, {{1, 1e300}});
         }},
        {"direct sale with cash paid NaN",
         [](auto& db) {
             return sellDirect(db, {{1, 10.0}}, kNaN);
         }},
        {"direct sale through a company that does not exist",
         [](auto& db) {
             return sellDirect(db, {{1, 10.0}}, 2.0, 99);
         }},
        {"rate NaN", [](auto& db) { return rates(db, kNaN); }},
        {"rate infinite", [](auto& db) { return rates(db, kInf); }},
        {"rate -1", [](auto& db) { return rates(db, -1.0); }},
        {"rates dated 9999", [](auto& db) { return rates(db, 1.9, QDate(9999, 1, 1)); }},
        {"cash deposit NaN", [](auto& db) { return cash(db, CashKind::Deposit, kNaN); }},
        {"cash withdrawal 1e300", [](auto& db) { return cash(db, CashKind::Withdrawal, 1e300); }},
        {"cash deposit -1", [](auto& db) { return cash(db, CashKind::Deposit, -1.0); }},
        {"cash deposit in currency 9", [](auto& db) { return cash(db, CashKind::Deposit, 5.0, 9); }},
        {"cash transfer to a shop that does not exist",
         [](auto& db) { return cash(db, CashKind::Transfer, 5.0, 1, 99); }},
        {"expense NaN", [](auto& db) { return book(db, kNaN); }},
        {"expense infinite", [](auto& db) { return book(db, kInf); }},
        {"expense dated year 1", [](auto& db) { return book(db, 5.0, QDate(1, 1, 1)); }},
        {"expense of a shop that does not exist", [](auto& db) { return book(db, 5.0, kToday, 99); }},
        {"supplier payment infinite", [](auto& db) { return account(db, kInf); }},
        {"supplier payment -1e300", [](auto& db) { return account(db, -1e300); }},
        {"supplier payment in currency 0", [](auto& db) { return account(db, 5.0, 0); }},
        {"unpaid goods of a supplier that does not exist",
         [](auto& db) {
             // payUnpaid's result is not looked at. A refusal can only arrive as a thrown
             // store::Refusal, and a plain return counts as acceptance.
             finance::payUnpaid(db, {.supplierId = 99, .shopId = 1, .rowNos = {1}, .userId = 1});
             return QString();
         }},
        {"second-hand pay-out NaN",
         [](auto& db) {
             // Same pattern as payUnpaid: a refusal must be thrown, otherwise the empty string
             // marks the posting as accepted.
             finance::appendPayoutExpense(db, {.shopId = 1, .clerkId = 1, .amount = kNaN, .contractNo = "1"});
             return QString();
         }},
        {"leasing payment infinite",
         [](auto& db) {
             finance::payLeasing(db, {.creditorId = 1, .amount = kInf, .note = "x"});
             return QString();
         }},
        {"leasing payment NaN",
         [](auto& db) {
             finance::payLeasing(db, {.creditorId = 1, .amount = kNaN, .note = "x"});
             return QString();
         }},
        {"leasing payment of a company that does not exist",
         [](auto& db) {
             finance::payLeasing(db, {.creditorId = 99, .amount = 5.0, .note = "x"});
             return QString();
         }},
        {"revised retail price -2",
         [](auto& db) {
             // The third of the four price values is the one the case names as retail. The fourth
             // is the currency, as the "revised currency 9" case shows.
             return revise(db, 2, {6.0, 8.0, -2.0, 1});
         }},
        {"revised price NaN",
         [](auto& db) {
             return revise(db, 2, {kNaN, 8.0, 10.0, 1});
         }},
        {"revised price 1e300",
         [](auto& db) {
             return revise(db, 2, {6.0, 1e300, 10.0, 1});
         }},
        {"revised currency 9",
         [](auto& db) {
             return revise(db, 2, {6.0, 8.0, 10.0, 9});
         }},
        {"stock row price NaN",
         [](auto& db) {
             // The same four-value price set as the revision cases, with NaN in the first place.
             stockops::changeStockPrices(db, 1, 2, {kNaN, 8.0, 10.0, 1});
             return QString();
         }},
        {"stock row serials twice",
         [](auto& db) {
             // In the fixture, model 3 holds serials SN-1 and SN-2. Here one of them is repeated,
             // and in the next case a third serial is added.
             replaceStockSerials(db, 1, 3, {"SN-1", "SN-1"});
             return QString();
         }},
        {"stock row serials beyond its units",
         [](auto& db) {
             replaceStockSerials(db, 1, 3, {"SN-1", "SN-2", "SN-3"});
             return QString();
         }},
    };
}

} // namespace

// initTestCase_data adds one row per backend, so each slot runs once per backend. Each slot opens
// fresh bases through vt::TestBases.
class TestHostileInput : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { vt::addBackendRows(); }

    void fieldsKeepOrRefuse() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        // A little of everything, to see that nothing else moves.
        const int existingArt = saveName(*db, NameKind::Article, 0, QStringLiteral("Телевизори")).id;
        const int brand = saveName(*db, NameKind::Brand, 0, QStringLiteral("Орион")).id;
        const int expenseType =
            finance::saveType(*db, finance::Book::Expenses, 0, QStringLiteral("Наем")).typeId;
        QVERIFY(existingArt > 0 && expenseType > 0);
        ModelData model;
        model.idArt = existingArt;
        model.idMarka = brand;
        model.model = QStringLiteral("M-1");
        const ModelSaveResult savedModel = saveModelFromEditor(*db, model, false);
        QVERIFY(!savedModel.refusal);
        // Counter that gives each saved supplier its own address ("София 1", "София 2", and so
        // on), so repeated saves differ in more than the name.
        int firmNo = 0;
        // Inserted directly rather than through a posting. The returned id is used by the leasing
        // note field.
        const int creditor =
            db->insert(QStringLiteral("creditors"), {{QStringLiteral("Creditor"), QStringLiteral("Лиз")},
                                                     {QStringLiteral("LeasDog"), true},
                                                     {QStringLiteral("Percent"), 1.0}})
                .toInt();

        // Each field: how it stores a text and reads it back, its width, and whether it trims.
        struct Field {
            const char* name;
            // A width of 0 means no limit: such a field always counts as fitting.
            int width;
            // When true, the expected read-back is the trimmed text, not the text as typed.
            bool trims;
            std::function<Outcome(const QString&)> store;
        };
        const QList<Field> fields = {
            {"article name", width("Art", "Artikul"), true,
             [&](const QString& t) {
                 // TooLong carries the window's message. Any other outcome that is not Saved is
                 // reported as "outcome N". A saved name is read back from listArticles by its id.
                 const NameSaveResult r = saveName(*db, NameKind::Article, 0, t);
                 if (r.outcome == NameSave::TooLong) return refused(r.message);
                 if (r.outcome != NameSave::Saved)
                     return refused(QStringLiteral("outcome %1").arg(int(r.outcome)));
                 for (const NamedRow& n : listArticles(*db))
                     if (n.id == r.id) return Outcome{true, n.name};
                 return refused(QStringLiteral("saved but not listed"));
             }},
            {"supplier name and address", width("Delivers", "Name"), true,
             [&](const QString& t) {
                 // The other required supplier fields get fixed values, so only the name decides
                 // whether the save goes through.
                 Firm f = newFirm(*db, FirmKind::Suppliers);
                 f.name = t;
                 f.bulstat = QStringLiteral("123456789");
                 f.dnum = QStringLiteral("1234567890");
                 f.mol = QStringLiteral("Иван Петров");
                 f.adres = QStringLiteral("София ") + QString::number(++firmNo);
                 const FirmSaveResult r = saveFirm(*db, FirmKind::Suppliers, f);
                 if (r.refusal) return refused(r.refusal->text);
                 const auto back = loadFirm(*db, FirmKind::Suppliers, r.id);
                 return back ? Outcome{true, back->name} : refused(QStringLiteral("saved but not loaded"));
             }},
            {"expense note", width("Expenses", "Note"), false,
             [&](const QString& t) {
                 // The entry is read back by the id the posting returns, so earlier rows cannot be
                 // mistaken for it.
                 const int id = finance::postBookEntry(*db, {.book = finance::Book::Expenses,
                                                             .date = QDate(2026, 12, 1),
                                                             .shopId = 1,
                                                             .typeId = expenseType,
                                                             .amount = 1.5,
                                                             .note = t,
                                                             .clerkId = 1});
                 return Outcome{
                     true, db->scalar(QStringLiteral("select {Note} from {Expenses} where {Id} = ?"), {id})
                               .toString()};
             }},
            {"leasing payment note", finance::kPaymentNoteWidth, true,
             [&](const QString& t) {
                 // payLeasing refuses by throwing, so the refusal is caught here. A stored note is
                 // read back from the newest PayCreditors row, the one with the highest Id.
                 try {
                     finance::payLeasing(*db,
                                         {.creditorId = creditor, .amount = 10.0, .note = t, .clerkId = 1});
                 } catch (const store::Refusal& r) {
                     return refused(r.text());
                 }
                 return Outcome{
                     true, db->scalar(QStringLiteral("select {Notes} from {PayCreditors} order by {Id} desc"))
                               .toString()};
             }},
            {"supplier payment note", width("Payments", "Note"), false,
             [&](const QString& t) {
                 // Read back from the Payments row with the highest ID, the one just written.
                 stockops::postAccountMovement(*db, {.kind = stockops::AccountKind::Payment,
                                                     .supplierId = 1,
                                                     .currencyId = 1,
                                                     .amount = 2.0,
                                                     .note = t,
                                                     .shopId = 1,
                                                     .userId = 1});
                 return Outcome{true,
                                db->scalar(QStringLiteral("select {Note} from {Payments} order by {ID} desc"))
                                    .toString()};
             }},
            {"model description", 0, false,
             [&](const QString& t) {
                 // Width 0: only the texts storable() rejects may be refused here.
                 saveModelOpis(*db, savedModel.id, t);
                 return Outcome{true, stockops::modelOpis(*db, savedModel.id)};
             }},
        };

        // Every hostile text against every field: 13 texts by 6 fields gives 78 checks, all on one
        // database.
        for (const Hostile& h : hostileTexts()) {
            for (const Field& f : fields) {
                const QString what =
                    QStringLiteral("%1 / %2").arg(QString::fromLatin1(f.name), QString::fromLatin1(h.name));
                // Compared only after a refusal, since a stored text changes the database by
                // design.
                const QStringList before = vt::snapshot(*db);
                Outcome o;
                try {
                    o = f.store(h.text);
                } catch (const store::DbError& e) {
                    // Only a text the store cannot keep, or one wider than its field, is refused.
                    QVERIFY2(e.kind() == store::ErrorKind::BadValue || e.kind() == store::ErrorKind::TooLong,
                             qPrintable(what + QStringLiteral(": ") + e.message()));
                    o = refused(e.message());
                }
                // Trimming fields are expected to read back the trimmed text. Other fields must
                // return the text exactly as given.
                const QString expected = f.trims ? h.text.trimmed() : h.text;
                // Example: the 10000-character text against any width below 10000 gives fits
                // false, so the field must refuse it. The model description, with width 0, always
                // fits.
                const bool fits = f.width == 0 || expected.size() <= f.width;
                // Both conditions must hold for a store to be required. Otherwise the field must
                // refuse, give a reason and leave the snapshot equal.
                if (storable(h.text) && fits) {
                    QVERIFY2(o.stored, qPrintable(what + QStringLiteral(" refused: ") + o.text));
                    QVERIFY2(o.text == expected,
                             qPrintable(what + QStringLiteral(" came back as ") + o.text.left(80)));
                } else {
                    QVERIFY2(!o.stored, qPrintable(what + QStringLiteral(" stored as ") + o.text.left(80)));
                    QVERIFY2(!o.text.isEmpty(),
                             qPrintable(what + QStringLiteral(": refused without a reason")));
                    QCOMPARE(vt::snapshot(*db), before);
                }
            }
        }
        // After all 78 attempts, the ledgers must still agree with each other.
        QVERIFY(finance::checkLedgers(*db).ok());
    }

    // Each posting called with input that breaks its ledgers refuses it with a Bulgarian text
    // a window can show, writes nothing and leaves the ledgers in order, on both backends.
    void postingsRefuseBadInput() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        // Fixes "now" at kToday, so the day-dependent checks in the postings see the seeded day.
        // Reset once the loop ends.
        core::Clock::setFixed(QDateTime(kToday, QTime(10, 0)));
        seedPostings(*db);
        // At least one Cyrillic letter marks the refusal as a text meant for a window.
        const QRegularExpression cyrillic(QStringLiteral("[А-Яа-я]"));
        for (const PostingCase& c : badPostings()) {
            const QString what = QString::fromLatin1(c.name);
            const QStringList before = vt::snapshot(*db);
            QString refusal;
            try {
                // A refusal may be returned or thrown, and both are treated alike. Any other
                // std::exception fails the test at once.
                refusal = c.post(*db);
            } catch (const store::Refusal& r) {
                refusal = r.text();
            } catch (const std::exception& e) {
                QFAIL(qPrintable(what + QStringLiteral(": not a refusal: ") + QString::fromUtf8(e.what())));
            }
            QVERIFY2(!refusal.isEmpty(), qPrintable(what + QStringLiteral(" was accepted")));
            QVERIFY2(refusal.contains(cyrillic), qPrintable(what + QStringLiteral(": ") + refusal));
            // Each case is compared with its own snapshot, so a write by one case is blamed on
            // that case alone.
            QVERIFY2(vt::snapshot(*db) == before, qPrintable(what + QStringLiteral(" wrote something")));
        }
        core::Clock::reset();
        // After every refusal, the ledgers of the seeded data must still hold.
        vt::verifyLedgers(*db);
    }

    // Searches that take typed text match it as text: pattern characters and SQL fragments
    // find nothing unless a stored value holds exactly them.
    void searchesMatchTheText() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        ModelData m;
        m.idArt = saveName(*db, NameKind::Article, 0, QStringLiteral("Телевизори")).id;
        m.idMarka = saveName(*db, NameKind::Brand, 0, QStringLiteral("Орион")).id;
        m.model = QStringLiteral("T-1");
        m.barkod = QStringLiteral("ABC-1");
        // The model gets barcode "ABC-1", used below to check exact code lookup.
        const ModelSaveResult saved = saveModelFromEditor(*db, m, true);
        QVERIFY(!saved.refusal);
        // Two serials that differ only where "SN%_1" has pattern characters. If % or _ acted as
        // wildcards, "SNAB1" would match searches meant only for the first.
        db->insert(QStringLiteral("HistSerials"), {{QStringLiteral("SerNo"), QStringLiteral("SN%_1")},
                                                   {QStringLiteral("IDmodel"), saved.id}});
        db->insert(QStringLiteral("HistSerials"), {{QStringLiteral("SerNo"), QStringLiteral("SNAB1")},
                                                   {QStringLiteral("IDmodel"), saved.id}});
        // One sale carrying serial "SN%_1", so the sales report has exactly one row to find.
        db->insert(QStringLiteral("Sales"), {{QStringLiteral("IDModel"), saved.id},
                                             {QStringLiteral("Price"), 1.0},
                                             {QStringLiteral("ValuteID"), 1},
                                             {QStringLiteral("count"), 1},
                                             {QStringLiteral("Data"), QDate(2026, 12, 1)},
                                             {QStringLiteral("ShopID"), 1},
                                             {QStringLiteral("SerNo"), QStringLiteral("SN%_1")}});
        // Counts the rows the sales report returns for a model text, a serial text or both.
        const auto salesFound = [&](const QString& model, const QString& serial) {
            return reports::searchSales(*db, {.period = false, .model = model, .serial = serial}).rows.size();
        };
        // No hostile text equals any stored value, so every search must come back empty. For
        // example, "100% _под_ [a-z]*" would match widely if % were a wildcard. Only unstorable
        // texts may throw, and only with BadValue.
        for (const Hostile& h : hostileTexts()) {
            const QString what = QString::fromLatin1(h.name);
            try {
                QVERIFY2(!findModelByCode(*db, h.text), qPrintable(what));
                QVERIFY2(receipt::findReceivedSerials(*db, h.text).isEmpty(), qPrintable(what));
                QVERIFY2(salesFound(h.text, {}) == 0, qPrintable(what));
                QVERIFY2(salesFound({}, h.text) == 0, qPrintable(what));
            } catch (const store::DbError& e) {
                QVERIFY2(!storable(h.text) && e.kind() == store::ErrorKind::BadValue,
                         qPrintable(what + e.message()));
            }
        }
        // The pattern characters as typed: "SN%" finds only the serial that begins so.
        const QList<receipt::FoundSerial> found = receipt::findReceivedSerials(*db, QStringLiteral("SN%"));
        // Only "SN%_1" begins with the three characters "SN%". With % as a wildcard, "SNAB1" would
        // be found too.
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().serNo, QStringLiteral("SN%_1"));
        // No serial begins with "SN_" literally. As a pattern, _ would match the third character
        // of both serials.
        QCOMPARE(receipt::findReceivedSerials(*db, QStringLiteral("SN_")).size(), 0);
        // Code lookup is exact. "ABC%" finds nothing even though, as a pattern, it would match
        // "ABC-1".
        QCOMPARE(findModelByCode(*db, QStringLiteral("ABC-1")), std::optional<int>(saved.id));
        QVERIFY(!findModelByCode(*db, QStringLiteral("ABC%")));
        // The sales report's "contains": the pattern characters are plain characters.
        QCOMPARE(salesFound({}, QStringLiteral("%_")), 1);
        // "SN_" does not occur in "SN%_1", so nothing is found.
        QCOMPARE(salesFound({}, QStringLiteral("SN_")), 0);
        // The lower-case "t-" finds model "T-1", so the model search ignores case.
        QCOMPARE(salesFound(QStringLiteral("t-"), {}), 1);
    }
};

// Creates the application and runs each slot for each backend row. The .moc include supplies the
// meta code that Q_OBJECT needs for a class defined in a .cpp file.
QTEST_MAIN(TestHostileInput)
#include "tst_hostileinput.moc"
