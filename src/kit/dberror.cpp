#include "kit/dberror.h"

#include "kit/messages.h"
#include "store/database.h"

namespace kit {

QString dbErrorText(const store::DbError& e, DbAction action) {
    if (e.kind() == store::ErrorKind::Busy)
        return QStringLiteral("Базата данни е заета от друго работно място. Опитайте отново след малко.");
    return action == DbAction::Read ? QStringLiteral("Грешка при четене от базата данни")
                                    : QStringLiteral("Грешка при запис в базата данни");
}

void showDbError(QWidget* parent, const store::DbError& e, DbAction action) {
    QString detail = e.message();
    if (!e.subject().isEmpty() && !detail.contains(e.subject())) detail += QStringLiteral(" (") + e.subject() + QLatin1Char(')');
    Messages::show(parent, QStringLiteral("Грешка"), dbErrorText(e, action), Icon::Error, detail);
}

void showRefusal(QWidget* parent, const store::Refusal& refusal) {
    Messages::show(parent, QStringLiteral("Внимание"), refusal.text(), Icon::Warning);
}

bool guarded(QWidget* parent, const std::function<void()>& call, DbAction action) {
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
