// The base of the list windows: its grid filled from its query with the row's ID as the key,
// refilled after postings that write its tables, F1 on its topic, and a store failure as
// the Bulgarian message with the technical text as its detail.
#include "kit/grid/grid.h"
#include "kit/help.h"
#include "kit/listwindow.h"
#include "kit/messages.h"
#include "support/testenv.h"

#include <QPushButton>

namespace {

class BrandList : public kit::ListWindow {
public:
    QString table = QStringLiteral("Marka");
    int edits = 0;
    explicit BrandList(kit::AppContext& ctx) : ListWindow(ctx) {
        setUp({.name = QStringLiteral("BrandList"),
               .title = QStringLiteral("Марки"),
               .helpTopic = QStringLiteral("editmarka"),
               .columns = {{.field = QStringLiteral("Name"), .caption = QStringLiteral("Марка")}},
               .query =
                   [this](store::Database& db) {
                       return db.valueRows(
                           QStringLiteral("select {IDmarka} as {ID}, {Marka} as {Name} from {%1} order by {Marka}").arg(table));
                   },
               .tables = {QStringLiteral("Marka")}});
        reload();
    }
    void editRecord() override { ++edits; }
};

} // namespace

class TestListWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { vt::addBackendRows(); }

    void shape() {
        vt::TestBases bases(vt::currentBackend());
        auto db = bases.open();
        for (const char* m : {"Вега", "Орион", "Арда"}) db->insert("Marka", {{"Marka", QString::fromUtf8(m)}});
        kit::AppContext ctx;
        ctx.db = db.get();
        BrandList w(ctx);
        w.show();
        kit::Grid* grid = w.grid();
        QCOMPARE(w.windowTitle(), QStringLiteral("Марки"));
        QCOMPARE(grid->rowCount(), 3);
        QVERIFY(!grid->isColumnShown(QStringLiteral("ID"))); // the key travels hidden
        QCOMPARE(grid->value(grid->rowsInDisplayOrder().first(), QStringLiteral("Name")).toString(), QStringLiteral("Арда"));
        QVERIFY(w.selectId(2));
        QCOMPARE(w.currentId(), 2);
        Q_EMIT grid->rowActivated(grid->currentRow(), {2});
        QCOMPARE(w.edits, 1);

        // A posting that writes the list's table refills it and keeps the current row.
        db->post([&] { db->insert("Marka", {{"Marka", "Балкан"}}); });
        QCOMPARE(grid->rowCount(), 4);
        QCOMPARE(w.currentId(), 2);
        db->post([&] { db->remove("Marka", store::Where::eq({{"IDmarka", 2}})); });
        QCOMPARE(grid->rowCount(), 3);
        QVERIFY(w.currentId() > 0); // the first row when the current one went
        db->post([&] { db->remove("Marka", store::Where::all()); });
        QVERIFY(!w.editButton()->isEnabled());
        QVERIFY(!w.deleteButton()->isEnabled());

        QTest::keyClick(&w, Qt::Key_F1);
        QCOMPARE(kit::Help::lastTopic(), QStringLiteral("editmarka"));

        // A failing query: one Bulgarian message, the store's text as its detail.
        kit::ScriptedResponder answers;
        w.table = QStringLiteral("NoSuchTable");
        w.reload();
        QCOMPARE(answers.seen().size(), 1);
        QCOMPARE(answers.last().title, QStringLiteral("Грешка"));
        QCOMPARE(answers.last().text, QStringLiteral("Грешка при четене от базата данни"));
        QCOMPARE(answers.last().icon, kit::Icon::Error);
        QVERIFY(!answers.last().detail.isEmpty());
        QCOMPARE(grid->rowCount(), 0);
    }
};

VELORA_TEST_MAIN(TestListWindow)
#include "tst_listwindow.moc"
