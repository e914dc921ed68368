#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <optional>

// One service of a panel's stack as reported: the tool's status word
// ("running", "stopped", ...; empty when not reported) and its port.
struct FleetServiceReport
{
    QString status;
    std::optional<int> port;

    friend bool operator==(const FleetServiceReport &, const FleetServiceReport &) = default;
};

// The state a panel keeps retained at its state topic, as JSON:
//
//   {"host": "PLANT-PC-07", "site": "plant-a", "state": "online",
//    "programVersion": "1.0.0", "toolVersion": "0.5.5", "coreVersion": "1.1.1",
//    "services": {"postgres": {"status": "running", "port": 5550}, ...},
//    "changedAt": "2026-12-16T21:40:00Z", "reportedAt": "2026-12-16T21:45:00Z"}
//
// `changedAt` is when the stack last changed, `reportedAt` when the panel
// last said so. The last will and the goodbye say "offline".
struct FleetPanelReport
{
    static constexpr int kServiceCount = 3;
    // The tool's service names, in the order the dashboard shows them: the
    // keys of "services".
    static const std::array<QString, kServiceCount> &serviceNames();

    QString host;
    QString site;
    bool online = true;
    QString programVersion;
    QString toolVersion; // empty when not known
    QString coreVersion;
    std::array<FleetServiceReport, kServiceCount> services;
    QDateTime changedAt; // UTC; invalid when not reported
    QDateTime reportedAt;

    friend bool operator==(const FleetPanelReport &, const FleetPanelReport &) = default;
};

// Payloads larger than this are not states: they are ignored unread.
inline constexpr qsizetype kFleetPayloadLimit = 16 * 1024;

QByteArray encodeFleetPanelReport(const FleetPanelReport &report);

// Another panel's payload is outside input: anything that is not a state
// object with "state" "online" or "offline" gives nothing; a field of the
// wrong type, too long or holding control characters counts as not reported.
std::optional<FleetPanelReport> parseFleetPanelReport(const QByteArray &payload);
