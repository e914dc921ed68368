/*
 * Tests BusCliRepo's version reading, update probes, the detached updates of the dispatcher and of
 * the tool itself, the zip upgrade from a local release server, and the reinitialisation and
 * update of the core service. The simulated stack answers tool commands. SimulatedFault entries
 * override the answer for commands whose arguments start with a given prefix, optionally a limited
 * number of times or after a delay. The launcher records detached starts, and with alsoStart it
 * also carries them out. The tool update raises statusPollingPause while it runs; the tests check
 * that it is back at 0 afterwards. BusCliRepoZipUpgradeTest points the release URL at a
 * LocalReleaseServer and stores free ports before each test.
 */
#include "home/data/bus_cli/BusCliRepo.h"

#include "home/data/bus_cli/CliStatusPollingPause.h"
#include "support/LocalReleaseServer.h"
#include "support/StackTestFixture.h"
#include "support/TaskTestHelpers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include <chrono>

namespace {

using test_support::answeringCommand;
using test_support::containsInOrder;
using test_support::failingCommand;
using test_support::failureText;
using test_support::failureTextWithin;
using test_support::HeldPort;
using test_support::LocalReleaseServer;
using test_support::runTask;
using test_support::toolCall;
using namespace std::chrono_literals;

// Names of the two bus services the tool's update restarts.
const QString bus = QStringLiteral("TamsoBUS");
const QString broker = QStringLiteral("TamsoBROKER");
// The message expected in every critical failure result; the tests compare it as it stands.
const QString critical = QStringLiteral("Lỗi nghiêm trọng: Không thể khôi phục dịch vụ");

// The exact map that failed zip upgrades and failed core reinitialisations return.
ResultMap criticalFailure()
{
    return ResultMap{{QStringLiteral("success"), false},
                     {QStringLiteral("error"), QStringLiteral("critical_failure")},
                     {QStringLiteral("message"), critical}};
}

class BusCliRepoVersionsTest : public test_support::StackTestFixture
{
protected:
    // Gives both bus services the same state.
    void setBusServices(BusServiceState state)
    {
        stack.setBusService(bus, state);
        stack.setBusService(broker, state);
    }
    // Saves a core record whose basedCmd is the fixture's, so reInitTamsoCore compares against
    // this version.
    void storeCoreVersion(const QString &version)
    {
        TamsoCoreModel core;
        core.version = version;
        core.basedCmd = basedCmd();
        ASSERT_TRUE(runTask(secureStorage.saveTamsoCore(core)).isSuccess());
    }
    // Returns nullopt when no core record is stored, so a test can tell "not stored" from any
    // stored version.
    std::optional<QString> storedCoreVersion()
    {
        const auto loaded = runTask(secureStorage.loadTamsoCore());
        if (!loaded.data())
            return std::nullopt;
        return loaded.data()->version;
    }
};

// --- Reported version and probes ---------------------------------------------------

TEST_F(BusCliRepoVersionsTest, ReportedVersionIsTheFirstThreeNumbersTheToolPrints)
{
    // A version is the first three dot-separated numbers in the output. In "v2.0.10-beta.1 build
    // 7.8.9" that gives 2.0.10, not the later 7.8.9, and "1.2" has only two numbers, so it gives
    // nothing.
    const struct
    {
        QString output;
        std::optional<QString> version;
    } cases[] = {
        {QStringLiteral("tamso_cli 1.2.3 (build 45)\n"), QStringLiteral("1.2.3")},
        {QStringLiteral("version v2.0.10-beta.1 build 7.8.9\n"), QStringLiteral("2.0.10")},
        {QStringLiteral("tamso_cli version 1.2\n"), std::nullopt},
    };
    BusCliRepo repository = repo();
    for (const auto &testCase : cases) {
        // Faults are cleared for each case, so only this case's answer is active.
        stack.clearFaults();
        stack.addFault(answeringCommand({QStringLiteral("--version")}, testCase.output));
        EXPECT_EQ(runTask(repository.getTamsoCliReportedVersion(basedCmd())), testCase.version)
            << testCase.output.toStdString();
    }
    // Reading a version, even one that is not found, logs nothing.
    EXPECT_TRUE(logLines().isEmpty());

    stack.clearFaults();
    // A failing command also gives nullopt, but unlike a missing version it writes one log line
    // carrying the ShellException.
    stack.addFault(failingCommand({QStringLiteral("--version")}));
    EXPECT_EQ(runTask(repository.getTamsoCliReportedVersion(basedCmd())), std::nullopt);
    ASSERT_EQ(logLines().size(), 1);
    EXPECT_TRUE(logLines()[0].startsWith(QStringLiteral("getTamsoCliReportedVersion failed: ShellException(")))
        << logLines()[0].toStdString();
}

TEST_F(BusCliRepoVersionsTest, ProbesTellWhetherSomethingNewerExists)
{
    BusCliRepo repository = repo();
    const QString folder = QStringLiteral("/opt/my stack/tamso-bus-cli");

    // With no newer package available, both probes answer false.
    EXPECT_FALSE(runTask(repository.probeTamsoCoreUpdateNeeded(basedCmd())));
    EXPECT_FALSE(runTask(repository.probeTamsoBusCliUpdateNeeded(basedCmd(), folder, QStringLiteral("0.5.5"))));
    stack.setAvailablePackageVersion(QStringLiteral("tamso-core"), QStringLiteral("1.2.0"));
    stack.setAvailablePackageVersion(QStringLiteral("tamso-bus-cli"), QStringLiteral("1.0.2"));
    EXPECT_TRUE(runTask(repository.probeTamsoCoreUpdateNeeded(basedCmd())));
    // The surrounding spaces are trimmed, and the version keeps a single leading "v".
    EXPECT_TRUE(runTask(repository.probeTamsoBusCliUpdateNeeded(basedCmd(), folder, QStringLiteral(" v0.5.5 "))));

    // The probe passes --download-only, so it only checks and fetches; the install folder is
    // passed as one argument despite its space.
    EXPECT_EQ(stack.calls().last().args,
              (QStringList{QStringLiteral("update"), QStringLiteral("--name"), QStringLiteral("tamso-bus-cli"),
                           QStringLiteral("--install-dir"), folder, QStringLiteral("--current-version"),
                           QStringLiteral("v0.5.5"), QStringLiteral("--download-only")}));
    // The log line quotes the install folder, while the argument list holds it bare.
    EXPECT_TRUE(logText().contains(
        QStringLiteral("Excute cmd: update --name tamso-bus-cli --install-dir \"%1\" --current-version v0.5.5 "
                       "--download-only\n")
            .arg(folder)));

    // Any other failure is passed on unchanged.
    stack.addFault(failingCommand({QStringLiteral("update")}));
    // The failure text starts with the tool path and the probe's full command line.
    const auto text = failureText(repository.probeTamsoCoreUpdateNeeded(basedCmd()));
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->startsWith(
        QStringLiteral("Excuted %1 update --name tamso-core --download-only catch error: ").arg(stack.toolPath())))
        << text->toStdString();
}

