/*
 * Runs BusCliRepo's service-port and address tasks against a simulated stack that records every
 * tool invocation as text, then checks the call log, the port configuration in secure storage and
 * the log lines. The helpers below build expected call texts in the same form the stack records
 * them, so whole call sequences can be compared. Simulated failures added to the stack make chosen
 * commands fail or answer fixed text, which drives the failure and port-search paths. Many tests
 * loop over cases inside one fixture, so each iteration resets the calls, failures, stored secrets
 * or service statuses it depends on.
 */
#include "home/data/bus_cli/BusCliRepo.h"

#include "common/models/DefaultAppInfo.h"
#include "platform/PlatformServices.h"
#include "support/PlatformFakes.h"
#include "support/StackTestFixture.h"
#include "support/TaskTestHelpers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QStringList>

namespace {

using test_support::answeringCommand;
using test_support::failingCommand;
using test_support::failureText;
using test_support::runTask;
using test_support::toolCall;

// Program name at the start of every recorded call; commandText cuts this many characters off a
// call text to put the real tool path in its place.
const QString toolName = QStringLiteral("tamso_cli.exe");

// "tamso_cli.exe modify --name {service} --field {field} --value {value}" as the call log shows it.
QString modifyCall(const QString &service, const QString &field, const QString &value)
{
    // The arguments fill %1..%3 in order, so modifyCall("postgres", "dbport", "5432") records as
    // toolCall("modify --name postgres --field dbport --value 5432").
    return toolCall(QStringLiteral("modify --name %1 --field %2 --value %3").arg(service, field, value));
}

// Integer overload so ports can be passed directly; QString::number formats them in plain decimal,
// e.g. 5432 becomes "5432".
QString modifyCall(const QString &service, const QString &field, int value)
{
    return modifyCall(service, field, QString::number(value));
}

// The status query takes no subcommand: "--status postgres" is recorded as is.
QString statusCall(const QString &service)
{
    return toolCall(QStringLiteral("--status ") + service);
}

// Format of one free-port query; the search tests expect one of these for every port tried, in
// ascending order.
QString checkPortCall(int port)
{
    return toolCall(QStringLiteral("utils --check-port %1").arg(port));
}

// The three database-port writes, the two broker-port writes, in the tool's order.
QStringList portWriteCalls(int databasePort, int brokerPort)
{
    // The database port goes to three services and the broker port to two, always in this order;
    // the core service's own port and mask port are not part of it, so each test appends whatever
    // follows.
    return {modifyCall(QStringLiteral("postgres"), QStringLiteral("dbport"), databasePort),
            modifyCall(QStringLiteral("mosquitto"), QStringLiteral("dbport"), databasePort),
            modifyCall(QStringLiteral("tamso-core"), QStringLiteral("dbport"), databasePort),
            modifyCall(QStringLiteral("mosquitto"), QStringLiteral("port"), brokerPort),
            modifyCall(QStringLiteral("tamso-core"), QStringLiteral("mqtt_port"), brokerPort)};
}

// Matches exactly the three arguments of a check for this port, and makes the tool print the
// answer plus a newline instead of checking a real socket; the search tests send mixed-case
// answers such as "FALSE" and "TRUE".
SimulatedFault answerPortCheck(int port, const QString &answer)
{
    return answeringCommand({QStringLiteral("utils"), QStringLiteral("--check-port"), QString::number(port)},
                            answer + QLatin1Char('\n'));
}

// Shares the simulated stack, the secret store, the app info record and the log with every test
// below.
class ServiceConfigTest : public test_support::StackTestFixture
{
protected:
    // Reads the port configuration back through secure storage; a failed load is recorded as a
    // test failure but data() is still returned, and nullopt means nothing has been stored.
    std::optional<AppPortConfigModel> storedPortConfig()
    {
        const auto loaded = runTask(secureStorage.loadAppPortConfig());
        EXPECT_TRUE(loaded.isSuccess());
        return loaded.data();
    }

