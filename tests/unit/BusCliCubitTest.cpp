/*
 * Checks BusCliCubit over a simulated stack and a local release server: the states it publishes
 * while it finds, downloads and unpacks the bus tool and while it starts and stops the services,
 * and what it stores and logs. The fixture points the core record at the simulated installation
 * and, by default, reads releases from the server in "slow" mode. Each published state is recorded
 * as its text, so a flow can be compared as a list.
 */
#include "home/logic/bus_cli/BusCliCubit.h"

#include "common/AppException.h"
#include "home/data/bus_cli/CliStatusPollingPause.h"
#include "support/LocalReleaseServer.h"
#include "support/StackTestFixture.h"
#include "support/TaskTestHelpers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTest>

namespace {

using test_support::answeringCommand;
using test_support::failingCommand;
using test_support::LocalReleaseServer;
using test_support::runTask;

const QString downloading = InstallingBusCli::downloadingMessage;
const QString extracting = InstallingBusCli::extractingMessage;
const QString preparing = InstallingBusCli::preparingMessage;

// Every state alternative has toString, so visiting the variant gives the text of whichever state
// is held.
QString text(const BusCliState &state)
{
    return std::visit([](const auto &s) { return s.toString(); }, state);
}

// Parent folders are created first; a file that cannot be opened is silently left unwritten.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

class BusCliCubitTest : public test_support::StackTestFixture
{
protected:
    BusCliCubitTest()
    {
        // The core record starts at the simulated installation, so flows that read it see the same
        // folder as the tool record.
        TamsoCoreModel core;
        core.installationDir = stack.installationDir();
        core.basedCmd = stack.basedCmd();
        appInfor.coreInfor = core;
    }
    void SetUp() override
    {
        StackTestFixture::SetUp();
        ASSERT_TRUE(server.isRunning());
        // The release base URL is read from the settings file, so useReleaseMode sends later
        // downloads to another mode of the server.
        useReleaseMode(QStringLiteral("slow"));
    }
    void useReleaseMode(const QString &mode)
    {
        setSetting(QStringLiteral("releaseRepositoryBaseUrl"), server.baseUrl(mode));
    }
    // Every state `cubit` publishes from now on, as text.
    void record(BusCliCubit &cubit)
    {
        // The cubit is the connection's context, so the connection ends when the cubit is
        // destroyed and nothing is recorded afterwards.
        QObject::connect(&cubit, &StateHolderBase::stateChanged, &cubit,
                         [this, &cubit] { published << text(cubit.state()); });
    }
    // A fresh installation folder the tool is not in yet.
    QString useFreshFolder()
    {
        const QString folder = stack.rootDir() + QStringLiteral("/fresh");
        // Only the tool record moves; the core record keeps the simulated installation folder.
        appInfor.cliInfor->installationDir = folder;
        return folder;
    }
    std::optional<TamsoCliModel> storedCli() { return runTask(secureStorage.loadTamsoCli()).data(); }
    std::optional<TamsoCoreModel> storedCore() { return runTask(secureStorage.loadTamsoCore()).data(); }
    // The downloading states published, without the others.
    QList<int> publishedPercentages() const
    {
        QList<int> percentages;
        for (const QString &state : published) {
            // A downloading state reads "InstallingBusCli(message: <downloading>, progress: N)";
            // the prefix is removed and chopped(1) drops the closing parenthesis, so "...progress:
            // 42)" gives 42.
            const QString prefix = QStringLiteral("InstallingBusCli(message: %1, progress: ").arg(downloading);
            if (state.startsWith(prefix))
                percentages << state.mid(prefix.size()).chopped(1).toInt();
        }
        return percentages;
    }

