/*
 * Tests how BusCliRepo reads service status, checks local ports, and starts and stops the
 * postgres, mosquitto and tamso-core services through an external command-line tool. A fake tool
 * from StackTestFixture (`stack`) plays that tool. It holds a status word per service, records
 * every command it is given, and can be told to answer or fail chosen commands through faults.
 * Each test sets statuses and faults, builds a repository with repo(), and runs a coroutine with
 * runTask or failureText. It then compares the recorded tool calls, the log lines and the fake's
 * final service status. Port values come from a secret store, a public.toml file or defaults, and
 * the repository reads them in that order.
 */
#include "home/data/bus_cli/BusCliRepo.h"

#include "home/data/bus_cli/ServiceStartException.h"
#include "support/StackTestFixture.h"
#include "support/TaskTestHelpers.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

using test_support::answeringCommand;
using test_support::containsInOrder;
using test_support::failingCommand;
using test_support::failureText;
using test_support::freeLocalPort;
using test_support::HeldPort;
using test_support::runTask;
using test_support::toolCall;

using StartOperation = QCoro::Task<ResultMap> (BusCliRepo::*)(QString) const;
using StopOperation = QCoro::Task<> (BusCliRepo::*)(QString) const;

// Builds the three-key result that start operations return. Tests compare whole maps, so a result
// with an extra key such as "port" does not match this map unless the key is added.
ResultMap resultMap(bool success, const QString &action, const QString &message)
{
    return ResultMap{
        {QStringLiteral("success"), success}, {QStringLiteral("action"), action}, {QStringLiteral("message"), message}};
}

// Reuses the shared fixture as it is, so every test below gets the same fake stack, repo(),
// basedCmd() and logLines(). StartOperationTest derives from it to run parameterised cases on the
// same setup.
class BusCliRepoServiceStatusTest : public test_support::StackTestFixture
{};

// --- Status ------------------------------------------------------------------

TEST_F(BusCliRepoServiceStatusTest, StatusIsTheToolsAnswerTrimmedAndLowerCased)
{
    // postgres answers from the fake's stored status. mosquitto's answer comes from a fault
    // instead, padded with spaces and CR LF, so that trimming and lower-casing can be checked
    // against "stopped".
    stack.setServiceStatus(QStringLiteral("postgres"), QStringLiteral("running"));
    stack.addFault(
        answeringCommand({QStringLiteral("--status"), QStringLiteral("mosquitto")}, QStringLiteral("  Stopped \r\n")));
    BusCliRepo repository = repo();

    // checkServiceStatus takes the tool folder as an argument rather than reading it from the
    // stored CLI record.
    EXPECT_EQ(runTask(repository.checkServiceStatus(QStringLiteral("postgres"), basedCmd())),
              QStringLiteral("running"));
    EXPECT_EQ(runTask(repository.checkServiceStatus(QStringLiteral("mosquitto"), basedCmd())),
              QStringLiteral("stopped"));
    EXPECT_TRUE(runTask(repository.isServiceRunning(QStringLiteral("postgres"), basedCmd())));

    // Nothing is cached: the second postgres query, through isServiceRunning, issues another
    // "--status" call.
    EXPECT_EQ(stack.callTexts(), (QStringList{toolCall(QStringLiteral("--status postgres")),
                                              toolCall(QStringLiteral("--status mosquitto")),
                                              toolCall(QStringLiteral("--status postgres"))}));
    // Each status read writes two log lines, a "Checking" line before the call and a "status:"
    // line after it.
    EXPECT_EQ(
        logLines(),
        (QStringList{QStringLiteral("Checking status of postgres\n"), QStringLiteral("postgres status: running\n"),
                     QStringLiteral("Checking status of mosquitto\n"), QStringLiteral("mosquitto status: stopped\n"),
                     QStringLiteral("Checking status of postgres\n"), QStringLiteral("postgres status: running\n")}));
}

TEST_F(BusCliRepoServiceStatusTest, UnreadableStatusIsUnknown)
{
    // Every "--status" call in this test fails. The log assertions below show the failure as a
    // ShellException with exit code 3.
    stack.addFault(failingCommand({QStringLiteral("--status")}));
    BusCliRepo repository = repo();

    EXPECT_EQ(runTask(repository.checkServiceStatus(QStringLiteral("tamso-core"), basedCmd())),
              QStringLiteral("unknown"));
    // A failed read logs only the "Checking" line and the error line. No "status:" line follows,
    // even though the method still returns "unknown".
    ASSERT_EQ(logLines().size(), 2);
    EXPECT_TRUE(logLines()[1].startsWith(QStringLiteral("Error checking tamso-core status: ShellException(")))
        << logLines()[1].toStdString();
    EXPECT_TRUE(logLines()[1].contains(QStringLiteral("exitCode 3")));

    // No tool at all: the folder is missing or empty.
    EXPECT_EQ(runTask(repository.checkServiceStatus(QStringLiteral("postgres"), QString())), QStringLiteral("unknown"));
    // A folder that does not exist also gives "unknown" and logs an error, as an empty folder
    // does.
    EXPECT_EQ(
        runTask(repository.checkServiceStatus(QStringLiteral("postgres"), stack.rootDir() + QStringLiteral("/none"))),
        QStringLiteral("unknown"));
    EXPECT_TRUE(logLines().last().startsWith(QStringLiteral("Error checking postgres status: ")));
    // isServiceRunning is false whenever the status cannot be read.
    EXPECT_FALSE(runTask(repository.isServiceRunning(QStringLiteral("postgres"), QString())));
}

