// Exports of the grid: a real .xlsx workbook (numbers as numbers, dates as dates, group
// rows as outline levels, footers with their summaries) and an HTML table.
#include "kit/grid/grid_p.h"
#include "kit/grid/gridformat.h"
#include "kit/grid/gridmodel.h"
#include "kit/messages.h"

#include <QFile>
#include <QHeaderView>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTreeView>
#include <optional>
#include <xlsxwriter.h>

namespace kit {

namespace {

// Date-only values leave the time fields zeroed; a valid time adds hours, minutes and seconds,
// with milliseconds folded into the fractional seconds, so 12:30:05.250 gives sec = 5.25.
lxw_datetime toLxw(const QDate& d, const QTime& t = {}) {
    lxw_datetime dt{};
    dt.year = d.year();
    dt.month = d.month();
    dt.day = d.day();
    if (t.isValid()) {
        dt.hour = t.hour();
        dt.min = t.minute();
        dt.sec = t.second() + t.msec() / 1000.0;
    }
    return dt;
}

// Qt's escaping turns &, <, > and " into entities, so captions and cell texts cannot open tags in
// the exported page.
QString htmlEscape(const QString& text) {
    return text.toHtmlEscaped();
}

// The text in the encoding; characters the encoding lacks become numeric references.
std::optional<QByteArray> encodeText(const QString& text, const QString& encoding) {
    // The name is trimmed and lower-cased only for this test; UTF-8 (or no name) takes the short
    // path because UTF-8 can hold every character and needs no numeric references.
    const QString e = encoding.trimmed().toLower();
    if (e.isEmpty() || e == QLatin1String("utf-8") || e == QLatin1String("utf8")) return text.toUtf8();
    // An encoding name neither side of Qt knows makes the whole function return nullopt, which
    // exportHtml reports as an unknown encoding.
    const QByteArray name = encoding.toLatin1();
    QStringDecoder decoder(name.constData());
    QStringEncoder encoder(name.constData());
    if (!decoder.isValid() || !encoder.isValid()) return std::nullopt;
    // The set of characters the encoding can hold is built by decoding each byte from 0x80 to
    // 0xFF; whatever decodes to something other than the replacement character counts as known,
    // and bytes below 0x80 are taken as plain ASCII at the check below.
    QByteArray high;
    for (int b = 0x80; b <= 0xFF; ++b)
        high.append(char(b));
    const QString decoded = decoder.decode(high);
    QSet<char32_t> known;
    for (QChar c : decoded)
        if (c != QChar::ReplacementCharacter) known.insert(c.unicode());
    QString safe;
    safe.reserve(text.size());
    // The text is walked by code point, so a surrogate pair is joined first and becomes one
    // reference: U+1F600 turns into "&#128512;", not two references for its halves.
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t cp = text.at(i).unicode();
        if (QChar::isHighSurrogate(cp) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        // Code points below 0x80 and those found in the table pass through; any other, e.g. 8364
        // when the table lacks it, becomes "&#8364;", which a browser shows as the same character.
        if (cp < 0x80 || known.contains(cp))
            safe.append(QChar(char16_t(cp)));
        else
            safe += QStringLiteral("&#") + QString::number(quint32(cp)) + QLatin1Char(';');
    }
    // Any character the encoder still cannot map fails the whole conversion rather than writing a
    // partly wrong page.
    QByteArray out = encoder.encode(safe);
    if (encoder.hasError()) return std::nullopt;
    return out;
}

} // namespace

// The exported entry point for the same conversion that exportHtml uses, so callers get identical
// escaping.
std::optional<QByteArray> encodeHtmlText(const QString& text, const QString& encoding) {
    return encodeText(text, encoding);
}

// Returns the chosen path only when the file was written; a cancelled dialog returns nullopt
// silently, while a failed write shows lastError() first and then returns nullopt.
std::optional<QString> Grid::exportHtmlWithDialog(const QString& proposed, const GridExportOptions& options) {
    const auto path = Messages::saveFile(this, QStringLiteral("Експорт в HTML"), proposed,
                                         QStringLiteral("HTML File (*.htm *.html)"), QStringLiteral("htm"));
    if (!path) return std::nullopt;
    if (exportHtml(*path, options)) return path;
    Messages::show(this, QStringLiteral("Грешка"), QStringLiteral("Файлът не може да бъде записан!"),
                   Icon::Error, lastError());
    return std::nullopt;
}

// Same flow as the HTML variant, reduced to a bool: false both for a cancelled dialog and, after
// the error message, for a failed write.
bool Grid::exportXlsxWithDialog(const QString& proposed, const GridExportOptions& options) {
    const auto path =
        Messages::saveFile(this, QStringLiteral("Експорт в Excel"), proposed,
                           QStringLiteral("Microsoft Excel Worksheet (*.xlsx)"), QStringLiteral("xlsx"));
    if (!path) return false;
    if (exportXlsx(*path, options)) return true;
    Messages::show(this, QStringLiteral("Грешка"), QStringLiteral("Файлът не може да бъде записан!"),
                   Icon::Error, lastError());
    return false;
}

// The method is const, so lastError_ must be mutable to carry the reason for a false return.
bool Grid::exportXlsx(const QString& path, const GridExportOptions& options) const {
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook* wb = workbook_new(file.constData());
    if (!wb) {
        lastError_ = QStringLiteral("Файлът не може да бъде създаден: ") + path;
        return false;
    }
    const QByteArray sheet = options.sheetName.toUtf8();
    // An empty sheet name passes nullptr so the library picks its default name; a name the library
    // rejects yields no worksheet, and the workbook is closed before reporting.
    lxw_worksheet* ws = workbook_add_worksheet(wb, options.sheetName.isEmpty() ? nullptr : sheet.constData());
    if (!ws) {
        workbook_close(wb);
        lastError_ = QStringLiteral("Невалидно име на лист: ") + options.sheetName;
        return false;
    }
    // One lxw_format per distinct number format and look, keyed like "0.00|4", so a large grid
    // does not add a new format for every cell.
    QHash<QString, lxw_format*> formats;
    enum Look { Plain = 0, Bold = 1, Group = 2, Header = 3, Foot = 4 };
    auto format = [&](const QString& numFmt, int look) -> lxw_format* {
        const QString key = numFmt + QLatin1Char('|') + QString::number(look);
        if (lxw_format* f = formats.value(key)) return f;
        lxw_format* f = workbook_add_format(wb);
        if (!numFmt.isEmpty()) format_set_num_format(f, numFmt.toUtf8().constData());
        // Every look except Plain is bold; Group, Foot and Header then add their fill, and Header
        // also a thin bottom border.
        if (look != Plain) format_set_bold(f);
        if (look == Group) format_set_bg_color(f, 0xE6EAF0);
        if (look == Foot) format_set_bg_color(f, 0xEEEEE8);
        if (look == Header) {
            format_set_bg_color(f, 0xD8D8D8);
            format_set_bottom(f, LXW_BORDER_THIN);
        }
        formats.insert(key, f);
        return f;
    };
    auto text = [&](lxw_row_t row, lxw_col_t col, const QString& s, lxw_format* f) {
        worksheet_write_string(ws, row, col, s.toUtf8().constData(), f);
    };

    // Output column i always stands for grid column cols[i], so widths, captions and values are
    // looked up through cols.
    const QList<int> cols = shownColumns();
    lxw_row_t row = 0;
    for (const QString& t : options.titleLines)
        text(row++, 0, t, format({}, Bold));
    // A blank row separates title lines from the header only when there are titles.
    if (!options.titleLines.isEmpty()) ++row;
    for (int i = 0; i < cols.size(); ++i) {
        const GridColumn& c = columns().at(cols.at(i));
        text(row, lxw_col_t(i), c.caption, format({}, Header));
        // Pixel widths become character widths at 7 px each, floored at 6: 140 px gives 20, while
        // 35 px would give 5 and is raised to 6.
        worksheet_set_column(ws, lxw_col_t(i), lxw_col_t(i), qMax(6.0, widths_.at(cols.at(i)) / 7.0),
                             nullptr);
    }
    ++row;

    // An invalid value leaves the cell empty; a column with a display function is always written
    // as its display text, whatever its type.
    auto writeValue = [&](lxw_row_t r, lxw_col_t col, const GridColumn& c, const QVariant& v, int look) {
        if (!v.isValid()) return;
        if (c.display) {
            text(r, col, c.display(v), format({}, look));
            return;
        }
        switch (c.type) {
        case ColumnType::Int:
        case ColumnType::Float:
        case ColumnType::Money: {
            const QString pattern = gridfmt::effectiveFormat(c);
            // The value is rounded by the column's parsed pattern before writing, and the same
            // pattern is turned into an Excel number format, so the cell keeps a real number.
            const double n = gridfmt::roundToPattern(v.toDouble(), gridfmt::parsePattern(pattern));
            worksheet_write_number(ws, r, col, n, format(gridfmt::excelNumberFormat(pattern), look));
            break;
        }
        case ColumnType::Date: {
            lxw_datetime dt = toLxw(v.toDate());
            worksheet_write_datetime(ws, r, col, &dt, format(gridfmt::excelFormat(c), look));
            break;
        }
        case ColumnType::DateTime: {
            const QDateTime d = v.toDateTime();
            lxw_datetime dt = toLxw(d.date(), d.time());
            worksheet_write_datetime(ws, r, col, &dt, format(gridfmt::excelFormat(c), look));
            break;
        }
        case ColumnType::Time:
            // Times are stored as a fraction of a day, the way spreadsheets count them: 06:00 is
            // 21600000 / 86400000 = 0.25.
            worksheet_write_number(ws, r, col, v.toTime().msecsSinceStartOfDay() / 86400000.0,
                                   format(gridfmt::excelFormat(c), look));
            break;
        case ColumnType::Bool:
        case ColumnType::Text:
            text(r, col, gridfmt::cellText(c, v), format({}, look));
            break;
        }
    };
    // Node -1 asks the model for the grand footer; an empty summary list still gets a blank cell
    // so the footer fill runs across the whole row.
    auto writeSummaries = [&](lxw_row_t r, int node, int look) {
        for (int i = 0; i < cols.size(); ++i) {
            const int c = cols.at(i);
            const QList<GridSummary> list = model_->footerSummariesAt(node, c);
            if (list.isEmpty()) {
                if (look == Foot) worksheet_write_blank(ws, r, lxw_col_t(i), format({}, look));
                continue;
            }
            // A single summary is written as a number when its pattern has a numeric part, or
            // through writeValue when it has neither pattern, format nor Text kind; everything
            // else, including several summaries in one cell, falls through to the model's footer
            // text.
            if (list.size() == 1) {
                const GridSummary& s = list.first();
                const QString pattern = model_->summaryPattern(s);
                const gridfmt::NumberPattern p = gridfmt::parsePattern(pattern);
                const QVariant v = model_->summaryValue(node, s);
                if (!pattern.isEmpty() && p.hasNumber && v.isValid()) {
                    worksheet_write_number(ws, r, lxw_col_t(i), gridfmt::roundToPattern(v.toDouble(), p),
                                           format(gridfmt::excelNumberFormat(pattern), look));
                    continue;
                }
                if (pattern.isEmpty() && s.kind != SummaryKind::Text && s.format.isEmpty()) {
                    writeValue(r, lxw_col_t(i), columns().at(c), v, look); // min/max of a date or text
                    continue;
                }
            }
            text(r, lxw_col_t(i), model_->footerText(node, c), format({}, look));
        }
    };

    // Outline levels are set only when grouping is active, so an ungrouped export has no outline.
    const bool grouped = !grouping().isEmpty();
    for (const GridLine& line : lines(options.rows)) {
        switch (line.kind) {
        case GridLine::Group:
            // A group row puts its caption in the first column and fills the remaining columns
            // with blanks in the same format, so the shading spans the row.
            text(row, 0, model_->groupText(line.node), format({}, Group));
            for (int i = 1; i < cols.size(); ++i)
                worksheet_write_blank(ws, row, lxw_col_t(i), format({}, Group));
            break;
        case GridLine::Row:
            for (int i = 0; i < cols.size(); ++i)
                writeValue(row, lxw_col_t(i), columns().at(cols.at(i)),
                           model_->value(line.sourceRow, cols.at(i)),
                           columns().at(cols.at(i)).bold ? Bold : Plain);
            break;
        case GridLine::GroupFooter:
            writeSummaries(row, line.node, Foot);
            break;
        case GridLine::Footer:
            writeSummaries(row, -1, Foot);
            break;
        }
        // The level is capped at 7, the deepest outline level the format supports, so a level 9
        // line sits at 7; the grand footer is left at level 0 so it stays visible when groups
        // collapse.
        if (grouped && line.kind != GridLine::Footer) {
            lxw_row_col_options o{};
            o.level = uint8_t(qMin(line.level, 7));
            worksheet_set_row_opt(ws, row, LXW_DEF_ROW_HEIGHT, nullptr, &o);
        }
        ++row;
    }
    // The file is written when the workbook is closed, so errors such as an unwritable path
    // surface only here.
    const lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR) {
        lastError_ = QString::fromUtf8(lxw_strerror(err)) + QStringLiteral(": ") + path;
        return false;
    }
    return true;
}

