/*
 * Wraps a per-user QSettings store with typed readers and writers and with write-if-missing
 * defaults. The run overrides live in one function-local static shared by every Settings object,
 * so after setRunOverrides the results of basePath, hasBasePath and postgresConnection change for
 * all instances for the rest of the run, and the overrides are never written to the store.
 * basePath and tablePassword write their default before reading, so after their first call the
 * store holds a value.
 */
#include "core/settings.h"

#include "core/paths.h"

#include <QCoreApplication>
#include <QDir>

namespace core {

Settings::Settings()
    : settings_(std::make_unique<QSettings>(QStringLiteral("Orvani"), QStringLiteral("Velora"))) {}

QString Settings::withTrailingSeparator(const QString& path) {
    // An empty path comes back unchanged rather than as a lone separator, and either separator
    // counts: "/data" becomes "/data/" while "C:\bases\" stays as it is.
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))) return path;
    return path + QLatin1Char('/');
}

QString Settings::applicationFolder() {
    return withTrailingSeparator(QCoreApplication::applicationDirPath());
}

namespace {
// The static is created on first use and lives for the whole run.
Settings::RunOverrides& overridesRef() {
    static Settings::RunOverrides overrides;
    return overrides;
}
} // namespace

void Settings::setRunOverrides(const RunOverrides& overrides) {
    overridesRef() = overrides;
}

Settings::RunOverrides Settings::runOverrides() {
    return overridesRef();
}

bool Settings::hasBasePath() const {
    return overridesRef().basePath.has_value() || settings_->contains(QLatin1String(keys::BasePath));
}

QString Settings::basePath() {
    // The overridden directory wins and skips writeDefault, so the stored BasePath is neither read
    // nor created.
    if (const auto& given = overridesRef().basePath) return withTrailingSeparator(*given);
    writeDefault(keys::BasePath, paths::defaultBasesDir());
    return withTrailingSeparator(settings_->value(QLatin1String(keys::BasePath)).toString());
}

QString Settings::postgresConnection() const {
    const RunOverrides& given = overridesRef();
    if (given.postgres) return given.postgres->trimmed();
    // A bases directory given alone for the run selects SQLite even when a PostgreSQL string is
    // stored. A given connection string wins even when a base path is also given.
    if (given.basePath) return {};
    return text(keys::PostgreSQL).trimmed();
}

void Settings::writeOptionDefaults(int designedPanelWidth) {
    writeDefault(keys::Serials, true);
    writeDefault(keys::Opis, true);
    writeDefault(keys::ImportExport, false);
    writeDefault(keys::AutoArchive, false);
    writeDefault(keys::StartLeasing, false);
    writeDefault(keys::MorePrices, true);
    writeDefault(keys::ViewArtcodes, true);
    writeDefault(keys::PanelWidth, designedPanelWidth);
}

QString Settings::tablePassword() {
    writeDefault(keys::TablePassword, QString::fromLatin1(kDefaultTablePassword));
    return text(keys::TablePassword);
}

QString Settings::adminPassword() const {
    return text(keys::AdminPassword, QString::fromLatin1(kDefaultAdminPassword));
}

bool Settings::flag(const char* key, bool fallback) const {
    const QVariant v = settings_->value(QLatin1String(key));
    if (!v.isValid()) return fallback;
    // Only a missing key falls back. A stored "TRUE" or "1" is true, and any other stored text,
    // such as "yes" or "0", is false.
    const QString s = v.toString().toLower();
    return s == QLatin1String("true") || s == QLatin1String("1");
}

int Settings::integer(const char* key, int fallback) const {
    bool ok = false;
    // A missing key and a value that does not convert to an integer both give the fallback.
    const int v = settings_->value(QLatin1String(key)).toInt(&ok);
    return ok ? v : fallback;
}

QString Settings::text(const char* key, const QString& fallback) const {
    return settings_->value(QLatin1String(key), fallback).toString();
}

bool Settings::contains(const char* key) const {
    return settings_->contains(QLatin1String(key));
}

void Settings::set(const char* key, const QVariant& value) {
    settings_->setValue(QLatin1String(key), value);
}

void Settings::remove(const char* key) {
    settings_->remove(QLatin1String(key));
}

void Settings::sync() {
    settings_->sync();
}

void Settings::writeDefault(const char* key, const QVariant& value) {
    // An existing value is never overwritten, even an empty one.
    if (!settings_->contains(QLatin1String(key))) settings_->setValue(QLatin1String(key), value);
}

} // namespace core
