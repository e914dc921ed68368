#include "home/data/fleet/MqttSession.h"

#include "home/data/fleet/MqttClient.h"

#include <QFile>
#include <QRandomGenerator>

#include <mosquitto.h>
#include <mqtt_protocol.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <vector>

namespace {

// How long one turn of the worker's loop may wait for the socket. Requests
// from the client wake it at once; this only bounds how late it sees that the
// client has gone.
constexpr int kLoopTimeoutMs = 1000;
// How long a goodbye may take to go out.
constexpr std::chrono::milliseconds kGoodbyeLimit{2000};
// Distinct topics waiting for the client's thread; more are dropped (a
// retained state comes again with the next report).
constexpr qsizetype kInboxLimit = 100000;
// Subscriptions take at most once: every state supersedes the one before,
// and the broker's queue for a subscriber (max_queued_messages, 1000 by
// default) limits only messages taken at least once, so a large site's
// retained states would otherwise be cut short on subscribing.
constexpr int kSubscriptionQos = 0;

// Worker threads still running, for waitForAllSessions().
std::mutex runningMutex;
std::condition_variable runningChanged;
int runningSessions = 0;

// The worker threads not joined yet. A worker is joined once it has ended,
// not only returned from its work: the TLS library frees what it keeps per
// thread as the thread exits, and a program that ends before then would lose
// it. Guarded by runningMutex.
struct SessionThread
{
    std::thread thread;
    bool ended = false;
};

class SessionThreads
{
public:
    // At exit, a worker still running (its goodbye not yet out) is left to end.
    ~SessionThreads()
    {
        for (SessionThread &worker : workers) {
            if (worker.thread.joinable())
                worker.thread.detach();
        }
    }

    // The workers that have ended, taken out to be joined without the lock.
    std::vector<SessionThread> takeEnded()
    {
        std::vector<SessionThread> ended;
        const auto endedFirst = std::stable_partition(workers.begin(), workers.end(),
                                                      [](const SessionThread &worker) { return worker.ended; });
        std::move(workers.begin(), endedFirst, std::back_inserter(ended));
        workers.erase(workers.begin(), endedFirst);
        return ended;
    }

    std::vector<SessionThread> workers;
};

SessionThreads sessionThreads;

void joinAll(std::vector<SessionThread> &ended)
{
    for (SessionThread &worker : ended)
        worker.thread.join();
}

QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

// "OpenSSL Error[0]: error:0A000086:SSL routines::certificate verify failed"
// -> "certificate verify failed".
QString tlsReason(const QString &logLine)
{
    const qsizetype reason = logLine.lastIndexOf(QLatin1String("::"));
    if (reason >= 0)
        return logLine.mid(reason + 2).trimmed();
    return logLine.section(QLatin1Char(':'), -1).trimmed();
}

bool refusesCredentials(int reason)
{
    // MQTT 3.1.1: 4 bad user name or password, 5 not authorised; MQTT 5: 134, 135.
    return reason == 4 || reason == 5 || reason == MQTT_RC_BAD_USERNAME_OR_PASSWORD ||
           reason == MQTT_RC_NOT_AUTHORIZED;
}

} // namespace

MqttSession::MqttSession(MqttConnectionOptions options, MqttClient *owner)
    : m_options(std::move(options))
    , m_owner(owner)
{}

MqttSession::~MqttSession() = default;

void MqttSession::start(const std::shared_ptr<MqttSession> &session)
{
    std::vector<SessionThread> ended;
    {
        std::lock_guard lock(runningMutex);
        ++runningSessions;
        ended = sessionThreads.takeEnded();
    }
    joinAll(ended);
    std::lock_guard lock(runningMutex);
    sessionThreads.workers.push_back(SessionThread{});
    // The worker marks itself ended under the same lock, so it finds its
    // entry filled in.
    SessionThread *const worker = &sessionThreads.workers.back();
    worker->thread = std::thread([session] {
        session->work();
        std::lock_guard workerLock(runningMutex);
        --runningSessions;
        const std::thread::id self = std::this_thread::get_id();
        for (SessionThread &entry : sessionThreads.workers) {
            if (entry.thread.get_id() == self)
                entry.ended = true;
        }
        runningChanged.notify_all();
    });
}

