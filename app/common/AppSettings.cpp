#include "common/AppSettings.h"

#include <QSettings>

AppSettings::AppSettings() = default;

AppSettings::AppSettings(const QString &iniPath)
    : m_iniPath(iniPath)
{}

QString AppSettings::value(const char *key, const QString &fallback) const
{
    // Read on every call so a changed file takes effect without a restart.
    if (m_iniPath.isEmpty()) {
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("TamsoDozi"),
                           QStringLiteral("TamsoDozi"));
        return settings.value(QLatin1String(key), fallback).toString();
    }
    QSettings settings(m_iniPath, QSettings::IniFormat);
    return settings.value(QLatin1String(key), fallback).toString();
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
    return value(kDefaultUpdateAccessToken, QStringLiteral("Tk8xUnp3QlY5cQk="));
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
    return ok && timeout >= 0 ? timeout : kDefault;
}

int AppSettings::packageDownloadStallTimeoutMs() const
{
    // A download always has a limit: nothing else ends a transfer that stopped.
    constexpr int kDefault = 60000;
    bool ok = false;
    const int timeout = value(kPackageDownloadStallTimeoutMs, QString::number(kDefault)).toInt(&ok);
    return ok && timeout > 0 ? timeout : kDefault;
}

int AppSettings::homeStatusPollIntervalMs() const
{
    constexpr int kDefault = 15000;
    bool ok = false;
    const int period = value(kHomeStatusPollIntervalMs, QString::number(kDefault)).toInt(&ok);
    return ok && period >= 100 ? period : kDefault;
}

std::optional<QString> AppSettings::releasePackageSha256(const QString &version) const
{
    const QString key = QLatin1String(kReleasePackageSha256Group) + QLatin1Char('/') + version;
    const QString pinned = value(key.toUtf8().constData(), QString()).trimmed();
    if (pinned.isEmpty())
        return std::nullopt;
    return pinned;
}