    // A full tool path as the failure texts carry it.
    QString commandText(const QString &call) const { return stack.toolPath() + call.mid(toolName.size()); }
};

// --- Seed ----------------------------------------------------------------------

TEST_F(ServiceConfigTest, SeedStoresThePublicTomlPortsAndWritesThemInOrder)
{
    // Every value here differs from the fixture defaults, so the expected calls prove each one was
    // read from this text: mqtt_port 1885 and mqtt_mask_port 2122 are written to the tool but are
    // not part of the stored model.
    stack.writePublicToml(QStringLiteral("[postgres]\ndbport = 5432\n\n"
                                         "[mosquitto]\nport = 1884\n\n"
                                         "[tamso_core]\nport = 23456\nmqtt_port = 1885\nmqtt_mask_port = 2122\n"
                                         "app_url = \"https://dns.example.test:8443/app\"\n"));

    // Seeding both stores the model and applies it through the tool, returning the model it
    // stored.
    const AppPortConfigModel seeded = runTask(repo().seedAppPortConfigFromToml(basedCmd()));

    const AppPortConfigModel expected{QStringLiteral("dns.example.test"), 1884, 23456, 5432};
    EXPECT_EQ(seeded, expected);
    EXPECT_EQ(storedPortConfig(), expected);
    // Seven writes: the five shared port writes with 5432 and 1884, then the core service's
    // mqtt_port, mqtt_mask_port and port from the TOML.
    EXPECT_EQ(stack.callTexts(), (QStringList{
                                     modifyCall(QStringLiteral("postgres"), QStringLiteral("dbport"), 5432),
                                     modifyCall(QStringLiteral("mosquitto"), QStringLiteral("dbport"), 5432),
                                     modifyCall(QStringLiteral("tamso-core"), QStringLiteral("dbport"), 5432),
                                     modifyCall(QStringLiteral("mosquitto"), QStringLiteral("port"), 1884),
                                     modifyCall(QStringLiteral("tamso-core"), QStringLiteral("mqtt_port"), 1885),
                                     modifyCall(QStringLiteral("tamso-core"), QStringLiteral("mqtt_mask_port"), 2122),
                                     modifyCall(QStringLiteral("tamso-core"), QStringLiteral("port"), 23456),
                                 }));
    // A seed whose writes all succeed leaves no "apply failed" line in the log.
    EXPECT_FALSE(logText().contains(QStringLiteral("apply failed")));
}

TEST_F(ServiceConfigTest, SeedKeepsItsStoredConfigurationWhenTheFirstModifyFails)
{
    // Fixture helper writing a public.toml with database 5551, broker 2221 and core 12346; its
    // host is stack.example.test, as the expected model shows.
    writePublicTomlPorts(5551, 2221, 12346);
    // Matches any modify of the postgres service, so the very first write fails.
    stack.addFault(failingCommand({QStringLiteral("modify"), QStringLiteral("--name"), QStringLiteral("postgres")}));

    // A failed apply does not fail the seed: it still returns the model and has stored it, as the
    // next checks show.
    const AppPortConfigModel seeded = runTask(repo().seedAppPortConfigFromToml(basedCmd()));

    const AppPortConfigModel expected{QStringLiteral("stack.example.test"), 2221, 12346, 5551};
    EXPECT_EQ(seeded, expected);
    EXPECT_EQ(storedPortConfig(), expected);
    const QString firstCall = modifyCall(QStringLiteral("postgres"), QStringLiteral("dbport"), 5551);
    // The writes stop at the first failure, so only the failed postgres call is recorded.
    EXPECT_EQ(stack.callTexts(), QStringList{firstCall});
    // The last log line names the full failing command, and the failing command's output ends the
    // line.
    const QString applyFailed =
        QStringLiteral("seedAppPortConfigFromToml apply failed: Excuted %1 catch error: ").arg(commandText(firstCall));
    ASSERT_FALSE(logLines().isEmpty());
    EXPECT_TRUE(logLines().last().startsWith(applyFailed)) << logLines().last().toStdString();
    EXPECT_TRUE(logLines().last().endsWith(QStringLiteral("boom\n")));
}

TEST_F(ServiceConfigTest, SeedFailsOnAnUnusablePublicTomlBeforeStoringOrRunningAnything)
{
    // The "no file" case must run first: it relies on no public.toml existing yet, and the second
    // case writes one.
    const struct
    {
        const char *name;
        std::optional<QString> publicToml; // nothing: no file at all
        // Keys the exception is expected to name; a missing core table reports each required core
        // key separately.
        QStringList fields;
    } cases[] = {
        {"no file", std::nullopt, {QStringLiteral("public.toml (unreadable or invalid TOML)")}},
        {"no core table",
         QStringLiteral("[postgres]\ndbport = 5550\n[mosquitto]\nport = 2220\n"),
         {QStringLiteral("tamso_core"), QStringLiteral("tamso_core.port"), QStringLiteral("tamso_core.mqtt_port"),
          QStringLiteral("tamso_core.mqtt_mask_port"), QStringLiteral("tamso_core.app_url")}},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        if (testCase.publicToml)
            stack.writePublicToml(*testCase.publicToml);

        // The failure text is exactly the exception's user message built from the same field list.
        EXPECT_EQ(failureText(repo().seedAppPortConfigFromToml(basedCmd())),
                  PublicTomlIllDefinedException(testCase.fields).userMessage());
        // The TOML is checked before anything is stored or any command is run.
        EXPECT_EQ(storedPortConfig(), std::nullopt);
        EXPECT_TRUE(stack.calls().isEmpty());
    }
}

TEST_F(ServiceConfigTest, TrySkipSeedsOnlyWhenDatabaseAndBrokerBothRun)
{
    const struct
    {
        QString postgres;
        QString mosquitto;
        bool skipped;
    } cases[] = {
        {QStringLiteral("running"), QStringLiteral("running"), true},
        {QStringLiteral("running"), QStringLiteral("stopped"), false},
        {QStringLiteral("uninitialized"), QStringLiteral("running"), false},
    };
    // The default TOML yields database 5550, broker 2220, core 12345 and host stack.example.test,
    // as the stored model of the skipped case shows.
    stack.writePublicToml(SimulatedStack::defaultPublicTomlText());
    for (const auto &testCase : cases) {
        SCOPED_TRACE((testCase.postgres + QLatin1Char('/') + testCase.mosquitto).toStdString());
        // Clearing stored secrets lets each case prove whether it stored a configuration itself.
        secretStore.values.clear();
        stack.clearCalls();
        stack.setServiceStatus(QStringLiteral("postgres"), testCase.postgres);
        stack.setServiceStatus(QStringLiteral("mosquitto"), testCase.mosquitto);

        // Returns true only when both the database and the broker report "running"; any other
        // status, including "uninitialized", means no seed.
        EXPECT_EQ(runTask(repo().trySkipServicePortsWhenRunning(basedCmd())), testCase.skipped);

        const QStringList calls = stack.callTexts();
        // Both status queries are always made first, postgres then mosquitto, even when the first
        // one already rules out a skip.
        ASSERT_GE(calls.size(), 2);
        EXPECT_EQ(calls.mid(0, 2),
                  (QStringList{statusCall(QStringLiteral("postgres")), statusCall(QStringLiteral("mosquitto"))}));
        if (testCase.skipped) {
            // Two status queries plus the seven writes a seed makes.
            EXPECT_EQ(calls.size(), 2 + 7);
            EXPECT_EQ(storedPortConfig(),
                      (AppPortConfigModel{QStringLiteral("stack.example.test"), 2220, 12345, 5550}));
        } else {
            // Without the skip nothing is written or stored.
            EXPECT_EQ(calls.size(), 2);
            EXPECT_EQ(storedPortConfig(), std::nullopt);
        }
    }
}

TEST_F(ServiceConfigTest, TrySkipFailsLikeTheSeedWhenPublicTomlIsUnusable)
{
    // With both services running the task goes on to seed, and with no public.toml it fails with
    // the same message the seed gives.
    stack.setServiceStatus(QStringLiteral("postgres"), QStringLiteral("running"));
    stack.setServiceStatus(QStringLiteral("mosquitto"), QStringLiteral("running"));

    EXPECT_EQ(
        failureText(repo().trySkipServicePortsWhenRunning(basedCmd())),
        PublicTomlIllDefinedException({QStringLiteral("public.toml (unreadable or invalid TOML)")}).userMessage());
    EXPECT_EQ(storedPortConfig(), std::nullopt);
}

// --- Port write ------------------------------------------------------------------

TEST_F(ServiceConfigTest, PortWriteTakesStoredValuesThenPublicTomlThenTheBuiltInPorts)
{
    const struct
    {
        const char *name;
        AppPortConfigModel configuration;
        bool publicTomlReadable;
        int databasePort;
        int brokerPort;
        int corePort;
    } cases[] = {
        {"stored values", {QStringLiteral("dns.test"), 1900, 30000, 6000}, true, 6000, 1900, 30000},
        {"absent values from public.toml", {QStringLiteral("dns.test"), {}, {}, {}}, true, 5432, 1884, 23456},
        {"absent values, unreadable public.toml", {}, false, 5550, 2220, 12345},
        {"only the broker port stored", {{}, 1999, {}, {}}, true, 5432, 1999, 23456},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        stack.clearCalls();
        // Removing the file is how the case makes public.toml unreadable.
        if (testCase.publicTomlReadable)
            writePublicTomlPorts(5432, 1884, 23456);
        else
            QFile::remove(stack.publicTomlPath());
        // A stopped core service gets its port written directly, with no free-port check.
        stack.setServiceStatus(QStringLiteral("tamso-core"), QStringLiteral("stopped"));

        runTask(repo()._writeServicePortConfiguration(basedCmd(), testCase.configuration));

        QStringList expectedCalls = portWriteCalls(testCase.databasePort, testCase.brokerPort);
        expectedCalls << statusCall(QStringLiteral("tamso-core"))
                      << modifyCall(QStringLiteral("tamso-core"), QStringLiteral("port"), testCase.corePort);
        EXPECT_EQ(stack.callTexts(), expectedCalls);
        // The stored model is the input with only the core port filled in; fields absent in the
        // input stay absent, e.g. the second case stores host "dns.test" with no broker or
        // database port.
        EXPECT_EQ(storedPortConfig(), testCase.configuration.copyWith({.downlinkPort = testCase.corePort}));
    }
}

TEST_F(ServiceConfigTest, PortWriteGivesAnUninitialisedCoreServiceThePortThatIsFree)
{
    // The TOML says core port 23456 and the configuration 30000, yet an uninitialised core service
    // is checked and given 12345.
    writePublicTomlPorts(5550, 2220, 23456);
    stack.setServiceStatus(QStringLiteral("tamso-core"), QStringLiteral("uninitialized"));
    // The port check itself is the tool's; its answer for 12345 is fixed here so
    // that nothing else on this machine can change the outcome.
    stack.addFault(answerPortCheck(12345, QStringLiteral("true")));
    // The configuration's database and broker ports match the TOML, so only the core port choice
    // is under test.
    const AppPortConfigModel configuration{QStringLiteral("dns.test"), 2220, 30000, 5550};

    runTask(repo()._writeServicePortConfiguration(basedCmd(), configuration));

    QStringList expectedCalls = portWriteCalls(5550, 2220);
    expectedCalls << statusCall(QStringLiteral("tamso-core")) << checkPortCall(12345)
                  << modifyCall(QStringLiteral("tamso-core"), QStringLiteral("port"), 12345);
    EXPECT_EQ(stack.callTexts(), expectedCalls);
    // The checked port, not the configured 30000, is what gets stored.
    EXPECT_EQ(storedPortConfig(), configuration.copyWith({.downlinkPort = 12345}));
}

TEST_F(ServiceConfigTest, PortWriteSearchesFrom40000WhenTheCorePortIsTaken)
{
    QTcpServer holder;
    // Held by this test or by something else: either way the tool finds it taken.
    holder.listen(QHostAddress::LocalHost, 12345);
    writePublicTomlPorts(5550, 2220, 12345);
    stack.setServiceStatus(QStringLiteral("tamso-core"), QStringLiteral("uninitialized"));

    // An empty configuration takes every port from the TOML, so the taken port 12345 is the one
    // checked first.
    runTask(repo()._writeServicePortConfiguration(basedCmd(), AppPortConfigModel{}));

    const std::optional<AppPortConfigModel> stored = storedPortConfig();
    ASSERT_TRUE(stored && stored->downlinkPort);
    const int found = *stored->downlinkPort;
    // The upper bound is this test's own sanity limit on how many ports the machine may have in
    // use, not a limit of the search.
    ASSERT_GE(found, 40000);
    ASSERT_LT(found, 40100) << "unexpectedly many ports in use";
    QStringList expectedCalls = portWriteCalls(5550, 2220);
    expectedCalls << statusCall(QStringLiteral("tamso-core")) << checkPortCall(12345);
    // Each port from 40000 up to and including the one found is checked once, in order.
    for (int port = 40000; port <= found; ++port)
        expectedCalls << checkPortCall(port);
    expectedCalls << modifyCall(QStringLiteral("tamso-core"), QStringLiteral("port"), found);
    EXPECT_EQ(stack.callTexts(), expectedCalls);
    // Both outcomes of the search are logged: the taken TOML port and the free port that replaced
    // it.
    EXPECT_TRUE(logText().contains(QStringLiteral("Port 12345 is occupied\n")));
    EXPECT_TRUE(logText().contains(QStringLiteral("Port %1 is free\n").arg(found)));
}

TEST_F(ServiceConfigTest, PortWriteEndsAtTheFirstFailureWithoutStoring)
{
    const AppPortConfigModel previous{QStringLiteral("kept.test"), 1, 2, 3};
    // Deliberately different from previous, so an unchanged store shows that nothing was stored.
    const AppPortConfigModel configuration{QStringLiteral("dns.test"), 2220, 30000, 5550};
    const QString brokerPortCall = modifyCall(QStringLiteral("mosquitto"), QStringLiteral("port"), 2220);
    const struct
    {
        const char *name;
        QString coreStatus;
        SimulatedFault fault;
        QStringList calls;
        QString failurePrefix;
    } cases[] = {
        {"failed modify", QStringLiteral("stopped"),
         failingCommand({QStringLiteral("modify"), QStringLiteral("--name"), QStringLiteral("mosquitto"),
                         QStringLiteral("--field"), QStringLiteral("port")}),
         portWriteCalls(5550, 2220).mid(0, 4),
         QStringLiteral("Excuted %1 catch error: ").arg(commandText(brokerPortCall))},
        {"failed port check", QStringLiteral("uninitialized"),
         failingCommand({QStringLiteral("utils"), QStringLiteral("--check-port"), QStringLiteral("12345")}),
         portWriteCalls(5550, 2220) << statusCall(QStringLiteral("tamso-core")) << checkPortCall(12345),
         QStringLiteral("Error checking local port 12345: ")},
    };
    writePublicTomlPorts(5550, 2220, 12345);
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        stack.clearCalls();
        stack.clearFaults();
        // Re-storing the previous model each time makes every case start from the same stored
        // state.
        storePortConfig(previous);
        stack.setServiceStatus(QStringLiteral("tamso-core"), testCase.coreStatus);
        stack.addFault(testCase.fault);

        const std::optional<QString> failure =
            failureText(repo()._writeServicePortConfiguration(basedCmd(), configuration));

        ASSERT_TRUE(failure);
        EXPECT_TRUE(failure->startsWith(testCase.failurePrefix)) << failure->toStdString();
        // A simulated failing command exits with code 3, and the failure text carries that code.
        EXPECT_TRUE(failure->contains(QStringLiteral("exitCode 3"))) << failure->toStdString();
        EXPECT_EQ(stack.callTexts(), testCase.calls);
        // Storing happens only after every write and check has succeeded.
        EXPECT_EQ(storedPortConfig(), previous);
    }
}

