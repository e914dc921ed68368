/*
 * Reads each setting from an INI-format QSettings store, either a given file or the per-user
 * default, and falls back to a built-in value when a key is missing or, for numbers, unparseable
 * or out of range. Every getter goes through value(), which reopens the store through
 * withSettings(); setValue() writes and syncs at once. Switches differ in default: isSwitchedOn
 * treats anything but "false" or "0" as on, while fleet reporting is on only for "true" or "1".
 */
#include "common/AppSettings.h"

#include "common/DefaultFleetTopicPrefix.h"

#include <QSettings>

AppSettings::AppSettings() = default;

AppSettings::AppSettings(const QString &iniPath)
    : m_iniPath(iniPath)
{}

// Returns whatever `use` returns; the QSettings lives on the stack and is closed before the result
// reaches the caller.
template <typename Use> auto AppSettings::withSettings(Use use) const
{
    // Opened on every call so a changed file takes effect without a restart.
    if (m_iniPath.isEmpty()) {
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("TamsoDozi"),
                           QStringLiteral("TamsoDozi"));
        return use(settings);
    }
    QSettings settings(m_iniPath, QSettings::IniFormat);
    return use(settings);
}

QString AppSettings::value(const char *key, const QString &fallback) const
{
    // The fallback applies only while the key is absent; an empty value stored in the file is
    // returned as it is.
    return withSettings(
        [&](const QSettings &settings) { return settings.value(QLatin1String(key), fallback).toString(); });
}

void AppSettings::setValue(const char *key, const QString &value)
{
    withSettings([&](QSettings &settings) {
        settings.setValue(QLatin1String(key), value);
        // Syncing at once lets the next value() call, which opens a fresh QSettings, read the new
        // value back.
        settings.sync();
    });
}

QString AppSettings::localSignInUserName() const
{
    return value(kLocalSignInUserName, QStringLiteral("corvalind"));
}

QString AppSettings::localSignInPassword() const
{
    return value(kLocalSignInPassword, QStringLiteral("corvalind"));
}

QString AppSettings::uninstallConfirmPassword() const
{
    return value(kUninstallConfirmPassword, QStringLiteral("erase_orchardfox"));
}

QString AppSettings::fallbackPhoneNumber() const
{
    return value(kFallbackPhoneNumber, QStringLiteral("0912345678"));
}

QString AppSettings::fallbackPassword() const
{
    return value(kFallbackPassword, QStringLiteral("Birch@1987$"));
}

QString AppSettings::internetProbeHost() const
{
    return value(kInternetProbeHost, QStringLiteral("www.google.com"));
}

QString AppSettings::defaultAppHost() const
{
    return value(kDefaultAppHost, QStringLiteral("app.tamsodozi.vn"));
}

QString AppSettings::defaultDatabasePassword() const
{
    return value(kDefaultDatabasePassword, QStringLiteral("corvalind"));
}

QString AppSettings::defaultUpdateAccessToken() const
{
    return value(kDefaultUpdateAccessToken, QStringLiteral("Tk0nZyl5NxS6rIk="));
}

QString AppSettings::releaseRepositoryBaseUrl() const
{
    return value(kReleaseRepositoryBaseUrl, QStringLiteral("https://releases.tamsodozi.vn"));
}

int AppSettings::coreServiceRequestTimeoutMs() const
{
    constexpr int kDefault = 30000;
    bool ok = false;
    const int timeout = value(kCoreServiceRequestTimeoutMs, QString::number(kDefault)).toInt(&ok);
    // A non-number or negative value falls back, but 0 passes: "-5" gives 30000, "0" gives 0.
    return ok && timeout >= 0 ? timeout : kDefault;
}

int AppSettings::packageDownloadStallTimeoutMs() const
{
    // A download always has a limit: nothing else ends a transfer that stopped.
    constexpr int kDefault = 60000;
    bool ok = false;
    const int timeout = value(kPackageDownloadStallTimeoutMs, QString::number(kDefault)).toInt(&ok);
    // Strictly positive, unlike the request timeout: "0" gives 60000.
    return ok && timeout > 0 ? timeout : kDefault;
}

bool AppSettings::notifyServiceStops() const
{
    return isSwitchedOn(kNotifyServiceStops);
}

bool AppSettings::previewSpreadsheetImport() const
{
    return isSwitchedOn(kPreviewSpreadsheetImport);
}

bool AppSettings::isSwitchedOn(const char *key) const
{
    // Trimmed and lowercased, so " FALSE " turns the switch off, while an empty value or "no"
    // leaves it on.
    const QString enabled = value(key, QStringLiteral("true")).trimmed().toLower();
    return enabled != QLatin1String("false") && enabled != QLatin1String("0");
}

int AppSettings::operationLogLines() const
{
    constexpr int kDefault = 10000;
    bool ok = false;
    const int lines = value(kOperationLogLines, QString::number(kDefault)).toInt(&ok);
    // Too-small values fall back rather than being clamped: "50" gives 10000, not 100.
    return ok && lines >= 100 ? lines : kDefault;
}

int AppSettings::staleLockAgeSeconds() const
{
    constexpr int kDefault = 30;
    bool ok = false;
    const int age = value(kStaleLockAgeSeconds, QString::number(kDefault)).toInt(&ok);
    // "0" gives 30, as does any text that is not a whole number.
    return ok && age >= 1 ? age : kDefault;
}

int AppSettings::homeStatusPollIntervalMs() const
{
    constexpr int kDefault = 15000;
    bool ok = false;
    const int period = value(kHomeStatusPollIntervalMs, QString::number(kDefault)).toInt(&ok);
    // "99" gives 15000, not 100.
    return ok && period >= 100 ? period : kDefault;
}

std::optional<QString> AppSettings::releasePackageSha256(const QString &version) const
{
    // Version "1.2.3" reads the key "releasePackageSha256/1.2.3" inside that group.
    const QString key = QLatin1String(kReleasePackageSha256Group) + QLatin1Char('/') + version;
    const QString pinned = value(key.toUtf8().constData(), QString()).trimmed();
    // A blank or whitespace-only pin counts as no pin.
    if (pinned.isEmpty())
        return std::nullopt;
    return pinned;
}

bool AppSettings::fleetReportingEnabled() const
{
    // The opposite default to isSwitchedOn: off unless "true" or "1", so "yes" leaves reporting
    // off.
    const QString enabled = value(kFleetReportingEnabled, QStringLiteral("false")).trimmed().toLower();
    return enabled == QLatin1String("true") || enabled == QLatin1String("1");
}

QString AppSettings::fleetBrokerAddress() const
{
    // Trimmed so stray spaces in the file never reach the address; empty means no broker is set.
    return value(kFleetBrokerAddress, QString()).trimmed();
}

QString AppSettings::fleetSiteName() const
{
    return value(kFleetSiteName, QString()).trimmed();
}

QString AppSettings::fleetTopicPrefix() const
{
    return value(kFleetTopicPrefix, QLatin1String(kDefaultFleetTopicPrefix)).trimmed();
}

QString AppSettings::fleetCaFile() const
{
    return value(kFleetCaFile, QString()).trimmed();
}
