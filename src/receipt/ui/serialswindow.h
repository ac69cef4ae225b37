#pragma once
#include "kit/appcontext.h"
#include "receipt/serials.h"

#include <QDialog>
#include <QSet>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;

namespace kit {
class Grid;
}

namespace receipt {

// "Генериране поредни номера": how many consecutive numbers, from which start.
class TfmGenerate : public QDialog {
    Q_OBJECT
public:
    TfmGenerate(int maximum, QWidget* parent = nullptr);
    int count() const;
    QString start() const;
    QSpinBox* countBox() const { return count_; }
    QLineEdit* startBox() const { return start_; }

private:
    QSpinBox* count_;
    QLineEdit* start_;
};

// "Серийни номера": the serials of a delivery line (kept in memory for the line) or of a
// stock row (written over the row's serials when the window closes).
class TInpSN : public QDialog {
    Q_OBJECT
public:
    enum class Mode { DeliveryLine, StockRow };
    // `shopId` is the stock row's shop (StockRow mode).
    TInpSN(kit::AppContext& ctx, Mode mode, int modelId, int required, int shopId = 0,
           QWidget* parent = nullptr);

    // The working list as the window starts (a stock row's serials, or a line's earlier capture).
    void setSerials(const QStringList& serials);
    QStringList serials() const { return list_; }
    int required() const { return required_; }
    bool isEditing() const;

    // Shows the window modally; the working list afterwards.
    void run();

    QLineEdit* serialBox() const { return edSerial_; }
    kit::Grid* grid() const { return grid_; }

public Q_SLOTS:
    void btnNewClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnSaveClick();
    void btnCancelClick();
    void btnGenerateClick();

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void refill(int current);
    void setEditing(bool on);
    int currentIndex() const;

    kit::AppContext& ctx_;
    Mode mode_;
    int modelId_;
    int required_;
    int shopId_;
    QSet<QString> inStock_;
    QStringList list_;
    int editIndex_ = -1; // the row being edited; list_.size() for a new row; -1 none
    kit::Grid* grid_;
    QStackedWidget* panels_;
    QLineEdit* edSerial_;
    QPushButton* btnNew_;
};

} // namespace receipt
