#pragma once

#include "home/data/fleet/MqttConnectionOptions.h"
#include "home/data/fleet/MqttFailure.h"
#include "home/data/fleet/MqttMessage.h"

#include <QList>
#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

class MqttSession;

// One connection to an MQTT broker, kept open by a worker thread of its own
// (docs/fleet.md says why): it connects, retries with back-off after every
// failure and keeps the subscriptions across reconnects. Everything here is
// called on the thread that created the client; results come back on it as
// signals. Nothing queues while disconnected: publish() answers false and the
// caller sends its current state again on the next connected().
class MqttClient : public QObject
{
    Q_OBJECT
public:
    explicit MqttClient(MqttConnectionOptions options, QObject *parent = nullptr);
    // Ends the connection without a goodbye, so the broker publishes the will.
    // Does not wait for the worker, which ends on its own.
    ~MqttClient() override;

    void start();
    bool isConnected() const { return m_connected; }

    // A retained message, sent at least once; false when not connected.
    bool publish(const MqttMessage &message);
    // Kept for the life of the client and renewed on every connection.
    void subscribe(const QString &filter);
    void unsubscribe(const QString &filter);
    // Publishes `last` (when connected) and says goodbye: the broker keeps
    // `last` and drops the will. Nothing is sent afterwards.
    void finish(const std::optional<MqttMessage> &last);

    // The messages received since the last call: the latest one per topic.
    QList<MqttMessage> takeMessages();

    // Waits until the worker threads of every client of the process have
    // ended, at most `limit`; true when they have. For the program's end and
    // for tests.
    static bool waitForAllSessions(std::chrono::milliseconds limit);

signals:
    void connected();
    // The attempt failed or the connection ended; another attempt follows
    // unless the failure is of kind Setup.
    void connectionFailed(const MqttFailure &failure);
    // takeMessages() has something.
    void messagesArrived();

private:
    friend class MqttSession;
    void onConnected();
    void onConnectionFailed(const MqttFailure &failure);

    std::shared_ptr<MqttSession> m_session;
    bool m_started = false;
    bool m_connected = false;
};
