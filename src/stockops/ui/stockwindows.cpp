/*
 * Builds and runs two dialogs on one stock row: a change of its three prices and currency, and the
 * return of one unit to a supplier. Each static open() first runs the command's checks inside
 * guarded reads, shows a warning and returns false when one refuses, then runs the dialog modally
 * and returns whether it was accepted. The constructors build the widgets first and then fill them
 * inside guarded, so a failed read leaves a usable dialog with empty fields. The save handlers
 * call one store operation and turn each Refusal field into a message, a focus move or closing the
 * dialog; a DbError is shown and the dialog stays open.
 */
#include "stockops/ui/stockwindows.h"

#include "core/formats.h"
#include "core/money.h"
#include "kit/dberror.h"
#include "kit/dialogs.h"
#include "kit/help.h"
#include "kit/listwindow.h"
#include "kit/messages.h"
#include "stockops/browse.h"
#include "stockops/prices.h"
#include "stockops/serialedit.h"
#include "stockops/supplierreturn.h"
#include "store/currencies.h"
#include "store/database.h"
#include "store/locks.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace stockops {

namespace {

// Each box is made with Sign::Any, so zero or negative values are not blocked while typing; only
// the third price is checked for being positive, on save.
kit::PriceBox* priceBox(const char* name, QWidget* parent) {
    auto* e = new kit::PriceBox(parent, kit::PriceBox::Sign::Any);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// The name goes into the price dialog's heading and into the return confirmation.
QString shopNameOf(store::Database& db, int shopId) {
    return db.scalar(QStringLiteral("select {Name} from {Shops} where {ID} = ?"), {shopId}).toString();
}

// Runs a read; a failure is shown and false returned.
using kit::guarded;

} // namespace

// ------------------------------------------------------------------ price change of one row

TfrmChangePrice::TfrmChangePrice(kit::AppContext& ctx, int shopId, int modelId, QWidget* parent)
    : QDialog(parent), ctx_(ctx), shopId_(shopId), modelId_(modelId) {
    setObjectName(QStringLiteral("TfrmChangePrice"));
    setWindowTitle(QStringLiteral("Промяна на цени"));
    lblHeading_ = new QLabel(this);
    lblHeading_->setObjectName(QStringLiteral("lblHeading"));
    edP1_ = priceBox("edPrice1", this);
    edP2_ = priceBox("edPrice2", this);
    edP3_ = priceBox("edPrice3", this);
    cbCurrency_ = new QComboBox(this);
    cbCurrency_->setObjectName(QStringLiteral("cbCurrency"));
    auto* save = kit::makeButton(QStringLiteral("Запис"), "btnSave", this);
    save->setDefault(true);
    auto* cancel = kit::makeButton(QStringLiteral("Отказ"), "btnCancel", this);
    connect(save, &QPushButton::clicked, this, &TfrmChangePrice::btnSaveClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Цена 1"), edP1_);
    form->addRow(QStringLiteral("Цена 2"), edP2_);
    auto* retail = new QHBoxLayout;
    retail->addWidget(edP3_, 1);
    retail->addWidget(new QLabel(QStringLiteral("лв"), this));
    form->addRow(QStringLiteral("Цена 3"), retail);
    form->addRow(QStringLiteral("Валута"), cbCurrency_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblHeading_);
    layout->addLayout(form);
    layout->addLayout(buttons);
    kit::Help::bindF1(this, QStringLiteral("change_price"));

    // The reads run after the layout is complete, so a failure shown by guarded still leaves the
    // dialog usable.
    guarded(this, [&] {
        lblHeading_->setText(QStringLiteral("Промяна в магазин ") + shopNameOf(*ctx_.db, shopId_));
        for (const store::CurrencyInfo& c : store::activeCurrencies(*ctx_.db))
            cbCurrency_->addItem(c.code, c.id);
        // With no stock row found, the boxes stay empty and Save stops at the first empty price.
        if (const auto row = stockRow(*ctx_.db, shopId_, modelId_)) {
            // A price left as it shows keeps the decimals it is stored with.
            edP1_->setPrice(row->prices.price1);
            edP2_->setPrice(row->prices.price2);
            edP3_->setPrice(row->prices.price3);
            // A stored currency that is no longer active but still a known id is appended, so the
            // row's own currency shows. An unknown id leaves index -1, which Save refuses.
            int i = cbCurrency_->findData(row->prices.currencyId);
            if (i < 0 && core::isCurrencyId(row->prices.currencyId)) {
                cbCurrency_->addItem(core::currencyCode(row->prices.currencyId), row->prices.currencyId);
                i = cbCurrency_->count() - 1;
            }
            cbCurrency_->setCurrentIndex(i);
        }
    });
    // The third price gets focus with its text selected, so typing replaces it.
    edP3_->setFocus();
    edP3_->selectAll();
}

void TfrmChangePrice::btnSaveClick() {
    // A failed path check stops the save before any box is read.
    if (!ctx_.checkPath()) return;
    const auto p1 = edP1_->price();
    const auto p2 = edP2_->price();
    const auto p3 = edP3_->price();
    // No box may stay empty.
    for (auto [value, box] : {std::pair{p1, edP1_}, std::pair{p2, edP2_}})
        if (!value) {
            // An empty first or second price only moves the focus there, with no message.
            box->setFocus();
            return;
        }
    // An empty, zero or negative third price and a missing currency all get the same zero-price
    // message.
    if (!p3 || *p3 <= 0 || cbCurrency_->currentIndex() < 0) {
        kit::Messages::show(this, QStringLiteral("Грешка"), pricetext::kZeroPrice, kit::Icon::Error);
        edP3_->setFocus();
        edP3_->selectAll();
        return;
    }
    try {
        // The values are passed in the order price1, price2, price3, currency id.
        changeStockPrices(*ctx_.db, shopId_, modelId_, {*p1, *p2, *p3, cbCurrency_->currentData().toInt()});
    } catch (const store::DbError& e) {
        kit::showDbError(this, e);
        return;
    } catch (const store::Refusal& r) {
        if (r.field() == pricetext::kStockRowField) {
            // The row is gone: there is nothing left to change.
            kit::Messages::show(this, QStringLiteral("Грешка"), r.text(), kit::Icon::Error);
            reject();
        } else if (r.field() == pricetext::kPriceField) {
            kit::Messages::show(this, QStringLiteral("Грешка"), r.text(), kit::Icon::Error);
            edP3_->setFocus();
            edP3_->selectAll();
        } else {
            // Any other refused field uses the generic refusal display, and the dialog stays open.
            kit::showRefusal(this, r);
        }
        return;
    }
    // Accept only after the write returned without throwing; open() turns this into true.
    accept();
}

bool TfrmChangePrice::open(kit::AppContext& ctx, int shopId, int modelId, QWidget* parent) {
    bool away = false;
    // A failed read returns false with only the message guarded shows.
    if (!guarded(parent, [&] { away = shopIsRemote(*ctx.db, shopId); })) return false;
    if (away) {
        kit::Messages::show(parent, QStringLiteral("Внимание"), pricetext::kRemoteShop, kit::Icon::Warning);
        return false;
    }
    std::unique_ptr<store::ShopLockGuard> lock;
    // The guard is built inside guarded because building it reads the database. acquired() then
    // tells whether the lock row was taken, or is held elsewhere.
    if (!guarded(parent, [&] { lock = std::make_unique<store::ShopLockGuard>(*ctx.db, shopId); }))
        return false;
    if (!lock->acquired()) {
        kit::Messages::show(parent, QStringLiteral("Внимание"), pricetext::kShopLocked, kit::Icon::Warning);
        return false;
    }
    TfrmChangePrice w(ctx, shopId, modelId, parent);
    // The lock stays held for the whole modal run, whichever button ends it.
    kit::Dialogs::run(w);
    // Released after the dialog closes; a failed release is shown but does not change the returned
    // result.
    guarded(parent, [&] { lock->release(); });
    return w.result() == QDialog::Accepted;
}

// ------------------------------------------------------------------ return to a supplier

TfrmBackToDeliver::TfrmBackToDeliver(kit::AppContext& ctx, int shopId, int modelId, QWidget* parent)
    : QDialog(parent), ctx_(ctx), shopId_(shopId), modelId_(modelId) {
    setObjectName(QStringLiteral("TfrmBackToDeliver"));
    setWindowTitle(QStringLiteral("Връщане на стока към доставчик"));
    auto* art = new QLabel(this);
    art->setObjectName(QStringLiteral("lblArt"));
    auto* brandModel = new QLabel(this);
    brandModel->setObjectName(QStringLiteral("lblModel"));
    cbDost_ = new QComboBox(this);
    cbDost_->setObjectName(QStringLiteral("cbDost"));
    cbDost_->setMaxVisibleItems(12);
    lblPrice_ = new QLabel(this);
    lblPrice_->setObjectName(QStringLiteral("lblPrice"));
    cbSerNo_ = new QComboBox(this);
    cbSerNo_->setObjectName(QStringLiteral("cbSerNo"));
    btnBack_ = kit::makeButton(QStringLiteral("Връщане"), "btnBack", this);
    btnBack_->setDefault(true);
    auto* cancel = kit::makeButton(QStringLiteral("Отказ"), "btnCancel", this);
    connect(btnBack_, &QPushButton::clicked, this, &TfrmBackToDeliver::btnBackClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(art);
    layout->addWidget(brandModel);
    layout->addWidget(new QLabel(QStringLiteral("Избор на доставчик"), this));
    layout->addWidget(cbDost_);
    auto* priceRow = new QHBoxLayout;
    priceRow->addWidget(new QLabel(QStringLiteral("Последна доставна цена:"), this));
    priceRow->addWidget(lblPrice_, 1);
    layout->addLayout(priceRow);
    layout->addWidget(new QLabel(QStringLiteral("Сериен номер"), this));
    layout->addWidget(cbSerNo_);
    // A fixed note under the serial box, from returntext::kOnlyOne.
    layout->addWidget(new QLabel(returntext::kOnlyOne, this));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnBack_);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    guarded(this, [&] {
        shopName_ = shopNameOf(*ctx_.db, shopId_);
        const QSqlRecord nom = nomenclatureRow(*ctx_.db, modelId_);
        art->setText(nom.value(QStringLiteral("Art")).toString());
        brandModel->setText(nom.value(QStringLiteral("Marka")).toString() + QLatin1Char(' ') +
                            nom.value(QStringLiteral("Model")).toString());
        for (const SupplierChoice& s : suppliersOfModel(*ctx_.db, modelId_))
            cbDost_->addItem(s.name, s.id);
        for (const QSqlRecord& r : serialsOf(*ctx_.db, shopId_, modelId_))
            cbSerNo_->addItem(r.value(QStringLiteral("SerNo")).toString());
    });
    // With no serials the box is disabled, and the request then carries an empty serial.
    cbSerNo_->setEnabled(cbSerNo_->count() > 0);
    // Connected only after the list is filled, so adding items does not call supplierChanged for
    // each one. The single call after it sets the first supplier's price and the button.
    connect(cbDost_, &QComboBox::currentIndexChanged, this, &TfrmBackToDeliver::supplierChanged);
    supplierChanged();
}

// Return is enabled only when a last delivery price of the model from the chosen supplier is
// found. With no supplier chosen, no delivery or a failed read, the label shows kNoDelivery and
// the button is disabled.
void TfrmBackToDeliver::supplierChanged() {
    std::optional<DeliveryPrice> price;
    if (cbDost_->currentIndex() >= 0)
        guarded(this, [&] { price = lastDeliveryPrice(*ctx_.db, modelId_, cbDost_->currentData().toInt()); });
    if (price)
        lblPrice_->setText(core::fmt::money(price->price) + QLatin1Char(' ') +
                           core::currencyCode(price->currencyId));
    else
        lblPrice_->setText(returntext::kNoDelivery);
    btnBack_->setEnabled(price.has_value());
}

void TfrmBackToDeliver::btnBackClick() {
    if (cbDost_->currentIndex() < 0) return;
    // The question names the shop and the supplier, with Yes as the default answer; any other
    // answer leaves the dialog as it is.
    if (!kit::Messages::ask(this, QStringLiteral("Връщане"),
                            returntext::confirmation(shopName_, cbDost_->currentText()), kit::Button::Yes))
        return;
    const ReturnRequest request{shopId_, modelId_, cbDost_->currentData().toInt(),
                                cbSerNo_->isEnabled() ? cbSerNo_->currentText() : QString()};
    try {
        // The request holds the shop, the model, the supplier's id and the serial, or an empty
        // serial when the box is disabled.
        returnToSupplier(*ctx_.db, request);
    } catch (const store::DbError& e) {
        kit::showDbError(this, e);
        return;
    } catch (const store::Refusal& refused) {
        // The unit or its serial left the stock meanwhile: an error; no delivery of the model
        // from the supplier: a message; anything held elsewhere: a warning.
        if (refused.field() == returntext::kCountField || refused.field() == returntext::kSerialField)
            kit::Messages::show(this, QStringLiteral("Грешка"), refused.text(), kit::Icon::Error);
        else if (refused.field() == returntext::kSupplierField)
            kit::Messages::show(this, QStringLiteral("Съобщение"), refused.text(), kit::Icon::Warning);
        else
            kit::showRefusal(this, refused);
        // After any refusal the dialog stays open, so another supplier or serial can be tried.
        return;
    }
    accept();
}

bool TfrmBackToDeliver::open(kit::AppContext& ctx, int shopId, int modelId, QWidget* parent) {
    bool any = false, away = false;
    QList<SupplierChoice> suppliers;
    // All three reads run in one guarded block; a failure in any of them returns false before any
    // message.
    if (!guarded(parent, [&] {
            any = anySupplier(*ctx.db);
            away = shopIsRemote(*ctx.db, shopId);
            suppliers = suppliersOfModel(*ctx.db, modelId);
        }))
        return false;
    // The checks apply in this order. For example, a remote shop in a database with no suppliers
    // at all gets kNoSuppliers, not kRemoteShop.
    const QString* refusal = !any                  ? &returntext::kNoSuppliers
                             : away                ? &returntext::kRemoteShop
                             : suppliers.isEmpty() ? &returntext::kNoDeliverers
                                                   : nullptr;
    if (refusal) {
        kit::Messages::show(parent, QStringLiteral("Съобщение"), *refusal, kit::Icon::Warning);
        return false;
    }
    TfrmBackToDeliver w(ctx, shopId, modelId, parent);
    kit::Dialogs::run(w);
    return w.result() == QDialog::Accepted;
}

} // namespace stockops
