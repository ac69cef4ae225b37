// Hostile texts typed or pasted into the fields that reach the store or a search: quotes,
// pattern characters, backslashes, SQL fragments, the store's own {Name} syntax, control
// characters, very long texts and texts the store cannot keep. Each is either stored exactly
// (read back equal) or refused with its reason; no search changes meaning and nothing else in
// the database moves.
#include "finance/books.h"
#include "finance/ledgercheck.h"
#include "finance/leasing.h"
#include "masterdata/nomenclature.h"
#include "masterdata/partners.h"
#include "receipt/serials.h"
#include "reports/salesreport.h"
#include "stockops/browse.h"
#include "stockops/supplieraccount.h"
#include "store/database.h"
#include "store/schema.h"
#include "support/postingsweep.h"
#include "support/testenv.h"

#include <QTest>

using namespace masterdata;

namespace {

struct Hostile {
    const char* name;
    QString text;
};

QList<Hostile> hostileTexts() {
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

bool storable(const QString& text) {
    if (text.contains(QChar(0))) return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && (i + 1 == text.size() || !text.at(i + 1).isLowSurrogate())) return false;
        if (c.isLowSurrogate() && (i == 0 || !text.at(i - 1).isHighSurrogate())) return false;
    }
    return true;
}

int width(const char* table, const char* field) {
    return store::Schema::table(QString::fromLatin1(table))->field(QString::fromLatin1(field))->width;
}

// What one field did with a text: stored (with the text read back) or refused (with why).
struct Outcome {
    bool stored = false;
    QString text;
};