TEST_F(ServiceConfigTest, ApplyFromStorageRunsNothingWithoutConfigurationOrToolFolder)
{
    const struct
    {
        const char *name;
        std::optional<AppPortConfigModel> stored;
        std::optional<QString> basedCmd; // nothing: no CLI record
    } cases[] = {
        {"no stored configuration", std::nullopt, stack.basedCmd()},
        {"empty basedCmd", AppPortConfigModel{{}, 2220, 12345, 5550}, QString()},
        {"no CLI record", AppPortConfigModel{{}, 2220, 12345, 5550}, std::nullopt},
    };
    writePublicTomlPorts(5550, 2220, 12345);
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        secretStore.values.clear();
        if (testCase.stored)
            storePortConfig(*testCase.stored);
        // The CLI record is dropped first and set again only when the case has one.
        appInfor.cliInfor.reset();
        if (testCase.basedCmd) {
            TamsoCliModel cli;
            cli.basedCmd = *testCase.basedCmd;
            appInfor.cliInfor = cli;
        }

        // Takes the tool folder from the app info's CLI record, not from an argument.
        runTask(repo().applyConfiguredServicePortsFromStorage());

        EXPECT_TRUE(stack.calls().isEmpty());
        // Storage is left exactly as the case set it, including empty.
        EXPECT_EQ(storedPortConfig(), testCase.stored);
    }
}

