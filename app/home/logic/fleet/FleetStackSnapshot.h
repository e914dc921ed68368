#pragma once

#include <QMap>
#include <QString>

// What the reporter is told about this panel's stack: each service's status
// word and port (by the tool's service name), and the tool and core
// versions. Missing entries are not known.
struct FleetStackSnapshot
{
    QMap<QString, QString> statuses;
    QMap<QString, int> ports;
    QString toolVersion;
    QString coreVersion;

    friend bool operator==(const FleetStackSnapshot &, const FleetStackSnapshot &) = default;
};
