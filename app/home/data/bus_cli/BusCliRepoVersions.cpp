// BusCliRepo: the tool's reported version, update probes, the updates of the
// tool, the core service and this program, and the zip upgrade of an old tool.
#include "home/data/bus_cli/BusCliRepo.h"

#include "common/AppException.h"
#include "common/Console.h"
#include "common/DetachedLauncher.h"
#include "common/SecureStorage.h"
#include "home/data/bus_cli/BusCliOptions.h"
#include "home/data/bus_cli/CliStatusPollingPause.h"
#include "home/data/bus_cli/PortHolder.h"
#include "home/data/bus_cli/ProcessRunner.h"
#include "home/data/bus_cli/StackConstants.h"
#include "home/data/bus_cli/VersionText.h"

#include <qcoro/qcorotimer.h>

#include <QDeadlineTimer>
#include <QRegularExpression>

namespace {

// newBasedCmd is the tool folder the caller should use afterwards. The zip upgrade returns its new
// tool folder, and reInitTamsoCore returns the one it was given.
ResultMap succeededWith(const QString &newBasedCmd)
{
    return ResultMap{{QStringLiteral("success"), true}, {QStringLiteral("newBasedCmd"), newBasedCmd}};
}

// message is a QVariant so that reInitTamsoCore can pass on a start result's message value
// unchanged.
ResultMap failedWith(const QString &error, const QVariant &message)
{
    return ResultMap{
        {QStringLiteral("success"), false}, {QStringLiteral("error"), error}, {QStringLiteral("message"), message}};
}

// Both the zip upgrade and reInitTamsoCore use this fixed error key and message for failures they
// cannot undo.
ResultMap criticalFailure()
{
    return failedWith(QStringLiteral("critical_failure"),
                      QStringLiteral("Lỗi nghiêm trọng: Không thể khôi phục dịch vụ"));
}

ResultMap updateAnswer(bool hasUpdate, const QString &message)
{
    ResultMap answer{{QStringLiteral("hasUpdate"), hasUpdate}};
    // A null message leaves out the "message" key; applyDetachedBusCliUpdate passes QString() to
    // get an answer with only hasUpdate.
    if (!message.isNull())
        answer.insert(QStringLiteral("message"), message);
    return answer;
}

} // namespace

QString BusCliRepo::normalizeSemverThree(const QString &text)
{
    // The leading :: calls the free function of the same name instead of this member.
    return ::normalizeSemverThree(text);
}

bool BusCliRepo::compareVersion(const QString &a, const QString &b)
{
    return ::compareVersion(a, b);
}

bool BusCliRepo::isTamsoCliUpdateAlreadyLatestError(const std::exception &failure)
{
    // Whether an update was already the latest is decided only from the exception's text.
    return isAlreadyLatestText(exceptionText(failure));
}

const BusCliOptions &BusCliRepo::options() const
{
    // Without bound options, the shared defaults apply.
    return m_bindings.busCliOptions ? *m_bindings.busCliOptions : BusCliOptions::defaults();
}

QString BusCliRepo::installDirArgument(const QString &folder) const
{
    QString argument = folder;
    // In Windows style the slashes are turned around; for example, "C:/a/b" becomes "C:\a\b".
    if (m_pathStyle == PathStyle::Windows)
        argument.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return argument;
}

CommandLine BusCliRepo::updateCommand(const QString &basedCmd, const QString &package) const
{
    return tool(basedCmd).arg(QStringLiteral("update")).arg(QStringLiteral("--name")).arg(package);
}

CommandLine BusCliRepo::updateCommand(const QString &basedCmd, const QString &package, const QString &installDir,
                                      const QString &currentVersion) const
{
    // Adds the install folder, quoted and in the platform's path style, and the current version
    // with a v prefix.
    CommandLine command = updateCommand(basedCmd, package);
    command.arg(QStringLiteral("--install-dir"))
        .quotedArg(installDirArgument(installDir))
        .arg(QStringLiteral("--current-version"))
        .arg(versionStringWithVPrefix(currentVersion));
    return command;
}

void BusCliRepo::startDetached(const CommandLine &command) const
{
    // Throws TextFailure when no launcher is bound or the launch fails. The command is written to
    // the console first in either case.
    Console::writeLine(QStringLiteral("Start detached: ") + command.describedText());
    DetachedLauncher *launcher = m_bindings.detachedLauncher;
    if (!launcher || !launcher->startDetached(command.program(), command.arguments()))
        throw TextFailure(QStringLiteral("Cannot start %1").arg(command.describedText()));
}

