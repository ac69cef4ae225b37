// The base of the list windows: its grid filled from its query with the row's ID as the key,
// refilled after postings that write its tables, F1 on its topic, and a store failure as
// the Bulgarian message with the technical text as its detail. Also the real message box the
// windows' questions open: Enter presses the default the question names, Escape answers No.
#include "kit/grid/grid.h"
#include "kit/help.h"
#include "kit/listwindow.h"
#include "kit/messages.h"
#include "support/testenv.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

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
                           QStringLiteral(
                               "select {IDmarka} as {ID}, {Marka} as {Name} from {%1} order by {Marka}")
                               .arg(table));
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
        for (const char* m : {"Вега", "Орион", "Арда"})
            db->insert("Marka", {{"Marka", QString::fromUtf8(m)}});
        kit::AppContext ctx;
        ctx.db = db.get();
        BrandList w(ctx);
        w.show();
        kit::Grid* grid = w.grid();
        QCOMPARE(w.windowTitle(), QStringLiteral("Марки"));
        QCOMPARE(grid->rowCount(), 3);
        QVERIFY(!grid->isColumnShown(QStringLiteral("ID"))); // the key travels hidden
        QCOMPARE(grid->value(grid->rowsInDisplayOrder().first(), QStringLiteral("Name")).toString(),
                 QStringLiteral("Арда"));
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

    void realBoxPresetsTheDefault_data() {
        QTest::addColumn<QList<kit::Button>>("buttons");
        QTest::addColumn<kit::Button>("preset");
        QTest::addColumn<int>("key");
        QTest::addColumn<kit::Button>("shown"); // the box's default button
        QTest::addColumn<kit::Button>("answer");
        using B = kit::Button;
        const QList<B> yesNo{B::Yes, B::No};
        QTest::newRow("No named, Enter") << yesNo << B::No << int(Qt::Key_Return) << B::No << B::No;
        QTest::newRow("Yes named, Enter") << yesNo << B::Yes << int(Qt::Key_Return) << B::Yes << B::Yes;
        QTest::newRow("Yes named, No listed first")
            << QList<B>{B::No, B::Yes} << B::Yes << int(Qt::Key_Enter) << B::Yes << B::Yes;
        QTest::newRow("Yes named, Escape") << yesNo << B::Yes << int(Qt::Key_Escape) << B::Yes << B::No;
        QTest::newRow("Cancel named")
            << QList<B>{B::Ok, B::Cancel} << B::Cancel << int(Qt::Key_Return) << B::Cancel << B::Cancel;
        QTest::newRow("OK with Cancel, Escape")
            << QList<B>{B::Ok, B::Cancel} << B::Ok << int(Qt::Key_Escape) << B::Ok << B::Cancel;
        // A default the box does not show falls back to its first button.
        QTest::newRow("absent default")
            << QList<B>{B::Ok, B::Cancel} << B::No << int(Qt::Key_Return) << B::Ok << B::Ok;
    }

    // No responder: the real box opens and is answered by a key, as a person would.
    void realBoxPresetsTheDefault() {
        QFETCH(QList<kit::Button>, buttons);
        QFETCH(kit::Button, preset);
        QFETCH(int, key);
        QFETCH(kit::Button, shown);
        QFETCH(kit::Button, answer);
        QVERIFY(!kit::Messages::responder());
        const QMap<kit::Button, QMessageBox::StandardButton> standard{
            {kit::Button::Ok, QMessageBox::Ok},
            {kit::Button::Cancel, QMessageBox::Cancel},
            {kit::Button::Yes, QMessageBox::Yes},
            {kit::Button::No, QMessageBox::No}};
        QMessageBox::StandardButton preselected = QMessageBox::NoButton;
        bool opened = false;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            poll.stop();
            opened = true;
            preselected =
                box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton;
            QTest::keyClick(box, Qt::Key(key));
        });
        poll.start();
        // A box that never closed would hang the suite: close it after a while.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, this, [] {
            if (QWidget* w = QApplication::activeModalWidget()) w->close();
        });
        watchdog.start(10000);
        const kit::Button pressed = kit::Messages::choose(nullptr, QStringLiteral("Въпрос"),
                                                          QStringLiteral("Желаете ли да продължите?"),
                                                          kit::Icon::Question, buttons, preset);
        QVERIFY(opened);
        QCOMPARE(preselected, standard.value(shown));
        QCOMPARE(pressed, answer);
    }
};

VELORA_TEST_MAIN(TestListWindow)
#include "tst_listwindow.moc"
