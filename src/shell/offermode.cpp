#include "shell/offermode.h"

#include "offers/ui/offerwindows.h"
#include "shell/mainviews.h"
#include "shell/mainwindow.h"

#include <QTimer>

namespace shell {

const QStringList& OfferMode::suspendedItems() {
    // The menu item of the delivery goes with its toolbar button: a shortcut reaches it too.
    static const QStringList items = {QStringLiteral("mnOferta"), QStringLiteral("btnDostavki"),
                                      QStringLiteral("mnDostavka"), QStringLiteral("mnLeasing"),
                                      QStringLiteral("mnOperations")};
    return items;
}

OfferMode::OfferMode(TvelMain& main, MainViews& views) : QObject(&views), main_(main), views_(views) {
    issuer_ = new offers::TfrmIzdOferta(main_.context(), &main_);
    views_.commands().setOpener(QStringLiteral("mnOferta"), [this] { start(); });
    views_.setOfferClient(PickerClient{.shown = [this] { return active(); },
                                       .contains = {},
                                       .add =
                                           [this](int modelId) {
                                               if (window_) window_->addLine(modelId);
                                           }});
}

OfferMode::~OfferMode() = default;

offers::TfrmOferta* OfferMode::window() const {
    return window_.data();
}

offers::TfrmIzdOferta* OfferMode::issuer() const {
    return issuer_.data();
}

void OfferMode::start() {
    if (window_ || !issuer_) return;
    window_ = new offers::TfrmOferta(main_.context(), *issuer_, &main_);
    connect(window_, &offers::TfrmOferta::left, this, [this] {
        // Not from inside the window's own handler: it goes away with the mode.
        QTimer::singleShot(0, this, &OfferMode::leave);
    });
    views_.commands().setSuspended(suspendedItems(), true);
    views_.setPickerVisible(true);
    views_.setDocument(window_);
    // The data sets are read again, as after the settings.
    if (!main_.openDatabase()) {
        leave();
        return;
    }
    views_.focusNomenclature();
}

void OfferMode::leave() {
    if (!window_) return;
    views_.setDocument(nullptr);
    views_.setPickerVisible(false);
    // What the rights and the openers say, not "everything enabled".
    views_.commands().setSuspended(suspendedItems(), false);
    delete window_.data();
    views_.refreshStock();
    views_.focusNomenclature();
}

} // namespace shell
