/*
 * Tests how BusCliRepo builds, runs, logs and reports command lines. Summaries, tool paths and
 * ProcessRunFailure text are checked on their own. Real runs cover a missing tool, a signal kill,
 * simulated failures, shell syntax in arguments, the order of concurrent commands and `sc`
 * queries. BusCliRepoRunnerTest gives each test a ProcessRunner, an AppLog and a temporary folder,
 * reached through AppBindings. BusCliRepoSimulatedTest adds a SimulatedStack whose programs record
 * each call's argv and can be given faults. Most tests compare the exact list of log lines, and
 * failureText yields the text an operation fails with, or nothing when it succeeds.
 */
#include "home/data/bus_cli/BusCliRepo.h"

#include "common/AppLog.h"
#include "home/data/bus_cli/ProcessRunner.h"
#include "support/SimulatedStack.h"
#include "support/TaskTestHelpers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace {

class BusCliRepoRunnerTest : public ::testing::Test
{
protected:
    // Built on construction, so that repositories that are members of a
    // fixture already log into this test's list.
    BusCliRepoRunnerTest()
    {
        // The bindings hold only these addresses, so the runner and log must outlive every
        // repository built from the bindings.
        bindings.appLog = &appLog;
        bindings.processRunner = &processRunner;
    }
    // Tests create folders under temp, so a failed temporary directory stops the test before
    // anything runs.
    void SetUp() override { ASSERT_TRUE(temp.isValid()); }

    // The failure descriptions checked below end with this native-separator path, so commands are
    // expected to run in the process's current directory.
    QString currentDirectory() const { return QDir::toNativeSeparators(QDir::currentPath()); }

    ProcessRunner processRunner;
    AppLog appLog;
    AppBindings bindings;
    QTemporaryDir temp;
};

TEST(BusCliRepoSummaryTest, ShortensCommandsForTheLog)
{
    const QString exactly220(220, QLatin1Char('x'));
    const QString over220 = exactly220 + QLatin1Char('y');
    // A summary of 221 characters becomes 217 kept characters plus "...", which is 220 characters
    // in all.
    const QString cut = QString(217, QLatin1Char('x')) + QStringLiteral("...");
    const struct
    {
        QString command;
        QString summary;
    } cases[] = {
        {QStringLiteral("D:\\stack\\tamso-bus-cli\\tamso_cli.exe --status postgres"),
         QStringLiteral("--status postgres")},
        {QStringLiteral("D:\\My Stack\\tamso-bus-cli\\TAMSO_CLI.EXE   --start mosquitto"),
         QStringLiteral("--start mosquitto")},
        {QStringLiteral("/opt/stack/tamso-bus-cli/tamso_cli.exe utils --check-port 5432"),
         QStringLiteral("utils --check-port 5432")},
        {QStringLiteral("D:\\stack\\tamso-bus-cli\\tamso_cli.exe"), QString()},
        // The part after the tool name keeps its own separators.
        {QStringLiteral("D:\\s\\tamso_cli.exe --install-dir \"D:\\s\" --name x"),
         QStringLiteral("--install-dir \"D:\\s\" --name x")},
        {QStringLiteral("sc query \"TamsoBUS\""), QStringLiteral("sc query \"TamsoBUS\"")},
        {QStringLiteral("C:/tools\\other.exe run"), QStringLiteral("other.exe run")},
        {QStringLiteral("a/b\\c/d e"), QStringLiteral("d e")},
        {exactly220, exactly220},
        {over220, cut},
        {QStringLiteral("D:\\s\\tamso_cli.exe ") + exactly220, exactly220},
        {QStringLiteral("D:\\s\\tamso_cli.exe ") + over220, cut},
        {QStringLiteral("C:\\x\\") + over220, cut},
    };
    // Each case stands alone, so the loop uses EXPECT and reports the failing input command.
    for (const auto &testCase : cases) {
        EXPECT_EQ(BusCliRepo::_cliCommandLogSummary(testCase.command), testCase.summary)
            << testCase.command.toStdString();
    }
}