// --- This program's update -----------------------------------------------------------

TEST_F(BusCliRepoVersionsTest, DispatcherUpdateIsHandedToTheDetachedTool)
{
    BusCliRepo repository = repo();
    const QString appFolder = QStringLiteral("/opt/tamso dozi");

    // No newer dispatcher means hasUpdate false and no detached start.
    const ResultMap latest = runTask(repository.updateDispatcher(basedCmd(), 4242, QStringLiteral("1.0.0"), appFolder));
    EXPECT_EQ(latest, (ResultMap{{QStringLiteral("hasUpdate"), false},
                                 {QStringLiteral("message"),
                                  QStringLiteral("No app updates available. You are using the latest version.")}}));
    EXPECT_TRUE(launcher.starts.isEmpty());

    stack.setAvailablePackageVersion(QStringLiteral("dispatcher"), QStringLiteral("1.1.0"));
    // Version 1.1.0 is newer than 1.0.0, so the tool is launched detached to apply the update.
    const ResultMap update = runTask(repository.updateDispatcher(basedCmd(), 4242, QStringLiteral("1.0.0"), appFolder));
    EXPECT_EQ(update,
              (ResultMap{{QStringLiteral("hasUpdate"), true},
                         {QStringLiteral("message"), QStringLiteral("Update request sent. The app will restart "
                                                                    "if a newer dispatcher package is available.")}}));
    ASSERT_EQ(launcher.starts.size(), 1);
    EXPECT_EQ(launcher.starts[0].program, stack.toolPath());
    // The detached start carries the process id 4242 and no --download-only.
    EXPECT_EQ(launcher.starts[0].arguments,
              (QStringList{QStringLiteral("update"), QStringLiteral("--name"), QStringLiteral("dispatcher"),
                           QStringLiteral("--install-dir"), appFolder, QStringLiteral("--current-version"),
                           QStringLiteral("v1.0.0"), QStringLiteral("--process-id"), QStringLiteral("4242")}));
    // Only the probe ran through the runner.
    EXPECT_EQ(
        stack.callTexts().last(),
        toolCall(QStringLiteral("update --name dispatcher --install-dir %1 --current-version v1.0.0 --download-only")
                     .arg(appFolder)));

    // A tool that cannot be started is not reported as a sent request.
    launcher.answer = false;
    // When the launcher reports that the start failed, the call fails with a text naming the tool,
    // instead of reporting a sent request.
    const auto text = failureText(repository.updateDispatcher(basedCmd(), 4242, QStringLiteral("1.0.0"), appFolder));
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->startsWith(QStringLiteral("Cannot start ") + stack.toolPath())) << text->toStdString();
}

