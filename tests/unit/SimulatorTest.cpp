/*
 * Drives the simulated command-line tool and the simulated `sc` as real child processes, then
 * checks their exit codes, their output and the state they leave in the SimulatedStack fixture.
 * Each test gets a fresh stack, and SetUp stops the test if the stack failed to build. Commands go
 * through runProgram, which blocks until the child ends and records its output and elapsed time.
 * The test then reads back the stack's statuses, bus services, package versions, fault rules and
 * call log. The core-service tests start a real server process, so a guard kills any such process
 * left running when the test ends.
 */
#include "support/LocalPorts.h"
#include "support/SimulatedStack.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <csignal>

#include <toml++/toml.h>

#include <vector>

namespace {

// Result of one child run; exitCode stays -1 when the child did not end normally, for example
// after a crash.
struct ProgramRun
{
    int exitCode = -1;
    QString standardOutput;
    QString standardError;
    qint64 elapsedMs = 0;
};

// Blocks for up to 10 s. Output is read only after the wait, so everything the child wrote before
// ending is captured. elapsedMs covers both start and wait, which the fault test uses to check the
// injected delay.
ProgramRun runProgram(const QString &program, const QStringList &args,
                      const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    process.start(program, args);
    process.waitForFinished(10000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError()), timer.elapsed()};
}

// `sc` exit codes above 255 arrive truncated to 8 bits outside Windows.
int scExitCode(int code)
{
#ifdef Q_OS_WIN
    return code;
#else
    // Keeps only the low 8 bits. For example, 1060 & 0xFF gives 36 and 1062 & 0xFF gives 38, which
    // are the values a POSIX parent sees.
    return code & 0xFF;
#endif
}

class SimulatorTest : public ::testing::Test
{
protected:
    // Every test relies on the stack's paths and state, so a stack that failed to build ends the
    // test before any command runs.
    void SetUp() override { ASSERT_TRUE(stack.isValid()); }

    ProgramRun tool(const QStringList &args) { return runProgram(stack.toolPath(), args); }
    // `sc` is found through PATH, which the stack starts with its testbed directory, as the last
    // test checks.
    ProgramRun sc(const QStringList &args) { return runProgram(QStringLiteral("sc"), args); }

    // Rebuilt for each test; when it is destroyed it restores the environment, as
    // RestoresTheEnvironment checks.
    SimulatedStack stack;
};

TEST_F(SimulatorTest, ServiceCommandsChangeStatusLikeTheTool)
{
    struct Step
    {
        QStringList args;
        int exitCode;
        QString service;
        QString statusAfter;
    };
    // Steps run in order and share state. Starting before reinitialising fails with 1. A plain
    // reinitialise of the core service fails until the long form names a version. An unknown name
    // fails but leaves the previous step's service as it was. An unknown verb exits 2.
    const std::vector<Step> steps{
        {{"--start", "postgres"}, 1, "postgres", "uninitialized"},
        {{"-r", "postgres"}, 0, "postgres", "initialized"},
        {{"-s", "postgres"}, 0, "postgres", "running"},
        {{"--stop", "postgres"}, 0, "postgres", "stopped"},
        {{"--start", "postgres"}, 0, "postgres", "running"},
        {{"--reinitialize", "mosquitto"}, 0, "mosquitto", "initialized"},
        {{"--reinitialize", "tamso-core"}, 1, "tamso-core", "uninitialized"},
        {{"reinit", "--name", "tamso-core", "--version", "v1.2.0"}, 0, "tamso-core", "initialized"},
        {{"--start", "tamso-core"}, 0, "tamso-core", "running"},
        {{"--status", "nosuch"}, 1, "tamso-core", "running"},
        {{"frobnicate", "postgres"}, 2, "postgres", "running"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.args.join(' ').toStdString());
        const ProgramRun run = tool(step.args);
        EXPECT_EQ(run.exitCode, step.exitCode);
        // Standard error must be empty exactly when the step succeeds, so every failing step has
        // to explain itself there.
        EXPECT_EQ(run.standardError.isEmpty(), step.exitCode == 0) << run.standardError.toStdString();
        EXPECT_EQ(stack.serviceStatus(step.service), step.statusAfter);
        // The tool's own --status must report the same word the stack has recorded.
        const ProgramRun status = tool({"--status", step.service});
        EXPECT_EQ(status.exitCode, 0);
        EXPECT_EQ(status.standardOutput.trimmed(), step.statusAfter);
    }
    // The leading v in v1.2.0 is dropped from the recorded package version.
    EXPECT_EQ(stack.installedPackageVersion("tamso-core"), "1.2.0");
    EXPECT_TRUE(tool({"frobnicate"}).standardError.contains("usage"));
}