TEST_F(ServiceConfigTest, ApplyFromStorageWritesTheStoredPortsToTheToolOfTheCliRecord)
{
    writePublicTomlPorts(5550, 2220, 12345);
    // A running core service needs no port check, so the stored 30001 is written as it is.
    stack.setServiceStatus(QStringLiteral("tamso-core"), QStringLiteral("running"));
    const AppPortConfigModel stored{QStringLiteral("dns.test"), 1999, 30001, 6001};
    storePortConfig(stored);

    runTask(repo().applyConfiguredServicePortsFromStorage());

    QStringList expectedCalls = portWriteCalls(6001, 1999);
    expectedCalls << statusCall(QStringLiteral("tamso-core"))
                  << modifyCall(QStringLiteral("tamso-core"), QStringLiteral("port"), 30001);
    EXPECT_EQ(stack.callTexts(), expectedCalls);
    EXPECT_EQ(storedPortConfig(), stored);
    // The simulated tool edits public.toml, so the written core port can be seen in the file.
    EXPECT_TRUE(stack.publicTomlText().contains(QStringLiteral("port = 30001")));
}

// --- Free port search -----------------------------------------------------------------

TEST_F(ServiceConfigTest, FreePortSearchSkipsOccupiedPorts)
{
    // The answers are compared without regard to case: "false" and "FALSE" mean occupied, "TRUE"
    // means free.
    stack.addFault(answerPortCheck(40000, QStringLiteral("false")));
    stack.addFault(answerPortCheck(40001, QStringLiteral("FALSE")));
    stack.addFault(answerPortCheck(40002, QStringLiteral("TRUE")));

    // Called with no argument, the search starts at 40000.
    EXPECT_EQ(runTask(repo()._findFirstFreePortFrom()), 40002);

    EXPECT_EQ(stack.callTexts(), (QStringList{checkPortCall(40000), checkPortCall(40001), checkPortCall(40002)}));
    // Each "occupied" line is followed by the check message of the next port, so the log shows the
    // search one port at a time.
    EXPECT_TRUE(logText().contains(QStringLiteral("Port 40000 is occupied\nChecking if local port 40001 is free...\n"
                                                  "Port 40001 is occupied\nChecking if local port 40002 is free...\n"
                                                  "Port 40002 is free\n")));
}