TEST(BusCliRepoToolPathTest, JoinsTheToolNameWithTheSeparatorOfThePathStyle)
{
    const AppBindings none;
    // Empty bindings are enough here, because tool() and toolPath() only join strings and run
    // nothing.
    const BusCliRepo windows(none, PathStyle::Windows);
    const BusCliRepo posix(none, PathStyle::Posix);

    EXPECT_EQ(windows.tool(QStringLiteral("D:\\stack\\tamso-bus-cli"))
                  .arg(QStringLiteral("--status"))
                  .arg(QStringLiteral("postgres"))
                  .text(),
              QStringLiteral("D:\\stack\\tamso-bus-cli\\tamso_cli.exe --status postgres"));
    // After a zip upgrade the folder holds a forward slash; it is kept as it is.
    EXPECT_EQ(windows.toolPath(QStringLiteral("D:\\stack/tamso-bus-cli")),
              QStringLiteral("D:\\stack/tamso-bus-cli\\tamso_cli.exe"));
    // A space in the folder is kept as it is in the joined path; quoting happens only in
    // describedText().
    EXPECT_EQ(windows.toolPath(QStringLiteral("C:\\My Stack\\tamso-bus-cli")),
              QStringLiteral("C:\\My Stack\\tamso-bus-cli\\tamso_cli.exe"));

    EXPECT_EQ(posix.tool(QStringLiteral("/opt/stack/tamso-bus-cli"))
                  .arg(QStringLiteral("--status"))
                  .arg(QStringLiteral("postgres"))
                  .text(),
              QStringLiteral("/opt/stack/tamso-bus-cli/tamso_cli.exe --status postgres"));
    // A backslash is an ordinary character of a POSIX file name.
    EXPECT_EQ(posix.toolPath(QStringLiteral("/tmp/odd\\name/tamso-bus-cli")),
              QStringLiteral("/tmp/odd\\name/tamso-bus-cli/tamso_cli.exe"));

    // The tool path is one element of the command, spaces and all.
    const CommandLine command =
        windows.tool(QStringLiteral("C:\\My Stack\\tamso-bus-cli")).arg(QStringLiteral("--version"));
    // The whole joined path is a single program element, not a split at the space.
    EXPECT_EQ(command.program(), QStringLiteral("C:\\My Stack\\tamso-bus-cli\\tamso_cli.exe"));
    EXPECT_EQ(command.arguments(), QStringList{QStringLiteral("--version")});
    // describedText() quotes the program because it holds a space, while the text() used in log
    // summaries does not.
    EXPECT_EQ(command.describedText(), QStringLiteral("\"C:\\My Stack\\tamso-bus-cli\\tamso_cli.exe\" --version"));
}

TEST(ProcessRunFailureTest, WrapsTheDescriptionInTheRunnerMarker)
{
    // The result carries exit code 1060 and "out", so the test can check that result() keeps the
    // process output next to the text.
    const ProcessRunFailure failure(QStringLiteral("sc query TamsoBUS, exitCode 1060, workingDirectory: C:\\"),
                                    ProcessResult{1060, QStringLiteral("out"), QString()});
    // text() wraps the description in ShellException(...), and what() must give the same
    // characters as UTF-8.
    EXPECT_EQ(failure.text(),
              QStringLiteral("ShellException(sc query TamsoBUS, exitCode 1060, workingDirectory: C:\\)"));
    EXPECT_EQ(QString::fromUtf8(failure.what()), failure.text());
    ASSERT_TRUE(failure.result().has_value());
    EXPECT_EQ(failure.result()->exitCode, 1060);
}

