// Simulator of the vendor's command-line tool. Keeps the stack in the
// simulator state and the service configuration in conf/public.toml beside
// itself.
#include "state/Invocation.h"
#include "tamso_cli/CoreServiceProcess.h"
#include "tamso_cli/PublicTomlWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QMap>
#include <QTcpServer>

using testbed::BusServiceState;
using testbed::Invocation;
using testbed::Outcome;
using testbed::SimulatorState;

namespace {

// usage() prints this with exit code 2 for any argument list that runCommand or the option checks
// do not accept.
const QString kUsage =
    QStringLiteral("usage: tamso_cli.exe --status|--start|-s|--stop|--reinitialize|-r <service>\n"
                   "       tamso_cli.exe reinit --name tamso-core --version <version>\n"
                   "       tamso_cli.exe modify --name <service> --field <field> --value <value>\n"
                   "       tamso_cli.exe utils --check-port <port>\n"
                   "       tamso_cli.exe --install-service <folder> | --start-service true | --stop-service true"
                   " | --uninstall-service true\n"
                   "       tamso_cli.exe --version\n"
                   "       tamso_cli.exe update --name <package> [--install-dir <folder>] [--current-version <version>]"
                   " [--process-id <pid>] [--download-only]\n");
// The bus commands install, start, stop and uninstall both of these Windows services together.
const QStringList kBusServices{QStringLiteral("TamsoBUS"), QStringLiteral("TamsoBROKER")};
// These are the only names update accepts; any other fails with exit code 1 before the state is
// touched.
const QStringList kPackages{QStringLiteral("tamso-core"), QStringLiteral("tamso-bus-cli"),
                            QStringLiteral("dispatcher")};

Outcome usage()
{
    return Outcome::failure(2, kUsage);
}

// "--key value" pairs and bare flags after a subcommand.
struct Options
{
    QMap<QString, QString> values;
    QStringList flags;
    bool valid = true;

    // Skips args[0], the subcommand. A listed flag is taken bare, and any other "--" token takes
    // the next argument as its value, with the last duplicate winning. A stray word, or a key at
    // the end with no value, marks the whole set invalid. E.g. update --name x --download-only
    // gives values {--name: x} and flags {--download-only}.
    static Options parse(const QStringList &args, const QStringList &flagNames)
    {
        Options options;
        for (qsizetype i = 1; i < args.size(); ++i) {
            if (flagNames.contains(args[i]))
                options.flags << args[i];
            else if (args[i].startsWith(QStringLiteral("--")) && i + 1 < args.size()) {
                options.values.insert(args[i], args[i + 1]);
                ++i;
            } else
                options.valid = false;
        }
        return options;
    }
};

Outcome unknownService(const QString &service)
{
    return Outcome::failure(1, QStringLiteral("Unknown service '%1'. Known services: %2\n")
                                   .arg(service, SimulatorState::stackServices().join(QStringLiteral(", "))));
}

// The configuration lives beside the executable, not in the state folder.
QString publicTomlPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/conf/public.toml");
}

// Status, start and stop of tamso-core with the core service simulator behind
// it: the status word follows the process, start runs it on the configured
// port, stop ends it.
Outcome coreServiceCommand(const Invocation &invocation, const QString &command, const QString &stateFolder)
{
    const QString service = QStringLiteral("tamso-core");
    // The pid check, the process start or stop, and the status change all happen inside this one
    // withState call, on the same state object.
    return invocation.withState([&](SimulatorState &state) {
        const std::optional<qint64> pid = state.coreServicePid();
        // A recorded pid counts only while its process is still the simulator, so a pid reused by
        // another program reads as not running.
        const bool processRuns = pid && testbed::isCoreServiceProcessRunning(*pid);
        // A vanished process is reconciled first: the pid is dropped and a "running" status falls
        // back to "stopped", so status never reports a dead server as running.
        if (!processRuns) {
            state.setCoreServicePid(std::nullopt);
            if (state.serviceStatus(service) == QLatin1String("running"))
                state.setServiceStatus(service, QStringLiteral("stopped"));
        }
        const QString status = state.serviceStatus(service);
        if (command == QLatin1String("--status"))
            return Outcome::success(status + QLatin1Char('\n'));
        // Stop always clears the pid; when the process had already died, the reconciliation above
        // has turned the status to stopped, so this reports "not running".
        if (command == QLatin1String("--stop")) {
            if (processRuns)
                testbed::stopCoreServiceProcess(*pid);
            state.setCoreServicePid(std::nullopt);
            if (status != QLatin1String("running"))
                return Outcome::success(QStringLiteral("Service '%1' is not running\n").arg(service));
            state.setServiceStatus(service, QStringLiteral("stopped"));
            return Outcome::success(QStringLiteral("Service '%1' stopped\n").arg(service));
        }
        // --start, -s
        if (status == QLatin1String("uninitialized"))
            return Outcome::failure(
                1, QStringLiteral("Error: service '%1' is not initialized; initialize it first\n").arg(service));
        // A live process whose status is not running, for example after reinit set it to
        // initialized, is adopted rather than started a second time.
        if (processRuns) {
            state.setServiceStatus(service, QStringLiteral("running"));
            return Outcome::success(QStringLiteral("Service '%1' is already running\n").arg(service));
        }
        // The port is read from public.toml on each start, so a modify of tamso_core.port takes
        // effect at the next start.
        const int port = testbed::configuredCoreServicePort(publicTomlPath());
        const testbed::CoreServiceStart started =
            testbed::startCoreServiceProcess(port, stateFolder + QStringLiteral("/core_service.log"));
        // On failure the pid and status stay as reconciled above, and the reason from the log is
        // reported with exit code 1.
        if (!started.pid)
            return Outcome::failure(1, QStringLiteral("Error: service '%1' did not start on port %2: %3\n")
                                           .arg(service)
                                           .arg(port)
                                           .arg(started.failure));
        state.setCoreServicePid(started.pid);
        state.setServiceStatus(service, QStringLiteral("running"));
        return Outcome::success(QStringLiteral("Service '%1' started\n").arg(service));
    });
}

