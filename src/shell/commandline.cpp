/*
 * Turns the program's arguments into a CommandLine verdict and acts on it. parseCommandLine builds
 * a Qt parser for help, version, a bases folder and a PostgreSQL connection, and returns Help,
 * Version, Error or Run, with either a text or run overrides. printAnswer writes the text of the
 * first three and gives the exit status. applyCommandLine puts the overrides in force and creates
 * the bases folder. asksForTextOnly scans the raw argv before any of this, and it shares the two
 * name lists with the parser so that both accept the same spellings.
 */
#include "shell/commandline.h"

#include "core/paths.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace shell {

namespace {
// One-letter names are written with a single dash and longer ones with a double dash;
// asksForTextOnly builds the spellings from these lists by that rule.
const QStringList kHelpNames{QStringLiteral("h"), QStringLiteral("?"), QStringLiteral("help")};
const QStringList kVersionNames{QStringLiteral("v"), QStringLiteral("version")};

// Builds the hint that follows an error, naming the program by its file name only; for example
// "/usr/bin/x" gives "Вижте "x --help".".
QString seeHelp(const QString& program) {
    return QStringLiteral("Вижте \"%1 --help\".").arg(program);
}
} // namespace

CommandLine parseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Управление на верига магазини с централен склад."));
    const QCommandLineOption help(kHelpNames, QStringLiteral("Показва тази помощ."));
    const QCommandLineOption version(kVersionNames, QStringLiteral("Показва версията на програмата."));
    const QCommandLineOption bases(
        {QStringLiteral("b"), QStringLiteral("bases")},
        QStringLiteral("Работи с базите данни в <папка> (SQLite) само при това стартиране; "
                       "настройките остават непроменени. Липсваща папка се създава."),
        QStringLiteral("папка"));
    const QCommandLineOption pg(
        QStringLiteral("pg"),
        QStringLiteral("Работи с базата данни на PostgreSQL по <връзка> (низ за връзка на libpq, "
                       "например \"host=db dbname=velora user=shop\") само при това стартиране."),
        QStringLiteral("връзка"));
    parser.addOptions({help, version, bases, pg});

    CommandLine line;
    // With an empty list the hint falls back to a fixed name; otherwise only the file name of the
    // first argument is kept.
    const QString program =
        arguments.isEmpty() ? QStringLiteral("velora") : QFileInfo(arguments.first()).fileName();
    // The result is kept and checked later, so that help or version still answers when another
    // argument is unknown or malformed.
    const bool parsed = parser.parse(arguments);
    // The help and the version answer whatever else stands beside them.
    if (parser.isSet(help)) {
        line.action = CommandLine::Action::Help;
        line.text = parser.helpText();
        return line;
    }
    if (parser.isSet(version)) {
        line.action = CommandLine::Action::Version;
        line.text = QStringLiteral("Velora %1\n").arg(core::paths::version());
        return line;
    }
    // Every return from here until the final Run carries this Error action; only the text differs.
    line.action = CommandLine::Action::Error;
    if (!parsed) {
        line.text = parser.errorText() + QLatin1Char('\n') + seeHelp(program) + QLatin1Char('\n');
        return line;
    }
    // Positional arguments are refused, and only the first one is named in the message.
    if (!parser.positionalArguments().isEmpty()) {
        line.text = QStringLiteral("Неочакван аргумент: %1\n").arg(parser.positionalArguments().first()) +
                    seeHelp(program) + QLatin1Char('\n');
        return line;
    }
    if (parser.isSet(bases)) {
        // Trimmed so that an argument made only of spaces counts as missing.
        const QString folder = parser.value(bases).trimmed();
        if (folder.isEmpty()) {
            line.text = QStringLiteral("Не е посочена папка на базите данни.\n");
            return line;
        }
        // A relative folder is resolved against the current directory and normalised before the
        // trailing separator is added; for example "data/../db" in /home/u becomes "/home/u/db".
        line.overrides.basePath =
            core::Settings::withTrailingSeparator(QDir::cleanPath(QDir::current().absoluteFilePath(folder)));
    }
    if (parser.isSet(pg)) {
        const QString connection = parser.value(pg).trimmed();
        if (connection.isEmpty()) {
            line.text = QStringLiteral("Не е посочена връзка с PostgreSQL.\n");
            return line;
        }
        // Both --bases and --pg may be given at once, and each sets its own override.
        line.overrides.postgres = connection;
    }
    line.action = CommandLine::Action::Run;
    return line;
}

bool asksForTextOnly(int argc, char** argv) {
    // Index 0 is the program itself; a null entry also ends the scan.
    for (int i = 1; i < argc && argv[i]; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        // Arguments after "--" are not options, so the scan stops there.
        if (arg == QLatin1String("--")) break;
        // Matches "-h", "-?", "-v", "--help" and "--version" exactly; "--h", "-help" or "--help=x"
        // do not match.
        for (const QString& name : kHelpNames + kVersionNames)
            if (arg == (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name) return true;
    }
    return false;
}

int printAnswer(const CommandLine& line) {
    switch (line.action) {
    case CommandLine::Action::Help:
    case CommandLine::Action::Version:
        // Help and version go to stdout, which is flushed, and end with status 0.
        std::fputs(line.text.toUtf8().constData(), stdout);
        std::fflush(stdout);
        return 0;
    case CommandLine::Action::Error:
        // Errors go to stderr and end with status 2.
        std::fputs(line.text.toUtf8().constData(), stderr);
        return 2;
    // Run prints nothing and returns 0; the caller goes on to start the application.
    case CommandLine::Action::Run:
        break;
    }
    return 0;
}

QString applyCommandLine(const CommandLine& line) {
    // The overrides are set before mkpath runs, so they stay in force even when the folder cannot
    // be made and the error text is returned.
    core::Settings::setRunOverrides(line.overrides);
    if (line.overrides.basePath && !QDir().mkpath(*line.overrides.basePath))
        return QStringLiteral("Папката на базите данни не може да бъде създадена: %1\n")
            .arg(*line.overrides.basePath);
    // An empty string means the folder exists or no folder was given.
    return {};
}

} // namespace shell