TEST_F(BusCliRepoRunnerTest, AMissingToolFailsAtOnceWithTheSystemError)
{
    // The folder exists, the tool in it does not; the space keeps the path one
    // element and shows it quoted in the description.
    const QString basedCmd = temp.filePath(QStringLiteral("My Stack/tamso-bus-cli"));
    // The folder exists but the tool inside it does not, so starting the process fails rather than
    // the lookup of the folder.
    ASSERT_TRUE(QDir().mkpath(basedCmd));
    BusCliRepo repo{bindings};
    const CommandLine command = repo.tool(basedCmd).arg(QStringLiteral("--status")).arg(QStringLiteral("postgres"));

    QElapsedTimer clock;
    clock.start();
    // The five-second bound checks that a start failure is reported at once rather than after a
    // wait.
    const std::optional<QString> failure = test_support::failureText(repo.excuteCLICmd(command));
    EXPECT_LT(clock.elapsed(), 5000);

    ASSERT_TRUE(failure.has_value());
    const QString descriptionStart =
        QLatin1Char('"') + repo.toolPath(basedCmd) + QStringLiteral("\" --status postgres, error: ");
    const QString descriptionEnd = QStringLiteral(", workingDirectory: ") + currentDirectory();
    // The thrown text repeats the full command text, while the log lines below use only its
    // summary.
    const QString failurePrefix = QStringLiteral("Excuted %1 catch error: ").arg(command.text());
    ASSERT_TRUE(failure->startsWith(failurePrefix + descriptionStart)) << failure->toStdString();
    ASSERT_TRUE(failure->endsWith(descriptionEnd)) << failure->toStdString();
    const QString description = failure->mid(failurePrefix.size());
    // Something must sit between the fixed start and end, namely the system's own error message.
    EXPECT_GT(description.size(), descriptionStart.size() + descriptionEnd.size()); // a system error text

    // Exactly three log lines are written: a blank line, the summary, and the failure followed by
    // an empty line.
    EXPECT_EQ(appLog.logs(),
              QStringList({QStringLiteral("\n"), QStringLiteral("Excute cmd: --status postgres\n"),
                           QStringLiteral("Excuted --status postgres catch error: %1\n\n").arg(description)}));
}

TEST_F(BusCliRepoRunnerTest, AProgramKilledByASignalIsAFailureNotASuccess)
{
    // The shell prints a line and then kills itself with SIGKILL, so the process has no normal
    // exit code.
    const CommandLine command =
        CommandLine(QStringLiteral("sh")).arg(QStringLiteral("-c")).arg(QStringLiteral("echo partial; kill -KILL $$"));
    try {
        test_support::runTask(processRunner.run(command));
        // Reached only if run() returned normally, which a killed process must not do.
        FAIL() << "a killed program must not succeed";
    } catch (const ProcessRunFailure &failure) {
        // A crash is described with ", error: " rather than an exit code, yet output written
        // before the kill is kept in the result.
        EXPECT_TRUE(failure.description().startsWith(command.describedText() + QStringLiteral(", error: ")))
            << failure.description().toStdString();
        EXPECT_TRUE(failure.description().endsWith(QStringLiteral(", workingDirectory: ") + currentDirectory()));
        ASSERT_TRUE(failure.result().has_value());
        EXPECT_EQ(failure.result()->standardOutput, QStringLiteral("partial\n"));
    }
}

// The same against the stack simulators: real processes, recorded argv.
class BusCliRepoSimulatedTest : public BusCliRepoRunnerTest
{
protected:
    void SetUp() override
    {
        BusCliRepoRunnerTest::SetUp();
        // Without a working simulated stack, the recorded calls and statuses below mean nothing.
        ASSERT_TRUE(stack.isValid());
    }

    CommandLine status(const QString &service) const
    {
        return repo.tool(stack.basedCmd()).arg(QStringLiteral("--status")).arg(service);
    }
    // For example, exit code 3 gives "<described command>, exitCode 3, workingDirectory: <current
    // directory>", matching what ProcessRunFailure descriptions hold.
    QString exitDescription(const CommandLine &command, int exitCode) const
    {
        return QStringLiteral("%1, exitCode %2, workingDirectory: %3")
            .arg(command.describedText(), QString::number(exitCode), currentDirectory());
    }

    SimulatedStack stack;
    // Declared after the stack, so the repository is built after the stack it runs against and is
    // destroyed before it.
    BusCliRepo repo{bindings};
};

