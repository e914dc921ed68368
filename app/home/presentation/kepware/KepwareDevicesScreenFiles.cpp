// The file operations of the Kepware devices screen: the project export, the
// port sync, the spreadsheet template and the spreadsheet import.
#include "home/presentation/kepware/KepwareDevicesScreen.h"

#include "common/AppException.h"
#include "home/data/kepware/KepwarePortSync.h"
#include "home/data/kepware/KepwareProjectEncoding.h"
#include "home/data/kepware/KepwareProjectGeneration.h"
#include "home/data/kepware/KepwareProjectParsing.h"
#include "home/data/kepware/KepwareSyncedOutputPath.h"
#include "home/data/kepware/KepwareTemplateAsset.h"
#include "home/data/spreadsheet/DeviceSheet.h"
#include "home/data/spreadsheet/DeviceSheetImport.h"
#include "home/data/spreadsheet/DeviceSheetTemplate.h"
#include "home/data/spreadsheet/GuardedKepwareDeviceSink.h"
#include "home/logic/tamso_core/TamsoCoreCubit.h"
#include "home/presentation/dialogs/FileChooser.h"
#include "home/presentation/kepware/KepwareWorkOverlay.h"
#include "home/presentation/widgets/StillShown.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSaveFile>

namespace {

const QString kJsonFilter = QStringLiteral("JSON (*.json)");
const QString kXlsxFilter = QStringLiteral("Excel workbook (*.xlsx)");
const QString kSpreadsheetFilter = QStringLiteral("Excel workbook (*.xlsx *.xls)");

// Replaces the file at `path` with `bytes` in one step; the reason when it
// cannot.
std::optional<QString> writeWholeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return std::nullopt;
}

std::optional<QByteArray> readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Paths as the operator's system writes them.
QString shownPath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString cannotWrite(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot write %1: %2").arg(shownPath(path), reason);
}

} // namespace

QCoro::Task<> KepwareDevicesScreen::exportProject()
{
    const QPointer<KepwareDevicesScreen> self(this);
    const ScreenContext context = m_context;
    m_work->showWork(QStringLiteral("Exporting Kepware configuration..."));
    const std::optional<QList<KepwareDevice>> devices = co_await loadLatestDevices();
    if (!isStillShown(self) || !devices)
        co_return;
    if (devices->isEmpty()) {
        m_work->hideWork();
        context.showWarning(QStringLiteral("No devices to export"));
        co_return;
    }
    KepwareExportResult project;
    try {
        project = generateKepwareProject(readKepwareTemplateText(), *devices);
    } catch (const std::exception &error) {
        m_work->hideWork();
        context.showFailure(QStringLiteral("Cannot generate configuration: ") + exceptionText(error));
        co_return;
    }
    m_work->hideWork();

    const QString title = QStringLiteral("Save Kepware configuration");
    const QString suggestedName = QStringLiteral("kepware_devices_config.json");
    const std::optional<QString> chosen =
        co_await context.fileChooser->chooseFileToSave(this, title, suggestedName, kJsonFilter);
    if (!chosen || chosen->isEmpty())
        co_return;
    QString path = *chosen;
    if (!path.toLower().endsWith(QStringLiteral(".json")))
        path += QStringLiteral(".json");

    // The operator asked for the file: it is written even if the screen went.
    if (isStillShown(self))
        m_work->showWork(QStringLiteral("Saving Kepware configuration..."));
    const std::optional<QString> failure = writeWholeFile(path, kepwareJsonToBytes(std::move(project.json)));
    if (!isStillShown(self))
        co_return;
    m_work->hideWork();
    if (failure) {
        context.showFailure(cannotWrite(path, *failure));
        co_return;
    }
    const QString setTime = project.includesSetTime ? QStringLiteral("SETTIME included (port 30003)")
                                                    : QStringLiteral("SETTIME not in template");
    const QString saved = QStringLiteral("Saved %1. %2 channel(s), %3 device(s), %4.")
                              .arg(shownPath(path))
                              .arg(project.channelCount)
                              .arg(project.deviceCount)
                              .arg(setTime);
    // A device the project leaves out turns the notice orange and is named.
    const QString leftOut = project.leftOutText();
    if (leftOut.isEmpty())
        context.showSuccess(saved);
    else
        context.showWarning(saved + u' ' + leftOut);
}