TEST_F(SimulatorTest, CheckPortAnswersWhetherTheLocalPortIsFree)
{
    QTcpServer holder;
    // Port 0 lets the system pick a free port, so the first check runs against a port that is
    // known to be held.
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    const QString port = QString::number(holder.serverPort());

    const ProgramRun held = tool({"utils", "--check-port", port});
    EXPECT_EQ(held.exitCode, 0);
    // A held port still exits 0; the answer is the printed word, not the exit code.
    EXPECT_EQ(held.standardOutput.trimmed(), "false");

    holder.close();
    EXPECT_EQ(tool({"utils", "--check-port", port}).standardOutput.trimmed(), "true");
    // 70000 is outside the 0–65535 port range, so the check must fail rather than answer.
    EXPECT_NE(tool({"utils", "--check-port", "70000"}).exitCode, 0);
}

TEST_F(SimulatorTest, ModifyWritesTheServiceTableOfPublicToml)
{
    // An extra table is appended to check that writes keep the parts of the file they do not
    // change.
    stack.writePublicToml(SimulatedStack::defaultPublicTomlText() + "\n[extra]\nkeep = \"me\"\n");
    // Spaces, quotes and shell characters must reach the file as one unchanged string, neither
    // split nor expanded.
    const QString address = R"(https://a b"&|;$(x).test)";
    ASSERT_EQ(tool({"modify", "--name", "tamso-core", "--field", "port", "--value", "40001"}).exitCode, 0);
    ASSERT_EQ(tool({"modify", "--name", "tamso-core", "--field", "app_url", "--value", address}).exitCode, 0);
    ASSERT_EQ(tool({"modify", "--name", "postgres", "--field", "dbport", "--value", "6000"}).exitCode, 0);
    EXPECT_NE(tool({"modify", "--name", "nosuch", "--field", "port", "--value", "1"}).exitCode, 0);

    // The dashed service name is written to a table whose name uses an underscore instead.
    const toml::table file = toml::parse(stack.publicTomlText().toStdString());
    EXPECT_EQ(file["tamso_core"]["port"].value<int64_t>(), 40001);
    EXPECT_EQ(file["tamso_core"]["app_url"].value<std::string>(), address.toStdString());
    // A field that no step modified keeps its value from defaultPublicTomlText.
    EXPECT_EQ(file["tamso_core"]["mqtt_mask_port"].value<int64_t>(), 2121);
    EXPECT_EQ(file["postgres"]["dbport"].value<int64_t>(), 6000);
    EXPECT_EQ(file["mosquitto"]["port"].value<int64_t>(), 2220);
    EXPECT_EQ(file["extra"]["keep"].value<std::string>(), "me");
}

