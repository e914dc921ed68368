// A repository is cheap and often a local of a screen or state holder that may
// be gone before the tool answers. Its operations must finish on their own,
// logging and all, without touching the repository that started them.
#include "home/data/bus_cli/BusCliRepo.h"

#include "common/records/AppPortConfigModel.h"
#include "support/StackTestFixture.h"
#include "support/TaskTestHelpers.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>

namespace {

using test_support::runTask;

// Waits for an operation whatever it yields or throws.
template <typename T> QCoro::Task<> settled(QCoro::Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &) {
    }
}

class BusCliRepoLifetimeTest : public test_support::StackTestFixture
{};

TEST_F(BusCliRepoLifetimeTest, OperationsOutliveTheRepositoryThatStartedThem)
{
    struct Case
    {
        const char *name;
        std::function<QCoro::Task<>(BusCliRepo &, QString)> start;
        // How the operation's last log line begins; it is written after the repository is gone.
        QString lastLine;
    };
    int reinitializingCalls = 0;
    const Case cases[] = {
        {"status",
         [](BusCliRepo &r, QString dir) { return settled(r.checkServiceStatus(QStringLiteral("postgres"), dir)); },
         QStringLiteral("postgres status: uninitialized\n")},
        {"start", [](BusCliRepo &r, QString dir) { return settled(r.startMosquitto(dir)); }, QStringLiteral("Done\n")},
        {"stop", [](BusCliRepo &r, QString dir) { return settled(r.stopPostgres(dir)); },
         QStringLiteral("PostgreSQL is not running (status: initialized)\n")},
        {"short-form start",
         [&reinitializingCalls](BusCliRepo &r, QString dir) {
             return settled(r.homeScreenStartPostgres(dir, [&reinitializingCalls] { ++reinitializingCalls; }));
         },
         QStringLiteral("Done\n")},
        {"bus services", [](BusCliRepo &r, QString dir) { return settled(r.uninstallServiceWithFallback(dir)); },
         // The tool removed both services already; `sc` finds nothing left.
         QStringLiteral("stop and delete TamsoBUS: ")},
        {"port write",
         [](BusCliRepo &r, QString dir) {
             AppPortConfigModel ports;
             ports.postgresPort = 5551;
             ports.uplinkPort = 2221;
             ports.downlinkPort = 12346;
             return settled(r._writeServicePortConfiguration(dir, ports));
         },
         QStringLiteral("Done\n")},
        {"address write",
         [](BusCliRepo &r, QString dir) {
             return settled(r.applyTamsoCoreDnsAndMaskPort(dir, 2121, QStringLiteral("mqtt.example.com")));
         },
         QStringLiteral("Done\n")},
    };
    for (const Case &testCase : cases) {
        stack.setServiceStatus(QStringLiteral("postgres"), QStringLiteral("uninitialized"));
        stack.setServiceStatus(QStringLiteral("mosquitto"), QStringLiteral("initialized"));
        stack.setServiceStatus(QStringLiteral("tamso-core"), QStringLiteral("stopped"));
        if (QString::fromLatin1(testCase.name) == QLatin1String("stop"))
            stack.setServiceStatus(QStringLiteral("postgres"), QStringLiteral("initialized"));
        stack.setBusService(QStringLiteral("TamsoBUS"), BusServiceState::Running);
        stack.setBusService(QStringLiteral("TamsoBROKER"), BusServiceState::Running);

        auto *repository = new BusCliRepo(bindings());
        QCoro::Task<> operation = testCase.start(*repository, basedCmd());
        // The first command is queued or running: the repository goes away now.
        delete repository;
        runTask(std::move(operation));

        ASSERT_FALSE(logLines().isEmpty()) << testCase.name;
        EXPECT_TRUE(logLines().last().startsWith(testCase.lastLine))
            << testCase.name << ": " << logLines().last().toStdString();
    }
    EXPECT_EQ(reinitializingCalls, 1);
}

} // namespace
