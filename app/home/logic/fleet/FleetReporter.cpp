/*
 * Keeps one MQTT connection for the current settings and publishes this panel's state over it.
 * configure releases any old client, checks the settings and then has openConnection build a
 * client whose will is the offline report. onConnected publishes at once and starts the period
 * timer, and reportStack publishes whenever the snapshot changes. Every change of state goes
 * through publishAndLog, which skips repeats. Fleet watches share the client: their filters are
 * subscribed when the client is made or the watch is added, and arriving messages are split into
 * an all-sites batch and an own-site batch for them.
 */
#include "home/logic/fleet/FleetReporter.h"

#include "common/AppLog.h"
#include "home/data/fleet/FleetTopic.h"
#include "home/data/fleet/MqttClient.h"
#include "home/logic/fleet/FleetWatch.h"

#include <QSysInfo>
#include <QTimer>

#include <utility>

FleetReporter::FleetReporter(AppLog *log, Options options, QObject *parent)
    : StateHolder(QStringLiteral("FleetReporter"), FleetReportingOff{}, parent)
    , m_log(log)
    , m_options(std::move(options))
    , m_hostName(m_options.hostName.isEmpty() ? QSysInfo::machineHostName() : m_options.hostName)
{
    // Gives stateMessage and filterOf a prefix before any settings arrive; configure replaces the
    // whole settings value, prefix included.
    m_settings.config.topicPrefix = QLatin1String(FleetTopic::defaultPrefix);
    // Gives reports a valid change time even before the first snapshot arrives.
    m_changedAt = now();
    m_reportTimer = new QTimer(this);
    m_reportTimer->setInterval(m_options.reportPeriod);
    // The timer may fire while disconnected; publishReport then does nothing.
    connect(m_reportTimer, &QTimer::timeout, this, &FleetReporter::publishReport);
}

FleetReporter::~FleetReporter()
{
    closeConnection();
}

void FleetReporter::configure(const FleetSettings &settings)
{
    // Equal settings are skipped only when there is nothing to do: a client exists, or reporting
    // is off. Equal, enabled settings with no client (for example after a setup failure dropped
    // it) open a new connection.
    if (settings == m_settings && (m_client || !settings.config.enabled))
        return;
    // Closed before m_settings is replaced, so the goodbye goes to the old topic with the old
    // site.
    closeConnection();
    m_settings = settings;
    m_settings.config.topicPrefix = m_settings.config.topicPrefix.trimmed();
    m_broker.reset();
    // Each live watch is told to start over, since what it received came over the connection being
    // replaced.
    for (const QPointer<FleetWatch> &watch : std::as_const(m_watches)) {
        if (watch)
            emit watch->restarted();
    }
    if (!m_settings.config.enabled) {
        publishAndLog(FleetReportingOff{});
        return;
    }
    if (const QString problem = m_settings.config.problem(); !problem.isEmpty()) {
        publishAndLog(FleetReportingMisconfigured{problem});
        return;
    }
    // problem() is empty here, so the address has already parsed and the optional is set.
    m_broker = parseFleetBrokerAddress(m_settings.config.brokerAddress).address;
    openConnection(*m_broker);
}

void FleetReporter::openConnection(const FleetBrokerAddress &broker)
{
    MqttConnectionOptions options;
    options.host = broker.host;
    options.port = broker.port;
    options.tls = broker.tls;
    options.caFile = m_settings.config.caFile.trimmed();
    // One identifier per panel: a panel that comes back replaces its old,
    // perhaps half-open connection instead of having its will fire later.
    options.clientId = QStringLiteral("tamso/%1/%2")
                           .arg(FleetTopic::level(m_settings.config.siteName), FleetTopic::level(m_hostName));
    options.userName = m_settings.credentials.userName;
    options.password = m_settings.credentials.password;
    // The will has no times because it is fixed when connecting and the broker publishes it later.
    // It is retained, like every state message.
    options.will = stateMessage(offlineReport(false));
    options.keepAlive = m_options.keepAlive;
    options.retryFirst = m_options.retryFirst;
    options.retryLast = m_options.retryLast;

    m_client = new MqttClient(options, this);
    connect(m_client, &MqttClient::connected, this, &FleetReporter::onConnected);
    connect(m_client, &MqttClient::connectionFailed, this, &FleetReporter::onConnectionFailed);
    connect(m_client, &MqttClient::messagesArrived, this, &FleetReporter::onMessagesArrived);
    // Every live watch is subscribed again on the new client, including watches added while there
    // was no client.
    for (const QPointer<FleetWatch> &watch : std::as_const(m_watches)) {
        if (watch)
            m_client->subscribe(filterOf(watch));
    }
    // Connecting is published before start, so it comes before any state the client's signals
    // cause.
    publishAndLog(FleetReportingConnecting{broker.text()});
    m_client->start();
}

void FleetReporter::closeConnection()
{
    // Stopped first, so no periodic report runs against a client that is being released.
    m_reportTimer->stop();
    if (!m_client)
        return;
    // m_client is cleared first, so isConnectionOpen and publishReport already see no connection.
    MqttClient *client = std::exchange(m_client, nullptr);
    // Drops this reporter's slots from the old client, so its late signals cannot change the state
    // for the next connection.
    client->disconnect(this);
    client->finish(stateMessage(offlineReport(true)));
    // The worker finishes the goodbye on its own.
    client->deleteLater();
}

void FleetReporter::stop()
{
    closeConnection();
}

void FleetReporter::onConnected()
{
    // The broker text is empty when m_broker is unset.
    publishAndLog(FleetReportingOnline{m_broker ? m_broker->text() : QString(),
                                       FleetTopic::level(m_settings.config.siteName), FleetTopic::level(m_hostName)});
    // The report goes out at once on each connect, and then every report period.
    publishReport();
    m_reportTimer->start();
}