TEST_F(SimulatorTest, ConcurrentModifiesKeepEveryField)
{
    // All six writers start before any is awaited, so their updates to the same file overlap, yet
    // the file must still hold all six fields afterwards.
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < 6; ++i) {
        auto process = std::make_unique<QProcess>();
        process->start(stack.toolPath(), {"modify", "--name", "mosquitto", "--field", QStringLiteral("f%1").arg(i),
                                          "--value", QString::number(i)});
        processes.push_back(std::move(process));
    }
    for (auto &process : processes) {
        ASSERT_TRUE(process->waitForFinished(10000));
        EXPECT_EQ(process->exitCode(), 0);
    }
    const toml::table file = toml::parse(stack.publicTomlText().toStdString());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(file["mosquitto"][QStringLiteral("f%1").arg(i).toStdString()].value<int64_t>(), i);
    // Each run appears exactly once in the call log.
    EXPECT_EQ(stack.calls().size(), 6);
}

TEST_F(SimulatorTest, ScAnswersLikeWindowsForEachServiceState)
{
    struct Case
    {
        BusServiceState before;
        QString command;
        int exitCode;
        QString outputPart;
        BusServiceState after;
    };
    // Each case sets the bus service state, runs one `sc` command and checks the exit code, a
    // piece of Windows-style output and the state afterwards. Stopping a running service prints
    // STOP_PENDING yet leaves it Stopped. Delete succeeds only on a service that exists.
    const std::vector<Case> cases{
        {BusServiceState::Running, "query", 0, "STATE              : 4  RUNNING", BusServiceState::Running},
        {BusServiceState::Stopped, "query", 0, "STATE              : 1  STOPPED", BusServiceState::Stopped},
        {BusServiceState::Absent, "query", 1060,
         "[SC] EnumQueryServicesStatus:OpenService FAILED 1060:\n\nThe specified service does not exist as an "
         "installed service.",
         BusServiceState::Absent},
        {BusServiceState::Running, "stop", 0, "STOP_PENDING", BusServiceState::Stopped},
        {BusServiceState::Stopped, "stop", 1062,
         "[SC] ControlService FAILED 1062:\n\nThe service has not been started.", BusServiceState::Stopped},
        {BusServiceState::Absent, "stop", 1060, "FAILED 1060", BusServiceState::Absent},
        {BusServiceState::Stopped, "delete", 0, "[SC] DeleteService SUCCESS", BusServiceState::Absent},
        {BusServiceState::Absent, "delete", 1060, "FAILED 1060", BusServiceState::Absent},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.command + ' ' + testbed::busServiceStateWord(c.before)).toStdString());
        stack.setBusService("TamsoBUS", c.before);
        const ProgramRun run = sc({c.command, "TamsoBUS"});
        // Expected codes are the Windows values, truncated by scExitCode on other systems.
        EXPECT_EQ(run.exitCode, scExitCode(c.exitCode));
        EXPECT_TRUE(run.standardOutput.contains(c.outputPart)) << run.standardOutput.toStdString();
        EXPECT_EQ(stack.busService("TamsoBUS"), c.after);
        // Only a query of an existing service prints the SERVICE_NAME header.
        if (c.before != BusServiceState::Absent && c.command == "query") {
            EXPECT_TRUE(run.standardOutput.contains("SERVICE_NAME: TamsoBUS"));
        }
    }
}

TEST_F(SimulatorTest, ScWithoutStateKnowsNoService)
{
    stack.setBusService("TamsoBUS", BusServiceState::Running);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With the state variable removed from the child's environment, `sc` reports the service as
    // absent even though the stack set it running.
    environment.remove("TAMSO_SIM_STATE");
    const ProgramRun run = runProgram(QStringLiteral("sc"), {"query", "TamsoBUS"}, environment);
    EXPECT_EQ(run.exitCode, scExitCode(1060));
    EXPECT_TRUE(run.standardOutput.contains("does not exist"));
}

