// The fleet reporter against a real mosquitto broker on a loopback port.
#include "common/AppLog.h"
#include "common/AppSettings.h"
#include "common/SecureStorage.h"
#include "home/data/fleet/FleetPanelReport.h"
#include "home/data/fleet/FleetTopic.h"
#include "home/data/fleet/MqttClient.h"
#include "home/logic/fleet/FleetReporter.h"
#include "home/logic/fleet/FleetSettingsStore.h"
#include "home/logic/fleet/FleetWatch.h"
#include "support/ConsoleCapture.h"
#include "support/MemorySecretStore.h"
#include "support/MqttBroker.h"
#include "support/QtPrinters.h"
#include "support/SecretScan.h"
#include "support/TaskTestHelpers.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

namespace {

using test_support::MqttBroker;

constexpr int kBrokerWaitMs = 30000;
const QString kSite = QStringLiteral("plant-a");
const QString kHost = QStringLiteral("PANEL-01");

template <typename State> bool isIn(const FleetReporter &reporter)
{
    return std::holds_alternative<State>(reporter.state());
}

class FleetReportingTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        reporters.clear();
        // Worker threads end on their own; none may outlive the test.
        EXPECT_TRUE(MqttClient::waitForAllSessions(std::chrono::seconds(10)));
    }

    FleetReporter &newReporter(const QString &host = kHost)
    {
        FleetReporter::Options options;
        options.hostName = host;
        options.programVersion = QStringLiteral("1.0.0");
        options.retryFirst = std::chrono::milliseconds(50);
        options.retryLast = std::chrono::milliseconds(400);
        options.reportPeriod = std::chrono::milliseconds(200);
        options.now = [this] { return clock; };
        reporters.push_back(std::make_unique<FleetReporter>(&log, options));
        return *reporters.back();
    }

    static FleetSettings settingsFor(const MqttBroker &broker) { return test_support::fleetSettingsFor(broker, kSite); }

    static QString stateTopic(const QString &host = kHost)
    {
        return FleetTopic::stateTopic(QStringLiteral("tamso/fleet"), kSite, host);
    }

    // What the broker keeps for the panel, once it satisfies `accept`.
    static std::optional<FleetPanelReport> waitForRetained(MqttBroker &broker, const QString &topic,
                                                           const std::function<bool(const FleetPanelReport &)> &accept)
    {
        std::optional<FleetPanelReport> report;
        const bool accepted = QTest::qWaitFor(
            [&] {
                report = parseFleetPanelReport(broker.retained(topic));
                return report && accept(*report);
            },
            kBrokerWaitMs);
        return accepted ? report : std::nullopt;
    }

    QDateTime clock = QDateTime(QDate(2026, 12, 16), QTime(8, 0, 0), Qt::UTC);
    AppLog log;
    std::vector<std::unique_ptr<FleetReporter>> reporters;
};

