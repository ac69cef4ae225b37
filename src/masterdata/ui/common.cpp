/*
 * Provides input helpers for the master-data editors: capitals for Cyrillic letters, applied while
 * typing, and validators for digits-only and goods-code fields.
 */
#include "masterdata/ui/common.h"

#include "masterdata/nomenclature.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace masterdata {

namespace {
const QRegularExpression& goodsCodePattern() {
    // The pattern is built once; its {0,N} bound also accepts an empty field.
    static const QRegularExpression re(QStringLiteral("[0-9A-Za-z-]{0,%1}").arg(kMaxGoodsCode));
    return re;
}
} // namespace

QString upperCyrillic(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        // Only Cyrillic lower case changes: а–я (U+0430–U+044F) and ѐ–џ (U+0450–U+045F). Latin
        // letters and digits stay as they are.
        if ((u >= 0x0430 && u <= 0x044F) || (u >= 0x0450 && u <= 0x045F)) c = c.toUpper();
    }
    return out;
}

void capitalizeCyrillicWhileTyping(QLineEdit* edit) {
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const QString upper = upperCyrillic(text);
        // Unchanged text is left alone. Otherwise the cursor is put back after setText, which the
        // same-length text allows; setText does not emit textEdited, so this does not loop.
        if (upper == text) return;
        const int pos = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(pos);
    });
}

QValidator* digitsValidator(QObject* parent) {
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), parent);
}

QValidator* goodsCodeValidator(QObject* parent) {
    return new QRegularExpressionValidator(goodsCodePattern(), parent);
}

} // namespace masterdata
