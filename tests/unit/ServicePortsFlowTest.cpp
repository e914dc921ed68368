/*
 * Checks ServicePortsFlow, which opens the service ports screen with a database port and a data
 * port. It also judges typed ports, and stores and applies chosen ports through the command line
 * tool, stopping running services when the operator agrees. The fixture supplies a scripted tool
 * with settable service statuses, public.toml contents, faults and a record of calls, plus secure
 * storage over a settable secret store. ScriptedQuestions answers the stop question and logs every
 * port display and message in order. That log shows what the operator saw and when each source was
 * read. Every flow coroutine is run to completion with runTask.
 */
#include "home/logic/service_ports/ServicePortsFlow.h"

#include "home/logic/service_ports/ServicePortsQuestions.h"
#include "platform/PlatformServices.h"
#include "platform/linux/LinuxPortOwners.h"
#include "support/ScriptedStopAnswer.h"
#include "support/StackTestFixture.h"
#include "support/TaskTestHelpers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <utility>

namespace {

using Kind = ServicePortsSubmitOutcome::Kind;
using test_support::HeldPort;
using test_support::runTask;
using test_support::toolCall;

// Answers the stop question as the test says, and notes what the fields show
// and what the operator is told, in order.
class ScriptedQuestions final : public ServicePortsQuestions, public test_support::ScriptedStopAnswer
{
public:
    // The answer comes from the ScriptedStopAnswer base, whose stopAnswer, asked count and
    // leaveWhenAsked the tests set.
    QCoro::Task<bool> askToStopServices() override { co_return answer(); }
    void showPorts(int databasePort, int dataPort) override
    {
        // Logged as "ports <database> <data>" so displays and told messages can be compared as one
        // ordered list.
        shown << QStringLiteral("ports %1 %2").arg(databasePort).arg(dataPort);
    }
    // std::exchange empties whileTold before calling it, so the action runs for the first message
    // only.
    QCoro::Task<> tellUnusableConfiguration(QString userMessage) override
    {
        shown << QStringLiteral("told ") + userMessage;
        // What the operator does while the message shows.
        if (whileTold)
            std::exchange(whileTold, nullptr)();
        co_return;
    }
    bool isStillAsking() const override { return stillAsking; }

    QStringList shown;
    std::function<void()> whileTold;
};

// Counts how often the holder of a port is looked up.
class CountingPortOwners final : public platform::PortOwners
{
public:
    // Counts every lookup, then asks the real Linux port owners, so the test sees the actual
    // holder and how often it was sought.
    std::optional<platform::PortOwner> listenerOf(std::uint16_t port) const override
    {
        ++lookups;
        return system.listenerOf(port);
    }
    platform::LinuxPortOwners system;
    // mutable so the const lookup can still count.
    mutable int lookups = 0;
};

class ServicePortsFlowTest : public test_support::StackTestFixture
{
protected:
    void setStatuses(const QString &database, const QString &data, const QString &core)
    {
        stack.setServiceStatus(QStringLiteral("postgres"), database);
        stack.setServiceStatus(QStringLiteral("mosquitto"), data);
        stack.setServiceStatus(QStringLiteral("tamso-core"), core);
    }
    // Reads back the stored app port config; empty when no record exists.
    std::optional<AppPortConfigModel> stored() { return runTask(secureStorage.loadAppPortConfig()).data(); }
    std::optional<ServicePortsSubmitOutcome> submit(int databasePort, int dataPort)
    {
        return runTask(flow.submit(databasePort, dataPort));
    }
    // Only the tool calls that contain --stop, in the order they were made.
    QStringList stops() const { return stack.callTexts().filter(QStringLiteral("--stop")); }

