#pragma once
#include "kit/appcontext.h"
#include "offers/offer.h"

#include <QDialog>
#include <QWidget>
#include <optional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kit {
class Grid;
}

namespace offers {

// "Данни за офертата / поръчката": one line of the offer: its names, price, count and
// currency, with the stock of the model by shop and its average price beside it. A line
// whose sum is 0 is not kept.
class TfrmAddData : public QDialog {
    Q_OBJECT
public:
    TfrmAddData(kit::AppContext& ctx, int modelId, const OfferLine& line, QWidget* parent = nullptr);

    // The line "Запис" kept (nullopt after "Отказ" or for a sum of 0).
    const std::optional<OfferLine>& kept() const { return kept_; }

    QLineEdit* priceBox() const { return edPrice_; }
    QLineEdit* countBox() const { return edCount_; }
    QLineEdit* sumBox() const { return edSum_; }
    QLineEdit* artBox() const { return edArt_; }
    QLineEdit* modelBox() const { return edModel_; }
    QLineEdit* markaBox() const { return edMarka_; }
    QComboBox* currencyBox() const { return cbVal_; }
    kit::Grid* stockGrid() const { return grStocks_; }
    QLabel* midPriceLabel() const { return lblMid_; }

public Q_SLOTS:
    void btnSaveClick();
    void btnCancelClick();

private:
    // Count × price into "Сума общо" when both read; false (and the box named) otherwise.
    bool updateSum(QLineEdit** bad = nullptr);

    kit::AppContext& ctx_;
    OfferLine line_;
    std::optional<OfferLine> kept_;
    QLineEdit* edArt_;
    QLineEdit* edModel_;
    QLineEdit* edMarka_;
    QLineEdit* edPrice_;
    QLineEdit* edCount_;
    QComboBox* cbVal_;
    QLineEdit* edSum_;
    kit::Grid* grStocks_;
    QLabel* lblMid_;
    QPushButton* btnSave_;
};

// "Данни за офертата": the issuer and the addressee of a print. Made once for the run: the
// addressee and the closing text keep what was typed last; the date and the introduction
// line are set again for every print.
class TfrmIzdOferta : public QDialog {
    Q_OBJECT
public:
    explicit TfrmIzdOferta(kit::AppContext& ctx, QWidget* parent = nullptr);

    // Before showing: today's date, the introduction line of the title, the own firms read
    // again (the first chosen) with its address and telephone. The lines are printed as given.
    void prepare(const QString& title, const QList<OfferLine>& lines);
    // What would be printed now.
    OfferPrint document() const;

    QComboBox* firmBox() const { return cbFirm_; }
    QLineEdit* issuerAddressBox() const { return edIzdAdres_; }
    QLineEdit* issuerPhoneBox() const { return edIzdTel_; }
    QLineEdit* nameBox() const { return edName_; }
    QLineEdit* addressBox() const { return edAdres_; }
    QLineEdit* phoneBox() const { return edTel_; }
    QDateEdit* dateBox() const { return deDate_; }
    QLineEdit* introBox() const { return edIntro_; }
    QPlainTextEdit* closingBox() const { return meClosing_; }

public Q_SLOTS:
    void btnPrintClick();
    void btnTodayClick();
    void btnNastrClick();

private:
    void firmChosen();
    void dateChosen();

    kit::AppContext& ctx_;
    QString title_;
    QList<OfferLine> lines_;
    QComboBox* cbFirm_;
    QLineEdit* edIzdAdres_;
    QLineEdit* edIzdTel_;
    QLineEdit* edName_;
    QLineEdit* edAdres_;
    QLineEdit* edTel_;
    QDateEdit* deDate_;
    QLineEdit* edIntro_;
    QPlainTextEdit* meClosing_;
};

// "Данни за офертата": the offer being assembled, shown in the main window while the main
// window's nomenclature serves it as the goods picker. The list lives in memory only.
class TfrmOferta : public QWidget {
    Q_OBJECT
public:
    // `issuer` lives for the run (the caller keeps it).
    TfrmOferta(kit::AppContext& ctx, TfrmIzdOferta& issuer, QWidget* parent = nullptr);

    const QList<OfferLine>& lines() const { return lines_; }
    // Opens the line window for a model (modal) and keeps the line it saves.
    void addLine(int modelId);

    QComboBox* titleBox() const { return cmbTitle_; }
    kit::Grid* grid() const { return grid_; }
    QPushButton* deleteButton() const { return btnDelete_; }

Q_SIGNALS:
    // "Изход": the main window gives the offer mode up.
    void left();

public Q_SLOTS:
    void btnDeleteClick();
    void btnExportClick();
    void btnPrintClick();
    void btnExitClick();

private:
    void refill(int selectRecNo);
    void updateDelete();

    kit::AppContext& ctx_;
    TfrmIzdOferta& issuer_;
    QList<OfferLine> lines_;
    int nextRecNo_ = 1;
    QComboBox* cmbTitle_;
    kit::Grid* grid_;
    QPushButton* btnDelete_;
    QPushButton* btnExport_;
    QPushButton* btnPrint_;
    QPushButton* btnExit_;
};

} // namespace offers