// --- The tool's own detached update ---------------------------------------------------

TEST_F(BusCliRepoVersionsTest, DetachedToolUpdateIsFollowedUntilTheToolReportsANewerVersion)
{
    setBusServices(BusServiceState::Running);
    stack.setAvailablePackageVersion(QStringLiteral("tamso-bus-cli"), QStringLiteral("0.6.0"));
    // The first reading still sees the old tool, however fast the update is.
    SimulatedFault oldTool;
    oldTool.argsPrefix = QStringList{QStringLiteral("--version")};
    oldTool.reportedVersion = QStringLiteral("0.5.5");
    oldTool.times = 1;
    stack.addFault(oldTool);
    // The launcher also runs the update, so the tool really changes during the wait.
    launcher.alsoStart = true;
    busCliOptions.updateVersionPollPeriod = 100ms;
    busCliOptions.updateVersionPollLimit = 60s;
    QList<int> pauseCounts;
    // Records the pause count at each change, so the rise and the fall are both seen.
    const auto listener = statusPollingPause.addListener([&] { pauseCounts << statusPollingPause.count(); });

    const ResultMap result =
        runTask(repo().updateTamsoBusCliViaCliUpdate(basedCmd(), stack.installationDir(), QStringLiteral("0.5.5")));
    statusPollingPause.removeListener(listener);

    // Success returns only hasUpdate true.
    EXPECT_EQ(result, (ResultMap{{QStringLiteral("hasUpdate"), true}}));
    ASSERT_EQ(launcher.starts.size(), 1);
    // The tool's own update runs without --download-only and without --process-id.
    EXPECT_EQ(launcher.starts[0].arguments,
              (QStringList{QStringLiteral("update"), QStringLiteral("--name"), QStringLiteral("tamso-bus-cli"),
                           QStringLiteral("--install-dir"), stack.installationDir(),
                           QStringLiteral("--current-version"), QStringLiteral("v0.5.5")}));
    EXPECT_EQ(stack.toolVersion(), QStringLiteral("0.6.0"));
    // The wait logs its baseline, one reading that is not newer, and the reading that is newer;
    // the bus services are then stopped and started again.
    EXPECT_TRUE(containsInOrder(
        logLines(),
        {QStringLiteral("Tamso bus-cli update: polling tamso_cli --version every 10s (120s max); baseline 0.5.5\n"),
         QStringLiteral("Tamso bus-cli update: tamso_cli --version reports 0.5.5 (not newer than 0.5.5 yet).\n"),
         QStringLiteral(
             "Tamso bus-cli update: tamso_cli --version reports 0.6.0 (newer than 0.5.5); apply complete.\n"),
         QStringLiteral("Tamso bus-cli update: restarting Tamso bus Windows services...\n"),
         QStringLiteral("Stopping tamsobus with fallback...\n"),
         QStringLiteral("Starting tamsobus with fallback...\n")}));
    EXPECT_EQ(stack.busService(bus), BusServiceState::Running);
    // The pause went up to 1 for the update and back down to 0 at the end.
    EXPECT_EQ(pauseCounts, (QList<int>{1, 0}));
}

