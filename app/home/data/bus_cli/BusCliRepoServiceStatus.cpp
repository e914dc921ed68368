// BusCliRepo: status of the three stack services, the local port check, and
// starting and stopping them (with port checks, and in the short form of the
// home dashboard).
#include "home/data/bus_cli/BusCliRepo.h"

#include "common/AppException.h"
#include "common/SecureStorage.h"
#include "common/models/AppInfor.h"
#include "common/models/ToolFolderOf.h"
#include "common/records/AppPortConfigModel.h"
#include "home/data/bus_cli/PortHolder.h"
#include "home/data/bus_cli/ProcessRunner.h"
#include "home/data/bus_cli/ServiceStartException.h"
#include "home/data/bus_cli/StackConstants.h"

#include <QStringList>

using namespace Stack;

namespace {

// Only the stopped and initialized statuses lead to a plain start. Uninitialized, running and any
// other text are handled by their own branches in the start routines.
bool isStartable(const QString &status)
{
    return status == stopped || status == initialized;
}

// Every start result carries these three keys. portOccupied adds "port", and a holder entry when
// one is known. reInitTamsoCore reads "success", "action", "port" and "message" back from such
// maps.
ResultMap resultMap(bool success, const QString &action, const QString &message)
{
    return ResultMap{
        {QStringLiteral("success"), success}, {QStringLiteral("action"), action}, {QStringLiteral("message"), message}};
}

} // namespace

// Holds what the shared status, start and stop routines need for one service: the name for CLI
// arguments, texts for logs and messages, where its port is looked up, and how it is
// re-initialised. The three factories below are the only sources of these values.
struct BusCliRepo::StackService
{
    QString name;      // "postgres", "mosquitto", "tamso-core"
    QString label;     // "PostgreSQL", "Mosquitto", "Tamso Core"
    QString portLabel; // "PostgreSQL port", "Uplink port", "Downlink port"
    QString portKey;   // key of readPortsFromPublicToml
    // A pointer to member: resolveServicePort applies it to the loaded AppPortConfigModel to pick
    // this service's own stored port.
    std::optional<int> AppPortConfigModel::*storedPort;
    // Used by both port-checking start routines when the status is uninitialized.
    QStringList reinitializeArgs;      // of the start operation
    // Used only by homeScreenStartService.
    QStringList shortReinitializeArgs; // of the home dashboard's short form
    // The database's port is checked whatever its status (and a re-initialised
    // database is started); the others are checked right before a start.
    bool checksPortFirst = false;

    // The only factory that sets checksPortFirst, so startStackService sends only this service
    // through startCheckingPortFirst.
    static StackService postgres()
    {
        return {Stack::postgres,
                QStringLiteral("PostgreSQL"),
                QStringLiteral("PostgreSQL port"),
                QStringLiteral("postgresPort"),
                &AppPortConfigModel::postgresPort,
                {QStringLiteral("--reinitialize"), Stack::postgres},
                {QStringLiteral("-r"), Stack::postgres},
                true};
    }
    // Leaves checksPortFirst false, so its port is checked only in startCheckingPortBeforeStart,
    // after the running and uninitialized cases have returned.
    static StackService mosquitto()
    {
        return {Stack::mosquitto,
                QStringLiteral("Mosquitto"),
                QStringLiteral("Uplink port"),
                QStringLiteral("uplinkPort"),
                &AppPortConfigModel::uplinkPort,
                {QStringLiteral("--reinitialize"), Stack::mosquitto},
                {QStringLiteral("-r"), Stack::mosquitto}};
    }
    // Both forms use the same reinit list, which matches the command reInitTamsoCore builds step
    // by step.
    static StackService tamsoCore()
    {
        const QStringList reinit{QStringLiteral("reinit"), QStringLiteral("--name"), Stack::tamsoCore,
                                 QStringLiteral("--version"), coreServiceVersion};
        return {Stack::tamsoCore,
                QStringLiteral("Tamso Core"),
                QStringLiteral("Downlink port"),
                QStringLiteral("downlinkPort"),
                &AppPortConfigModel::downlinkPort,
                reinit,
                reinit};
    }
};

// --- Status and port ---------------------------------------------------------

