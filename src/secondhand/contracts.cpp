/*
 * Builds the two documents of a consignment device: the consignment contract as a list of styled
 * paragraphs, and the values for the sale contract's template placeholders.
 * consignmentContract(db, device) reads the own firm and the shop's name, then hands them with the
 * device to the builder, which does no database access and appends paragraphs in the order they
 * are printed. The contract is followed by a declaration and a receipt, each after a horizontal
 * rule. saleContractValues pairs each placeholder with its value, in a fixed order, with each
 * value cut to 255 characters.
 */
#include "secondhand/contracts.h"

#include "core/clock.h"
#include "core/formats.h"
#include "invoices/amountwords.h"
#include "store/database.h"

#include <QSqlRecord>

namespace secondhand {

// Takes the row that db.first yields among the MyInfo rows with Active true. With no such row,
// every field of the firm is empty, and the contract prints empty firm details instead of failing.
Firm ownFirm(store::Database& db) {
    const auto r = db.first(QStringLiteral("MyInfo"), store::Where::eq({{QStringLiteral("Active"), true}}),
                            {QStringLiteral("ID")});
    if (!r) return {};
    // The columns go into the aggregate in Firm's declaration order (name, adres, mol, dnum,
    // bulstat), so reordering either side silently misplaces the values.
    return {r->value(QStringLiteral("Name")).toString(), r->value(QStringLiteral("Adres")).toString(),
            r->value(QStringLiteral("MOL")).toString(), r->value(QStringLiteral("DNUM")).toString(),
            r->value(QStringLiteral("BULSTAT")).toString()};
}

// Joins the runs' texts in order with no separator and drops styles, centring and the rule flag. A
// rule paragraph, which has no runs, yields an empty string.
QString Paragraph::text() const {
    QString out;
    for (const Run& r : runs)
        out += r.text;
    return out;
}

// Uses a width of 8 with two decimals: 150 gives "  150.00", 12345.5 fills exactly as "12345.50",
// and a larger amount widens past 8 characters without being cut.
QString contractPrice(double price) {
    return QString::asprintf("%8.2f", price);
}

namespace {

// A paragraph with one Normal run, left-aligned.
Paragraph plain(const QString& text) {
    return {{{text, Style::Normal}}};
}

// Same as plain, but Bold and with centred set to true; these are the section headings.
Paragraph centredBold(const QString& text) {
    return {{{text, Style::Bold}}, true};
}

// A clause: its number in bold, its text in the normal style.
Paragraph clause(const QString& number, const QString& text) {
    return {{{number, Style::Bold}, {text, Style::Normal}}};
}

// An invalid (null) date prints as an empty string instead of going to core::fmt::date. For
// example, a device without DateGet leaves the date gap in the opening sentence blank.
QString date(const QDate& d) {
    return d.isValid() ? core::fmt::date(d) : QString();
}

} // namespace

// Reads only d, firm and shop, so the same device always gives the same paragraphs.
QList<Paragraph> consignmentContract(const Device& d, const Firm& firm, const QString& shop) {
    // The contract number text is used twice: in the title and again in the receipt.
    const QString dogNo = QString::number(d.dogNo);
    // kLineBreak breaks a line inside one paragraph, so the firm's details and the shop line stay
    // a single paragraph.
    const QString br(kLineBreak);
    QList<Paragraph> p;
    p << Paragraph{{{QStringLiteral("Договор за консигнация №") + dogNo, Style::Title}}, true};
    p << plain(QStringLiteral(" "));
    p << plain(QStringLiteral("        Днес, ") + date(d.dateGet) +
               QStringLiteral(", се сключи настоящия договор между:"));
    // ", aдрес: " starts with a Latin "a" here and in the seller's paragraph.
    p << Paragraph{{{QStringLiteral("фирма: "), Style::Normal},
                    {firm.name, Style::Bold},
                    {QStringLiteral(", aдрес: ") + firm.adres + QStringLiteral(", МОЛ: ") + firm.mol +
                         QStringLiteral(", номер по НДР: ") + firm.dnum + QStringLiteral(", Булстат: ") +
                         firm.bulstat + br + QStringLiteral("магазин: "),
                     Style::Normal},
                    {shop, Style::Bold}}};
    p << plain(QStringLiteral("наричан за краткост ДОВЕРЕНИК и от друга страна"));
    p << Paragraph{{{d.dlvNames, Style::Bold},
                    {QStringLiteral(", aдрес: ") + d.dlvAdres + QStringLiteral(",") + br +
                         QStringLiteral("наричан за краткост ДОВЕРИТЕЛ за следното:") + br,
                     Style::Normal}}};
    p << centredBold(QStringLiteral("1. ПРЕДМЕТ НА ДОГОВОРА И ЦЕНИ"));
    p << clause(QStringLiteral("1.1. "),
                QStringLiteral("ДОВЕРИТЕЛЯ оставя за продажба на ДОВЕРЕНИКА следното:"));
    p << Paragraph{{{QStringLiteral("      Уред: "), Style::Normal}, {d.art, Style::Bold}}};
    p << Paragraph{{{QStringLiteral("      Сериен номер: "), Style::Normal}, {d.serial, Style::Bold}}};
    p << Paragraph{{{QStringLiteral("      Доп. описание: "), Style::Normal}, {d.artNote, Style::Bold}}};
    // The announced price appears twice, both taken from d.salePrice: in digits through
    // contractPrice with the currency suffix, and in words through invoices::amountInWords.
    p << Paragraph{{{QStringLiteral("Обявената продажна цена е "), Style::Normal},
                    {contractPrice(d.salePrice) + QStringLiteral(" лв."), Style::Bold},
                    {QStringLiteral(" словом: "), Style::Normal},
                    {invoices::amountInWords(d.salePrice), Style::Bold}}};
    // Three dotted lines are left blank for price changes written by hand, which clause 2.2 refers
    // to.
    for (int i = 0; i < 3; ++i)
        p << plain(QStringLiteral(
            "Сменената цена по искане на ДОВЕРИТЕЛЯ е ........ словом ............................"));
    p << plain(
        QStringLiteral("При смяна на цената комисионната от 10% за магазина се променя съответно с промяната "
                       "на продажната цена на уреда"));
    p << centredBold(QStringLiteral("2. ПРАВА И ЗАДЪЛЖЕНИЯ НА ДОВЕРИТЕЛЯ"));
    p << clause(QStringLiteral("2.1. "),
                QStringLiteral("ДОВЕРИТЕЛЯ има право да получи своите вещи обратно само след "
                               "представяне на втория екземпляр на договора и лична карта"));
    p << clause(QStringLiteral("2.2. "),
                QStringLiteral("ДОВЕРИТЕЛЯ има право да промени цената само след нанасяне на "
                               "новата цена в т.1 на настоящия договор."));
    p << clause(
        QStringLiteral("2.3. "),
        QStringLiteral("След продажбата на оставените на консигнация вещи, ДОВЕРИТЕЛЯТ е длъжен да си получи "
                       "дължимата сума в едноседмичен срок от уведомяването му, че продажбата е извършена."));
    p << centredBold(QStringLiteral("3. ПРАВА И ЗАДЪЛЖЕНИЯ НА ДОВЕРЕНИКА"));
    p << clause(
        QStringLiteral("3.1. "),
        QStringLiteral("ДОВЕРЕНИКЪТ приема да продаде личните вещи на ДОВЕРИТЕЛЯ срещу 10% комисионна, "
                       "включена в общата продажна цена в т.1 от настоящия договор."));
    p << clause(
        QStringLiteral("3.2. "),
        QStringLiteral("ДОВЕРЕНИКЪТ носи отговорност за предадените му вещи и при констатиране на разлика от "
                       "описа на вещите съгласно т.1 да изплати на ДОВЕРИТЕЛЯ дължимата му сума независимо "
                       "дали оставените от него вещи са продадени."));
    p << centredBold(QStringLiteral("4. ДРУГИ УСЛОВИЯ"));
    p << clause(QStringLiteral("4.1. "),
                QStringLiteral(
                    "За оставени и непотърсени вещи след едногодишен срок, ДОВЕРЕНИКЪТ не носи отговорност "
                    "за тяхната цялост, частично унищожение или липси."));
    p << clause(
        QStringLiteral("4.2. "),
        QStringLiteral(
            "Получаването на сумите се извършва в работен ден между 15.00 ч. и 19.00 ч. от магазина."));
    p << clause(QStringLiteral("4.3. "),
                QStringLiteral("За неуредените въпроси по този договор се прилага ЗЗД."));
    p << clause(QStringLiteral("4.4. "),
                QStringLiteral("За дефекти, не открити и не описани в договора при "
                               "предаването на стоката, магазинът  не носи отговорност."));
    p << plain(
        QStringLiteral("Договорът се съставя в два еднообразни екземпляра  - по един за всяка от страните."));
    // Two centred paragraphs of spaces give a gap before the centred signature line of both
    // parties.
    p << Paragraph{{{QStringLiteral("  "), Style::Normal}}, true};
    p << Paragraph{{{QStringLiteral("  "), Style::Normal}}, true};
    p << centredBold(QStringLiteral(
        "ДОВЕРЕНИК: .................                          ДОВЕРИТЕЛ:..................."));

    // The seller's lines of the declaration and the receipt: "Oт" and "EГН" with a Latin
    // "O" and "E".
    const Paragraph from =
        plain(QStringLiteral("Oт : ") + d.dlvNames + QStringLiteral(", адрес: ") + d.dlvAdres);
    const Paragraph egn = plain(QStringLiteral("EГН: ") + d.dlvEGN + QStringLiteral(" л.к. No: ") + d.dlvLK);
    // A paragraph with no runs and rule set to true stands for a horizontal line. The same value
    // is appended before the declaration and again before the receipt.
    Paragraph rule;
    rule.rule = true;
    p << rule;
    p << centredBold(QStringLiteral("ДЕКЛАРАЦИЯ"));
    p << from << egn;
    p << Paragraph{
        {{QStringLiteral("Декларирам, че уредът, предмет на настоящия договор, е моя лична собственост."),
          Style::Bold}}};
    p << plain(QStringLiteral("  "));
    // The declaration is dated with the intake date. The receipt's date, a few lines down, is left
    // dotted.
    p << plain(QStringLiteral("Дата: ") + date(d.dateGet) + QStringLiteral("          Подпис:............"));

    p << Paragraph{{{QStringLiteral("  "), Style::Normal}}, true};
    p << rule;
    p << centredBold(QStringLiteral("РАЗПИСКА"));
    p << from << egn;
    // Both bracketed alternatives are printed as they are; the receipt names the contract number
    // again.
    p << Paragraph{{{QStringLiteral("Получих [договорената сума] [оставеният от мен уред] по договор No") +
                         dogNo + QStringLiteral(" и нямам претенции по изпълнението на договора."),
                     Style::Bold}}};
    p << plain(QStringLiteral("  "));
    p << plain(QStringLiteral("Дата: ..........          Подпис:............"));
    return p;
}

// The shop's name comes from device.shopId and is empty when no such shop exists. The firm comes
// from ownFirm.
QList<Paragraph> consignmentContract(store::Database& db, const Device& device) {
    return consignmentContract(device, ownFirm(db), shopName(db, device.shopId));
}

QList<std::pair<QString, QString>> saleContractValues(const Device& d, const Firm& firm, const QString& shop,
                                                      const SaleTexts& sale) {
    // The order of this list is the order of replacement, with "$date$" first. $date$ is today's
    // date from core::Clock, not the device's sale date. $price$ is the dialog's text, while
    // $pricetext$ spells sale.amount in words, so the two come from different fields of SaleTexts.
    const QList<std::pair<QString, QString>> values = {
        {QStringLiteral("$date$"), core::fmt::date(core::Clock::today())},
        {QStringLiteral("$firmname$"), firm.name},
        {QStringLiteral("$firmaddress$"), firm.adres},
        {QStringLiteral("$mol$"), firm.mol},
        {QStringLiteral("$ndr$"), firm.dnum},
        {QStringLiteral("$bulstat$"), firm.bulstat},
        {QStringLiteral("$shop$"), shop},
        {QStringLiteral("$clientname$"), sale.clientNames},
        {QStringLiteral("$clientaddress$"), sale.clientAdres},
        {QStringLiteral("$clientinfo$"), sale.clientInfo},
        {QStringLiteral("$unitname$"), d.art},
        {QStringLiteral("$unitserial$"), d.serial},
        {QStringLiteral("$unit_opis$"), d.artNote},
        {QStringLiteral("$more$"), sale.saleInfo},
        {QStringLiteral("$price$"), sale.price},
        {QStringLiteral("$pricetext$"), invoices::amountInWords(sale.amount)},
        {QStringLiteral("$salorname$"), d.dlvNames},
        {QStringLiteral("$saloraddress$"), d.dlvAdres},
        {QStringLiteral("$saloregn$"), d.dlvEGN},
        {QStringLiteral("$salor_lk$"), d.dlvLK},
        {QStringLiteral("$dogovor$"), QString::number(d.dogNo)},
    };
    QList<std::pair<QString, QString>> out;
    // Only the values are cut, never the keys. A 300-character client info keeps its first 255
    // characters, and shorter values are unchanged.
    for (const auto& [key, value] : values)
        out << std::pair{key, value.left(255)};
    return out;
}

} // namespace secondhand