TEST_F(BusCliRepoVersionsTest, DetachedToolUpdateThatNeverShowsTimesOut)
{
    setBusServices(BusServiceState::Running);
    busCliOptions.updateVersionPollPeriod = 50ms;
    // Long enough for a reading on a busy machine: a reading cut off by the
    // limit could not tell what the tool reports.
    busCliOptions.updateVersionPollLimit = 3s;
    const QString failure = QStringLiteral("The bus-cli update failed or timed out. Please contact support.");
    BusCliRepo repository = repo();

    // The launcher only records: the tool never changes.
    const auto text = failureText(
        repository.updateTamsoBusCliViaCliUpdate(basedCmd(), stack.installationDir(), QStringLiteral("v0.5.5")));
    // A wait that never sees a newer version fails with this fixed text.
    EXPECT_EQ(text, failure);
    EXPECT_EQ(launcher.starts.size(), 1);
    // The "v0.5.5" passed in is logged as the baseline 0.5.5.
    EXPECT_TRUE(logLines().contains(
        QStringLiteral("Tamso bus-cli update: tamso_cli --version reports 0.5.5 (not newer than 0.5.5 yet).\n")));
    EXPECT_EQ(logLines().last(), QStringLiteral("Tamso bus-cli update: version did not advance past 0.5.5 within 120s "
                                                "(tamso_cli --version).\n"));
    // The bus services are not restarted.
    EXPECT_FALSE(stack.callTexts().contains(toolCall(QStringLiteral("--stop-service true"))));
    EXPECT_FALSE(stack.callTexts().contains(toolCall(QStringLiteral("--start-service true"))));
    // The pause is lowered again after a timeout.
    EXPECT_EQ(statusPollingPause.count(), 0);

    // A version that cannot be read is read again after the period.
    busCliOptions.updateVersionPollLimit = 60s;
    // The first --version read fails once; the next fault then reports 0.6.0.
    SimulatedFault unreadable = failingCommand({QStringLiteral("--version")});
    unreadable.times = 1;
    stack.addFault(unreadable);
    SimulatedFault updated;
    updated.argsPrefix = QStringList{QStringLiteral("--version")};
    updated.reportedVersion = QStringLiteral("0.6.0");
    stack.addFault(updated);
    // Marks where this run's lines start in the log, so only they are compared.
    const qsizetype firstLine = logLines().size();
    // Calls the wait alone, with no launch, to see how it handles an unreadable version.
    runTask(repository._waitForTamsoBusCliVersionAfterDetachedUpdate(basedCmd(), QStringLiteral("0.5.5")));
    // The second line comes from the log itself because its error detail varies; its prefix is
    // checked below.
    EXPECT_EQ(
        logLines().mid(firstLine),
        (QStringList{
            QStringLiteral("Tamso bus-cli update: polling tamso_cli --version every 10s (120s max); baseline 0.5.5\n"),
            logLines().value(firstLine + 1),
            QStringLiteral("Tamso bus-cli update: tamso_cli --version could not be read; retry in 10s.\n"),
            QStringLiteral(
                "Tamso bus-cli update: tamso_cli --version reports 0.6.0 (newer than 0.5.5); apply complete.\n")}));
    EXPECT_TRUE(logLines().value(firstLine + 1).startsWith(QStringLiteral("getTamsoCliReportedVersion failed: ")));
}

