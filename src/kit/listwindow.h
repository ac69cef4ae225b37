#pragma once
// kit::ListWindow: the base of every list window: a kit::Grid filled by one query, the
// record buttons under it, the row's ID as its key, F1 on the window's help topic, the
// Bulgarian database message on a store failure, and a refill whenever a posting (here or
// on this workstation's other windows) wrote one of the window's tables.
//
// A list window is its columns, its query and its buttons:
//
//   class BrandsWindow : public kit::ListWindow {
//   public:
//       BrandsWindow(kit::AppContext& ctx, QWidget* parent) : ListWindow(ctx, parent) {
//           setUp({.name = "BrandsWindow", .title = "Въвеждане/редакция на марки",
//                  .helpTopic = "editmarka",
//                  .columns = {{.field = "Name", .caption = "Марка"}},
//                  .query = [](store::Database& db) {
//                      return db.valueRows("select {ID}, {Name} from {Marka} order by {Name}"); },
//                  .tables = {"Marka"}});
//           reload();
//       }
//       void newRecord() override { ... }   // "Нов запис"
//       void editRecord() override { ... }  // "Редакция", a double click, Enter
//       void deleteRecord() override { ... } // "Изтриване"
//   };
//
// The key field ("ID" unless set) is a hidden column when the columns do not show it.
#include "kit/appcontext.h"
#include "kit/dberror.h"
#include "kit/grid/gridtypes.h"
#include "store/database.h"

#include <QDialog>
#include <functional>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace kit {

class Grid;

class ListWindow : public QDialog {
    Q_OBJECT
public:
    struct Setup {
        QString name{}; // objectName of the window
        QString title{};
        QString helpTopic{}; // F1
        QList<GridColumn> columns{};
        std::function<store::Database::ValueRows(store::Database&)> query{};
        QString keyField = QStringLiteral("ID");
        QString previewField{};                        // a line under each row (kit::Grid)
        QString exitCaption = QStringLiteral("Изход"); // the exit button's caption
        QStringList tables{};                          // a posting writing one of them refills the list
        bool recordButtons = true; // "Нов запис", "Редакция", "Изтриване"
    };

    explicit ListWindow(AppContext& ctx, QWidget* parent = nullptr);

    Grid* grid() const { return grid_; }
    // The key of the current row (0 when none).
    int currentId() const;
    bool selectId(int id);
    // Runs the query again, keeping the current row when it is still there (else the first).
    void reload();
    int rowCount() const;

    QPushButton* newButton() const { return btnNew_; }
    QPushButton* editButton() const { return btnEdit_; }
    QPushButton* deleteButton() const { return btnDelete_; }
    QPushButton* exitButton() const { return btnExit_; }

public Q_SLOTS:
    virtual void newRecord() {}
    virtual void editRecord() {}
    virtual void deleteRecord() {}

Q_SIGNALS:
    void reloaded();

protected:
    void setUp(const Setup& setup);
    // The row of buttons (extra buttons go before its stretch with addButton) and the
    // window's layout (the grid is its first item; a window may add panels around it).
    QPushButton* addButton(const QString& caption, const char* name, std::function<void()> onClick);
    QHBoxLayout* buttonRow() const { return buttons_; }
    QVBoxLayout* body() const { return body_; }
    // "Редакция" and "Изтриване" follow whether the list has rows; override to add rules.
    virtual void updateButtons();
    // Runs a store call; a failure shows the database message and returns false.
    bool guarded(const std::function<void()>& call, DbAction action = DbAction::Write);

    AppContext& ctx_;

private:
    Grid* grid_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    QHBoxLayout* buttons_ = nullptr;
    QPushButton* btnNew_ = nullptr;
    QPushButton* btnEdit_ = nullptr;
    QPushButton* btnDelete_ = nullptr;
    QPushButton* btnExit_ = nullptr;
    Setup setup_;
};

// A button that never takes Enter for itself (windows handle Enter in their fields).
QPushButton* makeButton(const QString& caption, const char* name, QWidget* parent);

} // namespace kit
