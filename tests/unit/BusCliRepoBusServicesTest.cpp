#include "home/data/bus_cli/BusCliRepo.h"

#include "platform/PlatformServices.h"
#include "platform/linux/LinuxPortOwners.h"
#include "support/StackTestFixture.h"
#include "support/TaskTestHelpers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

namespace {

using test_support::containsInOrder;
using test_support::failingCommand;
using test_support::failureText;
using test_support::freeLocalPort;
using test_support::HeldPort;
using test_support::runTask;
using test_support::scCall;
using test_support::toolCall;

const QString bus = QStringLiteral("TamsoBUS");
const QString broker = QStringLiteral("TamsoBROKER");

class BusCliRepoBusServicesTest : public test_support::StackTestFixture
{
protected:
    void setBusServices(BusServiceState busState, BusServiceState brokerState)
    {
        stack.setBusService(bus, busState);
        stack.setBusService(broker, brokerState);
    }
    QString installCall() const { return toolCall(QStringLiteral("--install-service ") + basedCmd()); }
    void expectBusServices(BusServiceState state) const
    {
        EXPECT_EQ(stack.busService(bus), state);
        EXPECT_EQ(stack.busService(broker), state);
    }
    // The failure text of `excuteCLICmd` for the tool command `arguments`.
    QString commandFailurePrefix(const QString &arguments) const
    {
        return QStringLiteral("Excuted %1 %2 catch error: ").arg(stack.toolPath(), arguments);
    }
};

// --- startServiceWithFallback ---------------------------------------------------

TEST_F(BusCliRepoBusServicesTest, BothServicesPresentAreStartedThroughTheTool)
{
    setBusServices(BusServiceState::Stopped, BusServiceState::Stopped);

    runTask(repo().startServiceWithFallback(basedCmd()));

    EXPECT_EQ(stack.callTexts(),
              (QStringList{scCall(QStringLiteral("query TamsoBROKER")), scCall(QStringLiteral("query TamsoBUS")),
                           toolCall(QStringLiteral("--start-service true"))}));
    // Both questions go out before either answer arrives.
    EXPECT_EQ(logLines().mid(0, 6),
              (QStringList{QStringLiteral("Starting tamsobus with fallback...\n"),
                           QStringLiteral("Checking if Windows service 'TamsoBROKER' exists...\n"),
                           QStringLiteral("Checking if Windows service 'TamsoBUS' exists...\n"),
                           QStringLiteral("Service 'TamsoBROKER' exists: true\n"),
                           QStringLiteral("Service 'TamsoBUS' exists: true\n"),
                           QStringLiteral("Service  exists, starting via Windows service...\n")}));
    EXPECT_TRUE(
        containsInOrder(logLines(), {QStringLiteral("Excute cmd: --start-service true\n"), QStringLiteral("Done\n")}));
    expectBusServices(BusServiceState::Running);
}

TEST_F(BusCliRepoBusServicesTest, AMissingServiceIsInstalledFromTheToolFolderThenStarted)
{
    const struct
    {
        BusServiceState bus;
        BusServiceState broker;
    } cases[] = {
        {BusServiceState::Running, BusServiceState::Absent},
        {BusServiceState::Absent, BusServiceState::Stopped},
        {BusServiceState::Absent, BusServiceState::Absent},
    };
    BusCliRepo repository = repo();
    for (const auto &testCase : cases) {
        setBusServices(testCase.bus, testCase.broker);
        stack.clearCalls();

        runTask(repository.startServiceWithFallback(basedCmd()));

        EXPECT_EQ(stack.callTexts(),
                  (QStringList{scCall(QStringLiteral("query TamsoBROKER")), scCall(QStringLiteral("query TamsoBUS")),
                               installCall(), toolCall(QStringLiteral("--start-service true"))}));
        // The folder is one argument.
        EXPECT_EQ(stack.calls()[2].args, (QStringList{QStringLiteral("--install-service"), basedCmd()}));
        EXPECT_TRUE(
            containsInOrder(logLines(), {QStringLiteral("Service 'TamsoCLI' does not exist, installing via CLI...\n"),
                                         QStringLiteral("Excute cmd: --install-service %1\n").arg(basedCmd()),
                                         QStringLiteral("Excute cmd: --start-service true\n")}));
        expectBusServices(BusServiceState::Running);
    }
}

TEST_F(BusCliRepoBusServicesTest, FailedStartOfPresentServicesCarriesThePrefixTwice)
{
    setBusServices(BusServiceState::Stopped, BusServiceState::Stopped);
    stack.addFault(failingCommand({QStringLiteral("--start-service")}));

    const auto text = failureText(repo().startServiceWithFallback(basedCmd()));

    ASSERT_TRUE(text);
    const QString prefix = QStringLiteral("Failed to start service 'TamsoCLI': ");
    const QString commandFailure = text->mid(2 * prefix.size());
    EXPECT_TRUE(text->startsWith(prefix + prefix + commandFailurePrefix(QStringLiteral("--start-service true"))))
        << text->toStdString();
    EXPECT_TRUE(text->endsWith(QStringLiteral("boom")));
    EXPECT_TRUE(containsInOrder(
        logLines(),
        {QStringLiteral("Error starting service 'TamsoCLI' via Windows service: %1\n").arg(commandFailure),
         QStringLiteral("Error in startServiceWithFallback for 'TamsoCLI': %1%2\n").arg(prefix, commandFailure)}));
}

TEST_F(BusCliRepoBusServicesTest, FailedInstallEndsTheFallback)
{
    setBusServices(BusServiceState::Absent, BusServiceState::Absent);
    stack.addFault(failingCommand({QStringLiteral("--install-service")}));

    const auto text = failureText(repo().startServiceWithFallback(basedCmd()));

    ASSERT_TRUE(text);
    const QString expectedStart = QStringLiteral("Failed to start service 'TamsoCLI': ") +
                                  commandFailurePrefix(QStringLiteral("--install-service ") + basedCmd());
    EXPECT_TRUE(text->startsWith(expectedStart)) << text->toStdString();
    EXPECT_FALSE(stack.callTexts().contains(toolCall(QStringLiteral("--start-service true"))));
    EXPECT_EQ(logLines().last(), QStringLiteral("Error in startServiceWithFallback for 'TamsoCLI': %1\n")
                                     .arg(text->mid(QStringLiteral("Failed to start service 'TamsoCLI': ").size())));
}

// --- stopServiceWithFallback ----------------------------------------------------

TEST_F(BusCliRepoBusServicesTest, StopRunsTheToolsStopAndReportsItsFailure)
{
    setBusServices(BusServiceState::Running, BusServiceState::Running);
    BusCliRepo repository = repo();

    runTask(repository.stopServiceWithFallback(basedCmd()));
    EXPECT_EQ(stack.callTexts(), QStringList{toolCall(QStringLiteral("--stop-service true"))});
    EXPECT_EQ(logLines().first(), QStringLiteral("Stopping tamsobus with fallback...\n"));
    expectBusServices(BusServiceState::Stopped);

    stack.addFault(failingCommand({QStringLiteral("--stop-service")}));
    const auto text = failureText(repository.stopServiceWithFallback(basedCmd()));
    ASSERT_TRUE(text);
    const QString prefix = QStringLiteral("Failed to stop service 'TamsoCLI': ");
    EXPECT_TRUE(text->startsWith(prefix + commandFailurePrefix(QStringLiteral("--stop-service true"))))
        << text->toStdString();
    EXPECT_EQ(logLines().last(),
              QStringLiteral("Error in stopServiceWithFallback for 'TamsoCLI': %1\n").arg(text->mid(prefix.size())));
}

// --- uninstallServiceWithFallback ----------------------------------------------

TEST_F(BusCliRepoBusServicesTest, UninstallLogsOneFailureLinePerServiceAlreadyRemoved)
{
    setBusServices(BusServiceState::Running, BusServiceState::Stopped);

    runTask(repo().uninstallServiceWithFallback(basedCmd()));

    // The tool removes both; `sc stop` then fails and `sc delete` is not run.
    EXPECT_EQ(stack.callTexts(),
              (QStringList{toolCall(QStringLiteral("--uninstall-service true")),
                           scCall(QStringLiteral("stop TamsoBROKER")), scCall(QStringLiteral("stop TamsoBUS"))}));
    QStringList stopLines;
    for (const QString &line : logLines()) {
        if (line.startsWith(QStringLiteral("stop and delete ")))
            stopLines << line;
    }
    ASSERT_EQ(stopLines.size(), 2);
    EXPECT_TRUE(
        stopLines[0].startsWith(QStringLiteral("stop and delete TamsoBROKER: ShellException(sc stop TamsoBROKER")))
        << stopLines[0].toStdString();
    EXPECT_TRUE(stopLines[1].startsWith(QStringLiteral("stop and delete TamsoBUS: ShellException(sc stop TamsoBUS")))
        << stopLines[1].toStdString();
    EXPECT_TRUE(stopLines[1].endsWith(QStringLiteral(")\n")));
    EXPECT_EQ(logLines().first(), QStringLiteral("Uninstalling tamsobus with fallback...\n"));
    // `sc` runs are not logged as commands.
    EXPECT_FALSE(logText().contains(QStringLiteral("Excute cmd: sc")));
    expectBusServices(BusServiceState::Absent);
}

TEST_F(BusCliRepoBusServicesTest, UninstallRemovesWhatTheToolLeftWithSc)
{
    setBusServices(BusServiceState::Running, BusServiceState::Running);
    // The tool answers without removing anything.
    SimulatedFault noop;
    noop.argsPrefix = QStringList{QStringLiteral("--uninstall-service")};
    noop.standardOutput = QStringLiteral("nothing to do\n");
    stack.addFault(noop);

    runTask(repo().uninstallServiceWithFallback(basedCmd()));

    EXPECT_EQ(stack.callTexts(),
              (QStringList{toolCall(QStringLiteral("--uninstall-service true")),
                           scCall(QStringLiteral("stop TamsoBROKER")), scCall(QStringLiteral("delete TamsoBROKER")),
                           scCall(QStringLiteral("stop TamsoBUS")), scCall(QStringLiteral("delete TamsoBUS"))}));
    EXPECT_TRUE(containsInOrder(logLines(), {QStringLiteral("stop and delete TamsoBROKER successful\n"),
                                             QStringLiteral("stop and delete TamsoBUS successful\n")}));
    expectBusServices(BusServiceState::Absent);
}

TEST_F(BusCliRepoBusServicesTest, FailedToolUninstallEndsTheUninstall)
{
    setBusServices(BusServiceState::Running, BusServiceState::Running);
    stack.addFault(failingCommand({QStringLiteral("--uninstall-service")}));

    const auto text = failureText(repo().uninstallServiceWithFallback(basedCmd()));

    ASSERT_TRUE(text);
    EXPECT_TRUE(text->startsWith(commandFailurePrefix(QStringLiteral("--uninstall-service true"))))
        << text->toStdString();
    EXPECT_EQ(stack.callTexts(), QStringList{toolCall(QStringLiteral("--uninstall-service true"))});
    expectBusServices(BusServiceState::Running);
}

// --- ensureTamsoBusServiceHealthy ------------------------------------------------

TEST_F(BusCliRepoBusServicesTest, MissingBusIsInstalledAndStarted)
{
    setBusServices(BusServiceState::Absent, BusServiceState::Running);

    runTask(repo().ensureTamsoBusServiceHealthy(basedCmd()));

    EXPECT_EQ(stack.callTexts(),
              (QStringList{scCall(QStringLiteral("query TamsoBUS")), scCall(QStringLiteral("query TamsoBROKER")),
                           scCall(QStringLiteral("query TamsoBUS")), installCall(),
                           toolCall(QStringLiteral("--start-service true"))}));
    EXPECT_TRUE(containsInOrder(logLines(), {QStringLiteral("TamsoBUS does not exist, installing/starting...\n"),
                                             QStringLiteral("Starting tamsobus with fallback...\n")}));
    expectBusServices(BusServiceState::Running);
}

TEST_F(BusCliRepoBusServicesTest, RunningBusIsLeftAlone)
{
    // Only TamsoBUS is examined.
    setBusServices(BusServiceState::Running, BusServiceState::Absent);

    runTask(repo().ensureTamsoBusServiceHealthy(basedCmd()));

    EXPECT_EQ(stack.callTexts(),
              (QStringList{scCall(QStringLiteral("query TamsoBUS")), scCall(QStringLiteral("query TamsoBUS"))}));
    EXPECT_EQ(logLines().last(), QStringLiteral("TamsoBUS exists and is running.\n"));
    EXPECT_EQ(stack.busService(broker), BusServiceState::Absent);
}

TEST_F(BusCliRepoBusServicesTest, StoppedBusIsRemovedReinstalledAndStarted)
{
    setBusServices(BusServiceState::Stopped, BusServiceState::Running);

    runTask(repo().ensureTamsoBusServiceHealthy(basedCmd()));

    EXPECT_EQ(stack.callTexts(),
              (QStringList{scCall(QStringLiteral("query TamsoBUS")), scCall(QStringLiteral("query TamsoBUS")),
                           toolCall(QStringLiteral("--uninstall-service true")),
                           scCall(QStringLiteral("stop TamsoBROKER")), scCall(QStringLiteral("stop TamsoBUS")),
                           installCall(), toolCall(QStringLiteral("--start-service true"))}));
    EXPECT_TRUE(
        containsInOrder(logLines(), {QStringLiteral("TamsoBUS exists but is not running. Reinstalling service...\n"),
                                     QStringLiteral("Uninstalling tamsobus with fallback...\n"),
                                     QStringLiteral("Excute cmd: --install-service %1\n").arg(basedCmd()),
                                     QStringLiteral("Excute cmd: --start-service true\n")}));
    expectBusServices(BusServiceState::Running);
}

TEST_F(BusCliRepoBusServicesTest, RepairFailureIsPrefixed)
{
    setBusServices(BusServiceState::Stopped, BusServiceState::Stopped);
    stack.addFault(failingCommand({QStringLiteral("--install-service")}));

    const auto text = failureText(repo().ensureTamsoBusServiceHealthy(basedCmd()));

    ASSERT_TRUE(text);
    EXPECT_TRUE(text->startsWith(QStringLiteral("ensureTamsoBusServiceHealthy failed: ") +
                                 commandFailurePrefix(QStringLiteral("--install-service ") + basedCmd())))
        << text->toStdString();
    EXPECT_EQ(logLines().last(), *text + QLatin1Char('\n'));
    EXPECT_FALSE(stack.callTexts().contains(toolCall(QStringLiteral("--start-service true"))));
}

// --- startCli and disableCli ------------------------------------------------------

TEST_F(BusCliRepoBusServicesTest, EnableStartsBusServicesThenTheStackInOrder)
{
    const AppPortConfigModel ports = storeFreePorts();
    setBusServices(BusServiceState::Running, BusServiceState::Running);
    stack.setServiceStatus(QStringLiteral("postgres"), QStringLiteral("stopped"));
    stack.setServiceStatus(QStringLiteral("mosquitto"), QStringLiteral("initialized"));
    stack.setServiceStatus(QStringLiteral("tamso-core"), QStringLiteral("stopped"));

    runTask(repo().startCli(basedCmd()));

    EXPECT_EQ(
        stack.callTexts(),
        (QStringList{scCall(QStringLiteral("query TamsoBROKER")), scCall(QStringLiteral("query TamsoBUS")),
                     toolCall(QStringLiteral("--start-service true")), toolCall(QStringLiteral("--status postgres")),
                     toolCall(QStringLiteral("utils --check-port %1").arg(*ports.postgresPort)),
                     toolCall(QStringLiteral("--start postgres")), toolCall(QStringLiteral("--status mosquitto")),
                     toolCall(QStringLiteral("utils --check-port %1").arg(*ports.uplinkPort)),
                     toolCall(QStringLiteral("--start mosquitto")), toolCall(QStringLiteral("--status tamso-core")),
                     toolCall(QStringLiteral("utils --check-port %1").arg(*ports.downlinkPort)),
                     toolCall(QStringLiteral("--start tamso-core"))}));
    for (const QString &service :
         {QStringLiteral("postgres"), QStringLiteral("mosquitto"), QStringLiteral("tamso-core")})
        EXPECT_EQ(stack.serviceStatus(service), QStringLiteral("running"));
}

TEST_F(BusCliRepoBusServicesTest, EnableGoesOnAfterAReinitialisedService)
{
    storeFreePorts();
    setBusServices(BusServiceState::Running, BusServiceState::Running);
    stack.setServiceStatus(QStringLiteral("postgres"), QStringLiteral("running"));
    stack.setServiceStatus(QStringLiteral("mosquitto"), QStringLiteral("uninitialized"));
    stack.setServiceStatus(QStringLiteral("tamso-core"), QStringLiteral("uninitialized"));

    runTask(repo().startCli(basedCmd()));

    EXPECT_TRUE(
        containsInOrder(stack.callTexts(), {toolCall(QStringLiteral("--reinitialize mosquitto")),
                                            toolCall(QStringLiteral("--status tamso-core")),
                                            toolCall(QStringLiteral("reinit --name tamso-core --version 1.1.1"))}));
    EXPECT_EQ(stack.serviceStatus(QStringLiteral("mosquitto")), QStringLiteral("initialized"));
    EXPECT_EQ(stack.serviceStatus(QStringLiteral("tamso-core")), QStringLiteral("initialized"));
}

TEST_F(BusCliRepoBusServicesTest, EnableWithTheBrokerPortTakenStopsBeforeTheCore)
{
    const HeldPort held;
    ASSERT_TRUE(held.isValid());
    AppPortConfigModel config = storeFreePorts();
    config.uplinkPort = held.port();
    storePortConfig(config);
    setBusServices(BusServiceState::Running, BusServiceState::Running);
    stack.setServiceStatus(QStringLiteral("postgres"), QStringLiteral("running"));
    stack.setServiceStatus(QStringLiteral("mosquitto"), QStringLiteral("stopped"));
    stack.setServiceStatus(QStringLiteral("tamso-core"), QStringLiteral("stopped"));

    const auto text = failureText(repo().startCli(basedCmd()));

    const QString expected =
        QStringLiteral("Enable CLI failed: Data port %1 is occupied. Please reconfigure.").arg(held.port());
    EXPECT_EQ(text, expected);
    EXPECT_EQ(logLines().last(), expected + QLatin1Char('\n'));
    for (const QString &call : stack.callTexts())
        EXPECT_FALSE(call.contains(QStringLiteral("tamso-core"))) << call.toStdString();
    EXPECT_EQ(stack.serviceStatus(QStringLiteral("tamso-core")), QStringLiteral("stopped"));
}

TEST_F(BusCliRepoBusServicesTest, APortTakenNamesWhoHoldsItUnderTheTextAndInTheLog)
{
    const HeldPort held; // held by this very test program
    ASSERT_TRUE(held.isValid());
    AppPortConfigModel config = storeFreePorts();
    config.uplinkPort = held.port();
    storePortConfig(config);
    setBusServices(BusServiceState::Running, BusServiceState::Running);
    stack.setServiceStatus(QStringLiteral("postgres"), QStringLiteral("running"));
    stack.setServiceStatus(QStringLiteral("mosquitto"), QStringLiteral("stopped"));
    platform::PlatformServices platformServices;
    platformServices.portOwners = std::make_unique<platform::LinuxPortOwners>();
    AppBindings withPortOwners = bindings();
    withPortOwners.platform = &platformServices;

    const auto text = failureText(BusCliRepo(withPortOwners).startCli(basedCmd()));

    const QString holder = QStringLiteral("%1 (PID %2)")
                               .arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName())
                               .arg(QCoreApplication::applicationPid());
    EXPECT_EQ(text, QStringLiteral("Enable CLI failed: Data port %1 is occupied. Please reconfigure.\n%2")
                        .arg(QString::number(held.port()), holder));
    EXPECT_TRUE(containsInOrder(logLines(), {QStringLiteral("Port %1 is occupied\n").arg(held.port()),
                                             QStringLiteral("Port %1 is held by %2\n").arg(held.port()).arg(holder),
                                             QStringLiteral("Uplink port %1 is occupied\n").arg(held.port())}));
}

