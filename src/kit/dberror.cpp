/*
 * Turns store failures and posting refusals into a log line and a message box. showDbError builds
 * the detail from the store's message plus its subject and logs it with a short kind name. It then
 * shows the Bulgarian sentence that dbErrorText picks by action. showRefusal logs a refusal's own
 * text and shows it as a warning. guarded runs a call so that either exception ends in one of
 * these two and a false result.
 */
#include "kit/dberror.h"

#include "core/logging.h"
#include "kit/messages.h"
#include "store/database.h"

namespace kit {

namespace {
// Short English name of an error kind, used only in the log line; a value outside the listed kinds
// falls through the switch to "?".
const char* kindName(store::ErrorKind kind) {
    switch (kind) {
    case store::ErrorKind::Open:
        return "open";
    case store::ErrorKind::Required:
        return "required";
    case store::ErrorKind::TooLong:
        return "too long";
    case store::ErrorKind::UnknownName:
        return "unknown name";
    case store::ErrorKind::KeyClash:
        return "key clash";
    case store::ErrorKind::Busy:
        return "busy";
    case store::ErrorKind::BadValue:
        return "bad value";
    case store::ErrorKind::TooNew:
        return "too new";
    case store::ErrorKind::Sql:
        return "sql";
    }
    return "?";
}
} // namespace

QString dbErrorText(const store::DbError& e, DbAction action) {
    // A busy database gets the same retry sentence for reads and writes; every other kind is told
    // apart only by the action.
    if (e.kind() == store::ErrorKind::Busy)
        return QStringLiteral("Базата данни е заета от друго работно място. Опитайте отново след малко.");
    return action == DbAction::Read ? QStringLiteral("Грешка при четене от базата данни")
                                    : QStringLiteral("Грешка при запис в базата данни");
}

void showDbError(QWidget* parent, const store::DbError& e, DbAction action) {
    QString detail = e.message();
    // The subject is added in parentheses only when the message does not already name it, e.g. "no
    // such table" with subject "Stocks" becomes "no such table (Stocks)".
    if (!e.subject().isEmpty() && !detail.contains(e.subject()))
        detail += QStringLiteral(" (") + e.subject() + QLatin1Char(')');
    qCWarning(core::lcStore).noquote()
        << (action == DbAction::Read ? "read" : "write") << "failed:" << kindName(e.kind()) << "-" << detail;
    Messages::show(parent, QStringLiteral("Грешка"), dbErrorText(e, action), Icon::Error, detail);
}

void showRefusal(QWidget* parent, const store::Refusal& refusal) {
    qCInfo(core::lcPosting).noquote() << "refused:" << refusal.text();
    Messages::show(parent, QStringLiteral("Внимание"), refusal.text(), Icon::Warning);
}

bool guarded(QWidget* parent, const std::function<void()>& call, DbAction action) {
    // Only DbError and Refusal are caught here; any other exception leaves guarded unchanged.
    try {
        call();
        return true;
    } catch (const store::DbError& e) {
        showDbError(parent, e, action);
        return false;
    } catch (const store::Refusal& r) {
        showRefusal(parent, r);
        return false;
    }
}

} // namespace kit
