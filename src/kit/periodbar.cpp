/*
 * Builds a one-row date range editor: two calendar date boxes, each followed by a button that sets
 * it to today and a clear button that is shown only while empty dates are allowed. Every
 * dateChanged of a box runs fromChanged or toChanged. These clamp the date to today, drag the
 * other box so the start stays on or before the end, and emit changed(). The adjusting_ flag makes
 * the corrections those handlers make, and the two dates setPeriod writes, skip the handlers on
 * re-entry.
 */
#include "kit/periodbar.h"

#include "core/clock.h"
#include "core/formats.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>

namespace kit {

namespace {

QDateEdit* dateEdit(QWidget* parent, const char* name) {
    auto* e = new QDateEdit(core::Clock::today(), parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setDisplayFormat(QString::fromLatin1(core::fmt::kDateFormat));
    e->setCalendarPopup(true);
    return e;
}

QToolButton* todayButton(QWidget* parent, const char* name) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QStringLiteral("Днес"));
    b->setToolTip(QStringLiteral("Днес"));
    // NoFocus keeps a click on the button from taking keyboard focus away from the date box.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The date an empty box holds (shown as blank).
const QDate kEmptyDate(1900, 1, 1);

} // namespace

PeriodBar::PeriodBar(const QString& fromCaption, const QString& toCaption, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    from_ = dateEdit(this, "dtFrom");
    to_ = dateEdit(this, "dtTo");
    fromToday_ = todayButton(this, "btnFromToday");
    toToday_ = todayButton(this, "btnToToday");
    row->addWidget(new QLabel(fromCaption, this));
    row->addWidget(from_);
    row->addWidget(fromToday_);
    fromClear_ = todayButton(this, "btnFromClear");
    fromClear_->setText(QStringLiteral("×"));
    fromClear_->setToolTip(QStringLiteral("Без дата"));
    fromClear_->hide();
    row->addWidget(fromClear_);
    row->addSpacing(8);
    row->addWidget(new QLabel(toCaption, this));
    row->addWidget(to_);
    row->addWidget(toToday_);
    toClear_ = todayButton(this, "btnToClear");
    toClear_->setText(QStringLiteral("×"));
    toClear_->setToolTip(QStringLiteral("Без дата"));
    toClear_->hide();
    row->addWidget(toClear_);
    // Clearing writes the sentinel date, which from()/to() report as an invalid date while empty
    // dates are allowed.
    connect(fromClear_, &QToolButton::clicked, this, [this] { from_->setDate(kEmptyDate); });
    connect(toClear_, &QToolButton::clicked, this, [this] { to_->setDate(kEmptyDate); });
    connect(from_, &QDateEdit::dateChanged, this, &PeriodBar::fromChanged);
    connect(to_, &QDateEdit::dateChanged, this, &PeriodBar::toChanged);
    connect(fromToday_, &QToolButton::clicked, this, [this] { from_->setDate(core::Clock::today()); });
    connect(toToday_, &QToolButton::clicked, this, [this] { to_->setDate(core::Clock::today()); });
}

QDate PeriodBar::from() const {
    // The sentinel only means empty while allowEmpty_ is set; otherwise it is returned as an
    // ordinary date.
    return allowEmpty_ && from_->date() == kEmptyDate ? QDate() : from_->date();
}
QDate PeriodBar::to() const {
    return allowEmpty_ && to_->date() == kEmptyDate ? QDate() : to_->date();
}

void PeriodBar::setAllowEmpty(bool on) {
    allowEmpty_ = on;
    for (QDateEdit* e : {from_, to_}) {
        // With empty dates on, the sentinel becomes the minimum, and QDateEdit shows the special
        // value text (a blank) at its minimum. With them off, the minimum goes back to QDateEdit's
        // default.
        e->setMinimumDate(on ? kEmptyDate : QDate(1752, 9, 14));
        e->setSpecialValueText(on ? QStringLiteral(" ") : QString());
    }
    fromClear_->setVisible(on);
    toClear_->setVisible(on);
}

void PeriodBar::setPeriod(const QDate& from, const QDate& to) {
    // Blocking this widget's own signals drops the changed() that the two handlers below emit. The
    // adjusting_ flag stops the boxes' dateChanged from running the handlers before both dates are
    // set.
    const QSignalBlocker blockThis(this);
    adjusting_ = true;
    from_->setDate(from.isValid() || !allowEmpty_ ? from : kEmptyDate);
    to_->setDate(to.isValid() || !allowEmpty_ ? to : kEmptyDate);
    adjusting_ = false;
    // The rules run only once both dates are in place. For example, from 20.05 and to 10.05 gives
    // to 20.05.
    fromChanged();
    toChanged();
}

void PeriodBar::fromChanged() {
    // Re-entry from the setDate calls below, which emit dateChanged again, stops here.
    if (adjusting_) return;
    adjusting_ = true;
    const QDate today = core::Clock::today();
    if (from_->date() > today) from_->setDate(today);
    // Both dates must be real: with the end empty (the sentinel), nothing is dragged. For example,
    // with the end at 10.03, moving the start to 15.03 moves the end to 15.03.
    if (from().isValid() && to().isValid() && from_->date() > to_->date()) to_->setDate(from_->date());
    adjusting_ = false;
    Q_EMIT changed();
}

void PeriodBar::toChanged() {
    if (adjusting_) return;
    adjusting_ = true;
    const QDate today = core::Clock::today();
    if (to_->date() > today) to_->setDate(today);
    // Mirror of fromChanged: moving the end before the start pulls the start back to it.
    if (from().isValid() && to().isValid() && to_->date() < from_->date()) from_->setDate(to_->date());
    adjusting_ = false;
    Q_EMIT changed();
}

} // namespace kit