void FleetReporter::onConnectionFailed(const MqttFailure &failure)
{
    m_reportTimer->stop();
    // A setup failure drops the client. The state becomes misconfigured, and configure reopens
    // even with the same settings because m_client is null. Any other failure keeps the client and
    // only shows a retry state.
    if (failure.kind == MqttFailure::Kind::Setup) {
        // The worker has ended; new settings open a new connection.
        MqttClient *client = std::exchange(m_client, nullptr);
        client->disconnect(this);
        client->deleteLater();
        publishAndLog(FleetReportingMisconfigured{failure.text});
        return;
    }
    publishAndLog(FleetReportingRetrying{m_broker ? m_broker->text() : QString(), failure.text});
}

void FleetReporter::reportStack(const FleetStackSnapshot &snapshot)
{
    // Equal snapshots are ignored, so the change time moves only on a real change.
    if (snapshot == m_snapshot)
        return;
    m_snapshot = snapshot;
    m_changedAt = now();
    publishReport();
}

FleetPanelReport FleetReporter::currentReport() const
{
    // Starts from the offline report with times, then turns it online and fills in the services.
    FleetPanelReport report = offlineReport(true);
    report.online = true;
    // Services follow the fixed order of serviceNames. A service missing from the statuses gets an
    // empty status, and its port is set only when the snapshot knows it.
    for (int i = 0; i < FleetPanelReport::kServiceCount; ++i) {
        const QString &service = FleetPanelReport::serviceNames().at(i);
        FleetServiceReport &entry = report.services.at(i);
        entry.status = m_snapshot.statuses.value(service);
        if (m_snapshot.ports.contains(service))
            entry.port = m_snapshot.ports.value(service);
    }
    return report;
}

FleetPanelReport FleetReporter::offlineReport(bool withTime) const
{
    FleetPanelReport report;
    report.host = m_hostName;
    report.site = m_settings.config.siteName.trimmed();
    report.online = false;
    report.programVersion = m_options.programVersion;
    report.toolVersion = m_snapshot.toolVersion;
    report.coreVersion = m_snapshot.coreVersion;
    if (withTime) {
        report.changedAt = m_changedAt;
        report.reportedAt = now();
    }
    return report;
}

void FleetReporter::publishReport()
{
    // Nothing is sent while disconnected. The latest snapshot goes out through onConnected once
    // connected.
    if (!m_client || !m_client->isConnected())
        return;
    m_client->publish(stateMessage(currentReport()));
}

MqttMessage FleetReporter::stateMessage(const FleetPanelReport &report) const
{
    // Retained, so the broker keeps the last state for later subscribers.
    return MqttMessage{FleetTopic::stateTopic(m_settings.config.topicPrefix, m_settings.config.siteName, m_hostName),
                       encodeFleetPanelReport(report), true};
}

QDateTime FleetReporter::now() const
{
    return m_options.now ? m_options.now() : QDateTime::currentDateTimeUtc();
}

void FleetReporter::publishAndLog(FleetReportingState next)
{
    // Equal states are skipped, so the log gets one line per real change.
    if (next == state())
        return;
    if (m_log)
        m_log->append(fleetReportingLogLine(next));
    publish(std::move(next));
}

void FleetReporter::addWatch(FleetWatch *watch)
{
    m_watches.append(watch);
    // The subscription is made even when another watch already uses the same filter; removeWatch
    // keeps it while any watch still needs it.
    if (m_client)
        m_client->subscribe(filterOf(watch));
}

void FleetReporter::removeWatch(FleetWatch *watch)
{
    // Two all-sites watches share one filter: removing one returns early below, and only removing
    // the last unsubscribes.
    m_watches.removeAll(watch);
    if (!m_client)
        return;
    const QString filter = filterOf(watch);
    for (const QPointer<FleetWatch> &other : std::as_const(m_watches)) {
        if (other && filterOf(other) == filter)
            return;
    }
    m_client->unsubscribe(filter);
}

QString FleetReporter::filterOf(const FleetWatch *watch) const
{
    if (watch->scope() == FleetWatch::Scope::AllSites)
        return FleetTopic::allSitesFilter(m_settings.config.topicPrefix);
    return FleetTopic::siteFilter(m_settings.config.topicPrefix, m_settings.config.siteName);
}

void FleetReporter::onMessagesArrived()
{
    if (!m_client)
        return;
    const QList<MqttMessage> messages = m_client->takeMessages();
    // Compared in level form, as parseStateTopic yields it from the topic.
    const QString site = FleetTopic::level(m_settings.config.siteName);
    QList<FleetPanelUpdate> allSites;
    QList<FleetPanelUpdate> ownSite;
    for (const MqttMessage &message : messages) {
        const std::optional<FleetTopic::PanelKey> key =
            FleetTopic::parseStateTopic(m_settings.config.topicPrefix, message.topic);
        // Messages whose topic is not a state topic under the prefix are dropped.
        if (!key)
            continue;
        const FleetPanelUpdate update{*key, message.payload, message.retained};
        allSites.append(update);
        if (key->site == site)
            ownSite.append(update);
    }
    // Copied: a receiver may end its watch.
    const QList<QPointer<FleetWatch>> watches = m_watches;
    for (const QPointer<FleetWatch> &watch : watches) {
        if (!watch)
            continue;
        // A watch gets only the batch for its scope, and no signal when that batch is empty.
        const QList<FleetPanelUpdate> &updates = watch->scope() == FleetWatch::Scope::AllSites ? allSites : ownSite;
        if (!updates.isEmpty())
            emit watch->panelsUpdated(updates);
    }
}
