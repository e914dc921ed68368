#include "support/PlatformFakes.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// Starts the real program for a user whose home is a temporary folder.
class ProgramStartEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        for (const char *sub : {"/config", "/data", "/cache", "/runtime", "/tmp"})
            ASSERT_TRUE(QDir().mkpath(home.path() + QLatin1String(sub)));
        QFile::setPermissions(home.path() + QStringLiteral("/runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    void TearDown() override
    {
        for (QProcess *process : {&first, &restarted})
            stop(*process);
    }

    void configure(QProcess &process) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/cache"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path() + QStringLiteral("/runtime"));
        environment.insert(QStringLiteral("TMPDIR"), home.path() + QStringLiteral("/tmp"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        process.setProgram(QStringLiteral(TAMSO_HOST_EXECUTABLE));
        process.setProcessChannelMode(QProcess::MergedChannels);
    }
    static void stop(QProcess &process)
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    QString logPath() const { return home.path() + QStringLiteral("/Documents/tamso_dozi.log"); }
    QString lockPath() const { return home.path() + QStringLiteral("/Documents/tamso_dozi.lock"); }
    QStringList messages() const { return test_support::logMessages(test_support::readLogFile(logPath())); }
    bool waitForMessage(const QString &message, int timeoutMs = 10000) const
    {
        return QTest::qWaitFor([&] { return messages().contains(message); }, timeoutMs);
    }
    // The messages from the `count`-th "Started" line on.
    QStringList run(int count) const
    {
        const QStringList all = messages();
        qsizetype start = -1;
        for (int seen = 0; seen < count; ++seen)
            start = all.indexOf(QStringLiteral("=== TamsoDozi Application Started ==="), start + 1);
        return start < 0 ? QStringList() : all.mid(start);
    }

    QTemporaryDir home;
    QProcess first;
    QProcess restarted;
};

TEST_F(ProgramStartEndToEndTest, StartsOnceRefusesASecondStartAndTakesOverAStaleLock)
{
    const bool root = ::geteuid() == 0;
    const QString registered = root ? QStringLiteral("Đã thêm ứng dụng vào startup thành công")
                                    : QStringLiteral("Ứng dụng cần quyền Administrator để thêm vào startup");

    // First start for a fresh user: the Documents folder and the log come into being.
    configure(first);
    first.start();
    ASSERT_TRUE(first.waitForStarted(5000));
    ASSERT_TRUE(waitForMessage(registered)) << messages().join(QLatin1Char('\n')).toStdString();
    QStringList firstRun = run(1);
    ASSERT_GE(firstRun.size(), 6);
    ASSERT_TRUE(firstRun[3].startsWith(QStringLiteral("First instance detected - lock file created at ")));
    firstRun[3] = QStringLiteral("First instance detected");
    QStringList expectedFirst{
        QStringLiteral("=== TamsoDozi Application Started ==="),
        QStringLiteral("Log file location: ") + logPath(),
        QStringLiteral("ApiService initialized"),
        QStringLiteral("First instance detected"),
        QStringLiteral("First instance - continuing with app startup"),
    };
    if (root)
        expectedFirst << QStringLiteral("Ứng dụng đang chạy với quyền Administrator")
                      << QStringLiteral("App added to startup: ") + QStringLiteral(TAMSO_HOST_EXECUTABLE);
    expectedFirst << registered;
    EXPECT_EQ(firstRun, expectedFirst);
    if (root) {
        EXPECT_TRUE(QFile::exists(home.path() + QStringLiteral("/config/autostart/tamso_dozi.desktop")));
    }

    // A second start is refused with exit code 0 and leaves the first running.
    QProcess second;
    configure(second);
    second.start();
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(run(2), (QStringList{
                          QStringLiteral("=== TamsoDozi Application Started ==="),
                          QStringLiteral("Log file location: ") + logPath(),
                          QStringLiteral("ApiService initialized"),
                          QStringLiteral("Another instance is already running"),
                          QStringLiteral("Another instance is already running. Exiting..."),
                          QStringLiteral("Existing window brought to front"),
                      }));
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_TRUE(QFile::exists(lockPath()));

    // A killed instance leaves its lock; once it is old enough the next start takes over.
    stop(first);
    {
        QFile lock(lockPath());
        ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
        ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addSecs(-45), QFileDevice::FileModificationTime));
    }
    configure(restarted);
    restarted.start();
    ASSERT_TRUE(restarted.waitForStarted(5000));
    const QString again = root ? QStringLiteral("Ứng dụng đã có trong startup") : registered;
    ASSERT_TRUE(QTest::qWaitFor([&] { return run(3).contains(again); }, 10000))
        << messages().join(QLatin1Char('\n')).toStdString();
    const QStringList thirdRun = run(3);
    ASSERT_GE(thirdRun.size(), 5);
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^Removed stale lock file \(age: (4[5-9]|[5-9]\d)s\)$)"))
                    .match(thirdRun[3])
                    .hasMatch())
        << thirdRun[3].toStdString();
    EXPECT_TRUE(thirdRun[4].startsWith(QStringLiteral("First instance detected - lock file created at ")));
    EXPECT_EQ(thirdRun.last(), again);

    for (const auto &line : test_support::readLogFile(logPath()))
        EXPECT_TRUE(line.wellFormed) << line.timestamp.toStdString() << " " << line.message.toStdString();
}

} // namespace