TEST_F(BusCliRepoServiceStatusTest, PostgresAndMosquittoRunningNeedsBothAndReadsBoth)
{
    // Each row gives the two statuses and the expected combined answer. Only "running"/"running"
    // gives true, so "initialized" does not count as running.
    const struct
    {
        QString postgres;
        QString mosquitto;
        bool expected;
    } cases[] = {
        {QStringLiteral("running"), QStringLiteral("running"), true},
        {QStringLiteral("stopped"), QStringLiteral("running"), false},
        {QStringLiteral("running"), QStringLiteral("initialized"), false},
        {QStringLiteral("uninitialized"), QStringLiteral("uninitialized"), false},
    };
    BusCliRepo repository = repo();
    for (const auto &testCase : cases) {
        stack.setServiceStatus(QStringLiteral("postgres"), testCase.postgres);
        stack.setServiceStatus(QStringLiteral("mosquitto"), testCase.mosquitto);
        // Clears the recorded calls so that each case compares only its own two reads.
        stack.clearCalls();
        EXPECT_EQ(runTask(repository.arePostgresAndMosquittoRunning(basedCmd())), testCase.expected)
            << testCase.postgres.toStdString() << "/" << testCase.mosquitto.toStdString();
        // Both services are queried even when postgres is already not running, so the check does
        // not short-circuit.
        EXPECT_EQ(stack.callTexts(), (QStringList{toolCall(QStringLiteral("--status postgres")),
                                                  toolCall(QStringLiteral("--status mosquitto"))}));
    }

    stack.clearCalls();
    const qsizetype linesBefore = logLines().size();
    // A folder made only of whitespace is treated like no folder. Nothing is called, and the later
    // line-count check shows nothing is logged either.
    EXPECT_FALSE(runTask(repository.arePostgresAndMosquittoRunning(QStringLiteral("  \t "))));
    EXPECT_FALSE(runTask(repository.arePostgresAndMosquittoRunning(QString())));
    EXPECT_TRUE(stack.calls().isEmpty());
    EXPECT_EQ(logLines().size(), linesBefore);
}

// --- Local port check ----------------------------------------------------------

TEST_F(BusCliRepoServiceStatusTest, PortCheckAsksTheToolWithTheStoredToolFolder)
{
    // Keeps a local port bound while the test runs, so the tool's port check reports it as
    // occupied.
    const HeldPort held;
    ASSERT_TRUE(held.isValid());
    const int free = freeLocalPort();
    BusCliRepo repository = repo();

    // checkLocalUpDownlink takes only a port. The tool folder comes from the CLI record stored in
    // appInfor, as the call texts show.
    EXPECT_TRUE(runTask(repository.checkLocalUpDownlink(free)));
    EXPECT_FALSE(runTask(repository.checkLocalUpDownlink(held.port())));

    EXPECT_EQ(stack.callTexts(), (QStringList{toolCall(QStringLiteral("utils --check-port %1").arg(free)),
                                              toolCall(QStringLiteral("utils --check-port %1").arg(held.port()))}));
    // A check logs a "Checking" line and then either "is free" or "is occupied" for the same port.
    EXPECT_EQ(logLines(), (QStringList{QStringLiteral("Checking if local port %1 is free...\n").arg(free),
                                       QStringLiteral("Port %1 is free\n").arg(free),
                                       QStringLiteral("Checking if local port %1 is free...\n").arg(held.port()),
                                       QStringLiteral("Port %1 is occupied\n").arg(held.port())}));
}

TEST_F(BusCliRepoServiceStatusTest, PortIsFreeOnlyWhenTheAnswerIsTrue)
{
    const struct
    {
        QString answer;
        bool free;
    } cases[] = {
        {QStringLiteral("TRUE\n"), true},
        {QStringLiteral("  True  \r\n"), true},
        {QStringLiteral("yes\n"), false},
        {QStringLiteral("true false\n"), false},
        {QString(), false},
    };
    BusCliRepo repository = repo();
    for (const auto &testCase : cases) {
        // Faults accumulate, so each case removes the previous answer before adding its own.
        stack.clearFaults();
        stack.addFault(answeringCommand({QStringLiteral("utils")}, testCase.answer));
        // The answer is trimmed and compared without regard to case against "true". A result of
        // true means free. Extra words, other words and an empty answer all count as occupied.
        EXPECT_EQ(runTask(repository.checkLocalUpDownlink(40001)), testCase.free) << testCase.answer.toStdString();
    }
}

TEST_F(BusCliRepoServiceStatusTest, PortCheckFailsWithoutToolFolderOrWhenTheToolFails)
{
    BusCliRepo repository = repo();

    // An empty basedCmd in the stored record makes the check fail before any tool call.
    appInfor.cliInfor->basedCmd.clear();
    EXPECT_EQ(failureText(repository.checkLocalUpDownlink(40002)),
              QStringLiteral("Error checking local port 40002: CLI base command not found"));
    // Removing the stored CLI record fails the same way with the same text.
    appInfor.cliInfor.reset();
    EXPECT_EQ(failureText(repository.checkLocalUpDownlink(40003)),
              QStringLiteral("Error checking local port 40003: CLI base command not found"));
    EXPECT_TRUE(stack.calls().isEmpty());
    // The first failure logs three lines: the check, the bare reason, and the full error text that
    // is also the failure text.
    EXPECT_EQ(logLines().mid(0, 3),
              (QStringList{QStringLiteral("Checking if local port 40002 is free...\n"),
                           QStringLiteral("CLI base command not found\n"),
                           QStringLiteral("Error checking local port 40002: CLI base command not found\n")}));

    // Restores a stored record with a valid folder, so the next failure comes from the tool
    // itself.
    appInfor.cliInfor = TamsoCliModel{};
    appInfor.cliInfor->basedCmd = basedCmd();
    stack.addFault(failingCommand({QStringLiteral("utils")}));
    const auto text = failureText(repository.checkLocalUpDownlink(40004));
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->startsWith(QStringLiteral("Error checking local port 40004: ShellException(")))
        << text->toStdString();
    // The failure text is also the last log line, with a trailing newline.
    EXPECT_EQ(logLines().last(), *text + QLatin1Char('\n'));
}

// --- Starts with port checks ------------------------------------------------------

