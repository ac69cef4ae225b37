/*
 * Exercises kit::rtf. read turns RTF bytes into a QTextDocument, or returns null with a reason.
 * findFile looks up a template file by name, and fill and fillLines put values into a document
 * already read. The describe helper flattens a document into one comparable line, so most reading
 * cases are a byte string paired with that line. Refusal cases, the size and depth bounds, mutated
 * copies of the packaged warranty-card template and random token streams check that bad input is
 * refused with a reason within a time limit. The fill cases check that formats survive, inserted
 * text is not scanned again, long values are cut and table lines copy the placeholder paragraph's
 * layout.
 */
#include "kit/rtf/rtfreader.h"
#include "kit/rtf/templatefill.h"
#include "support/testenv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

using namespace kit::rtf;

namespace {

// The document as one line: paragraphs "|"-separated, each opened by its alignment (L, C, R,
// J) and a colon; formatted runs as [flags:text] (b bold, i italic, u underline), line breaks
// as "<br>" and tabs as "<t>".
QString describe(const QTextDocument& doc) {
    // Each QTextFragment is a run of one character format, so splitting by fragment shows where
    // bold, italic or underline changes. Centre is tested before right and justify; anything else
    // reads as left.
    QStringList blocks;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const Qt::Alignment a = b.blockFormat().alignment();
        QString out = a & Qt::AlignHCenter   ? QStringLiteral("C:")
                      : a & Qt::AlignRight   ? QStringLiteral("R:")
                      : a & Qt::AlignJustify ? QStringLiteral("J:")
                                             : QStringLiteral("L:");
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            QString text = f.text();
            text.replace(QChar(QChar::LineSeparator), QStringLiteral("<br>"));
            text.replace(u'\t', QStringLiteral("<t>"));
            QString flags;
            // Any weight at or above QFont::Bold counts as bold.
            if (f.charFormat().fontWeight() >= QFont::Bold) flags += u'b';
            if (f.charFormat().fontItalic()) flags += u'i';
            if (f.charFormat().fontUnderline()) flags += u'u';
            out += flags.isEmpty() ? text : QStringLiteral("[%1:%2]").arg(flags, text);
        }
        blocks << out;
    }
    return blocks.join(u'|');
}

// Logs the reason for a refusal, so a failing QVERIFY in a test also shows why.
std::unique_ptr<QTextDocument> readOk(const QByteArray& rtf) {
    QString why;
    auto doc = read(rtf, &why);
    if (!doc) qWarning("refused: %s", qPrintable(why));
    return doc;
}