QCoro::Task<std::optional<QString>>
BusCliRepo::getTamsoCliReportedVersion(QString basedCmd, std::optional<std::chrono::milliseconds> limit) const
{
    const BusCliRepo self = *this;
    // Without a limit, options().versionReadLimit applies.
    const std::chrono::milliseconds timeLimit = limit.value_or(self.options().versionReadLimit);
    QString failure;
    try {
        const CommandLine command = self.tool(self.installDirArgument(basedCmd)).arg(QStringLiteral("--version"));
        ProcessRunner &runner = self.runner();
        const ProcessResult result = co_await runner.run(command, timeLimit);
        // Takes the first x.y.z group in the output; for example, "tamso_cli 1.4.2 (build 7)"
        // gives "1.4.2" before normalizing. Output with no such group, like any failure, gives no
        // version.
        static const QRegularExpression versionPattern(QStringLiteral("(\\d+\\.\\d+\\.\\d+)"));
        const QRegularExpressionMatch match = versionPattern.match(result.standardOutput);
        if (!match.hasMatch())
            co_return std::nullopt;
        co_return ::normalizeSemverThree(match.captured(1));
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    self.log(QStringLiteral("getTamsoCliReportedVersion failed: %1\n").arg(failure));
    co_return std::nullopt;
}

QCoro::Task<bool> BusCliRepo::probeUpdate(CommandLine command) const
{
    const BusCliRepo self = *this;
    try {
        // A command that succeeds means an update was found (true). An already-latest failure
        // means none (false). Any other failure is rethrown.
        co_await self.excuteCLICmd(command);
    } catch (const std::exception &error) {
        if (isTamsoCliUpdateAlreadyLatestError(error))
            co_return false;
        throw;
    }
    co_return true;
}

QCoro::Task<bool> BusCliRepo::probeTamsoCoreUpdateNeeded(QString basedCmd) const
{
    const BusCliRepo self = *this;
    CommandLine probe = self.updateCommand(basedCmd, Stack::tamsoCore);
    // The probe only downloads; nothing is installed.
    probe.arg(QStringLiteral("--download-only"));
    const bool needed = co_await self.probeUpdate(probe);
    co_return needed;
}

QCoro::Task<bool> BusCliRepo::probeTamsoBusCliUpdateNeeded(QString basedCmd, QString installDir,
                                                           QString currentVersion) const
{
    const BusCliRepo self = *this;
    CommandLine probe = self.updateCommand(basedCmd, Stack::toolPackageName, installDir, currentVersion);
    probe.arg(QStringLiteral("--download-only"));
    const bool needed = co_await self.probeUpdate(probe);
    co_return needed;
}

QCoro::Task<ResultMap> BusCliRepo::updateDispatcher(QString basedCmd, qint64 processId, QString appVersion,
                                                    QString appFolder) const
{
    const BusCliRepo self = *this;
    CommandLine probe = self.updateCommand(basedCmd, Stack::dispatcherPackageName, appFolder, appVersion);
    probe.arg(QStringLiteral("--download-only"));
    const bool hasUpdate = co_await self.probeUpdate(probe);
    if (!hasUpdate)
        co_return updateAnswer(false, QStringLiteral("No app updates available. You are using the latest version."));

    // The tool replaces this program once it has ended, and starts it again.
    CommandLine apply = self.updateCommand(basedCmd, Stack::dispatcherPackageName, appFolder, appVersion);
    apply.arg(QStringLiteral("--process-id")).arg(QString::number(processId));
    self.startDetached(apply);
    co_return updateAnswer(
        true, QStringLiteral("Update request sent. The app will restart if a newer dispatcher package is available."));
}

QCoro::Task<ResultMap> BusCliRepo::updateTamsoBusCliViaCliUpdate(QString basedCmd, QString installDir,
                                                                 QString currentVersion) const
{
    const BusCliRepo self = *this;
    // The lambda holds copies of the repository and the arguments for the paused run.
    auto update = [self, basedCmd, installDir, currentVersion] {
        return self.applyDetachedBusCliUpdate(basedCmd, installDir, currentVersion);
    };
    CliStatusPollingPause *pollingPause = self.m_bindings.statusPollingPause; // program-wide
    // The update runs with status polling paused through the bound program-wide pause.
    QCoro::Task<ResultMap> paused = runWithCliStatusPollingPaused(pollingPause, update);
    const ResultMap result = co_await std::move(paused);
    co_return result;
}

QCoro::Task<ResultMap> BusCliRepo::applyDetachedBusCliUpdate(QString basedCmd, QString installDir,
                                                             QString currentVersion) const
{
    const BusCliRepo self = *this;
    const CommandLine update = self.updateCommand(basedCmd, Stack::toolPackageName, installDir, currentVersion);
    // The update runs detached. The wait below throws TextFailure when the version does not
    // advance in time, and that failure leaves this function.
    self.startDetached(update);
    co_await self._waitForTamsoBusCliVersionAfterDetachedUpdate(basedCmd, currentVersion);

    self.log(QStringLiteral("Tamso bus-cli update: restarting Tamso bus Windows services...\n"));
    QString stopFailure;
    try {
        // A failed stop is only logged, while a failed start below leaves the function.
        co_await self.stopServiceWithFallback(basedCmd);
    } catch (const std::exception &error) {
        stopFailure = exceptionText(error);
    }
    if (!stopFailure.isNull()) {
        self.log(QStringLiteral("Tamso bus-cli update: stop-service before restart failed (ignored): %1\n")
                     .arg(stopFailure));
    }
    co_await self.startServiceWithFallback(basedCmd);
    co_return updateAnswer(true, QString());
}

QCoro::Task<> BusCliRepo::_waitForTamsoBusCliVersionAfterDetachedUpdate(QString basedCmd, QString baseline) const
{
    const BusCliRepo self = *this;
    const std::chrono::milliseconds period = self.options().updateVersionPollPeriod;
    const QDeadlineTimer deadline(self.options().updateVersionPollLimit);
    const QString base = ::normalizeSemverThree(baseline);
    self.log(QStringLiteral("Tamso bus-cli update: polling tamso_cli --version every 10s (120s max); baseline %1\n")
                 .arg(base));

    while (!deadline.hasExpired()) {
        // Each version read is limited to the time left before the deadline, rounded up to whole
        // milliseconds.
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration());
        const std::optional<QString> reported = co_await self.getTamsoCliReportedVersion(basedCmd, remaining);
        if (reported) {
            const QString version = ::normalizeSemverThree(*reported);
            // The wait ends once compareVersion(base, version) holds, which the log reports as the
            // reported version being newer than the baseline.
            if (::compareVersion(base, version)) {
                self.log(QStringLiteral(
                             "Tamso bus-cli update: tamso_cli --version reports %1 (newer than %2); apply complete.\n")
                             .arg(version, base));
                co_return;
            }
            self.log(QStringLiteral("Tamso bus-cli update: tamso_cli --version reports %1 (not newer than %2 yet).\n")
                         .arg(version, base));
        } else {
            self.log(QStringLiteral("Tamso bus-cli update: tamso_cli --version could not be read; retry in 10s.\n"));
        }
        // Checked again after the read, so the loop does not sleep past the deadline.
        if (deadline.hasExpired())
            break;
        co_await QCoro::sleepFor(period);
    }
    self.log(
        QStringLiteral("Tamso bus-cli update: version did not advance past %1 within 120s (tamso_cli --version).\n")
            .arg(base));
    // Reaching this point means the version never advanced before the deadline.
    throw TextFailure(QStringLiteral("The bus-cli update failed or timed out. Please contact support."));
}

