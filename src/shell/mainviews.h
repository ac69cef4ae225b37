#pragma once
#include "shell/maincommands.h"

#include <QObject>
#include <QPointer>
#include <QSqlRecord>
#include <functional>

class QAction;
class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QTextEdit;
class QTimer;

namespace kit {
struct AppContext;
class Grid;
class GridFind;
class GoodsCodeWindow;
class ScannerPort;
} // namespace kit

namespace shell {

class DeliveryMode;
class TfrmHistory;
class TvelMain;

// A document window that uses the nomenclature as its picker (the delivery, the offer).
struct PickerClient {
    std::function<bool()> shown;
    // The delivery: the model is already one of its lines.
    std::function<bool(int modelId)> contains;
    // Opens the window that adds the model as a line.
    std::function<void(int modelId)> add;
};

// What the serial-number window gets for one stock row.
struct SerialEdit {
    int shopId = 0;
    int modelId = 0;
    int stockCount = 0;   // how many serials may be entered
    QStringList existing; // the serials the stock row has now
};

// The content of the main window: the nomenclature on the left; the stock of the selected
// model by shop, its description and the serials of the selected stock row on the right;
// the menus and toolbar buttons (MainCommands), the context menu, the keys, the service
// panel, the picker buttons and the history window.
class MainViews : public QObject {
    Q_OBJECT
public:
    // The smallest width of the nomenclature panel; the largest is 3/5 of the window.
    static constexpr int kMinPanelWidth = 250;
    // The "Няма наличности" panel is this much below the centre of the stock area.
    static constexpr int kNoStockDrop = 24;

    explicit MainViews(TvelMain& main);
    ~MainViews() override;

    MainCommands& commands() { return *commands_; }

    // ---- the nomenclature
    kit::Grid* nomenclatureGrid() const { return nomGrid_; }
    kit::Grid* stockGrid() const { return stockGrid_; }
    kit::Grid* serialsGrid() const { return serialsGrid_; }
    bool nomenclatureEmpty() const;
    // The model shown on the right (0 when none); on a group line the group's first model.
    int currentModelId() const { return modelId_; }
    // The stock row selected (0 when none): its shop.
    int currentShopId() const { return shopId_; }
    // Re-reads the nomenclature, keeping the selected model while it is active.
    void reloadNomenclature();
    bool selectModel(int modelId);
    // The scanner: selects the model with this goods code.
    bool selectModelByCode(const QString& code);
    void focusNomenclature();
    // Re-reads the stock and serials of the selected model (after a command that moved goods).
    void refreshStock();
    // The description follows a new selection once the event loop runs; this shows it now.
    void flushDescription();

    // ---- panels
    QWidget* nomenclaturePanel() const { return nomPanel_; }
    QWidget* stockArea() const { return stockArea_; }
    QLabel* noStockPanel() const { return noStock_; }
    QWidget* opisPanel() const { return opisPanel_; }
    QTextEdit* opisText() const { return opis_; }
    QWidget* serialsPanel() const { return serialsPanel_; }
    QWidget* servicePanel() const { return service_; }
    QWidget* pickerPanel() const { return pDost_; }
    QMenu* contextMenu() const { return popup_; }
    // Shows the option-governed panels (description, serials) and lets the stock take the rest.
    void arrangePanels();
    // The picker buttons under the nomenclature, shown while a delivery or an offer uses it.
    void setPickerVisible(bool visible);
    // The right part (stock, description, serials); a delivery hides it while it runs.
    void setDetailsVisible(bool visible);
    // A document window (the delivery) shown in the right part's place; null gives the right
    // part back.
    void setDocument(QWidget* document);

