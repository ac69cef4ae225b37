#pragma once
#include "masterdata/nomenclature.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace kit {
struct AppContext;
}

namespace masterdata {

// The fields of one model: brand, article, name, information, goods code and the active
// mark, with "Запис" and "Отказ". The two windows below differ in their checks and in how
// they may be closed.
class ModelFormBase : public QDialog {
    Q_OBJECT
public:
    // The model's ID after a successful "Запис" (0 before).
    int savedId() const { return savedId_; }
    const ModelData& model() const { return model_; }
    // Re-reads the brand and article drop-downs, keeping their choice.
    void reloadLists();

public Q_SLOTS:
    void save();
    virtual void cancel();
    void addBrand();
    void addArticle();
    // A code from the scanner (or confirmed by hand in the goods-code window): up to 13
    // characters become the model's code, a longer one is refused.
    virtual void onScannedCode(const QString& code, bool byHand = false);

protected:
    ModelFormBase(kit::AppContext& ctx, const ModelData& model, const QString& title, QWidget* parent);
    virtual ModelSaveResult post(const ModelData& model) = 0;
    ModelData gather() const;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Puts a scanned code into the code field through the field's character filter.
    void setScannedCode(const QString& code);

    kit::AppContext& ctx_;
    ModelData model_;
    int savedId_ = 0;
    bool finished_ = false;
    QComboBox* cbMarka_;
    QComboBox* cbArt_;
    QLineEdit* edModel_;
    QLineEdit* edNote_;
    QLineEdit* edBarkod_;
    QCheckBox* chkActive_;

private:
    void fillCombo(QComboBox* combo, const QList<NamedRow>& rows, int selectId);
    void applyRefusal(const ModelRefusal& refusal);
};

// "Въвеждане / редакция на стока": the model window of the nomenclature editor. Run it
// modally; Accepted means the model was stored (savedId()).
class ModelWindow : public ModelFormBase {
    Q_OBJECT
public:
    // model.id == 0: a new model.
    ModelWindow(kit::AppContext& ctx, const ModelData& model, QWidget* parent = nullptr);

protected:
    ModelSaveResult post(const ModelData& model) override;
};

// "Въвеждане на нов артикул": opened from the main window ("Нов артикул", "Редакция") and
// for a scanned code that no model has. It is shown without a modal loop while the main
// window waits; it closes only through "Запис" and "Отказ" and then emits finished().
class NewModelWindow : public ModelFormBase {
    Q_OBJECT
public:
    // model.id == 0: a new model (always active). `codeLocked`: the code came from the
    // scanner and may not be changed.
    NewModelWindow(kit::AppContext& ctx, const ModelData& model, bool codeLocked = false,
                   QWidget* parent = nullptr);

    // Creates the window over `mainWindow`, which it blocks until it closes, shows it and
    // returns it; it deletes itself when closed.
    static NewModelWindow* start(kit::AppContext& ctx, QWidget* mainWindow, const ModelData& model,
                                 bool codeLocked = false);

public Q_SLOTS:
    void onScannedCode(const QString& code, bool byHand = false) override;

protected:
    ModelSaveResult post(const ModelData& model) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override {}
};

} // namespace masterdata
