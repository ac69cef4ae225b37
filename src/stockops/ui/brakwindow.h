#pragma once
#include "kit/appcontext.h"
#include "stockops/scrapping.h"

#include <QDate>
#include <QDialog>
#include <QPoint>
#include <functional>
#include <memory>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kit {
class Grid;
class GoodsCodeWindow;
class PortPause;
class ScannerPort;
} // namespace kit

namespace stockops {

// The main window's scanner: while the scrapping window is shown that port is closed and the
// window reads the scanner through a port of its own (same settings) that feeds `codes`.
struct BrakScanner {
    kit::ScannerPort* mainPort = nullptr;
    kit::GoodsCodeWindow* codes = nullptr;
};

// "Бракуване на стоки": goods of the central warehouse gathered into a scrap list (a line per
// model, or per serial) and written off at once by "Приключване".
class TfrmBrak : public QDialog {
    Q_OBJECT
public:
    using Scanner = BrakScanner;
    TfrmBrak(kit::AppContext& ctx, const QDate& date, QWidget* parent = nullptr, Scanner scanner = {});
    ~TfrmBrak() override;

    // The command: an empty nomenclature, a warehouse without stock or locked elsewhere are
    // refused; the date window asks for the date; the window runs under the warehouse's lock.
    static void open(kit::AppContext& ctx, bool nomenclatureEmpty, QWidget* parent, Scanner scanner = {});

    kit::Grid* stockGrid() const { return grStock_; }
    kit::Grid* listGrid() const { return grList_; }
    QFrame* linePanel() const { return pLine_; }
    QLineEdit* countBox() const { return edCount_; }
    QLabel* maxLabel() const { return lblMax_; }
    QListWidget* serialList() const { return lbSerials_; }
    QLabel* serialCaption() const { return lblSerials_; }
    QLabel* linePanelTitle() const { return lblLineTitle_; }
    kit::ScannerPort* ownPort() const { return port_; }
    const QList<ScrapLine>& lines() const { return lines_; }
    // Selects the stock row of a model.
    bool selectModel(int modelId);

public Q_SLOTS:
    void btnBrakClick();
    void btnLineSaveClick();
    void btnLineCancelClick();
    void btnDeleteClick();
    void btnCloseClick();
    void btnExitClick();

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct StockItem {
        int modelId = 0;
        int count = 0;
        int currencyId = 1;
        QString barkod, art, marka, model, info;
    };
    struct Serial {
        int modelId = 0;
        QString serNo, sis, note;
        int num = 0;
    };
    int currentStock() const; // index into stock_, -1 when none
    void fillList();
    void showPanel(bool on);
    QList<Serial> serialsOf(int modelId) const;
    bool findByCode(const QString& code);
    bool findSerial(const QString& serial);

    kit::AppContext& ctx_;
    QDate date_;
    QList<StockItem> stock_;
    QList<Serial> serials_; // not yet in the list
    QList<ScrapLine> lines_;
    int lineStock_ = -1; // the stock item of the line being entered
    kit::Grid* grStock_;
    kit::Grid* grList_;
    QLabel* lblInfo_;
    QFrame* pLine_;
    QLineEdit* edCount_;
    QLabel* lblMax_;
    QLabel* lblSerials_;
    QListWidget* lbSerials_;
    QPushButton* btnDelete_;
    QLabel* lblLineTitle_;
    bool leaving_ = false;
    Scanner scanner_;
    kit::ScannerPort* port_;
    std::unique_ptr<kit::PortPause> pause_;
    bool panelPlaced_ = false; // the line panel stays where it was dragged to
    std::optional<QPoint> dragOffset_;
};

} // namespace stockops
