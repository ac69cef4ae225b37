#pragma once
#include <QString>
#include <QStringList>

// Where the program finds its own files and puts the user's.
//
// Run from an installation (the executable in <prefix>/bin beside <prefix>/share/velora) the
// read-only files (help pages, sample templates and label layouts) come from the prefix's data
// folder, then from the velora folders of the XDG data directories, never from beside the
// executable; a new chain's bases directory goes into the user's data folder. Run from the
// build tree everything stays beside the executable.
namespace core::paths {

// The program's version as the build sets it ("3.99.30a").
QString version();

// <prefix>/share/velora when the program runs from an installation; empty otherwise.
QString installedDataDir();
bool installed();

// The folder holding the program's files of one kind ("help", "templates", "labels"):
// installed, the data folder's subfolder (else the first one found in the XDG data
// directories); from the build tree, the subfolder beside the executable.
QString resourceDir(const QString& name);

// The folder of the user's own files, with a trailing separator: the user's data folder
// ($XDG_DATA_HOME/Orvani/Velora/, that is ~/.local/share/Orvani/Velora/) when installed, the
// application folder from the build tree.
QString userFolder();

// The bases directory of a new chain: userFolder() + "Bases/".
QString defaultBasesDir();

// Copies the files of the folder `from` that match the patterns into `to` where `to` has no
// file of that name; returns the names copied. Nothing is overwritten; a missing `from` copies
// nothing.
QStringList copyMissing(const QString& from, const QString& to, const QStringList& patterns);

// What a new installation gets on its first start: the sample templates into the new bases
// directory and the sample label layouts into the user's folder. Does nothing from the build
// tree.
void seedNewInstallation(const QString& basesDir);

} // namespace core::paths