    ScriptedQuestions questions;
    // Declared after questions, so the flow receives the address of a member that is already
    // built.
    ServicePortsFlow flow{bindings(), &questions};
};

TEST_F(ServicePortsFlowTest, OpeningTakesTheStoredPortsOverPublicTomlOverTheDefaults)
{
    const QString stopped = QStringLiteral("stopped");
    setStatuses(stopped, stopped, stopped);
    writePublicTomlPorts(5600, 2300, 12345);
    EXPECT_EQ(runTask(flow.open()), (ServicePortsOpening{false, 5600, 2300}));

    AppPortConfigModel onlyDatabase;
    onlyDatabase.postgresPort = 6100;
    storePortConfig(onlyDatabase);
    // The stored database port 6100 overrides public.toml's 5600. The data port is absent from the
    // store, so it still comes from public.toml as 2300.
    EXPECT_EQ(runTask(flow.open()), (ServicePortsOpening{false, 6100, 2300}));

    // An unusable public.toml: the defaults stand in.
    stack.writePublicToml(QStringLiteral("[postgres]\ndbport = \"many\"\n"));
    // Only the data port falls back, to 2220, because the stored 6100 still wins for the database.
    EXPECT_EQ(runTask(flow.open()), (ServicePortsOpening{false, 6100, 2220}));

    // Without a tool folder only the defaults and the store count.
    appInfor.cliInfor->basedCmd.clear();
    stack.clearCalls();
    EXPECT_EQ(runTask(flow.open()), (ServicePortsOpening{false, 6100, 2220}));
    // No tool call is made at all, so nothing is sought through the tool without its folder.
    EXPECT_TRUE(stack.callTexts().isEmpty());
}

TEST_F(ServicePortsFlowTest, AnUnusablePublicTomlIsToldOnceAndEachSourceIsReadAfterTheMessageBeforeIt)
{
    const QString unusableText = QStringLiteral("[postgres]\ndbport = \"many\"\n");
    // The told text names every field the unusable file lacks or gets wrong, in the flow's own
    // order.
    const QString told = QStringLiteral("told Configuration file public.toml is ill-defined.\nMissing or "
                                        "wrongly-defined fields: mosquitto, tamso_core, postgres.dbport, "
                                        "mosquitto.port, tamso_core.port, tamso_core.mqtt_port, "
                                        "tamso_core.mqtt_mask_port, tamso_core.app_url");
    AppPortConfigModel storedPorts;
    storedPorts.postgresPort = 6100;
    storedPorts.uplinkPort = 6200;

    // Not running: public.toml is read once; the message shows over its
    // defaults, and the stored ports come after it.
    setStatuses(QStringLiteral("stopped"), QStringLiteral("stopped"), QStringLiteral("stopped"));
    stack.writePublicToml(unusableText);
    storePortConfig(storedPorts);
    // Displays run defaults 5550 and 2220, then the message, then the stored 6100 and 6200 over
    // them.
    EXPECT_EQ(runTask(flow.open()), (ServicePortsOpening{false, 6100, 6200}));
    EXPECT_EQ(questions.shown,
              (QStringList{QStringLiteral("ports 5550 2220"), told, QStringLiteral("ports 6100 6200")}));

    // Both running: the running check finds it unusable first; read again, the
    // same file is not told twice.
    setStatuses(QStringLiteral("running"), QStringLiteral("running"), QStringLiteral("stopped"));
    questions.shown.clear();
    // The message now comes before any display, and the two displays that follow match the first
    // open.
    EXPECT_EQ(runTask(flow.open()), (ServicePortsOpening{false, 6100, 6200}));
    EXPECT_EQ(questions.shown,
              (QStringList{told, QStringLiteral("ports 5550 2220"), QStringLiteral("ports 6100 6200")}));

    // A fix made while the message shows is read: public.toml and the store
    // are read after it is closed.
    ASSERT_TRUE(runTask(secureStorage.saveAppPortConfig(AppPortConfigModel{})).isSuccess());
    questions.shown.clear();
    questions.whileTold = [this, &storedPorts] {
        writePublicTomlPorts(5600, 2300, 12345);
        storePortConfig(storedPorts);
    };
    EXPECT_EQ(runTask(flow.open()), (ServicePortsOpening{false, 6100, 6200}));
    // The public.toml ports 5600 and 2300 fixed during the message show up right after it, so both
    // sources were read once it closed.
    EXPECT_EQ(questions.shown,
              (QStringList{told, QStringLiteral("ports 5600 2300"), QStringLiteral("ports 6100 6200")}));
}

TEST_F(ServicePortsFlowTest, WithBothServicesRunningTheirPortsAreTakenIntoTheStoreAndTheScreenMovesOn)
{
    const QString running = QStringLiteral("running");
    setStatuses(running, running, QStringLiteral("stopped"));
    writePublicTomlPorts(5600, 2300, 12345);
    const std::optional<ServicePortsOpening> opened = runTask(flow.open());
    ASSERT_TRUE(opened);
    // With database and data both running, their public.toml ports 5600 and 2300 are copied into
    // the store.
    EXPECT_TRUE(opened->servicesRunning);
    ASSERT_TRUE(stored());
    EXPECT_EQ(stored()->postgresPort, 5600);
    EXPECT_EQ(stored()->uplinkPort, 2300);
}

TEST_F(ServicePortsFlowTest, EachPortIsJudgedByItsTextThenByTheTool)
{
    setStatuses(QStringLiteral("running"), QStringLiteral("stopped"), QStringLiteral("stopped"));
    HeldPort held;
    ASSERT_TRUE(held.isValid());
    // A local port with no listener, used as the usable case.
    const int free = test_support::freeLocalPort();

    const struct
    {
        QString typed;
        PortCheckStatus verdict;
    } withoutTool[] = {
        {QStringLiteral("80a"), {std::nullopt, QStringLiteral("Enter a valid number"), false}},
        {QStringLiteral(" "), {std::nullopt, QStringLiteral("Enter a valid number"), false}},
        {QStringLiteral("0"), {false, QStringLiteral("Invalid port (1-65535)"), false}},
        {QStringLiteral("65536"), {false, QStringLiteral("Invalid port (1-65535)"), false}},
    };
    // Judged by text alone, non-digits and blanks get no verdict and a number prompt, while
    // numbers outside 1 to 65535 get a definite false.
    for (const auto &example : withoutTool)
        EXPECT_EQ(flow.verdictWithoutTool(example.typed), example.verdict) << example.typed.toStdString();
    // A valid number, even with spaces around it, gets no text verdict and is left for the tool to
    // judge.
    EXPECT_EQ(flow.verdictWithoutTool(QStringLiteral(" %1 ").arg(free)), std::nullopt);

    const struct
    {
        ServicePort service;
        int port;
        PortCheckStatus verdict;
    } withTool[] = {
        {ServicePort::Data, free, {true, std::nullopt, false}},
        {ServicePort::Data, held.port(), {false, QStringLiteral("Port is in use"), false, true}},
        // The running database holds its own port: any port is usable.
        {ServicePort::Database, held.port(), {true, QStringLiteral("Service already running"), false}},
    };
    // A free data port is usable and a held one is not, with the last flag set. The running
    // database's held port is usable because it is its own.
    for (const auto &example : withTool)
        EXPECT_EQ(runTask(flow.check(example.service, example.port)), example.verdict) << example.port;

    stack.addFault(test_support::failingCommand({QStringLiteral("utils"), QStringLiteral("--check-port")}));
    // A failing check-port command leaves the verdict open, and only the message tells why.
    const std::optional<PortCheckStatus> failed = runTask(flow.check(ServicePort::Data, free));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->verdict, std::nullopt);
    EXPECT_TRUE(failed->message.value_or(QString()).startsWith(QStringLiteral("Check failed: ")));

