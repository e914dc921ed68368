#include "home/data/dns_connection/DnsConnectionRepo.h"
#include "home/logic/dns_connection/DnsConnectionCubit.h"

#include "common/AppLog.h"
#include "common/SecureStorage.h"
#include "support/EventLoopMarkers.h"
#include "support/LocalPorts.h"
#include "support/MemorySecretStore.h"
#include "support/RecordingObserver.h"
#include "support/TaskTestHelpers.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTest>

namespace {

using namespace std::chrono_literals;
using test_support::runTask;

class DnsConnectionTest : public ::testing::Test
{
protected:
    DnsConnectionTest()
    {
        bindings.appLog = &appLog;
        bindings.secureStorage = &storage;
    }

    void storeEndpoint(std::optional<QString> dns, std::optional<int> uplink)
    {
        ASSERT_TRUE(runTask(storage.saveDnsPortConfig(DnsPortConfigModel{dns, uplink, 8080})).isSuccess());
    }

    // A reachable endpoint, stored, and a monitor of it checking every 60 ms.
    void monitorAReachableEndpoint()
    {
        ASSERT_TRUE(endpoint.listen(QHostAddress::LocalHost));
        storeEndpoint(QStringLiteral("127.0.0.1"), endpoint.serverPort());
        monitor = std::make_unique<DnsConnectionCubit>(DnsConnectionRepo(bindings), nullptr, 60ms);
    }
    QStringList monitorStates() const { return observer.nextStates(QStringLiteral("DnsConnectionCubit")); }
    qsizetype periodicChecks() const
    {
        return monitorStates().count(QStringLiteral("DnsConnectionChecking(isLoading: false)"));
    }

    test_support::MemorySecretStore secretStore;
    SecureStorage storage{secretStore};
    AppLog appLog;
    AppBindings bindings;
    QTcpServer endpoint;
    test_support::RecordingObserver observer;
    std::unique_ptr<DnsConnectionCubit> monitor;
};

TEST_F(DnsConnectionTest, LogsOnlyWhenTheOutcomeChanges)
{
    DnsConnectionRepo repo(bindings);

    // Nothing stored: one line, however often it is checked.
    EXPECT_FALSE(runTask(repo.checkMqttConnection()));
    EXPECT_FALSE(runTask(repo.checkMqttConnection()));
    EXPECT_EQ(appLog.logs(),
              QStringList{QStringLiteral("❌ DnsConnectionRepo: No DNS/Port configuration found for MQTT check\n")});

    // Stored without a port: still "not reachable", so no new line either.
    storeEndpoint(QStringLiteral("127.0.0.1"), std::nullopt);
    EXPECT_FALSE(runTask(repo.checkMqttConnection()));
    EXPECT_EQ(appLog.logs().size(), 1);

    // A real endpoint that goes up, down and up again.
    // A port no other test is given, so it can be taken again after closing.
    const int port = test_support::freeLocalPort();
    ASSERT_GT(port, 0);
    ASSERT_TRUE(endpoint.listen(QHostAddress::LocalHost, port));
    storeEndpoint(QStringLiteral("127.0.0.1"), port);
    EXPECT_TRUE(runTask(repo.checkMqttConnection()));
    EXPECT_TRUE(runTask(repo.checkMqttConnection()));
    endpoint.close();
    EXPECT_FALSE(runTask(repo.checkMqttConnection()));
    EXPECT_FALSE(runTask(repo.checkMqttConnection()));
    ASSERT_TRUE(endpoint.listen(QHostAddress::LocalHost, port));
    EXPECT_TRUE(runTask(repo.checkMqttConnection()));

    const QStringList lines = appLog.logs().mid(1);
    ASSERT_EQ(lines.size(), 3) << lines.join(QString()).toStdString();
    const QString success =
        QStringLiteral("✅ DnsConnectionRepo: MQTT connection successful to 127.0.0.1:%1\n").arg(port);
    EXPECT_EQ(lines[0], success);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("❌ DnsConnectionRepo: MQTT connection failed: ")));
    EXPECT_EQ(lines[2], success);
}

TEST_F(DnsConnectionTest, AnEmptyHostIsNotConfigured)
{
    DnsConnectionRepo repo(bindings);
    storeEndpoint(QString(), 1883);
    EXPECT_FALSE(runTask(repo.checkMqttConnection()));
    EXPECT_EQ(appLog.logs(),
              QStringList{QStringLiteral("❌ DnsConnectionRepo: DNS or Uplink port is not configured\n")});
}

TEST_F(DnsConnectionTest, MonitoringChecksAtOnceThenPeriodicallyAndARequestedCheckRestartsThePeriod)
{
    monitorAReachableEndpoint();
    DnsConnectionCubit &cubit = *monitor;

    cubit.startMonitoring();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cubit.is<DnsConnectionChecked>(); }));
    EXPECT_TRUE(std::get<DnsConnectionChecked>(cubit.state()).reachable);
    // The period brings further checks.
    ASSERT_TRUE(QTest::qWaitFor([&] { return periodicChecks() >= 2; }));

    // A check the operator asks for shows as loading and then restarts the period.
    runTask(cubit.checkConnections(true));
    EXPECT_TRUE(monitorStates().contains(QStringLiteral("DnsConnectionChecking(isLoading: true)")));
    EXPECT_TRUE(cubit.isMonitoring());

    cubit.stopMonitoring();
    EXPECT_FALSE(cubit.isMonitoring());
    const qsizetype changes = monitorStates().size();
    // Nothing more happens once stopped, though two periods pass.
    ASSERT_TRUE(test_support::passTimersDueWithin(150ms));
    EXPECT_EQ(monitorStates().size(), changes);
}

TEST_F(DnsConnectionTest, ChecksRunWhileAnyIndicatorIsShownAndNotAfterTheLastWent)
{
    monitorAReachableEndpoint();
    DnsConnectionCubit &cubit = *monitor;

    // A replaced screen's indicator goes after the new one came: the checks go on.
    cubit.startMonitoring();
    cubit.startMonitoring();
    cubit.stopMonitoring();
    EXPECT_TRUE(cubit.isMonitoring());
    const qsizetype checksBefore = periodicChecks();
    ASSERT_TRUE(QTest::qWaitFor([&] { return periodicChecks() > checksBefore + 1; }));

    // The last one goes while a check the operator asked for runs, or before
    // one is asked for: that check starts no period of its own.
    QCoro::Task<> requested = cubit.checkConnections(true);
    cubit.stopMonitoring();
    runTask(std::move(requested));
    EXPECT_FALSE(cubit.isMonitoring());
    runTask(cubit.checkConnections(true));
    EXPECT_FALSE(cubit.isMonitoring());
    EXPECT_TRUE(cubit.is<DnsConnectionChecked>());
}

TEST_F(DnsConnectionTest, AHolderGoneDuringACheckIsLeftAlone)
{
    ASSERT_TRUE(endpoint.listen(QHostAddress::LocalHost));
    storeEndpoint(QStringLiteral("127.0.0.1"), endpoint.serverPort());
    DnsConnectionRepo repo(bindings);
    auto *cubit = new DnsConnectionCubit(repo);
    QCoro::Task<> check = cubit->checkConnections(true);
    delete cubit;
    runTask(std::move(check));
    // The check itself finished and remembered its outcome.
    EXPECT_EQ(repo.previousOutcome(), true);
}

} // namespace
