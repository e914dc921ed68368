/*
 * Runs the Kepware file operations as coroutines: project export, port sync into a project file,
 * template download, spreadsheet import and undo of the last import. They alternate between file
 * questions to the operator, work on a background thread and calls to the core-service holder.
 * Each public entry wraps its steps so the outcome reaches the operation log. Progress is
 * published as Working or Idle states; after each await, a QPointer and isStillWanted() decide
 * whether the screen is still there, and a null result means nothing is to be shown. The last
 * import's undo is kept in memory and in secure storage.
 */
#include "home/logic/kepware/KepwareFileFlows.h"

#include "common/AppException.h"
#include "common/AppLog.h"
#include "common/BackgroundWork.h"
#include "common/SecureStorage.h"
#include "home/data/kepware/KepwareProjectEncoding.h"
#include "home/data/kepware/KepwareProjectFile.h"
#include "home/data/kepware/KepwareProjectGeneration.h"
#include "home/data/kepware/KepwareSyncedOutputPath.h"
#include "home/data/kepware/KepwareTemplateAsset.h"
#include "home/data/spreadsheet/DeviceImportPlan.h"
#include "home/data/spreadsheet/DeviceSheet.h"
#include "home/data/spreadsheet/DeviceSheetImport.h"
#include "home/data/spreadsheet/DeviceSheetTemplate.h"
#include "home/data/spreadsheet/GuardedKepwareDeviceSink.h"
#include "home/logic/FileQuestions.h"
#include "home/logic/tamso_core/TamsoCoreCubit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QString kJsonFilter = QStringLiteral("JSON (*.json)");
const QString kXlsxFilter = QStringLiteral("Excel workbook (*.xlsx)");
// The import accepts both workbook extensions; the template is only offered as .xlsx.
const QString kSpreadsheetFilter = QStringLiteral("Excel workbook (*.xlsx *.xls)");

// Paths as the operator's system writes them.
QString shownPath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString cannotWrite(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot write %1: %2").arg(shownPath(path), reason);
}

// Replaces the file at `path` with `bytes` in one step, or fails with
// "Cannot write {path}: {reason}".
void writeWholeFile(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and renames it on commit, so a failed or short write
    // leaves any existing file at `path` as it was; the reason is QSaveFile's last error string.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw TextFailure(cannotWrite(path, file.errorString()));
}

std::optional<QByteArray> readWholeFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives nothing rather than an exception, so each caller chooses
    // its own message.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

struct GeneratedProject
{
    QByteArray bytes;
    KepwareExportResult summary; // without its json, which went into `bytes`
};

GeneratedProject generateProjectFile(const QList<KepwareDevice> &devices)
{
    GeneratedProject generated;
    try {
        // Failures reading the template or generating the project are rethrown with a prefix the
        // operator sees.
        generated.summary = generateKepwareProject(readKepwareTemplateText(), devices);
    } catch (const std::exception &error) {
        throw TextFailure(QStringLiteral("Cannot generate configuration: ") + exceptionText(error));
    }
    // The json is moved into the bytes and then cleared, so the summary does not carry a second
    // copy of the project.
    generated.bytes = kepwareJsonToBytes(std::move(generated.summary.json));
    generated.summary.json.clear();
    return generated;
}

KepwareProjectFile readProjectFile(const QString &path)
{
    std::optional<QByteArray> bytes = readWholeFile(path);
    if (!bytes)
        throw TextFailure(QStringLiteral("Cannot read selected file"));
    try {
        // The parsing constructor's exceptions are rewrapped to name the file as invalid Kepware
        // JSON; a file that cannot be opened got its own message above.
        return KepwareProjectFile(std::move(*bytes));
    } catch (const std::exception &error) {
        throw TextFailure(QStringLiteral("Invalid Kepware JSON file: ") + exceptionText(error));
    }
}

