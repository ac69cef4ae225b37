#pragma once
#include "kit/listwindow.h"
#include "masterdata/nomenclature.h"

class QLineEdit;

namespace masterdata {

// The list of articles or brands with its edit box. While a name is edited the list's
// buttons are hidden and the window does not close.
class NameListWindow : public kit::ListWindow {
    Q_OBJECT
public:
    NameListWindow(kit::AppContext& ctx, NameKind kind, QWidget* parent = nullptr);
    NameKind kind() const { return kind_; }
    // The row stored last while the window was open (0: none).
    int lastSavedId() const { return lastSavedId_; }
    bool isEditing() const { return editing_; }

public Q_SLOTS:
    void newRecord() override;
    void editRecord() override;
    void deleteRecord() override;
    void saveRecord();
    void cancelRecord();

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setEditing(bool on);

    NameKind kind_;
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
    explicit BrandsWindow(kit::AppContext& ctx, QWidget* parent = nullptr)
        : NameListWindow(ctx, NameKind::Brand, parent) {}
};

} // namespace masterdata
