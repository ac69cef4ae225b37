#pragma once
#include <QString>
#include <functional>

class QWidget;

namespace store {
class DbError;
}

namespace kit {

// What the window was doing when the store failed.
enum class DbAction { Read, Write };

// A store failure as the user sees it: one Bulgarian sentence by what was being done, the
// store's own (technical, English) text as the detail. A refusal with a text of its own is
// shown by the window itself, never through here.
QString dbErrorText(const store::DbError& e, DbAction action);
void showDbError(QWidget* parent, const store::DbError& e, DbAction action = DbAction::Write);
// Runs a store call; a failure is shown (as above) and false returned.
bool guarded(QWidget* parent, const std::function<void()>& call, DbAction action = DbAction::Read);

} // namespace kit
