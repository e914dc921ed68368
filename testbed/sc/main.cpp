// Simulator of the Windows service control command for the bus services kept
// in the simulator state (TAMSO_SIM_STATE). Without a state every service is
// unknown.
#include "state/Invocation.h"

#include <QCoreApplication>

using testbed::BusServiceState;
using testbed::Invocation;
using testbed::Outcome;
using testbed::SimulatorState;

namespace {

// Each code is both the exit status and the number in the printed failure line.
constexpr int kServiceDoesNotExist = 1060;
constexpr int kServiceNotActive = 1062;

const QString kNotInstalled = QStringLiteral("The specified service does not exist as an installed service.\n\n");

// `sc` prints everything, failures too, on standard output.
Outcome scFailure(int code, const QString &text)
{
    // The text goes to standard output and standard error stays empty, the reverse of
    // Outcome::failure.
    return {code, text, {}};
}

Outcome unknownService(const QString &call)
{
    // query names the call EnumQueryServicesStatus:OpenService, while stop and delete name it
    // OpenService. All exit with 1060.
    return scFailure(kServiceDoesNotExist,
                     QStringLiteral("[SC] %1 FAILED %2:\n\n").arg(call, QString::number(kServiceDoesNotExist)) +
                         kNotInstalled);
}

QString statusBlock(const QString &name, int stateCode, const QString &stateName, bool stoppable)
{
    QString text = QStringLiteral("\nSERVICE_NAME: %1 \n"
                                  "        TYPE               : 10  WIN32_OWN_PROCESS  \n"
                                  "        STATE              : %2  %3 \n")
                       .arg(name, QString::number(stateCode), stateName);
    // Only the running state gets the STOPPABLE line.
    if (stoppable)
        text += QStringLiteral("                                (STOPPABLE, NOT_PAUSABLE, ACCEPTS_SHUTDOWN)\n");
    text += QStringLiteral("        WIN32_EXIT_CODE    : 0  (0x0)\n"
                           "        SERVICE_EXIT_CODE  : 0  (0x0)\n"
                           "        CHECKPOINT         : 0x0\n"
                           "        WAIT_HINT          : 0x0\n\n");
    return text;
}

Outcome runCommand(const Invocation &invocation)
{
    const QStringList &args = invocation.args();
    const QString command = args.value(0).toLower();
    // Requires exactly a command and one service name, with the command matched
    // case-insensitively. A bad call exits with 2 before the state is touched.
    if (args.size() != 2 || !QStringList{"query", "stop", "delete"}.contains(command))
        return Outcome::failure(2, QStringLiteral("usage: sc query|stop|delete <service name>\n"));
    return invocation.withState([&](SimulatorState &state) {
        // A name in any case finds the stored key, and later writes go to that key.
        const QString name = state.windowsServiceName(args[1]);
        // Without a state every service is unknown, even though withState still hands over default
        // state.
        const BusServiceState service = invocation.hasState() ? state.windowsService(name) : BusServiceState::Absent;
        if (service == BusServiceState::Absent)
            return unknownService(command == QLatin1String("query")
                                      ? QStringLiteral("EnumQueryServicesStatus:OpenService")
                                      : QStringLiteral("OpenService"));
        const bool running = service == BusServiceState::Running;
        if (command == QLatin1String("query"))
            return running ? Outcome::success(statusBlock(name, 4, QStringLiteral("RUNNING"), true))
                           : Outcome::success(statusBlock(name, 1, QStringLiteral("STOPPED"), false));
        if (command == QLatin1String("stop")) {
            if (!running)
                return scFailure(kServiceNotActive, QStringLiteral("[SC] ControlService FAILED %1:\n\n"
                                                                   "The service has not been started.\n\n")
                                                        .arg(kServiceNotActive));
            // The state goes straight to stopped, although the printout reports STOP_PENDING
            // (state 3).
            state.setWindowsService(name, BusServiceState::Stopped);
            return Outcome::success(statusBlock(name, 3, QStringLiteral("STOP_PENDING"), true));
        }
        // Delete removes running and stopped services alike. withState saves the change because
        // the exit code is 0.
        state.setWindowsService(name, BusServiceState::Absent);
        return Outcome::success(QStringLiteral("[SC] DeleteService SUCCESS\n"));
    });
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // mid(1) drops the program path, so args starts with the subcommand.
    const Invocation invocation(testbed::statePathFromEnvironment(), QStringLiteral("sc"), app.arguments().mid(1));
    // A fault's delay is waited out first. The command runs only when the fault does not replace
    // it.
    if (const auto faulted = invocation.applyFault())
        return Invocation::finish(*faulted);
    return Invocation::finish(runCommand(invocation));
}
