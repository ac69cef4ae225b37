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
class PeriodBar : public QWidget {
    Q_OBJECT
public:
    PeriodBar(const QString& fromCaption, const QString& toCaption, QWidget* parent = nullptr);

    QDate from() const;
    QDate to() const;
    // Sets both dates (by the same rules) without emitting changed().
    void setPeriod(const QDate& from, const QDate& to);
    QDateEdit* fromEdit() const { return from_; }
    QDateEdit* toEdit() const { return to_; }
    QToolButton* fromTodayButton() const { return fromToday_; }
    QToolButton* toTodayButton() const { return toToday_; }

Q_SIGNALS:
    void changed();

private:
    void fromChanged();
    void toChanged();

    QDateEdit* from_;
    QDateEdit* to_;
    QToolButton* fromToday_;
    QToolButton* toToday_;
    bool adjusting_ = false;
};

} // namespace kit
