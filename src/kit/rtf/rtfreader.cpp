/*
 * Turns RTF bytes into a QTextDocument in one pass over the input. Reader keeps the character,
 * paragraph and destination state of the current group in `cur_` and saves a copy on `stack_` at
 * each '{', taking it back at the matching '}'. Text bytes collect in `bytes_` until the state
 * changes; they are then decoded in the code page of their font, and the characters wait in
 * `pending_` until the character format changes, when they go in through the cursor as one run.
 * Paragraph properties are applied to each block when it ends. read() and readFile() add the size
 * limit, and findFile() finds a file name without regard to case.
 */
#include "kit/rtf/rtfreader.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>

namespace kit::rtf {

namespace {

// Windows-1251 above 0x7F; 0x98 is unassigned.
constexpr std::array<char16_t, 64> kCp1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

// Maps an RTF \fcharset number to a code page, e.g. 204 → 1251; any number not listed returns
// `fallback`, and the font table passes 0 so such a font keeps the document's code page.
int codepageOfCharset(int charset, int fallback) {
    switch (charset) {
    case 0:
    case 2:
        return 1252;
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 255:
        return 437;
    default:
        return fallback;
    }
}

// Twips (1/1440 inch) as the document's pixels (1/96 inch).
qreal px(int twips) {
    // 1440 / 96 = 15 twips per pixel, e.g. \li720 → 48 px.
    return twips / 15.0;
}

// The character properties of a group; font -1 means the \deff font, and 24 half-points is 12 pt.
struct CharState {
    int font = -1;
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int color = 0;
};

// The paragraph properties of a group, in twips; `nextTab` is the kind the next \tx or \tb stop
// takes, set by \tqr, \tqc or \tqdec just before it.
struct ParaState {
    Qt::Alignment align = Qt::AlignLeft;
    int left = 0;
    int right = 0;
    int first = 0;
    int before = 0;
    int after = 0;
    QList<QTextOption::Tab> tabs;
    QTextOption::TabType nextTab = QTextOption::LeftTab;
};

// Skip drops everything in the group and in groups nested in it, since a pushed copy inherits it.
enum class Dest { Text, FontTable, ColorTable, Skip };

struct Group {
    CharState chr;
    ParaState para;
    Dest dest = Dest::Text;
    int uc = 1;
};

struct Font {
    QString name;
    // A \cpg or an \fcharset sets it, and whichever comes last wins.
    int codepage = 0; // 0: the document's
};

// Destinations whose contents never reach the document; a group opened with \* is skipped the same
// way even when its word is not listed here.
bool isSkippedDestination(const QByteArray& word) {
    static const QSet<QByteArray> words = {"stylesheet",
                                           "info",
                                           "pict",
                                           "object",
                                           "objdata",
                                           "header",
                                           "headerl",
                                           "headerr",
                                           "headerf",
                                           "footer",
                                           "footerl",
                                           "footerr",
                                           "footerf",
                                           "footnote",
                                           "fldinst",
                                           "listtable",
                                           "listoverridetable",
                                           "rsidtbl",
                                           "revtbl",
                                           "filetbl",
                                           "xmlnstbl",
                                           "themedata",
                                           "colorschememapping",
                                           "latentstyles",
                                           "datastore",
                                           "pgdsctbl",
                                           "generator",
                                           "bkmkstart",
                                           "bkmkend",
                                           "nonshppict",
                                           "private",
                                           "annotation",
                                           "atnid",
                                           "atnauthor",
                                           "xe",
                                           "tc",
                                           "txe",
                                           "template",
                                           "userprops",
                                           "docvar",
                                           "ftnsep",
                                           "ftnsepc",
                                           "aftnsep",
                                           "aftnsepc",
                                           "comment",
                                           "author",
                                           "operator",
                                           "title",
                                           "subject",
                                           "keywords",
                                           "doccomm",
                                           "creatim",
                                           "revtim",
                                           "printim",
                                           "buptim",
                                           "macpict",
                                           "wmetafile",
                                           "dibitmap",
                                           "wbitmap",
                                           "shpinst",
                                           "sp",
                                           "sn",
                                           "sv",
                                           "mmathPr",
                                           "blipuid",
                                           "passwordhash"};
    return words.contains(word);
}

class Reader {
public:
    Reader(const QByteArray& in, QTextDocument& doc) : in_(in), doc_(doc), cursor_(&doc) {}

