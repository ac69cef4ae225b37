#pragma once
#include <QString>

// The amount of a document in Bulgarian words, with leva and stotinki:
// 1234.5 -> "Хиляда двеста тридесет и четири лв. 50 ст.".
namespace invoices {

// Amounts from here on (in absolute value) have no words: the leva would need a group
// above the millions.
inline constexpr double kWordsLimit = 1e9;

// The leva in words by groups (millions, thousands, units), the stotinki as two digits
// cut (not rounded) from the amount as it is written with up to 15 significant digits.
// Empty for an amount of kWordsLimit or more, or one that is not a number.
QString amountInWords(double amount);

// The words of a number from -999 to 999, each word followed by a blank ("сто и двадесет ").
QString numberWords(int n);

} // namespace invoices
