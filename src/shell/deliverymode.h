#pragma once
#include <QObject>
#include <QPointer>

namespace receipt {
class TfrmDost;
}

namespace shell {

class MainViews;
class TvelMain;

// The main window's delivery mode: "Доставка на стоки" starts a delivery (date, supplier,
// the shop's lock row), the delivery window takes the right part, the nomenclature becomes
// its picker and the commands a delivery must not meet are suspended until it is left.
class DeliveryMode : public QObject {
    Q_OBJECT
public:
    DeliveryMode(TvelMain& main, MainViews& views);
    ~DeliveryMode() override;

    receipt::TfrmDost* window() const;
    bool active() const { return !window_.isNull(); }
    // "Доставка на стоки".
    void start();
    // Leaves delivery mode (after "Отказ" or after the delivery was closed).
    void leave();

    // The items disabled while a delivery runs.
    static const QStringList& suspendedItems();

private:
    // The new-model window for a scanned code no model carries (the code cannot be changed).
    void newModelWithCode(const QString& code);

    TvelMain& main_;
    MainViews& views_;
    // Owned by the main window's splitter while shown.
    QPointer<receipt::TfrmDost> window_;
};

} // namespace shell
