#pragma once
#include <QObject>
#include <QPointer>

namespace offers {
class TfrmIzdOferta;
class TfrmOferta;
} // namespace offers

namespace shell {

class MainViews;
class TvelMain;

// The main window's offer mode: "Оферта" opens the offer window in the right part, the
// nomenclature becomes its goods picker and the commands an offer must not meet are
// suspended until "Изход". The issuer dialog is made once and kept for the run.
class OfferMode : public QObject {
    Q_OBJECT
public:
    OfferMode(TvelMain& main, MainViews& views);
    ~OfferMode() override;

    offers::TfrmOferta* window() const;
    offers::TfrmIzdOferta* issuer() const;
    bool active() const { return !window_.isNull(); }
    // "Оферта".
    void start();
    // "Изход": the list is gone, the main window back as it was.
    void leave();

    // The items disabled while an offer is open.
    static const QStringList& suspendedItems();

private:
    TvelMain& main_;
    MainViews& views_;
    QPointer<offers::TfrmIzdOferta> issuer_;
    // Owned by the main window's splitter while shown.
    QPointer<offers::TfrmOferta> window_;
};

} // namespace shell
