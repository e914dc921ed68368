/*
 * Runs the tool's installation flow and the dashboard's start and stop of the stack. Each flow
 * copies the repo and bindings first, holds a QPointer to itself, publishes a progress state and
 * then awaits repo calls, checking the pointer after each await so that a destroyed holder
 * publishes nothing more. An exception from any step is caught and published as one BusCliError
 * carrying its text. The CLI and core records in the bindings' app information link the flows: the
 * install flow points both records' basedCmd at the tool folder and stores them, and the start and
 * stop flows read basedCmd from the CLI record.
 */
#include "home/logic/bus_cli/BusCliCubit.h"

#include "common/AppException.h"
#include "common/SecureStorage.h"
#include "home/data/bus_cli/CliStatusPollingPause.h"
#include "home/data/bus_cli/StackConstants.h"
#include "home/logic/shell/RunningWork.h"
#include "common/models/AppInfor.h"

#include <QPointer>
#include <QUrl>

namespace {

const QString kHolderType = QStringLiteral("BusCliCubit");

// The last path segment of the download address up to its last ".":
// "tamso-bus-cli_0.5.5".
QString packageBaseName(const QString &address)
{
    // QUrl::path() leaves out any query or fragment, so they never reach the name.
    const QString path = QUrl(address).path();
    // With no "/" lastIndexOf gives -1, so the +1 makes the whole path the file name.
    const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    // Only the last dot is cut: "pkg.tar.gz" gives "pkg.tar", and a name with no dot is returned
    // whole.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.left(dot);
}

// Stores copies of the CLI record, then of the core record.
QCoro::Task<> storeCliAndCoreRecords(AppBindings bindings)
{
    // Without storage or app information this stores nothing and reports no error.
    if (!bindings.secureStorage || !bindings.appInfor)
        co_return;
    // Both records are copied before the first await, so a change to them during the CLI save does
    // not alter what is saved for the core.
    const std::optional<TamsoCliModel> cli = bindings.appInfor->cliInfor;
    const std::optional<TamsoCoreModel> core = bindings.appInfor->coreInfor;
    if (cli)
        co_await bindings.secureStorage->saveTamsoCli(*cli);
    if (core)
        co_await bindings.secureStorage->saveTamsoCore(*core);
}

} // namespace

BusCliCubit::BusCliCubit(const AppBindings &bindings, PathStyle pathStyle, QObject *parent)
    : StateHolder(kHolderType, BusCliInitial{}, parent)
    , m_bindings(bindings)
    , m_pathStyle(pathStyle)
    , m_repo(bindings, pathStyle)
{}

// Throws TextFailure when the app information or its CLI record is absent. The reference points
// into the bindings' app information, so writes through it change that record in place.
TamsoCliModel &BusCliCubit::cliRecord() const
{
    if (!m_bindings.appInfor || !m_bindings.appInfor->cliInfor)
        throw TextFailure(QStringLiteral("CLI record not found"));
    return *m_bindings.appInfor->cliInfor;
}

void BusCliCubit::_syncBasedCmdAfterExtract(const QString &folder)
{
    // Both records are checked before anything is written, so a missing core record leaves the CLI
    // record untouched.
    if (!m_bindings.appInfor || !m_bindings.appInfor->cliInfor)
        throw TextFailure(QStringLiteral("CLI record not found"));
    if (!m_bindings.appInfor->coreInfor)
        throw TextFailure(QStringLiteral("Core record not found"));
    QString base = folder;
    // For example, on Windows "C:/stack" becomes "C:\stack" before the tool folder name is joined
    // to it.
    if (m_pathStyle == PathStyle::Windows)
        base.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const QString basedCmd = joinPath(base, Stack::toolFolderName, m_pathStyle);
    m_bindings.appInfor->cliInfor->basedCmd = basedCmd;
    m_bindings.appInfor->coreInfor->basedCmd = basedCmd;
}

