#pragma once
#include "store/database.h"
#include "system/invarchive.h"

#include <QString>
#include <QStringList>
#include <functional>

// What an archive of a chain holds and how it comes back.
//
// SQLite: a consistent copy of the database file made by SQLite itself (VACUUM INTO, one read
// transaction on a connection of its own, while other workstations go on posting) stored under
// the database file's name, and the other files of the bases directory (label layouts,
// templates). PostgreSQL: every table as "<table>.copy" (the server's COPY text, read in one
// repeatable-read transaction) and the files of the bases directory.
//
// Restoring reads the whole archive first (every volume, mark, length, name and stream) and
// writes nothing until it is whole; the files are then written as temporaries beside the
// originals and renamed over them only when all are complete (PostgreSQL: every table loaded in
// one transaction first). On any failure the temporaries are removed and nothing has changed.
namespace archive {

// Whether a file of the bases directory stays out of archives: names holding "prefs",
// "pdoxusrs" or "paradox" (the name only, not the folders above it), the lock, workstation and
// temporary files, and the live SQLite database with its journal (its copy goes in instead).
bool keptOut(const QString& fileName);
// The files of the bases directory an archive takes besides the database, in name order
// (hidden ones too, no folders).
QStringList basesFiles(const QString& basesDir);

struct ArchiveOptions {
    qint64 volumeSize = 0; // 0: one file
    std::function<bool(int volume)> nextVolume;
    std::function<void(int percent)> progress;
};

// Archives the chain the connection names (it opens a connection of its own). Throws Error;
// a failed archive leaves no file behind.
WriteResult archiveBases(const store::ConnectionSpec& spec, const QString& archivePath,
                         const ArchiveOptions& options = {});

// Restores an archive over the chain the connection names; no connection to it may be open in
// this process. Throws Error (a store failure becomes Kind::WriteFile with its text); nothing
// has changed then. Progress: the check runs 0..40, the writing 40..80, the loading of
// PostgreSQL's tables 80..99.
ArchiveInfo restoreBases(const store::ConnectionSpec& spec, const QString& archivePath,
                         const std::function<void(int percent)>& progress = {});

// The prefix of the temporaries a restore writes into the bases directory.
inline constexpr const char* kRestorePrefix = ".restore-";

} // namespace archive
