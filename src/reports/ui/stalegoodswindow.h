#pragma once
#include "kit/reportwindow.h"

#include <functional>

class QPushButton;
class QRadioButton;

namespace reports {

// "Справка залежали стоки": the stock rows of the models neither sold nor delivered during
// the last one, two or six months, by article, brand and model.
class TfrmZal : public kit::ReportWindow {
    Q_OBJECT
public:
    TfrmZal(kit::AppContext& ctx, QWidget* parent = nullptr);

    // Told the model of every row that becomes current (the main window follows it while its
    // goods history is shown).
    void setFollowModel(std::function<void(int modelId)> follow) { follow_ = std::move(follow); }
    // The period chosen (an index into stalePeriods()) and its radio button.
    int chosenPeriod() const;
    QRadioButton* periodButton(int index) const { return periods_.value(index); }
    QPushButton* columnsToggle() const { return btnColumns_; }

    int search() override;

protected:
    QStringList printHeaderLines() const override;

private:
    QList<QRadioButton*> periods_;
    QPushButton* btnColumns_ = nullptr;
    int shownPeriod_ = -1; // the period of the rows shown
    std::function<void(int)> follow_;
};

} // namespace reports