    // Returns false with the reason in `why` (when given) on a missing "{\rtf" start, nesting
    // beyond kMaxDepth, an unmatched or missing brace, a truncated control or \bin, or non-blank
    // data after the outer group.
    bool run(QString* why) {
        qsizetype start = 0;
        while (start < in_.size() &&
               (in_[start] == ' ' || in_[start] == '\r' || in_[start] == '\n' || in_[start] == '\t'))
            ++start;
        // Only whitespace may precede the header; a file starting with a byte-order mark or other
        // bytes is refused.
        if (!in_.mid(start, 5).startsWith("{\\rtf")) return fail(why, QStringLiteral("файлът не е RTF"));
        pos_ = start;
        bool closed = false;
        while (pos_ < in_.size()) {
            const char c = in_[pos_++];
            if (c == '{') {
                // Bytes gathered before a brace belong to the old group's font and destination, so
                // they are decoded before the state is saved or restored.
                flushBytes();
                skip_ = 0;
                if (stack_.size() >= kMaxDepth)
                    return fail(why,
                                QStringLiteral("групите са вложени на повече от %1 нива").arg(kMaxDepth));
                stack_.push_back(cur_);
            } else if (c == '}') {
                flushBytes();
                skip_ = 0;
                if (stack_.isEmpty()) return fail(why, QStringLiteral("затваряща скоба без отваряща"));
                endGroup();
                // A size of 1 means the outer group is closing: its last text and the format of
                // its last paragraph are written while that group's state is still current.
                if (stack_.size() == 1) {
                    flushText();
                    cursor_.setBlockFormat(blockFormat());
                }
                cur_ = stack_.takeLast();
                if (stack_.isEmpty()) {
                    closed = true;
                    break;
                }
            } else if (c == '\\') {
                if (!control(why)) return false;
            } else {
                text(c);
            }
        }
        if (!closed) return fail(why, QStringLiteral("файлът е непълен (незатворени групи)"));
        // NUL bytes are accepted in the tail along with whitespace.
        for (; pos_ < in_.size(); ++pos_) {
            const char c = in_[pos_];
            if (c != ' ' && c != '\r' && c != '\n' && c != '\t' && c != '\0')
                return fail(why, QStringLiteral("след края на документа има още данни"));
        }
        return true;
    }

private:
    static bool fail(QString* why, const QString& text) {
        if (why) *why = text;
        return false;
    }

    // One control word or symbol after its backslash.
    bool control(QString* why) {
        // A backslash as the last byte of the input.
        if (pos_ >= in_.size()) return fail(why, QStringLiteral("файлът е непълен"));
        const char c = in_[pos_];
        // A non-letter after the backslash is a control symbol such as \' \* \~ or an escaped
        // brace.
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++pos_;
            symbol(c);
            return true;
        }
        const qsizetype wordStart = pos_;
        while (pos_ < in_.size() && std::isalpha(static_cast<unsigned char>(in_[pos_])))
            ++pos_;
        // A word longer than 32 letters is consumed in full but compared by its first 32 only, so
        // it matches nothing.
        const QByteArray word = in_.mid(wordStart, std::min<qsizetype>(pos_ - wordStart, 32));
        bool hasParam = false;
        bool negative = false;
        qint64 param = 0;
        // A '-' with no digits after it gives no parameter; the word then acts as if it had none.
        if (pos_ < in_.size() && in_[pos_] == '-') {
            negative = true;
            ++pos_;
        }
        while (pos_ < in_.size() && std::isdigit(static_cast<unsigned char>(in_[pos_]))) {
            hasParam = true;
            // The check before each step keeps the 64-bit value in range, and the clamp below then
            // saturates it at INT_MAX, e.g. \fs99999999999 → 2147483647.
            if (param < std::numeric_limits<int>::max()) param = param * 10 + (in_[pos_] - '0');
            ++pos_;
        }
        param = std::min<qint64>(param, std::numeric_limits<int>::max());
        if (negative) param = -param;
        // A single space ends the control word and is part of it; further spaces are text.
        if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
        // \bin is handled before the skip and destination checks, so its raw bytes are always
        // passed over and never read as text, braces or fallback.
        if (word == "bin") {
            flushBytes();
            const qint64 n = std::max<qint64>(param, 0);
            if (n > in_.size() - pos_) return fail(why, QStringLiteral("файлът е непълен (двоични данни)"));
            pos_ += n;
            return true;
        }
        if (skip_ > 0 && word != "u") {
            --skip_;
            return true;
        }
        word_(word, hasParam, int(param));
        return true;
    }

