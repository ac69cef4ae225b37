/*
 * Spells amounts in Bulgarian words for invoices. numberWords spells one group of up to three
 * digits and places the conjunction "и". amountInWords writes the amount as a plain decimal string
 * and cuts off two stotinki digits. It then builds the millions, thousands and units groups from
 * the leva digits, each through numberWords, using the forms "хиляда"/"хиляди" and
 * "милион"/"милиона".
 */
#include "invoices/amountwords.h"

#include <cmath>

namespace invoices {

namespace {

// Each table is indexed by a digit; kTeens is indexed by n − 10, and index 0 of the others is
// empty.
const char* const kHundreds[] = {"",           "сто ",        "двеста ",      "триста ",     "четиристотин ",
                                 "петстотин ", "шестстотин ", "седемстотин ", "осемстотин ", "деветстотин "};
const char* const kTeens[] = {"десет ",         "единадесет ",  "дванадесет ",  "тринадесет ",
                              "четиринадесет ", "петнадесет ",  "шестнадесет ", "седемнадесет ",
                              "осемнадесет ",   "деветнадесет "};
const char* const kTens[] = {"",          "",           "двадесет ",   "тридесет ",  "четиридесет ",
                             "петдесет ", "шестдесет ", "седемдесет ", "осемдесет ", "деветдесет "};
const char* const kOnes[] = {"",     "един ", "два ",   "три ",  "четири ",
                             "пет ", "шест ", "седем ", "осем ", "девет "};

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The amount as a decimal number with up to 15 significant digits and '.' between leva
// and stotinki, never in exponent form.
QString plainDecimal(double x) {
    // With 'g', tiny values switch to exponent form: 1e-5 gives "1e-05". It is then rewritten with
    // 14 − (−5) = 19 decimals, and trimming the zeros leaves "0.00001".
    QString s = QString::number(x, 'g', 15);
    if (!s.contains(QLatin1Char('e'))) return s;
    const int magnitude = x == 0 ? 0 : int(std::floor(std::log10(std::fabs(x))));
    s = QString::number(x, 'f', std::max(0, 14 - magnitude));
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
    return s;
}

} // namespace

QString numberWords(int n) {
    if (n == 0) return u("нула ");
    QString out;
    if (n < 0) {
        out = u("минус ");
        n = -n;
    }
    // Only the last three digits are spelled.
    n %= 1000;
    bool hundreds = false;
    bool tens = false;
    if (n >= 100) {
        out += u(kHundreds[n / 100]);
        hundreds = true;
        n %= 100;
    }
    // Teens take "и" only after hundreds: 115 becomes "сто и петнадесет ".
    if (n >= 10 && n <= 19) {
        if (hundreds) out += u("и ");
        out += u(kTeens[n - 10]);
        return out;
    }
    if (n >= 20) {
        // Round tens take "и" after hundreds (120 becomes "сто и двадесет "); 125 becomes "сто
        // двадесет и пет ".
        if (hundreds && n % 10 == 0) out += u("и ");
        out += u(kTens[n / 10]);
        tens = true;
        n %= 10;
    }
    if (n >= 1) {
        // 105 becomes "сто и пет ".
        if (hundreds || tens) out += u("и ");
        out += u(kOnes[n]);
    }
    return out;
}

QString amountInWords(double amount) {
    if (!std::isfinite(amount) || std::fabs(amount) >= kWordsLimit) return {};
    const QString written = plainDecimal(amount);
    const qsizetype dot = written.indexOf(QLatin1Char('.'));
    // The stotinki are cut, not rounded: "0.999" gives "99", and "1234.5" gives "50".
    const QString stotinki =
        (dot < 0 ? QStringLiteral("00") : written.mid(dot + 1, 2).leftJustified(2, QLatin1Char('0'))) +
        u(" ст.");
    QString leva = dot < 0 ? written : written.left(dot);
    bool negative = false;
    if (leva.startsWith(QLatin1Char('-'))) {
        negative = true;
        leva.remove(0, 1);
    }

    QString millions, thousands, units;
    // With up to three leva digits, the units group stands alone, so 0.40 becomes "Нула лв. 40
    // ст.".
    if (leva.size() <= 3) {
        units = numberWords(leva.toInt());
    } else {
        // For 1234, unitGroup is 234, upper is "1", and thousandGroup 1 gives "хиляда ".
        const int unitGroup = leva.right(3).toInt();
        const QString upper = leva.left(leva.size() - 3);
        const int thousandGroup = upper.right(3).toInt();
        if (thousandGroup == 1) {
            thousands = u("хиляда ");
        } else if (thousandGroup > 1) {
            thousands = numberWords(thousandGroup);
            // "две хиляди": the feminine two before the thousands.
            if (thousandGroup % 10 == 2 && thousands.endsWith(u("два ")))
                thousands.replace(thousands.size() - 4, 4, u("две "));
            thousands += u("хиляди ");
        }
        if (upper.size() > 3) {
            const int millionGroup = upper.left(upper.size() - 3).toInt();
            // The limit keeps this group to at most three digits.
            millions = millionGroup == 1 ? u("един милион ") : numberWords(millionGroup) + u("милиона ");
        }
        // "и" joins unit groups below 100 (1005 becomes "хиляда и пет "); a unit group of 0 adds
        // no words.
        if (unitGroup > 0) units = (unitGroup < 100 ? u("и ") : QString()) + numberWords(unitGroup);
    }
    QString result = millions + thousands + units + u("лв. ") + stotinki;
    if (negative) result.prepend(u("минус "));
    // The result always contains "лв.", so index 0 exists.
    result[0] = result[0].toUpper();
    return result;
}

} // namespace invoices
