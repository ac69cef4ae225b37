#pragma once
// "Справка за издадени гаранции": the warranty cards stored by the card window, selected by
// issue date, by number or by a text in one of the client's or the goods' fields, grouped by
// shop; a chosen card is printed again through the card window.
#include "kit/reportwindow.h"
#include "warranty/warranties.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;

namespace warranty::ui {

class TfrmSprWar : public kit::ReportWindow {
    Q_OBJECT
public:
    explicit TfrmSprWar(kit::AppContext& ctx, QWidget* parent = nullptr);
    // Creates the window, shows it modally and destroys it.
    static void open(kit::AppContext& ctx, QWidget* parent = nullptr);

    QSpinBox* firstBox() const { return spFrom_; }
    QSpinBox* lastBox() const { return spTo_; }
    QDateEdit* fromBox() const { return edFrom_; }
    QDateEdit* toBox() const { return edTo_; }
    QComboBox* fieldBox() const { return cbField_; }
    QLineEdit* textBox() const { return edText_; }
    QPushButton* refreshButton() const { return btnRefresh_; }
    QString panelTitle() const;
    bool isPanelFolded() const { return folded_; }
    const Selection& selection() const { return selection_; }

public Q_SLOTS:
    void searchNumbers();
    void searchDates();
    void searchText();
    void btnReprintClick();
    void setPanelFolded(bool folded);

protected:
    QStringList printHeaderLines() const override;

private:
    void select(const Selection& s);
    void datesChanged(bool endChanged);

    Selection selection_;
    bool folded_ = false;
    QWidget* panel_ = nullptr;
    QWidget* panelBody_ = nullptr;
    QLabel* lbTitle_ = nullptr;
    QToolButton* btnFold_ = nullptr;
    QSpinBox* spFrom_ = nullptr;
    QSpinBox* spTo_ = nullptr;
    QDateEdit* edFrom_ = nullptr;
    QDateEdit* edTo_ = nullptr;
    QPushButton* btnRefresh_ = nullptr;
    QComboBox* cbField_ = nullptr;
    QLineEdit* edText_ = nullptr;
    QPushButton* btnReprint_ = nullptr;
};

} // namespace warranty::ui