TEST_F(BusCliRepoVersionsTest, AHangingVersionReadCannotHoldTheWaitBeyondItsLimit)
{
    setBusServices(BusServiceState::Running);
    // "--version" answers only after far longer than the whole wait may last.
    SimulatedFault hanging;
    hanging.argsPrefix = QStringList{QStringLiteral("--version")};
    // A delay of 60 s far exceeds the 500 ms limit.
    hanging.delayMs = 60000;
    stack.addFault(hanging);
    busCliOptions.updateVersionPollPeriod = 50ms;
    busCliOptions.updateVersionPollLimit = 500ms;

    // The 30 s given here is below the fault's 60 s delay, so a result inside it can only come
    // from the wait's own limit.
    const auto text = failureTextWithin(
        repo().updateTamsoBusCliViaCliUpdate(basedCmd(), stack.installationDir(), QStringLiteral("0.5.5")), 30000);

    EXPECT_EQ(text, QStringLiteral("The bus-cli update failed or timed out. Please contact support."));
    const QStringList failures = logLines().filter(QStringLiteral("getTamsoCliReportedVersion failed: "));
    ASSERT_FALSE(failures.isEmpty());
    // The read was ended with a "no answer within" error rather than left to finish.
    EXPECT_TRUE(failures[0].contains(QStringLiteral("--version, error: no answer within ")))
        << failures[0].toStdString();
    EXPECT_TRUE(logLines().contains(
        QStringLiteral("Tamso bus-cli update: tamso_cli --version could not be read; retry in 10s.\n")));
    // No reading ever reported a version.
    EXPECT_TRUE(logLines().filter(QStringLiteral("tamso_cli --version reports")).isEmpty());
    EXPECT_EQ(statusPollingPause.count(), 0);

    // The ended read released the runner: the next command runs at once.
    stack.clearFaults();
    // With the fault cleared, a new read answers 0.5.5 straight away, so the ended read left
    // nothing holding the runner.
    EXPECT_EQ(runTask(repo().getTamsoCliReportedVersion(basedCmd())), std::optional<QString>(QStringLiteral("0.5.5")));
}

// --- Zip upgrade ---------------------------------------------------------------------

class BusCliRepoZipUpgradeTest : public BusCliRepoVersionsTest
{
protected:
    // The release URL points at the local server, and free ports are stored so the start after the
    // upgrade finds its ports. The three services are set to stopped, so the test can see them
    // started.
    void SetUp() override
    {
        BusCliRepoVersionsTest::SetUp();
        ASSERT_TRUE(server.isRunning());
        setSetting(QStringLiteral("releaseRepositoryBaseUrl"), server.baseUrl());
        storeFreePorts();
        setBusServices(BusServiceState::Running);
        for (const QString &service :
             {QStringLiteral("postgres"), QStringLiteral("mosquitto"), QStringLiteral("tamso-core")})
            stack.setServiceStatus(service, QStringLiteral("stopped"));
    }
    // Reads the release note that the unpacked package leaves in basedCmd; it is empty if the
    // package was never unpacked.
    QString releaseNote() const
    {
        QFile note(basedCmd() + QStringLiteral("/release.txt"));
        return note.open(QIODevice::ReadOnly) ? QString::fromUtf8(note.readAll()) : QString();
    }

    LocalReleaseServer server;
};

TEST_F(BusCliRepoZipUpgradeTest, PackageIsUnpackedOverTheToolAndEverythingStarts)
{
    // A failing stop of the bus services does not hold the upgrade up.
    stack.addFault(failingCommand({QStringLiteral("--stop-service")}));

    // The current tool folder is passed as the install folder.
    const ResultMap result = runTask(repo().upgradeTamsoBusCliViaZip(stack.installationDir()));

    // The tool folder is unchanged, so newBasedCmd equals basedCmd.
    EXPECT_EQ(result, (ResultMap{{QStringLiteral("success"), true}, {QStringLiteral("newBasedCmd"), basedCmd()}}));
    EXPECT_EQ(releaseNote(), QStringLiteral("tamso-bus-cli 1.0.1\n"));
    // The package for version 1.0.1 is the only file requested.
    EXPECT_EQ(server.requestedPaths(), QStringList{QStringLiteral("/windows/tamso-bus-cli/tamso-bus-cli_1.0.1.zip")});
    EXPECT_TRUE(
        containsInOrder(logLines(), {QStringLiteral("upgradeTamsoBusCliViaZip to 1.0.1 (install root)\n"),
                                     QStringLiteral("Stopping Tamso bus Windows services before CLI update...\n"),
                                     QStringLiteral("Download %1\n").arg(server.packageUrl(QStringLiteral("1.0.1"))),
                                     QStringLiteral("Excute cmd: --install-service %1\n").arg(basedCmd()),
                                     QStringLiteral("Excute cmd: --start-service true\n"),
                                     QStringLiteral("Starting all services after CLI update...\n"),
                                     QStringLiteral("Tamso CLI zip upgrade successful to version 1.0.1\n")}));
    // The failed stop of the bus services is logged as ignored, and the upgrade goes on.
    EXPECT_TRUE(
        logText().contains(QStringLiteral("Stop bus service error (ignored): Failed to stop service 'TamsoCLI': ")));
    // The three stopped services are all started after the upgrade.
    for (const QString &service :
         {QStringLiteral("postgres"), QStringLiteral("mosquitto"), QStringLiteral("tamso-core")})
        EXPECT_EQ(stack.serviceStatus(service), QStringLiteral("running")) << service.toStdString();
    EXPECT_EQ(statusPollingPause.count(), 0);
}