struct StartCase
{
    // Service name as the tool sees it. It selects the port: postgres uses postgresPort, mosquitto
    // uses uplinkPort and tamso-core uses downlinkPort.
    const char *service;
    // Pointer to the start method under test; all of them share the StartOperation signature.
    StartOperation start;
    // Status the fake reports before the start runs.
    const char *status;
    // Tool commands after "--status {service}"; "{port}" is the service's port.
    QStringList commands;
    // Expected "action" value in the result map. "success" is always true in these cases.
    const char *action;
    // Expected "message" value in the result map.
    const char *message;
    QStringList lines; // in order, "{port}" as above
    // Status the fake holds afterwards. mosquitto and tamso-core end at "initialized" after a
    // reinitialise, which shows that the long-form start does not also start them.
    const char *statusAfter;
};

// Keeps test names stable between runs (the default printer shows the bytes).
void PrintTo(const StartCase &testCase, std::ostream *out)
{
    *out << testCase.service << ' ' << testCase.status;
}

// Runs the same test body once for each StartCase listed in INSTANTIATE_TEST_SUITE_P below.
class StartOperationTest : public BusCliRepoServiceStatusTest, public ::testing::WithParamInterface<StartCase>
{};

TEST_P(StartOperationTest, FollowsTheStatusWithAFreePort)
{
    const StartCase &testCase = GetParam();
    // Stores free ports for all three services, so every port check in these cases answers free.
    const AppPortConfigModel ports = storeFreePorts();
    const QString service = QString::fromLatin1(testCase.service);
    // The ports are optionals. storeFreePorts fills all three, so dereferencing them here is
    // expected to succeed.
    const int port = *(service == QLatin1String("postgres")    ? ports.postgresPort
                       : service == QLatin1String("mosquitto") ? ports.uplinkPort
                                                               : ports.downlinkPort);
    // Replaces "{port}" in the expected commands and log lines. For example, with port 40100,
    // "utils --check-port {port}" becomes "utils --check-port 40100".
    const auto withPort = [port](QString text) {
        return text.replace(QStringLiteral("{port}"), QString::number(port));
    };
    stack.setServiceStatus(service, QString::fromLatin1(testCase.status));
    BusCliRepo repository = repo();

    // Calls the chosen member function through its pointer, passing the test's tool folder.
    const ResultMap result = runTask((repository.*testCase.start)(basedCmd()));

    EXPECT_EQ(result, resultMap(true, QString::fromLatin1(testCase.action), QString::fromLatin1(testCase.message)));
    // Every start begins with one "--status" read of its own service. The case's commands follow
    // it exactly, with nothing else in between.
    QStringList expectedCalls{toolCall(QStringLiteral("--status ") + service)};
    for (const QString &command : testCase.commands)
        expectedCalls << toolCall(withPort(command));
    EXPECT_EQ(stack.callTexts(), expectedCalls);
    QStringList expectedLines;
    for (const QString &line : testCase.lines)
        expectedLines << withPort(line);
    // Log lines are checked for order only, because other lines may appear between the expected
    // ones.
    EXPECT_TRUE(containsInOrder(logLines(), expectedLines));
    // Confirms through the fake that the commands took effect. For example, "--start" leaves the
    // service "running".
    EXPECT_EQ(stack.serviceStatus(service), QString::fromLatin1(testCase.statusAfter));
}

// Expected core reinitialise command, with the name and version the repository passes. It is used
// by the short-form core test near the end.
const QString reinitCore = QStringLiteral("reinit --name tamso-core --version 1.1.1");

