/*
 * Dialog for picking a day no later than today, which checks on accept that the exchange rates for
 * that day are available. btnYesClick accepts at once when the database needs no rates or already
 * has a row for the day. Otherwise it hands the day to TInpCourse::enterRates, and the dialog ends
 * accepted only if that succeeds. choose wraps the whole exchange and yields the day only on
 * acceptance.
 */
#include "kit/izbdatewindow.h"

#include "core/clock.h"
#include "kit/coursewindow.h"
#include "kit/dberror.h"
#include "kit/dialogs.h"
#include "kit/messages.h"
#include "store/currencies.h"
#include "store/database.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kit {

TIzbDate::TIzbDate(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(&ctx) {
    setObjectName(QStringLiteral("TIzbDate"));
    setWindowTitle(QStringLiteral("Избор на дата"));
    auto* root = new QVBoxLayout(this);
    // The dialog takes the fixed size of its layout, so it cannot be resized.
    root->setSizeConstraint(QLayout::SetFixedSize);
    date_ = new QDateEdit(core::Clock::today(), this);
    date_->setObjectName(QStringLiteral("dtpDate"));
    date_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    date_->setCalendarPopup(true);
    date_->setMaximumDate(core::Clock::today());
    root->addWidget(date_);
    // No future dates: a day after today goes back to today.
    connect(date_, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        if (d > core::Clock::today()) date_->setDate(core::Clock::today());
    });

    auto* buttons = new QHBoxLayout;
    auto* yes = new QPushButton(QStringLiteral("Да"), this);
    yes->setObjectName(QStringLiteral("btnYes"));
    yes->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Отказ"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // Keeps Enter on the Да button even while Отказ has focus.
    cancel->setAutoDefault(false);
    buttons->addWidget(yes);
    buttons->addWidget(cancel);
    root->addLayout(buttons);
    connect(yes, &QPushButton::clicked, this, &TIzbDate::btnYesClick);
    connect(cancel, &QPushButton::clicked, this, &TIzbDate::btnCancelClick);
    date_->setFocus();
}

QDate TIzbDate::date() const {
    return date_->date();
}

void TIzbDate::setDate(const QDate& d) {
    date_->setDate(d);
}

void TIzbDate::btnYesClick() {
    const QDate d = date();
    try {
        if (!store::ratesNeeded(*ctx_->db) || store::hasRatesRow(*ctx_->db, d)) {
            accept();
            return;
        }
    } catch (const store::DbError& e) {
        kit::showDbError(this, e, kit::DbAction::Read);
        return;
    }
    done(TInpCourse::enterRates(*ctx_, d, this) ? QDialog::Accepted : QDialog::Rejected);
}

void TIzbDate::btnCancelClick() {
    reject();
}

std::optional<QDate> TIzbDate::choose(AppContext& ctx, QWidget* parent) {
    TIzbDate w(ctx, parent);
    if (!Dialogs::accepted(w)) return std::nullopt;
    return w.date();
}

} // namespace kit
