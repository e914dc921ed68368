#pragma once

#include "home/data/fleet/MqttMessage.h"

#include <QString>

#include <chrono>
#include <optional>

// Everything one connection to an MQTT broker needs. The password stays in
// memory and in the client library; nothing here is ever logged.
struct MqttConnectionOptions
{
    QString host;
    int port = 1883;
    bool tls = false;
    // With TLS: the CA file the broker's certificate must chain to; empty
    // trusts the system's certificate authorities.
    QString caFile;
    // Unique on the broker: a second connection with the same identifier
    // replaces the first.
    QString clientId;
    // Empty: an anonymous connection.
    QString userName;
    QString password;
    // Published by the broker, retained, when the connection ends without a
    // goodbye (a crash, a kill, a lost network).
    std::optional<MqttMessage> will;
    std::chrono::seconds keepAlive{30};
    // Waits between attempts: doubling from the first to the last, with some
    // jitter so that many clients do not come back at the same moment.
    std::chrono::milliseconds retryFirst{1000};
    std::chrono::milliseconds retryLast{60000};
    // Larger messages never reach this client: the broker is told so when
    // connecting, and drops them.
    int maximumPacketBytes = 256 * 1024;
};