    void symbol(char c) {
        switch (c) {
        case '\'': {
            // With fewer than two hex digits after \' nothing is consumed and no byte is added,
            // though it still uses up one fallback character.
            int value = -1;
            if (pos_ + 1 < in_.size() && std::isxdigit(static_cast<unsigned char>(in_[pos_])) &&
                std::isxdigit(static_cast<unsigned char>(in_[pos_ + 1]))) {
                value = in_.mid(pos_, 2).toInt(nullptr, 16);
                pos_ += 2;
            }
            if (skip_ > 0) {
                --skip_;
                return;
            }
            // The byte joins `bytes_` to be decoded with the rest of its run, so multi-byte code
            // pages can combine consecutive \'hh values.
            if (value >= 0) byte(char(value));
            return;
        }
        case '*':
            flushBytes();
            // Marks the rest of the group as an ignorable destination whether or not its word is
            // known.
            cur_.dest = Dest::Skip;
            return;
        case '\r':
        // A backslash before a line break is a paragraph break.
        case '\n':
            if (consumeSkip()) return;
            paragraph();
            return;
        case '~':
            if (!consumeSkip()) put(QChar(0x00A0));
            return;
        case '_':
            if (!consumeSkip()) put(QChar(0x2011));
            return;
        case '{':
        case '}':
        // Escaped braces and backslashes are literal text.
        case '\\':
            text(c);
            return;
        default:
            consumeSkip();
            return; // \- \| \: and the rest show nothing
        }
    }

    bool consumeSkip() {
        if (skip_ <= 0) return false;
        --skip_;
        return true;
    }

