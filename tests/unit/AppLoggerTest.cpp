/*
 * Checks AppLogger against a log file in a fixture's Documents folder, and checks LocalTimestamp's
 * formatting. Each message is written to standard output, which capturedConsole collects, and
 * appended to the file. The tests cover first creation, appending across runs, UTF-8 text, a
 * missing Documents folder and a log path that cannot be written.
 */
#include "common/AppLogger.h"
#include "common/LocalTimestamp.h"
#include "support/LogFileFixture.h"
#include "support/TaskTestHelpers.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

using test_support::runTask;

namespace {

// Captures what `action` writes to standard output through googletest's capture, so the logger's
// console output can be compared exactly.
std::string capturedConsole(const std::function<void()> &action)
{
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

class AppLoggerTest : public test_support::LogFileFixture
{
protected:
    AppLoggerTest()
        : LogFileFixture(false)
    {}
};

TEST(LocalTimestampTest, HasMillisecondsAndMicrosecondsOnlyWhenNotZero)
{
    using namespace std::chrono;
    // 1700000000123 ms gives a millisecond part of 123; each case adds microseconds, so 7 µs
    // becomes ".123007" with zero padding while 0 µs leaves only ".123".
    const sys_time<milliseconds> base{milliseconds(1700000000123)};
    // The expected date and time come from QDateTime in local time, so the test holds in any time
    // zone.
    const QString local =
        QDateTime::fromMSecsSinceEpoch(1700000000123).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
    struct Case
    {
        microseconds extra;
        QString expected;
    };
    const Case cases[] = {
        {microseconds(0), local + QStringLiteral(".123")},
        {microseconds(456), local + QStringLiteral(".123456")},
        {microseconds(7), local + QStringLiteral(".123007")},
        {microseconds(999), local + QStringLiteral(".123999")},
    };
    for (const Case &c : cases) {
        const QString stamp = localTimestamp(base + c.extra);
        EXPECT_EQ(stamp, c.expected);
        EXPECT_TRUE(test_support::isLogTimestamp(stamp)) << stamp.toStdString();
    }
}

TEST_F(AppLoggerTest, InitializeCreatesAnEmptyFileAndLinesAreAppendedInOrder)
{
    runTask(logger.initialize());
    ASSERT_EQ(logger.logFilePath(), logPath());
    ASSERT_TRUE(QFile::exists(logPath()));
    EXPECT_EQ(QFileInfo(logPath()).size(), 0);

    const std::string console = capturedConsole([this] {
        runTask(logger.log(QStringLiteral("=== TamsoDozi Application Started ===")));
        runTask(logger.log(QStringLiteral("second")));
    });
    EXPECT_EQ(console, "=== TamsoDozi Application Started ===\nsecond\n");

    // A later run appends below what is there.
    AppLogger laterRun(folders);
    // A second logger over the same folders stands for a later run; if its initialize truncated
    // the file, "third" would be the only line.
    runTask(laterRun.initialize());
    runTask(laterRun.log(QStringLiteral("third")));

    const auto lines = test_support::readLogFile(logPath());
    ASSERT_EQ(test_support::logMessages(lines), (QStringList{QStringLiteral("=== TamsoDozi Application Started ==="),
                                                             QStringLiteral("second"), QStringLiteral("third")}));
    for (const auto &line : lines)
        EXPECT_TRUE(line.wellFormed) << line.timestamp.toStdString();

    QFile raw(logPath());
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    // Lines end with a bare newline, and the file ends with the last message.
    EXPECT_FALSE(bytes.contains('\r'));
    EXPECT_TRUE(bytes.endsWith("] third\n"));
}

TEST_F(AppLoggerTest, VietnameseTextIsStoredAsUtf8)
{
    const QString message = QStringLiteral("Ứng dụng đã có trong startup");
    runTask(logger.initialize());
    capturedConsole([&] { runTask(logger.log(message)); });

    QFile raw(logPath());
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // The raw bytes are compared with the UTF-8 encoding of the message, so any other encoding
    // fails here.
    EXPECT_TRUE(raw.readAll().endsWith("] " + message.toUtf8() + "\n"));
    EXPECT_EQ(test_support::logMessages(test_support::readLogFile(logPath())), QStringList{message});
}

TEST_F(AppLoggerTest, UnavailableDocumentsFolderLeavesTheConsoleOnly)
{
    test_support::UnavailableKnownFolders unavailable;
    AppLogger withoutDocuments(unavailable);

    const std::string console = capturedConsole([&withoutDocuments] {
        runTask(withoutDocuments.initialize());
        runTask(withoutDocuments.log(QStringLiteral("still shown")));
    });

    EXPECT_EQ(console, "Failed to initialize logger: Documents folder not available\nstill shown\n");
    EXPECT_FALSE(withoutDocuments.logFilePath().has_value());
    // The fixture's own Documents folder stays empty, so no file was written there.
    EXPECT_TRUE(QDir(documents.path()).isEmpty());
}

TEST_F(AppLoggerTest, AnExistingLogThatCannotBeWrittenCostsOneLinePerMessageOnly)
{
    // Something already stands at the log's path that cannot be appended to
    // (a folder: file permissions do not stop the root user the tests may run as).
    ASSERT_TRUE(QDir().mkdir(logPath()));

    const std::string console = capturedConsole([this] {
        runTask(logger.initialize());
        runTask(logger.log(QStringLiteral("lost line")));
    });
    // The console output starts with the write failure and holds one line in all, so neither
    // initialize nor the lost message adds another.
    EXPECT_EQ(console.rfind("Failed to write to log: ", 0), 0u) << console;
    EXPECT_EQ(std::count(console.begin(), console.end(), '\n'), 1) << console;
    EXPECT_EQ(logger.logFilePath(), logPath());
}

TEST_F(AppLoggerTest, FailedAppendIsReportedInsteadOfTheMessageAndTheNextCallTriesAgain)
{
    runTask(logger.initialize());
    // A folder where the file should be makes every append fail.
    ASSERT_TRUE(QFile::remove(logPath()));
    ASSERT_TRUE(QDir().mkdir(logPath()));

    const std::string failed = capturedConsole([this] { runTask(logger.log(QStringLiteral("lost line"))); });
    EXPECT_EQ(failed.rfind("Failed to write to log: ", 0), 0u) << failed;
    // On the console the failure line takes the message's place rather than being printed beside
    // it.
    EXPECT_EQ(failed.find("lost line"), std::string::npos);

    // Removing the folder lets the next append succeed, which shows the logger keeps trying after
    // a failure.
    ASSERT_TRUE(QDir().rmdir(logPath()));
    capturedConsole([this] { runTask(logger.log(QStringLiteral("kept line"))); });
    // The file had gone: the append creates it again.
    EXPECT_EQ(test_support::logMessages(test_support::readLogFile(logPath())),
              QStringList{QStringLiteral("kept line")});
}

} // namespace
