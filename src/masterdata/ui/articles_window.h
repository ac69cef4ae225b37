#pragma once
#include "masterdata/nomenclature.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace kit {
struct AppContext;
}

namespace masterdata {

// The list of articles or brands with its edit box. While a name is edited the list's
// buttons are hidden and the window does not close.
class NameListWindow : public QDialog {
    Q_OBJECT
public:
    NameListWindow(kit::AppContext& ctx, NameKind kind, QWidget* parent = nullptr);
    NameKind kind() const { return kind_; }
    int currentId() const;
    // The row stored last while the window was open (0: none).
    int lastSavedId() const { return lastSavedId_; }
    bool isEditing() const { return editing_; }
    bool selectId(int id);
    void reload();

public Q_SLOTS:
    void newRecord();
    void editRecord();
    void deleteRecord();
    void saveRecord();
    void cancelRecord();

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setEditing(bool on);
    void updateButtons();

    kit::AppContext& ctx_;
    NameKind kind_;
    QTableWidget* grid_;
    QPushButton* btnNew_;
    QPushButton* btnEdit_;
    QPushButton* btnDelete_;
    QPushButton* btnExit_;
    QWidget* editPanel_;
    QLineEdit* edName_;
    int editId_ = 0;
    int lastSavedId_ = 0;
    bool editing_ = false;
};

// "Въвеждане/редакция на артикули"
class ArticlesWindow : public NameListWindow {
    Q_OBJECT
public:
    explicit ArticlesWindow(kit::AppContext& ctx, QWidget* parent = nullptr)
        : NameListWindow(ctx, NameKind::Article, parent) {}
};

// "Въвеждане/редакция на марки"
class BrandsWindow : public NameListWindow {
    Q_OBJECT
public:
    explicit BrandsWindow(kit::AppContext& ctx, QWidget* parent = nullptr) : NameListWindow(ctx, NameKind::Brand, parent) {}
};

} // namespace masterdata