Outcome serviceCommand(const Invocation &invocation, const QString &command, const QString &service,
                       const QString &stateFolder)
{
    // Unknown names fail before any state access.
    if (!SimulatorState::isStackService(service))
        return unknownService(service);
    const bool reinitialize = command == QLatin1String("--reinitialize") || command == QLatin1String("-r");
    // Reinitialize never takes the process path; with the process off, start and stop of
    // tamso-core change only the status word.
    if (service == QLatin1String("tamso-core") && !reinitialize && testbed::coreServiceProcessEnabled())
        return coreServiceCommand(invocation, command, stateFolder);
    return invocation.withState([&](SimulatorState &state) {
        const QString status = state.serviceStatus(service);
        if (command == QLatin1String("--status"))
            return Outcome::success(status + QLatin1Char('\n'));
        // Start needs any status other than uninitialized; e.g. both initialized and stopped
        // become running.
        if (command == QLatin1String("--start") || command == QLatin1String("-s")) {
            if (status == QLatin1String("uninitialized"))
                return Outcome::failure(
                    1, QStringLiteral("Error: service '%1' is not initialized; initialize it first\n").arg(service));
            if (status == QLatin1String("running"))
                return Outcome::success(QStringLiteral("Service '%1' is already running\n").arg(service));
            state.setServiceStatus(service, QStringLiteral("running"));
            return Outcome::success(QStringLiteral("Service '%1' started\n").arg(service));
        }
        if (command == QLatin1String("--stop")) {
            if (status != QLatin1String("running"))
                return Outcome::success(QStringLiteral("Service '%1' is not running\n").arg(service));
            state.setServiceStatus(service, QStringLiteral("stopped"));
            return Outcome::success(QStringLiteral("Service '%1' stopped\n").arg(service));
        }
        // --reinitialize, -r: the core service is initialised with "reinit" at a version.
        if (service == QLatin1String("tamso-core"))
            return Outcome::failure(1, QStringLiteral("Error: use reinit --name tamso-core --version <version>\n"));
        // Any other stack service returns to initialized whatever its status, running included.
        state.setServiceStatus(service, QStringLiteral("initialized"));
        return Outcome::success(QStringLiteral("Service '%1' initialized\n").arg(service));
    });
}

// Trims, drops one leading v or V, then trims again: " v1.2.3 " gives "1.2.3".
QString withoutVPrefix(QString version)
{
    version = version.trimmed();
    if (version.startsWith(QLatin1Char('v'), Qt::CaseInsensitive))
        version = version.mid(1).trimmed();
    return version;
}

// True when `candidate` is a higher three-part version than `current`.
bool isNewer(const QString &current, const QString &candidate)
{
    const QStringList a = withoutVPrefix(current).split(QLatin1Char('.'));
    const QStringList b = withoutVPrefix(candidate).split(QLatin1Char('.'));
    // Missing or non-numeric parts count as 0, and parts past the third are ignored. Current 1.2
    // against candidate 1.2.1 compares 1 with 1, 2 with 2, then 0 with 1, so the candidate is
    // newer; equal versions are not.
    for (qsizetype i = 0; i < 3; ++i) {
        const int x = a.value(i).toInt();
        const int y = b.value(i).toInt();
        if (x != y)
            return y > x;
    }
    return false;
}

