#include "core/paths.h"

#include "core/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

// The build passes both; these stand in for a compiler run without them.
#ifndef VELORA_VERSION
#define VELORA_VERSION "0"
#endif
#ifndef VELORA_DATA_FROM_BIN
#define VELORA_DATA_FROM_BIN "../share/velora"
#endif

namespace core::paths {

namespace {
// The name of the program's folder in the XDG data directories.
const QString kDataFolder = QStringLiteral("velora");
} // namespace

QString version() {
    return QString::fromLatin1(VELORA_VERSION);
}

QString installedDataDir() {
    const QString appDir = QCoreApplication::applicationDirPath();
    if (appDir.isEmpty()) return {};
    const QFileInfo data(QDir(appDir).filePath(QString::fromLatin1(VELORA_DATA_FROM_BIN)));
    return data.isDir() ? QDir::cleanPath(data.absoluteFilePath()) : QString();
}

bool installed() {
    return !installedDataDir().isEmpty();
}

QString resourceDir(const QString& name) {
    const QString data = installedDataDir();
    if (data.isEmpty()) return QDir(QCoreApplication::applicationDirPath()).filePath(name);
    const QString own = QDir(data).filePath(name);
    if (QFileInfo(own).isDir()) return own;
    const QString found =
        QStandardPaths::locate(QStandardPaths::GenericDataLocation, kDataFolder + QLatin1Char('/') + name,
                               QStandardPaths::LocateDirectory);
    return found.isEmpty() ? own : found;
}

QString userFolder() {
    if (!installed()) return Settings::applicationFolder();
    // AppDataLocation for the organisation "Orvani" and the application "Velora", spelled out
    // so that it does not hang on the names a program set.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return Settings::withTrailingSeparator(QDir::cleanPath(data + QStringLiteral("/Orvani/Velora")));
}

QString defaultBasesDir() {
    return userFolder() + QStringLiteral("Bases/");
}

QStringList copyMissing(const QString& from, const QString& to, const QStringList& patterns) {
    QStringList copied;
    const QDir source(from);
    if (from.isEmpty() || !source.exists() || !QDir().mkpath(to)) return copied;
    const QDir target(to);
    for (const QFileInfo& file : source.entryInfoList(patterns, QDir::Files | QDir::Readable, QDir::Name)) {
        const QString destination = target.filePath(file.fileName());
        if (QFileInfo::exists(destination)) continue;
        if (QFile::copy(file.absoluteFilePath(), destination)) {
            // The installed copy is read-only; the user's copy is the user's to change.
            QFile::setPermissions(destination, QFile::permissions(destination) | QFileDevice::WriteOwner);
            copied << file.fileName();
        }
    }
    return copied;
}

void seedNewInstallation(const QString& basesDir) {
    if (!installed()) return;
    copyMissing(resourceDir(QStringLiteral("templates")), basesDir, {QStringLiteral("*.rtf")});
    copyMissing(resourceDir(QStringLiteral("labels")), userFolder(), {QStringLiteral("*.lbs")});
}

} // namespace core::paths
