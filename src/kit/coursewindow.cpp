#include "kit/coursewindow.h"

#include "core/formats.h"
#include "kit/dberror.h"
#include "kit/dialogs.h"
#include "kit/help.h"
#include "kit/messages.h"
#include "store/database.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QVBoxLayout>

namespace kit {

namespace {
constexpr int kLineStep = 24; // pixels from one currency line to the next
constexpr int kRateDecimals = 4;
} // namespace

// The dialog takes one date and shows one rate line per currency. The constructor reads the
// currencies and their carried-over starting values. The edits_ list holds the line edits in the
// same order as currencies_, and rateEdit and btnSaveClick depend on that order. Saving runs the
// path check, then parses each line to four decimals and refuses an incomplete set. The dialog
// closes Accepted only after store::storeRates succeeds.
TInpCourse::TInpCourse(AppContext& ctx, const QDate& date, QWidget* parent)
    : QDialog(parent), ctx_(&ctx), date_(date) {
    setObjectName(QStringLiteral("TInpCourse"));
    setWindowTitle(QStringLiteral("Валутни курсове за деня"));
    // An invalid date keeps the generic title.
    if (date_.isValid()) setWindowTitle(QStringLiteral("Валутни курсове за ") + core::fmt::date(date_));

    auto* root = new QVBoxLayout(this);
    root->setSizeConstraint(QLayout::SetFixedSize);
    auto* dateLabel = new QLabel(core::fmt::date(date_), this);
    dateLabel->setObjectName(QStringLiteral("lblDate"));
    QFont bold = dateLabel->font();
    bold.setBold(true);
    dateLabel->setFont(bold);
    root->addWidget(dateLabel);

    store::RateValues start;
    try {
        currencies_ = store::rateCurrencies(*ctx_->db);
        start = store::carriedOverRates(*ctx_->db, currencies_);
    } catch (const store::DbError& e) {
        kit::showDbError(this, e, kit::DbAction::Read);
        currencies_.clear();
    }
    auto* lines = new QGridLayout;
    lines->setVerticalSpacing(0);
    // Rates are entered as they are shown: at most four decimals ("###0.0000").
    const auto* validator = new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^[0-9]{0,9}([.,][0-9]{0,%1})?$").arg(kRateDecimals)), this);
    for (qsizetype i = 0; i < currencies_.size(); ++i) {
        const store::CurrencyInfo& c = currencies_[i];
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("edtRate%1").arg(c.id));
        edit->setValidator(validator);
        edit->setAlignment(Qt::AlignRight);
        edit->setFixedWidth(110);
        // value(i) gives an empty entry when there is no starting rate for this index, so such a
        // currency starts blank.
        if (start.value(i)) edit->setText(core::fmt::rate(*start[i]));
        auto* label = new QLabel(QStringLiteral("лева за 1 ") + c.code, this);
        label->setObjectName(QStringLiteral("lblRate%1").arg(c.id));
        lines->addWidget(edit, int(i), 0);
        lines->addWidget(label, int(i), 1);
        lines->setRowMinimumHeight(int(i), kLineStep);
        edits_ << edit;
    }
    root->addLayout(lines);

    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton(QStringLiteral("Запис"), this);
    save->setObjectName(QStringLiteral("btnSave"));
    save->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Отказ"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setAutoDefault(false);
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    root->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, &TInpCourse::btnSaveClick);
    connect(cancel, &QPushButton::clicked, this, &TInpCourse::btnCancelClick);

    kit::Help::bindF1(this, QStringLiteral("inp_course"));
    focusFirst();
}

QLineEdit* TInpCourse::rateEdit(int currencyId) const {
    for (qsizetype i = 0; i < currencies_.size(); ++i)
        if (currencies_[i].id == currencyId) return edits_[i];
    return nullptr;
}

void TInpCourse::focusFirst() {
    if (edits_.isEmpty()) return;
    edits_.first()->setFocus();
    edits_.first()->selectAll();
}

void TInpCourse::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Focus is set again on show so the first rate is focused and selected when the dialog
    // appears.
    focusFirst();
}

void TInpCourse::btnSaveClick() {
    // A failed path check closes the dialog without saving anything.
    if (!ctx_->checkPath()) {
        QDialog::done(QDialog::Rejected);
        return;
    }
    store::RateValues rates;
    for (QLineEdit* e : edits_)
        rates << core::fmt::parseNumber(e->text(), kRateDecimals);
    // When the set is incomplete, the warning shows and the dialog stays open with the first line
    // selected.
    if (!store::ratesComplete(rates)) {
        kit::Messages::show(this, QStringLiteral("Внимание"),
                            QStringLiteral("Не можете да въвеждате нулеви стойности за валутен курс"),
                            kit::Icon::Warning);
        focusFirst();
        return;
    }
    try {
        store::storeRates(*ctx_->db, date_, currencies_, rates);
    } catch (const store::DbError& e) {
        kit::showDbError(this, e);
        return;
    } catch (const store::Refusal& r) {
        kit::showRefusal(this, r);
        focusFirst();
        return;
    }
    QDialog::done(QDialog::Accepted);
}

void TInpCourse::btnCancelClick() {
    QDialog::done(QDialog::Rejected);
}

// The window closes through its buttons only (no Esc, no close box).
void TInpCourse::reject() {}

// The dialog lives on the stack for the modal run. The result is true only when saving succeeded.
bool TInpCourse::enterRates(AppContext& ctx, const QDate& date, QWidget* parent) {
    TInpCourse w(ctx, date, parent);
    return Dialogs::accepted(w);
}

} // namespace kit
