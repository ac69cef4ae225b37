#pragma once
#include <QObject>
#include <QPointer>
#include <QStringList>

namespace sales {
class TfrmDirectSale;
}

namespace shell {

class MainViews;
class TvelMain;

// "Пряка продажба   F10": adds the selected stock row to the direct sale of its shop,
// opening the sale's window first. While the window is open the main window's menus and
// toolbar are disabled, except the direct sale itself.
class DirectSaleMode : public QObject {
    Q_OBJECT
public:
    DirectSaleMode(TvelMain& main, MainViews& views);

    sales::TfrmDirectSale* window() const;
    void btnSaleNowClick();
    // What is disabled while the window is open.
    static QStringList suspendedItems();

private:
    void open(int shopId, const QString& shopName);
    void leave();

    TvelMain& main_;
    MainViews& views_;
    QPointer<sales::TfrmDirectSale> window_;
};

} // namespace shell