bool Grid::exportHtml(const QString& path, const GridExportOptions& options) const {
    // A blank encoding falls back to utf-8, and the same name goes into the META charset and into
    // encodeText, so the declared and actual encodings agree.
    const QString enc =
        options.encoding.trimmed().isEmpty() ? QStringLiteral("utf-8") : options.encoding.trimmed();
    const QList<int> cols = shownColumns();
    QStringList out;
    // The title stands on the fourth line and the body opens on a line of its own, so that
    // a caller may rewrite the page line by line.
    out << QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">")
        << QStringLiteral("<HTML>") << QStringLiteral("<HEAD>")
        << QStringLiteral("<TITLE>") + htmlEscape(options.title) + QStringLiteral("</TITLE>")
        << QStringLiteral("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=") + enc +
               QStringLiteral("\">")
        << QStringLiteral("<STYLE TYPE=\"text/css\">")
        << QStringLiteral(
               "TABLE { border-collapse: collapse; font-family: Arial, sans-serif; font-size: 10pt }")
        << QStringLiteral("TD, TH { border: 1px solid #B0B0B0; padding: 2px 4px }")
        << QStringLiteral("TH { background: #D8D8D8; text-align: left }")
        << QStringLiteral("TR.group TD { background: #E6EAF0; font-weight: bold }")
        << QStringLiteral("TR.footer TD { background: #EEEEE8; font-weight: bold }")
        << QStringLiteral(".header { font-family: Arial, sans-serif; font-size: 12pt }")
        << QStringLiteral("</STYLE>") << QStringLiteral("</HEAD>")
        << QStringLiteral("<BODY BGCOLOR=\"#FFFFFF\">");
    if (!options.titleLines.isEmpty()) {
        QStringList t;
        for (const QString& l : options.titleLines)
            t << htmlEscape(l);
        out << QStringLiteral("<P CLASS=\"header\"><B>") + t.join(QStringLiteral("<BR>")) +
                   QStringLiteral("</B></P>");
    }
    out << QStringLiteral("<TABLE>");
    QString head = QStringLiteral("<TR>");
    for (int c : cols)
        head += QStringLiteral("<TH>") + htmlEscape(columns().at(c).caption) + QStringLiteral("</TH>");
    out << head + QStringLiteral("</TR>");
    // Every line kind uses lineText for its cells; text colour and bold apply only to data rows,
    // and an empty cell gets &nbsp; so its borders still draw.
    auto cells = [&](const GridLine& line) {
        QString s;
        for (int c : cols) {
            const GridColumn& col = columns().at(c);
            const QString t = lineText(line, c);
            s += QStringLiteral("<TD");
            if (gridfmt::effectiveAlignment(col) & Qt::AlignRight) s += QStringLiteral(" ALIGN=\"right\"");
            if (gridfmt::effectiveAlignment(col) & Qt::AlignHCenter) s += QStringLiteral(" ALIGN=\"center\"");
            if (line.kind == GridLine::Row && col.color.isValid())
                s += QStringLiteral(" STYLE=\"color: ") + col.color.name() + QStringLiteral("\"");
            s += QLatin1Char('>');
            QString body = t.isEmpty() ? QStringLiteral("&nbsp;") : htmlEscape(t);
            if (line.kind == GridLine::Row && col.bold && !t.isEmpty())
                body = QStringLiteral("<B>") + body + QStringLiteral("</B>");
            s += body + QStringLiteral("</TD>");
        }
        return s;
    };
    for (const GridLine& line : lines(options.rows)) {
        switch (line.kind) {
        case GridLine::Group:
            // The group caption spans all shown columns (at least one) and is indented 4 px plus
            // 16 px per level, so a level 2 group starts at 36 px.
            out << QStringLiteral("<TR CLASS=\"group\"><TD COLSPAN=\"") +
                       QString::number(qMax(1, int(cols.size()))) +
                       QStringLiteral("\" STYLE=\"padding-left: ") + QString::number(4 + line.level * 16) +
                       QStringLiteral("px\">") + htmlEscape(model_->groupText(line.node)) +
                       QStringLiteral("</TD></TR>");
            break;
        case GridLine::Row:
            out << QStringLiteral("<TR>") + cells(line) + QStringLiteral("</TR>");
            break;
        case GridLine::GroupFooter:
        case GridLine::Footer:
            out << QStringLiteral("<TR CLASS=\"footer\">") + cells(line) + QStringLiteral("</TR>");
            break;
        }
    }
    out << QStringLiteral("</TABLE>") << QStringLiteral("</BODY>") << QStringLiteral("</HTML>");

    // The page is encoded before any file is opened, so an unknown encoding leaves the target
    // untouched.
    const std::optional<QByteArray> bytes = encodeText(out.join(QLatin1Char('\n')) + QLatin1Char('\n'), enc);
    if (!bytes) {
        lastError_ = QStringLiteral("Неизвестно кодиране: ") + enc;
        return false;
    }
    // QSaveFile replaces the target only on commit, so a failed open, a short write or a failed
    // commit keeps any existing file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(*bytes) != bytes->size() || !f.commit()) {
        lastError_ = QStringLiteral("Файлът не може да бъде записан: ") + path;
        return false;
    }
    return true;
}

} // namespace kit