// The table shows which statuses check a port. postgres checks its port for every status,
// "running" included. mosquitto and tamso-core skip the check when "running" or "uninitialized".
// Any status word not handled explicitly, such as "unknown" or "paused", is treated like "stopped"
// and then started.
INSTANTIATE_TEST_SUITE_P(
    EachServiceAndStatus, StartOperationTest,
    ::testing::Values(
        StartCase{"postgres",
                  &BusCliRepo::startPostgres,
                  "uninitialized",
                  {"utils --check-port {port}", "--reinitialize postgres", "--start postgres"},
                  "reinitialized",
                  "PostgreSQL reinitialized successfully",
                  {"Starting PostgreSQL service...\n", "Port {port} is free\n",
                   "PostgreSQL is uninitialized, initializing first...\n", "Excute cmd: --reinitialize postgres\n",
                   "Excute cmd: --start postgres\n"},
                  "running"},
        StartCase{"postgres",
                  &BusCliRepo::startPostgres,
                  "stopped",
                  {"utils --check-port {port}", "--start postgres"},
                  "started",
                  "PostgreSQL started successfully",
                  {"Starting PostgreSQL service...\n", "PostgreSQL is stopped/initialized, starting...\n",
                   "Excute cmd: --start postgres\n"},
                  "running"},
        StartCase{"postgres",
                  &BusCliRepo::startPostgres,
                  "initialized",
                  {"utils --check-port {port}", "--start postgres"},
                  "started",
                  "PostgreSQL started successfully",
                  {"PostgreSQL is stopped/initialized, starting...\n"},
                  "running"},
        StartCase{"postgres",
                  &BusCliRepo::startPostgres,
                  "running",
                  {"utils --check-port {port}"},
                  "already_running",
                  "PostgreSQL is already running",
                  {"Starting PostgreSQL service...\n", "PostgreSQL is already running\n"},
                  "running"},
        StartCase{"postgres",
                  &BusCliRepo::startPostgres,
                  "unknown",
                  {"utils --check-port {port}", "--start postgres"},
                  "started",
                  "PostgreSQL started successfully",
                  {"postgres status: unknown\n", "Unknown PostgreSQL status: unknown, attempting to start...\n",
                   "Excute cmd: --start postgres\n"},
                  "running"},
        StartCase{"mosquitto",
                  &BusCliRepo::startMosquitto,
                  "uninitialized",
                  {"--reinitialize mosquitto"},
                  "reinitialized",
                  "Mosquitto reinitialized successfully",
                  {"Starting Mosquitto service...\n", "Mosquitto is uninitialized, initializing first...\n",
                   "Excute cmd: --reinitialize mosquitto\n"},
                  "initialized"},
        StartCase{"mosquitto",
                  &BusCliRepo::startMosquitto,
                  "stopped",
                  {"utils --check-port {port}", "--start mosquitto"},
                  "started",
                  "Mosquitto started successfully",
                  {"Starting Mosquitto service...\n",
                   "Mosquitto is stopped/initialized, checking port availability...\n", "Port {port} is free\n",
                   "Uplink port {port} is free, starting mosquitto...\n", "Excute cmd: --start mosquitto\n"},
                  "running"},
        StartCase{"mosquitto",
                  &BusCliRepo::startMosquitto,
                  "initialized",
                  {"utils --check-port {port}", "--start mosquitto"},
                  "started",
                  "Mosquitto started successfully",
                  {"Uplink port {port} is free, starting mosquitto...\n"},
                  "running"},
        StartCase{"mosquitto",
                  &BusCliRepo::startMosquitto,
                  "running",
                  {},
                  "already_running",
                  "Mosquitto is already running",
                  {"Starting Mosquitto service...\n", "Mosquitto is already running\n"},
                  "running"},
        StartCase{"mosquitto",
                  &BusCliRepo::startMosquitto,
                  "paused",
                  {"utils --check-port {port}", "--start mosquitto"},
                  "started",
                  "Mosquitto started successfully",
                  {"Unknown Mosquitto status: paused, checking port availability...\n",
                   "Uplink port {port} is free, attempting to start...\n", "Excute cmd: --start mosquitto\n"},
                  "running"},
        StartCase{"tamso-core",
                  &BusCliRepo::startTamsoCore,
                  "uninitialized",
                  {"reinit --name tamso-core --version 1.1.1"},
                  "reinitialized",
                  "Tamso Core reinitialized successfully",
                  {"Starting Tamso Core service...\n", "Tamso Core is uninitialized, initializing first...\n",
                   "Excute cmd: reinit --name tamso-core --version 1.1.1\n"},
                  "initialized"},
        StartCase{"tamso-core",
                  &BusCliRepo::startTamsoCore,
                  "stopped",
                  {"utils --check-port {port}", "--start tamso-core"},
                  "started",
                  "Tamso Core started successfully",
                  {"Tamso Core is stopped/initialized, checking port availability...\n",
                   "Downlink port {port} is free, starting tamso-core...\n"},
                  "running"},
        StartCase{"tamso-core",
                  &BusCliRepo::startTamsoCore,
                  "initialized",
                  {"utils --check-port {port}", "--start tamso-core"},
                  "started",
                  "Tamso Core started successfully",
                  {"Downlink port {port} is free, starting tamso-core...\n"},
                  "running"},
        StartCase{"tamso-core",
                  &BusCliRepo::startTamsoCore,
                  "running",
                  {},
                  "already_running",
                  "Tamso Core is already running",
                  {"Tamso Core is already running\n"},
                  "running"},
        StartCase{"tamso-core",
                  &BusCliRepo::startTamsoCore,
                  "unknown",
                  {"utils --check-port {port}", "--start tamso-core"},
                  "started",
                  "Tamso Core started successfully",
                  {"Unknown Tamso Core status: unknown, checking port availability...\n",
                   "Downlink port {port} is free, attempting to start...\n"},
                  "running"}),
    [](const ::testing::TestParamInfo<StartCase> &paramInfo) {
        // Google Test allows only letters, digits and underscores in parameter names, so the dash
        // is dropped. For example, tamso-core with "stopped" becomes "tamsocore_stopped".
        return (QString::fromLatin1(paramInfo.param.service).remove(QLatin1Char('-')) + QLatin1Char('_') +
                QString::fromLatin1(paramInfo.param.status))
            .toStdString();
    });

TEST_F(BusCliRepoServiceStatusTest, OccupiedPortStopsTheStartWhereThePortIsChecked)
{
    // These rows are the statuses that check a port. The message names the port by role:
    // PostgreSQL, Uplink or Downlink.
    const struct
    {
        QString service;
        StartOperation start;
        QString status;
        QString message; // "{port}" is the held port
    } cases[] = {
        {QStringLiteral("postgres"), &BusCliRepo::startPostgres, QStringLiteral("uninitialized"),
         QStringLiteral("PostgreSQL port {port} is occupied")},
        {QStringLiteral("postgres"), &BusCliRepo::startPostgres, QStringLiteral("stopped"),
         QStringLiteral("PostgreSQL port {port} is occupied")},
        {QStringLiteral("postgres"), &BusCliRepo::startPostgres, QStringLiteral("unknown"),
         QStringLiteral("PostgreSQL port {port} is occupied")},
        {QStringLiteral("mosquitto"), &BusCliRepo::startMosquitto, QStringLiteral("initialized"),
         QStringLiteral("Uplink port {port} is occupied")},
        {QStringLiteral("mosquitto"), &BusCliRepo::startMosquitto, QStringLiteral("unknown"),
         QStringLiteral("Uplink port {port} is occupied")},
        {QStringLiteral("tamso-core"), &BusCliRepo::startTamsoCore, QStringLiteral("stopped"),
         QStringLiteral("Downlink port {port} is occupied")},
    };
    const HeldPort held;
    ASSERT_TRUE(held.isValid());
    // All three services point at the one held port, so each case finds its port occupied.
    AppPortConfigModel config;
    config.postgresPort = held.port();
    config.uplinkPort = held.port();
    config.downlinkPort = held.port();
    storePortConfig(config);
    BusCliRepo repository = repo();

    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.service.toStdString() + " " + testCase.status.toStdString());
        // Each case sets only its own service's status, so other services keep statuses from
        // earlier cases.
        stack.setServiceStatus(testCase.service, testCase.status);
        stack.clearCalls();
        const QString message =
            QString(testCase.message).replace(QStringLiteral("{port}"), QString::number(held.port()));

        const ResultMap result = runTask((repository.*testCase.start)(basedCmd()));

        // An occupied port is not a success: action "port_occupied", the message, and the port
        // number added under "port".
        ResultMap expected = resultMap(false, QStringLiteral("port_occupied"), message);
        expected.insert(QStringLiteral("port"), held.port());
        EXPECT_EQ(result, expected);
        // The port must be stored as an int, a type rule that map equality alone may not check.
        EXPECT_EQ(result.value(QStringLiteral("port")).typeId(), QMetaType::Int);
        // The start stops right after the port check. Even uninitialized postgres is not
        // reinitialised and nothing is started.
        EXPECT_EQ(stack.callTexts(), (QStringList{toolCall(QStringLiteral("--status ") + testCase.service),
                                                  toolCall(QStringLiteral("utils --check-port %1").arg(held.port()))}));
        EXPECT_EQ(logLines().last(), message + QLatin1Char('\n'));
        // The fake's status is unchanged because no command that changes it ran.
        EXPECT_EQ(stack.serviceStatus(testCase.service), testCase.status);
    }
}

