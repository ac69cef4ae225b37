#pragma once
#include <QString>
#include <functional>

class QWidget;

namespace store {
class DbError;
class Refusal;
} // namespace store

namespace kit {

// What the window was doing when the store failed.
enum class DbAction { Read, Write };

// A store failure as the user sees it: one Bulgarian sentence by what was being done, the
// store's own (technical, English) text as the detail. A refusal with a text of its own is
// shown by the window itself, never through here.
QString dbErrorText(const store::DbError& e, DbAction action);
void showDbError(QWidget* parent, const store::DbError& e, DbAction action = DbAction::Write);
// A posting's refusal as the user sees it: its own text, as a warning.
void showRefusal(QWidget* parent, const store::Refusal& refusal);
// Runs a store call; a failure is shown (as above), a refusal as showRefusal() does, and
// false returned.
bool guarded(QWidget* parent, const std::function<void()>& call, DbAction action = DbAction::Read);

} // namespace kit
