#include "home/logic/bus_cli/ServiceStopWatch.h"

#include "home/data/bus_cli/StackConstants.h"
#include "home/logic/bus_cli/ServiceChangeGuard.h"

ServiceStopWatch::ServiceStopWatch(const ServiceChangeGuard *operatorChanges)
    : m_operatorChanges(operatorChanges)
{}

ServiceStopWatch::ReadingStart ServiceStopWatch::readingBegins() const
{
    if (!m_operatorChanges)
        return {};
    return {m_operatorChanges->passesBegun(), m_operatorChanges->isBusy()};
}

QList<ServiceStoppedByItself> ServiceStopWatch::stoppedSince(ReadingStart start,
                                                             const QMap<QString, QString> &statuses)
{
    const ReadingStart end = readingBegins();
    // A sample: no flow of the operator at work at any time of the reading.
    const bool sample = !start.operatorBusy && !end.operatorBusy && start.passesBegun == end.passesBegun;
    // Only two samples with no flow of the operator between them compare; a
    // reading that is no sample is no starting point either (what it read may
    // still change under the flow).
    const bool comparable = sample && m_passesAtLastReading == start.passesBegun;
    m_passesAtLastReading = sample ? std::optional<int>(end.passesBegun) : std::nullopt;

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
