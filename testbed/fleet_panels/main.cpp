// Simulated panels that report to a site broker as this program does, for
// the demo, the tests and the bench (testbed/README.md).
//
//   tamso_fleet_panels --broker URL --site SITE [--prefix P] [--panels N]
//                      [--host-prefix NAME] [--user NAME] [--ca FILE]
//                      [--change-ms MS] [--report-period-ms MS]
//   tamso_fleet_panels --broker URL --site SITE --bulk N [--rate PER_SECOND]
//
// The password, if any, comes from the environment variable
// TAMSO_FLEET_PASSWORD. Each of N panels is a real FleetReporter with its own
// connection and last will; one status changes every MS milliseconds
// (0: never). --bulk publishes N panels' states over a single connection
// instead, then RATE state changes a second. "ready" is printed once every
// panel's state is at the broker.
#include "home/data/fleet/FleetPanelReport.h"
#include "home/data/fleet/FleetTopic.h"
#include "home/data/fleet/MqttClient.h"
#include "home/logic/fleet/FleetReporter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSet>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Three of the four entries are "running", so a random pick is running three times in four.
const QStringList kStatuses{QStringLiteral("running"), QStringLiteral("running"), QStringLiteral("running"),
                            QStringLiteral("stopped")};

void say(const char *line)
{
    // Flushed at once so a script reading the pipe sees "ready" without waiting for the buffer to
    // fill.
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// The stack of simulated panel `index`: mostly current versions, a few
// behind, as on a real site.
FleetStackSnapshot snapshotOf(int index)
{
    FleetStackSnapshot snapshot;
    // One port per service index; at() throws std::out_of_range if kServiceCount is more than
    // three.
    const std::array<int, 3> ports{5550, 2220, 12345};
    for (int i = 0; i < FleetPanelReport::kServiceCount; ++i) {
        const QString &service = FleetPanelReport::serviceNames().at(i);
        snapshot.statuses.insert(service, QStringLiteral("running"));
        snapshot.ports.insert(service, ports.at(i));
    }
    // Indexes 3, 10, 17, … report the older tool version, and indexes 2, 7, 12, … the older core
    // version. Ordinary panels are numbered from 1 and bulk panels from 0.
    snapshot.toolVersion = index % 7 == 3 ? QStringLiteral("0.5.4") : QStringLiteral("0.5.5");
    snapshot.coreVersion = index % 5 == 2 ? QStringLiteral("1.0.9") : QStringLiteral("1.1.1");
    return snapshot;
}

QString randomStatus()
{
    // bounded(n) returns 0 to n-1, so every entry can be picked.
    return kStatuses.at(QRandomGenerator::global()->bounded(int(kStatuses.size())));
}

// main() overwrites these defaults with the option defaults, which match them.
struct Arguments
{
    FleetSettings settings;
    int panels = 3;
    QString hostPrefix;
    int changeMs = 20000;
    int reportPeriodMs = 300000;
    int bulk = 0;
    int rate = 10;
};

// Every panel a FleetReporter of its own.
class Panels : public QObject
{
public:
    explicit Panels(const Arguments &arguments)
    {
        // Panels are numbered from 1, giving host names such as "sim-panel-1".
        for (int i = 1; i <= arguments.panels; ++i) {
            FleetReporter::Options options;
            options.hostName = QStringLiteral("%1-%2").arg(arguments.hostPrefix).arg(i);
            // Only panel 2 reports an older program version.
            options.programVersion = i == 2 ? QStringLiteral("0.9.8") : QStringLiteral("1.0.0");
            options.reportPeriod = std::chrono::milliseconds(arguments.reportPeriodMs);
            options.retryLast = std::chrono::seconds(10);
            auto *reporter = new FleetReporter(nullptr, options, this);
            // m_snapshots keeps each panel's snapshot at the same index as its reporter in
            // m_reporters, which changeOne() relies on.
            m_snapshots.push_back(snapshotOf(i));
            reporter->reportStack(m_snapshots.back());
            // Connected before configure(), so no state change from configure() onward is missed;
            // each change rechecks every panel.
            connect(reporter, &StateHolderBase::stateChanged, this, [this] { sayWhenReady(); });
            reporter->configure(arguments.settings);
            m_reporters.push_back(reporter);
        }
        // A change-ms of 0 or less starts no timer, so statuses never change.
        if (arguments.changeMs > 0) {
            auto *changes = new QTimer(this);
            connect(changes, &QTimer::timeout, this, [this] { changeOne(); });
            changes->start(arguments.changeMs);
        }
    }

private:
    void sayWhenReady()
    {
        // "ready" is printed at most once, even if a panel later drops and comes back.
        if (m_ready)
            return;
        for (const FleetReporter *reporter : m_reporters) {
            // One reporter that is not online ends the check, and the next state change of any
            // reporter runs it again.
            if (!std::holds_alternative<FleetReportingOnline>(reporter->state()))
                return;
        }
        m_ready = true;
        say("ready");
    }

    void changeOne()
    {
        const int panel = QRandomGenerator::global()->bounded(int(m_reporters.size()));
        FleetStackSnapshot &snapshot = m_snapshots.at(panel);
        // Only the third service's status changes. The snapshot is edited in place, so later
        // changes build on it, and then the whole snapshot is passed to reportStack().
        snapshot.statuses.insert(FleetPanelReport::serviceNames().at(2), randomStatus());
        m_reporters.at(panel)->reportStack(snapshot);
    }

    std::vector<FleetReporter *> m_reporters;
    std::vector<FleetStackSnapshot> m_snapshots;
    bool m_ready = false;
};

// Many panels' states over one connection: the load a large site puts on a
// fleet view, without a thousand connections on this machine.
class BulkPanels : public QObject
{
public:
    explicit BulkPanels(const Arguments &arguments)
        : m_arguments(arguments)
    {
        const FleetReportingConfig &config = arguments.settings.config;
        // The parsed address is taken as present. main() builds this object only after problem()
        // has come back empty.
        const FleetBrokerAddress broker = *parseFleetBrokerAddress(config.brokerAddress).address;
        MqttConnectionOptions options;
        options.host = broker.host;
        options.port = broker.port;
        options.tls = broker.tls;
        options.caFile = config.caFile;
        // The process id gives several bulk runs against one broker different client ids.
        options.clientId = QStringLiteral("tamso-bulk-panels-%1").arg(QCoreApplication::applicationPid());
        options.userName = arguments.settings.credentials.userName;
        options.password = arguments.settings.credentials.password;
        m_client = new MqttClient(options, this);
        // Publishing waits for the connection. Each time connected is emitted, every state is
        // published again.
        connect(m_client, &MqttClient::connected, this, [this] { publishAll(); });
        connect(m_client, &MqttClient::messagesArrived, this, [this] { countEchoes(); });
        // Subscribing to the whole site before start() lets this client receive its own states
        // back, and countEchoes() takes them as proof that they reached the broker.
        m_client->subscribe(FleetTopic::siteFilter(config.topicPrefix, config.siteName));
        // Reports are built once, and changeSome() then edits them in place.
        for (int i = 0; i < arguments.bulk; ++i)
            m_reports.push_back(reportOf(i));
        m_client->start();
    }

private:
    FleetPanelReport reportOf(int index) const
    {
        FleetPanelReport report;
        // Numbered from 1 and zero-padded to five digits: index 0 with the default prefix gives
        // "sim-panel-00001".
        report.host = QStringLiteral("%1-%2").arg(m_arguments.hostPrefix).arg(index + 1, 5, 10, QLatin1Char('0'));
        report.site = m_arguments.settings.config.siteName;
        report.programVersion = QStringLiteral("1.0.0");
        const FleetStackSnapshot snapshot = snapshotOf(index);
        report.toolVersion = snapshot.toolVersion;
        report.coreVersion = snapshot.coreVersion;
        for (int i = 0; i < FleetPanelReport::kServiceCount; ++i) {
            const QString &service = FleetPanelReport::serviceNames().at(i);
            // Each service gets the status and port that an ordinary panel with the same index
            // would have.
            report.services.at(i) = FleetServiceReport{snapshot.statuses.value(service), snapshot.ports.value(service)};
        }
        report.changedAt = QDateTime::currentDateTimeUtc();
        report.reportedAt = report.changedAt;
        return report;
    }

    void publish(int index)
    {
        const FleetPanelReport &report = m_reports.at(index);
        const FleetReportingConfig &config = m_arguments.settings.config;
        // Each panel gets a state topic of its own under the site, keyed by its host name.
        m_client->publish(MqttMessage{FleetTopic::stateTopic(config.topicPrefix, config.siteName, report.host),
                                      encodeFleetPanelReport(report), true});
    }

    void publishAll()
    {
        for (int i = 0; i < int(m_reports.size()); ++i)
            publish(i);
    }

    // Ready once every state came back from the broker: then it keeps them all.
    void countEchoes()
    {
        for (const MqttMessage &message : m_client->takeMessages())
            m_echoed.insert(message.topic);
        if (m_ready || m_echoed.size() < qsizetype(m_reports.size()))
            return;
        m_ready = true;
        say("ready");
        // A rate of 0 or less leaves the states fixed after "ready".
        if (m_arguments.rate <= 0)
            return;
        // A tick every 10 ms sends its share of the rate.
        auto *changes = new QTimer(this);
        connect(changes, &QTimer::timeout, this, [this] { changeSome(); });
        changes->start(10);
        // The clock starts only now, so changes are counted from readiness, not from launch.
        m_rateStart.start();
    }

    void changeSome()
    {
        // Catches up to the number due so far instead of sending a fixed count per tick. At rate
        // 10, after 250 ms due is 250 × 10 / 1000 = 2, and the loop sends until m_changes reaches
        // 2. A late tick sends several changes at once.
        const qint64 due = m_rateStart.elapsed() * m_arguments.rate / 1000;
        for (; m_changes < due; ++m_changes) {
            const int index = QRandomGenerator::global()->bounded(int(m_reports.size()));
            FleetPanelReport &report = m_reports.at(index);
            // As with the ordinary panels, only the third service's status changes, and both
            // timestamps are reset to now.
            report.services.at(2).status = randomStatus();
            report.changedAt = QDateTime::currentDateTimeUtc();
            report.reportedAt = report.changedAt;
            publish(index);
        }
    }

    Arguments m_arguments;
    MqttClient *m_client = nullptr;
    std::vector<FleetPanelReport> m_reports;
    QSet<QString> m_echoed;
    bool m_ready = false;
    QElapsedTimer m_rateStart;
    qint64 m_changes = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption broker(QStringLiteral("broker"), QStringLiteral("mqtt://host:port"), QStringLiteral("url"));
    const QCommandLineOption site(QStringLiteral("site"), QStringLiteral("Site name"), QStringLiteral("name"));
    const QCommandLineOption prefix(QStringLiteral("prefix"), QStringLiteral("Topic prefix"), QStringLiteral("prefix"),
                                    QLatin1String(FleetTopic::defaultPrefix));
    const QCommandLineOption panels(QStringLiteral("panels"), QStringLiteral("Panels"), QStringLiteral("n"),
                                    QStringLiteral("3"));
    const QCommandLineOption hostPrefix(QStringLiteral("host-prefix"), QStringLiteral("Host name prefix"),
                                        QStringLiteral("name"), QStringLiteral("sim-panel"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Broker user name"), QStringLiteral("name"));
    const QCommandLineOption ca(QStringLiteral("ca"), QStringLiteral("CA file"), QStringLiteral("file"));
    const QCommandLineOption changeMs(QStringLiteral("change-ms"), QStringLiteral("A change every MS"),
                                      QStringLiteral("ms"), QStringLiteral("20000"));
    const QCommandLineOption reportPeriodMs(QStringLiteral("report-period-ms"), QStringLiteral("Report period"),
                                            QStringLiteral("ms"), QStringLiteral("300000"));
    const QCommandLineOption bulk(QStringLiteral("bulk"), QStringLiteral("Panels over one connection"),
                                  QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption rate(QStringLiteral("rate"), QStringLiteral("Changes a second in bulk"),
                                  QStringLiteral("n"), QStringLiteral("10"));
    parser.addOptions({broker, site, prefix, panels, hostPrefix, user, ca, changeMs, reportPeriodMs, bulk, rate});
    parser.process(application);
    // Exit code 2 marks a usage error. These two options are the only required ones.
    if (!parser.isSet(broker) || !parser.isSet(site)) {
        std::fprintf(stderr, "--broker and --site are needed\n");
        return 2;
    }

    Arguments arguments;
    arguments.settings.config.enabled = true;
    arguments.settings.config.brokerAddress = parser.value(broker);
    arguments.settings.config.siteName = parser.value(site);
    arguments.settings.config.topicPrefix = parser.value(prefix);
    arguments.settings.config.caFile = parser.value(ca);
    arguments.settings.credentials.userName = parser.value(user);
    // The password is taken only from the environment; an unset variable gives an empty password.
    arguments.settings.credentials.password = qEnvironmentVariable("TAMSO_FLEET_PASSWORD");
    // QString::toInt() returns 0 for text that is not a number, so a bad --panels gives no panels,
    // and a bad --bulk falls back to ordinary panels.
    arguments.panels = parser.value(panels).toInt();
    arguments.hostPrefix = parser.value(hostPrefix);
    arguments.changeMs = parser.value(changeMs).toInt();
    // Clamped to at least 100 ms: both "50" and "abc" become 100.
    arguments.reportPeriodMs = std::max(100, parser.value(reportPeriodMs).toInt());
    arguments.bulk = parser.value(bulk).toInt();
    arguments.rate = parser.value(rate).toInt();
    // problem() checks the filled-in configuration. Its text is printed as is, and the program
    // exits as it does for missing options.
    if (const QString problem = arguments.settings.config.problem(); !problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        return 2;
    }

    // Held for the whole event loop, and destroyed, together with its reporters or its client,
    // after exec() returns.
    std::unique_ptr<QObject> simulated;
    // A --bulk above 0 picks the single-connection mode, which does not use --panels or
    // --change-ms.
    if (arguments.bulk > 0)
        simulated = std::make_unique<BulkPanels>(arguments);
    else
        simulated = std::make_unique<Panels>(arguments);
    return application.exec();
}
