/*
 * Builds the warehouse receipt report and runs the dialog that collects the receipt's number,
 * issuing own firm and recipient before previewing it. TfrmDocData reads a proposed number from
 * the settings when it is built, fills the firm combo from MyInfo and, when the memo names a
 * client in LClients, prefills the recipient. On print it gathers the boxes into a ReceiptData,
 * looks the chosen firm up again for its name and address, hands the data to buildReceipt and
 * previews the result. Only when the user answers that the print came out well is the proposed
 * number confirmed in the settings and the dialog accepted.
 */
#include "sales/ui/docwindows.h"

#include "core/formats.h"
#include "core/money.h"
#include "core/printsetup.h"
#include "core/settings.h"
#include "kit/dberror.h"
#include "kit/dialogs.h"
#include "kit/help.h"
#include "kit/listwindow.h"
#include "kit/messages.h"
#include "printing/ui/nastrprint.h"
#include "sales/documents.h"
#include "store/database.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSqlRecord>
#include <QVBoxLayout>

namespace sales {

namespace {

using kit::report::Text;

// Derives a font from the run's print setup, with the size taken as the setup size plus delta but
// never below 4 points: a setup size of 6 with delta -2 gives 4, and with delta -4 it still gives
// 4.
QFont printFont(int delta, bool bold = false, bool italic = false) {
    const core::PrintSetup& p = core::PrintSetup::current();
    QFont f(p.fontName);
    f.setPointSizeF(std::max(4, p.fontSize + delta));
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

} // namespace

// All positions are in the units of the 210 by 297 page; each band places its items relative to
// its own top.
kit::report::Report buildReceipt(const ReceiptData& d) {
    kit::report::Report r;
    r.documentName = QStringLiteral("Складова разписка");
    r.pageSize = {210, 297};
    r.margins = QMarginsF(25, 10, 10, 10);
    const QFont normal = printFont(0), big = printFont(4, true), heading = printFont(0, true, true),
                caption = printFont(-2, false, true);
    // The printable width that every full-width text and rule spans: 210 - 25 - 10 = 175.
    const double w = r.pageSize.width() - r.margins.left() - r.margins.right();

    auto& title = r.title;
    // A height of 62 leaves room under the second party block, which starts at 40 and ends at 40 +
    // 11 + 5 = 56.
    title.height = 62;
    title.addText({0, 0, w, 9}, QStringLiteral("Складова разписка № ") + d.number, big, Qt::AlignCenter);
    title.addText({0, 9, w, 9}, core::fmt::date(d.date), big, Qt::AlignCenter);
    // Each party block has three rows at top, top + 6 and top + 11: a heading, then the firm name
    // and the address, each with a caption from 5 to 25 and its value from 25 to the right edge.
    const auto party = [&](double top, const QString& who, const QString& name, const QString& address) {
        title.addText({0, top, w, 6}, who, heading);
        title.addText({5, top + 6, 20, 5}, QStringLiteral("Фирма"), caption);
        title.addText({25, top + 6, w - 25, 5}, name, normal);
        title.addText({5, top + 11, 20, 5}, QStringLiteral("Адрес"), caption);
        title.addText({25, top + 11, w - 25, 5}, address, normal);
    };
    party(20, QStringLiteral("Издател:"), d.issuerName, d.issuerAddress);
    party(40, QStringLiteral("Получател:"), d.recipientName, d.recipientAddress);

    // Columns: article, brand, model, unit price, count, sum, currency.
    const QList<std::pair<double, double>> cols = {{0, 40},   {40, 28},  {68, 32}, {100, 22},
                                                   {122, 12}, {134, 25}, {159, 16}};
    // The heads and the fields go index by index with cols; the fields are the keys that each
    // detail row carries, as filled further down.
    const QStringList heads = {QStringLiteral("Артикул"), QStringLiteral("Марка"), QStringLiteral("Модел"),
                               QStringLiteral("Ед.цена"), QStringLiteral("Брой"),  QStringLiteral("Сума"),
                               QStringLiteral("Валута")};
    const QStringList fields = {QStringLiteral("Art"),   QStringLiteral("Marka"), QStringLiteral("Model"),
                                QStringLiteral("Price"), QStringLiteral("Count"), QStringLiteral("Sum"),
                                QStringLiteral("Val")};
    r.columnHeader.height = 7;
    r.detail.height = 6;
    // Each column gets a header text and a detail field in the same cell, made 1.5 narrower than
    // the column so neighbours keep a gap, e.g. the count column runs from 122 to 132.5. Only
    // indices 3 to 5 (unit price, count, sum) are right aligned.
    for (int i = 0; i < cols.size(); ++i) {
        const bool right = i >= 3 && i <= 5;
        const Qt::Alignment align = (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        const QRectF cell(cols[i].first, 0, cols[i].second - 1.5, 6);
        r.columnHeader.addText(cell, heads[i], printFont(0, true), align);
        Text& t = r.detail.add(Text::field(cell, fields[i]));
        t.font = normal;
        t.alignment = align;
        // Only the price and the sum go through the money format; the count prints as its raw
        // value.
        if (fields[i] == QLatin1String("Price") || fields[i] == QLatin1String("Sum"))
            t.format = [](const QVariant& v) { return core::fmt::money(v.toDouble()); };
    }
    // The rule sits at 6.5, just under the 6-high header cells and inside the 7-high band.
    r.columnHeader.add<kit::report::Line>(QPointF(0, 6.5), QPointF(w, 6.5));

    // One map row per basket line, keyed by the same names as the detail fields; the currency goes
    // in as its code, not its id.
    auto rows = std::make_shared<kit::report::MapRows>();
    for (const BasketLine& l : d.lines)
        rows->append({{QStringLiteral("Art"), l.art},
                      {QStringLiteral("Marka"), l.marka},
                      {QStringLiteral("Model"), l.model},
                      {QStringLiteral("Price"), l.price},
                      {QStringLiteral("Count"), l.count},
                      {QStringLiteral("Sum"), l.sum},
                      {QStringLiteral("Val"), core::currencyCode(l.valId)}});
    r.data = rows;

    auto& sum = r.summary;
    sum.add<kit::report::Line>(QPointF(0, 1), QPointF(w, 1), 0.5); // the 2-unit rule
    sum.addText({0, 3, 20, 6}, QStringLiteral("Суми:"), printFont(0, true));
    // A currency whose total is exactly 0 gets no row. The rows stack 6 apart from 3, so with two
    // non-zero currencies they sit at 3 and 9.
    const core::PerCurrency totals = totalsByCurrency(d.lines);
    double y = 3;
    for (int c : core::currencyIds()) {
        if (totals[c] == 0) continue;
        sum.addText({25, y, 20, 6}, core::currencyCode(c), normal);
        sum.addText({45, y, 35, 6}, core::fmt::money(totals[c]), normal, Qt::AlignRight | Qt::AlignVCenter);
        y += 6;
    }
    // The signature and clerk rows start 8 below the last total row. With two currencies y is 3 +
    // 12 + 8 = 23, and the band ends at 23 + 16 = 39.
    y += 8;
    sum.addText({0, y, w, 6}, QStringLiteral("Подпис и печат:...................................."), normal);
    sum.addText({0, y + 8, w, 6}, QStringLiteral("Издал: ") + d.clerkName, normal);
    sum.height = y + 16;
    return r;
}

// ------------------------------------------------------------------ "Данни за документа"

TfrmDocData::TfrmDocData(kit::AppContext& ctx, const QDate& date, const QList<BasketLine>& lines,
                         const QString& memo, QWidget* parent)
    : QDialog(parent), ctx_(ctx), date_(date), lines_(lines) {
    setObjectName(QStringLiteral("TfrmDocData"));
    setWindowTitle(QStringLiteral("Данни за документа"));
    core::Settings settings;
    // The proposed number is read once and kept in proposed_; it is only confirmed at the end of
    // btnPrintClick, after the user says the print came out well.
    proposed_ = proposedReceiptNumber(settings);

    edNumber_ = new QLineEdit(QString::number(proposed_), this);
    edNumber_->setObjectName(QStringLiteral("edNumber"));
    // Up to five digits, with an empty box allowed; the text is printed as typed.
    edNumber_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), edNumber_));
    cbFirm_ = new QComboBox(this);
    cbFirm_->setObjectName(QStringLiteral("cbFirm"));
    edName_ = new QLineEdit(this);
    edName_->setObjectName(QStringLiteral("edName"));
    edName_->setMaxLength(30);
    edAdres_ = new QLineEdit(this);
    edAdres_->setObjectName(QStringLiteral("edAdres"));
    edAdres_->setMaxLength(60);
    try {
        // Each own firm is added with its ID as the item data, which btnPrintClick uses to look
        // the issuer up again.
        for (const QSqlRecord& f : ctx_.db->select(QStringLiteral("MyInfo"), {}, {QStringLiteral("Name")}))
            cbFirm_->addItem(f.value(QStringLiteral("Name")).toString(), f.value(QStringLiteral("ID")));
        // A memo that exactly matches a client's Name prefills the recipient; with no match the
        // boxes stay empty for the user to fill or pick.
        if (!memo.isEmpty()) {
            if (const auto c = ctx_.db->locate(QStringLiteral("LClients"), {{QStringLiteral("Name"), memo}}))
                fillClient(c->value(QStringLiteral("ID")).toInt());
        }
    } catch (const store::DbError& e) {
        // A read error keeps whatever was loaded before it, and the dialog still opens.
        kit::showDbError(this, e, kit::DbAction::Read);
    }
    if (cbFirm_->count() > 0) cbFirm_->setCurrentIndex(0);