Outcome reinitCommand(const Invocation &invocation, const Options &options)
{
    const QString name = options.values.value(QStringLiteral("--name"));
    const QString version = withoutVPrefix(options.values.value(QStringLiteral("--version")));
    // The version is checked after the v is removed, so "--version v" alone counts as missing.
    if (!options.valid || version.isEmpty())
        return usage();
    // The name is checked only after the options, so a malformed reinit gets the usage text
    // whatever its name.
    if (name != QLatin1String("tamso-core"))
        return Outcome::failure(1, QStringLiteral("Error: reinit supports only tamso-core, not '%1'\n").arg(name));
    // Reinit sets the status to initialized even when the service was running, and records the
    // installed version without the v.
    return invocation.withState([&](SimulatorState &state) {
        state.setServiceStatus(name, QStringLiteral("initialized"));
        state.setInstalledVersion(name, version);
        return Outcome::success(QStringLiteral("tamso-core reinitialized at version %1\n").arg(version));
    });
}

Outcome modifyCommand(const Invocation &invocation, const Options &options)
{
    const QString name = options.values.value(QStringLiteral("--name"));
    const QString field = options.values.value(QStringLiteral("--field"));
    // --value must be present but may be empty; an empty value is written as an empty TOML string.
    if (!options.valid || field.isEmpty() || !options.values.contains(QStringLiteral("--value")))
        return usage();
    if (!SimulatorState::isStackService(name))
        return unknownService(name);
    const QString value = options.values.value(QStringLiteral("--value"));
    const QString path = publicTomlPath();
    // The lock also keeps two modify commands from losing each other's change.
    return invocation.withState([&](SimulatorState &) {
        // The state goes unused here; a failure to read or write the file becomes exit code 1 with
        // the writer's reason.
        if (const auto error = setPublicTomlField(path, name, field, value))
            return Outcome::failure(1, *error + QLatin1Char('\n'));
        return Outcome::success(QStringLiteral("Set %1.%2\n").arg(name, field));
    });
}

// The server closes when it goes out of scope, so the probe leaves the port free again.
bool canListen(const QHostAddress &address, quint16 port)
{
    QTcpServer server;
    return server.listen(address, port);
}

Outcome checkPortCommand(const QStringList &args)
{
    if (args.size() != 3 || args[1] != QLatin1String("--check-port"))
        return usage();
    bool isNumber = false;
    const int port = args[2].toInt(&isNumber);
    // toInt rejects text that is not a whole number, so "80a" and "" are invalid, as are 0 and
    // 65536.
    if (!isNumber || port < 1 || port > 65535)
        return Outcome::failure(1, QStringLiteral("Error: invalid port '%1'\n").arg(args[2]));
    const auto p = static_cast<quint16>(port);
    // A port counts as free only when both loopback and the IPv4 wildcard address can be bound;
    // the second probe is skipped once the first fails.
    const bool free = canListen(QHostAddress::LocalHost, p) && canListen(QHostAddress::AnyIPv4, p);
    return Outcome::success(free ? QStringLiteral("true\n") : QStringLiteral("false\n"));
}

Outcome busServiceCommand(const Invocation &invocation, const QString &command, const QString &value)
{
    // Install leaves already installed services in their current state, so a running one stays
    // running, but it always replaces the recorded folder.
    if (command == QLatin1String("--install-service")) {
        if (!QFileInfo(value).isDir())
            return Outcome::failure(1, QStringLiteral("Error: folder not found: %1\n").arg(value));
        return invocation.withState([&](SimulatorState &state) {
            for (const QString &name : kBusServices) {
                if (state.windowsService(name) == BusServiceState::Absent)
                    state.setWindowsService(name, BusServiceState::Stopped);
            }
            state.setBusServiceFolder(value);
            return Outcome::success(QStringLiteral("Installed TamsoBUS and TamsoBROKER from %1\n").arg(value));
        });
    }
    // The other three bus commands accept only the literal value "true".
    if (value != QLatin1String("true"))
        return usage();
    return invocation.withState([&](SimulatorState &state) {
        if (command == QLatin1String("--uninstall-service")) {
            for (const QString &name : kBusServices)
                state.setWindowsService(name, BusServiceState::Absent);
            return Outcome::success(QStringLiteral("Uninstalled TamsoBUS and TamsoBROKER\n"));
        }
        // Start and stop need both services installed; a missing one fails before either service
        // is changed.
        for (const QString &name : kBusServices) {
            if (state.windowsService(name) == BusServiceState::Absent)
                return Outcome::failure(1, QStringLiteral("Error: service %1 is not installed\n").arg(name));
        }
        const bool start = command == QLatin1String("--start-service");
        for (const QString &name : kBusServices)
            state.setWindowsService(name, start ? BusServiceState::Running : BusServiceState::Stopped);
        return Outcome::success(start ? QStringLiteral("Started TamsoBUS and TamsoBROKER\n")
                                      : QStringLiteral("Stopped TamsoBUS and TamsoBROKER\n"));
    });
}