TEST_F(ServiceConfigTest, FreePortSearchFindsARealFreePortPastHeldOnes)
{
    // Real sockets this time; a port something else already holds is just as taken.
    QTcpServer first;
    QTcpServer second;
    // Results of listen are not checked; a port something else already holds counts as taken just
    // as well.
    first.listen(QHostAddress::LocalHost, 40000);
    second.listen(QHostAddress::LocalHost, 40001);

    const int found = runTask(repo()._findFirstFreePortFrom());

    // Only a lower bound is certain, since other ports past 40001 may also be taken.
    EXPECT_GE(found, 40002);
    const QStringList calls = stack.callTexts();
    ASSERT_GE(calls.size(), 3);
    EXPECT_EQ(calls.mid(0, 3), (QStringList{checkPortCall(40000), checkPortCall(40001), checkPortCall(40002)}));
    // The search stops at the first free port, so the returned port is the last one checked.
    EXPECT_EQ(calls.last(), checkPortCall(found));
}

TEST_F(ServiceConfigTest, FreePortSearchEndsWithTheFailureOfAPortCheck)
{
    stack.addFault(answerPortCheck(40000, QStringLiteral("false")));
    // A failed check ends the search; the error names the port and no later port is tried.
    stack.addFault(failingCommand({QStringLiteral("utils"), QStringLiteral("--check-port"), QStringLiteral("40001")}));

    const std::optional<QString> failure = failureText(repo()._findFirstFreePortFrom());

    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->startsWith(QStringLiteral("Error checking local port 40001: "))) << failure->toStdString();
    EXPECT_EQ(stack.callTexts(), (QStringList{checkPortCall(40000), checkPortCall(40001)}));
}

