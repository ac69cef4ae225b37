#pragma once
#include "invoices/registers.h"
#include "invoices/ui/printoutf.h"
#include "kit/report/report.h"
#include "kit/reportwindow.h"

#include <QFrame>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kit {
class Grid;
}

namespace invoices {

// The drop-down "Съдържание" of a register: the lines of the invoice selected, in a pop-up
// titled "Съдържание на фактурата".
class ContentPopup : public QFrame {
    Q_OBJECT
public:
    explicit ContentPopup(RegisterKind kind, QWidget* parent);
    kit::Grid* grid() const { return grid_; }
    QLabel* title() const { return title_; }

private:
    kit::Grid* grid_;
    QLabel* title_;
};

// What the register print shows besides its rows.
struct RegisterPrint {
    RegisterKind kind = RegisterKind::Issued;
    QString firm;
    QDate from, to;
    QList<RegisterRow> rows;
    QString fontName = QStringLiteral("Arial");
    int fontSize = 10;
};

// The register of an own firm's invoices in a period: the period, the firm, "Търсене", the
// banded list with the drop-down of the selected invoice's lines, the print with its totals
// and the exports.
class InvoiceRegister : public kit::ReportWindow {
    Q_OBJECT
public:
    InvoiceRegister(kit::AppContext& ctx, RegisterKind kind, QWidget* parent);

    RegisterKind kind() const { return kind_; }
    QComboBox* firmBox() const;
    kit::PeriodBar* period() const;
    // The RecNo of the invoice selected (0: none).
    int currentRecNo() const;
    ContentPopup* contentPopup() const { return popup_; }

    // The A4 register: the title two points above the print font, the firm and the period,
    // one line per invoice, "Общо" with the three totals.
    static kit::report::Report buildReport(const RegisterPrint& data);

public Q_SLOTS:
    // The database path check, then the invoices of the firm in the period.
    int search() override;
    // "Печат": the register in the print preview (nothing on an empty list).
    void printClick();
    void exportExcelClick();
    void exportHtmlClick();
    // Drops the lines of the selected invoice down under its row.
    void showContent();

protected:
    // The lines of the selected invoice into the drop-down.
    void showLines();

    RegisterKind kind_;
    ContentPopup* popup_;
};

// "Справка за издадените фактури": also reprints a stored invoice through the panel "Данни
// за фактурата" and deletes one.
class TsprOutF : public InvoiceRegister {
    Q_OBJECT
public:
    TsprOutF(kit::AppContext& ctx, QWidget* parent = nullptr);

    QGroupBox* reprintPanel() const { return panel_; }
    QComboBox* paymentBox() const { return cbPaym_; }
    QLineEdit* box(const char* name) const; // the panel's boxes by object name
    QPushButton* button(const char* name) const;
    // The panel as typed.
    ReprintData reprintData() const;

public Q_SLOTS:
    // "Повторен печат на фактура": opens the panel for the selected invoice.
    void btnReprintClick();
    // "Печат" of the panel: its checks in order, then the two copies.
    void btnPrintFactClick();
    // "Отказ" of the panel.
    void btnCancelFactClick();
    // "Анулиране на фактура".
    void btnDeleteClick();

private:
    void buildPanel();
    void setPanelOpen(bool open);
    void paymentChanged();

    QGroupBox* panel_ = nullptr;
    QComboBox* cbPaym_ = nullptr;
    int panelRecNo_ = 0;
};

// "Справка за  получените фактури ".
class TsprInpFact : public InvoiceRegister {
    Q_OBJECT
public:
    TsprInpFact(kit::AppContext& ctx, QWidget* parent = nullptr);
};

} // namespace invoices