    // ---- clients and windows of other parts
    void setDeliveryClient(PickerClient client) { delivery_ = std::move(client); }
    void setOfferClient(PickerClient client) { offer_ = std::move(client); }
    // The serial-number window for one stock row, shown modally.
    void setSerialWindow(std::function<void(const SerialEdit&)> open);
    // The new-model window for a new model (0) or the selected one.
    void setModelWindow(std::function<void(int modelId)> open);
    TfrmHistory* historyWindow() const;
    // The scanner's port of the main window and the goods-code window it feeds.
    kit::ScannerPort* scannerPort() const { return port_; }
    DeliveryMode* deliveryMode() const { return deliveryMode_; }
    kit::GoodsCodeWindow* codeWindow() const { return codeWindow_; }
    // The find box over the nomenclature.
    kit::GridFind* nomenclatureFind() const { return nomFind_; }

public Q_SLOTS:
    void N1Click(); // "Справка продажби и доставки"
    void N3Click(); // "Разгъване на селекцията"
    void N4Click(); // "Свиване на селекцията"
    void N6Click(); // "Пълно разгъване"
    void N7Click(); // "Пълно свиване"
    void pmnDeactivateClick();
    void btnAddClick();
    void btnNewArtClick();
    void btnEditArtClick();
    void btnEditSNClick();       // "Редакция / въвеждане"
    void btnDelAfterDostClick(); // the service panel's lock clean-up
    void btnHideOpisClick();     // "X"
    void toggleServicePanel();   // Ctrl+Shift+F11
    void saleNowKey();           // F10

Q_SIGNALS:
    // The model shown on the right changed (0: none).
    void modelSelected(int modelId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildNomenclature();
    void buildDetails();
    void buildService();
    void registerWindows();
    void onDatabaseOpened();
    void onDatabaseClosing();
    void onShownFirst();
    void applyOptions();
    void loadNomenclature();
    void nomenclatureChanged();
    void modelStep();
    void stockRowStep();
    void showOpis();
    // Stores the description typed into the panel (for the model it was shown for).
    void storeOpis();
    // A posting on this workstation wrote these tables: the views that show them refresh.
    void onTablesChanged(const QStringList& tables);
    void fillHistory();
    void placeNoStock();
    void clampPanelWidth();
    void refreshService();
    void afterCommand(const QString& command);
    int modelAtCurrent() const;
    QVariant nomValue(const QString& field) const;
    // Runs a read; a failure shows its message and returns false.
    bool guarded(const std::function<void()>& read);
    // The application's run-time state (the main window's context).
    kit::AppContext& state() const;

    TvelMain& main_;
    MainCommands* commands_;

    QSplitter* split_ = nullptr;
    QWidget* nomPanel_ = nullptr;
    kit::Grid* nomGrid_ = nullptr;
    QWidget* pDost_ = nullptr;
    QMenu* popup_ = nullptr;
    QWidget* details_ = nullptr;
    QWidget* stockArea_ = nullptr;
    kit::Grid* stockGrid_ = nullptr;
    QLabel* noStock_ = nullptr;
    QPushButton* btnChangePrice_ = nullptr;
    QWidget* opisPanel_ = nullptr;
    QTextEdit* opis_ = nullptr;
    int opisModel_ = 0;       // the model whose description the panel holds
    bool opisEdited_ = false; // typed into since it was shown
    bool opisRich_ = false;   // shown (and stored) as formatted text
    bool showingOpis_ = false;
    QMetaObject::Connection tablesWatch_;
    QWidget* serialsPanel_ = nullptr;
    kit::Grid* serialsGrid_ = nullptr;
    QPushButton* btnEditSN_ = nullptr;
    QWidget* service_ = nullptr;
    QLabel* serviceState_ = nullptr;
    QLineEdit* prFilter_ = nullptr;
    QPointer<TfrmHistory> history_;
    kit::ScannerPort* port_ = nullptr;
    kit::GoodsCodeWindow* codeWindow_ = nullptr;
    kit::GridFind* nomFind_ = nullptr;
    QPointer<QDialog> nastrPrint_;
    QTimer* opisTimer_ = nullptr;

    DeliveryMode* deliveryMode_ = nullptr;
    PickerClient delivery_;
    PickerClient offer_;
    std::function<void(const SerialEdit&)> serialWindow_;
    std::function<void(int)> modelWindow_;

    bool active_ = false;  // the show step has run: selections show their model
    bool loading_ = false; // a grid is being filled: its signals are ignored
    int modelId_ = 0;
    int shopId_ = 0;
    int stockRows_ = 0;
};

} // namespace shell
