#pragma once
// The dialogs of the second-hand desk: taking a device in, selling it, changing its prices,
// and the consignment contract's window.
#include "kit/appcontext.h"
#include "secondhand/contracts.h"
#include "secondhand/secondhand.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPrinter;
class QSpinBox;
class QTextDocument;
class QTextEdit;

namespace kit {
class PriceBox;
}

namespace secondhand {

// "Приемане на уред": the device, the seller and both prices; "OK" takes the device in as
// one posting (a refusal keeps the dialog open with its field focused), "Отказ" writes
// nothing.
class TfrmSndIntake : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSndIntake(kit::AppContext& ctx, QWidget* parent = nullptr);
    int deviceId() const { return deviceId_; } // the device taken in
    bool printContract() const;
    QLineEdit* field(const char* name) const;
    QCheckBox* payNowBox() const { return cbPayNow_; }
    QCheckBox* printBox() const { return cbPrint_; }

public Q_SLOTS:
    void btnOkClick();

private:
    kit::AppContext& ctx_;
    QCheckBox* cbPayNow_ = nullptr;
    QCheckBox* cbPrint_ = nullptr;
    int deviceId_ = 0;
};

// "Продажба": the buyer and the price of the device; "OK" asks about a price below the buy
// price and sells as one posting.
class TfrmSndSale : public QDialog {
    Q_OBJECT
public:
    TfrmSndSale(kit::AppContext& ctx, const Device& device, QWidget* parent = nullptr);
    bool printContract() const;
    QLineEdit* field(const char* name) const;
    QCheckBox* printBox() const { return cbPrint_; }
    // What the contract needs of the sale, once it is recorded.
    SaleTexts saleTexts() const { return texts_; }

public Q_SLOTS:
    void btnOkClick();

private:
    kit::AppContext& ctx_;
    Device device_;
    kit::PriceBox* edPrice_ = nullptr;
    QCheckBox* cbPrint_ = nullptr;
    SaleTexts texts_;
};

// "Промяна на цени": the buy price (while the seller is unpaid) and the sale price.
class TfrmSndPrices : public QDialog {
    Q_OBJECT
public:
    TfrmSndPrices(kit::AppContext& ctx, const Device& device, QWidget* parent = nullptr);
    kit::PriceBox* buyBox() const { return edBuy_; }
    kit::PriceBox* saleBox() const { return edSale_; }

public Q_SLOTS:
    void btnSaveClick();

private:
    kit::AppContext& ctx_;
    Device device_;
    kit::PriceBox* edBuy_ = nullptr;
    kit::PriceBox* edSale_ = nullptr;
};

// The consignment contract laid out in its fonts: normal Courier New 9, the title Courier
// New 12 bold, underlined and navy, values in bold.
std::unique_ptr<QTextDocument> contractDocument(const QList<Paragraph>& paragraphs);

// "Преглед и печат на договор за консигнация": the contract read-only, "Брой копия",
// "Печат" and "Изход".
class TfrmDogKons : public QDialog {
    Q_OBJECT
public:
    TfrmDogKons(kit::AppContext& ctx, const Device& device, QWidget* parent = nullptr);
    ~TfrmDogKons() override;
    QTextEdit* view() const { return reDog_; }
    QSpinBox* copiesBox() const { return edCopies_; }

public Q_SLOTS:
    void btnPrintClick();

private:
    QTextEdit* reDog_ = nullptr;
    QSpinBox* edCopies_ = nullptr;
};

// Prints the document onto the printer `copies` times in one job (each copy from a new page).
void printCopies(const QTextDocument& document, QPrinter* printer, int copies);

} // namespace secondhand
