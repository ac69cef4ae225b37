#pragma once
#include "kit/appcontext.h"
#include "kit/inputs.h"
#include "stockops/prices.h"

#include <QDialog>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kit {
class Grid;
struct GridPrintOptions;
} // namespace kit

namespace stockops {

// "Корекция на цени ": the new prices of one revision row, converted through today's rates
// when the currency changes.
class TfrmChange : public QDialog {
    Q_OBJECT
public:
    TfrmChange(const RevisionRow& row, std::optional<store::Rates> rates, QWidget* parent = nullptr);

    Prices prices() const;                     // as the boxes hold them
    kit::PriceBox* priceBox(int column) const; // 1..3
    QComboBox* currencyBox() const { return cbVal_; }
    void setCurrencies(const QList<std::pair<int, QString>>& currencies);

public Q_SLOTS:
    void btnSaveClick();

Q_SIGNALS:
    void saved(const stockops::Prices& prices);

private:
    void currencyChanged();
    void price3Left();

    RevisionRow row_;
    std::optional<store::Rates> rates_;
    int shownCurrency_ = 0; // the currency the boxes' prices are in
    kit::PriceBox* ed_[3];
    QComboBox* cbVal_;
};

// "Промяна на цени в магазин ": the revision of the central warehouse's selling prices,
// saved at once under the stock write lock.
class TfrmRevision : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRevision(kit::AppContext& ctx, QWidget* parent = nullptr);
    ~TfrmRevision() override;

    // The command's checks (an empty nomenclature, no stock, the warehouse locked elsewhere),
    // then the window under the warehouse's lock row.
    static void open(kit::AppContext& ctx, bool nomenclatureEmpty, QWidget* parent);

    kit::Grid* grid() const { return grid_; }
    QLabel* selection() const { return lblSel_; }
    QCheckBox* infoColumn() const { return cbInfo_; }
    // The row dialog while it is open.
    TfrmChange* changeDialog() const { return change_; }
    const QList<RevisionRow>& rows() const { return rows_; }

public Q_SLOTS:
    void btnChangeClick();
    void btnSaveClick();
    void btnExitClick();
    void btnPrintBlankClick();
    void btnPrintChangesClick();

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void fillGrid();
    void showRow(int index);
    void currentChanged();
    bool anyChanged() const;
    void onlyChanged(bool on);
    void printChanges();
    kit::GridPrintOptions printOptions(const QString& heading) const;

    kit::AppContext& ctx_;
    QList<RevisionRow> rows_;
    std::optional<store::Rates> rates_;
    QList<std::pair<int, QString>> currencies_;
    kit::Grid* grid_;
    QLabel* lblSel_;
    QCheckBox* cbInfo_;
    QPushButton* btnChange_;
    QPushButton* btnSave_;
    TfrmChange* change_ = nullptr;
    bool leaving_ = false;
};

} // namespace stockops
