#pragma once
#include <QSettings>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

namespace core {

// The per-user settings store: organisation "Orvani", application "Velora". Grid layouts
// live under the group "Grids", the scanner port under "ComPort".
namespace keys {
inline constexpr const char* BasePath = "BasePath";
inline constexpr const char* MainWidth = "mainWidth";
inline constexpr const char* MainHeight = "mainHeight";
inline constexpr const char* PanelWidth = "PanelWidth";
inline constexpr const char* Serials = "Serials";
inline constexpr const char* Opis = "Opis";
inline constexpr const char* MorePrices = "More prices";
inline constexpr const char* ViewArtcodes = "View artcodes";
inline constexpr const char* StartLeasing = "Start Leasing";
inline constexpr const char* AutoArchive = "AutoArchive";
inline constexpr const char* ImportExport = "import-export";
inline constexpr const char* User = "User";
inline constexpr const char* TmpUser = "tmpUser";
inline constexpr const char* TmpPass = "tmpPass";
inline constexpr const char* ArchivePath = "Archive path";
inline constexpr const char* PrintFont = "PrintFont";
inline constexpr const char* PrintSize = "PrintSize";
inline constexpr const char* LabelFile = "Label file";
inline constexpr const char* NumberOfDocument = "Number of document";
inline constexpr const char* Banka = "Banka";
inline constexpr const char* Kod = "Kod";
inline constexpr const char* Smetka = "Smetka";
inline constexpr const char* FactPlace = "FactPlace";
inline constexpr const char* FactSystavil = "FactSystavil";
// Our own: the libpq connection string of a PostgreSQL server (empty: SQLite in BasePath),
// and the tables' built-in password, kept as a setting with its old value.
inline constexpr const char* PostgreSQL = "PostgreSQL";
inline constexpr const char* TablePassword = "TablePassword";
// The password the default administrator gets when the clerks table is empty.
inline constexpr const char* AdminPassword = "AdminPassword";
inline constexpr const char* Grids = "Grids";
inline constexpr const char* ComPort = "ComPort";
} // namespace keys

inline constexpr const char* kDefaultTablePassword = "384962";
inline constexpr const char* kDefaultAdminPassword = "vekto";
inline constexpr int kDefaultMainWidth = 850;
inline constexpr int kDefaultMainHeight = 680;

class Settings {
public:
    Settings();
    QSettings& raw() { return *settings_; }

    // The application folder with a trailing separator.
    static QString applicationFolder();
    static QString withTrailingSeparator(const QString& path);

    // "BasePath", written as the default bases directory (paths::defaultBasesDir) when
    // missing; always returned with a trailing separator. A bases directory given for the run
    // stands in for it and is not written.
    QString basePath();
    bool hasBasePath() const;
    // "PostgreSQL" trimmed, or the connection given for the run; a bases directory given
    // alone for the run means SQLite in it (empty).
    QString postgresConnection() const;

    // What the command line gives for one run, in place of the stored values. Never written.
    struct RunOverrides {
        std::optional<QString> basePath;
        std::optional<QString> postgres;
    };
    static void setRunOverrides(const RunOverrides& overrides);
    static RunOverrides runOverrides();

    // The defaults that the main window's show step writes where missing, then reads.
    void writeOptionDefaults(int designedPanelWidth);
    // The table password (written with its default when missing).
    QString tablePassword();
    // The default administrator's first password (read with its default; never written).
    QString adminPassword() const;

    bool flag(const char* key, bool fallback = false) const;
    int integer(const char* key, int fallback = 0) const;
    QString text(const char* key, const QString& fallback = {}) const;
    bool contains(const char* key) const;
    void set(const char* key, const QVariant& value);
    void remove(const char* key);
    void sync();

private:
    void writeDefault(const char* key, const QVariant& value);
    std::unique_ptr<QSettings> settings_;
};

} // namespace core