    // Handles a control word in the current destination; inside a skipped group every word is
    // ignored.
    void word_(const QByteArray& w, bool hasParam, int p) {
        if (cur_.dest == Dest::Skip) return;
        // Destinations
        if (w == "fonttbl") {
            flushBytes();
            cur_.dest = Dest::FontTable;
            return;
        }
        if (w == "colortbl") {
            flushBytes();
            cur_.dest = Dest::ColorTable;
            red_ = green_ = blue_ = 0;
            colorSet_ = false;
            return;
        }
        if (isSkippedDestination(w)) {
            flushBytes();
            cur_.dest = Dest::Skip;
            return;
        }
        if (cur_.dest == Dest::FontTable) {
            if (w == "f") {
                flushBytes();
                fontId_ = p;
                // Default-inserts the entry so a font without a name still exists for its code
                // page.
                fonts_[p];
            } else if (w == "fcharset" && fontId_ >= 0) {
                fonts_[fontId_].codepage = codepageOfCharset(p, 0);
            } else if (w == "cpg" && fontId_ >= 0) {
                fonts_[fontId_].codepage = p;
            }
            return;
        }
        if (cur_.dest == Dest::ColorTable) {
            if (w == "red")
                red_ = std::clamp(p, 0, 255), colorSet_ = true;
            else if (w == "green")
                green_ = std::clamp(p, 0, 255), colorSet_ = true;
            else if (w == "blue")
                blue_ = std::clamp(p, 0, 255), colorSet_ = true;
            return;
        }
        // Toggle words such as \b or \i switch on without a parameter and off with 0, e.g. \b0.
        const bool on = !hasParam || p != 0;
        // Document
        if (w == "ansicpg")
            defaultCodepage_ = p;
        else if (w == "ansi")
            defaultCodepage_ = 1252;
        else if (w == "pc")
            defaultCodepage_ = 437;
        else if (w == "pca")
            defaultCodepage_ = 850;
        else if (w == "deff")
            defaultFont_ = p;
        else if (w == "uc")
            cur_.uc = std::clamp(p, 0, 10);
        else if (w == "u") {
            if (skip_ > 0) { // a \u inside another's fallback counts as one fallback character
                --skip_;
                return;
            }
            put(QChar(char16_t(p < 0 ? p + 65536 : p)));
            skip_ = cur_.uc;
        }
        // Characters
        else if (w == "plain") {
            flushBytes();
            // Resets the font to -1 as well, so text then uses the \deff font.
            cur_.chr = CharState{};
        } else if (w == "b")
            setChar(&CharState::bold, on);
        else if (w == "i")
            setChar(&CharState::italic, on);
        else if (w == "ul" || w == "uld" || w == "uldb" || w == "ulw" || w == "uldash" || w == "ulth")
            setChar(&CharState::underline, on);
        else if (w == "ulnone")
            setChar(&CharState::underline, false);
        else if (w == "strike")
            setChar(&CharState::strike, on);
        else if (w == "fs") {
            flushBytes();
            // A missing or non-positive size gives 24 half-points, and larger values are capped at
            // 3276.
            cur_.chr.halfPoints = hasParam && p > 0 ? std::min(p, 3276) : 24;
        } else if (w == "f") {
            flushBytes();
            cur_.chr.font = p;
        } else if (w == "cf") {
            flushBytes();
            cur_.chr.color = p;
        }
        // Paragraphs
        else if (w == "pard")
            cur_.para = ParaState{};
        else if (w == "ql")
            cur_.para.align = Qt::AlignLeft;
        else if (w == "qc")
            cur_.para.align = Qt::AlignHCenter;
        else if (w == "qr")
            cur_.para.align = Qt::AlignRight;
        else if (w == "qj")
            cur_.para.align = Qt::AlignJustify;
        else if (w == "li")
            cur_.para.left = p;
        else if (w == "ri")
            cur_.para.right = p;
        else if (w == "fi")
            cur_.para.first = p;
        else if (w == "sb")
            cur_.para.before = p;
        else if (w == "sa")
            cur_.para.after = p;
        else if (w == "tqr")
            cur_.para.nextTab = QTextOption::RightTab;
        else if (w == "tqc")
            cur_.para.nextTab = QTextOption::CenterTab;
        else if (w == "tqdec")
            cur_.para.nextTab = QTextOption::DelimiterTab;
        else if (w == "tx" || w == "tb") {
            // At most 64 tab stops per paragraph are kept; later ones are dropped, but each still
            // resets the kind to left.
            if (cur_.para.tabs.size() < 64)
                cur_.para.tabs.append(QTextOption::Tab(px(std::max(p, 0)), cur_.para.nextTab));
            cur_.para.nextTab = QTextOption::LeftTab;
        } else if (w == "par" || w == "sect" || w == "row")
            paragraph();
        else if (w == "page") {
            // paragraph() clears `pageBreak_`, so it is set afterwards and marks the block that
            // follows with a break before it.
            paragraph();
            pageBreak_ = true;
        } else if (w == "line")
            put(QChar(QChar::LineSeparator));
        else if (w == "tab" || w == "cell")
            put(QChar(u'\t'));
        else if (w == "emdash")
            put(QChar(0x2014));
        else if (w == "endash")
            put(QChar(0x2013));
        else if (w == "bullet")
            put(QChar(0x2022));
        else if (w == "lquote")
            put(QChar(0x2018));
        else if (w == "rquote")
            put(QChar(0x2019));
        else if (w == "ldblquote")
            put(QChar(0x201C));
        else if (w == "rdblquote")
            put(QChar(0x201D));
        else if (w == "emspace")
            put(QChar(0x2003));
        else if (w == "enspace")
            put(QChar(0x2002));
        else if (w == "qmspace")
            put(QChar(0x2005));
    }

    // Bytes of the old format are decoded and queued before the property changes.
    void setChar(bool CharState::*field, bool on) {
        flushBytes();
        cur_.chr.*field = on;
    }

    void text(char c) {
        // Raw line breaks in RTF text are not content.
        if (c == '\r' || c == '\n') return;
        if (skip_ > 0) {
            --skip_;
            return;
        }
        if (c == '\t') {
            put(QChar(u'\t'));
            return;
        }
        // Other control characters below 0x20 are dropped.
        if (static_cast<unsigned char>(c) < 0x20) return;
        byte(c);
    }

