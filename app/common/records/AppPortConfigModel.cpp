/*
 * Reads, writes, shows, copies and hashes the local stack's port record. Each of the four fields
 * is optional: a missing key or null reads as an empty field, and an empty field is written back
 * as null.
 */
#include "common/records/AppPortConfigModel.h"

#include "common/records/JsonFields.h"

using namespace JsonFields;

AppPortConfigModel AppPortConfigModel::fromJson(const nlohmann::ordered_json &json)
{
    requireObject(json, "AppPortConfigModel");
    AppPortConfigModel config;
    config.dns = readOptionalText(json, "dns");
    // readTruncatedInt takes any JSON number and cuts off the fraction, so 1883.7 reads as 1883; a
    // number beyond the int range throws JsonFormatError.
    config.uplinkPort = readTruncatedInt(json, "uplinkPort");
    config.downlinkPort = readTruncatedInt(json, "downlinkPort");
    config.postgresPort = readTruncatedInt(json, "postgresPort");
    return config;
}

nlohmann::ordered_json AppPortConfigModel::toJson() const
{
    nlohmann::ordered_json json;
    json["dns"] = JsonFields::toJson(dns);
    json["uplinkPort"] = JsonFields::toJson(uplinkPort);
    json["downlinkPort"] = JsonFields::toJson(downlinkPort);
    json["postgresPort"] = JsonFields::toJson(postgresPort);
    return json;
}

QString AppPortConfigModel::toString() const
{
    return QStringLiteral("AppPortConfigModel(dns: %1, uplinkPort: %2, downlinkPort: %3, postgresPort: %4)")
        .arg(toText(dns), toText(uplinkPort), toText(downlinkPort), toText(postgresPort));
}

AppPortConfigModel AppPortConfigModel::copyWith(const Changes &changes) const
{
    AppPortConfigModel copy = *this;
    // Only a set change replaces a field, so copyWith cannot empty a field that already has a
    // value.
    if (changes.dns)
        copy.dns = changes.dns;
    if (changes.uplinkPort)
        copy.uplinkPort = changes.uplinkPort;
    if (changes.downlinkPort)
        copy.downlinkPort = changes.downlinkPort;
    if (changes.postgresPort)
        copy.postgresPort = changes.postgresPort;
    return copy;
}

size_t qHash(const AppPortConfigModel &config, size_t seed)
{
    // The four hashes share one seed. With all four fields empty, each hash is qHash(0, seed), and
    // the four cancel out to 0.
    return qHashOptional(config.dns, seed) ^ qHashOptional(config.uplinkPort, seed) ^
           qHashOptional(config.downlinkPort, seed) ^ qHashOptional(config.postgresPort, seed);
}
