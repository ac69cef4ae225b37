#pragma once
// The arguments every tool that opens a chain takes: "<bases directory> [--pg "<libpq
// connection string>"]".
#include "store/database.h"

#include <QCommandLineParser>
#include <QDir>

namespace tools {

inline QString basesDirOf(const QString& path) {
    return QDir(path).absolutePath() + QLatin1Char('/');
}

inline const QCommandLineOption& pgOption() {
    static const QCommandLineOption pg(QStringLiteral("pg"), QStringLiteral("PostgreSQL connection string"),
                                       QStringLiteral("conninfo"));
    return pg;
}

// `description` is what the help says of the bases directory.
inline void addBasesArguments(QCommandLineParser& parser,
                              const QString& description = QStringLiteral("bases directory")) {
    parser.addPositionalArgument(QStringLiteral("bases"), description);
    parser.addOption(pgOption());
}

// After process(): the chain named by the arguments; shows the help and exits with 2 unless
// exactly one bases directory is given.
inline store::ConnectionSpec basesSpec(QCommandLineParser& parser) {
    if (parser.positionalArguments().size() != 1) parser.showHelp(2);
    store::ConnectionSpec spec;
    spec.basesDir = basesDirOf(parser.positionalArguments().first());
    if (parser.isSet(pgOption())) {
        spec.backend = store::Backend::PostgreSQL;
        spec.pgConnInfo = parser.value(pgOption());
    }
    return spec;
}

} // namespace tools