// Writes the synced project beside the original; the counts of the sync.
KepwarePortCounts syncProjectFile(KepwareProjectFile project, const QList<KepwareDevice> &devices,
                                  const QString &outputPath)
{
    KepwareSyncedProjectFile synced;
    try {
        // The parsed project is consumed by the sync; the result carries the new bytes and is
        // returned as its port counts.
        synced = std::move(project).syncPorts(devices);
    } catch (const std::exception &error) {
        throw TextFailure(QStringLiteral("Cannot sync ports: ") + exceptionText(error));
    }
    // Written only after the sync succeeded, so a sync failure writes no output file.
    writeWholeFile(outputPath, synced.bytes);
    return synced;
}

QString exportedText(const QString &path, const KepwareExportResult &project)
{
    const QString setTime = project.includesSetTime ? QStringLiteral("SETTIME included (port 30003)")
                                                    : QStringLiteral("SETTIME not in template");
    return QStringLiteral("Saved %1. %2 channel(s), %3 device(s), %4.")
        .arg(shownPath(path))
        .arg(project.channelCount)
        .arg(project.deviceCount)
        .arg(setTime);
}

// A step run on the worker: its value, or the text of what it threw.
template <typename T> struct WorkerStep
{
    std::optional<T> value;
    QString failure;
};

// Runs `work` through runInBackground and catches what it throws as std::exception, so callers
// test `value` instead of handling exceptions across the await; `failure` stays empty on success.
template <typename Work> QCoro::Task<WorkerStep<std::invoke_result_t<Work>>> stepOnWorker(Work work)
{
    using Result = std::invoke_result_t<Work>;
    WorkerStep<Result> step;
    try {
        QCoro::Task<Result> running = runInBackground(std::move(work));
        Result value = co_await std::move(running);
        step.value.emplace(std::move(value));
    } catch (const std::exception &error) {
        step.failure = exceptionText(error);
    }
    co_return step;
}

// The line under an import's summary that names the rows the core service's
// changes since the preview decided otherwise; the first few are named.
QString changedSincePreviewText(const QStringList &changedRows)
{
    // With 8 changed rows, the first 5 are joined by "; " and "; and 3 more row(s)" follows.
    constexpr qsizetype kNamed = 5;
    QString text = QStringLiteral("The core service's devices changed since the preview: ") +
                   changedRows.mid(0, kNamed).join(QStringLiteral("; "));
    if (changedRows.size() > kNamed)
        text += QStringLiteral("; and %1 more row(s)").arg(changedRows.size() - kNamed);
    return text + u'.';
}

// Stores what the last import changed, for an undo after a restart; an empty
// record once nothing is left to take back.
QCoro::Task<> storeLastImport(SecureStorage *store, DeviceImportUndo undo)
{
    // Without a store nothing is kept for after a restart; the in-memory undo is not affected.
    if (!store)
        co_return;
    const KepwareLastImportRecord record = undo.toRecord();
    co_await store->saveKepwareLastImport(record);
}

// The outcome's text also goes to the operation log, where the operator
// finds what the screen's notice said after it faded.
QCoro::Task<std::optional<KepwareFileOutcome>> withOutcomeLogged(QCoro::Task<std::optional<KepwareFileOutcome>> steps,
                                                                 AppLog *operationLog)
{
    std::optional<KepwareFileOutcome> outcome = co_await std::move(steps);
    // A null outcome, such as a cancelled chooser or a screen that went, logs nothing; otherwise
    // the text and each detail line are appended as separate lines.
    if (outcome && operationLog) {
        operationLog->append(outcome->text + QLatin1Char('\n'));
        for (const QString &line : outcome->logDetails)
            operationLog->append(line + QLatin1Char('\n'));
    }
    co_return outcome;
}

} // namespace

// Starts idle. The log and store come from the bindings and may be null; their uses check for
// that.
KepwareFileFlows::KepwareFileFlows(TamsoCoreCubit *devices, FileQuestions *questions, const AppBindings &bindings,
                                   QObject *parent)
    : StateHolder(QStringLiteral("KepwareFileFlows"), KepwareFilesIdle{}, parent)
    , m_devices(devices)
    , m_questions(questions)
    , m_operationLog(bindings.appLog)
    , m_store(bindings.secureStorage)
    , m_runningWork(bindings.runningWork)
{}

