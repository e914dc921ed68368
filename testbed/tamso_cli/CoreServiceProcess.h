#pragma once

#include <QString>

#include <optional>

// The core service simulator (core_service/server.js) run as the tool's
// "tamso-core" service, so the demo stack answers GraphQL where the real one
// would. Only when TAMSO_SIM_CORE_SERVICE is "1": otherwise starting and
// stopping tamso-core changes the status word alone, and no process is left
// behind by tests that never ask for one.
namespace testbed {

bool coreServiceProcessEnabled();

// The port tamso-core is configured to listen on: tamso_core.port of the
// public.toml at `publicTomlPath`, or 12345 (the tool's default) when the file
// or the key is missing.
int configuredCoreServicePort(const QString &publicTomlPath);

// True while `pid` is a core service simulator that has not ended.
bool isCoreServiceProcessRunning(qint64 pid);

struct CoreServiceStart
{
    std::optional<qint64> pid; // set when it listens
    QString failure;           // why not, otherwise
};

// Starts the simulator detached on 127.0.0.1:`port`, its output in `logPath`,
// and waits until it listens (or ends, or a few seconds pass).
CoreServiceStart startCoreServiceProcess(int port, const QString &logPath);

// Ends the simulator and waits until it is gone.
void stopCoreServiceProcess(qint64 pid);

} // namespace testbed