bool MqttSession::waitForAllSessions(std::chrono::milliseconds limit)
{
    std::vector<SessionThread> ended;
    bool allEnded = false;
    {
        std::unique_lock lock(runningMutex);
        allEnded = runningChanged.wait_for(lock, limit, [] { return runningSessions == 0; });
        ended = sessionThreads.takeEnded();
    }
    joinAll(ended);
    return allEnded;
}

bool MqttSession::publish(const MqttMessage &message)
{
    std::lock_guard lock(m_mutex);
    if (!m_connected || m_stopping)
        return false;
    const QByteArray topic = utf8(message.topic);
    const int result = mosquitto_publish_v5(m_handle, nullptr, topic.constData(), int(message.payload.size()),
                                            message.payload.constData(), 1, true, nullptr);
    return result == MOSQ_ERR_SUCCESS;
}

void MqttSession::subscribe(const QString &filter)
{
    std::lock_guard lock(m_mutex);
    m_filters.insert(filter);
    if (m_connected && !m_stopping)
        mosquitto_subscribe_v5(m_handle, nullptr, utf8(filter).constData(), kSubscriptionQos, 0, nullptr);
}

void MqttSession::unsubscribe(const QString &filter)
{
    std::lock_guard lock(m_mutex);
    if (!m_filters.remove(filter))
        return;
    if (m_connected && !m_stopping)
        mosquitto_unsubscribe_v5(m_handle, nullptr, utf8(filter).constData(), nullptr);
}

void MqttSession::finish(const std::optional<MqttMessage> &last)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_connected && !m_stopping) {
            // Nothing more may come from the broker once the goodbye is out:
            // data arriving after the socket closes makes the kernel reset
            // the connection, and the broker may then lose the DISCONNECT and
            // publish the will after all. So the subscriptions end first, and
            // the worker says goodbye once the broker has acknowledged `last`.
            for (const QString &filter : std::as_const(m_filters))
                mosquitto_unsubscribe_v5(m_handle, nullptr, utf8(filter).constData(), nullptr);
            m_filters.clear();
            int messageId = 0;
            bool published = false;
            if (last) {
                const QByteArray topic = utf8(last->topic);
                published = mosquitto_publish_v5(m_handle, &messageId, topic.constData(), int(last->payload.size()),
                                                 last->payload.constData(), 1, true, nullptr) == MOSQ_ERR_SUCCESS;
            }
            if (published) {
                m_goodbye = Goodbye::AwaitingAcknowledgement;
                m_lastMessageId = messageId;
            } else {
                mosquitto_disconnect_v5(m_handle, MQTT_RC_NORMAL_DISCONNECTION, nullptr);
                m_goodbye = Goodbye::Sent;
            }
        }
        m_stopping = true;
        m_owner = nullptr;
    }
    m_wake.notify_all();
}

void MqttSession::abandon()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_owner = nullptr;
    }
    m_wake.notify_all();
}

QList<MqttMessage> MqttSession::takeMessages()
{
    QHash<QString, MqttMessage> taken;
    {
        std::lock_guard lock(m_mutex);
        taken.swap(m_inbox);
        m_deliveryPosted = false;
    }
    return taken.values();
}

bool MqttSession::stopping()
{
    std::lock_guard lock(m_mutex);
    return m_stopping;
}

void MqttSession::post(std::function<void(MqttClient &)> call)
{
    std::lock_guard lock(m_mutex);
    if (!m_owner)
        return;
    MqttClient *owner = m_owner;
    // Dropped by Qt when the client is deleted before it runs.
    QMetaObject::invokeMethod(owner, [owner, call = std::move(call)] { call(*owner); }, Qt::QueuedConnection);
}