    void byte(char c) {
        switch (cur_.dest) {
        case Dest::Skip:
            return;
        case Dest::ColorTable:
            // Each ';' ends one color entry; an entry with no component set stays an invalid
            // QColor, which charFormat() then does not apply.
            if (c == ';') {
                colors_.append(colorSet_ ? QColor(red_, green_, blue_) : QColor());
                red_ = green_ = blue_ = 0;
                colorSet_ = false;
            }
            return;
        case Dest::FontTable:
        case Dest::Text:
            bytes_.append(c);
            return;
        }
    }

    // The font of the text, or \deff when none is set; a font with no code page of its own uses
    // the document's.
    int codepage() const {
        const int font = cur_.chr.font >= 0 ? cur_.chr.font : defaultFont_;
        const auto it = fonts_.constFind(font);
        if (it != fonts_.constEnd() && it->codepage > 0) return it->codepage;
        return defaultCodepage_;
    }

    QString decode(const QByteArray& raw, int cp) {
        QString out;
        out.reserve(raw.size());
        // Windows-1251 is decoded by hand: bytes from 0xC0 map in sequence from U+0410 (0xC0 →
        // U+0410, 0xFF → U+044F), and 0x80..0xBF go through the table.
        if (cp == 1251) {
            for (char ch : raw) {
                const auto b = static_cast<unsigned char>(ch);
                out.append(b < 0x80    ? QChar(b)
                           : b >= 0xC0 ? QChar(char16_t(0x0410 + b - 0xC0))
                                       : QChar(kCp1251High[b - 0x80]));
            }
            return out;
        }
        auto it = decoders_.find(cp);
        if (it == decoders_.end()) {
            // One decoder per code page is created on first use and cached; Stateless means each
            // chunk decodes on its own, with no partial sequence carried over.
            const QByteArray name = cp == 10000              ? QByteArray("macintosh")
                                    : cp == 437 || cp == 850 ? "IBM" + QByteArray::number(cp)
                                                             : "windows-" + QByteArray::number(cp);
            it = decoders_.insert(
                cp, std::make_shared<QStringDecoder>(name.constData(), QStringConverter::Flag::Stateless));
        }
        // A code page the library has no codec for, such as an \ansicpg of 0, falls back to
        // Latin-1.
        if (!(*it)->isValid()) return QString::fromLatin1(raw);
        return (*it)->decode(raw);
    }

    // The bytes gathered so far, in the code page of the font they were written in.
    void flushBytes() {
        if (bytes_.isEmpty()) return;
        // `bytes_` is cleared before decoding because put() calls flushBytes() whenever `bytes_`
        // is not empty; clearing first keeps that from recursing.
        const QByteArray raw = bytes_;
        bytes_.clear();
        // Font names are decoded in the document's code page, as the font's own code page may not
        // be known yet.
        if (cur_.dest == Dest::FontTable) {
            const QString s = decode(raw, defaultCodepage_);
            if (fontId_ < 0) return;
            for (QChar ch : s) {
                // A ';' ends the current font's name; the rest of the chunk is dropped until the
                // next \f, and names stop growing at 64 characters.
                if (ch == u';')
                    fontId_ = -1;
                else if (fonts_[fontId_].name.size() < 64)
                    fonts_[fontId_].name.append(ch);
                if (fontId_ < 0) break;
            }
            return;
        }
        if (cur_.dest != Dest::Text) return;
        const QString s = decode(raw, codepage());
        for (QChar ch : s)
            put(ch);
    }

    // Text outside the text destination is dropped; queued bytes go first so characters keep their
    // order.
    void put(QChar ch) {
        if (cur_.dest != Dest::Text) return;
        if (!bytes_.isEmpty()) flushBytes();
        const QTextCharFormat fmt = charFormat();
        // A change of format writes the queued run, so each run has one format.
        if (fmt != pendingFormat_) flushText();
        pendingFormat_ = fmt;
        pending_.append(ch);
    }

    void flushText() {
        if (pending_.isEmpty()) return;
        cursor_.insertText(pending_, pendingFormat_);
        pending_.clear();
    }

    // RTF gives a paragraph the properties in force at its \par, so the block's format is set at
    // its end, just before the next block begins.
    void paragraph() {
        if (cur_.dest != Dest::Text) return;
        flushBytes();
        flushText();
        cursor_.setBlockFormat(blockFormat());
        cursor_.setBlockCharFormat(charFormat());
        cursor_.insertBlock();
        pageBreak_ = false;
    }

