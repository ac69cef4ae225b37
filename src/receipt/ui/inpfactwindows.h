#pragma once
#include "kit/appcontext.h"
#include "kit/listwindow.h"
#include "receipt/inpfact.h"

#include <QDialog>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kit {
class Grid;
}

namespace receipt {

// "Избор на доставчик": the active suppliers; "Да" or a double click chooses the current one.
class TIzborDostForm : public kit::ListWindow {
    Q_OBJECT
public:
    explicit TIzborDostForm(kit::AppContext& ctx, QWidget* parent = nullptr);

public Q_SLOTS:
    // Opens the suppliers' register and reads the list again.
    void btnRegisterClick();
};

// "Опис на стоката": one line of an input invoice.
class TOpisInpF : public QDialog {
    Q_OBJECT
public:
    TOpisInpF(kit::AppContext& ctx, const InvoiceLine& line, QWidget* parent = nullptr);
    InvoiceLine line() const { return line_; }

    // Asks for a line; nullopt when cancelled.
    static std::optional<InvoiceLine> edit(kit::AppContext& ctx, const InvoiceLine& line, QWidget* parent);

    QComboBox* articleBox() const { return cbArt_; }
    QLineEdit* descriptionBox() const { return edStoka_; }
    QLineEdit* priceWithTaxBox() const { return edCena_; }
    QLineEdit* countBox() const { return edCount_; }
    QLineEdit* priceWithoutTaxBox() const { return edNoDds_; }
    QLineEdit* sumBox() const { return edSum_; }
    QLineEdit* taxBox() const { return edDds_; }

public Q_SLOTS:
    void btnSaveClick();
    void btnCancelClick();
    // What leaving a box does (also run by focus-out when its text was changed).
    void priceWithTaxLeft();
    void priceWithoutTaxLeft();
    void countLeft();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void readBoxes();
    void showValues();

    kit::AppContext& ctx_;
    InvoiceLine line_;
    QComboBox* cbArt_;
    QLineEdit* edStoka_;
    QLineEdit* edCena_;
    QLineEdit* edCount_;
    QLineEdit* edNoDds_;
    QLineEdit* edSum_;
    QLineEdit* edDds_;
};

// "Въвеждане на доставни фактури": the header of a supplier's invoice and its lines. Nothing
// is stored until "Запис и изход", which writes the header, the lines and the invoiced stock
// together.
class TInpFact : public QDialog {
    Q_OBJECT
public:
    TInpFact(kit::AppContext& ctx, const InvoicePreset& preset, QWidget* parent = nullptr);

    // Shows the window modally.
    static void run(kit::AppContext& ctx, const InvoicePreset& preset, QWidget* parent);

    const InvoiceHeader& header() const { return header_; }
    const QList<InvoiceLine>& lines() const { return lines_; }
    bool editingHeader() const { return editingHeader_; }
    double total() const; // Σ SumPrice, as "Всичко (с ДДС) :" shows it
    QString totalText() const;
    // The print's two header lines.
    QStringList printHeader() const;

    QLineEdit* numberBox() const { return edFactNo_; }
    QDateEdit* dateBox() const { return deDate_; }
    QComboBox* firmBox() const { return cbFirm_; }
    QComboBox* paymentBox() const { return cbPaym_; }
    QLineEdit* supplierBox(const char* name) const;
    kit::Grid* grid() const { return grid_; }
    QGroupBox* linesArea() const { return pLines_; }

public Q_SLOTS:
    void btnChooseSupplierClick();
    void btnSaveHeaderClick();
    void btnEditHeaderClick();
    void btnCancelHeaderClick();
    void btnNewLineClick();
    void btnEditLineClick();
    void btnDeleteLineClick();
    void btnPrintClick();
    void btnSaveExitClick();
    void btnExitClick();
    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void numberLeft();
    void readHeader();
    void showHeader();
    void setHeaderEditing(bool editing);
    void refill(int select);
    void takeSupplier(int supplierId);
    void reopenNumber();
    QString firmName() const;

    kit::AppContext& ctx_;
    InvoiceHeader header_;
    InvoiceHeader stored_; // as the last "Запис" of the header left it
    bool headerStored_ = false;
    bool editingHeader_ = true;
    bool leaving_ = false;
    QList<InvoiceLine> lines_;

    QLabel* lbShop_;
    QLineEdit* edFactNo_;
    QDateEdit* deDate_;
    QLineEdit* edContragent_;
    QLineEdit* edBulstat_;
    QLineEdit* edDanNo_;
    QLineEdit* edMol_;
    QLineEdit* edAdres_;
    QComboBox* cbFirm_;
    QComboBox* cbPaym_;
    QCheckBox* chkType_;
    QPushButton* btnChoose_;
    QPushButton* btnSaveHead_;
    QPushButton* btnEditHead_;
    QPushButton* btnCancelHead_;
    QGroupBox* pLines_;
    kit::Grid* grid_;
    QPushButton* btnNewLine_;
    QPushButton* btnEditLine_;
    QPushButton* btnDelLine_;
    QPushButton* btnPrint_;
    QLabel* lbTotal_;
    QPushButton* btnSaveExit_;
    QPushButton* btnExit_;
};

} // namespace receipt
