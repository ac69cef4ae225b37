#pragma once
#include <QDialog>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace receipt {

// "Приключване на доставка": how the delivery is closed. The print and label choices last
// for the run; payment and invoice start afresh each time.
class TfrmEndDost : public QDialog {
    Q_OBJECT
public:
    struct Choice {
        bool payNow = false;
        bool printList = false;
        bool printLabels = false;
        bool invoice = false;
    };

    // `initialLoading`: nothing is paid and no invoice follows.
    // `total`: the delivery's amount per currency, shown above the choices.
    explicit TfrmEndDost(bool initialLoading, QWidget* parent = nullptr, const QString& total = {});
    Choice choice() const;

    // Asks; nullopt unless "Приключване" was pressed.
    static std::optional<Choice> ask(bool initialLoading, QWidget* parent, const QString& total = {});
    // Back to the states of a new run (tests).
    static void resetRemembered();

    QCheckBox* payNowBox() const { return chkPayNow_; }
    QCheckBox* printListBox() const { return chkPrnOpis_; }
    QCheckBox* printLabelsBox() const { return chkPrnLabels_; }
    QCheckBox* invoiceBox() const { return chkFact_; }
    QString explanation() const;
    QLabel* totalLabel() const { return lbTotal_; }

public Q_SLOTS:
    void btnCloseClick();

protected:
    void done(int r) override;

private:
    void payNowChanged();

    bool initialLoading_;
    QLabel* lbTotal_;
    QCheckBox* chkPayNow_;
    QLabel* lbInfo_;
    QCheckBox* chkPrnOpis_;
    QCheckBox* chkPrnLabels_;
    QCheckBox* chkFact_;
};

} // namespace receipt
