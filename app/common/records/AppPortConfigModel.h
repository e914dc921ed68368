#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// The ports of the local stack, stored under "app_port_config". Every field may
// be empty; an empty port is not the same as 0.
struct AppPortConfigModel
{
    std::optional<QString> dns;      // the DNS value read from the stack configuration
    std::optional<int> uplinkPort;   // the local MQTT broker port
    std::optional<int> downlinkPort; // the core service port (also the GraphQL port)
    std::optional<int> postgresPort; // the database port

    // Fields to replace in copyWith(); an empty one keeps the current value.
    struct Changes
    {
        std::optional<QString> dns = std::nullopt;
        std::optional<int> uplinkPort = std::nullopt;
        std::optional<int> downlinkPort = std::nullopt;
        std::optional<int> postgresPort = std::nullopt;
    };

    // Ports accept any JSON number, with a fraction cut off. Throws
    // JsonFormatError on a value of the wrong JSON type.
    static AppPortConfigModel fromJson(const nlohmann::ordered_json &json);
    nlohmann::ordered_json toJson() const;
    // "AppPortConfigModel(dns: …, uplinkPort: …, downlinkPort: …, postgresPort: …)", "null" when empty.
    QString toString() const;
    // For example `config.copyWith({.downlinkPort = 12345})`.
    AppPortConfigModel copyWith(const Changes &changes) const;

    friend bool operator==(const AppPortConfigModel &, const AppPortConfigModel &) = default;
};

// The exclusive-or of the four fields' hashes.
size_t qHash(const AppPortConfigModel &config, size_t seed = 0);
