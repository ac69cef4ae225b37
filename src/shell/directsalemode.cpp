/*
 * Runs the direct sale from the main window's stock browser. btnSaleNowClick checks the selected
 * stock row against the open sale and converts a retail price kept in another currency to the home
 * currency. It then opens the sale window if none is open and asks the sale-data dialog for count,
 * price and serial before adding a line. While the window exists, the commands from suspendedItems
 * stay suspended; the window's finished signal runs leave, which lifts the suspension and
 * refreshes the stock. window_ is a QPointer, so a destroyed window reads as null.
 */
#include "shell/directsalemode.h"

#include "core/clock.h"
#include "core/money.h"
#include "kit/coursewindow.h"
#include "kit/dberror.h"
#include "kit/dialogs.h"
#include "kit/grid/grid.h"
#include "kit/messages.h"
#include "sales/ui/directsalewindow.h"
#include "shell/deliverymode.h"
#include "shell/maincommands.h"
#include "shell/mainviews.h"
#include "shell/mainwindow.h"
#include "store/rates.h"

#include <QScreen>

namespace shell {

// Collects "mnSystem", every menu of the menu table and every toolbar button except "btnSaleNow",
// so that the sale can keep adding rows while everything else is off.
QStringList DirectSaleMode::suspendedItems() {
    QStringList items{QStringLiteral("mnSystem")};
    for (const MenuDef& m : menuTable())
        items << QString::fromLatin1(m.name);
    for (const ButtonDef& b : buttonTable())
        if (QLatin1String(b.name) != QLatin1String("btnSaleNow")) items << QString::fromLatin1(b.name);
    return items;
}

DirectSaleMode::DirectSaleMode(TvelMain& main, MainViews& views)
    : QObject(&views), main_(main), views_(views) {
    views_.commands().setOpener(QStringLiteral("btnSaleNow"), [this] { btnSaleNowClick(); });
    // Until the browser shows a stock row.
    views_.commands().setAllowed(QStringLiteral("btnSaleNow"), false);
    // The sale window is closed while the database is still open.
    connect(&main_, &TvelMain::databaseClosing, this, [this] {
        if (window_) window_->close();
    });
}

sales::TfrmDirectSale* DirectSaleMode::window() const {
    return window_.data();
}

void DirectSaleMode::btnSaleNowClick() {
    store::Database* db = main_.database();
    // Without a database or with an empty nomenclature the click does nothing at all.
    if (!db || views_.nomenclatureEmpty()) return;
    const int shopId = views_.currentShopId();
    const int modelId = views_.currentModelId();
    // With no stock row, no shop or model selected, or a delivery running, focus only goes back to
    // the stock grid.
    if (views_.stockGrid()->rowCount() == 0 || shopId <= 0 || modelId <= 0 ||
        (views_.deliveryMode() && views_.deliveryMode()->active())) {
        views_.stockGrid()->setFocus();
        return;
    }
    std::optional<sales::DirectStockRow> row;
    // When guarded returns false, the click ends without opening anything.
    if (!kit::guarded(
            &main_, [&] { row = sales::directStockRow(*db, shopId, modelId); }, kit::DbAction::Read))
        return;
    if (!row) return; // sold out since the browser was filled
    const QString kMessage = QStringLiteral("Съобщение");
    // An open sale serves one shop: a row of another shop is refused, and the message names the
    // open window's title and the row's shop.
    if (window_ && window_->shopId() != shopId) {
        kit::Messages::show(&main_, kMessage,
                            sales::directtext::kOtherShop + window_->windowTitle() + QStringLiteral(", ") +
                                QStringLiteral("\r") + sales::directtext::kOtherShop2 + row->shopName +
                                QStringLiteral("\r\r") + sales::directtext::kFinishFirst,
                            kit::Icon::Error);
        return;
    }
    if (row->away) {
        kit::Messages::show(&main_, QStringLiteral("Внимание"), sales::directtext::kAwayShop,
                            kit::Icon::Warning);
        return;
    }
    // The count of this model already on the sale; it is 0 while no window exists.
    const int listed = window_ ? window_->listedCount(modelId) : 0;
    // For example, with 3 in stock and 3 listed the row is refused; with 2 listed the dialog below
    // allows at most 1.
    if (window_ && listed >= row->count) {
        kit::Messages::show(&main_, kMessage, sales::directtext::kAllListed, kit::Icon::Warning);
        return;
    }
    // The sale is in leva: a retail price kept in another currency is offered in leva at
    // today's rates (entered first when today has none).
    double price3 = row->price3;
    // Today's rates are read first. If there are none, the user enters them and they are read
    // again. A failed read, a cancelled entry or still no rates ends the click.
    if (row->currencyId != core::kHomeCurrency) {
        const QDate today = core::Clock::today();
        std::optional<store::Rates> rates;
        if (!kit::guarded(&main_, [&] { rates = store::ratesOn(*db, today); })) return;
        if (!rates) {
            if (!kit::TInpCourse::enterRates(main_.context(), today, &main_)) return;
            if (!kit::guarded(&main_, [&] { rates = store::ratesOn(*db, today); }) || !rates) return;
        }
        try {
            // The converted price is rounded by roundMoney. A DbError or Refusal from the
            // conversion is shown and ends the click before any window opens.
            price3 = core::roundMoney(rates->convert(row->price3, row->currencyId, core::kHomeCurrency));
        } catch (const store::DbError& e) {
            kit::showDbError(&main_, e, kit::DbAction::Read);
            return;
        } catch (const store::Refusal& r) {
            kit::showRefusal(&main_, r);
            return;
        }
    }
    // The window opens only after every check has passed, so a refused row never leaves an empty
    // sale open.
    if (!window_) open(shopId, row->shopName);

    sales::TfrmSaleData::Setup setup;
    setup.price3 = price3;
    // Stock count minus what is already listed.
    setup.maxCount = row->count - listed;
    setup.listedSerials = window_->listedSerials();
    kit::Grid* serials = views_.serialsGrid();
    // Serials are offered only when the serials option is on and the serials grid has rows; its
    // current serial is preselected.
    if (main_.context().options.serials && serials && serials->rowCount() > 0) {
        for (int r = 0; r < serials->rowCount(); ++r)
            setup.serials << serials->value(r, QStringLiteral("SerNo")).toString();
        setup.selectedSerial = serials->currentValue(QStringLiteral("SerNo")).toString();
    }
    // The dialog is parented to the sale window and placed 40 right and 60 down from its top left.
    sales::TfrmSaleData dlg(setup, window_);
    dlg.move(window_->geometry().topLeft() + QPoint(40, 60));
    // window_ is checked again because the sale window may have been closed while the dialog ran,
    // which leaves the QPointer null.
    if (!kit::Dialogs::accepted(dlg) || !window_) return;
    // The second argument is true when either the row's valId or its currencyId is not the home
    // currency.
    window_->addLine({.modelId = modelId,
                      .art = row->art,
                      .marka = row->marka,
                      .model = row->model,
                      .amnt = dlg.count(),
                      .price = dlg.price(),
                      .serial = dlg.serial()},
                     row->valId != core::kHomeCurrency || row->currencyId != core::kHomeCurrency);
}

void DirectSaleMode::open(int shopId, const QString& shopName) {
    auto* w = new sales::TfrmDirectSale(main_.context(), shopId, shopName, &main_);
    window_ = w;
    // However the window is closed, finished runs leave.
    connect(w, &QDialog::finished, this, [this] { leave(); });
    views_.commands().setSuspended(suspendedItems(), true);
    // The bottom right of the main window, 10 pixels inside its edges.
    const QRect frame = main_.geometry();
    w->adjustSize();
    // For example, with the main window's right edge at 1000 and a window 300 wide, x = 1000 − 300
    // − 10 = 690.
    w->move(frame.right() - w->width() - 10, frame.bottom() - w->height() - 10);
    w->show();
}

void DirectSaleMode::leave() {
    // Lifts the suspension, refreshes the stock so that sold rows show their new counts, then
    // refits the columns and expands the grid.
    views_.commands().setSuspended(suspendedItems(), false);
    views_.refreshStock();
    views_.stockGrid()->fitColumns();
    views_.stockGrid()->expandAll();
}

} // namespace shell
