/*
 * Runs ApplicationStartup twice in one process over a shared Documents folder to check the
 * single-instance flow and its log. For each start, StartUnderTest builds a logger, a
 * SingleInstanceManager over the same folders and logger, an ApiService, and the startup that ties
 * them together with a StartupRegistration over fake run-at-logon and process data. The first
 * start goes on; the second makes the first raise activationRequested and then stops.
 */
#include "startup/ApplicationStartup.h"
#include "common/AppLogger.h"
#include "common/SingleInstanceManager.h"
#include "home/data/services/ApiService.h"
#include "support/LogFileFixture.h"
#include "support/TaskTestHelpers.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace std::chrono_literals;
using test_support::runTask;

namespace {

// One start of the program inside this process, sharing the Documents folder.
struct StartUnderTest
{
    // Members are built in declaration order, so the logger exists before the manager and the
    // startup take it; reordering the fields would hand them an unconstructed logger.
    explicit StartUnderTest(platform::KnownFolders *folders, test_support::FakeRunAtLogon *runAtLogon,
                            test_support::FakeProcessInfo *processInfo)
        : logger(*folders)
        , manager(options(folders, &logger))
        , startup(logger, manager, apiService, StartupRegistration(runAtLogon, processInfo, logger))
    {
        startup.setActivationTimeout(2s);
    }
    static SingleInstanceManager::Options options(platform::KnownFolders *folders, AppLogger *logger)
    {
        SingleInstanceManager::Options result;
        result.knownFolders = folders;
        result.logger = logger;
        return result;
    }

    AppLogger logger;
    SingleInstanceManager manager;
    ApiService apiService;
    ApplicationStartup startup;
};

class ApplicationStartupTest : public test_support::LogFileFixture
{
protected:
    ApplicationStartupTest()
        : LogFileFixture(false)
    {}

    test_support::FakeRunAtLogon runAtLogon;
    test_support::FakeProcessInfo processInfo;
};

TEST_F(ApplicationStartupTest, FirstStartGoesOnAndALaterOneBringsItForward)
{
    StartUnderTest first(&folders, &runAtLogon, &processInfo);
    int activations = 0;
    QObject::connect(&first.startup, &ApplicationStartup::activationRequested, [&] { ++activations; });

    // run yields true when the start goes on and false when the program should exit.
    ASSERT_TRUE(runTask(first.startup.run()));
    EXPECT_TRUE(first.apiService.isInitialized());

    StartUnderTest second(&folders, &runAtLogon, &processInfo);
    EXPECT_FALSE(runTask(second.startup.run()));
    // The second start's run makes the first start's startup emit activationRequested, exactly
    // once.
    EXPECT_EQ(activations, 1);

    const auto lines = test_support::readLogFile(logPath());
    for (const auto &line : lines)
        EXPECT_TRUE(line.wellFormed) << line.message.toStdString();
    QStringList messages = test_support::logMessages(lines);
    // Twelve lines in all, six from each start; the first start's fourth line carries the lock
    // file's path.
    ASSERT_EQ(messages.size(), 12);
    ASSERT_TRUE(messages[3].startsWith(QStringLiteral("First instance detected - lock file created at ")));
    // The lock file path differs from run to run, so that line is cut to its fixed part before the
    // whole list is compared.
    messages[3] = QStringLiteral("First instance detected");
    const QString location = QStringLiteral("Log file location: ") + logPath();
    // The sixth line is the startup registration's message, in Vietnamese, that Administrator
    // rights are needed to add the program to startup.
    EXPECT_EQ(messages, (QStringList{
                            QStringLiteral("=== TamsoDozi Application Started ==="),
                            location,
                            QStringLiteral("ApiService initialized"),
                            QStringLiteral("First instance detected"),
                            QStringLiteral("First instance - continuing with app startup"),
                            QStringLiteral("Ứng dụng cần quyền Administrator để thêm vào startup"),
                            QStringLiteral("=== TamsoDozi Application Started ==="),
                            location,
                            QStringLiteral("ApiService initialized"),
                            QStringLiteral("Another instance is already running"),
                            QStringLiteral("Another instance is already running. Exiting..."),
                            QStringLiteral("Existing window brought to front"),
                        }));
}

TEST_F(ApplicationStartupTest, UnavailableDocumentsFolderEndsStartUpOnTheConsole)
{
    test_support::UnavailableKnownFolders unavailable;
    StartUnderTest start(&unavailable, &runAtLogon, &processInfo);

    testing::internal::CaptureStdout();
    // Without a log file every message goes only to the console, so standard output is captured
    // around run.
    const bool goesOn = runTask(start.startup.run());
    const QString console = QString::fromStdString(testing::internal::GetCapturedStdout());

    // Without a Documents folder the single-instance check fails and the start is handled as a
    // second instance, so run yields false.
    EXPECT_FALSE(goesOn);
    const QStringList lines = console.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Seven lines: the logger's own failure, five messages of the start, and a last error whose
    // text after its prefix is not fixed.
    ASSERT_EQ(lines.size(), 7) << console.toStdString();
    EXPECT_EQ(lines.mid(0, 6), (QStringList{
                                   QStringLiteral("Failed to initialize logger: Documents folder not available"),
                                   QStringLiteral("=== TamsoDozi Application Started ==="),
                                   QStringLiteral("Log file location: null"),
                                   QStringLiteral("ApiService initialized"),
                                   QStringLiteral("Error checking single instance: Documents folder not available"),
                                   QStringLiteral("Another instance is already running. Exiting..."),
                               }));
    EXPECT_TRUE(lines[6].startsWith(QStringLiteral("Error showing existing window: "))) << lines[6].toStdString();
}

} // namespace
