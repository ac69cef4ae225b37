/*
 * Asks how a delivery is closed: whether it is paid now, whether its list and labels print, and
 * whether the supplier's invoice is entered next. The two print boxes are loaded from a
 * function-local static and written back in done(), so their states carry from one window to the
 * next within the run. Payment and invoice are reset on each construction and are locked off for
 * an initial loading. payNowChanged() keeps the pay box's caption and the explanation label in
 * step with the mode and the pay box's state.
 */
#include "receipt/ui/enddostwindow.h"

#include "kit/dialogs.h"
#include "kit/help.h"
#include "kit/listwindow.h"
#include "kit/messages.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace receipt {

namespace {

// The print choices kept from one closing to the next.
struct Remembered {
    // Defaults of a new run: the list prints and the labels do not; resetRemembered() restores
    // exactly these.
    bool printList = true;
    bool printLabels = false;
};
Remembered& remembered() {
    static Remembered r;
    return r;
}

} // namespace

void TfrmEndDost::resetRemembered() {
    remembered() = Remembered{};
}

std::optional<TfrmEndDost::Choice> TfrmEndDost::ask(bool initialLoading, QWidget* parent,
                                                    const QString& total) {
    TfrmEndDost w(initialLoading, parent, total);
    // The local window still exists after it closes, so choice() can read its boxes. A refusal
    // yields nullopt, and no choice is read.
    if (!kit::Dialogs::accepted(w)) return std::nullopt;
    return w.choice();
}

TfrmEndDost::TfrmEndDost(bool initialLoading, QWidget* parent, const QString& total)
    : QDialog(parent), initialLoading_(initialLoading) {
    setObjectName(QStringLiteral("TfrmEndDost"));
    setWindowTitle(QStringLiteral("Приключване на доставка"));
    lbTotal_ = new QLabel(QStringLiteral("Сума на доставката: ") + total, this);
    lbTotal_->setObjectName(QStringLiteral("lbTotal"));
    // An empty total hides the label instead of showing the caption with nothing after it.
    lbTotal_->setVisible(!total.isEmpty());
    chkPayNow_ = new QCheckBox(this);
    chkPayNow_->setObjectName(QStringLiteral("chkPayNow"));
    QFont bold = chkPayNow_->font();
    bold.setBold(true);
    chkPayNow_->setFont(bold);
    lbInfo_ = new QLabel(this);
    lbInfo_->setObjectName(QStringLiteral("lbInfo"));
    lbInfo_->setWordWrap(true);
    lbInfo_->setMinimumHeight(44);
    chkPrnOpis_ = new QCheckBox(QStringLiteral("Печат на опис на доставката"), this);
    chkPrnOpis_->setObjectName(QStringLiteral("chkPrnOpis"));
    chkPrnLabels_ = new QCheckBox(QStringLiteral("Печат на етикети на доставените стоки"), this);
    chkPrnLabels_->setObjectName(QStringLiteral("chkPrnLabels"));
    chkFact_ = new QCheckBox(QStringLiteral("Въвеждане на фактурата от доставчика"), this);
    chkFact_->setObjectName(QStringLiteral("chkFact"));
    auto* close = kit::makeButton(QStringLiteral("Приключване"), "btnClose", this);
    close->setDefault(true);
    auto* cancel = kit::makeButton(QStringLiteral("Отказ"), "btnCancel", this);
    connect(close, &QPushButton::clicked, this, &TfrmEndDost::btnCloseClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(chkPayNow_, &QCheckBox::toggled, this, &TfrmEndDost::payNowChanged);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbTotal_);
    layout->addWidget(chkPayNow_);
    layout->addWidget(lbInfo_);
    layout->addSpacing(8);
    layout->addWidget(chkPrnOpis_);
    layout->addWidget(chkPrnLabels_);
    layout->addWidget(chkFact_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    kit::Help::bindF1(this, QStringLiteral("end_dost"));

    chkPrnOpis_->setChecked(remembered().printList);
    chkPrnLabels_->setChecked(remembered().printLabels);
    chkPayNow_->setEnabled(!initialLoading);
    // Pay now starts checked on every normal closing. For an initial loading it is unchecked and
    // disabled, and so is the invoice box below.
    chkPayNow_->setChecked(!initialLoading);
    chkFact_->setEnabled(!initialLoading);
    chkFact_->setChecked(false);
    // Called directly because setChecked emits toggled only when the state changes. For an initial
    // loading the box starts unchecked and stays so, and its caption and the explanation would
    // otherwise stay empty.
    payNowChanged();
    if (initialLoading)
        chkPrnOpis_->setFocus();
    else
        chkPayNow_->setFocus();
}

void TfrmEndDost::payNowChanged() {
    const QString br = QStringLiteral("\r");
    // Initial loading wins over the box's state, which is disabled and unchecked in that mode
    // anyway.
    if (initialLoading_) {
        chkPayNow_->setText(QStringLiteral("Начално зареждане на магазин"));
        lbInfo_->setText(kit::Messages::displayText(
            QStringLiteral("Стоките от доставката ще бъдат записани само в справка "
                           "доставки") +
            br + QStringLiteral("Няма да бъдат извадени сумите на доставката от касата")));
    } else if (chkPayNow_->isChecked()) {
        chkPayNow_->setText(QStringLiteral("Плащане на доставката"));
        lbInfo_->setText(kit::Messages::displayText(
            QStringLiteral("Сумите на доставката се изваждат от касата, ") + br +
            QStringLiteral("В справки задължения към доставчици сумите се записват като изплатени веднага")));
    } else {
        chkPayNow_->setText(QStringLiteral("Доставка с отложено плащане"));
        lbInfo_->setText(QStringLiteral("В справки задължения към доставчици сумите се записват като "
                                        "задължение към съответния доставчик"));
    }
}

QString TfrmEndDost::explanation() const {
    return lbInfo_->text();
}

TfrmEndDost::Choice TfrmEndDost::choice() const {
    // Payment and invoice are forced to false for an initial loading whatever the boxes hold; only
    // the print choices pass through unchanged.
    return {.payNow = !initialLoading_ && chkPayNow_->isChecked(),
            .printList = chkPrnOpis_->isChecked(),
            .printLabels = chkPrnLabels_->isChecked(),
            .invoice = !initialLoading_ && chkFact_->isChecked()};
}

void TfrmEndDost::btnCloseClick() {
    accept();
}

void TfrmEndDost::done(int r) {
    // QDialog's accept() and reject() both end here, so the print choices are remembered on cancel
    // as well as on closing.
    remembered() = Remembered{chkPrnOpis_->isChecked(), chkPrnLabels_->isChecked()};
    QDialog::done(r);
}

} // namespace receipt