// postgres checks its port even when running, finds it occupied, and still reports
// already_running. For a running service, the occupied port is its own.
TEST_F(BusCliRepoServiceStatusTest, RunningPostgresHoldingItsOwnPortIsAlreadyRunning)
{
    const HeldPort held;
    ASSERT_TRUE(held.isValid());
    AppPortConfigModel config;
    config.postgresPort = held.port();
    storePortConfig(config);
    stack.setServiceStatus(QStringLiteral("postgres"), QStringLiteral("running"));

    const ResultMap result = runTask(repo().startPostgres(basedCmd()));

    EXPECT_EQ(result,
              resultMap(true, QStringLiteral("already_running"), QStringLiteral("PostgreSQL is already running")));
    EXPECT_TRUE(containsInOrder(logLines(), {QStringLiteral("Port %1 is occupied\n").arg(held.port()),
                                             QStringLiteral("PostgreSQL is already running\n")}));
}

TEST_F(BusCliRepoServiceStatusTest, PortComesFromStoredConfigurationThenPublicTomlThenDefaults)
{
    // Stored and TOML ports are kept apart, so each case can tell which source the repository
    // used.
    const int stored = freeLocalPort();
    const int fromToml = freeLocalPort();
    const struct
    {
        QString name;
        std::function<void()> arrange;
        QList<int> expectedPorts; // postgres, mosquitto, tamso-core
    } cases[] = {
        {QStringLiteral("stored configuration holds every port"),
         [&] {
             // Designated initialisers name every field of the stored port configuration; dns is
             // not used by the port check.
             storePortConfig(
                 {.dns = std::nullopt, .uplinkPort = stored, .downlinkPort = stored, .postgresPort = stored});
             writePublicTomlPorts(fromToml, fromToml, fromToml);
         },
         {stored, stored, stored}},
        {QStringLiteral("stored configuration without uplinkPort"),
         [&] {
             // With uplinkPort missing, only mosquitto falls back to public.toml. The other two
             // still use the stored values, so the fallback works per field.
             storePortConfig({.dns = QStringLiteral("x"),
                              .uplinkPort = std::nullopt,
                              .downlinkPort = stored,
                              .postgresPort = stored});
             writePublicTomlPorts(fromToml, fromToml, fromToml);
         },
         {stored, fromToml, stored}},
        {QStringLiteral("nothing stored"),
         [&] {
             // Removes the stored configuration, so every port comes from public.toml. The three
             // different values also check which TOML entry belongs to which service.
             secretStore.values.clear();
             writePublicTomlPorts(fromToml, fromToml + 1, fromToml + 2);
         },
         {fromToml, fromToml + 1, fromToml + 2}},
        {QStringLiteral("stored configuration cannot be loaded"),
         [&] {
             storePortConfig(
                 {.dns = std::nullopt, .uplinkPort = stored, .downlinkPort = stored, .postgresPort = stored});
             // A secret store that cannot be read makes the repository ignore the stored ports
             // completely, even though they are present.
             secretStore.readError = "secret store cannot be read";
             writePublicTomlPorts(fromToml, fromToml, fromToml);
         },
         {fromToml, fromToml, fromToml}},
        {QStringLiteral("public.toml missing"),
         [&] {
             // Cases run in order and share state. This one clears the read error and the stored
             // values, and the two cases after it rely on the store staying empty.
             secretStore.readError.reset();
             secretStore.values.clear();
             // Without public.toml, the ports are the defaults listed for postgres, mosquitto and
             // tamso-core, in that order.
             QFile::remove(stack.publicTomlPath());
         },
         {5550, 2220, 12345}},
        {QStringLiteral("public.toml ill-defined"),
         [&] { stack.writePublicToml(QStringLiteral("[postgres]\ndbport = %1\n").arg(fromToml)); },
         {5550, 2220, 12345}},
        {QStringLiteral("public.toml not TOML"),
         [&] { stack.writePublicToml(QStringLiteral("[[[ nonsense")); },
         {5550, 2220, 12345}},
    };
    // Indexed together with services and with expectedPorts in each case.
    const StartOperation starts[] = {&BusCliRepo::startPostgres, &BusCliRepo::startMosquitto,
                                     &BusCliRepo::startTamsoCore};
    const QString services[] = {QStringLiteral("postgres"), QStringLiteral("mosquitto"), QStringLiteral("tamso-core")};
    BusCliRepo repository = repo();

    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name.toStdString());
        // Arrange steps build on each other, because the secret store and public.toml are not
        // reset between cases.
        testCase.arrange();
        for (int index = 0; index < 3; ++index) {
            // "stopped" checks the port for every service; whether it is free
            // does not matter here, only which port was asked about.
            stack.setServiceStatus(services[index], QStringLiteral("stopped"));
            stack.clearCalls();
            runTask((repository.*starts[index])(basedCmd()));
            const QStringList calls = stack.callTexts();
            // With "stopped", the second call is always the port check, after the status read. Its
            // port number shows which source was used.
            ASSERT_GE(calls.size(), 2);
            EXPECT_EQ(calls[1], toolCall(QStringLiteral("utils --check-port %1").arg(testCase.expectedPorts[index])));
        }
    }
}

