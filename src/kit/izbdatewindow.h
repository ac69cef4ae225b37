#pragma once
#include "kit/appcontext.h"

#include <QDate>
#include <QDialog>
#include <functional>
#include <optional>

class QDateEdit;

namespace kit {

// "Избор на дата": the date of a stock document. No day after today can be chosen, and on
// "Да" the date's rates row exists (the rates window opens when it is missing and more than
// one currency is active).
//   std::optional<QDate> d = TIzbDate::choose(ctx, parent); // nullopt: the clerk cancelled
class TIzbDate : public QDialog {
    Q_OBJECT
public:
    explicit TIzbDate(AppContext& ctx, QWidget* parent = nullptr);

    QDate date() const;
    // Sets the date box; a day after today becomes today.
    void setDate(const QDate& d);

    // Asks through kit::Dialogs; when "Да" needs the rates window, that one opens in turn.
    static std::optional<QDate> choose(AppContext& ctx, QWidget* parent = nullptr);

public Q_SLOTS:
    void btnYesClick();
    void btnCancelClick();

private:
    AppContext* ctx_;
    QDateEdit* date_ = nullptr;
};

} // namespace kit