QByteArray sampleTemplate() {
    // The path is relative to the test source. A file that is absent gives an empty array, which
    // the fuzz test rejects up front.
    QFile f(QFINDTESTDATA("../../packaging/templates/warranty_card.rtf"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestRtf : public QObject {
    Q_OBJECT
private slots:
    void reads_data();
    void reads();
    void fontsSizesAndColours();
    void tabStopsAndIndents();
    void refusesMalformed_data();
    void refusesMalformed();
    void nestingWithinTheBoundReads();
    void fuzzedTemplatesNeverHang();
    void randomTokenStreams();
    void findsTheFileWhateverTheCase();

    void fillKeepsFormatsAndNeverRescans();
    void fillCutsLongValues();
    void linesAreLaidOutLikeTheFirst();
    void linesWithoutLinesKeepTheSeparators();
    void sampleTemplateCarriesEveryPlaceholder();
};

void TestRtf::reads_data() {
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");
    // The document's code page decodes the \' bytes. In the next row a font's \fcharset overrides
    // it per font, so the same byte reads differently under f0 and f1.
    QTest::newRow("code page 1251") << QByteArray(
                                           "{\\rtf1\\ansi\\ansicpg1251 \\'c7\\'e4\\'f0\\'e0\\'e2\\'e5\\'e9!}")
                                    << QStringLiteral("L:Здравей!");
    QTest::newRow("code page of the font")
        << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset204 Arial;}{\\f1\\fcharset0 Times;}}"
                      "\\f0 \\'c4\\'e0 \\f1 \\'c4}")
        << QStringLiteral("L:Да Ä");
    QTest::newRow("unicode with fallback")
        << QByteArray("{\\rtf1\\uc1 \\u1044?\\u1072? ok}") << QStringLiteral("L:Да ok");
    QTest::newRow("two fallback bytes")
        << QByteArray("{\\rtf1\\uc2\\u1044\\'3f\\'3fX}") << QStringLiteral("L:ДX");
    QTest::newRow("no fallback") << QByteArray("{\\rtf1\\uc0\\u1044 X}") << QStringLiteral("L:ДX");
    // A negative parameter is read as unsigned 16-bit: -3913 + 65536 = 61623, which is U+F0B7.
    QTest::newRow("negative code") << QByteArray("{\\rtf1\\u-3913?}") << QString(QChar(0xF0B7)).prepend("L:");
    // Skipping stops at a group brace even while fallback is still owed, so "a" and "b" survive.
    QTest::newRow("fallback ends at a group")
        << QByteArray("{\\rtf1\\uc3\\u1044{a}b}") << QStringLiteral("L:Дab");
    QTest::newRow("bold italic underline runs") << QByteArray("{\\rtf1 a\\b b\\b0 c{\\i d}e\\ul f\\ulnone g}")
                                                << QStringLiteral("L:a[b:b]c[i:d]e[u:f]g");
    // Groups save and restore the character format: the text after the italic group is bold again,
    // and \plain clears bold for "e".
    QTest::newRow("nested groups restore")
        << QByteArray("{\\rtf1 {\\b a{\\i b}c}d\\plain e}") << QStringLiteral("L:[b:a][bi:b][b:c]de");
    QTest::newRow("alignment per paragraph")
        << QByteArray("{\\rtf1{\\pard\\qc A\\par}{\\pard\\qr B\\par}{\\pard\\qj C\\par}D}")
        << QStringLiteral("C:A|R:B|J:C|L:D");
    // \pard clears the centring, which would otherwise carry over into the next paragraph.
    QTest::newRow("pard resets") << QByteArray("{\\rtf1\\qc A\\par\\pard B}") << QStringLiteral("C:A|L:B");
    QTest::newRow("line break and tab")
        << QByteArray("{\\rtf1 a\\line b\\tab c\\par d}") << QStringLiteral("L:a<br>b<t>c|L:d");
    // These destinations are dropped whole, \pict data included. \bin3 takes the next three bytes,
    // "}}}", as raw data, so they close no groups.
    QTest::newRow("skipped destinations")
        << QByteArray("{\\rtf1{\\info{\\title T}}{\\*\\generator G;}{\\stylesheet{\\s0 Normal;}}{\\header H}"
                      "X{\\*\\unknown Y{\\b Q}}{\\pict\\bin3 }}}}Z}")
        << QStringLiteral("L:XZ");
    QTest::newRow("escaped symbols") << QByteArray("{\\rtf1 \\{a\\}\\\\b\\~c\\-d\\_e}")
                                     << QStringLiteral("L:{a}\\b\u00A0cd\u2011e");
    // Raw CR and LF bytes in the source are not text.
    QTest::newRow("line ends in the text") << QByteArray("{\\rtf1 a\r\nb}") << QStringLiteral("L:ab");
    QTest::newRow("quotes and dashes") << QByteArray("{\\rtf1 \\ldblquote x\\rdblquote\\emdash y}")
                                       << QStringLiteral("L:\u201Cx\u201D\u2014y");
    // A \' without two hex digits after it is dropped, and what follows is kept as text. Uppercase
    // hex digits are read like lowercase.
    QTest::newRow("hex escape needs two hex digits")
        << QByteArray("{\\rtf1\\ansicpg1251 \\'-1\\' fa\\'E4b}") << QStringLiteral("L:-1 faдb");
    // Twelve bytes in all: the CR LF and a NUL after the last brace are tolerated.
    QTest::newRow("trailing whitespace") << QByteArray("{\\rtf1 a}\r\n\0", 12) << QStringLiteral("L:a");
}