    void endGroup() {
        // Closing a font's group ends its entry even without a ';'.
        if (cur_.dest == Dest::FontTable) fontId_ = -1;
    }

    QTextCharFormat charFormat() const {
        QTextCharFormat f;
        const int font = cur_.chr.font >= 0 ? cur_.chr.font : defaultFont_;
        const auto it = fonts_.constFind(font);
        // The name is trimmed and an empty name sets no family, leaving the document's default
        // font.
        if (it != fonts_.constEnd() && !it->name.trimmed().isEmpty()) f.setFontFamilies({it->name.trimmed()});
        f.setFontPointSize(cur_.chr.halfPoints / 2.0);
        f.setFontWeight(cur_.chr.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(cur_.chr.italic);
        f.setFontUnderline(cur_.chr.underline);
        f.setFontStrikeOut(cur_.chr.strike);
        // Color index 0 and indices outside the table are never applied, and such text keeps the
        // default color.
        if (cur_.chr.color > 0 && cur_.chr.color < colors_.size() && colors_[cur_.chr.color].isValid())
            f.setForeground(colors_[cur_.chr.color]);
        return f;
    }

    QTextBlockFormat blockFormat() const {
        QTextBlockFormat f;
        f.setAlignment(cur_.para.align);
        f.setLeftMargin(px(cur_.para.left));
        f.setRightMargin(px(cur_.para.right));
        f.setTextIndent(px(cur_.para.first));
        f.setTopMargin(px(cur_.para.before));
        f.setBottomMargin(px(cur_.para.after));
        // Tab stops are set only when the paragraph has some, so the document's default spacing
        // stays otherwise.
        if (!cur_.para.tabs.isEmpty()) f.setTabPositions(cur_.para.tabs);
        if (pageBreak_) f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        return f;
    }

    const QByteArray& in_;
    QTextDocument& doc_;
    QTextCursor cursor_;
    qsizetype pos_ = 0;
    QList<Group> stack_;
    Group cur_;
    int skip_ = 0; // fallback characters of the last \u still to skip
    int defaultCodepage_ = 1252;
    int defaultFont_ = 0;
    QHash<int, Font> fonts_;
    int fontId_ = -1;
    QList<QColor> colors_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colorSet_ = false;
    bool pageBreak_ = false;
    QByteArray bytes_;
    QString pending_;
    QTextCharFormat pendingFormat_;
    // Shared pointers let the hash hold decoders, which cannot be copied.
    QHash<int, std::shared_ptr<QStringDecoder>> decoders_;
};

} // namespace

std::unique_ptr<QTextDocument> read(const QByteArray& data, QString* why) {
    // Input beyond kMaxFileSize is refused before any parsing.
    if (data.size() > kMaxFileSize) {
        if (why) *why = QStringLiteral("файлът е по-голям от %1 байта").arg(kMaxFileSize);
        return nullptr;
    }
    auto doc = std::make_unique<QTextDocument>();
    // The document is built in one pass, so undo steps are not recorded.
    doc->setUndoRedoEnabled(false);
    Reader reader(data, *doc);
    // On a failure the partly built document is discarded, and `why` holds the reason.
    if (!reader.run(why)) return nullptr;
    return doc;
}

std::unique_ptr<QTextDocument> readFile(const QString& path, QString* why) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (why) *why = file.errorString();
        return nullptr;
    }
    if (file.size() > kMaxFileSize) {
        if (why) *why = QStringLiteral("файлът е по-голям от %1 байта").arg(kMaxFileSize);
        return nullptr;
    }
    // Reading one byte past the limit lets read() refuse a file that grew after its size was
    // checked.
    const QByteArray data = file.read(kMaxFileSize + 1);
    return read(data, why);
}

QString findFile(const QString& dir, const QString& name) {
    // A name with a path separator is refused so that the result always stays inside `dir`.
    if (dir.isEmpty() || name.isEmpty() || name.contains(u'/') || name.contains(u'\\')) return {};
    const QDir d(dir);
    if (QFileInfo(d.filePath(name)).isFile()) return d.filePath(name);
    // Without an exact match, the first file (hidden ones included) whose name equals `name`
    // ignoring case is returned; none gives an empty string.
    const QStringList entries = d.entryList(QDir::Files | QDir::Hidden);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return d.filePath(entry);
    return {};
}

} // namespace kit::rtf
