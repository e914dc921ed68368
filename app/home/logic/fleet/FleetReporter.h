#pragma once

#include "common/StateHolder.h"
#include "home/data/fleet/FleetBrokerAddress.h"
#include "home/data/fleet/FleetPanelReport.h"
#include "home/data/fleet/MqttMessage.h"
#include "home/logic/fleet/FleetReportingState.h"
#include "home/logic/fleet/FleetSettings.h"
#include "home/logic/fleet/FleetStackSnapshot.h"

#include <QDateTime>
#include <QList>
#include <QPointer>

#include <chrono>
#include <functional>
#include <optional>

class AppLog;
class FleetWatch;
class MqttClient;
class QTimer;
struct MqttFailure;

// Reports this panel to the site's MQTT broker: one connection with a last
// will, and this panel's stack as a retained state at
// "{prefix}/{site}/{host}/state" on every connect, on every change it is
// told of (reportStack), and at least every report period. It lives as long
// as the program; with reporting off it opens no connection at all. The
// fleet view's subscriptions (FleetWatch) share its connection.
class FleetReporter : public StateHolder<FleetReportingState>
{
    Q_OBJECT
public:
    struct Options
    {
        QString hostName; // empty: this machine's name
        QString programVersion;
        std::chrono::milliseconds reportPeriod{std::chrono::minutes(5)};
        std::chrono::milliseconds retryFirst{1000};
        std::chrono::milliseconds retryLast{60000};
        std::chrono::seconds keepAlive{30};
        std::function<QDateTime()> now; // UTC; empty: the system clock
    };

    // `log` is the operation log (may be null): one line per change of state.
    FleetReporter(AppLog *log, Options options, QObject *parent = nullptr);
    ~FleetReporter() override;

    // Reporting off closes the connection, saying "offline"; on connects with
    // these settings (again, when they changed).
    void configure(const FleetSettings &settings);
    const FleetSettings &settings() const { return m_settings; }
    const QString &hostName() const { return m_hostName; }
    bool isConnectionOpen() const { return m_client != nullptr; }

    // The stack as the dashboard last read it; sent at once when it differs
    // from what was sent before.
    void reportStack(const FleetStackSnapshot &snapshot);
    // The state as it goes to the broker now.
    FleetPanelReport currentReport() const;

    // Says "offline" and closes the connection, for the program's end.
    void stop();

private:
    friend class FleetWatch;
    void addWatch(FleetWatch *watch);
    void removeWatch(FleetWatch *watch);
    QString filterOf(const FleetWatch *watch) const;

    void openConnection(const FleetBrokerAddress &broker);
    // Says "offline" on the open connection (when connected) and lets it go.
    void closeConnection();
    void onConnected();
    void onConnectionFailed(const MqttFailure &failure);
    void onMessagesArrived();
    void publishReport();
    MqttMessage stateMessage(const FleetPanelReport &report) const;
    // The will: what is known when connecting, without the services.
    FleetPanelReport offlineReport(bool withTime) const;
    QDateTime now() const;
    void publishAndLog(FleetReportingState next);

    AppLog *m_log;
    Options m_options;
    QString m_hostName;
    FleetSettings m_settings;
    std::optional<FleetBrokerAddress> m_broker;
    FleetStackSnapshot m_snapshot;
    QDateTime m_changedAt;
    MqttClient *m_client = nullptr;
    QTimer *m_reportTimer = nullptr;
    QList<QPointer<FleetWatch>> m_watches;
};
