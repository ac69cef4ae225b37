#pragma once
#include "kit/listwindow.h"
#include "kit/namepicker.h"
#include "masterdata/partners.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace kit {
struct AppContext;
}
namespace store {
class TableWriteLock;
}

namespace masterdata {

// The list of suppliers, dealers or own firms (one layout, the table chosen by the caller).
// After it closes, currentId() is the row the caller may take over (0 when the table is empty).
class PartnerListWindow : public kit::ListWindow {
    Q_OBJECT
public:
    PartnerListWindow(kit::AppContext& ctx, FirmKind kind, QWidget* parent = nullptr);
    FirmKind kind() const { return kind_; }

    static QString captionFor(FirmKind kind);
    static QString helpTopicFor(FirmKind kind);

    // Main menu "Доставчици": the list on the suppliers.
    static void openSuppliers(kit::AppContext& ctx, QWidget* parent);
    // Main menu "Собствени фирми": the table write lock on own firms first; when another
    // workstation holds it, the refusal is shown and nothing opens. Returns false then.
    static bool openOwnFirms(kit::AppContext& ctx, QWidget* parent);
    // The lock step of openOwnFirms on its own: null (message shown) when refused.
    static std::unique_ptr<store::TableWriteLock> lockOwnFirms(kit::AppContext& ctx, QWidget* parent);

public Q_SLOTS:
    void newRecord() override;
    void editRecord() override;
    void deleteRecord() override;

private:
    bool runRecord(const Firm& firm);

    FirmKind kind_;
};

// One supplier, dealer or own firm.
class PartnerRecordWindow : public QDialog {
    Q_OBJECT
public:
    PartnerRecordWindow(kit::AppContext& ctx, FirmKind kind, const Firm& firm, const QString& caption,
                        QWidget* parent = nullptr);
    int savedId() const { return savedId_; }

public Q_SLOTS:
    void save();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Firm gather() const;
    void focusField(FirmField field);

    kit::AppContext& ctx_;
    FirmKind kind_;
    Firm firm_;
    int savedId_ = 0;
    QLineEdit* edName_;
    QLineEdit* edBulstat_;
    QLineEdit* edDnum_;
    QLineEdit* edMol_;
    QLineEdit* edAdres_;
    QLineEdit* edInfo_;
    QCheckBox* chkDds_;
    QCheckBox* chkActive_;
};

// The end clients (private persons) with their further information under each row.
class EndClientListWindow : public kit::ListWindow {
    Q_OBJECT
public:
    explicit EndClientListWindow(kit::AppContext& ctx, QWidget* parent = nullptr);

public Q_SLOTS:
    void newRecord() override;
    void editRecord() override;
    void deleteRecord() override;

private:
    bool runRecord(const EndClient& client);
};

// One end client. It closes only through "Запис" and "Отказ".
class EndClientRecordWindow : public QDialog {
    Q_OBJECT
public:
    EndClientRecordWindow(kit::AppContext& ctx, const EndClient& client, QWidget* parent = nullptr);
    int savedId() const { return savedId_; }

public Q_SLOTS:
    void save();
    void cancel();

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override {}

private:
    kit::AppContext& ctx_;
    EndClient client_;
    int savedId_ = 0;
    bool closing_ = false;
    QLineEdit* edName_;
    QLineEdit* edEgn_;
    QLineEdit* edLk_;
    QLineEdit* edAdres_;
    QLineEdit* edPhones_;
    QPlainTextEdit* edInfo_;
};

// The dealer picker ("Избор на дилър") and the end-client picker ("Избор на клиент"):
// kit::NamePicker over the active dealers and the end clients, "Добавяне" opening their
// registers. Accepted with chosenId()/chosenName() set, or rejected.
class DealerPicker : public kit::NamePicker {
    Q_OBJECT
public:
    explicit DealerPicker(kit::AppContext& ctx, QWidget* parent = nullptr);
};

class EndClientPicker : public kit::NamePicker {
    Q_OBJECT
public:
    explicit EndClientPicker(kit::AppContext& ctx, QWidget* parent = nullptr);
};

// Leasing and card-payment companies in an editable grid. A row being edited is stored
// when another row is chosen or with "post"; the window closes only when no row is being
// edited.
class LeasingCompaniesWindow : public kit::ListWindow {
    Q_OBJECT
public:
    explicit LeasingCompaniesWindow(kit::AppContext& ctx, QWidget* parent = nullptr);
    bool isEditing() const { return editRow_ >= 0; }
    void reload(int selectId = 0);

public Q_SLOTS:
    void insertRow();
    bool postRow();
    void cancelRow();

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void onCurrentRowChanged(int sourceRow);
    void updateNavigator();

    QPushButton* btnInsert_;
    QPushButton* btnPost_;
    QPushButton* btnCancel_;
    int editRow_ = -1; // the source row being edited
    bool loading_ = false;
};

} // namespace masterdata
