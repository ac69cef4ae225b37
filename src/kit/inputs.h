#pragma once
// Input boxes the windows share: a price box that keeps a stored price whole, the width a
// box needs to show its text, and a box that tells the user about a key it refuses.
//
//   auto* p = new kit::PriceBox(this);          // digits, '.' or ',', up to four decimals
//   p->setPrice(stored);                         // shows "12.35", keeps 12.3456
//   const std::optional<double> v = p->price();  // 12.3456 until the text is edited
//
//   box->setGeometry(x, y, qMax(100, kit::wholeTextWidth(box)), box->height());
//
//   kit::signalRefusedKeys(edDog, lblDogHint, "Цифри и знаците \"-\", \".\", \"/\"");
#include <QLineEdit>
#include <optional>

class QLabel;

namespace kit {

// A box for a price as it is stored: it shows the price with two decimals and gives back the
// stored value while its text is still the one it showed, so a price nobody edited keeps
// every decimal it has. A typed price may carry up to kDecimals decimals.
class PriceBox : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int kDecimals = 4;
    enum class Sign { Positive, Any };
    explicit PriceBox(QWidget* parent = nullptr, Sign sign = Sign::Positive);

    // Shows the price with two decimals and keeps it as it is.
    void setPrice(double price);
    // The kept price while the text is the one setPrice() showed; otherwise the typed number,
    // empty when the text is no number (an empty box included).
    std::optional<double> price() const;

private:
    double kept_ = 0;
    QString shown_;
    bool keeping_ = false;
};

// The width the box needs to show its whole text in its font and style.
int wholeTextWidth(const QLineEdit* box);

// A key the box refuses (a character its validator does not take, or one past its length)
// is not swallowed silently: the application beeps and `label` shows `hint` until the next
// key the box takes.
void signalRefusedKeys(QLineEdit* box, QLabel* label, const QString& hint);

} // namespace kit
