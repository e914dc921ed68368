#pragma once

#include "home/data/fleet/MqttConnectionOptions.h"
#include "home/data/fleet/MqttFailure.h"
#include "home/data/fleet/MqttMessage.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class MqttClient;
struct mosquitto;
struct mosquitto_message;
struct mqtt5__property;

// The worker side of an MqttClient: the libmosquitto handle and the thread
// that connects, drives and reconnects it. The client and the thread share
// it, so whichever ends last frees it; the client may go while the thread
// still waits on a name lookup or a TCP connect, and the thread then ends by
// itself.
//
// Threads: the worker creates, connects, loops on and destroys the handle.
// The client's thread only publishes, subscribes and says goodbye through
// libmosquitto's thread-safe calls, and only while the broker has accepted
// the connection (`m_connected`, under `m_mutex`), never while the worker
// reconnects. Results reach the client as queued calls on its own thread.
class MqttSession
{
public:
    MqttSession(MqttConnectionOptions options, MqttClient *owner);
    ~MqttSession();
    MqttSession(const MqttSession &) = delete;
    MqttSession &operator=(const MqttSession &) = delete;

    // Starts the worker thread, which keeps `session` until it ends.
    static void start(const std::shared_ptr<MqttSession> &session);
    static bool waitForAllSessions(std::chrono::milliseconds limit);

    bool publish(const MqttMessage &message);
    void subscribe(const QString &filter);
    void unsubscribe(const QString &filter);
    void finish(const std::optional<MqttMessage> &last);
    // The client is gone: nothing more is reported, and the connection ends
    // without a goodbye.
    void abandon();
    QList<MqttMessage> takeMessages();

private:
    void work();
    mosquitto *createHandle();
    int connectFirst(mosquitto *handle);
    // Runs the connection until it ends or the session stops.
    int runConnection(mosquitto *handle, int &failureErrno);
    // Sends what a goodbye queued and, once the broker has the last state,
    // the DISCONNECT; for a short while at most.
    void flushGoodbye(mosquitto *handle);
    void waitBeforeRetry(std::chrono::milliseconds delay);
    std::chrono::milliseconds retryDelay(int failures) const;
    MqttFailure describeFailure(int result, int failureErrno, bool accepted);
    bool stopping();
    // Posts `call` to the client's thread, unless the client is gone.
    void post(std::function<void(MqttClient &)> call);

    static void onConnect(mosquitto *handle, void *session, int reason, int flags, const mqtt5__property *properties);
    static void onDisconnect(mosquitto *handle, void *session, int reason, const mqtt5__property *properties);
    static void onPublish(mosquitto *handle, void *session, int messageId, int reason,
                          const mqtt5__property *properties);
    static void onMessage(mosquitto *handle, void *session, const mosquitto_message *message,
                          const mqtt5__property *properties);
    static void onLog(mosquitto *handle, void *session, int level, const char *text);

    const MqttConnectionOptions m_options;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Everything below up to the worker-only part is guarded by m_mutex.
    MqttClient *m_owner;
    mosquitto *m_handle = nullptr;
    bool m_connected = false;
    bool m_accepted = false; // the broker accepted the current attempt
    bool m_stopping = false;
    // A goodbye publishes the last state and disconnects once the broker
    // has acknowledged it.
    enum class Goodbye { None, AwaitingAcknowledgement, Due, Sent };
    Goodbye m_goodbye = Goodbye::None;
    int m_lastMessageId = 0;
    QSet<QString> m_filters;
    QHash<QString, MqttMessage> m_inbox;
    bool m_deliveryPosted = false;

    // libmosquitto may log on any thread that calls it, also while m_mutex is held.
    std::mutex m_tlsErrorMutex;
    QString m_tlsError; // the last TLS error libmosquitto logged

    // Worker only.
    int m_refusalReason = 0; // the broker's reason when it refused the attempt
};
