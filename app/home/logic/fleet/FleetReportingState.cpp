/*
 * Turns each reporting state into the line the fleet view shows, a tone word for that line, and a
 * line for the operation log. All three visit the variant with one lambda per kind, so a state
 * kind with no matching lambda makes the std::visit call fail to compile.
 */
#include "home/logic/fleet/FleetReportingState.h"

namespace {

// Gathers the lambdas' call operators into one overload set, so std::visit picks a branch by the
// state's type. It is built by aggregate initialisation with deduced template arguments.
template <typename... Visitors> struct Overloaded : Visitors...
{
    using Visitors::operator()...;
};

} // namespace

QString fleetReportingText(const FleetReportingState &state)
{
    return std::visit(
        Overloaded{
            [](const FleetReportingOff &) { return QStringLiteral("Reporting is off"); },
            [](const FleetReportingConnecting &s) { return QStringLiteral("Connecting to %1…").arg(s.broker); },
            [](const FleetReportingOnline &s) {
                return QStringLiteral("Reporting to %1 as %2/%3").arg(s.broker, s.site, s.host);
            },
            [](const FleetReportingRetrying &s) { return QStringLiteral("%1. Trying again…").arg(s.message); },
            [](const FleetReportingMisconfigured &s) { return s.message; },
        },
        state);
}

QString fleetReportingTone(const FleetReportingState &state)
{
    return std::visit(Overloaded{
                          [](const FleetReportingOff &) { return QStringLiteral("neutral"); },
                          [](const FleetReportingConnecting &) { return QStringLiteral("neutral"); },
                          [](const FleetReportingOnline &) { return QStringLiteral("success"); },
                          [](const FleetReportingRetrying &) { return QStringLiteral("failure"); },
                          [](const FleetReportingMisconfigured &) { return QStringLiteral("warning"); },
                      },
                      state);
}

QString fleetReportingLogLine(const FleetReportingState &state)
{
    const QString event = std::visit(
        Overloaded{
            [](const FleetReportingOff &) { return QStringLiteral("off"); },
            [](const FleetReportingConnecting &s) { return QStringLiteral("connecting to %1").arg(s.broker); },
            [](const FleetReportingOnline &s) {
                return QStringLiteral("connected to %1, reporting as %2/%3").arg(s.broker, s.site, s.host);
            },
            [](const FleetReportingRetrying &s) { return QStringLiteral("%1 (%2)").arg(s.message, s.broker); },
            [](const FleetReportingMisconfigured &s) { return s.message; },
        },
        state);
    // Each log line carries the same prefix and ends in a newline, as the header promises.
    return QStringLiteral("Fleet reporting: %1\n").arg(event);
}
