/*
 * Tests the binary label-layout record and the dialog built on it: the exact 328-byte
 * little-endian form of the record, the refusal of records that have the wrong size or unusable
 * values, the column and row arithmetic, and how the dialog and the non-GUI loader pick a layout
 * from the remembered file. init clears the settings before each test, so no remembered path
 * carries over. Message boxes and file dialogs are answered by a scripted responder, except in one
 * test that drives the real save dialog with a timer. The standardRecord helper builds the
 * expected bytes on its own, so the encoder and the reference must agree byte for byte.
 */
#include "core/settings.h"
#include "kit/messages.h"
#include "printing/labellayout.h"
#include "printing/ui/nastrlabels.h"
#include "support/testenv.h"

#include <QApplication>
#include <QDataStream>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <cmath>
#include <limits>

using namespace printing;

namespace {
// Expected text of the message shown when a remembered or chosen file cannot be used; opening and
// loadAndSave both compare against it.
const QString kBadFile = QStringLiteral("Проблем при отваряне на файла с настройките!\r\rЩе бъдат заредени "
                                        "стандартните настройки на етикета!");

// QVERIFY returns only from this void helper, so when the open fails a failure is recorded and the
// calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A missing or unreadable file yields an empty array, so the comparisons that follow fail instead
// of the test stopping here.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The standard layout written field by field in the record's order, independently of the
// encoder.
QByteArray standardRecord(bool showCode) {
    QByteArray b;
    QDataStream out(&b, QIODevice::WriteOnly);
    // Little-endian, with doubles at 8 bytes. This places eight sheet values at offsets 0..63 and
    // twenty-four field values at 64..255, the offsets the refused cases patch.
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::DoublePrecision);
    // Label width and height, sheet width and height, then four margins; the refused cases treat
    // 32 as the left margin, 48 as the top and 56 as the bottom.
    for (double v : {38.0, 21.2, 210.0, 297.0, 10.0, 10.0, 10.7, 10.7})
        out << v;
    // top, left, width, height of article, brand, model, code, description, info
    for (double v : {2.0,  3.0, 33.0, 3.0, 5.3,  3.0, 16.0, 3.0,  5.3, 20.0, 16.0, 3.0,
                     12.0, 3.0, 33.0, 7.0, 15.0, 5.0, 65.0, 30.0, 8.5, 3.0,  33.0, 3.0})
        out << v;
    // Two gaps at 256 (horizontal) and 264 (vertical), then columns (5) at 272 and type size (6)
    // at 276 as 32-bit integers.
    out << 0.0 << 0.0 << qint32(5) << qint32(6);
    const QByteArray face("Times New Roman");
    // The length byte sits at 280 and the name is zero-padded to 40 bytes (281..320), so the
    // record keeps one size for any name of up to 40 bytes.
    out << quint8(face.size());
    out.writeRawData(face.constData(), int(face.size()));
    for (qsizetype i = face.size(); i < 40; ++i)
        out << quint8(0);
    // Seven one-byte flags at 321..327; only the second depends on showCode, so the two standard
    // records differ in that byte alone.
    out << quint8(1) << quint8(showCode ? 1 : 0) << quint8(1) << quint8(0) << quint8(0) << quint8(0)
        << quint8(0);
    return b;
}
} // namespace

class TestLabelLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { core::Settings().raw().clear(); }

    void standardFile() {
        const QByteArray expected = standardRecord(true);
        // 8*8 + 24*8 + 2*8 + 2*4 + 1 + 40 + 7 = 328.
        QCOMPARE(expected.size(), 328);
        QCOMPARE(lbs::encode(LabelLayout::standard(true)), expected);
        QCOMPARE(lbs::encode(LabelLayout::standard(false)), standardRecord(false));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Etiket.lbs"));
        writeFile(path, QByteArray(1000, 'x')); // the record replaces what was there
        QVERIFY(lbs::save(path, LabelLayout::standard(true)));
        // The read-back equals the 328-byte record exactly, so saving must also drop the old
        // trailing bytes.
        QCOMPARE(readFile(path), expected);
        QCOMPARE(lbs::load(path), std::optional<LabelLayout>(LabelLayout::standard(true)));
    }

    void typeface() {
        LabelLayout l = LabelLayout::standard(true);
        l.typeface = QStringLiteral("Тест Шрифт");
        const QByteArray b = lbs::encode(l);
        // The name is stored one byte per character, not as UTF-8, so ten characters give a length
        // byte of 10 and ten bytes of name.
        QCOMPARE(int(quint8(b[280])), 10);
        QCOMPARE(b.mid(281, 10), QByteArray("\xD2\xE5\xF1\xF2\x20\xD8\xF0\xE8\xF4\xF2"));
        QCOMPARE(lbs::decode(b)->typeface, l.typeface);

        // A 50-character name is cut to the 40 bytes the slot holds; the length byte reads 40 and
        // the flags that follow do not shift.
        l.typeface = QString(50, QLatin1Char('F'));
        const QByteArray cut = lbs::encode(l);
        QCOMPARE(cut.size(), 328);
        QCOMPARE(int(quint8(cut[280])), 40);
        QCOMPARE(cut[321], char(1)); // the flags after the typeface are intact
        QCOMPARE(lbs::decode(cut)->typeface, QString(40, QLatin1Char('F')));
    }

    // Records that are refused: the wrong size, and values no layout can use.
    void refused_data() {
        QTest::addColumn<QByteArray>("record");
        const QByteArray good = lbs::encode(LabelLayout::standard(true));
        // Each helper patches one little-endian value into a copy of a valid record, so every row
        // breaks exactly one field.
        auto withDouble = [&](int at, double v) {
            QByteArray b = good;
            qToLittleEndian<double>(v, b.data() + at);
            return b;
        };
        auto withInt = [&](int at, qint32 v) {
            QByteArray b = good;
            qToLittleEndian<qint32>(v, b.data() + at);
            return b;
        };
        QByteArray longFace = good;
        // A length byte of 41 claims more than the 40-byte name slot.
        longFace[280] = char(41);
        QTest::newRow("300 bytes") << good.left(300);
        QTest::newRow("329 bytes") << good + '\0';
        QTest::newRow("empty") << QByteArray();
        // Offsets as in standardRecord: 0 label width, 8 label height, 16 sheet width, 24 sheet
        // height, 200 one of the field values, 264 vertical gap.
        QTest::newRow("NaN label width") << withDouble(0, std::numeric_limits<double>::quiet_NaN());
        QTest::newRow("infinite field") << withDouble(200, std::numeric_limits<double>::infinity());
        QTest::newRow("infinite vertical gap") << withDouble(264, -std::numeric_limits<double>::infinity());
        QTest::newRow("zero label width") << withDouble(0, 0);
        QTest::newRow("negative label height") << withDouble(8, -21.2);
        QTest::newRow("zero sheet width") << withDouble(16, 0);
        QTest::newRow("negative sheet height") << withDouble(24, -297);
        // 272 holds the column count and 276 the type size, both 32-bit integers.
        QTest::newRow("no columns") << withInt(272, 0);
        QTest::newRow("negative columns") << withInt(272, -5);
        QTest::newRow("typeface of 41") << longFace;
        // Values outside what a sheet can hold count like a record of the wrong size.
        QTest::newRow("negative left margin") << withDouble(32, -5);
        QTest::newRow("negative top margin") << withDouble(48, -0.1);
        QTest::newRow("negative bottom margin") << withDouble(56, -10);
        QTest::newRow("type size 0") << withInt(276, 0);
        QTest::newRow("negative type size") << withInt(276, -6);
        QTest::newRow("type size 100000") << withInt(276, 100000);
        // The sheet is 210 mm wide with a 10 mm left margin, so 211 is wider than the sheet and
        // 205 is wider than the 200 mm left after the margin.
        QTest::newRow("label wider than the sheet") << withDouble(0, 211);
        QTest::newRow("label past the margin") << withDouble(0, 205);
        QTest::newRow("label taller than the sheet") << withDouble(8, 400);
        QTest::newRow("2147483647 columns") << withInt(272, 2147483647);
        // Seven 38 mm columns need 266 mm on a 210 mm sheet.
        QTest::newRow("more columns than fit") << withInt(272, 7);
        QTest::newRow("sheet of a kilometre") << withDouble(16, 1e6);
        QTest::newRow("negative gap") << withDouble(256, -1);
        // 80 and 88 are the width and height of the first field, the article.
        QTest::newRow("negative field width") << withDouble(80, -33);
        QTest::newRow("field larger than the sheet") << withDouble(88, 1e7);
    }
    void refused() {
        QFETCH(QByteArray, record);
        // Both the in-memory decoder and the file loader are checked, so each path must refuse the
        // record on its own.
        QVERIFY(!lbs::decode(record));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bad.lbs"));
        writeFile(path, record);
        QVERIFY(!lbs::load(path));
    }

    // Columns and right margin on the standard sheet (210 mm, margins 10 mm).
    void columns_data() {
        QTest::addColumn<double>("labelWidth");
        QTest::addColumn<double>("gap");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("rightMargin");
        // Expected values follow columns = round((190 + gap) / (width + gap)), where 190 = 210 -
        // 10 - 10, falling back to fewer columns when the labels would pass the sheet edge, and
        // rightMargin = 210 - 10 - columns*width - (columns-1)*gap. For example, at 39 mm, 190/39
        // = 4.87 rounds to 5 and the right margin is 210 - 10 - 195 = 5.
        QTest::newRow("38 mm: 5 exactly") << 38.0 << 0.0 << 5 << 10.0;
        QTest::newRow("36 mm: 5.28 gives 5") << 36.0 << 0.0 << 5 << 20.0;
        QTest::newRow("76 mm: 2.5 gives 2, half to even") << 76.0 << 0.0 << 2 << 48.0;
        QTest::newRow("63.3 mm: 3.0") << 63.3 << 0.0 << 3 << 10.1;
        QTest::newRow("39 mm: 4.87 gives 5") << 39.0 << 0.0 << 5 << 5.0;
        QTest::newRow("36 mm, 2 mm gap") << 36.0 << 2.0 << 5 << 12.0;
        // 190/41 = 4.63 rounds to 5, but 5*41 = 205 would leave a right margin of -5, so the
        // result is 4 columns and 210 - 10 - 164 = 36.
        QTest::newRow("41 mm: 5 would leave the sheet, 4") << 41.0 << 0.0 << 4 << 36.0;
        // (190 + 2) / 42 = 4.57 rounds to 5, but 5*40 + 4*2 = 208 passes the 200 mm after the left
        // margin, so the result is 4 columns and 210 - 10 - 160 - 6 = 34.
        QTest::newRow("40 mm, 2 mm gap: 5 would leave the sheet, 4") << 40.0 << 2.0 << 4 << 34.0;
        QTest::newRow("130 mm: one") << 130.0 << 0.0 << 1 << 70.0;
    }
    void columns() {
        QFETCH(double, labelWidth);
        QFETCH(double, gap);
        QFETCH(int, columns);
        QFETCH(double, rightMargin);
        LabelLayout l = LabelLayout::standard(true);
        l.labelWidth = labelWidth;
        l.horizontalGap = gap;
        l.computeColumns();
        QCOMPARE(l.columns, columns);
        // Compared with a tolerance because margins such as 10.1 come out of floating-point
        // subtraction.
        QVERIFY2(std::abs(l.rightMargin - rightMargin) < 1e-9, qPrintable(QString::number(l.rightMargin)));
        QVERIFY(l.rightMargin >= 0);
    }

    void rows() {
        // The expected rows are floor((height - top - bottom + gap) / (labelHeight + gap)),
        // rounded down, unlike columns; the standard sheet gives 297 - 10.7 - 10.7 = 275.6, and
        // 275.6 / 21.2 = 13.
        QCOMPARE(LabelLayout::standard(true).rows(), 13); // 275.6 / 21.2
        QCOMPARE(fitRows(297, 10, 10, 25, 2), 10);        // 279 / 27 = 10.33
        QCOMPARE(fitRows(297, 10, 10, 50.8, 0), 5);       // 277 / 50.8 = 5.45
        // An exact 5.0 must stay 5 and not drop to 4 through rounding error in the division.
        QCOMPARE(fitRows(297, 10.5, 10.5, 55.2, 0), 5);   // 276 / 55.2 = 5.0
    }

    // Opening the dialog: the remembered file, a file that is gone, a file that is damaged.
    void opening() {
        QTemporaryDir dir;
        kit::ScriptedResponder answers;
        core::Settings settings;
        LabelLayout mine = LabelLayout::standard(true);
        mine.labelWidth = 52.5;
        mine.typeface = QStringLiteral("DejaVu Sans");
        const QString path = dir.filePath(QStringLiteral("mine.lbs"));
        QVERIFY(lbs::save(path, mine));

        // With a valid remembered file, the dialog shows that layout and raises no message.
        settings.set(core::keys::LabelFile, path);
        {
            printing::ui::TfrmNastrLabels dlg(true);
            QCOMPARE(dlg.layout(), mine);
            QVERIFY(answers.seen().isEmpty());
        }

        // Once the file is gone, the dialog falls back to the standard layout, warns exactly once
        // and removes the remembered path from the settings.
        QFile::remove(path);
        {
            printing::ui::TfrmNastrLabels dlg(true);
            QCOMPARE(dlg.layout(), LabelLayout::standard(true));
        }
        QCOMPARE(answers.seen().size(), 1);
        QCOMPARE(answers.last().title, QStringLiteral("Съобщение"));
        QCOMPARE(answers.last().icon, kit::Icon::Warning);
        QCOMPARE(answers.last().text,
                 QStringLiteral(
                     "Последният файл със записаните настройки на етикета не е намерен!\r\rЩе бъдат "
                     "заредени стандартните настройки за етикети. Ако желаете,\rможете да потърсите ръчно "
                     "файла с настройките за етикета, като\rнатиснете бутона \"Зареждане на "
                     "настройки\""));
        QVERIFY(!core::Settings().contains(core::keys::LabelFile));

        answers.clear();
        writeFile(path, QByteArray(328, '\xff')); // NaN everywhere
        settings.set(core::keys::LabelFile, path);
        // With no parent and without codes, currentLayout returns the standard layout without the
        // code, and the damaged file raises the bad-file text as an error.
        const LabelLayout printed = printing::ui::currentLayout(nullptr, false);
        QCOMPARE(printed, LabelLayout::standard(false));
        QCOMPARE(answers.last().text, kBadFile);
        QCOMPARE(answers.last().icon, kit::Icon::Error);
    }

    void loadAndSave() {
        QTemporaryDir dir;
        kit::ScriptedResponder answers;
        printing::ui::TfrmNastrLabels dlg(true);
        QCOMPARE(dlg.layout(), LabelLayout::standard(true));

        // Label width 36: leaving the box gives 5 columns and a right margin of 20.
        auto* width = dlg.findChild<QDoubleSpinBox*>(QStringLiteral("edLabelWidth"));
        width->setValue(36);
        // The signal is emitted by hand, as leaving the box would; this recount sets the columns,
        // the right margin box and the column label together.
        Q_EMIT width->editingFinished();
        QCOMPARE(dlg.layout().columns, 5);
        QCOMPARE(dlg.findChild<QDoubleSpinBox*>(QStringLiteral("edRight"))->value(), 20.0);
        QCOMPARE(dlg.findChild<QLabel*>(QStringLiteral("lblColumns"))->text(), QStringLiteral("5"));

        const QString saved = dir.filePath(QStringLiteral("shop"));
        // The scripted answer is a name without an extension. The file is written with .lbs added,
        // the dialog's suggested name ends in Etiket.lbs, and the full path is remembered.
        answers.pushText(saved);
        dlg.btnSaveClick();
        QCOMPARE(answers.last().kind, QStringLiteral("saveFile"));
        QCOMPARE(answers.last().title, QStringLiteral("Запис на настройки за етикет"));
        QVERIFY(answers.last().text.endsWith(QLatin1String("/Etiket.lbs")));
        QCOMPARE(readFile(saved + QStringLiteral(".lbs")), lbs::encode(dlg.layout()));
        QCOMPARE(core::Settings().text(core::keys::LabelFile), saved + QStringLiteral(".lbs"));

        // A 300-byte file is refused: the message and the standard layout; the remembered file
        // stays the one saved.
        const QString shortFile = dir.filePath(QStringLiteral("short.lbs"));
        // A refused load resets the dialog to the standard layout and drops the edits, but it
        // leaves the remembered path unchanged.
        writeFile(shortFile, lbs::encode(dlg.layout()).left(300));
        answers.pushText(shortFile);
        dlg.btnLoadClick();
        QCOMPARE(answers.last().title, QStringLiteral("Грешка"));
        QCOMPARE(answers.last().text, kBadFile);
        QCOMPARE(dlg.layout(), LabelLayout::standard(true));
        QCOMPARE(core::Settings().text(core::keys::LabelFile), saved + QStringLiteral(".lbs"));

        // Loading the saved file brings back both the edited width and the right margin computed
        // from it.
        answers.pushText(saved + QStringLiteral(".lbs"));
        dlg.btnLoadClick();
        QCOMPARE(dlg.layout().labelWidth, 36.0);
        QCOMPARE(dlg.layout().rightMargin, 20.0);

        dlg.btnStandardClick();
        QCOMPARE(dlg.layout(), LabelLayout::standard(true));
    }

    // The real save dialog: a name typed without its extension gets ".lbs" before the dialog
    // asks whether to replace the file; "No" leaves the file and the remembered path alone.
    void saveAsksBeforeReplacing() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("shop.lbs"));
        writeFile(file, QByteArray("old"));
        printing::ui::TfrmNastrLabels dlg(true);
        // Runs one save through the real modal dialogs and returns whether the replace question
        // was shown.
        auto save = [&](bool replace) {
            bool asked = false;
            bool typed = false;
            QTimer driver;
            // A 10 ms timer polls for whichever modal widget is up, because btnSaveClick blocks
            // inside each dialog's own event loop.
            driver.setInterval(10);
            QObject::connect(&driver, &QTimer::timeout, [&] {
                QWidget* modal = QApplication::activeModalWidget();
                if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                    asked = true;
                    box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
                } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                    // If the file dialog comes up again after the name was typed, it is cancelled
                    // so that btnSaveClick can return.
                    if (typed) {
                        files->reject();
                        return;
                    }
                    typed = true;
                    // Typed into the name box, as a person would (selectFile works through
                    // the folder listing, which the dialog fills in the background).
                    auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                    QVERIFY(name);
                    name->setText(dir.filePath(QStringLiteral("shop")));
                    // Queued: the question runs its own loop, where this timer must fire again.
                    QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
                }
            });
            driver.start();
            dlg.btnSaveClick();
            return asked;
        };
        // Answering No keeps the old bytes and stores no path; answering Yes writes the record and
        // remembers the full .lbs path.
        QVERIFY(save(false));
        QCOMPARE(readFile(file), QByteArray("old"));
        QVERIFY(!core::Settings().contains(core::keys::LabelFile));
        QVERIFY(save(true));
        QCOMPARE(readFile(file), lbs::encode(dlg.layout()));
        QCOMPARE(core::Settings().text(core::keys::LabelFile), file);
    }

    // Without goods codes the list item cannot be checked; a file that prints the code keeps
    // doing so.
    void withoutGoodsCodes() {
        QTemporaryDir dir;
        kit::ScriptedResponder answers;
        {
            // With codes off, the code item in row 3 is unchecked and cannot be checked, while the
            // info item in row 4 still controls showInfo.
            printing::ui::TfrmNastrLabels dlg(false);
            QVERIFY(!dlg.layout().showCode);
            QListWidgetItem* code = dlg.findChild<QListWidget*>(QStringLiteral("lbFields"))->item(3);
            QCOMPARE(code->text(), QStringLiteral("Код на стоката"));
            QCOMPARE(code->checkState(), Qt::Unchecked);
            QVERIFY(!(code->flags() & Qt::ItemIsUserCheckable));
            QListWidgetItem* info = dlg.findChild<QListWidget*>(QStringLiteral("lbFields"))->item(4);
            QVERIFY(info->flags() & Qt::ItemIsUserCheckable);
            info->setCheckState(Qt::Unchecked);
            QVERIFY(!dlg.layout().showInfo);
        }
        const QString path = dir.filePath(QStringLiteral("codes.lbs"));
        QVERIFY(lbs::save(path, LabelLayout::standard(true)));
        core::Settings().set(core::keys::LabelFile, path);
        // A file saved with showCode keeps that flag in the layout, even though the list item
        // shows unchecked.
        printing::ui::TfrmNastrLabels dlg(false);
        QCOMPARE(dlg.findChild<QListWidget*>(QStringLiteral("lbFields"))->item(3)->checkState(),
                 Qt::Unchecked);
        QVERIFY(dlg.layout().showCode);
    }

    // The remembered value is read and removed through the non-GUI loader as well.
    void currentLayoutSources() {
        QTemporaryDir dir;
        core::Settings s;
        // With no remembered key the loader gives the standard layout. A missing file reports
        // FileMissing and removes the key, and a path that is a folder reports FileInvalid.
        QCOMPARE(loadCurrentLayout(s, true).source, LayoutSource::Standard);
        s.set(core::keys::LabelFile, dir.filePath(QStringLiteral("none.lbs")));
        QCOMPARE(loadCurrentLayout(s, true).source, LayoutSource::FileMissing);
        QVERIFY(!s.contains(core::keys::LabelFile));
        s.set(core::keys::LabelFile, dir.path()); // a folder is no layout
        QCOMPARE(loadCurrentLayout(s, true).source, LayoutSource::FileInvalid);
    }
};

VELORA_TEST_MAIN(TestLabelLayout)
#include "tst_labellayout.moc"
