/*
 * Runs one update check of the tool, the core service and this program as a chain of coroutine
 * steps that pass a Run value along by copy and return it changed. Each step first copies the
 * whole checker into its own frame, so no step reads through `this` after a suspension. The steps
 * read the tool's current version, choose between the legacy path (upgrade the tool from a zip)
 * and the dispatcher with its probes, which may hand over and end the program, then update the
 * tool through itself and the core, changing the records in AppInfor and storing them. run() turns
 * the Run into an Outcome and every exception into TamsoError.
 */
#include "home/logic/tamso/UpdateCheck.h"

#include "common/AppException.h"
#include "common/ProgramExit.h"
#include "common/ProgramVersion.h"
#include "common/SecureStorage.h"
#include "common/SingleInstanceManager.h"
#include "common/models/AppInfor.h"
#include "platform/PlatformServices.h"

#include <qcoro/qcorotimer.h>

#include <QFileInfo>

namespace {

QString normalized(const QString &version)
{
    return BusCliRepo::normalizeSemverThree(version);
}

// True when `version` (normalised here) is older than `target`.
bool isOlderThan(const QString &version, const QString &target)
{
    return BusCliRepo::compareVersion(normalized(version), normalized(target));
}

// A step that ends the run with its own text, without the "Check update
// failed: " of other failures.
class CheckUpdateFailure : public TextFailure
{
public:
    using TextFailure::TextFailure;
};

// The CLI record the run works on; it may have gone during a suspension.
TamsoCliModel &cliRecordOf(const AppBindings &bindings)
{
    if (!bindings.appInfor || !bindings.appInfor->cliInfor)
        throw TextFailure(QStringLiteral("no CLI record"));
    // Returns a reference into AppInfor, so callers change the live record in memory; storing it
    // is a separate step.
    return *bindings.appInfor->cliInfor;
}

SecureStorage &storeOf(const AppBindings &bindings)
{
    if (!bindings.secureStorage)
        throw TextFailure(QStringLiteral("the record store is not available"));
    return *bindings.secureStorage;
}

// "{what} could not be stored", with the store's reason when it gave one.
template <typename T> void requireStored(const ResState<T> &saved, const QString &what)
{
    // For example a failed save whose error says "{reason}" throws "the CLI record could not be
    // stored: {reason}"; with no message the text ends at "stored".
    if (saved.isSuccess())
        return;
    QString text = QStringLiteral("%1 could not be stored").arg(what);
    if (saved.error() && !saved.error()->message.isEmpty())
        text += QStringLiteral(": ") + saved.error()->message;
    throw TextFailure(text);
}

} // namespace

UpdateCheck::UpdateCheck(AppBindings bindings, BusCliRepo repo, QPointer<QObject> owner,
                         std::chrono::milliseconds handOverPause, HandOverNotice onHandOver)
    : m_bindings(bindings)
    , m_repo(std::move(repo))
    , m_owner(std::move(owner))
    , m_handOverPause(handOverPause)
    , m_onHandOver(std::move(onHandOver))
{}

QCoro::Task<UpdateCheck::Outcome> UpdateCheck::run() const
{
    // The coroutine works on its own copy, so the caller's UpdateCheck need not outlive the
    // suspensions.
    const UpdateCheck self = *this;
    Outcome outcome;
    try {
        Run run = self.startRun();
        QCoro::Task<Run> reading = self.readCurrentToolVersion(run);
        run = co_await std::move(reading);
        QCoro::Task<Run> deciding = self.decideWhatToUpdate(run);
        run = co_await std::move(deciding);
        // A stopped run, after a hand-over or for a holder that is gone, returns an Outcome with
        // no final state.
        if (run.stopped)
            co_return outcome;
        if (!run.toolUpdate && !run.coreUpdate) {
            outcome.finalState = CheckUpdateAllLatest{};
            co_return outcome;
        }
        if (run.legacy && run.toolUpdate) {
            QCoro::Task<Run> upgrading = self.upgradeLegacyTool(run);
            run = co_await std::move(upgrading);
            if (run.stopped)
                co_return outcome;
        }
        // Computed after the legacy upgrade: if the upgraded tool now reports at least the target
        // version it is updated through itself from here, and otherwise the core is reinitialised
        // instead of updated through the tool.
        run.stillLegacy = isOlderThan(run.currentToolVersion, kTargetToolVersion);
        if (!run.stillLegacy && run.toolUpdate) {
            QCoro::Task<Run> updatingTool = self.updateToolThroughItself(run);
            run = co_await std::move(updatingTool);
        }
        if (run.coreUpdate) {
            QCoro::Task<Run> updatingCore = self.updateCore(run);
            run = co_await std::move(updatingCore);
        }
        co_return finish(run);
    } catch (const CheckUpdateFailure &failure) {
        outcome.finalState = TamsoError{failure.text()};
    } catch (const std::exception &error) {
        outcome.finalState = TamsoError{QStringLiteral("Check update failed: ") + exceptionText(error)};
    }
    co_return outcome;
}