    // Serves release packages locally; the mode in the base URL, such as slow, not-found, stall or
    // empty, chooses how it answers.
    LocalReleaseServer server;
    // Texts of the published states in order, filled by record.
    QStringList published;
};

TEST_F(BusCliCubitTest, StatesCompareAsTheirRulesSay)
{
    EXPECT_EQ(BusCliState(InstallingBusCli{downloading, 5}), BusCliState(InstallingBusCli{downloading, 5}));
    EXPECT_NE(BusCliState(InstallingBusCli{downloading, 5}), BusCliState(InstallingBusCli{downloading, 6}));
    EXPECT_NE(BusCliState(InstallingBusCli{downloading, 5}), BusCliState(InstallingBusCli{extracting, 5}));
    // An absent percentage counts as -1.
    EXPECT_EQ(BusCliState(InstallingBusCli{preparing, std::nullopt}), BusCliState(InstallingBusCli{preparing, -1}));
    EXPECT_NE(BusCliState(InstallingBusCli{preparing, std::nullopt}), BusCliState(InstallingBusCli{preparing, 0}));
    EXPECT_EQ(BusCliState(BusCliError{QStringLiteral("a")}), BusCliState(BusCliError{QStringLiteral("a")}));
    EXPECT_NE(BusCliState(BusCliError{QStringLiteral("a")}), BusCliState(BusCliError{QStringLiteral("b")}));
    EXPECT_EQ(BusCliState(EnablingCli{}), BusCliState(EnablingCli{}));
    EXPECT_NE(BusCliState(EnablingCli{}), BusCliState(EnableCliDone{}));

    BusCliCubit cubit(bindings());
    EXPECT_TRUE(cubit.is<BusCliInitial>());
    EXPECT_EQ(cubit.holderType(), QStringLiteral("BusCliCubit"));
    record(cubit);
    // The second reset adds nothing to the list, so a reset from BusCliInitial publishes no
    // change.
    cubit.publishUninstallCliDone();
    cubit.resetInstallationFlow();
    cubit.resetInstallationFlow();
    EXPECT_EQ(published, (QStringList{QStringLiteral("UninstallCliDone()"), QStringLiteral("BusCliInitial()")}));
}

TEST_F(BusCliCubitTest, ToolFolderFollowsTheInstallationFolderInEitherPathStyle)
{
    BusCliCubit windows(bindings(), PathStyle::Windows);
    // Windows style turns the slashes into backslashes and appends the tool folder name; the CLI
    // and the core record both get the result.
    windows._syncBasedCmdAfterExtract(QStringLiteral("D:/stack/tools"));
    EXPECT_EQ(appInfor.cliInfor->basedCmd, QStringLiteral("D:\\stack\\tools\\tamso-bus-cli"));
    EXPECT_EQ(appInfor.coreInfor->basedCmd, QStringLiteral("D:\\stack\\tools\\tamso-bus-cli"));

    BusCliCubit posix(bindings(), PathStyle::Posix);
    posix._syncBasedCmdAfterExtract(QStringLiteral("/srv/my stack"));
    EXPECT_EQ(appInfor.cliInfor->basedCmd, QStringLiteral("/srv/my stack/tamso-bus-cli"));

    appInfor.coreInfor.reset();
    // Both records are needed: with the core record reset, the call throws TextFailure.
    EXPECT_THROW(posix._syncBasedCmdAfterExtract(QStringLiteral("/srv")), TextFailure);
}

TEST_F(BusCliCubitTest, PresentToolIsUsedWithoutDownload)
{
    // Even beside a non-empty unpack folder of the package.
    writeFile(stack.installationDir() + QStringLiteral("/tamso-bus-cli_0.5.5/old.txt"), "old");
    appInfor.cliInfor->version = QStringLiteral("0.4.0");
    // The emptied basedCmd and the older version show that the stored record gets the present
    // tool's folder while its version is kept as it was.
    appInfor.cliInfor->basedCmd.clear();
    stack.setBusService(QStringLiteral("TamsoBUS"), BusServiceState::Running);
    BusCliCubit cubit(bindings());
    record(cubit);

    runTask(cubit.ensureCliDownloadedOnly());

    EXPECT_EQ(published, (QStringList{QStringLiteral("InstallingBusCli(message: %1)").arg(preparing),
                                      QStringLiteral("CliPackageReady()")}));
    // No request reached the server, so the tool was found in place and nothing was downloaded.
    EXPECT_TRUE(server.requestedPaths().isEmpty());
    ASSERT_TRUE(storedCli());
    EXPECT_EQ(storedCli()->basedCmd, stack.basedCmd());
    EXPECT_EQ(storedCli()->version, QStringLiteral("0.4.0"));
    ASSERT_TRUE(storedCore());
    EXPECT_EQ(storedCore()->basedCmd, stack.basedCmd());
    EXPECT_TRUE(logText().contains(QStringLiteral("TamsoBUS exists and is running.\n")));
}

TEST_F(BusCliCubitTest, MissingToolIsDownloadedWithThePollingPaused)
{
    const QString folder = useFreshFolder();
    // Other content of the installation folder does not matter.
    writeFile(folder + QStringLiteral("/notes.txt"), "mine");
    QList<int> pauseCounts;
    // The listener samples the pause count on each change; {1, 0} means the pause was taken once
    // and lifted once.
    const auto listener = statusPollingPause.addListener([&] { pauseCounts << statusPollingPause.count(); });
    BusCliCubit cubit(bindings());
    record(cubit);

    runTask(cubit.ensureCliDownloadedOnly());
    statusPollingPause.removeListener(listener);

    const QList<int> percentages = publishedPercentages();
    // At least three downloading steps that start at 0, rise strictly and stay below 100; after
    // them come exactly extracting, preparing and ready.
    ASSERT_GE(percentages.size(), 3);
    EXPECT_EQ(percentages.first(), 0);
    for (qsizetype i = 1; i < percentages.size(); ++i)
        EXPECT_GT(percentages[i], percentages[i - 1]);
    EXPECT_LE(percentages.last(), 99);
    EXPECT_EQ(published.mid(percentages.size()),
              (QStringList{QStringLiteral("InstallingBusCli(message: %1)").arg(extracting),
                           QStringLiteral("InstallingBusCli(message: %1)").arg(preparing),
                           QStringLiteral("CliPackageReady()")}));
    EXPECT_EQ(pauseCounts, (QList<int>{1, 0}));

    const QString toolFolder = folder + QStringLiteral("/tamso-bus-cli");
    // The request path combines the mode, the platform folder and the versioned package name.
    EXPECT_EQ(server.requestedPaths(),
              QStringList{QStringLiteral("/slow/windows/tamso-bus-cli/tamso-bus-cli_0.5.5.zip")});
    ASSERT_TRUE(storedCli());
    EXPECT_EQ(storedCli()->basedCmd, toolFolder);
    EXPECT_EQ(storedCli()->version, QStringLiteral("0.5.5"));
    EXPECT_EQ(storedCore()->basedCmd, toolFolder);
    // The bus services were installed by the downloaded tool.
    EXPECT_EQ(stack.busService(QStringLiteral("TamsoBUS")), BusServiceState::Running);
    // The simulated stack records each call, so this shows the downloaded tool installing the
    // service from its new folder.
    EXPECT_TRUE(stack.callTexts().contains(test_support::toolCall(QStringLiteral("--install-service ") + toolFolder)));
}

TEST_F(BusCliCubitTest, NonEmptyUnpackFolderStopsTheFlowUnlessAnEarlierInstallIsAllowed)
{
    const QString folder = useFreshFolder();
    writeFile(folder + QStringLiteral("/tamso-bus-cli_0.5.5/old.txt"), "old");
    useReleaseMode(QString());
    BusCliCubit cubit(bindings());
    record(cubit);

    runTask(cubit.ensureCliDownloadedOnly());
    EXPECT_EQ(published, QStringList{QStringLiteral("DirectoryExistNotEmpty()")});
    EXPECT_TRUE(server.requestedPaths().isEmpty());

    cubit.resetInstallationFlow();
    // Passing true lets the flow go on over the existing unpack folder; right after the reset the
    // download starts from 0.
    runTask(cubit.ensureCliDownloadedOnly(true));

    EXPECT_EQ(published.mid(1, 2),
              (QStringList{QStringLiteral("BusCliInitial()"),
                           QStringLiteral("InstallingBusCli(message: %1, progress: 0)").arg(downloading)}));
    EXPECT_EQ(published.last(), QStringLiteral("CliPackageReady()"));
    EXPECT_EQ(server.requestedPaths().size(), 1);
    // The unpacked tool ends up in tamso-bus-cli, beside the older unpack folder.
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/tamso-bus-cli/tamso_cli.exe")).isFile());
}

TEST_F(BusCliCubitTest, FailedDownloadEndsInErrorStoresNothingAndLiftsThePause)
{
    useFreshFolder();
    useReleaseMode(QStringLiteral("not-found"));
    // The tool record's basedCmd is noted so the test can show that a failed download leaves it
    // unchanged.
    const QString basedCmdBefore = appInfor.cliInfor->basedCmd;
    BusCliCubit cubit(bindings());
    record(cubit);

    runTask(cubit.ensureCliDownloadedOnly());

    EXPECT_EQ(
        published,
        (QStringList{QStringLiteral("InstallingBusCli(message: %1, progress: 0)").arg(downloading),
                     QStringLiteral("BusCliError(message: Download or Extract Tamso CLI failed: HTTP Error: 404 - "
                                    "Not Found)")}));
    // The polling pause is lifted even though the flow failed.
    EXPECT_EQ(statusPollingPause.count(), 0);
    EXPECT_EQ(appInfor.cliInfor->basedCmd, basedCmdBefore);
    EXPECT_FALSE(storedCli());
    EXPECT_FALSE(storedCore());
}

TEST_F(BusCliCubitTest, StalledOrEmptyDownloadsEndInErrorAndLiftThePause)
{
    // The stall case sets a 300 ms limit so the stall shows quickly; the empty case sets a long
    // limit so only the size check can end it.
    const struct
    {
        QString mode;
        QString stallLimitMs;
        QString failure;
    } cases[] = {
        {QStringLiteral("stall"), QStringLiteral("300"), QStringLiteral("Download stalled: no data received for 300 ms")},
        {QStringLiteral("empty"), QStringLiteral("60000"),
         QStringLiteral("Invalid zip archive: the download is empty (0 bytes)")},
    };
    for (const auto &testCase : cases) {
        const QString folder = useFreshFolder();
        useReleaseMode(testCase.mode);
        setSetting(QStringLiteral("packageDownloadStallTimeoutMs"), testCase.stallLimitMs);
        BusCliCubit cubit(bindings());
        QList<int> pauseCounts;
        const auto listener = statusPollingPause.addListener([&] { pauseCounts << statusPollingPause.count(); });

        // The flow is left to run: a download that is never given up fails here
        // instead of holding the test.
        QCoro::Task<> flow = cubit.ensureCliDownloadedOnly();
        // Waits up to 30 seconds for an error state while the event loop runs; a flow that never
        // fails leaves ended false, and the assertion then reports the state it reached.
        const bool ended = QTest::qWaitFor([&] { return cubit.is<BusCliError>(); }, 30000);
        statusPollingPause.removeListener(listener);

        ASSERT_TRUE(ended) << testCase.mode.toStdString() << ": " << text(cubit.state()).toStdString();
        // Each failure text carries the same "Download or Extract Tamso CLI failed" prefix as the
        // 404 case.
        EXPECT_EQ(text(cubit.state()),
                  QStringLiteral("BusCliError(message: Download or Extract Tamso CLI failed: %1)").arg(testCase.failure));
        EXPECT_EQ(pauseCounts, (QList<int>{1, 0}));
        EXPECT_FALSE(storedCli());
        EXPECT_FALSE(repo().isTamsoCliExePresent(folder));
    }
}

TEST_F(BusCliCubitTest, StartAndStopTheStack)
{
    stack.setBusService(QStringLiteral("TamsoBUS"), BusServiceState::Running);
    BusCliCubit cubit(bindings());
    record(cubit);

    runTask(cubit.startServicesWithReconfigure());
    EXPECT_EQ(published, (QStringList{QStringLiteral("EnablingCli()"),
                                      QStringLiteral("InstallingBusCli(message: initializing...)"),
                                      QStringLiteral("EnableCliDone()")}));
    for (const QString &service :
         {QStringLiteral("postgres"), QStringLiteral("mosquitto"), QStringLiteral("tamso-core")})
        EXPECT_EQ(stack.serviceStatus(service), QStringLiteral("running")) << service.toStdString();

    published.clear();
    runTask(cubit.stopCoreDataDbServicesOnly());
    // Stopping publishes only DisablingCli and DisableCliDone, with no installing step between
    // them.
    EXPECT_EQ(published, (QStringList{QStringLiteral("DisablingCli()"), QStringLiteral("DisableCliDone()")}));
    EXPECT_EQ(stack.serviceStatus(QStringLiteral("tamso-core")), QStringLiteral("stopped"));
    // The bus services are left running.
    EXPECT_EQ(stack.busService(QStringLiteral("TamsoBUS")), BusServiceState::Running);
}

TEST_F(BusCliCubitTest, FailedStartAndStopEndInError)
{
    stack.setServiceStatus(QStringLiteral("postgres"), QStringLiteral("running"));
    stack.setServiceStatus(QStringLiteral("mosquitto"), QStringLiteral("running"));
    // The status query for tamso-core is answered with "weird" without running, so the service
    // never reaches running and the start fails with that status in its message.
    stack.addFault(
        answeringCommand({QStringLiteral("--status"), QStringLiteral("tamso-core")}, QStringLiteral("weird\n")));
    BusCliCubit cubit(bindings());
    record(cubit);

    runTask(cubit.startServicesWithReconfigure());
    EXPECT_EQ(published,
              (QStringList{QStringLiteral("EnablingCli()"),
                           QStringLiteral("BusCliError(message: Exception: Service 'tamso-core' is still 'weird' after "
                                          "initialization. Please try again or contact admin.)")}));

    published.clear();
    stack.clearFaults();
    // The stop of postgres answers with exit code 3, and the published error starts with the
    // PostgreSQL failure text.
    stack.addFault(failingCommand({QStringLiteral("--stop"), QStringLiteral("postgres")}));
    runTask(cubit.stopCoreDataDbServicesOnly());
    ASSERT_EQ(published.size(), 2);
    EXPECT_TRUE(published[1].startsWith(QStringLiteral("BusCliError(message: Failed to stop PostgreSQL: Excuted ")))
        << published[1].toStdString();
    // The broker is not stopped after the database failed.
    EXPECT_EQ(stack.serviceStatus(QStringLiteral("mosquitto")), QStringLiteral("running"));
}

TEST_F(BusCliCubitTest, CubitDestroyedDuringADownloadPublishesNothingMore)
{
    const QString folder = useFreshFolder();
    auto *cubit = new BusCliCubit(bindings());
    const QPointer<BusCliCubit> watched(cubit);
    record(*cubit);
    // Deletes the cubit at the first downloading state with progress above 0; deleteLater lets the
    // current emission finish before the cubit goes.
    QObject::connect(cubit, &StateHolderBase::stateChanged, cubit, [cubit] {
        const auto *installing = std::get_if<InstallingBusCli>(&cubit->state());
        if (installing && installing->progress.value_or(0) > 0)
            cubit->deleteLater();
    });

    runTask(cubit->ensureCliDownloadedOnly());

    // The cubit is gone and the last recorded state is a downloading one, so nothing was published
    // after the deletion.
    EXPECT_TRUE(watched.isNull());
    EXPECT_FALSE(published.isEmpty());
    EXPECT_TRUE(
        published.last().startsWith(QStringLiteral("InstallingBusCli(message: %1, progress: ").arg(downloading)))
        << published.last().toStdString();
    // The download itself went on to its end.
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/tamso-bus-cli/tamso_cli.exe")).isFile());
    EXPECT_EQ(statusPollingPause.count(), 0);
    // Nothing is stored once the cubit is gone, although the tool file was unpacked and the pause
    // was lifted.
    EXPECT_FALSE(storedCli());
}

} // namespace
