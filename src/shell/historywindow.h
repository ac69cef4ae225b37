#pragma once
#include <QWidget>

class QLabel;

namespace kit {
class Grid;
}
namespace store {
class Database;
}

namespace shell {

// "Справка": the sales and the deliveries of the selected model, newest first, with its
// average delivery price. A window of its own that stays on top at the top right corner
// of the screen; the main window re-fills it on every change of the selected model while
// it is shown.
class TfrmHistory : public QWidget {
    Q_OBJECT
public:
    explicit TfrmHistory(QWidget* parent = nullptr);

    // Reads the model's sales and deliveries (two queries) and shows its average price.
    void showModel(store::Database& db, int modelId, const QVariant& midPrice, const QString& currency);
    void clear();
    // Places the window at the top right corner of its screen.
    void placeTopRight();

    kit::Grid* salesGrid() const { return sales_; }
    kit::Grid* deliveriesGrid() const { return deliveries_; }
    QLabel* midPriceLabel() const { return midPrice_; }
    int modelId() const { return modelId_; }

private:
    kit::Grid* sales_;
    kit::Grid* deliveries_;
    QLabel* midPrice_;
    int modelId_ = 0;
};

} // namespace shell