// --- Address write -----------------------------------------------------------------

TEST_F(ServiceConfigTest, AddressWritePassesTheDnsAsOneUnchangedArgument)
{
    // Quotes, shell operators and a fake "--value" inside one string; the test shows it arrives at
    // the tool as a single argument.
    const QString dns = QStringLiteral("evil.test\" & del /q C:\\ | echo \"--value x; $(rm -rf ~)");
    writePublicTomlPorts(5550, 2220, 12345);

    // Writes server_name, ota_url and app_url with the address, then the mask port 2123, four
    // calls in all.
    runTask(repo().applyTamsoCoreDnsAndMaskPort(basedCmd(), 2123, dns));

    const QStringList fieldNames{QStringLiteral("server_name"), QStringLiteral("ota_url"), QStringLiteral("app_url")};
    const QList<SimulatedCall> calls = stack.calls();
    // Three address writes followed by the mask port write.
    ASSERT_EQ(calls.size(), 4);
    for (int i = 0; i < 3; ++i) {
        // The program is the bare tool name and the address is the last list element, so no shell
        // parses it.
        EXPECT_EQ(calls[i].program, toolName);
        EXPECT_EQ(calls[i].args,
                  (QStringList{QStringLiteral("modify"), QStringLiteral("--name"), QStringLiteral("tamso-core"),
                               QStringLiteral("--field"), fieldNames[i], QStringLiteral("--value"), dns}));
        // Quoted in the log only.
        EXPECT_TRUE(
            logLines().contains(QStringLiteral("Excute cmd: modify --name tamso-core --field %1 --value \"%2\"\n")
                                    .arg(fieldNames[i], dns)));
    }
    // The mask port is written last, as a plain number.
    EXPECT_EQ(stack.callTexts().last(),
              modifyCall(QStringLiteral("tamso-core"), QStringLiteral("mqtt_mask_port"), 2123));
}

