#pragma once

#include <QString>

#include <optional>

// Program settings with their built-in defaults. Values come from the standard
// per-user QSettings location (organisation and application "TamsoDozi"), so an
// administrator or a test can override any of them without rebuilding.
class AppSettings
{
public:
    // Reads the standard per-user settings.
    AppSettings();
    // Reads the INI file at `iniPath` (tests and tools); an empty path means
    // the standard per-user settings.
    explicit AppSettings(const QString &iniPath);

    QString localSignInUserName() const;
    QString localSignInPassword() const;
    QString uninstallConfirmPassword() const;
    QString fallbackPhoneNumber() const;
    QString fallbackPassword() const;
    QString internetProbeHost() const;
    QString defaultAppHost() const;
    QString defaultDatabasePassword() const;
    QString defaultUpdateAccessToken() const;
    // Scheme and host (and port) of the release repository, without a trailing slash.
    QString releaseRepositoryBaseUrl() const;
    // How long a core-service request may receive nothing before it is given
    // up, in milliseconds; 0 waits for ever. Default 30000.
    int coreServiceRequestTimeoutMs() const;
    // How long a tool package download may receive nothing before it is given
    // up, in milliseconds, at least 1. Default 60000.
    int packageDownloadStallTimeoutMs() const;
    // The home dashboard's status poll period in milliseconds, at least 100.
    // Default 15000; the soak run shortens it.
    int homeStatusPollIntervalMs() const;
    // How many operation log lines the program keeps in memory, at least 100;
    // older ones stay in the operation log files. Default 10000.
    int operationLogLines() const;
    // After how many whole seconds without a touch another instance's lock
    // file counts as left behind by a program that was killed, at least 1.
    // Default 30; the operator journey shortens it.
    int staleLockAgeSeconds() const;
    // Whether the dashboard announces a service that stops by itself with a
    // desktop notification. Default true; "false" or "0" turns it off.
    bool notifyServiceStops() const;
    // Whether a spreadsheet import first shows what it would do, row by row,
    // and waits for the operator's confirmation. Default true; "false" or "0"
    // imports at once.
    bool previewSpreadsheetImport() const;
    // The SHA-256 (hex) a downloaded tool package of `version` must have, when
    // one is pinned under "releasePackageSha256/{version}"; nothing otherwise.
    std::optional<QString> releasePackageSha256(const QString &version) const;

    // Reporting this panel to the site's MQTT broker (off by default) and the
    // fleet view. The broker's user name and password are in the secure store.
    bool fleetReportingEnabled() const;
    // "mqtt://host:port" or "mqtts://host:port"; empty by default.
    QString fleetBrokerAddress() const;
    QString fleetSiteName() const;
    // Default "tamso/fleet".
    QString fleetTopicPrefix() const;
    // The CA file an mqtts broker's certificate must chain to; empty (the
    // default) trusts the system's certificate authorities.
    QString fleetCaFile() const;

    // Writes one key to the settings file.
    void setValue(const char *key, const QString &value);

    // Keys as they appear in the settings file.
    static constexpr const char *kLocalSignInUserName = "localSignInUserName";
    static constexpr const char *kLocalSignInPassword = "localSignInPassword";
    static constexpr const char *kUninstallConfirmPassword = "uninstallConfirmPassword";
    static constexpr const char *kFallbackPhoneNumber = "fallbackPhoneNumber";
    static constexpr const char *kFallbackPassword = "fallbackPassword";
    static constexpr const char *kInternetProbeHost = "internetProbeHost";
    static constexpr const char *kDefaultAppHost = "defaultAppHost";
    static constexpr const char *kDefaultDatabasePassword = "defaultDatabasePassword";
    static constexpr const char *kDefaultUpdateAccessToken = "defaultUpdateAccessToken";
    static constexpr const char *kReleaseRepositoryBaseUrl = "releaseRepositoryBaseUrl";
    static constexpr const char *kCoreServiceRequestTimeoutMs = "coreServiceRequestTimeoutMs";
    static constexpr const char *kPackageDownloadStallTimeoutMs = "packageDownloadStallTimeoutMs";
    static constexpr const char *kHomeStatusPollIntervalMs = "homeStatusPollIntervalMs";
    static constexpr const char *kOperationLogLines = "operationLogLines";
    static constexpr const char *kStaleLockAgeSeconds = "staleLockAgeSeconds";
    static constexpr const char *kNotifyServiceStops = "notifyServiceStops";
    static constexpr const char *kPreviewSpreadsheetImport = "previewSpreadsheetImport";
    static constexpr const char *kReleasePackageSha256Group = "releasePackageSha256";
    static constexpr const char *kFleetReportingEnabled = "fleetReportingEnabled";
    static constexpr const char *kFleetBrokerAddress = "fleetBrokerAddress";
    static constexpr const char *kFleetSiteName = "fleetSiteName";
    static constexpr const char *kFleetTopicPrefix = "fleetTopicPrefix";
    static constexpr const char *kFleetCaFile = "fleetCaFile";

private:
    QString value(const char *key, const QString &fallback) const;
    // A switch that is on unless set to "false" or "0".
    bool isSwitchedOn(const char *key) const;
    template <typename Use> auto withSettings(Use use) const;

    QString m_iniPath; // empty: the standard location
};