TEST_F(BusCliRepoBusServicesTest, EnableFailureTextsByStep)
{
    const HeldPort held;
    ASSERT_TRUE(held.isValid());
    BusCliRepo repository = repo();

    // The database port taken.
    AppPortConfigModel config = storeFreePorts();
    config.postgresPort = held.port();
    storePortConfig(config);
    setBusServices(BusServiceState::Running, BusServiceState::Running);
    stack.setServiceStatus(QStringLiteral("postgres"), QStringLiteral("stopped"));
    EXPECT_EQ(
        failureText(repository.startCli(basedCmd())),
        QStringLiteral("Enable CLI failed: PostgreSQL port %1 is occupied. Please reconfigure.").arg(held.port()));

    // The core port taken.
    config = storeFreePorts();
    config.downlinkPort = held.port();
    storePortConfig(config);
    stack.setServiceStatus(QStringLiteral("mosquitto"), QStringLiteral("running"));
    stack.setServiceStatus(QStringLiteral("tamso-core"), QStringLiteral("stopped"));
    EXPECT_EQ(
        failureText(repository.startCli(basedCmd())),
        QStringLiteral("Enable CLI failed: Tamso-core port %1 is occupied. Please reconfigure.").arg(held.port()));

    // A failed start command: the operation's own message.
    storeFreePorts();
    stack.setServiceStatus(QStringLiteral("postgres"), QStringLiteral("stopped"));
    stack.addFault(failingCommand({QStringLiteral("--start"), QStringLiteral("postgres")}));
    auto text = failureText(repository.startCli(basedCmd()));
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->startsWith(QStringLiteral("Enable CLI failed: Failed to start PostgreSQL: ") +
                                 commandFailurePrefix(QStringLiteral("--start postgres"))))
        << text->toStdString();

    // The bus services cannot be started: three prefixes.
    stack.clearFaults();
    stack.addFault(failingCommand({QStringLiteral("--start-service")}));
    text = failureText(repository.startCli(basedCmd()));
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->startsWith(QStringLiteral("Enable CLI failed: Failed to start service 'TamsoCLI': Failed to "
                                                "start service 'TamsoCLI': ") +
                                 commandFailurePrefix(QStringLiteral("--start-service true"))))
        << text->toStdString();
}