UpdateCheck::Run UpdateCheck::startRun() const
{
    const TamsoCliModel &cli = cliRecordOf(m_bindings);
    // Every update is recorded: without the store nothing is started.
    storeOf(m_bindings);
    Run run;
    run.installationDir = cli.installationDir;
    run.commandPath = cli.basedCmd;
    return run;
}

QCoro::Task<UpdateCheck::Run> UpdateCheck::readCurrentToolVersion(Run run) const
{
    const UpdateCheck self = *this;
    const QString commandPath = run.commandPath;
    QCoro::Task<std::optional<QString>> reading = self.m_repo.getTamsoCliReportedVersion(commandPath);
    const std::optional<QString> reported = co_await std::move(reading);
    // When the tool reports no version, the version in the CLI record is used as it is.
    run.currentToolVersion = reported ? normalized(*reported) : cliRecordOf(self.m_bindings).version;
    run.appVersion = programVersion(self.m_bindings.platform);
    co_return run;
}

QCoro::Task<UpdateCheck::Run> UpdateCheck::decideWhatToUpdate(Run run) const
{
    const UpdateCheck self = *this;
    run.legacy = isOlderThan(run.currentToolVersion, kTargetToolVersion);
    if (run.legacy) {
        // An old tool is upgraded from the zip whatever its probes would say.
        run.toolUpdate = true;
        const AppInfor *appInfor = self.m_bindings.appInfor;
        const QString storedCore = appInfor && appInfor->coreInfor ? appInfor->coreInfor->version : QString();
        // On this path the core is judged only by the stored record, since the old tool is not
        // asked; with no core record the stored version is an empty string.
        run.coreUpdate = isOlderThan(storedCore, kTargetCoreVersion);
        co_return run;
    }
    QCoro::Task<Run> dispatcher = self.runDispatcherAndProbes(run);
    run = co_await std::move(dispatcher);
    co_return run;
}

QCoro::Task<UpdateCheck::Run> UpdateCheck::runDispatcherAndProbes(Run run) const
{
    const UpdateCheck self = *this;
    // The dispatcher may end this program: not for a holder that is gone.
    if (!self.m_owner) {
        run.stopped = true;
        co_return run;
    }
    qint64 processId = 0;
    QString programFolder;
    // Without platform process information the dispatcher is given process id 0 and an empty
    // program folder.
    if (self.m_bindings.platform && self.m_bindings.platform->processInfo) {
        processId = self.m_bindings.platform->processInfo->processId();
        programFolder =
            QFileInfo(QString::fromStdString(self.m_bindings.platform->processInfo->executablePath())).absolutePath();
    }
    const QString commandPath = run.commandPath;
    const QString appVersion = run.appVersion;
    QCoro::Task<ResultMap> asking = self.m_repo.updateDispatcher(commandPath, processId, appVersion, programFolder);
    const ResultMap dispatcher = co_await std::move(asking);
    run.dispatcherRan = true;
    // A dispatcher that reports an update takes over; the probes are not run, and an empty message
    // is replaced by a default text.
    if (dispatcher.value(QStringLiteral("hasUpdate")).toBool()) {
        QString message = dispatcher.value(QStringLiteral("message")).toString();
        if (message.isEmpty())
            message = QStringLiteral("Update request sent. The app will restart if a newer dispatcher package is "
                                     "available.");
        QCoro::Task<Run> handingOver = self.handOverToDispatcher(run, message);
        run = co_await std::move(handingOver);
        co_return run;
    }

    const QString currentToolVersion = run.currentToolVersion;
    // The probes overwrite toolUpdate and coreUpdate, including values set earlier on the legacy
    // path.
    QCoro::Task<bool> toolProbe = self.m_repo.probeTamsoBusCliUpdateNeeded(commandPath, commandPath, currentToolVersion);
    run.toolUpdate = co_await std::move(toolProbe);
    QCoro::Task<bool> coreProbe = self.m_repo.probeTamsoCoreUpdateNeeded(commandPath);
    run.coreUpdate = co_await std::move(coreProbe);
    co_return run;
}