QCoro::Task<> KepwareFileFlows::loadStoredImport()
{
    const QPointer<KepwareFileFlows> self(this);
    SecureStorage *store = m_store; // program-wide
    if (!store)
        co_return;
    const ResState<KepwareLastImportRecord> loaded = co_await store->loadKepwareLastImport();
    // An import or undo these flows carried out before the stored record arrived wins over it, and
    // a failed or empty load changes nothing.
    if (!self || self->m_importRemembered || !loaded.isSuccess() || !loaded.data())
        co_return;
    self->rememberImport(DeviceImportUndo::fromRecord(*loaded.data()));
    // Only the flows' own imports and undos count as newer than the store.
    self->m_importRemembered = false;
}

// Each public entry point hands its steps task to withOutcomeLogged, so every outcome of these
// flows, success or failure, reaches the operation log.
QCoro::Task<std::optional<KepwareFileOutcome>> KepwareFileFlows::exportProject(QList<KepwareDevice> shownDevices)
{
    QCoro::Task<std::optional<KepwareFileOutcome>> steps = exportSteps(std::move(shownDevices));
    return withOutcomeLogged(std::move(steps), m_operationLog);
}

QCoro::Task<std::optional<KepwareFileOutcome>> KepwareFileFlows::syncPorts(QList<KepwareDevice> shownDevices)
{
    QCoro::Task<std::optional<KepwareFileOutcome>> steps = syncSteps(std::move(shownDevices));
    return withOutcomeLogged(std::move(steps), m_operationLog);
}

QCoro::Task<std::optional<KepwareFileOutcome>> KepwareFileFlows::downloadTemplate()
{
    QCoro::Task<std::optional<KepwareFileOutcome>> steps = templateSteps();
    return withOutcomeLogged(std::move(steps), m_operationLog);
}

QCoro::Task<std::optional<KepwareFileOutcome>> KepwareFileFlows::importSpreadsheet(QList<KepwareDevice> shownDevices)
{
    QCoro::Task<std::optional<KepwareFileOutcome>> steps = importSteps(std::move(shownDevices));
    return withOutcomeLogged(std::move(steps), m_operationLog);
}

QCoro::Task<std::optional<KepwareFileOutcome>> KepwareFileFlows::undoLastImport()
{
    QCoro::Task<std::optional<KepwareFileOutcome>> steps = undoSteps();
    return withOutcomeLogged(std::move(steps), m_operationLog);
}

// Only a Working state with importingRows set counts; Idle and other work answer false.
bool KepwareFileFlows::isImportingRows() const
{
    const auto *working = std::get_if<KepwareFilesWorking>(&state());
    return working && working->importingRows;
}

bool KepwareFileFlows::isStillWanted() const
{
    return m_questions->isStillAsking();
}

void KepwareFileFlows::showWork(const QString &title, bool importingRows)
{
    publish(KepwareFilesWorking{title, importingRows});
}

void KepwareFileFlows::showIdle()
{
    publish(KepwareFilesIdle{});
}

// Asks the holder to reload and returns what it then holds. Without a holder, or when the reload
// did not end in a loaded state, the shown devices are used instead. Nothing comes back when the
// flows object went or the operator left during the reload.
QCoro::Task<std::optional<QList<KepwareDevice>>> KepwareFileFlows::loadLatestDevices(QList<KepwareDevice> shownDevices)
{
    const QPointer<KepwareFileFlows> self(this);
    const QPointer<TamsoCoreCubit> holder = m_devices;
    if (!holder)
        co_return shownDevices;
    co_await holder->getKepwareDevices();
    if (!self || !self->isStillWanted())
        co_return std::nullopt;
    // The holder is tested again because it may have been destroyed during the await.
    if (holder && holder->is<KepwareDevicesLoaded>())
        co_return std::get<KepwareDevicesLoaded>(holder->state()).value();
    co_return shownDevices;
}