void TestRtf::reads() {
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expected);
    auto doc = readOk(rtf);
    QVERIFY(doc);
    QCOMPARE(describe(*doc), expected);
}

void TestRtf::fontsSizesAndColours() {
    // \fs counts half-points: fs20 is 10 pt and fs31 is 15.5 pt, while text without \fs gets 12
    // pt. Entry 0 of the colour table is the empty one before the first ";", so cf1 is (255,0,0)
    // and cf2 is (0,0,128). The \panose destination does not leak into the font name.
    auto doc =
        readOk("{\\rtf1\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fmodern{\\*\\panose 0}Courier New;}}"
               "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue128;}"
               "a{\\f1\\fs20\\cf1 b}{\\cf2\\fs31 c}}");
    QVERIFY(doc);
    QTextBlock b = doc->begin();
    QList<QTextCharFormat> formats;
    for (auto it = b.begin(); !it.atEnd(); ++it)
        formats << it.fragment().charFormat();
    QCOMPARE(formats.size(), 3);
    QCOMPARE(formats[0].fontFamilies().toStringList(), QStringList{QStringLiteral("Arial")});
    QCOMPARE(formats[0].fontPointSize(), 12.0);
    QCOMPARE(formats[1].fontFamilies().toStringList(), QStringList{QStringLiteral("Courier New")});
    QCOMPARE(formats[1].fontPointSize(), 10.0);
    QCOMPARE(formats[1].foreground().color(), QColor(255, 0, 0));
    QCOMPARE(formats[2].fontPointSize(), 15.5);
    QCOMPARE(formats[2].foreground().color(), QColor(0, 0, 128));
    // Text with no \cf carries no foreground property at all, rather than a default colour.
    QVERIFY(!formats[0].hasProperty(QTextFormat::ForegroundBrush));
}

void TestRtf::tabStopsAndIndents() {
    // Twips divide by 15 (1440 per inch, 96 pixels per inch): li1440 → 96, fi-720 → -48, sb300 →
    // 20, tx1500 → 100, tx3000 → 200. \tqr makes only the \tx after it a right tab.
    auto doc = readOk("{\\rtf1{\\pard\\li1440\\fi-720\\sb300\\tx1500\\tqr\\tx3000 a\\tab b\\par}c}");
    QVERIFY(doc);
    const QTextBlockFormat f = doc->begin().blockFormat();
    QCOMPARE(f.leftMargin(), 96.0);
    QCOMPARE(f.textIndent(), -48.0);
    QCOMPARE(f.topMargin(), 20.0);
    const QList<QTextOption::Tab> tabs = f.tabPositions();
    QCOMPARE(tabs.size(), 2);
    QCOMPARE(tabs[0].position, 100.0);
    QCOMPARE(tabs[0].type, QTextOption::LeftTab);
    QCOMPARE(tabs[1].position, 200.0);
    QCOMPARE(tabs[1].type, QTextOption::RightTab);
    // Paragraph properties end with their group, so "c" has no tab stops.
    QVERIFY(doc->begin().next().blockFormat().tabPositions().isEmpty());
}

