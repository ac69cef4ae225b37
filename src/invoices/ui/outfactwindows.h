#pragma once
#include "invoices/outfact.h"
#include "invoices/ui/printoutf.h"
#include "kit/appcontext.h"

#include <QDialog>
#include <functional>
#include <optional>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kit {
class Grid;
}

namespace invoices {

// A price without VAT and a price with VAT typed in two linked boxes: leaving one computes
// the other (times or divided by 1.2, to the cent); the box without VAT is enabled only for
// a VAT issuer.
class PricePair : public QObject {
    Q_OBJECT
public:
    PricePair(QLineEdit* net, QLineEdit* gross, bool vatIssuer, QObject* parent);
    void setGross(double gross);
    void setNet(double net);
    double net() const;
    double gross() const;
    // The price a line keeps: without VAT for a VAT issuer, with VAT otherwise.
    double linePrice() const { return vat_ ? net() : gross(); }
    bool vatIssuer() const { return vat_; }
    void netLeft();
    void grossLeft();
    // "Запис" pressed while a price box was being typed in: that box counts as left.
    void commitTyped();

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QLineEdit* net_;
    QLineEdit* gross_;
    bool vat_;
};

// "Въвждане на стоки в описа на фактурата": one line (description, count, price).
class TOpisOutF : public QDialog {
    Q_OBJECT
public:
    TOpisOutF(kit::AppContext& ctx, const FactLine& line, bool vatIssuer, QWidget* parent = nullptr);
    static std::optional<FactLine> edit(kit::AppContext& ctx, const FactLine& line, bool vatIssuer,
                                        QWidget* parent);

    FactLine line() const { return line_; }
    QLineEdit* descriptionBox() const { return edStoka_; }
    QLineEdit* countBox() const { return edCount_; }
    QLineEdit* netBox() const { return edNet_; }
    QLineEdit* grossBox() const { return edGross_; }
    QLineEdit* sumBox() const { return edSumNet_; }
    QLineEdit* valueBox() const { return edValue_; }
    PricePair& prices() const { return *prices_; }

public Q_SLOTS:
    void btnSaveClick();

private:
    void follow();
    kit::AppContext& ctx_;
    FactLine line_;
    QLineEdit* edStoka_;
    QLineEdit* edCount_;
    QLineEdit* edNet_;
    QLineEdit* edGross_;
    QLineEdit* edSumNet_;
    QLineEdit* edValue_;
    PricePair* prices_;
};

// "Въвеждане на отстъпка": the value of the one discount of a document.
class TOutFotst : public QDialog {
    Q_OBJECT
public:
    TOutFotst(bool vatIssuer, QWidget* parent = nullptr);
    // The discount line, or nullopt when cancelled.
    static std::optional<FactLine> ask(bool vatIssuer, QWidget* parent);

    QLineEdit* netBox() const { return edNet_; }
    QLineEdit* grossBox() const { return edGross_; }
    PricePair& prices() const { return *prices_; }
    FactLine line() const;

public Q_SLOTS:
    void btnSaveClick();

private:
    QLineEdit* edNet_;
    QLineEdit* edGross_;
    PricePair* prices_;
};

// "Известие": the invoice a credit or debit notice refers to and the notice's value.
class TIzvestieForm : public QDialog {
    Q_OBJECT
public:
    TIzvestieForm(DocKind kind, bool vatIssuer, const FactLine& line, QWidget* parent = nullptr);
    static std::optional<FactLine> ask(DocKind kind, bool vatIssuer, const FactLine& line, QWidget* parent);

    QLineEdit* numberBox() const { return edNomer_; }
    QLineEdit* netBox() const { return edNet_; }
    QLineEdit* grossBox() const { return edGross_; }
    PricePair& prices() const { return *prices_; }
    FactLine line() const { return line_; }
    void numberLeft();

public Q_SLOTS:
    void btnSaveClick();

private:
    DocKind kind_;
    FactLine line_;
    QLineEdit* edNomer_;
    QLineEdit* edNet_;
    QLineEdit* edGross_;
    PricePair* prices_;
};

// "Издаване на фактури": an invoice, credit or debit notice of an own firm to a client. The
// data panel comes first; then the lines; "Запис и печат" stores the document with its lines
// in one posting and offers the two printed copies.
class TOutFact : public QDialog {
    Q_OBJECT
public:
    // `lines`: prices with VAT (a sales basket's lines), converted for a VAT issuer.
    TOutFact(kit::AppContext& ctx, const QList<FactLine>& lines = {}, QWidget* parent = nullptr);

