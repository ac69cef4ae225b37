#pragma once
#include "store/database.h"

#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QProgressBar;

namespace archive::ui {

// The small archive window: no title bar, 47 pixels high, the caption "Архиви" with the
// operation's line, and a bar 0..100 shown while below 100.
class TfrmArchive : public QDialog {
    Q_OBJECT
public:
    enum class Operation { Create, Restore };
    explicit TfrmArchive(QWidget* parent = nullptr);

    void start(Operation op);
    // The percentage; the user interface gets its pending events (user input aside).
    void setPercent(int percent);
    QProgressBar* bar() const { return bar_; }
    QString caption() const;

private:
    QLabel* title_;
    QLabel* line_;
    QProgressBar* bar_;
};

// What archiving and restoring need of the main window.
struct ArchiveHost {
    QWidget* window = nullptr;                  // disabled while the archive runs
    std::function<store::Database*()> database; // the open connection (null when closed)
    std::function<void()> closeDatabase;
    std::function<void()> reopenDatabase; // the open-database step (also selects the first model)
};

// The settings value that makes the archive in volumes of 1400000 bytes (off by default).
inline constexpr const char* kArchiveVolumes = "Archive volumes";
// How long the success message stays.
inline constexpr int kSuccessShownMs = 2000;

// "Архивиране" from the menu: the save dialog, the connection closed, the archive, the
// message, the database opened again. `reopen` false at shut-down.
void createArchive(const ArchiveHost& host, bool reopen = true);
// "Възстановяване" from the menu: refused while another workstation is connected, the
// confirmation, the open dialog, the restore, the message, the database opened again.
void restoreArchive(const ArchiveHost& host);

// The default archive name: today as "yyyy-MM-dd.inv".
QString defaultArchiveName();
// "Archive path": written with the user folder when missing; with a trailing separator.
QString archiveFolder();

} // namespace archive::ui