TEST_F(BusCliRepoSimulatedTest, ASuccessfulCommandLogsItsSummaryOutputAndDone)
{
    stack.setServiceStatus(QStringLiteral("postgres"), QStringLiteral("running"));

    const std::optional<QString> failure =
        test_support::failureText(repo.excuteCLICmd(status(QStringLiteral("postgres"))));

    EXPECT_FALSE(failure.has_value()) << failure.value_or(QString()).toStdString();
    EXPECT_EQ(appLog.logs(), QStringList({QStringLiteral("\n"), QStringLiteral("Excute cmd: --status postgres\n"),
                                          QStringLiteral("running\n"), QStringLiteral("Done\n")}));
    // Calls are recorded as the program's file name plus its arguments, so the test does not
    // depend on where the stack lives.
    EXPECT_EQ(stack.callTexts(), QStringList{QStringLiteral("tamso_cli.exe --status postgres")});
}

TEST_F(BusCliRepoSimulatedTest, FailedCommandsLogAndThrowTheirFailureText)
{
    const CommandLine command = status(QStringLiteral("postgres"));
    const QString text = command.text();
    const struct
    {
        const char *name;
        std::optional<int> exitCode;
        std::optional<QString> standardError;
        std::optional<QString> standardOutput;
        QString failureText; // after "catch error: "
        // Extra lines logged between the summary line and the final catch-error line.
        QStringList lines;   // after "\n", "Excute cmd: --status postgres\n"
    } cases[] = {
        {"non-zero exit with both outputs",
         3,
         QStringLiteral("  boom\n"),
         QStringLiteral(" partial \n"),
         exitDescription(command, 3) + QStringLiteral(" boom partial"),
         {}},
        {"non-zero exit without output", 7, std::nullopt, std::nullopt, exitDescription(command, 7), {}},
        {"non-zero exit with output only",
         1,
         std::nullopt,
         QStringLiteral("already latest\n"),
         exitDescription(command, 1) + QStringLiteral(" already latest"),
         {}},
        {"warnings on stderr with exit 0",
         0,
         QStringLiteral("warning: slow disk\n"),
         QStringLiteral("running\n"),
         QStringLiteral("Excuted %1 got error: warning: slow disk\n").arg(text),
         {QStringLiteral("warning: slow disk\n\n")}},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Faults from the previous case are removed, so only this case's fault matches the
        // --status postgres prefix.
        stack.clearFaults();
        SimulatedFault fault;
        fault.argsPrefix = QStringList{QStringLiteral("--status"), QStringLiteral("postgres")};
        fault.exitCode = testCase.exitCode;
        fault.standardError = testCase.standardError;
        fault.standardOutput = testCase.standardOutput;
        stack.addFault(fault);
        // A fresh log and repository per case keep the expected line lists starting from the blank
        // line; the process runner stays shared.
        AppLog log;
        AppBindings caseBindings = bindings;
        caseBindings.appLog = &log;
        BusCliRepo caseRepo(caseBindings);

        const std::optional<QString> failure = test_support::failureText(caseRepo.excuteCLICmd(command));

        // Every failure, whatever its cause, is thrown as "Excuted <full command text> catch
        // error: <text>".
        EXPECT_EQ(failure, QStringLiteral("Excuted %1 catch error: %2").arg(text, testCase.failureText));
        QStringList expected{QStringLiteral("\n"), QStringLiteral("Excute cmd: --status postgres\n")};
        expected << testCase.lines
                 << QStringLiteral("Excuted --status postgres catch error: %1\n\n").arg(testCase.failureText);
        EXPECT_EQ(log.logs(), expected);
    }
}

