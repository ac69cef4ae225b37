// A barcode scanner on a serial port (a socat pseudo-terminal pair) driving the main window
// and the nomenclature editor, end to end: port, goods-code window, dispatch, selection.
#include "kit/messages.h"
#include "kit/progress.h"
#include "kit/scanner/scannerport.h"
#include "masterdata/ui/nomenclatureeditor.h"
#include "shell/mainviews.h"
#include "shellfixture.h"
#include "support/pty.h"

#include <QThread>
#include <QTimer>

class TestScannerFlow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void scannedCodesDriveTheWindows() {
        vt::TestBases bases(QStringLiteral("sqlite"));
        st::useBases(bases);
        {
            auto db = bases.open();
            db->insert("Art", {{"Artikul", "Телевизори"}});
            db->insert("Marka", {{"Marka", "Орион"}});
            db->insert("Model", {{"IDmarka", 1},
                                 {"IDart", 1},
                                 {"Model", "T-100"},
                                 {"Active", true},
                                 {"Barkod", "3800000000017"}});
            db->insert("Model", {{"IDmarka", 1},
                                 {"IDart", 1},
                                 {"Model", "T-200"},
                                 {"Active", true},
                                 {"Barkod", "3800000000024"}});
            db->insert("Model", {{"IDmarka", 1}, {"IDart", 1}, {"Model", "T-300"}, {"Active", true}});
        }
        vt::PtyPair pty;
        {
            core::Settings s;
            kit::PortSettings port;
            port.port = pty.reader;
            port.save(s.raw());
        }
        kit::ScriptedResponder answers;
        shell::TvelMain w;
        w.setScreenWidth([] { return 1920; });
        QVERIFY(w.openDatabase());
        core::Session clerk;
        clerk.userId = 1;
        clerk.rights = QString(66, QLatin1Char('1'));
        w.applyLogin(clerk);
        w.resize(1100, 700);
        w.show();
        shell::MainViews& v = w.views();
        QTRY_VERIFY(v.scannerPort()->isOpen());
        QVERIFY(v.selectModel(3));

        // A code that arrives in two pieces selects its model once it is complete.
        pty.send("38000000");
        QTest::qWait(100);
        QCOMPARE(v.currentModelId(), 3);
        pty.send("00017\r\n");
        QTRY_COMPARE(v.currentModelId(), 1);
        QVERIFY(answers.seen().isEmpty());

        // An unknown code leaves the selection and says so.
        pty.send("1111111111116\r\n");
        QTRY_COMPARE(answers.seen().size(), 1);
        QCOMPARE(answers.last().text, QStringLiteral("Не е намерен артикул с този код"));
        QCOMPARE(v.currentModelId(), 1);

        // With the nomenclature editor open, codes select its model, not the main window's.
        masterdata::NomenclatureEditor editor(w.context());
        editor.show();
        QTRY_VERIFY(editor.isVisible());
        pty.send("3800000000024\r\n");
        QTRY_COMPARE(editor.currentModelId(), 2);
        QCOMPARE(v.currentModelId(), 1);
        editor.close();
        w.context().cancelled = true; // close without the question
        w.close();
    }

    // A posting that reports its progress runs no event while its transaction is open: codes
    // scanned meanwhile and timers wait until it is done, and no code is lost.
    void nothingRunsInsideAPosting() {
        vt::TestBases bases(QStringLiteral("sqlite"));
        auto db = bases.open();
        vt::PtyPair pty;
        kit::ScannerPort port;
        kit::PortSettings settings;
        settings.port = pty.reader;
        port.setSettings(settings);
        QVERIFY(port.open());
        QString received;
        int insidePosting = 0;
        connect(&port, &kit::ScannerPort::received, this, [&](const QString& text) {
            received += text;
            if (db->inTransaction()) ++insidePosting;
        });
        QTimer ticker;
        int ticks = 0;
        connect(&ticker, &QTimer::timeout, this, [&] {
            ++ticks;
            if (db->inTransaction()) ++insidePosting;
        });
        ticker.start(1);
        QWidget owner;
        owner.show();
        kit::TfrmBar& bar = kit::TfrmBar::instance();
        bar.start(20, &owner, QStringLiteral("Запис на доставка"));
        db->post([&] {
            for (int i = 1; i <= 20; ++i) {
                db->insert("Art", {{"Artikul", QStringLiteral("a%1").arg(i)}});
                if (i == 5) pty.send("3800000000017\r\n");
                if (i == 10) pty.send("3800000000024\r\n");
                QThread::msleep(10);
                bar.setPosition(i);
                bar.step(0);
            }
        });
        bar.finish();
        QTRY_COMPARE(received.simplified(), QStringLiteral("3800000000017 3800000000024"));
        QTRY_VERIFY(ticks > 0);
        QCOMPARE(insidePosting, 0);
        QCOMPARE(db->aggregate("count", "Art", "IDart").toInt(), 20);
    }
};

VELORA_TEST_MAIN(TestScannerFlow)
#include "tst_scannerflow.moc"