TEST_F(FleetReportingTest, ReportsOnConnectOnChangeAndEveryPeriod_AndSaysOfflineWhenTurnedOff)
{
    MqttBroker broker;
    ASSERT_TRUE(broker.isRunning()) << broker.startFailure().toStdString();
    FleetReporter &reporter = newReporter();
    FleetWatch watch(&reporter, FleetWatch::Scope::Site);
    QList<FleetPanelReport> seen;
    QObject::connect(&watch, &FleetWatch::panelsUpdated, [&](const QList<FleetPanelUpdate> &updates) {
        for (const FleetPanelUpdate &update : updates) {
            if (const auto report = parseFleetPanelReport(update.payload))
                seen.append(*report);
        }
    });

    reporter.configure(settingsFor(broker));
    ASSERT_TRUE(QTest::qWaitFor([&] { return isIn<FleetReportingOnline>(reporter); }, kBrokerWaitMs))
        << reporter.state().index();
    // On connect: this panel, online, its services not yet known.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.isEmpty(); }, kBrokerWaitMs));
    EXPECT_EQ(seen.first().host, kHost);
    EXPECT_EQ(seen.first().site, kSite);
    EXPECT_TRUE(seen.first().online);
    EXPECT_EQ(seen.first().services.at(0).status, QString());

    // On a change: at once, with the time of the change.
    clock = clock.addSecs(30);
    FleetStackSnapshot snapshot;
    snapshot.statuses = {{QStringLiteral("postgres"), QStringLiteral("running")},
                         {QStringLiteral("mosquitto"), QStringLiteral("running")},
                         {QStringLiteral("tamso-core"), QStringLiteral("stopped")}};
    snapshot.ports = {{QStringLiteral("postgres"), 5550}, {QStringLiteral("mosquitto"), 2220}};
    snapshot.toolVersion = QStringLiteral("0.5.5");
    snapshot.coreVersion = QStringLiteral("1.1.1");
    reporter.reportStack(snapshot);
    const auto changed = waitForRetained(broker, stateTopic(), [](const FleetPanelReport &r) {
        return r.services.at(2).status == QLatin1String("stopped");
    });
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->services.at(0), (FleetServiceReport{QStringLiteral("running"), 5550}));
    EXPECT_EQ(changed->services.at(2), (FleetServiceReport{QStringLiteral("stopped"), std::nullopt}));
    EXPECT_EQ(changed->toolVersion, QStringLiteral("0.5.5"));
    EXPECT_EQ(changed->programVersion, QStringLiteral("1.0.0"));
    const QDateTime changeTime = clock;
    EXPECT_EQ(changed->changedAt, changeTime);

    // Every period, unchanged: a new report time, the same change time.
    clock = clock.addSecs(300);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.isEmpty() && seen.last().reportedAt == clock; }, kBrokerWaitMs));
    EXPECT_EQ(seen.last().changedAt, changeTime);

    reporter.configure(FleetSettings{});
    EXPECT_TRUE(isIn<FleetReportingOff>(reporter));
    EXPECT_FALSE(reporter.isConnectionOpen());
    const auto goodbye = waitForRetained(broker, stateTopic(), [](const FleetPanelReport &r) { return !r.online; });
    ASSERT_TRUE(goodbye);
    EXPECT_EQ(goodbye->toolVersion, QStringLiteral("0.5.5"));
    const QString address = broker.address();
    EXPECT_EQ(log.logs(), (QStringList{QStringLiteral("Fleet reporting: connecting to %1\n").arg(address),
                                       QStringLiteral("Fleet reporting: connected to %1, reporting as plant-a/PANEL-01\n").arg(address),
                                       QStringLiteral("Fleet reporting: off\n")}));
}

TEST_F(FleetReportingTest, BrokerRestartedUnderARunningPanel_ReconnectsAndReportsAgain)
{
    MqttBroker broker;
    ASSERT_TRUE(broker.isRunning()) << broker.startFailure().toStdString();
    FleetReporter &reporter = newReporter();
    QStringList states;
    QObject::connect(&reporter, &StateHolderBase::stateChanged,
                     [&] { states << std::visit([](const auto &s) { return s.toString(); }, reporter.state()); });
    reporter.configure(settingsFor(broker));
    ASSERT_TRUE(waitForRetained(broker, stateTopic(), [](const FleetPanelReport &r) { return r.online; }));

    // The new broker keeps nothing: what it has comes from the reconnect.
    ASSERT_TRUE(broker.restart()) << broker.startFailure().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !isIn<FleetReportingOnline>(reporter); }, kBrokerWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return isIn<FleetReportingOnline>(reporter); }, kBrokerWaitMs));
    EXPECT_TRUE(waitForRetained(broker, stateTopic(), [](const FleetPanelReport &r) { return r.online; }));
    ASSERT_GE(states.size(), 4);
    EXPECT_TRUE(states.at(2).startsWith(QLatin1String("FleetReportingRetrying(broker: mqtt://127.0.0.1:")))
        << states.at(2).toStdString();
    EXPECT_TRUE(states.at(2).contains(QLatin1String("The connection to the broker was lost")));
}

TEST_F(FleetReportingTest, MqttsTrustsTheGivenCaOnly)
{
    MqttBroker broker(MqttBroker::Options{{}, true});
    ASSERT_TRUE(broker.isRunning()) << broker.startFailure().toStdString();
    struct Case
    {
        const char *name;
        QString caFile;
        QString expected; // empty: reports
    };
    const QString untrusted = QStringLiteral("The broker's certificate is not trusted (certificate verify failed). Trying again…");
    const QList<Case> cases{
        {"the generated CA", broker.caFile(), QString()},
        {"another CA", broker.otherCaFile(), untrusted},
        {"the system's CAs", QString(), untrusted},
        {"a CA file that is not there", broker.caFile() + QStringLiteral(".missing"),
         QStringLiteral("The CA file %1.missing does not exist").arg(broker.caFile())},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FleetReporter &reporter = newReporter(QStringLiteral("TLS-%1").arg(reporters.size()));
        FleetSettings settings = settingsFor(broker);
        settings.config.caFile = c.caFile;
        reporter.configure(settings);
        if (c.expected.isEmpty()) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return isIn<FleetReportingOnline>(reporter); }, kBrokerWaitMs));
            EXPECT_TRUE(waitForRetained(broker, stateTopic(reporter.hostName()),
                                        [](const FleetPanelReport &r) { return r.online; }));
            continue;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !isIn<FleetReportingConnecting>(reporter); }, kBrokerWaitMs));
        EXPECT_EQ(fleetReportingText(reporter.state()), c.expected);
        EXPECT_TRUE(log.logs().last().startsWith(QStringLiteral("Fleet reporting: ") + c.expected.section(QLatin1String(". Trying"), 0, 0)))
            << log.logs().last().toStdString();
    }
}

