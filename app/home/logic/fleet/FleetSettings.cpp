/*
 * Reads and writes the fleet reporting configuration through AppSettings, and finds the first
 * reason a configuration cannot work. write stores trimmed strings and stores the flag as "true"
 * or "false" text. problem checks the broker address, the site name, the topic prefix and the CA
 * file in that order, and returns only the first error.
 */
#include "home/logic/fleet/FleetSettings.h"

#include "common/AppSettings.h"
#include "home/data/fleet/FleetBrokerAddress.h"
#include "home/data/fleet/FleetTopic.h"

#include <QFileInfo>

FleetReportingConfig FleetReportingConfig::read(const AppSettings &settings)
{
    FleetReportingConfig config;
    config.enabled = settings.fleetReportingEnabled();
    config.brokerAddress = settings.fleetBrokerAddress();
    config.siteName = settings.fleetSiteName();
    config.topicPrefix = settings.fleetTopicPrefix();
    config.caFile = settings.fleetCaFile();
    return config;
}

void FleetReportingConfig::write(AppSettings &settings) const
{
    settings.setValue(AppSettings::kFleetReportingEnabled, enabled ? QStringLiteral("true") : QStringLiteral("false"));
    settings.setValue(AppSettings::kFleetBrokerAddress, brokerAddress.trimmed());
    settings.setValue(AppSettings::kFleetSiteName, siteName.trimmed());
    settings.setValue(AppSettings::kFleetTopicPrefix, topicPrefix.trimmed());
    settings.setValue(AppSettings::kFleetCaFile, caFile.trimmed());
}

QString FleetReportingConfig::problem() const
{
    const FleetBrokerAddressParse address = parseFleetBrokerAddress(brokerAddress);
    // The address error comes first, so a bad address hides any later problem.
    if (!address.address)
        return address.error;
    if (const QString site = FleetTopic::siteNameError(siteName); !site.isEmpty())
        return site;
    if (const QString prefix = FleetTopic::prefixError(topicPrefix.trimmed()); !prefix.isEmpty())
        return prefix;
    // An empty CA file means the system's authorities, so only a non-empty path must name an
    // existing file.
    if (!caFile.trimmed().isEmpty() && !QFileInfo(caFile.trimmed()).isFile())
        return QStringLiteral("The CA file %1 does not exist").arg(caFile.trimmed());
    return {};
}
