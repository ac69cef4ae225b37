/*
 * Lays out the printed invoice or notice as a kit::report::Report measured in millimetres on an A4
 * page, and uses it in three ways: a marked preview, a two-copy print, and the reprint of a stored
 * document. build() turns a FactPrint into three bands. The title band holds the framed header
 * with both parties. The detail band is bound by field name to MapRows made from the lines. The
 * summary band holds the totals, the amount in words, the signatures, the bank data and the stamp.
 * For a reprint, reprintRefusal() checks the panel's data, storedFactPrint() merges the loaded
 * invoice with that data, and reprintInvoice() joins loading and printing and turns failures into
 * messages.
 */
#include "invoices/ui/printoutf.h"

#include "core/formats.h"
#include "core/money.h"
#include "invoices/amountwords.h"
#include "invoices/registers.h"
#include "kit/appcontext.h"
#include "kit/dberror.h"
#include "kit/messages.h"
#include "store/database.h"

#include <QPainter>
#include <QPrinter>
#include <stdexcept>

namespace invoices {

namespace {

using kit::report::Band;
using kit::report::Line;
using kit::report::Text;

// Every text of the form gets its font here. The size is a fractional point value, and the three
// flags default to off, so a plain call gives regular Arial.
QFont arial(double points, bool bold = false, bool italic = false, bool underline = false) {
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    return f;
}

// The stamp field: a circle.
class Circle : public kit::report::Element {
public:
    using Element::Element;
    // The stamp outline is the ellipse inscribed in the element's millimetre rect, mapped to
    // device pixels. The pen is 0.2 mm scaled by the horizontal dots per mm, so it has the same
    // thickness at any printer resolution. save() and restore() keep this pen and the empty brush
    // away from later elements.
    void paint(const kit::report::PaintContext& ctx) const override {
        QPainter& p = *ctx.painter;
        p.save();
        p.setPen(QPen(Qt::black, 0.2 * ctx.dotsPerMmX));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(ctx.toDevice(rect));
        p.restore();
    }
};

// A caption over its value.
void captioned(Band& band, double x, double y, double w, const QString& caption, const QString& value,
               double valueHeight = 4) {
    // The caption takes a fixed 3.2 mm row in small italics. The value's box starts right under it
    // and is valueHeight tall, so callers widen that height for values that may need two lines.
    band.addText({x, y, w, 3.2}, caption, arial(7, false, true));
    band.addText({x, y + 3.2, w, valueHeight}, value, arial(8, true), Qt::AlignLeft | Qt::AlignTop, true);
}

// Lays out one party's block. The underlined heading comes first, then five caption/value pairs 10
// mm apart, starting at y 7 (7, 17, 27, 37, 47). The name and the address get 6.8 mm for their
// value instead of 4. Captions and values pair by index, so both lists must keep the same order
// and length.
void party(Band& band, double x, double w, const QString& heading, const Party& p) {
    band.addText({x, 1.5, w, 4.5}, heading, arial(9, true, false, true));
    const QStringList captions{QStringLiteral("Предприятие"), QStringLiteral("Aдрес"),
                               QStringLiteral("Материално отговорно лице"), QStringLiteral("Номер по НДР"),
                               QStringLiteral("БУЛСТАТ")};
    const QStringList values{p.name, p.adres, p.mol, p.danNo, p.bulstat};
    for (int i = 0; i < captions.size(); ++i)
        captioned(band, x, 7 + 10 * i, w, captions.at(i), values.at(i), i < 2 ? 6.8 : 4);
}

// A row of underscores sits at the bottom of a 3.5 mm box, and the italic "Подпис" is centred
// right under it.
void signature(Band& band, double x, double y, double w) {
    band.addText({x, y, w, 3.5}, QStringLiteral("_________"), arial(8), Qt::AlignHCenter | Qt::AlignBottom);
    band.addText({x, y + 3.5, w, 3}, QStringLiteral("Подпис"), arial(7, false, true),
                 Qt::AlignHCenter | Qt::AlignTop);
}

} // namespace

// "%11.2f" pads to width 11 and trimmed() drops the padding, which leaves two decimals with no
// grouping. For example, 1234.5 gives "1234.50" and -3 gives "-3.00".
QString printedMoney(double value) {
    return QString::asprintf("%11.2f", value).trimmed();
}

// w is the page width less the left and right margins: 210 − 25 − 10 = 175 mm, and every x below
// counts from the left margin. Both party columns come out 60 mm wide: the recipient's runs from 2
// to 62 mm, and the issuer's from 113 to 173 mm (175 − 111 − 4 = 60).
kit::report::Report TqrFact::build(const FactPrint& d) {
    kit::report::Report r;
    r.documentName = d.kind + QStringLiteral(" № ") + d.factNo;
    r.pageSize = {210, 297};
    r.margins = QMarginsF(25, 25, 10, 10);
    r.font = arial(9);
    const double w = r.pageSize.width() - r.margins.left() - r.margins.right(); // 175
    const double left = 64, right = 111; // the middle column of the header

    // The framed header: the recipient, the document, the issuer.
    Band& head = r.title;
    // The band is 60 mm and the frame 58 mm, which leaves a 2 mm gap before the column header.
    head.height = 60;
    head.add<kit::report::Frame>(QRectF(0, 0, w, 58));
    head.add<Line>(QPointF(left, 0), QPointF(left, 58));
    head.add<Line>(QPointF(right, 0), QPointF(right, 58));
    party(head, 2, left - 4, QStringLiteral("ПОЛУЧАТЕЛ:"), d.recipient);
    party(head, right + 2, w - right - 4, QStringLiteral("ИЗПЪЛНИТЕЛ:"), d.issuer);
    // mw = 111 − 64 − 2 = 45 mm, the middle column's text width, with a 1 mm inset on each side of
    // the column.
    const double mw = right - left - 2;
    // The kind takes up to three lines ("Данъчно кредитно известие").
    head.addText({left + 1, 1.5, mw, 14.5}, d.kind, arial(11, true), Qt::AlignCenter, true);
    head.addText({left + 1, 16.5, mw, 6}, QStringLiteral("№ ") + d.factNo, arial(11, true), Qt::AlignCenter);
    head.addText({left + 1, 22.5, mw, 6}, core::fmt::date(d.date), arial(11, true), Qt::AlignCenter);
    // The mark is set by the callers: "Преглед" for the preview, empty on the first printed copy
    // and "ОРИГИНАЛ" on the second.
    head.addText({left + 1, 29.5, mw, 7}, d.mark, arial(12, true), Qt::AlignCenter);
    head.addText({left + 1, 40, mw, 7.5}, QStringLiteral("Място на сделката / доставката"),
                 arial(7, false, true), Qt::AlignCenter, true);
    head.addText({left + 1, 47.5, mw, 9}, d.place, arial(9, true), Qt::AlignHCenter | Qt::AlignTop, true);

    // The columns of the lines.
    struct Col {
        double x, width;
        QString caption;
        QString field;
        Qt::Alignment align;
    };
    // The last column ends at 152 + 23 = 175 mm, exactly w, with gaps of 1 to 2 mm between the
    // others. Each column's field name is also the key in the row maps built below, so renaming a
    // field means changing it in both places.
    const QList<Col> cols{
        {0, 96, QStringLiteral("Описание на стоката / услугата"), QStringLiteral("Stoka"), Qt::AlignLeft},
        {97, 17, QStringLiteral("Колич."), QStringLiteral("Count"), Qt::AlignRight},
        {116, 14, QStringLiteral("Мярка"), QStringLiteral("Merka"), Qt::AlignHCenter},
        {131, 20, QStringLiteral("Ед.цена"), QStringLiteral("Price"), Qt::AlignRight},
        {152, 23, QStringLiteral("Сума"), QStringLiteral("Suma"), Qt::AlignRight}};
    r.columnHeader.height = 6.5;
    r.detail.height = 4.6;
    r.detail.stretch = true;
    for (const Col& c : cols) {
        r.columnHeader.addText({c.x, 1, c.width, 4.5}, c.caption, arial(8.5, false, true),
                               c.align | Qt::AlignVCenter);
        Text& t = r.detail.add(Text::field({c.x, 0.3, c.width, 4.2}, c.field));
        t.font = arial(8.5);
        t.alignment = c.align | Qt::AlignTop;
        // Only the description wraps and can make its row taller. Price and sum go through
        // printedMoney, while the count and the unit are shown as the row gives them.
        if (c.field == QLatin1String("Stoka")) {
            t.wordWrap = true;
            t.canGrow = true;
        } else if (c.field == QLatin1String("Price") || c.field == QLatin1String("Suma")) {
            t.format = [](const QVariant& v) { return printedMoney(v.toDouble()); };
        }
    }
    r.columnHeader.add<Line>(QPointF(0, 6), QPointF(w, 6));
    // Builds one map per line, keyed by the same names as the detail texts. The report reads its
    // rows from this shared MapRows.
    auto rows = std::make_shared<kit::report::MapRows>();
    for (const PrintLine& l : d.lines)
        rows->append({{QStringLiteral("Stoka"), l.stoka},
                      {QStringLiteral("Count"), l.count},
                      {QStringLiteral("Merka"), l.merka},
                      {QStringLiteral("Price"), l.price},
                      {QStringLiteral("Suma"), l.suma}});
    r.data = rows;

    // The totals, the words, the signatures, the bank and the stamp.
    Band& sum = r.summary;
    sum.height = 74;
    sum.add<Line>(QPointF(0, 0.5), QPointF(w, 0.5), 0.3);
    // A reprint brings its stored amounts and uses them as they are; otherwise documentTotals()
    // derives them from the total and the VAT flag. Without VAT the first two figures stay empty
    // while their labels still print, so only the total has a number.
    const Totals totals = d.amounts.value_or(documentTotals(d.total, d.vat));
    const QStringList figures{d.vat ? printedMoney(totals.noDds) : QString(),
                              d.vat ? printedMoney(totals.dds) : QString(), printedMoney(d.total)};
    const QStringList labels{QStringLiteral("Стойност без ДДС"), QStringLiteral("Начислен ДДС 20%"),
                             QStringLiteral(" В С И Ч К О")};
    // The three rows sit 5.2 mm apart, starting at y 2 (2, 7.2 and 12.4). Only the last one, "В С
    // И Ч К О" with the total, is bold.
    for (int i = 0; i < 3; ++i) {
        const bool last = i == 2;
        sum.addText({100, 2 + 5.2 * i, 45, 5}, labels.at(i), arial(9, last),
                    Qt::AlignRight | Qt::AlignVCenter);
        sum.addText({148, 2 + 5.2 * i, 27, 5}, figures.at(i), arial(9, last),
                    Qt::AlignRight | Qt::AlignVCenter);
    }
    sum.addText({0, 18.5, 16, 4.5}, QStringLiteral("Словом:"), arial(9, false, true));
    // The words box is 9 mm tall and wraps, so a long amount in words can take a second line
    // before the rule at 28.5 mm.
    sum.addText({16, 18.5, w - 16, 9}, amountInWords(core::roundMoney(d.total)), arial(9, true, true),
                Qt::AlignLeft | Qt::AlignTop, true);
    sum.add<Line>(QPointF(0, 28.5), QPointF(w, 28.5));
    // The lower part is split into three columns: two of 57 mm each, then the issuer's column from
    // 114 to 175 mm (61 mm wide). Vertical lines from 28.5 to 73.5 mm divide them.
    const double cw = 57;
    // The recipient's column.
    captioned(sum, 0, 30, cw, QStringLiteral("Стоката получена на:"), core::fmt::date(d.date));
    captioned(sum, 0, 38, cw, QStringLiteral("От:"), d.poluchil);
    captioned(sum, 0, 46, cw, QStringLiteral("Отговорник за стоп. операция:"), d.otgClient);
    // When no identity card was given, the value shows the blank "ЕГН / лична карта" wording, to
    // be filled in by hand.
    captioned(sum, 0, 54, cw, QStringLiteral("ЕГН / Л.К."),
              d.idCard.isEmpty() ? QStringLiteral("ЕГН /        лична карта") : d.idCard);
    signature(sum, 0, 63, cw);
    // The middle column.
    sum.add<Line>(QPointF(cw, 28.5), QPointF(cw, 73.5));
    captioned(sum, cw + 2, 30, cw - 2, QStringLiteral("Плащане"), d.paym);
    captioned(sum, cw + 2, 38, cw - 2, QStringLiteral("Съставил"), d.systavil);
    captioned(sum, cw + 2, 46, cw - 2, QStringLiteral("Отговорник за стоп. операция:"), d.otgFirm);
    signature(sum, cw + 2, 63, cw - 2);
    // The issuer's column: bank, the accounting grid, the stamp.
    const double rx = 2 * cw;
    sum.add<Line>(QPointF(rx, 28.5), QPointF(rx, 73.5));
    captioned(sum, rx + 2, 30, w - rx - 2, QStringLiteral("Банкова сметка"), d.smetka);
    captioned(sum, rx + 2, 37.5, 24, QStringLiteral("Банков код"), d.kod);
    captioned(sum, rx + 27, 37.5, w - rx - 27, QStringLiteral("Банка"), d.banka);
    const QStringList grid{QStringLiteral("Дебит. с-ка"), QStringLiteral("Кредит. с-ка"),
                           QStringLiteral("Сума"), QStringLiteral("Статия №/ дата"),
                           QStringLiteral("Счет., подпис")};
    // The accounting grid has five framed rows of 5.4 mm starting at y 45.5, so it ends at 72.5
    // mm. It is 36 mm wide, with captions in the left 20 mm and a divider at gx + 20 before the
    // space for handwritten values.
    const double gx = rx + 2, gy = 45.5, gw = 36, rowH = 5.4;
    for (int i = 0; i < grid.size(); ++i) {
        sum.add<kit::report::Frame>(QRectF(gx, gy + rowH * i, gw, rowH), 0.15);
        sum.addText({gx + 0.8, gy + rowH * i, 19, rowH}, grid.at(i), arial(6, false, true));
    }
    sum.add<Line>(QPointF(gx + 20, gy), QPointF(gx + 20, gy + rowH * grid.size()), 0.15);
    // The stamp circle is 19 mm across and ends 1 mm short of the right edge (155 to 174 mm),
    // spanning y 48 to 67. Both of its captions sit inside it.
    sum.add<Circle>(QRectF(w - 20, 48, 19, 19));
    sum.addText({w - 20, 50, 19, 6}, QStringLiteral("Печат"), arial(7, false, true), Qt::AlignCenter);
    sum.addText({w - 20, 60, 19, 5}, QStringLiteral("Подпис"), arial(6, false, true), Qt::AlignCenter);
    sum.add<Line>(QPointF(0, 73.5), QPointF(w, 73.5), 0.3);
    return r;
}

// The data are taken by value, so setting the mark here leaves the caller's copy unchanged.
void TqrFact::preview(FactPrint data, QWidget* parent) {
    data.mark = kMarkPreview;
    const kit::report::Report report = build(data);
    kit::report::preview(report, parent, QStringLiteral("Преглед на фактурата"));
}

// Builds both reports before the dialog: the first copy unmarked, then the original. The printer
// is set up from the first, and its output file is cleared so it prints to the chosen device.
// Pages of both reports go through one painter, with newPage() before every page except the very
// first, so the copy is followed directly by the original in one job. If opening, adding a page or
// finishing fails, it throws runtime_error.
bool TqrFact::printCopies(FactPrint data, QWidget* parent) {
    data.mark.clear();
    const kit::report::Report copy = build(data);
    data.mark = kMarkOriginal;
    const kit::report::Report original = build(data);
    QPrinter printer(QPrinter::HighResolution);
    copy.setUpPrinter(printer);
    printer.setOutputFileName({});
    if (!kit::Messages::print(parent, &printer)) return false;
    QPainter painter;
    if (!painter.begin(&printer)) throw std::runtime_error("the printer cannot be opened");
    bool first = true;
    for (const kit::report::Report* r : {&copy, &original}) {
        for (int p = 0; p < r->pageCount(); ++p) {
            if (!first && !printer.newPage()) throw std::runtime_error("the printer refused a page");
            first = false;
            r->paintPage(painter, p);
        }
    }
    if (!painter.end()) throw std::runtime_error("the printer failed");
    return true;
}

// The checks run in a fixed order, and only the first one that fails is returned. A text of spaces
// counts as empty. The bank fields are checked only for a payment by account. Both
// responsible-person checks use the same text, so only `field` tells which box is meant.
std::optional<ReprintRefusal> reprintRefusal(const ReprintData& x) {
    const auto empty = [](const QString& s) { return s.trimmed().isEmpty(); };
    if (x.paym == outtext::kBank && (empty(x.banka) || empty(x.smetka) || empty(x.kod)))
        return ReprintRefusal{QStringLiteral("Въведете данните за банковата сметка"),
                              QStringLiteral("edBanka")};
    if (empty(x.place))
        return ReprintRefusal{QStringLiteral("Въведете мястото на сделката"), QStringLiteral("edPlace")};
    if (empty(x.otgFirm))
        return ReprintRefusal{QStringLiteral("Въведете отговорник за стопанската операция"),
                              QStringLiteral("edOtgFirm")};
    if (empty(x.systavil))
        return ReprintRefusal{QStringLiteral("Въведете съставителя на фактурата"),
                              QStringLiteral("edSystavil")};
    if (empty(x.otgClient))
        return ReprintRefusal{QStringLiteral("Въведете отговорник за стопанската операция"),
                              QStringLiteral("edOtgClient")};
    if (empty(x.poluchil))
        return ReprintRefusal{QStringLiteral("Въведете получателя на стоката/услугата"),
                              QStringLiteral("edPoluchil")};
    return std::nullopt;
}

// The VAT flag comes from the stored type. A plain invoice takes the first kind text for that
// flag, while a notice puts a VAT or simplified adjective before its stored izvestie text. If the
// firm is not found, the issuer part stays empty instead of failing. d.total is taken from the
// stored amounts so that the printed figures match what was issued. Bank data are copied only for
// a payment by account.
std::optional<FactPrint> storedFactPrint(store::Database& db, int recNo, const ReprintData& extra) {
    const std::optional<StoredInvoice> inv = loadInvoice(db, recNo);
    if (!inv) return std::nullopt;
    FactPrint d;
    d.vat = inv->type;
    if (inv->izvestie.isEmpty())
        d.kind = kindTexts(d.vat).first();
    else
        d.kind = (d.vat ? QStringLiteral("Данъчнo ") : QStringLiteral("Опростено ")) + inv->izvestie;
    d.factNo = inv->factNo;
    d.date = inv->date;
    d.place = extra.place;
    d.recipient = {inv->client.name, inv->client.adres, inv->client.mol, inv->client.danNo,
                   inv->client.bulstat};
    if (const std::optional<Issuer> firm = issuer(db, inv->firmId))
        d.issuer = {firm->name, firm->adres, firm->mol, firm->dnum, firm->bulstat};
    d.amounts = reprintTotals(*inv);
    d.total = d.amounts->stojost;
    d.paym = extra.paym;
    if (extra.paym == outtext::kBank) {
        d.smetka = extra.smetka;
        d.kod = extra.kod;
        d.banka = extra.banka;
    }
    d.poluchil = extra.poluchil;
    d.otgClient = extra.otgClient;
    d.systavil = extra.systavil;
    d.otgFirm = extra.otgFirm;
    d.idCard = extra.idCard;
    // A VAT issuer's line shows the unit price without VAT and a sum recomputed as price × count,
    // so cena 12.50 with count 3 gives 37.50. Other lines print the stored price with VAT and the
    // stored sum as they are.
    for (const StoredLine& s : inv->lines) {
        PrintLine l;
        l.stoka = s.stoka;
        l.count = s.count;
        l.price = d.vat ? s.cena : s.cenaDds;
        l.suma = d.vat ? core::roundMoney(s.cena * s.count) : s.sum;
        d.lines << l;
    }
    return d;
}

// Database errors during loading are handled inside kit::guarded and give false. A document that
// has vanished also gives false, with no message from here. A cancelled print dialog gives false
// silently, while an exception from printCopies shows kPrintFailed and gives false.
bool reprintInvoice(kit::AppContext& ctx, int recNo, const ReprintData& extra, QWidget* parent) {
    std::optional<FactPrint> data;
    if (!kit::guarded(parent, [&] { data = storedFactPrint(*ctx.db, recNo, extra); })) return false;
    if (!data) return false;
    try {
        return TqrFact::printCopies(*data, parent);
    } catch (const std::exception&) {
        kit::Messages::show(parent, QStringLiteral("Грешка"), outtext::kPrintFailed, kit::Icon::Error);
        return false;
    }
}

} // namespace invoices