QCoro::Task<> BusCliCubit::ensureCliDownloadedOnly(bool allowExistingInstall)
{
    // The repo and bindings are copied so that no step after an await reads members of a holder
    // that may be gone.
    const QPointer<BusCliCubit> self(this);
    const BusCliRepo repo = m_repo;
    const AppBindings bindings = m_bindings;
    QString failure;
    try {
        // A missing CLI record throws here and ends up as BusCliError through the catch below.
        const QString folder = cliRecord().installationDir;
        const bool toolPresent = repo.isTamsoCliExePresent(folder);
        if (!toolPresent) {
            const QString address = repo.toolPackageAddress(Stack::freshToolPackageVersion);
            const QString unpackFolder = folder + QLatin1Char('/') + packageBaseName(address);
            // Stops with DirectoryExistNotEmpty and downloads nothing. The caller can run the flow
            // again with allowExistingInstall set to go ahead anyway.
            if (BusCliRepo::checkFileExistAndNotEmpty(unpackFolder) == DirectoryStatus::existsNotEmpty &&
                !allowExistingInstall) {
                publish(DirectoryExistNotEmpty{});
                co_return;
            }

            publish(InstallingBusCli{InstallingBusCli::downloadingMessage, 0});
            // Counted as running work until unpacked; the entry outlives every call below.
            RunningWork::Entry running = RunningWork::begin(bindings.runningWork, RunningWorkKind::ToolDownload);
            RunningWork::Entry *runningEntry = &running;
            // Each percent is recorded on the running-work entry out of 100, and is published only
            // while the holder still exists.
            auto onDownloadPercent = [self, runningEntry](int percent) {
                runningEntry->setProgress(percent, 100);
                if (self)
                    self->publish(InstallingBusCli{InstallingBusCli::downloadingMessage, percent});
            };
            auto onExtractionStart = [self] {
                if (self)
                    self->publish(InstallingBusCli{InstallingBusCli::extractingMessage, std::nullopt});
            };
            const QString zipName = BusCliRepo::toolPackageZipName(Stack::freshToolPackageVersion);
            auto download = [repo, address, folder, zipName, onDownloadPercent, onExtractionStart] {
                return repo.downloadCli(address, folder, zipName, onDownloadPercent, onExtractionStart);
            };
            CliStatusPollingPause *pollingPause = bindings.statusPollingPause; // program-wide
            // The program-wide status polling stays paused for the whole download and unpack, so
            // the dashboard does not query the tool meanwhile.
            QCoro::Task<bool> pausedDownload = runWithCliStatusPollingPaused(pollingPause, download);
            co_await std::move(pausedDownload);
            // If the holder is gone after the download, the records are neither updated nor
            // stored.
            if (!self)
                co_return;
        }

        // Runs for a tool that was already present too, so both records always point at the
        // current folder before the service check.
        _syncBasedCmdAfterExtract(folder);
        // A tool found in place keeps the version its record has.
        if (!toolPresent)
            cliRecord().version = Stack::freshToolPackageVersion;
        publish(InstallingBusCli{InstallingBusCli::preparingMessage, std::nullopt});
        const QString basedCmd = cliRecord().basedCmd;
        // Uses the basedCmd just set, so the health check runs the tool that was found or
        // unpacked.
        co_await repo.ensureTamsoBusServiceHealthy(basedCmd);
        if (!self)
            co_return;
        // The records are stored only after the service is healthy. A failure before this point
        // leaves the stored copies as they were.
        co_await storeCliAndCoreRecords(bindings);
        if (!self)
            co_return;
        publish(CliPackageReady{});
        co_return;
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    if (self)
        publish(BusCliError{failure});
}

// Steps run in a fixed order: stored ports are applied first, then the database, the broker and
// the core service are started. A throw at any step skips all the later ones.
QCoro::Task<> BusCliCubit::startServicesWithReconfigure()
{
    const QPointer<BusCliCubit> self(this);
    const BusCliRepo repo = m_repo;
    publish(EnablingCli{});
    QString failure;
    try {
        const QString basedCmd = cliRecord().basedCmd;
        co_await repo.applyConfiguredServicePortsFromStorage();
        if (!self)
            co_return;
        // Lets the database start report a reinitialisation as the "initializing..." state while
        // the start goes on.
        const std::function<void()> onReinitializing = [self] {
            if (self)
                self->publish(InstallingBusCli{InstallingBusCli::initializingMessage, std::nullopt});
        };
        co_await repo.homeScreenStartPostgres(basedCmd, onReinitializing);
        if (!self)
            co_return;
        co_await repo.homeScreenStartMosquitto(basedCmd);
        if (!self)
            co_return;
        co_await repo.homeScreenStartTamsoCore(basedCmd);
        if (!self)
            co_return;
        publish(EnableCliDone{});
        co_return;
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    if (self)
        publish(BusCliError{failure});
}

// Stops the core service first, then the database, then the broker. A throw at one step leaves the
// later services running.
QCoro::Task<> BusCliCubit::stopCoreDataDbServicesOnly()
{
    const QPointer<BusCliCubit> self(this);
    const BusCliRepo repo = m_repo;
    publish(DisablingCli{});
    QString failure;
    try {
        const QString basedCmd = cliRecord().basedCmd;
        co_await repo.stopTamsoCore(basedCmd);
        if (!self)
            co_return;
        co_await repo.stopPostgres(basedCmd);
        if (!self)
            co_return;
        co_await repo.stopMosquitto(basedCmd);
        if (!self)
            co_return;
        publish(DisableCliDone{});
        co_return;
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    if (self)
        publish(BusCliError{failure});
}

// Puts the holder back in its first state, from which the install flow can begin again.
void BusCliCubit::resetInstallationFlow()
{
    publish(BusCliInitial{});
}

void BusCliCubit::publishUninstallCliDone()
{
    publish(UninstallCliDone{});
}
