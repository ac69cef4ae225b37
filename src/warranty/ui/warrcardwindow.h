#pragma once
// "Печат на гаранционна карта": the client, the goods with their periods, the issuing own
// firm and the card's number; "Печат и запис" stores the card's rows and prints it from the
// template "warranty_card.rtf" of the bases directory through the print preview. Opened for
// a new card from the sales window and the direct sale, and read-only for a reprint from the
// issued-warranties report.
#include "kit/appcontext.h"
#include "warranty/warranties.h"

#include <QDate>
#include <QDialog>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextDocument;

namespace kit {
class Grid;
}

namespace warranty::ui {

// What a card prints besides its lines.
struct CardPrint {
    QString number, date, shopName;
    QString firmName, firmAddress, firmDnum, firmBulstat, firmMol;
    QString clientNames, clientAddress, clientInfo, moreInfo;
    QList<CardLine> lines;
};
// Fills a card template: the goods at "$ured$" (article, serial, count, period), then the
// placeholders of the card.
void fillCard(QTextDocument& document, const CardPrint& card);

class TfrmWarrCard : public QDialog {
    Q_OBJECT
public:
    // A new card of a shop: its lines, the card date (the sale's date or today).
    struct NewCard {
        int shopId = 0;
        QString shopName;
        QDate date;
        QList<CardLine> lines;
    };
    // Opens the window for a new card: the next number of the shop, or the starting number
    // asked for; cancelling that question closes everything and writes nothing. Returns the
    // number stored, 0 when nothing was.
    static int openNew(kit::AppContext& ctx, const NewCard& card, QWidget* parent = nullptr);
    // Opens the window read-only for a stored card; it prints and writes nothing.
    static void openReprint(kit::AppContext& ctx, const StoredCard& card, QWidget* parent = nullptr);

    TfrmWarrCard(kit::AppContext& ctx, QWidget* parent = nullptr);
    ~TfrmWarrCard() override;

    kit::Grid* grid() const { return grWar_; }
    QComboBox* periodBox() const { return cbPeriod_; }
    QComboBox* firmBox() const { return cbFirm_; }
    QLineEdit* numberBox() const { return edNumber_; }
    QPushButton* printButton() const { return btnPrint_; }
    QList<CardLine> lines() const { return lines_; }
    int storedNumber() const { return stored_; }

public Q_SLOTS:
    void btnPrintClick();
    void btnFirmClick();
    // "Конвериране в единични бройки"
    void convertToSingles();
    // Ctrl+Del: the current line leaves the list.
    void deleteLine();

private:
    void setLines(const QList<CardLine>& lines);
    void refillFirms();
    void currentLineChanged();
    void setReprint(bool on);
    void print();
    CardPrint gather() const;

    kit::AppContext& ctx_;
    int shopId_ = 0;
    QString shopName_;
    QDate date_;
    bool reprint_ = false;
    int stored_ = 0;
    QList<CardLine> lines_;

    QGroupBox* gbClient_;
    QGroupBox* gbGoods_;
    QGroupBox* gbTerms_;
    QLineEdit* edNames_;
    QLineEdit* edAddress_;
    QLineEdit* edInfo_;
    kit::Grid* grWar_;
    QComboBox* cbPeriod_;
    QComboBox* cbFirm_;
    QPushButton* btnFirm_;
    QLineEdit* edNumber_;
    QLineEdit* edDate_;
    QLineEdit* edMoreInfo_;
    QLabel* lbShop_;
    QLabel* lbFile_;
    QPushButton* btnPrint_;
    QPushButton* btnCancel_;
};

} // namespace warranty::ui
