#pragma once
#include "kit/appcontext.h"
#include "kit/report/report.h"
#include "sales/basket.h"

#include <QDate>
#include <QDialog>

class QComboBox;
class QLineEdit;

namespace sales {

// What the warehouse receipt prints.
struct ReceiptData {
    QString number;
    QDate date;
    QString issuerName, issuerAddress;
    QString recipientName, recipientAddress;
    QString clerkName;
    QList<BasketLine> lines;
};

// "Складова разписка": A4, the print font of the run; title, column header, one detail band
// per line and the totals per currency (those that are 0 left out).
kit::report::Report buildReceipt(const ReceiptData& data);

// "Данни за документа": the receipt's number, the issuing own firm and the recipient, then
// the print and the question whether it printed well.
class TfrmDocData : public QDialog {
    Q_OBJECT
public:
    TfrmDocData(kit::AppContext& ctx, const QDate& date, const QList<BasketLine>& lines, const QString& memo,
                QWidget* parent = nullptr);

    QLineEdit* numberBox() const { return edNumber_; }
    QComboBox* issuerBox() const { return cbFirm_; }
    QLineEdit* nameBox() const { return edName_; }
    QLineEdit* addressBox() const { return edAdres_; }
    int proposed() const { return proposed_; }

public Q_SLOTS:
    void btnPrintClick();
    void btnClientClick();

private:
    void fillClient(int clientId);

    kit::AppContext& ctx_;
    QDate date_;
    QList<BasketLine> lines_;
    int proposed_ = 1;
    QLineEdit* edNumber_;
    QComboBox* cbFirm_;
    QLineEdit* edName_;
    QLineEdit* edAdres_;
};

} // namespace sales
