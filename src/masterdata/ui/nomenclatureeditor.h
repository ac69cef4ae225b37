#pragma once
#include "masterdata/nomenclature.h"
#include "masterdata/ui/modelswindow.h"

#include "kit/listwindow.h"

#include <QPointer>

class QLabel;
class QPushButton;

namespace kit {
struct AppContext;
class Grid;
} // namespace kit

namespace masterdata {

// "Редакция/въвеждане на номенклатурата": all models, active and inactive, grouped by
// article, with the model window for new and edited models. The grid's layout is kept
// under "Grids/Nom" of the settings.
class NomenclatureEditor : public kit::ListWindow {
    Q_OBJECT
public:
    explicit NomenclatureEditor(kit::AppContext& ctx, QWidget* parent = nullptr);

    int currentModelId() const;
    bool selectModel(int id);
    // Selects the model carrying this goods code (also one stored since the grid was read).
    bool selectByCode(const QString& code);
    void reload(int selectId = 0);
    // The model window while it is open over the editor.
    ModelWindow* modelWindow() const { return modelWindow_; }

    // The grid's layout name: settings group "Grids/Nom".
    static constexpr const char* kLayoutName = "Nom";

public Q_SLOTS:
    void newRecord() override;
    void editRecord() override;
    void deleteRecord() override;
    // A code from the scanner or confirmed by hand: with the model window open it goes
    // there; otherwise the model carrying it is selected. The editor and its model window
    // also take codes through the scanner dispatch while they are shown.
    void onScannedCode(const QString& code, bool byHand = false);

    void expandSelection();
    void collapseSelection();
    void expandAll();
    void collapseAll();

Q_SIGNALS:
    // As the editor closes: the model selected last and whether it is active, so that the
    // main window can select it again.
    void closedOnModel(int modelId, bool active);

protected:
    void done(int r) override;

private:
    void runModelWindow(const ModelData& model);
    void onCurrentChanged();

    QLabel* lblMarka_;
    QLabel* lblModel_;
    QLabel* lblArt_;
    QPointer<ModelWindow> modelWindow_;
};

} // namespace masterdata