QCoro::Task<> KepwareDevicesScreen::syncPorts()
{
    const QPointer<KepwareDevicesScreen> self(this);
    const ScreenContext context = m_context;
    const QString title = QStringLiteral("Open Kepware configuration");
    const QString noStartFolder;
    const std::optional<QString> chosen =
        co_await context.fileChooser->chooseFileToOpen(this, title, noStartFolder, kJsonFilter);
    if (!isStillShown(self) || !chosen)
        co_return;
    const QString path = *chosen;
    if (path.isEmpty()) {
        context.showFailure(QStringLiteral("Cannot read selected file"));
        co_return;
    }

    m_work->showWork(QStringLiteral("Syncing ports..."));
    const std::optional<QByteArray> bytes = readWholeFile(path);
    if (!bytes) {
        m_work->hideWork();
        context.showFailure(QStringLiteral("Cannot read selected file"));
        co_return;
    }
    nlohmann::ordered_json project;
    try {
        project = decodeKepwareProjectBytes(*bytes);
    } catch (const std::exception &error) {
        m_work->hideWork();
        context.showFailure(QStringLiteral("Invalid Kepware JSON file: ") + exceptionText(error));
        co_return;
    }

    const std::optional<QList<KepwareDevice>> devices = co_await loadLatestDevices();
    if (!isStillShown(self) || !devices)
        co_return;
    KepwarePortSyncResult synced;
    try {
        synced = syncKepwareProjectPorts(std::move(project), *devices);
    } catch (const std::exception &error) {
        m_work->hideWork();
        context.showFailure(QStringLiteral("Cannot sync ports: ") + exceptionText(error));
        co_return;
    }
    const QString outputPath = kepwareSyncedOutputPath(path);
    const std::optional<QString> failure = writeWholeFile(outputPath, kepwareJsonToBytes(std::move(synced.json)));
    m_work->hideWork();
    if (failure) {
        context.showFailure(cannotWrite(outputPath, *failure));
        co_return;
    }
    context.showSuccess(QStringLiteral("Saved %1. Updated %2, unchanged %3, unmatched %4.")
                            .arg(shownPath(outputPath))
                            .arg(synced.updated)
                            .arg(synced.unchanged)
                            .arg(synced.unmatched));
}

QCoro::Task<> KepwareDevicesScreen::downloadTemplate()
{
    const QPointer<KepwareDevicesScreen> self(this);
    const ScreenContext context = m_context;
    const QByteArray bytes = deviceSheetTemplateBytes();
    if (bytes.isEmpty()) {
        context.showFailure(QStringLiteral("Cannot create template file"));
        co_return;
    }
    const QString title = QStringLiteral("Save Kepware template");
    const std::optional<QString> chosen =
        co_await context.fileChooser->chooseFileToSave(this, title, deviceSheetTemplateFileName, kXlsxFilter);
    if (!chosen || chosen->isEmpty())
        co_return;
    // The operator asked for the file: it is written even if the screen went.
    const QString path = deviceSheetTemplateSavePath(*chosen);
    const std::optional<QString> failure = writeWholeFile(path, bytes);
    if (!isStillShown(self))
        co_return;
    if (failure) {
        context.showFailure(cannotWrite(path, *failure));
        co_return;
    }
    context.showSuccess(QStringLiteral("Template saved: ") + shownPath(path));
}

QCoro::Task<> KepwareDevicesScreen::importSpreadsheet()
{
    const QPointer<KepwareDevicesScreen> self(this);
    const ScreenContext context = m_context;
    const QString title = QStringLiteral("Import devices from file");
    const QString noStartFolder;
    const std::optional<QString> chosen =
        co_await context.fileChooser->chooseFileToOpen(this, title, noStartFolder, kSpreadsheetFilter);
    if (!isStillShown(self) || !chosen || chosen->isEmpty())
        co_return;

    m_work->showWork(QStringLiteral("Reading %1...").arg(QFileInfo(*chosen).fileName()));
    DeviceSheet sheet;
    try {
        // An unreadable file gives no bytes, which the sheet reader names.
        sheet = readDeviceSheet(readWholeFile(*chosen).value_or(QByteArray()));
    } catch (const std::exception &error) {
        m_work->hideWork();
        context.showFailure(exceptionText(error));
        co_return;
    }

    m_work->showWork(QStringLiteral("Importing devices..."));
    const std::optional<QList<KepwareDevice>> devices = co_await loadLatestDevices();
    if (!isStillShown(self) || !devices)
        co_return;

    m_bulkImport = true;
    m_work->setRowProgress(0, sheet.rowCount);
    auto sink = std::make_shared<GuardedKepwareDeviceSink<TamsoCoreCubit>>(context.tamsoCoreCubit);
    const DeviceImportProgress progress = [self](int rowsDone, int rowsTotal) {
        if (isStillShown(self))
            self->m_work->setRowProgress(rowsDone, rowsTotal);
    };
    QCoro::Task<DeviceImportCounts> importing =
        importDeviceSheetRows(std::move(sink), std::move(sheet), *devices, progress);
    const DeviceImportCounts counts = co_await std::move(importing);
    if (!isStillShown(self))
        co_return;

    m_bulkImport = false;
    m_work->hideWork();
    loadDevices();
    if (counts.hasFailures())
        context.showWarning(counts.summaryText());
    else
        context.showSuccess(counts.summaryText());
}
