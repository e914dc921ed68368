// BusCliRepo: the bus Windows services TamsoBUS and TamsoBROKER (install,
// start, stop, repair, remove) and the composite enable/disable of the stack.
#include "home/data/bus_cli/BusCliRepo.h"

#include "common/AppException.h"
#include "home/data/bus_cli/PortHolder.h"
#include "home/data/bus_cli/ProcessRunner.h"
#include "home/data/bus_cli/StackConstants.h"

#include <QStringList>

namespace {

// Throws the operator's text for a start operation that did not succeed: the
// occupied-port text for "port_occupied", the operation's message otherwise.
void requireStarted(const ResultMap &result, const QString &occupiedPortText)
{
    // A missing "success" key reads as false, so such a result is treated as a failure.
    if (result.value(QStringLiteral("success")).toBool())
        return;
    // For example, {"action": "port_occupied", "port": 5550} with the PostgreSQL text gives
    // "PostgreSQL port 5550 is occupied. Please reconfigure.", and withPortHolder adds the holder
    // the result names. Any other failure throws the result's "message", which is empty when that
    // key is missing.
    if (result.value(QStringLiteral("action")).toString() == QStringLiteral("port_occupied"))
        throw TextFailure(withPortHolder(occupiedPortText.arg(result.value(QStringLiteral("port")).toInt()), result));
    throw TextFailure(result.value(QStringLiteral("message")).toString());
}

} // namespace

CommandLine BusCliRepo::installBusServicesCommand(const QString &basedCmd) const
{
    // basedCmd serves both as the folder of the tool and as the single argument after
    // "--install-service". tool() throws when it is blank.
    return tool(basedCmd).arg(QStringLiteral("--install-service")).arg(basedCmd);
}

CommandLine BusCliRepo::busServicesCommand(const QString &basedCmd, const QString &option) const
{
    // For example, "--stop-service" gives "{tool} --stop-service true".
    return tool(basedCmd).arg(option).arg(QStringLiteral("true"));
}