QCoro::Task<std::optional<KepwareFileOutcome>> KepwareFileFlows::exportSteps(QList<KepwareDevice> shownDevices)
{
    const QPointer<KepwareFileFlows> self(this);
    // Begun before loading, so loading and generating both count as a running export.
    RunningWork::Entry running = RunningWork::begin(m_runningWork, RunningWorkKind::Export);
    showWork(QStringLiteral("Exporting Kepware configuration..."));
    QCoro::Task<std::optional<QList<KepwareDevice>>> loading = loadLatestDevices(std::move(shownDevices));
    const std::optional<QList<KepwareDevice>> devices = co_await std::move(loading);
    // loadLatestDevices already answered nothing when the operator left, so only the object's
    // existence is tested again.
    if (!self || !devices)
        co_return std::nullopt;
    // An empty list stops before any file chooser and is shown as a warning.
    if (devices->isEmpty()) {
        showIdle();
        co_return KepwareFileOutcome::warning(QStringLiteral("No devices to export"));
    }

    QCoro::Task<WorkerStep<GeneratedProject>> generating =
        stepOnWorker([devices = *devices] { return generateProjectFile(devices); });
    WorkerStep<GeneratedProject> project = co_await std::move(generating);
    if (!self || !self->isStillWanted())
        co_return std::nullopt;
    showIdle();
    if (!project.value)
        co_return KepwareFileOutcome::failure(project.failure);

    // While the operator chooses, nothing runs.
    running.end();
    const QString title = QStringLiteral("Save Kepware configuration");
    const QString suggestedName = QStringLiteral("kepware_devices_config.json");
    QCoro::Task<std::optional<QString>> asking = m_questions->chooseFileToSave(title, suggestedName, kJsonFilter);
    const std::optional<QString> chosen = co_await std::move(asking);
    if (!chosen || chosen->isEmpty())
        co_return std::nullopt;
    QString path = *chosen;
    // The extension check ignores case: "a.JSON" is kept as it is, and "a" becomes "a.json".
    if (!path.toLower().endsWith(QStringLiteral(".json")))
        path += QStringLiteral(".json");

    // The operator asked for the file: it is written even if the screen went.
    RunningWork *runningWork = m_runningWork; // program-wide
    // The ended entry is replaced by a new one covering only the write.
    running = RunningWork::begin(runningWork, RunningWorkKind::Export);
    if (self && self->isStillWanted())
        self->showWork(QStringLiteral("Saving Kepware configuration..."));
    // The bytes are moved into the writer; the summary stays behind for the notice.
    QCoro::Task<WorkerStep<bool>> writing = stepOnWorker([path, bytes = std::move(project.value->bytes)] {
        writeWholeFile(path, bytes);
        return true;
    });
    const WorkerStep<bool> written = co_await std::move(writing);
    if (!self || !self->isStillWanted())
        co_return std::nullopt;
    self->showIdle();
    if (!written.value)
        co_return KepwareFileOutcome::failure(written.failure);
    // A device the project leaves out turns the notice orange and is named.
    const QString saved = exportedText(path, project.value->summary);
    const QString leftOut = project.value->summary.leftOutText();
    if (leftOut.isEmpty())
        co_return KepwareFileOutcome::success(saved);
    KepwareFileOutcome outcome = KepwareFileOutcome::warning(saved + u' ' + leftOut);
    outcome.logDetails = project.value->summary.leftOutLines();
    // The notice stays and the log gets detail lines only when something was left out; an export
    // that leaves nothing out is a plain success.
    outcome.staysUntilDismissed = true;
    co_return outcome;
}

