/*
 * Forwards each call to a session shared with its worker thread. The connected flag lives on the
 * owner thread and changes only through the session's queued onConnected() and
 * onConnectionFailed() calls, or through finish().
 */
#include "home/data/fleet/MqttClient.h"

#include "home/data/fleet/MqttSession.h"

MqttClient::MqttClient(MqttConnectionOptions options, QObject *parent)
    : QObject(parent)
    , m_session(std::make_shared<MqttSession>(std::move(options), this))
{}

MqttClient::~MqttClient()
{
    // The session drops its owner, so nothing more is posted to this client.
    m_session->abandon();
}

void MqttClient::start()
{
    // Later calls are ignored, so each client starts one worker at most.
    if (m_started)
        return;
    m_started = true;
    MqttSession::start(m_session);
}

bool MqttClient::publish(const MqttMessage &message)
{
    return m_connected && m_session->publish(message);
}

void MqttClient::subscribe(const QString &filter)
{
    m_session->subscribe(filter);
}

void MqttClient::unsubscribe(const QString &filter)
{
    m_session->unsubscribe(filter);
}

void MqttClient::finish(const std::optional<MqttMessage> &last)
{
    // While disconnected, `last` is dropped, but the session still stops.
    m_session->finish(m_connected ? last : std::nullopt);
    m_connected = false;
}

QList<MqttMessage> MqttClient::takeMessages()
{
    return m_session->takeMessages();
}

bool MqttClient::waitForAllSessions(std::chrono::milliseconds limit)
{
    return MqttSession::waitForAllSessions(limit);
}

void MqttClient::onConnected()
{
    m_connected = true;
    emit connected();
}

void MqttClient::onConnectionFailed(const MqttFailure &failure)
{
    m_connected = false;
    emit connectionFailed(failure);
}