QCoro::Task<> BusCliRepo::startServiceWithFallback(QString basedCmd) const
{
    // The coroutine works on its own copy of the repo, so it does not depend on the caller's
    // object across suspensions.
    const BusCliRepo self = *this;
    self.log(QStringLiteral("Starting tamsobus with fallback...\n"));
    QString failure;
    try {
        // Both questions are asked at once; their `sc` runs queue in this order.
        QCoro::Task<bool> brokerQuestion = self.checkWindowsServiceExists(Stack::brokerServiceName);
        QCoro::Task<bool> busQuestion = self.checkWindowsServiceExists(Stack::busServiceName);
        // The broker answer is awaited first, matching the order in which both questions were
        // started.
        const bool brokerExists = co_await std::move(brokerQuestion);
        const bool busExists = co_await std::move(busQuestion);

        const CommandLine start = self.busServicesCommand(basedCmd, QStringLiteral("--start-service"));
        // The plain start runs only when both services exist. A failure here is logged and thrown
        // as "Failed to start service 'TamsoCLI': …".
        if (brokerExists && busExists) {
            self.log(QStringLiteral("Service  exists, starting via Windows service...\n"));
            QString startFailure;
            try {
                co_await self.excuteCLICmd(start);
                co_return;
            } catch (const std::exception &error) {
                startFailure = exceptionText(error);
            }
            self.log(QStringLiteral("Error starting service 'TamsoCLI' via Windows service: %1\n").arg(startFailure));
            throw TextFailure(QStringLiteral("Failed to start service 'TamsoCLI': ") + startFailure);
        }
        // Reached when either service is missing. The install command runs first, then the same
        // start command.
        self.log(QStringLiteral("Service 'TamsoCLI' does not exist, installing via CLI...\n"));
        const CommandLine install = self.installBusServicesCommand(basedCmd);
        co_await self.excuteCLICmd(install);
        // If the install fails, the start is skipped and control goes to the handler below.
        co_await self.excuteCLICmd(start);
        co_return;
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    // Failures from the existence checks, the install or the start, including a missing runner,
    // are logged and thrown with this prefix.
    self.log(QStringLiteral("Error in startServiceWithFallback for 'TamsoCLI': %1\n").arg(failure));
    throw TextFailure(QStringLiteral("Failed to start service 'TamsoCLI': ") + failure);
}

QCoro::Task<> BusCliRepo::stopServiceWithFallback(QString basedCmd) const
{
    const BusCliRepo self = *this;
    self.log(QStringLiteral("Stopping tamsobus with fallback...\n"));
    QString failure;
    try {
        // There is a single stop attempt. Its failure is logged and thrown as "Failed to stop
        // service 'TamsoCLI': {text}".
        const CommandLine stop = self.busServicesCommand(basedCmd, QStringLiteral("--stop-service"));
        co_await self.excuteCLICmd(stop);
        co_return;
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    self.log(QStringLiteral("Error in stopServiceWithFallback for 'TamsoCLI': %1\n").arg(failure));
    throw TextFailure(QStringLiteral("Failed to stop service 'TamsoCLI': ") + failure);
}

QCoro::Task<> BusCliRepo::ensureTamsoBusServiceHealthy(QString basedCmd) const
{
    const BusCliRepo self = *this;
    QString failure;
    try {
        // There are three cases. If the service is missing, the full start-with-fallback runs. If
        // it is running, nothing is done. If it exists but is not running, it is uninstalled,
        // installed and started.
        const bool busExists = co_await self.checkWindowsServiceExists(Stack::busServiceName);
        if (!busExists) {
            self.log(QStringLiteral("TamsoBUS does not exist, installing/starting...\n"));
            co_await self.startServiceWithFallback(basedCmd);
            co_return;
        }
        const bool busRunning = co_await self.isWindowsServiceRunning();
        if (busRunning) {
            self.log(QStringLiteral("TamsoBUS exists and is running.\n"));
            co_return;
        }
        self.log(QStringLiteral("TamsoBUS exists but is not running. Reinstalling service...\n"));
        // The uninstall runs before the install. It throws only when the tool's own uninstall
        // command fails; its `sc` cleanup failures are only logged.
        co_await self.uninstallServiceWithFallback(basedCmd);
        const CommandLine install = self.installBusServicesCommand(basedCmd);
        co_await self.excuteCLICmd(install);
        const CommandLine start = self.busServicesCommand(basedCmd, QStringLiteral("--start-service"));
        co_await self.excuteCLICmd(start);
        co_return;
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    // Every failure above ends as "ensureTamsoBusServiceHealthy failed: {text}" in both the log
    // and the thrown text.
    self.logAndFail(QStringLiteral("ensureTamsoBusServiceHealthy failed: ") + failure);
}

QCoro::Task<> BusCliRepo::startCli(QString basedCmd) const
{
    const BusCliRepo self = *this;
    QString failure;
    try {
        // The bus services come up first. The database, broker and core service then follow in
        // that order. Each start is checked before the next runs, so a failed start leaves the
        // later services unstarted.
        co_await self.startServiceWithFallback(basedCmd);
        // A re-initialised service counts as started; the next one follows.
        const ResultMap postgres = co_await self.startPostgres(basedCmd);
        // For example, an occupied port 5550 fails the whole enable with "Enable CLI failed:
        // PostgreSQL port 5550 is occupied. Please reconfigure." (plus the holder when known).
        requireStarted(postgres, QStringLiteral("PostgreSQL port %1 is occupied. Please reconfigure."));
        const ResultMap mosquitto = co_await self.startMosquitto(basedCmd);
        requireStarted(mosquitto, QStringLiteral("Data port %1 is occupied. Please reconfigure."));
        const ResultMap tamsoCore = co_await self.startTamsoCore(basedCmd);
        requireStarted(tamsoCore, QStringLiteral("Tamso-core port %1 is occupied. Please reconfigure."));
        co_return;
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    self.logAndFail(QStringLiteral("Enable CLI failed: ") + failure);
}

QCoro::Task<> BusCliRepo::stopStackWithBusServicesUp(QString basedCmd) const
{
    const BusCliRepo self = *this;
    // There is no handler here, so any failure passes up to disableCli, which wraps it. The stops
    // run core service first, then the database, then the broker.
    co_await self.startServiceWithFallback(basedCmd);
    co_await self.stopTamsoCore(basedCmd);
    co_await self.stopPostgres(basedCmd);
    co_await self.stopMosquitto(basedCmd);
}

QCoro::Task<> BusCliRepo::disableCli(QString basedCmd) const
{
    const BusCliRepo self = *this;
    QString failure;
    try {
        // The bus services themselves are stopped only after the stack. A failure in either step
        // ends as "Disable CLI failed: {text}".
        co_await self.stopStackWithBusServicesUp(basedCmd);
        co_await self.stopServiceWithFallback(basedCmd);
        co_return;
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    self.logAndFail(QStringLiteral("Disable CLI failed: ") + failure);
}

QCoro::Task<> BusCliRepo::uninstallServiceWithFallback(QString basedCmd) const
{
    const BusCliRepo self = *this;
    self.log(QStringLiteral("Uninstalling tamsobus with fallback...\n"));
    const CommandLine uninstall = self.busServicesCommand(basedCmd, QStringLiteral("--uninstall-service"));
    // A failure of the tool's uninstall is not caught, so the method ends before the `sc` cleanup
    // runs.
    co_await self.excuteCLICmd(uninstall);

    // Whatever the tool left behind is removed with `sc`; an already stopped or
    // removed service fails here, which is only logged.
    static const QStringList busServices{Stack::brokerServiceName, Stack::busServiceName};
    for (const QString &name : busServices) {
        QString failure;
        try {
            ProcessRunner &runner = self.runner();
            const CommandLine stop = scCommand(QStringLiteral("stop"), name);
            // A throw from the stop run skips the delete for that name, but the loop still goes on
            // to the next name.
            co_await runner.run(stop);
            const CommandLine remove = scCommand(QStringLiteral("delete"), name);
            co_await runner.run(remove);
            self.log(QStringLiteral("stop and delete %1 successful\n").arg(name));
            // Skips the failure log line, which is written only after a throw.
            continue;
        } catch (const std::exception &error) {
            failure = exceptionText(error);
        }
        self.log(QStringLiteral("stop and delete %1: %2\n").arg(name, failure));
    }
}