TEST_F(ServiceConfigTest, AddressWriteGivesTheToolThePasswordAndNoLogOrFailureText)
{
    const QString password = QStringLiteral("Dns-Sesame-5521");
    const QString dns = QStringLiteral("mqtts://panel:%1@mqtt.example.com:8883").arg(password);
    // The user-info password of the address is replaced by "<hidden>" wherever a command is shown
    // as text.
    const QString shown = QStringLiteral("mqtts://panel:<hidden>@mqtt.example.com:8883");
    writePublicTomlPorts(5550, 2220, 12345);
    // Fails the third write, so the mask port is never written.
    stack.addFault(failingCommand({QStringLiteral("modify"), QStringLiteral("--name"), QStringLiteral("tamso-core"),
                                   QStringLiteral("--field"), QStringLiteral("app_url")}));

    const std::optional<QString> failure = failureText(repo().applyTamsoCoreDnsAndMaskPort(basedCmd(), 2123, dns));

    const QList<SimulatedCall> calls = stack.calls();
    // server_name, ota_url and the failed app_url; the mask port write is not reached.
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[0].args.last(), dns); // the tool gets the address whole
    EXPECT_TRUE(logLines().contains(
        QStringLiteral("Excute cmd: modify --name tamso-core --field server_name --value \"%1\"\n").arg(shown)));
    ASSERT_TRUE(failure);
    // The failure text shows the failing command with the masked, quoted address.
    EXPECT_TRUE(failure->contains(QStringLiteral("--field app_url --value \"%1\"").arg(shown)))
        << failure->toStdString();
    EXPECT_FALSE(failure->contains(password));
    EXPECT_FALSE(logText().contains(password));
}

TEST_F(ServiceConfigTest, AddressWriteEndsAtAFailedCommand)
{
    // Fails the second address write.
    stack.addFault(failingCommand({QStringLiteral("modify"), QStringLiteral("--name"), QStringLiteral("tamso-core"),
                                   QStringLiteral("--field"), QStringLiteral("ota_url")}));

    const std::optional<QString> failure =
        failureText(repo().applyTamsoCoreDnsAndMaskPort(basedCmd(), 2121, QStringLiteral("dns.test")));

    // The failure text carries the full tool path and the address in quotes.
    const QString otaCommand =
        stack.toolPath() + QStringLiteral(" modify --name tamso-core --field ota_url --value \"dns.test\"");
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->startsWith(QStringLiteral("Excuted %1 catch error: ").arg(otaCommand)))
        << failure->toStdString();
    // Only server_name and the failed ota_url ran.
    EXPECT_EQ(stack.calls().size(), 2);
}

// --- Default records -----------------------------------------------------------------