TEST_F(SimulatorTest, ToolInstallsStartsStopsAndRemovesTheBusServices)
{
    // Starting fails while nothing is installed.
    EXPECT_NE(tool({"--start-service", "true"}).exitCode, 0);
    // Installing from the stack's command leaves the broker service registered and stopped until
    // the start below.
    ASSERT_EQ(tool({"--install-service", stack.basedCmd()}).exitCode, 0);
    EXPECT_EQ(stack.busService("TamsoBROKER"), BusServiceState::Stopped);
    ASSERT_EQ(tool({"--start-service", "true"}).exitCode, 0);
    EXPECT_EQ(stack.busService("TamsoBUS"), BusServiceState::Running);
    EXPECT_EQ(stack.busService("TamsoBROKER"), BusServiceState::Running);
    ASSERT_EQ(tool({"--stop-service", "true"}).exitCode, 0);
    EXPECT_EQ(stack.busService("TamsoBUS"), BusServiceState::Stopped);
    ASSERT_EQ(tool({"--uninstall-service", "true"}).exitCode, 0);
    EXPECT_EQ(stack.busService("TamsoBUS"), BusServiceState::Absent);
    EXPECT_EQ(stack.busService("TamsoBROKER"), BusServiceState::Absent);
    // An install source that does not exist fails.
    EXPECT_NE(tool({"--install-service", stack.rootDir() + "/missing"}).exitCode, 0);
}

TEST_F(SimulatorTest, VersionAndUpdates)
{
    stack.setToolVersion("0.5.5");
    EXPECT_EQ(tool({"--version"}).standardOutput.trimmed(), "tamso_cli version 0.5.5");

    const ProgramRun latest = tool({"update", "--name", "tamso-core", "--download-only"});
    // With no newer package available, update exits 1 and says so on standard error.
    EXPECT_EQ(latest.exitCode, 1);
    EXPECT_TRUE(latest.standardError.contains("already latest")) << latest.standardError.toStdString();

    stack.setAvailablePackageVersion("tamso-bus-cli", "1.0.1");
    const QStringList probe{
        "update", "--name",         "tamso-bus-cli", "--install-dir", stack.installationDir(), "--current-version",
        "v0.5.5", "--download-only"};
    // --download-only succeeds but leaves the installed version at 0.5.5.
    EXPECT_EQ(tool(probe).exitCode, 0);
    EXPECT_EQ(stack.toolVersion(), "0.5.5");
    // mid drops the trailing --download-only, so the same update now installs and the version
    // becomes 1.0.1.
    EXPECT_EQ(tool(probe.mid(0, probe.size() - 1)).exitCode, 0);
    EXPECT_EQ(stack.toolVersion(), "1.0.1");
    EXPECT_TRUE(tool({"--version"}).standardOutput.contains("1.0.1"));
}

TEST_F(SimulatorTest, FaultRuleOverridesMatchingCallsOnlyAsOftenAsAsked)
{
    stack.setServiceStatus("postgres", "stopped");
    // Matches calls whose arguments begin with --start and the service name. It replaces their
    // exit code and output, waits 300 ms first, and applies only once because times is 1.
    SimulatedFault fault;
    fault.argsPrefix = QStringList{"--start", "postgres"};
    fault.exitCode = 7;
    fault.standardError = "disk full";
    fault.standardOutput = "partial";
    fault.delayMs = 300;
    fault.times = 1;
    stack.addFault(fault);
    // A rule that sets only a reported version changes what --version prints.
    SimulatedFault version;
    version.argsPrefix = QStringList{"--version"};
    version.reportedVersion = "9.8.7";
    stack.addFault(version);

    const ProgramRun faulted = tool({"--start", "postgres"});
    EXPECT_EQ(faulted.exitCode, 7);
    EXPECT_EQ(faulted.standardError, "disk full");
    EXPECT_EQ(faulted.standardOutput, "partial");
    EXPECT_GE(faulted.elapsedMs, 300);
    // The faulted call does not carry out the command, so the status stays stopped.
    EXPECT_EQ(stack.serviceStatus("postgres"), "stopped");

    // The rule is used up, so the second matching call runs normally.
    EXPECT_EQ(tool({"--start", "postgres"}).exitCode, 0);
    EXPECT_EQ(stack.serviceStatus("postgres"), "running");
    EXPECT_EQ(tool({"--version"}).standardOutput.trimmed(), "tamso_cli version 9.8.7");
    // --status matches neither prefix and runs normally.
    EXPECT_EQ(tool({"--status", "postgres"}).exitCode, 0);
}