TEST_F(BusCliRepoServiceStatusTest, AnyFailureInsideAStartIsTheErrorResult)
{
    const AppPortConfigModel ports = storeFreePorts();
    stack.setServiceStatus(QStringLiteral("postgres"), QStringLiteral("stopped"));
    // Only "--start postgres" fails; the status read and port check succeed.
    stack.addFault(failingCommand({QStringLiteral("--start"), QStringLiteral("postgres")}));
    BusCliRepo repository = repo();

    const ResultMap failedStart = runTask(repository.startPostgres(basedCmd()));

    // A failing tool command gives text naming the tool path and the arguments, and the start
    // wraps it as "Failed to start PostgreSQL: ...".
    const QString startFailure =
        QStringLiteral("Failed to start PostgreSQL: Excuted %1 --start postgres catch error: ").arg(stack.toolPath());
    // The failure is returned as a result with action "error", not thrown.
    EXPECT_EQ(failedStart.value(QStringLiteral("success")), QVariant(false));
    EXPECT_EQ(failedStart.value(QStringLiteral("action")), QVariant(QStringLiteral("error")));
    const QString message = failedStart.value(QStringLiteral("message")).toString();
    EXPECT_TRUE(message.startsWith(startFailure)) << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral("boom"))) << message.toStdString();
    // Only port_occupied results carry "port", so error results do not.
    EXPECT_FALSE(failedStart.contains(QStringLiteral("port")));
    EXPECT_EQ(logLines().last(), message + QLatin1Char('\n'));

    // A port check that cannot be made.
    appInfor.cliInfor.reset();
    stack.setServiceStatus(QStringLiteral("mosquitto"), QStringLiteral("stopped"));
    const ResultMap failedCheck = runTask(repository.startMosquitto(basedCmd()));
    // The port-check error text is nested inside the start's "Failed to start Mosquitto" text.
    EXPECT_EQ(failedCheck, resultMap(false, QStringLiteral("error"),
                                     QStringLiteral("Failed to start Mosquitto: Error checking local port %1: CLI base "
                                                    "command not found")
                                         .arg(*ports.uplinkPort)));
    // No start command ran, so the fake still reports "stopped".
    EXPECT_EQ(stack.serviceStatus(QStringLiteral("mosquitto")), QStringLiteral("stopped"));
}

// --- Stops --------------------------------------------------------------------

TEST_F(BusCliRepoServiceStatusTest, StopsOnlyARunningService)
{
    const struct
    {
        QString service;
        StopOperation stop;
        QString label;
    } services[] = {
        {QStringLiteral("postgres"), &BusCliRepo::stopPostgres, QStringLiteral("PostgreSQL")},
        {QStringLiteral("mosquitto"), &BusCliRepo::stopMosquitto, QStringLiteral("Mosquitto")},
        {QStringLiteral("tamso-core"), &BusCliRepo::stopTamsoCore, QStringLiteral("Tamso Core")},
    };
    BusCliRepo repository = repo();

    for (const auto &service : services) {
        SCOPED_TRACE(service.service.toStdString());
        stack.setServiceStatus(service.service, QStringLiteral("running"));
        stack.clearCalls();
        // Stop methods return nothing. They read the status and send "--stop" only when it is
        // "running".
        runTask((repository.*service.stop)(basedCmd()));
        EXPECT_EQ(stack.callTexts(), (QStringList{toolCall(QStringLiteral("--status ") + service.service),
                                                  toolCall(QStringLiteral("--stop ") + service.service)}));
        EXPECT_TRUE(containsInOrder(logLines(), {QStringLiteral("Stopping %1 service...\n").arg(service.label),
                                                 QStringLiteral("Excute cmd: --stop %1\n").arg(service.service)}));
        // The fake changes to "stopped" after "--stop", which confirms the command was sent.
        EXPECT_EQ(stack.serviceStatus(service.service), QStringLiteral("stopped"));

        for (const QString &status : {QStringLiteral("stopped"), QStringLiteral("uninitialized")}) {
            stack.setServiceStatus(service.service, status);
            stack.clearCalls();
            runTask((repository.*service.stop)(basedCmd()));
            EXPECT_EQ(stack.callTexts(), QStringList{toolCall(QStringLiteral("--status ") + service.service)});
            // Any status other than "running" ends the stop after the read, with a log line naming
            // the label and status.
            EXPECT_EQ(logLines().last(), QStringLiteral("%1 is not running (status: %2)\n").arg(service.label, status));
        }
    }
}

TEST_F(BusCliRepoServiceStatusTest, StopOnUnknownStatusRunsNothing)
{
    stack.setServiceStatus(QStringLiteral("mosquitto"), QStringLiteral("running"));
    // A failed status read gives "unknown". The service is left alone even though the fake holds
    // "running".
    stack.addFault(failingCommand({QStringLiteral("--status"), QStringLiteral("mosquitto")}));

    runTask(repo().stopMosquitto(basedCmd()));

    EXPECT_EQ(stack.callTexts(), QStringList{toolCall(QStringLiteral("--status mosquitto"))});
    EXPECT_EQ(logLines().last(), QStringLiteral("Mosquitto is not running (status: unknown)\n"));
    EXPECT_EQ(stack.serviceStatus(QStringLiteral("mosquitto")), QStringLiteral("running"));
}

