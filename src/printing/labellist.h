#pragma once
#include <QString>

namespace printing {

// One label to print: a row of the label list.
struct LabelRow {
    static constexpr int kCodeWidth = 13;
    static constexpr int kTextWidth = 20; // article, brand, model and info

    QString barkod;
    QString artikul;
    QString marka;
    QString model;
    QString info;
    QString opis; // the model's formatted description

    // A row with every text cut to its field's width (a longer model name keeps its first
    // 20 characters).
    static LabelRow make(const QString& barkod, const QString& artikul, const QString& marka,
                         const QString& model, const QString& info, const QString& opis) {
        return LabelRow{barkod.left(kCodeWidth), artikul.left(kTextWidth), marka.left(kTextWidth),
                        model.left(kTextWidth),  info.left(kTextWidth),    opis};
    }
    bool operator==(const LabelRow&) const = default;
};

} // namespace printing
