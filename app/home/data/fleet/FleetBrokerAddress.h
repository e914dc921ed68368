#pragma once

#include <QString>

#include <optional>

// Where the site's MQTT broker listens: "mqtt://host:port" (plain TCP, port
// 1883 when none is given) or "mqtts://host:port" (TLS, port 8883).
struct FleetBrokerAddress
{
    QString host;
    int port = 1883;
    bool tls = false;

    // "mqtt://host:port", as the operator sees it; IPv6 hosts in brackets.
    QString text() const;

    friend bool operator==(const FleetBrokerAddress &, const FleetBrokerAddress &) = default;
};

// The address in `text`, or the reason it is not one in `error`. A user name
// or password inside the address is refused, and the error then does not
// repeat the address (the operator typed a secret into it).
struct FleetBrokerAddressParse
{
    std::optional<FleetBrokerAddress> address;
    QString error;
};

FleetBrokerAddressParse parseFleetBrokerAddress(const QString &text);
