#pragma once
#include "core/settings.h"

#include <QString>
#include <QStringList>

namespace shell {

// What the command line asks of this run.
struct CommandLine {
    enum class Action {
        Run,     // start the application (with the overrides)
        Help,    // print `text` (the options) and end
        Version, // print `text` ("Velora 3.99.30a") and end
        Error    // print `text` (what is wrong) to stderr and end with status 2
    };
    Action action = Action::Run;
    QString text;
    // A bases directory (made absolute) or a PostgreSQL connection for this run only.
    core::Settings::RunOverrides overrides;
};

// Reads the arguments (the first one names the program; Qt's own options have been taken out
// by the application object): -h/--help, -v/--version, --bases <folder>, --pg <connection>.
CommandLine parseCommandLine(const QStringList& arguments);

// True when an argument asks for the help or the version, which need no window system.
bool asksForTextOnly(int argc, char** argv);

// Prints the help or the version to stdout, an error to stderr; returns the exit status.
int printAnswer(const CommandLine& line);

// Puts the overrides in force for the run and creates a bases directory given on the command
// line when it is missing. Returns the error text when that folder cannot be made.
QString applyCommandLine(const CommandLine& line);

} // namespace shell
