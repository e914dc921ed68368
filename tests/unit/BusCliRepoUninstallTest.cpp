/*
 * Tests BusCliRepo's uninstall and folder deletion against the simulated stack from
 * StackTestFixture, reading results back from the recorded tool calls and log lines. uninstallCli
 * is checked for the order of its tool and `sc` calls, and for how one failing step stops the
 * steps after it. deleteDirectory is checked on empty and missing paths, real removals, retries
 * with growing pauses, listing failures and folders it must refuse. Several tests replace the real
 * removal through the busCliOptions.removeFolder hook, so they can count attempts and time them
 * without touching a locked folder.
 */
#include "home/data/bus_cli/BusCliRepo.h"

#include "common/FileSystemFailure.h"
#include "common/FileSystemPath.h"
#include "common/InstallationPathStorage.h"
#include "support/EventLoopTurns.h"
#include "support/FilePermissionsEnforced.h"
#include "support/ScopedEnvironment.h"
#include "support/StackTestFixture.h"
#include "support/TaskTestHelpers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThreadPool>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

namespace {

using test_support::containsInOrder;
using test_support::failingCommand;
using test_support::failureText;
using test_support::runTask;
using test_support::scCall;
using test_support::toolCall;
using namespace std::chrono_literals;

// Creates the parent folders first, so any nested path can be written; if the open fails, nothing
// is written and no error is raised.
void writeFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("x");
}

// Adds helpers that build installation folders under the stack root and that make removal fail
// through the removeFolder hook.
class BusCliRepoUninstallTest : public test_support::StackTestFixture
{
protected:
    // A folder this program installed: the marker and the tool folder.
    QString installedFolder(const QString &name)
    {
        // The folder has both the marker file and the tool executable, so either of the two signs
        // the refusal check looks for is present.
        const QString folder = stack.rootDir() + QLatin1Char('/') + name;
        writeFile(folder + QLatin1Char('/') + InstallationPathStorage::markerFileName);
        writeFile(folder + QStringLiteral("/tamso-bus-cli/tamso_cli.exe"));
        return folder;
    }
    // Removal refuses as a folder held open by a running service does;
    // after `failures` refusals it removes for real (never, when negative).
    void lockFolders(int failures)
    {
        // Each call records its time before deciding, so attemptTimes gets one entry per attempt,
        // the last successful one included. With failures = 1, the first call sees size 1 <= 1 and
        // throws; the second sees size 2 and removes.
        busCliOptions.removeFolder = [this, failures](const QString &folder) {
            attemptTimes << clock.elapsed();
            if (failures < 0 || attemptTimes.size() <= failures)
                throw FileSystemFailure(QStringLiteral("Deletion"), folder, QStringLiteral("Device or resource busy"));
            QDir(folder).removeRecursively();
        };
        // Times are relative to this start; the tests compare only the differences between
        // attempts.
        clock.start();
    }

    // Runs from lockFolders onward; each entry in attemptTimes is a reading of it.
    QElapsedTimer clock;
    // One entry per call of the replaced removal; an empty list proves no removal was attempted.
    QList<qint64> attemptTimes;
};

TEST_F(BusCliRepoUninstallTest, UninstallStopsTheStackAndRemovesTheBusServices)
{
    // All three stack services and both bus services start out running, so every stop in the
    // expected sequence has something to stop.
    for (const QString &service :
         {QStringLiteral("postgres"), QStringLiteral("mosquitto"), QStringLiteral("tamso-core")})
        stack.setServiceStatus(service, QStringLiteral("running"));
    stack.setBusService(QStringLiteral("TamsoBUS"), BusServiceState::Running);
    stack.setBusService(QStringLiteral("TamsoBROKER"), BusServiceState::Running);

    runTask(repo().uninstallCli(basedCmd()));

    // containsInOrder allows other calls in between; only the relative order of these seven calls
    // is required.
    EXPECT_TRUE(containsInOrder(
        stack.callTexts(),
        {toolCall(QStringLiteral("--start-service true")), toolCall(QStringLiteral("--stop tamso-core")),
         toolCall(QStringLiteral("--stop postgres")), toolCall(QStringLiteral("--stop mosquitto")),
         toolCall(QStringLiteral("--uninstall-service true")), scCall(QStringLiteral("stop TamsoBROKER")),
         scCall(QStringLiteral("stop TamsoBUS"))}));
    // The tool removed both already: `sc` finds nothing, which is only logged.
    QStringList fallbackLines;
    // section(':', 0, 0) keeps the text before the first colon, so the check does not depend on
    // the error detail that `sc` reports.
    for (const QString &line : logLines()) {
        if (line.startsWith(QStringLiteral("stop and delete ")))
            fallbackLines << line.section(QLatin1Char(':'), 0, 0);
    }
    // The broker is handled before the bus.
    EXPECT_EQ(fallbackLines,
              (QStringList{QStringLiteral("stop and delete TamsoBROKER"), QStringLiteral("stop and delete TamsoBUS")}));
    EXPECT_EQ(stack.busService(QStringLiteral("TamsoBUS")), BusServiceState::Absent);
    EXPECT_EQ(stack.serviceStatus(QStringLiteral("postgres")), QStringLiteral("stopped"));
}

