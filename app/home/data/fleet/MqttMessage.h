#pragma once

#include <QByteArray>
#include <QString>

// One MQTT message as this program sends or receives it. Sent messages are
// always retained states; `retained` on a received one says the broker kept
// it from before the subscription.
struct MqttMessage
{
    QString topic;
    QByteArray payload;
    bool retained = false;

    friend bool operator==(const MqttMessage &, const MqttMessage &) = default;
};
