/*
 * Converts the last-import record: two lists of device id and port pairs, "created" with each
 * device's port and "changedPorts" with the port before the change. Both lists go through shared
 * helpers that take the port key as a parameter.
 */
#include "common/records/KepwareLastImportRecord.h"

#include "common/records/JsonFields.h"
#include "common/records/JsonFormatError.h"

using namespace JsonFields;

namespace {

QList<KepwareLastImportRecord::DevicePort> readDevicePorts(const Json &record, const char *listKey, const char *portKey)
{
    QList<KepwareLastImportRecord::DevicePort> devices;
    const Json *list = present(record, listKey);
    // A missing or null list reads as empty, so a record without one of the keys still loads.
    if (!list)
        return devices;
    if (!list->is_array())
        throw JsonFormatError(QString::fromUtf8(listKey), QStringLiteral("expected a list"));
    for (const Json &entry : *list) {
        // Each entry must be an object, and the error names the list key. A missing deviceId reads
        // as empty text, and a missing port reads as 0.
        requireObject(entry, listKey);
        devices.append(KepwareLastImportRecord::DevicePort{readText(entry, "deviceId"), readInteger(entry, portKey)});
    }
    return devices;
}

Json devicePortsJson(const QList<KepwareLastImportRecord::DevicePort> &devices, const char *portKey)
{
    // Starting from an explicit array makes an empty list write as [] rather than null.
    Json list = Json::array();
    for (const KepwareLastImportRecord::DevicePort &device : devices) {
        Json entry;
        entry["deviceId"] = JsonFields::toJson(device.deviceId);
        entry[portKey] = device.port;
        list.push_back(std::move(entry));
    }
    return list;
}

} // namespace

KepwareLastImportRecord KepwareLastImportRecord::fromJson(const nlohmann::ordered_json &json)
{
    requireObject(json, "KepwareLastImportRecord");
    KepwareLastImportRecord record;
    record.created = readDevicePorts(json, "created", "port");
    record.changedPorts = readDevicePorts(json, "changedPorts", "portBefore");
    return record;
}

nlohmann::ordered_json KepwareLastImportRecord::toJson() const
{
    nlohmann::ordered_json json;
    json["created"] = devicePortsJson(created, "port");
    json["changedPorts"] = devicePortsJson(changedPorts, "portBefore");
    return json;
}