void MqttSession::work()
{
    mosquitto *handle = createHandle();
    if (!handle)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_handle = handle;
    }
    int failures = 0;
    bool firstAttempt = true;
    while (!stopping()) {
        m_refusalReason = 0;
        {
            std::lock_guard lock(m_mutex);
            m_accepted = false;
        }
        {
            std::lock_guard lock(m_tlsErrorMutex);
            m_tlsError.clear();
        }
        // Name lookup and the TCP connect block here, on the worker only.
        int result = firstAttempt ? connectFirst(handle) : mosquitto_reconnect(handle);
        int failureErrno = errno;
        firstAttempt = false;
        if (result == MOSQ_ERR_SUCCESS)
            result = runConnection(handle, failureErrno);
        bool accepted = false;
        {
            std::lock_guard lock(m_mutex);
            accepted = m_accepted;
            m_connected = false;
        }
        if (stopping())
            break;
        failures = accepted ? 0 : failures + 1;
        const MqttFailure failure = describeFailure(result, failureErrno, accepted);
        post([failure](MqttClient &client) { client.onConnectionFailed(failure); });
        waitBeforeRetry(retryDelay(failures));
    }
    Goodbye goodbye = Goodbye::None;
    {
        std::lock_guard lock(m_mutex);
        goodbye = m_goodbye;
        m_handle = nullptr;
    }
    if (goodbye != Goodbye::None)
        flushGoodbye(handle);
    // Without a goodbye the socket just closes, and the broker publishes the will.
    mosquitto_destroy(handle);
}

