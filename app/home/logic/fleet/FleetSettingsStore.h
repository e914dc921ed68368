#pragma once

#include "bindings/AppBindings.h"
#include "home/logic/fleet/FleetSettings.h"

#include <qcoro/qcorotask.h>

// Loads and saves the fleet settings: the connection in the settings file,
// the broker's user name and password in the secure store. A cheap value:
// construct one where needed.
class FleetSettingsStore
{
public:
    explicit FleetSettingsStore(AppBindings bindings);

    // Credentials that cannot be read count as none (the console says why).
    QCoro::Task<FleetSettings> load() const;
    // Empty when stored; otherwise what is wrong, and nothing is stored.
    // Settings that turn reporting on must be complete; with reporting off
    // they are stored as they are.
    QCoro::Task<QString> save(FleetSettings settings) const;

private:
    AppBindings m_bindings;
};

// Configures the program's fleet reporter from the stored settings.
QCoro::Task<> startFleetReporting(AppBindings bindings);