Outcome versionCommand(const Invocation &invocation)
{
    return invocation.withState([&](SimulatorState &state) {
        QString version = state.toolVersion();
        // A matching rule's reportedVersion replaces the stored tool version in the printed line
        // only; the state keeps its own version.
        if (invocation.fault() && invocation.fault()->reportedVersion)
            version = *invocation.fault()->reportedVersion;
        return Outcome::success(QStringLiteral("tamso_cli version %1\n").arg(version));
    });
}

Outcome updateCommand(const Invocation &invocation, const Options &options)
{
    const QString package = options.values.value(QStringLiteral("--name"));
    if (!options.valid || package.isEmpty())
        return usage();
    if (!kPackages.contains(package))
        return Outcome::failure(1, QStringLiteral("Error: unknown package '%1'\n").arg(package));
    const bool downloadOnly = options.flags.contains(QStringLiteral("--download-only"));
    return invocation.withState([&](SimulatorState &state) {
        // --current-version, when given, replaces the stored installed version in the comparison;
        // e.g. 0.5.5 against an available 0.6.0 is older, so the update goes on.
        const QString current =
            options.values.value(QStringLiteral("--current-version"), state.installedVersion(package));
        const QString available = state.availableVersion(package);
        if (!isNewer(current, available))
            return Outcome::failure(
                1, QStringLiteral("%1 is already latest version (%2)\n").arg(package, withoutVPrefix(current)));
        // Download-only reports success without changing the installed version.
        if (downloadOnly)
            return Outcome::success(QStringLiteral("Downloaded %1 %2\n").arg(package, available));
        // Installed versions are stored without the v, while the message echoes the available text
        // as stored.
        state.setInstalledVersion(package, withoutVPrefix(available));
        return Outcome::success(QStringLiteral("Updated %1 to %2\n").arg(package, available));
    });
}

Outcome runCommand(const Invocation &invocation, const QString &stateFolder)
{
    const QStringList &args = invocation.args();
    const QString command = args.value(0);
    static const QStringList serviceCommands{
        QStringLiteral("--status"), QStringLiteral("--start"),        QStringLiteral("-s"),
        QStringLiteral("--stop"),   QStringLiteral("--reinitialize"), QStringLiteral("-r")};
    static const QStringList busCommands{QStringLiteral("--install-service"), QStringLiteral("--start-service"),
                                         QStringLiteral("--stop-service"), QStringLiteral("--uninstall-service")};
    // Each form needs its exact argument count, so "--status tamso-core extra" falls through to
    // usage.
    if (serviceCommands.contains(command) && args.size() == 2)
        return serviceCommand(invocation, command, args[1], stateFolder);
    if (busCommands.contains(command) && args.size() == 2)
        return busServiceCommand(invocation, command, args[1]);
    if (command == QLatin1String("--version") && args.size() == 1)
        return versionCommand(invocation);
    // utils hands over the whole list, and checkPortCommand checks its shape itself.
    if (command == QLatin1String("utils"))
        return checkPortCommand(args);
    if (command == QLatin1String("reinit"))
        return reinitCommand(invocation, Options::parse(args, {}));
    if (command == QLatin1String("modify"))
        return modifyCommand(invocation, Options::parse(args, {}));
    // Only update knows a bare flag; a bare word in reinit or modify makes the options invalid.
    if (command == QLatin1String("update"))
        return updateCommand(invocation, Options::parse(args, {QStringLiteral("--download-only")}));
    return usage();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Without a state path from the environment, or with an empty one, the state file sits beside
    // the executable.
    QString statePath = testbed::statePathFromEnvironment().value_or(QString());
    if (statePath.isEmpty())
        statePath = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("simulator_state.json"));
    const Invocation invocation(statePath, QStringLiteral("tamso_cli.exe"), app.arguments().mid(1));
    // An outcome returned here ends the run before any command is carried out.
    if (const auto faulted = invocation.applyFault())
        return Invocation::finish(*faulted);
    // The state file's folder also receives core_service.log.
    return Invocation::finish(runCommand(invocation, QFileInfo(statePath).absolutePath()));
}
