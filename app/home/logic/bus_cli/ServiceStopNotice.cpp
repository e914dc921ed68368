/*
 * Builds the desktop notice, and its log line, for a service that stopped by itself, naming the
 * service by its dashboard label.
 */
#include "home/logic/bus_cli/ServiceStopNotice.h"

#include "home/data/bus_cli/StackConstants.h"

QString ServiceStopNotice::logLine() const
{
    return QStringLiteral("%1: %2\n").arg(title, message);
}

ServiceStopNotice serviceStopNotice(const QString &service, const QString &status)
{
    const QString name = dashboardServiceLabel(service);
    return {QStringLiteral("%1 stopped").arg(name),
            QStringLiteral("%1 is now \"%2\". It was running and was not stopped from this panel.").arg(name, status)};
}

QString dashboardServiceLabel(const QString &service)
{
    if (service == Stack::postgres)
        return QStringLiteral("Database");
    if (service == Stack::mosquitto)
        return QStringLiteral("Data service");
    if (service == Stack::tamsoCore)
        return QStringLiteral("Core service");
    // Any name other than the three stack constants passes through unchanged, so the notice still
    // names an unexpected service.
    return service;
}
