#include "home/logic/bus_cli/ServiceStopWatch.h"

#include "home/data/bus_cli/StackConstants.h"
#include "home/logic/bus_cli/ServiceChangeGuard.h"

ServiceStopWatch::ServiceStopWatch(const ServiceChangeGuard *operatorChanges)
    : m_operatorChanges(operatorChanges)
{}

QList<ServiceStoppedByItself> ServiceStopWatch::stoppedSince(const QMap<QString, QString> &statuses)
{
    const int passes = m_operatorChanges ? m_operatorChanges->passesBegun() : 0;
    const bool operatorBusy = m_operatorChanges && m_operatorChanges->isBusy();
    // Only two readings with no flow of the operator between them compare; a
    // reading taken while one works is no starting point either (what it
    // read may still change under the flow).
    const bool comparable = m_passesAtLastReading == passes && !operatorBusy;
    m_passesAtLastReading = operatorBusy ? std::nullopt : std::optional<int>(passes);

    QList<ServiceStoppedByItself> stopped;
    for (auto it = statuses.cbegin(); it != statuses.cend(); ++it) {
        const QString &service = it.key();
        const QString &status = it.value();
        if (status == Stack::unknownStatus)
            continue;
        if (status == Stack::running) {
            m_running.insert(service);
            continue;
        }
        // Reported once: until it runs again it is no longer "was running".
        const bool wasRunning = m_running.remove(service);
        if (comparable && wasRunning)
            stopped.append({service, status});
    }
    return stopped;
}

void ServiceStopWatch::forget()
{
    m_passesAtLastReading.reset();
}
