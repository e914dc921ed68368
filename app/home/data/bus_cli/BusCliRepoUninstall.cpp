// BusCliRepo: removing the stack (services, bus services) and deleting the
// installation folder.
#include "home/data/bus_cli/BusCliRepo.h"

#include "common/AppException.h"
#include "common/BackgroundWork.h"
#include "common/Console.h"
#include "common/FileSystemFailure.h"
#include "common/FileSystemPath.h"
#include "common/InstallationPathStorage.h"
#include "home/data/bus_cli/BusCliOptions.h"
#include "home/data/bus_cli/FolderContent.h"
#include "home/data/bus_cli/StackConstants.h"

#include <qcoro/qcorotimer.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>

namespace {

// Pauses between attempts grow as attempt × deleteRetryPauseStep. With a step S, that is S after
// the first failure and 2S after the second, with no pause after the third.
constexpr int kDeleteAttempts = 3;

void removeFolderWithContent(const QString &folder)
{
    std::error_code error;
    // The error_code overload reports failure in error. It is turned into a FileSystemFailure so
    // that tryToRemoveFolder can treat it as a failed attempt.
    std::filesystem::remove_all(fileSystemPath(folder), error);
    if (error)
        throw FileSystemFailure(QStringLiteral("Deletion"), folder, QString::fromLocal8Bit(error.message()));
}

// One deletion attempt: nothing when the folder went, else the file system's
// failure text. Other failures pass on.
std::optional<QString> tryToRemoveFolder(const std::function<void(const QString &)> &removeFolder,
                                         const QString &folder)
{
    try {
        // A removeFolder set in the options takes the place of the default removal.
        if (removeFolder)
            removeFolder(folder);
        else
            removeFolderWithContent(folder);
    } catch (const FileSystemFailure &error) {
        // Only a FileSystemFailure becomes a returned text; other exceptions leave the function.
        return error.text();
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<> BusCliRepo::uninstallCli(QString basedCmd) const
{
    const BusCliRepo self = *this;
    QString failure;
    try {
        // The stack is stopped first, with the bus services still up, and the service is
        // uninstalled only afterwards. A failure in either step goes to logAndFail with the
        // "Uninstall CLI failed" prefix.
        co_await self.stopStackWithBusServicesUp(basedCmd);
        co_await self.uninstallServiceWithFallback(basedCmd);
        co_return;
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    self.logAndFail(QStringLiteral("Uninstall CLI failed: ") + failure);
}

std::optional<QString> BusCliRepo::deletionRefusal(const QString &path) const
{
    // The root and home checks compare resolved paths, so links and relative parts cannot hide
    // either folder.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (QDir(canonical).isRoot())
        return QStringLiteral("it is a drive or file-system root");
    if (canonical == QFileInfo(QDir::homePath()).canonicalFilePath())
        return QStringLiteral("it is the user's home folder");
    // The marker and tool-folder checks use the path as given. Holding either one is enough to
    // allow deletion.
    const bool holdsMarker = QFileInfo(path + QLatin1Char('/') + InstallationPathStorage::markerFileName).isFile();
    const bool holdsToolFolder = QFileInfo(path + QLatin1Char('/') + Stack::toolFolderName).isDir();
    if (!holdsMarker && !holdsToolFolder) {
        return QStringLiteral("it holds neither the installation marker %1 nor the %2 folder")
            .arg(InstallationPathStorage::markerFileName, Stack::toolFolderName);
    }
    return std::nullopt;
}

QCoro::Task<bool> BusCliRepo::deleteDirectory(QString path) const
{
    const BusCliRepo self = *this;
    const BusCliOptions options = self.options();
    QString failure;
    try {
        // An empty path counts as done, and nothing is deleted.
        if (path.isEmpty()) {
            Console::writeLine(QStringLiteral("Path is empty, returning true"));
            co_return true;
        }
        // A folder that cannot be listed fails here: it is not an empty one.
        const FolderContent content = inspectFolder(path);
        // A missing folder and an empty one both answer true without any deletion.
        if (content == FolderContent::missing) {
            Console::writeLine(QStringLiteral("Directory does not exist: ") + path);
            co_return true;
        }
        if (content == FolderContent::empty) {
            Console::writeLine(QStringLiteral("Directory is empty: ") + path);
            co_return true;
        }
        // The whole folder goes: only a folder this program installed, and
        // never one that holds everything else too.
        if (const std::optional<QString> refusal = self.deletionRefusal(path)) {
            const QString line = QStringLiteral("Refusing to delete %1: %2").arg(path, *refusal);
            Console::writeLine(line);
            // A refusal goes to both the console and the log, and the answer is false.
            self.log(line + QLatin1Char('\n'));
            co_return false;
        }

        QString lastFailure;
        for (int attempt = 1; attempt <= kDeleteAttempts; ++attempt) {
            // An installation holds thousands of files: the window keeps
            // painting while a worker removes them.
            QCoro::Task<std::optional<QString>> removing = runInBackground(
                [removeFolder = options.removeFolder, path] { return tryToRemoveFolder(removeFolder, path); });
            const std::optional<QString> refused = co_await std::move(removing);
            // An empty answer means the folder is gone.
            if (!refused) {
                Console::writeLine(QStringLiteral("@Delete directory successful: ") + path);
                co_return true;
            }
            lastFailure = *refused;
            Console::writeLine(
                QStringLiteral("@Delete directory attempt %1 failed: %2").arg(QString::number(attempt), lastFailure));
            self.log(
                QStringLiteral("Delete directory attempt %1 failed: %2\n").arg(QString::number(attempt), lastFailure));
            // There is no pause after the last attempt.
            if (attempt < kDeleteAttempts) {
                const std::chrono::milliseconds pause = attempt * options.deleteRetryPauseStep;
                co_await QCoro::sleepFor(pause);
            }
        }
        const QString message = QStringLiteral("Failed to delete directory after %1 attempts. Last error: %2")
                                    .arg(QString::number(kDeleteAttempts),
                                         lastFailure.isEmpty() ? QStringLiteral("Unknown error") : lastFailure);
        Console::writeLine(message);
        self.log(message + QLatin1Char('\n'));
        co_return false;
    } catch (const std::exception &error) {
        // Failures other than a FileSystemFailure during removal, or errors while inspecting the
        // folder, end in false rather than an exception.
        failure = exceptionText(error);
    }
    const QString message = QStringLiteral("Delete directory failed: ") + failure;
    Console::writeLine(message);
    self.log(message + QLatin1Char('\n'));
    co_return false;
}