QCoro::Task<std::optional<KepwareFileOutcome>> KepwareFileFlows::syncSteps(QList<KepwareDevice> shownDevices)
{
    const QPointer<KepwareFileFlows> self(this);
    const QString title = QStringLiteral("Open Kepware configuration");
    QCoro::Task<std::optional<QString>> asking = m_questions->chooseFileToOpen(title, kJsonFilter);
    const std::optional<QString> chosen = co_await std::move(asking);
    if (!self || !self->isStillWanted() || !chosen)
        co_return std::nullopt;
    const QString path = *chosen;
    // A cancelled chooser gave nothing above, but an empty chosen path is reported as a file that
    // cannot be read.
    if (path.isEmpty())
        co_return KepwareFileOutcome::failure(QStringLiteral("Cannot read selected file"));

    // Begun only after the file is chosen, so the choosing does not count as a running port sync.
    const RunningWork::Entry running = RunningWork::begin(m_runningWork, RunningWorkKind::PortSync);
    showWork(QStringLiteral("Syncing ports..."));
    QCoro::Task<WorkerStep<KepwareProjectFile>> reading = stepOnWorker([path] { return readProjectFile(path); });
    WorkerStep<KepwareProjectFile> project = co_await std::move(reading);
    if (!self || !self->isStillWanted())
        co_return std::nullopt;
    if (!project.value) {
        showIdle();
        co_return KepwareFileOutcome::failure(project.failure);
    }

    // The project is read before the devices are loaded, so an invalid file fails without asking
    // the core service.
    QCoro::Task<std::optional<QList<KepwareDevice>>> loading = loadLatestDevices(std::move(shownDevices));
    const std::optional<QList<KepwareDevice>> devices = co_await std::move(loading);
    if (!self || !devices)
        co_return std::nullopt;

    // Derived before the worker runs, because the same path is named in the notice.
    const QString outputPath = kepwareSyncedOutputPath(path);
    QCoro::Task<WorkerStep<KepwarePortCounts>> syncing =
        stepOnWorker([project = std::move(*project.value), devices = *devices, outputPath]() mutable {
            return syncProjectFile(std::move(project), devices, outputPath);
        });
    const WorkerStep<KepwarePortCounts> synced = co_await std::move(syncing);
    if (!self || !self->isStillWanted())
        co_return std::nullopt;
    showIdle();
    if (!synced.value)
        co_return KepwareFileOutcome::failure(synced.failure);
    co_return KepwareFileOutcome::success(QStringLiteral("Saved %1. Updated %2, unchanged %3, unmatched %4.")
                                              .arg(shownPath(outputPath))
                                              .arg(synced.value->updated)
                                              .arg(synced.value->unchanged)
                                              .arg(synced.value->unmatched));
}

QCoro::Task<std::optional<KepwareFileOutcome>> KepwareFileFlows::templateSteps()
{
    const QPointer<KepwareFileFlows> self(this);
    const QByteArray bytes = deviceSheetTemplateBytes();
    // Empty template bytes fail before any chooser is shown.
    if (bytes.isEmpty())
        co_return KepwareFileOutcome::failure(QStringLiteral("Cannot create template file"));
    const QString title = QStringLiteral("Save Kepware template");
    QCoro::Task<std::optional<QString>> asking =
        m_questions->chooseFileToSave(title, deviceSheetTemplateFileName, kXlsxFilter);
    const std::optional<QString> chosen = co_await std::move(asking);
    if (!chosen || chosen->isEmpty())
        co_return std::nullopt;
    // The operator asked for the file: it is written even if the screen went.
    const QString path = deviceSheetTemplateSavePath(*chosen);
    // Unlike the export's write, this one is not registered as running work.
    QCoro::Task<WorkerStep<bool>> writing = stepOnWorker([path, bytes] {
        writeWholeFile(path, bytes);
        return true;
    });
    const WorkerStep<bool> written = co_await std::move(writing);
    if (!self || !self->isStillWanted())
        co_return std::nullopt;
    if (!written.value)
        co_return KepwareFileOutcome::failure(written.failure);
    co_return KepwareFileOutcome::success(QStringLiteral("Template saved: ") + shownPath(path));
}

