/*
 * Tests the nomenclature store functions: article and brand names, goods-code checks and lookup,
 * the two model save paths and their refusals, the guards on deleting models, description storage
 * and the grouped model list. Helpers build a Chain holding one article id and one brand id, turn
 * it into a ModelData, and add models through the editor save path with code checks off. Each test
 * opens fresh bases per backend and builds its own names and models before checking outcomes or
 * stored rows.
 */
#include "masterdata/nomenclature.h"
#include "store/database.h"
#include "support/testenv.h"

using namespace masterdata;

namespace {

// Ids of the article and the brand a model points to. modelRowsGroupByArticle builds it from a
// pair, art first.
struct Chain {
    int art = 0;
    int marka = 0;
};

// Saves one article and one brand under id 0, which stores new rows, and keeps the ids that come
// back.
Chain basics(store::Database& db) {
    Chain c;
    c.art = saveName(db, NameKind::Article, 0, QStringLiteral("Телевизори")).id;
    c.marka = saveName(db, NameKind::Brand, 0, QStringLiteral("ОРИОН")).id;
    return c;
}

ModelData model(const Chain& c, const QString& name, const QString& code = {}) {
    ModelData m;
    m.idArt = c.art;
    m.idMarka = c.marka;
    m.model = name;
    m.barkod = code;
    return m;
}

// Saves with viewArtcodes false, so no duplicate-code check runs. Any other refusal stops the
// whole test run through qFatal instead of failing one check.
int addModel(store::Database& db, const Chain& c, const QString& name, const QString& code = {}) {
    const ModelSaveResult r = saveModelFromEditor(db, model(c, name, code), false);
    if (r.refusal) qFatal("model refused: %s", qPrintable(r.refusal->text));
    return r.id;
}

} // namespace

