#pragma once
#include <QDialog>
#include <QRectF>

class QPushButton;
class QSpinBox;

namespace printing::ui {

// The drawn page of the print settings: a 210 × 297 sheet with the printable area hatched.
class PageMarginsPreview : public QWidget {
    Q_OBJECT
public:
    explicit PageMarginsPreview(QWidget* parent = nullptr);
    void setMargins(int top, int bottom, int left, int right);
    // The printable area in mm on the sheet.
    QRectF printableArea() const;
    QSize sizeHint() const override { return {170, 240}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int top_ = 0, bottom_ = 0, left_ = 0, right_ = 0;
};

// "Настройки на печата": the print font of the printed lists and documents and the page
// margins of the offer print, for this run; the font is stored for later runs on request.
// The application creates it once at start-up; it works on core::PrintSetup::current().
class TfrmNastrPrint : public QDialog {
    Q_OBJECT
public:
    explicit TfrmNastrPrint(QWidget* parent = nullptr);

    QString fontButtonText() const;
    // What the font button does after its dialog.
    void setPrintFont(const QString& family, int pointSize);
    // "Запиши шрифта".
    void btnSaveFontClick();
    void btnFontClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void marginsChanged();
    void showFont();

    QSpinBox* seTop_;
    QSpinBox* seBottom_;
    QSpinBox* seLeft_;
    QSpinBox* seRight_;
    PageMarginsPreview* page_;
    QPushButton* btnFont_;
    QPushButton* btnSaveFont_;
    QPushButton* btnExit_;
};

} // namespace printing::ui
