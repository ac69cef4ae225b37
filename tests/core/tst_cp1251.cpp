// Code page 1251 of our own: every byte as the platform's converter reads it, and texts back.
#include "core/cp1251.h"

#include <QStringDecoder>
#include <QTest>

class TestCp1251 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyByteAsThePlatformReadsIt() {
        QStringDecoder platform("windows-1251");
        QVERIFY(platform.isValid());
        for (int b = 0; b < 256; ++b) {
            if (b == 0x98) continue; // unassigned: converters differ
            const QByteArray byte(1, char(b));
            QCOMPARE(core::cp1251::decode(byte), QString(platform.decode(byte)));
            // and back to the same byte
            bool complete = false;
            QCOMPARE(core::cp1251::encode(core::cp1251::decode(byte), &complete), byte);
            QVERIFY(complete);
        }
        QCOMPARE(core::cp1251::toUnicode(0x98), QChar(0xFFFD));
    }

    void textsBothWays() {
        const QString text = QStringLiteral("Архиви на базите данни №5 – „Ёё Її Ґґ“ €");
        bool complete = false;
        const QByteArray bytes = core::cp1251::encode(text, &complete);
        QVERIFY(complete);
        QCOMPARE(bytes.size(), text.size());
        QCOMPARE(core::cp1251::decode(bytes), text);
        // A character the code page lacks: '?' and not complete.
        QCOMPARE(core::cp1251::encode(QStringLiteral("a日b"), &complete), QByteArray("a?b"));
        QVERIFY(!complete);
        QCOMPARE(core::cp1251::encode(QString(QChar(0xFFFD)), &complete), QByteArray("?"));
        QVERIFY(!complete);
    }
};

QTEST_APPLESS_MAIN(TestCp1251)
#include "tst_cp1251.moc"
