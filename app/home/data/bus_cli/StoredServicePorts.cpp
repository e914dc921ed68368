/*
 * Maps the stored port configuration onto the tool's service names, leaving out ports that are not
 * set.
 */
#include "home/data/bus_cli/StoredServicePorts.h"

#include "home/data/bus_cli/StackConstants.h"

QMap<QString, int> storedServicePorts(const AppPortConfigModel &ports)
{
    QMap<QString, int> byService;
    const auto add = [&byService](const QString &service, const std::optional<int> &port) {
        if (port)
            byService.insert(service, *port);
    };
    add(Stack::postgres, ports.postgresPort);
    // The uplink port is filed under mosquitto, and the downlink port under tamso-core below.
    add(Stack::mosquitto, ports.uplinkPort);
    add(Stack::tamsoCore, ports.downlinkPort);
    return byService;
}
