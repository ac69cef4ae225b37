#pragma once
#include "kit/appcontext.h"
#include "store/currencies.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kit {

// "Валутни курсове за деня": the rates of one date, one line per active currency other than
// the home currency, starting from the newest stored rates. Accepted once the row is stored.
//   bool ok = TInpCourse::enterRates(ctx, date, parent);
class TInpCourse : public QDialog {
    Q_OBJECT
public:
    TInpCourse(AppContext& ctx, const QDate& date, QWidget* parent = nullptr);

    QDate date() const { return date_; }
    const QList<store::CurrencyInfo>& currencies() const { return currencies_; }
    // The input box of a currency (nullptr when the currency has no line).
    QLineEdit* rateEdit(int currencyId) const;

    // Shows the window modally for `date`; true when the rates were stored.
    static bool enterRates(AppContext& ctx, const QDate& date, QWidget* parent = nullptr);

public Q_SLOTS:
    void btnSaveClick();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent* e) override;
    void reject() override;

private:
    void focusFirst();

    AppContext* ctx_;
    QDate date_;
    QList<store::CurrencyInfo> currencies_;
    QList<QLineEdit*> edits_;
};

} // namespace kit
