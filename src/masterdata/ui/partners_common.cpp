/*
 * Holds helpers that the master-data windows share: a replaceable dialog runner, the store-error
 * message box, Cyrillic capitalisation for line edits, input validators and the process-wide
 * notifier. runDialog reads the runner that setDialogRunner keeps in one function-local static, so
 * a runner that is set applies to every later dialog until it is replaced.
 */
#include "masterdata/ui/partners_common.h"

#include "kit/messages.h"
#include "masterdata/nomenclature.h"
#include "store/database.h"

#include <QDialog>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace masterdata {

namespace {
std::function<int(QDialog&)>& runnerRef() {
    // The static lives inside a function, so it is built on first use whatever order the
    // translation units are initialised in.
    static std::function<int(QDialog&)> runner;
    return runner;
}
} // namespace

int runDialog(QDialog& dialog) {
    // An empty std::function tests false, so passing nullptr to setDialogRunner brings back the
    // plain exec.
    if (runnerRef()) return runnerRef()(dialog);
    return dialog.exec();
}

void setDialogRunner(std::function<int(QDialog&)> runner) { runnerRef() = std::move(runner); }

void showDbError(QWidget* parent, const store::DbError& e) {
    kit::Messages::show(parent, QStringLiteral("Грешка"), e.message(), kit::Icon::Error);
}

QString upperCyrillic(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        // Only the two lower-case blocks U+0430–U+044F and U+0450–U+045F change. Latin letters,
        // digits and Cyrillic capitals stay as typed, so "abв1" becomes "abВ1".
        if ((u >= 0x0430 && u <= 0x044F) || (u >= 0x0450 && u <= 0x045F)) c = c.toUpper();
    }
    return out;
}

void capitalizeCyrillicWhileTyping(QLineEdit* edit) {
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const QString upper = upperCyrillic(text);
        // Returning when nothing changed avoids setText, which would move the cursor. setText does
        // not emit textEdited, so the handler does not run again on its own output.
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
    // Accepts empty input and up to kMaxGoodsCode digits, Latin letters and hyphens.
    return new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9A-Za-z-]{0,%1}").arg(kMaxGoodsCode)), parent);
}

NomenclatureNotifier& NomenclatureNotifier::instance() {
    static NomenclatureNotifier notifier;
    return notifier;
}

} // namespace masterdata