    auto* pickClient = kit::makeButton(QStringLiteral("Избор от списъка с клиенти"), "btnClient", this);
    auto* settingsButton = kit::makeButton(QStringLiteral("Настройки печат"), "btnNastr", this);
    auto* print = kit::makeButton(QStringLiteral("Печат"), "btnPrint", this);
    auto* cancel = kit::makeButton(QStringLiteral("Отказ"), "btnCancel", this);
    connect(pickClient, &QPushButton::clicked, this, &TfrmDocData::btnClientClick);
    // The print settings dialog runs modally. buildReceipt reads the current print setup each time
    // it runs, so changes made here show on the next print.
    connect(settingsButton, &QPushButton::clicked, this, [this] {
        printing::ui::TfrmNastrPrint w(this);
        kit::Dialogs::run(w);
    });
    connect(print, &QPushButton::clicked, this, &TfrmDocData::btnPrintClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("№ на документа"), edNumber_);
    form->addRow(QStringLiteral("Фирма-издател"), cbFirm_);
    form->addRow(QStringLiteral("Име (фирма)"), edName_);
    form->addRow(QStringLiteral("Адрес"), edAdres_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(pickClient);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(settingsButton);
    buttons->addStretch();
    buttons->addWidget(print);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

// Copies the name and address of the client with this ID into the boxes; an unknown ID changes
// nothing. Database errors go to the caller, and both callers catch them.
void TfrmDocData::fillClient(int clientId) {
    const auto c = ctx_.db->locate(QStringLiteral("LClients"), {{QStringLiteral("ID"), clientId}});
    if (!c) return;
    edName_->setText(c->value(QStringLiteral("Name")).toString());
    edAdres_->setText(c->value(QStringLiteral("Adres")).toString());
}

void TfrmDocData::btnClientClick() {
    if (!ctx_.checkPath()) return;
    const int id = ctx_.chooseEndClient(this);
    // An id of 0 or less means no client was picked, so the boxes keep their text.
    if (id <= 0) return;
    try {
        fillClient(id);
    } catch (const store::DbError& e) {
        kit::showDbError(this, e, kit::DbAction::Read);
    }
}

void TfrmDocData::btnPrintClick() {
    // A recipient name is required, and a name made only of spaces counts as empty.
    if (edName_->text().trimmed().isEmpty()) {
        kit::Messages::show(this, QStringLiteral("Няма избран клиент"), doctext::kNoRecipient,
                            kit::Icon::Error);
        return;
    }
    ReceiptData d;
    d.number = edNumber_->text();
    d.date = date_;
    d.recipientName = edName_->text();
    d.recipientAddress = edAdres_->text();
    d.clerkName = ctx_.session.userName;
    d.lines = lines_;
    try {
        // The issuer is looked up by the combo's current ID. If no firm is found, the issuer
        // fields stay empty and the receipt is still built.
        if (const auto f =
                ctx_.db->locate(QStringLiteral("MyInfo"), {{QStringLiteral("ID"), cbFirm_->currentData()}})) {
            d.issuerName = f->value(QStringLiteral("Name")).toString();
            d.issuerAddress = f->value(QStringLiteral("Adres")).toString();
        }
        const kit::report::Report report = buildReceipt(d);
        kit::report::preview(report, this, QStringLiteral("Складова разписка"));
    } catch (const store::DbError& e) {
        kit::showDbError(this, e, kit::DbAction::Read);
        return;
    } catch (const std::exception&) {
        kit::Messages::show(this, QStringLiteral("Грешка"), doctext::kNoPrinter, kit::Icon::Error);
        reject();
        return;
    }
    // Answering no leaves the dialog open with the number unconfirmed. Only proposed_ is ever
    // confirmed, not the text typed in the number box.
    if (!kit::Messages::ask(this, QStringLiteral("Печат"), doctext::kAskPrinted, kit::Button::Yes)) return;
    core::Settings settings;
    confirmReceiptPrinted(settings, proposed_);
    accept();
}

} // namespace sales