QCoro::Task<UpdateCheck::Run> UpdateCheck::handOverToDispatcher(Run run, QString message) const
{
    const UpdateCheck self = *this;
    // Marked stopped before anything else, so run() returns no final state even though the program
    // is ending.
    run.stopped = true;
    if (self.m_onHandOver)
        self.m_onHandOver(message);
    // The pause gives the notice from m_onHandOver time to show before the exit.
    QCoro::Task<> noticeShown = QCoro::sleepFor(self.m_handOverPause);
    co_await std::move(noticeShown);
    // The restarted program must not find this one's lock still fresh.
    SingleInstanceManager *instanceManager = self.m_bindings.instanceManager; // program-wide
    if (instanceManager) {
        QCoro::Task<> lockRemoved = instanceManager->cleanup();
        co_await std::move(lockRemoved);
    }
    // Exit code 0; without a programExit binding the run just returns stopped.
    if (self.m_bindings.programExit)
        self.m_bindings.programExit->exit(0);
    co_return run;
}

QCoro::Task<UpdateCheck::Run> UpdateCheck::upgradeLegacyTool(Run run) const
{
    const UpdateCheck self = *this;
    const QString installationDir = run.installationDir;
    QCoro::Task<ResultMap> upgrading = self.m_repo.upgradeTamsoBusCliViaZip(installationDir);
    const ResultMap upgrade = co_await std::move(upgrading);
    // A failed upgrade ends the run with the tool's message, or "Update Tamso CLI failed" when it
    // gave none.
    if (!upgrade.value(QStringLiteral("success")).toBool()) {
        const QString message = upgrade.value(QStringLiteral("message")).toString();
        throw CheckUpdateFailure(message.isEmpty() ? QStringLiteral("Update Tamso CLI failed") : message);
    }
    run.commandPath = upgrade.value(QStringLiteral("newBasedCmd")).toString();
    TamsoCliModel &cli = cliRecordOf(self.m_bindings);
    cli.basedCmd = run.commandPath;
    // The record is set to the target version before the tool is asked, so if it then reports
    // nothing this value is taken and the dispatcher step follows.
    cli.version = kTargetToolVersion;
    QCoro::Task<> storing = self.storeCliRecord();
    co_await std::move(storing);

    const QString commandPath = run.commandPath;
    QCoro::Task<std::optional<QString>> reading = self.m_repo.getTamsoCliReportedVersion(commandPath);
    const std::optional<QString> reported = co_await std::move(reading);
    run.currentToolVersion = reported ? normalized(*reported) : cliRecordOf(self.m_bindings).version;
    // A tool that is current now knows about the other updates: its probes
    // decide what else runs.
    if (!isOlderThan(run.currentToolVersion, kTargetToolVersion) && !run.dispatcherRan) {
        QCoro::Task<Run> dispatcher = self.runDispatcherAndProbes(run);
        run = co_await std::move(dispatcher);
        if (run.stopped)
            co_return run;
    }
    // Counts as updated even when the dispatcher and probes ran without handing over.
    run.updated = true;
    co_return run;
}

