// The build's layer check (cmake/CheckLayers.cmake) over the real sources and over small
// trees made here, each with one include that crosses the layers or one that is allowed.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The exit code stays -1 when the check hangs or ends abnormally, so an allowed row fails on it
// and a refused row fails too, because the timeout text never holds the expected refusal message.
struct CheckRun {
    int exitCode = -1;
    QString output;
};

// Runs the layer check as a CMake script (-P) with SRC naming the tree to scan. Standard output
// and error are merged, so the message search later sees whatever the script prints on either
// channel.
CheckRun runCheck(const QString& srcDir) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(VELORA_CMAKE), {QStringLiteral("-DSRC=") + srcDir, QStringLiteral("-P"),
                                           QStringLiteral(VELORA_SOURCE_DIR "/cmake/CheckLayers.cmake")});
    CheckRun r;
    // After a minute the process is killed so it cannot outlive the test.
    if (!p.waitForFinished(60000)) {
        p.kill();
        r.output = QStringLiteral("the check did not finish within 60 s");
        return r;
    }
    // A crash reports -1 rather than its code, so it is never read as the 0 of a passing check.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.output = QString::fromUtf8(p.readAll());
    return r;
}

// Creates the parent folders first, since the small trees are built from nothing inside an empty
// temporary directory.
void writeFile(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

class TestLayerCheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The real tree must pass as a whole; on failure the check's own output is printed.
    void theSourcesKeepTheirLayers() {
        const CheckRun r = runCheck(QStringLiteral(VELORA_SOURCE_DIR "/src"));
        QVERIFY2(r.exitCode == 0, qPrintable(r.output));
    }

    // A small tree: every layer's folder with one harmless file, and one file under test with
    // one include.
    void oneInclude_data() {
        // The file is a path under the tree's src folder, the include is the quoted text written
        // into it, and allowed says whether the check must accept it.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("include");
        QTest::addColumn<bool>("allowed");
        // Rows up to the label-printing row expect a refusal; the rest expect a pass.
        QTest::newRow("kit takes an area's code") << "kit/x.cpp"
                                                  << "masterdata/partners.h" << false;
        QTest::newRow("kit takes an area's window") << "kit/x.cpp"
                                                    << "masterdata/ui/partnerswindows.h" << false;
        QTest::newRow("core takes the store") << "core/x.cpp"
                                              << "store/database.h" << false;
        QTest::newRow("the store takes the kit") << "store/x.cpp"
                                                 << "kit/messages.h" << false;
        QTest::newRow("an area's code takes the kit") << "sales/x.cpp"
                                                      << "kit/messages.h" << false;
        QTest::newRow("an area's code takes its own windows") << "sales/x.cpp"
                                                              << "sales/ui/saleswindow.h" << false;
        QTest::newRow("a window borrows another area's picker") << "stockops/ui/x.cpp"
                                                                << "masterdata/ui/partnerswindows.h" << false;
        QTest::newRow("a window borrows another area's widget") << "sales/ui/x.cpp"
                                                                << "masterdata/ui/common.h" << false;
        QTest::newRow("a window opens a window not listed as opened") << "stockops/ui/x.cpp"
                                                                      << "printing/ui/prnlabels.h" << false;
        QTest::newRow("an area takes the shell") << "sales/ui/x.cpp"
                                                 << "shell/mainwindow.h" << false;
        QTest::newRow("a window opens label printing") << "receipt/ui/x.cpp"
                                                       << "printing/ui/prnlabels.h" << true;
        QTest::newRow("a window takes the kit") << "sales/ui/x.cpp"
                                                << "kit/grid/grid.h" << true;
        QTest::newRow("a window takes its own area's window") << "sales/ui/x.cpp"
                                                              << "sales/ui/docwindows.h" << true;
        QTest::newRow("an area takes another area's code") << "sales/x.cpp"
                                                           << "finance/ledgers.h" << true;
        QTest::newRow("the kit takes the store") << "kit/x.cpp"
                                                 << "store/database.h" << true;
        QTest::newRow("the shell takes any window") << "shell/x.cpp"
                                                    << "masterdata/ui/partnerswindows.h" << true;
        QTest::newRow("a library's header") << "core/x.cpp"
                                            << "zlib/zlib.h" << true;
    }
    void oneInclude() {
        QFETCH(QString, file);
        QFETCH(QString, include);
        QFETCH(bool, allowed);
        // Each row gets a fresh directory, so no file from an earlier row remains in the tree.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The tree's root is named src, like the real one, and every refusal message is expected
        // to begin with that src/ prefix.
        const QString src = dir.filePath(QStringLiteral("src"));
        // Every layer folder gets a keep.h, so the tree holds each folder the rows name, including
        // core/keep.h, which the file under test includes.
        for (const char* folder : {"core", "store", "kit/grid", "shell", "masterdata/ui", "sales/ui",
                                   "finance", "receipt/ui", "stockops/ui", "printing/ui"})
            writeFile(src + QLatin1Char('/') + QLatin1String(folder) + QStringLiteral("/keep.h"),
                      "#pragma once\n");
        // The first two includes are the same in every row, so rows differ only in the third.
        writeFile(src + QLatin1Char('/') + file,
                  QByteArray("#include \"core/keep.h\"\n#include <QString>\n#include \"") + include.toUtf8() +
                      "\"\n");
        const CheckRun r = runCheck(src);
        if (allowed) {
            QVERIFY2(r.exitCode == 0, qPrintable(r.output));
        } else {
            // A refusal needs a nonzero exit and a message naming the file and its include. For
            // example, "kit takes an area's code" must print src/kit/x.cpp includes
            // "masterdata/partners.h", so a failure for some other reason does not pass.
            QVERIFY2(r.exitCode != 0, qPrintable(r.output));
            QVERIFY2(r.output.contains(QStringLiteral("src/%1 includes \"%2\"").arg(file, include)),
                     qPrintable(r.output));
        }
    }
};

// The test only writes files and runs processes, so it needs no GUI application.
QTEST_GUILESS_MAIN(TestLayerCheck)
#include "tst_layercheck.moc"
