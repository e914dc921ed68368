/*
 * Tests the lock-file check that lets only one instance run from the Documents folder. The first
 * instance writes its start time into the lock and keeps refreshing the file's modification time.
 * A later instance is refused unless the lock is older than the stale age, counted in whole
 * seconds. The fixture gives the manager a fake folder provider, the log-file logger and a clock
 * fixed at `now`, so lock ages are exact against that clock. runTask runs each task to completion,
 * and logged lines are read back from the log file.
 */
#include "common/SingleInstanceManager.h"
#include "common/AppLogger.h"
#include "common/AppSettings.h"
#include "support/EventLoopMarkers.h"
#include "support/LogFileFixture.h"
#include "support/TaskTestHelpers.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <utility>

using test_support::runTask;

namespace {

using namespace std::chrono;

class SingleInstanceManagerTest : public test_support::LogFileFixture
{
protected:
    // The options share the fixture's folders and logger. The clock lambda captures this, so a
    // later change to now is what the manager sees, and the options must not outlive the fixture.
    SingleInstanceManager::Options options(milliseconds keepAlive = seconds(10))
    {
        SingleInstanceManager::Options result;
        result.knownFolders = &folders;
        result.logger = &logger;
        result.clock = [this] { return now; };
        result.keepAlivePeriod = keepAlive;
        return result;
    }
    // Must match the manager's own lock location, as the first test checks.
    QString lockPath() const { return documents.path() + QStringLiteral("/tamso_dozi.lock"); }
    // Backdates the lock's modification time against the fixture clock rather than the real one,
    // so the age the manager computes is exact.
    void writeLock(const QByteArray &content, milliseconds age)
    {
        QFile lock(lockPath());
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write(content);
        // Written out first, so closing does not touch the time again.
        ASSERT_TRUE(lock.flush());
        const qint64 nowMs = duration_cast<milliseconds>(now.time_since_epoch()).count();
        // For example, an age of 31 s sets the time to 31000 ms before now.
        ASSERT_TRUE(lock.setFileTime(QDateTime::fromMSecsSinceEpoch(nowMs - duration_cast<milliseconds>(age).count()),
                                     QFileDevice::FileModificationTime));
        lock.close();
    }
    static QByteArray contentOf(const QString &path)
    {
        QFile file(path);
        // A missing file reads as empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Taken once per test and never moved, so only writeLock's backdating creates an age.
    system_clock::time_point now = system_clock::now();
};

TEST_F(SingleInstanceManagerTest, WithoutALockTheFirstInstanceCreatesOneHoldingItsStartTime)
{
    SingleInstanceManager manager(options());
    ASSERT_TRUE(runTask(manager.isFirstInstance()));

    EXPECT_EQ(manager.lockFilePath(), lockPath());
    const QString content = QString::fromUtf8(contentOf(lockPath()));
    // The lock holds the start time in log-timestamp form, and the log line quotes that same text.
    EXPECT_TRUE(test_support::isLogTimestamp(content)) << content.toStdString();
    EXPECT_EQ(loggedMessages(),
              QStringList{QStringLiteral("First instance detected - lock file created at ") + content});
    EXPECT_TRUE(manager.isKeepingLockAlive());
}

TEST_F(SingleInstanceManagerTest, OnlyALockOlderThanTheStaleAgeInWholeSecondsIsTakenOver)
{
    struct Case
    {
        milliseconds age;
        bool first;
        QString removedLine; // empty: nothing removed
        qint64 staleAgeSeconds = SingleInstanceManager::kDefaultStaleAgeSeconds;
    };
    // A lock is taken over only when its age in whole seconds exceeds the stale age. 30999 ms
    // truncates to 30 s, which is not past 30, so it is refused, while 31 s is taken over. With a
    // stale age of 3, 3 s is refused and 4 s is taken over. With 60, 31 s is refused.
    const Case cases[] = {
        {seconds(0), false, {}},
        {seconds(30), false, {}},
        {milliseconds(30999), false, {}}, // fractions are dropped
        {seconds(31), true, QStringLiteral("Removed stale lock file (age: 31s)")},
        {seconds(3600), true, QStringLiteral("Removed stale lock file (age: 3600s)")},
        // A shorter age from the settings.
        {seconds(3), false, {}, 3},
        {seconds(4), true, QStringLiteral("Removed stale lock file (age: 4s)"), 3},
        {seconds(31), false, {}, 60},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("age %1 ms, stale after %2 s").arg(c.age.count()).arg(c.staleAgeSeconds).toStdString());
        // Each case starts with no log file, so the messages cover this case only.
        QFile::remove(logPath());
        writeLock("2020-01-01T00:00:00.000", c.age);

        SingleInstanceManager::Options configured = options();
        configured.staleAgeSeconds = c.staleAgeSeconds;
        SingleInstanceManager manager(configured);
        EXPECT_EQ(runTask(manager.isFirstInstance()), c.first);

        const QStringList messages = loggedMessages();
        if (c.first) {
            ASSERT_EQ(messages.size(), 2);
            EXPECT_EQ(messages[0], c.removedLine);
            EXPECT_TRUE(messages[1].startsWith(QStringLiteral("First instance detected - lock file created at ")));
            // A lock that is taken over is rewritten with the new start time.
            EXPECT_NE(contentOf(lockPath()), "2020-01-01T00:00:00.000");
        } else {
            EXPECT_EQ(messages, QStringList{QStringLiteral("Another instance is already running")});
            EXPECT_EQ(contentOf(lockPath()), "2020-01-01T00:00:00.000");
            // A refused instance does not start the keep-alive.
            EXPECT_FALSE(manager.isKeepingLockAlive());
        }
    }
}

TEST_F(SingleInstanceManagerTest, ALiveLockIsTouchedSeveralTimesWithinTheStaleAge)
{
    SingleInstanceManager::Options shortAge = options(seconds(10));
    shortAge.staleAgeSeconds = 3;
    // With a 3 s stale age, the requested 10 s period is cut to 1000 ms, which fits three
    // refreshes into the stale age. With the default stale age, 10 s stands.
    EXPECT_EQ(SingleInstanceManager(shortAge).keepAlivePeriod(), milliseconds(1000));
    SingleInstanceManager::Options defaultAge = options(seconds(10));
    EXPECT_EQ(SingleInstanceManager(defaultAge).keepAlivePeriod(), seconds(10));
}

TEST(SingleInstanceSettingsTest, TheStaleAgeComesFromTheSettingsWithASafeFallback)
{
    const QTemporaryDir folder;
    const QString ini = folder.filePath(QStringLiteral("settings.ini"));
    AppSettings settings(ini);
    EXPECT_EQ(settings.staleLockAgeSeconds(), 30);
    // A positive value is used as written; zero, negative and non-numeric values fall back to 30.
    for (const auto &[written, read] : {std::pair{"5", 5}, std::pair{"0", 30}, std::pair{"-4", 30}, std::pair{"x", 30}}) {
        settings.setValue(AppSettings::kStaleLockAgeSeconds, QString::fromLatin1(written));
        EXPECT_EQ(settings.staleLockAgeSeconds(), read) << written;
    }
}

TEST_F(SingleInstanceManagerTest, UnavailableDocumentsFolderCountsAsAnotherInstance)
{
    // Without a Documents folder the check fails closed: the instance is not first, one error line
    // is logged, and there is no lock path.
    test_support::UnavailableKnownFolders unavailable;
    SingleInstanceManager::Options failing = options();
    failing.knownFolders = &unavailable;
    SingleInstanceManager manager(failing);

    EXPECT_FALSE(runTask(manager.isFirstInstance()));
    EXPECT_EQ(loggedMessages(),
              QStringList{QStringLiteral("Error checking single instance: Documents folder not available")});
    EXPECT_FALSE(manager.lockFilePath().has_value());
}

TEST_F(SingleInstanceManagerTest, TheOwnerKeepsItsLockLiveWithoutTouchingTheContent)
{
    // A 20 ms keep-alive period makes the refresh show up within the wait below.
    SingleInstanceManager manager(options(milliseconds(20)));
    ASSERT_TRUE(runTask(manager.isFirstInstance()));
    const QByteArray content = contentOf(lockPath());

    // Pretend the last refresh was long ago; the keep-alive brings it back.
    {
        QFile lock(lockPath());
        ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
        // Backdated by 600 s on the real clock, because the keep-alive touches the file using real
        // time.
        ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addSecs(-600), QFileDevice::FileModificationTime));
    }
    const auto age = [&] { return QFileInfo(lockPath()).lastModified().secsTo(QDateTime::currentDateTime()); };
    ASSERT_GT(age(), 500);
    // The keep-alive must bring the age back under 5 s within 2 s, and the content written at
    // start must stay the same.
    EXPECT_TRUE(QTest::qWaitFor([&] { return age() < 5; }, 2000));
    EXPECT_EQ(contentOf(lockPath()), content);

    // A later start within the age limit is refused.
    SingleInstanceManager second(options());
    // The refreshed lock is young, so a second manager is refused.
    EXPECT_FALSE(runTask(second.isFirstInstance()));
}

