#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// The user name and password this panel signs in to the site's broker with,
// stored under "fleet_broker_credentials" in the secure store and nowhere
// else. An empty user name connects anonymously.
struct FleetBrokerCredentials
{
    QString userName;
    QString password;

    // Throws JsonFormatError on a value of the wrong JSON type.
    static FleetBrokerCredentials fromJson(const nlohmann::ordered_json &json);
    nlohmann::ordered_json toJson() const;
    // Shows the user name only.
    QString toString() const;

    friend bool operator==(const FleetBrokerCredentials &, const FleetBrokerCredentials &) = default;
};
