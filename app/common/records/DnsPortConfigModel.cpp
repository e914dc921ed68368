/*
 * Reads, writes, shows and hashes the external endpoint record. Ports must be JSON integers, and
 * every field may be empty.
 */
#include "common/records/DnsPortConfigModel.h"

#include "common/records/JsonFields.h"

using namespace JsonFields;

DnsPortConfigModel DnsPortConfigModel::fromJson(const nlohmann::ordered_json &json)
{
    requireObject(json, "DnsPortConfigModel");
    DnsPortConfigModel config;
    config.dns = readOptionalText(json, "dns");
    // readOptionalInteger throws JsonFormatError on 1883.0 and on any integer outside the int
    // range.
    config.uplink = readOptionalInteger(json, "uplink");
    config.downlink = readOptionalInteger(json, "downlink");
    config.dnsUrl = readOptionalText(json, "dnsUrl");
    return config;
}

nlohmann::ordered_json DnsPortConfigModel::toJson() const
{
    nlohmann::ordered_json json;
    json["dns"] = JsonFields::toJson(dns);
    json["uplink"] = JsonFields::toJson(uplink);
    json["downlink"] = JsonFields::toJson(downlink);
    // The address key is written only when set, so a record read without it is written back with
    // the same three keys.
    if (dnsUrl)
        json["dnsUrl"] = JsonFields::toJson(*dnsUrl);
    return json;
}

QString DnsPortConfigModel::toString() const
{
    return QStringLiteral("dns: %1, uplink: %2, downlink: %3").arg(toText(dns), toText(uplink), toText(downlink));
}

size_t qHash(const DnsPortConfigModel &config, size_t seed)
{
    // dnsUrl takes part in the hash as it does in equality, so equal records hash alike.
    return qHashMulti(seed, qHashOptional(config.dns), qHashOptional(config.uplink), qHashOptional(config.downlink),
                      qHashOptional(config.dnsUrl));
}