    // Without the tool nothing is asked.
    ASSERT_TRUE(QFile::remove(stack.toolPath()));
    // With the tool file gone, a valid number gets the not-installed message instead of a tool
    // check.
    EXPECT_FALSE(flow.isToolAvailable());
    EXPECT_EQ(
        flow.verdictWithoutTool(QString::number(free)),
        (PortCheckStatus{std::nullopt,
                         QStringLiteral("tamso_cli.exe not found; port check runs after CLI is installed."), false}));
}

TEST_F(ServicePortsFlowTest, APortInUseNamesWhoHoldsItBeneathTheText)
{
    const HeldPort held; // held by this very test program
    ASSERT_TRUE(held.isValid());
    platform::PlatformServices platformServices;
    auto owners = std::make_unique<CountingPortOwners>();
    // The raw pointer is taken before ownership moves into platformServices, so lookups can still
    // be read afterwards.
    const CountingPortOwners *counted = owners.get();
    platformServices.portOwners = std::move(owners);
    AppBindings withPortOwners = bindings();
    withPortOwners.platform = &platformServices;
    ServicePortsFlow named{withPortOwners, &questions};

    const std::optional<PortCheckStatus> verdict = runTask(named.check(ServicePort::Data, held.port()));

    // Because this test program holds the port, the holder is named by its own file name and
    // process id.
    const QString holder = QStringLiteral("%1 (PID %2)")
                               .arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName())
                               .arg(QCoreApplication::applicationPid());
    EXPECT_EQ(verdict, (PortCheckStatus{false, QStringLiteral("Port is in use\n") + holder, false, true}));
    EXPECT_TRUE(logText().contains(QStringLiteral("Port %1 is held by %2\n").arg(held.port()).arg(holder)));
    EXPECT_EQ(counted->lookups, 1) << "one lookup serves the log line and the status";
}

