#pragma once
// The books of expenses and income: a record in a book moves the shop's cash in the home
// currency, and each record is classified by a user-defined type.
#include "finance/ledgers.h"

#include <QDate>
#include <QString>

namespace store {
class Database;
}

namespace finance {

namespace booktext {
inline const QString kNoType = QStringLiteral("Избраният вид вече не съществува!");
// Another type of the book has the name (the same text for both books).
inline const QString kTypeTaken = QStringLiteral("Вече е въведен такъв вид разход");
// The field a type's refusal names (store::Refusal::field()).
inline const QString kTypeField = QStringLiteral("type");
} // namespace booktext

struct BookEntry {
    Book book = Book::Expenses;
    QDate date{}; // chosen by the clerk; the cash row carries today's date
    int shopId = 0;
    int typeId = 0;
    double amount = 0; // greater than 0, in the home currency
    QString note{};
    int clerkId = 0;
};

// The cash note of a book row: "Разход за " / "Приход от " + the type's name, cut to 50.
QString bookCashNote(Book book, const QString& typeName);

// Writes the book row and its cash row (OutSum for an expense, InSum for income, currency 1)
// in one posting, or inside the caller's. Returns the book row's Id. A type or shop that does
// not exist, an amount that is not a positive amount within store::check's bound and a date
// outside its years are refused (store::Refusal) with nothing written.
int postBookEntry(store::Database& db, const BookEntry& entry);

// Writes the book row alone, inside the caller's posting: for an amount that moved no cash
// (a commission the payer kept back). Returns the row's Id. Amount rule as above.
int appendBookRow(store::Database& db, const BookEntry& entry);

struct TypeSaveResult {
    bool stored = true; // false: the name is empty after trimming and nothing was stored
    int typeId = 0;     // the stored type's ID
};

// Adds a type (typeId 0) or renames one, in one posting. The name is stored trimmed. A name
// another type of the book has is refused (store::Refusal, kTypeTaken naming kTypeField) with
// nothing written.
TypeSaveResult saveType(store::Database& db, Book book, int typeId, const QString& name);

} // namespace finance