TEST_F(SingleInstanceManagerTest, CleanupRemovesTheLockAndStopsTheKeepAlive)
{
    SingleInstanceManager manager(options(milliseconds(20)));
    ASSERT_TRUE(runTask(manager.isFirstInstance()));
    // Clean-up deletes the lock, stops the keep-alive and logs one line.
    runTask(manager.cleanup());

    EXPECT_FALSE(QFile::exists(lockPath()));
    EXPECT_FALSE(manager.isKeepingLockAlive());
    EXPECT_EQ(loggedMessages().last(), QStringLiteral("Lock file cleaned up"));

    // The keep-alive does not bring a removed lock back (three of its periods
    // pass), and a second clean-up has nothing to do.
    ASSERT_TRUE(test_support::passTimersDueWithin(milliseconds(60)));
    EXPECT_FALSE(QFile::exists(lockPath()));
    const qsizetype lines = loggedMessages().size();
    // With nothing left to remove, a second clean-up logs nothing.
    runTask(manager.cleanup());
    EXPECT_EQ(loggedMessages().size(), lines);
}

TEST_F(SingleInstanceManagerTest, CleanupWithoutARecordedLockDoesNothing)
{
    // The manager never took this lock, so clean-up leaves it in place and logs nothing.
    writeLock("someone else's", milliseconds(0));
    SingleInstanceManager manager(options());
    runTask(manager.cleanup());
    EXPECT_TRUE(QFile::exists(lockPath()));
    EXPECT_TRUE(loggedMessages().isEmpty());
}

TEST_F(SingleInstanceManagerTest, CleanupFailureIsLogged)
{
    SingleInstanceManager manager(options());
    ASSERT_TRUE(runTask(manager.isFirstInstance()));
    // A non-empty folder in place of the lock cannot be removed as a file.
    ASSERT_TRUE(QFile::remove(lockPath()));
    // A directory with content now sits at the lock path, so removal fails and the error is logged
    // with its reason.
    ASSERT_TRUE(QDir().mkpath(lockPath() + QStringLiteral("/inside")));

    runTask(manager.cleanup());
    EXPECT_TRUE(loggedMessages().last().startsWith(QStringLiteral("Error cleaning up lock file: ")))
        << loggedMessages().last().toStdString();
}

} // namespace