    // The menu's "Издаване на фактури": modal.
    static void open(kit::AppContext& ctx, QWidget* parent);
    // The sales window's "Фактура": not modal, with the basket's lines; the window deletes
    // itself when it closes, and outlives the sales window (it moves to that window's parent).
    static TOutFact* openFromSale(kit::AppContext& ctx, const QList<FactLine>& lines, QWidget* parent);

    const QList<FactLine>& lines() const { return lines_; }
    double total() const;
    QString totalText() const;
    bool panelOpen() const { return panelOpen_; }
    bool vatIssuer() const { return vat_; }
    DocKind kind() const;
    int savedRecNo() const { return recNo_; }
    // The form as the preview and the print show it.
    FactPrint printData() const;

    QGroupBox* panel() const { return pnlData_; }
    QComboBox* firmBox() const { return cbFirm_; }
    QComboBox* kindBox() const { return cbVid_; }
    QLineEdit* numberBox() const { return edFactNo_; }
    QDateEdit* dateBox() const { return deDate_; }
    QComboBox* paymentBox() const { return cbPaym_; }
    QLineEdit* box(const char* name) const; // the panel's other boxes by object name
    QWidget* bankBox() const { return bankBox_; }
    kit::Grid* grid() const { return grid_; }
    QPushButton* button(const char* name) const;
    QLabel* totalLabel() const { return lbTotal_; }
    bool selectLine(int index);

public Q_SLOTS:
    void issuerChanged();
    void btnClientsClick();
    void btnSaveDataClick();
    void btnCancelDataClick();
    void btnDataClick();
    void btnNewClick();
    void btnOtstClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnSavePrintClick();
    void btnExitClick();
    void btnPreviewClick();
    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void buildPanel();
    void setPanelOpen(bool open);
    void refill(int select);
    void paymentChanged();
    void molLeft();
    void numberLeft();
    int currentLine() const;
    OutInvoice document() const;
    void focusField(QLineEdit* e);
    // "Грешно въведени данни" naming the first field at fault, which gets the focus; false
    // when the data are in order.
    bool refuseBadData(const OutInvoice& doc);
    void leave();

    kit::AppContext& ctx_;
    QList<Issuer> issuers_;
    QList<FactLine> lines_;
    bool vat_ = false; // the current issuer's VAT flag (the lines' prices follow it)
    bool panelOpen_ = true;
    bool dataLocked_ = false; // a confirmed notice: its data stay as they are
    bool leaving_ = false;
    int recNo_ = 0;

    QGroupBox* pnlData_;
    QComboBox* cbFirm_;
    QLabel* lbFirm_;
    QComboBox* cbVid_;
    QLineEdit* edFactNo_;
    QDateEdit* deDate_;
    QLineEdit* edContragent_;
    QLineEdit* edAdres_;
    QLineEdit* edMol_;
    QLineEdit* edDanNo_;
    QLineEdit* edBulstat_;
    QComboBox* cbPaym_;
    QWidget* bankBox_;
    QLineEdit* edSmetka_;
    QLineEdit* edKod_;
    QLineEdit* edBanka_;
    QLineEdit* edPlace_;
    QLineEdit* edSystavil_;
    QLineEdit* edPoluchil_;
    QLineEdit* edOtgClient_;
    QLineEdit* edOtgFirm_;
    QLabel* lbHeader_;
    QWidget* linesArea_;
    kit::Grid* grid_;
    QLabel* lbTotal_;
    QPushButton* btnNew_;
    QPushButton* btnOtst_;
    QPushButton* btnEdit_;
    QPushButton* btnDelete_;
    QPushButton* btnSavePrint_;
    QPushButton* btnExit_;
    QPushButton* btnPreview_;
    QPushButton* btnData_;
};

} // namespace invoices
