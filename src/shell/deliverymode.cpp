#include "shell/deliverymode.h"

#include "kit/grid/grid.h"
#include "kit/scanner/scandispatch.h"
#include "masterdata/ui/modelswindow.h"
#include "receipt/ui/deliverywindow.h"
#include "receipt/ui/dostwindows.h"
#include "receipt/ui/inpfactwindows.h"
#include "receipt/ui/serialswindow.h"
#include "shell/mainviews.h"
#include "shell/mainwindow.h"

#include <QTimer>

namespace shell {

const QStringList& DeliveryMode::suspendedItems() {
    static const QStringList items = {QStringLiteral("mnNastr"),    QStringLiteral("mnDelivers"),
                                      QStringLiteral("mnArchives"), QStringLiteral("mnOferta"),
                                      QStringLiteral("btnSales"),   QStringLiteral("btnDostavki"),
                                      QStringLiteral("mnLeasing"),  QStringLiteral("mnOperations")};
    return items;
}

DeliveryMode::DeliveryMode(TvelMain& main, MainViews& views) : QObject(&views), main_(main), views_(views) {
    views_.commands().setOpener(QStringLiteral("mnDostavka"), [this] { start(); });
    views_.setDeliveryClient(
        PickerClient{.shown = [this] { return active(); },
                     .contains = [this](int modelId) { return window_ && window_->contains(modelId); },
                     .add =
                         [this](int modelId) {
                             if (window_) window_->addLine(modelId);
                         }});
    // The delivery window gives its lock row back while the database is still there.
    connect(&main_, &TvelMain::databaseClosing, this, &DeliveryMode::leave);
    // A scanned code while the delivery is shown: its model is added, an unknown code may
    // become a new model carrying it.
    kit::scan::Dispatch::instance().add(
        kit::scan::Context::Delivery, this, [this] { return active() && main_.isVisible(); },
        kit::scan::delivery(
            {.findModel = [this](const QString& code) { return views_.selectModelByCode(code); },
             .addSelectedModel = [this] { views_.btnAddClick(); },
             .createModel = [this](const QString& code) { newModelWithCode(code); },
             .focusNomenclature = [this] { views_.focusNomenclature(); }}));
    views_.setSerialWindow([this](const SerialEdit& edit) {
        receipt::TInpSN w(main_.context(), receipt::TInpSN::Mode::StockRow, edit.modelId, edit.stockCount,
                          edit.shopId, &main_);
        w.setSerials(edit.existing);
        w.run();
    });
}

DeliveryMode::~DeliveryMode() = default;

receipt::TfrmDost* DeliveryMode::window() const {
    return window_.data();
}

void DeliveryMode::newModelWithCode(const QString& code) {
    masterdata::ModelData model;
    model.active = true;
    model.barkod = code;
    auto* w = masterdata::NewModelWindow::start(main_.context(), &main_, model, true);
    connect(w, &QDialog::finished, this, [this, w] {
        const int saved = w->savedId();
        views_.reloadNomenclature();
        if (saved > 0) views_.selectModel(saved);
        views_.focusNomenclature();
    });
}

void DeliveryMode::start() {
    if (window_) return;
    std::unique_ptr<receipt::TfrmDost> w = receipt::TfrmDost::start(main_.context(), &main_);
    if (!w) return;
    window_ = w.release();
    connect(window_, &receipt::TfrmDost::left, this, [this] {
        // Not from inside the window's own handler: it goes away with the mode.
        QTimer::singleShot(0, this, &DeliveryMode::leave);
    });
    connect(window_, &receipt::TfrmDost::lineDialogClosed, this, [this] { views_.focusNomenclature(); });
    views_.commands().setSuspended(suspendedItems(), true);
    views_.setPickerVisible(true);
    views_.setDocument(window_);
    views_.focusNomenclature();
}

void DeliveryMode::leave() {
    if (!window_) return;
    // A closed delivery may hand its lines over to the supplier's invoice.
    const std::optional<receipt::InvoicePreset> invoice = window_->takeInvoice();
    views_.setDocument(nullptr);
    views_.setPickerVisible(false);
    // What the rights and the openers say, not "everything enabled".
    views_.commands().setSuspended(suspendedItems(), false);
    delete window_.data(); // gives the shop's lock row back
    views_.refreshStock();
    views_.focusNomenclature();
    if (invoice) {
        receipt::TInpFact::run(main_.context(), *invoice, &main_);
        views_.focusNomenclature();
    }
}

} // namespace shell