QCoro::Task<ResultMap> BusCliRepo::upgradeTamsoBusCliViaZip(QString installationDir) const
{
    const BusCliRepo self = *this;
    auto upgrade = [self, installationDir] { return self.applyZipUpgrade(installationDir); };
    CliStatusPollingPause *pollingPause = self.m_bindings.statusPollingPause; // program-wide
    QCoro::Task<ResultMap> paused = runWithCliStatusPollingPaused(pollingPause, upgrade);
    const ResultMap result = co_await std::move(paused);
    co_return result;
}

QCoro::Task<ResultMap> BusCliRepo::applyZipUpgrade(QString installationDir) const
{
    const BusCliRepo self = *this;
    // A forward slash whatever the style: the stored tool folder keeps it.
    const QString toolFolder = installationDir + QLatin1Char('/') + Stack::toolFolderName;
    self.log(QStringLiteral("upgradeTamsoBusCliViaZip to %1 (install root)\n").arg(Stack::zipUpgradeToolVersion));
    self.log(QStringLiteral("Stopping Tamso bus Windows services before CLI update...\n"));
    QString failure;
    try {
        // A failed stop is only logged, and the download and install still go ahead.
        co_await self.stopServiceWithFallback(toolFolder);
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    if (!failure.isNull())
        self.log(QStringLiteral("Stop bus service error (ignored): %1\n").arg(failure));

    // Cleared so that the next check sees only failures of the download, install and service
    // start.
    failure.clear();
    try {
        const QString address = self.toolPackageAddress(Stack::zipUpgradeToolVersion);
        const QString packageName = toolPackageZipName(Stack::zipUpgradeToolVersion);
        // Downloads the fixed zip version into the installation folder, then installs and starts
        // the bus services from the new tool folder. Any failure here gives the critical failure.
        co_await self.downloadCli(address, installationDir, packageName);
        const CommandLine install = self.installBusServicesCommand(toolFolder);
        co_await self.excuteCLICmd(install);
        const CommandLine start = self.busServicesCommand(toolFolder, QStringLiteral("--start-service"));
        co_await self.excuteCLICmd(start);
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    if (!failure.isNull()) {
        self.log(QStringLiteral("upgradeTamsoBusCliViaZip failed: %1\n").arg(failure));
        co_return criticalFailure();
    }

    self.log(QStringLiteral("Starting all services after CLI update...\n"));
    try {
        // The services start last. A failure here also gives the critical failure.
        co_await self.startCli(toolFolder);
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    if (!failure.isNull()) {
        self.log(QStringLiteral("Start CLI error: %1\n").arg(failure));
        co_return criticalFailure();
    }
    self.log(QStringLiteral("Tamso CLI zip upgrade successful to version %1\n").arg(Stack::zipUpgradeToolVersion));
    co_return succeededWith(toolFolder);
}

QCoro::Task<ResultMap> BusCliRepo::reInitTamsoCore(QString basedCmd) const
{
    const BusCliRepo self = *this;
    self.log(QStringLiteral("Reinit Tamso Core to version %1\n").arg(Stack::coreServiceVersion));
    QString failure;
    try {
        // A failed load, or no storage at all, leaves core empty. The reinit then runs, "null" is
        // logged as the stored version, and nothing is saved at the end.
        std::optional<TamsoCoreModel> core;
        if (self.m_bindings.secureStorage) {
            const ResState<TamsoCoreModel> loaded = co_await self.m_bindings.secureStorage->loadTamsoCore();
            if (loaded.isSuccess())
                core = loaded.data();
        }
        // A stored version equal to coreServiceVersion needs no reinit.
        if (core && core->version == Stack::coreServiceVersion)
            co_return succeededWith(basedCmd);

        self.log(QStringLiteral("Core version needs update: stored=%1, current=%2\n")
                     .arg(core ? core->version : QStringLiteral("null"), Stack::coreServiceVersion));
        // The order is stop, reinit, then start. A stop failure throws from stopTamsoCore into the
        // catch below.
        co_await self.stopTamsoCore(basedCmd);
        CommandLine reinit = self.tool(basedCmd);
        reinit.arg(QStringLiteral("reinit"))
            .arg(QStringLiteral("--name"))
            .arg(Stack::tamsoCore)
            .arg(QStringLiteral("--version"))
            .arg(Stack::coreServiceVersion);
        co_await self.excuteCLICmd(reinit);
        // startTamsoCore answers with a map instead of throwing, so its success flag and action
        // decide the outcome.
        const ResultMap started = co_await self.startTamsoCore(basedCmd);
        if (!started.value(QStringLiteral("success")).toBool()) {
            if (started.value(QStringLiteral("action")).toString() == QLatin1String("port_occupied")) {
                const int port = started.value(QStringLiteral("port")).toInt();
                const QString occupied = QStringLiteral("Tamso-core port %1 is occupied. Please reconfigure.").arg(port);
                // For example, port 4000 gives "Tamso-core port 4000 is occupied. Please
                // reconfigure.", with the holder added from the start result.
                co_return failedWith(QStringLiteral("port_occupied"), withPortHolder(occupied, started));
            }
            // Any other failed start passes on the start's own message under critical_failure.
            co_return failedWith(QStringLiteral("critical_failure"), started.value(QStringLiteral("message")));
        }
        // The new version is saved only when a stored record was loaded.
        if (core && self.m_bindings.secureStorage) {
            core->version = Stack::coreServiceVersion;
            co_await self.m_bindings.secureStorage->saveTamsoCore(*core);
        }
        co_return succeededWith(basedCmd);
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    self.log(QStringLiteral("Reinit Tamso Core failed: %1\n").arg(failure));
    // Any exception from the load, stop, reinit or save ends in the critical failure.
    co_return criticalFailure();
}

QCoro::Task<> BusCliRepo::updateTamsoCoreViaCliUpdate(QString basedCmd) const
{
    const BusCliRepo self = *this;
    // No probe runs first, and failures, an already-latest one included, go to the caller.
    const CommandLine update = self.updateCommand(basedCmd, Stack::tamsoCore);
    co_await self.excuteCLICmd(update);
}