class DefaultAppInfoTest : public ServiceConfigTest
{
protected:
    // An empty folder name leaves the fake cache folder unset, so the lookup finds none; the
    // returned repository points at m_platform, so it must not outlive this fixture.
    BusCliRepo repoWithCacheFolder(const std::string &cacheFolder)
    {
        auto knownFolders = std::make_unique<test_support::FakeKnownFolders>();
        if (!cacheFolder.empty())
            knownFolders->cache = cacheFolder;
        m_platform.knownFolders = std::move(knownFolders);
        AppBindings withPlatform = bindings();
        withPlatform.platform = &m_platform;
        return BusCliRepo(withPlatform);
    }

private:
    // Owned by the fixture and given new known folders on each repoWithCacheFolder call.
    platform::PlatformServices m_platform;
};

TEST_F(DefaultAppInfoTest, DefaultRecordsTakeTheCacheFolderAndTheConfiguredDefaults)
{
    const struct
    {
        const char *name;
        bool overridden;
        QString appHost;
        QString databasePassword;
        QString accessToken;
    } cases[] = {
        {"built-in defaults", false, QStringLiteral("app.tamsodozi.vn"), QStringLiteral("corvalind"),
         QStringLiteral("Tk8xUnp3QlY5cQk=")},
        {"overridden", true, QStringLiteral("panel.example.test"), QStringLiteral("s3cr3t pw"),
         QStringLiteral("QUJDREVGR0g=")},
    };
    // A path containing a space, used unchanged as the installation folder.
    const std::string cacheFolder = "/home/operator/.cache/TamsoDozi Cache";
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        if (testCase.overridden) {
            // QSettings writes its changes when it goes out of scope at the end of this block,
            // before the defaults are read.
            QSettings ini(settingsDir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
            ini.setValue(QLatin1String(AppSettings::kDefaultAppHost), testCase.appHost);
            ini.setValue(QLatin1String(AppSettings::kDefaultDatabasePassword), testCase.databasePassword);
            ini.setValue(QLatin1String(AppSettings::kDefaultUpdateAccessToken), testCase.accessToken);
        }

        const DefaultAppInfo info = runTask(repoWithCacheFolder(cacheFolder).initializeDefaultAppInfo());

        // The CLI record and the core record both take the cache folder as their installation
        // folder.
        const QString installationDir = QString::fromStdString(cacheFolder);
        TamsoCliModel cli;
        cli.autoEnable = true;
        cli.installationDir = installationDir;
        EXPECT_EQ(info.cliInfor, cli);

        TamsoCoreModel core;
        core.autoEnable = true;
        core.installationDir = installationDir;
        core.dbUsername = QStringLiteral("tamsotech");
        core.dbPassword = testCase.databasePassword;
        core.dbName = QStringLiteral("tamsotech");
        core.dbHost = QStringLiteral("127.0.0.1");
        // The database, broker and mask ports are fixed values that settings do not change.
        core.dbPort = 5550;
        core.mqttPort = 2220;
        core.maskMqttPort = 2121;
        // The one configured host serves as MQTT host, OTA URL and app URL.
        core.mqttHost = testCase.appHost;
        core.otaUrl = testCase.appHost;
        core.otaAccessToken = testCase.accessToken;
        core.appUrl = testCase.appHost;
        EXPECT_EQ(info.coreInfor, core);

        UserModel user;
        user.userId = QStringLiteral("tamsotech");
        user.fullName = QStringLiteral("TamsoDozi User");
        user.birthday = 0;
        user.role = QStringLiteral("admin");
        user.organization = QStringLiteral("TamsoDozi");
        user.accessToken = QStringLiteral("access_token");
        user.deviceInfor = QStringLiteral("Windows Desktop App");
        EXPECT_EQ(info.userInfor, user);
    }
    // Built, not stored; and no secret in the log.
    EXPECT_TRUE(secretStore.values.empty());
    EXPECT_FALSE(logText().contains(QStringLiteral("s3cr3t")));
    // Building the defaults runs no tool command.
    EXPECT_TRUE(stack.calls().isEmpty());
}

TEST_F(DefaultAppInfoTest, MissingCacheFolderFailsWithItsReason)
{
    const QString expected = QStringLiteral("Failed to initialize default app info: cache folder unavailable");

    // An empty folder name means no cache folder, so the task fails with the reason appended.
    EXPECT_EQ(failureText(repoWithCacheFolder({}).initializeDefaultAppInfo()), expected);
    // The failure is logged exactly once, with the same text.
    EXPECT_EQ(logLines(), QStringList{expected + QLatin1Char('\n')});
}

} // namespace
