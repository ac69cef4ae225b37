#pragma once
// kit::closeDocument: the close sequence of a document window (a sale, a delivery, an
// invoice, a scrapping): the table locks, the question, the progress window, the posting,
// its refusal or the store error, and the document cleared once it is in.
//
//   kit::closeDocument({
//       .window = this,
//       .db = ctx_.db,
//       .locks = {{QStringLiteral("Stocks"), saletext::kStocksLocked}},
//       .question = {{QStringLiteral("Приключване на продажба"), saletext::kAskClose, kit::Button::Yes}},
//       .progress = {{saletext::kClosingProgress, int(sale.lines.size())}},
//       .posting = [&](const kit::Progress&) { closeSale(*ctx_.db, sale); },
//       .posted = [&] { basket_.clear(); accept(); },
//   });
//
// Nothing of the document is touched unless the posting went in: a lock held elsewhere, the
// question answered No, a refusal or a store error leave it as the clerk typed it.
#include "kit/messages.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace store {
class Database;
class DbError;
class Refusal;
} // namespace store

namespace kit {

// Tells the progress window how many items the posting has done. It only repaints: a posting
// may call it from inside its transaction.
using Progress = std::function<void(int done)>;

struct DocumentClose {
    // A table write lock held from before the question until the posting is over. When
    // another workstation holds it, `busyText` is shown as a warning and the sequence stops.
    struct Lock {
        QString table;
        QString busyText;
    };
    struct Question {
        QString title;
        QString text;
        Button defaultButton; // the button Enter presses
    };
    // The progress window over the posting: its caption and number of items.
    struct Bar {
        QString caption;
        int count = 0;
    };

    QWidget* window = nullptr; // owner of the messages and the progress window
    store::Database* db = nullptr;
    QList<Lock> locks{};                // taken in this order
    std::optional<Question> question{}; // none: no question
    std::optional<Bar> progress{};      // none: no progress window
    // Runs once the question is answered Yes, before the progress window opens (the locks are
    // held): work the window does first, such as printing the document.
    std::function<void()> beforePosting{};
    // Runs the posting. It throws store::Refusal to refuse and store::DbError when the store
    // fails; the window keeps its result in a variable of its own.
    std::function<void(const Progress&)> posting{};
    // The document is in: the window clears it (and may leave). Runs with the locks released
    // and the progress window closed.
    std::function<void()> posted{};
    // A refusal: shown as kit::showRefusal shows it unless the window sets its own handling
    // (a field to put the focus on).
    std::function<void(const store::Refusal&)> refused{};
    // A store error: the database message ("Грешка при запис в базата данни", the store's text as
    // the detail), or this text in its place.
    QString errorText{};
};

// Runs the sequence; true when the posting went in (after `posted` ran).
bool closeDocument(const DocumentClose& steps);

} // namespace kit
