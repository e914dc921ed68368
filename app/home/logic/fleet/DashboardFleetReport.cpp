/*
 * Builds a stack snapshot from the dashboard's statuses, the recorded tool and core versions and
 * the stored port configuration, then hands it to the fleet reporter. The reporter is held through
 * a guarded pointer because it may be destroyed while the port configuration loads.
 */
#include "home/logic/fleet/DashboardFleetReport.h"

#include "common/SecureStorage.h"
#include "home/data/bus_cli/StoredServicePorts.h"
#include "common/models/AppInfor.h"
#include "home/logic/fleet/FleetReporter.h"

#include <QPointer>

QCoro::Task<> reportDashboardStatuses(AppBindings bindings, QMap<QString, QString> statuses)
{
    const QPointer<FleetReporter> reporter(bindings.fleetReporter);
    if (!reporter || !reporter->settings().config.enabled)
        co_return;
    FleetStackSnapshot snapshot;
    snapshot.statuses = statuses;
    if (const AppInfor *records = bindings.appInfor) {
        if (records->cliInfor)
            snapshot.toolVersion = records->cliInfor->version;
        if (records->coreInfor)
            snapshot.coreVersion = records->coreInfor->version;
    }
    if (bindings.secureStorage) {
        const ResState<AppPortConfigModel> stored = co_await bindings.secureStorage->loadAppPortConfig();
        // Checked again after the await, since the reporter may have been destroyed during the
        // load.
        if (!reporter)
            co_return;
        if (stored.isSuccess() && stored.data())
            snapshot.ports = storedServicePorts(*stored.data());
    }
    reporter->reportStack(snapshot);
}
