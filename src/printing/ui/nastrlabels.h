#pragma once
#include "printing/labellayout.h"

#include <QDialog>

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;

namespace printing::ui {

// The layout that printing and the layout dialog start from: the remembered ".lbs" file, or
// the standard layout, with the messages when the remembered file is gone or unusable.
LabelLayout currentLayout(QWidget* parent, bool viewArtcodes);

// The label preview: the label's outline and each shown field at its place; the selected
// field on red, the others on silver.
class LabelPreview : public QWidget {
    Q_OBJECT
public:
    explicit LabelPreview(QWidget* parent = nullptr);
    void showLayout(const LabelLayout& layout, LabelLayout::Field selected);
    QSize sizeHint() const override { return {360, 240}; }
    // Preview captions of the fields.
    static QString caption(LabelLayout::Field f);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    LabelLayout layout_;
    LabelLayout::Field selected_ = LabelLayout::Field::Article;
};

// "Печат на етикети": the label layout dialog.
class TfrmNastrLabels : public QDialog {
    Q_OBJECT
public:
    // Opens with the current layout (the remembered file or the standard one).
    explicit TfrmNastrLabels(bool viewArtcodes, QWidget* parent = nullptr);

    const LabelLayout& layout() const { return layout_; }
    LabelLayout::Field selectedField() const;
    void selectField(LabelLayout::Field f);

    // Buttons.
    void btnLoadClick();
    void btnSaveClick();
    void btnStandardClick();
    void btnFontClick();
    // After leaving a sheet, margin, gap or label size box.
    void recomputeColumns();

protected:
private:
    void applyLayout(const LabelLayout& l); // steps 4 and 5 of opening follow
    void showValues();
    void showFieldList();
    void showFieldBoxes();
    void boxChanged();
    void fieldBoxChanged(QDoubleSpinBox* box);
    void itemChanged(QListWidgetItem* item);

    bool viewArtcodes_;
    bool loading_ = false;
    LabelLayout layout_;

    QDoubleSpinBox* edLabelWidth_;
    QDoubleSpinBox* edLabelHeight_;
    QDoubleSpinBox* edSheetWidth_;
    QDoubleSpinBox* edSheetHeight_;
    QDoubleSpinBox* edLeft_;
    QDoubleSpinBox* edRight_;
    QDoubleSpinBox* edTop_;
    QDoubleSpinBox* edBottom_;
    QDoubleSpinBox* edHGap_;
    QDoubleSpinBox* edVGap_;
    QLabel* lblColumns_;
    QLabel* lblRows_;
    QRadioButton* rbText_;
    QRadioButton* rbBarcode_;
    QListWidget* lbFields_;
    QDoubleSpinBox* edFieldWidth_;
    QDoubleSpinBox* edFieldHeight_;
    QDoubleSpinBox* edFieldTop_;
    QDoubleSpinBox* edFieldLeft_;
    LabelPreview* preview_;
    QLineEdit* edFont_;
    QPushButton* btnFont_;
    QPushButton* btnLoad_;
    QPushButton* btnSave_;
    QPushButton* btnStandard_;
    QPushButton* btnExit_;
};

} // namespace printing::ui