TEST_F(FleetReportingTest, NoPasswordReachesTheBrokersMessagesTheLogsOrTheSettingsFile)
{
    const QString password = QStringLiteral("Panel#Fleet-2291");
    const QString wrongPassword = QStringLiteral("Wrong#Fleet-7730");
    const QString observerPassword = QStringLiteral("Observer#Fleet-5512");
    MqttBroker broker(MqttBroker::Options{{{QStringLiteral("observer"), observerPassword},
                                           {QStringLiteral("panel"), password}},
                                          false});
    ASSERT_TRUE(broker.isRunning()) << broker.startFailure().toStdString();
    broker.startRecording();

    QTemporaryDir settingsFolder;
    AppSettings settingsFile(settingsFolder.filePath(QStringLiteral("settings.ini")));
    test_support::MemorySecretStore secrets;
    SecureStorage storage(secrets);
    AppBindings bindings;
    bindings.settings = &settingsFile;
    bindings.secureStorage = &storage;
    bindings.appLog = &log;
    QStringList failures;
    test_support::ConsoleCapture console;
    {
        // Stored through the settings, as the fleet view stores them.
        FleetSettings settings = settingsFor(broker);
        settings.credentials = FleetBrokerCredentials{QStringLiteral("panel"), password};
        ASSERT_EQ(test_support::runTask(FleetSettingsStore(bindings).save(settings)), QString());
        FleetReporter &reporter = newReporter();
        bindings.fleetReporter = &reporter;
        test_support::runTask(startFleetReporting(bindings));
        EXPECT_EQ(reporter.settings(), settings);
        ASSERT_TRUE(QTest::qWaitFor([&] { return isIn<FleetReportingOnline>(reporter); }, kBrokerWaitMs));
        FleetStackSnapshot snapshot;
        snapshot.statuses.insert(QStringLiteral("tamso-core"), QStringLiteral("running"));
        reporter.reportStack(snapshot);

        FleetReporter &refused = newReporter(QStringLiteral("PANEL-02"));
        FleetSettings wrong = settings;
        wrong.credentials.password = wrongPassword;
        refused.configure(wrong);
        ASSERT_TRUE(QTest::qWaitFor([&] { return isIn<FleetReportingRetrying>(refused); }, kBrokerWaitMs));
        failures << fleetReportingText(refused.state());
        EXPECT_EQ(failures.last(), QStringLiteral("The broker refused the user name or password. Trying again…"));

        ASSERT_TRUE(QTest::qWaitFor([&] { return broker.recorded().contains(QLatin1String("\"tamso-core\"")); },
                                    kBrokerWaitMs));
        reporters.clear();
        ASSERT_TRUE(QTest::qWaitFor([&] { return broker.recorded().contains(QLatin1String("\"offline\"")); },
                                    kBrokerWaitMs));
    }
    const QString consoleText = console.finish();

    test_support::SecretScan scan;
    scan.addSecrets({password, wrongPassword, observerPassword});
    scan.addText(QStringLiteral("the messages the broker passed on"), broker.recorded());
    scan.addText(QStringLiteral("the broker's log"), broker.log());
    scan.addText(QStringLiteral("the console"), consoleText);
    scan.addLines(QStringLiteral("the operation log"), log.logs());
    scan.addLines(QStringLiteral("the failure texts"), failures);
    scan.addFile(QStringLiteral("the settings file"), settingsFolder.filePath(QStringLiteral("settings.ini")));
    EXPECT_EQ(scan.leaks(), QStringList());
    // The credentials are in the store, and what was scanned is real.
    EXPECT_NE(secrets.values.find(SecureStorage::kFleetBrokerCredentials), secrets.values.end());
    EXPECT_TRUE(broker.recorded().contains(stateTopic()));
    EXPECT_TRUE(consoleText.contains(QLatin1String("onChange -- FleetReporter")));
}

} // namespace