TEST_F(BusCliRepoUninstallTest, FailedUninstallSkipsTheRestAndSaysSo)
{
    // Only the postgres stop fails; the stops before it in the sequence still run.
    stack.setServiceStatus(QStringLiteral("postgres"), QStringLiteral("running"));
    stack.addFault(failingCommand({QStringLiteral("--stop"), QStringLiteral("postgres")}));

    const auto text = failureText(repo().uninstallCli(basedCmd()));

    ASSERT_TRUE(text);
    // Only the prefix is compared, because the rest holds the command line and the error reported
    // for it.
    EXPECT_TRUE(text->startsWith(QStringLiteral("Uninstall CLI failed: Failed to stop PostgreSQL: Excuted ")))
        << text->toStdString();
    // The returned failure text is also written to the log as its last line, with a trailing
    // newline.
    EXPECT_EQ(logLines().last(), *text + QLatin1Char('\n'));
    // The missing uninstall call shows that the steps after the failed stop were skipped.
    EXPECT_FALSE(stack.callTexts().contains(toolCall(QStringLiteral("--uninstall-service true"))));
}

TEST_F(BusCliRepoUninstallTest, TheCallingThreadKeepsTurningWhileTheFolderIsRemoved)
{
    const QString folder = installedFolder(QStringLiteral("many-files"));
    // 2000 files spread over 20 subfolders, so the folder holds more than a trivial tree.
    for (int i = 0; i < 2000; ++i)
        writeFile(folder + QStringLiteral("/tamso-bus-cli/data/%1/file-%2.txt").arg(i % 20).arg(i));
    test_support::EventLoopTurns turns;
    // Stays at -1 if the hook never runs, which fails the check below.
    std::atomic<int> turnsSeenByTheRemoval = -1;
    // The removal goes on until this thread has turned a few times: it could
    // wait for ever on a removal that held it, so it gives up after a while.
    busCliOptions.removeFolder = [&turns, &turnsSeenByTheRemoval](const QString &path) {
        const int atStart = turns.count();
        QElapsedTimer waited;
        waited.start();
        // If the removal ran on the calling thread, that thread's loop could not turn; the loop
        // would then end only at the 10 s limit and record 0 turns.
        while (turns.count() - atStart < 3 && waited.elapsed() < 10000)
            std::this_thread::yield();
        turnsSeenByTheRemoval = turns.count() - atStart;
        std::filesystem::remove_all(fileSystemPath(path));
    };

    EXPECT_TRUE(runTask(repo().deleteDirectory(folder)));

    // Three or more turns seen during the removal show that it ran off the calling thread while
    // that thread's loop kept turning.
    EXPECT_GE(turnsSeenByTheRemoval, 3);
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(BusCliRepoUninstallTest, NothingToDeleteCountsAsDeleted)
{
    const QString empty = stack.rootDir() + QStringLiteral("/empty");
    ASSERT_TRUE(QDir().mkpath(empty));
    BusCliRepo repository = repo();

    // An empty path, a missing path and an empty folder all count as deleted, and none of them
    // logs anything.
    EXPECT_TRUE(runTask(repository.deleteDirectory(QString())));
    EXPECT_TRUE(runTask(repository.deleteDirectory(stack.rootDir() + QStringLiteral("/missing"))));
    EXPECT_TRUE(runTask(repository.deleteDirectory(empty)));
    // An empty folder stays.
    EXPECT_TRUE(QFileInfo(empty).isDir());
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(BusCliRepoUninstallTest, InstallationsAreDeletedWithEverythingInThem)
{
    // One folder carries the marker and the tool, the other only the tool folder; both are removed
    // whole.
    const QString withMarker = installedFolder(QStringLiteral("install-a"));
    const QString toolOnly = stack.rootDir() + QStringLiteral("/install-b");
    writeFile(toolOnly + QStringLiteral("/tamso-bus-cli/conf/public.toml"));
    BusCliRepo repository = repo();

    EXPECT_TRUE(runTask(repository.deleteDirectory(withMarker)));
    EXPECT_TRUE(runTask(repository.deleteDirectory(toolOnly)));

    EXPECT_FALSE(QFileInfo::exists(withMarker));
    EXPECT_FALSE(QFileInfo::exists(toolOnly));
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(BusCliRepoUninstallTest, LockedFolderIsTriedThreeTimesWithGrowingPauses)
{
    const QString folder = installedFolder(QStringLiteral("locked"));
    // With a 40 ms step, the pauses after attempts 1 and 2 should be 40 ms and 80 ms.
    busCliOptions.deleteRetryPauseStep = 40ms;
    // -1 makes every attempt throw, so all retries are used up.
    lockFolders(-1);

    EXPECT_FALSE(runTask(repo().deleteDirectory(folder)));

    // The expected text is built through FileSystemFailure::text(), so the test follows that
    // format whatever it is.
    const QString failure =
        FileSystemFailure(QStringLiteral("Deletion"), folder, QStringLiteral("Device or resource busy")).text();
    EXPECT_EQ(
        logLines(),
        (QStringList{QStringLiteral("Delete directory attempt 1 failed: %1\n").arg(failure),
                     QStringLiteral("Delete directory attempt 2 failed: %1\n").arg(failure),
                     QStringLiteral("Delete directory attempt 3 failed: %1\n").arg(failure),
                     QStringLiteral("Failed to delete directory after 3 attempts. Last error: %1\n").arg(failure)}));
    // Pauses of one and two steps (Qt's coarse timers may end them up to 5 % early).
    ASSERT_EQ(attemptTimes.size(), 3);
    // The lower bounds 36 and 72 sit below 40 and 80, so a timer that ends slightly early still
    // passes.
    EXPECT_GE(attemptTimes[1] - attemptTimes[0], 36);
    EXPECT_GE(attemptTimes[2] - attemptTimes[1], 72);
    // A folder that was never removed is left in place.
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(BusCliRepoUninstallTest, FolderUnlockedDuringTheRetriesIsDeleted)
{
    const QString folder = installedFolder(QStringLiteral("briefly-locked"));
    // The first attempt throws and the second removes for real.
    lockFolders(1);

    EXPECT_TRUE(runTask(repo().deleteDirectory(folder)));

    EXPECT_EQ(attemptTimes.size(), 2);
    // A single log line: the failed first attempt, with no final failure line, because the retry
    // succeeded.
    EXPECT_EQ(logLines().size(), 1);
    EXPECT_TRUE(logLines()[0].startsWith(QStringLiteral("Delete directory attempt 1 failed: ")));
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(BusCliRepoUninstallTest, AFolderThatCannotBeListedIsNotCountedAsDeleted)
{
    const QString folder = installedFolder(QStringLiteral("unreadable"));
    test_support::FilePermissionsEnforced enforced;
    // The test is skipped where permissions cannot be enforced, for example when running with
    // rights that bypass them.
    if (enforced.problem())
        GTEST_SKIP() << "cannot make a folder unreadable: " << enforced.problem()->toStdString();
    const test_support::PermissionsTaken unreadable(folder);
    std::error_code listing;
    // Probes whether the folder can still be listed; if it can, the system ignores the removed
    // permissions and the test cannot show anything.
    std::filesystem::directory_iterator(fileSystemPath(folder), listing);
    if (!listing)
        GTEST_SKIP() << "this system lets the test list a folder without permissions";

    const struct
    {
        QString path;
        QString operation;
    } cases[] = {
        {folder, QStringLiteral("Listing")},
        // Below a folder that cannot be searched nothing can be told about a path.
        {folder + QStringLiteral("/tamso-bus-cli"), QStringLiteral("Examination")},
    };
    // Neither case is retried: the log holds a plain "Delete directory failed" line carrying the
    // operation and EACCES, not attempt lines.
    for (const auto &testCase : cases) {
        EXPECT_FALSE(runTask(repo().deleteDirectory(testCase.path))) << testCase.path.toStdString();
        const QString failure =
            FileSystemFailure(testCase.operation, testCase.path, QString::fromLocal8Bit(std::strerror(EACCES))).text();
        EXPECT_EQ(logLines().last(), QStringLiteral("Delete directory failed: %1\n").arg(failure));
    }
    // Exactly one log line per case.
    EXPECT_EQ(logLines().size(), 2);
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(BusCliRepoUninstallTest, AFolderTheFileSystemWillNotRemoveIsTriedThreeTimes)
{
    // The real removal, refused below the folder: a subfolder that cannot be
    // listed cannot be emptied.
    const QString folder = installedFolder(QStringLiteral("stuck"));
    const QString stuck = folder + QStringLiteral("/tamso-bus-cli");
    // The removal runs on the thread pool, whose threads must be bound too: a
    // thread takes the capabilities of the one that starts it, so the pool
    // starts afresh once they are lowered, and again once they are back.
    const auto freshWorkersAfterwards = qScopeGuard([] { QThreadPool::globalInstance()->waitForDone(); });
    test_support::FilePermissionsEnforced enforced;
    if (enforced.problem())
        GTEST_SKIP() << "cannot make a folder unreadable: " << enforced.problem()->toStdString();
    // Waits here, after the capabilities are lowered, so the pool starts afresh before the removal
    // is queued.
    QThreadPool::globalInstance()->waitForDone();
    const test_support::PermissionsTaken unreadable(stuck);

    // No hook is installed, so the real removal runs and fails below the folder.
    EXPECT_FALSE(runTask(repo().deleteDirectory(folder)));

    // On failure the whole log is printed to make the mismatch readable.
    ASSERT_EQ(logLines().size(), 4) << logLines().join(QString()).toStdString();
    for (int attempt = 1; attempt <= 3; ++attempt) {
        // Only the prefix up to "(" is compared, because the system's error text follows it.
        EXPECT_TRUE(logLines()[attempt - 1].startsWith(
            QStringLiteral("Delete directory attempt %1 failed: Deletion failed, path = '%2' (").arg(attempt).arg(folder)))
            << logLines()[attempt - 1].toStdString();
    }
    EXPECT_TRUE(logLines()[3].startsWith(
        QStringLiteral("Failed to delete directory after 3 attempts. Last error: Deletion failed, path = ")));
    // The unreadable subfolder survives all three attempts.
    EXPECT_TRUE(QFileInfo(stuck).isDir());
}

TEST_F(BusCliRepoUninstallTest, FoldersThatAreNoInstallationAreRefused)
{
    // A temporary folder posing as HOME, with the marker and the tool inside, so it passes the
    // installation check and must still be refused as the home folder.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    writeFile(home.filePath(InstallationPathStorage::markerFileName));
    writeFile(home.filePath(QStringLiteral("tamso-bus-cli/tamso_cli.exe")));
    test_support::ScopedEnvironment environment;
    environment.set("HOME", home.path());
    const QString foreign = stack.rootDir() + QStringLiteral("/documents");
    writeFile(foreign + QStringLiteral("/thesis.txt"));
    // Nothing may be removed, whatever the checks say.
    lockFolders(-1);

    const struct
    {
        QString folder;
        QString reason;
    } cases[] = {
        {foreign, QStringLiteral("it holds neither the installation marker tamso_gui_install.dat nor the "
                                 "tamso-bus-cli folder")},
        {home.path(), QStringLiteral("it is the user's home folder")},
        {home.path() + QStringLiteral("/"), QStringLiteral("it is the user's home folder")},
        {QStringLiteral("/"), QStringLiteral("it is a drive or file-system root")},
    };
    BusCliRepo repository = repo();
    for (const auto &testCase : cases) {
        // Each refusal fails the task and logs the folder as given, with its reason.
        EXPECT_FALSE(runTask(repository.deleteDirectory(testCase.folder))) << testCase.folder.toStdString();
        EXPECT_EQ(logLines().last(),
                  QStringLiteral("Refusing to delete %1: %2\n").arg(testCase.folder, testCase.reason));
    }
    // No removal was attempted for any of the four folders.
    EXPECT_TRUE(attemptTimes.isEmpty());
    EXPECT_TRUE(QFileInfo(foreign + QStringLiteral("/thesis.txt")).isFile());
}

} // namespace
