/*
 * Tests the main shell window against each backend row: how it sizes itself from stored settings
 * and the screen, what opening the database clears or keeps, how closing asks, archives and saves
 * geometry, how a cancelled flag or lost bases directory closes it without saving, and its help,
 * about, progress and wait windows. Each test points the store at fresh bases with st::useBases
 * before building a TvelMain and usually calls openDatabase first, with applyLogin before show.
 * Injected lambdas replace the screen, layout restore, archive offer and help topic, and
 * kit::ScriptedResponder answers and records message boxes.
 */
#include "core/clock.h"
#include "kit/help.h"
#include "kit/messages.h"
#include "kit/progress.h"
#include "shellfixture.h"
#include "store/locks.h"

#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTimer>

using shell::TvelMain;

namespace {

// Returns the Temp column of the Currency row with the given IDcur; the locate result is
// dereferenced directly, so the row must exist.
double temp(store::Database& db, int currency) {
    return db.locate("Currency", {{"IDcur", currency}})->value("Temp").toDouble();
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every test below runs once per backend row added here.
    void initTestCase_data() { vt::addBackendRows(); }
    // Resets the clock after each test so the fixed time set in windowParts does not carry into
    // later tests.
    void cleanup() { core::Clock::reset(); }

    void sizeRules_data() {
        QTest::addColumn<int>("screen");
        QTest::addColumn<QVariant>("storedWidth");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("maximised");
        // The area left to windows: a task bar of 40 px at the top.
        QTest::addColumn<int>("areaHeight");
        // The rows put the maximise threshold between 1023 and 1024 px of screen width. With no
        // stored size the default is 850x680; a stored width of 900 comes with the height 700
        // written in the test body.
        QTest::newRow("wide screen, defaults") << 1280 << QVariant() << QSize(850, 680) << false << 984;
        QTest::newRow("wide screen, stored") << 1024 << QVariant(900) << QSize(900, 700) << false << 984;
        QTest::newRow("narrow screen") << 1023 << QVariant(900) << QSize() << true << 984;
        // A size stored on a taller screen shrinks to the area, title bar included.
        QTest::newRow("short screen") << 1280 << QVariant(900) << QSize(900, 560 - 48) << false << 560;
    }
    void sizeRules() {
        QFETCH(int, screen);
        QFETCH(QVariant, storedWidth);
        QFETCH(QSize, size);
        QFETCH(bool, maximised);
        QFETCH(int, areaHeight);
        // The area starts 40 px down, so a 984 px high area ends at y = 1024.
        const QRect area(0, 40, screen, areaHeight);
        vt::TestBases bases(vt::currentBackend());
        st::useBases(bases);
        // MainHeight is written only alongside a stored width, so rows without one test the
        // defaults.
        if (storedWidth.isValid()) {
            core::Settings().set(core::keys::MainWidth, storedWidth);
            core::Settings().set(core::keys::MainHeight, 700);
        }
        TvelMain w;
        // Screen providers are injected before openDatabase, after which size and state are
        // checked.
        w.setScreenWidth([screen] { return screen; });
        w.setScreenArea([area] { return area; });
        QVERIFY(w.openDatabase());
        QCOMPARE(bool(w.windowState() & Qt::WindowMaximized), maximised);
        // Maximised rows carry an empty size and skip the size and position checks.
        if (maximised) return;
        QCOMPARE(w.size(), size);
        // Inside the area with room for the frame below its top-left corner.
        QVERIFY2(area.contains(QRect(w.pos(), size + QSize(16, 48))),
                 qPrintable(QStringLiteral("%1,%2").arg(w.pos().x()).arg(w.pos().y())));
    }

    // Checks that opening clears a stale shop lock, zeroes Temp for currency 1 but leaves currency
    // 2 at 7, and drops a damaged Grids layout group, and that reopening or a second live
    // workstation changes what counts as stale.
    void openingCleansUp() {
        vt::TestBases bases(vt::currentBackend());
        st::useBases(bases);
        {
            // The scoped connection is released before the window opens, so no other workstation
            // holds the lock when it is checked.
            auto db = bases.open();
            QVERIFY(store::lockShop(*db, 2).acquired);
            db->update("Currency", {{"Temp", 5.0}}, store::Where::eq({{"IDcur", 1}}));
            db->update("Currency", {{"Temp", 7.0}}, store::Where::eq({{"IDcur", 2}})); // not active
        }
        core::Settings settings;
        settings.raw().setValue("Grids/Nom", "damaged");
        TvelMain w;
        int restores = 0;
        // Returns false on the first call and true afterwards: the first open drops the damaged
        // Grids group, the reopen keeps the value "good".
        w.setLayoutRestore([&] {
            ++restores;
            return restores > 1;
        });
        QVERIFY(w.openDatabase());
        store::Database& db = *w.database();
        QVERIFY(!store::isShopLocked(db, 2));
        QCOMPARE(temp(db, 1), 0.0);
        QCOMPARE(temp(db, 2), 7.0);
        QVERIFY(!settings.raw().childGroups().contains("Grids"));

        // Run again while running: everything re-opens; this workstation still counts once.
        settings.raw().setValue("Grids/Nom", "good");
        QVERIFY(store::lockShop(db, 2).acquired);
        // The spy starts just before the reopen, so a count of 1 means that call emitted
        // databaseOpened exactly once.
        QSignalSpy reopened(&w, &TvelMain::databaseOpened);
        QVERIFY(w.openDatabase());
        QCOMPARE(reopened.count(), 1);
        QVERIFY(w.isDatabaseOpen());
        QCOMPARE(settings.raw().value("Grids/Nom").toString(), QStringLiteral("good"));
        // A reopen must not register this workstation a second time.
        QCOMPARE(store::WorkstationPresence::liveCount(*w.database()), 1);
        QVERIFY(!store::isShopLocked(*w.database(), 2));

        // With another workstation live, lock rows are not stale.
        auto other = bases.open();
        // Stays alive for the rest of the test, making a second live workstation; its lock on shop
        // 2 then survives the next open.
        store::WorkstationPresence otherPresence(*other);
        QVERIFY(store::lockShop(*other, 2).acquired);
        QVERIFY(w.openDatabase());
        QVERIFY(store::isShopLocked(*w.database(), 2));
    }

    // A database written by a newer program is not opened, and the message says why.
    void newerDatabaseIsNotOpened() {
        vt::TestBases bases(vt::currentBackend());
        st::useBases(bases);
        // One above the latest schema version makes the database look written by a newer program.
        bases.open()->exec(
            QStringLiteral("update velora_schema set version = %1").arg(store::Schema::latestVersion() + 1));
        // Created before the window so it captures the message shown when opening fails.
        kit::ScriptedResponder answers;
        TvelMain w;
        QVERIFY(!w.openDatabase());
        QVERIFY(!w.isDatabaseOpen());
        QCOMPARE(answers.last().title, QStringLiteral("Базата данни не е активна"));
        QVERIFY(answers.last().text.contains(QStringLiteral("по-нова версия на програмата")));
    }

    // First close is answered No: close returns false, the window stays and no width is saved.
    // Second close gets Yes twice, once for exit and once for the archive question that
    // AutoArchive enables, giving three seen messages.
    void closeAsksAndSaves() {
        vt::TestBases bases(vt::currentBackend());
        st::useBases(bases);
        core::Settings settings;
        settings.set(core::keys::AutoArchive, true);
        TvelMain w;
        QVERIFY(w.openDatabase());
        w.applyLogin(st::admin());
        w.show();
        int archives = 0;
        // Replaces the archive step; the counter proves it ran once after the second Yes.
        w.setArchiveOffer([&] { ++archives; });
        QSignalSpy closed(&w, &TvelMain::closed);
        kit::ScriptedResponder answers;
        answers.pushButton(kit::Button::No);
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        QCOMPARE(answers.last().title, QStringLiteral("Изход"));
        QCOMPARE(answers.last().text, QStringLiteral("Желаете ли да излезете от програмата?"));
        QCOMPARE(answers.last().icon, kit::Icon::Question);
        QCOMPARE(answers.last().buttons, (QList<kit::Button>{kit::Button::Yes, kit::Button::No}));
        QVERIFY(!settings.contains(core::keys::MainWidth));

        // Set before closing to check that close stores the panel width.
        w.context().panelWidth = 333;
        answers.pushButton(kit::Button::Yes);
        answers.pushButton(kit::Button::Yes);
        QVERIFY(w.close());
        QCOMPARE(closed.count(), 1);
        QCOMPARE(answers.seen().size(), 3);
        QCOMPARE(answers.last().title, QStringLiteral("Архивиране"));
        QCOMPARE(answers.last().text, QStringLiteral("Желаете ли да направите архив на базите данни?"));
        QCOMPARE(archives, 1);
        QCOMPARE(settings.integer(core::keys::MainWidth), w.width());
        QCOMPARE(settings.integer(core::keys::MainHeight), w.height());
        QCOMPARE(settings.integer(core::keys::PanelWidth), 333);
        QVERIFY(!w.database()->isOpen());
    }

    // Both windows share one responder, which must see no message at all.
    void cancelledFlagClosesSilently() {
        vt::TestBases bases(vt::currentBackend());
        st::useBases(bases);
        kit::ScriptedResponder answers;
        {
            // Nobody logged in: the show step closes the window at once.
            TvelMain w;
            QVERIFY(w.openDatabase());
            QSignalSpy closed(&w, &TvelMain::closed);
            w.show();
            // QTRY_COMPARE processes events while waiting, since the close triggered by show need
            // not happen inside show itself.
            QTRY_COMPARE(closed.count(), 1);
            QVERIFY(!w.isVisible());
        }
        {
            TvelMain w;
            QVERIFY(w.openDatabase());
            w.applyLogin(st::admin());
            w.show();
            w.context().panelWidth = 333;
            // With cancelled set, close returns true without asking and without storing geometry.
            w.context().cancelled = true;
            QVERIFY(w.close());
            QVERIFY(!w.database()->isOpen());
        }
        QVERIFY(answers.seen().isEmpty());
        core::Settings settings;
        QVERIFY(!settings.contains(core::keys::MainWidth));
        // PanelWidth reads back as kDesignedPanelWidth, not the 333 set above, so nothing was
        // written.
        QCOMPARE(settings.integer(core::keys::PanelWidth), shell::kDesignedPanelWidth);
    }

    // Removes the bases directory under a shown window and checks that checkPath reports one
    // error, sets cancelled, marks basesDir as "error", hides the window and closes the database
    // without saving geometry.
    void pathCheckClosesWhenTheBasesAreGone() {
        vt::TestBases bases(vt::currentBackend());
        st::useBases(bases);
        TvelMain w;
        QVERIFY(w.openDatabase());
        w.applyLogin(st::admin());
        w.show();
        QVERIFY(w.context().checkPath());
        QVERIFY(QDir(bases.basesDir()).removeRecursively());
        // Created after the first checkPath, so only the failing call's message is counted.
        kit::ScriptedResponder answers;
        QVERIFY(!w.context().checkPath());
        QCOMPARE(answers.seen().size(), 1);
        QCOMPARE(answers.last().title, QStringLiteral("Няма връзка с базата данни"));
        // Compared exactly, including the \r separators, so any change to the message text must be
        // mirrored here.
        QCOMPARE(answers.last().text,
                 QStringLiteral(
                     "Няма връзка з базата данни. Проверете дали сървърът не е спрян.\r\rПрепоръчваме Ви "
                     "да рестартирате сървъра и всички локални компютри\r\rАко след рестартирането "
                     "проблемът отново съществува, обърнете се\rкъм Вашия доставчик на програмата за "
                     "компетентна помощ"));
        QCOMPARE(answers.last().icon, kit::Icon::Error);
        QVERIFY(w.context().cancelled);
        QCOMPARE(w.context().basesDir, QStringLiteral("error"));
        QVERIFY(!w.isVisible());
        QVERIFY(!w.database()->isOpen());
        QVERIFY(!core::Settings().contains(core::keys::MainWidth));
    }

    void windowParts() {
        vt::TestBases bases(vt::currentBackend());
        st::useBases(bases);
        // A fixed clock makes the date and clock labels predictable.
        core::Clock::setFixed(QDateTime(QDate(2026, 3, 7), QTime(10, 11, 12)));
        TvelMain w;
        QVERIFY(w.openDatabase());
        w.applyLogin(st::admin());
        w.show();
        QCOMPARE(w.dateLabel()->text(), QStringLiteral("07.03.2026"));
        QCOMPARE(w.clockLabel()->text(), QStringLiteral("10:11:12"));
        QVERIFY(w.dateTimer()->isActive());
        QCOMPARE(w.statusPanel(0)->width(), 180);
        QCOMPARE(w.statusPanel(1)->width(), 180);
        QCOMPARE(w.statusPanel(2)->width(), 270);

        // With no topic provider helpClick uses "function"; once a provider is set its result is
        // used, and N39Click clears the topic, which pageFor maps to the index page.
        w.helpClick();
        QCOMPARE(kit::Help::lastTopic(), QStringLiteral("function"));
        w.setHelpTopic([] { return QStringLiteral("begin_dost"); });
        w.helpClick();
        QCOMPARE(kit::Help::lastTopic(), QStringLiteral("begin_dost"));
        w.N39Click();
        QCOMPARE(kit::Help::lastTopic(), QString());
        QVERIFY(kit::Help::pageFor(kit::Help::lastTopic()).endsWith("index.html"));

        // The test owns the dialog through unique_ptr, which deletes it at scope end.
        std::unique_ptr<QDialog> about(w.createAboutWindow());
        QCOMPARE(about->windowTitle(), QStringLiteral("За програмата"));
        QCOMPARE(about->findChild<QLabel*>("lblEdition")->text(), QStringLiteral("Brisa"));
        QCOMPARE(about->findChild<QLabel*>("lblVersion")->text(), QStringLiteral("версия 3.99.30a"));
        QCOMPARE(about->findChild<QPushButton*>("btnExit")->text(), QStringLiteral("Изход  (Esc)"));
        about->show();
        QTest::keyClick(about.get(), Qt::Key_Escape);
        QVERIFY(!about->isVisible());
        // Set before the window leaves scope, the same flag that makes close skip the exit
        // question and geometry save in cancelledFlagClosesSilently.
        w.context().cancelled = true;
    }

    // Both windows are shared instances, so their state outlives this test and the default wait
    // text is put back at the end.
    void progressAndWaitWindows() {
        QWidget owner;
        owner.show();
        kit::TfrmBar& bar = kit::TfrmBar::instance();
        QCOMPARE(bar.label(), QStringLiteral("Зареждане на данни, моля изчакайте"));
        QCOMPARE(bar.windowTitle(), QStringLiteral("Зареждане на данни, моля изчакайте"));
        QVERIFY(bar.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(bar.windowFlags() & Qt::FramelessWindowHint);
        // Sets the maximum to 3 and shows the bar over owner.
        bar.start(3, &owner);
        QVERIFY(bar.isVisible());
        QCOMPARE(bar.bar()->maximum(), 3);
        bar.step();
        bar.step();
        QCOMPARE(bar.bar()->value(), 2);
        QCOMPARE(bar.bar()->text(), QStringLiteral("2"));
        // 2 + 5 would pass the maximum; the value stops at 3.
        bar.step(5);
        QCOMPARE(bar.bar()->value(), 3);
        bar.finish();
        QVERIFY(!bar.isVisible());

        kit::TfmMess& mess = kit::TfmMess::instance();
        QCOMPARE(mess.text(), QStringLiteral("Зареждане на наличностите, моля изчакайте ...."));
        mess.setText("Изчакайте");
        mess.showOver(&owner);
        QVERIFY(mess.isVisible());
        QVERIFY(mess.windowFlags() & Qt::WindowStaysOnTopHint);
        mess.close();
        // Restores the default so later uses of the shared instance start from the text checked
        // above.
        mess.setText(QString::fromUtf8(kit::TfmMess::kDefaultText));
    }
};

VELORA_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