TEST_F(BusCliRepoServiceStatusTest, FailedStopCommandFailsWithTheLabel)
{
    stack.setServiceStatus(QStringLiteral("tamso-core"), QStringLiteral("running"));
    stack.addFault(failingCommand({QStringLiteral("--stop")}));

    // Unlike a start, a failed stop command throws, and the error text gets the service label as a
    // prefix.
    const auto text = failureText(repo().stopTamsoCore(basedCmd()));

    ASSERT_TRUE(text);
    EXPECT_TRUE(text->startsWith(
        QStringLiteral("Failed to stop Tamso Core: Excuted %1 --stop tamso-core catch error: ").arg(stack.toolPath())))
        << text->toStdString();
    EXPECT_EQ(logLines().last(), *text + QLatin1Char('\n'));
}

// --- Short-form starts -------------------------------------------------------------

TEST(ServiceStartExceptionTest, TextFormIsPrefixedWithException)
{
    // text() and what() add the "Exception: " prefix to the message; message() returns it
    // unchanged.
    const ServiceStartException error(QStringLiteral("Something went wrong."));
    EXPECT_EQ(error.message(), QStringLiteral("Something went wrong."));
    EXPECT_EQ(error.text(), QStringLiteral("Exception: Something went wrong."));
    EXPECT_STREQ(error.what(), "Exception: Something went wrong.");
}

TEST_F(BusCliRepoServiceStatusTest, ShortFormStartFollowsTheStatus)
{
    const struct
    {
        QString status;
        QStringList calls; // after the first "--status postgres"
        // How many times the reinitialising callback should run for this status.
        int reinitializingCalls;
    } cases[] = {
        {QStringLiteral("running"), {}, 0},
        {QStringLiteral("stopped"), {QStringLiteral("-s postgres")}, 0},
        {QStringLiteral("initialized"), {QStringLiteral("-s postgres")}, 0},
        {QStringLiteral("uninitialized"),
         {QStringLiteral("-r postgres"), QStringLiteral("--status postgres"), QStringLiteral("-s postgres")},
         1},
    };
    BusCliRepo repository = repo();

    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.status.toStdString());
        stack.setServiceStatus(QStringLiteral("postgres"), testCase.status);
        stack.clearCalls();
        int reinitializing = 0;
        // -1 shows that the callback never ran; otherwise it records how many tool calls came
        // before the callback.
        qsizetype callsAtReinitializing = -1;
        // The short form takes a callback that runs just before the reinitialise command.
        runTask(repository.homeScreenStartPostgres(basedCmd(), [&] {
            ++reinitializing;
            callsAtReinitializing = stack.calls().size();
        }));

        QStringList expected{toolCall(QStringLiteral("--status postgres"))};
        for (const QString &call : testCase.calls)
            expected << toolCall(call);
        EXPECT_EQ(stack.callTexts(), expected);
        EXPECT_EQ(reinitializing, testCase.reinitializingCalls);
        if (reinitializing) {
            // One call, the status read, has been made when the callback runs, so it comes before
            // "-r".
            EXPECT_EQ(callsAtReinitializing, 1); // after the status, before "-r"
        }
        // Every case ends with postgres running. After "-r", the short form reads the status again
        // and then sends "-s".
        EXPECT_EQ(stack.serviceStatus(QStringLiteral("postgres")), QStringLiteral("running"));
    }

    // The short form logs only the status reads and the commands.
    for (const QString &line : logLines()) {
        EXPECT_FALSE(line.startsWith(QStringLiteral("Starting "))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("initializing first"))) << line.toStdString();
    }
}

TEST_F(BusCliRepoServiceStatusTest, ShortFormStartOfMosquittoReinitialisesThenStarts)
{
    stack.setServiceStatus(QStringLiteral("mosquitto"), QStringLiteral("uninitialized"));

    runTask(repo().homeScreenStartMosquitto(basedCmd()));

    // The short form starts mosquitto after reinitialising it, while the long form leaves it
    // "initialized".
    EXPECT_EQ(stack.callTexts(),
              (QStringList{toolCall(QStringLiteral("--status mosquitto")), toolCall(QStringLiteral("-r mosquitto")),
                           toolCall(QStringLiteral("--status mosquitto")), toolCall(QStringLiteral("-s mosquitto"))}));
    EXPECT_EQ(stack.serviceStatus(QStringLiteral("mosquitto")), QStringLiteral("running"));
}

TEST_F(BusCliRepoServiceStatusTest, ShortFormStartFailsWhenTheServiceCannotBeStarted)
{
    BusCliRepo repository = repo();

    // "-r" answers without initialising: still uninitialized.
    stack.setServiceStatus(QStringLiteral("postgres"), QStringLiteral("uninitialized"));
    // "-r" succeeds but the fake stays uninitialized. The second status read therefore still sees
    // "uninitialized", and the start throws.
    stack.addFault(answeringCommand({QStringLiteral("-r")}, QStringLiteral("ok\n")));
    int reinitializing = 0;
    EXPECT_EQ(failureText(repository.homeScreenStartPostgres(basedCmd(), [&] { ++reinitializing; })),
              QStringLiteral("Exception: Service 'postgres' is still 'uninitialized' after initialization. Please try "
                             "again or contact admin."));
    EXPECT_EQ(reinitializing, 1);

    // An unreadable status.
    stack.clearFaults();
    // An unreadable status gives "unknown", which is reported with the same "still ... after
    // initialization" wording even though no initialisation ran.
    stack.addFault(failingCommand({QStringLiteral("--status"), QStringLiteral("mosquitto")}));
    stack.clearCalls();
    EXPECT_EQ(failureText(repository.homeScreenStartMosquitto(basedCmd())),
              QStringLiteral("Exception: Service 'mosquitto' is still 'unknown' after initialization. Please try again "
                             "or contact admin."));
    // Only the status read was attempted: "unknown" leads to neither "-r" nor "-s".
    EXPECT_EQ(stack.callTexts(), QStringList{toolCall(QStringLiteral("--status mosquitto"))});

    // Any other status word.
    stack.clearFaults();
    // A status word other than running, stopped, initialized or uninitialized also throws without
    // running a command.
    stack.setServiceStatus(QStringLiteral("mosquitto"), QStringLiteral("paused"));
    EXPECT_EQ(failureText(repository.homeScreenStartMosquitto(basedCmd())),
              QStringLiteral("Exception: Service 'mosquitto' is still 'paused' after initialization. Please try again "
                             "or contact admin."));
}

