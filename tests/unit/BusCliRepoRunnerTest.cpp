#include "home/data/bus_cli/BusCliRepo.h"

#include "common/AppLog.h"
#include "home/data/bus_cli/ProcessRunner.h"
#include "support/TaskTestHelpers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>

namespace {

class BusCliRepoRunnerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_previous = AppBindings::instance();
        AppBindings bindings;
        bindings.appLog = &appLog;
        AppBindings::install(bindings);
        ASSERT_TRUE(temp.isValid());
    }
    void TearDown() override { AppBindings::install(m_previous); }

    QString currentDirectory() const { return QDir::toNativeSeparators(QDir::currentPath()); }

    AppLog appLog;
    QTemporaryDir temp;

  private:
    AppBindings m_previous;
};

TEST(BusCliRepoSummaryTest, ShortensCommandsForTheLog)
{
    const QString exactly220(220, QLatin1Char('x'));
    const QString over220 = exactly220 + QLatin1Char('y');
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
    for (const auto &testCase : cases) {
        EXPECT_EQ(BusCliRepo::_cliCommandLogSummary(testCase.command), testCase.summary)
            << testCase.command.toStdString();
    }
}

TEST(BusCliRepoToolPathTest, JoinsTheToolNameWithTheSeparatorOfThePathStyle)
{
    const AppBindings none;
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
    EXPECT_EQ(command.program(), QStringLiteral("C:\\My Stack\\tamso-bus-cli\\tamso_cli.exe"));
    EXPECT_EQ(command.arguments(), QStringList{QStringLiteral("--version")});
    EXPECT_EQ(command.describedText(), QStringLiteral("\"C:\\My Stack\\tamso-bus-cli\\tamso_cli.exe\" --version"));
}

TEST(ProcessRunFailureTest, WrapsTheDescriptionInTheRunnerMarker)
{
    const ProcessRunFailure failure(QStringLiteral("sc query TamsoBUS, exitCode 1060, workingDirectory: C:\\"),
                                    ProcessResult{1060, QStringLiteral("out"), QString()});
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
    ASSERT_TRUE(QDir().mkpath(basedCmd));
    BusCliRepo repo;
    const CommandLine command = repo.tool(basedCmd).arg(QStringLiteral("--status")).arg(QStringLiteral("postgres"));

    QElapsedTimer clock;
    clock.start();
    const std::optional<QString> failure = test_support::failureText(repo.excuteCLICmd(command));
    EXPECT_LT(clock.elapsed(), 5000);

    ASSERT_TRUE(failure.has_value());
    const QString descriptionStart =
        QLatin1Char('"') + repo.toolPath(basedCmd) + QStringLiteral("\" --status postgres, error: ");
    const QString descriptionEnd = QStringLiteral(", workingDirectory: ") + currentDirectory();
    const QString failurePrefix = QStringLiteral("Excuted %1 catch error: ").arg(command.text());
    ASSERT_TRUE(failure->startsWith(failurePrefix + descriptionStart)) << failure->toStdString();
    ASSERT_TRUE(failure->endsWith(descriptionEnd)) << failure->toStdString();
    const QString description = failure->mid(failurePrefix.size());
    EXPECT_GT(description.size(), descriptionStart.size() + descriptionEnd.size()); // a system error text

    EXPECT_EQ(appLog.logs(),
              QStringList({QStringLiteral("\n"), QStringLiteral("Excute cmd: --status postgres\n"),
                           QStringLiteral("Excuted --status postgres catch error: %1\n\n").arg(description)}));
}

} // namespace