QCoro::Task<std::optional<KepwareFileOutcome>> KepwareFileFlows::importSteps(QList<KepwareDevice> shownDevices)
{
    const QPointer<KepwareFileFlows> self(this);
    const QString title = QStringLiteral("Import devices from file");
    QCoro::Task<std::optional<QString>> asking = m_questions->chooseFileToOpen(title, kSpreadsheetFilter);
    const std::optional<QString> chosen = co_await std::move(asking);
    // Here an empty path counts as a cancel, unlike in the port sync.
    if (!self || !self->isStillWanted() || !chosen || chosen->isEmpty())
        co_return std::nullopt;
    const QString path = *chosen;

    showWork(QStringLiteral("Reading %1...").arg(QFileInfo(path).fileName()));
    // An unreadable file gives no bytes, which the sheet reader names.
    QCoro::Task<WorkerStep<DeviceSheet>> reading =
        stepOnWorker([path] { return readDeviceSheet(readWholeFile(path).value_or(QByteArray())); });
    WorkerStep<DeviceSheet> sheet = co_await std::move(reading);
    if (!self || !self->isStillWanted())
        co_return std::nullopt;
    if (!sheet.value) {
        showIdle();
        co_return KepwareFileOutcome::failure(sheet.failure);
    }

    showWork(QStringLiteral("Importing devices..."));
    QCoro::Task<std::optional<QList<KepwareDevice>>> loading = loadLatestDevices(std::move(shownDevices));
    std::optional<QList<KepwareDevice>> devices = co_await std::move(loading);
    if (!self || !devices)
        co_return std::nullopt;

    // The plan is made on the worker from the parsed sheet and the devices loaded just before.
    QCoro::Task<WorkerStep<DeviceImportPlan>> planning =
        stepOnWorker([sheet = std::move(*sheet.value), devices = *devices]() mutable {
            return planDeviceImport(std::move(sheet), devices);
        });
    WorkerStep<DeviceImportPlan> plan = co_await std::move(planning);
    if (!self || !self->isStillWanted())
        co_return std::nullopt;
    if (!plan.value) {
        showIdle();
        co_return KepwareFileOutcome::failure(plan.failure);
    }

    QStringList changedSincePreview;
    if (m_questions->previewsImports()) {
        // Nothing is sent until the operator has seen the plan and confirmed it.
        showIdle();
        QCoro::Task<bool> confirming = m_questions->confirmImportPlan(*plan.value);
        const bool confirmed = co_await std::move(confirming);
        if (!self || !self->isStillWanted() || !confirmed)
            co_return std::nullopt;
        // The core service may have changed while the operator read: the
        // import follows what it holds now and says where that differs.
        self->showWork(QStringLiteral("Importing devices..."));
        QCoro::Task<std::optional<QList<KepwareDevice>>> reloading = self->loadLatestDevices(*devices);
        devices = co_await std::move(reloading);
        if (!self || !devices)
            co_return std::nullopt;
        // The confirmed plan is redone against the reloaded devices; changedImportLines lists the
        // rows whose outcome differs, and the summary names them later.
        DeviceImportPlan current = replanDeviceImport(*plan.value, *devices);
        changedSincePreview = changedImportLines(*plan.value, current);
        plan.value = std::move(current);
    }

    showWork(QStringLiteral("Importing devices..."), true);
    auto sink = std::make_shared<GuardedKepwareDeviceSink<TamsoCoreCubit>>(m_devices.data());
    // The rows count as running work; the program's end stops them before
    // the next row, so that what was done is known and kept.
    const auto run = std::make_shared<DeviceImportRun>();
    RunningWork::Entry running = RunningWork::begin(m_runningWork, RunningWorkKind::Import);
    // The exit hook holds the shared run, so the run stays valid even after this coroutine ends.
    running.setStopForExit([run] { run->stopRequested = true; });
    RunningWork::Entry *runningEntry = &running; // lives as long as the rows run
    // Each report updates the running entry, but the screen is signalled only while the flows
    // object exists and is wanted.
    const DeviceImportProgress progress = [self, runningEntry](int rowsDone, int rowsTotal) {
        runningEntry->setProgress(rowsDone, rowsTotal);
        if (self && self->isStillWanted())
            emit self->rowProgress(rowsDone, rowsTotal);
    };
    // Copied while `this` still exists: the storing and logging below run even when the flows
    // object was destroyed during the import.
    SecureStorage *store = m_store;        // program-wide
    AppLog *operationLog = m_operationLog; // program-wide
    QCoro::Task<DeviceImportResult> importing =
        carryOutDeviceImport(std::move(sink), std::move(*plan.value), *devices, progress, run);
    DeviceImportResult result = co_await std::move(importing);
    // Kept for an undo after a restart, whatever became of the screen.
    const DeviceImportUndo undo = result.undo;
    co_await storeLastImport(store, undo);
    // A stop at exit is logged with the run's own counts, such as "sent 40 of 120 row(s)".
    if (result.stopped && operationLog)
        operationLog->append(
            QStringLiteral("Import stopped at exit: sent %1 of %2 row(s)\n").arg(run->rowsDone).arg(run->rowsTotal));
    running.end();
    if (!self)
        co_return std::nullopt;
    // The undo is remembered even when the import was stopped or the screen left; only the notice
    // is skipped then.
    self->rememberImport(std::move(result.undo));
    if (result.stopped || !self->isStillWanted())
        co_return std::nullopt;

    showIdle();
    const DeviceImportCounts &counts = result.counts;
    QString text = counts.summaryText();
    if (!changedSincePreview.isEmpty())
        text += QLatin1Char('\n') + changedSincePreviewText(changedSincePreview);
    KepwareFileOutcome outcome =
        counts.hasFailures() ? KepwareFileOutcome::warning(text) : KepwareFileOutcome::success(text);
    outcome.devicesChanged = true;
    co_return outcome;
}