mosquitto *MqttSession::createHandle()
{
    static std::once_flag libraryReady;
    std::call_once(libraryReady, [] { mosquitto_lib_init(); });

    const auto setupFailure = [this](const QString &text) {
        const MqttFailure failure{MqttFailure::Kind::Setup, text};
        post([failure](MqttClient &client) { client.onConnectionFailed(failure); });
    };
    mosquitto *handle = mosquitto_new(utf8(m_options.clientId).constData(), true, this);
    if (!handle) {
        setupFailure(QStringLiteral("The MQTT client cannot be created"));
        return nullptr;
    }
    mosquitto_int_option(handle, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    mosquitto_threaded_set(handle, true);
    mosquitto_connect_v5_callback_set(handle, &MqttSession::onConnect);
    mosquitto_disconnect_v5_callback_set(handle, &MqttSession::onDisconnect);
    mosquitto_publish_v5_callback_set(handle, &MqttSession::onPublish);
    mosquitto_message_v5_callback_set(handle, &MqttSession::onMessage);
    mosquitto_log_callback_set(handle, &MqttSession::onLog);

    int result = MOSQ_ERR_SUCCESS;
    if (!m_options.userName.isEmpty())
        result = mosquitto_username_pw_set(handle, utf8(m_options.userName).constData(),
                                           utf8(m_options.password).constData());
    if (result == MOSQ_ERR_SUCCESS && m_options.will) {
        const QByteArray topic = utf8(m_options.will->topic);
        result = mosquitto_will_set_v5(handle, topic.constData(), int(m_options.will->payload.size()),
                                       m_options.will->payload.constData(), 1, true, nullptr);
    }
    if (result != MOSQ_ERR_SUCCESS) {
        mosquitto_destroy(handle);
        setupFailure(QStringLiteral("The connection settings are not valid: %1")
                         .arg(QString::fromUtf8(mosquitto_strerror(result))));
        return nullptr;
    }
    if (m_options.tls) {
        if (m_options.caFile.isEmpty()) {
            result = mosquitto_int_option(handle, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        } else {
            const QByteArray caFile = QFile::encodeName(m_options.caFile);
            result = mosquitto_tls_set(handle, caFile.constData(), nullptr, nullptr, nullptr, nullptr);
        }
        if (result != MOSQ_ERR_SUCCESS) {
            mosquitto_destroy(handle);
            setupFailure(m_options.caFile.isEmpty()
                             ? QStringLiteral("The system's certificate authorities cannot be used")
                             : QStringLiteral("The CA file %1 cannot be read").arg(m_options.caFile));
            return nullptr;
        }
    }
    return handle;
}

int MqttSession::connectFirst(mosquitto *handle)
{
    // MQTT 5, so the broker learns the largest packet this client takes and
    // drops larger ones instead of sending them. Reconnects keep it.
    mosquitto_property *properties = nullptr;
    mosquitto_property_add_int32(&properties, MQTT_PROP_MAXIMUM_PACKET_SIZE,
                                 static_cast<uint32_t>(m_options.maximumPacketBytes));
    const int keepAlive = static_cast<int>(m_options.keepAlive.count());
    const int result = mosquitto_connect_bind_v5(handle, utf8(m_options.host).constData(), m_options.port,
                                                 keepAlive, nullptr, properties);
    const int connectErrno = errno;
    mosquitto_property_free_all(&properties);
    errno = connectErrno;
    return result;
}

int MqttSession::runConnection(mosquitto *handle, int &failureErrno)
{
    int result = MOSQ_ERR_SUCCESS;
    while (result == MOSQ_ERR_SUCCESS && !stopping()) {
        result = mosquitto_loop(handle, kLoopTimeoutMs, 1);
        failureErrno = errno;
    }
    return result;
}

void MqttSession::flushGoodbye(mosquitto *handle)
{
    const auto deadline = std::chrono::steady_clock::now() + kGoodbyeLimit;
    // The loop answers an error once the goodbye is out and the socket closed.
    while (std::chrono::steady_clock::now() < deadline) {
        bool due = false;
        {
            std::lock_guard lock(m_mutex);
            due = m_goodbye == Goodbye::Due;
            if (due)
                m_goodbye = Goodbye::Sent;
        }
        if (due)
            mosquitto_disconnect_v5(handle, MQTT_RC_NORMAL_DISCONNECTION, nullptr);
        if (mosquitto_loop(handle, 100, 1) != MOSQ_ERR_SUCCESS)
            return;
    }
}

void MqttSession::waitBeforeRetry(std::chrono::milliseconds delay)
{
    std::unique_lock lock(m_mutex);
    m_wake.wait_for(lock, delay, [this] { return m_stopping; });
}

std::chrono::milliseconds MqttSession::retryDelay(int failures) const
{
    const qint64 first = std::max<qint64>(1, m_options.retryFirst.count());
    const qint64 last = std::max<qint64>(first, m_options.retryLast.count());
    qint64 delay = first;
    for (int doubling = 1; doubling < failures && delay < last; ++doubling)
        delay *= 2;
    delay = std::min(delay, last);
    // 80 % to 120 %: a site's panels that lost the broker together do not all
    // come back in the same instant.
    const double jitter = 0.8 + 0.4 * QRandomGenerator::global()->generateDouble();
    return std::chrono::milliseconds(std::max<qint64>(1, qint64(double(delay) * jitter)));
}

MqttFailure MqttSession::describeFailure(int result, int failureErrno, bool accepted)
{
    using Kind = MqttFailure::Kind;
    if (m_refusalReason != 0) {
        if (refusesCredentials(m_refusalReason))
            return {Kind::NotAuthorised, QStringLiteral("The broker refused the user name or password")};
        return {Kind::Refused, QStringLiteral("The broker refused the connection: %1")
                                   .arg(QString::fromUtf8(mosquitto_reason_string(m_refusalReason)))};
    }
    QString tlsError;
    {
        std::lock_guard lock(m_tlsErrorMutex);
        tlsError = m_tlsError;
    }
    if (result == MOSQ_ERR_TLS || result == MOSQ_ERR_TLS_HANDSHAKE || (!accepted && !tlsError.isEmpty())) {
        if (tlsError.contains(QLatin1String("certificate verify failed")))
            return {Kind::Tls, QStringLiteral("The broker's certificate is not trusted (certificate verify failed)")};
        return {Kind::Tls, tlsError.isEmpty() ? QStringLiteral("The TLS connection to the broker failed")
                                              : QStringLiteral("The TLS connection to the broker failed: %1").arg(tlsError)};
    }
    if (result == MOSQ_ERR_EAI || result == MOSQ_ERR_LOOKUP)
        return {Kind::Unreachable, QStringLiteral("The broker's host name %1 cannot be resolved").arg(m_options.host)};
    if (accepted) {
        if (result == MOSQ_ERR_KEEPALIVE)
            return {Kind::Lost, QStringLiteral("The broker stopped answering")};
        return {Kind::Lost, QStringLiteral("The connection to the broker was lost")};
    }
    if (result == MOSQ_ERR_ERRNO && failureErrno != 0)
        return {Kind::Unreachable, QStringLiteral("Cannot reach the broker: %1").arg(qt_error_string(failureErrno))};
    if (result == MOSQ_ERR_KEEPALIVE)
        return {Kind::Unreachable, QStringLiteral("The broker did not answer")};
    return {Kind::Unreachable,
            QStringLiteral("Cannot reach the broker: %1").arg(QString::fromUtf8(mosquitto_strerror(result)))};
}

void MqttSession::onConnect(mosquitto *handle, void *session, int reason, int, const mqtt5__property *)
{
    auto *self = static_cast<MqttSession *>(session);
    if (reason != 0) {
        self->m_refusalReason = reason;
        return;
    }
    QList<QString> filters;
    {
        std::lock_guard lock(self->m_mutex);
        self->m_connected = true;
        self->m_accepted = true;
        filters = self->m_filters.values();
    }
    for (const QString &filter : filters)
        mosquitto_subscribe_v5(handle, nullptr, utf8(filter).constData(), kSubscriptionQos, 0, nullptr);
    self->post([](MqttClient &client) { client.onConnected(); });
}

void MqttSession::onDisconnect(mosquitto *, void *session, int, const mqtt5__property *)
{
    auto *self = static_cast<MqttSession *>(session);
    std::lock_guard lock(self->m_mutex);
    self->m_connected = false;
}

void MqttSession::onPublish(mosquitto *, void *session, int messageId, int, const mqtt5__property *)
{
    auto *self = static_cast<MqttSession *>(session);
    std::lock_guard lock(self->m_mutex);
    if (self->m_goodbye == Goodbye::AwaitingAcknowledgement && messageId == self->m_lastMessageId)
        self->m_goodbye = Goodbye::Due;
}

void MqttSession::onMessage(mosquitto *, void *session, const mosquitto_message *message, const mqtt5__property *)
{
    auto *self = static_cast<MqttSession *>(session);
    if (!message->topic || message->payloadlen < 0 || message->payloadlen > self->m_options.maximumPacketBytes)
        return;
    MqttMessage received{QString::fromUtf8(message->topic),
                         QByteArray(static_cast<const char *>(message->payload), message->payloadlen),
                         message->retain};
    std::lock_guard lock(self->m_mutex);
    if (self->m_inbox.size() >= kInboxLimit && !self->m_inbox.contains(received.topic))
        return;
    self->m_inbox.insert(received.topic, received);
    if (self->m_deliveryPosted || !self->m_owner)
        return;
    self->m_deliveryPosted = true;
    MqttClient *owner = self->m_owner;
    QMetaObject::invokeMethod(owner, [owner] { emit owner->messagesArrived(); }, Qt::QueuedConnection);
}

void MqttSession::onLog(mosquitto *, void *session, int level, const char *text)
{
    if (!(level & MOSQ_LOG_ERR) || !text)
        return;
    const QString line = QString::fromUtf8(text);
    if (!line.startsWith(QLatin1String("OpenSSL Error")) && !line.contains(QLatin1String("certificate")))
        return;
    auto *self = static_cast<MqttSession *>(session);
    std::lock_guard lock(self->m_tlsErrorMutex);
    self->m_tlsError = tlsReason(line);
}