TEST_F(BusCliRepoSimulatedTest, HostileTextsReachTheToolAsSingleUnchangedArguments)
{
    // A folder name full of shell syntax also holds the tool itself.
    const QString hostileFolder =
        stack.rootDir() + QStringLiteral("/My Stack & \"x\" | y; $(touch pwned) `id`/tamso-bus-cli");
    ASSERT_TRUE(QDir().mkpath(hostileFolder));
    // The real tool is copied into a folder named with shell syntax, so the program path itself is
    // hostile too.
    ASSERT_TRUE(QFile::copy(stack.toolPath(), repo.toolPath(hostileFolder)));

    const QStringList hostileValues{
        QStringLiteral("iot.example.com & calc.exe"),
        QStringLiteral("a\" --field port --value 1 \""),
        QStringLiteral("a | rm -rf ~"),
        QStringLiteral("a; echo owned"),
        QStringLiteral("$(touch pwned)"),
        QStringLiteral("ends with backslash\\"),
        QStringLiteral("'single' \t tab"),
        QString(),
    };
    for (const QString &value : hostileValues) {
        stack.clearCalls();
        // Each value, including an empty string, must arrive as exactly one argument, unchanged.
        const CommandLine command =
            repo.tool(hostileFolder)
                .args({QStringLiteral("modify"), QStringLiteral("--name"), QStringLiteral("tamso-core"),
                       QStringLiteral("--field"), QStringLiteral("server_name"), QStringLiteral("--value")})
                .quotedArg(value);
        EXPECT_FALSE(test_support::failureText(repo.excuteCLICmd(command)).has_value()) << value.toStdString();
        const QList<SimulatedCall> calls = stack.calls();
        ASSERT_EQ(calls.size(), 1) << value.toStdString();
        EXPECT_EQ(calls[0].args, QStringList({QStringLiteral("modify"), QStringLiteral("--name"),
                                              QStringLiteral("tamso-core"), QStringLiteral("--field"),
                                              QStringLiteral("server_name"), QStringLiteral("--value"), value}));
    }

    stack.clearCalls();
    const CommandLine install = repo.tool(hostileFolder).arg(QStringLiteral("--install-service")).arg(hostileFolder);
    EXPECT_FALSE(test_support::failureText(repo.excuteCLICmd(install)).has_value());
    ASSERT_EQ(stack.calls().size(), 1);
    EXPECT_EQ(stack.calls()[0].args, QStringList({QStringLiteral("--install-service"), hostileFolder}));
    // The relative path checks the current directory: no shell evaluated $(touch pwned) from the
    // folder name or any value.
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
}

// Waits for one command and notes when it ended, and how many runs the
// simulators had recorded at that moment.
QCoro::Task<> runAndNote(BusCliRepo repo, CommandLine command, QString name, QStringList *ended,
                         const SimulatedStack *stack, QList<int> *callsAtEnd)
{
    // The repository is taken by value and failures are swallowed, so the slow first command's
    // exit 5 still lets the end be noted.
    try {
        co_await repo.excuteCLICmd(command);
    } catch (const std::exception &) {
    }
    *ended << name;
    *callsAtEnd << static_cast<int>(stack->calls().size());
}

QCoro::Task<> both(QCoro::Task<> first, QCoro::Task<> second)
{
    // Awaiting in this order does not decide the run order; the log below shows both commands were
    // requested before either ended.
    co_await std::move(first);
    co_await std::move(second);
}

TEST_F(BusCliRepoSimulatedTest, CommandsRequestedTogetherRunOneAfterTheOtherInRequestOrder)
{
    stack.setServiceStatus(QStringLiteral("mosquitto"), QStringLiteral("stopped"));
    // The first command is slow and then fails; the second must wait for it
    // and still run afterwards.
    SimulatedFault slow;
    slow.argsPrefix = QStringList{QStringLiteral("--status"), QStringLiteral("postgres")};
    // A 300 ms delay and exit code 5 make the first command slow and failing, so a second command
    // that skipped the queue would show up as ending first.
    slow.delayMs = 300;
    slow.exitCode = 5;
    stack.addFault(slow);

    QStringList ended;
    QList<int> callsAtEnd;
    auto first =
        runAndNote(repo, status(QStringLiteral("postgres")), QStringLiteral("postgres"), &ended, &stack, &callsAtEnd);
    // The second command uses a different repository instance, so the one-after-the-other order
    // must hold across repositories.
    auto second = runAndNote(BusCliRepo(bindings), status(QStringLiteral("mosquitto")), QStringLiteral("mosquitto"),
                             &ended, &stack, &callsAtEnd);
    test_support::runTask(both(std::move(first), std::move(second)));

    EXPECT_EQ(ended, QStringList({QStringLiteral("postgres"), QStringLiteral("mosquitto")}));
    // When the first ended the second had not been started yet.
    EXPECT_EQ(callsAtEnd, QList<int>({1, 2}));
    EXPECT_EQ(stack.callTexts(), QStringList({QStringLiteral("tamso_cli.exe --status postgres"),
                                              QStringLiteral("tamso_cli.exe --status mosquitto")}));
    // Both were requested before either ended.
    const QStringList &lines = appLog.logs();
    // The seven lines are: blank, postgres summary, blank, mosquitto summary, the postgres
    // failure, "stopped", and "Done".
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[1], QStringLiteral("Excute cmd: --status postgres\n"));
    EXPECT_EQ(lines[3], QStringLiteral("Excute cmd: --status mosquitto\n"));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("Excuted --status postgres catch error: ")))
        << lines[4].toStdString();
    EXPECT_EQ(lines.mid(5), QStringList({QStringLiteral("stopped\n"), QStringLiteral("Done\n")}));
}

