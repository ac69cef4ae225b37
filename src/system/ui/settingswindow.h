#pragma once
#include "system/programoptions.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace kit {
struct AppContext;
class ScannerTestPage;
} // namespace kit

namespace sys::ui {

// "Настройки на програмата": the options, the active currencies, the emptying of tables and
// the scanner's test page. A page with unsaved changes enables its "Запис" and "Отказ" and
// disables "Изход".
class TfrmNastr : public QDialog {
    Q_OBJECT
public:
    explicit TfrmNastr(kit::AppContext& ctx, QWidget* parent = nullptr);

    // The help text of each option, in list order.
    static const QStringList& optionHelp();

    void btnSaveOptClick();
    void btnCancelOptClick();
    void btnSaveValClick();
    void btnCancelValClick();
    void btnDeleteClick();
    void btnDelImportsClick();

protected:
    // Escape waits, as "Изход" does, while a page holds changes that are neither saved nor
    // cancelled.
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool changesPending() const { return optionsDirty_ || currenciesDirty_; }
    QWidget* buildOptionsPage();
    QWidget* buildCurrencyPage();
    QWidget* buildClearPage();
    void showOptions(const ProgramOptions& o);
    ProgramOptions checkedOptions() const;
    void loadCurrencyBoxes();
    void fillShops();
    void clearListChanged();
    void allToggled(bool on);
    void showClearList(const QList<bool>& checked, const QList<bool>& locked);
    void setOptionsDirty(bool dirty);
    void setCurrenciesDirty(bool dirty);
    // Whether this clerk may empty tables; tells him when not.
    bool mayClear();
    // The refusals every emptying checks first: the path and the other workstations.
    bool readyToClear();
    void showProgress(bool on);

    kit::AppContext& ctx_;
    QTabWidget* pages_;
    QPushButton* btnExit_;
    // "Настройки"
    QListWidget* clbOptions_;
    QLabel* lblHelp_;
    QPushButton* btnSaveOpt_;
    QPushButton* btnCancelOpt_;
    bool optionsDirty_ = false;
    // "Валути"
    QList<CurrencyChoice> currencies_;
    QList<QCheckBox*> currencyBoxes_;
    QPushButton* btnSaveVal_;
    QPushButton* btnCancelVal_;
    bool currenciesDirty_ = false;
    // "Нулиране на базите"
    QWidget* clearPage_;
    QListWidget* clbTables_;
    QCheckBox* cbAll_;
    QPushButton* btnDelete_;
    QComboBox* cbShops_;
    QPushButton* btnDelImports_;
    QLabel* lblCaption_;
    QProgressBar* pbClear_;
    kit::ScannerTestPage* scanner_;
    bool filling_ = false;
};

} // namespace sys::ui