class TestNomenclature : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { vt::addBackendRows(); }

    // The same rules hold for both kinds. Surrounding blanks are trimmed before a name is stored
    // and before it is compared, a blank name is Empty, renaming onto a name already taken is
    // Duplicate, and listNames sorts by name.
    void namesAreTrimmedAndUnique() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        for (NameKind kind : {NameKind::Article, NameKind::Brand}) {
            const NameSaveResult first = saveName(*db, kind, 0, QStringLiteral("  СОНИК  "));
            QCOMPARE(first.outcome, NameSave::Saved);
            QCOMPARE(first.name, QStringLiteral("СОНИК"));
            QCOMPARE(listNames(*db, kind).first().name, QStringLiteral("СОНИК"));
            QCOMPARE(saveName(*db, kind, 0, QStringLiteral("СОНИК ")).outcome, NameSave::Duplicate);
            QCOMPARE(saveName(*db, kind, 0, QStringLiteral("   ")).outcome, NameSave::Empty);
            const int other = saveName(*db, kind, 0, QStringLiteral("АКАЙ")).id;
            // other is a nonzero id, so this call renames the second name, and a rename that
            // clashes with the first name is refused.
            QCOMPARE(saveName(*db, kind, other, QStringLiteral("СОНИК")).outcome, NameSave::Duplicate);
            QCOMPARE(saveName(*db, kind, other, QStringLiteral("АКАЙ 2")).outcome, NameSave::Saved);
            const QList<NamedRow> rows = listNames(*db, kind);
            QCOMPARE(rows.size(), 2);
            QCOMPARE(rows[0].name, QStringLiteral("АКАЙ 2")); // name order
            QCOMPARE(rows[1].id, first.id);
        }
    }

    void namesUniqueOnAnOlderBase() {
        vt::TestBases bases(vt::currentBackend());
        // A brand is written straight into the Marka table through bases.open(3) before the normal
        // open, and the duplicate check still finds that row.
        bases.open(3)->insert("Marka", {{"Marka", "ЕДНО"}});
        auto db = bases.open();
        QCOMPARE(saveName(*db, NameKind::Brand, 0, QStringLiteral("ЕДНО")).outcome, NameSave::Duplicate);
        // Duplicates are counted per kind, so the same text is free as an article until it is
        // saved once.
        QCOMPARE(saveName(*db, NameKind::Article, 0, QStringLiteral("ЕДНО")).outcome, NameSave::Saved);
        QCOMPARE(saveName(*db, NameKind::Article, 0, QStringLiteral("ЕДНО")).outcome, NameSave::Duplicate);
    }

    void articlesAndBrandsInUseStay() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        const Chain c = basics(*db);
        const int m = addModel(*db, c, QStringLiteral("X-1"));
        // A name that a model refers to can be deleted neither as an article nor as a brand. Once
        // the model is gone, both deletes succeed.
        QVERIFY(nameInUse(*db, NameKind::Article, c.art));
        QVERIFY(!deleteName(*db, NameKind::Article, c.art));
        QVERIFY(!deleteName(*db, NameKind::Brand, c.marka));
        // The refused delete left the article in place.
        QCOMPARE(listArticles(*db).size(), 1);
        QVERIFY(deleteModel(*db, m));
        QVERIFY(deleteName(*db, NameKind::Article, c.art));
        QVERIFY(deleteName(*db, NameKind::Brand, c.marka));
        QVERIFY(listArticles(*db).isEmpty() && listBrands(*db).isEmpty());
    }

    void goodsCodes_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("valid");
        // Valid codes are empty or up to 13 characters of ASCII digits, Latin letters and dashes.
        // Fourteen characters, Cyrillic, blanks, quotes and underscores all fail.
        QTest::newRow("digits") << "3800123456789" << true;
        QTest::newRow("letters and dash") << "AB-cd-12" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("14 characters") << "38001234567890" << false;
        QTest::newRow("cyrillic") << "АБ12" << false;
        QTest::newRow("blank") << "12 34" << false;
        QTest::newRow("quote") << "12'34" << false;
        QTest::newRow("underscore") << "12_34" << false;
    }
    void goodsCodes() {
        QFETCH(QString, code);
        QFETCH(bool, valid);
        QCOMPARE(isValidGoodsCode(code), valid);
    }

    void codesAreWholeTextsAndValues() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        const Chain c = basics(*db);
        const int a = addModel(*db, c, QStringLiteral("A"), QStringLiteral("12345"));
        addModel(*db, c, QStringLiteral("B"));
        // Lookups match the whole code as a value. A prefix or a longer code misses, an empty code
        // finds nothing even though model B has none, and text with quotes or a percent sign is
        // matched literally and finds nothing.
        QCOMPARE(findModelByCode(*db, QStringLiteral("12345")), std::optional<int>(a));
        QVERIFY(!findModelByCode(*db, QStringLiteral("1234")));
        QVERIFY(!findModelByCode(*db, QStringLiteral("123456")));
        QVERIFY(!findModelByCode(*db, QString())); // an empty code finds nothing
        QVERIFY(modelsWithCode(*db, QStringLiteral("x' or '1'='1")).isEmpty());
        QVERIFY(!findModelByCode(*db, QStringLiteral("%")));
    }

    void savingFromTheModelWindow() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        const Chain c = basics(*db);
        const int used = addModel(*db, c, QStringLiteral("Първи"), QStringLiteral("111"));

        // A new model with a code already in use: refused while codes are shown.
        ModelSaveResult r =
            saveModelFromEditor(*db, model(c, QStringLiteral("Втори"), QStringLiteral("111")), true);
        // With viewArtcodes true, a new model (id 0) whose code is taken is refused as an error on
        // the Code field.
        QVERIFY(r.refusal);
        QCOMPARE(r.refusal->title, QStringLiteral("Грешка"));
        QCOMPARE(r.refusal->text, QStringLiteral("Вече съществува такъв код на стока!"));
        QVERIFY(r.refusal->error);
        QCOMPARE(r.refusal->field, ModelField::Code);
        // With codes hidden no code check runs: two models may share a code.
        r = saveModelFromEditor(*db, model(c, QStringLiteral("Втори"), QStringLiteral("111")), false);
        QVERIFY(!r.refusal);
        // With the check skipped, both models now carry 111.
        QCOMPARE(modelsWithCode(*db, QStringLiteral("111")).size(), 2);
        // Editing an existing model in this window does not check its code.
        ModelData third = model(c, QStringLiteral("Трети"));
        // third now has an id, so the save below edits an existing model, and this path does not
        // check an edited model's code.
        third.id = addModel(*db, c, QStringLiteral("Трети"));
        third.barkod = QStringLiteral("111");
        QVERIFY(!saveModelFromEditor(*db, third, true).refusal);
        QCOMPARE(loadModel(*db, third.id)->barkod, QStringLiteral("111"));
        // The code shared with the first model left that model unchanged.
        QCOMPARE(loadModel(*db, used)->model, QStringLiteral("Първи"));
    }

    void modelWindowRefusals_data() {
        QTest::addColumn<int>("marka");
        QTest::addColumn<int>("art");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("field");
        // Each row names the expected message and field. With both brand and article missing the
        // brand is reported, so the brand check runs first, then the article and then the name. A
        // 41-character name is over the 40 allowed.
        QTest::newRow("no brand") << 0 << 1 << "M"
                                  << "Изберете марка!" << int(ModelField::Brand);
        QTest::newRow("no article") << 1 << 0 << "M"
                                    << "Изберете артикул!" << int(ModelField::Article);
        QTest::newRow("no brand nor article") << 0 << 0 << ""
                                              << "Изберете марка!" << int(ModelField::Brand);
        QTest::newRow("blank name") << 1 << 1 << "   "
                                    << "Въведете модел!" << int(ModelField::Model);
        QTest::newRow("name too long")
            << 1 << 1 << QString(41, 'm') << "Текстът е твърде дълъг: полето приема най-много 40 знака!"
            << int(ModelField::Model);
    }

    // A code the scanner and the labels cannot carry is refused for what it is, in both
    // windows and whatever the goods-code option says.
    void badCodesAreRefused_data() {
        // Each row gives a code that breaks the length or the character rule, with the message
        // expected for that rule.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("14 characters") << "12345678901234"
                                       << "Кодът може да е с максимална дължина 13 символа!";
        QTest::newRow("percent") << "%"
                                 << "Кодът на стоката може да съдържа само цифри, латински букви и тире!";
        QTest::newRow("cyrillic") << "АБВ"
                                  << "Кодът на стоката може да съдържа само цифри, латински букви и тире!";
        QTest::newRow("quote") << "1'2"
                               << "Кодът на стоката може да съдържа само цифри, латински букви и тире!";
    }
    void badCodesAreRefused() {
        QFETCH(QString, code);
        QFETCH(QString, message);
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        const auto c = basics(*db);
        // All four combinations of window and viewArtcodes are tried, and a bad code is refused as
        // an error in each, so the format check does not depend on the option. Nothing is stored.
        for (bool fromEditor : {true, false})
            for (bool viewArtcodes : {true, false}) {
                const ModelData m = model(c, QStringLiteral("M"), code);
                const ModelSaveResult r = fromEditor ? saveModelFromEditor(*db, m, viewArtcodes)
                                                     : saveModelFromNewWindow(*db, m, viewArtcodes);
                QVERIFY(r.refusal);
                QCOMPARE(r.refusal->text, message);
                QCOMPARE(r.refusal->field, ModelField::Code);
                QVERIFY(r.refusal->error);
            }
        QCOMPARE(db->aggregate("count", "Model", "IDmodel").toInt(), 0);
    }
    void modelWindowRefusals() {
        QFETCH(int, marka);
        QFETCH(int, art);
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(int, field);
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        basics(*db);
        ModelData m;
        m.idMarka = marka;
        m.idArt = art;
        m.model = name;
        // Both save paths give the same message and field. These refusals use the title Съобщение
        // and are not errors, unlike the code refusals.
        for (bool fromEditor : {true, false}) {
            const ModelSaveResult r =
                fromEditor ? saveModelFromEditor(*db, m, true) : saveModelFromNewWindow(*db, m, true);
            QVERIFY(r.refusal);
            QCOMPARE(r.refusal->title, QStringLiteral("Съобщение"));
            QCOMPARE(r.refusal->text, message);
            QCOMPARE(int(r.refusal->field), field);
            QVERIFY(!r.refusal->error);
        }
        QCOMPARE(db->aggregate("count", "Model", "IDmodel").toInt(), 0);
    }

    void deactivatingNeedsNoStock() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        const Chain c = basics(*db);
        ModelData m = model(c, QStringLiteral("Наличен"));
        m.id = addModel(*db, c, m.model);
        // One unit in shop 2 is enough to block deactivation.
        db->insert("Stocks", {{"IDmodel", m.id}, {"IDshop", 2}, {"Count", 1}});
        m.active = false;
        const ModelSaveResult r = saveModelFromEditor(*db, m, true);
        QVERIFY(r.refusal);
        // The refusal keeps the stored flag set. After the stock is removed, deactivation goes
        // through, and activating again is allowed.
        QCOMPARE(r.refusal->text,
                 QStringLiteral(
                     "Не можете да деактивирате избрания артикул,\rзащото има наличности в магазините"));
        QCOMPARE(r.refusal->field, ModelField::Active);
        QVERIFY(loadModel(*db, m.id)->active);
        db->remove("Stocks", store::Where::all());
        QVERIFY(!saveModelFromEditor(*db, m, true).refusal);
        QVERIFY(!loadModel(*db, m.id)->active);
        // And back: the editor may activate it again.
        m.active = true;
        QVERIFY(!saveModelFromEditor(*db, m, true).refusal);
        QVERIFY(loadModel(*db, m.id)->active);
    }

    // The new-model window checks the codes of new and existing models, where the editor path
    // checks only new ones, but a model's own code is not a clash.
    void savingFromTheNewModelWindow() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        const Chain c = basics(*db);
        const int first = addModel(*db, c, QStringLiteral("Първи"), QStringLiteral("ABC-1"));
        // New model with a used code; an existing model taking another's code.
        QCOMPARE(saveModelFromNewWindow(*db, model(c, QStringLiteral("Нов"), QStringLiteral("ABC-1")), true)
                     .refusal->text,
                 QStringLiteral("Вече съществува такъв код на стока!"));
        ModelData second = model(c, QStringLiteral("Втори"));
        second.id = addModel(*db, c, second.model);
        second.barkod = QStringLiteral("ABC-1");
        // second already exists, yet taking ABC-1 is refused in this window.
        QVERIFY(saveModelFromNewWindow(*db, second, true).refusal);
        // Its own code is no clash; with codes hidden nothing is checked.
        ModelData own = *loadModel(*db, first);
        own.note = QStringLiteral("бележка");
        QVERIFY(!saveModelFromNewWindow(*db, own, true).refusal);
        QCOMPARE(loadModel(*db, first)->note, QStringLiteral("бележка"));
        // viewArtcodes false skips the check, so second now shares ABC-1 with the first model.
        QVERIFY(!saveModelFromNewWindow(*db, second, false).refusal);
        const int fresh =
            saveModelFromNewWindow(*db, model(c, QStringLiteral("Нов"), QStringLiteral("XYZ")), true).id;
        // The model saved here comes back active and keeps its code.
        QVERIFY(loadModel(*db, fresh)->active);
        QCOMPARE(loadModel(*db, fresh)->barkod, QStringLiteral("XYZ"));
    }

    void modelsWithStockOrDeliveriesStay() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        const Chain c = basics(*db);
        const int stocked = addModel(*db, c, QStringLiteral("С наличност"));
        const int delivered = addModel(*db, c, QStringLiteral("Доставян"));
        const int free = addModel(*db, c, QStringLiteral("Свободен"));
        // A Stocks row or a Dostavka row keeps a model from being deleted, and the model with
        // neither goes.
        db->insert("Stocks", {{"IDmodel", stocked}, {"IDshop", 3}, {"Count", 2}});
        db->insert("Dostavka", {{"IDmodel", delivered}, {"ShopID", 1}, {"count", 1}});
        QVERIFY(!deleteModel(*db, stocked));
        QVERIFY(!deleteModel(*db, delivered));
        QVERIFY(deleteModel(*db, free));
        QCOMPARE(listModelRows(*db).size(), 2);
    }

    void descriptionIsStoredAsWritten() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        const Chain c = basics(*db);
        const int a = addModel(*db, c, QStringLiteral("A"));
        const int b = addModel(*db, c, QStringLiteral("B"));
        const QString rich =
            QStringLiteral("<p><b>Екран</b> 55\" 'OLED'</p>\n") + QString(5000, QLatin1Char('x'));
        // saveModelOpis stores markup, quotes, a newline and over 5000 characters unchanged, and
        // only on the given model.
        saveModelOpis(*db, a, rich);
        QCOMPARE(db->locate("Model", {{"IDmodel", a}})->value("Opis").toString(), rich);
        QVERIFY(db->locate("Model", {{"IDmodel", b}})->value("Opis").toString().isEmpty());
    }

    void modelRowsGroupByArticle() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        const int tv = saveName(*db, NameKind::Article, 0, QStringLiteral("Телевизори")).id;
        const int ac = saveName(*db, NameKind::Article, 0, QStringLiteral("Климатици")).id;
        const int z = saveName(*db, NameKind::Brand, 0, QStringLiteral("ЯНТРА")).id;
        const int a = saveName(*db, NameKind::Brand, 0, QStringLiteral("АКАЙ")).id;
        // The models are inserted out of order, and the list comes back sorted by article name,
        // then brand name, then model name.
        addModel(*db, {tv, z}, QStringLiteral("T1"));
        addModel(*db, {ac, z}, QStringLiteral("K2"));
        addModel(*db, {tv, a}, QStringLiteral("T9"));
        addModel(*db, {ac, z}, QStringLiteral("K1"));
        const QList<ModelRow> rows = listModelRows(*db);
        QStringList seen;
        for (const ModelRow& r : rows)
            seen << r.artikul + QLatin1Char('/') + r.marka + QLatin1Char('/') + r.data.model;
        QCOMPARE(seen, (QStringList{"Климатици/ЯНТРА/K1", "Климатици/ЯНТРА/K2", "Телевизори/АКАЙ/T9",
                                    "Телевизори/ЯНТРА/T1"}));
    }
};

VELORA_TEST_MAIN(TestNomenclature)
#include "tst_nomenclature.moc"