QCoro::Task<std::optional<KepwareFileOutcome>> KepwareFileFlows::undoSteps()
{
    const QPointer<KepwareFileFlows> self(this);
    // With nothing remembered, the undo asks nothing and shows nothing.
    if (m_lastImport.isEmpty())
        co_return std::nullopt;
    // Copied because m_lastImport is replaced below, before the requests are sent.
    const DeviceImportUndo undo = m_lastImport;
    SecureStorage *store = m_store; // program-wide
    // The question names the devices to delete that changed since the import.
    QCoro::Task<std::optional<QList<KepwareDevice>>> loading = loadLatestDevices(QList<KepwareDevice>());
    const std::optional<QList<KepwareDevice>> devices = co_await std::move(loading);
    if (!self || !devices)
        co_return std::nullopt;
    ImportUndoQuestion question = importUndoQuestion(undo, *devices);
    QCoro::Task<bool> asking = self->m_questions->confirmImportUndo(std::move(question));
    const bool confirmed = co_await std::move(asking);
    if (!self || !self->isStillWanted() || !confirmed)
        co_return std::nullopt;

    // Only what this undo read stays to be taken back when it fails.
    self->showWork(QStringLiteral("Undoing the last import..."));
    // Cleared before any request, so a second undo started meanwhile finds nothing to take back.
    self->rememberImport(DeviceImportUndo{});
    const QPointer<TamsoCoreCubit> holder = m_devices;
    DeviceUndoCounts counts;
    DeviceImportUndo left;
    for (const DeviceImportUndo::Created &created : undo.created) {
        const QString deviceId = created.deviceId;
        bool deleted = false;
        // Without a holder, every deletion counts as failed and stays recorded.
        if (holder)
            deleted = co_await holder->deleteKepwareDeviceSilently(deviceId);
        if (deleted) {
            ++counts.deleted;
        } else {
            ++counts.failed;
            // Failures build the undo that remains: for example, 5 created devices with 2 failed
            // deletions leave those 2 to delete next time.
            left.recordCreated(deviceId, created.port);
        }
    }
    for (const DeviceImportUndo::PortBefore &change : undo.changedPorts) {
        bool restored = false;
        if (holder)
            restored = co_await holder->updateKepwareDevicePort(change.deviceId, change.port, true);
        if (restored) {
            ++counts.restored;
        } else {
            ++counts.failed;
            left.recordPortChange(change.deviceId, change.port, change.port);
        }
    }
    // The remaining undo replaces the stored record, and that record is empty when every step
    // succeeded.
    co_await storeLastImport(store, left);
    if (!self)
        co_return std::nullopt;
    self->rememberImport(std::move(left));
    if (!self->isStillWanted())
        co_return std::nullopt;
    self->showIdle();
    // A single failed deletion or restore turns the notice into a warning.
    KepwareFileOutcome outcome = counts.failed > 0 ? KepwareFileOutcome::warning(counts.summaryText())
                                                   : KepwareFileOutcome::success(counts.summaryText());
    outcome.devicesChanged = true;
    co_return outcome;
}

// Marks the in-memory record as newer than the store, and signals only when canUndoLastImport()
// answers differently after the replacement, so swapping one undoable record for another emits
// nothing.
void KepwareFileFlows::rememberImport(DeviceImportUndo undo)
{
    m_importRemembered = true;
    const bool couldUndo = canUndoLastImport();
    m_lastImport = std::move(undo);
    if (couldUndo != canUndoLastImport())
        emit lastImportChanged();
}
