#include "finance/books.h"

#include "core/money.h"
#include "store/checks.h"
#include "store/database.h"

namespace finance {

QString bookCashNote(Book book, const QString& typeName) {
    return cashNote(book == Book::Expenses ? QStringLiteral("Разход за ") : QStringLiteral("Приход от "),
                    typeName);
}

namespace {

// What an entry must be before anything is read.
void checkEntry(const BookEntry& e) {
    store::check::positiveAmount(e.amount, store::check::kSum);
    store::check::date(e.date);
}

// The book row of an entry whose type and shop exist; returns its Id.
int insertBookRow(store::Database& db, const BookEntry& e, const QString& type) {
    if (type.isEmpty()) throw store::Refusal(booktext::kNoType);
    store::check::shopExists(db, e.shopId);
    return db
        .insert(bookTable(e.book), {{QStringLiteral("Date"), e.date},
                                    {QStringLiteral("ShopID"), e.shopId},
                                    {QStringLiteral("TypeID"), e.typeId},
                                    {QStringLiteral("ClerkID"), e.clerkId},
                                    {QStringLiteral("Sum"), e.amount},
                                    {QStringLiteral("Note"), e.note}})
        .toInt();
}

} // namespace

int appendBookRow(store::Database& db, const BookEntry& e) {
    checkEntry(e);
    return db.post([&] { return insertBookRow(db, e, typeName(db, e.book, e.typeId)); });
}

int postBookEntry(store::Database& db, const BookEntry& e) {
    checkEntry(e);
    return db.post(store::PostKeys{{store::HotShopBooks, e.shopId}}, [&] {
        const QString type = typeName(db, e.book, e.typeId);
        const int id = insertBookRow(db, e, type);
        appendCash(db, {.shopId = e.shopId,
                        .currencyId = core::kHomeCurrency,
                        .side = e.book == Book::Expenses ? CashSide::Out : CashSide::In,
                        .amount = e.amount,
                        .note = bookCashNote(e.book, type),
                        .userId = e.clerkId});
        return id;
    });
}

TypeSaveResult saveType(store::Database& db, Book book, int typeId, const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return {false, typeId};
    return db.post([&]() -> TypeSaveResult {
        // The unique name is checked in the same posting as the write; a workstation that
        // stores the same name at the same moment makes the store run this again.
        if (const auto other = db.locate(typeTable(book), {{QStringLiteral("type"), trimmed}})) {
            const int otherId = other->value(QStringLiteral("ID")).toInt();
            if (otherId != typeId) throw store::Refusal(booktext::kTypeTaken, booktext::kTypeField);
            return {true, typeId}; // unchanged
        }
        if (typeId > 0) {
            db.update(typeTable(book), {{QStringLiteral("type"), trimmed}},
                      store::Where::eq({{QStringLiteral("ID"), typeId}}));
            return {true, typeId};
        }
        return {true, db.insert(typeTable(book), {{QStringLiteral("type"), trimmed}}).toInt()};
    });
}

} // namespace finance