TEST_F(BusCliRepoZipUpgradeTest, FailuresEndInTheCriticalResult)
{
    BusCliRepo repository = repo();
    setSetting(QStringLiteral("releaseRepositoryBaseUrl"), server.baseUrl(QStringLiteral("not-found")));
    // A 404 on the download ends in the critical result before any install.
    EXPECT_EQ(runTask(repository.upgradeTamsoBusCliViaZip(stack.installationDir())), criticalFailure());
    EXPECT_EQ(logLines().last(),
              QStringLiteral("upgradeTamsoBusCliViaZip failed: Download or Extract Tamso CLI failed: "
                             "HTTP Error: 404 - Not Found\n"));
    EXPECT_FALSE(stack.callTexts().contains(toolCall(QStringLiteral("--install-service ") + basedCmd())));

    // An empty answer is no package, whatever its status says.
    setSetting(QStringLiteral("releaseRepositoryBaseUrl"), server.baseUrl(QStringLiteral("empty")));
    // An empty download of 0 bytes is rejected as an invalid zip archive.
    EXPECT_EQ(runTask(repository.upgradeTamsoBusCliViaZip(stack.installationDir())), criticalFailure());
    EXPECT_EQ(logLines().last(),
              QStringLiteral("upgradeTamsoBusCliViaZip failed: Download or Extract Tamso CLI failed: "
                             "Invalid zip archive: the download is empty (0 bytes)\n"));
    EXPECT_FALSE(stack.callTexts().contains(toolCall(QStringLiteral("--install-service ") + basedCmd())));

    // The package arrives, but the database port is taken.
    setSetting(QStringLiteral("releaseRepositoryBaseUrl"), server.baseUrl());
    const HeldPort held;
    ASSERT_TRUE(held.isValid());
    // storeFreePorts returns the stored model; only the postgres port is replaced with the held
    // one, and the model is stored again.
    AppPortConfigModel ports = storeFreePorts();
    ports.postgresPort = held.port();
    storePortConfig(ports);
    // The package installs, but enabling the tool fails on the taken port, which also ends in the
    // critical result.
    EXPECT_EQ(runTask(repository.upgradeTamsoBusCliViaZip(stack.installationDir())), criticalFailure());
    EXPECT_EQ(logLines().last(), QStringLiteral("Start CLI error: Enable CLI failed: PostgreSQL port %1 is occupied. "
                                                "Please reconfigure.\n")
                                     .arg(held.port()));
    // The pause is lowered again on each of these failures.
    EXPECT_EQ(statusPollingPause.count(), 0);
}

// --- Core service ----------------------------------------------------------------------

TEST_F(BusCliRepoVersionsTest, CoreAtTheRequiredVersionIsLeftAlone)
{
    // 1.1.1 is the version required here, so nothing needs doing.
    storeCoreVersion(QStringLiteral("1.1.1"));

    const ResultMap result = runTask(repo().reInitTamsoCore(basedCmd()));

    EXPECT_EQ(result, (ResultMap{{QStringLiteral("success"), true}, {QStringLiteral("newBasedCmd"), basedCmd()}}));
    // No tool call is made at all.
    EXPECT_TRUE(stack.callTexts().isEmpty());
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("Reinit Tamso Core to version 1.1.1\n")});
}

