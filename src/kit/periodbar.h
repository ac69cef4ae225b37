#pragma once
#include <QDate>
#include <QWidget>

class QDateEdit;
class QToolButton;

namespace kit {

// The period of a list or report: a start and an end date ("dd.MM.yyyy"), each with a
// button that sets it to today. Neither date can pass today; moving one date past the
// other drags the other along, so the start never lies after the end.
//   auto* period = new kit::PeriodBar("От дата", "До дата", this);
//   connect(period, &kit::PeriodBar::changed, ...);   // the user moved a date
// With setAllowEmpty(true) either date may be left empty (a button beside it clears it, and
// from()/to() return an invalid date); the rules then apply only between dates given.
class PeriodBar : public QWidget {
    Q_OBJECT
public:
    PeriodBar(const QString& fromCaption, const QString& toCaption, QWidget* parent = nullptr);

    QDate from() const;
    QDate to() const;
    // Sets both dates (by the same rules) without emitting changed().
    // An invalid date empties its box when empty dates are allowed.
    void setPeriod(const QDate& from, const QDate& to);
    void setAllowEmpty(bool on);
    QDateEdit* fromEdit() const { return from_; }
    QDateEdit* toEdit() const { return to_; }
    QToolButton* fromTodayButton() const { return fromToday_; }
    QToolButton* toTodayButton() const { return toToday_; }
    QToolButton* fromClearButton() const { return fromClear_; }
    QToolButton* toClearButton() const { return toClear_; }

Q_SIGNALS:
    void changed();

private:
    void fromChanged();
    void toChanged();

    QDateEdit* from_;
    QDateEdit* to_;
    QToolButton* fromToday_;
    QToolButton* toToday_;
    QToolButton* fromClear_ = nullptr;
    QToolButton* toClear_ = nullptr;
    bool allowEmpty_ = false;
    bool adjusting_ = false;
};

} // namespace kit