void TestRtf::refusesMalformed_data() {
    QTest::addColumn<QByteArray>("rtf");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("plain text") << QByteArray("Гаранционна карта $ured$");
    QTest::newRow("truncated") << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\b Hello");
    QTest::newRow("truncated in a control word") << QByteArray("{\\rtf1 abc\\");
    QTest::newRow("group left open") << QByteArray("{\\rtf1 {\\b a}{\\i b}");
    QTest::newRow("closing brace too many") << QByteArray("{\\rtf1 a}}");
    QTest::newRow("text after the end") << QByteArray("{\\rtf1 a} more");
    QTest::newRow("binary data past the end") << QByteArray("{\\rtf1 {\\pict\\bin999 ab}}");
    // Nesting far beyond kMaxDepth, balanced or left open, must be refused.
    QTest::newRow("100000 nested groups")
        << QByteArray("{\\rtf1 ") + QByteArray(100000, '{') + "x" + QByteArray(100000, '}') + "}";
    QTest::newRow("100000 groups left open") << QByteArray("{\\rtf1 ") + QByteArray(100000, '{');
    QByteArray junk(4096, '\0');
    // A fixed seed makes the junk identical on every run.
    QRandomGenerator gen(7);
    for (char& c : junk)
        c = char(gen.bounded(256));
    QTest::newRow("binary junk") << junk;
    // The whole input exceeds kMaxFileSize by the wrapper bytes.
    QTest::newRow("larger than the bound") << QByteArray("{\\rtf1 ") + QByteArray(kMaxFileSize, 'a') + "}";
}

void TestRtf::refusesMalformed() {
    QFETCH(QByteArray, rtf);
    QString why;
    QElapsedTimer t;
    t.start();
    QVERIFY(!read(rtf, &why));
    QVERIFY(!why.isEmpty());
    // Every refusal needs a reason and must finish within five seconds, including the 100000-deep
    // cases.
    QVERIFY2(t.elapsed() < 5000, "the refusal took too long");
}

void TestRtf::nestingWithinTheBoundReads() {
    const int depth = kMaxDepth - 1; // the document's own group is one level
    // The document group plus depth - 1 inner groups makes kMaxDepth - 1 levels, which reads. The
    // second call uses depth + 1 inner groups, kMaxDepth + 1 levels in all, and is refused.
    auto doc = readOk("{\\rtf1 " + QByteArray(depth - 1, '{') + "\\b x" + QByteArray(depth - 1, '}') + "y}");
    QVERIFY(doc);
    QCOMPARE(describe(*doc), QStringLiteral("L:[b:x]y"));
    QVERIFY(!read("{\\rtf1 " + QByteArray(depth + 1, '{') + "x" + QByteArray(depth + 1, '}') + "}"));
}

void TestRtf::fuzzedTemplatesNeverHang() {
    const QByteArray base = sampleTemplate();
    QVERIFY(!base.isEmpty());
    QVERIFY(read(base));
    // A fixed seed keeps the mutations reproducible.
    QRandomGenerator gen(20261213);
    const char alphabet[] = "{}\\'*ub0123456789 ;$-?\r\n";
    int accepted = 0;
    QElapsedTimer t;
    t.start();
    for (int round = 0; round < 400; ++round) {
        QByteArray data = base;
        // One to twenty edits per round.
        const int edits = 1 + int(gen.bounded(20));
        for (int e = 0; e < edits && !data.isEmpty(); ++e) {
            const auto at = qsizetype(gen.bounded(quint32(data.size())));
            // Four kinds of edit: overwrite with an RTF-like byte, overwrite with any byte, remove
            // up to 39 bytes, or insert a copy of up to 59 bytes taken from elsewhere in the data.
            switch (gen.bounded(4)) {
            case 0:
                // sizeof - 1 leaves out the string's terminating NUL.
                data[at] = alphabet[gen.bounded(quint32(sizeof(alphabet) - 1))];
                break;
            case 1:
                data[at] = char(gen.bounded(256));
                break;
            case 2:
                data.remove(at, gen.bounded(40));
                break;
            default:
                data.insert(at, data.mid(qsizetype(gen.bounded(quint32(data.size()))), gen.bounded(60)));
            }
        }
        auto doc = read(data);
        if (doc) {
            ++accepted;
            // characterCount includes the final paragraph separator, so an accepted document holds
            // at most one character per source byte.
            QVERIFY(doc->characterCount() <= data.size() + 1);
        }
    }
    QVERIFY2(t.elapsed() < 60000, "the fuzz run took too long");
    // accepted > 0 shows the reader is not simply refusing everything.
    QVERIFY(accepted > 0); // not every mutation breaks a file
}