TEST_F(SimulatorTest, HostileArgumentsAreRecordedUnchanged)
{
    // Quotes, backquotes, pipes and command substitution must pass through as a single argument.
    const QString hostile = R"(a "b" & c | d ; $(rm -rf x) `e` 'f')";
    tool({"modify", "--name", "tamso-core", "--field", "server_name", "--value", hostile});
    const ProgramRun query = sc({"query", hostile});
    EXPECT_EQ(query.exitCode, scExitCode(1060));

    // Calls are logged in order, as program name plus exact argument list; the tool logs under its
    // Windows executable name.
    const QList<SimulatedCall> expected{
        {"tamso_cli.exe", {"modify", "--name", "tamso-core", "--field", "server_name", "--value", hostile}},
        {"sc", {"query", hostile}},
    };
    EXPECT_EQ(stack.calls(), expected);
    stack.clearCalls();
    EXPECT_TRUE(stack.calls().isEmpty());
}

// True when a GraphQL query to 127.0.0.1:`port` gets an answer with data.
bool graphqlAnswers(int port)
{
    // A local event loop waits for the reply. The 5 s transfer timeout makes finished fire even
    // when a listener never answers, so the loop cannot hang.
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/graphql").arg(port)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(5000);
    QNetworkReply *reply = network.post(request, QByteArray(R"({"query": "{ __typename }"})"));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // Both a reply without error and a "data" member in its body are needed; a refused connection
    // or an error body gives false.
    const bool answered = reply->error() == QNetworkReply::NoError && reply->readAll().contains("\"data\"");
    reply->deleteLater();
    return answered;
}

// True while `pid` has not ended (an ended process not yet reaped has an
// empty command line).
bool processRuns(qint64 pid)
{
    // Reads the Linux /proc entry; an entry that cannot be opened counts as ended.
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return commandLine.open(QIODevice::ReadOnly) && !commandLine.readAll().isEmpty();
}

// Ends the simulator the tool may have left running, whatever the test did.
class CoreServiceCleanup
{
public:
    explicit CoreServiceCleanup(const SimulatedStack &stack)
        : m_stack(stack)
    {}
    ~CoreServiceCleanup()
    {
        // Kills only a recorded pid that is still running, so a process the test already stopped
        // is left alone.
        if (const std::optional<qint64> pid = m_stack.coreServicePid(); pid && processRuns(*pid))
            ::kill(static_cast<pid_t>(*pid), SIGKILL);
    }

private:
    // Held by reference, so the stack must outlive the guard; in these tests the guard is a local,
    // and the fixture's stack outlives it.
    const SimulatedStack &m_stack;
};

