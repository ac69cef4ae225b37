/*
 * Line-edit helpers: a price box whose validator limits what can be typed and which hands back the
 * stored price unchanged while its text is untouched, a measure of the width a box needs, and a
 * link that beeps and shows a hint on a refused key.
 */
#include "kit/inputs.h"

#include "core/formats.h"

#include <QApplication>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyleOptionFrame>

namespace kit {

PriceBox::PriceBox(QWidget* parent, Sign sign) : QLineEdit(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // With Sign::Positive and four decimals this builds "[0-9 ]{0,12}([.,][0-9]{0,4})?", so "1
    // 250,5" is taken and "12.34567" is refused at the fifth decimal; Sign::Any only adds an
    // optional leading '-'.
    const QString pattern = QStringLiteral("%1[0-9 ]{0,12}([.,][0-9]{0,%2})?")
                                .arg(sign == Sign::Any ? QStringLiteral("-?") : QString())
                                .arg(kDecimals);
    setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), this));
}

void PriceBox::setPrice(double price) {
    kept_ = price;
    shown_ = core::fmt::number(price, 2);
    keeping_ = true;
    setText(shown_);
}

std::optional<double> PriceBox::price() const {
    // This compares the text, not an edit flag: typing the shown text back in brings the kept
    // price back too.
    if (keeping_ && text() == shown_) return kept_;
    return core::fmt::parseNumber(text(), kDecimals);
}

int wholeTextWidth(const QLineEdit* box) {
    // As QLineEdit measures itself: the text, its margins and the two pixels it keeps on each
    // side, then the frame the style draws around them.
    const QMargins margins = box->textMargins() + box->contentsMargins();
    const int text =
        box->fontMetrics().horizontalAdvance(box->text()) + margins.left() + margins.right() + 2 * 2;
    QStyleOptionFrame option;
    option.initFrom(box);
    option.lineWidth =
        box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    option.features = QStyleOptionFrame::None;
    return box->style()
               ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(text, box->height()), box)
               .width() +
           1;
}

void signalRefusedKeys(QLineEdit* box, QLabel* label, const QString& hint) {
    label->hide();
    // Both connections use the label as context, so they end when the label is destroyed.
    QObject::connect(box, &QLineEdit::inputRejected, label, [label, hint] {
        QApplication::beep();
        label->setText(hint);
        label->show();
    });
    QObject::connect(box, &QLineEdit::textEdited, label, &QLabel::hide);
}

} // namespace kit