// Documents made of random tokens (groups, control words with odd parameters, \bin, \u with
// fallbacks, hex escapes, text): each is read or refused, quickly, and what is read holds no
// more characters than its source.
void TestRtf::randomTokenStreams() {
    // The tokens include out-of-range parameters, unterminated escapes, \bin with too little or
    // negative data, and multi-byte text.
    const QList<QByteArray> tokens = {"{",
                                      "}",
                                      "\\b",
                                      "\\b0",
                                      "\\par ",
                                      "\\line",
                                      "\\tab",
                                      "\\u-1?",
                                      "\\u65535",
                                      "\\uc9",
                                      "\\uc0",
                                      "\\'",
                                      "\\'ff",
                                      "\\'zz",
                                      "\\bin2 ",
                                      "\\bin-5",
                                      "\\*",
                                      "\\fonttbl",
                                      "\\f99999999999",
                                      "\\fs-4",
                                      "\\cf7",
                                      "\\colortbl;",
                                      "\\red300;",
                                      "x",
                                      "\xd0\xb4",
                                      "$ured$",
                                      "\\",
                                      "\\~",
                                      "\\pict",
                                      ";"};
    QRandomGenerator gen(424242);
    QElapsedTimer t;
    t.start();
    // This counter hides the function read, so the call below names kit::rtf::read in full.
    int read = 0;
    for (int round = 0; round < 500; ++round) {
        QByteArray data = "{\\rtf1 ";
        // Up to 199 tokens, wrapped in one document group.
        const int n = int(gen.bounded(200));
        for (int i = 0; i < n; ++i)
            data += tokens.at(gen.bounded(quint32(tokens.size())));
        data += "}";
        QString why;
        auto doc = kit::rtf::read(data, &why);
        if (doc) {
            ++read;
            QVERIFY(doc->characterCount() <= data.size() + 1);
        } else {
            QVERIFY(!why.isEmpty());
        }
    }
    QVERIFY2(t.elapsed() < 60000, "the random documents took too long");
    QVERIFY(read > 0);
}

void TestRtf::findsTheFileWhateverTheCase() {
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("WARRANTY_CARD.RTF")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    // The file exists only in upper case, and findFile returns its path as it is on disk. An
    // absent name, or a name reaching outside the directory with "../", gives an empty string.
    QCOMPARE(findFile(dir.path(), QStringLiteral("warranty_card.rtf")), f.fileName());
    QVERIFY(findFile(dir.path(), QStringLiteral("salecontract.rtf")).isEmpty());
    QVERIFY(findFile(dir.path(), QStringLiteral("../WARRANTY_CARD.RTF")).isEmpty());
}

void TestRtf::fillKeepsFormatsAndNeverRescans() {
    auto doc = readOk("{\\rtf1 {\\b $a$} x $a$ y $b$\\par {\\i $A$} $c$ $a}");
    QVERIFY(doc);
    // Matching ignores case, so "$A$" takes $a$'s value. The count of 5 is three $a$, one $b$ and
    // one $c$; the unclosed "$a" at the end is no placeholder. $b$'s value keeps its "$a$" and
    // "$b$" because inserted text is not scanned again. $c$'s empty value leaves the two spaces
    // that were around it.
    const int n = fill(*doc, {{QStringLiteral("$a$"), QStringLiteral("1")},
                              {QStringLiteral("$b$"), QStringLiteral("$a$ and $b$")},
                              {QStringLiteral("$c$"), QString()}});
    QCOMPARE(n, 5);
    QCOMPARE(describe(*doc), QStringLiteral("L:[b:1] x 1 y $a$ and $b$|L:[i:1]  $a"));
}

