// The close sequence of the document windows: the table locks held from the question to the
// end of the posting, the question with its default button, the progress window over the
// posting, a refusal or a store error shown with the document kept, and the document cleared
// only once the posting is in.
#include "kit/docclose.h"
#include "kit/messages.h"
#include "kit/progress.h"
#include "store/database.h"
#include "store/locks.h"
#include "support/postingsweep.h"
#include "support/testenv.h"

#include <QProgressBar>

namespace {

const QString kBusy = QStringLiteral("В момента друг потребител работи с базата данни за наличностите");
const QString kAsk = QStringLiteral("Желаете ли да приключите текущата операция?");
const QString kRefused = QStringLiteral("Наличността на артикул е променена!");

// A document of two lines; the posting writes one brand per line.
struct Fixture {
    vt::TestBases bases{vt::currentBackend()};
    std::unique_ptr<store::Database> db = bases.open();
    QStringList document{QStringLiteral("Вега"), QStringLiteral("Орион")};
    bool barShown = false;
    int barAt = -1;

    kit::DocumentClose steps(const std::function<void()>& extra = {}) {
        return {.db = db.get(),
                .locks = {{QStringLiteral("Stocks"), kBusy}},
                .question = {{QStringLiteral("Приключване"), kAsk, kit::Button::No}},
                .progress = {{QStringLiteral("Запис"), int(document.size())}},
                .posting =
                    [this, extra](const kit::Progress& progress) {
                        db->post([&] {
                            int done = 0;
                            for (const QString& name : document) {
                                db->insert(QStringLiteral("Marka"), {{QStringLiteral("Marka"), name}});
                                progress(++done);
                            }
                            if (extra) extra();
                        });
                        barShown = kit::TfrmBar::instance().isVisible();
                        barAt = kit::TfrmBar::instance().bar()->value();
                    },
                .posted = [this] { document.clear(); }};
    }
    int brands() { return db->scalar(QStringLiteral("select count(*) from {Marka}")).toInt(); }
    bool stocksFree() {
        auto other = bases.open();
        return store::TableWriteLock::tryAcquire(*other, QStringLiteral("Stocks")) != nullptr;
    }
};

} // namespace

class TestDocClose : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { vt::addBackendRows(); }

    // Yes: posted with the bar over it and the lock held meanwhile, the document cleared.
    // No: nothing posted. A refusal or a store error: its message, nothing written, the
    // document kept; every end releases the lock.
    void sequence_data() {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<int>("ending"); // 0 posted, 1 refused, 2 a statement fails
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("icon");
        QTest::newRow("posted") << true << 0 << QString() << QString() << 0;
        QTest::newRow("answered no") << false << 0 << QString() << QString() << 0;
        QTest::newRow("refused") << true << 1 << "Внимание" << kRefused << int(kit::Icon::Warning);
        QTest::newRow("store error") << true << 2 << "Грешка"
                                     << "Грешка при запис в базата данни" << int(kit::Icon::Error);
    }
    void sequence() {
        QFETCH(bool, yes);
        QFETCH(int, ending);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(int, icon);
        Fixture f;
        bool lockedMeanwhile = false;
        kit::ScriptedResponder answers;
        answers.pushButton(yes ? kit::Button::Yes : kit::Button::No);
        if (ending == 2) f.db->failStatementAt(2); // the second brand
        const bool closed = kit::closeDocument(f.steps([&] {
            lockedMeanwhile = !f.stocksFree();
            if (ending == 1) throw store::Refusal(kRefused);
        }));

        const kit::DialogRecord asked = answers.seen().first();
        QCOMPARE(asked.kind, QStringLiteral("question"));
        QCOMPARE(asked.title, QStringLiteral("Приключване"));
        QCOMPARE(asked.text, kAsk);
        QCOMPARE(asked.defaultButton, kit::Button::No);
        const bool posted = yes && ending == 0;
        QCOMPARE(closed, posted);
        QCOMPARE(f.document.isEmpty(), posted);
        QCOMPARE(f.brands(), posted ? 2 : 0);
        QVERIFY(!kit::TfrmBar::instance().isVisible());
        QVERIFY(f.stocksFree());
        if (posted) {
            QVERIFY(lockedMeanwhile);
            QVERIFY(f.barShown);
            QCOMPARE(f.barAt, 2);
        }
        if (title.isEmpty()) {
            QCOMPARE(answers.seen().size(), 1);
            return;
        }
        QCOMPARE(answers.seen().size(), 2);
        QCOMPARE(answers.last().title, title);
        QCOMPARE(answers.last().text, text);
        QCOMPARE(int(answers.last().icon), icon);
        if (ending == 2) QVERIFY(f.db->failureFired());
    }

    // A lock another workstation holds stops before the question with its own text.
    void lockHeldElsewhere() {
        Fixture f;
        auto other = f.bases.open();
        auto held = store::TableWriteLock::tryAcquire(*other, QStringLiteral("Stocks"));
        QVERIFY(held);
        kit::ScriptedResponder answers;
        QVERIFY(!kit::closeDocument(f.steps()));
        QCOMPARE(answers.seen().size(), 1);
        QCOMPARE(answers.last().kind, QStringLiteral("message"));
        QCOMPARE(answers.last().title, QStringLiteral("Внимание"));
        QCOMPARE(answers.last().text, kBusy);
        QCOMPARE(f.document.size(), 2);
        QCOMPARE(f.brands(), 0);
    }

    // A window's own handling: its text in place of the database message (the store's text
    // as the detail), its own answer to a refusal.
    void windowsOwnMessages() {
        Fixture f;
        kit::ScriptedResponder answers;
        kit::DocumentClose steps = f.steps();
        steps.errorText = QStringLiteral("Фактурата НЕ е записана!");
        f.db->failStatementAt(1);
        QVERIFY(!kit::closeDocument(steps));
        QCOMPARE(answers.last().text, QStringLiteral("Фактурата НЕ е записана!"));
        QCOMPARE(answers.last().icon, kit::Icon::Error);
        QVERIFY(!answers.last().detail.isEmpty());
        QCOMPARE(f.document.size(), 2);

        QString seen;
        steps = f.steps([] { throw store::Refusal(kRefused); });
        steps.refused = [&](const store::Refusal& r) { seen = r.text(); };
        answers.clear();
        QVERIFY(!kit::closeDocument(steps));
        QCOMPARE(seen, kRefused);
        QCOMPARE(answers.seen().size(), 1); // the question only
        QCOMPARE(f.document.size(), 2);
        QCOMPARE(f.brands(), 0);
        vt::verifyLedgers(*f.db);
    }
};

VELORA_TEST_MAIN(TestDocClose)
#include "tst_docclose.moc"