TEST_F(SimulatorTest, TamsoCoreRunsTheCoreServiceSimulatorOnlyWhenAskedTo)
{
    // The server started later must listen on this port, so a free one is chosen and is the only
    // entry written to the core table.
    const int port = test_support::freeLocalPort();
    ASSERT_GT(port, 0);
    stack.writePublicToml(QStringLiteral("[tamso_core]\nport = %1\n").arg(port));
    stack.setServiceStatus(QStringLiteral("tamso-core"), QStringLiteral("initialized"));
    const CoreServiceCleanup cleanup(stack);

    // By default the tool only changes the status word.
    EXPECT_EQ(tool({"--start", "tamso-core"}).exitCode, 0);
    // Without the environment switch, no server pid is recorded and nothing answers on the port.
    EXPECT_EQ(stack.coreServicePid(), std::nullopt);
    EXPECT_FALSE(graphqlAnswers(port));
    EXPECT_EQ(tool({"--stop", "tamso-core"}).exitCode, 0);

    // The variable is undone when the test ends; child runs see it because runProgram copies the
    // current system environment.
    test_support::ScopedEnvironment environment;
    environment.set("TAMSO_SIM_CORE_SERVICE", QStringLiteral("1"));
    const ProgramRun started = tool({"--start", "tamso-core"});
    ASSERT_EQ(started.exitCode, 0) << started.standardError.toStdString();
    EXPECT_TRUE(graphqlAnswers(port));
    EXPECT_EQ(tool({"--status", "tamso-core"}).standardOutput, QStringLiteral("running\n"));
    // Starting an already running service succeeds and says it is already running.
    EXPECT_EQ(tool({"-s", "tamso-core"}).standardOutput, QStringLiteral("Service 'tamso-core' is already running\n"));

    EXPECT_EQ(tool({"--stop", "tamso-core"}).exitCode, 0);
    EXPECT_FALSE(graphqlAnswers(port));
    EXPECT_EQ(tool({"--status", "tamso-core"}).standardOutput, QStringLiteral("stopped\n"));
    // Stopping ends the server and clears the recorded pid.
    EXPECT_EQ(stack.coreServicePid(), std::nullopt);

    // The status follows the process: one that ended on its own is stopped.
    ASSERT_EQ(tool({"-s", "tamso-core"}).exitCode, 0);
    const std::optional<qint64> pid = stack.coreServicePid();
    ASSERT_TRUE(pid.has_value());
    ::kill(static_cast<pid_t>(*pid), SIGTERM);
    // The server is ended outside the tool; once the process is gone, --status must read stopped
    // even though running was the last recorded status.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !processRuns(*pid); }, 5000));
    EXPECT_EQ(tool({"--status", "tamso-core"}).standardOutput, QStringLiteral("stopped\n"));
}

TEST_F(SimulatorTest, TamsoCoreFailsToStartWhenItsPortIsTaken)
{
    QTcpServer occupant;
    // Listening without a port number holds some free port, so the server cannot bind to it.
    ASSERT_TRUE(occupant.listen(QHostAddress::LocalHost));
    stack.writePublicToml(QStringLiteral("[tamso_core]\nport = %1\n").arg(occupant.serverPort()));
    stack.setServiceStatus(QStringLiteral("tamso-core"), QStringLiteral("stopped"));
    const CoreServiceCleanup cleanup(stack);
    test_support::ScopedEnvironment environment;
    environment.set("TAMSO_SIM_CORE_SERVICE", QStringLiteral("1"));

    const ProgramRun started = tool({"--start", "tamso-core"});
    // The bind failure shows up as exit 1 with EADDRINUSE on standard error, and the status and
    // pid stay as they were before the start.
    EXPECT_EQ(started.exitCode, 1);
    EXPECT_TRUE(started.standardError.contains(QLatin1String("EADDRINUSE"))) << started.standardError.toStdString();
    EXPECT_EQ(stack.serviceStatus(QStringLiteral("tamso-core")), QStringLiteral("stopped"));
    EXPECT_EQ(stack.coreServicePid(), std::nullopt);
}

TEST(SimulatedStackTest, RestoresTheEnvironment)
{
    // Captured before the stack exists, so the values can be compared after it is destroyed; the
    // state variable may or may not have been set beforehand.
    const QByteArray path = qgetenv("PATH");
    const bool hadState = qEnvironmentVariableIsSet("TAMSO_SIM_STATE");
    {
        // While the stack exists, the state variable points at its state file and the testbed
        // directory comes first on PATH.
        SimulatedStack stack;
        EXPECT_EQ(qEnvironmentVariable("TAMSO_SIM_STATE"), stack.statePath());
        EXPECT_TRUE(qEnvironmentVariable("PATH").startsWith(SimulatedStack::testbedDir()));
    }
    EXPECT_EQ(qgetenv("PATH"), path);
    EXPECT_EQ(qEnvironmentVariableIsSet("TAMSO_SIM_STATE"), hadState);
}

} // namespace