TEST_F(ServicePortsFlowTest, EqualPortsConflict)
{
    // Texts are compared as numbers after trimming, so " 4100" equals "4100"; texts that are not
    // numbers never conflict.
    EXPECT_EQ(ServicePortsFlow::conflict(QStringLiteral("4100"), QStringLiteral(" 4100")),
              QStringLiteral("PostgreSQL and Data ports must differ"));
    EXPECT_EQ(ServicePortsFlow::conflict(QStringLiteral("4100"), QStringLiteral("4101")), std::nullopt);
    EXPECT_EQ(ServicePortsFlow::conflict(QStringLiteral("x"), QStringLiteral("x")), std::nullopt);
}

TEST_F(ServicePortsFlowTest, ChosenPortsAreStoredWrittenAndRunningServicesStoppedWhenTheOperatorSaysSo)
{
    writePublicTomlPorts(5550, 2220, 12345);
    AppPortConfigModel kept;
    kept.dns = QStringLiteral("mqtt.plant.example");
    kept.downlinkPort = 23456;
    storePortConfig(kept);

    // The same submit runs twice, once with the operator agreeing to stop and once refusing. Both
    // runs store and write the ports.
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stop" : "keep running");
        setStatuses(QStringLiteral("running"), QStringLiteral("stopped"), QStringLiteral("running"));
        questions.stopAnswer = stop;
        questions.asked = 0;
        stack.clearCalls();

        EXPECT_EQ(submit(4100, 4200), (ServicePortsSubmitOutcome{Kind::Applied, {}}));
        // dns and downlink 23456 are kept from the earlier record, the data port 4200 becomes
        // uplink, and the database port 4100 becomes postgres.
        EXPECT_EQ(stored(), (AppPortConfigModel{QStringLiteral("mqtt.plant.example"), 4200, 23456, 4100}));
        const QStringList calls = stack.callTexts();
        EXPECT_TRUE(calls.contains(toolCall(QStringLiteral("modify --name postgres --field dbport --value 4100"))));
        EXPECT_TRUE(calls.contains(toolCall(QStringLiteral("modify --name mosquitto --field port --value 4200"))));
        // The kept downlink 23456 is written as tamso-core's port.
        EXPECT_TRUE(calls.contains(toolCall(QStringLiteral("modify --name tamso-core --field port --value 23456"))));
        EXPECT_EQ(questions.asked, 1);
        // Database before core; the data service was not running.
        const QStringList expectedStops = stop ? QStringList{toolCall(QStringLiteral("--stop postgres")),
                                                             toolCall(QStringLiteral("--stop tamso-core"))}
                                               : QStringList{};
        EXPECT_EQ(stops(), expectedStops);
    }

    // Nothing running: nothing asked.
    setStatuses(QStringLiteral("stopped"), QStringLiteral("stopped"), QStringLiteral("stopped"));
    questions.asked = 0;
    // With nothing running the ports are still applied, but the question is never asked.
    EXPECT_EQ(submit(4300, 4400), (ServicePortsSubmitOutcome{Kind::Applied, {}}));
    EXPECT_EQ(questions.asked, 0);
}

