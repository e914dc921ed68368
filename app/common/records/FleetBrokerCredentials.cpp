/*
 * Converts the broker credentials to and from JSON. A missing or null field reads as empty text,
 * and the text form leaves out the password.
 */
#include "common/records/FleetBrokerCredentials.h"

#include "common/records/JsonFields.h"

FleetBrokerCredentials FleetBrokerCredentials::fromJson(const nlohmann::ordered_json &json)
{
    JsonFields::requireObject(json, "FleetBrokerCredentials");
    // A missing or null user name reads as empty, which the header treats as an anonymous
    // connection.
    return FleetBrokerCredentials{JsonFields::readText(json, "userName"), JsonFields::readText(json, "password")};
}

nlohmann::ordered_json FleetBrokerCredentials::toJson() const
{
    nlohmann::ordered_json json;
    json["userName"] = JsonFields::toJson(userName);
    json["password"] = JsonFields::toJson(password);
    return json;
}

QString FleetBrokerCredentials::toString() const
{
    return QStringLiteral("FleetBrokerCredentials(userName: %1)").arg(userName);
}