TEST_F(BusCliRepoServiceStatusTest, ShortFormStartLetsAFailedCommandThrough)
{
    stack.setServiceStatus(QStringLiteral("mosquitto"), QStringLiteral("stopped"));
    stack.addFault(failingCommand({QStringLiteral("-s")}));

    // A failed "-s" comes through as its own text, without a "Failed to start" prefix.
    const auto text = failureText(repo().homeScreenStartMosquitto(basedCmd()));

    ASSERT_TRUE(text);
    EXPECT_TRUE(text->startsWith(QStringLiteral("Excuted %1 -s mosquitto catch error: ").arg(stack.toolPath())))
        << text->toStdString();
    EXPECT_TRUE(text->endsWith(QStringLiteral("boom")));
}

TEST_F(BusCliRepoServiceStatusTest, AnEmptyToolFolderRunsNothingAndFailsPlainly)
{
    // The stored ports let mosquitto's port check run during the long-form start below.
    storeFreePorts();
    BusCliRepo repository = repo();
    // An empty folder and a folder of spaces are both treated as no tool.
    for (const QString &folder : {QString(), QStringLiteral("  ")}) {
        stack.clearCalls();
        const qsizetype linesBefore = logLines().size();

        EXPECT_EQ(runTask(repository.checkServiceStatus(QStringLiteral("postgres"), folder)),
                  QStringLiteral("unknown"));
        // The status read gives "unknown", so a port check follows. It uses the stored CLI record
        // and succeeds, and then the start command fails for lack of a folder.
        const ResultMap started = runTask(repository.startMosquitto(folder));
        EXPECT_EQ(started.value(QStringLiteral("message")).toString(),
                  QStringLiteral("Failed to start Mosquitto: CLI base command not found"));
        EXPECT_EQ(failureText(repository.homeScreenStartMosquitto(folder)),
                  QStringLiteral("Exception: Service 'mosquitto' is still 'unknown' after initialization. Please "
                                 "try again or contact admin."));
        // The core's dependencies are read and logged, whatever the folder.
        EXPECT_EQ(failureText(repository.homeScreenStartTamsoCore(folder)),
                  QStringLiteral("Exception: Cannot start tamso-core. Postgres and mosquitto must be running first."));

        const QStringList lines = logLines().mid(linesBefore);
        EXPECT_TRUE(
            containsInOrder(lines, {QStringLiteral("Checking status of postgres\n"),
                                    QStringLiteral("Error checking postgres status: CLI base command not found\n")}));
        // The last four lines are the core's two dependency reads, each logged and each failing on
        // the empty folder.
        EXPECT_TRUE(containsInOrder(lines.mid(lines.size() - 4),
                                    {QStringLiteral("Checking status of postgres\n"),
                                     QStringLiteral("Error checking postgres status: CLI base command not found\n"),
                                     QStringLiteral("Checking status of mosquitto\n"),
                                     QStringLiteral("Error checking mosquitto status: CLI base command not found\n")}));
        // No command is executed through the empty folder.
        EXPECT_FALSE(lines.join(QString()).contains(QStringLiteral("Excute cmd")));
        // Only the port check ran, with the tool folder of the stored CLI record.
        EXPECT_EQ(stack.callTexts().size(), 1) << stack.callTexts().join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(BusCliRepoServiceStatusTest, ShortFormStartOfTheCoreNeedsDatabaseAndBroker)
{
    stack.setServiceStatus(QStringLiteral("postgres"), QStringLiteral("stopped"));
    stack.setServiceStatus(QStringLiteral("mosquitto"), QStringLiteral("running"));
    BusCliRepo repository = repo();

    // With postgres stopped, the core start throws after only the two dependency reads. It does
    // not start the dependencies.
    EXPECT_EQ(failureText(repository.homeScreenStartTamsoCore(basedCmd())),
              QStringLiteral("Exception: Cannot start tamso-core. Postgres and mosquitto must be running first."));
    EXPECT_EQ(stack.callTexts(), (QStringList{toolCall(QStringLiteral("--status postgres")),
                                              toolCall(QStringLiteral("--status mosquitto"))}));

    stack.setServiceStatus(QStringLiteral("postgres"), QStringLiteral("running"));
    stack.setServiceStatus(QStringLiteral("tamso-core"), QStringLiteral("uninitialized"));
    stack.clearCalls();
    // With both dependencies running, the core's short form reads the core status, reinitialises
    // it, reads the status again and starts it.
    runTask(repository.homeScreenStartTamsoCore(basedCmd()));
    EXPECT_EQ(
        stack.callTexts(),
        (QStringList{toolCall(QStringLiteral("--status postgres")), toolCall(QStringLiteral("--status mosquitto")),
                     toolCall(QStringLiteral("--status tamso-core")), toolCall(reinitCore),
                     toolCall(QStringLiteral("--status tamso-core")), toolCall(QStringLiteral("-s tamso-core"))}));
    EXPECT_EQ(stack.serviceStatus(QStringLiteral("tamso-core")), QStringLiteral("running"));

    stack.clearCalls();
    runTask(repository.homeScreenStartTamsoCore(basedCmd()));
    // When the core is already running, only the three status reads happen.
    EXPECT_EQ(stack.callTexts().size(), 3);
}

} // namespace