TEST_F(ServicePortsFlowTest, FailuresAreReportedAndNothingFollowsThem)
{
    setStatuses(QStringLiteral("running"), QStringLiteral("stopped"), QStringLiteral("stopped"));

    // Ports that cannot be stored are not written into the tool.
    secretStore.writeError = "store locked";
    const std::optional<ServicePortsSubmitOutcome> unstored = submit(4100, 4200);
    ASSERT_TRUE(unstored);
    EXPECT_EQ(unstored->kind, Kind::Failed);
    EXPECT_FALSE(unstored->text.isEmpty());
    EXPECT_TRUE(stack.callTexts().isEmpty());
    secretStore.writeError.reset();

    // A refused write is shown and no stop is offered.
    stack.addFault(test_support::failingCommand({QStringLiteral("modify")}));
    const std::optional<ServicePortsSubmitOutcome> unwritten = submit(4100, 4200);
    ASSERT_TRUE(unwritten);
    EXPECT_EQ(unwritten->kind, Kind::Failed);
    // A refused modify is reported as a failure, and the stop question is never reached.
    EXPECT_TRUE(unwritten->text.startsWith(QStringLiteral("Excuted "))) << unwritten->text.toStdString();
    EXPECT_EQ(questions.asked, 0);
    stack.clearFaults();

    // A stop that fails is shown.
    stack.addFault(test_support::failingCommand({QStringLiteral("--stop")}));
    const std::optional<ServicePortsSubmitOutcome> unstopped = submit(4100, 4200);
    ASSERT_TRUE(unstopped);
    EXPECT_EQ(unstopped->kind, Kind::Failed);
    EXPECT_FALSE(unstopped->text.isEmpty());
    // The question is asked once, and then the failing stop turns the outcome into a failure.
    EXPECT_EQ(questions.asked, 1);
    stack.clearFaults();

    // Without the tool the ports are stored, and the operator is told it is missing.
    ASSERT_TRUE(QFile::remove(stack.toolPath()));
    stack.clearCalls();
    EXPECT_EQ(submit(6100, 6200), (ServicePortsSubmitOutcome{
                                      Kind::Failed, QStringLiteral("Tamso CLI not found in the selected folder. "
                                                                   "Please complete the installation step first.")}));
    EXPECT_EQ(stored(), (AppPortConfigModel{QStringLiteral("127.0.0.1"), 6200, 12345, 6100}));
    EXPECT_TRUE(stack.callTexts().isEmpty());
}

TEST_F(ServicePortsFlowTest, AnOperatorWhoLeftIsToldNothingAndNothingIsStopped)
{
    setStatuses(QStringLiteral("running"), QStringLiteral("stopped"), QStringLiteral("stopped"));
    // The operator leaves at the stop question, so the submit yields no outcome and nothing is
    // stopped.
    questions.leaveWhenAsked = true;
    EXPECT_EQ(submit(4100, 4200), std::nullopt);
    EXPECT_TRUE(stops().isEmpty());

    // Gone before the ports were stored: the tool is not touched.
    stack.clearCalls();
    // After the operator has left, later submits, opens and checks all return empty, and no modify
    // reaches the tool.
    EXPECT_EQ(submit(4300, 4400), std::nullopt);
    EXPECT_EQ(runTask(flow.open()), std::nullopt);
    EXPECT_EQ(runTask(flow.check(ServicePort::Data, 4300)), std::nullopt);
    EXPECT_TRUE(stack.callTexts().filter(QStringLiteral("modify")).isEmpty());
}

} // namespace
