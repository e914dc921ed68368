/*
 * Finds and reads the tool's conf/public.toml under a base command folder. publicTomlPath builds
 * the path. readPublicTomlServiceConfig turns the file into a service configuration, or logs why
 * it cannot and throws PublicTomlIllDefinedException. The port readers map that configuration onto
 * the keys postgresPort, uplinkPort and downlinkPort. readPortsFromPublicTomlOrDefaults catches
 * that exception and keeps the built-in ports, while readCoreExternalEntry answers nullopt on any
 * read problem instead of throwing.
 */
#include "home/data/bus_cli/BusCliRepo.h"

#include "home/data/bus_cli/PublicTomlText.h"
#include "home/data/bus_cli/StackConstants.h"

#include <QFile>

QString BusCliRepo::publicTomlPath(const QString &basedCmd) const
{
    if (m_pathStyle == PathStyle::Windows) {
        QString path = basedCmd;
        path.replace(QLatin1Char('\\'), QStringLiteral("//"));
        return path + QStringLiteral("//conf//public.toml");
    }
    return basedCmd + QStringLiteral("/conf/public.toml");
}

PublicTomlServiceConfig BusCliRepo::readPublicTomlServiceConfig(const QString &basedCmd) const
{
    const QString path = publicTomlPath(basedCmd);

    PublicTomlReading reading;
    QString failure;
    QFile file(path);
    if (basedCmd.trimmed().isEmpty()) {
        // The path would point at the root of the drive (or, in Windows
        // style, at a network share named "conf").
        failure = QStringLiteral("CLI base command not found");
    } else if (!file.open(QIODevice::ReadOnly)) {
        failure = file.errorString();
    } else {
        const QByteArray content = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            failure = file.errorString();
        } else {
            reading = readPublicTomlText(content, path);
            failure = reading.syntaxFailure;
        }
    }
    // A null failure means the file was read and parsed. An empty base command, an open or read
    // error, or a syntax failure all end here with one generic field name.
    if (!failure.isNull()) {
        log(QStringLiteral("public.toml is ill-defined: cannot read %1 (%2)\n").arg(path, failure));
        throw PublicTomlIllDefinedException({QStringLiteral("public.toml (unreadable or invalid TOML)")});
    }
    if (!reading.wrongFields.isEmpty()) {
        log(QStringLiteral("public.toml is ill-defined. Missing/wrong fields: %1\n")
                .arg(reading.wrongFields.join(QStringLiteral(", "))));
        throw PublicTomlIllDefinedException(reading.wrongFields);
    }
    return reading.config;
}

QMap<QString, int> BusCliRepo::readPortsFromPublicToml(const QString &basedCmd) const
{
    const PublicTomlServiceConfig config = readPublicTomlServiceConfig(basedCmd);
    // uplinkPort comes from the broker (mosquitto) port, and downlinkPort comes from the core
    // port.
    return {
        {QStringLiteral("postgresPort"), config.postgresPort},
        {QStringLiteral("uplinkPort"), config.mosquittoPort},
        {QStringLiteral("downlinkPort"), config.corePort},
    };
}

std::optional<CoreExternalEntry> BusCliRepo::readCoreExternalEntry(const QString &basedCmd) const
{
    if (basedCmd.trimmed().isEmpty())
        return std::nullopt;
    QFile file(publicTomlPath(basedCmd));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return readCoreExternalEntryText(content);
}

std::optional<QString> BusCliRepo::dnsHostFromAppUrl(const QString &appUrl)
{
    return hostOfAppUrl(appUrl);
}

QMap<QString, int> BusCliRepo::readPortsFromPublicTomlOrDefaults(const QString &basedCmd) const
{
    QMap<QString, int> ports{{QStringLiteral("postgresPort"), Stack::defaultDatabasePort},
                             {QStringLiteral("uplinkPort"), Stack::defaultBrokerPort},
                             {QStringLiteral("downlinkPort"), Stack::defaultCorePort}};
    try {
        // Inserting the map overwrites the three defaults key by key. Only the ill-defined
        // exception is caught, so other failures still propagate.
        ports.insert(readPortsFromPublicToml(basedCmd));
    } catch (const PublicTomlIllDefinedException &) {
        // Already logged by the reader; the built-in ports stand in.
    }
    return ports;
}
