/*
 * Runs a document window's close sequence. It takes the table write locks in order, asks the
 * question, runs beforePosting, then runs the posting under an optional progress window and
 * releases the locks. Only after that does it show a store error or refusal, or call posted. The
 * locks live in unique_ptr holders, so clearing the vector releases them. BarScope closes the
 * progress window on every way out of the posting block.
 */
#include "kit/docclose.h"

#include "core/logging.h"
#include "kit/dberror.h"
#include "kit/progress.h"
#include "store/database.h"
#include "store/locks.h"

#include <memory>
#include <vector>

namespace kit {

namespace {

// The progress window of one posting: closed when the posting is over, whatever its end.
class BarScope {
public:
    // Without a Bar in the steps there is no progress window: bar_ stays null and every later call
    // on the scope does nothing.
    explicit BarScope(const DocumentClose& steps) {
        if (!steps.progress) return;
        bar_ = &TfrmBar::instance();
        count_ = steps.progress->count;
        bar_->start(count_, steps.window, steps.progress->caption);
    }
    ~BarScope() {
        if (bar_) bar_->finish();
    }
    void setPosition(int done) {
        if (bar_) bar_->setPosition(done);
    }
    void complete() { setPosition(count_); }

private:
    TfrmBar* bar_ = nullptr;
    int count_ = 0;
};

// Without an errorText of the window's own, the generic write message is used; otherwise that text
// is shown with the store message as its detail.
void showError(const DocumentClose& steps, const store::DbError& e) {
    if (steps.errorText.isEmpty()) {
        showDbError(steps.window, e, DbAction::Write);
        return;
    }
    qCWarning(core::lcStore).noquote() << "write failed:" << e.message();
    Messages::show(steps.window, QStringLiteral("Грешка"), steps.errorText, Icon::Error, e.message());
}

} // namespace

bool closeDocument(const DocumentClose& steps) {
    std::vector<std::unique_ptr<store::TableWriteLock>> held;
    try {
        for (const DocumentClose::Lock& lock : steps.locks) {
            auto taken = store::TableWriteLock::tryAcquire(*steps.db, lock.table);
            // The locks already taken are released before the warning, so nothing stays locked
            // while the message waits for the clerk.
            if (!taken) {
                held.clear();
                Messages::show(steps.window, QStringLiteral("Внимание"), lock.busyText, Icon::Warning);
                return false;
            }
            held.push_back(std::move(taken));
        }
    } catch (const store::DbError& e) {
        held.clear();
        showDbError(steps.window, e, DbAction::Write);
        return false;
    }
    // Answering No returns false; the locks in held are released as the vector is destroyed on
    // return.
    if (steps.question && !Messages::ask(steps.window, steps.question->title, steps.question->text,
                                         steps.question->defaultButton))
        return false;
    if (steps.beforePosting) steps.beforePosting();

    std::optional<store::DbError> failure;
    std::optional<store::Refusal> refusal;
    {
        // Errors are only recorded inside this block, so the progress window is closed and the
        // locks are released before any message appears.
        BarScope bar(steps);
        try {
            steps.posting([&bar](int done) { bar.setPosition(done); });
            bar.complete();
        } catch (const store::DbError& e) {
            failure = e;
        } catch (const store::Refusal& r) {
            refusal = r;
        }
    }
    // No lock is held while a message waits for the clerk.
    held.clear();
    if (failure) {
        showError(steps, *failure);
        return false;
    }
    if (refusal) {
        if (steps.refused) {
            qCInfo(core::lcPosting).noquote() << "refused:" << refusal->text();
            steps.refused(*refusal);
        } else {
            showRefusal(steps.window, *refusal);
        }
        return false;
    }
    if (steps.posted) steps.posted();
    return true;
}

} // namespace kit