TEST_F(BusCliRepoVersionsTest, OlderOrUnknownCoreIsReinitialisedAndStarted)
{
    storeFreePorts();
    stack.setServiceStatus(QStringLiteral("tamso-core"), QStringLiteral("running"));
    // 1.1.0 is older than 1.1.1, so the core is stopped, reinitialised at 1.1.1 and started again.
    storeCoreVersion(QStringLiteral("1.1.0"));
    BusCliRepo repository = repo();

    const ResultMap result = runTask(repository.reInitTamsoCore(basedCmd()));

    EXPECT_EQ(result, (ResultMap{{QStringLiteral("success"), true}, {QStringLiteral("newBasedCmd"), basedCmd()}}));
    EXPECT_TRUE(
        containsInOrder(stack.callTexts(), {toolCall(QStringLiteral("--stop tamso-core")),
                                            toolCall(QStringLiteral("reinit --name tamso-core --version 1.1.1")),
                                            toolCall(QStringLiteral("--start tamso-core"))}));
    EXPECT_TRUE(logLines().contains(QStringLiteral("Core version needs update: stored=1.1.0, current=1.1.1\n")));
    // After a successful reinit, the stored record carries the new version.
    EXPECT_EQ(storedCoreVersion(), QStringLiteral("1.1.1"));
    EXPECT_EQ(stack.installedPackageVersion(QStringLiteral("tamso-core")), QStringLiteral("1.1.1"));

    // Without a stored record nothing is stored afterwards.
    ASSERT_TRUE(runTask(secureStorage.delAllData()).isSuccess());
    // Ports are stored again after the wipe, so the core can start.
    storeFreePorts();
    EXPECT_EQ(runTask(repository.reInitTamsoCore(basedCmd())).value(QStringLiteral("success")), QVariant(true));
    EXPECT_TRUE(logLines().contains(QStringLiteral("Core version needs update: stored=null, current=1.1.1\n")));
    // With no stored record, the reinit still runs but does not create one.
    EXPECT_EQ(storedCoreVersion(), std::nullopt);
}

TEST_F(BusCliRepoVersionsTest, CoreThatCannotStartOrReinitialiseIsReported)
{
    storeCoreVersion(QStringLiteral("1.0.0"));
    const HeldPort held;
    ASSERT_TRUE(held.isValid());
    AppPortConfigModel ports = storeFreePorts();
    // Holding the downlink port makes the core's start fail.
    ports.downlinkPort = held.port();
    storePortConfig(ports);
    BusCliRepo repository = repo();

    // A taken port gives a port_occupied result naming the port, not the critical result.
    EXPECT_EQ(runTask(repository.reInitTamsoCore(basedCmd())),
              (ResultMap{{QStringLiteral("success"), false},
                         {QStringLiteral("error"), QStringLiteral("port_occupied")},
                         {QStringLiteral("message"),
                          QStringLiteral("Tamso-core port %1 is occupied. Please reconfigure.").arg(held.port())}}));
    // The stored version stays at 1.0.0 after the failure.
    EXPECT_EQ(storedCoreVersion(), QStringLiteral("1.0.0"));

    stack.addFault(failingCommand({QStringLiteral("reinit")}));
    // A failing reinit command ends in the critical result, and its detail is logged.
    EXPECT_EQ(runTask(repository.reInitTamsoCore(basedCmd())), criticalFailure());
    EXPECT_TRUE(logLines().last().startsWith(QStringLiteral("Reinit Tamso Core failed: Excuted ")))
        << logLines().last().toStdString();
}

TEST_F(BusCliRepoVersionsTest, CoreUpdateRunsTheToolsUpdate)
{
    stack.setAvailablePackageVersion(QStringLiteral("tamso-core"), QStringLiteral("1.2.0"));
    BusCliRepo repository = repo();

    // The core update runs a single `update --name tamso-core`, without --download-only.
    runTask(repository.updateTamsoCoreViaCliUpdate(basedCmd()));
    EXPECT_EQ(stack.callTexts(), QStringList{toolCall(QStringLiteral("update --name tamso-core"))});
    EXPECT_EQ(stack.installedPackageVersion(QStringLiteral("tamso-core")), QStringLiteral("1.2.0"));

    // Calling it again, with 1.2.0 already installed, fails with a text containing "already
    // latest".
    const auto text = failureText(repository.updateTamsoCoreViaCliUpdate(basedCmd()));
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->contains(QStringLiteral("already latest"))) << text->toStdString();
}

} // namespace