Outcome refused(const QString& why) { return {false, why}; }

} // namespace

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
        const int expenseType = finance::saveType(*db, finance::Book::Expenses, 0, QStringLiteral("Наем")).typeId;
        QVERIFY(existingArt > 0 && expenseType > 0);
        ModelData model;
        model.idArt = existingArt;
        model.idMarka = brand;
        model.model = QStringLiteral("M-1");
        const ModelSaveResult savedModel = saveModelFromEditor(*db, model, false);
        QVERIFY(!savedModel.refusal);
        int firmNo = 0;
        const int creditor =
            db->insert(QStringLiteral("creditors"), {{QStringLiteral("Creditor"), QStringLiteral("Лиз")},
                                                     {QStringLiteral("LeasDog"), true},
                                                     {QStringLiteral("Percent"), 1.0}})
                .toInt();

        // Each field: how it stores a text and reads it back, its width, and whether it trims.
        struct Field {
            const char* name;
            int width;
            bool trims;
            std::function<Outcome(const QString&)> store;
        };
        const QList<Field> fields = {
            {"article name", width("Art", "Artikul"), true,
             [&](const QString& t) {
                 const NameSaveResult r = saveName(*db, NameKind::Article, 0, t);
                 if (r.outcome == NameSave::TooLong) return refused(r.message);
                 if (r.outcome != NameSave::Saved) return refused(QStringLiteral("outcome %1").arg(int(r.outcome)));
                 for (const NamedRow& n : listArticles(*db))
                     if (n.id == r.id) return Outcome{true, n.name};
                 return refused(QStringLiteral("saved but not listed"));
             }},
            {"supplier name and address", width("Delivers", "Name"), true,
             [&](const QString& t) {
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
                 const int id = finance::postBookEntry(*db, {.book = finance::Book::Expenses,
                                                             .date = QDate(2026, 12, 1),
                                                             .shopId = 1,
                                                             .typeId = expenseType,
                                                             .amount = 1.5,
                                                             .note = t,
                                                             .clerkId = 1});
                 return Outcome{true, db->scalar(QStringLiteral("select {Note} from {Expenses} where {Id} = ?"), {id})
                                          .toString()};
             }},
            {"leasing payment note", finance::kPaymentNoteWidth, true,
             [&](const QString& t) {
                 const finance::LeasingPaymentResult r =
                     finance::payLeasing(*db, {.creditorId = creditor, .amount = 10.0, .note = t, .clerkId = 1});
                 if (!r.recorded) return refused(r.refusal);
                 return Outcome{true, db->scalar(QStringLiteral("select {Notes} from {PayCreditors} order by {Id} desc"))
                                          .toString()};
             }},
            {"supplier payment note", width("Payments", "Note"), false,
             [&](const QString& t) {
                 stockops::postAccountMovement(*db, {.kind = stockops::AccountKind::Payment,
                                                     .supplierId = 1,
                                                     .currencyId = 1,
                                                     .amount = 2.0,
                                                     .note = t,
                                                     .shopId = 1,
                                                     .userId = 1});
                 return Outcome{true, db->scalar(QStringLiteral("select {Note} from {Payments} order by {ID} desc")).toString()};
             }},
            {"model description", 0, false,
             [&](const QString& t) {
                 saveModelOpis(*db, savedModel.id, t);
                 return Outcome{true, stockops::modelOpis(*db, savedModel.id)};
             }},
        };

        for (const Hostile& h : hostileTexts()) {
            for (const Field& f : fields) {
                const QString what = QStringLiteral("%1 / %2").arg(QString::fromLatin1(f.name), QString::fromLatin1(h.name));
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
                const QString expected = f.trims ? h.text.trimmed() : h.text;
                const bool fits = f.width == 0 || expected.size() <= f.width;
                if (storable(h.text) && fits) {
                    QVERIFY2(o.stored, qPrintable(what + QStringLiteral(" refused: ") + o.text));
                    QVERIFY2(o.text == expected, qPrintable(what + QStringLiteral(" came back as ") + o.text.left(80)));
                } else {
                    QVERIFY2(!o.stored, qPrintable(what + QStringLiteral(" stored as ") + o.text.left(80)));
                    QVERIFY2(!o.text.isEmpty(), qPrintable(what + QStringLiteral(": refused without a reason")));
                    QCOMPARE(vt::snapshot(*db), before);
                }
            }
        }
        QVERIFY(finance::checkLedgers(*db).ok());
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
        const ModelSaveResult saved = saveModelFromEditor(*db, m, true);
        QVERIFY(!saved.refusal);
        db->insert(QStringLiteral("HistSerials"), {{QStringLiteral("SerNo"), QStringLiteral("SN%_1")},
                                                  {QStringLiteral("IDmodel"), saved.id}});
        db->insert(QStringLiteral("HistSerials"), {{QStringLiteral("SerNo"), QStringLiteral("SNAB1")},
                                                  {QStringLiteral("IDmodel"), saved.id}});
        db->insert(QStringLiteral("Sales"), {{QStringLiteral("IDModel"), saved.id}, {QStringLiteral("Price"), 1.0},
                                             {QStringLiteral("ValuteID"), 1}, {QStringLiteral("count"), 1},
                                             {QStringLiteral("Data"), QDate(2026, 12, 1)}, {QStringLiteral("ShopID"), 1},
                                             {QStringLiteral("SerNo"), QStringLiteral("SN%_1")}});
        const auto salesFound = [&](const QString& model, const QString& serial) {
            return reports::searchSales(*db, {.period = false, .model = model, .serial = serial}).rows.size();
        };
        for (const Hostile& h : hostileTexts()) {
            const QString what = QString::fromLatin1(h.name);
            try {
                QVERIFY2(!findModelByCode(*db, h.text), qPrintable(what));
                QVERIFY2(receipt::findReceivedSerials(*db, h.text).isEmpty(), qPrintable(what));
                QVERIFY2(salesFound(h.text, {}) == 0, qPrintable(what));
                QVERIFY2(salesFound({}, h.text) == 0, qPrintable(what));
            } catch (const store::DbError& e) {
                QVERIFY2(!storable(h.text) && e.kind() == store::ErrorKind::BadValue, qPrintable(what + e.message()));
            }
        }
        // The pattern characters as typed: "SN%" finds only the serial that begins so.
        const QList<receipt::FoundSerial> found = receipt::findReceivedSerials(*db, QStringLiteral("SN%"));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().serNo, QStringLiteral("SN%_1"));
        QCOMPARE(receipt::findReceivedSerials(*db, QStringLiteral("SN_")).size(), 0);
        QCOMPARE(findModelByCode(*db, QStringLiteral("ABC-1")), std::optional<int>(saved.id));
        QVERIFY(!findModelByCode(*db, QStringLiteral("ABC%")));
        // The sales report's "contains": the pattern characters are plain characters.
        QCOMPARE(salesFound({}, QStringLiteral("%_")), 1);
        QCOMPARE(salesFound({}, QStringLiteral("SN_")), 0);
        QCOMPARE(salesFound(QStringLiteral("t-"), {}), 1);
    }
};

QTEST_MAIN(TestHostileInput)
#include "tst_hostileinput.moc"