TEST_F(BusCliRepoBusServicesTest, DisableStopsCoreDatabaseBrokerThenBusServices)
{
    setBusServices(BusServiceState::Running, BusServiceState::Running);
    for (const QString &service :
         {QStringLiteral("postgres"), QStringLiteral("mosquitto"), QStringLiteral("tamso-core")})
        stack.setServiceStatus(service, QStringLiteral("running"));

    runTask(repo().disableCli(basedCmd()));

    EXPECT_EQ(
        stack.callTexts(),
        (QStringList{scCall(QStringLiteral("query TamsoBROKER")), scCall(QStringLiteral("query TamsoBUS")),
                     toolCall(QStringLiteral("--start-service true")), toolCall(QStringLiteral("--status tamso-core")),
                     toolCall(QStringLiteral("--stop tamso-core")), toolCall(QStringLiteral("--status postgres")),
                     toolCall(QStringLiteral("--stop postgres")), toolCall(QStringLiteral("--status mosquitto")),
                     toolCall(QStringLiteral("--stop mosquitto")), toolCall(QStringLiteral("--stop-service true"))}));
    expectBusServices(BusServiceState::Stopped);
}

TEST_F(BusCliRepoBusServicesTest, DisableSkipsTheRestAfterAFailure)
{
    setBusServices(BusServiceState::Running, BusServiceState::Running);
    for (const QString &service :
         {QStringLiteral("postgres"), QStringLiteral("mosquitto"), QStringLiteral("tamso-core")})
        stack.setServiceStatus(service, QStringLiteral("running"));
    stack.addFault(failingCommand({QStringLiteral("--stop"), QStringLiteral("postgres")}));

    const auto text = failureText(repo().disableCli(basedCmd()));

    ASSERT_TRUE(text);
    EXPECT_TRUE(text->startsWith(QStringLiteral("Disable CLI failed: Failed to stop PostgreSQL: ") +
                                 commandFailurePrefix(QStringLiteral("--stop postgres"))))
        << text->toStdString();
    EXPECT_EQ(logLines().last(), *text + QLatin1Char('\n'));
    EXPECT_EQ(stack.callTexts().last(), toolCall(QStringLiteral("--stop postgres")));
    EXPECT_EQ(stack.serviceStatus(QStringLiteral("mosquitto")), QStringLiteral("running"));
    expectBusServices(BusServiceState::Running);
}

} // namespace
