#pragma once

#include "common/records/FleetBrokerCredentials.h"

#include <QString>

class AppSettings;

// Where and how this panel reports to the site's broker, as kept in the
// settings file.
struct FleetReportingConfig
{
    bool enabled = false;
    QString brokerAddress; // "mqtt://host:port" or "mqtts://host:port"
    QString siteName;
    QString topicPrefix;
    QString caFile; // empty: the system's certificate authorities

    static FleetReportingConfig read(const AppSettings &settings);
    void write(AppSettings &settings) const;
    // What keeps reporting from starting with these values, empty when
    // nothing does. Checked whether reporting is on or not.
    QString problem() const;

    friend bool operator==(const FleetReportingConfig &, const FleetReportingConfig &) = default;
};

// The configuration with the broker's credentials from the secure store.
struct FleetSettings
{
    FleetReportingConfig config;
    FleetBrokerCredentials credentials;

    friend bool operator==(const FleetSettings &, const FleetSettings &) = default;
};
