#pragma once
#include "kit/appcontext.h"
#include "receipt/delivery.h"
#include "receipt/inpfact.h"
#include "receipt/ui/dostwindows.h"
#include "store/locks.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class QPushButton;

namespace kit {
class Grid;
}

namespace receipt {

// "Доставка": the delivery being assembled, shown in the main window while it is in delivery
// mode. It holds the shop's lock row for as long as it exists, keeps the list and the serials
// in memory, opens the line dialog for a model, deletes lines, prints and exports the list.
class TfrmDost : public QWidget {
    Q_OBJECT
public:
    // `lock` is the shop's lock row, taken by the caller.
    TfrmDost(kit::AppContext& ctx, DeliveryHeader header, std::unique_ptr<store::ShopLockGuard> lock,
             QWidget* parent = nullptr);
    ~TfrmDost() override;

    const DeliveryHeader& header() const { return header_; }
    const DeliveryList& list() const { return list_; }
    bool contains(int modelId) const { return list_.contains(modelId); }
    // Opens the line dialog for the model (beside the main window, not modal).
    void addLine(int modelId);
    TDostavka* lineDialog() const { return lineDialog_; }
    kit::Grid* grid() const { return grid_; }
    QPushButton* closeButton() const { return btnClose_; }
    // The list's amount per currency ("1 234.50 BGN, 12.00 USD"), shown under the list.
    QString totalText() const;
    QLabel* totalLabel() const { return lbTotal_; }
    // The label window with one row per unit of the lines marked for labels (modal).
    void showLabels();
    // The input invoice a closed delivery hands over (once), when the clerk asked for it.
    std::optional<InvoicePreset> takeInvoice();

    // Starts a delivery: the date, the supplier, the central warehouse's lock row. Null when
    // the clerk cancelled or the shop is locked (the message was shown).
    static std::unique_ptr<TfrmDost> start(kit::AppContext& ctx, QWidget* parent);

Q_SIGNALS:
    // The delivery window is left: the main window leaves delivery mode.
    void left();
    // The line dialog closed (it blocks the main window while it is open).
    void lineDialogClosed();

public Q_SLOTS:
    void btnCloseClick();
    void btnCancelClick();
    void btnDeleteClick();
    void btnPrintClick();
    void btnExportClick();

private:
    void refill(int selectModel);
    void lineSaved(const DeliveryLine& line, const QStringList& serials);

    kit::AppContext& ctx_;
    DeliveryHeader header_;
    std::unique_ptr<store::ShopLockGuard> lock_;
    DeliveryList list_;
    kit::Grid* grid_;
    QLabel* lbTotal_;
    QPushButton* btnClose_;
    QPushButton* btnCancel_;
    QPushButton* btnDelete_;
    QPushButton* btnPrint_;
    QPushButton* btnExport_;
    QPointer<TDostavka> lineDialog_;
    std::optional<InvoicePreset> invoice_;
};

} // namespace receipt
