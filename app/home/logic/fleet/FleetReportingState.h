#pragma once

#include <QString>

#include <variant>

// States of the fleet reporter. Two states are equal when their kind and
// fields are; no state holds a user name or password.
struct FleetReportingOff
{
    bool operator==(const FleetReportingOff &) const = default;
    QString toString() const { return QStringLiteral("FleetReportingOff()"); }
};

// The first attempt runs.
struct FleetReportingConnecting
{
    QString broker; // "mqtt://host:port"

    bool operator==(const FleetReportingConnecting &) const = default;
    QString toString() const { return QStringLiteral("FleetReportingConnecting(broker: %1)").arg(broker); }
};

struct FleetReportingOnline
{
    QString broker;
    QString site;
    QString host;

    bool operator==(const FleetReportingOnline &) const = default;
    QString toString() const
    {
        return QStringLiteral("FleetReportingOnline(broker: %1, site: %2, host: %3)").arg(broker, site, host);
    }
};

// The last attempt failed or the connection ended; the next attempt follows
// after a pause.
struct FleetReportingRetrying
{
    QString broker;
    QString message;

    bool operator==(const FleetReportingRetrying &) const = default;
    QString toString() const
    {
        return QStringLiteral("FleetReportingRetrying(broker: %1, message: %2)").arg(broker, message);
    }
};

// The settings cannot work; nothing is tried until they change.
struct FleetReportingMisconfigured
{
    QString message;

    bool operator==(const FleetReportingMisconfigured &) const = default;
    QString toString() const { return QStringLiteral("FleetReportingMisconfigured(message: %1)").arg(message); }
};

using FleetReportingState = std::variant<FleetReportingOff, FleetReportingConnecting, FleetReportingOnline,
                                         FleetReportingRetrying, FleetReportingMisconfigured>;

// The line the fleet view shows for `state`.
QString fleetReportingText(const FleetReportingState &state);
// The operation log's line for a change to `state`, ending in "\n".
QString fleetReportingLogLine(const FleetReportingState &state);
// The tone of that line: "neutral", "success", "failure" or "warning".
QString fleetReportingTone(const FleetReportingState &state);