TEST_F(BusCliRepoSimulatedTest, ScQueryAnswersForExistingRunningAndUnknownServices)
{
    const struct
    {
        const char *name;
        BusServiceState busState;
        QString queried;
        bool exists;
        bool running;
    } cases[] = {
        {"running", BusServiceState::Running, QStringLiteral("TamsoBUS"), true, true},
        {"stopped", BusServiceState::Stopped, QStringLiteral("TamsoBUS"), true, false},
        {"absent", BusServiceState::Absent, QStringLiteral("TamsoBUS"), false, false},
        {"unknown name with a space", BusServiceState::Running, QStringLiteral("Tamso BUS & x"), false, true},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        stack.setBusService(QStringLiteral("TamsoBUS"), testCase.busState);
        stack.clearCalls();
        AppLog log;
        AppBindings caseBindings = bindings;
        caseBindings.appLog = &log;
        BusCliRepo caseRepo(caseBindings);

        // Each existence check writes exactly two lines: the question, then either "exists: true"
        // or the caught failure.
        EXPECT_EQ(test_support::runTask(caseRepo.checkWindowsServiceExists(testCase.queried)), testCase.exists);
        ASSERT_EQ(log.logs().size(), 2);
        EXPECT_EQ(log.logs()[0], QStringLiteral("Checking if Windows service '%1' exists...\n").arg(testCase.queried));
        if (testCase.exists) {
            EXPECT_EQ(log.logs()[1], QStringLiteral("Service '%1' exists: true\n").arg(testCase.queried));
        } else {
            // `sc` ends with a non-zero code for an unknown service.
            const CommandLine query =
                CommandLine(QStringLiteral("sc")).arg(QStringLiteral("query")).arg(testCase.queried);
            const QString expectedStart = QStringLiteral("Error checking service '%1': ShellException(%2, exitCode ")
                                              .arg(testCase.queried, query.describedText());
            EXPECT_TRUE(log.logs()[1].startsWith(expectedStart)) << log.logs()[1].toStdString();
            EXPECT_TRUE(log.logs()[1].endsWith(QStringLiteral(", workingDirectory: %1)\n").arg(currentDirectory())))
                << log.logs()[1].toStdString();
        }

        const int logged = static_cast<int>(log.logs().size());
        // This check always queries TamsoBUS; a stopped service gives false without logging, and
        // only a failing query logs a line.
        EXPECT_EQ(test_support::runTask(caseRepo.isWindowsServiceRunning()), testCase.running);
        if (testCase.busState == BusServiceState::Absent) {
            ASSERT_EQ(log.logs().size(), logged + 1);
            EXPECT_TRUE(log.logs().last().startsWith(QStringLiteral(
                "Error checking running state for 'TamsoBUS': ShellException(sc query TamsoBUS, exitCode ")))
                << log.logs().last().toStdString();
        } else {
            EXPECT_EQ(log.logs().size(), logged); // nothing logged on this path
        }

        const QList<SimulatedCall> calls = stack.calls();
        // Two `sc` runs per case: the existence query with the given name, then the running query
        // for TamsoBUS.
        ASSERT_EQ(calls.size(), 2);
        EXPECT_EQ(calls[0].program, QStringLiteral("sc"));
        EXPECT_EQ(calls[0].args, QStringList({QStringLiteral("query"), testCase.queried}));
        EXPECT_EQ(calls[1].args, QStringList({QStringLiteral("query"), QStringLiteral("TamsoBUS")}));
    }
}

} // namespace