void TestRtf::fillCutsLongValues() {
    auto doc = readOk("{\\rtf1 <$v$>}");
    QVERIFY(doc);
    // The 300-character value with a newline is cut to exactly kMaxValueLength 'я' characters.
    fill(*doc, {{QStringLiteral("$v$"), QString(300, u'я') + QStringLiteral("\nx")}});
    QCOMPARE(doc->toPlainText(), u'<' + QString(kMaxValueLength, u'я') + u'>');
}

void TestRtf::linesAreLaidOutLikeTheFirst() {
    auto doc = readOk(
        "{\\rtf1{\\pard Head\\par}{\\pard\\tx2000\\tx4000\\tx6000 {\\b $ured$}\\tab\\tab\\tab end\\par}"
        "{\\pard tail $ured$\\par}}");
    QVERIFY(doc);
    // The paragraph holding the placeholder becomes one paragraph per row, with tab-separated
    // values in the placeholder's bold run. A value equal to the placeholder stays as written, and
    // an empty value leaves only its tab. The original's trailing "end" follows the last row, and
    // the tail paragraph's "$ured$" takes the first row's first value.
    QVERIFY(
        fillLines(*doc, QStringLiteral("$ured$"),
                  {{QStringLiteral("A1"), QStringLiteral("S1"), QStringLiteral("1"), QStringLiteral("P1")},
                   {QStringLiteral("$ured$"), QString(), QStringLiteral("2"), QStringLiteral("P2")},
                   {QStringLiteral("A3"), QStringLiteral("S3"), QStringLiteral("3"), QStringLiteral("P3")}}));
    QCOMPARE(describe(*doc), QStringLiteral("L:Head|L:[b:A1]<t>[b:S1]<t>[b:1]<t>[b:P1]"
                                            "|L:[b:$ured$]<t><t>[b:2]<t>[b:P2]"
                                            "|L:[b:A3]<t>[b:S3]<t>[b:3]<t>[b:P3]end|L:tail A1|L:"));
    const QList<QTextOption::Tab> tabs = doc->begin().next().blockFormat().tabPositions();
    QCOMPARE(tabs.size(), 3);
    // Every new line copies the three tab stops of the first.
    QCOMPARE(doc->begin().next().next().blockFormat().tabPositions(), tabs);
    QCOMPARE(doc->begin().next().next().next().blockFormat().tabPositions(), tabs);
}

void TestRtf::linesWithoutLinesKeepTheSeparators() {
    auto doc = readOk("{\\rtf1 x$ured$\\tab\\tab y}");
    QVERIFY(doc);
    // With no rows the placeholder is removed and its tabs kept. The placeholder is then gone, so
    // the next call returns false.
    QVERIFY(fillLines(*doc, QStringLiteral("$ured$"), {}));
    QCOMPARE(describe(*doc), QStringLiteral("L:x<t><t>y"));
    QVERIFY(!fillLines(*doc, QStringLiteral("$ured$"), {{QStringLiteral("a")}}));
}

void TestRtf::sampleTemplateCarriesEveryPlaceholder() {
    auto doc = read(sampleTemplate());
    QVERIFY(doc);
    const QString text = doc->toPlainText();
    // Every placeholder that the template is filled with must come through reading as plain text.
    for (const char* p : {"$ured$", "$warr_num$", "$warr_date$", "$shop_name$", "$firm_name$",
                          "$firm_address$", "$dan_nomer$", "$bulstat$", "$mol$", "$client_name$",
                          "$client_address$", "$client_info$", "$moreinfo$"})
        QVERIFY2(text.contains(QLatin1String(p)), p);
    QVERIFY(text.contains(QStringLiteral("ГАРАНЦИОННА КАРТА")));
    // The goods line: the placeholder, then one tab before each further column.
    QVERIFY(text.contains(QStringLiteral("$ured$\t\t\t")));
}

VELORA_TEST_MAIN(TestRtf)
#include "tst_rtf.moc"