QCoro::Task<UpdateCheck::Run> UpdateCheck::updateToolThroughItself(Run run) const
{
    const UpdateCheck self = *this;
    const QString commandPath = run.commandPath;
    const QString currentToolVersion = run.currentToolVersion;
    std::optional<QString> failure;
    try {
        QCoro::Task<ResultMap> updating =
            self.m_repo.updateTamsoBusCliViaCliUpdate(commandPath, commandPath, currentToolVersion);
        const ResultMap update = co_await std::move(updating);
        // Without hasUpdate nothing is stored and run.updated is left as it was.
        if (update.value(QStringLiteral("hasUpdate")).toBool()) {
            QCoro::Task<std::optional<QString>> reading = self.m_repo.getTamsoCliReportedVersion(commandPath);
            const std::optional<QString> reported = co_await std::move(reading);
            // An empty or missing report keeps the record's version, but the record is stored
            // either way.
            if (reported && !reported->isEmpty())
                cliRecordOf(self.m_bindings).version = normalized(*reported);
            QCoro::Task<> storing = self.storeCliRecord();
            co_await std::move(storing);
            run.updated = true;
        }
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    // Every failure in this step, including a failed store, ends the run with its bare text,
    // without the "Check update failed: " prefix.
    if (failure)
        throw CheckUpdateFailure(*failure);
    co_return run;
}

QCoro::Task<UpdateCheck::Run> UpdateCheck::updateCore(Run run) const
{
    const UpdateCheck self = *this;
    const QString commandPath = run.commandPath;
    // A tool still below its target version reinitialises the core; a current one updates it
    // through its CLI update.
    if (run.stillLegacy) {
        QCoro::Task<ResultMap> reinitialising = self.m_repo.reInitTamsoCore(commandPath);
        const ResultMap reinit = co_await std::move(reinitialising);
        if (!reinit.value(QStringLiteral("success")).toBool()) {
            const QString message = reinit.value(QStringLiteral("message")).toString();
            throw CheckUpdateFailure(message.isEmpty() ? QStringLiteral("Update Tamso Core failed") : message);
        }
    } else {
        QCoro::Task<> updating = self.m_repo.updateTamsoCoreViaCliUpdate(commandPath);
        co_await std::move(updating);
    }
    AppInfor *appInfor = self.m_bindings.appInfor; // program-wide
    // Without a core record nothing is stored, but newCoreVersion is still set below, so the
    // holder still announces the new version.
    if (appInfor && appInfor->coreInfor) {
        appInfor->coreInfor->version = kTargetCoreVersion;
        QCoro::Task<> storing = self.storeCoreRecord();
        co_await std::move(storing);
    }
    run.newCoreVersion = kTargetCoreVersion;
    run.updated = true;
    co_return run;
}

UpdateCheck::Outcome UpdateCheck::finish(const Run &run)
{
    Outcome outcome;
    outcome.newCoreVersion = run.newCoreVersion;
    // For example a run whose probes asked for a tool update that then found none, with no core
    // update, ends as CheckUpdateAllLatest.
    if (run.updated)
        outcome.finalState = CheckUpdateComplete{QStringLiteral("Updates completed.")};
    else
        outcome.finalState = CheckUpdateAllLatest{};
    return outcome;
}

QCoro::Task<> UpdateCheck::storeCliRecord() const
{
    const UpdateCheck self = *this;
    // A copy of the live record is stored; a failed save throws TextFailure through requireStored.
    const TamsoCliModel record = cliRecordOf(self.m_bindings);
    QCoro::Task<ResState<QVariantMap>> saving = storeOf(self.m_bindings).saveTamsoCli(record);
    const ResState<QVariantMap> saved = co_await std::move(saving);
    requireStored(saved, QStringLiteral("the CLI record"));
}

QCoro::Task<> UpdateCheck::storeCoreRecord() const
{
    const UpdateCheck self = *this;
    const AppInfor *appInfor = self.m_bindings.appInfor;
    // No core record: nothing to store, and no error.
    if (!appInfor || !appInfor->coreInfor)
        co_return;
    const TamsoCoreModel record = *appInfor->coreInfor;
    QCoro::Task<ResState<QVariantMap>> saving = storeOf(self.m_bindings).saveTamsoCore(record);
    const ResState<QVariantMap> saved = co_await std::move(saving);
    requireStored(saved, QStringLiteral("the core record"));
}