QCoro::Task<QString> BusCliRepo::checkServiceStatus(QString service, QString basedCmd) const
{
    // The coroutine keeps its own copy of the repository in its frame, so the code after each
    // co_await does not read through this. Every coroutine below does the same.
    const BusCliRepo self = *this;
    self.log(QStringLiteral("Checking status of %1\n").arg(service));
    QString failure;
    try {
        // Runs "<tool> --status <service>". The status is the tool's standard output.
        const CommandLine command = self.tool(basedCmd).arg(QStringLiteral("--status")).arg(service);
        ProcessRunner &runner = self.runner();
        const ProcessResult result = co_await runner.run(command);
        // Trimmed and lower-cased before the comparison with the Stack constants; for example,
        // "Running\n" becomes "running".
        const QString status = result.standardOutput.trimmed().toLower();
        self.log(QStringLiteral("%1 status: %2\n").arg(service, status));
        co_return status;
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    self.log(QStringLiteral("Error checking %1 status: %2\n").arg(service, failure));
    co_return unknownStatus;
}

QCoro::Task<bool> BusCliRepo::isServiceRunning(QString service, QString basedCmd) const
{
    const BusCliRepo self = *this;
    // Any status other than running counts as not running, including unknownStatus after a failed
    // read.
    const QString status = co_await self.checkServiceStatus(service, basedCmd);
    co_return status == running;
}

QCoro::Task<bool> BusCliRepo::arePostgresAndMosquittoRunning(QString basedCmd) const
{
    const BusCliRepo self = *this;
    // A blank tool folder answers false without running the tool.
    if (basedCmd.trimmed().isEmpty())
        co_return false;
    // The checks run one after the other. Mosquitto is checked even when PostgreSQL is not
    // running.
    const bool postgresRunning = co_await self.isServiceRunning(Stack::postgres, basedCmd);
    const bool mosquittoRunning = co_await self.isServiceRunning(Stack::mosquitto, basedCmd);
    co_return postgresRunning &&mosquittoRunning;
}

QCoro::Task<bool> BusCliRepo::checkLocalUpDownlink(int port) const
{
    const BusCliRepo self = *this;
    // Keeps only the free flag and drops the holder. Failures from checkLocalPort are not caught
    // here.
    const LocalPortCheck checked = co_await self.checkLocalPort(port);
    co_return checked.free;
}

QCoro::Task<LocalPortCheck> BusCliRepo::checkLocalPort(int port) const
{
    const BusCliRepo self = *this;
    self.log(QStringLiteral("Checking if local port %1 is free...\n").arg(port));
    QString failure;
    try {
        // The tool folder comes from the bound app info, not from a caller's argument. An empty
        // folder throws into the catch below.
        const QString basedCmd = toolFolderOf(self.m_bindings.appInfor);
        if (basedCmd.isEmpty()) {
            self.log(QStringLiteral("CLI base command not found\n"));
            throw TextFailure(QStringLiteral("CLI base command not found"));
        }
        const CommandLine command =
            self.tool(basedCmd).arg(QStringLiteral("utils")).arg(QStringLiteral("--check-port")).arg(port);
        ProcessRunner &runner = self.runner();
        const ProcessResult result = co_await runner.run(command);
        LocalPortCheck checked;
        // Only output that reads "true" after trimming and lower-casing means free. Any other
        // output counts as occupied.
        checked.free = result.standardOutput.trimmed().toLower() == QStringLiteral("true");
        self.log(checked.free ? QStringLiteral("Port %1 is free\n").arg(port)
                              : QStringLiteral("Port %1 is occupied\n").arg(port));
        // Whoever holds the port, where the system tells: the operator then
        // knows what to stop or reconfigure.
        if (!checked.free) {
            // The holder lookup may come back empty. In that case only the occupied line is
            // logged.
            checked.holder = portHolderText(self.m_bindings.platform, port);
            if (checked.holder)
                self.log(QStringLiteral("Port %1 is held by %2\n").arg(QString::number(port), *checked.holder));
        }
        co_return checked;
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    // Both a missing tool folder and a failed run end here, reported through logAndFail with the
    // port number.
    self.logAndFail(QStringLiteral("Error checking local port %1: %2").arg(QString::number(port), failure));
}

// The stored port configuration when it holds the port, then public.toml, then
// the service's default.
QCoro::Task<int> BusCliRepo::resolveServicePort(StackService service, QString basedCmd) const
{
    // Falls through to public.toml when there is no storage, when the load fails or has no data,
    // or when this service's field is empty. For example, with only postgresPort stored,
    // PostgreSQL gets the stored port and Mosquitto gets the public.toml value.
    const BusCliRepo self = *this;
    if (self.m_bindings.secureStorage) {
        const ResState<AppPortConfigModel> stored = co_await self.m_bindings.secureStorage->loadAppPortConfig();
        if (stored.isSuccess() && stored.data()) {
            if (const std::optional<int> port = (*stored.data()).*service.storedPort)
                co_return *port;
        }
    }
    co_return self.readPortsFromPublicTomlOrDefaults(basedCmd).value(service.portKey);
}

// --- Starts with port checks -----------------------------------------------------

QCoro::Task<ResultMap> BusCliRepo::startPostgres(QString basedCmd) const
{
    // These wrappers only pick the service description; startStackService does the work.
    return startStackService(StackService::postgres(), std::move(basedCmd));
}

QCoro::Task<ResultMap> BusCliRepo::startMosquitto(QString basedCmd) const
{
    return startStackService(StackService::mosquitto(), std::move(basedCmd));
}

QCoro::Task<ResultMap> BusCliRepo::startTamsoCore(QString basedCmd) const
{
    return startStackService(StackService::tamsoCore(), std::move(basedCmd));
}

QCoro::Task<ResultMap> BusCliRepo::startStackService(StackService service, QString basedCmd) const
{
    const BusCliRepo self = *this;
    self.log(QStringLiteral("Starting %1 service...\n").arg(service.label));
    QString failure;
    try {
        // The status is read and the port resolved before either start routine runs.
        // checkServiceStatus itself never throws.
        const QString status = co_await self.checkServiceStatus(service.name, basedCmd);
        const int port = co_await self.resolveServicePort(service, basedCmd);
        if (service.checksPortFirst) {
            const ResultMap result = co_await self.startCheckingPortFirst(service, basedCmd, status, port);
            co_return result;
        }
        const ResultMap result = co_await self.startCheckingPortBeforeStart(service, basedCmd, status, port);
        co_return result;
    } catch (const std::exception &error) {
        // Any exception from resolving the port, checking it or running a CLI command becomes a
        // map: success false, action "error", and the message "Failed to start <label>: <text>".
        // Callers get a result, not an exception.
        failure = exceptionText(error);
    }
    const QString message = QStringLiteral("Failed to start %1: %2").arg(service.label, failure);
    self.log(message + QLatin1Char('\n'));
    co_return resultMap(false, QStringLiteral("error"), message);
}

QCoro::Task<ResultMap> BusCliRepo::startCheckingPortFirst(StackService service, QString basedCmd, QString status,
                                                          int port) const
{
    const BusCliRepo self = *this;
    // The port is checked first, whatever the status.
    const bool portFree = co_await self.checkLocalUpDownlink(port);
    // A running service holds its own port.
    if (!portFree && status != running) {
        const QString message = QStringLiteral("%1 %2 is occupied").arg(service.portLabel, QString::number(port));
        self.log(message + QLatin1Char('\n'));
        co_return self.portOccupied(message, port);
    }

    const CommandLine start = self.tool(basedCmd).arg(QStringLiteral("--start")).arg(service.name);
    const ResultMap started =
        resultMap(true, QStringLiteral("started"), QStringLiteral("%1 started successfully").arg(service.label));
    // An uninitialized service is re-initialised and then started, and the result reports
    // "reinitialized".
    if (status == uninitialized) {
        self.log(QStringLiteral("%1 is uninitialized, initializing first...\n").arg(service.label));
        const CommandLine reinitialize = self.tool(basedCmd).args(service.reinitializeArgs);
        co_await self.excuteCLICmd(reinitialize);
        co_await self.excuteCLICmd(start);
        co_return resultMap(true, QStringLiteral("reinitialized"),
                            QStringLiteral("%1 reinitialized successfully").arg(service.label));
    }
    if (isStartable(status)) {
        self.log(QStringLiteral("%1 is stopped/initialized, starting...\n").arg(service.label));
        co_await self.excuteCLICmd(start);
        co_return started;
    }
    // Reached only with a free port, or with an occupied port the running service holds itself.
    if (status == running) {
        const QString message = QStringLiteral("%1 is already running").arg(service.label);
        self.log(message + QLatin1Char('\n'));
        co_return resultMap(true, QStringLiteral("already_running"), message);
    }
    // An unrecognised status, unknownStatus included, still gets a start attempt and reports
    // "started".
    self.log(QStringLiteral("Unknown %1 status: %2, attempting to start...\n").arg(service.label, status));
    co_await self.excuteCLICmd(start);
    co_return started;
}

QCoro::Task<ResultMap> BusCliRepo::startCheckingPortBeforeStart(StackService service, QString basedCmd, QString status,
                                                                int port) const
{
    const BusCliRepo self = *this;
    // Here an uninitialized service is only re-initialised. It is not started, and its port is not
    // checked.
    if (status == uninitialized) {
        self.log(QStringLiteral("%1 is uninitialized, initializing first...\n").arg(service.label));
        const CommandLine reinitialize = self.tool(basedCmd).args(service.reinitializeArgs);
        co_await self.excuteCLICmd(reinitialize);
        co_return resultMap(true, QStringLiteral("reinitialized"),
                            QStringLiteral("%1 reinitialized successfully").arg(service.label));
    }
    if (status == running) {
        const QString message = QStringLiteral("%1 is already running").arg(service.label);
        self.log(message + QLatin1Char('\n'));
        co_return resultMap(true, QStringLiteral("already_running"), message);
    }

    // knownStatus changes only the log text. Both paths check the port and start the service.
    const bool knownStatus = isStartable(status);
    if (knownStatus)
        self.log(QStringLiteral("%1 is stopped/initialized, checking port availability...\n").arg(service.label));
    else
        self.log(QStringLiteral("Unknown %1 status: %2, checking port availability...\n").arg(service.label, status));

    // The port is checked only now, once the running and uninitialized cases have returned.
    const bool portFree = co_await self.checkLocalUpDownlink(port);
    if (!portFree) {
        const QString message = QStringLiteral("%1 %2 is occupied").arg(service.portLabel, QString::number(port));
        self.log(message + QLatin1Char('\n'));
        co_return self.portOccupied(message, port);
    }
    if (knownStatus)
        self.log(QStringLiteral("%1 %2 is free, starting %3...\n")
                     .arg(service.portLabel, QString::number(port), service.name));
    else
        self.log(
            QStringLiteral("%1 %2 is free, attempting to start...\n").arg(service.portLabel, QString::number(port)));
    // The long form "--start", while the home dashboard form uses "-s".
    const CommandLine command = self.tool(basedCmd).arg(QStringLiteral("--start")).arg(service.name);
    co_await self.excuteCLICmd(command);
    co_return resultMap(true, QStringLiteral("started"), QStringLiteral("%1 started successfully").arg(service.label));
}

// --- Stops -------------------------------------------------------------------------

QCoro::Task<> BusCliRepo::stopPostgres(QString basedCmd) const
{
    // These wrappers only pick the service description; stopStackService does the work.
    return stopStackService(StackService::postgres(), std::move(basedCmd));
}

QCoro::Task<> BusCliRepo::stopMosquitto(QString basedCmd) const
{
    return stopStackService(StackService::mosquitto(), std::move(basedCmd));
}

QCoro::Task<> BusCliRepo::stopTamsoCore(QString basedCmd) const
{
    return stopStackService(StackService::tamsoCore(), std::move(basedCmd));
}

QCoro::Task<> BusCliRepo::stopStackService(StackService service, QString basedCmd) const
{
    const BusCliRepo self = *this;
    self.log(QStringLiteral("Stopping %1 service...\n").arg(service.label));
    QString failure;
    try {
        const QString status = co_await self.checkServiceStatus(service.name, basedCmd);
        // Only a running service gets "--stop". Any other status, unknownStatus from a failed read
        // included, is only logged.
        if (status == running) {
            const CommandLine command = self.tool(basedCmd).arg(QStringLiteral("--stop")).arg(service.name);
            co_await self.excuteCLICmd(command);
        } else {
            self.log(QStringLiteral("%1 is not running (status: %2)\n").arg(service.label, status));
        }
        co_return;
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    // Failures of the stop command are reported through logAndFail with the service label.
    self.logAndFail(QStringLiteral("Failed to stop %1: %2").arg(service.label, failure));
}

// --- Short-form starts of the home dashboard --------------------------------------
// Failed commands are not caught here: the caller shows the command's own text.

QCoro::Task<> BusCliRepo::homeScreenStartPostgres(QString basedCmd, std::function<void()> onReinitializing) const
{
    // Only the PostgreSQL start passes a re-initialising callback; the other two pass none.
    return homeScreenStartService(StackService::postgres(), std::move(basedCmd), std::move(onReinitializing));
}

QCoro::Task<> BusCliRepo::homeScreenStartMosquitto(QString basedCmd) const
{
    return homeScreenStartService(StackService::mosquitto(), std::move(basedCmd), nullptr);
}

QCoro::Task<> BusCliRepo::homeScreenStartTamsoCore(QString basedCmd) const
{
    const BusCliRepo self = *this;
    // Both statuses are read and logged, whatever the tool folder holds.
    const QString postgresStatus = co_await self.checkServiceStatus(Stack::postgres, basedCmd);
    const QString mosquittoStatus = co_await self.checkServiceStatus(Stack::mosquitto, basedCmd);
    // Both statuses must read running. Otherwise a ServiceStartException goes to the caller before
    // any tamso-core command runs.
    if (postgresStatus != running || mosquittoStatus != running)
        throw ServiceStartException(
            QStringLiteral("Cannot start tamso-core. Postgres and mosquitto must be running first."));
    const StackService core = StackService::tamsoCore();
    co_await self.homeScreenStartService(core, basedCmd, nullptr);
}

QCoro::Task<> BusCliRepo::homeScreenStartService(StackService service, QString basedCmd,
                                                 std::function<void()> onReinitializing) const
{
    const BusCliRepo self = *this;
    // Not const: the status is read again after a re-initialisation, and the decisions below use
    // that fresh value.
    QString status = co_await self.checkServiceStatus(service.name, basedCmd);
    if (status == running)
        co_return;
    if (status == uninitialized) {
        // The callback fires before the reinitialize command, so the caller learns of it while the
        // command runs. A null callback is skipped.
        if (onReinitializing)
            onReinitializing();
        const CommandLine reinitialize = self.tool(basedCmd).args(service.shortReinitializeArgs);
        co_await self.excuteCLICmd(reinitialize);
        status = co_await self.checkServiceStatus(service.name, basedCmd);
    }
    // Covers a service that was stopped or initialized at first, and one the re-initialisation
    // left in either state.
    if (isStartable(status)) {
        const CommandLine command = self.tool(basedCmd).arg(QStringLiteral("-s")).arg(service.name);
        co_await self.excuteCLICmd(command);
        co_return;
    }
    // A service that reports running after re-initialisation needs no start.
    if (status == running)
        co_return;
    // Any other status ends in a ServiceStartException that names it; for example, uninitialized
    // again after the re-initialisation, or unknownStatus.
    throw ServiceStartException(
        QStringLiteral("Service '%1' is still '%2' after initialization. Please try again or contact admin.")
            .arg(service.name, status));
}

// Builds the failure map for an occupied port: success false, action port_occupied, the port
// number, and the holder under kPortHolderKey when the platform names one. The holder is looked up
// again here, apart from the lookup in checkLocalPort.
ResultMap BusCliRepo::portOccupied(const QString &message, int port) const
{
    ResultMap map = resultMap(false, QStringLiteral("port_occupied"), message);
    map.insert(QStringLiteral("port"), port);
    if (const std::optional<QString> holder = portHolderText(m_bindings.platform, port))
        map.insert(kPortHolderKey, *holder);
    return map;
}
