#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// The external endpoint, stored under "dns_port_config".
struct DnsPortConfigModel
{
    std::optional<QString> dns;  // host name only: no scheme, no path
    std::optional<int> uplink;   // the external data (MQTT) port
    std::optional<int> downlink; // kept and written back unchanged by the DNS and port screen
    // The whole address (scheme, host, port, path) last written into the core
    // service's configuration for `dns`; empty when that is not known. Stored
    // under a key of its own, written only when present, so that readers
    // which know only the three keys above read the record as before.
    std::optional<QString> dnsUrl = std::nullopt;

    // Ports must be JSON integers (1883.0 is rejected). Throws JsonFormatError
    // on a value of the wrong JSON type.
    static DnsPortConfigModel fromJson(const nlohmann::ordered_json &json);
    nlohmann::ordered_json toJson() const;
    // "dns: …, uplink: …, downlink: …", "null" when empty (the address is left out).
    QString toString() const;

    friend bool operator==(const DnsPortConfigModel &, const DnsPortConfigModel &) = default;
};

size_t qHash(const DnsPortConfigModel &config, size_t seed = 0);
